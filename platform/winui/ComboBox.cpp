// The "ComboBox" window class and CComboBox.

#include "winui/ComboBox.h"

#include "winui/TextLayout.h"
#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QItemDelegate>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionComplex>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>

namespace winui {

// Returns the index of the first match, or -1. The search begins one past startAfter and wraps, so
// startAfter itself is examined last: with three items and startAfter 1 it visits 2, 0, 1. A
// negative or too large startAfter begins at item 0.
int FindListString(const QStringList& items, int startAfter, const QString& text, bool exact) {
    const int count = static_cast<int>(items.size());
    if (count == 0) {
        return -1;
    }
    const int first = startAfter < 0 || startAfter >= count ? 0 : startAfter + 1;
    for (int step = 0; step < count; ++step) {
        // The remainder makes the wrap, also when startAfter is the last item: with three items
        // and startAfter 2, first is 3 and 3 % 3 gives 0.
        const int index = (first + step) % count;
        const QString& item = items[index];
        const bool match = exact ? item.compare(text, Qt::CaseInsensitive) == 0
                                 : item.startsWith(text, Qt::CaseInsensitive);
        if (match) {
            return index;
        }
    }
    return -1;
}

}  // namespace winui

namespace winui::detail {

namespace {

// What a box must remember beyond its Qt widget, kept by window handle. The defaults describe a
// fresh box: practically no text limit, list closed, and a dropped width of 0, which means that
// none was set.
struct ComboData {
    // Counted in UTF-8 bytes, not characters, and compared with the length that a typed character
    // would produce.
    int limitBytes = 0x7FFFFFFE;
    bool dropped = false;
    int droppedWidth = 0;
    bool changing = false;  // a change made by a message, not by the user
};

// Indexing creates a default entry on first use, so callers need not register a box. WM_NCDESTROY
// erases the entry. References to an entry stay good while others are added, since map nodes do
// not move; Quietly depends on that.
std::map<HWND, ComboData>& Combos() {
    static std::map<HWND, ComboData> combos;  // GUI thread
    return combos;
}

// The box's parts where Win32 puts them: a two-pixel frame, an arrow button as wide as a
// scroll bar, and the text between them, so that a box of a template's width holds the
// texts it holds there.
class ComboStyle final : public QProxyStyle {
public:
    static constexpr int kFrame = 2;
    static constexpr int kButton = 17;

    // Arrow and edit field share the width without overlap. In a box 100 by 20 at the origin the
    // arrow covers x 81 to 97 and the edit field x 2 to 80, both 16 high, with two pixels of frame
    // at each side.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        if (control == CC_ComboBox && option != nullptr &&
            (part == SC_ComboBoxArrow || part == SC_ComboBoxEditField)) {
            const QRect r = option->rect;
            // Clamped so that a box lower than its two frames gives an empty part instead of a
            // negative height.
            const int height = std::max(0, r.height() - 2 * kFrame);
            const QRect rect =
                part == SC_ComboBoxArrow
                    ? QRect(r.right() - kFrame - kButton + 1, r.top() + kFrame, kButton, height)
                    : QRect(r.left() + kFrame, r.top() + kFrame,
                            std::max(0, r.width() - 2 * kFrame - kButton), height);
            // The rectangles above are for left-to-right layout; this mirrors them within the box
            // when the option's direction is right-to-left.
            return visualRect(option->direction, r, rect);
        }
        return QProxyStyle::subControlRect(control, option, part, widget);
    }

