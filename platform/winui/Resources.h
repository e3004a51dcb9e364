#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace winui {

// A resource compiled into the program: its bytes stay valid until the process ends.
struct ResourceData {
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
};

// Finds the resource of the given type ("LANG", "BITMAP", ...) and numeric id.
std::optional<ResourceData> FindResourceData(std::string_view type, unsigned id);

}  // namespace winui
