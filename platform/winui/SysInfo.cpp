// GetVersionExW over os-release.

#include "SysInfo.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

#include "winui/GuiThread.h"

namespace winui {

namespace {

// Answers version queries from the text of os-release and switches the toolkit's translation on
// the GUI thread. A query first looks, under the lock, for a preset record and copies it out if
// there is one; otherwise it copies the configured path, leaves the lock and reads the file.
// ParseOsRelease reduces the text to two strings and LinuxVersion turns those into the record. No
// result is kept, so a query without a preset reads the file again. The setters change the path
// and the preset under that same lock.
struct ProbeSettings {
    std::mutex lock;  // guards everything below
    std::string osReleasePath;
    std::optional<OSVERSIONINFOW> reported;
};

// Built on first use, which the language makes thread-safe. Callers take the lock before they
// touch the other fields.
ProbeSettings& Settings() {
    static ProbeSettings settings;
    return settings;
}

// The result is a view into the caller's text, so it must not outlive it. Dropping '\r' lets files
// with CRLF line ends parse like the others.
std::string_view Trim(std::string_view text) {
    const char* blanks = " \t\r";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// A shell-like value: bare, '...' or "..." with \\-escapes; nullopt when a quote is not closed.
std::optional<std::string> Unquote(std::string_view value) {
    // An empty value is valid: "ID=" yields "" and replaces an ID read earlier.
    if (value.empty()) {
        return std::string();
    }
    const char quote = value.front();
    if (quote != '"' && quote != '\'') {
        // A bare value with a blank or quote inside is refused whole, so VERSION_ID=12 followed by
        // a trailing note gives nothing rather than "12".
        if (value.find_first_of(" \t\"'") != std::string_view::npos) {
            return std::nullopt;
        }
        return std::string(value);
    }
    std::string out;
    for (size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        if (c == quote) {
            if (i + 1 != value.size()) {
                return std::nullopt;  // something after the closing quote
            }
            return out;
        }
        // The escaped character is taken as it is, so \" does not end the value. Inside single
        // quotes a backslash is an ordinary character.
        if (c == '\\' && quote == '"' && i + 1 < value.size()) {
            out.push_back(value[++i]);
            continue;
        }
        out.push_back(c);
    }
    return std::nullopt;
}

// Reads leading digits and stops at the first other character: "22.04" gives 22, "04" gives 4, and
// text without leading digits gives 0.
DWORD Number(std::string_view text) {
    DWORD value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        // The cap keeps the next step within 32 bits: 16777215 * 10 + 9 still fits a DWORD, so a
        // long run of digits cannot wrap around.
        value = std::min<DWORD>(value * 10 + static_cast<DWORD>(c - '0'), 0xFFFFFF);
    }
    return value;
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string bytes = text.str();
    if (bytes.size() > 64 * 1024) {
        bytes.resize(64 * 1024);  // os-release is a few hundred bytes
    }
    return bytes;
}

}  // namespace

OsRelease ParseOsRelease(std::string_view text) {
    OsRelease release;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        // The text moves on before any continue below, so each pass consumes a line and the loop
        // ends. A last line without a line break leaves an empty view.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = line.substr(0, equals);
        if (key != "ID" && key != "VERSION_ID") {
            continue;
        }
        std::optional<std::string> value = Unquote(line.substr(equals + 1));
        // A malformed value leaves an earlier one in place; among well-formed duplicates the last
        // wins.
        if (!value) {
            continue;
        }
        (key == "ID" ? release.id : release.versionId) = *value;
    }
    return release;
}

OSVERSIONINFOW LinuxVersion(const OsRelease& release) {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwPlatformId = VER_PLATFORM_LINUX;
    std::string_view version = release.versionId;
    info.dwMajorVersion = Number(version);
    const size_t dot = version.find('.');
    // For "22.04.1" the rest is "04.1", which stops at the second dot and gives 4. Without a dot
    // the minor version keeps its zero.
    if (dot != std::string_view::npos) {
        info.dwMinorVersion = Number(version.substr(dot + 1));
    }
    // An ID longer than 127 bytes is cut to leave room for the terminator.
    const size_t count = std::min(release.id.size(), sizeof(info.szCSDVersion) - 1);
    std::memcpy(info.szCSDVersion, release.id.data(), count);
    info.szCSDVersion[count] = '\0';
    return info;
}

void SetOsReleasePath(std::string path) {
    std::lock_guard guard(Settings().lock);
    Settings().osReleasePath = std::move(path);
}

// Passing nullopt drops the preset, and queries read os-release again.
void SetReportedVersion(std::optional<OSVERSIONINFOW> version) {
    std::lock_guard guard(Settings().lock);
    Settings().reported = version;
}

}  // namespace winui

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
    // The caller must fill in the size before the call; on failure the record is left untouched.
    if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
        return FALSE;
    }
    std::string path;
    {
        std::lock_guard guard(winui::Settings().lock);
        if (winui::Settings().reported) {
            *info = *winui::Settings().reported;
            // The preset may come with another size value; setting it here lets the caller pass
            // the same record in again.
            info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
            return TRUE;
        }
        // Copied so that the file is read without holding the lock.
        path = winui::Settings().osReleasePath;
    }
    std::optional<std::string> text;
    // A configured path is used alone: if it cannot be read, the two standard files are not tried.
    if (!path.empty()) {
        text = winui::ReadFile(path);
    } else {
        text = winui::ReadFile("/etc/os-release");
        if (!text) {
            text = winui::ReadFile("/usr/lib/os-release");
        }
    }
    // Without os-release the system is still Linux, of no known distribution.
    *info = winui::LinuxVersion(text ? winui::ParseOsRelease(*text) : winui::OsRelease{});
    return TRUE;
}

WORD SetThreadUILanguage(WORD languageId) {
    winui::RunOnGuiThread([languageId] {
        // One translator at a time, replaced with the language; held for the process.
        static QTranslator* toolkit = nullptr;
        // The previous translator goes first, so repeated calls with 2052 do not stack several,
        // and any other language falls back to the toolkit's built-in texts.
        if (toolkit != nullptr) {
            QCoreApplication::removeTranslator(toolkit);
            delete toolkit;
            toolkit = nullptr;
        }
        if (languageId != 2052) {
            return;
        }
        auto* chinese = new QTranslator();
        if (chinese->load(QStringLiteral("qt_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
            QCoreApplication::installTranslator(chinese)) {
            toolkit = chinese;
        } else {
            delete chinese;  // the toolkit's texts stay English
        }
    });
    // The requested language is returned even when no translation could be loaded.
    return languageId;
}
