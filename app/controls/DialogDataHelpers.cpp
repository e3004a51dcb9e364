/*
 * Packs channel grids into nibbles and back, and turns save result codes and out-of-range numbers
 * into message boxes. Reporting a save takes two stages: one function picks the text index and the
 * kind of box, and a Show function displays it, so the choice can be made without opening a
 * window. The range check builds its text from the language table and fails the data exchange once
 * its box is closed. No state is kept here between calls.
 */
#include "controls/DialogDataHelpers.h"

#include "controls/ChannelCheck.h"
#include "controls/WarringDlg.h"
#include "core/LangTable.h"
#include "winui/DataExchange.h"

#include <algorithm>

namespace {

constexpr int kTextUnchanged = 546;  // "Data not changed, don't need to save!"
constexpr int kTextDataError = 547;  // "Data error!"
constexpr int kTextSaved = 548;      // "Save Successfully!"
constexpr int kTextRefused = 549;    // "Save Failed, May be someone else is editing!"
constexpr int kTextWarning = 719;    // "Warning"
constexpr int kTextIntRange = 735;   // "Please input a integer between %d and %d."

}  // namespace

std::size_t PackedChannelBytes(unsigned groups) {
    // More than 32 groups count as 32, so the result never exceeds 16 bytes: 5 groups need 3, 40
    // groups need 16.
    return (std::min(groups, kPackedChannelMaxGroups) + 1) / 2;
}

void PackChannelChecks(const CChannelCheck& grid, std::span<std::uint8_t, kPackedChannelBytes> out,
                       unsigned groups) {
    // Clearing comes first because the loop ORs nibbles into the bytes and may stop before the
    // last one.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    groups = std::min(groups, kPackedChannelMaxGroups);
    for (unsigned g = 0; g < groups; ++g) {
        const auto state = static_cast<std::uint8_t>(grid.GetCheck(g) & 0x0F);
        // State 3 in group 0 and state 1 in group 1 give 0x13 in byte 0.
        out[g / 2] = static_cast<std::uint8_t>(out[g / 2] | (g % 2 == 0 ? state : state << 4));
    }
}

void UnpackChannelChecks(CChannelCheck& grid, std::span<const std::uint8_t> in, unsigned groups) {
    groups = std::min(groups, kPackedChannelMaxGroups);
    for (unsigned g = 0; g < groups; ++g) {
        // Input that is too short clears the remaining groups instead of leaving their old state:
        // with two bytes, group 4 would need byte 2 and gets 0.
        const std::uint8_t byte = g / 2 < in.size() ? in[g / 2] : 0;
        grid.SetCheck(g, static_cast<std::uint8_t>(g % 2 == 0 ? byte & 0x0F : byte >> 4));
    }
}

std::optional<SaveResultMessage> SaveResultMessageOf(int code) {
    switch (code) {
        case kSaveUnchanged:
            return SaveResultMessage{kTextUnchanged, true};
        case kSaveDataError:
            return SaveResultMessage{kTextDataError, true};
        case kSaveRefused:
            return SaveResultMessage{kTextRefused, true};
        case kSaveDone:
            return SaveResultMessage{kTextSaved, true};
        default:
            return std::nullopt;
    }
}

SaveResultMessage SaveResultsMessageOf(std::initializer_list<int> codes) {
    bool saved = false;
    for (int code : codes) {
        if (code == kSaveResultsEnd) {
            break;
        }
        if (code == kSaveDataError) {
            // The first failure in list order decides, even after a successful save: {3, 1, 2}
            // reports the data error and never reaches the refusal.
            return SaveResultMessage{kTextDataError, true};
        }
        if (code == kSaveRefused) {
            return SaveResultMessage{kTextRefused, true};
        }
        saved = saved || code == kSaveDone;
    }
    // An empty list, or one that starts with the end code, also reports that nothing changed.
    return SaveResultMessage{saved ? kTextSaved : kTextUnchanged, false};
}

INT_PTR ShowSaveResult(int code) {
    const std::optional<SaveResultMessage> message = SaveResultMessageOf(code);
    return message ? ShowWarningMsg(message->textIndex, FALSE) : 0;
}

INT_PTR ShowSaveResults(std::initializer_list<int> codes) {
    const SaveResultMessage message = SaveResultsMessageOf(codes);
    return message.warning ? ShowWarningMsg(message.textIndex, FALSE)
                           : ShowPromptMsg(message.textIndex);
}

// The table's text is put together here rather than used as a format, so that no text of
// the table can make the formatting read arguments it was not given.
std::string IntRangeText(int minimum, int maximum) {
    const std::string format = GetLangTable().GetLangText(kTextIntRange);
    const int bounds[] = {minimum, maximum};
    std::string text;
    std::size_t used = 0;
    std::size_t at = 0;
    while (at < format.size()) {
        // Just the first two "%d" are replaced; a further one is copied as plain text. At the last
        // character the comparison sees one character, so it cannot match or read past the end.
        if (used < 2 && format.compare(at, 2, "%d") == 0) {
            text += std::to_string(bounds[used++]);
            at += 2;
        } else {
            text += format[at++];
        }
    }
    return text;
}

void ValidateIntRange(CDataExchange* pDX, int value, int minimum, int maximum) {
    if (pDX == nullptr || !pDX->m_bSaveAndValidate || (minimum <= value && value <= maximum)) {
        return;
    }
    CWarringDlg box(GetLangTable().GetLangText(kTextWarning).c_str(),
                    IntRangeText(minimum, maximum).c_str(), FALSE, pDX->m_pDlgWnd);
    box.DoModal();
    pDX->Fail();
}
