#pragma once

// The PTZ control pad, the first page of the PTZ sheet: directions, zoom, focus and iris while a
// button is held, the speed slider, saving a preset, and the camera's motion programmes
// (pattern, saving pattern and auto scan on recorders, track record and run on domes). Every
// command is one request to the PTZ worker, waited for on the UI thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controls/ButtonST.h"
#include "controls/MySliderCtrl.h"
#include "live/PtzContext.h"
#include "winui/ComboBox.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"

// One image button of the pad and the codes its press and release send.
struct PtzPadButton {
    int id;
    UINT hotBitmap;
    UINT normalBitmap;
    int tooltip;  // UI string, 0 for none
    std::optional<std::int32_t> press;
    std::optional<std::int32_t> release;
};
const std::vector<PtzPadButton>& PtzPadButtons();
const PtzPadButton* FindPtzPadButton(int id);

// The pad's three motion programmes and what a press of one of their buttons does.
enum class PtzMode { Pattern, AutoScan, SavingPattern };
struct PtzModes {
    bool pattern = false;
    bool autoScan = false;
    bool savingPattern = false;
    bool& Of(PtzMode mode);
    bool Of(PtzMode mode) const;
};
// One command of a mode press: when the device accepts `code`, `mode` becomes `on`.
struct PtzModeStep {
    std::int32_t code;
    PtzMode mode;
    bool on;
};
// The commands, in order, of a press of `pressed`'s button: its stop when it runs, else the
// stops of the other running programmes and then its start.
std::vector<PtzModeStep> PtzModeSteps(const PtzModes& modes, PtzMode pressed);
// The programme whose caption a direction press or a move to a preset takes back: the first
// running of auto scan, saving pattern and pattern; none when none runs.
std::optional<PtzMode> PtzModeToReset(const PtzModes& modes);

// The preset items of the pad's combo and of a camera's preset list: 256 for a dome, else 128.
int PtzPresetCount(bool dome);
std::string PtzPresetItemName(int number);  // "Preset001" for 1

class CPTZPage : public CDialog {
public:
    static constexpr UINT IDD = 156;
    enum : int {
        kSpeedSlider = 1034,
        kPresetCombo = 1508,
        kTrackRecordCombo = 1510,
        kTrackRunCombo = 1512,
        kPatternButton = 1035,
        kAutoScanButton = 1036,
        kSavingPatternButton = 1041,
        kSavePresetButton = 1673,
        kTrackRecordButton = 1674,
        kTrackRunButton = 1675,
    };
    // Sends a release that came during a device wait once the wait has ended.
    static constexpr UINT_PTR kPendingReleaseTimer = 1;

    explicit CPTZPage(const PtzContext& context, CWnd* parent = nullptr);
    ~CPTZPage() override;

    // The selected window changed; `dome` is whether its camera is a dome, nothing when its
    // model could not be asked (the page then asks again on the next change).
    void OnSelectedWindowChanged(std::optional<bool> dome);
    void ResetActiveMode();
    // 1 when the device accepted the command, else 0.
    BOOL SendPtzCommand(std::int32_t code);

    const PtzModes& Modes() const { return modes_; }
    static bool IsTrackRecording();

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg LRESULT OnButtonPressed(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnButtonReleased(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnPattern();
    afx_msg void OnAutoScan();
    afx_msg void OnSavingPattern();
    afx_msg void OnSavePreset();
    afx_msg void OnTrackRecord();
    afx_msg void OnTrackRun();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    bool RequireRight();
    void PressMode(PtzMode mode);
    void SetModeCaption(PtzMode mode, bool running);
    void FillPresetCombo(bool dome);
    void ShowTrackRows(BOOL show);
    void PlaceModeButtons();

    PtzContext context_;
    std::array<CButtonST, 21> buttons_;
    CMySliderCtrl speed_;
    CComboBox presets_;
    CComboBox trackRecord_;
    CComboBox trackRun_;
    CBrush background_;
    PtzModes modes_;
    bool trackOverride_ = false;
    std::int32_t trackNumber_ = 0;
    std::optional<std::int32_t> pendingRelease_;  // the stop of a release during a wait
    std::int32_t lastDevice_ = 0;
    std::int32_t lastChannel_ = -1;
};
