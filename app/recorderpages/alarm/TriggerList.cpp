/*
 * Keeps an action and a number for each row and edits them through a small set of drop-downs laid
 * over the visible rows. InitList builds columns, rows and slots; SetChoices supplies the texts
 * and may come before or after it, since AddSlots fills new slots from the stored action texts. A
 * choice made in a drop-down reaches OnCommand, is turned into a row by adding the top index to
 * the slot number, and is stored in values_. The other way, SetCellValue and scrolling go through
 * RefreshCellControls to BindSlots, which loads the stored values into the drop-downs.
 */
#include "recorderpages/alarm/TriggerList.h"

#include <algorithm>
#include <string>

#include "controls/ListPaint.h"
#include "winui/CommCtrl.h"
#include "winui/DC.h"
#include "winui/HeaderCtrl.h"
#include "winui/MessageMap.h"
#include "winui/User32.h"
#include "winui/WinApp.h"

namespace {

// Also passed to PaintListBuffered, so the area around the cells matches unselected rows.
constexpr COLORREF kRowColour = RGB(50, 58, 81);
constexpr COLORREF kSelectedRowColour = RGB(86, 125, 228);
constexpr COLORREF kSelectedTextColour = RGB(217, 60, 40);
constexpr COLORREF kTextColour = RGB(255, 255, 255);
constexpr int kNumberColumnWidth = 120;
constexpr int kWidestBox = 150;
constexpr int kDropListHeight = 200;
constexpr UINT kApplicationIcon = 128;

}  // namespace

// ---- values ----

bool TriggerValues::Set(int row, unsigned column, int value) {
    if (column != 2 && column != 3 && column != 4) {
        return false;
    }
    // A row outside the list still counts as success: only a wrong column makes SetCellValue
    // return 0.
    if (!ValidRow(row)) {
        return true;
    }
    if (column == 2) {
        actions_[static_cast<std::size_t>(row)] = value;
    } else if (column == 3) {
        numbers_[static_cast<std::size_t>(row)] = value;
    }
    return true;
}

int TriggerValues::Get(int row, unsigned column) const {
    if (!ValidRow(row)) {
        return -1;
    }
    if (column == 2) {
        return actions_[static_cast<std::size_t>(row)];
    }
    if (column == 3) {
        return numbers_[static_cast<std::size_t>(row)];
    }
    return -1;
}

// The number is an index into the texts of one action, so it can't outlive a change of action. A
// row holding action 1, number 7 becomes 2, 0 when 2 is chosen, but stays 1, 7 when 1 is chosen
// again.
bool TriggerValues::ChooseAction(int row, int action) {
    if (!ValidRow(row) || actions_[static_cast<std::size_t>(row)] == action) {
        return false;
    }
    actions_[static_cast<std::size_t>(row)] = action;
    numbers_[static_cast<std::size_t>(row)] = 0;
    return true;
}

// ---- the list ----

BEGIN_MESSAGE_MAP(CTriggerList, CListCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CTriggerList::OnCustomDraw)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_NCCALCSIZE()
ON_WM_DESTROY()
ON_WM_SIZE()
END_MESSAGE_MAP()

CTriggerList::~CTriggerList() {
    DestroySlots();
}

void CTriggerList::PreSubclassWindow() {
    headerFont_.CreatePointFont(125, "MS Sans Serif");
    CHeaderCtrl* header = GetHeaderCtrl();
    // The test on header_ keeps the header from being subclassed a second time.
    if (header != nullptr && header->m_hWnd != nullptr && header_.m_hWnd == nullptr) {
        header_.SubclassWindow(header->m_hWnd);
        header_.SetFont(&headerFont_);
    }
    CListCtrl::PreSubclassWindow();
}

CComboBox* CTriggerList::ActionBox(int slot) const {
    return slot >= 0 && slot < kMaxSlots ? actionBoxes_[static_cast<std::size_t>(slot)].get()
                                         : nullptr;
}

CComboBox* CTriggerList::NumberBox(int slot) const {
    return slot >= 0 && slot < kMaxSlots ? numberBoxes_[static_cast<std::size_t>(slot)].get()
                                         : nullptr;
}

// Destroys each window before its object goes, and leaves null pointers behind, so a second call
// does nothing. With slots_ at 0, AddSlots starts again from the first slot.
void CTriggerList::DestroySlots() {
    for (auto* boxes : {&actionBoxes_, &numberBoxes_}) {
        for (auto& box : *boxes) {
            if (box != nullptr && box->m_hWnd != nullptr) {
                box->DestroyWindow();
            }
            box.reset();
        }
    }
    slots_ = 0;
}

