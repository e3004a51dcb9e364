/*
 * Runs the colour pane for the selected live window: five picture levels, plus image settings when
 * the device is a camera of kind 1. Levels travel as a VideoEffect over the message bus to the
 * live worker, while camera settings go through the device manager as configuration blocks, on a
 * thread of their own. OnSelectedWindowChanged picks the controls to show and loads the camera
 * settings; RefreshLevels fetches the levels. lastChannel_ and lastDevice_ remember what is
 * loaded, so RefreshLevels must not finish for a new channel before OnSelectedWindowChanged has
 * handled it, or the camera part is skipped as already loaded.
 */
#include "live/ColorPage.h"

#include <cstring>

#include "controls/MessageBoxDlg.h"
#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "core/MessageBus.h"
#include "corvane/IpcConfig.h"
#include "live/LiveColours.h"
#include "live/PtzLists.h"
#include "winui/GuiThread.h"
#include "winui/ScrollBar.h"

namespace {

// The position in this array is the level's index everywhere in the page: in kLevelCaptions,
// levelSliders_, levels_ and the labels 1596 to 1600.
constexpr int kLevelIds[5] = {CColorPage::kBrightness, CColorPage::kHue, CColorPage::kContrast,
                              CColorPage::kSaturation, CColorPage::kSharpness};
constexpr int kLevelCaptions[5] = {360, 363, 361, 362, 70};
// Slider i belongs to check box 2256 + i, so 1055 at index 2 goes with box 2258.
// OnSelectedWindowChanged relies on this pairing.
constexpr int kCameraSliderIds[4] = {1051, 1052, 1055, 1056};
// Shutter, mirror and scene, in the order of combos_ and of the item lists in OnInitDialog.
constexpr int kComboIds[3] = {2263, 2264, 2265};

// VideoEffect keeps brightness, hue, saturation, contrast, sharpness; the sliders go
// brightness, hue, contrast, saturation, sharpness.
void LevelsToEffect(const std::uint8_t* levels, VideoEffect& effect) {
    // Slider levels 10, 20, 30, 40, 50 are stored as 10, 20, 40, 30, 50.
    effect.levels[0] = levels[0];
    effect.levels[1] = levels[1];
    effect.levels[2] = levels[3];
    effect.levels[3] = levels[2];
    effect.levels[4] = levels[4];
}

// The same exchange of indexes 2 and 3 in the other direction. The two functions have to change
// together, or contrast and saturation trade places after a round trip.
void EffectToLevels(const VideoEffect& effect, std::uint8_t* levels) {
    levels[0] = effect.levels[0];
    levels[1] = effect.levels[1];
    levels[2] = effect.levels[3];
    levels[3] = effect.levels[2];
    levels[4] = effect.levels[4];
}

// A waited request to the live worker; the VideoEffect of its answer when one came.
bool SendEffect(const PtzContext& context, std::int32_t type, std::int32_t deviceId,
                VideoEffect& effect) {
    if (context.bus == nullptr) {
        return false;
    }
    BusMessage answer;
    // The effect serves as both request and result: it goes out with the channel filled in and is
    // overwritten only by a complete answer.
    if (!context.bus->SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, deviceId, type, &effect,
                                  static_cast<std::int32_t>(sizeof(effect)), answer)) {
        return false;
    }
    // An answer too short for a VideoEffect counts as a failure and leaves the effect as the
    // caller set it.
    const bool full = answer.DataLength() >= static_cast<std::int32_t>(sizeof(effect));
    if (full) {
        std::memcpy(&effect, answer.Data(), sizeof(effect));
    }
    // The answer is released whether or not it was long enough, and only after its bytes have been
    // copied out.
    context.bus->FreeMessage(answer);
    return full;
}

}  // namespace

// Maps each camera control to the item code sent for it. A check box and its slider have separate
// codes, for example 2258 with 0x100000 and 1055 with 0x200000.
const std::array<CameraImageControl, 11>& CameraImageControls() {
    static const std::array<CameraImageControl, 11> controls = {{
        {2256, 0x800},
        {1051, 0x1000},
        {2257, 0x10000},
        {1052, 0x20000},
        {2258, 0x100000},
        {1055, 0x200000},
        {2259, 0x400000},
        {1056, 0x10},
        {2263, 0x8000},
        {2264, 0x40000},
        {2265, 0x400},
    }};
    return controls;
}

