/*
 * Steers the camera in the selected window from the PTZ pad. A movement button sends one code when
 * pressed and another when released, while the mode, preset and track buttons act on their click.
 * Except for saving a preset, commands go through SendPtzCommand, which finds the window's device
 * and channel, adds the speed and shows the reply. While PtzRequestsRefused holds, presses and
 * clicks are dropped but a release is kept for later. modes_ remembers which modes run, and
 * OnSelectedWindowChanged rearranges the page for the device in the window.
 */
#include "live/PTZPage.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "controls/ButtonMessages.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "live/LiveColours.h"
#include "mainwnd/services/UserRights.h"
#include "winui/MessageBox.h"

namespace {

constexpr UINT kPendingReleaseMs = 50;
constexpr COLORREF kPadTransparent = RGB(0xCC, 0xCC, 0xCC);

// Process-wide, as the dome keeps recording whichever pad started it.
std::atomic<bool> trackRecording{false};

struct ModeTexts {
    int buttonId;
    int startText;
    int stopText;
};

// SavingPattern leaves the switch and is served by the last return, as in StartCode and StopCode
// below, so each of the three functions returns a value on every path.
ModeTexts TextsOf(PtzMode mode) {
    switch (mode) {
        case PtzMode::Pattern:
            return {CPTZPage::kPatternButton, 838, 839};
        case PtzMode::AutoScan:
            return {CPTZPage::kAutoScanButton, 840, 841};
        case PtzMode::SavingPattern:
            break;
    }
    return {CPTZPage::kSavingPatternButton, 842, 843};
}

// These codes pair with those of StopCode, the stop being one higher: 25 and 26 for Pattern, 27
// and 28 for SavingPattern, 29 and 30 for AutoScan.
std::int32_t StartCode(PtzMode mode) {
    switch (mode) {
        case PtzMode::Pattern:
            return 25;
        case PtzMode::AutoScan:
            return 29;
        case PtzMode::SavingPattern:
            break;
    }
    return 27;
}

std::int32_t StopCode(PtzMode mode) {
    switch (mode) {
        case PtzMode::Pattern:
            return 26;
        case PtzMode::AutoScan:
            return 30;
        case PtzMode::SavingPattern:
            break;
    }
    return 28;
}

}  // namespace

// ---- the pad's tables ---------------------------------------------------------------------------

const std::vector<PtzPadButton>& PtzPadButtons() {
    // A row gives id, hot and normal bitmap, tooltip text, press code and release code. A missing
    // press code marks a button that acts on its click; 1030 sends 0 when pressed and nothing when
    // released. The order counts: OnInitDialog ties row i to buttons_[i] and gives the first nine
    // rows a grey transparent colour.
    static const std::vector<PtzPadButton> buttons = {
        {1028, 171, 170, 0, 0xC001, 0xC002},
        {1027, 159, 158, 0, 0xC003, 0xC004},
        {1018, 165, 164, 0, 0xC005, 0xC006},
        {1017, 167, 166, 0, 0xC007, 0xC008},
        {1020, 173, 172, 0, 0xC009, 0xC00A},
        {1022, 175, 174, 0, 0xC00B, 0xC00C},
        {1024, 161, 160, 0, 0xC00D, 0xC00E},
        {1026, 163, 162, 0, 0xC00F, 0xC010},
        {1030, 169, 168, 0, 0, std::nullopt},
        {1015, 182, 181, 365, 0xC014, 0xC015},
        {1014, 180, 178, 364, 0xC016, 0xC017},
        {1031, 186, 185, 367, 0xC018, 0xC019},
        {1016, 184, 183, 366, 0xC01A, 0xC01B},
        {1033, 190, 189, 369, 0xC01C, 0xC01D},
        {1032, 188, 187, 368, 0xC01E, 0xC01F},
        {CPTZPage::kPatternButton, 447, 446, 0, std::nullopt, std::nullopt},
        {CPTZPage::kAutoScanButton, 447, 446, 0, std::nullopt, std::nullopt},
        {CPTZPage::kSavingPatternButton, 447, 446, 0, std::nullopt, std::nullopt},
        {CPTZPage::kSavePresetButton, 316, 315, 0, std::nullopt, std::nullopt},
        {CPTZPage::kTrackRecordButton, 316, 315, 0, std::nullopt, std::nullopt},
        {CPTZPage::kTrackRunButton, 316, 315, 0, std::nullopt, std::nullopt},
    };
    return buttons;
}

const PtzPadButton* FindPtzPadButton(int id) {
    for (const PtzPadButton& button : PtzPadButtons()) {
        if (button.id == id) {
            return &button;
        }
    }
    return nullptr;
}