int CTriggerList::ClearRows() {
    if (m_hWnd != nullptr) {
        DeleteAllItems();
    }
    DestroySlots();
    return 1;
}

int CTriggerList::InitList(unsigned rows, const std::vector<std::string>& titles) {
    ClearRows();
    if (titles.size() < 3 || m_hWnd == nullptr) {
        return 0;
    }
    // Rows beyond the value arrays would have nowhere to keep their settings.
    rows = std::min(rows, static_cast<unsigned>(kMaxRows));
    // Created on the first call only; later rebuilds attach the same image list.
    if (rowImages_.m_hImageList == nullptr) {
        // The row height follows the image height; the list adds one pixel for its grid.
        rowImages_.Create(1, kRowHeight - 1, ILC_COLOR32, 1, 0);
        rowImages_.Add(::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(kApplicationIcon)));
    }
    SetImageList(&rowImages_, LVSIL_SMALL);
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);

    CRect window;
    GetWindowRect(&window);
    columnWidth_ = (window.Width() - 100) / 2;
    // Removes the old columns first, or every rebuild would add four more.
    while (GetHeaderCtrl() != nullptr && GetHeaderCtrl()->GetItemCount() > 0) {
        DeleteColumn(0);
    }
    InsertColumn(0, "", LVCFMT_LEFT, 0);
    InsertColumn(1, titles[0].c_str(), LVCFMT_LEFT, kNumberColumnWidth);
    InsertColumn(2, titles[1].c_str(), LVCFMT_LEFT, columnWidth_);
    InsertColumn(3, titles[2].c_str(), LVCFMT_LEFT, columnWidth_);

    const int perPage = GetCountPerPage();
    // Short lists are padded with blank items to fill the page: 4 rows on a page of 10 give 10
    // items, of which the first 4 get a number.
    const int items = std::max(static_cast<int>(rows), perPage);
    for (int i = 0; i < items; ++i) {
        InsertItem(i, "");
    }
    for (unsigned r = 0; r < rows; ++r) {
        SetItemText(static_cast<int>(r), 1, std::to_string(r + 1).c_str());
    }
    // AddSlots limits itself by rows_ and measures existing items, so it must come after both are
    // in place. These first slots aren't bound to values here; that waits for RefreshCellControls.
    rows_ = rows;
    AddSlots();
    return 1;
}

void CTriggerList::AddSlots() {
    if (m_hWnd == nullptr) {
        return;
    }
    // One more than a full page covers a row cut off at the bottom. A page of 10 with 16 rows
    // gives 11 slots; growing the page to 20 raises that to 16, the row count. Shrinking the list
    // removes none.
    const unsigned wanted = std::min({static_cast<unsigned>(std::max(GetCountPerPage(), 0) + 1),
                                      rows_, static_cast<unsigned>(kMaxSlots)});
    if (wanted <= slots_) {
        return;
    }
    const unsigned first = slots_;
    for (unsigned s = first; s < wanted; ++s) {
        CreateCellControl(static_cast<int>(s), 2);
        CreateCellControl(static_cast<int>(s), 3);
        if (CComboBox* box = ActionBox(static_cast<int>(s)); box != nullptr && !actions_.empty()) {
            for (const std::string& text : actions_) {
                box->AddString(text.c_str());
            }
            box->SetCurSel(0);
        }
    }
    // Counts slots whose drop-down could not be placed too, which is why users of the arrays test
    // for null.
    slots_ = wanted;
    if (first > 0) {
        BindSlots();  // slots added to a filled list show their rows at once
    }
}

void CTriggerList::OnSize(UINT type, int cx, int cy) {
    CListCtrl::OnSize(type, cx, cy);
    AddSlots();
}

// The slot's drop-down sits on its row of the unscrolled list and never moves: scrolling
// binds it to another row instead.
void CTriggerList::CreateCellControl(int slot, int column) {
    CRect cell;
    if (!GetSubItemRect(slot, column, LVIR_BOUNDS, cell)) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    // Undoes the scroll offset. With row 5 on top, row 2 is measured three rows above the first
    // visible one; adding five row heights puts slot 2 back on the third visible position.
    cell.OffsetRect(0, GetTopIndex() * cell.Height());
    // The columns can be wider than the list: a window of 620 gives 120 + 260 + 260 = 640. The
    // limit keeps the box inside the client area.
    cell.right = std::min(cell.left + GetColumnWidth(column), client.right);
    if (cell.Width() > kWidestBox) {
        // Centres a box of limited width: a cell of 260 leaves 110 over, so the box starts 55
        // pixels in.
        cell.left += (cell.Width() - kWidestBox) / 2;
        cell.right = cell.left + kWidestBox;
    }
    // The height given to a drop-down list includes its opened part; without the extra there would
    // be no room for the entries.
    cell.bottom += kDropListHeight;
    auto box = std::make_unique<CComboBox>();
    // All boxes of a column share one id, so the id tells the column and the window handle the
    // slot.
    const UINT id = column == 2 ? kActionBoxId : kNumberBoxId;
    box->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, cell, this, id);
    (column == 2 ? actionBoxes_ : numberBoxes_)[static_cast<std::size_t>(slot)] = std::move(box);
}

