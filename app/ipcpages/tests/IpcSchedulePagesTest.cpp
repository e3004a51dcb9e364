// The frame's record, timed snapshot and colour-to-black pages against a simulated camera:
// queries and saves through the frame, the schedule editor on their blocks.

#include <gtest/gtest.h>

#include <cstring>

#include "byteorder/LittleEndian.h"
#include "camproto/CameraProtocol.h"
#include "ipcpages/IpcIds.h"
#include "ipcpages/IpcRecords.h"
#include "ipcpages/SchedulePages.h"
#include "ipcpages/testing/IpcPageFixture.h"
#include "remotecfg/RemoteConfigTitle.h"

using ipcpages_test::IpcPageFixture;
using namespace ipcpages;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Puts parameter blocks into the simulated camera, lets a page load them, works its controls and
// compares the blocks that come back. Bytes no control shows are filled with a pattern, so a save
// that loses or changes one is noticed. Each page keeps a copy of its blocks, which the tests read
// to see what a refused query or save left behind. RefuseNext and ExpectBox are set up before the
// press they apply to. Where a page has two blocks, the second is written only after the first was
// accepted.
constexpr int kDayList = 1250;
constexpr int kApplyTo = 1251;

// Fills the block with filler counted up from the seed, then lays a valid week over it at the
// given offset. A day takes 32 bytes, four periods of 8. Day 3 runs from 3:10:00 to 5:00:00 in
// each period; the end is later than the start on every day, so the schedule itself gives a save
// no reason to stop. The last two bytes of a period keep the filler.
Bytes Pattern(std::size_t bytes, std::size_t schedule, std::uint8_t seed) {
    Bytes block(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        block[i] = static_cast<std::uint8_t>(seed + i % 89);
    }
    for (std::size_t day = 0; day < 7; ++day) {
        for (std::size_t period = 0; period < 4; ++period) {
            std::uint8_t* p = block.data() + schedule + day * 32 + period * 8;
            const std::uint8_t times[6] = {static_cast<std::uint8_t>(day),     10, 0,
                                           static_cast<std::uint8_t>(day + 2), 0,  0};
            std::memcpy(p, times, 6);
        }
    }
    return block;
}

class IpcSchedulePages : public IpcPageFixture {
protected:
    // The message both opens the page and finds it again in the frame. Parameters have to be set
    // on the camera before this call if the page is to show them on opening. A page of another
    // type gives null from the cast and fails the test.
    template <class Page>
    Page& OpenPage(UINT message) {
        if (frame_->SessionDeviceId() == 0) {
            EnterNewCamera();
        }
        frame_->SendMessage(message, 0, 0);
        winui::test::Pump();
        auto* page = dynamic_cast<Page*>(frame_->HostedCameraPage(message));
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(page != nullptr && Shown(*page));
        return *page;
    }
    // Counts the set commands for one parameter that reached the camera; a test takes the number
    // before a press and compares it afterwards.
    int SetsOf(std::uint32_t id) {
        return Camera().CountReceived(camproto::CAM_CMD_SET_PARAM, static_cast<int>(id));
    }
};

