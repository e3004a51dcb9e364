// The IP address control: four QLineEdit fields inside the window's widget.

#include "IPAddressCtrl.h"

#include "winui/DataExchange.h"
#include "winui/User32.h"
#include "winui/detail/CommonControls.h"
#include "winui/detail/ControlSupport.h"
#include "winui/detail/HostWidget.h"
#include "winui/detail/WindowState.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace winui::detail {

namespace {

// Builds an IP address input from four line edits and answers window messages for it. Calls on
// CIPAddressCtrl become messages to IpProc, which finds the widget through its window handle and
// reads or writes the fields. User input takes another path: FieldKeys watches focus and keys,
// Edited runs as text is typed, and Left runs when a field loses the focus; the last two correct
// the value and tell the parent. Both paths share the ranges and valueOnEntry. SetAddress, SetText
// and clearing update valueOnEntry as well, so that leaving a field later does not report their
// values as the user's change.
class IpWidget;

// Keys between the fields: a dot or a blank moves on, backspace at the start moves back.
class FieldKeys : public QObject {
public:
    // Has no QObject parent, because keys_ in IpWidget owns each filter.
    FieldKeys(IpWidget* owner, int field) : QObject(nullptr), owner_(owner), field_(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IpWidget* owner_;
    int field_;
};

class IpWidget final : public HostedWidget<QFrame> {
public:
    explicit IpWidget(QWidget* parent) : HostedWidget<QFrame>(parent) {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Base);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(2, 1, 2, 1);
        layout->setSpacing(0);
        // The pattern also matches an empty string, so a field can be cleared.
        auto* validator = new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), this);
        for (int field = 0; field < 4; ++field) {
            auto* edit = new QLineEdit(this);
            edit->setFrame(false);
            edit->setAlignment(Qt::AlignCenter);
            edit->setValidator(validator);
            edit->setMaxLength(3);
            // Members are destroyed before QWidget deletes its child edits, so no filter remains
            // to call into a half-destroyed owner.
            keys_[field] = std::make_unique<FieldKeys>(this, field);
            edit->installEventFilter(keys_[field].get());
            fields[field] = edit;
            layout->addWidget(edit, 1);
            if (field < 3) {
                auto* dot = new QLabel(QStringLiteral("."), this);
                dot->setAlignment(Qt::AlignCenter);
                layout->addWidget(dot);
            }
            // textEdited fires for user input but not for setText, so values set by code do not
            // run Edited or move the focus.
            QObject::connect(edit, &QLineEdit::textEdited, edit,
                             [this, field](const QString&) { Edited(field); });
        }
        // Focus given to the frame itself lands in the first field.
        setFocusProxy(fields[0]);
        setFocusPolicy(Qt::StrongFocus);
    }

    std::array<QLineEdit*, 4> fields{};
    // Inclusive limits for each field. IPM_SETRANGE refuses a low above a high, and std::clamp
    // relies on that order.
    std::array<int, 4> low{0, 0, 0, 0};
    std::array<int, 4> high{255, 255, 255, 255};
    // The value a field had when it got the focus, or was last set or reported; -1 is blank. Left
    // compares against it to tell a change from a mere visit.
    std::array<int, 4> valueOnEntry{-1, -1, -1, -1};

    // A blank field gives -1, which keeps it apart from a typed 0. Three digits at most are typed,
    // so "007" reads as 7 and nothing overflows.
    int Value(int field) const {
        QString text = fields[field]->text();
        return text.isEmpty() ? -1 : text.toInt();
    }
    void SetValue(int field, int value) {
        fields[field]->setText(value < 0 ? QString() : QString::number(value));
    }
    bool Blank() const {
        return std::all_of(fields.begin(), fields.end(),
                           [](QLineEdit* edit) { return edit->text().isEmpty(); });
    }
    // A field outside 0 to 3 is ignored, so the dot key can ask for field + 1 even from the last
    // field.
    void Focus(int field, bool selectAll = true) {
        if (field < 0 || field > 3) {
            return;
        }
        fields[field]->setFocus(Qt::OtherFocusReason);
        if (selectAll) {
            fields[field]->selectAll();
        }
    }
    void TextChanged() { CommandToParent(hwnd, EN_CHANGE); }

    // The user left a field: it gets into its range and the parent hears of a change.
    void Left(int field) {
        int value = Value(field);
        // The low limit waits until the user leaves: with a low of 10, typing 15 passes through 1,
        // which must not be corrected midway.
        if (value >= 0 && value < low[field]) {
            value = low[field];
            SetValue(field, value);
            TextChanged();
        }
        // Compared after the low limit was applied, so a field that ends with its old value sends
        // no IPN_FIELDCHANGED.
        if (value == valueOnEntry[field]) {
            return;
        }
        NMIPADDRESS info{};
        info.iField = field;
        info.iValue = value;
        // The parent answers by writing to info.iValue before this returns. With a range of 10 to
        // 20, an answer of 50 becomes 20, and a negative answer blanks the field.
        NotifyParentOf(hwnd, IPN_FIELDCHANGED, &info.hdr);
        if (info.iValue != value) {
            int changed = info.iValue < 0 ? -1 : std::clamp(info.iValue, low[field], high[field]);
            SetValue(field, changed);
            TextChanged();
            value = changed;
        }
        valueOnEntry[field] = value;
    }

