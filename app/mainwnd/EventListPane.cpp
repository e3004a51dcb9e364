/*
 * Shows incoming rows in a report list and lets four check boxes decide which kinds get in.
 * OnInitDialog prepares the controls, InitColumns then adds the columns that the row texts need,
 * and LayoutList refits the list and the button to the pane's size. Ticks go from OnFilterBox into
 * filters_, which AddRow consults through Admits, so a changed box affects later rows and leaves
 * the shown ones alone. Two derived dialogs supply their control ids, string ids and category and
 * share the rest.
 */
#include "mainwnd/EventListPane.h"

#include <ctime>
#include <set>

#include "core/LangTable.h"
#include "mainwnd/SystemEventDlg.h"
#include "mainwnd/SystemLogDlg.h"
#include "winui/DataExchange.h"
#include "winui/WinApp.h"

namespace {

constexpr COLORREF kPaneColour = RGB(34, 39, 58);

// Device types without sensor inputs: their panes hide the sensor box.
const std::set<int> kNoSensorTypes = {12,  22,  32,  52,  55,  62,  72,  82,  92,  94,
                                      102, 104, 108, 109, 110, 112, 122, 132, 142, 152};

}  // namespace

// The ranges span both derived dialogs: boxes 1083-1086 and 1087-1090, Clear buttons 1825 and
// 1826. A further pane with ids outside them would get no filter or clear events.
BEGIN_MESSAGE_MAP(CEventListPane, CDialog)
ON_WM_CTLCOLOR()
ON_COMMAND_RANGE(1083, 1090, &CEventListPane::OnFilterBox)
ON_COMMAND_RANGE(1825, 1826, &CEventListPane::OnClear)
END_MESSAGE_MAP()

CEventListPane::CEventListPane(UINT templateId, const Ids& ids, CWnd* parent)
    : CDialog(templateId, parent), ids_(ids) {}

void CEventListPane::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(ids_.list), list_);
    for (std::size_t i = 0; i < 4; ++i) {
        int value = filters_[i];
        DDX_Check(dx, static_cast<int>(ids_.boxes[i]), value);
        filters_[i] = value;
    }
    DDX_Control(dx, static_cast<int>(ids_.clear), clear_);
}