// Gives 0 for a control that is not in the table. SetCameraItem passes the code on without testing
// it, so a new control needs its row in the table first.
std::uint32_t CameraImageCode(int controlId) {
    for (const CameraImageControl& control : CameraImageControls()) {
        if (control.id == controlId) {
            return control.code;
        }
    }
    return 0;
}

// Both groups of sliders arrive through the one WM_HSCROLL handler, which tells them apart by
// control id.
BEGIN_MESSAGE_MAP(CColorPage, CDialog)
ON_WM_CTLCOLOR()
ON_WM_PAINT()
ON_WM_HSCROLL()
ON_BN_CLICKED(CColorPage::kSave, &CColorPage::OnSave)
ON_BN_CLICKED(CColorPage::kDefault, &CColorPage::OnDefault)
ON_BN_CLICKED(2256, &CColorPage::OnNoiseReduction)
ON_BN_CLICKED(2257, &CColorPage::OnGain)
ON_BN_CLICKED(2258, &CColorPage::OnWideDynamicRange)
ON_BN_CLICKED(2259, &CColorPage::OnAutoIris)
ON_CBN_SELCHANGE(2263, &CColorPage::OnShutterChange)
ON_CBN_SELCHANGE(2264, &CColorPage::OnMirrorChange)
ON_CBN_SELCHANGE(2265, &CColorPage::OnSceneChange)
END_MESSAGE_MAP()

CColorPage::CColorPage(const PtzContext& context, CWnd* parent)
    : CDialog(IDD, parent), context_(context) {}

BOOL CColorPage::OnInitDialog() {
    CDialog::OnInitDialog();
    // Each control is attached to its member object before that object is used, since bitmaps,
    // ranges and items need an existing window.
    save_.SubclassDlgItem(kSave, this);
    save_.SetBitmaps(227, 0, 226, 0);
    save_.SetTooltipText(PtzText(297));
    default_.SubclassDlgItem(kDefault, this);
    default_.SetBitmaps(229, 0, 228, 0);
    default_.SetTooltipText(PtzText(370));
    for (CButtonST* button : {&save_, &default_}) {
        button->DrawTransparent();
        button->DrawBorder(FALSE);
    }
    for (int i = 0; i < 5; ++i) {
        levelSliders_[static_cast<std::size_t>(i)].SubclassDlgItem(static_cast<UINT>(kLevelIds[i]),
                                                                   this);
        // A level is a single byte in VideoEffect, so the slider covers exactly its range.
        levelSliders_[static_cast<std::size_t>(i)].SetRange(0, 255);
    }
    // Starting limits, in force until a camera reports its own in OnSelectedWindowChanged.
    const int cameraMaxima[4] = {255, 32, 255, 600};
    for (int i = 0; i < 4; ++i) {
        cameraSliders_[static_cast<std::size_t>(i)].SubclassDlgItem(
            static_cast<UINT>(kCameraSliderIds[i]), this);
        cameraSliders_[static_cast<std::size_t>(i)].SetRange(0, cameraMaxima[i]);
    }
    // Zero stands for no device, so the first window selected counts as a change.
    lastDevice_ = 0;
    tooltip_.Create(this);
    for (int i = 0; i < 5; ++i) {
        SetDlgItemText(1596 + i, PtzText(kLevelCaptions[i]));
        if (CWnd* label = GetDlgItem(1596 + i)) {
            tooltip_.AddTool(label, PtzText(kLevelCaptions[i]));
        }
    }
    tooltip_.Activate(TRUE);
    for (int id : {1053, 1048}) {
        if (CWnd* unused = GetDlgItem(id)) {
            unused->ShowWindow(SW_HIDE);
        }
    }
    // The position of an item is the value exchanged with the camera: choosing "1/500S" sends 2,
    // and a stored 2 selects it again. Reordering or inserting items would change what is sent.
    const std::vector<std::vector<const char*>> items = {
        {"自动", "1/1000S", "1/500S", "1/250S", "1/100S", "1/50S"},
        {"不镜像", "上下镜像", "左右镜像", "上下左右镜像"},
        {"户外", "室内", "走廊", "自动"}};
    for (int i = 0; i < 3; ++i) {
        CComboBox& combo = combos_[static_cast<std::size_t>(i)];
        combo.SubclassDlgItem(static_cast<UINT>(kComboIds[i]), this);
        for (const char* item : items[static_cast<std::size_t>(i)]) {
            combo.AddString(item);
        }
    }
    return TRUE;
}

BOOL CColorPage::PreTranslateMessage(MSG* msg) {
    // The tooltip control sees mouse messages only if they are relayed to it. Messages can come
    // before OnInitDialog has created it, hence the handle test.
    if (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST &&
        tooltip_.m_hWnd != nullptr) {
        tooltip_.RelayEvent(msg);
    }
    return CDialog::PreTranslateMessage(msg);
}

