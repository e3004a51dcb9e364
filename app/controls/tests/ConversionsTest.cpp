// The split-mode pane counts and the code-page conversions.

#include "controls/SplitPaneCount.h"
#include "core/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A code without a pane count of its own gives 1, including 0, negative values and near neighbours
// of known codes: 0x40001 gives 6 but 0x40000 gives 1, and 0x800003 gives 36 but 0x800004 gives 1.
TEST(SplitPaneCount, CodesGiveTheirPanes) {
    const struct {
        int code;
        int panes;
    } cases[] = {{0x20000, 4},   {0x40001, 6},    {0x80000, 6},    {0x80001, 9},
                 {0x100000, 8},  {0x100001, 13},  {0x100002, 16},  {0x400004, 25},
                 {0x800003, 36}, {0x1000000, 49}, {0x2000000, 64}, {0x10000, 1},
                 {0x40000, 1},   {0, 1},          {-1, 1},         {0x800004, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetSplitPaneCount(c.code), c.panes) << std::hex << c.code;
    }
}

// Valid UTF-8 passes unchanged and each offending byte becomes one U+FFFD (EF BF BD), so the
// three-byte surrogate gives three of them. Null gives an empty string. The literals are split
// after \xFF because a following b would be read as part of the hex escape.
TEST(CodePage, Utf8ToAnsiIsAValidatingCopy) {
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"中文", "中文"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xE4\xB8", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // cut short
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToAnsi(c.in).Str(), c.out) << (c.in ? c.in : "(null)");
    }
}

// The capacity includes the terminator. Two three-byte characters need 7; with 6, five bytes
// remain for text and only the first character fits whole. A replacement character is not split
// either.
TEST(CodePage, AnsiToUtf8CutsAtACharacterAndTerminates) {
    const struct {
        const char* in;
        std::size_t capacity;
        std::string out;
    } cases[] = {
        {"abc", 4, "abc"}, {"abc", 3, "ab"},    {"abc", 1, ""},
        {"", 8, ""},       {"中文", 7, "中文"}, {"中文", 6, "中"},
        {"中文", 4, "中"}, {"中文", 3, ""},     {"a\xFF", 8, "a\xEF\xBF\xBD"},
        {"a\xFF", 4, "a"}, {nullptr, 4, ""},
    };
    for (const auto& c : cases) {
        char out[16];
        // The filler makes a write at out[capacity] visible; the buffer must stay larger than the
        // largest capacity, 8.
        std::memset(out, 'x', sizeof(out));
        const std::size_t written = AnsiToUtf8(c.in, out, c.capacity);
        EXPECT_EQ(std::string(out), c.out) << (c.in ? c.in : "(null)") << " in " << c.capacity;
        // The returned length leaves out the terminator.
        EXPECT_EQ(written, c.out.size());
        EXPECT_EQ(out[c.capacity], 'x') << "wrote past the capacity";
    }
    char untouched = 'x';
    // With no capacity not even a terminator is written.
    EXPECT_EQ(AnsiToUtf8("abc", &untouched, 0), 0u);
    EXPECT_EQ(untouched, 'x');
    char abc[4];
    AnsiToUtf8("abc", abc, sizeof(abc));
    EXPECT_EQ(std::string(abc, 4), std::string("abc\0", 4));
}

}  // namespace
