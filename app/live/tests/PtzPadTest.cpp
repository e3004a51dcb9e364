// The PTZ pad against a simulated recorder through the real PTZ worker: what the recorder
// receives for every held button, the motion programmes, the track run, refusals, and the tab
// row and pad layout by device.

#include "PtzSheetFixture.h"

#include "core/PtzCommands.h"
#include "corvane/DvrConfig.h"
#include "corvane/RecorderProtocol.h"
#include "live/PtzBlocks.h"
#include "live/SetCuriseDlg.h"
#include "live/SetPreset.h"
#include "winui/GuiThread.h"

namespace ptz_test {
namespace {

using namespace winui::test;
using controls::test::AnswerMessageBox;

// Each test logs a simulated device in, shows one of its channels in the sheet and works the pad
// through window messages. The outcome is then read from up to four places: the PTZ events the
// recorder took, the captions and modes of the pad, the log texts, and the boxes the script met.
// RecorderShown has to run before Events, because the recorder pointer is null until then. After a
// plain click the tests pump messages before they read anything. Answers to boxes are queued
// before the action that brings them up.
class PtzPad : public PtzSheetFixture {
protected:
    // The server stays owned by recorders_; recorder_ only borrows the newest entry, so it is
    // valid as long as that entry is. The channel always goes into window 0, which leaves the
    // other windows for tests that need a second one.
    std::int32_t RecorderShown(int channel = 1) {
        device_ = AddLoggedInRecorder("dvr");
        recorder_ = recorders_.back().get();
        Show(0, device_, channel);
        return device_;
    }
    // Holds the whole history since login, not just the last action. Tests therefore index from a
    // count taken earlier, and a vector kept from one call does not grow with later events.
    std::vector<devsim::PtzEvent> Events() { return recorder_->Model().PtzEvents(); }
    CPTZPage& Pad() { return sheet_->PtzPage(); }
    std::string Caption(int id) { return Text(Pad().m_hWnd, id); }
    void Command(int id) {
        Pad().SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                          reinterpret_cast<LPARAM>(Pad().GetDlgItem(id)->m_hWnd));
    }