int CTriggerList::SetChoices(const std::vector<std::string>& actions,
                             const std::vector<std::string>& presets,
                             const std::vector<std::string>& cruises,
                             const std::vector<std::string>& patterns) {
    for (unsigned s = 0; s < slots_; ++s) {
        CComboBox* box = actionBoxes_[s].get();
        if (box == nullptr) {
            continue;
        }
        box->ResetContent();
        for (const std::string& text : actions) {
            box->AddString(text.c_str());
        }
        // Besides showing the first entry, this makes the next BindSlots see a difference for any
        // row with an action above 0, and so reload its number texts from the new lists.
        box->SetCurSel(0);
    }
    actions_ = actions;
    numbers_ = {presets, cruises, patterns};
    return 1;
}

void CTriggerList::FillNumbers(CComboBox& box, int action) const {
    box.ResetContent();
    // Action 0 has no numbers and leaves the box empty; actions 1 to 3 use lists 0 to 2.
    if (action < 1 || action > 3) {
        return;
    }
    for (const std::string& text : numbers_[static_cast<std::size_t>(action - 1)]) {
        box.AddString(text.c_str());
    }
}

int CTriggerList::SetCellValue(int row, unsigned column, int value) {
    if (!values_.Set(row, column, value)) {
        return 0;
    }
    RefreshCellControls();
    return 1;
}

void CTriggerList::EnableRow(int slot, BOOL enable) {
    CComboBox* action = ActionBox(slot);
    CComboBox* number = NumberBox(slot);
    if (action == nullptr || number == nullptr) {
        return;
    }
    action->EnableWindow(enable);
    number->EnableWindow(enable);
}

void CTriggerList::RepositionControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    const int top = GetTopIndex();
    if (top > 0) {
        // Scroll takes pixels, so the top index is multiplied by the row height: row 5 on top
        // means -125.
        Scroll(CSize(0, -top * kRowHeight));
    }
    RefreshCellControls();
}

void CTriggerList::RefreshCellControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    BindSlots();
    // Takes the focus off a drop-down that may now stand for another row, so that arrow keys no
    // longer change its value.
    SetFocus();
}

// Slot s shows row top + s. The number texts always have to match the selection of the action box
// beside them, and they are reloaded only when that selection changes.
void CTriggerList::BindSlots() {
    const int top = GetTopIndex();
    if (top < 0 || top >= static_cast<int>(rows_)) {
        return;
    }
    unsigned s = 0;
    for (; s < slots_ && top + static_cast<int>(s) < static_cast<int>(rows_); ++s) {
        CComboBox* action = actionBoxes_[s].get();
        CComboBox* number = numberBoxes_[s].get();
        if (action == nullptr || number == nullptr) {
            continue;
        }
        const int row = top + static_cast<int>(s);
        EnableRow(static_cast<int>(s), row != disabledRow);
        action->ShowWindow(SW_SHOW);
        number->ShowWindow(SW_SHOW);
        const int value = values_.Get(row, 2);
        if (value > 0) {
            if (action->GetCurSel() != value) {
                action->SetCurSel(value);
                FillNumbers(*number, value);
            }
        } else {
            action->SetCurSel(0);
            number->ResetContent();
        }
        // A number without an entry in the box, as with action 0, leaves it with no selection.
        number->SetCurSel(values_.Get(row, 3));
    }
    // Slots past the last row are hidden: with 11 slots, 16 rows and row 6 on top, slots 0 to 9
    // show rows 6 to 15 and slot 10 disappears.
    for (; s < slots_; ++s) {
        for (auto* boxes : {&actionBoxes_, &numberBoxes_}) {
            if ((*boxes)[s] != nullptr) {
                (*boxes)[s]->ShowWindow(SW_HIDE);
            }
        }
    }
}

