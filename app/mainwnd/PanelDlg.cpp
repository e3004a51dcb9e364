/*
 * Shows a set of image buttons with a bitmap band along the bottom, and turns a click into a
 * command posted to the parent. One table ties each button's control id to its text, command and
 * bitmaps, and the setup, click and hover code all read it. Hovering redraws the band and writes
 * the button's text on it. The last hovered id is shared by the whole process, and a repeated id
 * causes no redraw.
 */
#include "mainwnd/PanelDlg.h"

#include <atomic>

#include "controls/ToolbarBand.h"
#include "core/LangTable.h"
#include "mainwnd/services/MainWndServices.h"
#include "winui/DC.h"

namespace {

struct PanelButton {
    UINT id;
    int textId;
    UINT command;
    bool hidden;
    UINT hotBitmap;
    UINT normalBitmap;
};
// Row i describes buttons_[i]. The array size is fixed by kButtonCount, so a missing row would
// compile as zeros and bind a button to control id 0; add or remove rows together with that count.
constexpr PanelButton kButtons[CPanelDlg::kButtonCount] = {
    {1616, 346, ID_TOOL_LIVE, false, 639, 638},
    {1621, 419, ID_TOOL_DEVICE_MANAGE, false, 625, 624},
    {1624, 442, ID_TOOL_USER_MANAGE, false, 637, 636},
    {1622, 418, ID_TOOL_LOCAL_CONFIG, false, 631, 630},
    {1623, 447, ID_TOOL_REMOTE_CONFIG, false, 633, 632},
    {1617, 401, ID_TOOL_TIME_SEARCH, false, 635, 634},
    {1618, 409, ID_TOOL_FILE_MANAGE, false, 629, 628},
    {1619, 779, ID_TOOL_EVENT_SEARCH, false, 627, 626},
    {1620, 677, ID_TOOL_REMOTE_BACKUP, false, 623, 622},
    {1625, 659, ID_TOOL_LOG_SEARCH, false, 651, 650},
    {1628, 1123, ID_TOOL_MANAGE_TOOLS, true, 747, 746},
    {1626, 355, ID_USER_MANUAL, true, 621, 620},
};

constexpr COLORREF kBackground = RGB(50, 58, 81);
constexpr int kBandHeight = 202;

// 1627 is the id of the text control and of no button in the table, so the first hover over a
// button counts as a change.
std::atomic<UINT> g_lastHoveredId{1627};

}  // namespace

BEGIN_MESSAGE_MAP(CPanelDlg, CDialog)
ON_WM_PAINT()
ON_WM_CTLCOLOR()
ON_MESSAGE(WM_BUTTON_HOVER, &CPanelDlg::OnButtonHover)
END_MESSAGE_MAP()

CPanelDlg::CPanelDlg(CWnd* parent) : CDialog(IDD, parent) {}

UINT CPanelDlg::LastHoveredId() {
    return g_lastHoveredId.load();
}

BOOL CPanelDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    background_.CreateSolidBrush(kBackground);
    // The language is read once here for font and texts, so the table must be loaded before the
    // dialog is created.
    if (GetLangTable().GetLangId() == 1033) {
        font_.CreateFont(16, 0, 0, 0, 560, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
    } else {
        font_.CreateFont(14, 0, 0, 0, 550, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, FF_SWISS, "宋体");
    }
    for (int i = 0; i < kButtonCount; ++i) {
        CMyButton& button = buttons_[i];
        // Binding comes first, because later calls such as SetFont and SetWindowText need the
        // attached window.
        button.SubclassDlgItem(kButtons[i].id, this);
        button.SetBitmaps(kButtons[i].hotBitmap, 0, kButtons[i].normalBitmap, 0);
        // A window keeps only the font's handle, so font_ must live as long as the buttons.
        button.SetFont(&font_);
        button.SetShowText(TRUE);
        button.SetAlign(1);
        button.SetColor(1, RGB(255, 255, 255));
        button.SetColor(3, RGB(255, 255, 255));
        button.SetColor(0, kBackground);
        button.SetColor(2, kBackground);
        button.SetColor(4, kBackground);
        button.DrawBorder(FALSE);
        button.SetHoverNotify(TRUE);
        buttons_[i].SetWindowText(GetLangTable().GetLangText(kButtons[i].textId).c_str());
        // A hidden button is set up in full all the same, so showing it later needs no further
        // work.
        if (kButtons[i].hidden) {
            buttons_[i].ShowWindow(SW_HIDE);
        }
    }
    GetDlgItem(1627)->ShowWindow(SW_HIDE);
    return TRUE;
}

void CPanelDlg::LayoutControls(std::int32_t, std::int32_t) {
    CRect client;
    GetClientRect(&client);
    if (CWnd* text = GetDlgItem(1627)) {
        // The place depends on the client size alone: at a height of 600 the top is 418.
        // SWP_NOSIZE makes the two zero sizes ignored.
        text->SetWindowPos(nullptr, client.left + 30, client.bottom - 182, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER);
    }
}

BOOL CPanelDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        for (const PanelButton& button : kButtons) {
            if (button.id == id) {
                if (CWnd* parent = GetParent()) {
                    // Posting lets this click finish before the parent acts on the command. Button
                    // 1616, for example, posts ID_TOOL_LIVE. The click counts as handled even when
                    // there is no parent.
                    parent->PostMessage(WM_COMMAND, button.command, 0);
                }
                return TRUE;
            }
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CPanelDlg::PaintBand(CDC& dc) {
    CRect client;
    GetClientRect(&client);
    // The band hangs from the bottom edge: in a client 600 high it covers 398 to 600, stretched to
    // the full width.
    StretchBitmapResource(dc, 640, client.left, client.bottom - kBandHeight, client.Width(),
                          kBandHeight);
}

void CPanelDlg::OnPaint() {
    CPaintDC dc(this);
    PaintBand(dc);
}

HBRUSH CPanelDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (controlType == CTLCOLOR_DLG) {
        return background_;
    }
    if (controlType == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        // The empty brush leaves the band visible behind static texts. It is a stock object, so
        // nobody has to delete it.
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}

LRESULT CPanelDlg::OnButtonHover(WPARAM wParam, LPARAM) {
    const UINT id = static_cast<UINT>(wParam);
    if (id == g_lastHoveredId.load()) {
        return 0;
    }
    g_lastHoveredId = id;
    // An id not found in the table falls back to text 346, that of the first row.
    int textId = 346;
    for (const PanelButton& button : kButtons) {
        if (button.id == id) {
            textId = button.textId;
        }
    }
    description_ = GetLangTable().GetLangText(textId).c_str();
    CClientDC dc(this);
    // The text is drawn transparent, so the band must be painted again first to wipe out the
    // previous description.
    PaintBand(dc);
    CRect client;
    GetClientRect(&client);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    // 172 above the bottom is 30 pixels below the top of the 202-pixel band.
    dc.TextOut(client.left + 30, client.bottom - 172, description_);
    return 0;
}
