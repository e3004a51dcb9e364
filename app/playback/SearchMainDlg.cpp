/*
 * Turns clicks, menu choices and slider moves into playback requests on the message bus, and
 * follows the position with timers. Showing the bar finds the playing device and starts the tick;
 * a tick asks for the current time, derives the half-hour window from it and moves the thumb. A
 * seek holds the thumb, and a jump locks most controls, until the reported time shows that
 * playback has moved or the wait runs out. The window start, the device and the next speed steps
 * are shared by these paths.
 */
#include "playback/SearchMainDlg.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "controls/MessageBoxDlg.h"
#include "controls/SplitPages.h"
#include "controls/ToolbarBand.h"
#include "controls/WindowSnapshot.h"
#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "core/MessageBus.h"
#include "core/OperationLog.h"
#include "core/PlaybackWorker.h"
#include "core/SelectedWindow.h"
#include "core/Utilities.h"
#include "mainwnd/services/MainWndServices.h"
#include "mainwnd/services/UserRights.h"
#include "tessel/Layout.h"
#include "winui/Menu.h"

namespace {

// Both periods are in milliseconds and shared by the whole program, not held per bar.
UINT g_tickMs = 1000;
UINT g_jumpPollMs = 500;

// One slider step stands for two seconds, so 900 steps cover the 1800 seconds of a half hour.
// Changing one of these numbers means changing the factor 2 in SliderPositionOf and
// OnSliderReleased too.
constexpr int kSliderSteps = 900;
constexpr std::uint32_t kHalfHour = 1800;
constexpr int kTicksWithoutTime = 20;
// Failed polls are counted up to this number and the next poll ends the wait: at 500 ms that is
// the eleventh, after about five and a half seconds.
constexpr int kJumpPolls = 10;
constexpr int kBandHeight = 36;
constexpr UINT kBandBitmap = 641;

// Joins what is sent, what is shown and which menu item chooses it. `nextStep` is the value that
// the button of the same direction sends after this speed was picked from the menu.
struct SpeedRow {
    std::uint32_t command;
    std::uint32_t value;
    const char* label;
    UINT menuCommand;
    std::uint32_t nextStep;
};

// Forward values run from 4 to 10 and backward values from 9 to 11, so 9 and 10 occur in both
// directions and a lookup needs the command as well. The menu ids do not follow the order of the
// speeds.
constexpr SpeedRow kSpeeds[] = {
    {PLAYBACK_CMD_FORWARD, 4, ">>1/4X", 32905, 5},   {PLAYBACK_CMD_FORWARD, 5, ">>1/2X", 32906, 6},
    {PLAYBACK_CMD_FORWARD, 6, ">1X", 32907, 7},      {PLAYBACK_CMD_FORWARD, 7, ">>2X", 32908, 8},
    {PLAYBACK_CMD_FORWARD, 8, ">>4X", 32912, 9},     {PLAYBACK_CMD_FORWARD, 9, ">>8X", 32910, 10},
    {PLAYBACK_CMD_FORWARD, 10, ">>16X", 32911, 4},   {PLAYBACK_CMD_BACKWARD, 9, "<<8X", 32902, 10},
    {PLAYBACK_CMD_BACKWARD, 10, "<<16X", 32903, 11}, {PLAYBACK_CMD_BACKWARD, 11, "<<32X", 32904, 9},
};

// The bar's boxes stand over the main window.
void Prompt(int textId) {
    CMessageBoxDlg box(CString(Text(714).c_str()), CString(Text(textId).c_str()), AfxGetMainWnd());
    box.DoModal();
}

// Asks for at most 128 windows. Callers bound their loops by both `count` and 128, so a larger
// count cannot lead them past the entries asked for.
std::array<_display_port, 132> Layout(std::int32_t* count) {
    std::array<_display_port, 132> ports{};
    *count = LAYOUT_GetLayoutInfo(ports.data(), 128);
    return ports;
}

// BUS_PLAYBACK_STOP: the window at byte 0, the device at byte 20.
void StopPlaybackWindow(std::int32_t window, std::int32_t deviceId) {
    struct {
        PlaybackStartRequest head;
        ChannelRef channel;
    } stop{};
    stop.head.firstWindow = window;
    stop.channel.deviceId = deviceId;
    BusMessage answer;
    GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_PLAYBACK, 0, 0, BUS_PLAYBACK_STOP, &stop,
                                sizeof(stop), answer);
    GetMessageBus().FreeMessage(answer);
}

// Reads the first four bytes of an answer. A shorter or empty answer gives 0, which QueryOsdTime
// passes on as "no time".
std::int32_t AnswerCode(const BusMessage& answer) {
    std::int32_t code = 0;
    if (answer.DataLength() >= static_cast<std::int32_t>(sizeof(code))) {
        std::memcpy(&code, answer.Data(), sizeof(code));
    }
    return code;
}

}  // namespace

