// The alarm linkage form and its PTZ list, headless, over blocks of this test: what is shown
// for a recorder's channel and output counts and which bytes a store writes back.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/LangTable.h"
#include "core/LittleEndian.h"
#include "recorderpages/alarm/AlarmLinkage.h"
#include "recorderpages/alarm/DealAlarmChildDlg.h"
#include "recorderpages/alarm/TriggerList.h"
#include "winui/ComboBox.h"
#include "winui/HeaderCtrl.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"
#include "winui/testkit/UiTest.h"

namespace {

using winui::test::UiTest;

// A frame that only tells the form about its recorder.
class FakeFrame : public CWnd, public IRemoteConfigFrame {
public:
    // Tests change these counts after SetConfigFrame, and the next SetLinkage shows the new ones.
    // They must therefore be set before SetLinkage.
    int channels = 4;
    int extraChannels = 0;
    int outputs = 2;

    // A null block with size 0 says that there is no configuration, so what the form shows can
    // come only from the blocks the test passes in.
    const std::uint8_t* GetCurrentConfig(std::uint32_t, int* size) const override {
        *size = 0;
        return nullptr;
    }
    const std::uint8_t* GetDefaultConfig(std::uint32_t, int* size) const override {
        *size = 0;
        return nullptr;
    }
    bool IsConfigUnchanged(std::uint32_t, const void*, int) const override { return false; }
    int ApplyConfig(std::uint32_t, void*, int, int) override { return kApplyNoEntry; }
    bool IsSessionClosed() const override { return true; }
    // The caller's buffer must hold kRemoteConfigDeviceInfoBytes. It is zeroed first, so
    // everything except the three counts reads as 0. Each count is cut to one byte.
    std::uint8_t* GetDeviceInfo(std::uint8_t* info) override {
        std::memset(info, 0, kRemoteConfigDeviceInfoBytes);
        info[0] = static_cast<std::uint8_t>(channels);
        info[3] = static_cast<std::uint8_t>(outputs);
        info[10] = static_cast<std::uint8_t>(extraChannels);
        return info;
    }
    int HideAllPages() override { return 1; }
};

// Blocks of three sources with every byte set, so that a byte written by mistake shows.
struct Blocks {
    // Each of the three sources has a trigger record of 8 bytes and 32 bytes of channel bits. The
    // PTZ block has one 4-byte entry for every channel of every source, so its size depends on the
    // channel count.
    explicit Blocks(int channels)
        : triggers(3 * kAlarmTriggerBytes),
          channelBits(3 * kAlarmChannelsBytes),
          ptz(3 * static_cast<std::size_t>(channels) * kAlarmPtzLinkBytes) {
        for (std::size_t i = 0; i < triggers.size(); i += kAlarmTriggerBytes) {
            triggers[i] = 1;
            triggers[i + 1] = 2;
            triggers[i + 2] = 1;
            triggers[i + 3] = 1;
            // No nibble of this mask is zero, so clearing any group of four outputs changes the
            // value.
            le::StoreU32(&triggers[i + 4], 0xA5A5A5A5);
        }
        for (std::size_t i = 0; i < channelBits.size(); ++i) {
            // The value depends on the index, so neighbouring bytes differ and a nibble stored in
            // the wrong byte is noticed.
            channelBits[i] = static_cast<std::uint8_t>(0x5A ^ i);
        }
        // Entry n gets action n % 4 and number n % 16; entry 5, for example, holds action 1 and
        // number 5. The last two bytes are markers that a store must hand back.
        for (std::size_t i = 0; i < ptz.size(); i += kAlarmPtzLinkBytes) {
            ptz[i] = static_cast<std::uint8_t>(i / 4 % 4);
            ptz[i + 1] = static_cast<std::uint8_t>(i / 4 % 16);
            ptz[i + 2] = 0xEE;
            ptz[i + 3] = 0xDD;
        }
    }
    // The view holds bare pointers into the vectors. This object must outlive every store through
    // the view, and its vectors must not be resized meanwhile.
    AlarmLinkageBlocks View() {
        return {triggers.data(),    triggers.size(), channelBits.data(),
                channelBits.size(), ptz.data(),      ptz.size()};
    }
    std::vector<std::uint8_t> triggers, channelBits, ptz;
};

// The drop-downs of the visible slots lie within their rows.
void ExpectDropDownsOnTheirRows(CTriggerList& list) {
    // A list can have fewer rows than fit on a page, and only slots with a row have drop-downs.
    const int visible = std::min<int>(list.GetCountPerPage(), static_cast<int>(list.GetRowCount()));
    // Without this check the loop could run zero times and the test would pass without looking at
    // anything.
    ASSERT_GT(visible, 0);
    for (int slot = 0; slot < visible; ++slot) {
        CRect cell;
        // A slot is a fixed place on the screen, so its row is the top index plus the slot number.
        ASSERT_TRUE(list.GetSubItemRect(list.GetTopIndex() + slot, 2, LVIR_BOUNDS, cell));
        // GetWindowRect gives screen coordinates, so the cell has to be converted before the two
        // are compared.
        list.ClientToScreen(&cell);
        for (CComboBox* box : {list.ActionBox(slot), list.NumberBox(slot)}) {
            ASSERT_NE(box, nullptr);
            CRect placed;
            box->GetWindowRect(&placed);
            // The window's height holds the dropped list; the box itself starts on the row.
            EXPECT_GE(placed.top, cell.top) << "slot " << slot;
            EXPECT_LT(placed.top, cell.bottom) << "slot " << slot;
        }
    }
}

// The form is a child of a frame that answers its questions about the recorder. Tests set the
// counts in the frame, pass blocks with SetLinkage, change controls and call StoreLinkage, which
// writes into those same blocks.
class LinkageForm : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(GetLangTable().Load(CLangTable::kEnglishLanguageId));
        ASSERT_TRUE(frame.CreateEx(0, "AfxWnd", "frame", WS_POPUP | WS_VISIBLE, 0, 0, 800, 700,
                                   nullptr, nullptr));
        ASSERT_TRUE(form.Create(CDealAlarmChildDlg::IDD, &frame));
        // The height is smaller than the form's content, which gives the scroll test something to
        // scroll.
        form.MoveWindow(0, 0, 510, 350);
        form.ShowWindow(SW_SHOW);
        // The form needs its frame before the first SetLinkage, since the channel and output
        // counts come from there.
        form.SetConfigFrame(&frame);
    }
    void TearDown() override {
        // The child goes before its parent, as destroying the frame first would take the form's
        // window with it.
        form.DestroyWindow();
        frame.DestroyWindow();
        UiTest::TearDown();
    }
    // Looks at the control's own style bit. IsWindowVisible would also depend on every parent
    // window.
    bool Visible(int id) { return (form.GetDlgItem(id)->GetStyle() & WS_VISIBLE) != 0; }

    FakeFrame frame;
    CDealAlarmChildDlg form;
};

