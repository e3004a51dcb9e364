// The patrol page and the patrol line editor against simulated devices: the lines listed, run,
// add, the editor's points and their order, writes, refused sessions, device indexes outside
// the block, and a camera's fixed lines.

#include "PtzSheetFixture.h"

#include "camproto/CameraProtocol.h"
#include "corvane/DvrConfig.h"
#include "corvane/RecorderProtocol.h"
#include "live/PresetToCurise.h"
#include "live/PtzLists.h"
#include "live/SetCuriseDlg.h"

namespace ptz_test {
namespace {

using namespace winui::test;
using controls::test::AnswerWarning;

// A patrol line in short form, expanded by MakeBlock. The slot counts from 0, so slot 2 is the
// line the page shows as 3.
struct LineShape {
    std::uint32_t slot;
    std::vector<std::int32_t> presets;  // one point each, rate 2, dwell 10
};

// Tests store a block on the recorder, work the dialogs and then read the recorder again, so a
// save is judged by what the device holds. Answers are queued in script_ before the click that
// needs them, because a modal dialog must be answered while it is still open.
class PtzCruises : public PtzSheetFixture {
protected:
    void SetUp() override {
        PtzSheetFixture::SetUp();
        device_ = AddLoggedInRecorder("dvr");
        recorder_ = recorders_.back().get();
    }

    // Gives each line an index equal to its slot, and sets the line count to the number of shapes,
    // which makes the block consistent. Nothing is checked: a slot must lie inside the block and a
    // line must have at most 32 presets. Tests that need a broken line damage the result
    // afterwards.
    static PtzCruiseBlock MakeBlock(int channel, const std::vector<LineShape>& lines) {
        PtzCruiseBlock block;
        block.channel = static_cast<std::uint32_t>(channel);
        for (const LineShape& shape : lines) {
            PtzCruiseLine& line = block.lines[shape.slot];
            line.inUse = 1;
            line.index = shape.slot;
            line.name = "line " + std::to_string(shape.slot + 1);
            line.pointCount = static_cast<std::uint32_t>(shape.presets.size());
            for (std::size_t i = 0; i < shape.presets.size(); ++i) {
                line.points[i] = {shape.presets[i], 2, 10};
            }
        }
        block.lineCount = static_cast<std::uint32_t>(lines.size());
        return block;
    }
    void StoreBlock(const PtzCruiseBlock& block) {
        // The channel is not passed here; it travels in the block, where MakeBlock put it.
        StoreRecorderBlock(device_, corvane::DVR_CFG_PTZ_CRUISES, SerialiseCruiseBlock(block));
    }
    // Returns the block unparsed, so that a test can compare slots byte for byte. A failed read is
    // reported by EXPECT, as ASSERT cannot be used in a function that returns a value, and the
    // buffer is still returned.
    std::vector<std::uint8_t> RecorderBytes(int channel) {
        std::vector<std::uint8_t> bytes(kCruiseBlockBytes);
        EXPECT_GT(manager_->GetDvrConfig(device_, corvane::DVR_CFG_PTZ_CRUISES, channel,
                                         bytes.data(), kCruiseBlockBytes, 0),
                  0);
        return bytes;
    }
    PtzCruiseBlock RecorderBlock(int channel) {
        const std::vector<std::uint8_t> bytes = RecorderBytes(channel);
        PtzCruiseBlock block;
        EXPECT_TRUE(ParseCruiseBlock(bytes.data(), bytes.size(), block));
        return block;
    }
    std::vector<std::string> Rows(CListCtrl& list) {
        std::vector<std::string> rows;
        const int columns =
            list.GetHeaderCtrl() != nullptr ? list.GetHeaderCtrl()->GetItemCount() : 3;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            std::string text;
            for (int column = 1; column < columns; ++column) {
                text += (column > 1 ? "|" : "") + list.GetItemText(row, column).Str();
            }
            rows.push_back(text);
        }
        return rows;
    }
    CCruisePage& Page() { return sheet_->CruisePage(); }
    static CListCtrl& ListOf(HWND dialog, int id) { return ListIn(dialog, id); }
    // The point dialog comes up and is answered with these three items.
    void AnswerPoint(int first, int second, int third) {
        // The numbers are positions in the three boxes and not the values shown there. They are
        // captured by copy because the handler runs after this function has returned.
        script_.OnDialog(CPresetToCurise::IDD, [=](HWND point) {
            ASSERT_TRUE(Choose(point, CPresetToCurise::kFirst, first));
            ASSERT_TRUE(Choose(point, CPresetToCurise::kSecond, second));
            ASSERT_TRUE(Choose(point, CPresetToCurise::kThird, third));
            ASSERT_TRUE(Click(point, IDOK));
        });
    }
    static void Select(HWND dialog, int row) {
        CListCtrl& list = ListOf(dialog, CSetCuriseDlg::kList);
        // Every row is cleared first, so that a row selected earlier does not stay selected beside
        // the new one.
        for (int r = 0; r < list.GetItemCount(); ++r) {
            list.SetItemState(r, 0, LVIS_SELECTED | LVIS_FOCUSED);
        }
        list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }

