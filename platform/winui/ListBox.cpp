// The "ListBox" window class and CListBox.

#include "winui/ListBox.h"

#include "winui/TextLayout.h"
#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <cstring>
#include <map>
#include <optional>

namespace winui::detail {

namespace {

// Builds a list box window on a Qt list widget and wraps it for callers as CListBox.
// MakeListWidget creates the widget and turns its signals into notifications to the parent, while
// ListBoxProc answers the LB_ messages by reading or changing that widget. CListBox keeps no rows
// of its own: its members send messages that end in ListBoxProc. The handlers that change rows or
// selection run inside Quietly, which raises the window's flag in this map so that the selection
// signal stays silent. The class has to be registered before such a window can be created.
std::map<HWND, bool>& Changing() {
    static std::map<HWND, bool> changing;  // GUI thread: a change made by a message
    return changing;
}

class ListWidget final : public HostedWidget<QListWidget> {
public:
    using HostedWidget::HostedWidget;

protected:
    bool viewportEvent(QEvent* event) override {
        // The colours are asked for again at each paint and set before the base class draws, so a
        // changed answer to WM_CTLCOLORLISTBOX shows at the next repaint.
        if (event->type() == QEvent::Paint && hwnd != nullptr) {
            ApplyControlColours(this, AskControlColours(hwnd, WM_CTLCOLORLISTBOX), QPalette::Base,
                                QPalette::Text);
        }
        return QListWidget::viewportEvent(event);
    }
};

// Items with ideographs in a font that draws them apart (TextFace) are drawn with it, where
// the style draws an item's text; every other item is the style's own.
class ItemDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Without a special face the untouched option goes to the base class, which fills in its own
    // copy. Otherwise the style draws the row without text and the text is painted over it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const std::optional<TextFace> face = IdeographFaceFor(item.widget, item.text);
        if (!face) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyle* style = item.widget != nullptr ? item.widget->style() : QApplication::style();
        // Insets the text on both sides. With a metric of 2 the margin is 3, so an area starting
        // at 10 and 100 wide becomes one starting at 13 and 94 wide.
        const int margin =
            style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1;
        // Asked for while the item still holds its text, because the style may lay the row out by
        // it.
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget)
                               .adjusted(margin, 0, -margin, 0);
        const QString text = item.text;
        // An empty text keeps the style from drawing the words a second time; background,
        // selection and icon are still its work.
        item.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
        // Disabled is tested first, so a disabled row in an inactive window takes the disabled
        // colours.
        const QPalette::ColorGroup group =
            (item.state & QStyle::State_Enabled) == 0  ? QPalette::Disabled
            : (item.state & QStyle::State_Active) == 0 ? QPalette::Inactive
                                                       : QPalette::Normal;
        // The view goes on to draw other rows with the same painter, so the clip and pen must not
        // outlive this one.
        painter->save();
        painter->setClipRect(area);
        painter->setPen(item.palette.color(group, (item.state & QStyle::State_Selected) != 0
                                                      ? QPalette::HighlightedText
                                                      : QPalette::Text));
        face->Draw(*painter, LineTopLeft(*face, area, area.left()), text);
        painter->restore();
    }
};

// Null for a window without state or whose widget is not a list; ListBoxProc then leaves the
// message to DefWindowProc.
QListWidget* List(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    return state != nullptr ? dynamic_cast<QListWidget*>(state->widget) : nullptr;
}

// Copies the texts in row order, so a position found in the result is also a row number.
QStringList Items(QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) {
        items << list->item(i)->text();
    }
    return items;
}

// Runs a change with the window's flag up and puts back the earlier value, not false. If a change
// sends another message to the same box, the inner call restores true and only the outer one
// restores false. The reference survives insertions for other windows because std::map does not
// move its entries.
template <typename Change>
LRESULT Quietly(HWND hwnd, Change change) {
    bool& changing = Changing()[hwnd];
    const bool was = changing;
    changing = true;
    const LRESULT result = change();
    changing = was;
    return result;
}

