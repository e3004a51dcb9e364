/*
 * Declares the About dialog, built on template 100, with translated texts.
 */
#pragma once

// The About box.

#include "winui/Dialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(IDD) {}
    static constexpr UINT IDD = 100;

protected:
    BOOL OnInitDialog() override;
};