TEST_F(LinkageForm, AStoreWritesOnlyWhatTheControlsShow) {
    // The record grid shows two groups of four channels in a row. 16 channels make 4 groups and 2
    // rows, and 6 channels make 2 groups and 1 row.
    struct Case {
        int channels;
        int outputs;
        unsigned gridRows;
    };
    // The counts cover no output, one output and several, and channel counts that do not fill a
    // group. With 64 channels the grid stays at 4 rows, because the groups end at 8, while the PTZ
    // list has all 64 rows.
    const Case cases[] = {
        {4, 0, 1},  {6, 1, 1}, {8, 2, 1},  {16, 4, 2}, {32, 6, 4},
        {64, 4, 4}, {4, 6, 1}, {16, 0, 2}, {8, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.outputs << " outputs");
        frame.channels = c.channels;
        frame.outputs = c.outputs;
        Blocks blocks(c.channels);
        // A deep copy, because the store below changes the blocks in place.
        const Blocks original = blocks;
        // The middle source is used so that a write that runs over on either side hits a neighbour
        // that is compared.
        form.SetLinkage(blocks.View(), 1);
        const unsigned groups = LinkageGroups(c.channels);
        EXPECT_EQ(form.RecordGrid().GroupCount(), groups);
        EXPECT_EQ(form.RecordGrid().Rows(), c.gridRows);
        EXPECT_EQ(form.PtzList().GetRowCount(), static_cast<unsigned>(c.channels));
        // From two outputs on a grid is shown; below that the single box 1479 takes its place,
        // also when there is no output at all.
        EXPECT_EQ(Visible(1428), c.outputs >= 2);
        EXPECT_EQ(Visible(1479), c.outputs < 2);

        // Unchanged controls write back what was read, bit for bit.
        form.StoreLinkage();
        EXPECT_EQ(blocks.triggers, original.triggers);
        EXPECT_EQ(blocks.channelBits, original.channelBits);
        EXPECT_EQ(blocks.ptz, original.ptz);

        // Every box cleared: only the nibbles and output bits that have boxes become 0.
        for (unsigned g = 0; g < groups; ++g) {
            form.RecordGrid().SetCheck(g, 0);
            form.SnapshotGrid().SetCheck(g, 0);
        }
        // Outputs are grouped in fours like channels, so 6 outputs make 2 groups.
        const unsigned outputGroups = LinkageGroups(c.outputs);
        if (c.outputs >= 2) {
            for (unsigned g = 0; g < outputGroups; ++g) {
                form.OutputGrid().SetCheck(g, 0);
            }
        } else {
            CheckDlgButton(form.m_hWnd, 1479, BST_UNCHECKED);
        }
        form.StoreLinkage();
        std::vector<std::uint8_t> expected = original.channelBits;
        // Source 1 starts at byte 32, and each of the two grids has sixteen bytes of it, from 32
        // and from 48.
        for (std::size_t half : {std::size_t{32}, std::size_t{48}}) {
            for (unsigned g = 0; g < groups; ++g) {
                // An even group is the low nibble and an odd one the high nibble. With 4 channels
                // only group 0 exists, so byte 32 goes from 0x7A to 0x70.
                expected[half + g / 2] &= g % 2 == 0 ? 0xF0 : 0x0F;
            }
        }
        EXPECT_EQ(blocks.channelBits, expected);
        std::uint32_t mask = 0xA5A5A5A5;
        // With no outputs neither branch applies: the mask must stay whole although box 1479 was
        // unchecked.
        if (c.outputs == 1) {
            mask &= ~1u;
        } else if (c.outputs >= 2) {
            // One group leaves 0xA5A5A5A0 and two leave 0xA5A5A500. Eight groups need their own
            // case, because shifting a 32-bit value by 32 is undefined.
            mask &= outputGroups >= 8 ? 0u : ~0u << (4 * outputGroups);
        }
        // The record of source 1 starts at byte 8 and its output mask at byte 4 of the record.
        EXPECT_EQ(le::LoadU32(&blocks.triggers[8 + 4]), mask);
        // Sources 0 and 2 are never touched.
        EXPECT_TRUE(std::equal(blocks.triggers.begin(), blocks.triggers.begin() + 8,
                               original.triggers.begin()));
        EXPECT_TRUE(std::equal(blocks.triggers.begin() + 16, blocks.triggers.end(),
                               original.triggers.begin() + 16));
    }
}