private:
    void Edited(int field) {
        int value = Value(field);
        // The high limit can apply at once, since appending digits never lowers a value. Typing
        // 300 with a high of 255 leaves "255" with the cursor at the end, so the focus still moves
        // on below.
        if (value > high[field]) {
            SetValue(field, high[field]);
        }
        TextChanged();
        QLineEdit* edit = fields[field];
        // The cursor test keeps an edit in the middle of a full field from jumping away. With a
        // high of 20, typing 99 gives "20", which is two digits, so the focus stays.
        if (edit->text().size() == 3 && edit->cursorPosition() == 3 && field < 3) {
            Focus(field + 1);
        }
    }

    std::array<std::unique_ptr<FieldKeys>, 4> keys_;
};

// Focus events are only observed: the result is false, so the edit still handles them. A key that
// is used up here returns true and never reaches the edit.
bool FieldKeys::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = static_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::FocusIn) {
        owner_->valueOnEntry[field_] = owner_->Value(field_);
    } else if (event->type() == QEvent::FocusOut) {
        owner_->Left(field_);
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Period:
            case Qt::Key_Space:
                // After three digits the focus has already moved to a field that is empty or fully
                // selected. This test stops a dot typed next from skipping that field.
                if (!edit->text().isEmpty() && !edit->hasSelectedText()) {
                    owner_->Focus(field_ + 1);
                }
                return true;
            case Qt::Key_Backspace:
                // Only moves, deleting nothing: the cursor lands behind the last digit of the
                // previous field, where the next backspace removes it.
                if (edit->cursorPosition() == 0 && !edit->hasSelectedText() && field_ > 0) {
                    owner_->Focus(field_ - 1, false);
                    owner_->fields[field_ - 1]->end(false);
                    return true;
                }
                break;
            case Qt::Key_Left:
                if (edit->cursorPosition() == 0 && field_ > 0) {
                    owner_->Focus(field_ - 1, false);
                    owner_->fields[field_ - 1]->end(false);
                    return true;
                }
                break;
            case Qt::Key_Right:
                // Leaves only from behind the last digit and lands before the next field's first,
                // so the cursor runs through the fields as through one text.
                if (edit->cursorPosition() == edit->text().size() && field_ < 3) {
                    owner_->Focus(field_ + 1, false);
                    owner_->fields[field_ + 1]->home(false);
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return false;
}

// Null when the window has no state or its widget is of another type, so callers must test the
// result.
IpWidget* IpOf(HWND hwnd) {
    WindowState* state = FindWindowState(hwnd);
    return state ? dynamic_cast<IpWidget*>(state->widget) : nullptr;
}

std::string DottedText(const IpWidget& widget) {
    std::string text;
    for (int field = 0; field < 4; ++field) {
        if (field > 0) {
            text.push_back('.');
        }
        text += std::to_string(std::max(0, widget.Value(field)));
    }
    return text;
}

void SetAddress(IpWidget& widget, DWORD address) {
    for (int field = 0; field < 4; ++field) {
        // Field 0 is shifted by 24 bits and field 3 by 0: 0xC0A80001 gives 192, 168, 0 and 1.
        int value = static_cast<int>((address >> (8 * (3 - field))) & 0xFF);
        widget.SetValue(field, std::clamp(value, widget.low[field], widget.high[field]));
        widget.valueOnEntry[field] = widget.Value(field);
    }
    widget.TextChanged();
}

// "a.b.c.d": each part that is a number of up to three digits fills its field.
void SetText(IpWidget& widget, const char* text) {
    std::string in = text ? text : "";
    size_t at = 0;
    for (int field = 0; field < 4; ++field) {
        size_t dot = in.find('.', at);
        std::string part = in.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        // These tests come before std::stoi, which throws on text without a number. "1234" and "x"
        // both give a blank field.
        bool digits =
            !part.empty() && part.size() <= 3 &&
            std::all_of(part.begin(), part.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
        int value = digits ? std::min(std::stoi(part), widget.high[field]) : -1;
        widget.SetValue(field, value < 0 ? -1 : std::max(value, widget.low[field]));
        widget.valueOnEntry[field] = widget.Value(field);
        // Past the last dot, at stays at in.size(), where substr gives an empty part; one further
        // and it would throw. "10.20" therefore fills two fields and blanks the other two, while
        // text after a fourth dot is ignored.
        at = dot == std::string::npos ? in.size() : dot + 1;
    }
    widget.TextChanged();
}

LRESULT CALLBACK IpProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    IpWidget* widget = IpOf(hwnd);
    switch (message) {
        case IPM_CLEARADDRESS:
            if (widget != nullptr) {
                for (int field = 0; field < 4; ++field) {
                    widget->SetValue(field, -1);
                    widget->valueOnEntry[field] = -1;
                }
                widget->TextChanged();
            }
            return 0;
        case IPM_SETADDRESS:
            if (widget != nullptr) {
                SetAddress(*widget, static_cast<DWORD>(lParam));
            }
            return TRUE;
        case IPM_GETADDRESS: {
            if (widget == nullptr) {
                return 0;
            }
            DWORD address = 0;
            int filled = 0;
            for (int field = 0; field < 4; ++field) {
                int value = widget->Value(field);
                if (value >= 0) {
                    ++filled;
                }
                // A blank field adds a zero byte but is not counted: 10, blank, 0, 1 gives
                // 0x0A000001 and a result of 3.
                address = (address << 8) | static_cast<DWORD>(std::max(0, value) & 0xFF);
            }
            if (auto* out = reinterpret_cast<DWORD*>(lParam)) {
                *out = address;
            }
            return filled;
        }
        case IPM_SETRANGE: {
            int field = static_cast<int>(wParam);
            if (widget == nullptr || field < 0 || field > 3) {
                return FALSE;
            }
            // The low limit is in the low byte and the high limit in the next, as MAKEIPRANGE
            // packs them: 10 to 20 arrives as 0x140A.
            int lowValue = static_cast<int>(lParam & 0xFF);
            int highValue = static_cast<int>((lParam >> 8) & 0xFF);
            if (lowValue > highValue) {
                return FALSE;
            }
            widget->low[field] = lowValue;
            widget->high[field] = highValue;
            int value = widget->Value(field);
            // A blank field stays blank even if the new range excludes 0.
            if (value >= 0 && (value < lowValue || value > highValue)) {
                widget->SetValue(field, std::clamp(value, lowValue, highValue));
            }
            return TRUE;
        }
        case IPM_SETFOCUS:
            if (widget != nullptr) {
                int field = static_cast<int>(wParam);
                // A field number out of range selects the first field.
                widget->Focus(field >= 0 && field < 4 ? field : 0);
            }
            return 0;
        case IPM_ISBLANK:
            return widget && widget->Blank() ? TRUE : FALSE;
        case WM_SETTEXT:
            if (widget != nullptr) {
                SetText(*widget, reinterpret_cast<const char*>(lParam));
            }
            return TRUE;
        case WM_GETTEXT: {
            if (widget == nullptr) {
                return 0;
            }
            std::string text = DottedText(*widget);
            auto* buffer = reinterpret_cast<char*>(lParam);
            // A size of 0 must end here, because the subtraction below would wrap around to a huge
            // count.
            if (buffer == nullptr || wParam == 0) {
                return 0;
            }
            size_t count = std::min(text.size(), static_cast<size_t>(wParam) - 1);
            std::memcpy(buffer, text.data(), count);
            buffer[count] = '\0';
            return static_cast<LRESULT>(count);
        }
        case WM_GETTEXTLENGTH:
            return widget ? static_cast<LRESULT>(DottedText(*widget).size()) : 0;
        case WM_GETDLGCODE:
            // Asks a dialog to leave characters and arrow keys to this control, which uses them to
            // move between its fields.
            return DLGC_WANTCHARS | DLGC_WANTARROWS;
        default:
            break;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterIpAddressClass() {
    WindowClass windowClass;
    windowClass.name = WC_IPADDRESS;
    windowClass.procedure = &IpProc;
    windowClass.makeWrapper = [] { return new CIPAddressCtrl; };
    windowClass.makeWidget = [](WindowState&, QWidget* parent) -> QWidget* {
        return new IpWidget(parent);
    };
    RegisterWindowClass(std::move(windowClass));
}

}  // namespace winui::detail

BOOL CIPAddressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // Comes first because the window is created by its class name, which has to be registered by
    // then.
    winui::detail::RegisterCommonControls();
    return CWnd::Create(WC_IPADDRESS, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CIPAddressCtrl::IsBlank() const {
    return static_cast<BOOL>(SendMessage(IPM_ISBLANK));
}

void CIPAddressCtrl::ClearAddress() {
    SendMessage(IPM_CLEARADDRESS);
}

int CIPAddressCtrl::GetAddress(BYTE& nField0, BYTE& nField1, BYTE& nField2, BYTE& nField3) const {
    // Starts at 0, so the four bytes are defined even if the message leaves address alone.
    DWORD address = 0;
    int filled = GetAddress(address);
    nField0 = FIRST_IPADDRESS(address);
    nField1 = SECOND_IPADDRESS(address);
    nField2 = THIRD_IPADDRESS(address);
    nField3 = FOURTH_IPADDRESS(address);
    return filled;
}

int CIPAddressCtrl::GetAddress(DWORD& dwAddress) const {
    return static_cast<int>(SendMessage(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&dwAddress)));
}

void CIPAddressCtrl::SetAddress(DWORD dwAddress) {
    SendMessage(IPM_SETADDRESS, 0, static_cast<LPARAM>(dwAddress));
}

void CIPAddressCtrl::SetAddress(BYTE nField0, BYTE nField1, BYTE nField2, BYTE nField3) {
    SetAddress(static_cast<DWORD>(MAKEIPADDRESS(nField0, nField1, nField2, nField3)));
}

void CIPAddressCtrl::SetFieldFocus(WORD nField) {
    SendMessage(IPM_SETFOCUS, nField);
}

// If nLower is above nUpper, the control refuses the message and keeps its old range.
void CIPAddressCtrl::SetFieldRange(int nField, BYTE nLower, BYTE nUpper) {
    SendMessage(IPM_SETRANGE, static_cast<WPARAM>(nField), MAKEIPRANGE(nLower, nUpper));
}

void DDX_IPAddress(CDataExchange* pDX, int nIDC, DWORD& value) {
    // Once an exchange has failed, value and the control are both left untouched.
    if (pDX == nullptr || pDX->Failed()) {
        return;
    }
    HWND control = pDX->PrepareCtrl(nIDC);
    if (control == nullptr) {
        return;
    }
    // Saving reads the control into value, with blank fields as 0; otherwise value is shown,
    // limited to each field's range.
    if (pDX->m_bSaveAndValidate) {
        ::SendMessage(control, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value));
    } else {
        ::SendMessage(control, IPM_SETADDRESS, 0, static_cast<LPARAM>(value));
    }
}