    std::int32_t device_ = 0;
    devsim::RecorderServer* recorder_ = nullptr;
};

TEST_F(PtzCruises, LinesInUseAreListedByTheirNumberAndRunGoesByRow) {
    StoreBlock(MakeBlock(1, {{0, {1}}, {2, {3}}}));
    Show(0, device_, 1);
    ChooseTab(CSettingSheet::kPatrolTab);
    EXPECT_EQ(Rows(Page().List()), (std::vector<std::string>{" 1|line 1", " 3|line 3"}));
    SelectPtzListRow(Page().List(), 1);
    ASSERT_TRUE(Click(Page().m_hWnd, CCruisePage::kRunButton));
    Pump();
    ASSERT_TRUE(Click(Page().m_hWnd, CCruisePage::kStopButton));
    Pump();
    const std::vector<devsim::PtzEvent> events = recorder_->Model().PtzEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].command, corvane::REC_CMD_PTZ_CRUISE);
    EXPECT_EQ(events[0].code, 22u);
    // The run carries the row, 1, where the slot would be 2.
    EXPECT_EQ(events[0].value, 1u);
    EXPECT_EQ(events[1].code, 23u);
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{Lang(915), Lang(916)}));
}

TEST_F(PtzCruises, AddIsRefusedWithEightLines) {
    std::vector<LineShape> lines;
    // Fills all eight slots with one point each, which leaves no free line for Add.
    for (std::uint32_t slot = 0; slot < 8; ++slot) {
        lines.push_back({slot, {0}});
    }
    StoreBlock(MakeBlock(0, lines));
    Show(0, device_, 0);
    ChooseTab(CSettingSheet::kPatrolTab);
    ASSERT_EQ(Page().List().GetItemCount(), 8);
    // The warning is the only dialog scripted, so one entry in the history means that nothing else
    // opened.
    AnswerWarning(script_, IDOK, Lang(958));
    ASSERT_TRUE(Click(Page().m_hWnd, CCruisePage::kAddButton));
    Pump();
    EXPECT_EQ(script_.Pending(), 0u);
    EXPECT_EQ(script_.History().size(), 1u) << "the editor does not open";
}

TEST_F(PtzCruises, AddCreatesALineWhosePointIsStoredOnSave) {
    // Slots 0 to 2 are taken, so the new line gets slot 3, which the editor shows as 4.
    StoreBlock(MakeBlock(2, {{0, {1}}, {1, {1}}, {2, {1}}}));
    Show(0, device_, 2);
    ChooseTab(CSettingSheet::kPatrolTab);
    script_.OnDialog(CSetCuriseDlg::IDD, [&](HWND editor) {
        EXPECT_EQ(Text(editor, CSetCuriseDlg::kLineCombo), "4");
        EXPECT_EQ(Text(editor, CSetCuriseDlg::kNameEdit), "Patrol");
        // Item 4 of the first box is preset 005, stored as 4 because presets count from 0. Item 2
        // gives rate 3, and item 4 of the last box gives a dwell of 30 seconds.
        AnswerPoint(4, 2, 4);
        ASSERT_TRUE(Click(editor, CSetCuriseDlg::kAddPoint));
        Pump();
        EXPECT_EQ(Rows(ListOf(editor, CSetCuriseDlg::kList)),
                  (std::vector<std::string>{"005|3|30"}));
        AnswerWarning(script_, IDOK, Lang(548));
        ASSERT_TRUE(Click(editor, CSetCuriseDlg::kSave));
        Pump();
        // Escape closes the editor, so that the Add click that opened it can finish.
        PressKey(editor, VK_ESCAPE);
    });
    ASSERT_TRUE(Click(Page().m_hWnd, CCruisePage::kAddButton));
    Pump();
    EXPECT_EQ(script_.Pending(), 0u);
    // Read back from the recorder, the three old lines must still be counted beside the new one.
    const PtzCruiseBlock stored = RecorderBlock(2);
    EXPECT_EQ(stored.lineCount, 4u);
    EXPECT_EQ(stored.lines[3].name, "Patrol");
    ASSERT_EQ(stored.lines[3].pointCount, 1u);
    EXPECT_EQ(stored.lines[3].points[0].preset, 4);
    EXPECT_EQ(stored.lines[3].points[0].rate, 3);
    EXPECT_EQ(stored.lines[3].points[0].dwellSeconds, 30);
    EXPECT_EQ(Page().List().GetItemCount(), 4);
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{Lang(917)}));
}

