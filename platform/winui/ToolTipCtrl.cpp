// CToolTipCtrl over QToolTip.

#include "winui/ToolTipCtrl.h"

#include "winui/User32.h"
#include "winui/detail/Windows.h"

#include <QCursor>
#include <QPalette>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <vector>

// The working state behind a tip control, kept out of the header so that callers need no Qt types.
// RelayEvent picks the tool under the pointer as pending and starts showTimer; its timeout shows
// the tip, fills shown and starts popTimer, whose timeout calls Pop.
struct CToolTipCtrl::Data {
    struct Tool {
        HWND window = nullptr;
        UINT_PTR id = 0;
        // In client coordinates of window; not looked at while wholeWindow is true.
        RECT rect{0, 0, 0, 0};
        bool wholeWindow = true;
        CString text;
    };
    std::vector<Tool> tools;
    bool active = true;
    // In pixels; zero or less means that lines break only at newlines in the text.
    int maxWidth = -1;
    COLORREF text = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 225);
    int initialMs = 500;
    int autoPopMs = 5000;
    QTimer showTimer;
    QTimer popTimer;
    // Points at an element of tools, so it has to be reset before that element is moved or erased.
    // Null means that the pointer is on no tool.
    const Tool* pending = nullptr;
    // In client coordinates of the pending tool's window; turned into screen coordinates when the
    // tip is shown.
    POINT pendingPoint{0, 0};
    // Doubles as the flag for a visible tip: empty means that this control shows none.
    CString shown;

    Tool* Find(HWND window, UINT_PTR id) {
        for (Tool& tool : tools) {
            if (tool.window == window && tool.id == id) {
                return &tool;
            }
        }
        return nullptr;
    }
};

namespace {

// Builds the rich text for QToolTip. Escaping comes before the newline replacement, as otherwise
// the inserted break tags would be escaped too and show up as text.
QString TipHtml(const CString& text, int maxWidth) {
    QString plain = QString::fromUtf8(text.GetString()).toHtmlEscaped();
    plain.replace(QStringLiteral("\n"), QStringLiteral("<br>"));
    if (maxWidth > 0) {
        // The text is put in last, so a "%1" within it is not taken for a place marker.
        return QStringLiteral("<div style=\"width:%1px\">%2</div>").arg(maxWidth).arg(plain);
    }
    return QStringLiteral("<nobr>%1</nobr>").arg(plain);
}

}  // namespace

CToolTipCtrl::CToolTipCtrl() : data_(std::make_unique<Data>()) {
    data_->showTimer.setSingleShot(true);
    data_->popTimer.setSingleShot(true);
    // The handler may keep a bare this: both timers are members of Data, which the control owns,
    // so they end with it.
    QObject::connect(&data_->showTimer, &QTimer::timeout, [this] {
        Data& data = *data_;
        // DelTool may have cleared the pending tool while the timer was running.
        if (data.pending == nullptr || !data.active) {
            return;
        }
        QPalette palette = QToolTip::palette();
        palette.setColor(QPalette::ToolTipText,
                         QColor(GetRValue(data.text), GetGValue(data.text), GetBValue(data.text)));
        palette.setColor(QPalette::ToolTipBase,
                         QColor(GetRValue(data.background), GetGValue(data.background),
                                GetBValue(data.background)));
        // Qt keeps one tool tip palette for the whole application, so the colours are put in place
        // just before the tip is shown. A colour changed while a tip is visible counts from the
        // next show.
        QToolTip::setPalette(palette);
        // Works on a copy, so that pendingPoint stays in client coordinates.
        POINT screen = data.pendingPoint;
        ::ClientToScreen(data.pending->window, &screen);
        data.shown = data.pending->text;
        QWidget* widget = nullptr;
        if (winui::detail::WindowState* state =
                winui::detail::FindWindowState(data.pending->window)) {
            widget = state->widget;
        }
        // The tip goes 20 pixels below the stored point: a pointer at screen y 300 gives a tip at
        // y 320. The widget stays null if the window has no state.
        QToolTip::showText(QPoint(screen.x, screen.y + 20), TipHtml(data.shown, data.maxWidth),
                           widget);
        data.popTimer.start(data.autoPopMs);
    });
    QObject::connect(&data_->popTimer, &QTimer::timeout, [this] { Pop(); });
}

