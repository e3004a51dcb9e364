// The "Edit" window class and CEdit.

#include "winui/Edit.h"

#include "winui/User32.h"
#include "winui/detail/ControlSupport.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <algorithm>
#include <map>

namespace winui::detail {

namespace {

// Counted in bytes of UTF-8, not in characters: 30000 Latin letters fit, but just 10000 characters
// of three bytes each. It holds until EM_LIMITTEXT replaces it.
constexpr int kDefaultLimit = 30000;

// State kept per window beside its WindowState. An entry comes into being at the first
// Edits()[hwnd], so no lookup can miss, and it goes at WM_NCDESTROY.
struct EditData {
    int limitBytes = kDefaultLimit;
    // The last text that passed the limit check or was set by WM_SETTEXT; TextChanged puts it back
    // when an edit grows too long.
    QString lastText;
    // True while this code itself writes to the widget. The signal handlers then stay silent and
    // TextChanged skips the limit check, so a write neither reports itself nor recurses.
    bool settingText = false;
};

std::map<HWND, EditData>& Edits() {
    static std::map<HWND, EditData> edits;  // GUI thread
    return edits;
}

int Utf8Size(const QString& text) {
    return static_cast<int>(text.toUtf8().size());
}

// Byte offset in the UTF-8 text <-> character index.
int CharIndexOfByte(const QString& text, int byteOffset) {
    // The result counts UTF-16 units, as Qt positions do. An offset inside a character moves on to
    // the next one: in "aé", whose é takes bytes 1 and 2, offset 1 gives index 1 and offset 2
    // gives index 2. Offsets past the end give the length.
    int bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (bytes >= byteOffset) {
            return static_cast<int>(i);
        }
        const char16_t unit = text.at(i).unicode();
        // A surrogate pair is two units in the QString but four bytes in UTF-8. Stepping over its
        // second half keeps the returned index from falling inside the pair.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size()) {
            bytes += 4;
            ++i;
        } else {
            bytes += unit < 0x80 ? 1 : (unit < 0x800 ? 2 : 3);
        }
    }
    return static_cast<int>(text.size());
}
// The inverse of CharIndexOfByte: it encodes the text before the index and measures it. In "aéb"
// index 2 gives byte 3.
int ByteOfCharIndex(const QString& text, int index) {
    return Utf8Size(text.left(index));
}

// Runs at each paint, so a changed answer from the window that supplies the colours shows without
// further bookkeeping. A read-only or disabled edit asks with WM_CTLCOLORSTATIC, as Windows does,
// and so takes the colours of a label.
void ApplyColours(QWidget* widget, HWND hwnd) {
    const DWORD style = ControlStyle(hwnd);
    const bool grey = (style & ES_READONLY) != 0 || !::IsWindowEnabled(hwnd);
    const ControlColours colours =
        AskControlColours(hwnd, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    ApplyControlColours(widget, colours, QPalette::Base, QPalette::Text);
    // An edit with a background of its own fills it: its repaints (the caret's blink among
    // them) then paint the edit alone, not its parent and the group box beneath it.
    if (!colours.hollow && !widget->autoFillBackground()) {
        widget->setAutoFillBackground(true);
    }
}

// The palette has to be set before the base class paints, or the new colours would show one paint
// late. Without an hwnd the widget paints with the palette it has.
class LineWidget final : public HostedWidget<QLineEdit> {
public:
    using HostedWidget::HostedWidget;

protected:
    void paintEvent(QPaintEvent* event) override {
        if (hwnd != nullptr) {
            ApplyColours(this, hwnd);
        }
        QLineEdit::paintEvent(event);
    }
};

// A QPlainTextEdit is a scroll area whose text is drawn on its viewport, so the paint event is
// caught in viewportEvent rather than in paintEvent.
class TextWidget final : public HostedWidget<QPlainTextEdit> {
public:
    using HostedWidget::HostedWidget;

protected:
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::Paint && hwnd != nullptr) {
            ApplyColours(this, hwnd);
            // The viewport is a child widget with a fill flag of its own; the one ApplyColours
            // sets on the edit does not reach it.
            viewport()->setAutoFillBackground(true);
        }
        return QPlainTextEdit::viewportEvent(event);
    }
};

