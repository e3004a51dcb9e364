// The preset page and the preset setup against a simulated recorder: what the list shows of the
// recorder's block, when the page reads it again, go to, and the setup's write.

#include "PtzSheetFixture.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "corvane/RecorderProtocol.h"
#include "live/PtzLists.h"
#include "live/SetPreset.h"

namespace ptz_test {
namespace {

using namespace winui::test;
using controls::test::AnswerWarning;

// These tests put a preset block on the recorder, open the preset page so that it reads the block,
// and compare the rows of the list with it. Tests of the setup dialog work it from a script
// handler while it is open, then read the block back from the recorder. Blocks have to be stored
// before the page first reads the channel, because it keeps what it read until another window is
// shown. Presets count from zero in the block and from one on the screen.
class PtzPresets : public PtzSheetFixture {
protected:
    void SetUp() override {
        PtzSheetFixture::SetUp();
        device_ = AddLoggedInRecorder("dvr");
        recorder_ = recorders_.back().get();
    }

    // Stores a preset block for the channel on the recorder: these presets enabled under
    // "gate n", `count` as the enabled count.
    void StoreBlock(int channel, std::initializer_list<int> enabled, std::uint32_t count) {
        PtzPresetBlock block;
        block.head = 5136;
        block.deviceReference = static_cast<std::uint32_t>(device_);
        block.channel = static_cast<std::uint32_t>(channel);
        // The count is set apart from the enabled items, so a test can store a block in which the
        // two disagree.
        block.enabledCount = count;
        for (std::size_t i = 0; i < kPresetCount; ++i) {
            block.items[i].number = static_cast<std::uint16_t>(i);
        }
        for (int i : enabled) {
            block.items[static_cast<std::size_t>(i)].enabled = 1;
            block.items[static_cast<std::size_t>(i)].name = "gate " + std::to_string(i);
        }
        StoreRecorderBlock(device_, corvane::DVR_CFG_PTZ_PRESETS, SerialisePresetBlock(block));
    }
    // Reads through the device manager, so the result is what the recorder holds and not what the
    // page remembers. A failed read is reported but does not stop the test; the parser then gets
    // the zero-filled buffer.
    PtzPresetBlock RecorderBlock(int channel) {
        std::vector<std::uint8_t> bytes(kPresetBlockBytes);
        EXPECT_GT(manager_->GetDvrConfig(device_, corvane::DVR_CFG_PTZ_PRESETS, channel,
                                         bytes.data(), kPresetBlockBytes, 0),
                  0);
        PtzPresetBlock block;
        EXPECT_TRUE(ParsePresetBlock(bytes.data(), bytes.size(), block));
        return block;
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        CMyLsitCtrl& list = sheet_->PresetPage().List();
        for (int row = 0; row < list.GetItemCount(); ++row) {
            // Joins the number and name columns. Numbers are padded to two places, so preset 4
            // named "gate 4" reads " 5|gate 4".
            rows.push_back(list.GetItemText(row, 1).Str() + "|" + list.GetItemText(row, 2).Str());
        }
        return rows;
    }
    CPresetPage& Page() { return sheet_->PresetPage(); }

