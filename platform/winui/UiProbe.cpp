#include "UiProbe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFontMetrics>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextStream>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "winui/ComboBox.h"
#include "winui/DateTimeCtrl.h"
#include "winui/Font.h"
#include "winui/GdiTypes.h"
#include "winui/IPAddressCtrl.h"
#include "winui/ListCtrl.h"
#include "winui/TabCtrl.h"
#include "winui/TextLayout.h"
#include "winui/TreeCtrl.h"
#include "winui/User32.h"
#include "winui/detail/HostWidget.h"
#include "winui/detail/WindowState.h"
#include "winui/detail/Windows.h"

namespace winui {

namespace {

int g_wakeFds[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(g_wakeFds[1], &byte, 1);
}

QString Clean(QString text) {
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QString());
    return text;
}

qulonglong Handle(HWND hwnd) {
    return static_cast<qulonglong>(reinterpret_cast<quintptr>(hwnd));
}

bool g_noteDrawn = false;

// Counts the key and mouse button events the X server sends, core or of its input extension,
// as the toolkit reads them: before it hands them to a window, so that one a modal window
// blocks is counted too.
class InputEventCounter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || message == nullptr) {
            return false;
        }
        const auto* bytes = static_cast<const unsigned char*>(message);
        int type = bytes[0] & 0x7f;
        constexpr int kKeyPress = 2, kKeyRelease = 3, kButtonPress = 4, kButtonRelease = 5,
                      kGenericEvent = 35;
        if (type == kGenericEvent) {
            // The input extension's event type sits at byte 8; its key and button presses and
            // releases have the core numbers.
            std::uint16_t extensionType = 0;
            std::memcpy(&extensionType, bytes + 8, sizeof extensionType);
            type = extensionType;
        }
        if (type == kButtonPress || type == kButtonRelease) {
            ++buttons;
        } else if (type == kKeyPress || type == kKeyRelease) {
            ++keys;
        }
        return false;
    }
    unsigned long long buttons = 0, keys = 0;  // GUI thread
};

InputEventCounter* g_input = nullptr;

// Per window, how far each text its last paint drew reached past where it may show.
std::map<HWND, std::map<QString, QSize>>& DrawnTexts() {
    static auto* drawn = new std::map<HWND, std::map<QString, QSize>>;  // GUI thread
    return *drawn;
}

QSize DrawnOverflow(HWND hwnd) {
    QSize most(0, 0);
    const auto found = DrawnTexts().find(hwnd);
    if (found != DrawnTexts().end()) {
        for (const auto& [text, overflow] : found->second) {
            most = most.expandedTo(overflow);
        }
    }
    return most;
}

// The size a combo box needs: the closed box shows the selected item in its edit field; the
// dropped list holds the widest item unless it is narrower than that item needs (Qt widens a
// popup list to its items, up to the screen).
QSize ComboNeed(const detail::WindowState& state) {
    auto* combo = qobject_cast<QComboBox*>(state.widget);
    if (combo == nullptr) {
        return {};
    }
    QStyle* style = combo->style();
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    // As the box paints its text and its list's items.
    const TextFace face = state.font != nullptr ? TextFaceOf(state.font) : TextFace(combo->font());
    QSize need(-1, -1);
    if (!combo->isEditable() && !combo->currentText().isEmpty()) {
        // The label is drawn one pixel inside the edit field on each side.
        const QRect field = style->subControlRect(QStyle::CC_ComboBox, &option,
                                                  QStyle::SC_ComboBoxEditField, combo);
        // The face draws the text only where it fits; else the Qt font does.
        const int advance = face.Advance(combo->currentText());
        const TextFace shown = advance <= field.width() - 2 ? face : TextFace(combo->font());
        need = QSize(combo->width() - field.width() + 2 + shown.Advance(combo->currentText()),
                     combo->height() - field.height() + shown.Height());
    }
    int widest = 0;
    int widestInQt = 0;  // what Qt widens a popup list to
    const QFontMetrics qt(combo->font());
    for (int i = 0; i < combo->count(); ++i) {
        widest = std::max(widest, face.Advance(combo->itemText(i)));
        widestInQt = std::max(widestInQt, qt.horizontalAdvance(combo->itemText(i)));
    }
    if (widest > 0) {
        // An item's text, its margins, the list's frame, and a scroll bar beside a long list.
        const QAbstractItemView* view = combo->view();
        const int listNeed =
            widest + 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, combo) + 1) +
            2 * view->frameWidth() +
            (combo->count() > combo->maxVisibleItems()
                 ? style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo)
                 : 0);
        int list = std::max(combo->width(), view->minimumWidth());
        if (style->styleHint(QStyle::SH_ComboBox_Popup, &option, combo) != 0) {
            list = std::max(
                list,
                style->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widestInQt, 0), combo)
                    .width());
        }
        if (const QScreen* screen = combo->screen()) {
            list = std::min(list, screen->availableGeometry().width());
        }
        if (listNeed > list) {
            need.setWidth(std::max(need.width(), combo->width() + listNeed - list));
            need.setHeight(std::max(need.height(), 0));
        }
    }
    return need.width() < 0 ? QSize() : need;
}