TEST_F(LinkageForm, HiddenFieldsPassThroughAndTheSourceCannotMoveItsOwnCamera) {
    frame.channels = 8;
    Blocks blocks(8);
    blocks.triggers[8 + 3] = 1;  // upload, which has no visible box
    const Blocks original = blocks;
    // The device type hides controls 1430 and 1426. Their values must still come back from the
    // store, so hiding a control may not count as clearing it.
    form.ShowControlsForDeviceType(104);
    form.SetLinkage(blocks.View(), 1);
    EXPECT_FALSE(Visible(1430));
    EXPECT_FALSE(Visible(1426));
    ExpectDropDownsOnTheirRows(form.PtzList());
    // Row 2 is the source's own channel: its drop-downs are disabled, the others not.
    CTriggerList& list = form.PtzList();
    // Slots count from 0 and the list is unscrolled, so slot 1 belongs to the channel of source 1.
    EXPECT_FALSE(list.ActionBox(1)->IsWindowEnabled());
    EXPECT_TRUE(list.ActionBox(0)->IsWindowEnabled());
    EXPECT_TRUE(list.ActionBox(2)->IsWindowEnabled());
    form.StoreLinkage();
    EXPECT_EQ(blocks.triggers, original.triggers);
    EXPECT_EQ(blocks.channelBits, original.channelBits);

    // A full-screen channel the recorder does not have is shown as no choice, stored as none.
    blocks.triggers[8 + 1] = 9;
    // Channel 9 is past the last of 8 channels, so the drop-down has no entry for it.
    form.SetLinkage(blocks.View(), 1);
    EXPECT_EQ(static_cast<CComboBox*>(form.GetDlgItem(1422))->GetCurSel(), -1);
    form.StoreLinkage();
    // 255 stands for no channel, so here a value that cannot be shown is replaced instead of kept.
    EXPECT_EQ(blocks.triggers[8 + 1], 255);
}

