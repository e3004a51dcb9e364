/*
 * Builds one window of skinned controls filled with sample data, including a panel of cells
 * scrolled by two separate bar controls. The window is created first and its children are then
 * built inside it. The panel's scroll range and position are kept in its own window's scroll data,
 * though its standard bars are hidden. A scroll message changes that position, repaints the panel
 * and has the matching bar update its thumb.
 */
#include "ListsGallery.h"

#include "controls/HScrollBar.h"
#include "controls/MutiTreeCtrl.h"
#include "controls/MyLsitCtrl.h"
#include "controls/MySliderCtrl.h"
#include "controls/MyTabCtrl.h"
#include "controls/TabSheet.h"
#include "controls/VScrollbar.h"

#include "winui/DC.h"
#include "winui/Dialog.h"
#include "winui/Gdi.h"
#include "winui/ImageList.h"
#include "winui/ScrollBar.h"
#include "winui/Static.h"
#include "winui/User32.h"

#include <QImage>
#include <QPainter>

#include <string>

namespace demo {

namespace {

enum : UINT {
    kList = 3101,
    kTree,
    kSheet,
    kSlider,
    kTabs,
    kPanel,
    kVertical,
    kHorizontal,
    kCaption,
};

// Shared by the window background and the tree; MakeCheckImages fills its strip with the same
// colour, so the three must change together.
constexpr COLORREF kPage = RGB(50, 58, 81);

// A panel of numbered cells larger than itself, scrolled by the skinned bars beside it.
class ScrolledPanel : public CWnd {
public:
    // The content is 12 * 40 = 480 pixels wide and 10 * 40 = 400 high, more than the 376 x 122
    // panel that Build creates.
    static constexpr int kCell = 40;
    static constexpr int kColumns = 12;
    static constexpr int kRows = 10;
    // The bars are not owned here. Build sets both pointers; while one is null, scrolling still
    // works and just skips the thumb update.
    CVScrollbar* vertical = nullptr;
    CHScrollBar* horizontal = nullptr;

    // Needs the window to exist at its final size, since the page sizes come from the client area.
    // Hiding the standard bars comes last, because setting a range can make them appear.
    void SetUpScrolling() {
        CRect client;
        GetClientRect(&client);
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        // The maximum is inclusive, hence the minus one. With a range of 0 to 399 and a page of
        // 122, the furthest position is 399 - 122 + 1 = 278, which puts the last row at the bottom
        // edge.
        info.nMax = kRows * kCell - 1;
        info.nPage = static_cast<UINT>(client.Height());
        ::SetScrollInfo(m_hWnd, SB_VERT, &info, FALSE);
        info.nMax = kColumns * kCell - 1;
        info.nPage = static_cast<UINT>(client.Width());
        ::SetScrollInfo(m_hWnd, SB_HORZ, &info, FALSE);
        ::ShowScrollBar(m_hWnd, SB_BOTH, FALSE);  // the skinned bars stand in for them
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_PAINT: {
                CPaintDC dc(this);
                CRect client;
                GetClientRect(&client);
                // Scrolling invalidates without erasing, so the whole client area is filled here;
                // otherwise old cells would show through the gaps.
                dc.FillSolidRect(&client, RGB(33, 33, 41));
                const int x0 = ::GetScrollPos(m_hWnd, SB_HORZ);
                const int y0 = ::GetScrollPos(m_hWnd, SB_VERT);
                dc.SetTextColor(RGB(255, 255, 255));
                dc.SetBkMode(TRANSPARENT);
                for (int row = 0; row < kRows; ++row) {
                    for (int column = 0; column < kColumns; ++column) {
                        // Cells move against the scroll position and end 2 pixels short to leave a
                        // gap. With y0 = 50 and x0 = 0, row 2, column 3 spans 120 to 158 across
                        // and 30 to 68 down, and its label is 2 * 12 + 3 + 1 = 28.
                        CRect cell(column * kCell - x0, row * kCell - y0,
                                   (column + 1) * kCell - x0 - 2, (row + 1) * kCell - y0 - 2);
                        dc.FillSolidRect(
                            &cell, (row + column) % 2 == 0 ? RGB(68, 85, 137) : RGB(82, 82, 90));
                        const std::string label = std::to_string(row * kColumns + column + 1);
                        dc.DrawText(label.c_str(), -1, &cell,
                                    DT_SINGLELINE | DT_CENTER | DT_VCENTER);
                    }
                }
                return 0;
            }
            case WM_VSCROLL:
            case WM_HSCROLL: {
                const bool down = message == WM_VSCROLL;
                const int bar = down ? SB_VERT : SB_HORZ;
                int position = ::GetScrollPos(m_hWnd, bar);
                // One switch serves both directions, because the left and right codes have the
                // same values as the up and down ones. The steps are not clamped here:
                // SetScrollPos keeps the result in range, so a line up from 5 gives -5 and is
                // stored as 0.
                switch (LOWORD(wParam)) {
                    case SB_LINEUP:
                        position -= 10;
                        break;
                    case SB_LINEDOWN:
                        position += 10;
                        break;
                    case SB_PAGEUP:
                        position -= 100;
                        break;
                    case SB_PAGEDOWN:
                        position += 100;
                        break;
                    case SB_THUMBTRACK:
                        // The message carries 16 bits of position, plenty for content of at most
                        // 480 pixels.
                        position = HIWORD(wParam);
                        break;
                    default:
                        // Other codes, such as the end of a scroll, leave the position alone and
                        // need no repaint.
                        return 0;
                }
                ::SetScrollPos(m_hWnd, bar, position, TRUE);
                Invalidate(FALSE);
                // The thumb is updated after the new position has been stored, so that the bar can
                // pick it up.
                if (down && vertical != nullptr) {
                    vertical->UpdateThumb();
                } else if (!down && horizontal != nullptr) {
                    horizontal->UpdateThumb();
                }
                return 0;
            }
            default:
                return CWnd::WindowProc(message, wParam, lParam);
        }
    }
};

// The check tree's state images, as its owner supplies them: none, unchecked, partly checked
// and checked, 13 x 13 pixels side by side.
void MakeCheckImages(CImageList& images) {
    QImage strip(4 * 13, 13, QImage::Format_RGB32);
    // Image 0 stays plain background and stands for an item without a box. The images are added
    // without a mask, so this fill also shows around the boxes.
    strip.fill(QColor(50, 58, 81));
    QPainter painter(&strip);
    for (int state = 1; state <= 3; ++state) {
        // A 12-pixel box in a 13-pixel slot leaves one pixel free before the next image; state 2,
        // for example, covers x from 26 to 37.
        const QRect box(state * 13, 0, 12, 12);
        painter.fillRect(box, Qt::white);
        painter.setPen(QColor(30, 30, 30));
        // A one-pixel pen draws an outline one pixel wider and taller than its rectangle, so the
        // rectangle is shrunk to stay inside the box.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        if (state == 2) {
            painter.fillRect(box.adjusted(3, 3, -4, -4), QColor(120, 120, 130));
        } else if (state == 3) {
            painter.setPen(QPen(QColor(30, 30, 30), 2));
            painter.drawLine(box.left() + 3, box.top() + 6, box.left() + 5, box.top() + 9);
            painter.drawLine(box.left() + 5, box.top() + 9, box.left() + 9, box.top() + 3);
        }
    }
    // Drawing has to be finished before the image is turned into a bitmap.
    painter.end();
    CBitmap bitmap;
    // The local CBitmap owns the handle and deletes it on return; the image list keeps its own
    // copy, cut into four images by the 13-pixel width.
    bitmap.Attach(winui::NewBitmapFromImage(strip));
    images.Create(13, 13, ILC_COLOR24, 4, 0);
    images.Add(&bitmap, static_cast<CBitmap*>(nullptr));
}

