/*
 * Shows a message box as a modal CDialog whose template is computed at run time from the text, the
 * caption and the MB_* type bits. The constructor measures the text and fills the template,
 * OnInitDialog then sets the icon and the focus, and the id of the chosen button travels through
 * EndDialog to the result of DoModal. ButtonsOf and IconOf decode the type word for the layout,
 * the initialisation and the command handling alike, so these stay in step as long as they keep
 * asking the same two functions.
 */
#include "MessageBox.h"

#include "Dialog.h"
#include "Font.h"
#include "Static.h"
#include "User32.h"
#include "WinApp.h"
#include "detail/DialogSupport.h"
#include "detail/Windows.h"

#include <QFontMetrics>

#include <algorithm>
#include <vector>

namespace {

constexpr UINT kIconId = 20;
constexpr UINT kTextId = 0xFFFF;

struct BoxButton {
    int id;
    const char* label;
};

// The order here is the left-to-right order on screen and also the numbering that the MB_DEFBUTTON
// bits refer to. The list is never empty, because unknown types fall back to a single OK, so
// callers may index element 0 without a check.
std::vector<BoxButton> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
        case MB_YESNOCANCEL:
            return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO:
            return {{IDYES, "&Yes"}, {IDNO, "&No"}};
        case MB_RETRYCANCEL:
            return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
        default:
            return {{IDOK, "OK"}};
    }
}

// A null result means that the box has no icon. Layout then leaves out the icon control and starts
// the text at the left margin.
LPCTSTR IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            return IDI_HAND;
        case MB_ICONQUESTION:
            return IDI_QUESTION;
        case MB_ICONEXCLAMATION:
            return IDI_EXCLAMATION;
        case MB_ICONASTERISK:
            return IDI_ASTERISK;
        default:
            return nullptr;
    }
}

class MessageBoxDialog : public CDialog {
public:
    // Null strings are replaced before std::string sees them. Layout has to run before
    // InitModalIndirect, which gets the address of the template it fills.
    MessageBoxDialog(const char* text, const char* caption, UINT type, CWnd* owner)
        : text_(text ? text : ""), caption_(caption ? caption : "Error"), type_(type) {
        Layout();
        InitModalIndirect(&template_, owner);
    }

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (LPCTSTR icon = IconOf(type_)) {
            SendDlgItemIcon(::LoadIcon(nullptr, icon));
        }
        bool hasCancel = false;
        for (const BoxButton& button : ButtonsOf(type_)) {
            hasCancel = hasCancel || button.id == IDCANCEL;
        }
        // A plain OK box is exempt because OnCancel ends it with IDOK, so its close box has a
        // result to give.
        if (!hasCancel && (type_ & MB_TYPEMASK) != MB_OK) {
            // Without a Cancel button the box cannot be closed but by its buttons.
            if (winui::detail::WindowState* state = winui::detail::FindWindowState(m_hWnd)) {
                state->disabledSystemCommands.insert(SC_CLOSE);
            }
        }
        // The default button is coded in bits 8 to 11: MB_DEFBUTTON2 is 0x100, which shifts down
        // to index 1. An index beyond the last button falls back to the first, and Layout applies
        // the same rule, so the focus lands on the button drawn as default.
        int defaultIndex = static_cast<int>((type_ & MB_DEFMASK) >> 8);
        std::vector<BoxButton> buttons = ButtonsOf(type_);
        if (defaultIndex >= static_cast<int>(buttons.size())) {
            defaultIndex = 0;
        }
        GotoDlgCtrl(GetDlgItem(buttons[static_cast<size_t>(defaultIndex)].id));
        // FALSE tells the dialog code that the focus has already been set, so it does not move it
        // to the first tab stop.
        return FALSE;
    }

    void OnCancel() override {
        // Esc and the close box: Cancel where there is one, OK for a box with only OK.
        for (const BoxButton& button : ButtonsOf(type_)) {
            if (button.id == IDCANCEL) {
                EndDialog(IDCANCEL);
                return;
            }
        }
        if ((type_ & MB_TYPEMASK) == MB_OK) {
            EndDialog(IDOK);
        }
    }

    void OnOK() override { EndDialog(IDOK); }

    // Ends the box for the buttons other than OK and Cancel, with the button's id as the result.
    // The id must belong to this type of box; anything else, OK and Cancel included, goes on to
    // CDialog::OnCommand.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        int id = LOWORD(wParam);
        if (id != IDOK && id != IDCANCEL) {
            for (const BoxButton& button : ButtonsOf(type_)) {
                if (button.id == id) {
                    EndDialog(id);
                    return TRUE;
                }
            }
        }
        return CDialog::OnCommand(wParam, lParam);
    }

    void DescribeModalRun(winui::ModalRun& run) const override {
        run.messageBox = true;
        run.caption = caption_;
        run.text = text_;
        run.boxType = type_;
        run.templateId = 0;
    }

