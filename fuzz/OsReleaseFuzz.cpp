// os-release text as the version probe reads it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "winui/SysInfo.h"

namespace {

// Parses the input as os-release text, derives the version structure from it and traps if
// szCSDVersion holds no zero byte. The parsed id and versionId then go through Quoted into a fresh
// two-line text, which must parse to the same values. Bytes only turns the seed literals into
// input buffers.
std::string Quoted(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        // Unescaped, a quote inside the value would read as the closing one and a backslash as the
        // start of an escape; a"b becomes "a\"b".
        if (c == '"' || c == '\\') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out + "\"";
}

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const winui::OsRelease release = winui::ParseOsRelease(text);
    const OSVERSIONINFOW info = winui::LinuxVersion(release);
    if (std::memchr(info.szCSDVersion, '\0', sizeof(info.szCSDVersion)) == nullptr) {
        __builtin_trap();
    }
    // What was read, written back quoted, reads again the same.
    if (release.id.find_first_of("\r\n") == std::string::npos &&
        release.versionId.find_first_of("\r\n") == std::string::npos) {
        // The rebuilt text gives each key one line, so a value holding a line break cannot be
        // written this way and is left out by the condition above.
        const std::string again =
            "ID=" + Quoted(release.id) + "\nVERSION_ID=" + Quoted(release.versionId) + "\n";
        const winui::OsRelease reread = winui::ParseOsRelease(again);
        if (reread.id != release.id || reread.versionId != release.versionId) {
            __builtin_trap();
        }
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> FuzzSeeds() {
    // Beyond ordinary files, the seeds hold single quotes, an escaped quote, a comment, a blank
    // line, an unterminated quote, an empty key and a key without a value.
    return {
        Bytes("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
              "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\nVERSION_CODENAME=bookworm\n"
              "ID=debian\nHOME_URL=\"https://www.debian.org/\"\n"),
        Bytes("NAME='Ubuntu'\nID=ubuntu\nID_LIKE=debian\nVERSION_ID='22.04'\n"),
        Bytes("# comment\nID=\"a\\\"b\"\n\nVERSION_ID=1.2.3\n"),
        Bytes("ID=\"unterminated\nVERSION_ID=12 13\n=x\nID\n"),
    };
}