// Rounds down to the full or half hour in local time; the end belongs to the window. For 14:47:12
// it runs from 14:30:00 to 14:59:59.
HalfHourWindow HalfHourWindowOf(std::uint32_t time) {
    struct tm fields = UnixTimeToLocalTm(time);
    fields.tm_min = fields.tm_min < 30 ? 0 : 30;
    fields.tm_sec = 0;
    HalfHourWindow window;
    window.start = MakeUnixTime(fields);
    window.end = window.start + kHalfHour - 1;
    return window;
}

// In a window from 14:30:00 the time 14:47:12 is 1032 seconds in and gives position 516. Times
// before the window give 0 and times after it 899, so the subtraction cannot wrap below zero.
int SliderPositionOf(std::uint32_t time, const HalfHourWindow& window) {
    if (time < window.start) {
        return 0;
    }
    const std::uint32_t position = (time - window.start) / 2;
    return position >= kSliderSteps ? kSliderSteps - 1 : static_cast<int>(position);
}

std::string ClockText(std::uint32_t time) {
    const struct tm fields = UnixTimeToLocalTm(time);
    char text[16];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", fields.tm_hour, fields.tm_min,
                  fields.tm_sec);
    return text;
}

// Wraps to the slowest speed after the last one allowed. From 8 the full range goes on to 9, while
// the short range goes back to 4; from 10 the full range goes back to 4.
std::uint32_t NextForwardStep(std::uint32_t step, bool fullRange) {
    const std::uint32_t next = step + 1;
    return next > (fullRange ? 10u : 8u) ? 4u : next;
}

// Cycles through 9, 10 and 11: there is no slow backward step.
std::uint32_t NextBackwardStep(std::uint32_t step) {
    const std::uint32_t next = step + 1;
    return next > 11u ? 9u : next;
}

// Null means that the pair is not a speed. Pause, resume and step are sent with value 0, which no
// row has, so they leave the label alone.
const char* SpeedLabelOf(std::uint32_t command, std::uint32_t value) {
    for (const SpeedRow& row : kSpeeds) {
        if (row.command == command && row.value == value) {
            return row.label;
        }
    }
    return nullptr;
}

// Tells whether the reported time shows that a jump has arrived. A recorder must be inside the
// half hour that starts at the target; other devices need only be on the proper side of it.
bool JumpLanded(bool recorder, bool back, std::uint32_t target, std::uint32_t time) {
    if (recorder) {
        // The 64-bit arithmetic keeps a target below 2 from wrapping. A target of 10000 accepts
        // times from 9999 to 11798, one second early included.
        return static_cast<std::int64_t>(target) - 2 < time &&
               static_cast<std::int64_t>(time) < static_cast<std::int64_t>(target) + 1799;
    }
    return back ? time <= target : time > target;
}

BEGIN_MESSAGE_MAP(CSearchMainDlg, CDialog)
ON_WM_SHOWWINDOW()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_CTLCOLOR()
ON_BN_CLICKED(CSearchMainDlg::kStopId, &CSearchMainDlg::OnStop)
ON_BN_CLICKED(CSearchMainDlg::kPlayPauseId, &CSearchMainDlg::OnPlayPause)
ON_BN_CLICKED(CSearchMainDlg::kStepId, &CSearchMainDlg::OnStep)
ON_BN_CLICKED(CSearchMainDlg::kBackwardId, &CSearchMainDlg::OnBackward)
ON_BN_CLICKED(CSearchMainDlg::kForwardId, &CSearchMainDlg::OnForward)
ON_BN_CLICKED(CSearchMainDlg::kJumpBackId, &CSearchMainDlg::OnJumpBack)
ON_BN_CLICKED(CSearchMainDlg::kJumpForwardId, &CSearchMainDlg::OnJumpForward)
ON_BN_CLICKED(CSearchMainDlg::kFullScreenId, &CSearchMainDlg::OnFullScreen)
ON_BN_CLICKED(CSearchMainDlg::kSnapshotId, &CSearchMainDlg::OnSnapshot)
ON_BN_CLICKED(CSearchMainDlg::kSplitId, &CSearchMainDlg::OnSplitPopup)
ON_BN_CLICKED(CSearchMainDlg::kVolumeId, &CSearchMainDlg::OnVolumePopup)
ON_BN_CLICKED(CSearchMainDlg::kBackwardMenuId, &CSearchMainDlg::OnBackwardMenu)
ON_BN_CLICKED(CSearchMainDlg::kForwardMenuId, &CSearchMainDlg::OnForwardMenu)
ON_COMMAND_RANGE(32902, 32912, &CSearchMainDlg::OnSpeedMenu)
ON_NOTIFY(NM_RELEASEDCAPTURE, CSearchMainDlg::kSliderId, &CSearchMainDlg::OnSliderReleased)
END_MESSAGE_MAP()

CSearchMainDlg::CSearchMainDlg(CWnd* parent) : CDialog(IDD, parent) {}

// A timer that is already running keeps its period; the new values count from the next SetTimer
// call.
void CSearchMainDlg::SetTimerPeriods(UINT tickMs, UINT jumpPollMs) {
    g_tickMs = tickMs;
    g_jumpPollMs = jumpPollMs;
}