    std::int32_t device_ = 0;
    devsim::RecorderServer* recorder_ = nullptr;
};

TEST_F(PtzPresets, TheListShowsAsManyEnabledPresetsAsTheCountAndReadsOncePerWindow) {
    StoreBlock(1, {1, 4, 9}, 2);
    Show(0, device_, 1);
    ChooseTab(CSettingSheet::kPresetTab);
    // Presets 1, 4 and 9 are enabled but the count is 2, so the list ends after the second and 9
    // is left out.
    EXPECT_EQ(Rows(), (std::vector<std::string>{" 2|gate 1", " 5|gate 4"}));
    EXPECT_TRUE(Page().GetDlgItem(CPresetPage::kSetupButton)->IsWindowVisible());

    // The same window again: the page keeps what it read.
    StoreBlock(1, {7}, 1);
    ChooseTab(CSettingSheet::kPtzTab);
    ChooseTab(CSettingSheet::kPresetTab);
    EXPECT_EQ(Rows().size(), 2u);
    // Another channel and back: read afresh.
    Show(1, device_, 2);
    ChooseTab(CSettingSheet::kPresetTab);
    EXPECT_TRUE(Rows().empty());
    Show(0, device_, 1);
    ChooseTab(CSettingSheet::kPresetTab);
    EXPECT_EQ(Rows(), (std::vector<std::string>{" 8|gate 7"}));
}

// The recorder's own block as it comes: the setup numbers its rows 1 to 128.
TEST_F(PtzPresets, SetupNumbersTheRecordersPresetsFromOne) {
    Show(0, device_, 1);
    ChooseTab(CSettingSheet::kPresetTab);
    std::vector<std::string> numbers;
    // The numbers are only collected here and compared once the dialog has closed. An ASSERT in
    // the handler leaves just the handler, not the test, so the checks that matter stand outside
    // it.
    script_.OnDialog(CSetPreset::IDD, [&](HWND dialog) {
        CListCtrl& rows = ListIn(dialog, CSetPreset::kList);
        for (int row = 0; row < rows.GetItemCount(); ++row) {
            numbers.push_back(rows.GetItemText(row, 2).Str());
        }
        ASSERT_TRUE(Click(dialog, IDCANCEL));
    });
    ASSERT_TRUE(Click(Page().m_hWnd, CPresetPage::kSetupButton));
    Pump();
    EXPECT_EQ(script_.Pending(), 0u);
    ASSERT_EQ(numbers.size(), kPresetCount);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        char expected[16];
        // Pads to two places like the dialog: 1 gives " 1", 10 gives "10" and 128 takes three
        // characters.
        std::snprintf(expected, sizeof(expected), "%2d", static_cast<int>(i + 1));
        EXPECT_EQ(numbers[i], expected) << i;
    }
}

TEST_F(PtzPresets, GotoMovesToTheChosenRowsPreset) {
    StoreBlock(1, {1, 4, 9}, 3);
    Show(0, device_, 1);
    ChooseTab(CSettingSheet::kPresetTab);
    // Row 2 is the third row, preset 9, shown as 10. The value 9 expected below tells the preset
    // apart from both the row index and the number on the screen.
    SelectPtzListRow(Page().List(), 2);
    ASSERT_TRUE(Click(Page().m_hWnd, CPresetPage::kGotoButton));
    Pump();
    const std::vector<devsim::PtzEvent> events = recorder_->Model().PtzEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].command, corvane::REC_CMD_PTZ_PRESET);
    EXPECT_EQ(events[0].code, 16u);
    EXPECT_EQ(events[0].value, 9u);
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{Lang(861) + " " + Lang(347)}));
}

TEST_F(PtzPresets, SetupWritesTheCheckedPresetsAndTheirNamesCutTo35Bytes) {
    StoreBlock(1, {1, 4, 9}, 3);
    Show(0, device_, 1);
    ChooseTab(CSettingSheet::kPresetTab);
    script_.OnDialog(CSetPreset::IDD, [&](HWND dialog) {
        CListCtrl* rows = &ListIn(dialog, CSetPreset::kList);
        CWnd* list = rows;
        CRect cell;
        rows->GetSubItemRect(0, 3, LVIR_LABEL, cell);
        // A double click on the name cell of row 0 opens the edit box in place. The cell is
        // measured first because its position depends on the column widths.
        DoubleClickAt(list->m_hWnd, cell.CenterPoint());
        Pump();
        HWND edit = ::GetDlgItem(dialog, CSetPreset::kNameEdit);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(::IsWindowVisible(edit));
        ::SetWindowText(edit, std::string(40, 'n').c_str());
        ::SetFocus(list->m_hWnd);  // the edit loses the focus: the name is taken
        Pump();
        // Preset 1 checked, 4 unchecked by the operator, 9 kept.
        rows->SetCheck(0, TRUE);
        rows->SetCheck(4, FALSE);
        AnswerWarning(script_, IDOK, Lang(548));
        ASSERT_TRUE(Click(dialog, IDOK));
    });
    ASSERT_TRUE(Click(Page().m_hWnd, CPresetPage::kSetupButton));
    Pump();
    EXPECT_EQ(script_.Pending(), 0u);

    const PtzPresetBlock stored = RecorderBlock(1);
    // Starting from 1, 4 and 9, adding 0 and removing 4 leaves 0, 1 and 9. The count has to follow
    // the check boxes, or the list would show too few or too many rows.
    EXPECT_EQ(stored.enabledCount, 3u);
    EXPECT_EQ(stored.items[0].enabled, 1);
    EXPECT_EQ(stored.items[0].name, std::string(35, 'n'));
    EXPECT_EQ(stored.items[4].enabled, 0);
    EXPECT_EQ(stored.items[9].enabled, 1);
    EXPECT_EQ(stored.deviceReference, static_cast<std::uint32_t>(device_));
    EXPECT_EQ(stored.channel, 1u);
    // The page shows the new block without being opened again, with the name cut from 40 bytes to
    // 35.
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{" 1|" + std::string(35, 'n'), " 2|gate 1", "10|gate 9"}));
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{Lang(912)}));
}

