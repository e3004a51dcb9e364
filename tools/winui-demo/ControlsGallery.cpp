/*
 * Shows the basic controls beside samples of GDI drawing and reports what the controls send. Build
 * creates the children and an image list after the window exists; Paint later draws that list's
 * images next to gradients, blending and text. WindowProc is the hub: it supplies colours for
 * labels and read-only edits, draws the owner-drawn button, moves the scroll bar and skins one
 * slider. Commands, scroll messages and notifications other than custom draw end in Report, which
 * writes the latest one into the status label.
 */
#include "ControlsGallery.h"

#include "winui/Button.h"
#include "winui/ComboBox.h"
#include "winui/DC.h"
#include "winui/Edit.h"
#include "winui/ImageList.h"
#include "winui/ListBox.h"
#include "winui/ProgressCtrl.h"
#include "winui/ScrollBar.h"
#include "winui/SliderCtrl.h"
#include "winui/SpinButtonCtrl.h"
#include "winui/Static.h"
#include "winui/ToolTipCtrl.h"

namespace demo {

namespace {

// These ids tell the controls apart in WindowProc and appear as numbers in the status label.
enum : UINT {
    kLabel = 2001,
    kClickLabel,
    kPush,
    kDefault,
    kCheck,
    kThreeState,
    kRadioA,
    kRadioB,
    kGroup,
    kOwnerDrawn,
    kEdit,
    kPassword,
    kReadOnly,
    kMultiLine,
    kDropList,
    kDropDown,
    kList,
    kSpinBuddy,
    kSpin,
    kBlocks,
    kSmooth,
    kSlider,
    kSkinnedSlider,
    kScroll,
    kStatus,
};

constexpr COLORREF kPage = RGB(50, 58, 81);
constexpr COLORREF kReadOnlyBack = RGB(236, 233, 216);

class Gallery : public CWnd {
public:
    // The brushes are members because WM_CTLCOLORSTATIC returns the handle of readOnly_ to the
    // system, which paints with it after the handler has ended. A local brush would already be
    // deleted.
    Gallery() : page_(kPage), readOnly_(kReadOnlyBack) {}

