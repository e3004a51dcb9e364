/*
 * Draws and drives one wall window: it hosts a cell control, bounds moving and sizing, and
 * switches or stops the decoder output it stands for. SetOutput supplies the decoder handle and
 * output number that SwitchSource and OnStopDecode send, so it has to run before either of them.
 * Both requests go through AwaitDeviceCall with their record held in a shared_ptr, and a failed
 * request ends in a message box. Clicks are passed up to the parent canvas before this window
 * marks itself selected, and a close is posted up with the window's index. OnNcPaint paints the
 * frame, title and selection marks by hand from selected_.
 */
#include "tvwall/TvWallDlg.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "core/AutoLogin.h"
#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "corvane/CorvaneDecoder.h"
#include "net/Address.h"
#include "tvwall/TvWallMessages.h"
#include "winui/MessageBox.h"
#include "winui/ScrollBar.h"

BEGIN_MESSAGE_MAP(CTvWallDlg, CDialog)
ON_MESSAGE(WM_TVWALL_STOP, &CTvWallDlg::OnStopDecode)
ON_MESSAGE(WM_TVWALL_SELECT, &CTvWallDlg::OnSelectMessage)
ON_MESSAGE(WM_TVWALL_CLOSED, &CTvWallDlg::OnClosedMessage)
ON_WM_GETMINMAXINFO()
ON_WM_MOVING()
ON_WM_SIZE()
ON_WM_NCPAINT()
ON_WM_PAINT()
ON_WM_NCLBUTTONDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CTvWallDlg::CTvWallDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CTvWallDlg::~CTvWallDlg() = default;

BOOL CTvWallDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(kBrushColour);
    // This size is the base OnSize scales from. The cell control is created to fill it, so the two
    // must start out equal.
    GetClientRect(&lastClient_);
    cells_.Create(lastClient_, this, kCellControlId);
    selected_ = FALSE;
    return TRUE;
}

void CTvWallDlg::SetOutput(long decoderHandle, int output) {
    decoderHandle_ = decoderHandle;
    output_ = output;
}

