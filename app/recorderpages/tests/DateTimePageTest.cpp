// The date and time page against a simulated recorder through the frame.

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "PageFixture.h"
#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/DateTimeDlg.h"
#include "winui/DateTimeCtrl.h"

using namespace winui::test;

namespace pages_test {
namespace {

constexpr std::uint32_t kDateTime = corvane::DVR_CFG_DATE_TIME;

// The tests edit the recorder's date and time block by offset, load it into the page and check
// what a save or one of the clock buttons makes of it. A save writes the block, while the clock
// buttons act on the recorder directly and write none.
class DateTimePage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<CDateTimeDlg>(RecorderPageKind::DateTime);
    }
    // Runs the edit on a copy, stores that in the recorder and reloads the session so that the
    // page loads the new bytes. It needs an open session and has to come before ShowPage.
    void StoreBlock(const std::function<void(std::uint8_t*)>& edit) {
        std::vector<std::uint8_t> block = Model().Block(kDateTime);
        edit(block.data());
        Model().SetBlock(kDateTime, block);
        ReloadSession();
    }

    CDateTimeDlg* page_ = nullptr;
};

TEST_F(DateTimePage, OddStoredValuesAreShownAsTheListsCanAndSavedOverZeros) {
    OpenSession();
    // Each value here is one the page cannot show as it stands, so the save reveals which bytes
    // come from the controls and which are carried through.
    StoreBlock([](std::uint8_t* b) {
        le::StoreU32(b, 5);  // the page writes zeros here
        b[4] = 0;            // no date format
        b[5] = 3;            // shown as "24 Hour"
        b[6] = 40;           // no such zone
        le::StoreU16(b + 10, 7);
    });
    ShowPage(*page_);
    EXPECT_EQ(Text(Page(), 1164), "");
    EXPECT_EQ(Text(Page(), 1166), "24 Hour");
    EXPECT_EQ(Text(Page(), 1168), "");

    ExpectBox(548);
    Click(Page(), 1189);
    Settle();
    std::vector<devsim::ConfigWrite> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    const std::vector<std::uint8_t>& sent = writes[0].data;
    ASSERT_EQ(sent.size(), 272u);
    EXPECT_EQ(le::LoadU32(sent.data()), 0u);
    // An empty list does not bring the old value back. The date format goes out as 0, the 3
    // becomes the 2 of the "24 Hour" entry, and the unknown zone 40 turns into 255, which is -1 in
    // one byte.
    EXPECT_EQ(sent[4], 0);
    EXPECT_EQ(sent[5], 2);
    EXPECT_EQ(sent[6], 255);
    EXPECT_EQ(le::LoadU16(sent.data() + 8), 50) << "the value the page does not show comes back";
    // The 7 stored at byte 10 is replaced by zero, unlike the 50 next to it, which survives.
    EXPECT_EQ(le::LoadU16(sent.data() + 10), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(sent.data() + 12), "time.invalid");
    EXPECT_EQ(LogRows(),
              std::vector<std::string>{"Remote Config[System Time]: Save Successfully!"});
}

TEST_F(DateTimePage, UpdateNowAsksForTheServerOfTheLastExchange) {
    OpenSession();
    // Byte 7 switches on the use of a time server, without which the button tested here could not
    // be relied on to be enabled.
    StoreBlock([](std::uint8_t* b) { b[7] = 1; });
    ShowPage(*page_);
    EXPECT_TRUE(page_->GetDlgItem(1173)->IsWindowEnabled());
    // Typed, but no control has exchanged data since the load.
    ASSERT_TRUE(SetText(Page(), 1172, "pool.example"));
    ExpectBox(548);
    Click(Page(), 1173);
    Settle();
    // The typed name is not used: the button takes the name from the page's data, which still
    // holds the loaded one.
    EXPECT_EQ(Model().LastTimeServer(), "time.invalid");
    EXPECT_TRUE(Writes().empty()) << "the button writes no block";
    EXPECT_TRUE(LogRows().empty());
}

TEST_F(DateTimePage, SaveNowSetsTheRecorderClockToThePickedWallClock) {
    OpenSession();
    ShowPage(*page_);
    EXPECT_FALSE(page_->GetDlgItem(1179)->IsWindowEnabled());
    ASSERT_TRUE(SetChecked(Page(), 1178, true));
    EXPECT_TRUE(page_->GetDlgItem(1179)->IsWindowEnabled());
    // The fields are year, month, day of week, day, hour, minute, second and millisecond. The
    // month counts from 1 here and from 0 in the tm below, so May is 5 and then 4.
    SYSTEMTIME picked{2031, 5, 0, 17, 8, 30, 15, 0};
    static_cast<CDateTimeCtrl*>(page_->GetDlgItem(1472))->SetTime(&picked);
    ExpectBox(548);
    Click(Page(), 1179);
    Settle();
    struct tm fields {};
    fields.tm_year = 2031 - 1900;
    fields.tm_mon = 4;
    fields.tm_mday = 17;
    fields.tm_hour = 8;
    fields.tm_min = 30;
    fields.tm_sec = 15;
    // timegm reads the fields as UTC, so the picked wall clock is compared without any shift by
    // the time zone of the machine running the test.
    const std::int64_t expected = static_cast<std::int64_t>(timegm(&fields));
    const std::int64_t clock = Model().ClockOffsetSeconds() + std::time(nullptr);
    // The clock runs on between the click and this check, so five seconds of difference are
    // allowed.
    EXPECT_NEAR(static_cast<double>(clock), static_cast<double>(expected), 5.0);

    // Switching away and back: manual mode is off and the clock runs again.
    ShowPage(*page_);
    EXPECT_EQ(IsDlgButtonChecked(Page(), 1178), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_FALSE(page_->GetDlgItem(1179)->IsWindowEnabled());
    EXPECT_TRUE(TimerInterval(Page(), CDateTimeDlg::kClockTimer).has_value());
}

TEST_F(DateTimePage, ClockButtonsReportOnlySuccessAsSaved) {
    OpenSession();
    StoreBlock([](std::uint8_t* b) { b[7] = 1; });
    ShowPage(*page_);
    // The recorder refuses an empty server name.
    ASSERT_TRUE(SetText(Page(), 1172, ""));
    ASSERT_TRUE(SetChecked(Page(), 1170, false));  // exchanges the empty name
    // The box goes back to its stored state before the button is pressed; the empty name has been
    // taken over by then.
    ASSERT_TRUE(SetChecked(Page(), 1170, true));
    ExpectBox(549);
    Click(Page(), 1173);
    Settle();
    // A device without a session: -1.
    Manager().SetCurrentDeviceId(0);
    ASSERT_TRUE(SetChecked(Page(), 1178, true));
    // A missing session ends in the same box, 549, as a refusal by the recorder.
    ExpectBox(549);
    Click(Page(), 1179);
    Settle();
}

}  // namespace
}  // namespace pages_test