// Null when the window is unknown, has no widget or is a multi-line edit. Code that serves both
// kinds tries Line first and then Plain, so the widget's type, not the ES_MULTILINE bit, decides
// which branch runs.
QLineEdit* Line(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    return state != nullptr ? dynamic_cast<QLineEdit*>(state->widget) : nullptr;
}
QPlainTextEdit* Plain(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    return state != nullptr ? dynamic_cast<QPlainTextEdit*>(state->widget) : nullptr;
}

QString TextOf(HWND hwnd) {
    if (QLineEdit* line = Line(hwnd)) {
        return line->text();
    }
    if (QPlainTextEdit* plain = Plain(hwnd)) {
        return plain->toPlainText();
    }
    return {};
}

// Selection as character indexes.
void SelectionOf(HWND hwnd, int* start, int* end) {
    *start = 0;
    *end = 0;
    if (QLineEdit* line = Line(hwnd)) {
        // QLineEdit gives -1 as the selection start when nothing is selected, so the caret
        // position stands in for both ends.
        if (line->hasSelectedText()) {
            *start = line->selectionStart();
            *end = line->selectionEnd();
        } else {
            *start = *end = line->cursorPosition();
        }
    } else if (QPlainTextEdit* plain = Plain(hwnd)) {
        // Here no special case is needed: without a selection both ends equal the caret, and the
        // start is the smaller one whichever way the user dragged.
        const QTextCursor cursor = plain->textCursor();
        *start = cursor.selectionStart();
        *end = cursor.selectionEnd();
    }
}

void Select(HWND hwnd, int start, int end) {
    if (QLineEdit* line = Line(hwnd)) {
        // QLineEdit wants a length, not an end: 2 to 5 becomes start 2, length 3. An empty range
        // is a caret and is placed by setCursorPosition.
        line->setSelection(start, end - start);
        if (start == end) {
            line->setCursorPosition(start);
        }
    } else if (QPlainTextEdit* plain = Plain(hwnd)) {
        QTextCursor cursor = plain->textCursor();
        // The first call moves anchor and caret together, the second only the caret, which ends up
        // at the end of the selection. textCursor() returns a copy, so nothing shows until
        // setTextCursor.
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        plain->setTextCursor(cursor);
    }
}

// The text changed: remember it as the window text and tell the parent.
void TextChanged(HWND hwnd, bool notify) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return;
    }
    EditData& data = Edits()[hwnd];
    const QString text = TextOf(hwnd);
    // A text exactly at the limit passes. With a limit of 5 and "abcd" in the edit, pasting "xyz"
    // makes 7 bytes, so the whole paste is taken back and not cut to fit. The parent then gets
    // EN_MAXTEXT alone, and the stored window text stays as it was.
    if (Utf8Size(text) > data.limitBytes && !data.settingText) {
        // Pasted past the limit: keep the text as it was.
        data.settingText = true;
        if (QLineEdit* line = Line(hwnd)) {
            line->setText(data.lastText);
        } else if (QPlainTextEdit* plain = Plain(hwnd)) {
            plain->setPlainText(data.lastText);
        }
        data.settingText = false;
        CommandToParent(hwnd, EN_MAXTEXT);
        return;
    }
    // Both copies are updated before the parent is told, so a handler of EN_UPDATE or EN_CHANGE
    // that reads the window text finds the new one.
    data.lastText = text;
    state->text = text.toStdString();
    if (notify) {
        CommandToParent(hwnd, EN_UPDATE);
        CommandToParent(hwnd, EN_CHANGE);
    }
}

void SetText(HWND hwnd, const QString& text) {
    EditData& data = Edits()[hwnd];
    // The flag must stay on through the call of TextChanged below. It silences the multi-line
    // widget's signal during setPlainText, and it lets through a text longer than the limit. Both
    // setters also reset the widget's undo history and its modified flag.
    data.settingText = true;
    if (QLineEdit* line = Line(hwnd)) {
        line->setText(text);
    } else if (QPlainTextEdit* plain = Plain(hwnd)) {
        plain->setPlainText(text);
    }
    // A single-line edit reports a text set by WM_SETTEXT as a change; a multi-line one does not.
    // The text limit holds for what the user enters, not for WM_SETTEXT.
    TextChanged(hwnd, Line(hwnd) != nullptr);
    data.settingText = false;
}

