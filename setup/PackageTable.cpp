/*
 * Picks a label and a package by a linear search through a fixed table. ChoosePackage returns the
 * first row whose platform, major and minor version agree and, where the row names a distribution,
 * whose distribution agrees too; a system without a row gets its platform's default.
 */
#include "PackageTable.h"

#include <cstring>
#include <string_view>

namespace setup {

namespace {

struct Row {
    bool onLinux;
    DWORD major;
    DWORD minor;
    const char* distribution;  // Linux rows: the os-release ID
    const char* label;
    const char* package;
};

constexpr const char* kWindows7 = "/Win7/Tamoksetup.msi";
constexpr const char* kDebian = "/Debian12/Tamoksetup.deb";

// Rows without a package name the system only: there is nothing to install on it.
constexpr Row kRows[] = {
    {false, 5, 1, nullptr, "Windows Xp", "/WinXp/Tamoksetup.msi"},
    {false, 6, 1, nullptr, "Windows 7", kWindows7},
    {false, 6, 2, nullptr, "Windows 8", "/Win8/Tamoksetup.msi"},
    {false, 5, 0, nullptr, "windows 2000", ""},
    {false, 5, 2, nullptr, "windows 2003", ""},
    {false, 6, 0, nullptr, "windows Vista", ""},
    {false, 4, 0, nullptr, "windows 95", ""},
    {false, 4, 10, nullptr, "windows 98", ""},
    {true, 12, 0, "debian", "Debian 12", kDebian},
};

}  // namespace

PackageChoice ChoosePackage(const OSVERSIONINFOW& version) {
    const bool onLinux = version.dwPlatformId == VER_PLATFORM_LINUX;
    for (const Row& row : kRows) {
        if (row.onLinux != onLinux || row.major != version.dwMajorVersion ||
            row.minor != version.dwMinorVersion) {
            continue;
        }
        // The field may fill its array without a terminating zero, so the length is bounded by the
        // array's size.
        const std::string_view distribution(
            version.szCSDVersion, strnlen(version.szCSDVersion, sizeof(version.szCSDVersion)));
        if (row.distribution != nullptr && distribution != row.distribution) {
            continue;
        }
        return {row.label, row.package};
    }
    // Versions without a row end here, such as Windows 10.0, and still get a package, unlike the
    // rows that hold an empty one.
    if (onLinux) {
        return {"Debian 12", kDebian};
    }
    return {"Windows 7", kWindows7};
}

}  // namespace setup