    std::int32_t device_ = 0;
    devsim::RecorderServer* recorder_ = nullptr;
};

TEST_F(PtzPad, EveryHeldButtonSendsItsPressAndReleaseWithTheSlidersSpeed) {
    RecorderShown(1);
    CSliderCtrl* speed = static_cast<CSliderCtrl*>(Pad().GetDlgItem(CPTZPage::kSpeedSlider));
    // 3 differs from the speed 5 that an untouched slider gives in the track run test, so the
    // events below can only carry it if the slider was really read.
    speed->SetPos(3);
    // Walks the pad's own button table, so a button added there is tested without a change here.
    // Entries without a press code are skipped.
    for (const PtzPadButton& button : PtzPadButtons()) {
        if (!button.press.has_value()) {
            continue;
        }
        SCOPED_TRACE(button.id);
        const std::size_t before = Events().size();
        PressAndRelease(Pad(), button.id);
        const std::vector<devsim::PtzEvent> events = Events();
        // A button without a release code gives one event, the others two: with 4 events before,
        // the press is events[4] and the stop events[5].
        const std::size_t expected = button.release.has_value() ? 2 : 1;
        ASSERT_EQ(events.size(), before + expected);
        // The recorder gets its own numbers for moves: the start's old code, 0 for a stop.
        const std::int32_t press = *button.press;
        const std::uint32_t pressCode =
            press == 0 ? 0u : static_cast<std::uint32_t>(OldPtzMovementCode(press));
        EXPECT_EQ(events[before].command, corvane::REC_CMD_PTZ_CONTROL);
        EXPECT_EQ(events[before].channel, 1);
        EXPECT_EQ(events[before].code, pressCode);
        EXPECT_EQ(events[before].speed, 3u);
        if (expected == 2) {
            EXPECT_EQ(events[before + 1].code, 0u);
            EXPECT_EQ(events[before + 1].speed, 3u);
        }
    }
    // One "PTZ" row for every press, none for a release.
    const std::vector<std::string> texts = LogTexts();
    // The loop follows the table and would pass with a button missing. This fixed number pins how
    // many entries have a press code, since each press adds one row and releases add none.
    EXPECT_EQ(texts.size(), 15u);
    for (const std::string& text : texts) {
        EXPECT_EQ(text, Lang(343));
    }
}

// The steps build on each other and cannot be reordered: each starts from the programme the one
// before left running. The recorder's event count goes 1, 3, 5, 6 and stays 6.
TEST_F(PtzPad, ProgrammesStopEachOtherAndAMoveOnlyTakesTheCaptionBack) {
    RecorderShown(2);
    ASSERT_TRUE(Click(Pad().m_hWnd, CPTZPage::kAutoScanButton));
    Pump();
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].command, corvane::REC_CMD_PTZ_AUTO_SCAN);
    EXPECT_EQ(Events()[0].code, 29u);
    EXPECT_EQ(Caption(CPTZPage::kAutoScanButton), Lang(841));

    // Pattern while auto scan runs: 30, then 25.
    ASSERT_TRUE(Click(Pad().m_hWnd, CPTZPage::kPatternButton));
    Pump();
    std::vector<devsim::PtzEvent> events = Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].command, corvane::REC_CMD_PTZ_AUTO_SCAN);
    EXPECT_EQ(events[1].code, 30u);
    EXPECT_EQ(events[2].command, corvane::REC_CMD_PTZ_TRACK);
    EXPECT_EQ(events[2].code, 25u);
    EXPECT_EQ(Caption(CPTZPage::kAutoScanButton), Lang(840));
    EXPECT_EQ(Caption(CPTZPage::kPatternButton), Lang(839));

    // A direction takes the pattern's caption back without stopping it on the device.
    PressAndRelease(Pad(), 1028);
    events = Events();
    // Three events plus the press and release of the direction make five. A stop sent for the
    // pattern would have made it six.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[3].command, corvane::REC_CMD_PTZ_CONTROL);
    EXPECT_EQ(Caption(CPTZPage::kPatternButton), Lang(838));
    EXPECT_FALSE(Pad().Modes().pattern);

    // Saving a pattern starts with 27; its end (28) is accepted without reaching the device.
    ASSERT_TRUE(Click(Pad().m_hWnd, CPTZPage::kSavingPatternButton));
    Pump();
    ASSERT_EQ(Events().size(), 6u);
    EXPECT_EQ(Events()[5].code, 27u);
    EXPECT_EQ(Caption(CPTZPage::kSavingPatternButton), Lang(843));
    ASSERT_TRUE(Click(Pad().m_hWnd, CPTZPage::kSavingPatternButton));
    Pump();
    EXPECT_EQ(Events().size(), 6u);
    EXPECT_EQ(Caption(CPTZPage::kSavingPatternButton), Lang(842));
    EXPECT_FALSE(Pad().Modes().savingPattern);

    const std::vector<std::string> texts = LogTexts();
    // Each programme click logs the caption its button carried before the click: 840, 838 and 842
    // for the starts, 843 for the end of saving. The end is logged although the device never gets
    // it, while the auto scan stop forced by the pattern and the release of the direction add no
    // row.
    const std::vector<std::string> expected = {Lang(840), Lang(838), Lang(343), Lang(842),
                                               Lang(843)};
    EXPECT_EQ(texts, expected);
}

// A button let go during a device wait (the press's own, against a slow recorder): its stop
// is not refused but sent once the wait ends, or the camera would go on moving.
TEST_F(PtzPad, AReleaseDuringAWaitStopsTheMoveOnceTheWaitEnds) {
    RecorderShown(1);
    // Only the press is sent, so the button still counts as held when the wait below begins.
    Pad().SendMessage(WM_BUTTON_PRESSED, 1028, 0);
    Pump();
    const std::size_t started = Events().size();
    ASSERT_GE(started, 1u);
    bool released = false;
    bool refused = false;
    // The lambda plays the device call being waited for. The released flag keeps the release to a
    // single message however often the lambda is called, and the refusal state is read inside it
    // because that is where the wait is outstanding.
    winui::WaitServingOperator(
        [&] {
            if (!released) {
                refused = PtzRequestsRefused();
                Pad().SendMessage(WM_BUTTON_RELEASED, 1028, 0);
                released = true;
            }
            return true;
        },
        5);
    ASSERT_TRUE(refused) << "no wait was outstanding";
    EXPECT_EQ(Events().size(), started) << "sent during the wait";
    // Fires the timer by hand so that the test does not depend on real time. The result also tells
    // whether the timer was set, which shows that the release was kept for later and not dropped.
    ASSERT_TRUE(winui::test::FireTimer(Pad().m_hWnd, CPTZPage::kPendingReleaseTimer));
    Pump();
    ASSERT_EQ(Events().size(), started + 1);
    EXPECT_EQ(Events().back().command, corvane::REC_CMD_PTZ_CONTROL);
    EXPECT_EQ(Events().back().code, 0u);
    // Sent once: the timer is gone.
    EXPECT_FALSE(winui::test::FireTimer(Pad().m_hWnd, CPTZPage::kPendingReleaseTimer));
}

