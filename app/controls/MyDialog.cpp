/*
 * Gives a dialog a skinned frame, caption and close button, and white labels on a coloured
 * background. The frame is drawn through a window DC when non-client painting is due, and again
 * after messages whose default handling may have drawn the standard frame. The close button lies
 * in the caption, so the mouse handlers pass it screen coordinates. Mouse capture links those
 * handlers: it is taken when the pointer reaches the button and given up when the pointer leaves
 * with no press under way.
 */
#include "controls/MyDialog.h"

#include "controls/ToolbarBand.h"
#include "core/LangTable.h"

namespace {

constexpr int kCaptionColumn = 8;

}  // namespace

BEGIN_MESSAGE_MAP(CMyDialog, CDialog)
ON_WM_CREATE()
ON_WM_CTLCOLOR()
ON_WM_NCPAINT()
ON_WM_NCMOUSEMOVE()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CMyDialog::CMyDialog(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent) {}

CMyDialog::~CMyDialog() = default;

void CMyDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}

int CMyDialog::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    // Returning -1 makes the window creation fail, so the close button is created just for a
    // dialog that exists.
    if (CDialog::OnCreate(lpCreateStruct) == -1) {
        return -1;
    }
    closeButton_.Create(m_hWnd, kCloseBitmap, WM_CLOSE, 0);
    return 0;
}

BOOL CMyDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // Any earlier brush is deleted first, so the same object can be initialised again for another
    // run.
    backgroundBrush_.DeleteObject();
    backgroundBrush_.CreateSolidBrush(kBackgroundColour);
    return TRUE;
}

HBRUSH CMyDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    HBRUSH defaultBrush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    // Colour requests can arrive before OnInitDialog has made the brush; they get the default one.
    if (backgroundBrush_.m_hObject == nullptr) {
        return defaultBrush;
    }
    if (nCtlColor == CTLCOLOR_DLG) {
        return static_cast<HBRUSH>(backgroundBrush_.m_hObject);
    }
    // Read-only and disabled edit controls ask with this code too, so they get the same look as
    // labels.
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(RGB(255, 255, 255));
        return static_cast<HBRUSH>(backgroundBrush_.m_hObject);
    }
    return defaultBrush;
}

void CMyDialog::DrawFrame(CDC* windowDc) {
    if (windowDc == nullptr || windowDc->m_hDC == nullptr) {
        return;
    }
    CRect whole;
    GetWindowRect(&whole);
    const int width = whole.Width();
    const int height = whole.Height();
    // A window DC starts at the window's own corner, so just the sizes matter: with a width of 300
    // and a frame of 3, the right edge starts at 297.
    const int frameX = ::GetSystemMetrics(SM_CXDLGFRAME);
    const int frameY = ::GetSystemMetrics(SM_CYDLGFRAME);
    StretchBitmapResource(*windowDc, kLeftEdgeBitmap, 0, 0, frameX, height);
    StretchBitmapResource(*windowDc, kRightEdgeBitmap, width - frameX, 0, frameX, height);
    StretchBitmapResource(*windowDc, kBottomEdgeBitmap, 0, height - frameY, width, frameY);
    // The caption is drawn last and covers the upper ends of both side edges.
    DrawCaption(windowDc, width);
}

