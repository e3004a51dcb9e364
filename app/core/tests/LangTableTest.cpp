/*
 * Checks how a language table is parsed, loaded and looked up, and whether the two shipped tables
 * agree with each other. The parser tests feed small byte strings straight to ParseTable and
 * expect a fixed number of slots back, with unused ones empty. The load tests go through
 * CLangTable objects, whose Load, Free and GetLangText calls act on the state left by the previous
 * call. The last group reads the raw resources beside the loaded tables, so a fault in a line's
 * layout is told apart from a wrong text.
 */
#include "core/LangTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "winui/Resources.h"

namespace {

// The length travels with the pointer, so the text needs no terminating zero.
std::vector<std::string> Parse(std::string_view text) {
    return CLangTable::ParseTable(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The printf conversions of a text in order ("%d", "%02d", "%ld", "%s"; a '%' that starts
// no conversion counts as "%").
std::vector<std::string> Conversions(const std::string& text) {
    std::vector<std::string> found;
    std::size_t pos = 0;
    // For "total:%ld, %02d%%" the first '%' is at 6, the 'l' is skipped as a length letter and 'd'
    // closes the conversion, giving "%ld". The next two finds give "%02d" and "%%".
    while ((pos = text.find('%', pos)) != std::string::npos) {
        std::size_t end = pos + 1;
        // Flags, width and precision are skipped as one set of characters. A space belongs to that
        // set, so "% d" is read as one conversion. The search returns npos when nothing else
        // follows, which is why the later tests check for it.
        end = text.find_first_not_of("-+ #0123456789.", end);
        while (end != std::string::npos && end < text.size() &&
               (text[end] == 'l' || text[end] == 'h')) {
            ++end;
        }
        // The cast is needed because isalpha is undefined for negative values, and the bytes of
        // UTF-8 text are negative where char is signed.
        if (end != std::string::npos && end < text.size() &&
            (std::isalpha(static_cast<unsigned char>(text[end])) || text[end] == '%')) {
            ++end;
        } else {
            // No letter closes the conversion, so just the '%' is kept: "Position(%)" yields "%".
            // The scan goes on directly behind it, and characters skipped as flags are looked at
            // again.
            end = pos + 1;
        }
        found.push_back(text.substr(pos, end - pos));
        // The end is at least one past the '%', so the loop always moves forward. For "%%" it lies
        // behind the second sign, which therefore does not start a conversion of its own.
        pos = end;
    }
    return found;
}

struct ParseCase {
    const char* name;
    std::string_view file;
    // Expected texts from slot 0 on; every slot after the listed ones must be empty, so a surplus
    // entry fails the case too.
    std::vector<std::string> first_entries;
};

TEST(LangTable, ParsesLinesEscapesAndByteOrderMark) {
    using namespace std::string_view_literals;
    // Lines are split before escapes are turned into characters, so a line holding just an escaped
    // line end is still an entry. In the double backslash case the first backslash stays and the
    // second joins the n into a line feed. After a byte-order mark each bad byte becomes one
    // replacement character, so the cut sequence of two bytes gives two. Some literals are broken
    // after a hex escape because a following letter such as b or f would be read as part of the
    // number.
    const std::vector<ParseCase> cases = {
        {"crlf lines", "alpha\r\nbeta\r\ngamma\r\n"sv, {"alpha", "beta", "gamma"}},
        {"blank lines take no index",
         "alpha\r\n\r\nbeta\r\n\r\n\r\ngamma\r\n\r\n"sv,
         {"alpha", "beta", "gamma"}},
        {"blank lines before the first entry",
         "\r\n\n\r\nalpha\r\nbeta\r\n"sv,
         {"alpha", "beta", ""}},
        {"bare lf and crlf mixed", "alpha\nbeta\r\ngamma\n"sv, {"alpha", "beta", "gamma"}},
        {"lone cr inside a line is dropped", "al\rpha\r\nbeta\r\n"sv, {"alpha", "beta"}},
        {"backslash r n makes two lines", "one\\r\\ntwo\r\nnext\r\n"sv, {"one\r\ntwo", "next"}},
        {"backslash before another letter stays",
         "C:\\temp\\x\r\nend\\\r\n"sv,
         {"C:\\temp\\x", "end\\"}},
        {"double backslash then n", "a\\\\nb\r\n"sv, {"a\\\nb"}},
        {"escape only line is an entry", "\\r\\n\r\nnext\r\n"sv, {"\r\n", "next"}},
        {"byte-order mark is skipped",
         "\xEF\xBB\xBF"
         "first\r\nsecond\r\n"sv,
         {"first", "second"}},
        {"no byte-order mark", "first\r\nsecond\r\n"sv, {"first", "second"}},
        {"utf-8 text after the mark",
         "\xEF\xBB\xBF\xE4\xB8\xAD\xE6\x96\x87\r\n"sv,
         {"\xE4\xB8\xAD\xE6\x96\x87"}},
        {"malformed utf-8 after the mark is replaced",
         "\xEF\xBB\xBF"
         "bad\xFF"
         "byte\r\n\xE4\xB8\r\n"sv,
         {"bad\xEF\xBF\xBD"
          "byte",
          "\xEF\xBF\xBD\xEF\xBF\xBD"}},
        {"without the mark bytes are taken as they are",
         "bad\xFF"
         "byte\r\n"sv,
         {"bad\xFF"
          "byte"}},
        {"last line without a line end", "alpha\r\nlast"sv, {"alpha", "last"}},
        {"empty file", ""sv, {"", ""}},
    };
    for (const ParseCase& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        std::vector<std::string> slots = Parse(test_case.file);
        // The size check has to stop the test when it fails, because the loops below index the
        // slots without testing the range.
        ASSERT_EQ(slots.size(), static_cast<std::size_t>(CLangTable::kEntryCount));
        for (std::size_t i = 0; i < test_case.first_entries.size(); ++i) {
            EXPECT_EQ(slots[i], test_case.first_entries[i]) << "entry " << i;
        }
        for (std::size_t i = test_case.first_entries.size(); i < slots.size(); ++i) {
            ASSERT_EQ(slots[i], "") << "entry " << i;
        }
    }
}

TEST(LangTable, NullBufferGivesEmptySlots) {
    // The length of 10 is deliberately not zero: the null pointer alone must decide that nothing
    // is read.
    std::vector<std::string> slots = CLangTable::ParseTable(nullptr, 10);
    ASSERT_EQ(slots.size(), static_cast<std::size_t>(CLangTable::kEntryCount));
    EXPECT_TRUE(std::all_of(slots.begin(), slots.end(), [](auto& s) { return s.empty(); }));
}

TEST(LangTable, StopsAfterTheLastSlot) {
    std::string file = "\xEF\xBB\xBF";
    // Writes 40 lines more than there are slots, after a byte-order mark.
    for (int i = 0; i < CLangTable::kEntryCount + 40; ++i) {
        file += "line" + std::to_string(i) + "\r\n";
    }
    std::vector<std::string> slots = Parse(file);
    ASSERT_EQ(slots.size(), static_cast<std::size_t>(CLangTable::kEntryCount));
    EXPECT_EQ(slots.front(), "line0");
    // The surplus lines are dropped: the vector does not grow and the last slot keeps its own line
    // rather than a later one.
    EXPECT_EQ(slots.back(), "line" + std::to_string(CLangTable::kEntryCount - 1));
}

TEST(LangTable, EmptyBeforeLoadAndAfterFree) {
    CLangTable table;
    // Before the first Load the id is 0 and lookups already work, returning empty text.
    EXPECT_EQ(table.GetLangId(), 0);
    EXPECT_EQ(table.GetLangText(0), "");
    EXPECT_EQ(table.GetLangText(CLangTable::kEntryCount - 1), "");

    ASSERT_TRUE(table.Load(CLangTable::kEnglishLanguageId));
    EXPECT_EQ(table.GetLangText(0), "Synchronization failed!");
    table.Free();
    EXPECT_EQ(table.GetLangText(0), "");
    // Free empties the texts but leaves the language id, so the id alone does not tell whether a
    // table is loaded.
    EXPECT_EQ(table.GetLangId(), CLangTable::kEnglishLanguageId);

    // Free can run again; Load after Free fills the table again.
    table.Free();
    ASSERT_TRUE(table.Load(CLangTable::kEnglishLanguageId));
    EXPECT_EQ(table.GetLangText(1164), "Domain Existed!");
}

TEST(LangTable, IndexOutsideTheTableIsEmpty) {
    CLangTable table;
    ASSERT_TRUE(table.Load(CLangTable::kEnglishLanguageId));
    // Valid indexes run from 0 to kEntryCount - 1, so -1 and kEntryCount are the nearest ones
    // outside on either side.
    for (int index : {-1, -1000, CLangTable::kEntryCount, CLangTable::kEntryCount + 1}) {
        EXPECT_EQ(table.GetLangText(index), "") << index;
    }
}

TEST(LangTable, EnglishEntriesAsShipped) {
    CLangTable table;
    ASSERT_TRUE(table.Load(CLangTable::kEnglishLanguageId));
    EXPECT_EQ(table.GetLangId(), CLangTable::kEnglishLanguageId);
    // Entries are found by position, so a line added or removed in the resource shifts all later
    // texts and shows up in these samples, which reach from the start of the table to near its
    // end. Trailing spaces count, as in entry 2, and the line break in entry 727 is an escape
    // already turned into CR LF.
    EXPECT_EQ(table.GetLangText(0), "Synchronization failed!");
    EXPECT_EQ(table.GetLangText(2), "Other Alarm ");
    EXPECT_EQ(table.GetLangText(490), "English");
    // This entry is not ASCII even in the English table, so the English resource has to be read as
    // UTF-8 too.
    EXPECT_EQ(table.GetLangText(491), "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(table.GetLangText(727),
              "If you change the video starand, the device need to reboot.\r\nAre you sure?");
    EXPECT_EQ(table.GetLangText(819), "total:%ld");
    EXPECT_EQ(table.GetLangText(874), "Tamok Video Surveillance Client");
    EXPECT_EQ(table.GetLangText(951), "Version 1.0.0");
    EXPECT_EQ(table.GetLangText(1164), "Domain Existed!");
}

TEST(LangTable, ChineseIdLoadsTheChineseTableAndOtherIdsTheEnglish) {
    CLangTable table;
    ASSERT_TRUE(table.Load(CLangTable::kChineseLanguageId));
    EXPECT_EQ(table.GetLangId(), CLangTable::kChineseLanguageId);
    EXPECT_EQ(table.GetLangText(0), "\xE5\x90\x8C\xE6\xAD\xA5\xE5\xA4\xB1\xE8\xB4\xA5\xEF\xBC\x81");
    EXPECT_EQ(table.GetLangText(490), "English");  // language names stay

    for (std::uint16_t id : {std::uint16_t{1033}, std::uint16_t{0}, std::uint16_t{1028}}) {
        ASSERT_TRUE(table.Load(id));
        // The id reported is the one that was asked for, even when it has no table of its own and
        // the English texts were loaded in its place.
        EXPECT_EQ(table.GetLangId(), id);
        EXPECT_EQ(table.GetLangText(0), "Synchronization failed!") << id;
    }
}

TEST(LangTable, ReloadLeavesOnlyTheSecondLanguage) {
    CLangTable table;
    ASSERT_TRUE(table.Load(CLangTable::kEnglishLanguageId));
    ASSERT_TRUE(table.Load(CLangTable::kChineseLanguageId));
    // The reference table has never held English, so comparing every slot finds any English text
    // that survived the second Load.
    CLangTable chinese_only;
    ASSERT_TRUE(chinese_only.Load(CLangTable::kChineseLanguageId));
    for (int i = 0; i < CLangTable::kEntryCount; ++i) {
        ASSERT_EQ(table.GetLangText(i), chinese_only.GetLangText(i)) << i;
    }
    ASSERT_TRUE(table.Load(CLangTable::kEnglishLanguageId));
    EXPECT_EQ(table.GetLangText(0), "Synchronization failed!");
    EXPECT_EQ(table.GetLangText(1164), "Domain Existed!");
}

TEST(LangTable, ProcessTableIsOneInstance) {
    EXPECT_EQ(&GetLangTable(), &GetLangTable());
}

// The raw lines of a shipped table, split at CR LF, after its byte-order mark.
std::vector<std::string> RawLines(unsigned resource_id) {
    // Reads the resource without CLangTable, so the layout is checked before the parser can hide
    // blank lines or stray line ends.
    auto data = winui::FindResourceData("LANG", resource_id);
    if (!data) {
        // ADD_FAILURE is used because the ASSERT macros return without a value and cannot stand in
        // a function that returns one.
        ADD_FAILURE() << "resource " << resource_id << " missing";
        return {};
    }
    std::string_view text(reinterpret_cast<const char*>(data->bytes), data->size);
    EXPECT_TRUE(text.substr(0, 3) == "\xEF\xBB\xBF") << resource_id;
    // Removing more characters than the view holds is undefined, so the count is limited for a
    // resource shorter than the mark.
    text.remove_prefix(std::min<std::size_t>(3, text.size()));
    EXPECT_TRUE(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") << resource_id;
    std::vector<std::string> lines;
    std::size_t start = 0;
    // With CR LF at the very end, the last step puts start exactly at the size and no empty line
    // is added. Without it the rest becomes the last line and start passes the size, which also
    // ends the loop.
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string line(text.substr(start, end - start));
        // ParseTable ends a line at a bare LF and drops a bare CR, so either would make the raw
        // lines and the parsed entries disagree.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos)
            << resource_id << " line " << lines.size() << " has a bare CR or LF";
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

TEST(LangTable, ShippedTablesHaveEveryEntryWithMatchingPlaceholders) {
    std::vector<std::string> english_lines = RawLines(CLangTable::kEnglishResourceId);
    std::vector<std::string> chinese_lines = RawLines(CLangTable::kChineseResourceId);
    // Together with the check for blank text below, the line count proves that raw line i is entry
    // i: a blank line would take no index and leave the last slot empty.
    ASSERT_EQ(english_lines.size(), static_cast<std::size_t>(CLangTable::kEntryCount));
    ASSERT_EQ(chinese_lines.size(), static_cast<std::size_t>(CLangTable::kEntryCount));

    CLangTable english;
    CLangTable chinese;
    ASSERT_TRUE(english.Load(CLangTable::kEnglishLanguageId));
    ASSERT_TRUE(chinese.Load(CLangTable::kChineseLanguageId));
    for (int i = 0; i < CLangTable::kEntryCount; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        std::string english_text = english.GetLangText(i);
        std::string chinese_text = chinese.GetLangText(i);
        ASSERT_NE(english_text.find_first_not_of(" \t\r\n"), std::string::npos);
        ASSERT_NE(chinese_text.find_first_not_of(" \t\r\n"), std::string::npos);
        // A text used as a printf format must take the same arguments in both languages. Order
        // matters as well as number, since "%s %d" and "%d %s" read their arguments differently.
        EXPECT_EQ(Conversions(english_text), Conversions(chinese_text)) << chinese_text;
        // Line breaks are compared by count alone, so a translation may break at another word but
        // must have as many lines.
        EXPECT_EQ(std::count(english_text.begin(), english_text.end(), '\r'),
                  std::count(chinese_text.begin(), chinese_text.end(), '\r'));
        EXPECT_EQ(std::count(english_text.begin(), english_text.end(), '\n'),
                  std::count(chinese_text.begin(), chinese_text.end(), '\n'));
        // Well-formed UTF-8 throughout: the loader replaced nothing.
        EXPECT_EQ(chinese_text.find("\xEF\xBF\xBD"), std::string::npos);
        EXPECT_EQ(english_text.find("\xEF\xBF\xBD"), std::string::npos);
    }
}

TEST(LangTable, ConversionsHelperReadsPrintfSpecifiers) {
    // The comparison of the shipped tables rests on this helper, so its reading of length letters,
    // padding, a doubled sign and a lone sign is fixed here.
    EXPECT_EQ(Conversions("%d hour %d minute"), (std::vector<std::string>{"%d", "%d"}));
    EXPECT_EQ(Conversions("total:%ld, %02d%%"), (std::vector<std::string>{"%ld", "%02d", "%%"}));
    EXPECT_EQ(Conversions("Position(%)"), (std::vector<std::string>{"%"}));
    EXPECT_EQ(Conversions("%s[%s]"), (std::vector<std::string>{"%s", "%s"}));
}

}  // namespace