void CSearchMainDlg::SetButtonImages(CButtonST& button, UINT hot, UINT normal) {
    button.SetBitmaps(hot, 0, normal, 0);
    button.DrawBorder(FALSE);
    button.DrawTransparent();
}

BOOL CSearchMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(RGB(62, 69, 98));
    struct ButtonRow {
        CButtonST* button;
        UINT id;
        UINT hot;
        UINT normal;
    };
    const ButtonRow buttons[] = {
        {&volume_, kVolumeId, 274, 273},
        {&stop_, kStopId, 653, 652},
        {&playPause_, kPlayPauseId, 278, 277},
        {&step_, kStepId, 280, 279},
        {&backward_, kBackwardId, 283, 281},
        {&forward_, kForwardId, 285, 284},
        {&jumpBack_, kJumpBackId, 287, 286},
        {&jumpForward_, kJumpForwardId, 289, 288},
        {&fullScreen_, kFullScreenId, 291, 290},
        {&snapshot_, kSnapshotId, 655, 654},
        {&split_, kSplitId, 293, 292},
        {&backwardMenu_, kBackwardMenuId, 453, 452},
        {&forwardMenu_, kForwardMenuId, 453, 452},
    };
    // The window is subclassed first, so that the text and images go to a button object that has
    // its control.
    for (const ButtonRow& row : buttons) {
        row.button->SubclassDlgItem(static_cast<int>(row.id), this);
        row.button->SetWindowText("");
        SetButtonImages(*row.button, row.hot, row.normal);
    }
    // Replaces the step images set by the loop: a step works from a paused picture, so the button
    // starts disabled with one image for both states.
    SetButtonImages(step_, 465, 465);
    step_.EnableWindow(FALSE);
    slider_.SubclassDlgItem(kSliderId, this);
    slider_.SetRange(0, kSliderSteps);
    slider_.SetPos(0);

    m_dlgAudio.Create(CAudioDlg::IDD, this);
    m_dlgDivision.Create(CDivisionDlg::IDD, this);
    // The popups must exist by now, since their own height and width decide where they go.
    PlacePopups();
    SetSpeedLabel(">1X");
    paused_ = 0;
    // Playback is taken to start at 1X, so the first click backward sends 9 (<<8X) and the first
    // click forward sends 7 (>>2X).
    nextBackward_ = 9;
    nextForward_ = 7;
    lastPosition_ = 0;
    volume_.ShowWindow(SW_HIDE);
    return TRUE;
}

// Places both popups 2 pixels above the bar, the audio one at its left end and the division one at
// its right. The bar's window rectangle is the base, so this has to run again after the bar moves
// or changes size.
void CSearchMainDlg::PlacePopups() {
    CRect bar;
    GetWindowRect(&bar);
    const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    if (m_dlgAudio.m_hWnd != nullptr) {
        CRect popup;
        m_dlgAudio.GetWindowRect(&popup);
        m_dlgAudio.SetWindowPos(nullptr, bar.left + 2, bar.top - 2 - popup.Height(), 0, 0, flags);
    }
    if (m_dlgDivision.m_hWnd != nullptr) {
        CRect popup;
        m_dlgDivision.GetWindowRect(&popup);
        m_dlgDivision.SetWindowPos(nullptr, bar.right - 2 - popup.Width(),
                                   bar.top - 2 - popup.Height(), 0, 0, flags);
    }
}

