/*
 * Draws one static sheet of the program's buttons and tabs, so that their pictures, captions and
 * colours can be looked over together. ShowSkinGallery creates the window first and then has Build
 * fill it, because the buttons need an existing parent. Build walks the tables of resource
 * numbers, and each entry passes through Add, which creates and keeps the control; Dress then
 * styles all but the icon buttons. The window paints its own backdrop behind them. Three modeless
 * boxes follow, taking their texts from the shared language table rather than from the gallery's
 * two private ones.
 */
#include "SkinGallery.h"

#include "controls/MessageBoxes.h"
#include "controls/MyButton.h"
#include "core/LangTable.h"

#include <memory>
#include <string>
#include <vector>

namespace demo {

namespace {

// Build counts up from here through one shared id, so no two buttons get the same one: the ten
// tabs take 2000 to 2009 and the pairs start at 2010.
constexpr UINT kFirstButton = 2000;

struct Pair {
    UINT hot;
    UINT normal;
    int width;
    int height;
    int text;  // string table index, 0 for none
};

// Every image-button pair of the skin, with a caption where the program draws one.
const Pair kPairs[] = {
    {316, 315, 60, 25, 288}, {316, 315, 60, 25, 289},  {711, 710, 60, 25, 0},
    {708, 707, 60, 25, 0},   {670, 669, 60, 25, 0},    {668, 665, 60, 25, 0},
    {572, 571, 72, 24, 425}, {572, 571, 72, 24, 941},  {568, 567, 72, 24, 0},
    {566, 565, 28, 24, 0},   {570, 569, 28, 24, 0},    {598, 597, 19, 38, 0},
    {529, 132, 64, 26, 448}, {529, 132, 64, 26, 1121}, {558, 557, 40, 40, 0},
    {562, 561, 40, 40, 0},   {560, 559, 40, 40, 0},    {700, 709, 20, 20, 0},
};

struct Tile {
    UINT hot;
    UINT normal;
    int text;
};

const Tile kTiles[] = {
    {639, 638, 346}, {625, 624, 419}, {637, 636, 442}, {631, 630, 418}, {633, 632, 447},
    {635, 634, 401}, {629, 628, 409}, {627, 626, 779}, {623, 622, 677}, {651, 650, 659},
};

struct Tab {
    UINT normal;
    UINT active;
    int text;
    // Spaces put in front of the English caption only; the Chinese row uses the text as loaded.
    int englishBlanks;
};

const Tab kTabs[] = {
    {581, 609, 933, 4}, {589, 617, 346, 0}, {585, 613, 401, 2},
    {576, 605, 409, 2}, {591, 603, 779, 2},
};

// A positive height asks for a cell height, not a character height. The Chinese font names
// GB2312_CHARSET so that the font mapper picks one with those glyphs.
void MakeFont(CFont& font, bool english) {
    if (english) {
        font.CreateFont(16, 0, 0, 0, 560, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "Arial");
    } else {
        font.CreateFont(14, 0, 0, 0, 560, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "宋体");
    }
}

class SkinGallery : public CWnd {
public:
    // Call once, after the window exists. The tables and fonts are loaded first because the loops
    // below read captions from them and hand the fonts to the buttons.
    void Build() {
        english_.Load(CLangTable::kEnglishLanguageId);
        chinese_.Load(CLangTable::kChineseLanguageId);
        MakeFont(englishFont_, true);
        MakeFont(chineseFont_, false);
        UINT id = kFirstButton;
        // The tab row in both languages, the first tab active, the second hot in its corner.
        for (int row = 0; row < 2; ++row) {
            const bool english = row == 0;
            for (size_t i = 0; i < std::size(kTabs); ++i) {
                const Tab& tab = kTabs[i];
                const bool active = i == 0;
                std::string caption = (english ? english_ : chinese_).GetLangText(tab.text);
                if (english) {
                    caption = std::string(static_cast<size_t>(tab.englishBlanks), ' ') + caption;
                }
                CMyButton& button =
                    Add<CMyButton>(CRect(2 + static_cast<int>(i) * 162, 2 + row * 40,
                                         2 + static_cast<int>(i) * 162 + 160, 40 + row * 40),
                                   id++);
                const UINT normal = active ? tab.active : tab.normal;
                // The second tab passes the picture numbered one above its normal one: 589 gives
                // 590. A new entry in second place therefore needs a bitmap at normal + 1 too.
                button.SetBitmaps(i == 1 ? normal + 1 : normal, 0, normal, 0);
                Dress(button, caption, english ? englishFont_ : chineseFont_, 3);
            }
        }
        // Every button pair, normal and hot side by side.
        int x = 12;
        int y = 96;
        for (const Pair& pair : kPairs) {
            // Wraps before a pair that would not fit whole, which keeps the rows clear of the icon
            // buttons at x = 840. A 60-wide pair advances x by 2 * 66 + 14 = 146, so the sixth
            // would start at 742, and 742 + 120 + 24 = 886 exceeds 820. The row step of 48 leaves
            // room for the tallest picture, 40.
            if (x + 2 * pair.width + 24 > 820) {
                x = 12;
                y += 48;
            }
            for (UINT shown : {pair.normal, pair.hot}) {
                CButtonST& button =
                    Add<CButtonST>(CRect(x, y, x + pair.width, y + pair.height), id++);
                button.SetBitmaps(shown, 0);
                const std::string caption = pair.text ? english_.GetLangText(pair.text) : "";
                Dress(button, caption, englishFont_, 3);
                x += pair.width + 6;
            }
            x += 14;
        }
        // The home tiles, normal and hot, captions below.
        x = 12;
        y += 56;
        for (size_t i = 0; i < std::size(kTiles); ++i) {
            const Tile& tile = kTiles[i];
            CButtonST& button = Add<CButtonST>(CRect(x, y, x + 110, y + 119), id++);
            // Even entries show the normal picture and odd ones the hot one, so each tile appears
            // in one state only.
            button.SetBitmaps(i % 2 == 0 ? tile.normal : tile.hot, 0);
            Dress(button, english_.GetLangText(tile.text), englishFont_, 1);
            for (BYTE index : {CButtonST::kBackgroundHot, CButtonST::kBackgroundNormal,
                               CButtonST::kBackgroundFocused}) {
                // The same colour as the window's fill in OnEraseBkgnd, so the tile's ground
                // blends into the window in all three states.
                button.SetColor(index, RGB(50, 58, 81));
            }
            x += 116;
            // Eight tiles fit in a row: the eighth starts at 824 and ends at 934, and a ninth at
            // 940 would end at 1050, past the window's width of 1000.
            if (x + 110 > 1000) {
                x = 12;
                y += 124;
            }
        }
        // The title-bar icon buttons.
        x = 840;
        for (UINT icon = 141; icon <= 145; icon += 2) {
            CButtonST& button = Add<CButtonST>(CRect(x, 110, x + 26, 136), id++);
            // Pairs each odd icon with the even one after it: 142 with 141, 144 with 143, 146 with
            // 145.
            button.SetIcon(icon + 1, icon);
            button.DrawTransparent();
            button.DrawBorder(FALSE);
            x += 30;
        }
    }

protected:
    // Button must derive from CButtonST, since buttons_ holds it through that base. The returned
    // reference stays valid when the vector grows, because only the pointers move.
    template <class Button>
    Button& Add(const CRect& rect, UINT id) {
        auto button = std::make_unique<Button>();
        button->Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rect, this, id);
        Button& made = *button;
        buttons_.push_back(std::move(button));
        return made;
    }