    // A font that draws its ideographs apart (TextFace) draws the closed box's text and the
    // list's items with them; every other text is the style's. An editable box's text is its
    // line edit's, in the Qt font: mostly digits and addresses.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_ComboBoxLabel) {
            // The cast gives null for a missing option or one of another type, and then no face is
            // sought and the style draws the label unchanged.
            const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option);
            const std::optional<TextFace> face = box != nullptr && !box->editable
                                                     ? IdeographFaceFor(widget, box->currentText)
                                                     : std::nullopt;
            // Where the style draws it: one pixel inside the edit field. A text the face would
            // not fit there keeps the Qt font's smaller ideographs, as the probe measures it.
            const QRect field =
                face ? subControlRect(CC_ComboBox, box, SC_ComboBoxEditField, widget) : QRect();
            const QRect area = field.adjusted(1, 0, -1, 0);
            if (face && face->Advance(box->currentText) <= area.width()) {
                // The style draws everything but the text from a copy of the option, then the face
                // adds the text on top. Doing it the other way round could paint over the text.
                QStyleOptionComboBox rest(*box);
                rest.currentText.clear();
                QProxyStyle::drawControl(element, &rest, painter, widget);
                painter->save();
                painter->setClipRect(field);
                face->Draw(*painter, LineTopLeft(*face, area, area.left()), box->currentText);
                painter->restore();
                return;
            }
        }
        if (element == CE_MenuItem) {
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            QString text = item != nullptr ? item->text : QString();
            // Menu item texts write a literal ampersand twice. The face draws its string as it
            // stands, so "A && B" has to become "A & B" first.
            text.replace(QStringLiteral("&&"), QStringLiteral("&"));
            const std::optional<TextFace> face = IdeographFaceFor(widget, text);
            if (face) {
                QStyleOptionMenuItem rest(*item);
                rest.text.clear();
                QProxyStyle::drawControl(element, &rest, painter, widget);
                // The style has already drawn the item's background, highlighted or not, so the
                // pen has to follow the same state for the text to stand out.
                const bool selected = (item->state & State_Selected) != 0;
                painter->save();
                painter->setClipRect(item->rect);
                painter->setPen(
                    item->palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
                face->Draw(*painter,
                           LineTopLeft(*face, item->rect,
                                       item->rect.left() + MenuTextInset(*item, widget)),
                           text);
                painter->restore();
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    // How far right of its item the style starts a list item's text. It depends on the item's
    // shape, not its text, so it is found once for each shape.
    int MenuTextInset(const QStyleOptionMenuItem& item, const QWidget* widget) const {
        const QSize size = item.rect.size();
        // Holds what the measured inset may depend on. The text is left out on purpose, so that
        // all items of one shape and font share a single measurement instead of each drawing two
        // probe images.
        const InsetKey key{size.width(),
                           size.height(),
                           item.maxIconWidth,
                           static_cast<int>(item.checkType),
                           item.menuHasCheckableItems,
                           item.reservedShortcutWidth,
                           item.font.key()};
        const auto known = insets_.find(key);
        if (known != insets_.end()) {
            return known->second;
        }
        const int inset = FindMenuTextInset(item, widget);
        insets_.emplace(key, inset);
        return inset;
    }

    // Found by drawing the item with and without a letter.
    int FindMenuTextInset(const QStyleOptionMenuItem& item, const QWidget* widget) const {
        const QSize size = item.rect.size();
        // Draws the item into its own transparent image, moved to the origin, so that pixel
        // columns are offsets from the item's left edge. The copy leaves the caller's option
        // untouched.
        const auto draw = [&](const QString& text) {
            QImage image(size, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QStyleOptionMenuItem probe(item);
            probe.rect = QRect(QPoint(0, 0), size);
            probe.menuRect = probe.rect;
            probe.text = text;
            probe.state &= ~State_Selected;
            QPainter painter(&image);
            // Calls the base class directly. The override above would ask for the inset again
            // while it is still being measured.
            QProxyStyle::drawControl(CE_MenuItem, &probe, &painter, widget);
            return image;
        };
        const QImage with = draw(QStringLiteral("H"));
        const QImage without = draw(QString());
        // Columns are scanned from the left, so the first difference is the left edge of the
        // letter's ink. Taking off the letter's left bearing gives where the text starts: ink at 9
        // with a bearing of 1 means an inset of 8.
        for (int x = 0; x < size.width(); ++x) {
            for (int y = 0; y < size.height(); ++y) {
                if (with.pixel(x, y) != without.pixel(x, y)) {
                    return x - QFontMetrics(item.font).leftBearing(QLatin1Char('H'));
                }
            }
        }
        // The two images are alike, for example when the item is too narrow to show the letter;
        // the text then starts at the item's left edge.
        return 0;
    }

    using InsetKey = std::tuple<int, int, int, int, bool, int, QString>;
    // Mutable because the cache is filled from const drawing methods. It gains one entry for each
    // new shape and font.
    mutable std::map<InsetKey, int> insets_;  // GUI thread
};

// The list of a box with an edit draws its items as item views do, not through the style: its
// items with ideographs are drawn here with the face, where the view draws a text.
class EditListDelegate final : public QItemDelegate {
public:
    // The box is both the Qt parent, which deletes the delegate, and the widget whose style and
    // face are asked for while drawing.
    explicit EditListDelegate(QComboBox* combo) : QItemDelegate(combo), combo_(combo) {}

protected:
    void drawDisplay(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                     const QString& text) const override {
        const std::optional<TextFace> face = IdeographFaceFor(combo_, text);
        // Without a text the view fills the selection and sets the pen only.
        QItemDelegate::drawDisplay(painter, option, rect, face ? QString() : text);
        if (!face) {
            return;
        }
        QStyle* style = combo_->style();
        // The same margin that QItemDelegate leaves beside a text, so items drawn with the face
        // line up with the others. A focus margin of 2 gives 3 pixels at each side.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, combo_) + 1;
        const QRect area = rect.adjusted(margin, 0, -margin, 0);
        painter->save();
        painter->setClipRect(area);
        face->Draw(*painter, LineTopLeft(*face, area, area.left()), text);
        painter->restore();
    }

private:
    QComboBox* combo_;
};

// One style serves all boxes, because QWidget::setStyle does not take ownership. The application
// deletes it as its child; the QPointer then turns null, and a later call makes a new one instead
// of returning a dangling pointer.
QStyle* SharedComboStyle() {
    static QPointer<ComboStyle> style;  // GUI thread; goes with the application
    if (style == nullptr) {
        style = new ComboStyle;
        style->setParent(qApp);
    }
    return style;
}

// The Qt widget behind a box. It turns opening and closing of the list into notifications to the
// parent and takes its colours from the parent at each paint. The checks of hwnd let it work as a
// plain QComboBox while it has no window.
class ComboWidget final : public HostedWidget<QComboBox> {
public:
    using HostedWidget::HostedWidget;

    // The parent is told before the list opens and before the width is read, so it has the chance
    // to prepare the list first. The virtual call covers both a user's click and CB_SHOWDROPDOWN.
    void showPopup() override {
        if (hwnd != nullptr) {
            CommandToParent(hwnd, CBN_DROPDOWN);
            Combos()[hwnd].dropped = true;
        }
        const int width = hwnd != nullptr ? Combos()[hwnd].droppedWidth : 0;
        if (width > 0) {
            // This is a minimum: it can widen the list but does not make it narrower than Qt
            // chooses. With no width set, the view is left alone.
            view()->setMinimumWidth(width);
        }
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        // hidePopup can be called when no list is open; the flag limits CBN_CLOSEUP to one for
        // each opening. It is cleared before the parent is told, so CB_GETDROPPEDSTATE answers
        // FALSE from within the parent's handler.
        if (hwnd != nullptr && Combos()[hwnd].dropped) {
            Combos()[hwnd].dropped = false;
            CommandToParent(hwnd, CBN_CLOSEUP);
        }
    }

    // The window's height includes the dropped list, as on Win32; the box itself keeps the
    // height of one line.
    void KeepLineHeight() { setMaximumHeight(sizeHint().height()); }

protected:
    void changeEvent(QEvent* event) override {
        // The base class goes first so that the size hint read by KeepLineHeight already reflects
        // the new font.
        QComboBox::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            KeepLineHeight();
        }
    }
    void paintEvent(QPaintEvent* event) override {
        if (hwnd != nullptr) {
            // Asked at each paint, so a parent that changes its answer is followed at the next
            // repaint. The colours must be in the palette before the base class paints with it.
            const ControlColours colours = AskControlColours(hwnd, WM_CTLCOLOREDIT);
            ApplyControlColours(this, colours, QPalette::Base, QPalette::Text);
            if (!colours.hollow) {
                QPalette palette = this->palette();
                // Base alone would not colour the whole box, since a closed list is drawn like a
                // button. A hollow answer leaves the button colour as it was.
                palette.setColor(QPalette::Button, colours.background);
                setPalette(palette);
            }
        }
        QComboBox::paintEvent(event);
    }
};

// Null when the handle has no state or its widget is not a combo box. ComboProc relies on this to
// pass messages for such a window to the default procedure.
QComboBox* Combo(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    return state != nullptr ? dynamic_cast<QComboBox*>(state->widget) : nullptr;
}

QStringList Items(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    return items;
}

// Copies the visible text, as UTF-8, to the window's state. For an editable box that is the
// content of the edit, which need not equal an item. It has to run after each change, by message
// or by the user, or the state keeps the old text.
void SyncText(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    QComboBox* combo = Combo(hwnd);
    if (state == nullptr || combo == nullptr) {
        return;
    }
    state->text = (combo->isEditable() && combo->lineEdit() != nullptr ? combo->lineEdit()->text()
                                                                       : combo->currentText())
                      .toStdString();
}

// Runs a change made by a message: Qt must not report it as the user's.
template <typename Change>
auto Quietly(HWND hwnd, QComboBox* combo, Change change) {
    ComboData& data = Combos()[hwnd];
    // The former value is restored at the end, so a nested call does not end the outer one's quiet
    // period too early.
    const bool was = data.changing;
    data.changing = true;
    // Lasts until the function returns, so the selection change and the text sync both happen with
    // the box's signals off.
    const QSignalBlocker blocker(combo);
    // The result is stored before the state is restored, so the change must return a value;
    // callers with nothing to report return 0.
    auto result = change();
    data.changing = was;
    // Needed here because the blocked signals cannot bring the state's text up to date.
    SyncText(hwnd);
    return result;
}

// Adds an item and returns the position it got. The selection stays on the item that had it; if
// nothing was selected, nothing is afterwards.
int Insert(HWND hwnd, QComboBox* combo, int index, const QString& text, bool sorted) {
    return Quietly(hwnd, combo, [&] {
        const int current = combo->currentIndex();
        // Saved before the insertion: Qt's selection of the first item, and its removal below,
        // both overwrite what was typed in the edit.
        const QString editText = combo->isEditable() ? combo->currentText() : QString();
        // An index equal to the count is valid and appends, as do -1 and anything past the end: in
        // a box of three items, index 7 becomes 3.
        int at = index < 0 || index > combo->count() ? combo->count() : index;
        if (sorted) {
            at = 0;
            // Goes past equal items, so duplicates keep their order of arrival: "apple" added to
            // "Apple", "Pear" goes to 1. The result is in order only if the items before it were.
            while (at < combo->count() &&
                   combo->itemText(at).compare(text, Qt::CaseInsensitive) <= 0) {
                ++at;
            }
        }
        // Each item starts with data 0, so CB_GETITEMDATA has a number to return before any was
        // set.
        combo->insertItem(at, text, QVariant::fromValue<qulonglong>(0));
        // Qt selects the first item added to an empty box; Win32 selects nothing.
        if (current < 0) {
            combo->setCurrentIndex(-1);
            if (combo->isEditable()) {
                combo->setEditText(editText);
            }
        }
        return at;
    });
}

// Returns the length in bytes without the terminator, while the buffer needs one byte more: a text
// of 2 bytes writes 3 and returns 2. A null buffer only asks for the length.
int CopyOut(const QString& text, char* buffer) {
    const QByteArray bytes = text.toUtf8();
    if (buffer != nullptr) {
        std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        buffer[bytes.size()] = '\0';
    }
    return static_cast<int>(bytes.size());
}

// Answers the box's messages by working on the Qt widget. Changes go through Quietly, so a
// program's change is not reported as a user's. Cases that return are finished; those that break
// go on to the default procedure.
LRESULT CALLBACK ComboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    QComboBox* combo = Combo(hwnd);
    if (combo == nullptr) {
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
    const DWORD style = ControlStyle(hwnd);
    // Converted only when called, because lParam is a text pointer for some messages and a number
    // or another pointer for others. A null pointer reads as an empty text.
    const auto text = [&] {
        const char* raw = reinterpret_cast<const char*>(lParam);
        return QString::fromUtf8(raw != nullptr ? raw : "");
    };
    // Goes through the signed type so that the -1 which callers send as a WPARAM arrives as -1,
    // not as a huge index.
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    switch (message) {
        case CB_ADDSTRING:
            return Insert(hwnd, combo, -1, text(), (style & CBS_SORT) != 0);
        case CB_INSERTSTRING:
            return Insert(hwnd, combo, index, text(), false);
        case CB_DELETESTRING:
            if (index < 0 || index >= combo->count()) {
                return CB_ERR;
            }
            return Quietly(hwnd, combo, [&] {
                const int current = combo->currentIndex();
                combo->removeItem(index);
                // Qt would move the selection to a neighbour when the selected item goes; here it
                // ends with nothing selected. Removing another item keeps the selection on its
                // item. The answer is the number of items left.
                if (current == index) {
                    combo->setCurrentIndex(-1);
                }
                return combo->count();
            });
        case CB_RESETCONTENT:
            Quietly(hwnd, combo, [&] {
                combo->clear();
                return 0;
            });
            return CB_OKAY;
        case CB_GETCOUNT:
            return combo->count();
        case CB_GETCURSEL:
            return combo->currentIndex();
        case CB_SETCURSEL:
            return Quietly(hwnd, combo, [&]() -> LRESULT {
                // Index -1 is the usual way to clear the selection. It is cleared for any invalid
                // index, and the answer is CB_ERR even though the clearing worked.
                if (index < 0 || index >= combo->count()) {
                    combo->setCurrentIndex(-1);
                    return CB_ERR;
                }
                combo->setCurrentIndex(index);
                return index;
            });
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT:
            return FindListString(Items(combo), index, text(), message == CB_FINDSTRINGEXACT);
        case CB_SELECTSTRING: {
            // Matches a prefix, and leaves the selection as it was when nothing is found.
            const int found = FindListString(Items(combo), index, text(), false);
            if (found < 0) {
                return CB_ERR;
            }
            Quietly(hwnd, combo, [&] {
                combo->setCurrentIndex(found);
                return 0;
            });
            return found;
        }
        case CB_GETLBTEXT:
            if (index < 0 || index >= combo->count()) {
                return CB_ERR;
            }
            // The caller provides the room: the length from CB_GETLBTEXTLEN plus one byte for the
            // terminator.
            return CopyOut(combo->itemText(index), reinterpret_cast<char*>(lParam));
        case CB_GETLBTEXTLEN:
            if (index < 0 || index >= combo->count()) {
                return CB_ERR;
            }
            return static_cast<LRESULT>(combo->itemText(index).toUtf8().size());
        case CB_GETITEMDATA:
            if (index < 0 || index >= combo->count()) {
                return CB_ERR;
            }
            // An item whose data has all bits set gives the same answer as CB_ERR, so a caller who
            // stores such values must check the index itself.
            return static_cast<LRESULT>(combo->itemData(index).toULongLong());
        case CB_SETITEMDATA:
            if (index < 0 || index >= combo->count()) {
                return CB_ERR;
            }
            combo->setItemData(index,
                               QVariant::fromValue<qulonglong>(static_cast<qulonglong>(lParam)));
            return CB_OKAY;
        case CB_LIMITTEXT:
            // Zero stands for no limit of the caller's and restores the default. The limit is
            // tested when a character is typed; texts set by message are not cut to it.
            Combos()[hwnd].limitBytes = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam);
            return TRUE;
        case CB_SHOWDROPDOWN:
            wParam ? combo->showPopup() : combo->hidePopup();
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return Combos()[hwnd].dropped ? TRUE : FALSE;
        case CB_SETDROPPEDWIDTH:
            Combos()[hwnd].droppedWidth = index;
            return index;
        case CB_GETDROPPEDWIDTH:
            // Until a width is set, the list is reported as wide as the box.
            return Combos()[hwnd].droppedWidth > 0 ? Combos()[hwnd].droppedWidth : combo->width();
        case CB_SETITEMHEIGHT:
            return 0;
        case CB_GETITEMHEIGHT:
            return combo->fontMetrics().height() + 2;
        case CB_GETEDITSEL: {
            QLineEdit* edit = combo->lineEdit();
            DWORD start = 0;
            DWORD end = 0;
            if (edit != nullptr) {
                // Without a selection, start and end are both the cursor position. Without an edit
                // both stay 0.
                start = static_cast<DWORD>(edit->hasSelectedText() ? edit->selectionStart()
                                                                   : edit->cursorPosition());
                end = static_cast<DWORD>(edit->hasSelectedText() ? edit->selectionEnd()
                                                                 : edit->cursorPosition());
            }
            if (wParam != 0) {
                *reinterpret_cast<DWORD*>(wParam) = start;
            }
            if (lParam != 0) {
                *reinterpret_cast<DWORD*>(lParam) = end;
            }
            // The packed answer has 16 bits for each position, while the pointers receive them in
            // full. Start 2 and end 5 give 0x00050002.
            return MAKELRESULT(static_cast<WORD>(start), static_cast<WORD>(end));
        }
        case CB_SETEDITSEL: {
            QLineEdit* edit = combo->lineEdit();
            if (edit == nullptr) {
                return CB_ERR;
            }
            // The halves are read as signed, so 0xFFFF means -1. A start of -1 removes the
            // selection; an end of -1 stands for the end of the text, so 0 and -1 select
            // everything.
            const int start = static_cast<short>(LOWORD(lParam));
            int end = static_cast<short>(HIWORD(lParam));
            if (end < 0) {
                end = static_cast<int>(edit->text().size());
            }
            if (start < 0) {
                edit->deselect();
            } else {
                edit->setSelection(start, end - start);
            }
            return TRUE;
        }
        case WM_SETTEXT:
            // An editable box takes any text. A plain list can only show one of its items, so
            // there the text must equal an item, apart from case, or the call fails and the
            // selection stays.
            if (combo->isEditable()) {
                Quietly(hwnd, combo, [&] {
                    combo->setEditText(text());
                    return 0;
                });
                return TRUE;
            } else {
                const int found = FindListString(Items(combo), -1, text(), true);
                if (found < 0) {
                    return CB_ERR;
                }
                Quietly(hwnd, combo, [&] {
                    combo->setCurrentIndex(found);
                    return 0;
                });
                return TRUE;
            }
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            const LRESULT result = ::DefWindowProc(hwnd, message, wParam, lParam);
            CommandToParent(hwnd, message == WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
            return result;
        }
        case WM_CHAR:
            // Control characters such as backspace lie below 0x20 and pass, so a full edit can
            // still be shortened.
            if (combo->isEditable() && wParam >= 0x20) {
                const char32_t ch = static_cast<char32_t>(wParam);
                QLineEdit* edit = combo->lineEdit();
                // The length the edit would have afterwards, since typing replaces the selection.
                // With a limit of 10 and 10 bytes of text, an "a" is refused (11), but passes when
                // 2 bytes are selected (9).
                const int after = static_cast<int>(edit->text().toUtf8().size() -
                                                   edit->selectedText().toUtf8().size() +
                                                   QString::fromUcs4(&ch, 1).toUtf8().size());
                if (after > Combos()[hwnd].limitBytes) {
                    return 0;
                }
            }
            break;
        case winui::kComboUserChoice:
            // The test kit's choice of an item: what a user's click in the list does.
            if (index < 0 || index >= combo->count()) {
                return CB_ERR;
            }
            // The quiet change sends nothing by itself, so the two notifications follow
            // explicitly. The selection is set first, so a parent that asks for it in its handler
            // gets the new one.
            Quietly(hwnd, combo, [&] {
                combo->setCurrentIndex(index);
                return 0;
            });
            CommandToParent(hwnd, CBN_SELCHANGE);
            CommandToParent(hwnd, CBN_SELENDOK);
            return index;
        case WM_GETDLGCODE:
            // Asks the dialog to leave characters and arrow keys to the box instead of using them
            // for its own navigation.
            return DLGC_WANTCHARS | DLGC_WANTARROWS;
        case WM_NCDESTROY:
            // Handles can be used again; a later box with the same one must not inherit this box's
            // limit, width or flags.
            Combos().erase(hwnd);
            break;
        default:
            break;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

// Builds the widget for a new window. The order matters: setEditable creates the line edit, so the
// delegate and the edit's connection come after it, and the height is fixed once the style is in
// place.
QWidget* MakeComboWidget(WindowState& state, QWidget* parent) {
    // Copied so that the handlers below hold the handle by value and not a reference to the state.
    const HWND hwnd = state.hwnd;
    auto* combo = new ComboWidget(parent);
    combo->setStyle(SharedComboStyle());
    // The low two bits hold the kind of box as a number, not as separate flags, so they are
    // compared as a whole.
    const DWORD kind = state.style & 0x3;
    combo->setEditable(kind == CBS_DROPDOWN || kind == CBS_SIMPLE);
    if (combo->isEditable()) {
        combo->setItemDelegate(new EditListDelegate(combo));
    }
    // Otherwise Qt would add the typed text to the list when the user presses Enter.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setFocusPolicy(Qt::StrongFocus);
    combo->setMaxVisibleItems(12);
    combo->KeepLineHeight();
    // Qt emits this for a user's choice, also when the same item is chosen again. The text is
    // synced first, so the parent's handler finds the new one. The box as context ends the
    // connection with it.
    QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo, [hwnd](int) {
        if (Combos()[hwnd].changing) {
            return;
        }
        SyncText(hwnd);
        CommandToParent(hwnd, CBN_SELCHANGE);
        CommandToParent(hwnd, CBN_SELENDOK);
    });
    // Null for a plain list. textEdited reports only the user's typing, so a text set by message
    // sends no edit notifications.
    if (QLineEdit* edit = combo->lineEdit()) {
        QObject::connect(edit, &QLineEdit::textEdited, combo, [hwnd](const QString&) {
            SyncText(hwnd);
            CommandToParent(hwnd, CBN_EDITUPDATE);
            CommandToParent(hwnd, CBN_EDITCHANGE);
        });
    }
    return combo;
}

}  // namespace

// Must run before a box is created. It ties the class name to the procedure, the widget factory
// and the CComboBox wrapper.
void RegisterComboBoxClass() {
    WindowClass windowClass;
    windowClass.name = "ComboBox";
    windowClass.classStyle = CS_DBLCLKS | CS_PARENTDC;
    windowClass.procedure = &ComboProc;
    windowClass.makeWidget = &MakeComboWidget;
    windowClass.makeWrapper = [] { return new CComboBox; };
    RegisterWindowClass(std::move(windowClass));
}

}  // namespace winui::detail

