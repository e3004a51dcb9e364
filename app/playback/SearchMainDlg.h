#pragma once

// The playback bar under the video area.

#include <cstdint>

#include "tessel/DisplayPort.h"
#include "winui/Dialog.h"

class CSearchMainDlg : public CDialog {
public:
    explicit CSearchMainDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 269;
    static constexpr UINT kStopId = 1071;

    void LayoutControls(std::int32_t extraWidth, std::int32_t extraHeight);
    std::uint32_t GetSplitMode() const { return splitMode_; }
    void SetSplitMode(std::uint32_t code) { splitMode_ = code; }
    void ResetSpeed();
    void EnableSpeedControls(int enable);
    void UpdatePageLabel(_display_port first);
    // 1 when the playback was started from the event list, 0 from the file list.
    int m_bEventPlayback = 0;

protected:
    afx_msg void OnStop();
    DECLARE_MESSAGE_MAP()
    void OnOK() override {}
    void OnCancel() override {}

private:
    std::uint32_t splitMode_ = 0x20000;
};
