// Every dialog template holds its own texts: each visible static, button, check box, radio
// button and group box of resources/dialogs shows its caption whole, in English and in Chinese,
// in the dialog's font and in the font the recorder and camera pages set on their children.
// A Chinese caption is the Chinese entry of the string-table entry whose English text the
// template gives (the pages set their labels from the table).

#include "core/LangTable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "winui/DialogTemplate.h"
#include "winui/Font.h"
#include "winui/TextLayout.h"
#include "winui/WinUI.h"
#include "winui/testkit/UiTest.h"

namespace {

using namespace winui::test;

enum class Kind { Static, Push, Check, Group };

struct Overflow {
    UINT dialog;
    UINT control;
    std::string text;
    int across;  // pixels past the control's text area
    int down;
};

bool IsClass(const std::string& name, const char* expected) {
    return CString(name.c_str()).CompareNoCase(expected) == 0;
}

// The kind of text a control shows, or false for controls without a caption of their own.
bool KindOf(const winui::DialogItemTemplate& item, Kind* kind) {
    if (IsClass(item.className, "Static")) {
        DWORD type = item.style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE &&
            type != SS_LEFTNOWORDWRAP) {
            return false;
        }
        *kind = Kind::Static;
        return true;
    }
    if (!IsClass(item.className, "Button") || (item.style & (BS_BITMAP | BS_ICON))) {
        return false;
    }
    switch (item.style & BS_TYPEMASK) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            *kind = Kind::Push;
            return true;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            *kind = (item.style & BS_PUSHLIKE) ? Kind::Push : Kind::Check;
            return true;
        case BS_GROUPBOX:
            *kind = Kind::Group;
            return true;
        default:
            return false;
    }
}

// How far the text passes its control, in pixels across and down (0 when it fits), measured
// as the framework lays it out and paints it.
std::pair<int, int> Excess(Kind kind, DWORD style, const QString& text, const winui::TextFace& face,
                           int width, int height) {
    int lineHeight = face.Height();
    QString caption = text;
    if (!(kind == Kind::Static && (style & SS_NOPREFIX))) {
        caption.remove(QLatin1Char('&'));
    }
    switch (kind) {
        case Kind::Static: {
            DWORD type = style & SS_TYPEMASK;
            bool wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
            if (style & SS_CENTERIMAGE) {
                wraps = false;
            }
            if (!wraps) {
                return {std::max(0, face.Advance(caption) - width),
                        std::max(0, lineHeight - height)};
            }
            // Words wrap, and ideographs between them; a word wider than the line is cut, as
            // DrawText cuts it.
            const winui::TextLayoutResult laid =
                winui::LayoutDrawText(face, caption, winui::TextRect{0, 0, std::max(width, 1), 0},
                                      DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | DT_CALCRECT);
            int widest = 0;
            for (const winui::TextLine& line : laid.lines) {
                widest = std::max(widest, line.width);
            }
            const int needed = static_cast<int>(laid.lines.size()) * laid.lineHeight;
            return {std::max(0, widest - width), std::max(0, needed - height)};
        }
        case Kind::Push:
            // Inside the button's frame: two pixels of frame and one of focus margin a side.
            return {std::max(0, face.Advance(caption) - (width - 6)),
                    std::max(0, lineHeight - (height - 2))};
        case Kind::Check: {
            // Beside the box, where the button draws its label.
            QStyleOptionButton option;
            option.rect = QRect(0, 0, width, height);
            QRect label = QApplication::style()->subElementRect(QStyle::SE_CheckBoxContents,
                                                                &option, nullptr);
            return {std::max(0, face.Advance(caption) - label.width()),
                    std::max(0, lineHeight - height)};
        }
        case Kind::Group:
            // The caption sits on the frame 8 pixels in, with 2 pixels either side.
            return {std::max(0, face.Advance(caption) + 12 - width), 0};
    }
    return {0, 0};
}

std::vector<std::string> TableOf(std::uint16_t language) {
    EXPECT_TRUE(GetLangTable().Load(language));
    std::vector<std::string> table;
    for (int i = 0; i < CLangTable::kEntryCount; ++i) {
        table.push_back(GetLangTable().GetLangText(i));
    }
    return table;
}

std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

class DialogTextFitTest : public UiTest {
protected:
    // The captions a control shows in the language: the template's text in English; in
    // Chinese the translations of every entry with that English text, else the text itself.
    std::vector<std::string> CaptionsOf(const std::string& text, bool chinese) {
        if (!chinese) {
            return {text};
        }
        std::set<std::string> found;
        for (size_t i = 0; i < english_.size(); ++i) {
            if (!english_[i].empty() && Trimmed(english_[i]) == Trimmed(text)) {
                found.insert(chinese_[i]);
            }
        }
        if (found.empty()) {
            return {text};
        }
        return {found.begin(), found.end()};
    }

