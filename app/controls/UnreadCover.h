#pragma once

// CUnreadCover: what a configuration page shows while its blocks were not read from the
// device. Its controls are hidden, so that nothing on it passes for the device's settings
// and none of its buttons writes, and one line of text says why; Lift shows again exactly
// the controls it hid.

#include <string>
#include <vector>

#include "winui/Static.h"

class CUnreadCover {
public:
    // The control id of the text.
    static constexpr UINT kTextId = 0x7F3E;

    void Cover(CWnd& page, const std::string& text);
    void Lift();
    bool Covered() const { return page_ != nullptr; }

private:
    CWnd* page_ = nullptr;
    std::vector<HWND> hidden_;
    CStatic text_;
};
