#pragma once

// An owner-drawn tab control holding up to 16 child dialogs, one a tab, that shows the dialog
// of the tab the user presses. Pages are added, then Show creates them once.

#include "winui/TabCtrl.h"

class CDialog;

class CTabSheet : public CTabCtrl {
public:
    static constexpr int kMaxPages = 16;
    static constexpr COLORREF kTabColour = RGB(185, 185, 185);
    static constexpr COLORREF kBackground = RGB(33, 33, 41);

    CTabSheet() = default;
    ~CTabSheet() override = default;

    // Keeps the page (the title is the caller's text, kept until Show); 0 when 16 pages are
    // held already, else 1.
    int AddPage(LPCTSTR title, CDialog* page, UINT dialogId);
    // Creates the pages as modeless children and their tabs, shows the first page and places
    // them all under the tabs. Once, after the pages were added.
    void Show();

    int GetPageCount() const { return pageCount_; }
    int GetCurrentPage() const { return currentPage_; }

    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

protected:
    void PreSubclassWindow() override;

    afx_msg int OnCreate(LPCREATESTRUCT createStruct);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);

    DECLARE_MESSAGE_MAP()

private:
    LPCTSTR titles_[kMaxPages] = {};
    UINT dialogIds_[kMaxPages] = {};
    CDialog* pages_[kMaxPages] = {};
    int pageCount_ = 0;
    int currentPage_ = 0;
};

// The tab styles the skinned tab controls drop (scroll-opposite, bottom, multi-select, flat
// buttons) for fixed owner-drawn tabs.
void MakeTabsOwnerDrawn(CTabCtrl& tabs);
// An owner-drawn tab: filled with `fill`, its caption at (5, 5) in the DC's text colour.
void DrawTabItem(CTabCtrl& tabs, const DRAWITEMSTRUCT& drawItem, COLORREF fill);