void CSearchMainDlg::LayoutControls(std::int32_t, std::int32_t) {
    CRect client;
    GetClientRect(&client);
    const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    // Gives a control's place in client coordinates, as SetWindowPos needs for a child window.
    auto rectOf = [this](UINT id) {
        CRect rect;
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) {
            control->GetWindowRect(&rect);
            ScreenToClient(&rect);
        }
        return rect;
    };
    // The three buttons start 180 pixels from the right edge and follow one another with gaps of
    // 9. A missing button takes no room.
    int x = client.right - 180;
    for (UINT id : {kFullScreenId, kSnapshotId, kSplitId}) {
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) {
            const CRect rect = rectOf(id);
            control->SetWindowPos(nullptr, x, rect.top, 0, 0, flags);
            x += rect.Width() + 9;
        }
    }
    if (CWnd* label = GetDlgItem(static_cast<int>(kEndLabelId))) {
        const CRect rect = rectOf(kEndLabelId);
        // After the loop x is one gap beyond the last button, so 9 comes off before the distance
        // of 22 is added. If the last button ends at 928, x is 937 and the label goes to 950.
        label->SetWindowPos(nullptr, x - 9 + 22, rect.top, 0, 0, flags);
    }
    // The slider takes the room between the start label and the full-screen button.
    if (slider_.m_hWnd != nullptr) {
        const CRect rect = rectOf(kSliderId);
        const int right = client.right - 180 - 4;
        // In a bar too narrow for a positive width the slider keeps its old place and size.
        if (right > rect.left) {
            slider_.SetWindowPos(nullptr, rect.left, rect.top, right - rect.left, rect.Height(),
                                 SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    PlacePopups();
}

void CSearchMainDlg::SetSpeedLabel(const char* text) {
    SetDlgItemText(kSpeedLabelId, text);
    if (CWnd* label = GetDlgItem(static_cast<int>(kSpeedLabelId))) {
        // OnCtlColor gives labels an empty brush, so new text would be drawn over the old. Hiding
        // and showing the label makes the bar repaint the background beneath it.
        label->ShowWindow(SW_HIDE);
        label->ShowWindow(SW_SHOW);
    }
}

// The label and both next steps go back together; otherwise a click after a jump or stop would go
// on from a speed that is no longer playing.
void CSearchMainDlg::ResetSpeed() {
    SetSpeedLabel(">1X");
    nextBackward_ = 9;
    nextForward_ = 7;
}

void CSearchMainDlg::EnableSpeedControls(int enable) {
    // The flag does more than the visibility: it also limits the cycle in OnForward and the items
    // of the forward menu to 4X.
    fullSpeedRange_ = enable != 0 ? 1 : 0;
    for (UINT id : {kStepId, kBackwardId, kForwardId, kBackwardMenuId, kForwardMenuId}) {
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) {
            control->ShowWindow(enable != 0 ? SW_SHOW : SW_HIDE);
        }
    }
}

void CSearchMainDlg::UpdatePageLabel(_display_port first) {
    SetDlgItemText(kPageLabelId, SplitPageLabel(GetSplitMode(), first.portIndex).c_str());
    if (CWnd* label = GetDlgItem(static_cast<int>(kPageLabelId))) {
        label->ShowWindow(SW_HIDE);
        label->ShowWindow(SW_SHOW);
    }
}

// Returns the device of the first window that has a stream, or 0 when there is none. Callers treat
// 0 as "nothing to control".
std::int32_t CSearchMainDlg::FirstStreamDevice() {
    std::int32_t count = 0;
    const auto ports = Layout(&count);
    for (std::int32_t i = 0; i < count && i < 128; ++i) {
        if (ports[static_cast<std::size_t>(i)].stream != 0) {
            return static_cast<std::int32_t>(ports[static_cast<std::size_t>(i)].deviceId);
        }
    }
    return 0;
}

// Asks the playback worker for the current position and waits for the answer. A result of 0 stands
// for no time and must not be used as a position.
std::uint32_t CSearchMainDlg::QueryOsdTime() {
    const std::int32_t device = playbackDevice_;
    BusMessage answer;
    GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_PLAYBACK, 0, 0, BUS_PLAYBACK_OSD_TIME, &device,
                                sizeof(device), answer);
    const auto time = static_cast<std::uint32_t>(AnswerCode(answer));
    GetMessageBus().FreeMessage(answer);
    return time;
}

// Besides the labels this sets windowStart_, from which the slider's position is turned back into
// a time and a recorder's jump target is counted.
void CSearchMainDlg::SetWindowOf(std::uint32_t time) {
    const HalfHourWindow window = HalfHourWindowOf(time);
    windowStart_ = window.start;
    windowEnd_ = window.end;
    // The tick calls this every second and the window changes every half hour: a label that
    // already shows its text is not repainted.
    for (const auto& [id, text] : {std::pair{kStartLabelId, ClockText(window.start)},
                                   std::pair{kEndLabelId, ClockText(window.end)}}) {
        CString shown;
        GetDlgItemText(static_cast<int>(id), shown);
        if (shown != text.c_str()) {
            SetDlgItemText(static_cast<int>(id), text.c_str());
        }
    }
}

// Posts the command and goes on without an answer, so the speed label shows what was asked for.
// The device is looked up when none is known yet, and with no stream at all nothing is sent.
void CSearchMainDlg::SendPlaybackControl(std::uint32_t command, std::uint32_t value) {
    if (playbackDevice_ == 0) {
        playbackDevice_ = FirstStreamDevice();
    }
    if (playbackDevice_ == 0) {
        return;
    }
    PlaybackControlRequest control{playbackDevice_, command, value};
    GetMessageBus().PostMessageRecord(MAILBOX_UI, MAILBOX_PLAYBACK, 0, 0, BUS_PLAYBACK_CONTROL,
                                      &control, sizeof(control));
    if (const char* label = SpeedLabelOf(command, value)) {
        SetSpeedLabel(label);
    }
}

void CSearchMainDlg::ShowPlayFace(bool paused) {
    if (paused) {
        SetButtonImages(playPause_, 237, 236);
    } else {
        SetButtonImages(playPause_, 278, 277);
    }
}