// While the window waits for a device (another function's request), every request of the
// sheet is refused and its handler leaves the sheet as it was: no caption, programme, slider
// or check box changes, nothing is logged or reaches the recorder, and no box comes up.
TEST_F(PtzPad, RequestsDuringAnotherWaitAreRefusedAndChangeNothing) {
    RecorderShown(1);
    // One stored line gives the patrol list a row. With an empty list, run, delete and edit might
    // do nothing for lack of a line, and the refusal would prove nothing.
    PtzCruiseBlock block;
    block.channel = 1;
    block.lines[0].inUse = 1;
    block.lines[0].name = "line 1";
    block.lineCount = 1;
    ASSERT_NO_FATAL_FAILURE(
        StoreRecorderBlock(device_, corvane::DVR_CFG_PTZ_CRUISES, SerialiseCruiseBlock(block)));
    ChooseTab(CSettingSheet::kPatrolTab);
    ASSERT_EQ(sheet_->CruisePage().List().GetItemCount(), 1);
    // The image tab is visited and left again before the contrast position is noted, so nothing
    // the visit does to the slider can pass for a change made by a refused request.
    ChooseTab(CSettingSheet::kColorTab);
    ChooseTab(CSettingSheet::kPtzTab);
    // Auto scan is left running so that the cases have something to spoil: an accepted pattern
    // click would stop it and put caption 840 back.
    ASSERT_TRUE(Click(Pad().m_hWnd, CPTZPage::kAutoScanButton));
    Pump();
    ASSERT_EQ(Caption(CPTZPage::kAutoScanButton), Lang(841));
    const std::string trackCaption = Caption(CPTZPage::kTrackRecordButton);

    // Sends the command straight to the page, because the preset, patrol and image pages are
    // hidden while the PTZ tab is in front.
    auto command = [](CWnd& page, int id) {
        page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(page.GetDlgItem(id)->m_hWnd));
    };
    CColorPage& colour = sheet_->ColorPage();
    auto* contrast = static_cast<CSliderCtrl*>(colour.GetDlgItem(CColorPage::kContrast));
    const int contrastBefore = contrast->GetPos();
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"pad move", [&] { Pad().SendMessage(WM_BUTTON_PRESSED, 1028, 0); }},
        {"pad programme", [&] { command(Pad(), CPTZPage::kPatternButton); }},
        {"track record", [&] { command(Pad(), CPTZPage::kTrackRecordButton); }},
        {"preset save", [&] { command(Pad(), CPTZPage::kSavePresetButton); }},
        {"preset goto", [&] { command(sheet_->PresetPage(), CPresetPage::kGotoButton); }},
        {"preset setup", [&] { command(sheet_->PresetPage(), CPresetPage::kSetupButton); }},
        {"patrol run", [&] { command(sheet_->CruisePage(), CCruisePage::kRunButton); }},
        {"patrol delete", [&] { command(sheet_->CruisePage(), CCruisePage::kDeleteButton); }},
        {"patrol edit", [&] { command(sheet_->CruisePage(), CCruisePage::kModifyButton); }},
        {"image default", [&] { command(colour, CColorPage::kDefault); }},
        {"image level",
         [&] {
             // The slider is moved before the scroll message, as a drag would do. A refusal that
             // only returned early would leave it 40 too high, so the handler has to put the old
             // level back.
             contrast->SetPos(contrastBefore + 40);
             colour.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, contrastBefore + 40),
                                reinterpret_cast<LPARAM>(contrast->m_hWnd));
         }},
    };
    Pump();
    // Taken after the auto scan start, which has its own event and log row, so any difference
    // below comes from the cases.
    const std::size_t events = Events().size();
    const std::size_t logs = Logs().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool acted = false;
        bool refused = false;
        winui::WaitServingOperator(
            [&] {
                if (!acted) {
                    refused = PtzRequestsRefused();
                    c.act();
                    acted = true;
                }
                return true;
            },
            5);
        ASSERT_TRUE(refused) << "no wait was outstanding";
        Pump();
        // A refresh or request started in spite of the refusal gets time to finish here; without
        // this the checks could run before its effect showed.
        sheet_->WaitForRefreshes();
        Pump();
        EXPECT_EQ(Caption(CPTZPage::kAutoScanButton), Lang(841));
        EXPECT_TRUE(Pad().Modes().autoScan);
        EXPECT_EQ(Caption(CPTZPage::kTrackRecordButton), trackCaption);
        EXPECT_EQ(sheet_->CruisePage().List().GetItemCount(), 1);
        EXPECT_EQ(contrast->GetPos(), contrastBefore);
        EXPECT_EQ(Events().size(), events);
        EXPECT_EQ(Logs().size(), logs);
        EXPECT_TRUE(script_.History().empty());
    }

    // The preset setup and the patrol editor, opened before the wait began: their save during
    // it is refused as well, and they stay open.
    const struct {
        const char* name;
        UINT dialog;
        CWnd* page;
        int opener;
        int save;
    } editors[] = {
        {"preset setup", CSetPreset::IDD, &sheet_->PresetPage(), CPresetPage::kSetupButton, IDOK},
        {"patrol editor", CSetCuriseDlg::IDD, &sheet_->CruisePage(), CCruisePage::kModifyButton,
         CSetCuriseDlg::kSave},
    };
    // Forgets earlier writes, so the check after each editor sees only what its refused save may
    // have written.
    recorder_->Model().ClearConfigWrites();
    for (const auto& e : editors) {
        SCOPED_TRACE(e.name);
        // The handler has to be in place before the opener is sent, since the editor is worked
        // from inside it while it is open. It ends with a cancel because the refused save leaves
        // the editor up.
        script_.OnDialog(e.dialog, [&](HWND editor) {
            bool saved = false;
            winui::WaitServingOperator(
                [&] {
                    if (!saved) {
                        saved = true;
                        ::SendMessage(editor, WM_COMMAND, MAKEWPARAM(e.save, BN_CLICKED),
                                      reinterpret_cast<LPARAM>(::GetDlgItem(editor, e.save)));
                    }
                    return true;
                },
                5);
            EXPECT_TRUE(::IsWindowVisible(editor)) << "the editor ended";
            ::SendMessage(editor, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        command(*e.page, e.opener);
        Pump();
        EXPECT_EQ(script_.Pending(), 0u);
        EXPECT_TRUE(recorder_->Model().ConfigWrites().empty());
        EXPECT_EQ(Logs().size(), logs);
        // The history keeps the editors themselves, so the index of the entry plus one is
        // expected: 1 after the first, 2 after the second. A refusal box would add one more.
        EXPECT_EQ(script_.History().size(), static_cast<std::size_t>(&e - editors + 1))
            << "a box came up";
    }
}

TEST_F(PtzPad, RunSendsTheChosenTrackInPlaceOfTheSpeed) {
    RecorderShown(0);
    ASSERT_TRUE(Choose(Pad().m_hWnd, CPTZPage::kTrackRunCombo, 2));
    // The track run button is hidden for a recorder, as the tab test below shows, so the command
    // is sent directly and not clicked.
    Command(CPTZPage::kTrackRunButton);
    Pump();
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].command, corvane::REC_CMD_PTZ_TRACK);
    EXPECT_EQ(Events()[0].code, 27u);
    // The chosen index 2 travels in the speed field, where the slider's 5 would otherwise be.
    EXPECT_EQ(Events()[0].speed, 2u);
    // The override ends with the command: the next move carries the slider's speed again.
    PressAndRelease(Pad(), 1017);
    ASSERT_EQ(Events().size(), 3u);
    EXPECT_EQ(Events()[1].speed, 5u);
}