    void Build() {
        const DWORD child = WS_CHILD | WS_VISIBLE;
        label_.Create("Static text on the page colour", child, CRect(16, 12, 260, 30), this,
                      kLabel);
        // Without SS_NOTIFY a static control sends no WM_COMMAND when clicked.
        clickLabel_.Create("SS_NOTIFY label: click me", child | SS_NOTIFY, CRect(16, 34, 260, 52),
                           this, kClickLabel);
        push_.Create("Push", child | BS_PUSHBUTTON, CRect(16, 60, 96, 86), this, kPush);
        default_.Create("Default", child | BS_DEFPUSHBUTTON, CRect(104, 60, 184, 86), this,
                        kDefault);
        owner_.Create("Owner", child | BS_OWNERDRAW, CRect(192, 60, 272, 86), this, kOwnerDrawn);
        // The group box is just a frame: the buttons inside it are children of the page too and
        // use page coordinates.
        group_.Create("Group box", child | BS_GROUPBOX, CRect(16, 94, 272, 196), this, kGroup);
        check_.Create("Auto check box", child | BS_AUTOCHECKBOX, CRect(28, 112, 200, 130), this,
                      kCheck);
        check_.SetCheck(BST_CHECKED);
        three_.Create("Three-state box", child | BS_AUTO3STATE, CRect(28, 132, 200, 150), this,
                      kThreeState);
        three_.SetCheck(BST_INDETERMINATE);
        // WS_GROUP opens a radio group. The second button lacks the style and so joins it, and
        // choosing one clears the other.
        radioA_.Create("Radio one", child | BS_AUTORADIOBUTTON | WS_GROUP, CRect(28, 152, 140, 170),
                       this, kRadioA);
        radioB_.Create("Radio two", child | BS_AUTORADIOBUTTON, CRect(28, 172, 140, 190), this,
                       kRadioB);
        radioA_.SetCheck(BST_CHECKED);

        edit_.Create(child | WS_BORDER | ES_AUTOHSCROLL, CRect(290, 12, 470, 34), this, kEdit);
        edit_.SetWindowText("Single-line edit");
        password_.Create(child | WS_BORDER | ES_PASSWORD, CRect(290, 40, 470, 62), this, kPassword);
        password_.SetWindowText("secret");
        // A read-only edit asks for its colours with WM_CTLCOLORSTATIC instead of WM_CTLCOLOREDIT,
        // so it is handled together with the labels and picked out by id.
        readOnlyEdit_.Create(child | WS_BORDER | ES_READONLY, CRect(290, 68, 470, 90), this,
                             kReadOnly);
        readOnlyEdit_.SetWindowText("Read-only, own colour");
        multi_.Create(child | WS_BORDER | ES_MULTILINE | ES_READONLY | ES_CENTER,
                      CRect(290, 96, 470, 140), this, kMultiLine);
        multi_.SetWindowText("Multi-line\r\nread-only, centred");

        // A combo box's height includes its opened list, so this rectangle may reach over the one
        // below it; closed, just the selection field shows.
        dropList_.Create(child | CBS_DROPDOWNLIST | WS_VSCROLL, CRect(290, 148, 470, 300), this,
                         kDropList);
        for (const char* item : {"Main stream", "Sub stream", "Third stream"}) {
            dropList_.AddString(item);
        }
        dropList_.SetCurSel(1);
        dropDown_.Create(child | CBS_DROPDOWN, CRect(290, 178, 470, 330), this, kDropDown);
        dropDown_.AddString("10");
        dropDown_.AddString("20");
        // With CBS_DROPDOWN the edit part takes free text, here a value that is not in the list.
        dropDown_.SetWindowText("15");

        list_.Create(child | WS_BORDER | LBS_NOTIFY, CRect(16, 206, 160, 290), this, kList);
        for (const char* item : {"Camera 1", "Camera 2", "Camera 3", "Recorder"}) {
            list_.AddString(item);
        }
        list_.SetCurSel(2);
        spinBuddy_.Create(child | WS_BORDER, CRect(170, 206, 250, 228), this, kSpinBuddy);
        // The position given here is provisional: UDS_ALIGNRIGHT moves the spin to the buddy's
        // right edge once SetBuddy is called. UDS_SETBUDDYINT writes the position into the buddy
        // as text, so the buddy is set before SetPos for it to show 25.
        spin_.Create(child | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, CRect(0, 0, 16, 22), this, kSpin);
        spin_.SetBuddy(&spinBuddy_);
        spin_.SetRange(0, 60);
        spin_.SetPos(25);

        blocks_.Create(child, CRect(170, 236, 470, 252), this, kBlocks);
        blocks_.SetRange(0, 100);
        blocks_.SetPos(40);
        smooth_.Create(child | PBS_SMOOTH, CRect(170, 258, 470, 274), this, kSmooth);
        smooth_.SetRange(0, 100);
        smooth_.SetPos(70);
        smooth_.SetBarColor(RGB(0, 128, 255));

        slider_.Create(child | TBS_AUTOTICKS, CRect(16, 300, 240, 336), this, kSlider);
        slider_.SetRange(0, 10);
        slider_.SetPos(3);
        skinned_.Create(child, CRect(250, 300, 470, 336), this, kSkinnedSlider);
        skinned_.SetRange(0, 100);
        skinned_.SetPos(60);
        scroll_.Create(child | SBS_HORZ, CRect(16, 344, 470, 360), this, kScroll);
        // Minimum 0, maximum 99, page 20, position 30. A page of 20 makes 99 - 20 + 1 = 80 the
        // highest position the thumb can reach. The page step in WM_HSCROLL repeats this 20.
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 20, 30, 0};
        scroll_.SetScrollInfo(&info);

        status_.Create("Last notification: none", child, CRect(16, 368, 470, 386), this, kStatus);