// The class was registered as "ComboBox", so creation depends on a lookup that ignores case. Like
// the methods below, this needs no access to Qt: they send messages, and ComboProc does the work.
BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("COMBOBOX", nullptr, style, rect, parent, id);
}

int CComboBox::GetCount() const {
    return static_cast<int>(SendMessage(CB_GETCOUNT, 0, 0));
}

int CComboBox::GetCurSel() const {
    return static_cast<int>(SendMessage(CB_GETCURSEL, 0, 0));
}

int CComboBox::SetCurSel(int index) {
    return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

int CComboBox::AddString(LPCTSTR text) {
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

// Puts the item where it is told, even in a box with CBS_SORT; only AddString sorts.
int CComboBox::InsertString(int index, LPCTSTR text) {
    return static_cast<int>(
        SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

int CComboBox::DeleteString(UINT index) {
    return static_cast<int>(SendMessage(CB_DELETESTRING, index, 0));
}

void CComboBox::ResetContent() {
    SendMessage(CB_RESETCONTENT, 0, 0);
}

int CComboBox::FindString(int startAfter, LPCTSTR text) const {
    return static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(startAfter),
                                        reinterpret_cast<LPARAM>(text)));
}

int CComboBox::FindStringExact(int startAfter, LPCTSTR text) const {
    return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter),
                                        reinterpret_cast<LPARAM>(text)));
}