// Brings the widget in line with the style bits in WindowState. It sets every property anew from
// those bits, so it can be called as often as needed; code that changes a bit must call it for the
// change to show.
void ApplyStyle(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return;
    }
    const DWORD style = state->style;
    Qt::Alignment alignment = Qt::AlignLeft;
    // ES_CENTER wins when ES_RIGHT is set too.
    if ((style & ES_CENTER) != 0) {
        alignment = Qt::AlignHCenter;
    } else if ((style & ES_RIGHT) != 0) {
        alignment = Qt::AlignRight;
    }
    const bool frame = (style & WS_BORDER) != 0 || (state->exStyle & WS_EX_CLIENTEDGE) != 0;
    if (QLineEdit* line = Line(hwnd)) {
        line->setReadOnly((style & ES_READONLY) != 0);
        line->setEchoMode((style & ES_PASSWORD) != 0 ? QLineEdit::Password : QLineEdit::Normal);
        // setAlignment replaces both directions at once; without AlignVCenter the line would lose
        // its vertical centring.
        line->setAlignment(alignment | Qt::AlignVCenter);
        line->setFrame(frame);
    } else if (QPlainTextEdit* plain = Plain(hwnd)) {
        plain->setReadOnly((style & ES_READONLY) != 0);
        plain->setFrameShape(frame ? QFrame::StyledPanel : QFrame::NoFrame);
        // The option is a copy. Changing it and setting it back keeps its other settings, such as
        // tab stops.
        QTextOption option = plain->document()->defaultTextOption();
        option.setAlignment(alignment);
        plain->document()->setDefaultTextOption(option);
        plain->setHorizontalScrollBarPolicy((style & WS_HSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                                      : Qt::ScrollBarAlwaysOff);
        plain->setVerticalScrollBarPolicy((style & WS_VSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                                    : Qt::ScrollBarAlwaysOff);
        // Either style means that lines may run past the edge, so wrapping is off. With
        // ES_AUTOHSCROLL alone there is no scroll bar, and the view follows the caret.
        plain->setLineWrapMode((style & (ES_AUTOHSCROLL | WS_HSCROLL)) != 0
                                   ? QPlainTextEdit::NoWrap
                                   : QPlainTextEdit::WidgetWidth);
    }
}

// A case that breaks goes on to DefWindowProc; one that returns has dealt with the message
// completely.
LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            SetText(hwnd, QString::fromUtf8(text != nullptr ? text : ""));
            return TRUE;
        }
        case WM_CHAR: {
            const DWORD style = ControlStyle(hwnd);
            const auto ch = static_cast<char32_t>(wParam);
            if (ch < 0x20 || ch == 0x7F) {
                break;  // backspace, tab, control keys: the editor's own handling
            }
            if ((style & ES_READONLY) != 0) {
                return 0;
            }
            // This filter sees typed characters only. WM_PASTE and EM_REPLACESEL do not pass
            // through it.
            if ((style & ES_NUMBER) != 0 && (ch < '0' || ch > '9')) {
                ::MessageBeep(0);
                return 0;
            }
            QString typed = QString::fromUcs4(&ch, 1);
            if ((style & ES_UPPERCASE) != 0) {
                typed = typed.toUpper();
            } else if ((style & ES_LOWERCASE) != 0) {
                typed = typed.toLower();
            }
            int start = 0;
            int end = 0;
            SelectionOf(hwnd, &start, &end);
            const QString text = TextOf(hwnd);
            // Typing replaces the selection, so its bytes are taken off first. With a limit of 10,
            // ten letters in the edit and three of them selected, typing é gives 10 - 3 + 2 = 9
            // and is let in; with nothing selected it gives 12 and is refused. The size is taken
            // after the case change, which can alter the length.
            const int after =
                Utf8Size(text) - Utf8Size(text.mid(start, end - start)) + Utf8Size(typed);
            if (after > Edits()[hwnd].limitBytes) {
                CommandToParent(hwnd, EN_MAXTEXT);
                return 0;
            }
            // The default handling would insert the character as it was typed, so a converted one
            // is inserted here and the message ends. An unchanged one takes the normal path.
            if (typed != QString::fromUcs4(&ch, 1)) {
                if (QLineEdit* line = Line(hwnd)) {
                    line->insert(typed);
                } else if (QPlainTextEdit* plain = Plain(hwnd)) {
                    plain->insertPlainText(typed);
                }
                return 0;
            }
            break;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            // The default handling comes first, so it is complete when the parent hears of the
            // focus change.
            const LRESULT result = ::DefWindowProc(hwnd, message, wParam, lParam);
            CommandToParent(hwnd, message == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
            return result;
        }
        case WM_GETDLGCODE: {
            UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            // Both bits must be set, hence the comparison with the mask; a plain test would pass
            // with one. Otherwise Enter is left to the dialog and its default button.
            if ((ControlStyle(hwnd) & (ES_MULTILINE | ES_WANTRETURN)) ==
                (ES_MULTILINE | ES_WANTRETURN)) {
                code |= DLGC_WANTALLKEYS;
            }
            return code;
        }
        case WM_STYLECHANGED:
            ApplyStyle(hwnd);
            break;
        case EM_LIMITTEXT: {
            const int limit = static_cast<int>(wParam);
            // Zero or less lifts the limit to 0x7FFFFFFE bytes. Text already in the edit is not
            // shortened.
            Edits()[hwnd].limitBytes = limit <= 0 ? 0x7FFFFFFE : limit;
            return 0;
        }
        case EM_GETLIMITTEXT:
            return Edits()[hwnd].limitBytes;
        case EM_SETSEL: {
            const QString text = TextOf(hwnd);
            const int length = Utf8Size(text);
            const int startByte = static_cast<int>(static_cast<INT_PTR>(wParam));
            int endByte = static_cast<int>(lParam);
            if (startByte == -1) {
                int start = 0;
                int end = 0;
                SelectionOf(hwnd, &start, &end);
                Select(hwnd, end, end);  // no selection, the caret stays
                return 0;
            }
            // A negative end means the end of the text, so 0 and -1 select everything.
            if (endByte < 0 || endByte > length) {
                endByte = length;
            }
            // In "aéb" (4 bytes), bytes 1 to 3 become indexes 1 to 2 and select the é. The ends
            // may come in either order; they are sorted before Select.
            const int start = CharIndexOfByte(text, std::clamp(startByte, 0, length));
            const int end = CharIndexOfByte(text, endByte);
            Select(hwnd, std::min(start, end), std::max(start, end));
            return 0;
        }
        case EM_GETSEL: {
            int start = 0;
            int end = 0;
            SelectionOf(hwnd, &start, &end);
            const QString text = TextOf(hwnd);
            const DWORD startByte = static_cast<DWORD>(ByteOfCharIndex(text, start));
            const DWORD endByte = static_cast<DWORD>(ByteOfCharIndex(text, end));
            if (wParam != 0) {
                *reinterpret_cast<DWORD*>(wParam) = startByte;
            }
            if (lParam != 0) {
                *reinterpret_cast<DWORD*>(lParam) = endByte;
            }
            // The packed result keeps 16 bits of each end: byte 70000 comes back as 4464. The
            // pointers above receive the full values.
            return MAKELRESULT(static_cast<WORD>(startByte), static_cast<WORD>(endByte));
        }
        case EM_REPLACESEL: {
            const char* text = reinterpret_cast<const char*>(lParam);
            const QString inserted = QString::fromUtf8(text != nullptr ? text : "");
            if (QLineEdit* line = Line(hwnd)) {
                line->insert(inserted);
            } else if (QPlainTextEdit* plain = Plain(hwnd)) {
                plain->insertPlainText(inserted);
            }
            // The limit holds here too: an insertion that goes past it is taken back by
            // TextChanged.
            TextChanged(hwnd, true);
            return 0;
        }
        case EM_SETREADONLY: {
            if (WindowState* state = FindWindowState(hwnd)) {
                state->style =
                    wParam ? (state->style | ES_READONLY) : (state->style & ~ES_READONLY);
            }
            ApplyStyle(hwnd);
            if (WindowState* state = FindWindowState(hwnd)) {
                // The read-only bit also decides which colour message ApplyColours sends, so the
                // edit has to be painted again.
                state->widget->update();
            }
            return TRUE;
        }
        case EM_SETPASSWORDCHAR:
            if (WindowState* state = FindWindowState(hwnd)) {
                state->style =
                    wParam ? (state->style | ES_PASSWORD) : (state->style & ~ES_PASSWORD);
            }
            ApplyStyle(hwnd);
            return 0;
        // Only whether a password character is set is remembered, as the ES_PASSWORD bit. After
        // setting '#' this still answers '*'.
        case EM_GETPASSWORDCHAR:
            return (ControlStyle(hwnd) & ES_PASSWORD) != 0 ? '*' : 0;
        case EM_GETLINECOUNT:
            if (QPlainTextEdit* plain = Plain(hwnd)) {
                // Blocks are paragraphs, so a long line wrapped over three rows counts once. An
                // empty document has one block.
                return plain->document()->blockCount();
            }
            return 1;
        case EM_LINELENGTH:
            return Utf8Size(TextOf(hwnd).split(u'\n').value(0));
        case EM_GETMODIFY:
            if (QLineEdit* line = Line(hwnd)) {
                return line->isModified() ? TRUE : FALSE;
            }
            if (QPlainTextEdit* plain = Plain(hwnd)) {
                return plain->document()->isModified() ? TRUE : FALSE;
            }
            return FALSE;
        case EM_SETMODIFY:
            if (QLineEdit* line = Line(hwnd)) {
                line->setModified(wParam != 0);
            } else if (QPlainTextEdit* plain = Plain(hwnd)) {
                plain->document()->setModified(wParam != 0);
            }
            return 0;
        case EM_CANUNDO:
            if (QLineEdit* line = Line(hwnd)) {
                return line->isUndoAvailable() ? TRUE : FALSE;
            }
            return Plain(hwnd) != nullptr && Plain(hwnd)->document()->isUndoAvailable();
        case EM_UNDO:
        case WM_UNDO:
            if (QLineEdit* line = Line(hwnd)) {
                line->undo();
            } else if (QPlainTextEdit* plain = Plain(hwnd)) {
                plain->undo();
            }
            return TRUE;
        case WM_CUT:
        case WM_COPY:
        case WM_PASTE:
        case WM_CLEAR: {
            QLineEdit* line = Line(hwnd);
            QPlainTextEdit* plain = Plain(hwnd);
            if (message == WM_COPY) {
                // void() gives the conditional a third operand of the same type as the calls; it
                // does nothing when the window has neither widget.
                line ? line->copy() : (plain ? plain->copy() : void());
            } else if (message == WM_CUT) {
                line ? line->cut() : (plain ? plain->cut() : void());
            } else if (message == WM_PASTE) {
                // No limit check is needed before pasting: the widget's change signal leads to
                // TextChanged, which measures the result.
                line ? line->paste() : (plain ? plain->paste() : void());
            } else if (line != nullptr) {
                line->del();
            } else if (plain != nullptr) {
                // The cursor is a copy, but it edits the shared document, so the removal takes
                // effect without setTextCursor.
                plain->textCursor().removeSelectedText();
            }
            return 0;
        }
        case WM_NCDESTROY:
            // Without this, a later window given the same handle would inherit the old limit and
            // text.
            Edits().erase(hwnd);
            break;
        default:
            break;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

QWidget* MakeEditWidget(WindowState& state, QWidget* parent) {
    const HWND hwnd = state.hwnd;
    // Gives the limit check a text to fall back on from the very first edit.
    Edits()[hwnd].lastText = QString::fromUtf8(state.text.c_str());
    QWidget* widget = nullptr;
    if ((state.style & ES_MULTILINE) != 0) {
        auto* plain = new TextWidget(parent);
        // Filled before the signal is connected, so the initial text is not reported to the parent
        // as a change.
        plain->setPlainText(QString::fromUtf8(state.text.c_str()));
        plain->setTabChangesFocus(true);
        QObject::connect(plain, &QPlainTextEdit::textChanged, plain, [hwnd] {
            // textChanged fires for changes made by code as well as by the user, so the flag has
            // to tell them apart. The line edit's textEdited stays silent on setText.
            if (!Edits()[hwnd].settingText) {
                TextChanged(hwnd, true);
            }
        });
        widget = plain;
    } else {
        auto* line = new LineWidget(parent);
        line->setText(QString::fromUtf8(state.text.c_str()));
        QObject::connect(line, &QLineEdit::textEdited, line, [hwnd](const QString&) {
            if (!Edits()[hwnd].settingText) {
                TextChanged(hwnd, true);
            }
        });
        widget = line;
    }
    widget->setFocusPolicy(Qt::StrongFocus);
    return widget;
}

}  // namespace