// The set of controls that pause switches off: play and stop stay usable. The disabled image is
// set for both the hover and the normal state.
void CSearchMainDlg::EnablePlayControls(bool enable) {
    struct Row {
        CButtonST* button;
        UINT hot;
        UINT normal;
        UINT disabled;
    };
    const Row rows[] = {
        {&forward_, 285, 284, 466},
        {&backward_, 283, 281, 467},
        {&jumpBack_, 287, 286, 469},
        {&jumpForward_, 289, 288, 468},
    };
    for (const Row& row : rows) {
        if (enable) {
            SetButtonImages(*row.button, row.hot, row.normal);
        } else {
            SetButtonImages(*row.button, row.disabled, row.disabled);
        }
        row.button->EnableWindow(enable ? TRUE : FALSE);
    }
    backwardMenu_.EnableWindow(enable ? TRUE : FALSE);
    forwardMenu_.EnableWindow(enable ? TRUE : FALSE);
    slider_.EnableWindow(enable ? TRUE : FALSE);
}

// Locks the bar while a jump is under way. Stop is not in the list, so the user can still leave a
// jump that does not arrive.
void CSearchMainDlg::EnableControls(bool enable) {
    const BOOL on = enable ? TRUE : FALSE;
    for (CButtonST* button :
         {&volume_, &playPause_, &step_, &backward_, &forward_, &jumpBack_, &jumpForward_,
          &fullScreen_, &snapshot_, &split_, &backwardMenu_, &forwardMenu_}) {
        button->EnableWindow(on);
    }
    if (enable) {
        SetButtonImages(jumpBack_, 287, 286);
    }
    slider_.EnableWindow(on);
}

void CSearchMainDlg::StartTick() {
    SetTimer(kTickTimer, g_tickMs, nullptr);
    tickRunning_ = true;
}

void CSearchMainDlg::StopTick() {
    KillTimer(kTickTimer);
    tickRunning_ = false;
}

void CSearchMainDlg::OnShowWindow(BOOL show, UINT status) {
    CDialog::OnShowWindow(show, status);
    // Hiding ends both timers and forgets a waiting jump. The controls are enabled again here,
    // because the jump timer that would have done it is gone.
    if (!show) {
        captureReference_ = 0;
        jumpTarget_ = 0;
        jumpWaiting_ = false;
        KillTimer(kJumpTimer);
        EnableControls(true);
        m_dlgAudio.ShowWindow(SW_HIDE);
        m_dlgDivision.ShowWindow(SW_HIDE);
        StopTick();
        return;
    }
    tickCount_ = 0;
    // The device is looked up on each showing, as the windows may play something else by now.
    // Without one the tick does not start.
    playbackDevice_ = FirstStreamDevice();
    if (playbackDevice_ == 0) {
        return;
    }
    const std::uint32_t time = QueryOsdTime();
    // With no time yet the slider and buttons stay as they were; the tick below starts all the
    // same and counts how long the time is missing.
    if (time != 0) {
        SetWindowOf(time);
        const int position = SliderPositionOf(time, {windowStart_, windowEnd_});
        slider_.SetPos(position);
        lastPosition_ = position;
        ShowPlayFace(false);
        paused_ = 0;
        SetButtonImages(step_, 465, 465);
        step_.EnableWindow(FALSE);
        EnablePlayControls(true);
    }
    // Makes the first tick that gets a time store it in referenceTime_, which later jumps and seek
    // checks on devices other than recorders start from.
    captureReference_ = 1;
    StartTick();
}

void CSearchMainDlg::OnTimer(UINT_PTR id) {
    if (id == kJumpTimer) {
        const std::uint32_t time = QueryOsdTime();
        // At the limit the wait ends whether or not playback arrived, so the bar cannot stay
        // locked.
        if (jumpPolls_ >= kJumpPolls) {
            EndJumpWait();
            return;
        }
        const bool recorder = GetDeviceManager().GetDeviceType(playbackDevice_) == 0;
        if (time != 0 && JumpLanded(recorder, jumpDirection_ == 1, jumpTarget_, time)) {
            EndJumpWait();
        } else {
            ++jumpPolls_;
        }
        return;
    }
    if (id != kTickTimer) {
        CDialog::OnTimer(id);
        return;
    }
    // A lost recorder is told as soon as the session knows it, as the live tree does, not
    // only once the position has stood still for twenty ticks.
    if (paused_ == 0 && playbackDevice_ != 0 &&
        GetDeviceManager().GetDeviceStatus(playbackDevice_) == 0) {
        // The tick stops before the box opens: a modal box handles messages while it waits, so
        // further ticks would come in and open more boxes.
        StopTick();
        Prompt(830);
        OnStop();
        return;
    }
    const std::uint32_t time = QueryOsdTime();
    if (time == 0) {
        // At the default period this is about twenty seconds without a time. The counter is shared
        // with the standing-still check below and goes back to 0 when the position changes.
        if (++tickCount_ >= kTicksWithoutTime) {
            StopTick();
            Prompt(829);
            OnStop();
        }
        return;
    }
    if (captureReference_ == 1) {
        referenceTime_ = time;
        captureReference_ = 0;
    }
    SetWindowOf(time);
    const int position = SliderPositionOf(time, {windowStart_, windowEnd_});
    // While the operator drags the thumb it stays where the mouse holds it: the release
    // seeks to that place.
    const bool dragging = slider_.m_hWnd != nullptr && ::GetCapture() == slider_.m_hWnd;
    // After a seek, old positions may still be reported. With 1000 before the seek and 1400 as
    // target, 1003 leaves the thumb alone and 1401 ends the wait. With 600 as target, 1002 is
    // still old and 601 ends it.
    if (seekPending_ != 0) {
        const bool back = seekTarget_ < timeBeforeSeek_;
        if ((!back && seekTarget_ <= time) || (back && time <= timeBeforeSeek_)) {
            seekPending_ = 0;
            if (!dragging) {
                slider_.SetPos(position);
            }
        }
    } else {
        // Set only while no seek waits, so it keeps the last time before the seek for comparison.
        timeBeforeSeek_ = time;
        // The thumb moves one step every two seconds: a tick between leaves it unpainted.
        if (!dragging && slider_.GetPos() != position) {
            slider_.SetPos(position);
        }
    }
    // At 1X the position changes about every second tick and at 1/4X about every eighth, so a
    // count above 20 means that playback stands still.
    if (position == lastPosition_) {
        if (paused_ == 0 && tickCount_ > kTicksWithoutTime) {
            StopTick();
            Prompt(830);
            OnStop();
            return;
        }
        ++tickCount_;
    } else {
        tickCount_ = 0;
    }
    lastPosition_ = position;
}

