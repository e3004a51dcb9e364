// The sensor alarm page and the frame's alarm-handling popup against a simulated recorder.

#include <gtest/gtest.h>

#include <functional>

#include "PageFixture.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/alarm/DealAlarmDlg.h"
#include "recorderpages/alarm/SensorAlarm.h"
#include "recorderpages/alarm/VideoLoss.h"
#include "recorderpages/schedule/AlarmOutPlanDlg.h"
#include "winui/Edit.h"
#include "winui/testkit/Input.h"

using namespace winui::test;

namespace pages_test {
namespace {

// Drives the sensor alarm page and its linkage popup by control id, then checks the bytes that
// reach the simulated recorder. A test opens a session with its own number of inputs, may rewrite
// a configuration block in the model and reload, and then shows the page. Edits stay in the page
// until the save button 1189 is clicked or the page is left. Expected message boxes are announced
// before the click that raises them, and stored blocks are read after Settle.
constexpr std::uint32_t kInputs = corvane::DVR_CFG_SENSOR;
constexpr std::uint32_t kTriggers = corvane::DVR_CFG_SENSOR_TRIGGER;

devsim::RecorderOptions Recorder(int inputs) {
    devsim::RecorderOptions options;
    options.alarmInputs = inputs;
    return options;
}

class SensorAlarmPage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<CSensorAlarm>(RecorderPageKind::SensorAlarm);
        popup_ = &PageOf<CDealAlarmDlg>(RecorderPageKind::DealAlarm);
    }
    HWND Popup() { return popup_->m_hWnd; }
    HWND PopupForm() { return popup_->Form().m_hWnd; }
    // Writes delay n into the item of input n, 140 bytes per item with the delay at offset 6, so
    // the third one lands at 140 * 2 + 6 = 286. The list must not be longer than the recorder has
    // inputs, and a session must already be open because the reload makes it pick up the changed
    // block.
    void SetDelays(std::initializer_list<std::uint16_t> delays) {
        std::vector<std::uint8_t> inputs = Model().Block(kInputs);
        int i = 0;
        for (std::uint16_t delay : delays) {
            le::StoreU16(&inputs[140 * i++ + 6], delay);
        }
        Model().SetBlock(kInputs, inputs);
        ReloadSession();
    }
    CSensorAlarm* page_ = nullptr;
    CDealAlarmDlg* popup_ = nullptr;
};

TEST_F(SensorAlarmPage, ThePopupEditsTheShownInputAndBackReturnsToThePage) {
    OpenSession(Recorder(20));
    ShowPage(*page_);
    Click(Page(), 1276);
    EXPECT_EQ(Text(Page(), 1253), "17");
    EXPECT_EQ(Text(Page(), 1417), "SENSOR 17");

    Click(Page(), 1418);
    Settle();
    ASSERT_TRUE(Visible(RecorderPageKind::DealAlarm));
    EXPECT_FALSE(Visible(RecorderPageKind::SensorAlarm));
    EXPECT_EQ(Text(Popup(), 1120), "Channel 17");
    EXPECT_EQ(Text(Popup(), 1216), "Back");
    SetChecked(PopupForm(), 1424, true);
    Click(Popup(), 1216);
    Settle();
    ASSERT_TRUE(Visible(RecorderPageKind::SensorAlarm));
    EXPECT_EQ(Text(Page(), 1417), "SENSOR 17") << "Back keeps the page as it was";
    // Linkage takes 8 bytes per input, so input 17, index 16, starts at byte 128 and the box
    // ticked in the popup is byte 130. So far it is held by the page; the recorder gets it with
    // the save below.
    EXPECT_EQ(page_->Triggers()[16 * 8 + 2], 1) << "hiding the popup stored the linkage";

    ExpectBox(548);
    Click(Page(), 1189);
    Settle();
    EXPECT_EQ(Stored(kTriggers)[16 * 8 + 2], 1);
    // The neighbour, input 16, has the same flag at byte 122. It must stay 0, which shows that the
    // popup edited the input shown and not one beside it.
    EXPECT_EQ(Stored(kTriggers)[15 * 8 + 2], 0);
    EXPECT_EQ(LogRows().back(), "Remote Config[Sensor]: Save Successfully!");
}

