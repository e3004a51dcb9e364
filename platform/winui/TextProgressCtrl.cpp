// The progress bar with a text over it.

#include "winui/TextProgressCtrl.h"

#include <cstdio>

#include "winui/DC.h"

namespace {

constexpr int kBlockWidth = 8;
constexpr int kBlockGap = 2;

}  // namespace

BEGIN_MESSAGE_MAP(CTextProgressCtrl, CProgressCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

int CTextProgressCtrl::Percent() const {
    int lower = 0;
    int upper = 0;
    GetRange(lower, upper);
    // An empty or reversed range counts as 0 percent, which also avoids dividing by zero.
    if (upper <= lower) {
        return 0;
    }
    // The wider type keeps the multiplication by 100 from overflowing. The division truncates: 2
    // of 3 gives 66.
    const long long position = GetPos();
    return static_cast<int>((position - lower) * 100 / (upper - lower));
}

std::string CTextProgressCtrl::Text() const {
    char text[128];
    std::snprintf(text, sizeof(text), format_.c_str(), Percent());
    return text;
}

int CTextProgressCtrl::FilledWidth(int clientWidth) const {
    int lower = 0;
    int upper = 0;
    GetRange(lower, upper);
    if (upper <= lower || clientWidth <= 0) {
        return 0;
    }
    int filled =
        static_cast<int>(static_cast<long long>(GetPos() - lower) * clientWidth / (upper - lower));
    // Rounds down to whole steps of block and gap: 47 pixels become 40, which OnPaint draws as
    // four blocks.
    if (!smooth_) {
        filled -= filled % (kBlockWidth + kBlockGap);
    }
    return filled;
}

// Reports the background as erased without painting it. OnPaint fills the whole client area
// itself, so erasing first would only add flicker.
BOOL CTextProgressCtrl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CTextProgressCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, background_);
    const int filled = FilledWidth(client.Width());
    if (smooth_) {
        dc.FillSolidRect(client.left, client.top, filled, client.Height(), bar_);
    } else {
        for (int x = 0; x + kBlockWidth <= filled; x += kBlockWidth + kBlockGap) {
            dc.FillSolidRect(client.left + x, client.top, kBlockWidth, client.Height(), bar_);
        }
    }
    // The text goes on last and without a background, so that the bar stays visible between the
    // letters.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(text_);
    const std::string text = Text();
    dc.DrawText(text.c_str(), static_cast<int>(text.size()), &client,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