// Pausing stops the tick, since a standing position would otherwise be taken for the end of the
// playback. Both next steps are reset here, so the speed cycles begin anew after resuming at 1X.
void CSearchMainDlg::OnPlayPause() {
    if (paused_ == 0) {
        SendPlaybackControl(PLAYBACK_CMD_PAUSE, 0);
        ShowPlayFace(true);
        paused_ = 1;
        nextBackward_ = 9;
        nextForward_ = 7;
        SetSpeedLabel("||");
        SetButtonImages(step_, 280, 279);
        step_.EnableWindow(TRUE);
        EnablePlayControls(false);
        StopTick();
    } else {
        SendPlaybackControl(PLAYBACK_CMD_RESUME, 0);
        ShowPlayFace(false);
        paused_ = 0;
        SetSpeedLabel(">1X");
        SetButtonImages(step_, 465, 465);
        step_.EnableWindow(FALSE);
        EnablePlayControls(true);
        StartTick();
    }
}

void CSearchMainDlg::OnStep() {
    SendPlaybackControl(PLAYBACK_CMD_STEP, 0);
}

// Sends the current step and then advances it: repeated clicks give 8X, 16X, 32X and 8X again. The
// forward cycle keeps its own place.
void CSearchMainDlg::OnBackward() {
    SendPlaybackControl(PLAYBACK_CMD_BACKWARD, nextBackward_);
    nextBackward_ = NextBackwardStep(nextBackward_);
}

// From the start value 7 the clicks give 2X and 4X, then 8X in the full range or 1/4X in the short
// one.
void CSearchMainDlg::OnForward() {
    SendPlaybackControl(PLAYBACK_CMD_FORWARD, nextForward_);
    nextForward_ = NextForwardStep(nextForward_, fullSpeedRange_ != 0);
}

void CSearchMainDlg::OnBackwardMenu() {
    CMenu menu;
    if (!menu.LoadMenu(kSpeedMenu)) {
        return;
    }
    CMenu* popup = menu.GetSubMenu(0);
    CRect arrow;
    backwardMenu_.GetWindowRect(&arrow);
    if (popup != nullptr) {
        // The chosen item comes back to this window as a command and reaches OnSpeedMenu through
        // the message map's range.
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, arrow.left, arrow.bottom, this);
    }
}

void CSearchMainDlg::OnForwardMenu() {
    CMenu menu;
    if (!menu.LoadMenu(kSpeedMenu)) {
        return;
    }
    CMenu* popup = menu.GetSubMenu(1);
    if (popup == nullptr) {
        return;
    }
    // Removes 8X and 16X, which the short range does not allow. The change touches this loaded
    // copy of the menu, and the next call loads it afresh.
    if (fullSpeedRange_ == 0) {
        popup->RemoveMenu(32910, MF_BYCOMMAND);
        popup->RemoveMenu(32911, MF_BYCOMMAND);
    }
    CRect arrow;
    forwardMenu_.GetWindowRect(&arrow);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, arrow.left, arrow.bottom, this);
}

// The mapped range also holds 32909, which has no row: such an id falls through without effect. A
// found speed sets where the button of that direction goes on, so picking >>4X makes the next
// forward click send 9.
void CSearchMainDlg::OnSpeedMenu(UINT id) {
    for (const SpeedRow& row : kSpeeds) {
        if (row.menuCommand != id) {
            continue;
        }
        SendPlaybackControl(row.command, row.value);
        if (row.command == PLAYBACK_CMD_FORWARD) {
            nextForward_ = row.nextStep;
        } else {
            nextBackward_ = row.nextStep;
        }
        return;
    }
}

