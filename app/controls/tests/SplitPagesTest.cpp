/*
 * Checks the text built for split pages and snapshots: the "page/pages" label of a split code, the
 * path of a snapshot file, and the cleaning of a device name for use in one. The label and
 * cleaning checks are plain tables of input and result. The path check works in a temporary folder
 * and writes each file before asking for the next name, because the numbering depends on what is
 * already there.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "controls/SplitPages.h"
#include "controls/WindowSnapshot.h"

namespace {

TEST(SplitPages, LabelsCountThePagesOfTheHundredAndTwentyEightWindows) {
    struct Case {
        std::uint32_t code;
        std::uint16_t firstWindow;
        const char* label;
    };
    // In {0x40000, 3} the label fits pages of three: 128 / 3 rounds up to 43, and window 3 opens
    // page 2. The last two codes give "1/128" whatever the first window is.
    const Case cases[] = {
        {0x20000, 4, "2/32"},      {0x20000, 0, "1/32"},   {0x400004, 100, "5/6"},
        {0x2000000, 64, "2/2"},    {0x100001, 27, "3/10"}, {0x80001, 0, "1/15"},
        {0x10000, 127, "128/128"}, {0x40000, 3, "2/43"},   {0x12345, 40, "1/128"},
        {0, 9, "1/128"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(SplitPageLabel(test.code, test.firstWindow), test.label)
            << std::hex << test.code << std::dec << " from " << test.firstWindow;
    }
}

class SnapshotNames : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this array, so it can't be a string literal.
        char pattern[] = "/tmp/tamok-snap-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string folder_;
};

TEST_F(SnapshotNames, NameTheDeviceChannelAndSecondAndNeverReplaceAnEarlierOne) {
    struct tm when {};
    // tm counts years from 1900 and months from 0, so 4 prints as 05. Channel 2 likewise prints as
    // 03.
    when.tm_year = 2014 - 1900;
    when.tm_mon = 4;
    when.tm_mday = 6;
    when.tm_hour = 7;
    when.tm_min = 8;
    when.tm_sec = 9;
    // A folder without its trailing separator gets one: the file lands in the folder.
    const std::string first = SnapshotPath(folder_, "Gate", 2, when);
    EXPECT_EQ(first, folder_ + "/Gate_03_2014_05_06_07_08_09.bmp");
    std::ofstream(first) << "BM";
    // A second one in the same second keeps the first.
    const std::string second = SnapshotPath(folder_ + "/", "Gate", 2, when);
    EXPECT_EQ(second, folder_ + "/Gate_03_2014_05_06_07_08_09_2.bmp");
    std::ofstream(second) << "BM";
    EXPECT_EQ(SnapshotPath(folder_, "Gate", 2, when),
              folder_ + "/Gate_03_2014_05_06_07_08_09_3.bmp");
}

TEST(SnapshotNamesOfDevices, CannotLeaveTheFolder) {
    struct Case {
        const char* name;
        const char* safe;
    };
    // Two dots in a row become two underscores while a single dot stays, so "..." ends as "__.".
    const Case cases[] = {
        {"Gate", "Gate"},
        {"../../etc/x", "______etc_x"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"tab\there\n", "tab_here_"},
        {"hall 2.1", "hall 2.1"},
        {"...", "__."},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(SafeFileNamePart(test.name), test.safe) << test.name;
    }
}

}  // namespace