// Window procedure of the list box. Cases that return have answered the message in full; those
// that break still pass it to DefWindowProc.
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    QListWidget* list = List(hwnd);
    if (list == nullptr) {
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
    const DWORD style = ControlStyle(hwnd);
    // Going through INT_PTR keeps the sign, so -1 sent as a WPARAM is -1 again here. LB_SETSEL
    // does not use this value.
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    // Evaluated only where called, since lParam is a string for some messages and a number or
    // buffer for others. Null reads as empty text.
    const auto text = [&] {
        const char* raw = reinterpret_cast<const char*>(lParam);
        return QString::fromUtf8(raw != nullptr ? raw : "");
    };
    const auto valid = [&](int i) { return i >= 0 && i < list->count(); };
    switch (message) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
            return Quietly(hwnd, [&]() -> LRESULT {
                // An insert index outside 0 to count appends. With 3 rows, 1 stays 1, while -1 and
                // 7 both become 3.
                int at = message == LB_INSERTSTRING && index >= 0 && index <= list->count()
                             ? index
                             : list->count();
                // Sorting applies to LB_ADDSTRING alone. The scan passes equal texts, so
                // duplicates keep their order of arrival: adding "pear" to "apple", "Pear", "plum"
                // passes the first two and lands at row 2.
                if (message == LB_ADDSTRING && (style & LBS_SORT) != 0) {
                    at = 0;
                    while (at < list->count() &&
                           list->item(at)->text().compare(text(), Qt::CaseInsensitive) <= 0) {
                        ++at;
                    }
                }
                auto* item = new QListWidgetItem(text());
                item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(0));
                list->insertItem(at, item);
                return at;
            });
        case LB_DELETESTRING:
            if (!valid(index)) {
                return LB_ERR;
            }
            return Quietly(hwnd, [&]() -> LRESULT {
                // takeItem hands ownership back to the caller, so the item must be deleted here.
                delete list->takeItem(index);
                return list->count();
            });
        case LB_RESETCONTENT:
            return Quietly(hwnd, [&]() -> LRESULT {
                list->clear();
                return 0;
            });
        case LB_GETCOUNT:
            return list->count();
        case LB_GETCURSEL:
            // Qt can have a current row that is not selected, for example after the selection was
            // cleared, so both are checked.
            return list->currentItem() != nullptr && list->currentItem()->isSelected()
                       ? list->currentRow()
                       : LB_ERR;
        case LB_SETCURSEL:
            return Quietly(hwnd, [&]() -> LRESULT {
                if (!valid(index)) {
                    // Index -1 is the usual way to deselect and also comes here: LB_ERR is then
                    // the normal answer, with the selection already cleared.
                    list->clearSelection();
                    list->setCurrentRow(-1);
                    return LB_ERR;
                }
                list->setCurrentRow(index);
                return index;
            });
        case LB_GETSEL:
            return valid(index) && list->item(index)->isSelected() ? 1 : 0;
        case LB_SETSEL:
            return Quietly(hwnd, [&]() -> LRESULT {
                // This message carries its arguments the other way round: the row is in lParam and
                // the select flag in wParam. Row -1 stands for all rows.
                const int target = static_cast<int>(lParam);
                if (target == -1) {
                    wParam ? list->selectAll() : list->clearSelection();
                    return LB_OKAY;
                }
                if (!valid(target)) {
                    return LB_ERR;
                }
                list->item(target)->setSelected(wParam != 0);
                return LB_OKAY;
            });
        case LB_GETSELCOUNT:
            return static_cast<LRESULT>(list->selectedItems().size());
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
            return FindListString(Items(list), index, text(), message == LB_FINDSTRINGEXACT);
        case LB_SELECTSTRING: {
            const int found = FindListString(Items(list), index, text(), false);
            // A failed search returns before anything is changed, so the earlier selection stays.
            if (found < 0) {
                return LB_ERR;
            }
            return Quietly(hwnd, [&]() -> LRESULT {
                list->setCurrentRow(found);
                return found;
            });
        }
        case LB_GETTEXT: {
            if (!valid(index)) {
                return LB_ERR;
            }
            const QByteArray bytes = list->item(index)->text().toUtf8();
            // A null buffer only asks for the length. Otherwise the terminating null is copied
            // too: "abc" writes 4 bytes and returns 3. Lengths are UTF-8 bytes, not characters,
            // and the caller must have made room.
            if (lParam != 0) {
                std::memcpy(reinterpret_cast<char*>(lParam), bytes.constData(),
                            static_cast<std::size_t>(bytes.size()) + 1);
            }
            return static_cast<LRESULT>(bytes.size());
        }
        case LB_GETTEXTLEN:
            return valid(index) ? static_cast<LRESULT>(list->item(index)->text().toUtf8().size())
                                : LB_ERR;
        case LB_GETITEMDATA:
            return valid(index)
                       ? static_cast<LRESULT>(list->item(index)->data(Qt::UserRole).toULongLong())
                       : LB_ERR;
        case LB_SETITEMDATA:
            if (!valid(index)) {
                return LB_ERR;
            }
            list->item(index)->setData(
                Qt::UserRole, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(lParam)));
            return LB_OKAY;
        case LB_GETTOPINDEX: {
            // Probes a point just inside the viewport's top left corner; where no row lies there,
            // as in an empty list, the answer is 0.
            QListWidgetItem* top = list->itemAt(2, 2);
            return top != nullptr ? list->row(top) : 0;
        }
        case LB_SETTOPINDEX:
            if (!valid(index)) {
                return LB_ERR;
            }
            list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
            return LB_OKAY;
        case LB_GETITEMHEIGHT:
            // Worked out from the font rather than from a row, so an empty list has an answer too.
            return list->fontMetrics().height() + 2;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            // Default focus handling runs first, so the parent's handler sees it already done.
            const LRESULT result = ::DefWindowProc(hwnd, message, wParam, lParam);
            if ((style & LBS_NOTIFY) != 0) {
                CommandToParent(hwnd, message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
            }
            return result;
        }
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_NCDESTROY:
            // Drops the flag so that a later window given the same handle value does not inherit
            // it.
            Changing().erase(hwnd);
            break;
        default:
            break;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