TEST_F(LinkageForm, ShortBlocksAreNeverReadOrWrittenPastTheirEnd) {
    frame.channels = 16;
    // The PTZ block holds only the first source's shares; the others are shown as none.
    std::vector<std::uint8_t> triggers(8, 0), channels(32, 0), ptz(16 * 4, 3);
    // The sizes travel with the pointers, and they are what tells the form that source 1 lies
    // beyond each block.
    AlarmLinkageBlocks view{triggers.data(), triggers.size(), channels.data(),
                            channels.size(), ptz.data(),      ptz.size()};
    form.SetLinkage(view, 1);
    // The entries that do exist all hold 3, so showing the first source's data by mistake would
    // give 3 and not 0.
    EXPECT_EQ(form.PtzList().GetCellValue(0, 2), 0);
    form.StoreLinkage();
    EXPECT_EQ(triggers, std::vector<std::uint8_t>(8, 0));
    // A store for source 1 may not fall back on the first source's entries either.
    EXPECT_EQ(ptz, std::vector<std::uint8_t>(16 * 4, 3));
}

TEST_F(LinkageForm, DefaultsAreShownAndStoredIntoTheHostsBlocks) {
    frame.channels = 4;
    Blocks blocks(4);
    Blocks defaults(4);
    // The local defaults: buzzer on, no full-screen channel, nothing else.
    std::fill(defaults.triggers.begin(), defaults.triggers.end(), 0);
    // Only the first two bytes of each record are set, so the output masks and the remaining
    // switches stay 0.
    for (std::size_t i = 0; i < defaults.triggers.size(); i += kAlarmTriggerBytes) {
        defaults.triggers[i] = 1;
        defaults.triggers[i + 1] = 255;
    }
    std::fill(defaults.channelBits.begin(), defaults.channelBits.end(), 0);
    std::fill(defaults.ptz.begin(), defaults.ptz.end(), 0);
    const Blocks original = blocks;
    // SetLinkage decides where a store goes. ShowDefaultLinkage afterwards changes only what the
    // controls show, so the order of these calls matters.
    form.SetLinkage(blocks.View(), 2);
    form.ShowDefaultLinkage(defaults.View());
    form.StoreLinkage();
    EXPECT_EQ(blocks.triggers[16], 1);
    EXPECT_EQ(blocks.triggers[17], 255);
    EXPECT_EQ(blocks.triggers[18], 0);
    // Two outputs make one group with boxes, so only the lowest nibble changes, from 5 to 0.
    EXPECT_EQ(le::LoadU32(&blocks.triggers[20]), 0xA5A5A5A0u) << "outputs without boxes stay";
    EXPECT_TRUE(std::equal(blocks.triggers.begin(), blocks.triggers.begin() + 16,
                           original.triggers.begin()));
    // Source 2 starts at byte 64, and four channels own just the low nibble of it.
    EXPECT_EQ(blocks.channelBits[64] & 0x0F, 0);
    EXPECT_EQ(blocks.channelBits[0], original.channelBits[0]);
    EXPECT_EQ(defaults.triggers[17], 255) << "the defaults are only read";
}

TEST_F(LinkageForm, TheFormScrollsWithinItsRange) {
    frame.channels = 4;
    Blocks blocks(4);
    form.SetLinkage(blocks.View(), 0);
    CRect before;
    // Any control would do as a marker, since scrolling moves all of them together.
    form.GetDlgItem(1420)->GetWindowRect(&before);
    form.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_GT(form.ScrollPosition(), 0);
    CRect after;
    form.GetDlgItem(1420)->GetWindowRect(&after);
    // The form started at position 0, so the control must have moved up by exactly the new
    // position.
    EXPECT_EQ(after.top, before.top - form.ScrollPosition());
    // A hundred pages is far more than the content holds, so the position must stop at the end of
    // the range.
    for (int i = 0; i < 100; ++i) {
        form.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    }
    const int bottom = form.ScrollPosition();
    CRect client;
    form.GetClientRect(&client);
    CRect whole;
    form.GetWindowRect(&whole);
    // With a client height of 350, for example, the position may reach 545 at most.
    EXPECT_LE(bottom, 894 - client.Height() + 1);
    // A new source starts at the top again.
    form.SetLinkage(blocks.View(), 1);
    EXPECT_EQ(form.ScrollPosition(), 0);
}

// ---- the PTZ list ----