TEST_F(PtzCruises, EditorDeletesAndReordersPointsAndRefusesThe33rd) {
    std::vector<std::int32_t> full(32, 7);
    StoreBlock(MakeBlock(0, {{0, {0, 1, 2, 3}}, {1, full}}));
    Show(0, device_, 0);
    ChooseTab(CSettingSheet::kPatrolTab);
    script_.OnDialog(CSetCuriseDlg::IDD, [&](HWND editor) {
        CListCtrl& points = ListOf(editor, CSetCuriseDlg::kList);
        // Row 1 is preset 002; deleting it leaves 001, 003, 004.
        Select(editor, 1);
        ASSERT_TRUE(Click(editor, CSetCuriseDlg::kDeletePoint));
        EXPECT_EQ(Rows(points), (std::vector<std::string>{"001|2|10", "003|2|10", "004|2|10"}));
        // Moving row 2, preset 004, to the top gives 004, 001, 003.
        Select(editor, 2);
        ASSERT_TRUE(Click(editor, CSetCuriseDlg::kTop));
        // Moving row 1, now preset 001, down by one gives 004, 003, 001.
        Select(editor, 1);
        ASSERT_TRUE(Click(editor, CSetCuriseDlg::kDown));
        EXPECT_EQ(Rows(points), (std::vector<std::string>{"004|2|10", "003|2|10", "001|2|10"}));
        // A cancelled point changes nothing.
        script_.OnDialog(CPresetToCurise::IDD,
                         [](HWND point) { ASSERT_TRUE(Click(point, IDCANCEL)); });
        ASSERT_TRUE(Click(editor, CSetCuriseDlg::kAddPoint));
        Pump();
        EXPECT_EQ(points.GetItemCount(), 3);
        // The full line takes no 33rd point.
        ASSERT_TRUE(Choose(editor, CSetCuriseDlg::kLineCombo, 1));
        EXPECT_EQ(points.GetItemCount(), 32);
        // A full line still opens the point dialog. The warning then refuses the point, and the
        // count stays at 32.
        AnswerPoint(0, 0, 0);
        AnswerWarning(script_, IDOK, Lang(960));
        ASSERT_TRUE(Click(editor, CSetCuriseDlg::kAddPoint));
        Pump();
        EXPECT_EQ(points.GetItemCount(), 32);
        AnswerWarning(script_, IDOK, Lang(548));
        ASSERT_TRUE(Click(editor, CSetCuriseDlg::kSave));
        Pump();
        PressKey(editor, VK_ESCAPE);
    });
    SelectPtzListRow(Page().List(), 0);
    ASSERT_TRUE(Click(Page().m_hWnd, CCruisePage::kModifyButton));
    Pump();
    EXPECT_EQ(script_.Pending(), 0u);
    const PtzCruiseBlock stored = RecorderBlock(0);
    ASSERT_EQ(stored.lines[0].pointCount, 3u);
    // The stored presets are one below the shown ones, so 004, 003, 001 come back as 3, 2, 0.
    EXPECT_EQ(stored.lines[0].points[0].preset, 3);
    EXPECT_EQ(stored.lines[0].points[1].preset, 2);
    EXPECT_EQ(stored.lines[0].points[2].preset, 0);
    // The line had four points and keeps three, so the freed fourth entry must be cleared: its
    // rate was 2 and is now 0.
    EXPECT_EQ(stored.lines[0].points[3].preset, 0);
    EXPECT_EQ(stored.lines[0].points[3].rate, 0);
    EXPECT_EQ(stored.lines[1].pointCount, 32u);
}

