// The UI string table files.
#include <cstddef>
#include <cstdint>

#include "core/LangTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto slots = CLangTable::ParseTable(data, size);
    (void)slots;
    return 0;
}
