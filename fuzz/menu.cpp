// Menu resource text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "winui/Menu.h"

// Parses the input as menu resource text and destroys the menu if one comes back; the error text
// is not checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    HMENU menu = winui::ParseMenuResource(
        std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (menu != nullptr) {
        DestroyMenu(menu);
    }
    return 0;
}