TEST_F(PtzCruises, ALineOutsideItsBlockIsNeitherListedNorWritten) {
    PtzCruiseBlock block = MakeBlock(0, {{0, {1}}, {2, {2}}});
    // Slot 1 claims to be in use with an index and a count outside the block. The line count of 3
    // includes it, although only two lines can be listed.
    block.lines[1].inUse = 1;
    block.lines[1].index = 40;
    block.lines[1].pointCount = 99;
    block.lineCount = 3;
    StoreBlock(block);
    // Taken from the recorder before the page opens, as the reference for the comparison after the
    // save.
    const std::vector<std::uint8_t> before = RecorderBytes(0);
    Show(0, device_, 0);
    ChooseTab(CSettingSheet::kPatrolTab);
    EXPECT_EQ(Rows(Page().List()), (std::vector<std::string>{" 1|line 1", " 3|line 3"}));
    script_.OnDialog(CSetCuriseDlg::IDD, [&](HWND editor) {
        CComboBox* lines = static_cast<CComboBox*>(
            CWnd::FromHandle(::GetDlgItem(editor, CSetCuriseDlg::kLineCombo)));
        // The bad line is not offered in the editor either, so it cannot be chosen and changed
        // there.
        EXPECT_EQ(lines->GetCount(), 2);
        AnswerWarning(script_, IDOK, Lang(548));
        ASSERT_TRUE(Click(editor, CSetCuriseDlg::kSave));
        Pump();
        PressKey(editor, VK_ESCAPE);
    });
    SelectPtzListRow(Page().List(), 1);
    ASSERT_TRUE(Click(Page().m_hWnd, CCruisePage::kModifyButton));
    Pump();
    // Slot 1 covers the bytes from 16 + 432 = 448 up to 880. The save writes the block back, and
    // this range must survive it unchanged.
    const std::vector<std::uint8_t> after = RecorderBytes(0);
    // The bad line's slot comes back exactly as it was.
    EXPECT_TRUE(std::equal(before.begin() + 16 + 432, before.begin() + 16 + 2 * 432,
                           after.begin() + 16 + 432));
}

TEST_F(PtzCruises, ADeleteWhoseSessionIsRefusedKeepsTheLine) {
    StoreBlock(MakeBlock(1, {{0, {1}}, {2, {3}}}));
    Show(0, device_, 1);
    ChooseTab(CSettingSheet::kPatrolTab);
    // The hold starts after the tab is chosen, so the lines are already listed and it is the
    // delete that meets the refusal.
    HoldConfiguration(recorder_->Port());
    SelectPtzListRow(Page().List(), 1);
    AnswerWarning(script_, IDOK, Lang(739));
    ASSERT_TRUE(Click(Page().m_hWnd, CCruisePage::kDeleteButton));
    Pump();
    EXPECT_EQ(script_.Pending(), 0u);
    EXPECT_EQ(Page().List().GetItemCount(), 2);
    // The recorder's block can still be read during the hold, and it shows that the refused delete
    // changed nothing there.
    EXPECT_EQ(RecorderBlock(1).lines[2].inUse, 1u);
    // The hold must end before the second try. That try clicks Delete without selecting again, so
    // it relies on row 1 still being selected.
    ReleaseHold();

    // Once the recorder is free the same delete goes through.
    ASSERT_TRUE(Click(Page().m_hWnd, CCruisePage::kDeleteButton));
    Pump();
    EXPECT_EQ(Rows(Page().List()), (std::vector<std::string>{" 1|line 1"}));
    const PtzCruiseBlock stored = RecorderBlock(1);
    EXPECT_EQ(stored.lines[2].inUse, 0u);
    EXPECT_EQ(stored.lineCount, 1u);
}

