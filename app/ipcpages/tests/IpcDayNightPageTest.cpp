// The day/night page on the panel's DayNight tab against a simulated camera.

#include <gtest/gtest.h>

#include "byteorder/LittleEndian.h"
#include "ipcpages/DayNightPage.h"
#include "ipcpages/testing/IpcPageFixture.h"

using ipcpages_test::IpcPageFixture;
using namespace ipcpages;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr int kSwitchModeList = 2253;
constexpr int kDetectionList = 1250;
constexpr int kSensitivityList = 1252;
constexpr int kPhotoresistorList = 1253;
// In the order of bytes 16 to 19 of the day/night block, which the save test relies on.
constexpr int kTimeBoxes[] = {1802, 1803, 1804, 1805};
constexpr int kSaveButton = 2243;
constexpr int kDayNightTab = 14;

// Opens the page on its tab of the panel for a freshly added camera, with the write log and box
// texts emptied.
class IpcDayNightPage : public IpcPageFixture {
protected:
    CIPCDayToNightCfgDlg& Open() {
        EnterNewCamera();
        ChooseTab(kDayNightTab);
        auto& page = PanelPage<CIPCDayToNightCfgDlg>(IpcPageKind::DayNight);
        EXPECT_TRUE(Shown(page));
        // Entering the camera and choosing the tab may leave entries behind; clearing both lets a
        // test expect exactly one write or no box at all.
        ClearWrites();
        TakeBoxTexts();
        return page;
    }
};

}  // namespace

// Needs no camera or window, as both functions only compute values.
TEST(DayNightTables, DetectionModeRule) {
    struct Row {
        int mode;
        Enable sensitivity, photoresistor;
        bool times;
    };
    // Only mode 3 opens the time boxes, and it turns both lists off. Values outside 0 to 3, such
    // as -1 for no selection, leave the lists as they are.
    const Row rows[] = {
        {0, Enable::On, Enable::On, false},
        {1, Enable::Off, Enable::On, false},
        {2, Enable::On, Enable::Off, false},
        {3, Enable::Off, Enable::Off, true},
        {-1, Enable::Unchanged, Enable::Unchanged, false},
        {4, Enable::Unchanged, Enable::Unchanged, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        const DetectionRule rule = DetectionRuleOf(row.mode);
        EXPECT_EQ(rule.sensitivity, row.sensitivity);
        EXPECT_EQ(rule.photoresistor, row.photoresistor);
        EXPECT_EQ(rule.times, row.times);
    }
    // The item is 24 bytes, zero except for 0x80000 at offset 8 and the mode at offset 16. Stored
    // little-endian, the first puts 0x08 at byte 10.
    const auto item = DayNightItem(2);
    Bytes expected(24, 0);
    le::StoreU32(expected.data() + 8, 0x80000);
    le::StoreU32(expected.data() + 16, 2);
    EXPECT_EQ(Bytes(item.begin(), item.end()), expected);
}

TEST_F(IpcDayNightPage, TheTabShowsBothBlocksAndAppliesTheRule) {
    CIPCDayToNightCfgDlg& page = Open();
    EXPECT_EQ(Selection(page, kSwitchModeList), 0);
    // Paired by position with the expected selections below: list 1252, for example, should show
    // entry 2.
    const int lists[] = {1250, 1253, 1252, 1251, 1254, 1255};
    const int shown[] = {0, 1, 2, 3, 0, 1};
    for (std::size_t i = 0; i < std::size(lists); ++i) {
        EXPECT_EQ(Selection(page, lists[i]), shown[i]) << lists[i];
    }
    const char* times[] = {"6", "30", "18", "45"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(TextOf(page, kTimeBoxes[i]), times[i]);
        // Detection mode 0 is loaded, so the boxes show the camera's times but can't be edited.
        EXPECT_FALSE(IsEnabled(page, kTimeBoxes[i]));
    }
    Select(page, kDetectionList, 3);
    EXPECT_FALSE(IsEnabled(page, kSensitivityList));
    EXPECT_FALSE(IsEnabled(page, kPhotoresistorList));
    for (int box : kTimeBoxes) {
        EXPECT_TRUE(IsEnabled(page, box));
    }
    Select(page, kDetectionList, 2);
    EXPECT_TRUE(IsEnabled(page, kSensitivityList));
    EXPECT_FALSE(IsEnabled(page, kPhotoresistorList));
    EXPECT_FALSE(IsEnabled(page, kTimeBoxes[0]));
    // Changing the detection mode only enables or disables controls; the block is written by Save.
    EXPECT_TRUE(WritesOf(corvane::IPC_CFG_SET_DAY_NIGHT).empty());
}

// Unlike the other lists, this one writes as soon as a mode is chosen, as a single image item and
// without Save. The mode then appears at offset 56 of the camera's image block.
TEST_F(IpcDayNightPage, ASwitchingModeIsWrittenAtOnce) {
    CIPCDayToNightCfgDlg& page = Open();
    Select(page, kSwitchModeList, 1);
    const auto writes = WritesOf(corvane::IPC_CFG_SET_IMAGE_ITEM);
    ASSERT_EQ(writes.size(), 1u);
    const auto night = DayNightItem(1);
    EXPECT_EQ(writes[0], Bytes(night.begin(), night.end()));
    EXPECT_TRUE(TakeBoxTexts().empty()) << "no box on success";
    EXPECT_EQ(le::LoadU32(Camera().ConfigBlock(corvane::IPC_CFG_GET_IMAGE).data() + 56), 1u);

    // A refused switch says so and shows the mode the camera kept.
    Camera().RefuseNext(corvane::IPC_CFG_SET_IMAGE_ITEM);
    ExpectBox(183);
    Select(page, kSwitchModeList, 2);
    EXPECT_EQ(modal.Pending(), 0u);
    // The list had moved to 2 and falls back to 1, the last mode the camera accepted.
    EXPECT_EQ(Selection(page, kSwitchModeList), 1);
    EXPECT_EQ(le::LoadU32(Camera().ConfigBlock(corvane::IPC_CFG_GET_IMAGE).data() + 56), 1u);
}

TEST_F(IpcDayNightPage, SaveWritesListsAndTimesAndKeepsTheRest) {
    CIPCDayToNightCfgDlg& page = Open();
    // Taken before any edit, so that every byte not changed below must be sent back exactly as it
    // came.
    const Bytes received = Camera().ConfigBlock(corvane::IPC_CFG_GET_DAY_NIGHT);
    Select(page, kDetectionList, 1);  // the time boxes stay disabled and are still read
    Select(page, 1251, 10);
    Type(page, 1802, "7");
    // The value is cut to one byte: 300 is 0x12C, and its low byte 0x2C is 44. The text "x" in the
    // next box has no digits and is stored as 0.
    Type(page, 1803, "30");
    Type(page, 1804, "300");
    Type(page, 1805, "x");
    ExpectBox(548);
    Press(page, kSaveButton);
    const auto writes = WritesOf(corvane::IPC_CFG_SET_DAY_NIGHT);
    ASSERT_EQ(writes.size(), 1u);
    Bytes expected = received;
    // Byte 8 holds the detection mode and byte 11 the choice from list 1251; the four times follow
    // at 16 to 19.
    expected[8] = 1;
    expected[11] = 10;
    expected[16] = 7;
    expected[17] = 30;
    expected[18] = 44;  // 300 keeps its low byte
    expected[19] = 0;
    EXPECT_EQ(writes[0], expected) << "bytes 0-7 and 14-15 as received";
    EXPECT_TRUE(IsEnabled(page, kSaveButton));
}