bool& PtzModes::Of(PtzMode mode) {
    switch (mode) {
        case PtzMode::Pattern:
            return pattern;
        case PtzMode::AutoScan:
            return autoScan;
        case PtzMode::SavingPattern:
            break;
    }
    return savingPattern;
}

bool PtzModes::Of(PtzMode mode) const {
    return const_cast<PtzModes*>(this)->Of(mode);
}

// Plans the commands for a press; PressMode sends them. A mode that already runs gets its stop
// alone. Otherwise the other running modes are stopped first and the pressed one is started last:
// with AutoScan running, a press on Pattern gives 30 for AutoScan off, then 25 for Pattern on.
std::vector<PtzModeStep> PtzModeSteps(const PtzModes& modes, PtzMode pressed) {
    if (modes.Of(pressed)) {
        return {{StopCode(pressed), pressed, false}};
    }
    std::vector<PtzModeStep> steps;
    // The other two in the order the pad stops them.
    const std::vector<PtzMode> others =
        pressed == PtzMode::Pattern
            ? std::vector<PtzMode>{PtzMode::AutoScan, PtzMode::SavingPattern}
        : pressed == PtzMode::AutoScan
            ? std::vector<PtzMode>{PtzMode::Pattern, PtzMode::SavingPattern}
            : std::vector<PtzMode>{PtzMode::Pattern, PtzMode::AutoScan};
    for (PtzMode other : others) {
        if (modes.Of(other)) {
            steps.push_back({StopCode(other), other, false});
        }
    }
    steps.push_back({StartCode(pressed), pressed, true});
    return steps;
}

// Names one mode at most, in the fixed order auto scan, saving pattern, pattern, even if more
// flags are set.
std::optional<PtzMode> PtzModeToReset(const PtzModes& modes) {
    if (modes.autoScan) {
        return PtzMode::AutoScan;
    }
    if (modes.savingPattern) {
        return PtzMode::SavingPattern;
    }
    if (modes.pattern) {
        return PtzMode::Pattern;
    }
    return std::nullopt;
}

int PtzPresetCount(bool dome) {
    return dome ? 256 : 128;
}

// Pads to three digits, so 7 gives Preset007 and 256 gives Preset256. The 24 characters hold the
// prefix, the longest int and the terminator.
std::string PtzPresetItemName(int number) {
    char text[24];
    std::snprintf(text, sizeof(text), "Preset%03d", number);
    return text;
}

// ---- the page -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPTZPage, CDialog)
ON_WM_CTLCOLOR()
ON_MESSAGE(WM_BUTTON_PRESSED, &CPTZPage::OnButtonPressed)
ON_MESSAGE(WM_BUTTON_RELEASED, &CPTZPage::OnButtonReleased)
ON_WM_TIMER()
ON_BN_CLICKED(CPTZPage::kPatternButton, &CPTZPage::OnPattern)
ON_BN_CLICKED(CPTZPage::kAutoScanButton, &CPTZPage::OnAutoScan)
ON_BN_CLICKED(CPTZPage::kSavingPatternButton, &CPTZPage::OnSavingPattern)
ON_BN_CLICKED(CPTZPage::kSavePresetButton, &CPTZPage::OnSavePreset)
ON_BN_CLICKED(CPTZPage::kTrackRecordButton, &CPTZPage::OnTrackRecord)
ON_BN_CLICKED(CPTZPage::kTrackRunButton, &CPTZPage::OnTrackRun)
END_MESSAGE_MAP()

CPTZPage::CPTZPage(const PtzContext& context, CWnd* parent)
    : CDialog(IDD, parent), context_(context) {}

CPTZPage::~CPTZPage() = default;

bool CPTZPage::IsTrackRecording() {
    return trackRecording.load();
}