TEST_F(PtzCruises, ACameraShowsEightLinesAndClearsOneOnDelete) {
    const std::int32_t dome = AddLoggedInCamera(0xA11);
    std::vector<std::uint8_t> cruise(kIpcCruiseBlockBytes, 0);
    cruise[64 * 2] = 5;
    cruise[64 * 2 + 32] = 20;
    Camera(0).SetParameter(camproto::IPC_PARAM_CRUISE, cruise);
    Show(0, dome, 0);
    ChooseTab(CSettingSheet::kPatrolTab);
    const std::vector<std::string> rows = Rows(Page().List());
    // A camera's lines are fixed, so all eight are listed although just one of them has a point.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0], " 1|Patrol  1");
    EXPECT_EQ(rows[7], " 8|Patrol  8");
    EXPECT_FALSE(Page().GetDlgItem(CCruisePage::kAddButton)->IsWindowVisible());
    EXPECT_EQ(Page().CameraBlock()[2].time[0], 20);

    // Drops the messages from opening the page, so that the search below sees those of the delete.
    Camera(0).ClearLog();
    SelectPtzListRow(Page().List(), 2);
    AnswerWarning(script_, IDOK, "Patrol line 3 clean up successfully!");
    ASSERT_TRUE(Click(Page().m_hWnd, CCruisePage::kDeleteButton));
    Pump();
    EXPECT_EQ(script_.Pending(), 0u);
    // Without this flag the loop would also pass when no clear message was sent.
    bool cleared = false;
    for (const devsim::CameraLogEntry& entry : Camera(0).Log()) {
        if (entry.subId == camproto::IPC_PARAM_CRUISE_CLEAR) {
            // The size is checked first because size() - 4 would wrap round for a shorter payload.
            // The line number sent counts from 0, so it is 2 for the line the message calls 3.
            ASSERT_EQ(entry.payload.size() >= 4, true);
            EXPECT_EQ(entry.payload[entry.payload.size() - 4], 2);
            cleared = true;
        }
    }
    EXPECT_TRUE(cleared);
    // The page's own copy has to follow as well, from time 20 to 0, without the tab being chosen
    // again.
    EXPECT_EQ(Page().CameraBlock()[2].time[0], 0);
}

TEST_F(PtzCruises, ACameraEditorStoresItsLineOnTheCamera) {
    const std::int32_t camera = AddLoggedInCamera(0xA10);
    Camera(0).SetParameter(camproto::IPC_PARAM_CRUISE,
                           std::vector<std::uint8_t>(kIpcCruiseBlockBytes, 0));
    Show(0, camera, 0);
    ChooseTab(CSettingSheet::kPatrolTab);
    // Row 1 is the camera's second line, whose 64 bytes start at byte 64.
    SelectPtzListRow(Page().List(), 1);
    script_.OnDialog(CSetCuriseDlg::IDD, [&](HWND editor) {
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(editor, CSetCuriseDlg::kTop)));
        // For a camera the first box picks the point's place in the line. Item 2 is shown as 03,
        // item 9 as preset 010, and item 15 is the time 15.
        AnswerPoint(2, 9, 15);
        ASSERT_TRUE(Click(editor, CSetCuriseDlg::kAddPoint));
        Pump();
        AnswerPoint(3, 1, 0);  // time 0: stored, not listed
        ASSERT_TRUE(Click(editor, CSetCuriseDlg::kAddPoint));
        Pump();
        EXPECT_EQ(Rows(ListOf(editor, CSetCuriseDlg::kList)),
                  (std::vector<std::string>{"03|010|15"}));
        AnswerWarning(script_, IDOK, Lang(548));
        ASSERT_TRUE(Click(editor, CSetCuriseDlg::kSave));
        Pump();
        PressKey(editor, VK_ESCAPE);
    });
    ASSERT_TRUE(Click(Page().m_hWnd, CCruisePage::kModifyButton));
    Pump();
    EXPECT_EQ(script_.Pending(), 0u);
    const std::vector<std::uint8_t> stored = Camera(0).Parameter(camproto::IPC_PARAM_CRUISE);
    ASSERT_GE(stored.size(), kIpcCruiseBlockBytes);
    // Point 2 of this line has its preset at byte 64 + 2 = 66 and its time at 64 + 32 + 2 = 98.
    EXPECT_EQ(stored[64 + 2], 9);
    EXPECT_EQ(stored[64 + 32 + 2], 15);
    // The page's copy takes over what the editor saved, so both must hold the same preset.
    EXPECT_EQ(Page().CameraBlock()[1].preset[2], 9);
}

}  // namespace
}  // namespace ptz_test