// The queued call in makeWidget has the widget as its context, so Qt drops it if the widget is
// destroyed before the event loop gets to it.
void RegisterEditClass() {
    WindowClass windowClass;
    windowClass.name = "Edit";
    windowClass.classStyle = CS_DBLCLKS | CS_PARENTDC;
    windowClass.procedure = &EditProc;
    windowClass.makeWidget = [](WindowState& state, QWidget* parent) {
        QWidget* widget = MakeEditWidget(state, parent);
        // The style is complete only once the window exists; apply it when Qt first shows it.
        QMetaObject::invokeMethod(
            widget, [hwnd = state.hwnd] { ApplyStyle(hwnd); }, Qt::QueuedConnection);
        return widget;
    };
    windowClass.makeWrapper = [] { return new CEdit; };
    RegisterWindowClass(std::move(windowClass));
}

// For tests and the window framework: an edit's styles are applied at once.
void ApplyEditStyle(HWND hwnd) {
    ApplyStyle(hwnd);
}

}  // namespace winui::detail

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    const BOOL created = CWnd::Create("EDIT", nullptr, style, rect, parent, id);
    if (created) {
        // Applied now rather than with the queued call, so the alignment, frame and read-only
        // state are right as soon as Create returns.
        winui::detail::ApplyEditStyle(m_hWnd);
    }
    return created;
}