BOOL CTriggerList::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The drop-downs are children of the list, so their messages arrive here and not at the
    // dialog. SetCurSel sends no CBN_SELCHANGE, so BindSlots can't trigger this path.
    if (HIWORD(wParam) == CBN_SELCHANGE && lParam != 0) {
        const HWND box = reinterpret_cast<HWND>(lParam);
        if (LOWORD(wParam) == kActionBoxId) {
            OnActionChanged(box);
            return TRUE;
        }
        if (LOWORD(wParam) == kNumberBoxId) {
            OnNumberChanged(box);
            return TRUE;
        }
    }
    return CListCtrl::OnCommand(wParam, lParam);
}

// The row of a drop-down is found from the drop-down that sent the change.
void CTriggerList::OnActionChanged(HWND box) {
    for (unsigned s = 0; s < slots_; ++s) {
        CComboBox* action = actionBoxes_[s].get();
        if (action == nullptr || action->m_hWnd != box) {
            continue;
        }
        const int row = GetTopIndex() + static_cast<int>(s);
        const int choice = action->GetCurSel();
        // Choosing the same action again skips the refill and keeps the number.
        if (values_.ChooseAction(row, choice) && numberBoxes_[s] != nullptr) {
            FillNumbers(*numberBoxes_[s], choice);
            numberBoxes_[s]->SetCurSel(0);
        }
        // Passed on after the value is stored, so a parent that reads the row while handling the
        // message gets the new action.
        if (CWnd* parent = GetParent(); parent != nullptr) {
            parent->SendMessage(WM_COMMAND, MAKEWPARAM(kActionBoxId, CBN_SELCHANGE),
                                reinterpret_cast<LPARAM>(box));
        }
        return;
    }
}

void CTriggerList::OnNumberChanged(HWND box) {
    for (unsigned s = 0; s < slots_; ++s) {
        CComboBox* number = numberBoxes_[s].get();
        if (number != nullptr && number->m_hWnd == box) {
            values_.Set(GetTopIndex() + static_cast<int>(s), 3, number->GetCurSel());
            return;
        }
    }
}

BOOL CTriggerList::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr) {
        // The header is a child of the list and notifies it. Both the A and W codes are caught, as
        // the header may send either.
        switch (header->code) {
            case HDN_BEGINTRACKA:
            case HDN_BEGINTRACKW:
            case HDN_DIVIDERDBLCLICKA:
            case HDN_DIVIDERDBLCLICKW:
                // The column widths are fixed.
                *pResult = 1;
                return TRUE;
            default:
                break;
        }
    }
    return CListCtrl::OnNotify(wParam, lParam, pResult);
}

LRESULT CTriggerList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The base class has to scroll first; only then does GetTopIndex give the row the slots must
    // be bound to.
    const LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
    if (message == WM_VSCROLL || message == WM_MOUSEWHEEL) {
        RefreshCellControls();
    }
    return result;
}

void CTriggerList::OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params) {
    // The style goes before the base class computes the client area, so no space is set aside for
    // a horizontal bar.
    ModifyStyle(WS_HSCROLL, 0);
    CListCtrl::OnNcCalcSize(calcValidRects, params);
}

void CTriggerList::OnDestroy() {
    CListCtrl::OnDestroy();
    DestroySlots();
}

BOOL CTriggerList::OnEraseBkgnd(CDC*) {
    // Reports the background as erased, leaving all drawing to OnPaint and avoiding flicker.
    return TRUE;
}

void CTriggerList::OnPaint() {
    PaintListBuffered(*this, header_.m_hWnd, kRowColour);
}

void CTriggerList::OnCustomDraw(NMHDR* header, LRESULT* result) {
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    const DWORD stage = draw->nmcd.dwDrawStage;
    // Asks for the next finer stage each time: list, then item, then cell. Only the cell stage
    // draws, and it then suppresses the default drawing.
    if (stage == CDDS_PREPAINT || stage == CDDS_ITEMPREPAINT) {
        *result = CDRF_NOTIFYSUBITEMDRAW;
        return;
    }
    if (stage != (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
        *result = CDRF_DODEFAULT;
        return;
    }
    const int item = static_cast<int>(draw->nmcd.dwItemSpec);
    CDC* dc = CDC::FromHandle(draw->nmcd.hdc);
    const bool selected = (GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    dc->SetBkMode(TRANSPARENT);
    DrawListCell(*this, *dc, item, draw->iSubItem, selected ? kSelectedRowColour : kRowColour,
                 selected ? kSelectedTextColour : kTextColour);
    *result = CDRF_SKIPDEFAULT;
}
