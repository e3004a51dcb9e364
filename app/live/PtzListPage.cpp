/*
 * Gives the list pages their common look and the steps by which a refresh thread updates them. A
 * refresh first asks TakeSelectedChannel whether there is a new channel to load, then passes its
 * control changes to Apply, which runs them on the GUI thread. The channel, the device and the
 * cancel flag are atomics because both threads use them.
 */
#include "live/PtzListPage.h"

#include "live/LiveColours.h"
#include "live/PtzLists.h"
#include "winui/GuiThread.h"
#include "winui/User32.h"

BEGIN_MESSAGE_MAP(CPtzListPage, CDialog)
ON_WM_CTLCOLOR()
ON_WM_PAINT()
END_MESSAGE_MAP()

CPtzListPage::CPtzListPage(UINT templateId, const PtzContext& context, CWnd* parent)
    : CDialog(templateId, parent), context_(context) {}

BOOL CPtzListPage::PreTranslateMessage(MSG* msg) {
    // A dialog would otherwise turn these keys into its OK and Cancel commands.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

HBRUSH CPtzListPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (HBRUSH brush = LivePaneColour(dc, controlType)) {
        return brush;
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}

void CPtzListPage::OnPaint() {
    CPaintDC dc(this);
    PaintPtzPageBottom(this, dc);
}

void CPtzListPage::SetUpButtons(CButtonST* buttons, const PtzButtonLook* looks, int count) {
    for (int i = 0; i < count; ++i) {
        buttons[i].SubclassDlgItem(static_cast<UINT>(looks[i].id), this);
        buttons[i].SetBitmaps(looks[i].hot, looks[i].key, looks[i].normal, looks[i].key);
        buttons[i].DrawTransparent();
        buttons[i].DrawBorder(FALSE);
        buttons[i].SetTooltipText(PtzText(looks[i].tip));
    }
}

void CPtzListPage::Apply(const std::function<void()>& change) {
    winui::RunOnGuiThread([&] {
        // The flag is tested on the GUI thread just before the change, so a cancel made there
        // while the change was queued still stops it.
        if (!cancelled_) {
            change();
        }
    });
}

bool CPtzListPage::TakeSelectedChannel(_display_port& port, const std::function<void()>& clear) {
    if (!GetSelectedPort(port)) {
        return false;
    }
    if (port.stream == 0) {
        // Forgetting the channel makes the same one load again when its stream returns.
        lastChannel_ = -1;
        lastDevice_ = 0;
        Apply(clear);
        return false;
    }
    const auto device = static_cast<std::int32_t>(port.deviceId);
    // Channel numbers repeat between devices, so both values must match.
    if (port.channel == lastChannel_ && device == lastDevice_) {
        return false;
    }
    lastChannel_ = port.channel;
    lastDevice_ = device;
    return true;
}