void CEdit::LimitText(int maxBytes) {
    SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(maxBytes), 0);
}

UINT CEdit::GetLimitText() const {
    return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT, 0, 0));
}

// Widening through INT_PTR keeps the sign, so a start of -1 reaches EM_SETSEL as -1 and clears the
// selection. The last parameter is ignored.
void CEdit::SetSel(int start, int end, BOOL) {
    SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<INT_PTR>(start)),
                static_cast<LPARAM>(end));
}

// The words are unsigned, so neither end can be -1 here; an end past the text is brought back to
// its length.
void CEdit::SetSel(DWORD selection, BOOL) {
    // As the framework does: the low and high words are the two ends.
    SendMessage(EM_SETSEL, LOWORD(selection), HIWORD(selection));
}

void CEdit::GetSel(int& start, int& end) const {
    DWORD first = 0;
    DWORD last = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
    start = static_cast<int>(first);
    end = static_cast<int>(last);
}

// Packs both ends into 16 bits each. For texts of 65536 bytes or more, use the overload with two
// references.
DWORD CEdit::GetSel() const {
    return static_cast<DWORD>(SendMessage(EM_GETSEL, 0, 0));
}

void CEdit::ReplaceSel(LPCTSTR text, BOOL canUndo) {
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly), 0));
}