TEST_F(SensorAlarmPage, DelaysInAndOutOfTheListAreShownAndKept) {
    OpenSession(Recorder(4));
    SetDelays({0xFFFF, 15, 12, 10});
    ShowPage(*page_);
    EXPECT_EQ(Text(Page(), 1296), "Always");
    // 15 is no entry: the list keeps the previous input's choice; 12 shows the first entry
    // beginning with it. Both are written back as they are unless another entry is chosen.
    Click(Page(), 1254);
    EXPECT_EQ(Text(Page(), 1296), "Always");
    Click(Page(), 1255);
    EXPECT_EQ(Text(Page(), 1296), "120");
    Click(Page(), 1256);
    EXPECT_EQ(Text(Page(), 1296), "10");
    ExpectBox(546);
    Click(Page(), 1189);
    Settle();
    // The list showed "Always" for 15 and "120" for 12. Merely visiting those inputs must not
    // count as an edit, so the save finds nothing to write and answers with box 546.
    EXPECT_TRUE(Writes().empty());

    // Input 4 is still the one shown, so this choice goes to index 3. The click after it returns
    // to input 2, where 60 replaces the odd 15, while input 3 keeps its 12 because nothing was
    // chosen there.
    ASSERT_TRUE(Choose(Page(), 1296, "Always"));
    Click(Page(), 1254);
    ASSERT_TRUE(Choose(Page(), 1296, "60"));
    ExpectBox(548);
    Click(Page(), 1189);
    Settle();
    const std::vector<std::uint8_t> inputs = Stored(kInputs);
    EXPECT_EQ(le::LoadU16(&inputs[140 * 3 + 6]), 0xFFFF);
    EXPECT_EQ(le::LoadU16(&inputs[140 * 1 + 6]), 60);
    EXPECT_EQ(le::LoadU16(&inputs[140 * 2 + 6]), 12);
    // Default shows the recorder's factory delay.
    Click(Page(), 1253);
    // Input 1 held 0xFFFF, shown as "Always", so a 10 in the list can only come from the default.
    Click(Page(), 1188);
    EXPECT_EQ(Text(Page(), 1296), "10");
}

TEST_F(SensorAlarmPage, TheNameIsGuardedAndCopiedWithTheInput) {
    OpenSession(Recorder(4));
    ShowPage(*page_);
    ASSERT_TRUE(SetText(Page(), 1417, "Door"));
    // A valid name went in first so that the refusal has something to fall back to. The two bytes
    // C3 BC lie above the ASCII range, which raises box 979 and brings "Door" back.
    ExpectBox(979);
    ASSERT_TRUE(SetText(Page(), 1417, "T\xC3\xBCr"));
    Settle();
    EXPECT_EQ(Text(Page(), 1417), "Door");
    // Too long a name is cut to 32 characters without a box.
    ASSERT_TRUE(SetText(Page(), 1417, std::string(40, 'd')));
    Settle();
    EXPECT_EQ(Text(Page(), 1417), std::string(32, 'd'));
    ASSERT_TRUE(SetText(Page(), 1417, "Door"));
    SetChecked(Page(), 1414, false);
    ASSERT_TRUE(Choose(Page(), 1416, "Normal Open"));

    // Button 1231 copies the shown input to the others after box 728. All three edits above must
    // be made before it, since the loop below expects them in each of the four items.
    ExpectBox(728);
    Click(Page(), 1231);
    Settle();
    ExpectBox(548);
    Click(Page(), 1189);
    Settle();
    const std::vector<std::uint8_t> inputs = Stored(kInputs);
    // Within an item, bytes 0 to 3 hold its length, bytes 4 and 5 the two settings changed above,
    // and the zero-terminated name starts at byte 8.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&inputs[140 * i + 8])), "Door");
        EXPECT_EQ(inputs[140 * i + 4], 0);
        EXPECT_EQ(inputs[140 * i + 5], 0);
        EXPECT_EQ(le::LoadU32(&inputs[140 * i]), 140u) << "the item length is never written";
    }
}

