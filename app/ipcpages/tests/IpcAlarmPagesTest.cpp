// The panel's sensor alarm and alarm output tabs against a simulated camera.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "byteorder/LittleEndian.h"
#include "ipcpages/AlarmOutputPage.h"
#include "ipcpages/IpcIds.h"
#include "ipcpages/SensorAlarmPage.h"
#include "ipcpages/testing/IpcPageFixture.h"
#include "winui/DateTimeCtrl.h"

using ipcpages_test::IpcPageFixture;
using namespace ipcpages;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Zero-based positions of the two pages in the panel's tab control.
constexpr int kSensorTab = 4;
constexpr int kOutputTab = 6;
// Byte offset of the first arming entry in the sensor block; the entries follow one another
// without gaps.
constexpr std::size_t kArming = 84;

std::size_t EntryAt(int entry) {
    return kArming + static_cast<std::size_t>(entry) * kIpcSensorArmingEntryBytes;
}

class IpcAlarmPages : public IpcPageFixture {
protected:
    // Enters a new camera only when no session is open, so a test can enter one first and set its
    // block before the page reads it. A second call in the same test keeps the session and chooses
    // the tab again, which loads the block again. The writes are cleared last, so a test counts
    // only those it causes after opening.
    template <class Page>
    Page& Open(int tab, IpcPageKind kind) {
        if (frame_->SessionDeviceId() == 0) {
            EnterNewCamera();
        }
        ChooseTab(tab);
        auto& page = PanelPage<Page>(kind);
        EXPECT_TRUE(Shown(page));
        ClearWrites();
        return page;
    }
    CIPCSensorAlarmCfg& OpenSensor() {
        return Open<CIPCSensorAlarmCfg>(kSensorTab, IpcPageKind::SensorAlarm);
    }
    CIPCAlarmOutputDlg& OpenOutputs() {
        return Open<CIPCAlarmOutputDlg>(kOutputTab, IpcPageKind::AlarmOutput);
    }
    // A sensor block whose every arming entry is told apart by its times.
    static Bytes SensorBlock() {
        Bytes block(kCfgSensorAlarmBytes, 0);
        le::StoreU32(block.data(), 0xA5A5A5A5);  // not shown, sent as received
        le::StoreU32(block.data() + 4, 3);       // probe 3
        le::StoreU32(block.data() + 8, 1);       // normally open
        // The name field is bytes 12 to 47, terminator included; the next field starts at 48.
        std::snprintf(reinterpret_cast<char*>(block.data() + 12), 36, "door");
        le::StoreU32(block.data() + 48, 30);
        // An entry is a 32-bit armed flag, then four pairs of 16-bit hour and minute: start and
        // end of period 1, start and end of period 2. Entry 2 thus holds 02:10 to 03:11 and 04:12
        // to 05:13, so a value that lands in the wrong entry or pair shows up in the comparison.
        for (int entry = 0; entry < kSensorArmingEntries; ++entry) {
            std::uint8_t* at = block.data() + EntryAt(entry);
            le::StoreU32(at, 1);
            for (int t = 0; t < 4; ++t) {
                le::StoreU16(at + 4 + t * 4, static_cast<std::uint16_t>(entry + t));
                le::StoreU16(at + 6 + t * 4, static_cast<std::uint16_t>(10 + t));
            }
        }
        return block;
    }
    // A picker changed by the operator: the time set, then the change notified.
    static void Pick(CWnd& page, int id, int hour, int minute) {
        SYSTEMTIME time{};
        // Starts from the current date because a zeroed SYSTEMTIME has month 0 and day 0, which is
        // no valid date for a picker.
        GetLocalTime(&time);
        time.wHour = static_cast<WORD>(hour);
        time.wMinute = static_cast<WORD>(minute);
        time.wSecond = 0;
        PickTime(page, id, time);
    }
    // Saves and returns the block the camera received. Box 548 reports a successful save and has
    // to be scripted before the press. An empty result means no write arrived; that is already
    // recorded as a failure, but the caller goes on and must not index into it.
    Bytes SaveSensor(CIPCSensorAlarmCfg& page) {
        ClearWrites();
        ExpectBox(548);
        Press(page, CIPCSensorAlarmCfg::kSaveButton);
        const auto writes = WritesOf(IPC_CFG_SET_SENSOR_ALARM);
        EXPECT_EQ(writes.size(), 1u);
        return writes.empty() ? Bytes{} : writes.back();
    }
};