// The size the window's own text needs, as its paint lays it out; empty when it draws none.
QSize OwnTextNeed(const detail::WindowState& state) {
    if (state.widget == nullptr) {
        return {};
    }
    const std::string& name = state.windowClass != nullptr ? state.windowClass->name : "";
    if (qstricmp(name.c_str(), "COMBOBOX") == 0) {
        return ComboNeed(state);
    }
    if (state.text.empty()) {
        return {};
    }
    const QString text = QString::fromStdString(state.text);
    const QRect client = state.ClientRectInWindow();
    if (qstricmp(name.c_str(), "STATIC") == 0) {
        const DWORD type = state.style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE &&
            type != SS_LEFTNOWORDWRAP) {
            return {};
        }
        UINT format = DT_EXPANDTABS | DT_CALCRECT;
        if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP || (state.style & SS_CENTERIMAGE)) {
            format |= DT_SINGLELINE;
        } else {
            format |= DT_WORDBREAK;
        }
        if (state.style & SS_NOPREFIX) {
            format |= DT_NOPREFIX;
        }
        const TextLayoutResult layout = LayoutDrawText(
            TextFaceOf(state.font), text, TextRect{0, 0, client.width(), client.height()}, format);
        int width = 0;
        for (const TextLine& line : layout.lines) {
            width = std::max(width, line.width);
        }
        return QSize(width, static_cast<int>(layout.lines.size()) * layout.lineHeight);
    }
    if (qstricmp(name.c_str(), "BUTTON") == 0) {
        const DWORD type = state.style & BS_TYPEMASK;
        QString caption = StripPrefix(text, nullptr);
        // As the button's paint draws its caption.
        const TextFace face =
            state.font != nullptr ? TextFaceOf(state.font) : TextFace(state.widget->font());
        int width = face.Advance(caption);
        if (type == BS_GROUPBOX) {
            width += 8 + 4;  // the caption's inset and padding
        } else if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_OWNERDRAW &&
                   !(state.style & BS_PUSHLIKE)) {
            QStyle* style = state.widget->style();
            width += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, state.widget) +
                     style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, state.widget);
        } else {
            width += 4;  // the push button's edge on each side
        }
        if (state.style & BS_MULTILINE) {
            const int lines =
                std::max(1, (width + client.width() - 1) / std::max(1, client.width()));
            return QSize(std::min(width, client.width()), lines * face.Height());
        }
        return QSize(width, face.Height());
    }
    return {};
}

// What the window's own text needs, and as much more as a text its paint drew ran past.
QSize TextNeed(const detail::WindowState& state) {
    QSize need = OwnTextNeed(state);
    const QSize overflow = DrawnOverflow(state.hwnd);
    if (state.widget != nullptr && (overflow.width() > 0 || overflow.height() > 0)) {
        need = need.expandedTo(state.widget->size() + overflow);
    }
    return need;
}

