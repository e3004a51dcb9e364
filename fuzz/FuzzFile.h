#pragma once

// A file of this process that a fuzz input is written to, for parsers that read files.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

class FuzzFolder {
public:
    FuzzFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tamok-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

    // Writes `size` bytes to `name` in the folder (creating its parent); its full path.
    std::string Write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        const std::filesystem::path file = path_ / name;
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (out != nullptr) {
            if (size > 0) {
                std::fwrite(data, 1, size, out);
            }
            std::fclose(out);
        }
        return file.string();
    }

private:
    std::filesystem::path path_;
};