TEST_F(PtzPad, SavePresetStoresTheChosenNumber) {
    RecorderShown(1);
    ASSERT_TRUE(Choose(Pad().m_hWnd, CPTZPage::kPresetCombo, 6));
    // The confirmation comes up while the click is being handled, so its answer must already be
    // queued.
    controls::test::AnswerWarning(script_, IDOK, Lang(548));
    ASSERT_TRUE(Click(Pad().m_hWnd, CPTZPage::kSavePresetButton));
    Pump();
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].command, corvane::REC_CMD_PTZ_PRESET);
    EXPECT_EQ(Events()[0].code, 15u);
    // The list index goes out unchanged and counts from zero, so item 6 is the seventh preset in
    // the list.
    EXPECT_EQ(Events()[0].value, 6u);
    EXPECT_EQ(script_.Pending(), 0u);
}

TEST_F(PtzPad, WithoutThePtzRightNothingIsSent) {
    rights_ = 0;
    RecorderShown(1);
    script_.AnswerBox(IDOK, Lang(886));
    PressAndRelease(Pad(), 1028);
    // The press and the save each need their own answer. Pending at 0 further down shows that both
    // boxes came up, and the release between them used neither.
    script_.AnswerBox(IDOK, Lang(886));
    ASSERT_TRUE(Click(Pad().m_hWnd, CPTZPage::kSavePresetButton));
    Pump();
    EXPECT_EQ(script_.Pending(), 0u);
    // The release of the refused press still reaches the device: a stop is never refused.
    for (const devsim::PtzEvent& event : Events()) {
        // Any number of stops may arrive, but nothing else: a started move or the preset's code 15
        // would fail here.
        EXPECT_EQ(event.code, 0u);
    }
    EXPECT_TRUE(LogTexts().empty());
}

