#pragma once

// The upgrade tools page.

#include <cstdint>

#include "winui/Dialog.h"

class CToolsManageDlg : public CDialog {
public:
    explicit CToolsManageDlg(CWnd* parent = nullptr);
    static constexpr UINT IDD = 744;

    // Reads the page's rectangle; the page keeps its layout.
    void ResizePage(std::int32_t extraWidth, std::int32_t extraHeight);

protected:
    void OnOK() override {}
    void OnCancel() override {}
};
