/*
 * Declares the class through which callers work a list box window. Its members send LB_ messages,
 * so rows, selection and item data live in the window and not in this object.
 */
#pragma once

// CListBox: the list box ("ListBox") over QListWidget; LBS_NOTIFY boxes tell the parent of
// selection changes (LBN_SELCHANGE) and double clicks (LBN_DBLCLK).

#include "winui/CommCtrl.h"
#include "winui/String.h"
#include "winui/Wnd.h"

class CListBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetSel(int index) const;
    // An index of -1 selects or clears all rows.
    int SetSel(int index, BOOL select = TRUE);
    int GetSelCount() const;
    int AddString(LPCTSTR text);
    int InsertString(int index, LPCTSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int FindString(int startAfter, LPCTSTR text) const;
    int FindStringExact(int startAfter, LPCTSTR text) const;
    int SelectString(int startAfter, LPCTSTR text);
    // The buffer needs GetTextLen plus one bytes, for the terminating null.
    int GetText(int index, LPTSTR buffer) const;
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    int GetTopIndex() const;
    int SetTopIndex(int index);
};