void CEdit::SetPasswordChar(TCHAR ch) {
    SendMessage(EM_SETPASSWORDCHAR, static_cast<WPARAM>(static_cast<unsigned char>(ch)), 0);
}

TCHAR CEdit::GetPasswordChar() const {
    return static_cast<TCHAR>(SendMessage(EM_GETPASSWORDCHAR, 0, 0));
}

int CEdit::GetLineCount() const {
    return static_cast<int>(SendMessage(EM_GETLINECOUNT, 0, 0));
}

BOOL CEdit::GetModify() const {
    return static_cast<BOOL>(SendMessage(EM_GETMODIFY, 0, 0));
}

void CEdit::SetModify(BOOL modified) {
    SendMessage(EM_SETMODIFY, static_cast<WPARAM>(modified), 0);
}

BOOL CEdit::CanUndo() const {
    return static_cast<BOOL>(SendMessage(EM_CANUNDO, 0, 0));
}

BOOL CEdit::Undo() {
    return static_cast<BOOL>(SendMessage(EM_UNDO, 0, 0));
}

void CEdit::Clear() {
    SendMessage(WM_CLEAR, 0, 0);
}

void CEdit::Copy() {
    SendMessage(WM_COPY, 0, 0);
}

void CEdit::Cut() {
    SendMessage(WM_CUT, 0, 0);
}

// A paste that would pass the byte limit is taken back whole, and the parent gets EN_MAXTEXT.
void CEdit::Paste() {
    SendMessage(WM_PASTE, 0, 0);
}
