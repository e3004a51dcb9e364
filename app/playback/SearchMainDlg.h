#pragma once

// The playback bar under the video area while recordings of one device play back: pause and
// resume, single frame, forward and backward speeds, a position slider over the half-hour
// window of the playback time, jumps of half an hour (or to the neighbouring found record),
// stop, snapshot, full screen and the split and volume pop-ups. Everything it does is a
// request to the playback worker; what it knows of the playback it reads from the layout and
// from the playback time the worker reports.

#include <cstdint>
#include <string>

#include "controls/ButtonST.h"
#include "controls/MySliderCtrl.h"
#include "playback/AudioDlg.h"
#include "playback/DivisionDlg.h"
#include "tessel/DisplayPort.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"

// Commands of the playback worker's BUS_PLAYBACK_CONTROL, passed on to the recorder.
enum : std::uint32_t {
    PLAYBACK_CMD_PAUSE = 0,
    PLAYBACK_CMD_FORWARD = 1,
    PLAYBACK_CMD_BACKWARD = 2,
    PLAYBACK_CMD_RESUME = 3,
    PLAYBACK_CMD_STEP = 5,
    PLAYBACK_CMD_SEEK = 10,
};

// The half hour (recorder wall clock) that holds a playback time: its start, its end (start
// + 1799) and the slider position of the time in it (2 seconds a step, 0-899).
struct HalfHourWindow {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};
HalfHourWindow HalfHourWindowOf(std::uint32_t time);
int SliderPositionOf(std::uint32_t time, const HalfHourWindow& window);
// "hh:mm:ss" of a recorder time.
std::string ClockText(std::uint32_t time);
// The step the speed buttons send after `step`: forward 4-10 (4-8 without the full range)
// wrapping to 4; backward 9-11 wrapping to 9.
std::uint32_t NextForwardStep(std::uint32_t step, bool fullRange);
std::uint32_t NextBackwardStep(std::uint32_t step);
// The speed label after a control request, null for a command that leaves it alone.
const char* SpeedLabelOf(std::uint32_t command, std::uint32_t value);
// Whether a jump has landed at playback time `time`: near the half hour it aimed at on
// recorders (device type 0), past or before the record it moved to on other devices.
bool JumpLanded(bool recorder, bool back, std::uint32_t target, std::uint32_t time);

class CSearchMainDlg : public CDialog {
public:
    explicit CSearchMainDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 269;
    static constexpr UINT kVolumeId = 1059;
    static constexpr UINT kStopId = 1061;
    static constexpr UINT kPlayPauseId = 1062;
    static constexpr UINT kStepId = 1063;
    static constexpr UINT kBackwardId = 1064;
    static constexpr UINT kForwardId = 1065;
    static constexpr UINT kJumpBackId = 1066;
    static constexpr UINT kJumpForwardId = 1067;
    static constexpr UINT kFullScreenId = 1068;
    static constexpr UINT kSnapshotId = 1069;
    static constexpr UINT kSplitId = 1070;
    static constexpr UINT kBackwardMenuId = 1496;
    static constexpr UINT kForwardMenuId = 1497;
    static constexpr UINT kSliderId = 1474;
    static constexpr UINT kStartLabelId = 1476;
    static constexpr UINT kEndLabelId = 1475;
    static constexpr UINT kSpeedLabelId = 1509;
    static constexpr UINT kPageLabelId = 1643;
    static constexpr UINT kSpeedMenu = 454;
    static constexpr UINT_PTR kTickTimer = 1;
    static constexpr UINT_PTR kJumpTimer = 2;

    // How often the bar follows the playback time and polls a jump (1000 and 500 ms unless a
    // test shortens them).
    static void SetTimerPeriods(UINT tickMs, UINT jumpPollMs);

    void LayoutControls(std::int32_t extraWidth, std::int32_t extraHeight);
    std::uint32_t GetSplitMode() const { return m_dlgDivision.GetSplitMode(); }
    void SetSplitMode(std::uint32_t code) { m_dlgDivision.SetSplitMode(code); }
    void ResetSpeed();
    void EnableSpeedControls(int enable);
    void UpdatePageLabel(_display_port first);
    // 1 when the playback was started from the event list, 0 from the file list.
    int m_bEventPlayback = 0;

    // What tests look at.
    bool Paused() const { return paused_ != 0; }
    std::int32_t PlaybackDevice() const { return playbackDevice_; }
    HalfHourWindow Window() const { return {windowStart_, windowEnd_}; }
    bool SeekPending() const { return seekPending_ != 0; }
    bool JumpWaiting() const { return jumpWaiting_; }
    std::uint32_t JumpTarget() const { return jumpTarget_; }
    std::uint32_t NextForward() const { return nextForward_; }
    std::uint32_t NextBackward() const { return nextBackward_; }
    bool TickRunning() const { return tickRunning_; }
    CDivisionDlg& SplitPopup() { return m_dlgDivision; }
    CAudioDlg& VolumePopup() { return m_dlgAudio; }
    CMySliderCtrl& Slider() { return slider_; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    // Esc is the main window's.
    void OnCancel() override;
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    afx_msg void OnStop();
    afx_msg void OnPlayPause();
    afx_msg void OnStep();
    afx_msg void OnBackward();
    afx_msg void OnForward();
    afx_msg void OnJumpBack();
    afx_msg void OnJumpForward();
    afx_msg void OnFullScreen();
    afx_msg void OnSnapshot();
    afx_msg void OnSplitPopup();
    afx_msg void OnVolumePopup();
    afx_msg void OnBackwardMenu();
    afx_msg void OnForwardMenu();
    afx_msg void OnSpeedMenu(UINT id);
    afx_msg void OnSliderReleased(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void SendPlaybackControl(std::uint32_t command, std::uint32_t value);
    std::uint32_t QueryOsdTime();
    std::int32_t FirstStreamDevice();
    void SetWindowOf(std::uint32_t time);
    void SetSpeedLabel(const char* text);
    void SetButtonImages(CButtonST& button, UINT hot, UINT normal);
    // The controls of a running playback: enabled with their normal images, or disabled.
    void EnablePlayControls(bool enable);
    void EnableControls(bool enable);
    void ShowPlayFace(bool paused);
    void JumpTo(int direction);
    void EndJumpWait();
    void StartTick();
    void StopTick();
    void PlacePopups();

    std::int32_t paused_ = 0;
    std::uint32_t nextBackward_ = 9;
    std::uint32_t nextForward_ = 7;
    CBrush brush_;
    CAudioDlg m_dlgAudio;
    CDivisionDlg m_dlgDivision;
    CButtonST volume_, stop_, playPause_, step_, backward_, forward_, jumpBack_, jumpForward_,
        fullScreen_, snapshot_, split_, backwardMenu_, forwardMenu_;
    CMySliderCtrl slider_;
    std::int32_t playbackDevice_ = 0;
    std::uint32_t windowStart_ = 0;
    std::uint32_t windowEnd_ = 0;
    int lastPosition_ = 0;
    int tickCount_ = 0;
    std::int32_t seekPending_ = 0;
    std::int32_t fullSpeedRange_ = 1;
    std::int32_t captureReference_ = 0;
    std::uint32_t seekTarget_ = 0;
    std::uint32_t timeBeforeSeek_ = 0;
    std::uint32_t referenceTime_ = 0;
    std::int32_t jumpDirection_ = 0;
    std::uint32_t jumpTarget_ = 0;
    int jumpPolls_ = 0;
    bool jumpWaiting_ = false;
    bool tickRunning_ = false;
};