HBRUSH CColorPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (HBRUSH brush = LivePaneColour(dc, controlType)) {
        return brush;
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}

void CColorPage::OnPaint() {
    CPaintDC dc(this);
    PaintPtzPageBottom(this, dc);
}

std::array<std::uint8_t, 5> CColorPage::Levels() const {
    return levels_;
}

// True only when a window is selected and it is playing something; the level requests and the save
// depend on this.
bool CColorPage::SelectedStream(_display_port& port) const {
    return GetSelectedPort(port) && port.stream != 0;
}

// Walks the whole id range 2256 to 2265, including the ids between the check boxes and the combos,
// and passes over those without a window.
void CColorPage::ShowCameraControls(BOOL show) {
    for (int id : kCameraSliderIds) {
        if (CWnd* control = GetDlgItem(id)) {
            control->ShowWindow(show ? SW_SHOW : SW_HIDE);
        }
    }
    for (int id = 2256; id <= 2265; ++id) {
        if (CWnd* control = GetDlgItem(id)) {
            control->ShowWindow(show ? SW_SHOW : SW_HIDE);
        }
    }
}

// Keeps levels_ in step with the sliders, because OnHScroll restores from levels_ when a request
// is refused.
void CColorPage::SetSliders(const std::uint8_t* levels) {
    for (std::size_t i = 0; i < 5; ++i) {
        levels_[i] = levels[i];
        levelSliders_[i].SetPos(levels[i]);
    }
}

void CColorPage::OnSelectedWindowChanged(bool askCamera) {
    _display_port port{};
    if (!GetSelectedPort(port)) {
        return;
    }
    // An empty window clears the memory, so going back to the earlier channel loads it again.
    if (port.stream == 0) {
        lastChannel_ = -1;
        lastDevice_ = 0;
        return;
    }
    const auto device = static_cast<std::int32_t>(port.deviceId);
    // lastChannel_ is set by RefreshLevels and OnSave, not here. Until one of them has run for
    // this channel, a repeated call reads the camera again.
    if (port.channel == lastChannel_ && device == lastDevice_) {
        return;
    }
    lastDevice_ = device;
    lastKind_ = PtzDeviceKind(context_, device);
    const BOOL camera = lastKind_ == 1 ? TRUE : FALSE;
    // 1600 is the sharpness label, 1596 + 4; it appears and disappears with its slider.
    for (int id : {static_cast<int>(kSharpness), 1600}) {
        if (CWnd* control = GetDlgItem(id)) {
            control->ShowWindow(camera ? SW_SHOW : SW_HIDE);
        }
    }
    ShowCameraControls(camera);
    if (!camera) {
        return;
    }
    // Both blocks are read on a thread of their own with the window in the operator's hands;
    // given up, the controls keep what they show.
    struct Reads {
        std::array<std::uint8_t, corvane::kIpcImageRangeBytes> range{};
        int rangeRead = 0;
        std::array<std::uint8_t, corvane::kIpcImageBytes> image{};
        int imageRead = 0;
    };
    CDeviceManager* manager = context_.manager;
    Reads reads;
    // The lambda captures only copies of the manager pointer and the device id and fills a Reads
    // of its own, so the reading thread never writes to this function's locals.
    if (!askCamera || !AwaitDeviceCall<Reads>(
                          [manager, device] {
                              Reads done;
                              done.rangeRead = manager->GetIpcConfig(
                                  device, corvane::IPC_CFG_GET_IMAGE_RANGE, done.range.data(),
                                  static_cast<std::uint32_t>(done.range.size()));
                              done.imageRead = manager->GetIpcConfig(
                                  device, corvane::IPC_CFG_GET_IMAGE, done.image.data(),
                                  static_cast<std::uint32_t>(done.image.size()));
                              return done;
                          },
                          &reads)) {
        // Forgetting the device makes the next call for this window try again instead of returning
        // early.
        lastDevice_ = 0;
        return;
    }
    CameraImageRanges ranges;
    // The limits are set before the positions further down, so each position is placed on the
    // camera's own scale. If this read fails, the sliders keep their previous limits.
    if (reads.rangeRead > 0 && ParseImageRanges(reads.range.data(), reads.range.size(), ranges)) {
        cameraSliders_[0].SetRange(ranges.noiseMin, ranges.noiseMax);
        cameraSliders_[1].SetRange(ranges.gainMin, ranges.gainMax);
        cameraSliders_[2].SetRange(ranges.wideMin, ranges.wideMax);
        cameraSliders_[3].SetRange(ranges.irisMin, ranges.irisMax);
    }
    CameraImageSettings settings;
    // If the image block was not read, the default-constructed settings are what the controls
    // show.
    if (reads.imageRead > 0) {
        settings = ParseImageSettings(reads.image.data(), reads.image.size());
    }
    const std::uint32_t on[4] = {settings.noiseOn, settings.gainOn, settings.wideOn,
                                 settings.autoIris};
    const std::uint32_t level[4] = {settings.noiseLevel, settings.gainLevel, settings.wideLevel,
                                    settings.irisLevel};
    for (int i = 0; i < 4; ++i) {
        CheckDlgButton(2256 + i, on[i] != 0 ? BST_CHECKED : BST_UNCHECKED);
        // A slider can be moved only while its check box is on, the same rule that CheckBoxChanged
        // applies after a click.
        cameraSliders_[static_cast<std::size_t>(i)].EnableWindow(on[i] != 0 ? TRUE : FALSE);
        cameraSliders_[static_cast<std::size_t>(i)].SetPos(static_cast<int>(level[i]));
    }
    combos_[0].SetCurSel(static_cast<int>(settings.shutter));
    combos_[1].SetCurSel(static_cast<int>(settings.mirror));
    combos_[2].SetCurSel(static_cast<int>(settings.scene));
}