        images_.Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 1);
        CBitmap strip;
        // Three 16-pixel images side by side. The bitmap starts with undefined contents, so it is
        // filled completely before the discs are drawn.
        strip.CreateBitmap(48, 16, 1, 32, nullptr);
        {
            CDC memory;
            memory.CreateCompatibleDC(nullptr);
            CBitmap* old = memory.SelectObject(&strip);
            // The same grey is given to Add as the mask colour, which makes the corners around
            // each disc transparent. The two values must stay equal.
            memory.FillSolidRect(0, 0, 48, 16, RGB(0xCD, 0xCD, 0xCD));
            const COLORREF colours[] = {RGB(220, 60, 60), RGB(60, 180, 60), RGB(60, 110, 220)};
            for (int i = 0; i < 3; ++i) {
                CBrush brush(colours[i]);
                CBrush* oldBrush = memory.SelectObject(&brush);
                memory.SelectStockObject(NULL_PEN);
                memory.Ellipse(i * 16 + 1, 1, i * 16 + 16, 16);
                // The brush is deselected before it goes out of scope at the end of each pass, as
                // a GDI object must not be deleted while selected.
                memory.SelectObject(oldBrush);
            }
            // The strip must be out of the device context before the image list reads it in Add.
            memory.SelectObject(old);
        }
        images_.Add(&strip, RGB(0xCD, 0xCD, 0xCD));