void CSearchMainDlg::OnSliderReleased(NMHDR*, LRESULT* result) {
    *result = 0;
    if (playbackDevice_ == 0) {
        playbackDevice_ = FirstStreamDevice();
    }
    if (playbackDevice_ == 0) {
        return;
    }
    // Reverses SliderPositionOf: position 516 in a window from 14:30:00 gives 14:47:12. Odd
    // seconds are lost in the two-second steps.
    const std::uint32_t target = static_cast<std::uint32_t>(slider_.GetPos()) * 2 + windowStart_;
    seekTarget_ = target;
    if (GetDeviceManager().GetDeviceType(playbackDevice_) != 0) {
        // Devices of a type other than 0 first have the target checked by the main window.
        // SendMessage returns after the handler has run, so the answer is already in this local
        // query.
        RecordTimeQuery query{0, referenceTime_, target};
        if (CWnd* main = AfxGetMainWnd()) {
            main->SendMessage(WM_MAIN_CHECK_RECORD_TIME, 0, reinterpret_cast<LPARAM>(&query));
        }
        if (query.result == 1 || query.result == -1) {
            Prompt(773);
            return;
        }
    }
    PlaybackControlRequest control{playbackDevice_, PLAYBACK_CMD_SEEK, target};
    BusMessage answer;
    // This seek waits for its answer, unlike the speed commands, because the thumb may be held
    // only for a seek that was accepted. After a refusal the next tick moves the thumb back to the
    // playing position.
    GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_PLAYBACK, 0, 0, BUS_PLAYBACK_CONTROL, &control,
                                sizeof(control), answer);
    if (AnswerCode(answer) == PLAYBACK_CONTROL_ACCEPTED) {
        seekPending_ = 1;
    }
    GetMessageBus().FreeMessage(answer);
}

void CSearchMainDlg::OnJumpForward() {
    JumpTo(0);
}

void CSearchMainDlg::OnJumpBack() {
    JumpTo(1);
}

// Moves playback one stretch on (0) or back (1). A recorder seeks within its running playback;
// other devices are stopped and started again at a time that the main window finds. Both ways end
// in polling for the arrival.
void CSearchMainDlg::JumpTo(int direction) {
    const bool recorder = GetDeviceManager().GetDeviceType(playbackDevice_) == 0;
    // Returns before the controls are locked: without a reference time no jump timer would start
    // to unlock them.
    if (!recorder && referenceTime_ == 0) {
        return;
    }
    EnableControls(false);
    jumpDirection_ = direction;
    if (recorder) {
        // Counted from the window's start, not from the current time: at 14:47 a jump goes to
        // 15:00 or to 14:00.
        jumpTarget_ = direction == 0 ? windowStart_ + kHalfHour : windowStart_ - kHalfHour;
        PlaybackControlRequest control{playbackDevice_, PLAYBACK_CMD_SEEK, jumpTarget_};
        GetMessageBus().PostMessageRecord(MAILBOX_UI, MAILBOX_PLAYBACK, 0, 0, BUS_PLAYBACK_CONTROL,
                                          &control, sizeof(control));
    } else {
        // Carries the reference time to the main window and the found time back. The mode is the
        // direction, plus 2 for event playback, so a jump back among events is 3.
        std::uint64_t time = referenceTime_;
        const WPARAM mode = static_cast<WPARAM>((m_bEventPlayback != 0 ? 2 : 0) + direction);
        if (CWnd* main = AfxGetMainWnd()) {
            main->SendMessage(WM_MAIN_SEEK_RECORD, mode, reinterpret_cast<LPARAM>(&time));
        }
        // The found time becomes the new reference as well, so the next jump goes on from there.
        jumpTarget_ = referenceTime_ = static_cast<std::uint32_t>(time);
        // The playback moves on in the same windows: the search view stays away.
        std::int32_t count = 0;
        const auto ports = Layout(&count);
        for (std::int32_t i = 0; i < count && i < 128; ++i) {
            const _display_port& port = ports[static_cast<std::size_t>(i)];
            if (port.stream == kPlaybackVideoStream) {
                StopPlaybackWindow(i, static_cast<std::int32_t>(port.deviceId));
            }
        }
        struct {
            PlaybackStartRequest head;
            ChannelRef channel;
        } start{};
        // The zeroed request leaves the first window at 0 and asks for one channel on the current
        // device, from the target on.
        start.head.start = jumpTarget_;
        start.head.count = 1;
        start.channel.deviceId = playbackDevice_;
        BusMessage answer;
        GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_PLAYBACK, 0, 0, BUS_PLAYBACK_START, &start,
                                    sizeof(start), answer);
        GetMessageBus().FreeMessage(answer);
    }
    const std::uint32_t time = QueryOsdTime();
    if (time != 0) {
        // The labels change only when the time has left the shown half hour; the thumb is set in
        // either case.
        if (time < windowStart_ || time > windowEnd_) {
            SetWindowOf(time);
        }
        slider_.SetPos(SliderPositionOf(time, {windowStart_, windowEnd_}));
        ResetSpeed();
    }
    // The count starts at 0 for each jump. From here EndJumpWait, or hiding the bar, gives the
    // controls back.
    jumpPolls_ = 0;
    jumpWaiting_ = true;
    SetTimer(kJumpTimer, g_jumpPollMs, nullptr);
}

