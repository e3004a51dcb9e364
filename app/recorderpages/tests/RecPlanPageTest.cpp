// The record schedule page against a simulated recorder through the frame.

#include <gtest/gtest.h>

#include "PageFixture.h"
#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/schedule/RecPlan.h"

using namespace winui::test;

namespace pages_test {
namespace {

// Paints and copies week schedules on the page and checks the hour words that reach the recorder.
// The page keeps one block for each of the three kinds, chosen by radio button, and shows one
// channel's week of one of them, chosen in list 1225. Changing either choice must first keep what
// is painted, so the tests switch back and forth before Apply. Channels are named from 1 in the
// lists but counted from 0 in the blocks: "3" is index 2.
constexpr std::uint32_t kTimed = corvane::DVR_CFG_RECORD_PLAN_TIMED;
constexpr std::uint32_t kMotion = corvane::DVR_CFG_RECORD_PLAN_MOTION;
constexpr std::uint32_t kSensor = corvane::DVR_CFG_RECORD_PLAN_SENSOR;
// An hour word holds a bit for each minute, so a fully painted hour is the lower 60 bits.
constexpr std::uint64_t kAllMinutes = (std::uint64_t{1} << 60) - 1;

// The hour word of a channel's day in a block of week schedules.
std::uint64_t Hour(const std::vector<std::uint8_t>& block, int channel, int day, int hour) {
    return le::LoadU64(block.data() + channel * kWeekScheduleBytes + day * kDayPlanBytes +
                       hour * 8);
}

devsim::RecorderOptions EightChannels() {
    devsim::RecorderOptions options;
    options.channels = 8;
    return options;
}

class RecPlanPage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<CRecPlan>(RecorderPageKind::Schedule);
    }
    // Paints 10:00 to 10:59 on a day's bar.
    void PaintTenOClock(int day) {
        HWND bar = page_->Bar(day).m_hWnd;
        MouseDown(bar, {161, 7});
        MouseMove(bar, {170, 7}, Qt::LeftButton);
        MouseUp(bar, {173, 7});
        Pump();
    }
    CRecPlan* page_ = nullptr;
};

TEST_F(RecPlanPage, PaintingSurvivesSwitchesAndApplyWritesIt) {
    OpenSession(EightChannels());
    ShowPage(*page_);
    ASSERT_EQ(page_->ChannelCount(), 8);
    Click(Page(), CRecPlan::kMotionRadio);
    ASSERT_TRUE(Choose(Page(), 1225, "3"));
    PaintTenOClock(1);
    ASSERT_TRUE(Choose(Page(), 1225, "5"));
    // Reads the plan back from the bar and not from the page's block, so it checks what is on
    // display for channel 5.
    EXPECT_EQ(HourWord(
                  [&] {
                      DayPlan plan{};
                      page_->Bar(1).GetDayPlan(plan.data());
                      return plan;
                  }(),
                  10),
              0u)
        << "channel 5 shows its own week";
    ASSERT_TRUE(Choose(Page(), 1225, "3"));
    // The timed kind and back keeps the painting of both.
    Click(Page(), CRecPlan::kTimedRadio);
    Click(Page(), CRecPlan::kMotionRadio);
    ExpectBox(548);
    Click(Page(), 1189);
    Settle();

    std::vector<std::uint8_t> motion = Stored(kMotion);
    EXPECT_EQ(Hour(motion, 2, 1, 10), kAllMinutes);
    EXPECT_EQ(Hour(motion, 2, 1, 9), 0u);
    EXPECT_EQ(Hour(motion, 4, 1, 10), 0u);
    EXPECT_EQ(Stored(kTimed), Model().DefaultBlock(kTimed)) << "kinds are kept apart";
    // The three blocks went out in the order timed, sensor, motion; only motion changed.
    std::vector<devsim::ConfigWrite> writes = Writes();
    // The timed and sensor blocks equal what the recorder has, so one Apply over three blocks
    // leads to a single write.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].id, kMotion);
    EXPECT_EQ(LogRows(), std::vector<std::string>{"Remote Config[Schedule]: Save Successfully!"});
}

