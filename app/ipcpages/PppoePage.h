#pragma once

// CIPCPppoeDlg: the camera's PPPoE account and its DDNS registration (the PPPoE and DDNS
// configuration blocks, held end to end), each group with its own save.

#include <array>
#include <string>

#include "ipcpages/IpcPage.h"

class CIPCPppoeDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 719;
    static constexpr std::size_t kBlocksBytes = ipcpages::kCfgPppoeBytes + ipcpages::kCfgDdnsBytes;
    using IpcPppoeDdnsBlocks = std::array<std::uint8_t, kBlocksBytes>;
    CIPCPppoeDlg();

    // The PPPoE block, then the DDNS block.
    void SetParamBlock(const std::uint8_t* blocks, std::size_t bytes) override;
    void FillControls() override;
    void OnBtnSave();
    void OnBtnSaveDdns();
    const IpcPppoeDdnsBlocks& Blocks() const { return blocks_; }
    // The registration state's text; empty for a value outside the table.
    static std::string StateText(std::uint32_t state);
    // The last account text the check accepted, shared by every page of the class.
    static std::string& LastAcceptedAccount();

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnPppoeClicked();
    afx_msg void OnDdnsClicked();
    afx_msg void OnProviderChanged();
    afx_msg void OnAccountChanged();
    afx_msg void OnPasswordChanged();
    DECLARE_MESSAGE_MAP()

private:
    void EnablePppoe(bool on);
    void EnableDdns(bool on);
    void ShowSuffix();

    IpcPppoeDdnsBlocks blocks_{};
    CButtonST queryButton_;
    CButtonST saveButton_;
    CButtonST saveDdnsButton_;
    bool checking_ = false;
};