QWidget* MakeListWidget(WindowState& state, QWidget* parent) {
    // Copied out so that the signal handlers below hold the handle by value and not a reference to
    // state.
    const HWND hwnd = state.hwnd;
    auto* list = new ListWidget(parent);
    // setItemDelegate does not take ownership; the list as parent is what deletes the delegate.
    list->setItemDelegate(new ItemDelegate(list));
    // The first matching style wins: extended, then multiple, then none. With no such bit, Qt's
    // default of single selection stays.
    if ((state.style & LBS_EXTENDEDSEL) != 0) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    } else if ((state.style & LBS_MULTIPLESEL) != 0) {
        list->setSelectionMode(QAbstractItemView::MultiSelection);
    } else if ((state.style & LBS_NOSEL) != 0) {
        list->setSelectionMode(QAbstractItemView::NoSelection);
    }
    list->setFocusPolicy(Qt::StrongFocus);
    // LBS_NOTIFY is read when the signal fires, so a later style change counts. Selection changes
    // made inside Quietly are held back here.
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [hwnd] {
        if (!Changing()[hwnd] && (ControlStyle(hwnd) & LBS_NOTIFY) != 0) {
            CommandToParent(hwnd, LBN_SELCHANGE);
        }
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [hwnd](QListWidgetItem*) {
        if ((ControlStyle(hwnd) & LBS_NOTIFY) != 0) {
            CommandToParent(hwnd, LBN_DBLCLK);
        }
    });
    return list;
}

}  // namespace

