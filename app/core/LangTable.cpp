#include "core/LangTable.h"

#include <utility>

#include "core/CoreMessageBox.h"
#include "winui/Resources.h"
#include "winui/User32.h"
#include "winui/Wnd.h"

namespace {

// Length of the well-formed UTF-8 sequence at `text[pos]`, or 0 when it is not one
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t Utf8SequenceLength(const std::string& text, std::size_t pos) {
    auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte_at(pos);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (pos + length > text.size()) {
        return 0;
    }
    if (byte_at(pos + 1) < low || byte_at(pos + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte_at(pos + i) < 0x80 || byte_at(pos + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// The step from UTF-8 to the ANSI code page, which is UTF-8 in this build: a copy in
// which every malformed byte becomes U+FFFD, as the system conversion does.
std::string Utf8ToAnsiText(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t length = Utf8SequenceLength(text, pos);
        if (length == 0) {
            result += "\xEF\xBF\xBD";
            ++pos;
        } else {
            result.append(text, pos, length);
            pos += length;
        }
    }
    return result;
}

}  // namespace

std::vector<std::string> CLangTable::ParseTable(const unsigned char* bytes, std::size_t size) {
    std::vector<std::string> slots(kEntryCount);
    if (bytes == nullptr) {
        return slots;
    }
    std::size_t pos = 0;
    bool is_utf8 = false;
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        pos = 3;
        is_utf8 = true;
    }
    std::size_t slot = 0;
    while (pos < size && slot < slots.size()) {
        unsigned char byte = bytes[pos];
        if (byte == '\\' && pos + 1 < size && (bytes[pos + 1] == 'r' || bytes[pos + 1] == 'n')) {
            slots[slot] += bytes[pos + 1] == 'r' ? '\r' : '\n';
            pos += 2;
            continue;
        }
        ++pos;
        if (byte == '\r') {
            continue;
        }
        if (byte == '\n') {
            if (slots[slot].empty()) {
                continue;  // blank lines take no index
            }
            if (is_utf8) {
                slots[slot] = Utf8ToAnsiText(slots[slot]);
            }
            ++slot;
            continue;
        }
        slots[slot] += static_cast<char>(byte);
    }
    // A last line without a line end gets the same conversion as the others.
    if (is_utf8 && slot < slots.size() && !slots[slot].empty()) {
        slots[slot] = Utf8ToAnsiText(slots[slot]);
    }
    return slots;
}

bool CLangTable::Load(std::uint16_t languageId) {
    {
        std::lock_guard guard(slots_lock_);
        slots_.assign(kEntryCount, std::string());
        language_id_ = languageId;
    }
    unsigned resource_id =
        languageId == kChineseLanguageId ? kChineseResourceId : kEnglishResourceId;
    auto resource = winui::FindResourceData("LANG", resource_id);
    if (!resource) {
        ShowCoreMessageBox("Can not open file!", "Error");
        return false;
    }
    std::vector<std::string> slots = ParseTable(resource->bytes, resource->size);
    std::lock_guard guard(slots_lock_);
    slots_ = std::move(slots);
    return true;
}

std::string CLangTable::GetLangText(int index) const {
    std::lock_guard guard(slots_lock_);
    if (index < 0 || static_cast<std::size_t>(index) >= slots_.size()) {
        return std::string();
    }
    return slots_[static_cast<std::size_t>(index)];
}

std::uint16_t CLangTable::GetLangId() const {
    std::lock_guard guard(slots_lock_);
    return language_id_;
}

void CLangTable::Free() {
    std::lock_guard guard(slots_lock_);
    slots_.clear();
    slots_.shrink_to_fit();
}

CLangTable& GetLangTable() {
    // Never destroyed: threads that format texts may still run while the process exits.
    static CLangTable* const table = new CLangTable();
    return *table;
}

void SetDlgItemLangText(HWND dialog, int controlId, int index) {
    if (dialog == nullptr) {
        return;
    }
    const HWND control = ::GetDlgItem(dialog, controlId);
    if (control == nullptr) {
        return;
    }
    ::SetWindowText(control, GetLangTable().GetLangText(index).c_str());
}

void SetDlgItemLangText(CWnd* dialog, int controlId, int index) {
    SetDlgItemLangText(dialog != nullptr ? dialog->GetSafeHwnd() : nullptr, controlId, index);
}
