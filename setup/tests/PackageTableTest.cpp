// The package table: which label and package each system gets.

#include "PackageTable.h"

#include <gtest/gtest.h>

namespace {

// A version as Windows would report it. The braces zero the rest, so szCSDVersion is empty; the
// Windows rows compare no distribution.
OSVERSIONINFOW Windows(DWORD major, DWORD minor) {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    return info;
}

TEST(PackageTable, EachSystemGetsItsRow) {
    struct Case {
        OSVERSIONINFOW version;
        const char* label;
        const char* package;
    };
    // The cases cover the eight Windows rows, then versions without a row, which have to reach the
    // defaults at the end of ChoosePackage.
    const Case cases[] = {
        {Windows(5, 1), "Windows Xp", "/WinXp/Tamoksetup.msi"},
        {Windows(6, 1), "Windows 7", "/Win7/Tamoksetup.msi"},
        {Windows(6, 2), "Windows 8", "/Win8/Tamoksetup.msi"},
        // Systems named by their label only: nothing to install.
        {Windows(5, 0), "windows 2000", ""},
        {Windows(5, 2), "windows 2003", ""},
        {Windows(6, 0), "windows Vista", ""},
        {Windows(4, 0), "windows 95", ""},
        {Windows(4, 10), "windows 98", ""},
        // Any other Windows gets the Windows 7 package.
        {Windows(6, 3), "Windows 7", "/Win7/Tamoksetup.msi"},
        {Windows(10, 0), "Windows 7", "/Win7/Tamoksetup.msi"},
        // Linux: Debian 12, and the same package for every other system.
        {winui::LinuxVersion({"debian", "12"}), "Debian 12", "/Debian12/Tamoksetup.deb"},
        {winui::LinuxVersion({"debian", "11"}), "Debian 12", "/Debian12/Tamoksetup.deb"},
        {winui::LinuxVersion({"ubuntu", "12"}), "Debian 12", "/Debian12/Tamoksetup.deb"},
        {winui::LinuxVersion({"fedora", "39"}), "Debian 12", "/Debian12/Tamoksetup.deb"},
        {winui::LinuxVersion({}), "Debian 12", "/Debian12/Tamoksetup.deb"},
    };
    for (const Case& c : cases) {
        const setup::PackageChoice choice = setup::ChoosePackage(c.version);
        // Names the failing case by its version, as in 4.10 for Windows 98, because the labels
        // alone repeat between cases.
        const std::string what = std::string(c.version.szCSDVersion) + " " +
                                 std::to_string(c.version.dwMajorVersion) + "." +
                                 std::to_string(c.version.dwMinorVersion);
        EXPECT_EQ(choice.label, c.label) << what;
        EXPECT_EQ(choice.package, c.package) << what;
    }
}

// Guards the platform test in ChoosePackage. Without it, version 6.1 would match the Windows 7
// row, which has no distribution to tell it apart, and a Linux system would be given an msi
// package.
TEST(PackageTable, ALinuxVersionIsNeverTakenForAWindowsOne) {
    // Linux 6.1 is not Windows 7, and Windows 12.0 is not Debian 12.
    EXPECT_EQ(setup::ChoosePackage(winui::LinuxVersion({"alpine", "6.1"})).package,
              "/Debian12/Tamoksetup.deb");
    OSVERSIONINFOW windows12 = Windows(12, 0);
    // With this name the version agrees with the Debian row in major, minor and distribution, so
    // the platform is the one thing left that can reject it. The expected label then comes from
    // the Windows default.
    std::snprintf(windows12.szCSDVersion, sizeof(windows12.szCSDVersion), "debian");
    EXPECT_EQ(setup::ChoosePackage(windows12).label, "Windows 7");
}

}  // namespace