    // The font is passed on by address, so it must outlive the button's use of it. An empty
    // caption also turns text display off, which is how picture-only pairs are shown.
    void Dress(CButtonST& button, const std::string& caption, CFont& font, BYTE align) {
        button.SetFont(&font);
        button.SetWindowText(caption.c_str());
        button.SetShowText(!caption.empty());
        button.SetAlign(align);
        button.SetColor(CButtonST::kTextNormal, RGB(255, 255, 255));
        button.SetColor(CButtonST::kTextHot, RGB(255, 255, 255));
        button.DrawTransparent();
        button.DrawBorder(FALSE);
    }

    afx_msg BOOL OnEraseBkgnd(CDC* dc) {
        CRect client;
        GetClientRect(&client);
        dc->FillSolidRect(&client, RGB(50, 58, 81));
        CBitmap band;
        // Stretches a 2 by 40 strip across the full width, 84 high, to lie behind both tab rows,
        // which end at 80. If the bitmap can't be loaded, the plain fill remains.
        if (band.LoadBitmap(235)) {
            CDC memory;
            memory.CreateCompatibleDC(dc);
            CBitmap* previous = memory.SelectObject(&band);
            dc->StretchBlt(0, 0, client.Width(), 84, &memory, 0, 0, 2, 40, SRCCOPY);
            // A bitmap can't be deleted while it is selected into a device context, so the old one
            // goes back before band and memory are destroyed.
            memory.SelectObject(previous);
        }
        // Tells Windows the background is done, so it does no erasing of its own.
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()

    CLangTable english_;
    CLangTable chinese_;
    CFont englishFont_;
    CFont chineseFont_;
    // Declared after the fonts, so it is destroyed before them and no button outlives the font it
    // was given.
    std::vector<std::unique_ptr<CButtonST>> buttons_;
};

BEGIN_MESSAGE_MAP(SkinGallery, CWnd)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

}  // namespace

CWnd* ShowSkinGallery(int x, int y) {
    // Must come before the GetLangText calls below, which read this shared table for the boxes.
    GetLangTable().Load(CLangTable::kEnglishLanguageId);
    auto* gallery = new SkinGallery;
    if (!gallery->CreateEx(0, "AfxWnd", "Skin", WS_POPUP | WS_VISIBLE, x, y, 1000, 560, nullptr,
                           nullptr)) {
        delete gallery;
        return nullptr;
    }
    // Only reached with a live window; when creation fails the object is deleted and the caller
    // gets nullptr.
    gallery->Build();

    // Both boxes and the please-wait box, modeless, over the gallery's lower part.
    auto* warning = new CWarringDlg(GetLangTable().GetLangText(719).c_str(),
                                    GetLangTable().GetLangText(832).c_str(), TRUE, gallery);
    warning->Create(CWarringDlg::IDD, gallery);
    // The gallery is 560 high, so an offset of 580 puts the box 20 below its bottom edge. The zero
    // sizes are ignored because of SWP_NOSIZE.
    warning->SetWindowPos(nullptr, x + 20, y + 580, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    warning->ShowWindow(SW_SHOWNOACTIVATE);

    auto* question = new CMessageBoxDlg(GetLangTable().GetLangText(714).c_str(),
                                        "Delete the selected device?", gallery);
    question->Create(CMessageBoxDlg::IDD, gallery);
    question->SetWindowPos(nullptr, x + 320, y + 580, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    question->ShowWindow(SW_SHOWNOACTIVATE);

    auto* wait = new CWaitDlg(gallery);
    wait->Create(CWaitDlg::IDD, gallery);
    // Without SWP_NOZORDER here, wndTopMost takes effect and keeps this box above ordinary
    // windows, unlike the other two.
    wait->SetWindowPos(&CWnd::wndTopMost, x + 630, y + 580, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    wait->ShowWindow(SW_SHOWNOACTIVATE);
    // The text control exists only once Create has run, so its text is set afterwards.
    wait->SetDlgItemText(CWaitDlg::kTextId, GetLangTable().GetLangText(832).c_str());
    return gallery;
}

}  // namespace demo