private:
    void SendDlgItemIcon(HICON icon) {
        // The control exists just when Layout found an icon for the type.
        if (HWND item = ::GetDlgItem(m_hWnd, kIconId)) {
            ::SendMessage(item, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
        }
    }

    void Layout() {
        QFontMetrics metrics(winui::DefaultGuiFont());
        std::vector<BoxButton> buttons = ButtonsOf(type_);
        const int margin = 11;
        const int buttonWidth = 75;
        const int buttonHeight = 23;
        const int gap = 6;
        bool icon = IconOf(type_) != nullptr;
        // An icon takes 32 pixels plus a gap of 12, so the text starts at 11 + 44 = 55 instead of
        // 11.
        int textLeft = margin + (icon ? 32 + 12 : 0);
        int maxText = 480;
        // Text wraps at 480 pixels, so a long message makes the box taller rather than wider,
        // though a single longer word can still exceed that.
        QRect textBounds = metrics.boundingRect(QRect(0, 0, maxText, 2000), Qt::TextWordWrap,
                                                QString::fromUtf8(text_.c_str()));
        int textWidth = std::max(textBounds.width() + 2, 40);
        // Keeps room for one line when the text is empty.
        int textHeight = std::max(textBounds.height(), metrics.height());
        int buttonsWidth = static_cast<int>(buttons.size()) * buttonWidth +
                           static_cast<int>(buttons.size() - 1) * gap;
        int contentHeight = std::max(textHeight, icon ? 32 : 0);
        // The wider of text and button row decides. With an icon, a text 200 wide and OK/Cancel,
        // the text needs 55 + 200 + 11 = 266 and the buttons 156 + 22 = 178, so the box is 266
        // wide and the first button starts at (266 - 156) / 2 = 55.
        int width = std::max(textLeft + textWidth + margin, buttonsWidth + 2 * margin);
        width = std::max(width, 140);
        int height = margin + contentHeight + 16 + buttonHeight + margin;

        template_.inPixels = true;
        template_.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        template_.exStyle = (type_ & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
        template_.cx = width;
        template_.cy = height;
        template_.caption = caption_;
        template_.hasFont = true;
        if (icon) {
            template_.items.push_back({"Static", "", kIconId, WS_CHILD | WS_VISIBLE | SS_ICON, 0,
                                       margin, margin, 32, 32});
        }
        int textTop = margin + (contentHeight - textHeight) / 2;
        template_.items.push_back({"Static", text_, kTextId,
                                   WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, textLeft,
                                   textTop, textWidth, textHeight});
        int defaultIndex = static_cast<int>((type_ & MB_DEFMASK) >> 8);
        if (defaultIndex >= static_cast<int>(buttons.size())) {
            defaultIndex = 0;
        }
        int x = (width - buttonsWidth) / 2;
        int y = height - margin - buttonHeight;
        for (size_t i = 0; i < buttons.size(); ++i) {
            DWORD kind = static_cast<int>(i) == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
            // WS_GROUP on the first button alone puts the whole row in one group for the arrow
            // keys.
            DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind | (i == 0 ? WS_GROUP : 0);
            template_.items.push_back({"Button", buttons[i].label, static_cast<UINT>(buttons[i].id),
                                       style, 0, x, y, buttonWidth, buttonHeight});
            x += buttonWidth + gap;
        }
    }

    std::string text_;
    std::string caption_;
    UINT type_;
    // Its address is handed to InitModalIndirect, so it is a member and lives as long as the
    // dialog object.
    winui::DialogTemplate template_;
};

}  // namespace

int MessageBox(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType) {
    // A box asked for by another thread is run by the GUI thread while the caller waits.
    return winui::detail::OnGui([&]() -> int {
        CWnd* owner = CWnd::FromHandle(hWnd);
        MessageBoxDialog box(lpText, lpCaption, uType, owner);
        return static_cast<int>(box.DoModal());
    });
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT) {
    // An icon chosen by the caller is kept. Otherwise MB_YESNO, for example, becomes MB_YESNO |
    // MB_ICONQUESTION, while the Retry types stay without an icon.
    if ((nType & MB_ICONMASK) == 0) {
        switch (nType & MB_TYPEMASK) {
            case MB_OK:
            case MB_OKCANCEL:
                nType |= MB_ICONEXCLAMATION;
                break;
            case MB_YESNO:
            case MB_YESNOCANCEL:
                nType |= MB_ICONQUESTION;
                break;
            default:
                break;
        }
    }
    return winui::detail::OnGui([&]() -> int {
        // The owner is the window the user works in: the innermost running modal dialog (the
        // box opens without a parent and DoModal finds it), else the active one of ours, else
        // the main one.
        HWND owner = nullptr;
        if (winui::detail::InnermostModalDialog() == nullptr) {
            owner = ::GetActiveWindow();
            if (owner == nullptr && AfxGetMainWnd() != nullptr) {
                owner = AfxGetMainWnd()->m_hWnd;
            }
        }
        return ::MessageBox(owner, lpszText, AfxGetAppName(), nType);
    });
}
