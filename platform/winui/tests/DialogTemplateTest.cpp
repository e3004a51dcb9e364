// Dialog template text: what it parses into, and what it refuses with the line.

#include "winui/DialogTemplate.h"
#include "winui/WinUser.h"

#include <gtest/gtest.h>

namespace {

using winui::ParseDialogTemplate;

// The parser gets one text that mixes the header statements with six controls, and the checks then
// read the result field by field, so a statement read wrongly shows up under its own field.
TEST(DialogTemplate, ParsesTheHeaderAndEveryControlForm) {
    // The text opens with a UTF-8 byte order mark and a comment line, and both have to be skipped
    // before the id 441 is found. A hex escape takes in as many hex digits as follow it, so the
    // slash after \xBF matters: a letter from a to f there would join the escape.
    const char* text =
        "\xEF\xBB\xBF// the warning box\n"
        "441 DIALOGEX 0, 0, 180, 81\n"
        "STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
        "EXSTYLE WS_EX_TOOLWINDOW\n"
        "CAPTION \"Say \"\"hi\"\"\"\n"
        "FONT 8, \"MS Shell Dlg\", 400, 0, 0x1\n"
        "BEGIN\n"
        "    DEFPUSHBUTTON   \"OK\",IDOK,39,59,40,16\n"
        "    CTEXT           \"\",1495,10,20,160,35,NOT WS_GROUP\n"
        "    EDITTEXT        1803,7,22,172,35,ES_MULTILINE | ES_CENTER |\n"
        "                    ES_READONLY | NOT WS_BORDER\n"
        "    CONTROL         \"Grid\",1000,\"MFCGridCtrl\",WS_TABSTOP | "
        "0x100,7,7,100,50,WS_EX_CLIENTEDGE\n"
        "    ICON            128,IDC_STATIC,1,2\n"
        "    AUTORADIOBUTTON \"A\\tB\",1001,1,1,20,10,WS_GROUP\n"
        "END\n";
    std::string error;
    std::optional<winui::DialogTemplate> parsed = ParseDialogTemplate(text, &error);
    ASSERT_TRUE(parsed.has_value()) << error;
    EXPECT_EQ(parsed->id, 441u);
    EXPECT_EQ(parsed->cx, 180);
    EXPECT_EQ(parsed->cy, 81);
    EXPECT_EQ(parsed->style, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(parsed->exStyle, WS_EX_TOOLWINDOW);
    // Inside a quoted string two quotes stand for one.
    EXPECT_EQ(parsed->caption, "Say \"hi\"");
    EXPECT_EQ(parsed->fontFace, "MS Shell Dlg");
    EXPECT_EQ(parsed->fontPoints, 8);
    // This has to stop the test on a mismatch, because the checks below index the items up to 5.
    ASSERT_EQ(parsed->items.size(), 6u);
    const auto& ok = parsed->items[0];
    EXPECT_EQ(ok.className, "Button");
    EXPECT_EQ(ok.id, static_cast<UINT>(IDOK));
    // The script gives this button no style, so these bits come from the DEFPUSHBUTTON keyword
    // itself.
    EXPECT_EQ(ok.style, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP);
    EXPECT_EQ(ok.x, 39);
    EXPECT_EQ(ok.cy, 16);
    EXPECT_EQ(parsed->items[1].style, WS_CHILD | WS_VISIBLE | SS_CENTER) << "NOT clears a default";
    EXPECT_EQ(parsed->items[2].style,
              WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_CENTER | ES_READONLY)
        << "the style went on on the next line";
    EXPECT_EQ(parsed->items[3].className, "MFCGridCtrl");
    // CONTROL brings no style of its own beyond child and visible; names and plain hex numbers can
    // be joined with a bar.
    EXPECT_EQ(parsed->items[3].style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x100);
    EXPECT_EQ(parsed->items[3].exStyle, WS_EX_CLIENTEDGE);
    EXPECT_EQ(parsed->items[4].text, "128");
    // IDC_STATIC is -1, which as a 16-bit control id reads 0xFFFF.
    EXPECT_EQ(parsed->items[4].id, 0xFFFFu);
    EXPECT_EQ(parsed->items[4].style, WS_CHILD | WS_VISIBLE | SS_ICON);
    // The C++ literal hands the parser a backslash and a t, and the parser turns the pair into one
    // tab.
    EXPECT_EQ(parsed->items[5].text, "A\tB");
}

TEST(DialogTemplate, RefusesBadTextAndSaysWhere) {
    struct Case {
        const char* text;
        // Part of the expected message; an empty string means the text must parse.
        const char* error;
    };
    const Case cases[] = {
        {"", "no DIALOGEX statement"},
        {"1 MENU 0,0,1,1\n", "line 1: DIALOGEX expected"},
        {"1 DIALOGEX 0,0,10\n", "line 1: ',' expected"},
        {"1 DIALOGEX 0,0,10,10\nBEGIN\nEND\n", ""},
        {"1 DIALOGEX 0,0,10,10\nBEGIN\n", "no END"},
        {"1 DIALOGEX 0,0,10,10\nSTYLE WS_NOSUCH\nBEGIN\nEND\n", "line 2: unknown name WS_NOSUCH"},
        {"1 DIALOGEX 0,0,10,10\nBEGIN\n  SLIDER 1,2,3,4,5\nEND\n",
         "line 3: unknown statement SLIDER"},
        {"1 DIALOGEX 0,0,10,10\nCAPTION \"open\nBEGIN\nEND\n", "unterminated string"},
        {"1 DIALOGEX 0,0,10,10\nBEGIN\n  LTEXT \"a\",1,2,3\nEND\n", "line 3: ',' expected"},
        {"1 DIALOGEX 0,0,10,10\nBEGIN\nEND\nLTEXT \"a\",1,2,3,4,5\n", "line 4: text after END"},
        // Every kind of white space is blank (a vertical tab or form feed used to loop).
        {"\v", "no DIALOGEX statement"},
        {"\f\v\n", "no DIALOGEX statement"},
        {"1 DIALOGEX\f0,0,10,10\v\nBEGIN\nEND\f\n", ""},
    };
    for (const Case& c : cases) {
        std::string error;
        bool parsed = ParseDialogTemplate(c.text, &error).has_value();
        EXPECT_EQ(parsed, std::string(c.error).empty()) << c.text;
        // The search is for a substring, so an entry without a line number leaves the line
        // unchecked. For an empty entry it succeeds at once, and the check above decides alone.
        EXPECT_NE(error.find(c.error), std::string::npos)
            << "got \"" << error << "\" for " << c.text;
    }
}

TEST(DialogTemplate, DialogUnitsBecomePixelsWithFixedBaseUnits) {
    struct Case {
        int units;
        int across;
        int down;
    };
    // Across is units times 1.5 and down is units times 1.625, with halves rounded up: 3 gives 4.5
    // and so 5 across, and 180 gives 292.5 and so 293 down.
    const Case cases[] = {{0, 0, 0},   {1, 2, 2},    {2, 3, 3},      {3, 5, 5},
                          {7, 11, 11}, {14, 21, 23}, {180, 270, 293}};
    for (const Case& c : cases) {
        EXPECT_EQ(winui::DialogUnitsToPixelsX(c.units), c.across) << c.units;
        EXPECT_EQ(winui::DialogUnitsToPixelsY(c.units), c.down) << c.units;
    }
}

}  // namespace