void RegisterListBoxClass() {
    WindowClass windowClass;
    windowClass.name = "ListBox";
    windowClass.classStyle = CS_DBLCLKS | CS_PARENTDC;
    windowClass.procedure = &ListBoxProc;
    windowClass.makeWidget = &MakeListWidget;
    windowClass.makeWrapper = [] { return new CListBox; };
    RegisterWindowClass(std::move(windowClass));
}

}  // namespace winui::detail

namespace {

// Results are cut to int by default; GetItemData asks for DWORD_PTR because item data may fill the
// whole width of a pointer.
template <class Result = int>
Result Send(const CListBox* box, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return static_cast<Result>(box->SendMessage(message, wParam, lParam));
}

// Widens with the sign, the reverse of what ListBoxProc does with wParam.
WPARAM Index(int index) {
    return static_cast<WPARAM>(static_cast<INT_PTR>(index));
}

}  // namespace

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("LISTBOX", nullptr, style, rect, parent, id);
}
int CListBox::GetCount() const {
    return Send(this, LB_GETCOUNT);
}
int CListBox::GetCurSel() const {
    return Send(this, LB_GETCURSEL);
}
int CListBox::SetCurSel(int index) {
    return Send(this, LB_SETCURSEL, Index(index));
}
int CListBox::GetSel(int index) const {
    return Send(this, LB_GETSEL, Index(index));
}
int CListBox::SetSel(int index, BOOL select) {
    return Send(this, LB_SETSEL, static_cast<WPARAM>(select), index);
}
int CListBox::GetSelCount() const {
    return Send(this, LB_GETSELCOUNT);
}
int CListBox::AddString(LPCTSTR text) {
    return Send(this, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}
int CListBox::InsertString(int index, LPCTSTR text) {
    return Send(this, LB_INSERTSTRING, Index(index), reinterpret_cast<LPARAM>(text));
}
// The unsigned index is not sign-extended, yet 0xFFFFFFFF still becomes -1 when ListBoxProc
// narrows it to int, and is refused with LB_ERR.
int CListBox::DeleteString(UINT index) {
    return Send(this, LB_DELETESTRING, index);
}
void CListBox::ResetContent() {
    Send(this, LB_RESETCONTENT);
}
int CListBox::FindString(int startAfter, LPCTSTR text) const {
    return Send(this, LB_FINDSTRING, Index(startAfter), reinterpret_cast<LPARAM>(text));
}
int CListBox::FindStringExact(int startAfter, LPCTSTR text) const {
    return Send(this, LB_FINDSTRINGEXACT, Index(startAfter), reinterpret_cast<LPARAM>(text));
}
int CListBox::SelectString(int startAfter, LPCTSTR text) {
    return Send(this, LB_SELECTSTRING, Index(startAfter), reinterpret_cast<LPARAM>(text));
}
int CListBox::GetText(int index, LPTSTR buffer) const {
    return Send(this, LB_GETTEXT, Index(index), reinterpret_cast<LPARAM>(buffer));
}
// Asks for the length first, so a bad index empties the string and returns. The buffer must take
// length plus the terminating null, which LB_GETTEXT writes as well.
void CListBox::GetText(int index, CString& text) const {
    const int length = GetTextLen(index);
    if (length < 0) {
        text.Empty();
        return;
    }
    GetText(index, text.GetBuffer(length));
    text.ReleaseBuffer(length);
}
int CListBox::GetTextLen(int index) const {
    return Send(this, LB_GETTEXTLEN, Index(index));
}
// A bad index returns LB_ERR converted to DWORD_PTR, all bits set, which cannot be told from the
// same value stored as data.
DWORD_PTR CListBox::GetItemData(int index) const {
    return Send<DWORD_PTR>(this, LB_GETITEMDATA, Index(index));
}
int CListBox::SetItemData(int index, DWORD_PTR data) {
    return Send(this, LB_SETITEMDATA, Index(index), static_cast<LPARAM>(data));
}
int CListBox::GetTopIndex() const {
    return Send(this, LB_GETTOPINDEX);
}
int CListBox::SetTopIndex(int index) {
    return Send(this, LB_SETTOPINDEX, Index(index));
}