void CMyDialog::DrawCaption(CDC* windowDc, int width) {
    const int captionHeight = ::GetSystemMetrics(SM_CYSIZE) + ::GetSystemMetrics(SM_CYDLGFRAME) + 1;
    if (width <= 0) {
        return;
    }
    // The caption is put together in memory and copied once, so the frequent redraws do not
    // flicker.
    CDC memory;
    memory.CreateCompatibleDC(windowDc);
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(windowDc, width, captionHeight);
    CBitmap* previous = memory.SelectObject(&canvas);
    CBitmap band;
    if (band.LoadBitmap(kCaptionBitmap)) {
        BITMAP info{};
        band.GetBitmap(&info);
        CDC bandDc;
        bandDc.CreateCompatibleDC(windowDc);
        CBitmap* bandPrevious = bandDc.SelectObject(&band);
        // The band's rows are each of one colour, so columns of it make the gradient.
        memory.StretchBlt(0, 0, kCaptionColumn, captionHeight, &bandDc, 2, 0, info.bmWidth,
                          info.bmHeight, SRCCOPY);
        // Columns are 8 pixels wide; for a width of 20 they start at 0, 8 and 16, and the bitmap
        // cuts off the last one.
        for (int x = kCaptionColumn; x < width; x += kCaptionColumn) {
            memory.StretchBlt(x, 0, kCaptionColumn, captionHeight, &bandDc, 4, 0, info.bmWidth,
                              info.bmHeight, SRCCOPY);
        }
        // Deselected here because `band` is destroyed at the end of the function and must not be
        // in a DC then.
        bandDc.SelectObject(bandPrevious);
    } else {
        memory.FillSolidRect(0, 0, width, captionHeight, kBackgroundColour);
    }
    // Button and title go on after the background, which would otherwise cover them.
    closeButton_.DrawInCaption(&memory, kCloseMargin);
    DrawCaptionText(&memory, width);
    windowDc->BitBlt(0, 0, width, captionHeight, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(previous);
}

void CMyDialog::DrawCaptionText(CDC* dc, int width) {
    CFont font;
    if (GetLangTable().GetLangId() == CLangTable::kEnglishLanguageId) {
        font.CreateFont(16, 0, 0, 0, 560, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "Arial");
    } else {
        font.CreateFont(14, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, GB2312_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "宋体");
    }
    CString title;
    GetWindowText(title);
    if (title.GetLength() > 255) {
        title = title.Left(255);
    }
    const int mode = dc->SetBkMode(TRANSPARENT);
    const COLORREF colour = dc->SetTextColor(RGB(255, 255, 255));
    CFont* previous = dc->SelectObject(&font);
    // Leaves 30 pixels free at the right: a caption 300 wide has its title between 10 and 270.
    CRect where(10, 6, width - 30, 35);
    dc->DrawText(title, &where, DT_LEFT | DT_TOP);
    // The local font must leave the DC before its destructor deletes it; colour and mode are put
    // back for the caller.
    dc->SelectObject(previous);
    dc->SetTextColor(colour);
    dc->SetBkMode(mode);
}

void CMyDialog::OnNcPaint() {
    // The base handler is not called, so the standard frame is not drawn first.
    CWindowDC dc(this);
    DrawFrame(&dc);
}

LRESULT CMyDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Default handling runs first, since it may draw the standard caption that the skin then
    // covers.
    const LRESULT result = CDialog::DefWindowProc(message, wParam, lParam);
    // The message may have destroyed the window, so the handle is tested again before a DC is
    // taken.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd) &&
        (message == WM_MOVE || message == WM_NOTIFY || message == WM_NCACTIVATE)) {
        CWindowDC dc(this);
        DrawFrame(&dc);
    }
    return result;
}

void CMyDialog::OnNcMouseMove(UINT nHitTest, CPoint point) {
    {
        // The inner block releases the DC before the capture changes.
        CWindowDC dc(this);
        if (dc.m_hDC != nullptr) {
            closeButton_.OnMouseMove(&dc, point.x, point.y);
        }
    }
    if (closeButton_.HitTest(point.x, point.y) && closeTracking_) {
        // With capture, later moves and presses over the caption arrive as client messages, which
        // is why OnMouseMove and OnLButtonDown handle a button outside the client area.
        SetCapture();
    }
    CDialog::OnNcMouseMove(nHitTest, point);
}

void CMyDialog::OnMouseMove(UINT nFlags, CPoint point) {
    CPoint screen = point;
    ClientToScreen(&screen);
    {
        CWindowDC dc(this);
        if (dc.m_hDC != nullptr) {
            closeButton_.OnMouseMove(&dc, screen.x, screen.y);
        }
    }
    // Capture is kept during a press, so the release is still seen, and is not taken from another
    // window that holds it.
    if (!closeButton_.HitTest(screen.x, screen.y) && !closePressed_ && GetCapture() == this) {
        ::ReleaseCapture();
    }
    CDialog::OnMouseMove(nFlags, point);
}

void CMyDialog::OnLButtonDown(UINT nFlags, CPoint point) {
    CPoint screen = point;
    ClientToScreen(&screen);
    // With tracking off the close button cannot be pressed.
    if (closeTracking_ && closeButton_.HitTest(screen.x, screen.y)) {
        CWindowDC dc(this);
        if (dc.m_hDC != nullptr) {
            closeButton_.OnLButtonDown(&dc, screen.x, screen.y);
        }
        // Holds the capture until the button comes up, even if the pointer slides off the close
        // button.
        closePressed_ = TRUE;
        return;
    }
    CDialog::OnLButtonDown(nFlags, point);
}

void CMyDialog::OnLButtonUp(UINT nFlags, CPoint point) {
    CPoint screen = point;
    ClientToScreen(&screen);
    {
        CWindowDC dc(this);
        if (dc.m_hDC != nullptr) {
            // Called wherever the pointer is, so a release away from the close button reaches it
            // as well.
            closeButton_.OnLButtonUp(&dc, screen.x, screen.y);
        }
    }
    // From here on the next move off the close button gives the capture back.
    closePressed_ = FALSE;
    CDialog::OnLButtonUp(nFlags, point);
}
