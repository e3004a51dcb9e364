#pragma once

// CIPCPTZAdvanceDlg: a dome camera's preset freeze and park action (8-byte parameter block),
// one of the frame's own pages. Query and save go through the frame's parameter messages.

#include <array>

#include "ipcpages/IpcPage.h"

class CIPCPTZAdvanceDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 735;
    using IpcPtzAdvanceBlock = std::array<std::uint8_t, ipcpages::kParamPtzAdvanceBytes>;
    static constexpr int kQueryButton = 1684;
    static constexpr int kSaveButton = 1656;
    CIPCPTZAdvanceDlg();

    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    void FillControls() override;
    void OnBtnQuery();
    void OnBtnSave();
    const IpcPtzAdvanceBlock& Block() const { return block_; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTypeChange();
    afx_msg void EnableParkControls();
    DECLARE_MESSAGE_MAP()

private:
    void FillNumbers(int type);

    IpcPtzAdvanceBlock block_{};
    CButtonST queryButton_;
    CButtonST saveButton_;
};
