/*
 * Serves the program's texts by index, parsed from a language resource into a vector of strings
 * that one mutex guards. Load first puts blank entries in place, then finds and parses the
 * resource without the lock, and at last moves the finished vector in. A reader on another thread
 * therefore gets a blank text or a whole one, but no half-parsed entry. The dialog helpers at the
 * end pass such texts on to child controls.
 */
#include "core/LangTable.h"

#include <utility>

#include "core/CodePage.h"
#include "core/CoreMessageBox.h"
#include "winui/Resources.h"
#include "winui/SysInfo.h"
#include "winui/User32.h"
#include "winui/Wnd.h"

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
        // The escape needs a second byte, so a backslash that ends the data or stands before
        // another letter is kept as it is. An escape also makes its line non-empty: a line holding
        // just backslash-n fills a slot with one LF.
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
            // Converted only at the line's end, because bytes are appended singly and a multi-byte
            // character is incomplete until then.
            if (is_utf8) {
                slots[slot] = ValidUtf8Copy(slots[slot]);
            }
            ++slot;
            continue;
        }
        slots[slot] += static_cast<char>(byte);
    }
    // A last line without a line end gets the same conversion as the others.
    if (is_utf8 && slot < slots.size() && !slots[slot].empty()) {
        slots[slot] = ValidUtf8Copy(slots[slot]);
    }
    return slots;
}

bool CLangTable::Load(std::uint16_t languageId) {
    {
        std::lock_guard guard(slots_lock_);
        // Blanked before the lookup, so a failed load does not leave the previous language's texts
        // behind.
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
    {
        std::lock_guard guard(slots_lock_);
        slots_ = std::move(slots);
    }
    // The file and folder pickers are the toolkit's windows: they speak the same language.
    SetThreadUILanguage(languageId);
    return true;
}

std::string CLangTable::GetLangText(int index) const {
    std::lock_guard guard(slots_lock_);
    // Testing against the current size also covers the state after Free, when every index is out
    // of range.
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

std::string Text(int index) {
    return GetLangTable().GetLangText(index);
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
    // A null dialog becomes a null handle, which the other overload ignores.
    SetDlgItemLangText(dialog != nullptr ? dialog->GetSafeHwnd() : nullptr, controlId, index);
}
