#pragma once

// GetVersionExW: the running system's family and version. On Linux the system is read from
// os-release (ID and VERSION_ID): the platform is VER_PLATFORM_LINUX, the version's numbers
// come from VERSION_ID ("12" is 12.0, "22.04" is 22.4) and szCSDVersion holds the ID
// ("debian"). A setting makes the probe report a version given in its place (tests).

#include "winui/WinDef.h"

#include <optional>
#include <string>
#include <string_view>

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr DWORD VER_PLATFORM_LINUX = 0x100;

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];  // UTF-8 here; on Linux the distribution's ID
};
using LPOSVERSIONINFOW = OSVERSIONINFOW*;

// FALSE when the size field is not that of the record.
BOOL GetVersionExW(LPOSVERSIONINFOW info);

namespace winui {

struct OsRelease {
    std::string id;         // ID, lower case as the file has it; "" when absent
    std::string versionId;  // VERSION_ID; "" when absent
};
// The ID and VERSION_ID of os-release text: KEY=value lines, values bare or in single or double
// quotes (backslash escapes inside double quotes); comments, blank and malformed lines skipped.
OsRelease ParseOsRelease(std::string_view text);

// The version record of a system: Linux with the os-release values.
OSVERSIONINFOW LinuxVersion(const OsRelease& release);

// Settings of the probe: the os-release files read (empty: /etc/os-release, then
// /usr/lib/os-release), and a version reported in place of the running system's.
void SetOsReleasePath(std::string path);
void SetReportedVersion(std::optional<OSVERSIONINFOW> version);

}  // namespace winui

// SetThreadUILanguage: the language of the texts the toolkit's own windows show (the file and
// folder pickers' labels and buttons): Chinese (2052) loads the toolkit's Chinese texts, any
// other language its English ones. Returns the language set.
WORD SetThreadUILanguage(WORD languageId);
