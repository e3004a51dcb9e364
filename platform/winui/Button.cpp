/*
 * Runs the Win32 "Button" window class on a Qt button widget: ButtonProc answers the messages,
 * while the widget keeps the check state and the icon and paints itself. Style and font stay in
 * the window's WindowState and are looked up when needed, so message handling and painting agree
 * on the button's type. A click from Qt or from BM_CLICK ends in Clicked, which updates an
 * automatic button before it tells the parent. An owner-drawn button does not paint; it sends
 * WM_DRAWITEM to its parent. CButton keeps no state of its own and turns its calls into window
 * messages.
 */
#include "Button.h"

#include "DC.h"
#include "Font.h"
#include "User32.h"
#include "detail/ControlSupport.h"
#include "detail/Dispatch.h"
#include "detail/HostWidget.h"
#include "detail/Icons.h"
#include "detail/Windows.h"

#include <QAbstractButton>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace winui::detail {

namespace {

// The type is a number in the low bits, not a set of flags, so it must be masked out and compared
// whole. A low word of 0x1003 (BS_PUSHLIKE with BS_AUTOCHECKBOX) gives 3.
DWORD ButtonType(DWORD style) {
    return style & BS_TYPEMASK;
}

// A check box or radio button with BS_PUSHLIKE does not count here; paintEvent tests that flag
// separately because such a button still has a check state to show.
bool IsPush(DWORD type) {
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_PUSHBOX ||
           type == BS_USERBUTTON;
}

bool IsCheck(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE;
}

bool IsRadio(DWORD type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// The Qt button is never made checkable: Qt supplies the pressed state, the focus and the click,
// and the check state is the field below.
class ButtonWidget : public HostedWidget<QAbstractButton> {
public:
    explicit ButtonWidget(QWidget* parent) : HostedWidget(parent) {
        // QAbstractButton::click() emits this signal too, so BM_CLICK takes the same path as the
        // mouse and the keyboard.
        connect(this, &QAbstractButton::clicked, this, [this] { Clicked(); });
    }

    // One of BST_UNCHECKED (0), BST_CHECKED (1) and BST_INDETERMINATE (2). BM_SETCHECK limits what
    // it stores to these, which the modulo step in Clicked relies on.
    UINT check = BST_UNCHECKED;
    // A borrowed handle: BM_SETIMAGE replaces it without destroying the old one.
    HICON icon = nullptr;

    // Read afresh on each call because BM_SETSTYLE can change the type of a living button. Without
    // a window state the result is 0, which reads as BS_PUSHBUTTON.
    DWORD Style() const {
        WindowState* state = FindWindowState(hwnd);
        return state ? state->style : 0;
    }

    void StyleChanged() override {
        DWORD type = ButtonType(Style());
        // Focus and mouse handling both follow from the type, so they are set again whenever the
        // style changes. A group box must not take the focus.
        setFocusPolicy(type == BS_GROUPBOX ? Qt::NoFocus : Qt::StrongFocus);
        // A group box is transparent to the mouse (HTTRANSPARENT on Win32): the window system
        // gives clicks on it to the controls it frames, which templates often list after it.
        setAttribute(Qt::WA_TransparentForMouseEvents, type == BS_GROUPBOX);
        update();
    }

    void Clicked() {
        // The handle is copied and the parent is told last, because its handler may do anything to
        // this button, even destroy it; no member is used after the call.
        HWND self = hwnd;
        DWORD style = Style();
        DWORD type = ButtonType(style);
        // Automatic buttons change their state before they tell the parent.
        if (type == BS_AUTOCHECKBOX) {
            check = check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
            update();
        } else if (type == BS_AUTO3STATE) {
            // Cycles 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
            check = (check + 1) % 3;
            update();
        } else if (type == BS_AUTORADIOBUTTON) {
            CheckInGroup();
        }
        NotifyParent(self, BN_CLICKED);
    }

    // An automatic radio button checks itself and clears the others of its group.
    // How the button's font draws its caption, as the probe measures it.
    TextFace Face() const {
        WindowState* state = FindWindowState(hwnd);
        // A font set on the window wins over the widget's own font.
        return state != nullptr && state->font != nullptr ? TextFaceOf(state->font)
                                                          : TextFace(font());
    }

    // Finds the group by walking the siblings: back to the nearest control with WS_GROUP, or to
    // the first sibling, then forward to the next WS_GROUP. With four radio buttons and WS_GROUP
    // on the first and fourth, a click on the third clears the first two and leaves the fourth
    // alone.
    void CheckInGroup() {
        HWND self = hwnd;
        WindowState* state = FindWindowState(self);
        // Only a child window has siblings to form a group with; otherwise the check state stays
        // as it was, though Clicked still tells the parent.
        if (state == nullptr || !state->IsChild()) {
            return;
        }
        HWND first = self;
        for (HWND item = self; item != nullptr;) {
            first = item;
            if (::GetWindowLongPtr(item, GWL_STYLE) & WS_GROUP) {
                break;
            }
            HWND previous = ::GetWindow(item, GW_HWNDPREV);
            item = previous;
        }
        for (HWND item = first; item != nullptr; item = ::GetWindow(item, GW_HWNDNEXT)) {
            // The first item usually carries WS_GROUP itself, so it is exempt; otherwise the loop
            // would end before it cleared anything.
            if (item != first && (::GetWindowLongPtr(item, GWL_STYLE) & WS_GROUP)) {
                break;
            }
            // Plain BS_RADIOBUTTON items keep their state, since their owner manages it.
            DWORD itemType = static_cast<DWORD>(::GetWindowLongPtr(item, GWL_STYLE)) & BS_TYPEMASK;
            if (itemType == BS_AUTORADIOBUTTON && item != self) {
                ::SendMessage(item, BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
        // Set directly, without a message to itself, once the others are clear.
        check = BST_CHECKED;
        update();
    }

protected:
    void nextCheckState() override {}  // the framework keeps the check state itself

    void paintEvent(QPaintEvent*) override {
        DWORD buttonStyle = Style();
        DWORD type = ButtonType(buttonStyle);
        if (type == BS_OWNERDRAW) {
            // This comes before the QPainter below is made, so the parent draws through its own DC
            // while no painter of this function is open on the widget.
            PaintOwnerDrawn();
            return;
        }
        // Push-like buttons keep the style's own colours and background, so the parent is not
        // asked for any.
        bool pushLike = IsPush(type) || (buttonStyle & BS_PUSHLIKE);
        // Check boxes, radio buttons and group boxes take the parent's WM_CTLCOLORSTATIC
        // colours. They paint with them rather than taking them into the widget: a palette or
        // role changed inside a paint schedules the next paint, and an idle page would repaint
        // for ever.
        QPalette colours = palette();
        bool fill = false;
        if (!pushLike && hwnd != nullptr) {
            ControlColours asked = AskControlColours(hwnd, WM_CTLCOLORSTATIC);
            colours.setColor(QPalette::WindowText, asked.text);
            colours.setColor(QPalette::Window,
                             asked.hollow ? QColor(Qt::transparent) : asked.background);
            // With a hollow brush nothing is filled, and what lies behind the button stays
            // visible.
            fill = !asked.hollow;
        }
        QPainter painter(this);
        QString caption = text();
        // The mnemonic marker is not shown: "&Open" is drawn as "Open".
        caption.remove(QLatin1Char('&'));
        const TextFace face = Face();
        // A caption with ideographs in a face that draws them apart is drawn here; the style
        // draws the rest.
        bool ownCaption = face.Ideographs() != nullptr &&
                          std::any_of(caption.begin(), caption.end(), [](QChar ch) {
                              // The test sees one UTF-16 unit at a time. An ideograph beyond
                              // U+FFFF comes as two surrogates, so a surrogate counts as one.
                              return ch.isSurrogate() || IsIdeograph(ch.unicode());
                          });
        if (type == BS_GROUPBOX) {
            // The frame and the caption only: the interior shows the controls inside the box,
            // which templates often list after it.
            int textHeight = face.Height();
            // The top line runs through the middle of the caption. For a box of 100 by 50 and a
            // text height of 16, the rectangle starts at y 8 and is 99 by 41; drawRect adds one
            // pixel each way, so the lines fall on x 99 and y 49, the last ones inside the widget.
            QRect frame = rect().adjusted(0, textHeight / 2, -1, -1);
            // Two pixels are spare on each side of the text. An advance of 40 gives a label from x
            // 8, 44 wide, with the text starting at 10 whether it is centred by Qt or drawn by the
            // face.
            QRect label(8, 0, face.Advance(caption) + 4, textHeight);
            if (!caption.isEmpty()) {
                // The frame's line stops at the caption, whatever the brush.
                painter.setClipRegion(QRegion(rect()).subtracted(label));
            }
            painter.setPen(colours.color(QPalette::Mid));
            painter.drawRect(frame);
            // The same frame again, one pixel right and down in a light colour, makes the line
            // look etched.
            painter.setPen(colours.color(QPalette::Light));
            painter.drawRect(frame.adjusted(1, 1, 1, 1));
            // The clip left out the label's area, so it must go before the caption is drawn there.
            painter.setClipping(false);
            if (!caption.isEmpty()) {
                if (fill) {
                    painter.fillRect(label, colours.color(QPalette::Window));
                }
                painter.setPen(colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                             QPalette::WindowText));
                if (ownCaption) {
                    face.Draw(painter, label.topLeft() + QPoint(2, 0), caption);
                } else {
                    painter.drawText(label, Qt::AlignCenter, caption);
                }
            }
            return;
        }
        if (fill) {
            painter.fillRect(rect(), colours.color(QPalette::Window));
        }
        QStyleOptionButton option;
        option.initFrom(this);
        option.text = caption;
        if (ownCaption && icon != nullptr && IsLiveIcon(icon)) {
            ownCaption = false;  // the style places the icon beside its text
        }
        // The widget holds just the handle, which its owner may have destroyed since, so it is
        // checked before it is read through.
        if (icon != nullptr && IsLiveIcon(icon)) {
            option.icon = icon->icon;
            option.iconSize = QSize(16, 16);
        }
        if (isDown()) {
            option.state |= QStyle::State_Sunken;
        }
        if (pushLike) {
            if (type == BS_DEFPUSHBUTTON) {
                option.features |= QStyleOptionButton::DefaultButton;
            }
            // A push-like check box or radio button shows its check by staying in the On state.
            // Unchecked it looks raised, and while held down it has only the sunken look.
            if (!IsPush(type) && check == BST_CHECKED) {
                option.state |= QStyle::State_On;
            } else if (!isDown()) {
                option.state |= QStyle::State_Raised;
            }
            if (!ownCaption) {
                style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
                return;
            }
            // The style draws the button without text, and the caption then goes on top. Drawing
            // in the other order would cover it.
            option.text.clear();
            style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
            QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
            // Styles may shift the text of a pressed button, so a caption drawn here has to move
            // by the same amounts.
            if (isDown()) {
                contents.translate(
                    style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                    style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
            }
            painter.setPen(option.palette.color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                QPalette::ButtonText));
            DrawCaption(painter, face, caption, contents, true);
            return;
        }
        // Hands the parent's colours to the style through the option alone, leaving the widget's
        // palette unchanged.
        option.palette = colours;
        option.state |= check == BST_CHECKED         ? QStyle::State_On
                        : check == BST_INDETERMINATE ? QStyle::State_NoChange
                                                     : QStyle::State_Off;
        // Leaves the style just the box or circle to draw; its text would otherwise show under the
        // caption drawn below.
        if (ownCaption) {
            option.text.clear();
        }
        style()->drawControl(IsRadio(type) ? QStyle::CE_RadioButton : QStyle::CE_CheckBox, &option,
                             &painter, this);
        if (ownCaption) {
            const QRect contents = style()->subElementRect(
                IsRadio(type) ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
                &option, this);
            painter.setPen(colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                         QPalette::WindowText));
            DrawCaption(painter, face, caption, contents, false);
        }
    }

    // A click counts anywhere in the control, not just on the box or circle.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    // One line, vertically centred in the area, centred or at its left as the style puts it.
    static void DrawCaption(QPainter& painter, const TextFace& face, const QString& caption,
                            const QRect& area, bool centre) {
        const int width = face.Advance(caption);
        // A caption of 40 in an area 100 wide starts 30 from its left. One of 120 starts 10 before
        // it, so it overhangs both sides equally.
        const int x = centre ? area.left() + (area.width() - width) / 2 : area.left();
        face.Draw(painter, QPoint(x, area.top() + (area.height() - face.Height()) / 2), caption);
    }

    // Has the parent draw the button, with the DC lent for the length of the call. A button
    // without a parent window draws nothing.
    void PaintOwnerDrawn() {
        HWND self = hwnd;
        WindowState* state = FindWindowState(self);
        if (state == nullptr || !state->IsChild()) {
            return;
        }
        HDC dc = ::GetDC(self);
        // As on Win32, the parent is asked for the button's colours first (owners build their
        // pictures there); the brush is not used.
        ::SendMessage(state->parent, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                      reinterpret_cast<LPARAM>(self));
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.CtlID = state->id;
        item.itemAction = ODA_DRAWENTIRE;
        // Several states can hold at once: pressed with the focus gives 0x0001 | 0x0010, or
        // 0x0011.
        item.itemState = (isDown() ? ODS_SELECTED : 0) | (hasFocus() ? ODS_FOCUS : 0) |
                         (isEnabled() ? 0 : ODS_DISABLED);
        item.hwndItem = self;
        item.hDC = dc;
        QRect client = state->ClientRectInWindow();
        // Owners draw in client coordinates, so just the size of the client area is passed on and
        // the corner is 0, 0.
        item.rcItem = RECT{0, 0, client.width(), client.height()};
        ::SendMessage(state->parent, WM_DRAWITEM, state->id, reinterpret_cast<LPARAM>(&item));
        ::ReleaseDC(self, dc);
    }
};

// Null when the window has no state, no widget yet, or a widget of another kind. ButtonProc then
// leaves the message to DefWindowProc.
ButtonWidget* ButtonOf(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    return state ? dynamic_cast<ButtonWidget*>(state->widget) : nullptr;
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ButtonWidget* button = ButtonOf(hwnd);
    if (button == nullptr) {
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
    DWORD style = button->Style();
    DWORD type = ButtonType(style);
    switch (message) {
        // Dialog code uses these answers to find the default button and to move among radio
        // buttons. CCmdUI::SetCheck also relies on DLGC_BUTTON, which a group box does not report.
        case WM_GETDLGCODE:
            if (type == BS_PUSHBUTTON || type == BS_USERBUTTON || type == BS_PUSHBOX) {
                return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            }
            if (type == BS_DEFPUSHBUTTON) {
                return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            }
            if (IsRadio(type)) {
                return DLGC_BUTTON | DLGC_RADIOBUTTON;
            }
            return type == BS_GROUPBOX ? DLGC_STATIC : DLGC_BUTTON;
        case WM_NCHITTEST:
            if (type == BS_GROUPBOX) {
                return HTTRANSPARENT;
            }
            break;
        case BM_GETCHECK:
            return (IsCheck(type) || IsRadio(type)) ? button->check : 0;
        case BM_SETCHECK:
            if (IsCheck(type) || IsRadio(type) || type == BS_OWNERDRAW) {
                UINT check = static_cast<UINT>(wParam);
                // Values out of range count as checked, and so does indeterminate on a button that
                // has just two states: 5 becomes 1 on any type, 2 becomes 1 on a BS_AUTOCHECKBOX.
                if (check > BST_INDETERMINATE) {
                    check = BST_CHECKED;
                }
                if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) {
                    check = BST_CHECKED;
                }
                button->check = check;
                button->update();
            }
            return 0;
        case BM_GETSTATE:
            // The parts use separate bits: checked, held down and focused is 1 | 4 | 8, or 13.
            return button->check | (button->isDown() ? BST_PUSHED : 0) |
                   (button->hasFocus() ? BST_FOCUS : 0);
        case BM_SETSTATE:
            // Changes the pressed look alone; no click follows and the parent is not told.
            button->setDown(wParam != 0);
            return 0;
        case BM_CLICK:
            if (button->isEnabled()) {
                button->click();
            }
            return 0;
        case BM_SETSTYLE: {
            // The low word holds the button's own styles and is replaced; the high word holds the
            // WS_ styles and must survive. 0x50010003 with a wParam of 1 becomes 0x50010001.
            DWORD newStyle = (style & 0xFFFF0000u) | LOWORD(wParam);
            ::SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(newStyle));
            if (LOWORD(lParam)) {
                button->update();
            }
            return 0;
        }
        case BM_SETIMAGE: {
            // The previous handle goes back to the sender, who can then destroy it.
            HICON old = button->icon;
            button->icon = reinterpret_cast<HICON>(lParam);
            button->update();
            return reinterpret_cast<LRESULT>(old);
        }
        case BM_GETIMAGE:
            return reinterpret_cast<LRESULT>(button->icon);
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            // The widget needs its own copy for painting; the message still goes on to
            // DefWindowProc. Null text counts as empty.
            button->setText(QString::fromUtf8(text ? text : ""));
            break;
        }
        case WM_ENABLE:
            button->update();
            break;
        case WM_LBUTTONDBLCLK:
            if ((style & BS_NOTIFY) || IsRadio(type) || type == BS_OWNERDRAW) {
                NotifyParent(hwnd, BN_DOUBLECLICKED);
            }
            break;
        case WM_SETFOCUS: {
            // The default handling runs first, so the parent hears of the focus change after it,
            // and its result is kept across the notification.
            LRESULT result = ::DefWindowProc(hwnd, message, wParam, lParam);
            if (style & BS_NOTIFY) {
                NotifyParent(hwnd, BN_SETFOCUS);
            }
            return result;
        }
        case WM_KILLFOCUS: {
            LRESULT result = ::DefWindowProc(hwnd, message, wParam, lParam);
            if (style & BS_NOTIFY) {
                NotifyParent(hwnd, BN_KILLFOCUS);
            }
            return result;
        }
        case WM_ERASEBKGND:
            // Claims the erase as done, because paintEvent fills the background itself where one
            // is wanted.
            return TRUE;
        default:
            break;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterButtonClass() {
    WindowClass buttons;
    buttons.name = "Button";
    buttons.classStyle = CS_DBLCLKS | CS_PARENTDC;
    buttons.cursor = ::LoadCursor(nullptr, IDC_ARROW);
    buttons.procedure = &ButtonProc;
    buttons.makeWidget = [](WindowState& state, QWidget* parent) -> QWidget* {
        auto* widget = new ButtonWidget(parent);
        // Gives the widget the caption it was created with; later changes arrive by WM_SETTEXT.
        widget->setText(QString::fromUtf8(state.text.c_str()));
        return widget;
    };
    buttons.makeWrapper = [] { return static_cast<CWnd*>(new CButton); };
    RegisterWindowClass(std::move(buttons));
}

}  // namespace winui::detail

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                     UINT nID) {
    return CWnd::Create("BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

UINT CButton::GetState() const {
    return static_cast<UINT>(SendMessage(BM_GETSTATE));
}
void CButton::SetState(BOOL bHighlight) {
    SendMessage(BM_SETSTATE, bHighlight);
}
int CButton::GetCheck() const {
    return static_cast<int>(SendMessage(BM_GETCHECK));
}
void CButton::SetCheck(int nCheck) {
    SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
}
// The whole low word, so flags such as BS_PUSHLIKE come along with the type. SetButtonStyle
// replaces the same 16 bits.
UINT CButton::GetButtonStyle() const {
    return GetStyle() & 0xFFFF;
}

void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) {
    SendMessage(BM_SETSTYLE, nStyle, static_cast<LPARAM>(bRedraw));
}

// Returns the icon that was set before, or null. The 1 is IMAGE_ICON.
HICON CButton::SetIcon(HICON hIcon) {
    return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, 1, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CButton::GetIcon() const {
    return reinterpret_cast<HICON>(SendMessage(BM_GETIMAGE, 1));
}

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

// The lParam points to a structure on PaintOwnerDrawn's stack, so DrawItem must not keep it. TRUE
// reports the message as handled even when DrawItem is not overridden and draws nothing.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM) {
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    }
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    return TRUE;
}
