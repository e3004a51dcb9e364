/*
 * Creates a directory under /tmp, points the program folder at it while the object lives, and
 * deletes the tree afterwards. Tests load the registry file as a byte vector, check or patch
 * little-endian numbers and texts at chosen offsets, and write it back. The number and text
 * helpers index through at(), so an offset past the end throws instead of reading stray memory.
 */
#pragma once

// A temporary program folder for registry tests, and byte helpers for the file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Utilities.h"

class RegistryTestFolder {
public:
    RegistryTestFolder() {
        // mkdtemp replaces the X characters in place and returns this same array, so it must be
        // writable and its text is copied into folder_ before the constructor ends.
        char pattern[] = "/tmp/registry-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        folder_ = made ? made : "/tmp";
        // The override gets a trailing slash while folder_ stays without one, because ConfigFile
        // adds its own.
        SetProgramFolderOverride(folder_ + "/");
    }
    ~RegistryTestFolder() {
        SetProgramFolderOverride("");
        // With an error_code, remove_all reports failure without throwing, which would end the
        // program from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    RegistryTestFolder(const RegistryTestFolder&) = delete;
    RegistryTestFolder& operator=(const RegistryTestFolder&) = delete;

    const std::string& Folder() const { return folder_; }
    std::string ConfigFile(const std::string& name) const { return folder_ + "/config/" + name; }
    std::string RegistryFile() const { return ConfigFile("rgn_dev.bin"); }

private:
    std::string folder_;
};

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector, so a later at() throws.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The lowest byte comes first: 78 56 34 12 gives 0x12345678. Shifting as unsigned keeps a high top
// byte out of the sign bit until the final cast.
inline std::int32_t GetI32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes.at(offset)) |
                                     static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8 |
                                     static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16 |
                                     static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24);
}

inline std::uint16_t GetU16(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

inline void PutI32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value) {
    auto raw = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        bytes.at(offset + i) = static_cast<std::uint8_t>(raw >> (8 * i));
    }
}

inline void PutU16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

// The text stored at `offset` (up to its terminator or 64 bytes).
inline std::string GetText(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::string text;
    for (std::size_t i = 0; i < 64 && bytes.at(offset + i) != 0; ++i) {
        text.push_back(static_cast<char>(bytes[offset + i]));
    }
    return text;
}

// True when the 64-byte field holds `text` followed only by zero bytes.
inline bool TextFieldIs(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                        const std::string& text) {
    if (GetText(bytes, offset) != text) {
        return false;
    }
    // Starts at the terminator, so leftovers of a longer earlier text count as a mismatch even
    // though GetText stops before them.
    for (std::size_t i = text.size(); i < 64; ++i) {
        if (bytes.at(offset + i) != 0) {
            return false;
        }
    }
    return true;
}

// Keeps the permission, set-id and sticky bits. A failed stat also gives 0.
inline unsigned FileMode(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Offsets of the record sections of a registry file.
inline constexpr std::size_t kHeaderBytes = 28;
inline constexpr std::size_t kChannelBytes = 76;
inline constexpr std::size_t kRegionBytes = 72;
inline constexpr std::size_t kDeviceBytes = 272;
inline constexpr std::size_t kGroupBytes = 16452;
// 28 + 4096 * 76 = 311324.
inline constexpr std::size_t kRegionsOffset = kHeaderBytes + 4096 * kChannelBytes;