        tip_.Create(this);
        tip_.AddTool(&push_, "A tooltip relayed from the page");
        tip_.SetTipTextColor(RGB(0, 128, 255));
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_PAINT:
                Paint();
                return 0;
            // Claims the background as erased without painting, because Paint fills the whole
            // client area itself; erasing here as well would flicker.
            case WM_ERASEBKGND:
                return TRUE;
            case WM_CTLCOLORSTATIC:
            case WM_CTLCOLORBTN: {
                CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
                const UINT id = static_cast<UINT>(
                    CWnd::FromHandle(reinterpret_cast<HWND>(lParam))->GetDlgCtrlID());
                // Read-only edits get black text on their own solid brush. The other statics and
                // buttons fall through to a hollow brush and transparent text, which leaves the
                // page colour visible behind them.
                if (id == kReadOnly || id == kMultiLine) {
                    dc->SetTextColor(RGB(0, 0, 0));
                    return reinterpret_cast<LRESULT>(readOnly_.m_hObject);
                }
                dc->SetTextColor(id == kClickLabel ? RGB(255, 200, 0) : RGB(255, 255, 255));
                dc->SetBkMode(TRANSPARENT);
                return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
            }
            // No id is checked, since owner_ is the one control created with an owner-draw style.
            // Pressing it turns the gradient from top-down to left-right.
            case WM_DRAWITEM: {
                auto* item = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
                CDC* dc = CDC::FromHandle(item->hDC);
                const bool down = (item->itemState & ODS_SELECTED) != 0;
                // Vertex colours are 16 bits per channel with the visible part in the high byte:
                // the upper corner is RGB(32, 128, 255), the lower RGB(0, 32, 96).
                TRIVERTEX corners[2] = {
                    {item->rcItem.left, item->rcItem.top, 0x2000, 0x8000, 0xff00, 0},
                    {item->rcItem.right, item->rcItem.bottom, 0x0000, 0x2000, 0x6000, 0}};
                GRADIENT_RECT mesh{0, 1};
                dc->GradientFill(corners, 2, &mesh, 1,
                                 down ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
                dc->SetTextColor(RGB(255, 255, 255));
                dc->SetBkMode(TRANSPARENT);
                CRect rect(item->rcItem);
                dc->DrawText("Owner", -1, &rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
                return TRUE;
            }
            case WM_NOTIFY: {
                auto* header = reinterpret_cast<NMHDR*>(lParam);
                if (header->idFrom == kSkinnedSlider && header->code == NM_CUSTOMDRAW) {
                    return SkinSlider(*reinterpret_cast<NMCUSTOMDRAW*>(lParam));
                }
                // Custom draw comes with every repaint of the plain slider and would bury the last
                // real event, so it is not reported. The 0 returned for it equals CDRF_DODEFAULT,
                // and the slider paints itself.
                if (header->code != NM_CUSTOMDRAW) {
                    Report("WM_NOTIFY", static_cast<UINT>(header->idFrom), header->code);
                }
                return 0;
            }
            case WM_COMMAND:
                Report("WM_COMMAND", LOWORD(wParam), HIWORD(wParam));
                return 0;
            case WM_HSCROLL:
            case WM_VSCROLL: {
                const UINT id = static_cast<UINT>(
                    CWnd::FromHandle(reinterpret_cast<HWND>(lParam))->GetDlgCtrlID());
                // A scroll bar control does not move its own thumb, so the new position is worked
                // out here and set. From 30, a line down gives 31 and a page down 50. No limits
                // are applied in this code, and codes not listed set the current position again.
                if (id == kScroll) {
                    int position = scroll_.GetScrollPos();
                    const UINT code = LOWORD(wParam);
                    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
                        // The message carries the thumb position in 16 bits, enough for this range
                        // of 0 to 99.
                        position = static_cast<SHORT>(HIWORD(wParam));
                    } else if (code == SB_LINEDOWN || code == SB_LINEUP) {
                        position += code == SB_LINEDOWN ? 1 : -1;
                    } else if (code == SB_PAGEDOWN || code == SB_PAGEUP) {
                        position += code == SB_PAGEDOWN ? 20 : -20;
                    }
                    scroll_.SetScrollPos(position);
                }
                Report(message == WM_HSCROLL ? "WM_HSCROLL" : "WM_VSCROLL", id, LOWORD(wParam));
                return 0;
            }
            case WM_MOUSEMOVE:
            case WM_LBUTTONDOWN: {
                // Rebuilds the message for the tooltip, which learns of mouse moves and clicks
                // through relaying. The break lets default handling follow.
                MSG relayed{m_hWnd, message, wParam, lParam, 0, {0, 0}};
                tip_.RelayEvent(&relayed);
                break;
            }
            default:
                break;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    void Report(const char* kind, UINT id, UINT code) {
        CString text;
        // Common control codes are negative numbers in an unsigned field: NM_CLICK arrives as
        // 4294967294 and is shown as -2 thanks to the cast.
        text.Format("Last notification: %s id %u code %d", kind, id, static_cast<int>(code));
        status_.SetWindowText(text);
    }

    LRESULT SkinSlider(NMCUSTOMDRAW& draw) {
        CDC* dc = CDC::FromHandle(draw.hdc);
        // The slider first asks for the whole control; CDRF_NOTIFYITEMDRAW makes it ask again for
        // channel, thumb and tics, which the code below answers one at a time.
        if (draw.dwDrawStage == CDDS_PREPAINT) {
            return CDRF_NOTIFYITEMDRAW;
        }
        if (draw.dwDrawStage != CDDS_ITEMPREPAINT) {
            return CDRF_DODEFAULT;
        }
        if (draw.dwItemSpec == TBCD_CHANNEL) {
            CRect client;
            skinned_.GetClientRect(&client);
            // The channel step clears the whole slider, so it relies on the thumb being drawn
            // after it. At a client height of 36 the groove runs from y 15 to 21, inset 8 pixels
            // at both ends.
            dc->FillSolidRect(&client, kPage);
            CRect channel(8, client.Height() / 2 - 3, client.right - 8, client.Height() / 2 + 3);
            dc->FillSolidRect(&channel, RGB(20, 24, 36));
            dc->Draw3dRect(&channel, RGB(10, 10, 20), RGB(120, 130, 160));
        } else if (draw.dwItemSpec == TBCD_THUMB) {
            const COLORREF colour =
                (draw.uItemState == CDIS_SELECTED || draw.uItemState == CDIS_HOT)
                    ? RGB(255, 170, 0)
                    : RGB(0, 150, 255);
            CBrush brush(colour);
            CBrush* old = dc->SelectObject(&brush);
            dc->SelectStockObject(NULL_PEN);
            dc->RoundRect(&draw.rc, CPoint(6, 6));
            dc->SelectObject(old);
        }
        return CDRF_SKIPDEFAULT;  // the skin draws channel and thumb; tics never show
    }

    void Paint() {
        // Constructing the paint context validates the update region; without it WM_PAINT would be
        // sent again and again.
        CPaintDC paint(this);
        CRect client;
        GetClientRect(&client);
        CMemDC dc(&paint, &client);
        // Covers everything that WM_ERASEBKGND left unpainted, so it has to precede the other
        // drawing.
        dc->FillSolidRect(&client, kPage);
        // A gradient strip, an alpha-blended box, text and the image list's images.
        TRIVERTEX corners[2] = {{490, 12, 0xff00, 0x6000, 0x0000, 0},
                                {client.right - 12, 60, 0x2000, 0x2000, 0xa000, 0}};
        GRADIENT_RECT mesh{0, 1};
        dc->GradientFill(corners, 2, &mesh, 1, GRADIENT_FILL_RECT_H);
        CDC solid;
        solid.CreateCompatibleDC(dc);
        CBitmap box;
        // Made compatible with dc, not with solid: a new memory context holds a monochrome bitmap,
        // and a bitmap matched to it would have no colours.
        box.CreateCompatibleBitmap(dc, 80, 40);
        CBitmap* old = solid.SelectObject(&box);
        solid.FillSolidRect(0, 0, 80, 40, RGB(255, 255, 255));
        // A constant alpha of 100 out of 255 mixes in about 39 percent white. Over the plain page
        // the red channel goes from 50 to about 130.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 100, 0};
        dc->AlphaBlend(500, 30, 80, 40, &solid, 0, 0, 80, 40, blend);
        solid.SelectObject(old);
        CPen frame(PS_SOLID, 1, RGB(255, 255, 255));
        CPen* oldPen = dc->SelectObject(&frame);
        dc->SelectStockObject(NULL_BRUSH);
        // Right and bottom are exclusive, so the frame's last column is 580, just beyond the box,
        // which ends at 579.
        dc->Rectangle(500, 30, 581, 71);
        dc->SelectObject(oldPen);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        CFont font;
        // The Chinese character set is requested because the sample text mixes Chinese and Latin.
        // The font stays selected for the one DrawText call and is swapped out before it is
        // destroyed.
        font.CreateFont(15, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, FF_SWISS, "幼圆");
        CFont* oldFont = dc->SelectObject(&font);
        CRect text(490, 80, client.right - 12, 140);
        dc->DrawText("设备 GDI: DrawText with DT_WORDBREAK | DT_CENTER wraps here.", -1, &text,
                     DT_WORDBREAK | DT_CENTER);
        dc->SelectObject(oldFont);
        // Runs over the images actually present, so an empty list draws nothing. Three images land
        // at x 500, 524 and 548.
        for (int i = 0; i < images_.GetImageCount(); ++i) {
            images_.Draw(dc, i, CPoint(500 + i * 24, 150), ILD_TRANSPARENT);
        }
        CRect check(500, 180, 513, 193);
        dc->DrawFrameControl(&check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
        CRect edge(520, 180, 600, 210);
        dc->DrawEdge(&edge, EDGE_SUNKEN, BF_RECT);
    }

    CBrush page_;
    CBrush readOnly_;
    CStatic label_;
    CStatic clickLabel_;
    CStatic status_;
    CButton push_;
    CButton default_;
    CButton owner_;
    CButton group_;
    CButton check_;
    CButton three_;
    CButton radioA_;
    CButton radioB_;
    CEdit edit_;
    CEdit password_;
    CEdit readOnlyEdit_;
    CEdit multi_;
    CComboBox dropList_;
    CComboBox dropDown_;
    CListBox list_;
    CEdit spinBuddy_;
    CSpinButtonCtrl spin_;
    CProgressCtrl blocks_;
    CProgressCtrl smooth_;
    CSliderCtrl slider_;
    CSliderCtrl skinned_;
    CScrollBar scroll_;
    CImageList images_;
    CToolTipCtrl tip_;
};

}  // namespace

// The window is created before Build because each control needs its handle. A failed creation
// frees the object and returns null.
CWnd* ShowControlsGallery(int x, int y) {
    auto* gallery = new Gallery;
    if (!gallery->CreateEx(0, "AfxWnd", "Controls and drawing",
                           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, x, y, 640, 430,
                           nullptr, nullptr)) {
        delete gallery;
        return nullptr;
    }
    gallery->Build();
    return gallery;
}

}  // namespace demo