TEST_F(IpcSchedulePages, RecordQueryAndSaveCarryBothBlocks) {
    EnterNewCamera();
    Bytes record = Pattern(kParamRecordBytes, 4, 0x20);
    record[0] = 0;  // schedule off: the other fields stay editable
    Bytes extra(kParamRecordExtraBytes);
    for (std::size_t i = 0; i < extra.size(); ++i) {
        extra[i] = static_cast<std::uint8_t>(0xC0 + i);
    }
    // Byte 0 selects storage entry 1. Byte 1 ticks the pre-record box with any value but zero, and
    // so comes back as 1, not 9.
    extra[0] = 1;
    extra[1] = 9;
    extra[7] = 7;  // not a stream the list offers
    Camera().SetParameter(IPC_PARAM_RECORD, record);
    Camera().SetParameter(IPC_PARAM_RECORD_EXTRA, extra);
    auto& page = OpenPage<CIPCRecordCfgDlg>(WM_IPC_OPEN_RECORD);
    EXPECT_EQ(Selection(page, CIPCRecordCfgDlg::kStorageList), 1);
    EXPECT_TRUE(IsChecked(page, CIPCRecordCfgDlg::kPreRecordCheck));
    EXPECT_EQ(Selection(page, CIPCRecordCfgDlg::kStreamList), -1);
    EXPECT_FALSE(IsEnabled(page, kDayList));
    EXPECT_TRUE(IsEnabled(page, CIPCRecordCfgDlg::kStorageList));

    // A query whose second block fails changes nothing.
    Bytes other = record;
    // Byte 4 is the first start hour of the schedule. It differs from the copy, so a query that
    // took over the first block before the second had arrived would show.
    other[4] = 5;
    Camera().SetParameter(IPC_PARAM_RECORD, other);
    Camera().RefuseNext(IPC_PARAM_RECORD_EXTRA, devsim::ConfigRequest::Get);
    const Bytes before = page.Copy();
    ExpectBox(181);
    Press(page, CIPCRecordCfgDlg::kQueryButton);
    EXPECT_EQ(page.Copy(), before);
    Camera().SetParameter(IPC_PARAM_RECORD, record);

    // A refused record write does not try the extra block.
    Select(page, CIPCRecordCfgDlg::kStorageList, 0);
    const int extraSets = SetsOf(IPC_PARAM_RECORD_EXTRA);
    Camera().RefuseNext(IPC_PARAM_RECORD, devsim::ConfigRequest::Set);
    ExpectBox(183);
    Press(page, CIPCRecordCfgDlg::kSaveButton);
    EXPECT_EQ(SetsOf(IPC_PARAM_RECORD_EXTRA), extraSets);
    // The copy still has the old storage entry although the list already shows the new one: a
    // refused save leaves the copy alone.
    EXPECT_EQ(page.Copy(), before);

    // The choice is still in the list, so pressing Save again sends it without selecting it anew.
    ExpectBox(548);
    Press(page, CIPCRecordCfgDlg::kSaveButton);
    const Bytes sentExtra = Camera().Parameter(IPC_PARAM_RECORD_EXTRA);
    Bytes expectedExtra = extra;
    expectedExtra[0] = 0;
    expectedExtra[1] = 1;
    EXPECT_EQ(sentExtra, expectedExtra) << "the stream byte outside the list goes back as held";
    const Bytes sentRecord = Camera().Parameter(IPC_PARAM_RECORD);
    EXPECT_EQ(sentRecord[0], 0);
    // These 227 bytes are the three behind the flag and the 7 * 32 of the schedule, up to byte
    // 227.
    EXPECT_EQ(std::memcmp(sentRecord.data() + 1, record.data() + 1, 227), 0);
    EXPECT_EQ(std::memcmp(page.Copy().data() + 232, sentExtra.data(), 16), 0)
        << "the frame handed the sent record back";
}

TEST_F(IpcSchedulePages, CaptureSaveSetsByte228AndKeepsTheIntervalChoice) {
    EnterNewCamera();
    Bytes block = Pattern(kParamCaptureBytes, 4, 0x30);
    block[0] = 1;
    // Starts as 0 and is expected as 1 after the save, so the 1 comes from the page and not from
    // the block it loaded.
    block[228] = 0;
    block[229] = 1;
    le::StoreU16(block.data() + 230, 15);
    Camera().SetParameter(IPC_PARAM_CAPTURE, block);
    auto& page = OpenPage<CIPCCaptrueSettingDlg>(WM_IPC_OPEN_CAPTURE);
    EXPECT_EQ(TextOf(page, CIPCCaptrueSettingDlg::kIntervalList), "15");

    // An interval of 20 keeps the previous choice, which Save then writes.
    le::StoreU16(block.data() + 230, 20);
    Camera().SetParameter(IPC_PARAM_CAPTURE, block);
    Press(page, CIPCCaptrueSettingDlg::kQueryButton);
    // Entry 2 is the 15 seconds of the first query, so the number 20 stays out of the save below.
    EXPECT_EQ(Selection(page, CIPCCaptrueSettingDlg::kIntervalList), 2);

    // Clearing the enable box disables the FTP box too; its tick is still written.
    SetCheck(page, CIPCCaptrueSettingDlg::kEnableCheck, false);
    EXPECT_FALSE(IsEnabled(page, CIPCCaptrueSettingDlg::kFtpCheck));
    EXPECT_FALSE(IsEnabled(page, CIPCCaptrueSettingDlg::kIntervalList));
    EXPECT_FALSE(IsEnabled(page, kDayList));
    ExpectBox(548);
    Press(page, CIPCCaptrueSettingDlg::kSaveButton);
    const Bytes sent = Camera().Parameter(IPC_PARAM_CAPTURE);
    EXPECT_EQ(sent[0], 0);
    EXPECT_EQ(sent[228], 1);
    EXPECT_EQ(sent[229], 1);
    EXPECT_EQ(le::LoadU16(sent.data() + 230), 15);
    // Bytes 232 to 247 and bytes 1 to 3 come back as received.
    EXPECT_EQ(std::memcmp(sent.data() + 232, block.data() + 232, 16), 0);
    EXPECT_EQ(std::memcmp(sent.data() + 1, block.data() + 1, 3), 0);
    EXPECT_EQ(page.Copy(), sent);

    // A refused write: 183, the copy stays.
    Camera().RefuseNext(IPC_PARAM_CAPTURE, devsim::ConfigRequest::Set);
    // The tick makes this save differ from the last one in byte 0, so an equal copy afterwards
    // shows that the refused value was not taken over.
    SetCheck(page, CIPCCaptrueSettingDlg::kEnableCheck, true);
    ExpectBox(183);
    Press(page, CIPCCaptrueSettingDlg::kSaveButton);
    EXPECT_EQ(page.Copy(), sent);
}

