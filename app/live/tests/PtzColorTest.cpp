// The image page against a simulated recorder through the real live worker: a slider move lands
// at the recorder's levels of the channel, Default and Save, what a recorder's window shows, and
// a fresh read every time the tab is chosen.

#include "PtzSheetFixture.h"

#include "winui/SliderCtrl.h"

namespace ptz_test {
namespace {

using namespace winui::test;
using controls::test::AnswerMessageBox;

// Puts one logged-in recorder behind the sheet and works the page as an operator would, checking
// both the sliders and the levels the recorder holds.
class PtzColor : public PtzSheetFixture {
protected:
    void SetUp() override {
        PtzSheetFixture::SetUp();
        device_ = AddLoggedInRecorder("dvr");
        // The pointer is borrowed from recorders_, whose last entry is the recorder just added, so
        // the login has to come first.
        recorder_ = recorders_.back().get();
    }
    CColorPage& Page() { return sheet_->ColorPage(); }
    CSliderCtrl& Slider(int id) { return *static_cast<CSliderCtrl*>(Page().GetDlgItem(id)); }
    // The operator lets the slider's thumb go at `position`.
    void Drag(int id, int position) {
        // Setting the position does not notify the page, so the scroll message that a released
        // thumb would cause is sent by hand.
        Slider(id).SetPos(position);
        Page().SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position),
                           reinterpret_cast<LPARAM>(Slider(id).m_hWnd));
    }

    std::int32_t device_ = 0;
    devsim::RecorderServer* recorder_ = nullptr;
};

TEST_F(PtzColor, ContrastMovedTo80ReachesTheChannelsContrast) {
    Show(0, device_, 2);
    ChooseTab(CSettingSheet::kColorTab);
    Drag(CColorPage::kContrast, 80);
    // The recorder keeps brightness, contrast, saturation, hue, sharpness.
    EXPECT_EQ(recorder_->Model().Effect(2), (std::array<std::uint32_t, 5>{128, 80, 128, 128, 128}));
    EXPECT_EQ(recorder_->Model().Effect(1)[1], 128u) << "other channels keep theirs";
    // The page orders its levels differently: contrast is element 2 here but element 1 of the
    // recorder's effect.
    EXPECT_EQ(Page().Levels()[2], 80);
}

TEST_F(PtzColor, DefaultTakesTheRecordersLevelsAndSaveIsPostedAndLogged) {
    Show(0, device_, 1);
    ChooseTab(CSettingSheet::kColorTab);
    Drag(CColorPage::kBrightness, 30);
    Drag(CColorPage::kSaturation, 200);
    // Default has to undo both drags, 30 and 200, on the sliders and on the recorder alike.
    ASSERT_TRUE(Click(Page().m_hWnd, CColorPage::kDefault));
    Pump();
    EXPECT_EQ(Slider(CColorPage::kBrightness).GetPos(), 128);
    EXPECT_EQ(Slider(CColorPage::kSaturation).GetPos(), 128);
    EXPECT_EQ(recorder_->Model().Effect(1)[0], 128u);

    Drag(CColorPage::kHue, 60);
    ASSERT_TRUE(Click(Page().m_hWnd, CColorPage::kSave));
    Pump();
    // Save is only posted by the click, so the saved level is awaited. It is kept apart from the
    // live one that the drag has already changed.
    EXPECT_TRUE(PumpUntil([&] { return recorder_->Model().SavedEffect(1)[3] == 60u; }, 20000));
    // Just the two buttons are logged; the three drags leave no entry.
    EXPECT_EQ(LogTexts(),
              (std::vector<std::string>{Lang(370) + " " + Lang(552), Lang(354) + " " + Lang(552)}));
}

TEST_F(PtzColor, EachChoiceOfTheTabReadsTheLevelsAgain) {
    Show(0, device_, 0);
    ChooseTab(CSettingSheet::kColorTab);
    EXPECT_EQ(Slider(CColorPage::kBrightness).GetPos(), 128);
    // Changes the levels without the page knowing. Five different numbers make a slider that takes
    // the wrong element show up.
    ASSERT_EQ(manager_->SetVideoEffect(device_, 0, 10, 20, 30, 40, 50), 1);
    ChooseTab(CSettingSheet::kColorTab);
    EXPECT_EQ(Slider(CColorPage::kBrightness).GetPos(), 10);
    EXPECT_EQ(Slider(CColorPage::kContrast).GetPos(), 20);
    EXPECT_EQ(Slider(CColorPage::kHue).GetPos(), 40);
}

TEST_F(PtzColor, ARecorderHidesSharpnessAndTheCameraOptions) {
    const std::int32_t camera = AddLoggedInCamera(0x0A01);
    Show(0, device_, 0);
    ChooseTab(CSettingSheet::kColorTab);
    EXPECT_FALSE(Page().GetDlgItem(CColorPage::kSharpness)->IsWindowVisible());
    EXPECT_FALSE(Page().GetDlgItem(2256)->IsWindowVisible());
    EXPECT_TRUE(Page().GetDlgItem(CColorPage::kBrightness)->IsWindowVisible());
    // The camera's controls appear with the window change alone, without choosing the tab again.
    Show(1, camera, 0);
    EXPECT_TRUE(Page().GetDlgItem(CColorPage::kSharpness)->IsWindowVisible());
    EXPECT_TRUE(Page().GetDlgItem(2256)->IsWindowVisible());
    EXPECT_TRUE(Page().GetDlgItem(1051)->IsWindowVisible());
}

TEST_F(PtzColor, WithoutAStreamSaveAndDefaultSayTheChannelIsNotOpen) {
    Show(0, device_, 0);
    ChooseTab(CSettingSheet::kColorTab);
    // The last argument, 0, is what leaves this window without a stream.
    Show(1, device_, 0, 0);
    // One answer is queued for each button, so nothing pending afterwards means that both messages
    // came up.
    AnswerMessageBox(script_, IDOK, Lang(775));
    AnswerMessageBox(script_, IDOK, Lang(775));
    ASSERT_TRUE(Click(Page().m_hWnd, CColorPage::kSave));
    Pump();
    ASSERT_TRUE(Click(Page().m_hWnd, CColorPage::kDefault));
    Pump();
    EXPECT_EQ(script_.Pending(), 0u);
    Drag(CColorPage::kContrast, 5);
    EXPECT_EQ(recorder_->Model().Effect(0)[1], 128u) << "a move without a stream is ignored";
    EXPECT_TRUE(LogTexts().empty());
}

}  // namespace
}  // namespace ptz_test
