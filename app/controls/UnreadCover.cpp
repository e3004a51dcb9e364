/*
 * Swaps a page's visible controls for one line of text and back. Cover records the handle of each
 * control it hides, and Lift shows those handles again and forgets the page.
 */
#include "controls/UnreadCover.h"

#include "winui/User32.h"

void CUnreadCover::Cover(CWnd& page, const std::string& text) {
    if (page.m_hWnd == nullptr) {
        return;
    }
    // The list serves one page at a time, so the earlier page is restored first.
    if (page_ != nullptr && page_ != &page) {
        Lift();
    }
    page_ = &page;
    for (CWnd* child = page.GetWindow(GW_CHILD); child != nullptr;
         child = child->GetNextWindow(GW_HWNDNEXT)) {
        // Controls hidden already are not recorded, so Lift leaves them hidden and a repeated
        // Cover adds no duplicates.
        if (child->m_hWnd == text_.m_hWnd || (child->GetStyle() & WS_VISIBLE) == 0) {
            continue;
        }
        child->ShowWindow(SW_HIDE);
        hidden_.push_back(child->m_hWnd);
    }
    CRect client;
    page.GetClientRect(&client);
    // A client 300 high puts the line at 100 to 124.
    const CRect line(client.left, client.top + client.Height() / 3, client.right,
                     client.top + client.Height() / 3 + 24);
    if (text_.m_hWnd == nullptr) {
        text_.Create(text.c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER, line, &page, kTextId);
    } else {
        text_.SetWindowText(text.c_str());
        text_.MoveWindow(line.left, line.top, line.Width(), line.Height());
        text_.ShowWindow(SW_SHOW);
    }
    if (CFont* font = page.GetFont(); font != nullptr) {
        text_.SetFont(font);
    }
}

void CUnreadCover::Lift() {
    if (page_ == nullptr) {
        return;
    }
    if (text_.m_hWnd != nullptr) {
        text_.ShowWindow(SW_HIDE);
    }
    for (HWND hwnd : hidden_) {
        // A control may have been destroyed while covered.
        if (::IsWindow(hwnd)) {
            ::ShowWindow(hwnd, SW_SHOW);
        }
    }
    hidden_.clear();
    page_ = nullptr;
}