// Used in two steps: create the window, then call Build once. The child controls are members, so
// they last as long as this object.
class ListsGallery : public CWnd {
public:
    void Build() {
        const DWORD child = WS_CHILD | WS_VISIBLE;
        caption_.Create("Skinned list, check tree, tab sheet, slider, tabs and scroll bars", child,
                        CRect(12, 6, 600, 22), this, kCaption);

        list_.Create(child | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(12, 28, 452, 248), this, kList);
        list_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
        // Column 0 has no width, and columns 0 and 1 get no text, so the visible texts begin at
        // column 2.
        list_.InsertColumn(0, "", LVCFMT_LEFT, 0);
        list_.InsertColumn(1, "", LVCFMT_CENTER, 30);
        list_.InsertColumn(2, "Time", LVCFMT_CENTER, 150);
        list_.InsertColumn(3, "Device", LVCFMT_CENTER, 120);
        list_.InsertColumn(4, "Alarm", LVCFMT_CENTER, 160);
        const char* alarms[] = {"Motion", "Video loss", "Sensor", "Disk full", "Tamper"};
        for (int i = 0; i < 200; ++i) {
            const int item = list_.InsertItem(i, "");
            // Rows are one second apart and single digits get a leading zero: row 5 reads
            // 07:10:05. Row 75 reads 07:11:15, names recorder 4 and alarm "Motion", and is checked
            // because 75 divides by 3.
            const std::string second = std::to_string(i % 60);
            list_.SetItemText(item, 2,
                              ("2024-05-06 07:" + std::to_string(10 + i / 60) + ":" +
                               (second.size() < 2 ? "0" : "") + second)
                                  .c_str());
            list_.SetItemText(item, 3, ("recorder " + std::to_string(i % 4 + 1)).c_str());
            list_.SetItemText(item, 4, alarms[i % 5]);
            list_.SetCheck(item, i % 3 == 0);
        }
        list_.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list_.SkinScrollBars();

        tree_.Create(child | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                     CRect(464, 28, 704, 248), this, kTree);
        MakeCheckImages(checkImages_);
        // The tree does not take ownership of the images, so the list is a member rather than a
        // local.
        tree_.SetImageList(&checkImages_, TVSIL_STATE);
        tree_.SetBkColor(kPage);
        tree_.SetTextColor(RGB(255, 255, 255));
        auto withBox = [&](const char* text, HTREEITEM parent) {
            HTREEITEM item = tree_.InsertItem(text, parent);
            // A tree item keeps its state image number in bits 12 to 15, hence the shift; the mask
            // leaves the other state bits alone.
            tree_.SetItemState(item, CMutiTreeCtrl::kUnchecked << 12, CMutiTreeCtrl::kCheckMask);
            return item;
        };
        HTREEITEM rights = withBox("All rights", TVI_ROOT);
        HTREEITEM local = withBox("Local", rights);
        for (const char* right : {"Live view", "Playback", "Record", "PTZ control"}) {
            withBox(right, local);
        }
        HTREEITEM remote = withBox("Remote", rights);
        for (const char* right : {"Parameters", "Log", "Upgrade"}) {
            withBox(right, remote);
        }
        // Expanding does nothing for an item without children, so it waits until the branches are
        // filled.
        tree_.Expand(rights, TVE_EXPAND);
        tree_.Expand(local, TVE_EXPAND);
        tree_.Expand(remote, TVE_EXPAND);
        tree_.SetItemState(local, CMutiTreeCtrl::kChecked << 12, CMutiTreeCtrl::kCheckMask, TRUE);
        // The first child of "Remote" is "Parameters", so its next sibling is "Log".
        HTREEITEM log = tree_.GetNextSiblingItem(tree_.GetChildItem(remote));
        tree_.SetItemState(log, CMutiTreeCtrl::kChecked << 12, CMutiTreeCtrl::kCheckMask, TRUE);

        sheet_.Create(child, CRect(12, 260, 300, 400), this, kSheet);
        sheet_.AddPage("device", &devicePage_, 9902);
        sheet_.AddPage("group", &groupPage_, 9903);
        sheet_.Show();

        tabs_.Create(child, CRect(312, 260, 704, 300), this, kTabs);
        for (const char* title : {"PTZ", "Preset", "Cruise", "Colour"}) {
            // Using the current count as the index appends each tab, keeping the titles in the
            // listed order.
            tabs_.InsertItem(tabs_.GetItemCount(), title);
        }
        tabs_.SetItemSize(CSize(90, 20));

        slider_.Create(child | TBS_HORZ | TBS_NOTICKS, CRect(312, 312, 704, 340), this, kSlider);
        slider_.SetRange(0, 100, TRUE);
        slider_.SetPos(60);

        panel_.CreateEx(0, "AfxWnd", nullptr, child, CRect(312, 350, 688, 472), this, kPanel);
        // Without SS_NOTIFY a static control lets mouse input pass through to the window below,
        // and the bar could not be dragged.
        vertical_.Create("", child | SS_NOTIFY, CRect(688, 350, 704, 472), this, kVertical);
        horizontal_.Create("", child | SS_NOTIFY, CRect(312, 456, 688, 472), this, kHorizontal);
        // Panel and bars point at each other: the panel to refresh thumbs, the bars to reach the
        // window they scroll. The ranges and both links are in place before the first UpdateThumb
        // calls.
        panel_.vertical = &vertical_;
        panel_.horizontal = &horizontal_;
        panel_.SetUpScrolling();
        vertical_.m_pScrolledWindow = &panel_;
        horizontal_.m_pScrolledWindow = &panel_;
        vertical_.UpdateThumb();
        horizontal_.UpdateThumb();
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_ERASEBKGND) {
            CRect client;
            GetClientRect(&client);
            CDC::FromHandle(reinterpret_cast<HDC>(wParam))->FillSolidRect(&client, kPage);
            // TRUE reports the background as erased, so no default erase follows.
            return TRUE;
        }
        if (message == WM_CTLCOLORSTATIC) {
            ::SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
            ::SetBkColor(reinterpret_cast<HDC>(wParam), kPage);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    CStatic caption_;
    CMyLsitCtrl list_;
    CMutiTreeCtrl tree_;
    CImageList checkImages_;
    CTabSheet sheet_;
    CDialog devicePage_;
    CDialog groupPage_;
    CMyTabCtrl tabs_;
    CMySliderCtrl slider_;
    ScrolledPanel panel_;
    CVScrollbar vertical_;
    CHScrollBar horizontal_;
};

}  // namespace

// Returns null if the window cannot be created, after freeing the object. Build runs only on
// success, since the children need an existing parent window.
CWnd* ShowListsGallery(int x, int y) {
    auto* gallery = new ListsGallery;
    if (!gallery->CreateEx(0, "AfxWnd", "Skinned lists and controls",
                           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, x, y, 724, 520,
                           nullptr, nullptr)) {
        delete gallery;
        return nullptr;
    }
    gallery->Build();
    return gallery;
}

}  // namespace demo
