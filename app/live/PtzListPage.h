#pragma once

// What the preset and patrol pages of the PTZ sheet share: their list, the image buttons, the
// colours and bottom band of the sheet's pages, Enter and Esc kept from the sheet, and the
// refresh thread's hand-over of its results to the UI thread.

#include <atomic>
#include <cstdint>
#include <functional>

#include "controls/ButtonST.h"
#include "controls/MyLsitCtrl.h"
#include "live/PtzContext.h"
#include "winui/Dialog.h"

struct PtzButtonLook {
    int id;
    UINT hot;
    UINT normal;
    COLORREF key;
    int tip;
};

class CPtzListPage : public CDialog {
public:
    CPtzListPage(UINT templateId, const PtzContext& context, CWnd* parent);

    // Refreshes in flight leave the controls alone from now on.
    void CancelRefresh() { cancelled_ = true; }
    CMyLsitCtrl& List() { return list_; }

protected:
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    DECLARE_MESSAGE_MAP()

protected:
    // Transparent, borderless image buttons with their tooltips.
    void SetUpButtons(CButtonST* buttons, const PtzButtonLook* looks, int count);
    // Runs `change` on the UI thread unless the refresh was cancelled; waits for it.
    void Apply(const std::function<void()>& change);
    // The selected window's port when its channel is not the one the page holds, which it then
    // holds. A window without a stream empties the page (`clear`, through Apply) and gives
    // false, as do no window and the same channel.
    bool TakeSelectedChannel(_display_port& port, const std::function<void()>& clear);

    PtzContext context_;
    CMyLsitCtrl list_;
    // The channel whose contents the page holds; the refresh thread reads and writes them.
    std::atomic<std::int32_t> lastChannel_{-1};
    std::atomic<std::int32_t> lastDevice_{0};
    std::atomic<bool> cancelled_{false};
};
