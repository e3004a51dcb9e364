// CString over UTF-8: lengths and indexes count bytes; the operations the windows use.

#include "winui/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The checks cover the printf forms, the target used as its own argument, and a null string.
TEST(CString, FormatTakesStringsAndNumbers) {
    CString name("Device");
    CString text;
    // %05.1f pads with zeros to five characters, the point included, so 3.14159 becomes 003.1; %X
    // writes 255 as FF.
    text.Format("%s[%s] %d %05.1f %X", name, "cam 1", -7, 3.14159, 255u);
    EXPECT_EQ(text, "Device[cam 1] -7 003.1 FF");
    text.AppendFormat(" %s", name);
    EXPECT_EQ(text, "Device[cam 1] -7 003.1 FF Device");
    text = "ab";
    // Both arguments are the target itself, so its old value must stay readable until the whole
    // result is built; writing in place would spoil the second %s.
    text.Format("%s-%s", text, text);  // formatting from itself
    EXPECT_EQ(text, "ab-ab");
    CString empty;
    empty.Format("%s", static_cast<const char*>(nullptr));
    EXPECT_EQ(empty, "(null)");
}

TEST(CString, SubstringsClampToTheString) {
    const CString s("abcdef");
    struct Case {
        CString got;
        const char* expected;
    };
    // A negative start counts as 0 and keeps its count, so Mid(-1, 2) gives "ab"; a negative count
    // gives an empty string. SpanIncluding takes leading characters found in the set,
    // SpanExcluding stops at the first one found in it.
    const Case cases[] = {
        {s.Mid(2), "cdef"},
        {s.Mid(-1, 2), "ab"},
        {s.Mid(4, 10), "ef"},
        {s.Mid(10), ""},
        {s.Mid(1, -3), ""},
        {s.Left(-1), ""},
        {s.Left(10), "abcdef"},
        {s.Left(2), "ab"},
        {s.Right(2), "ef"},
        {s.Right(10), "abcdef"},
        {s.SpanIncluding("abx"), "ab"},
        {s.SpanExcluding("dz"), "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
    // Index 9 lies past the six characters and is answered with a zero character.
    EXPECT_EQ(s.GetAt(9), '\0');
    EXPECT_EQ(s[1], 'b');
}

TEST(CString, SearchingAndEditing) {
    CString path("C:/Tamok/Pic/a.bmp");
    EXPECT_EQ(path.Find('/'), 2);
    // The start index is included in the search: from 3 the next slash is at 8, as the one at 2 is
    // already behind.
    EXPECT_EQ(path.Find('/', 3), 8);
    EXPECT_EQ(path.Find("Pic"), 9);
    EXPECT_EQ(path.Find('x'), -1);
    EXPECT_EQ(path.Find('C', 100), -1);
    EXPECT_EQ(path.ReverseFind('/'), 12);
    EXPECT_EQ(path.FindOneOf(".:"), 1);

    CString text("a-b-c");
    // Inserted text is not searched again, so the two hyphens count as two replacements although
    // each becomes two more.
    EXPECT_EQ(text.Replace("-", "--"), 2);
    EXPECT_EQ(text, "a--b--c");
    EXPECT_EQ(text.Replace('-', '+'), 4);
    EXPECT_EQ(text.Remove('+'), 4);
    EXPECT_EQ(text, "abc");
    text.Insert(1, "XY");
    // An index past the end appends.
    text.Insert(100, '!');
    EXPECT_EQ(text, "aXYbc!");
    text.Delete(1, 2);
    EXPECT_EQ(text, "abc!");

    CString padded("  \t name \r\n");
    EXPECT_EQ(CString(padded).Trim(), "name");
    EXPECT_EQ(CString(padded).TrimLeft(), "name \r\n");
    EXPECT_EQ(CString("xxnamexx").Trim('x'), "name");
    // The argument is a set of characters, not a word, so the trailing "21" goes as well as the
    // leading "12".
    EXPECT_EQ(CString("12name21").Trim("12"), "name");

    CString mixed("Abc中文");
    EXPECT_EQ(CString(mixed).MakeUpper(), "ABC中文") << "only ASCII letters change";
    EXPECT_EQ(CString(mixed).MakeLower(), "abc中文");
    EXPECT_EQ(CString("ADMIN").CompareNoCase("admin"), 0);
    EXPECT_LT(CString("abc").Compare("abd"), 0);
    EXPECT_GT(CString("b").Compare("a"), 0);
    EXPECT_TRUE(CString("x") < CString("y"));

    std::vector<CString> parts;
    CString list("a,b,,c");
    int position = 0;
    // Each call moves position on, and -1 says that no token was left. The test comes before the
    // push, so the last, empty answer is not stored; the empty field between the two commas is
    // skipped.
    for (CString token = list.Tokenize(",", position); position != -1;
         token = list.Tokenize(",", position)) {
        parts.push_back(token);
    }
    EXPECT_EQ(parts, (std::vector<CString>{"a", "b", "c"}));
}

TEST(CString, LengthsCountBytesAndBuffersTakeDirectWrites) {
    CString chinese("汉字");
    // Each of the two characters takes three bytes in UTF-8.
    EXPECT_EQ(chinese.GetLength(), 6);
    EXPECT_TRUE(CString().IsEmpty());

    CString buffer;
    // The write bypasses the string, so its length is right again only after ReleaseBuffer().
    std::strcpy(buffer.GetBuffer(16), "written");
    buffer.ReleaseBuffer();
    EXPECT_EQ(buffer, "written");
    EXPECT_EQ(buffer.GetLength(), 7);
    // The length is set to 3 beforehand, so these three bytes need neither a terminator nor
    // ReleaseBuffer().
    std::memcpy(buffer.GetBufferSetLength(3), "xyz", 3);
    EXPECT_EQ(buffer, "xyz");
    buffer.GetBuffer(10)[1] = '\0';
    buffer.ReleaseBuffer();
    EXPECT_EQ(buffer, "x") << "ReleaseBuffer() takes the length up to the first zero";

    CString a("a");
    EXPECT_EQ(a + "b" + 'c', "abc");
    EXPECT_EQ("z" + a, "za");
    EXPECT_TRUE(a == "a" && "a" == a && a != "b");
    EXPECT_STREQ(static_cast<LPCTSTR>(a), "a");
}

}  // namespace