class TriggerListTest : public UiTest {
protected:
    // A plain list view is created first and then subclassed by its id, the way a dialog attaches
    // a list from its template. The width of 450 enters the column widths checked further down.
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(page.CreateEx(0, "AfxWnd", "page", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400,
                                  nullptr, nullptr));
        HWND hwnd =
            ::CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 450, 200,
                             page.m_hWnd, reinterpret_cast<HMENU>(1481), nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        ASSERT_TRUE(list.SubclassDlgItem(1481, &page));
    }
    void TearDown() override {
        list.DestroyWindow();
        page.DestroyWindow();
        UiTest::TearDown();
    }
    // InitList wants exactly the three titles given here and answers 1. The position of an action
    // selects its numbers: 1 has 128, 2 has 16, 3 has a single one, and 0 means no action.
    void Init(unsigned rows) {
        ASSERT_EQ(list.InitList(rows, {"Channel", "Interlock", "Number"}), 1);
        list.SetChoices({"Not Trigger", "Preset ", "Patrol ", "Pattern"}, Texts("Preset", 128),
                        Texts("Patrol", 16), {"Pattern1"});
    }
    // The texts count from 1 while the drop-down indexes count from 0, so index 7 shows "Preset
    // 8".
    static std::vector<std::string> Texts(const std::string& stem, int count) {
        std::vector<std::string> texts;
        for (int i = 1; i <= count; ++i) {
            texts.push_back(stem + " " + std::to_string(i));
        }
        return texts;
    }
    // Selecting an entry from code sends no notification to the parent, so the choice is sent as
    // the message for a user's pick.
    static void UserChooses(CComboBox* box, int index) {
        ::SendMessage(box->m_hWnd, winui::kComboUserChoice, static_cast<WPARAM>(index), 0);
    }
    CWnd page;
    CTriggerList list;
};

TEST_F(TriggerListTest, EachSlotsDropDownsSitOnTheirRow) {
    Init(16);
    // The drop-downs are placed and filled by this call, so it follows InitList and any values set
    // by code.
    list.RepositionControls();
    ExpectDropDownsOnTheirRows(list);
}

// Pages are filled before they are shown: a list filled while hidden lays its rows out
// under its header all the same, and so do its drop-downs, also once scrolled and resized.
TEST_F(TriggerListTest, DropDownsSitOnTheirRowsWhenFilledWhileHidden) {
    // The order hide, fill, show is the point: row positions taken while the window is hidden must
    // still hold afterwards.
    page.ShowWindow(SW_HIDE);
    Init(16);
    list.RepositionControls();
    page.ShowWindow(SW_SHOW);
    winui::test::Pump();
    ExpectDropDownsOnTheirRows(list);

    list.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    ASSERT_EQ(list.GetTopIndex(), 1);
    ExpectDropDownsOnTheirRows(list);
    // After the resize the drop-downs must follow without a call to RepositionControls; the call
    // further down must not displace them again.
    list.MoveWindow(0, 0, 520, 260);
    winui::test::Pump();
    ExpectDropDownsOnTheirRows(list);
    list.RepositionControls();
    ExpectDropDownsOnTheirRows(list);
}

TEST_F(TriggerListTest, ValuesMoveWithScrollingAndTheDropDownsStay) {
    Init(16);
    // Row r has action r % 4 and number r, so after scrolling by two the top slot must show 2 in
    // both drop-downs.
    for (int r = 0; r < 16; ++r) {
        list.SetCellValue(r, 2, r % 4);
        list.SetCellValue(r, 3, r);
    }
    list.RepositionControls();
    // The pointer stays valid while scrolling, because the same box is reused for whichever row is
    // at the top.
    CComboBox* top = list.ActionBox(0);
    CRect placed;
    top->GetWindowRect(&placed);
    EXPECT_EQ(top->GetCurSel(), 0);

    list.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    list.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    ASSERT_EQ(list.GetTopIndex(), 2);
    CRect moved;
    top->GetWindowRect(&moved);
    EXPECT_EQ(moved, placed);
    EXPECT_EQ(top->GetCurSel(), 2) << "row 3's action";
    EXPECT_EQ(list.NumberBox(0)->GetCurSel(), 2);
    EXPECT_EQ(list.NumberBox(0)->GetCount(), 16) << "cruise numbers";

    // A choice in the top slot now edits row 3.
    UserChooses(list.ActionBox(0), 1);
    // Slot 0 with top index 2 edits the row with index 2, which is displayed as row 3.
    EXPECT_EQ(list.GetCellValue(2, 2), 1);
    EXPECT_EQ(list.GetCellValue(2, 3), 0) << "a new action starts at its first number";
    EXPECT_EQ(list.NumberBox(0)->GetCount(), 128);
    UserChooses(list.NumberBox(0), 7);
    EXPECT_EQ(list.GetCellValue(2, 3), 7);
    UserChooses(list.ActionBox(0), 1);
    EXPECT_EQ(list.GetCellValue(2, 3), 7) << "the same action again changes nothing";

    // Repositioning also scrolls back to the top, so slot 0 shows the first row's action again.
    list.RepositionControls();
    EXPECT_EQ(list.GetTopIndex(), 0);
    EXPECT_EQ(list.ActionBox(0)->GetCurSel(), 0);
}