TEST_F(IpcSchedulePages, ColorToBlackWritesTheLevelOnlyAfterTheSchedule) {
    EnterNewCamera();
    Bytes block = Pattern(kParamColorToBlackBytes, 4, 0x40);
    block[0] = 5;
    // Only byte 0 is the level. The 0x77 in the others shows whether a save returns them as they
    // were.
    Bytes level(kParamColorToBlackLevelBytes, 0x77);
    level[0] = 0;
    Camera().SetParameter(IPC_PARAM_COLOR_TO_BLACK, block);
    Camera().SetParameter(IPC_PARAM_COLOR_TO_BLACK_LEVEL, level);
    auto& page = OpenPage<CIPCColorToBlackDlg>(WM_IPC_OPEN_COLOR_TO_BLACK);
    EXPECT_TRUE(IsChecked(page, 1480));
    EXPECT_EQ(Selection(page, CIPCColorToBlackDlg::kSensitivityList), 0);

    Select(page, CIPCColorToBlackDlg::kSensitivityList, 2);
    // Unlike the record page's storage list, this one changes the copy without waiting for a save;
    // the level is at byte 228 of it.
    EXPECT_EQ(page.Copy()[228], 2) << "into the copy at once";

    // A refused schedule write sends no level.
    const int levelSets = Camera().CountReceived(camproto::CAM_CMD_SET_PARAM,
                                                 static_cast<int>(IPC_PARAM_COLOR_TO_BLACK_LEVEL));
    Camera().RefuseNext(IPC_PARAM_COLOR_TO_BLACK, devsim::ConfigRequest::Set);
    ExpectBox(183);
    Press(page, CIPCColorToBlackDlg::kSaveButton);
    EXPECT_EQ(Camera().CountReceived(camproto::CAM_CMD_SET_PARAM,
                                     static_cast<int>(IPC_PARAM_COLOR_TO_BLACK_LEVEL)),
              levelSets);
    EXPECT_EQ(Camera().Parameter(IPC_PARAM_COLOR_TO_BLACK_LEVEL), level);

    // "Everyday" spreads the shown day; the flag 5 goes back as 1, the level as chosen.
    Select(page, kDayList, 3);
    Select(page, 1261, 20);  // period 1 ends 20:00:00
    Select(page, kApplyTo, 1);
    ExpectBox(548);
    Press(page, CIPCColorToBlackDlg::kSaveButton);
    const Bytes sent = Camera().Parameter(IPC_PARAM_COLOR_TO_BLACK);
    EXPECT_EQ(sent[0], 1);
    EXPECT_EQ(std::memcmp(sent.data() + 1, block.data() + 1, 3), 0);
    for (int day = 0; day < 7; ++day) {
        EXPECT_EQ(sent[4 + day * 32 + 3], 20) << day;
        // Every day now has the start 3, 10, 0 of day 3; the days had hours 0 to 6 before.
        EXPECT_EQ(std::memcmp(sent.data() + 4 + day * 32, block.data() + 4 + 3 * 32, 3), 0);
    }
    Bytes expectedLevel = level;
    expectedLevel[0] = 2;
    EXPECT_EQ(Camera().Parameter(IPC_PARAM_COLOR_TO_BLACK_LEVEL), expectedLevel);

    // A query while Tuesday is shown shows Tuesday of the new blocks.
    Bytes fresh = Pattern(kParamColorToBlackBytes, 4, 0x50);
    // After the spreading, day 2 starts at 3 on the page. The 13 can therefore only come from the
    // new block.
    fresh[4 + 2 * 32 + 0] = 13;
    Camera().SetParameter(IPC_PARAM_COLOR_TO_BLACK, fresh);
    // The day is chosen before the query, which has to keep that choice while it replaces the
    // numbers.
    Select(page, kDayList, 2);
    Press(page, CIPCColorToBlackDlg::kQueryButton);
    EXPECT_EQ(Selection(page, kDayList), 2);
    EXPECT_EQ(Selection(page, 1255), 13);
}

}  // namespace