TEST_F(RecPlanPage, CopyToAllStaysWithinTheShownKind) {
    OpenSession(EightChannels());
    ShowPage(*page_);
    Click(Page(), CRecPlan::kSensorRadio);
    PaintTenOClock(3);
    ASSERT_TRUE(Choose(Page(), 1230, "All"));
    ExpectBox(728);
    Click(Page(), 1231);
    Settle();
    // The painting on channel 1 must appear in all eight weeks of the page's own block, while the
    // motion block still equals the cache.
    const std::vector<std::uint8_t>& sensor = page_->Block(CRecPlan::kSensorRadio);
    for (int channel = 0; channel < 8; ++channel) {
        EXPECT_EQ(Hour(sensor, channel, 3, 10), kAllMinutes) << channel;
    }
    EXPECT_EQ(page_->Block(CRecPlan::kMotionRadio), Cached(kMotion));
    EXPECT_TRUE(Writes().empty()) << "nothing is sent before Apply";
    ExpectBox(733, IDCANCEL);
    HidePage();
    Settle();
}

// With the timed block emptied on the recorder, the factory default is easy to tell from the
// current schedule. Only channel 2 may take it.
TEST_F(RecPlanPage, DefaultChangesOnlyTheShownChannelAndKind) {
    OpenSession(EightChannels());
    // The recorder records nothing on a timer now; its factory default is always.
    Model().SetBlock(kTimed, std::vector<std::uint8_t>(8 * kWeekScheduleBytes, 0));
    ReloadSession();
    ShowPage(*page_);
    ASSERT_TRUE(Choose(Page(), 1225, "2"));
    Click(Page(), 1188);
    EXPECT_TRUE(Writes().empty()) << "Default sends nothing";
    ExpectBox(548);
    Click(Page(), 1189);
    Settle();
    std::vector<std::uint8_t> timed = Stored(kTimed);
    for (int channel = 0; channel < 8; ++channel) {
        // The default's word has all 64 bits set, four more than a painted hour, so it has to
        // arrive as the recorder gave it.
        EXPECT_EQ(Hour(timed, channel, 0, 0), channel == 1 ? ~std::uint64_t{0} : 0u) << channel;
    }
    EXPECT_EQ(Stored(kSensor), Cached(kSensor));
}

TEST_F(RecPlanPage, WithoutChangesApplySaysSoAndWithoutBlocksItIsADataError) {
    OpenSession(EightChannels());
    ShowPage(*page_);
    ExpectBox(546);
    Click(Page(), 1189);
    Settle();
    EXPECT_TRUE(Writes().empty());

    for (std::uint32_t id : {kTimed, kMotion, kSensor}) {
        Model().RemoveBlock(id);
    }
    ReloadSession();
    ShowPage(*page_);
    // Without blocks there are no channels, and the channel list stays empty.
    EXPECT_EQ(page_->ChannelCount(), 0);
    EXPECT_EQ(static_cast<CComboBox*>(page_->GetDlgItem(1225))->GetCount(), 0);
    // The button is covered; its command still saves nothing.
    ExpectBox(547);
    page_->SendMessage(WM_COMMAND, MAKEWPARAM(1189, BN_CLICKED), 0);
    Settle();
    // Both presses leave the same row in the log: the one that found no change and the one that
    // had no data differ only in their boxes, 546 and 547.
    EXPECT_EQ(LogRows(),
              (std::vector<std::string>{
                  "Remote Config[Schedule]: Save Failed, May be someone else is editing!",
                  "Remote Config[Schedule]: Save Failed, May be someone else is editing!"}));
    // Nothing of the page could be edited: leaving it asks nothing.
    HidePage();
    Settle();
}

}  // namespace
}  // namespace pages_test
