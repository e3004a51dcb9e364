/*
 * Declares dialogs that share one pattern: a base holds the behaviour, and each page adds its
 * template id, controls and message map. In the query pages a record arrives either from the host
 * through SetParamBlock, which only stores it, or from OnBtnQuery, which stores it and also calls
 * FillControls. A host that uses SetParamBlock on an open page must therefore call FillControls
 * itself.
 */
#pragma once

// The frame's small camera pages: versions, running state and device names with their
// queries, the restart and default-settings commands (each asked first), and three panel
// pages that have a layout only.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "ipcpages/IpcPage.h"
#include "ipcpages/IpcRecords.h"

// A page showing one record the frame queries with the record and a flag behind it.
template <std::size_t N>
class CIpcQueryPage : public CIpcPage {
public:
    // query is the message sent to the frame; the two buttons are given as control ids, not as
    // button objects.
    CIpcQueryPage(UINT templateId, UINT query, int queryButton, int saveButton = 0)
        : CIpcPage(templateId, IpcLook::Grey),
          query_(query),
          queryButton_(queryButton),
          saveButton_(saveButton) {}
    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override {
        // A block shorter than N leaves zeros at the end, a longer one is cut, so FillControls can
        // read all N bytes in either case.
        record_.fill(0);
        std::memcpy(record_.data(), block, std::min(bytes, N));
    }
    const std::array<std::uint8_t, N>& Record() const { return record_; }
    void OnBtnQuery();

protected:
    // Protected so that each page's FillControls can decode it by its own offsets.
    std::array<std::uint8_t, N> record_{};
    const UINT query_;
    const int queryButton_;
    const int saveButton_;  // 0: none
};

class CIPCVersionInfoDlg : public CIpcQueryPage<ipcpages::kVersionInfoBytes> {
public:
    static constexpr UINT IDD = 718;
    CIPCVersionInfoDlg();
    void FillControls() override;

protected:
    BOOL OnInitDialog() override;
    // The template has no message map of its own, so each query page maps its button to the
    // inherited OnBtnQuery.
    DECLARE_MESSAGE_MAP()

private:
    CButtonST checkButton_;
};

class CIPCDevRunStateDlg : public CIpcQueryPage<ipcpages::kRunStateBytes> {
public:
    static constexpr UINT IDD = 717;
    CIPCDevRunStateDlg();
    void FillControls() override;

protected:
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    CButtonST checkButton_;
};

class CIPCDevInfoDlg : public CIpcQueryPage<ipcpages::kParamDeviceInfoBytes> {
public:
    static constexpr UINT IDD = 713;
    CIPCDevInfoDlg();
    void FillControls() override;
    void OnBtnSave();

protected:
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    CButtonST checkButton_;
    // The button object; the inherited saveButton_ is the control id of the same button.
    CButtonST saveButtonLook_;
};

class CIPC_RestartDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 715;
    CIPC_RestartDlg();
    // Empty because the page has fixed labels and no values to show.
    void FillControls() override {}
    void OnBtnRestart();

protected:
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    CButtonST restartButton_;
};

class CDefaultSettingDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 714;
    CDefaultSettingDlg();
    void FillControls() override {}
    void OnBtnRestore();
    void OnBtnFactory();

protected:
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    CButtonST restoreButton_;
    CButtonST factoryButton_;
};

// Panel pages no tab shows: their look and font only.
class CIpcLayoutPage : public CIpcPage {
public:
    // Uses the dark look, unlike the grey query and command pages.
    explicit CIpcLayoutPage(UINT templateId) : CIpcPage(templateId, IpcLook::Dark) {}
    void FillControls() override {}

protected:
    BOOL OnInitDialog() override;
};
// This and the two classes below differ only in their template id.
class CIPCLocalCfgDlg : public CIpcLayoutPage {
public:
    static constexpr UINT IDD = 761;
    CIPCLocalCfgDlg() : CIpcLayoutPage(IDD) {}
};
class CIPCAlarmInfoDlg : public CIpcLayoutPage {
public:
    static constexpr UINT IDD = 762;
    CIPCAlarmInfoDlg() : CIpcLayoutPage(IDD) {}
};
class CIPCCenterPlatformDlg : public CIpcLayoutPage {
public:
    static constexpr UINT IDD = 764;
    CIPCCenterPlatformDlg() : CIpcLayoutPage(IDD) {}
};