// The block is set before the page opens, since opening is what reads it. The last check compares
// every byte, so a save without edits must return even the first field, which no control shows,
// and the arming entries of days that were never selected.
TEST_F(IpcAlarmPages, SensorShowsTheBlockAndSendsUntouchedBytesAsReceived) {
    EnterNewCamera();
    const Bytes block = SensorBlock();
    Camera().SetConfigBlock(IPC_CFG_GET_SENSOR_ALARM, block);
    auto& page = OpenSensor();
    EXPECT_EQ(TextOf(page, 2271), "探头3");
    EXPECT_EQ(Selection(page, 2272), 1);
    EXPECT_EQ(TextOf(page, 1802), "door");
    EXPECT_EQ(TextOf(page, 1803), "30");
    EXPECT_EQ(Selection(page, CIPCSensorAlarmCfg::kDayList), 0);
    EXPECT_EQ(SaveSensor(page), block);
}

// Changing the shown day must keep the edits of the day left behind, as one save at the end
// carries all four. "Every day" has an entry of its own, number 7: editing it leaves entries 0 to
// 6 as they are.
TEST_F(IpcAlarmPages, SensorArmingEditsOfSeveralDaysGoOutTogether) {
    EnterNewCamera();
    const Bytes block = SensorBlock();
    Camera().SetConfigBlock(IPC_CFG_GET_SENSOR_ALARM, block);
    auto& page = OpenSensor();

    Select(page, CIPCSensorAlarmCfg::kDayList, 1);  // Monday: period 1 ends 18:30
    Pick(page, 1809, 18, 30);
    Select(page, CIPCSensorAlarmCfg::kDayList, 3);  // Wednesday: disarmed
    SetCheck(page, CIPCSensorAlarmCfg::kArmCheck, false);
    Select(page, CIPCSensorAlarmCfg::kDayList, 7);  // every day: period 2 starts 06:05
    EXPECT_EQ(TextOf(page, CIPCSensorAlarmCfg::kDayList), "每天");
    Pick(page, 1810, 6, 5);
    Select(page, CIPCSensorAlarmCfg::kDayList, 2);  // Tuesday shown: period 1 starts 07:45
    Pick(page, 1808, 7, 45);

    // Offsets within an entry: period 1 starts at +4 and ends at +8, period 2 starts at +12, each
    // an hour followed by its minute two bytes later. Monday's 18:30 therefore goes to +8 and +10
    // of entry 1.
    Bytes expected = block;
    le::StoreU16(expected.data() + EntryAt(1) + 8, 18);
    le::StoreU16(expected.data() + EntryAt(1) + 10, 30);
    le::StoreU32(expected.data() + EntryAt(3), 0);
    le::StoreU16(expected.data() + EntryAt(7) + 12, 6);
    le::StoreU16(expected.data() + EntryAt(7) + 14, 5);
    le::StoreU16(expected.data() + EntryAt(2) + 4, 7);
    le::StoreU16(expected.data() + EntryAt(2) + 6, 45);
    EXPECT_EQ(SaveSensor(page), expected);
}