TEST_F(TriggerListTest, ChoicesTitlesColumnsAndDividers) {
    // Two titles are too few: the call is refused and the list gets no rows.
    EXPECT_EQ(list.InitList(4, {"Channel", "Interlock"}), 0);
    EXPECT_EQ(list.GetItemCount(), 0);

    Init(3);
    Init(3);  // choices twice: one copy of each text
    // Action 3 has a single number, which is why the number drop-down holds one entry below.
    list.SetCellValue(0, 2, 3);
    list.RepositionControls();
    EXPECT_EQ(list.ActionBox(0)->GetCount(), 4);
    EXPECT_EQ(list.NumberBox(0)->GetCount(), 1);
    // Fewer rows than fit: blank rows without numbers or drop-downs.
    EXPECT_EQ(list.SlotCount(), 3u);
    EXPECT_GT(list.GetItemCount(), 3);
    EXPECT_EQ(std::string(list.GetItemText(3, 1).Str()), "");
    // Channel numbers are displayed from 1, so the row with index 2 shows "3".
    EXPECT_EQ(std::string(list.GetItemText(2, 1).Str()), "3");

    EXPECT_EQ(list.GetCellValue(0, 1), -1);
    // Value columns start at 2. Column 4 is still accepted and column 5 is refused, and neither
    // call disturbs the action in column 2.
    EXPECT_EQ(list.SetCellValue(0, 5, 9), 0);
    EXPECT_EQ(list.SetCellValue(0, 4, 9), 1);
    EXPECT_EQ(list.GetCellValue(0, 2), 3);
    EXPECT_EQ(list.SetCellValue(200, 2, 1), 1) << "a row past the list is ignored";

    // Dragging or double-clicking a divider leaves the widths.
    const int width = list.GetColumnWidth(2);
    NMHEADER notice{};
    notice.hdr.hwndFrom = list.GetHeaderCtrl()->m_hWnd;
    notice.hdr.code = HDN_BEGINTRACKA;
    notice.iItem = 2;
    // Answering 1 to the begin-track notice is how a header's owner forbids the drag.
    EXPECT_EQ(list.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice)), 1);
    notice.hdr.code = HDN_DIVIDERDBLCLICKA;
    list.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
    EXPECT_EQ(list.GetColumnWidth(2), width);
    EXPECT_EQ(list.GetColumnWidth(1), 120);
    // Columns 2 and 3 share what is left of the list's 450 pixels after 100 are taken off, which
    // gives 175 each.
    EXPECT_EQ(width, (450 - 100) / 2);
}

// A count is rounded up to whole groups of four and limited to 8 groups, so 6 gives 2 and 64 gives
// 8 instead of 16.
TEST(LinkageBytes, GroupsAndNibbles) {
    EXPECT_EQ(LinkageGroups(0), 0u);
    EXPECT_EQ(LinkageGroups(6), 2u);
    EXPECT_EQ(LinkageGroups(64), 8u);
    std::array<std::uint8_t, 16> half{};
    half.fill(0xFF);
    const std::uint8_t states[] = {1, 2, 3};
    StoreChannelGroups(half.data(), states, 3);
    // State 1 goes to the low nibble and state 2 to the high nibble, which makes 0x21.
    EXPECT_EQ(half[0], 0x21);
    EXPECT_EQ(half[1], 0xF3) << "the high nibble of an odd last group stays";
    EXPECT_EQ(half[2], 0xFF);
    // Group 3 is the high nibble of byte 1, the one the store above left at 0xF.
    EXPECT_EQ(ChannelGroup(half.data(), 3), 0x0F);
    // Two groups cover the low eight bits, and the other outputs keep their bits.
    EXPECT_EQ(MergeOutputGroups(0xFFFFFFFF, states, 2), 0xFFFFFF21u);
    // Entries are ordered by source and then by channel: source 2, channel 3 of 16 is entry 35, at
    // byte 140.
    EXPECT_EQ(PtzEntryOffset(2, 3, 16), (2u * 16 + 3) * 4);
}

}  // namespace