// The window the framework finds topmost at a screen point. A group box that fills no
// background is seen through, as Win32's hit test sees through it.
HWND TopmostAt(QPoint screen) {
    QWidget* top = QApplication::topLevelAt(screen);
    if (top == nullptr) {
        return nullptr;
    }
    QWidget* hit = top->childAt(top->mapFromGlobal(screen));
    std::vector<QWidget*> seenThrough;
    while (hit != nullptr) {
        HWND hwnd = detail::WindowOfWidget(hit);
        const detail::WindowState* state = detail::FindWindowState(hwnd);
        const bool groupBox = state != nullptr && state->windowClass != nullptr &&
                              qstricmp(state->windowClass->name.c_str(), "BUTTON") == 0 &&
                              (state->style & BS_TYPEMASK) == BS_GROUPBOX;
        if (!groupBox || hit->autoFillBackground() ||
            hit->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            break;
        }
        hit->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        seenThrough.push_back(hit);
        hit = top->childAt(top->mapFromGlobal(screen));
    }
    for (QWidget* widget : seenThrough) {
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    if (hit == nullptr) {
        hit = top;
    }
    while (hit != nullptr) {
        if (HWND hwnd = detail::WindowOfWidget(hit)) {
            return hwnd;
        }
        hit = hit->parentWidget();
    }
    return nullptr;
}

// What a window shows: its text, an edit's contents, or the value of a date and time picker
// or address control.
// Whether the window's parents clip it away entirely, as a view does with the part of its
// content scrolled out of it.
bool ClippedAway(const QWidget* widget) {
    QRect rect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    for (const QWidget* parent = widget->parentWidget(); parent != nullptr && !rect.isEmpty();
         parent = parent->parentWidget()) {
        rect &= QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
        if (parent->isWindow()) {
            break;
        }
    }
    return rect.isEmpty();
}

QString ShownText(const detail::WindowState& state) {
    const std::string& name = state.windowClass != nullptr ? state.windowClass->name : "";
    if (qstricmp(name.c_str(), DATETIMEPICK_CLASS) == 0) {
        SYSTEMTIME time{};
        ::SendMessage(state.hwnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
        // The value the picker holds, in the format it shows, so that a reader knows which
        // field comes first.
        const QDateTime value(QDate(time.wYear, time.wMonth, time.wDay),
                              QTime(time.wHour, time.wMinute, time.wSecond));
        if (const auto* edit = qobject_cast<const QDateTimeEdit*>(state.widget)) {
            return QLocale::c().toString(value, edit->displayFormat());
        }
        return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (qstricmp(name.c_str(), WC_IPADDRESS) == 0) {
        DWORD address = 0;
        ::SendMessage(state.hwnd, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
        return QString::asprintf("%lu.%lu.%lu.%lu", static_cast<unsigned long>(address >> 24) & 255,
                                 static_cast<unsigned long>(address >> 16) & 255,
                                 static_cast<unsigned long>(address >> 8) & 255,
                                 static_cast<unsigned long>(address) & 255);
    }
    if (qstricmp(name.c_str(), "Edit") == 0) {
        char text[512] = {};
        ::SendMessage(state.hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        return QString::fromUtf8(text);
    }
    return QString::fromStdString(state.text);
}

void WriteItems(QTextStream& out, const detail::WindowState& state) {
    const std::string& name = state.windowClass != nullptr ? state.windowClass->name : "";
    HWND hwnd = state.hwnd;
    const QPoint origin = state.widget->mapToGlobal(QPoint(0, 0));
    auto line = [&](int index, const RECT& rect, const char* text) {
        out << "i\t" << Handle(hwnd) << '\t' << index << '\t' << origin.x() + rect.left << '\t'
            << origin.y() + rect.top << '\t' << rect.right - rect.left << '\t'
            << rect.bottom - rect.top << '\t' << Clean(QString::fromUtf8(text)) << '\n';
    };
    char text[256];
    if (qstricmp(name.c_str(), WC_TABCONTROL) == 0) {
        const int count = static_cast<int>(::SendMessage(hwnd, TCM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            RECT rect{};
            TCITEM item{};
            item.mask = TCIF_TEXT;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            text[0] = '\0';
            if (::SendMessage(hwnd, TCM_GETITEMRECT, static_cast<WPARAM>(i),
                              reinterpret_cast<LPARAM>(&rect)) != 0) {
                ::SendMessage(hwnd, TCM_GETITEM, static_cast<WPARAM>(i),
                              reinterpret_cast<LPARAM>(&item));
                line(i, rect, text);
            }
        }
    } else if (qstricmp(name.c_str(), WC_LISTVIEW) == 0) {
        const int count = static_cast<int>(::SendMessage(hwnd, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count && i < 200; ++i) {
            RECT rect{};
            rect.left = LVIR_BOUNDS;
            LVITEM item{};
            item.iSubItem = 0;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            text[0] = '\0';
            if (::SendMessage(hwnd, LVM_GETITEMRECT, static_cast<WPARAM>(i),
                              reinterpret_cast<LPARAM>(&rect)) != 0) {
                ::SendMessage(hwnd, LVM_GETITEMTEXT, static_cast<WPARAM>(i),
                              reinterpret_cast<LPARAM>(&item));
                line(i, rect, text);
            }
        }
    } else if (qstricmp(name.c_str(), WC_TREEVIEW) == 0) {
        auto item =
            reinterpret_cast<HTREEITEM>(::SendMessage(hwnd, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
        for (int i = 0; item != nullptr && i < 200; ++i) {
            RECT rect{};
            std::memcpy(&rect, &item, sizeof item);
            if (::SendMessage(hwnd, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)) == 0) {
                break;
            }
            TVITEM data{};
            data.mask = TVIF_TEXT;
            data.hItem = item;
            data.pszText = text;
            data.cchTextMax = sizeof text;
            text[0] = '\0';
            ::SendMessage(hwnd, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&data));
            line(i, rect, text);
            item = reinterpret_cast<HTREEITEM>(::SendMessage(
                hwnd, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item)));
        }
    }
}

void Dump(const QString& path) {
    // Paint what is pending and let the X server draw it first: a picture of the screen taken
    // after the reader has this description then shows the state it describes, however slowly
    // a loaded machine runs the program.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QGuiApplication::sync();
    const QString temporary = path + QLatin1String(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return;
    }
    QTextStream out(&file);
    for (auto it = DrawnTexts().begin(); it != DrawnTexts().end();) {
        it = detail::FindWindowState(it->first) == nullptr ? DrawnTexts().erase(it) : std::next(it);
    }
    bool modal = false;
    for (HWND hwnd : detail::AllWindows()) {
        const detail::WindowState* state = detail::FindWindowState(hwnd);
        if (state == nullptr || state->widget == nullptr || !state->widget->isVisible()) {
            continue;
        }
        // The main dialog runs a modal loop of its own for the whole session: only a modal
        // window over another counts.
        modal = modal || (state->inModalLoop && state->owner != nullptr);
        QWidget* widget = state->widget;
        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        const QRect rect(origin, widget->size());
        HWND top = detail::TopLevelOf(hwnd);
        const detail::WindowState* topState = detail::FindWindowState(top);
        const qulonglong xid =
            topState != nullptr && topState->widget != nullptr && topState->widget->isWindow()
                ? static_cast<qulonglong>(topState->widget->winId())
                : 0;
        const QSize need = TextNeed(*state);
        const QRect visible = widget->visibleRegion().boundingRect();
        const QPoint centre =
            visible.isEmpty() ? rect.center() : widget->mapToGlobal(visible.center());
        out << "w\t" << Handle(hwnd) << '\t' << Handle(state->parent) << '\t' << Handle(top) << '\t'
            << xid << '\t'
            << QString::fromStdString(state->windowClass ? state->windowClass->name : "") << '\t'
            << state->id << '\t' << Qt::hex << state->style << Qt::dec << '\t'
            << (widget->isEnabled() ? 1 : 0) << '\t' << rect.x() << '\t' << rect.y() << '\t'
            << rect.width() << '\t' << rect.height() << '\t' << need.width() << '\t'
            << need.height() << '\t' << Handle(TopmostAt(centre)) << '\t'
            << Clean(ShownText(*state)) << '\t' << (ClippedAway(widget) ? 1 : 0) << '\n';
        WriteItems(out, *state);
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(widget);
        if (menu == nullptr || !menu->isVisible()) {
            continue;
        }
        for (QAction* action : menu->actions()) {
            const int command =
                action->data().isValid() ? static_cast<int>(action->data().toUInt()) : -1;
            const QRect geometry = menu->actionGeometry(action);
            const QPoint origin = menu->mapToGlobal(geometry.topLeft());
            if (!action->isSeparator() && action->isVisible()) {
                out << "i\t0\t" << command << '\t' << origin.x() << '\t' << origin.y() << '\t'
                    << geometry.width() << '\t' << geometry.height() << '\t'
                    << Clean(action->text()) << '\n';
            }
        }
    }
    out << "s\t" << Handle(::GetActiveWindow()) << '\t' << Handle(::GetFocus()) << '\t'
        << (modal ? 1 : 0) << '\t' << (g_input != nullptr ? g_input->buttons : 0) << '\t'
        << (g_input != nullptr ? g_input->keys : 0) << '\n';
    out.flush();
    file.close();
    std::rename(temporary.toLocal8Bit().constData(), path.toLocal8Bit().constData());
}

}  // namespace

SIZE ProbeTextNeed(HWND hwnd) {
    const detail::WindowState* state = detail::FindWindowState(hwnd);
    const QSize need = state != nullptr ? TextNeed(*state) : QSize();
    return SIZE{need.width(), need.height()};
}

namespace detail {

void NoteDrawnTexts(bool on) {
    g_noteDrawn = on;
    if (!on) {
        DrawnTexts().clear();
    }
}

bool NotingDrawnTexts() {
    return g_noteDrawn;
}

void NoteDrawnText(HWND hwnd, const QString& text, const QRect& cell, const QRect& box) {
    const WindowState* state = FindWindowState(hwnd);
    if (state == nullptr) {
        return;
    }
    const QRect client(QPoint(0, 0), state->ClientRectInWindow().size());
    QRect limit = client;
    if (!box.isNull()) {
        if (!client.contains(box)) {
            return;  // laid out past the view (scrolled, or tabs beyond the last one shown)
        }
        limit = box;
    } else if (!client.contains(cell.topLeft())) {
        return;  // content scrolled out of view, or drawn where the window does not show
    }
    const QSize overflow(
        std::max(0, limit.left() - cell.left()) + std::max(0, cell.right() - limit.right()),
        std::max(0, limit.top() - cell.top()) + std::max(0, cell.bottom() - limit.bottom()));
    auto& texts = DrawnTexts()[hwnd];
    if (overflow.isNull()) {
        texts.erase(text);
        if (texts.empty()) {
            DrawnTexts().erase(hwnd);
        }
    } else {
        texts[text] = overflow;
    }
}

void ForgetDrawnTexts(HWND hwnd) {
    DrawnTexts().erase(hwnd);
}

namespace {
std::vector<HWND>& Painting() {
    static auto* painting = new std::vector<HWND>;  // GUI thread
    return *painting;
}
}  // namespace

void NotePaintBegins(HWND hwnd) {
    Painting().push_back(hwnd);
}

void NotePaintEnds(HWND hwnd) {
    auto& painting = Painting();
    const auto found = std::find(painting.rbegin(), painting.rend(), hwnd);
    if (found != painting.rend()) {
        painting.erase(std::next(found).base());
    }
}

HWND PaintingWindow() {
    return Painting().empty() ? nullptr : Painting().back();
}

}  // namespace detail

void InstallUiProbe() {
    const QString path = qEnvironmentVariable("TAMOK_UI_PROBE");
    if (path.isEmpty() || g_wakeFds[0] >= 0 || ::pipe2(g_wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    detail::NoteDrawnTexts(true);
    g_input = new InputEventCounter;  // lives as long as the program
    qApp->installNativeEventFilter(g_input);
    auto* notifier = new QSocketNotifier(g_wakeFds[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [path] {
        char bytes[16];
        while (::read(g_wakeFds[0], bytes, sizeof bytes) > 0) {
        }
        Dump(path);
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
    // The first description tells the reader that signals are safe to send from now on.
    Dump(path);
}

}  // namespace winui