TEST_F(IpcAlarmPages, SensorPresetBoxesFollowTheChannel) {
    EnterNewCamera();
    struct Case {
        std::int32_t channel;
        bool channelOne;
        bool others;  // enabling stays from the cases before
    };
    // In this order: a case leaves its enabling to the next.
    const Case cases[] = {{-1, false, false}, {0, true, false}, {2, true, false}, {1, true, true}};
    // Channel -1 has to come first, as any other case would leave the first two boxes enabled, and
    // channel 1 last, as it enables the other six for good.
    for (const Case& c : cases) {
        Bytes block = SensorBlock();
        le::StoreU32(block.data() + 248, static_cast<std::uint32_t>(c.channel));
        // All eight stored flags are 1, so the boxes that stay unchecked for channel -1 show that
        // the channel decides and not the flag.
        for (int i = 0; i < 8; ++i) {
            le::StoreU16(block.data() + 68 + i * 2, 1);
        }
        Camera().SetConfigBlock(IPC_CFG_GET_SENSOR_ALARM, block);
        auto& page = OpenSensor();
        for (int id : {2287, 2288}) {
            EXPECT_EQ(IsEnabled(page, id), c.channelOne) << c.channel << " " << id;
            EXPECT_EQ(IsChecked(page, id), c.channelOne) << c.channel << " " << id;
        }
        for (int id = 2289; id <= 2294; ++id) {
            EXPECT_EQ(IsEnabled(page, id), c.others) << c.channel << " " << id;
        }
    }
}

// The name field holds 35 characters and a terminator. The two numbers are read up to the first
// character that is no digit: "abc" gives 0 and "2x" gives 2.
TEST_F(IpcAlarmPages, SensorNameIsCutAndClearTimeReadAsANumber) {
    EnterNewCamera();
    Camera().SetConfigBlock(IPC_CFG_GET_SENSOR_ALARM, SensorBlock());
    auto& page = OpenSensor();
    Type(page, 1802, std::string(40, 'n'));
    Type(page, 1803, "abc");
    Type(page, 1804, "2x");
    Bytes sent = SaveSensor(page);
    // Stops the test here if nothing was sent, before the offsets below are read from an empty
    // vector.
    ASSERT_EQ(sent.size(), kCfgSensorAlarmBytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.data() + 12)), std::string(35, 'n'));
    EXPECT_EQ(le::LoadU32(sent.data() + 48), 0u);
    EXPECT_EQ(le::LoadU32(sent.data() + 248), 2u);

    // Multi-byte names are cut where a character starts.
    std::string wide;
    // The name is 39 bytes long. A plain cut at 35 would keep two of the three bytes of the
    // twelfth character, so the cut falls back to 33.
    for (int i = 0; i < 13; ++i) {
        wide += "门";  // three bytes each: 11 fit into 35
    }
    Type(page, 1802, wide);
    sent = SaveSensor(page);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.data() + 12)), wide.substr(0, 33));
}

// The refusal is armed after the page has opened and hits the write alone. The camera logs no
// refused write, and the save button must be usable again for another try.
TEST_F(IpcAlarmPages, SensorRefusedWriteShowsSaveFailed) {
    EnterNewCamera();
    auto& page = OpenSensor();
    Camera().RefuseNext(IPC_CFG_SET_SENSOR_ALARM);
    ExpectBox(183);
    Press(page, CIPCSensorAlarmCfg::kSaveButton);
    EXPECT_TRUE(WritesOf(IPC_CFG_SET_SENSOR_ALARM).empty());
    EXPECT_TRUE(IsEnabled(page, CIPCSensorAlarmCfg::kSaveButton));
}

Bytes OutputBlock() {
    Bytes block(kCfgAlarmOutputBytes, 0);
    for (std::size_t i = 0; i < block.size(); ++i) {
        // Values run from 0x40 to 0x71 and are never zero, so a hidden field or name tail that a
        // save cleared would differ.
        block[i] = static_cast<std::uint8_t>(0x40 + i % 50);  // hidden fields and name tails
    }
    // Four slots of 36 bytes start at byte 8. snprintf writes only the text and its terminator, so
    // the filler stays behind each name.
    for (std::size_t k = 0; k < 4; ++k) {
        std::snprintf(reinterpret_cast<char*>(block.data() + 8 + 36 * k), 32, "out-%zu", k + 1);
    }
    return block;
}