    // The font the dialog loader gives the template's controls.
    static winui::TextFace DialogFontOf(const winui::DialogTemplate& t) {
        LOGFONT logFont{};
        logFont.lfHeight = -MulDiv(t.fontPoints, 96, 72);
        logFont.lfWeight = t.fontWeight;
        logFont.lfItalic = t.fontItalic ? 1 : 0;
        std::strncpy(logFont.lfFaceName, t.fontFace.c_str(), LF_FACESIZE - 1);
        return winui::MakeTextFace(logFont);
    }

    // The font the recorder and camera pages set on every child: a 15-pixel cell of YouYuan.
    static winui::TextFace PageFont() {
        CFont font;
        font.CreateFont(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS,
                        "幼圆");
        return winui::TextFaceOf(static_cast<HFONT>(font.GetSafeHandle()));
    }

    std::vector<Overflow> Measure(bool chinese, const winui::TextFace* pageFont) {
        std::vector<Overflow> overflows;
        QDir folder(QStringLiteral(":/DIALOG"));
        QStringList ids = folder.entryList(QDir::Files);
        EXPECT_GT(ids.size(), 100);
        for (const QString& name : ids) {
            UINT id = name.toUInt();
            std::string error;
            auto loaded = winui::LoadDialogTemplate(id, &error);
            if (!loaded) {
                ADD_FAILURE() << error;
                continue;
            }
            const winui::DialogTemplate& t = *loaded;
            const winui::TextFace font = pageFont != nullptr ? *pageFont : DialogFontOf(t);
            for (const winui::DialogItemTemplate& item : t.items) {
                Kind kind;
                if (!(item.style & WS_VISIBLE) || item.text.empty() || !KindOf(item, &kind)) {
                    continue;
                }
                int width = t.inPixels ? item.cx : winui::DialogUnitsToPixelsX(item.cx);
                int height = t.inPixels ? item.cy : winui::DialogUnitsToPixelsY(item.cy);
                if (width <= 0 || height <= 0) {
                    continue;
                }
                for (const std::string& caption : CaptionsOf(item.text, chinese)) {
                    auto [across, down] = Excess(kind, item.style, QString::fromStdString(caption),
                                                 font, width, height);
                    if (across > 0 || down > 0) {
                        overflows.push_back({id, item.id, caption, across, down});
                    }
                }
            }
        }
        return overflows;
    }

    // Known texts past their control, each with its reason; nothing else may overflow.
    static bool Excused(const Overflow& o) {
        struct Known {
            UINT dialog;
            UINT control;
            int across;
        };
        const Known known[] = {
            // The colour page's check boxes stand in a 42-unit column beside the sliders. The
            // page keeps the dialog font, where the last pixel of "自动光圈" is the side bearing
            // of its last character; the page font, measured here on every template, draws
            // its ideographs at 13 pixels, 9 more than the box holds.
            {213, 2259, 9},
        };
        return std::any_of(std::begin(known), std::end(known), [&](const Known& k) {
            return k.dialog == o.dialog && k.control == o.control && o.across <= k.across &&
                   o.down == 0;
        });
    }

    void ExpectNone(std::vector<Overflow> overflows, const char* what) {
        overflows.erase(std::remove_if(overflows.begin(), overflows.end(), Excused),
                        overflows.end());
        std::ostringstream list;
        for (const Overflow& o : overflows) {
            list << "  dialog " << o.dialog << " control " << o.control << " \"" << o.text
                 << "\": " << o.across << " px across, " << o.down << " px down\n";
        }
        EXPECT_TRUE(overflows.empty()) << overflows.size() << " texts cut (" << what << "):\n"
                                       << list.str();
    }

    void SetUp() override {
        UiTest::SetUp();
        chinese_ = TableOf(CLangTable::kChineseLanguageId);
        english_ = TableOf(CLangTable::kEnglishLanguageId);
    }

    std::vector<std::string> english_;
    std::vector<std::string> chinese_;
};

TEST_F(DialogTextFitTest, TemplatesHoldTheirTextsInTheDialogFont) {
    ExpectNone(Measure(false, nullptr), "English, dialog font");
    ExpectNone(Measure(true, nullptr), "Chinese, dialog font");
}

TEST_F(DialogTextFitTest, TemplatesHoldTheirTextsInThePageFont) {
    const winui::TextFace page = PageFont();
    ExpectNone(Measure(false, &page), "English, page font");
    ExpectNone(Measure(true, &page), "Chinese, page font");
}

}  // namespace