BOOL CEventListPane::OnInitDialog() {
    // The base call runs DoDataExchange, which binds list_ and clear_, so it must come before they
    // are used.
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(kPaneColour);
    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (std::size_t i = 0; i < 4; ++i) {
        SetDlgItemText(static_cast<int>(ids_.boxes[i]), Text(ids_.boxTexts[i]).c_str());
    }
    if (GetLangTable().GetLangId() == 2052) {
        font_.CreateFont(14, 0, 0, 0, 550, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, FF_SWISS, "宋体");
    } else {
        font_.CreateFont(16, 0, 0, 0, 560, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
    }
    clear_.SetBitmaps(710, 0, 711, 0);
    // The button does not own the font, so font_ is a member and lives as long as the pane.
    clear_.SetFont(&font_);
    clear_.DrawTransparent();
    clear_.SetShowText(TRUE);
    clear_.SetAlign(3);
    clear_.SetColor(1, RGB(255, 255, 255));
    clear_.SetColor(3, RGB(255, 255, 255));
    clear_.DrawBorder(FALSE);
    clear_.SetWindowText(Text(953).c_str());
    // Equal records mean "not shifted" to UpdateFilterBoxes.
    templateBoxes_ = {};
    currentBoxes_ = {};
    return TRUE;
}

// Reads all four boxes again whichever one was clicked, so the id is not needed.
void CEventListPane::OnFilterBox(UINT) {
    for (std::size_t box = 0; box < 4; ++box) {
        filters_[box] = IsDlgButtonChecked(static_cast<int>(ids_.boxes[box])) == BST_CHECKED;
    }
}

void CEventListPane::OnClear(UINT) {
    list_.DeleteAllItems();
}

// Kinds 1 to 3 use slots 0 to 2 and any other value uses slot 3: kind 2 reads filters_[1], while
// 4, 0 and 9 read filters_[3].
bool CEventListPane::Admits(int kind) const {
    const std::size_t slot = kind >= 1 && kind <= 3 ? static_cast<std::size_t>(kind - 1) : 3;
    return filters_[slot] != FALSE;
}

// Drops the row when the category is another pane's, the box of its kind is off or the list has no
// window yet. The time shown is the local clock at insertion, since the caller passes none.
void CEventListPane::AddRow(int category, int kind, const CString& type, const CString& device,
                            const CString& channel, const CString& details) {
    if (category != ids_.category || !Admits(kind) || list_.m_hWnd == nullptr) {
        return;
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char when[32];
    std::strftime(when, sizeof(when), "%Y/%m/%d %H:%M:%S", &local);
    list_.InsertItem(0, "");
    list_.SetItemText(0, 1, type);
    list_.SetItemText(0, 2, device);
    list_.SetItemText(0, 3, channel);
    list_.SetItemText(0, 4, when);
    list_.SetItemText(0, 5, details);
}

// Column 0 has no width and no title; AddRow puts its texts in columns 1 to 5. A client width of
// 600 gives four columns of 100 and a last one of 196, which leaves 4 pixels spare.
void CEventListPane::InitColumns() {
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    const int titles[6] = {0, ids_.typeTitle, 449, 582, 324, 902};
    for (int column = 0; column < 6; ++column) {
        const int width = column == 0 ? 0 : column == 5 ? w / 3 - 4 : w / 6;
        list_.InsertColumn(column, column == 0 ? "" : Text(titles[column]).c_str(), LVCFMT_CENTER,
                           width);
    }
    list_.SkinScrollBars();
}

// Works from the current client area and ignores the arguments. The list keeps its top left
// corner; the widths follow the same split as in InitColumns.
void CEventListPane::LayoutList(std::int32_t, std::int32_t) {
    if (list_.m_hWnd == nullptr) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    // The list's place in the pane is its frame's once the scroll bars wrap it.
    CRect list;
    list_.GetWindowRect(&list);
    ScreenToClient(&list);
    PlaceWrappedList(this, list_,
                     CRect(list.TopLeft(), CSize(client.Width(), client.Height() - 24)));
    for (int column = 1; column <= 4; ++column) {
        list_.SetColumnWidth(column, client.Width() / 6);
    }
    list_.SetColumnWidth(5, client.Width() / 3 - 4);
    list_.SkinScrollBars();
    CRect button;
    clear_.GetWindowRect(&button);
    clear_.SetWindowPos(nullptr, client.right - button.Width() - 14, client.top + 1, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Hides the second box for device types without sensor inputs and moves the third and fourth one
// place back to close the gap; for other types it undoes this. Repeated calls in the same state
// move nothing.
void CEventListPane::UpdateFilterBoxes() {
    CWnd* boxes[3] = {GetDlgItem(static_cast<int>(ids_.boxes[1])),
                      GetDlgItem(static_cast<int>(ids_.boxes[2])),
                      GetDlgItem(static_cast<int>(ids_.boxes[3]))};
    if (boxes[0] == nullptr || boxes[1] == nullptr || boxes[2] == nullptr) {
        return;
    }
    // Shifted while the third box's recorded place differs from its template place.
    const bool shifted = currentBoxes_[1].left != templateBoxes_[1].left;
    if (kNoSensorTypes.count(deviceType_) != 0) {
        boxes[0]->ShowWindow(SW_HIDE);
        if (shifted) {
            return;
        }
        for (std::size_t i = 0; i < 3; ++i) {
            boxes[i]->GetWindowRect(&templateBoxes_[i]);
        }
        // Targets come from the recorded places, not the live ones, so moving one box does not
        // disturb the target of the next.
        for (std::size_t i = 1; i < 3; ++i) {
            CRect target = templateBoxes_[i - 1];
            ScreenToClient(&target);
            boxes[i]->SetWindowPos(nullptr, target.left, target.top, 0, 0,
                                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // Reading the places back after the move is what makes the next call see the boxes as
        // shifted.
        for (std::size_t i = 0; i < 3; ++i) {
            boxes[i]->GetWindowRect(&currentBoxes_[i]);
        }
        return;
    }
    boxes[0]->ShowWindow(SW_SHOW);
    if (!shifted) {
        return;
    }
    for (std::size_t i = 1; i < 3; ++i) {
        CRect target = templateBoxes_[i];
        ScreenToClient(&target);
        boxes[i]->SetWindowPos(nullptr, target.left, target.top, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    currentBoxes_ = templateBoxes_;
}

HBRUSH CEventListPane::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (controlType == CTLCOLOR_DLG) {
        return brush_;
    }
    // Check boxes and labels get the pane's own brush and transparent text, so no differently
    // coloured block shows behind them.
    if ((controlType == CTLCOLOR_STATIC || controlType == CTLCOLOR_BTN) && wnd != nullptr &&
        wnd->GetDlgCtrlID() != static_cast<int>(ids_.list)) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        return brush_;
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}

CSystemLogDlg::CSystemLogDlg(CWnd* parent)
    : CEventListPane(IDD, Ids{1637, 1825, {1083, 1084, 1085, 1086}, {379, 380, 6, 433}, 709, 1},
                     parent) {}

// Esc is passed to the main window instead of ending this pane, as the base version would. It is
// posted, so it is handled after this call returns.
void CSystemLogDlg::OnCancel() {
    if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(WM_COMMAND, IDCANCEL, 0);
    }
}

// The box ids are in order of kind, not of number: kind 1 is 1089, kind 2 is 1090, kind 3 is 1087
// and kind 4 is 1088.
CSystemEventDlg::CSystemEventDlg(CWnd* parent)
    : CEventListPane(IDD, Ids{1638, 1826, {1089, 1090, 1087, 1088}, {423, 424, 422, 940}, 378, 3},
                     parent) {}

void CSystemEventDlg::OnCancel() {
    if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(WM_COMMAND, IDCANCEL, 0);
    }
}