// An unedited save must return the bytes behind each name's terminator too, so names that did not
// change may not be written anew into their slots.
TEST_F(IpcAlarmPages, AlarmOutputNamesSaveWithTheBlockAsReceived) {
    EnterNewCamera();
    const Bytes block = OutputBlock();
    Camera().SetConfigBlock(IPC_CFG_GET_ALARM_OUTPUT, block);
    auto& page = OpenOutputs();
    EXPECT_EQ(TextOf(page, 1802), "out-1");
    EXPECT_EQ(TextOf(page, 1806), "out-4");

    ExpectBox(548);
    Press(page, CIPCAlarmOutputDlg::kSaveButton);
    auto writes = WritesOf(IPC_CFG_SET_ALARM_OUTPUT);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], block);

    Type(page, 1805, std::string(40, 'x'));
    // Without this the first save would still be counted and the size check below would find two
    // writes.
    ClearWrites();
    ExpectBox(548);
    Press(page, CIPCAlarmOutputDlg::kSaveButton);
    writes = WritesOf(IPC_CFG_SET_ALARM_OUTPUT);
    ASSERT_EQ(writes.size(), 1u);
    // Control 1805 is the third output, whose slot starts at 8 + 2 * 36 = 80. Its name is cut to
    // 31 characters plus the terminator, and the 80 bytes before it are the head and the first two
    // slots.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(writes[0].data() + 8 + 72)),
              std::string(31, 'x'));
    EXPECT_EQ(std::memcmp(writes[0].data(), block.data(), 80), 0) << "outputs 1 and 2 untouched";
}

// Clicking the relay box writes to the camera at once, with a request of its own and without the
// save button. After a refusal the box and the camera disagree until the tab is chosen again.
TEST_F(IpcAlarmPages, RelaySwitchesAtOnceAndKeepsTheBoxAfterARefusal) {
    EnterNewCamera();
    auto& page = OpenOutputs();
    EXPECT_FALSE(IsChecked(page, CIPCAlarmOutputDlg::kRelayCheck));

    ExpectBox(548);
    SetCheck(page, CIPCAlarmOutputDlg::kRelayCheck, true);
    auto writes = WritesOf(IPC_CFG_SET_RELAY_STATE);
    ASSERT_EQ(writes.size(), 1u);
    // Three 32-bit little-endian values: 12, which equals the length of the message, then 0, then
    // the relay state at byte 8.
    EXPECT_EQ(writes[0], (Bytes{12, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_TRUE(WritesOf(IPC_CFG_SET_ALARM_OUTPUT).empty());

    ChooseTab(kOutputTab);  // the camera now reports the relay on
    EXPECT_TRUE(IsChecked(page, CIPCAlarmOutputDlg::kRelayCheck));

    Camera().RefuseNext(IPC_CFG_SET_RELAY_STATE);
    ClearWrites();
    ExpectBox(183);
    SetCheck(page, CIPCAlarmOutputDlg::kRelayCheck, false);
    EXPECT_TRUE(WritesOf(IPC_CFG_SET_RELAY_STATE).empty());
    EXPECT_FALSE(IsChecked(page, CIPCAlarmOutputDlg::kRelayCheck)) << "the box keeps the request";
    // Reading the state again also prepares the next step: the box has to be checked once more, or
    // SetCheck with false would find nothing to change and send no click.
    ChooseTab(kOutputTab);
    EXPECT_TRUE(IsChecked(page, CIPCAlarmOutputDlg::kRelayCheck)) << "the camera's state again";

    ClearWrites();
    ExpectBox(548);
    SetCheck(page, CIPCAlarmOutputDlg::kRelayCheck, false);
    writes = WritesOf(IPC_CFG_SET_RELAY_STATE);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0][8], 0);
}

}  // namespace