CToolTipCtrl::~CToolTipCtrl() {
    Pop();
}

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    // A hidden popup window stands for the tip, so that the control has a window as on Win32.
    return CreateEx(0, "AfxWnd", nullptr, WS_POPUP | style, 0, 0, 0, 0,
                    parent != nullptr ? parent->m_hWnd : nullptr, nullptr);
}

// A tool is known by its window handle and id together; adding the same pair again replaces the
// old entry in place. The handle is read now, so the window must exist by this call for later
// messages to match it.
BOOL CToolTipCtrl::AddTool(CWnd* window, LPCTSTR text, LPCRECT toolRect, UINT_PTR toolId) {
    if (window == nullptr) {
        return FALSE;
    }
    Data::Tool tool;
    tool.window = window->m_hWnd;
    tool.id = toolId;
    tool.wholeWindow = toolRect == nullptr;
    if (toolRect != nullptr) {
        tool.rect = *toolRect;
    }
    // A callback text is stored as empty, and RelayEvent starts no timer for an empty text until
    // UpdateTipText supplies one.
    tool.text = text != nullptr && text != LPSTR_TEXTCALLBACK ? CString(text) : CString();
    if (Data::Tool* existing = data_->Find(tool.window, toolId)) {
        *existing = tool;
    } else {
        data_->tools.push_back(tool);
    }
    return TRUE;
}

void CToolTipCtrl::DelTool(CWnd* window, UINT_PTR toolId) {
    if (window == nullptr) {
        return;
    }
    auto& tools = data_->tools;
    // Erasing shifts the later elements, so the pointer into the vector is dropped first. A timer
    // still running then finds null and shows nothing.
    data_->pending = nullptr;
    tools.erase(std::remove_if(tools.begin(), tools.end(),
                               [&](const Data::Tool& tool) {
                                   return tool.window == window->m_hWnd && tool.id == toolId;
                               }),
                tools.end());
}

void CToolTipCtrl::UpdateTipText(LPCTSTR text, CWnd* window, UINT_PTR toolId) {
    if (window == nullptr) {
        return;
    }
    if (Data::Tool* tool = data_->Find(window->m_hWnd, toolId)) {
        tool->text = text != nullptr ? CString(text) : CString();
        // A visible tip is redrawn at once, but just when it belongs to the tool being changed.
        if (!data_->shown.IsEmpty() && data_->pending == tool) {
            data_->shown = tool->text;
            QToolTip::showText(QCursor::pos(), TipHtml(data_->shown, data_->maxWidth));
        }
    }
}

void CToolTipCtrl::GetText(CString& text, CWnd* window, UINT_PTR toolId) const {
    const Data::Tool* tool = window != nullptr ? data_->Find(window->m_hWnd, toolId) : nullptr;
    text = tool != nullptr ? tool->text : CString();
}

int CToolTipCtrl::GetToolCount() const {
    return static_cast<int>(data_->tools.size());
}

void CToolTipCtrl::SetToolRect(CWnd* window, UINT_PTR toolId, LPCRECT rect) {
    if (window == nullptr || rect == nullptr) {
        return;
    }
    if (Data::Tool* tool = data_->Find(window->m_hWnd, toolId)) {
        tool->rect = *rect;
        tool->wholeWindow = false;
    }
}

// Switching off hides the tip and stops the timers; switching on waits for the next mouse move or
// Popup.
void CToolTipCtrl::Activate(BOOL activate) {
    data_->active = activate != FALSE;
    if (!data_->active) {
        Pop();
    }
}

