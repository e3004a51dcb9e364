// The alarm output page against a simulated recorder through the frame: rows for the outputs
// there are (four at most), the "All" delay, the delay lists' prefix search, the buzzer.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PageFixture.h"
#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/AlarmOutDlg.h"
#include "winui/ComboBox.h"

using namespace winui::test;

namespace pages_test {
namespace {

constexpr std::uint32_t kOutputs = corvane::DVR_CFG_ALARM_OUT;
constexpr std::uint32_t kBuzzer = corvane::DVR_CFG_BUZZER;
// Each output has one record of this size, with the delay in bytes 2 and 3 and the name from byte
// 4.
constexpr std::size_t kItem = 136;
// The index in both arrays is the row, which is also the number of the output in the block.
constexpr int kNameEdits[] = {1448, 1449, 1450, 1451};
constexpr int kDelayLists[] = {1453, 1454, 1455, 1456};

class AlarmOutPage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<CAlarmOutDlg>(RecorderPageKind::AlarmOut);
    }
    void Open(int outputs) {
        devsim::RecorderOptions options;
        options.alarmOutputs = outputs;
        OpenSession(options);
    }
    // Changes the delays in the recorder's block and leaves the other bytes alone. Give no more
    // values than there are outputs, as nothing checks the end. The test reloads the session
    // afterwards so that the page gets the new values.
    void SetDelays(std::initializer_list<std::uint16_t> delays) {
        std::vector<std::uint8_t> block = Model().Block(kOutputs);
        int i = 0;
        for (std::uint16_t delay : delays) {
            le::StoreU16(block.data() + (i++) * kItem + 2, delay);
        }
        Model().SetBlock(kOutputs, block);
    }
    // A list without a selection gives an empty text, which is how a delay that has no entry
    // becomes visible to a test.
    std::string Shown(int list) {
        auto* combo = static_cast<CComboBox*>(page_->GetDlgItem(list));
        if (combo->GetCurSel() < 0) {
            return "";
        }
        CString text;
        combo->GetLBText(combo->GetCurSel(), text);
        return text.Str();
    }
    bool Enabled(int id) { return page_->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    std::uint16_t StoredDelay(int output) {
        return le::LoadU16(Stored(kOutputs).data() + output * kItem + 2);
    }
    // The name is read up to its terminating zero and copied into the returned string.
    std::string StoredName(int output) {
        return reinterpret_cast<const char*>(Stored(kOutputs).data() + output * kItem + 4);
    }
    // The expected box is registered before the click that opens it, and Settle lets the save
    // finish before the stored values are read.
    void Apply(int box) {
        ExpectBox(box);
        Click(Page(), 1216);
        Settle();
    }

    CAlarmOutDlg* page_ = nullptr;
};

TEST_F(AlarmOutPage, RowsFollowTheOutputsAndAllWritesItsDelayEverywhere) {
    Open(2);
    ShowPage(*page_);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Enabled(kNameEdits[row]), row < 2);
        EXPECT_EQ(Enabled(kDelayLists[row]), row < 2);
    }
    EXPECT_EQ(Text(Page(), 1448), "ALARMOUT 01");
    EXPECT_EQ(Shown(1453), "10");
    EXPECT_FALSE(Enabled(1457));

    // The "All" delay and the row lists exclude each other, so checking this box enables one and
    // disables the four others, including those without an output.
    ASSERT_TRUE(SetChecked(Page(), 1085, true));
    EXPECT_TRUE(Enabled(1457));
    EXPECT_FALSE(Enabled(1453));
    EXPECT_FALSE(Enabled(1454));
    EXPECT_FALSE(Enabled(1455));
    EXPECT_FALSE(Enabled(1456));
    ASSERT_TRUE(Choose(Page(), 1457, "60"));
    ASSERT_TRUE(Choose(Page(), 1454, "5")) << "a disabled row list is not read";
    Apply(548);
    EXPECT_EQ(StoredDelay(0), 60);
    EXPECT_EQ(StoredDelay(1), 60);
    EXPECT_EQ(LogRows().back(), "Remote Config[Alarm Out]: Save Successfully!");

    // Unchecked again, the rows' own lists count: row 1 still shows what it loaded.
    ASSERT_TRUE(SetChecked(Page(), 1085, false));
    ASSERT_TRUE(Choose(Page(), 1454, "Always"));
    Apply(548);
    // The save with "All" wrote 60 here but left the row's own list at 10, and that is what counts
    // now.
    EXPECT_EQ(StoredDelay(0), 10);
    EXPECT_EQ(StoredDelay(1), 0xFFFF);
}