TEST_F(PtzPad, AWindowWithoutAStreamIsNotOpenButTheCentreSaysNothing) {
    RecorderShown(1);
    // Window 1 is now the one the pad works for, although window 0 still shows a channel that
    // could take the commands.
    Show(1, device_, 0, 0);
    AnswerMessageBox(script_, IDOK, Lang(775));
    ASSERT_NE(Pad().GetDlgItem(1018), nullptr);
    Pad().SendMessage(WM_BUTTON_PRESSED, 1018, 0);
    EXPECT_EQ(script_.Pending(), 0u);
    Pad().SendMessage(WM_BUTTON_PRESSED, 1030, 0);
    // The one entry is the box of button 1018. Button 1030 has the press code 0 and must add none.
    EXPECT_TRUE(script_.History().size() == 1u) << "code 0 gives no box";
    EXPECT_TRUE(Events().empty());
}

TEST_F(PtzPad, TabsAndPadFollowTheKindOfDevice) {
    const std::int32_t recorder = AddLoggedInRecorder("dvr");
    const std::int32_t dome = AddLoggedInCamera(0xA10);
    const std::int32_t camera = AddLoggedInCamera(0x0A01);
    struct Case {
        std::int32_t device;
        bool patrolTab, colorTab;
        int presetItems;
        bool trackRows, patternButtons;
        // The visible tabs share one row width: four tabs of 57 and three tabs of 76 both make
        // 228. A recorder has all four, while each camera lacks either the patrol or the image
        // tab.
        int tabWidth;
    };
    // The recorder comes again at the end to show that what the cameras hid or resized is
    // restored, not just set up right the first time.
    const Case cases[] = {
        {recorder, true, true, 128, false, true, 57},
        {dome, true, false, 256, true, false, 76},
        {camera, false, true, 128, false, false, 76},
        {recorder, true, true, 128, false, true, 57},
    };
    int window = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(window);
        Show(window++ % 4, c.device, 0);
        auto visible = [&](CWnd& parent, int id) {
            // A child counts as visible only if its parents are too, so the checks on pad controls
            // hold only while the PTZ tab is in front. The last line of the test confirms that it
            // stayed there.
            return parent.GetDlgItem(id)->IsWindowVisible() != FALSE;
        };
        EXPECT_EQ(visible(*sheet_, CSettingSheet::kPatrolTab), c.patrolTab);
        EXPECT_EQ(visible(*sheet_, CSettingSheet::kColorTab), c.colorTab);
        CRect tab;
        sheet_->GetDlgItem(CSettingSheet::kPresetTab)->GetWindowRect(&tab);
        EXPECT_EQ(tab.Width(), c.tabWidth);
        CComboBox* presets = static_cast<CComboBox*>(Pad().GetDlgItem(CPTZPage::kPresetCombo));
        EXPECT_EQ(presets->GetCount(), c.presetItems);
        EXPECT_EQ(Text(Pad().m_hWnd, CPTZPage::kPresetCombo), "Preset001");
        EXPECT_EQ(visible(Pad(), CPTZPage::kTrackRunButton), c.trackRows);
        EXPECT_EQ(visible(Pad(), CPTZPage::kPatternButton), c.patternButtons);
    }
    EXPECT_EQ(sheet_->CurrentPage(), CSettingSheet::Page::Ptz);
}

TEST_F(PtzPad, AWindowClickBringsThePtzTabBackWithoutARefresh) {
    RecorderShown(1);
    ChooseTab(CSettingSheet::kColorTab);
    EXPECT_EQ(sheet_->CurrentPage(), CSettingSheet::Page::Color);
    EXPECT_TRUE(sheet_->ColorPage().IsWindowVisible());
    // The message is handled before SendMessage returns, so the page can be checked without
    // pumping.
    sheet_->SendMessage(WM_SHEET_SHOW_PTZ_TAB, 0, 0);
    EXPECT_EQ(sheet_->CurrentPage(), CSettingSheet::Page::Ptz);
    EXPECT_TRUE(Pad().IsWindowVisible());
    EXPECT_FALSE(sheet_->ColorPage().IsWindowVisible());
}

}  // namespace
}  // namespace ptz_test
