#include "UiProbe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QFile>
#include <QFontMetrics>
#include <QLocale>
#include <QMenu>
#include <QSocketNotifier>
#include <QStyle>
#include <QTextStream>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <string>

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

// The size the window's own text needs, as its paint lays it out; empty when it draws none.
QSize TextNeed(const detail::WindowState& state) {
    if (state.text.empty() || state.widget == nullptr) {
        return {};
    }
    const QString text = QString::fromStdString(state.text);
    const QRect client = state.ClientRectInWindow();
    const std::string& name = state.windowClass != nullptr ? state.windowClass->name : "";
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
        const QFont font = state.font != nullptr ? QtFontOf(state.font) : DefaultGuiFont();
        const TextLayoutResult layout =
            LayoutDrawText(font, text, TextRect{0, 0, client.width(), client.height()}, format);
        int width = 0;
        for (const TextLine& line : layout.lines) {
            width = std::max(width, line.width);
        }
        return QSize(width, static_cast<int>(layout.lines.size()) * layout.lineHeight);
    }
    if (qstricmp(name.c_str(), "BUTTON") == 0) {
        const DWORD type = state.style & BS_TYPEMASK;
        QString caption = StripPrefix(text, nullptr);
        const QFontMetrics metrics(state.widget->font());
        int width = metrics.horizontalAdvance(caption);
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
            return QSize(std::min(width, client.width()), lines * metrics.height());
        }
        return QSize(width, metrics.height());
    }
    return {};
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
        << (modal ? 1 : 0) << '\n';
    out.flush();
    file.close();
    std::rename(temporary.toLocal8Bit().constData(), path.toLocal8Bit().constData());
}

}  // namespace

void InstallUiProbe() {
    const QString path = qEnvironmentVariable("TAMOK_UI_PROBE");
    if (path.isEmpty() || g_wakeFds[0] >= 0 || ::pipe2(g_wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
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