int CComboBox::SelectString(int startAfter, LPCTSTR text) {
    return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(startAfter),
                                        reinterpret_cast<LPARAM>(text)));
}

// Writes the text and its terminator without knowing the buffer's size.
int CComboBox::GetLBText(int index, LPTSTR buffer) const {
    return static_cast<int>(
        SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}

void CComboBox::GetLBText(int index, CString& text) const {
    // The length is asked first, both to size the buffer and to detect a bad index: -1 leaves the
    // caller with an empty string instead of its former content.
    const int length = GetLBTextLen(index);
    if (length < 0) {
        text.Empty();
        return;
    }
    GetLBText(index, text.GetBuffer(length));
    text.ReleaseBuffer(length);
}

int CComboBox::GetLBTextLen(int index) const {
    return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0));
}

DWORD_PTR CComboBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(
        SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

BOOL CComboBox::LimitText(int maxBytes) {
    return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(maxBytes), 0));
}

void CComboBox::ShowDropDown(BOOL show) {
    SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(show), 0);
}

BOOL CComboBox::GetDroppedState() const {
    return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE, 0, 0));
}

int CComboBox::SetDroppedWidth(UINT width) {
    return static_cast<int>(SendMessage(CB_SETDROPPEDWIDTH, width, 0));
}

int CComboBox::GetDroppedWidth() const {
    return static_cast<int>(SendMessage(CB_GETDROPPEDWIDTH, 0, 0));
}

DWORD CComboBox::GetEditSel() const {
    return static_cast<DWORD>(SendMessage(CB_GETEDITSEL, 0, 0));
}

// The casts to WORD keep the low 16 bits, so -1 travels as 0xFFFF and ComboProc reads it as -1
// again.
BOOL CComboBox::SetEditSel(int start, int end) {
    return static_cast<BOOL>(SendMessage(
        CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end))));
}
