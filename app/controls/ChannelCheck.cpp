/*
 * Lays out groups of five check boxes, draws the lines between them and keeps each group's choice
 * as a mask in states_. SetLayout tests the size with ChannelCheckFits, replaces the old box
 * windows and places new ones with ChannelCheckBoxRect; it needs an existing window, since it
 * measures the client area. SetCheck writes mask and boxes together, and a click reaches
 * OnBoxClicked through OnCommand and updates both again. GetCheck reads only the masks, so mask
 * and boxes must be changed side by side. groups_ is the layout asked for and createdGroups_ the
 * groups that have windows; the two can differ.
 */
#include "controls/ChannelCheck.h"

#include "winui/DC.h"
#include "winui/Gdi.h"
#include "winui/MessageBox.h"

#include <algorithm>
#include <string>

namespace {

constexpr COLORREF kBackground = RGB(50, 58, 81);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr std::uint8_t kAllChannels = 15;

struct Cells {
    float width = 0;
    float height = 0;
};

Cells CellsOf(const CRect& client, unsigned columns, unsigned rows) {
    Cells cells;
    cells.width = static_cast<float>(client.Width()) / static_cast<float>(columns);
    // A layout of 0 groups has 0 rows; the full height is used then instead of dividing by zero.
    cells.height = rows == 0 ? static_cast<float>(client.Height())
                             : static_cast<float>(client.Height()) / static_cast<float>(rows);
    return cells;
}

}  // namespace

unsigned ChannelCheckRows(unsigned groups, unsigned columns) {
    // Adding 1 before halving gives an odd last group its own row: 5 groups in 10 columns need 3
    // rows.
    return columns == 10 ? (groups + 1) / 2 : groups;
}

ChannelCheckFit ChannelCheckFits(unsigned groups, unsigned columns, const CRect& client) {
    if (columns != 5 && columns != 10) {
        return ChannelCheckFit::BadColumns;
    }
    if (groups > kChannelCheckMaxGroups) {
        return ChannelCheckFit::TooManyGroups;
    }
    const Cells cells = CellsOf(client, columns, ChannelCheckRows(groups, columns));
    if (cells.width < static_cast<float>(kChannelCheckBoxWidth)) {
        return ChannelCheckFit::TooNarrow;
    }
    if (cells.height < static_cast<float>(kChannelCheckBoxHeight)) {
        return ChannelCheckFit::TooLow;
    }
    return ChannelCheckFit::Fits;
}

CRect ChannelCheckBoxRect(const CRect& client, unsigned groups, unsigned columns, unsigned group,
                          unsigned box) {
    // The base is the corner of box 0 of group 0, centred in its cell; other boxes are whole cells
    // away from it. For a client of 500 by 80 with 3 groups in 10 columns, cells are 50 by 40 and
    // the base is (5, 10). Box 2 of group 1 sits in the right half, so its left is 5 + 100 + 250 =
    // 355 and its top stays 10.
    const Cells cells = CellsOf(client, columns, ChannelCheckRows(groups, columns));
    const float baseX = static_cast<float>(static_cast<int>(
        static_cast<float>(client.left) + cells.width / 2 - kChannelCheckBoxWidth / 2));
    const float baseY = static_cast<float>(static_cast<int>(
        static_cast<float>(client.top) + cells.height / 2 - kChannelCheckBoxHeight / 2));
    unsigned row = group;
    int offset = 0;
    if (columns == 10) {
        row = group / 2;
        offset = group % 2 == 1 ? static_cast<int>(5 * cells.width) : 0;
    }
    const int left = static_cast<int>(baseX + static_cast<float>(box) * cells.width) + offset;
    const int top = static_cast<int>(baseY + static_cast<float>(row) * cells.height);
    return CRect(left, top, left + kChannelCheckBoxWidth, top + kChannelCheckBoxHeight);
}

