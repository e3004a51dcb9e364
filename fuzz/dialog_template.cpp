// Dialog template text (resource files).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "winui/DialogTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto parsed = winui::ParseDialogTemplate(
        std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!parsed && error.empty()) {
        __builtin_trap();  // every refusal says why
    }
    return 0;
}