void CToolTipCtrl::RelayEvent(LPMSG message) {
    if (message == nullptr) {
        return;
    }
    Data& data = *data_;
    switch (message->message) {
        case WM_MOUSEMOVE: {
            const POINT point{GET_X_LPARAM(message->lParam), GET_Y_LPARAM(message->lParam)};
            const Data::Tool* hit = nullptr;
            for (const Data::Tool& tool : data.tools) {
                if (tool.window != message->hwnd) {
                    continue;
                }
                // The first match in order of adding wins, so a whole-window tool added early
                // hides later rectangles of the same window. PtInRect leaves out the right and
                // bottom edges: x = 10 is outside a rectangle from 0 to 10.
                if (tool.wholeWindow || ::PtInRect(&tool.rect, point)) {
                    hit = &tool;
                    break;
                }
            }
            // Moving to another tool, or off all tools, ends the old tip before the new tool is
            // noted.
            if (hit != data.pending) {
                Pop();
                data.pending = hit;
            }
            data.pendingPoint = point;
            // A running timer is not restarted, so the delay counts from the first move over the
            // tool, while the tip's place follows the latest move.
            if (hit != nullptr && data.shown.IsEmpty() && !data.showTimer.isActive() &&
                data.active && !hit->text.IsEmpty()) {
                data.showTimer.start(data.initialMs);
            }
            break;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_MOUSELEAVE:
            Pop();
            data.pending = nullptr;
            break;
        default:
            break;
    }
}

int CToolTipCtrl::SetMaxTipWidth(int width) {
    const int old = data_->maxWidth;
    data_->maxWidth = width;
    return old;
}

void CToolTipCtrl::SetTipTextColor(COLORREF colour) {
    data_->text = colour;
}

void CToolTipCtrl::SetTipBkColor(COLORREF colour) {
    data_->background = colour;
}

COLORREF CToolTipCtrl::GetTipTextColor() const {
    return data_->text;
}

COLORREF CToolTipCtrl::GetTipBkColor() const {
    return data_->background;
}

void CToolTipCtrl::SetDelayTime(UINT delayMs) {
    data_->initialMs = static_cast<int>(delayMs);
}

void CToolTipCtrl::SetDelayTime(DWORD kind, int delayMs) {
    switch (kind) {
        case TTDT_AUTOMATIC:
            // The initial delay, the pop-up ten times as long, as on Win32.
            data_->initialMs = delayMs < 0 ? 500 : delayMs;
            // For example 200 gives a delay of 200 ms and a display time of 2000 ms; a negative
            // value restores 500 and 5000.
            data_->autoPopMs = delayMs < 0 ? 5000 : delayMs * 10;
            break;
        case TTDT_INITIAL:
            data_->initialMs = delayMs;
            break;
        case TTDT_AUTOPOP:
            data_->autoPopMs = delayMs;
            break;
        default:
            break;
    }
}

int CToolTipCtrl::GetDelayTime(DWORD kind) const {
    return kind == TTDT_AUTOPOP ? data_->autoPopMs : data_->initialMs;
}

// Leaves pending as it is, so a further move over the same tool can start the delay again.
// QToolTip is shared by the application, hence the check that this control has a tip up before
// hiding it.
void CToolTipCtrl::Pop() {
    data_->showTimer.stop();
    data_->popTimer.stop();
    if (!data_->shown.IsEmpty()) {
        data_->shown.Empty();
        QToolTip::hideText();
    }
}

void CToolTipCtrl::Popup() {
    Data& data = *data_;
    if (data.tools.empty() || !data.active) {
        return;
    }
    // A tool already found by RelayEvent is kept; the first tool is the fallback.
    if (data.pending == nullptr) {
        data.pending = &data.tools.front();
        POINT cursor{0, 0};
        ::GetCursorPos(&cursor);
        ::ScreenToClient(data.pending->window, &cursor);
        data.pendingPoint = cursor;
    }
    // A zero timeout fires from the event loop, so the tip appears after this call has returned.
    data.showTimer.start(0);
}

CString CToolTipCtrl::GetShownText() const {
    return data_->shown;
}
