#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "winui/WinDef.h"

class CWnd;

// The UI string table: every text the program shows, by index, in the language picked at
// login. The two tables are compiled in as resources "LANG" 310 (Chinese) and 311
// (English), UTF-8 text files with one entry per non-empty line.
class CLangTable {
public:
    static constexpr int kEntryCount = 1165;
    static constexpr std::uint16_t kChineseLanguageId = 2052;
    static constexpr std::uint16_t kEnglishLanguageId = 1033;
    static constexpr unsigned kChineseResourceId = 310;
    static constexpr unsigned kEnglishResourceId = 311;

    // Replaces any loaded table with the one for `languageId` (2052 Chinese, anything
    // else English). False when the resource is missing; the table then holds
    // kEntryCount empty texts.
    bool Load(std::uint16_t languageId);

    // A copy of entry `index`; empty while no table is loaded or for an index outside
    // 0 .. kEntryCount - 1.
    std::string GetLangText(int index) const;

    // The language id of the last Load; 0 before any.
    std::uint16_t GetLangId() const;

    // Drops the loaded texts; the object stays, with no table loaded.
    void Free();

    // The kEntryCount entries of a table file's bytes: an optional UTF-8 byte-order
    // mark, then one entry per non-empty line (LF ends a line, CR is skipped, the
    // two-character sequences backslash-r and backslash-n become CR and LF). Lines past
    // the last slot are ignored; slots without a line stay empty.
    static std::vector<std::string> ParseTable(const unsigned char* bytes, std::size_t size);

private:
    mutable std::mutex slots_lock_;   // guards slots_ and language_id_
    std::vector<std::string> slots_;  // empty while no table is loaded
    std::uint16_t language_id_ = 0;
};

// The process's string table, created empty on first use and kept until the process ends.
CLangTable& GetLangTable();

// Entry `index` of the process's string table: GetLangTable().GetLangText(index).
std::string Text(int index);

// Sets the text of the dialog's child control `controlId` to entry `index` of the string
// table; does nothing when the dialog has no such control. Any thread (window calls run on
// the GUI thread).
void SetDlgItemLangText(HWND dialog, int controlId, int index);
void SetDlgItemLangText(CWnd* dialog, int controlId, int index);