TEST_F(AlarmOutPage, DelaysShowByPrefixAndOneWithoutAnEntryIsKept) {
    // Six outputs are two more than the page has rows.
    Open(6);
    // The search takes the first entry that begins with the digits: 12 finds "120", while no entry
    // begins with 15.
    SetDelays({12, 0xFFFF, 15, 5, 7, 9});
    std::vector<std::uint8_t> block = Model().Block(kOutputs);
    const std::string longName(40, 'N');
    // The 40 letters and their zero fit into the record, but the page takes only 32.
    std::memcpy(block.data() + 3 * kItem + 4, longName.c_str(), longName.size() + 1);
    // Fills the rest of a record that has no row, so that a page clearing what it does not show
    // would be caught.
    std::memset(block.data() + 5 * kItem + 100, 0x77, 36);
    Model().SetBlock(kOutputs, block);
    ReloadSession();
    ShowPage(*page_);
    EXPECT_EQ(Shown(1453), "120");
    EXPECT_EQ(Shown(1454), "Always");
    EXPECT_EQ(Shown(1455), "");
    EXPECT_EQ(Shown(1456), "5");
    EXPECT_EQ(Text(Page(), 1451), std::string(32, 'N')) << "a long name is cut when loaded";

    ASSERT_TRUE(SetText(Page(), 1448, "Siren"));
    Apply(548);
    EXPECT_EQ(StoredName(0), "Siren");
    // The selected entry is what gets stored, so the 12 that was shown as "120" becomes 120.
    EXPECT_EQ(StoredDelay(0), 120);
    EXPECT_EQ(StoredDelay(1), 0xFFFF);
    EXPECT_EQ(StoredDelay(2), 15) << "no entry shows 15; the delay is kept";
    EXPECT_EQ(StoredDelay(3), 5);
    EXPECT_EQ(StoredName(3), std::string(32, 'N'));
    // Outputs without a row pass through as the recorder has them.
    const std::vector<std::uint8_t> stored = Stored(kOutputs);
    // The sizes must agree first, because std::equal takes its length from the first range alone.
    ASSERT_EQ(stored.size(), 6 * kItem);
    EXPECT_TRUE(std::equal(stored.begin() + 4 * kItem, stored.end(), block.begin() + 4 * kItem));

    // A page whose only oddity is a delay without an entry is unchanged: no prompt on leaving.
    HidePage();
    Settle();
}

TEST_F(AlarmOutPage, TheBuzzerKeepsItsDelayWhenSwitchedOffAndDefaultShowsTheFactoryValues) {
    Open(2);
    ShowPage(*page_);
    EXPECT_EQ(static_cast<CButton*>(page_->GetDlgItem(1439))->GetCheck(), BST_CHECKED);
    EXPECT_EQ(Shown(1459), "10");
    // The delay is chosen while the buzzer is still on, since switching it off disables the list.
    ASSERT_TRUE(Choose(Page(), 1459, "30"));
    ASSERT_TRUE(SetChecked(Page(), 1439, false));
    EXPECT_FALSE(Enabled(1459));
    Apply(548);
    const std::vector<std::uint8_t> buzzer = Stored(kBuzzer);
    ASSERT_EQ(buzzer.size(), 4u);
    EXPECT_EQ(buzzer[0], 0);
    EXPECT_EQ(buzzer[1], 0);
    // Off is stored in byte 0 only; the delay after it keeps the 30 just chosen.
    EXPECT_EQ(le::LoadU16(buzzer.data() + 2), 30);

    ASSERT_TRUE(SetText(Page(), 1449, "Door"));
    // No save follows, so the checks below concern only what the page displays. The list is
    // enabled again because the buzzer box is.
    Click(Page(), 1188);
    EXPECT_EQ(Text(Page(), 1449), "ALARMOUT 02");
    EXPECT_EQ(static_cast<CButton*>(page_->GetDlgItem(1439))->GetCheck(), BST_CHECKED);
    EXPECT_EQ(Shown(1459), "10");
    EXPECT_TRUE(Enabled(1459));
}

TEST_F(AlarmOutPage, TheScheduleButtonAsksForUnsavedNamesThenShowsTheOutputSchedule) {
    Open(2);
    ShowPage(*page_);
    ASSERT_TRUE(SetText(Page(), 1448, "Strobe"));
    // The question about unsaved changes comes first and is answered with OK, which starts the
    // save that reports 548. Only then does the schedule page replace this one.
    ExpectBox(733, IDOK);
    ExpectBox(548);
    Click(Page(), 1803);
    Settle();
    EXPECT_EQ(StoredName(0), "Strobe");
    EXPECT_TRUE(Visible(RecorderPageKind::AlarmSchedule));
    EXPECT_FALSE(Visible(RecorderPageKind::AlarmOut));
}

}  // namespace
}  // namespace pages_test