// Deselecting also drops the cell selection, while selecting leaves the cells as they are.
// SWP_FRAMECHANGED makes the system recalculate the frame without moving or resizing the window;
// the direct OnNcPaint then shows or removes the marks at once.
void CTvWallDlg::SetSelected(BOOL selected) {
    selected_ = selected;
    if (!selected) {
        cells_.ClearSelection();
    }
    SetWindowPos(nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    OnNcPaint();
}

// An unknown channel key or a channel whose device is missing ends the call quietly and leaves the
// cell as it was. From the address check on, a failure shows the message box and blanks the cell
// under the point.
void CTvWallDlg::SwitchSource(CPoint screen, const CString& name, std::int32_t key) {
    auto& manager = GetDeviceManager();
    ChannelRecord channel{};
    if (!manager.GetChannelRecord(key, channel)) {
        return;
    }
    DeviceRecord device{};
    if (!manager.GetDeviceRecord(channel.deviceId, device)) {
        return;
    }
    CORVANE::__tvwall_switch_t record{};
    // A host name is resolved as the auto-login does; one that does not resolve is refused
    // here rather than sent as 255.255.255.255.
    std::string host(device.host, strnlen(device.host, sizeof(device.host)));
    std::string address;
    const auto parsed = ResolveDeviceAddress(host.c_str(), address)
                            ? net::ParseIpv4(address)
                            : std::optional<std::uint32_t>{};
    if (!parsed) {
        AfxMessageBox("引流失败");
        cells_.ShowSourceAt(screen, CString());
        return;
    }
    record.sourceAddress = net::InetAddr(address.c_str());
    record.sourcePort = device.port;
    // The number sent is one higher than the registry's: a stored channelNumber of 0 goes out as
    // 1.
    record.sourceChannel = static_cast<std::uint32_t>(channel.channelNumber + 1);
    record.channelCount = device.channelCount;
    record.window = static_cast<std::uint8_t>(output_);
    record.kind = 4;
    record.output = output_;
    // The lengths are those of the record's fields, so the registry's user and password fields
    // must be at least as large.
    std::memcpy(record.user, device.user, sizeof(record.user));
    std::memcpy(record.password, device.password, sizeof(record.password));
    // The decoder is asked on a thread of its own; the window stays usable meanwhile.
    auto sent = std::make_shared<CORVANE::__tvwall_switch_t>(record);
    // Cleared only after the copy into `sent`, which is what the decoder call reads; clearing it
    // earlier would send an empty password. The worker clears its own copy after the call.
    std::memset(record.password, 0, sizeof(record.password));
    // The handle is copied so that the worker's lambda holds everything it needs and touches
    // neither this window nor this stack frame.
    const long decoder = decoderHandle_;
    int result = -1;
    if (!AwaitDeviceCall<int>(
            [decoder, sent] {
                const int outcome = CORVANE::CORVANE_Switch_Decode(decoder, sent.get());
                std::memset(sent->password, 0, sizeof(sent->password));
                return outcome;
            },
            &result)) {
        // A wait that did not deliver an answer counts as a failure, whatever is in result.
        result = -1;
    }
    // Zero means success here, the reverse of CORVANE_Stop_Decode in OnStopDecode, where non-zero
    // does.
    if (result == 0) {
        cells_.ShowSourceAt(screen, name);
    } else {
        AfxMessageBox("引流失败");
        cells_.ShowSourceAt(screen, CString());
    }
}

// The record needs just the window number; make_shared leaves its other fields zero. On success
// the name in cell (0, 0) is cleared, on failure it stays because the output may still be showing
// the source.
LRESULT CTvWallDlg::OnStopDecode(WPARAM, LPARAM) {
    auto record = std::make_shared<CORVANE::__tvwall_switch_t>();
    record->window = static_cast<std::uint8_t>(output_);
    const long decoder = decoderHandle_;
    int stopped = 0;
    if (AwaitDeviceCall<int>(
            [decoder, record] { return CORVANE::CORVANE_Stop_Decode(decoder, record.get()); },
            &stopped) &&
        stopped != 0) {
        cells_.SetCellText(0, 0, CString());
        cells_.Invalidate();
    } else {
        AfxMessageBox("停止失败");
    }
    return 0;
}

// Does what SetSelected(TRUE) does without going through the public setter; the cell selection is
// left to the caller.
void CTvWallDlg::MarkSelectedByClick() {
    selected_ = TRUE;
    SetWindowPos(nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    OnNcPaint();
}

LRESULT CTvWallDlg::OnSelectMessage(WPARAM, LPARAM) {
    // Sent, not posted, so the canvas has finished handling the click before this window marks
    // itself. In the other order, a canvas that clears selections on a click would undo the mark.
    if (CWnd* canvas = GetParent()) {
        canvas->SendMessage(WM_LBUTTONDOWN, 2, 0);
    }
    MarkSelectedByClick();
    return 0;
}

LRESULT CTvWallDlg::OnClosedMessage(WPARAM, LPARAM) {
    if (CWnd* canvas = GetParent()) {
        // Posted so that this handler has returned before the canvas acts on the index, which
        // matters if the canvas then destroys this window.
        canvas->PostMessage(WM_TVWALL_CLOSED, static_cast<WPARAM>(index_), 0);
    }
    return 0;
}

void CTvWallDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
    info->ptMinTrackSize = POINT{kMinTrack, kMinTrack};
    info->ptMaxTrackSize = POINT{kMaxTrack, kMaxTrack};
}

// A callback set with SetExtentSource wins over the scroll bars. If there is no canvas or either
// scroll bar cannot be read, the positions stay 0 and the client size serves as the range.
TvWallExtent CTvWallDlg::Extent() const {
    if (extent_) {
        return extent_();
    }
    TvWallExtent extent;
    CWnd* canvas = GetParent();
    SCROLLINFO horizontal{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 0, 0, 0, 0};
    SCROLLINFO vertical = horizontal;
    if (!canvas || !::GetScrollInfo(canvas->m_hWnd, SB_HORZ, &horizontal) ||
        !::GetScrollInfo(canvas->m_hWnd, SB_VERT, &vertical)) {
        // No extent known: the canvas's client area bounds the window.
        CRect area;
        if (canvas) {
            canvas->GetClientRect(&area);
        }
        extent.hMax = area.Width();
        extent.vMax = area.Height();
        return extent;
    }
    extent.hMax = horizontal.nMax;
    extent.hPos = horizontal.nPos;
    extent.vMax = vertical.nMax;
    extent.vPos = vertical.nPos;
    return extent;
}

// The proposed rectangle arrives in screen coordinates and is tested in canvas client coordinates,
// shifted by the scroll position. With hMax 1000 and hPos 300, left may go down to -300 and right
// up to 700. A step that leaves the extent is refused as a whole by putting the current rectangle
// back, not trimmed to the edge.
void CTvWallDlg::OnMoving(UINT, LPRECT rect) {
    CWnd* canvas = GetParent();
    if (!canvas) {
        return;
    }
    CRect proposed(*rect);
    canvas->ScreenToClient(&proposed);
    const TvWallExtent extent = Extent();
    const bool inside =
        proposed.left >= -extent.hPos && proposed.right <= extent.hMax - extent.hPos &&
        proposed.top >= -extent.vPos && proposed.bottom <= extent.vMax - extent.vPos;
    if (!inside) {
        CRect current;
        GetWindowRect(&current);
        *rect = current;
    }
}

void CTvWallDlg::OnSize(UINT, int cx, int cy) {
    // WM_SIZE can arrive before the cell control exists, and an old width or height of 0 would
    // divide by zero below.
    if (cells_.m_hWnd && lastClient_.Width() > 0 && lastClient_.Height() > 0) {
        CRect cell;
        cells_.GetWindowRect(&cell);
        ScreenToClient(&cell);
        const int oldWidth = lastClient_.Width();
        const int oldHeight = lastClient_.Height();
        // Multiplying first keeps the ratio in integer arithmetic: a right edge of 200 going from
        // width 200 to 300 gives 200 * 300 / 200 = 300, while 300 / 200 first would give 1 and
        // leave it at 200.
        cell.left = cell.left * cx / oldWidth;
        cell.right = cell.right * cx / oldWidth;
        cell.top = cell.top * cy / oldHeight;
        cell.bottom = cell.bottom * cy / oldHeight;
        cells_.MoveWindow(&cell);
    }
    lastClient_ = CRect(0, 0, cx, cy);
}

void CTvWallDlg::OnNcPaint() {
    // A window DC has its origin at the outer top-left corner, so the coordinates below include
    // the frame and caption.
    CWindowDC dc(this);
    if (dc.m_hDC == nullptr) {
        return;
    }
    CRect window;
    GetWindowRect(&window);
    const int width = window.Width();
    const int height = window.Height();
    const int caption = ::GetSystemMetrics(SM_CYSIZE) + ::GetSystemMetrics(SM_CYFRAME) + 1;
    const int frameX = ::GetSystemMetrics(SM_CXFRAME);
    const int frameY = ::GetSystemMetrics(SM_CYFRAME);
    dc.FillSolidRect(0, 0, width, caption, kFrameColour);
    dc.FillSolidRect(0, 0, frameX, height, kFrameColour);
    dc.FillSolidRect(width - frameX, 0, frameX, height, kFrameColour);
    dc.FillSolidRect(0, height - frameY, width, frameY, kFrameColour);
    CString title;
    GetWindowText(title);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    CRect text(0, 5, width, caption);
    dc.DrawText(title, &text, DT_CENTER);
    if (selected_) {
        // Eight 4-pixel squares sit on the corners and edge midpoints. In a 200 x 200 window they
        // start at 0, 98 and 196 on each axis. They are drawn last because the frame fills would
        // cover them.
        const int mx = width / 2 - 2;
        const int my = height / 2 - 2;
        const POINT marks[] = {
            {0, 0},          {mx, 0},         {width - 4, 0},   {0, my},
            {width - 4, my}, {0, height - 4}, {mx, height - 4}, {width - 4, height - 4}};
        for (const auto& mark : marks) {
            dc.FillSolidRect(mark.x, mark.y, 4, 4, kMarkColour);
        }
    }
}

void CTvWallDlg::OnPaint() {
    // Nothing is drawn with it, but constructing it validates the update region; otherwise
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    GetClientRect(&lastClient_);
    cells_.Invalidate();
}

void CTvWallDlg::OnNcLButtonDown(UINT hitTest, CPoint point) {
    if (hitTest == HTCAPTION) {
        if (CWnd* canvas = GetParent()) {
            CPoint client = point;
            canvas->ScreenToClient(&client);
            // The canvas hears of the press first, in its own client coordinates, and the mark is
            // set afterwards, as in OnSelectMessage.
            canvas->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
        }
        selected_ = TRUE;
        if (cells_.SelectedCell().x < 0) {
            cells_.SelectCell(0, 0);
        }
        OnNcPaint();
    }
    // Comes last because the default handling of a caption press runs the move loop and returns
    // after the button is released; the selection has to be visible before that.
    CDialog::OnNcLButtonDown(hitTest, point);
}

void CTvWallDlg::OnLButtonDown(UINT, CPoint point) {
    // A press on the window's own area moves it as the caption does.
    CPoint screen = point;
    // WM_NCLBUTTONDOWN carries screen coordinates, and OnNcLButtonDown converts them on that
    // basis.
    ClientToScreen(&screen);
    SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
}

HBRUSH CTvWallDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_DLG) {
        return static_cast<HBRUSH>(brush_.GetSafeHandle());
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