TEST_F(SensorAlarmPage, DefaultResetsTheShownInputAndItsLinkageOnly) {
    OpenSession(Recorder(4));
    // Linkage starts as zeros for the four inputs, so whatever bytes the default sets stand out in
    // the final comparison.
    std::vector<std::uint8_t> triggers(4 * 8, 0);
    Model().SetBlock(kTriggers, triggers);
    ReloadSession();
    ShowPage(*page_);
    Click(Page(), 1255);
    ASSERT_TRUE(SetText(Page(), 1417, "Gate"));
    Click(Page(), 1188);
    EXPECT_EQ(Text(Page(), 1417), "SENSOR 03");
    // The popup was not opened in this test, yet its form already follows the default of the input
    // shown on the page.
    EXPECT_TRUE(::IsDlgButtonChecked(PopupForm(), 1420));
    ExpectBox(548);
    Click(Page(), 1189);
    Settle();
    // Input 3 starts at 2 * 8 = 16. Comparing the whole block proves that the other three inputs
    // kept their zeros.
    std::vector<std::uint8_t> expected = triggers;
    expected[16] = 1;
    expected[17] = 255;
    EXPECT_EQ(Stored(kTriggers), expected);
}

TEST_F(SensorAlarmPage, TheScheduleButtonOpensTheSensorSchedule) {
    OpenSession(Recorder(4));
    ShowPage(*page_);
    Click(Page(), 2202);
    Settle();
    ASSERT_TRUE(Visible(RecorderPageKind::AlarmSchedule));
    // The schedule page carries a kind, and coming from the sensor page must select 0.
    EXPECT_EQ(PageOf<CAlarmOutPlanDlg>(RecorderPageKind::AlarmSchedule).ScheduleKind(), 0);
}

TEST_F(SensorAlarmPage, LeavingAChangedPageAsksThroughTheFrame) {
    OpenSession(Recorder(4));
    ShowPage(*page_);
    SetChecked(Page(), 1414, false);
    // Leaving the page raises the question, so the answer is set up before HidePage. Cancel drops
    // the edit and nothing is written.
    ExpectBox(733, IDCANCEL);
    HidePage();
    Settle();
    EXPECT_TRUE(Writes().empty());
}

TEST_F(SensorAlarmPage, TheLinkageFormTakesTheFocusWhenFilledAndNeverOnAPaint) {
    OpenSession(Recorder(4));
    CVideoLoss& videoLoss = PageOf<CVideoLoss>(RecorderPageKind::VideoLoss);
    struct Case {
        const char* page;
        std::function<HWND()> open;  // shows the page, returns its linkage form
    };
    // Both pages host a linkage form. Each opener returns the handle after showing the page,
    // because filling the form is what moves the focus.
    const Case cases[] = {
        {"popup",
         [&] {
             ShowPage(*page_);
             Click(Page(), 1418);
             Settle();
             return PopupForm();
         }},
        {"video loss",
         [&] {
             ShowPage(videoLoss);
             return videoLoss.Form().m_hWnd;
         }},
    };
    for (const Case& c : cases) {
        HWND form = c.open();
        ASSERT_NE(form, nullptr) << c.page;
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(form, 1426)) << c.page << ": the upload box";
        // The user moves on to the mail box; painting the page leaves the focus there.
        HWND mail = ::GetDlgItem(form, 1424);
        ::SetFocus(mail);
        // Confirms that the focus really moved; otherwise the check after the repaint would prove
        // nothing.
        ASSERT_EQ(::GetFocus(), mail) << c.page;
        ::RedrawWindow(Page(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        // RDW_UPDATENOW has painted the page and its children before RedrawWindow returned, so a
        // focus change made while painting has happened by now.
        Settle();
        EXPECT_EQ(::GetFocus(), mail) << c.page;
        HidePage();
        Settle();
    }
}

}  // namespace
}  // namespace pages_test