// clang-format off
BEGIN_MESSAGE_MAP(CChannelCheck, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()
// clang-format on

CChannelCheck::CChannelCheck() {
    // OnCtlColor hands this brush to the system, which uses it after the handler has returned, so
    // it must live as long as the control.
    background_.CreateSolidBrush(kBackground);
}

CChannelCheck::~CChannelCheck() {
    for (CButton& box : boxes_) {
        box.DestroyWindow();
    }
}

CButton& CChannelCheck::Box(unsigned group, unsigned box) {
    // The remainders keep the index inside the array: group 9, box 6 wraps to group 1, box 1,
    // which is index 6.
    return boxes_[(group % kChannelCheckMaxGroups) * kChannelCheckBoxesPerGroup +
                  box % kChannelCheckBoxesPerGroup];
}

int CChannelCheck::SetLayout(unsigned groups, unsigned columns) {
    CRect client;
    GetClientRect(&client);
    const ChannelCheckFit fit = ChannelCheckFits(groups, columns, client);
    if (fit == ChannelCheckFit::BadColumns || fit == ChannelCheckFit::TooManyGroups) {
        return 0;
    }
    // The counts are stored before the size is judged, so after a refusal for size groups_ may
    // exceed createdGroups_. SetCheck and OnBoxClicked compare with createdGroups_ for that
    // reason.
    groups_ = groups;
    columns_ = columns;
    rows_ = ChannelCheckRows(groups, columns);
    if (fit == ChannelCheckFit::TooNarrow) {
        AfxMessageBox("区域宽度太小了,列数设置过大");
        return 0;
    }
    if (fit == ChannelCheckFit::TooLow) {
        AfxMessageBox("区域长度太小了,行数设置过大");
        return 0;
    }
    // The same CButton objects are used again below, so their old windows have to be destroyed
    // before Create is called on them.
    for (int g = 0; g < createdGroups_; ++g) {
        for (unsigned b = 0; b < kChannelCheckBoxesPerGroup; ++b) {
            Box(static_cast<unsigned>(g), b).DestroyWindow();
        }
    }
    createdGroups_ = 0;
    const DWORD style = WS_CHILD | WS_VISIBLE | BS_NOTIFY | BS_AUTOCHECKBOX;
    for (unsigned b = 0; b < kChannelCheckBoxesPerGroup; ++b) {
        for (unsigned g = 0; g < groups; ++g) {
            // Numbering runs on across the groups: box 2 of group 1 gets 4 * 1 + 2 = 6.
            std::string text = b == 0 ? std::string() : std::to_string(4 * g + b);
            // All boxes share one id, so a click can be traced to its box only by the window
            // handle.
            Box(g, b).Create(text.c_str(), style,
                             ChannelCheckBoxRect(client, groups, columns, g, b), this,
                             kChannelCheckBoxId);
        }
    }
    createdGroups_ = static_cast<int>(groups);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return 1;
}

int CChannelCheck::SetCheck(unsigned group, std::uint8_t mask) {
    if (group >= groups_) {
        return 0;
    }
    // A group of the layout may have no box windows yet; its mask is stored all the same.
    const bool boxesExist = static_cast<int>(group) < createdGroups_;
    if (mask == kAllChannels || mask == 0) {
        if (boxesExist) {
            for (unsigned b = 0; b < kChannelCheckBoxesPerGroup; ++b) {
                Box(group, b).SetCheck(mask == 0 ? BST_UNCHECKED : BST_CHECKED);
            }
        }
        states_[group] = mask;
        return 1;
    }
    if (boxesExist) {
        for (unsigned n = 1; n <= 4; ++n) {
            // Bit n - 1 belongs to box n, so mask 5 checks boxes 1 and 3. Setting a check from
            // code sends no BN_CLICKED, so OnBoxClicked is not entered from here.
            Box(group, n).SetCheck((mask >> (n - 1) & 1U) != 0 ? BST_CHECKED : BST_UNCHECKED);
        }
    }
    // Bits above the four channels are dropped: 21 is stored as 5.
    states_[group] = mask & kAllChannels;
    return 1;
}

std::uint8_t CChannelCheck::GetCheck(unsigned group) const {
    return group < groups_ ? states_[group] : 0;
}

BOOL CChannelCheck::OnCommand(WPARAM wParam, LPARAM lParam) {
    // For a notice from a control lParam is its window handle; it is 0 for menus and accelerators,
    // which go to the base class.
    if (LOWORD(wParam) == kChannelCheckBoxId && HIWORD(wParam) == BN_CLICKED && lParam != 0) {
        OnBoxClicked(reinterpret_cast<HWND>(lParam));
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

// The clicked box is the one that sent the notice (the box with the focus).
void CChannelCheck::OnBoxClicked(HWND clicked) {
    // Only groups that are in the layout and also have windows are searched.
    const unsigned groups = std::min(groups_, static_cast<unsigned>(createdGroups_));
    for (unsigned g = 0; g < groups; ++g) {
        CButton& all = Box(g, 0);
        if (all.m_hWnd == clicked) {
            // An automatic check box has already switched when BN_CLICKED arrives, so GetCheck
            // gives the new state, which the four numbered boxes then copy.
            const int checked = all.GetCheck();
            for (unsigned n = 1; n <= 4; ++n) {
                Box(g, n).SetCheck(checked);
            }
            states_[g] = checked == BST_CHECKED ? kAllChannels : 0;
            return;
        }
        for (unsigned n = 1; n <= 4; ++n) {
            CButton& box = Box(g, n);
            if (box.m_hWnd != clicked) {
                continue;
            }
            const auto bit = static_cast<std::uint8_t>(1U << (n - 1));
            if (box.GetCheck() == BST_CHECKED) {
                states_[g] = static_cast<std::uint8_t>(states_[g] | bit);
                // The all-box follows the numbered ones. With mask 7, checking box 4 gives 7 | 8 =
                // 15 and checks it too; clearing box 3 from 15 leaves 11 and unchecks it.
                if (states_[g] == kAllChannels) {
                    all.SetCheck(BST_CHECKED);
                }
            } else {
                states_[g] = static_cast<std::uint8_t>(states_[g] & ~bit);
                if (states_[g] != kAllChannels) {
                    all.SetCheck(BST_UNCHECKED);
                }
            }
            return;
        }
    }
}

BOOL CChannelCheck::OnEraseBkgnd(CDC* /*pDC*/) {
    return TRUE;  // the paint fills everything
}

void CChannelCheck::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kBackground);
    CPen pen(PS_SOLID, 2, kWhite);
    CPen* oldPen = dc.SelectObject(&pen);
    // The empty brush makes Rectangle draw the frame alone and leave the filled background as it
    // is.
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&client);
    const int columns = static_cast<int>(columns_);
    const int rows = static_cast<int>(rows_);
    // Counting starts at 1 because the frame already draws the outer edges.
    for (int i = 1; columns > 0 && i < columns; ++i) {
        const int x = client.left + i * (client.Width() / columns);
        dc.MoveTo(x, client.top);
        dc.LineTo(x, client.bottom);
    }
    for (int j = 1; rows > 0 && j < rows; ++j) {
        const int y = client.top + j * (client.Height() / rows);
        dc.MoveTo(client.left, y);
        dc.LineTo(client.right, y);
    }
    // The pen must be out of the device context before it is destroyed at the end of this method.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

HBRUSH CChannelCheck::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // Check boxes ask for their colours with CTLCOLOR_STATIC, so this branch gives their labels
    // white text on the grid's background.
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(kWhite);
        return static_cast<HBRUSH>(background_);
    }
    if (nCtlColor == CTLCOLOR_BTN) {
        return static_cast<HBRUSH>(background_);
    }
    return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
}
