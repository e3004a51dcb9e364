// The version probe: os-release parsing and GetVersionExW over a file or an injected version.

#include "winui/SysInfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(OsRelease, ParsesIdAndVersionIdAsShellValues) {
    struct Case {
        const char* how;
        const char* text;
        const char* id;
        const char* versionId;
    };
    // In the junk case a quote left open, text after a closing quote and an unquoted value with a
    // blank each spoil their whole line, so the id stays empty and 11 comes from the last line.
    const Case cases[] = {
        {"Debian's own file",
         "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian "
         "GNU/Linux\"\nVERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\nID=debian\n",
         "debian", "12"},
        {"single quotes", "ID='ubuntu'\nVERSION_ID='22.04'\n", "ubuntu", "22.04"},
        {"escapes in double quotes", "ID=\"a\\\"b\"\nVERSION_ID=\"1\"", "a\"b", "1"},
        {"comments and blank lines", "# ID=fedora\n\n   \nID=arch\n# VERSION_ID=9\n", "arch", ""},
        {"no VERSION_ID (rolling release)", "NAME=Arch\nID=arch\n", "arch", ""},
        {"junk lines are skipped",
         "garbage\n=12\nID\nVERSION_ID=\"unterminated\nID=\"x\" y\n"
         "ID=bare value\nVERSION_ID=11\n",
         "", "11"},
        {"blanks around a line, CRLF", "  ID=debian  \r\nVERSION_ID=12\r\n", "debian", "12"},
        {"the last assignment holds", "ID=one\nID=two\n", "two", ""},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        const winui::OsRelease release = winui::ParseOsRelease(c.text);
        EXPECT_EQ(release.id, c.id) << c.how;
        EXPECT_EQ(release.versionId, c.versionId) << c.how;
    }
}

TEST(OsRelease, VersionNumbersComeFromVersionId) {
    struct Case {
        const char* versionId;
        DWORD major;
        DWORD minor;
    };
    const Case cases[] = {
        {"12", 12, 0}, {"22.04", 22, 4}, {"", 0, 0}, {"abc", 0, 0}, {"3.19.1", 3, 19}};
    for (const Case& c : cases) {
        // The part after the first dot is read as a decimal number, so "22.04" gives minor 4; the
        // third part of "3.19.1" is dropped, and text without digits gives 0.0.
        const OSVERSIONINFOW info = winui::LinuxVersion({"debian", c.versionId});
        EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_LINUX) << c.versionId;
        EXPECT_EQ(info.dwMajorVersion, c.major) << c.versionId;
        EXPECT_EQ(info.dwMinorVersion, c.minor) << c.versionId;
        EXPECT_STREQ(info.szCSDVersion, "debian");
    }
    // An id longer than the array is cut one character short of its size, which leaves room for
    // the terminating zero.
    const std::string longId(300, 'x');
    const OSVERSIONINFOW cut = winui::LinuxVersion({longId, "1"});
    EXPECT_EQ(std::string(cut.szCSDVersion), longId.substr(0, sizeof(cut.szCSDVersion) - 1));
}

// Gives a test its own os-release file and takes back the process-wide overrides afterwards.
class VersionProbe : public ::testing::Test {
protected:
    // The path and the injected version are set through free functions and would outlive the test,
    // so both are reset here. Removing a file that no test wrote is no error.
    void TearDown() override {
        winui::SetOsReleasePath({});
        winui::SetReportedVersion(std::nullopt);
        std::filesystem::remove(file_);
    }
    std::string Write(const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is handed out.
        std::ofstream(file_) << text;
        return file_.string();
    }
    // The process id keeps test processes that run side by side from sharing one file.
    std::filesystem::path file_ =
        std::filesystem::temp_directory_path() / ("winui-os-release-" + std::to_string(::getpid()));
};

TEST_F(VersionProbe, ReadsTheOsReleaseFileItIsGiven) {
    winui::SetOsReleasePath(Write("ID=debian\nVERSION_ID=\"12\"\n"));
    OSVERSIONINFOW info{};
    // The caller must fill in the record size before the call; a size that is too small is
    // refused, as the next test shows.
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_LINUX);
    EXPECT_EQ(info.dwMajorVersion, 12u);
    EXPECT_STREQ(info.szCSDVersion, "debian");

    // Without the file the system is still Linux, of no known distribution.
    winui::SetOsReleasePath((file_.string() + "-missing"));
    // The record still holds 12 and "debian" from the first call, so the zero and the empty name
    // below show that the call writes these fields anew.
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_LINUX);
    EXPECT_EQ(info.dwMajorVersion, 0u);
    EXPECT_STREQ(info.szCSDVersion, "");
}

TEST_F(VersionProbe, ReportsAnInjectedVersionAndChecksTheRecordSize) {
    OSVERSIONINFOW injected{};
    injected.dwPlatformId = VER_PLATFORM_WIN32_NT;
    injected.dwMajorVersion = 6;
    injected.dwMinorVersion = 1;
    // The injected record is reported in place of the Linux answer, here as Windows 6.1.
    winui::SetReportedVersion(injected);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 1u);

    // Twelve bytes are fewer than the record needs, so the call fails, as it does for a null
    // pointer.
    info.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionExW(&info));
    EXPECT_FALSE(GetVersionExW(nullptr));
}

}  // namespace