BOOL CPTZPage::OnInitDialog() {
    CDialog::OnInitDialog();
    background_.CreateSolidBrush(kLivePaneBackground);
    const std::vector<PtzPadButton>& table = PtzPadButtons();
    for (std::size_t i = 0; i < table.size() && i < buttons_.size(); ++i) {
        const PtzPadButton& entry = table[i];
        CButtonST& button = buttons_[i];
        button.SubclassDlgItem(static_cast<UINT>(entry.id), this);
        const bool keyed = i < 9 || entry.id == 1014 || entry.id == 1015 || entry.id == 1016;
        const COLORREF transparent = keyed ? kPadTransparent : 0;
        button.SetBitmaps(entry.hotBitmap, transparent, entry.normalBitmap, transparent);
        button.DrawTransparent();
        button.DrawBorder(FALSE);
        if (entry.tooltip != 0) {
            button.SetTooltipText(PtzText(entry.tooltip));
        }
        if (entry.hotBitmap == 447 || entry.hotBitmap == 316) {
            button.SetShowText(TRUE);
            button.SetAlign(3);
            button.SetColor(CButtonST::kTextNormal, RGB(255, 255, 255));
            button.SetColor(CButtonST::kTextHot, RGB(255, 255, 255));
        }
    }
    SetDlgItemText(kPatternButton, PtzText(838));
    SetDlgItemText(kAutoScanButton, PtzText(840));
    SetDlgItemText(kSavingPatternButton, PtzText(842));
    SetDlgItemText(kSavePresetButton, PtzText(297));
    // The flag is process-wide, so a page opened while a track is being recorded starts with the
    // matching caption.
    SetDlgItemText(kTrackRecordButton, PtzText(trackRecording.load() ? 17 : 19));
    SetDlgItemText(kTrackRunButton, PtzText(20));
    SetDlgItemText(1066, PtzText(348));
    SetDlgItemText(1507, PtzText(347));
    SetDlgItemText(2171, PtzText(1044));
    SetDlgItemText(1511, PtzText(1044));

    PlaceModeButtons();
    trackRecord_.SubclassDlgItem(kTrackRecordCombo, this);
    trackRun_.SubclassDlgItem(kTrackRunCombo, this);
    for (CComboBox* combo : {&trackRecord_, &trackRun_}) {
        for (const char* item : {"1", "2", "3", "4"}) {
            combo->AddString(item);
        }
        combo->SetCurSel(0);
    }
    ShowTrackRows(FALSE);
    speed_.SubclassDlgItem(kSpeedSlider, this);
    speed_.SetRange(1, 8);
    // 5 is also the speed SendPtzCommand falls back on while the slider has no window.
    speed_.SetPos(5);
    modes_ = {};
    presets_.SubclassDlgItem(kPresetCombo, this);
    _display_port port{};
    FillPresetCombo(GetSelectedPort(port) &&
                    IsDomeCamera(context_, static_cast<std::int32_t>(port.deviceId)));
    presets_.SetCurSel(0);
    speed_.EnableWindow(context_.hasRight && context_.hasRight(USER_RIGHT_PTZ) ? TRUE : FALSE);
    return TRUE;
}

// Stacks the buttons upwards from the bottom edge, 21 apart: in a page 300 high they stand at 236,
// 257 and 278. OnSelectedWindowChanged later moves the auto scan button.
void CPTZPage::PlaceModeButtons() {
    CRect client;
    GetClientRect(&client);
    const std::pair<int, int> rows[] = {
        {kPatternButton, 64}, {kAutoScanButton, 43}, {kSavingPatternButton, 22}};
    for (const auto& [id, offset] : rows) {
        if (CWnd* button = GetDlgItem(id)) {
            button->SetWindowPos(nullptr, client.left, client.bottom - offset, 0, 0,
                                 SWP_NOZORDER | SWP_NOSIZE);
        }
    }
}

// Enter and Escape would otherwise reach the dialog as OK and Cancel, which by default close it.
BOOL CPTZPage::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

HBRUSH CPTZPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (HBRUSH brush = LivePaneColour(dc, controlType)) {
        return brush;
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}

bool CPTZPage::RequireRight() {
    if (context_.hasRight && context_.hasRight(USER_RIGHT_PTZ)) {
        return true;
    }
    AfxMessageBox(PtzText(886), MB_OK);
    return false;
}

// Returns TRUE only when ShowPtzReply accepts the reply, which PressMode uses to decide whether a
// mode has changed. The last argument of SendPtz is the speed, or the track number while
// trackOverride_ is set. In a window without a stream, code 0 fails without a prompt.
BOOL CPTZPage::SendPtzCommand(std::int32_t code) {
    const std::int32_t speed = speed_.m_hWnd != nullptr ? speed_.GetPos() : 5;
    _display_port port{};
    if (!GetSelectedPort(port)) {
        return FALSE;  // no window selected: nothing to steer
    }
    if (port.stream == 0) {
        if (code != 0) {
            ShowPtzPrompt(775, GetParent());
        }
        return FALSE;
    }
    const std::int32_t reply =
        context_.SendPtz(static_cast<std::int32_t>(port.deviceId), port.channel, code, 0,
                         trackOverride_ ? trackNumber_ : speed);
    return ShowPtzReply(reply, GetParent()) ? TRUE : FALSE;
}