void CSearchMainDlg::EndJumpWait() {
    EnableControls(true);
    KillTimer(kJumpTimer);
    jumpWaiting_ = false;
}

// Ends the first playing window found and puts the bar back to its 1X playing look for the next
// use. The messages to the main window are posted, so they run after this handler has returned,
// the repeated search ahead of the view change.
void CSearchMainDlg::OnStop() {
    std::int32_t count = 0;
    const auto ports = Layout(&count);
    for (std::int32_t i = 0; i < count && i < 128; ++i) {
        const _display_port& port = ports[static_cast<std::size_t>(i)];
        if (port.stream != kPlaybackVideoStream) {
            continue;
        }
        StopPlaybackWindow(i, static_cast<std::int32_t>(port.deviceId));
        if (CWnd* main = AfxGetMainWnd()) {
            main->PostMessage(WM_MAIN_RERUN_SEARCH, 0, 0);
        }
        ShowPlayFace(false);
        paused_ = 0;
        ResetSpeed();
        SetButtonImages(step_, 465, 465);
        step_.EnableWindow(FALSE);
        EnablePlayControls(true);
        break;
    }
    // Posted even when no window was playing, so Stop leads back to the search view in that case
    // too.
    if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(WM_MAIN_SHOW_SEARCH_VIEW, 0, 0);
    }
}

// Stops a running playback without a word to the main window: no search is repeated and no view
// shown while the bar goes away.
void CSearchMainDlg::OnDestroy() {
    std::int32_t count = 0;
    const auto ports = Layout(&count);
    for (std::int32_t i = 0; i < count && i < 128; ++i) {
        const _display_port& port = ports[static_cast<std::size_t>(i)];
        if (port.stream == kPlaybackVideoStream) {
            StopPlaybackWindow(i, static_cast<std::int32_t>(port.deviceId));
            break;
        }
    }
    StopTick();
    CDialog::OnDestroy();
}

void CSearchMainDlg::OnFullScreen() {
    if (CWnd* main = AfxGetMainWnd()) {
        // The bar's own handle travels along, so the receiver can tell where the command came
        // from.
        main->PostMessage(WM_COMMAND, ID_WINDOW_FULL_SCREEN, reinterpret_cast<LPARAM>(m_hWnd));
    }
}

void CSearchMainDlg::OnSnapshot() {
    IMainWindowServices* services = GetMainWindowServices();
    if (services == nullptr || !services->CheckUserRight(USER_RIGHT_REPLAY_SNAP, 887)) {
        return;
    }
    std::int32_t count = 0;
    const auto ports = Layout(&count);
    const std::int32_t window = GetSelectedWindow().GetIndex();
    // The selected index can be negative or beyond the layout, so it is checked before it is used;
    // the stream test comes last because it reads the entry.
    if (window < 0 || window >= count || window >= 128 ||
        ports[static_cast<std::size_t>(window)].stream == 0) {
        Prompt(775);
        return;
    }
    SnapWindow(
        ports[static_cast<std::size_t>(window)],
        [services](std::string* folder) {
            LocalFolders folders;
            if (!services->GetLocalFolders(&folders)) {
                return false;
            }
            *folder = folders.pictureFolder;
            return true;
        },
        LOG_OP_REPLAY_SNAP, 883);
}

void CSearchMainDlg::OnSplitPopup() {
    if (m_dlgDivision.IsWindowVisible()) {
        m_dlgDivision.ShowWindow(SW_HIDE);
        return;
    }
    // The bar may have moved since the popup was last open, so the places are worked out again
    // before it is shown.
    PlacePopups();
    m_dlgDivision.ShowWindow(SW_SHOW);
}

void CSearchMainDlg::OnVolumePopup() {
    m_dlgAudio.ShowWindow(m_dlgAudio.IsWindowVisible() ? SW_HIDE : SW_SHOW);
}

void CSearchMainDlg::OnCancel() {
    if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(WM_COMMAND, IDCANCEL, 0);
    }
}

// Paints the band across the bottom 36 pixels; the labels let it show through because OnCtlColor
// gives them an empty brush.
void CSearchMainDlg::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    StretchBitmapResource(dc, kBandBitmap, client.left, client.bottom - kBandHeight, client.Width(),
                          kBandHeight);
}

HBRUSH CSearchMainDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (controlType == CTLCOLOR_DLG) {
        return brush_;
    }
    if (controlType == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        // A slider asks for its background as a static control does. It gets the solid brush,
        // while real labels get the empty one and keep what is painted beneath them.
        if (wnd != nullptr && wnd->GetDlgCtrlID() != static_cast<int>(kSliderId)) {
            return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
        }
        return brush_;
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}
