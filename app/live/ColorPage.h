#pragma once

// The image page of the PTZ sheet: the five image levels of the selected window's channel,
// applied as a slider moves, kept by Save and reset by Default through the live worker; for an
// IP camera also the camera's own image options, set one at a time through the device manager.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "controls/ButtonST.h"
#include "controls/MySliderCtrl.h"
#include "live/PtzBlocks.h"
#include "live/PtzContext.h"
#include "winui/ComboBox.h"
#include "winui/Dialog.h"
#include "winui/ToolTipCtrl.h"

// The camera image setting of a control of the page and whether a level slider sends it.
struct CameraImageControl {
    int id;
    std::uint32_t code;
};
const std::array<CameraImageControl, 11>& CameraImageControls();
std::uint32_t CameraImageCode(int controlId);  // 0 for another control

class CColorPage : public CDialog {
public:
    static constexpr UINT IDD = 213;
    enum : int {
        kBrightness = 1044,
        kHue = 1045,
        kContrast = 1046,
        kSaturation = 1047,
        kSharpness = 1050,
        kSave = 1049,
        kDefault = 1054,
    };

    explicit CColorPage(const PtzContext& context, CWnd* parent = nullptr);

    // The selected window changed; a camera's options are read unless `askCamera` is false
    // (the camera did not answer the sheet: they are read on the next change).
    void OnSelectedWindowChanged(bool askCamera = true);
    // On the sheet's refresh thread: asks the live worker for the levels and sets the sliders
    // on the UI thread.
    void RefreshLevels();
    void CancelRefresh() { cancelled_ = true; }

    // Brightness, hue, contrast, saturation, sharpness.
    std::array<std::uint8_t, 5> Levels() const;

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnSave();
    afx_msg void OnDefault();
    afx_msg void OnNoiseReduction();
    afx_msg void OnGain();
    afx_msg void OnWideDynamicRange();
    afx_msg void OnAutoIris();
    afx_msg void OnShutterChange();
    afx_msg void OnMirrorChange();
    afx_msg void OnSceneChange();
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    void ShowCameraControls(BOOL show);
    void SetSliders(const std::uint8_t* levels);
    void CheckBoxChanged(int boxId, int sliderId);
    void ComboChanged(int comboId);
    void SetCameraItem(int controlId, std::uint32_t value, bool slider);
    bool SelectedStream(_display_port& port) const;

    PtzContext context_;
    CButtonST save_;
    CButtonST default_;
    CButtonST unused_;
    std::array<CMySliderCtrl, 5> levelSliders_;
    std::array<CMySliderCtrl, 4> cameraSliders_;
    std::array<CComboBox, 3> combos_;
    CToolTipCtrl tooltip_;
    std::atomic<std::int32_t> lastChannel_{-1};
    std::atomic<std::int32_t> lastDevice_{0};
    std::atomic<bool> cancelled_{false};
    int lastKind_ = 0;
    std::array<std::uint8_t, 5> levels_{};  // UI thread only
};