TEST_F(PtzPresets, AllThenInverseLeavesNoPresetAndAnEmptyList) {
    StoreBlock(1, {1, 4, 9}, 3);
    Show(0, device_, 1);
    ChooseTab(CSettingSheet::kPresetTab);
    script_.OnDialog(CSetPreset::IDD, [&](HWND dialog) {
        ASSERT_TRUE(Click(dialog, CSetPreset::kAllButton));
        CListCtrl& rows = ListIn(dialog, CSetPreset::kList);
        // Row 127 is the last of the 128, so the button must have reached the end of the list and
        // not just the rows on view.
        EXPECT_TRUE(rows.GetCheck(127));
        ASSERT_TRUE(Click(dialog, CSetPreset::kInvertButton));
        EXPECT_FALSE(rows.GetCheck(4));
        AnswerWarning(script_, IDOK, Lang(548));
        ASSERT_TRUE(Click(dialog, IDOK));
    });
    ASSERT_TRUE(Click(Page().m_hWnd, CPresetPage::kSetupButton));
    Pump();
    EXPECT_EQ(script_.Pending(), 0u);
    const PtzPresetBlock stored = RecorderBlock(1);
    // Both the flags and the count have to be cleared, since the page goes by the count as well.
    EXPECT_EQ(stored.enabledCount, 0u);
    EXPECT_EQ(stored.items[1].enabled, 0);
    EXPECT_TRUE(Rows().empty());
}

TEST_F(PtzPresets, ASessionHeldElsewhereKeepsTheSetupOpenAndWritesNothing) {
    StoreBlock(1, {1}, 1);
    // Another session takes the recorder's configuration before the page is opened. Reading still
    // works, as the row found at the end shows; only the write is turned away.
    HoldConfiguration(recorder_->Port());
    Show(0, device_, 1);
    ChooseTab(CSettingSheet::kPresetTab);
    bool stayedOpen = false;
    script_.OnDialog(CSetPreset::IDD, [&](HWND dialog) {
        CListCtrl* rows = &ListIn(dialog, CSetPreset::kList);
        rows->SetCheck(3, TRUE);
        AnswerWarning(script_, IDOK, Lang(739));
        ASSERT_TRUE(Click(dialog, IDOK));
        Pump();
        // Noted while the handler runs, because the cancel that follows closes the dialog and the
        // answer would be lost.
        stayedOpen = ::IsWindowVisible(dialog) != FALSE;
        ASSERT_TRUE(Click(dialog, IDCANCEL));
    });
    ASSERT_TRUE(Click(Page().m_hWnd, CPresetPage::kSetupButton));
    Pump();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(RecorderBlock(1).items[3].enabled, 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{" 2|gate 1"}));
    EXPECT_TRUE(LogTexts().empty());
}

TEST_F(PtzPresets, ACameraListsNumberedPresetsWithoutSetup) {
    const std::int32_t dome = AddLoggedInCamera(0xA21);
    const std::int32_t camera = AddLoggedInCamera(0x0A01);
    Show(0, dome, 0);
    ChooseTab(CSettingSheet::kPresetTab);
    EXPECT_EQ(Rows().size(), 256u);
    // Camera rows are numbered from one with a fixed name, so index 16 reads 17.
    EXPECT_EQ(Rows()[16], "17|Preset");
    EXPECT_FALSE(Page().GetDlgItem(CPresetPage::kSetupButton)->IsWindowVisible());
    Show(1, camera, 0);
    ChooseTab(CSettingSheet::kPresetTab);
    EXPECT_EQ(Rows().size(), 128u);
    Show(2, device_, 0);
    ChooseTab(CSettingSheet::kPresetTab);
    EXPECT_TRUE(Page().GetDlgItem(CPresetPage::kSetupButton)->IsWindowVisible());
}

TEST_F(PtzPresets, TheSheetGoesAwayWhileARefreshWaitsForTheRecorder) {
    StoreBlock(1, {1}, 1);
    Show(0, device_, 1);
    // The stall starts after the window is shown and before the tab is clicked, so it is the
    // preset page's own read that hangs.
    recorder_->SetStalled(true);
    ASSERT_TRUE(Click(sheet_->m_hWnd, CSettingSheet::kPresetTab));
    Pump();
    std::atomic<bool> destroying{false};
    // A second thread has to end the stall, because this one may be held in DestroyWindow until
    // the refresh returns. It waits for the flag so that the recorder does not answer before the
    // teardown is about to begin.
    std::thread release([&] {
        while (!destroying.load()) {
            std::this_thread::yield();
        }
        recorder_->SetStalled(false);
    });
    destroying = true;
    sheet_->DestroyWindow();
    sheet_.reset();
    // The thread uses the local flag and the recorder, so it must end before they go; destroying a
    // thread that was not joined would also end the program. The test passes by getting here
    // without hanging or crashing.
    release.join();
}

}  // namespace
}  // namespace ptz_test