// Fetches the five levels of the selected channel and shows them. The request waits for the live
// worker, and the sliders are then touched only through RunOnGuiThread.
void CColorPage::RefreshLevels() {
    _display_port port{};
    if (!SelectedStream(port)) {
        return;
    }
    VideoEffect effect{};
    effect.channel = port.channel;
    const auto device = static_cast<std::int32_t>(port.deviceId);
    if (!SendEffect(context_, BUS_VIDEO_EFFECT_GET, device, effect)) {
        return;  // no levels were read: the sliders keep theirs
    }
    std::uint8_t levels[5];
    EffectToLevels(effect, levels);
    winui::RunOnGuiThread([&] {
        // Tested on the GUI thread, directly before the sliders are used, because the page may
        // have been cancelled during the wait.
        if (!cancelled_) {
            SetSliders(levels);
        }
    });
    // Reached only after a successful read, so a failed one does not mark the channel as loaded.
    lastChannel_ = port.channel;
    lastDevice_ = device;
}

void CColorPage::OnHScroll(UINT, UINT, CScrollBar* bar) {
    _display_port port{};
    // Windows passes no control when the message comes from a window's own scroll bar.
    if (bar == nullptr || !SelectedStream(port)) {
        return;
    }
    const int id = bar->GetDlgCtrlID();
    const auto device = static_cast<std::int32_t>(port.deviceId);
    if (PtzRequestsRefused()) {
        // Not sent: the level sliders show what the channel still has.
        for (std::size_t i = 0; i < 5; ++i) {
            if (kLevelIds[i] == id) {
                levelSliders_[i].SetPos(levels_[i]);
            }
        }
        return;
    }
    // VideoEffect carries the full set, so moving one level slider sends the positions of all
    // five. The return at the end of this branch keeps level sliders away from the camera sliders'
    // loop.
    for (int level : kLevelIds) {
        if (level != id) {
            continue;
        }
        std::uint8_t positions[5];
        for (std::size_t i = 0; i < 5; ++i) {
            positions[i] = static_cast<std::uint8_t>(levelSliders_[i].GetPos());
        }
        VideoEffect effect{};
        effect.channel = port.channel;
        LevelsToEffect(positions, effect);
        BeginWaitCursor();
        SendEffect(context_, BUS_VIDEO_EFFECT_SET, device, effect);
        EndWaitCursor();
        std::memcpy(levels_.data(), positions, 5);
        return;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (kCameraSliderIds[i] == id) {
            SetCameraItem(id, static_cast<std::uint32_t>(cameraSliders_[i].GetPos()), true);
        }
    }
}

