#pragma once

// The live toolbar under the video area: the split buttons (1 to 64 windows), the page label,
// close all, record all, snapshot of the selected window, and a talk button kept hidden.

#include <cstdint>
#include <string>
#include <vector>

#include "controls/ButtonST.h"
#include "core/BusTypes.h"
#include "tessel/DisplayPort.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"

class CLiveDlg : public CDialog {
public:
    explicit CLiveDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 230;
    static constexpr UINT kCloseAllId = 1052;
    static constexpr UINT kRecordAllId = 1053;
    static constexpr UINT kSnapshotId = 1059;
    static constexpr UINT kTalkId = 1060;
    static constexpr UINT kSpareId = 1061;
    static constexpr UINT kPageLabelId = 1642;

    // The split code of a split button, 0 for another id.
    static std::uint32_t SplitCodeOf(UINT buttonId);
    // One record item per window of `ports` that shows a stream, in window order: its device,
    // channel, channel key and device name with the record folder and pack length.
    static std::vector<LiveRecordItem> RecordItems(const _display_port* ports, int count,
                                                   const std::string& recordFolder,
                                                   std::uint32_t packSeconds);

    std::uint32_t GetSplitMode() const { return splitMode_; }
    int LayoutButtons(std::int32_t extraWidth, std::int32_t extraHeight);
    void UpdatePageLabel(_display_port first);
    // Stops the local recording of every shown window when something records; else starts
    // it for every shown window.
    void ToggleRecordAll();

    bool Talking() const { return talking_; }
    // The tooltip of the record-all button.
    std::string RecordAllTooltip() const { return recordTooltip_; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnSplitButton(UINT id);
    afx_msg void OnBtnCloseAll();
    afx_msg void OnBtnRecordAll();
    afx_msg void OnBtnSnapshot();
    afx_msg void OnBtnTalk();
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

private:
    void SetRecordTooltip(int textId);

    CBrush brush_;
    std::uint32_t splitMode_ = 0x20000;
    bool talking_ = false;
    CButtonST buttons_[16];
    std::string recordTooltip_;
};