LRESULT CPTZPage::OnButtonPressed(WPARAM wParam, LPARAM) {
    if (PtzRequestsRefused()) {
        return 0;
    }
    const int id = static_cast<int>(wParam);
    const PtzPadButton* button = FindPtzPadButton(id);
    if (button == nullptr || !button->press.has_value()) {
        // Buttons that act on their click refuse there: one refusal per click, not two.
        if (!context_.hasRight || !context_.hasRight(USER_RIGHT_PTZ)) {
            return 0;
        }
    } else if (!RequireRight()) {
        return 0;
    }
    // Mode buttons have no press code, so modes_ is still intact when their click reaches
    // PressMode. If they were reset here, a press on a running mode would find its flag cleared
    // and start the mode again instead of stopping it.
    if (button != nullptr && button->press.has_value()) {
        ResetActiveMode();
        SendPtzCommand(*button->press);
    }
    // PressMode logs the mode buttons itself, with the text of the start or stop; logging them
    // here too would give two entries.
    if (id != kPatternButton && id != kAutoScanButton && id != kSavingPatternButton) {
        context_.Log(LOG_OP_PTZ, PtzText(343).Str());
    }
    return 0;
}

LRESULT CPTZPage::OnButtonReleased(WPARAM wParam, LPARAM) {
    const PtzPadButton* button = FindPtzPadButton(static_cast<int>(wParam));
    if (button == nullptr || !button->release.has_value()) {
        return 0;
    }
    // A release during a device wait (often the press's own, against a slow recorder) waits
    // its turn: refused, it would leave the camera moving once the recorder takes the press.
    if (PtzRequestsRefused()) {
        pendingRelease_ = *button->release;
        // Setting the timer again under the same id restarts it, and a newer release replaces the
        // waiting one.
        SetTimer(kPendingReleaseTimer, kPendingReleaseMs, nullptr);
        return 0;
    }
    // A release sent directly makes a waiting one obsolete. A timer still running then finds
    // nothing to send and ends itself.
    pendingRelease_.reset();
    SendPtzCommand(*button->release);
    return 0;
}

void CPTZPage::OnTimer(UINT_PTR id) {
    if (id != kPendingReleaseTimer || PtzRequestsRefused()) {
        return;
    }
    // Timer and waiting code are cleared before the send, so a tick that arrives while the send
    // waits for the device cannot send the release twice.
    KillTimer(kPendingReleaseTimer);
    if (std::optional<std::int32_t> release = std::exchange(pendingRelease_, std::nullopt)) {
        SendPtzCommand(*release);
    }
}

void CPTZPage::SetModeCaption(PtzMode mode, bool running) {
    const ModeTexts texts = TextsOf(mode);
    SetDlgItemText(texts.buttonId, PtzText(running ? texts.stopText : texts.startText));
}

// Clears the flag and restores the start caption; no stop code goes to the device from here.
void CPTZPage::ResetActiveMode() {
    if (std::optional<PtzMode> mode = PtzModeToReset(modes_)) {
        modes_.Of(*mode) = false;
        SetModeCaption(*mode, false);
    }
}

void CPTZPage::PressMode(PtzMode mode) {
    if (PtzRequestsRefused() || !RequireRight()) {
        return;
    }
    const ModeTexts texts = TextsOf(mode);
    // Read before the steps run, as they change the flag that tells a start from a stop.
    const int logText = modes_.Of(mode) ? texts.stopText : texts.startText;
    for (const PtzModeStep& step : PtzModeSteps(modes_, mode)) {
        // Flag and caption follow only a command that went through, so after a failure the button
        // still offers what it did before.
        if (SendPtzCommand(step.code)) {
            modes_.Of(step.mode) = step.on;
            SetModeCaption(step.mode, step.on);
        }
    }
    context_.Log(LOG_OP_PTZ, PtzText(logText).Str());
}

void CPTZPage::OnPattern() {
    PressMode(PtzMode::Pattern);
}

void CPTZPage::OnAutoScan() {
    PressMode(PtzMode::AutoScan);
}

void CPTZPage::OnSavingPattern() {
    PressMode(PtzMode::SavingPattern);
}

void CPTZPage::OnSavePreset() {
    if (PtzRequestsRefused() || !RequireRight()) {
        return;
    }
    _display_port port{};
    GetSelectedPort(port);
    // The list index is sent as it is, counting from 0: Preset001 goes out as 0 and Preset128 as
    // 127.
    const int number = presets_.GetCurSel();
    // The stream is not tested: a window without a channel is answered by the device manager.
    const std::int32_t reply =
        context_.SendPtz(static_cast<std::int32_t>(port.deviceId), port.channel, 15, number, 0);
    if (reply == 0) {
        CWarringDlg box(PtzText(714), PtzText(548), FALSE);
        box.DoModal();
    } else {
        ShowPtzReply(reply, GetParent());
    }
}