// Sends one changed setting to the selected camera. The value is a slider position, a combo index,
// or 1 and 0 for a check box; the slider flag tells ImageItemBlock which kind it is, and box 2259
// gets a flag of its own.
void CColorPage::SetCameraItem(int controlId, std::uint32_t value, bool slider) {
    _display_port port{};
    if (!GetSelectedPort(port)) {
        return;
    }
    const auto block = ImageItemBlock(CameraImageCode(controlId), value, slider, controlId == 2259);
    // Waited for, so that the items reach the camera in the order they were set; its answer
    // is nobody's.
    CDeviceManager* manager = context_.manager;
    const auto device = static_cast<std::int32_t>(port.deviceId);
    // The block is captured by value, so the call works on its own copy.
    AwaitDeviceCall([manager, device, block] {
        manager->SetIpcConfig(device, corvane::IPC_CFG_SET_IMAGE_ITEM, block.data(),
                              static_cast<std::uint32_t>(block.size()));
    });
}

void CColorPage::CheckBoxChanged(int boxId, int sliderId) {
    const bool checked = IsDlgButtonChecked(boxId) == BST_CHECKED;
    if (PtzRequestsRefused()) {
        // The box has already flipped when this handler runs, so undoing the click means setting
        // the opposite of what it reads. A box that was off reads as checked here and goes back to
        // unchecked.
        CheckDlgButton(boxId, checked ? BST_UNCHECKED : BST_CHECKED);  // not sent
        return;
    }
    if (CWnd* slider = GetDlgItem(sliderId)) {
        slider->EnableWindow(checked ? TRUE : FALSE);
    }
    SetCameraItem(boxId, checked ? 1 : 0, false);
}

void CColorPage::ComboChanged(int comboId) {
    if (PtzRequestsRefused()) {
        return;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (kComboIds[i] == comboId) {
            // The index goes out as the value, which is why the item order in OnInitDialog
            // matters.
            SetCameraItem(comboId, static_cast<std::uint32_t>(combos_[i].GetCurSel()), false);
        }
    }
}

void CColorPage::OnNoiseReduction() {
    // This pair and the three below must match kCameraSliderIds, or a click would enable a
    // different slider than loading does.
    CheckBoxChanged(2256, 1051);
}
void CColorPage::OnGain() {
    CheckBoxChanged(2257, 1052);
}
void CColorPage::OnWideDynamicRange() {
    CheckBoxChanged(2258, 1055);
}
void CColorPage::OnAutoIris() {
    CheckBoxChanged(2259, 1056);
}
void CColorPage::OnShutterChange() {
    ComboChanged(2263);
}
void CColorPage::OnMirrorChange() {
    ComboChanged(2264);
}
void CColorPage::OnSceneChange() {
    ComboChanged(2265);
}

// Asks the live worker to store the levels as the sliders stand now, read from the controls and
// not from levels_. The request is posted without waiting for an answer, unlike the other level
// requests.
void CColorPage::OnSave() {
    _display_port port{};
    if (!SelectedStream(port)) {
        CMessageBoxDlg box(PtzText(714), PtzText(775), AfxGetMainWnd());
        box.DoModal();
        return;
    }
    std::uint8_t positions[5];
    for (std::size_t i = 0; i < 5; ++i) {
        positions[i] = static_cast<std::uint8_t>(levelSliders_[i].GetPos());
    }
    VideoEffect effect{};
    effect.channel = port.channel;
    LevelsToEffect(positions, effect);
    if (context_.bus != nullptr) {
        context_.bus->PostMessageRecord(
            MAILBOX_UI, MAILBOX_LIVE, 0, static_cast<std::int32_t>(port.deviceId),
            BUS_VIDEO_EFFECT_SAVE, &effect, static_cast<std::int32_t>(sizeof(effect)));
    }
    // The sliders now stand for this channel, so selecting it again does not trigger a reload.
    lastChannel_ = port.channel;
    lastDevice_ = static_cast<std::int32_t>(port.deviceId);
    context_.Log(LOG_OP_LIVE, PtzText(354).Str() + " " + PtzText(552).Str());
}

void CColorPage::OnDefault() {
    if (PtzRequestsRefused()) {
        return;
    }
    _display_port port{};
    if (!SelectedStream(port)) {
        CMessageBoxDlg box(PtzText(714), PtzText(775), AfxGetMainWnd());
        box.DoModal();
        return;
    }
    VideoEffect effect{};
    effect.channel = port.channel;
    // The answer to the default request carries the restored levels, so no separate read follows.
    // Without a complete answer the sliders and levels_ stay as they were.
    if (SendEffect(context_, BUS_VIDEO_EFFECT_DEFAULT, static_cast<std::int32_t>(port.deviceId),
                   effect)) {
        std::uint8_t levels[5];
        EffectToLevels(effect, levels);
        SetSliders(levels);
    }
    context_.Log(LOG_OP_LIVE, PtzText(370).Str() + " " + PtzText(552).Str());
}
