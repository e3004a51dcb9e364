// Runs a fuzz target without libFuzzer: every file named on the command line is one input.
// "--seeds <folder>" first writes the target's seed corpus there (its own writers' output),
// then runs every seed and every cut and flipped copy of it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// The target's seeds, made by the program's own writers.
std::vector<std::vector<std::uint8_t>> FuzzSeeds();

namespace {

void RunWithVariants(const std::vector<std::uint8_t>& input) {
    LLVMFuzzerTestOneInput(input.data(), input.size());
    for (std::size_t size = 0; size < input.size(); ++size) {
        LLVMFuzzerTestOneInput(input.data(), size);
    }
    std::vector<std::uint8_t> flipped = input;
    for (std::size_t i = 0; i < flipped.size(); ++i) {
        for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x80}}) {
            const std::uint8_t kept = flipped[i];
            flipped[i] = value;
            LLVMFuzzerTestOneInput(flipped.data(), flipped.size());
            flipped[i] = kept;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    if (argc >= 3 && std::string(argv[1]) == "--seeds") {
        const std::filesystem::path folder = argv[2];
        std::filesystem::create_directories(folder);
        int number = 0;
        for (const std::vector<std::uint8_t>& seed : FuzzSeeds()) {
            std::ofstream out(folder / ("seed-" + std::to_string(number++)), std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.data()),
                      static_cast<std::streamsize>(seed.size()));
            RunWithVariants(seed);
        }
        first = 3;
    }
    for (int i = first; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<std::uint8_t> input(std::istreambuf_iterator<char>(in), {});
        RunWithVariants(input);
    }
    std::printf("ran %d inputs and their variants\n", argc - first);
    return 0;
}