void CPTZPage::OnTrackRecord() {
    if (PtzRequestsRefused() || !RequireRight()) {
        return;
    }
    trackNumber_ = trackRecord_.GetCurSel();
    // Until the flag is cleared, SendPtzCommand sends the track number in place of the speed. The
    // number is the list index, so track 1 goes out as 0. Left set, the flag would make later
    // movements use the track number as their speed.
    trackOverride_ = true;
    if (trackRecording.load()) {
        trackRun_.EnableWindow(TRUE);
        if (CWnd* run = GetDlgItem(kTrackRunButton)) {
            run->EnableWindow(TRUE);
        }
        SendPtzCommand(26);
        SetDlgItemText(kTrackRecordButton, PtzText(19));
        trackRecording = false;
    } else {
        trackRun_.EnableWindow(FALSE);
        if (CWnd* run = GetDlgItem(kTrackRunButton)) {
            run->EnableWindow(FALSE);
        }
        SendPtzCommand(25);
        SetDlgItemText(kTrackRecordButton, PtzText(17));
        trackRecording = true;
    }
    trackOverride_ = false;
}

void CPTZPage::OnTrackRun() {
    if (PtzRequestsRefused() || !RequireRight()) {
        return;
    }
    trackNumber_ = trackRun_.GetCurSel();
    trackOverride_ = true;
    SendPtzCommand(27);
    trackOverride_ = false;
}

// Emptying the list also drops its selection, so callers choose an entry afterwards. Entry n
// stands at index n - 1, which is the number OnSavePreset sends.
void CPTZPage::FillPresetCombo(bool dome) {
    presets_.ResetContent();
    const int count = PtzPresetCount(dome);
    for (int i = 1; i <= count; ++i) {
        presets_.AddString(PtzPresetItemName(i).c_str());
    }
}

void CPTZPage::ShowTrackRows(BOOL show) {
    for (int id :
         {static_cast<int>(kTrackRecordButton), static_cast<int>(kTrackRunButton),
          static_cast<int>(kTrackRecordCombo), static_cast<int>(kTrackRunCombo), 2171, 1511}) {
        if (CWnd* control = GetDlgItem(id)) {
            control->ShowWindow(show ? SW_SHOW : SW_HIDE);
        }
    }
}

void CPTZPage::OnSelectedWindowChanged(std::optional<bool> dome) {
    _display_port port{};
    if (!GetSelectedPort(port)) {
        return;
    }
    // Forgetting the last channel here makes the page be laid out again when the same channel
    // comes back.
    if (port.stream == 0) {
        lastDevice_ = 0;
        lastChannel_ = -1;
        return;
    }
    const auto device = static_cast<std::int32_t>(port.deviceId);
    if (device == lastDevice_ && port.channel == lastChannel_) {
        return;
    }
    // Without a value in dome the page is laid out as for a camera that is no dome, but the
    // channel is not remembered, so the next call for it does the layout again.
    lastDevice_ = dome.has_value() ? device : 0;
    lastChannel_ = dome.has_value() ? port.channel : -1;
    int rowOffset = 43;
    BOOL trackRows = FALSE;
    // Kind 0 shows the three mode buttons, with auto scan in the middle row, 43 above the bottom.
    // Other kinds keep auto scan alone in the bottom row at 22 and show the track rows only for a
    // dome.
    if (PtzDeviceKind(context_, device) == 0) {
        for (int id : {static_cast<int>(kPatternButton), static_cast<int>(kSavingPatternButton)}) {
            if (CWnd* button = GetDlgItem(id)) {
                button->ShowWindow(SW_SHOW);
            }
        }
    } else {
        for (int id : {static_cast<int>(kPatternButton), static_cast<int>(kSavingPatternButton)}) {
            if (CWnd* button = GetDlgItem(id)) {
                button->ShowWindow(SW_HIDE);
            }
        }
        rowOffset = 22;
        trackRows = dome.value_or(false) ? TRUE : FALSE;
    }
    ShowTrackRows(trackRows);
    CRect client;
    GetClientRect(&client);
    if (CWnd* autoScan = GetDlgItem(kAutoScanButton)) {
        autoScan->SetWindowPos(nullptr, 0, client.bottom - rowOffset, client.Width(), 25,
                               SWP_NOZORDER);
    }
    FillPresetCombo(PtzDeviceKind(context_, device) != 0 && dome.value_or(false));
    presets_.SetCurSel(0);
}
