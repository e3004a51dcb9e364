#pragma once

// CToolTipCtrl: tips for tools (windows or rectangles of a window) shown after the pointer rests
// on a tool. The owner relays its mouse messages (RelayEvent) as on Win32.

#include "winui/CommCtrl.h"
#include "winui/String.h"
#include "winui/Wnd.h"

#include <memory>

class CToolTipCtrl : public CWnd {
public:
    CToolTipCtrl();
    ~CToolTipCtrl() override;

    BOOL Create(CWnd* parent, DWORD style = 0);
    BOOL AddTool(CWnd* window, LPCTSTR text = LPSTR_TEXTCALLBACK, LPCRECT toolRect = nullptr,
                 UINT_PTR toolId = 0);
    void DelTool(CWnd* window, UINT_PTR toolId = 0);
    void UpdateTipText(LPCTSTR text, CWnd* window, UINT_PTR toolId = 0);
    void GetText(CString& text, CWnd* window, UINT_PTR toolId = 0) const;
    int GetToolCount() const;
    void SetToolRect(CWnd* window, UINT_PTR toolId, LPCRECT rect);
    void Activate(BOOL activate);
    void RelayEvent(LPMSG message);
    int SetMaxTipWidth(int width);
    void SetTipTextColor(COLORREF colour);
    void SetTipBkColor(COLORREF colour);
    COLORREF GetTipTextColor() const;
    COLORREF GetTipBkColor() const;
    void SetDelayTime(UINT delayMs);
    void SetDelayTime(DWORD kind, int delayMs);
    int GetDelayTime(DWORD kind) const;
    void Pop();
    // Shows the tip now (the tool under the pointer, else the first), as TTM_POPUP.
    void Popup();
    // The text shown now, empty when no tip shows (for tests).
    CString GetShownText() const;

private:
    struct Data;
    std::unique_ptr<Data> data_;
};
