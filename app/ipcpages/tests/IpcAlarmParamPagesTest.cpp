// The frame's motion, I/O and PIR pages against a simulated camera: the shared schedule
// editor and linkage section, queries and saves through the camera network library.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "controls/testing/BoxAnswers.h"
#include "ipcpages/AlarmParamPage.h"
#include "ipcpages/IpcIds.h"
#include "ipcpages/testing/IpcPageFixture.h"
#include "remotecfg/RemoteConfigTitle.h"
#include "winui/ComboBox.h"

using ipcpages_test::IpcPageFixture;
using namespace ipcpages;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Control ids of the schedule editor that the pages share: the shown day, the choice of days a
// save applies to, and the enable box.
constexpr int kDayList = 1250;
constexpr int kApplyTo = 1251;
constexpr int kEnable = 1480;
// Period 1 start hour, minute, second; end hour, minute, second; period 3 end second.
constexpr int kP1[6] = {1255, 1256, 1257, 1261, 1262, 1263};
constexpr int kP3EndSecond = 1275;

// A block whose every byte is told apart, with the schedule and linkage fields valid.
Bytes PatternBlock(std::size_t bytes, std::size_t schedule, std::size_t linkage) {
    Bytes block(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        // Values run from 0x80 to 0xE0 and repeat every 97 bytes. As 97 is no multiple of an
        // 8-byte period or a 32-byte day, data copied to the wrong period or day is noticed.
        block[i] = static_cast<std::uint8_t>(0x80 + i % 97);
    }
    // Seven days of 32 bytes, each with four periods of 8. All periods of day d run from d:00:00
    // to (d+1):30:00, so Tuesday, day 2, has 02:00:00 to 03:30:00.
    for (std::size_t day = 0; day < 7; ++day) {
        for (std::size_t period = 0; period < 4; ++period) {
            std::uint8_t* p = block.data() + schedule + day * 32 + period * 8;
            const std::uint8_t times[6] = {static_cast<std::uint8_t>(day),     0,  0,
                                           static_cast<std::uint8_t>(day + 1), 30, 0};
            // Only the six time bytes are set. The last two of each period keep the pattern, and
            // tests use them to see that a save preserves them.
            std::memcpy(p, times, 6);
        }
    }
    // Fields get values that the page can show, such as snapshot count 2 at byte 13, output
    // duration 4 at 14 and record duration 60 at 16. Bytes 12, 18 and 19 and those from 24 on keep
    // the pattern.
    std::uint8_t* l = block.data() + linkage;
    le::StoreU32(l + 0, 1);
    le::StoreU32(l + 4, 0);
    le::StoreU32(l + 8, 1);
    l[13] = 2;
    le::StoreU16(l + 14, 4);
    le::StoreU16(l + 16, 60);
    l[20] = 1;
    l[21] = 0;
    l[22] = 0;
    l[23] = 1;
    return block;
}

class IpcAlarmParamPages : public IpcPageFixture {
protected:
    // The message both asks the frame to open a page and serves as the key for finding it
    // afterwards. A camera is entered only if the test has no session yet, so blocks can be set on
    // it beforehand.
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
    CIPCMotionDlg& OpenMotion() { return OpenPage<CIPCMotionDlg>(WM_IPC_OPEN_MOTION); }
    CIPCIODlg& OpenIo() { return OpenPage<CIPCIODlg>(WM_IPC_OPEN_IO_ALARM); }
    IPCPirDlg& OpenPir() { return OpenPage<IPCPirDlg>(WM_IPC_OPEN_PIR); }

    // Returns what the camera holds after the press, not what was sent. When the save is refused,
    // the result is therefore the camera's former block, which lets one helper serve successes and
    // failures. The parameter id comes from the page's layout, so it works for all three pages.
    Bytes Save(CIpcAlarmParamPage& page, int box = 548) {
        const std::uint32_t id = page.Layout().paramId;
        ExpectBox(box);
        Press(page, CIpcAlarmParamPage::kSaveButton);
        return Camera().Parameter(id);
    }
    // The lists start at 0, so a value is also its index. Values come in the order of the ids:
    // start hour, minute, second, then the same for the end.
    void SetTimes(CWnd& page, const int (&ids)[6], std::initializer_list<int> values) {
        int i = 0;
        for (int value : values) {
            Select(page, ids[i++], value);
        }
    }
    std::vector<int> TimesOf(CWnd& page, const int (&ids)[6]) {
        std::vector<int> times;
        for (int id : ids) {
            times.push_back(Selection(page, id));
        }
        return times;
    }
};

// Sensitivity is stored as a number but offered as three entries. Up to 3 shows entry 1 and is
// saved as 3; 4 to 6 shows entry 2 and is saved as 5; 7 and above shows entry 0 and is saved as 7.
// Even a save without edits can thus change the byte: a stored 4 goes back as 5.
TEST_F(IpcAlarmParamPages, MotionSensitivityAndIntervalMapping) {
    EnterNewCamera();
    struct Case {
        std::uint8_t stored;
        int entry;
        std::uint8_t written;
    };
    const Case cases[] = {{0, 1, 3}, {3, 1, 3}, {4, 2, 5},  {5, 2, 5},
                          {6, 2, 5}, {7, 0, 7}, {200, 0, 7}};
    for (const Case& c : cases) {
        Bytes block = PatternBlock(kParamMotionBytes, 140, 364);
        block[0] = c.stored;
        block[1] = c.stored == 0 ? 11 : 4;  // 11 is not offered: shows "1"
        Camera().SetParameter(IPC_PARAM_MOTION, block);
        auto& page = OpenMotion();
        // Opening the page again shows the frame's copy from the last save, so the query is what
        // fetches the block just set on the camera.
        Press(page, CIpcAlarmParamPage::kQueryButton);
        EXPECT_EQ(Selection(page, CIPCMotionDlg::kSensitivityList), c.entry) << int(c.stored);
        EXPECT_EQ(TextOf(page, CIPCMotionDlg::kIntervalList), c.stored == 0 ? "1" : "4");
        const Bytes sent = Save(page);
        EXPECT_EQ(sent[0], c.written) << int(c.stored);
        EXPECT_EQ(sent[1], c.stored == 0 ? 1 : 4);
    }
}

// A save first reads the block from the camera, puts the page's own fields into it and writes the
// result. Data that another page stored in the meantime survives that way, and both the read and
// the write can fail.
TEST_F(IpcAlarmParamPages, MotionSaveStartsFromTheCamerasBlockAndFailuresChangeNothing) {
    EnterNewCamera();
    const Bytes first = PatternBlock(kParamMotionBytes, 140, 364);
    Camera().SetParameter(IPC_PARAM_MOTION, first);
    auto& page = OpenMotion();
    EXPECT_EQ(page.Block(), first) << "the frame read the block once on opening";

    // The motion area page wrote new areas meanwhile.
    Bytes areas = first;
    // Byte 2 and bytes 8 to 135 are not edited on this page, so the save must return them as the
    // camera holds them now and not as the page first read them.
    areas[2] = 3;
    for (std::size_t i = 8; i < 136; ++i) {
        areas[i] = static_cast<std::uint8_t>(i);
    }
    Camera().SetParameter(IPC_PARAM_MOTION, areas);
    Bytes sent = Save(page);
    EXPECT_EQ(sent[2], 3);
    EXPECT_EQ(std::memcmp(sent.data() + 8, areas.data() + 8, 128), 0);
    // The linkage section starts at 364 and its last written byte is 364 + 26 = 390. The 17 bytes
    // after it belong to no control.
    EXPECT_EQ(std::memcmp(sent.data() + 391, areas.data() + 391, 17), 0);
    EXPECT_EQ(page.Block(), sent);
    const Bytes saved = sent;

    // A failed read at the start of the save and a failed write: 183, no copy changes.
    Select(page, CIPCMotionDlg::kSensitivityList, 0);
    for (devsim::ConfigRequest which : {devsim::ConfigRequest::Get, devsim::ConfigRequest::Set}) {
        Camera().RefuseNext(IPC_PARAM_MOTION, which);
        EXPECT_EQ(Save(page, 183), saved);
        EXPECT_EQ(page.Block(), saved);
    }
    // Reopened, the frame hands its copy of the last successful save.
    frame_->SendMessage(WM_IPC_OPEN_NETWORK, 0, 0);
    // The camera's block now differs from the last save, so finding `saved` on the reopened page
    // shows that it came from the frame's copy and not from a new read.
    Camera().SetParameter(IPC_PARAM_MOTION, first);
    auto& again = OpenMotion();
    EXPECT_EQ(again.Block(), saved);

    // A failed query: 181, nothing changes.
    Camera().RefuseNext(IPC_PARAM_MOTION, devsim::ConfigRequest::Get);
    ExpectBox(181);
    Press(again, CIpcAlarmParamPage::kQueryButton);
    EXPECT_EQ(again.Block(), saved);
    EXPECT_TRUE(IsEnabled(again, CIpcAlarmParamPage::kQueryButton));
}

// The editor holds edits for the shown day only: choosing another day drops them, and a save
// checks and writes just that day. The other days go back as the camera holds them, even an
// invalid one, unless "Everyday" is chosen.
TEST_F(IpcAlarmParamPages, ScheduleEditorShowsOneDayAndSavesOnlyItsEdits) {
    EnterNewCamera();
    Bytes block = PatternBlock(kParamMotionBytes, 140, 364);
    block[136] = 1;
    // Saturday's period 2 is invalid on the camera; it is not the shown day.
    block[140 + 6 * 32 + 8 + 0] = 20;
    // Saturday's period 2 now runs from 20:00:00 to 10:30:00, so its start lies after its end.
    block[140 + 6 * 32 + 8 + 3] = 10;
    block[140 + 2 * 32 + 6] = 0x66;  // a kept byte of Tuesday's period 1
    Camera().SetParameter(IPC_PARAM_MOTION, block);
    auto& page = OpenMotion();
    EXPECT_EQ(Selection(page, kApplyTo), 0);

    Select(page, kDayList, 2);  // Tuesday: 02:00:00 - 03:30:00
    EXPECT_EQ(TimesOf(page, kP1), (std::vector<int>{2, 0, 0, 3, 30, 0}));
    SetTimes(page, kP1, {8, 15, 0, 9, 0, 0});
    Select(page, kDayList, 3);
    EXPECT_EQ(TimesOf(page, kP1), (std::vector<int>{3, 0, 0, 4, 30, 0}));
    Select(page, kDayList, 2);
    EXPECT_EQ(TimesOf(page, kP1), (std::vector<int>{2, 0, 0, 3, 30, 0})) << "the edit dropped";

    // With the box cleared the shown day is still checked and written.
    SetTimes(page, kP1, {8, 15, 0, 9, 0, 0});
    SetCheck(page, kEnable, false);
    EXPECT_FALSE(IsEnabled(page, kDayList));
    EXPECT_FALSE(IsEnabled(page, kP1[0]));
    Bytes sent = Save(page);
    EXPECT_EQ(sent[136], 0);
    // Six edited time bytes followed by the two bytes of the period that the editor does not show,
    // which must come back as stored.
    const std::uint8_t tuesday[8] = {8, 15, 0, 9, 0, 0, 0x66, block[140 + 2 * 32 + 7]};
    EXPECT_EQ(std::memcmp(sent.data() + 140 + 2 * 32, tuesday, 8), 0);
    EXPECT_EQ(sent[140 + 6 * 32 + 8], 20) << "Saturday sent unchecked";
    EXPECT_EQ(std::memcmp(sent.data() + 140 + 3 * 32, block.data() + 140 + 3 * 32, 32), 0);

    // Period 3 one second short: the warning names it and nothing is written.
    const Bytes held = Camera().Parameter(IPC_PARAM_MOTION);
    // Period 3 is set to start at 05:00:01 and end at 05:00:00. The ids 1267 to 1269 are its start
    // and 1273 to 1275 its end.
    Select(page, 1273, 5);
    Select(page, 1274, 0);
    Select(page, 1267, 5);
    Select(page, 1268, 0);
    Select(page, 1269, 1);
    Select(page, kP3EndSecond, 0);
    char text[160];
    std::snprintf(text, sizeof text, Lang(971).c_str(), 3);
    // The warning contains the number of the period, so the expected text is formatted first;
    // ExpectBox takes plain strings by id only.
    controls::test::AnswerWarning(modal, IDOK, text);
    Press(page, CIpcAlarmParamPage::kSaveButton);
    EXPECT_EQ(Camera().Parameter(IPC_PARAM_MOTION), held);
    EXPECT_EQ(TakeBoxTexts().back(), text);

    // "Everyday" spreads the shown day over the week; the choice stays after the save.
    Select(page, kP3EndSecond, 1);
    Select(page, kApplyTo, 1);
    sent = Save(page);
    // Whole days are compared, so the bytes that the editor does not show, such as Tuesday's 0x66,
    // are spread as well, and Saturday's invalid period is overwritten.
    for (int day = 0; day < 7; ++day) {
        EXPECT_EQ(std::memcmp(sent.data() + 140 + day * 32, sent.data() + 140 + 2 * 32, 32), 0)
            << day;
    }
    EXPECT_EQ(Selection(page, kApplyTo), 1);
}

// A time that the lists do not offer leaves them without a selection, index -1. The save must then
// keep the stored byte; storing the index would turn hour 30 into 255.
TEST_F(IpcAlarmParamPages, StoredTimesOutsideTheListsGoBackUnchanged) {
    EnterNewCamera();
    Bytes block = PatternBlock(kParamMotionBytes, 140, 364);
    block[140 + 4 * 32 + 3] = 30;  // Thursday period 1 end hour 30, minute 75
    block[140 + 4 * 32 + 4] = 75;
    Camera().SetParameter(IPC_PARAM_MOTION, block);
    auto& page = OpenMotion();
    Select(page, kDayList, 4);
    EXPECT_EQ(Selection(page, kP1[3]), -1);
    EXPECT_EQ(Selection(page, kP1[4]), -1);
    const Bytes sent = Save(page);
    EXPECT_EQ(sent[140 + 4 * 32 + 3], 30);
    EXPECT_EQ(sent[140 + 4 * 32 + 4], 75);
}

// A stored value that a list does not offer is shown as a default, and the save writes that
// default: output duration 11 becomes 1, record duration 15 becomes 5 and snapshot count 3 becomes
// 1. This differs from the schedule, where such values go back unchanged.
TEST_F(IpcAlarmParamPages, LinkageValuesShownAndWritten) {
    EnterNewCamera();
    Bytes block = PatternBlock(kParamMotionBytes, 140, 364);
    std::uint8_t* l = block.data() + 364;
    le::StoreU16(l + 14, 11);  // output duration not offered
    le::StoreU16(l + 16, 15);  // record duration not offered
    l[13] = 3;                 // snapshot count not offered
    l[21] = 7;                 // e-mail content: any non-zero is text and image
    l[24] = 1;
    l[25] = 1;  // cruise 4
    l[26] = 3;
    Camera().SetParameter(IPC_PARAM_MOTION, block);
    auto& page = OpenMotion();
    EXPECT_EQ(TextOf(page, 1954), "1");
    EXPECT_EQ(TextOf(page, 1949), "5");
    EXPECT_EQ(TextOf(page, 1955), "1");
    EXPECT_TRUE(IsChecked(page, 1967));
    EXPECT_FALSE(IsChecked(page, 1959));
    EXPECT_EQ(TextOf(page, CIpcAlarmLinkage::kPtzTypeList), Lang(359));
    // The number is stored from zero, so the 3 in byte 26 appears as "4".
    EXPECT_EQ(TextOf(page, CIpcAlarmLinkage::kPtzNumberList), "4");
    EXPECT_FALSE(Shown(*page.GetDlgItem(CIpcAlarmLinkage::kPtzTypeList))) << "not a dome";

    Bytes sent = Save(page);
    // From here l points into the block read back after the save and no longer into the one that
    // was set up.
    l = sent.data() + 364;
    EXPECT_EQ(le::LoadU16(l + 14), 1);
    EXPECT_EQ(le::LoadU16(l + 16), 5);
    EXPECT_EQ(l[13], 1) << "a snapshot stays enabled with one picture";
    EXPECT_EQ(l[21], 1);
    EXPECT_EQ(l[24], 1) << "hidden PTZ row still written";
    EXPECT_EQ(l[25], 1);
    EXPECT_EQ(l[26], 3);
    // Bytes 12, 18 and 19 of the section have no control and must return with the camera's values.
    EXPECT_EQ(l[12], block[364 + 12]);
    EXPECT_EQ(std::memcmp(l + 18, block.data() + 364 + 18, 2), 0);

    // A stored 600 shows "600"; choosing "Pattern" rebuilds the numbers 1 to 4.
    le::StoreU16(sent.data() + 364 + 16, 600);
    Camera().SetParameter(IPC_PARAM_MOTION, sent);
    Press(page, CIpcAlarmParamPage::kQueryButton);
    EXPECT_EQ(TextOf(page, 1949), "600");
    // Choosing another type refills the number list and selects its first entry: the "4" shown
    // before becomes "1", although the new list has a 4 too.
    Select(page, CIpcAlarmLinkage::kPtzTypeList, 2);
    auto* numbers = static_cast<CComboBox*>(page.GetDlgItem(CIpcAlarmLinkage::kPtzNumberList));
    EXPECT_EQ(numbers->GetCount(), 4);
    EXPECT_EQ(TextOf(page, CIpcAlarmLinkage::kPtzNumberList), "1");
    Select(page, CIpcAlarmLinkage::kPtzTypeList, 3);
    EXPECT_EQ(TextOf(page, 2184), Lang(1046));
}

// The model code is set before the camera logs in and makes it a dome. The same row is hidden for
// the default camera of the test above, where its values are still saved.
TEST_F(IpcAlarmParamPages, DomeModelsShowThePtzRow) {
    devsim::CameraOptions options;
    options.modelCode = 0xA10;
    EnterNewCamera(options);
    auto& motion = OpenMotion();
    for (int id : {2185, 2148, 1902, 2183, 2184, 2182, 2181}) {
        EXPECT_TRUE(Shown(*motion.GetDlgItem(id))) << id;
    }
    auto& io = OpenIo();
    EXPECT_TRUE(Shown(*io.GetDlgItem(2182)));
    EXPECT_FALSE(Shown(motion));
}

// The three pages share one editor but their blocks differ. I/O has the type at 0, the schedule at
// 8 and linkage at 232; PIR has the enable byte at 0, the schedule at 4 and linkage at 228.
// Whatever lies outside the edited fields must come back as the camera holds it.
TEST_F(IpcAlarmParamPages, IoAndPirSavesKeepTheCamerasHiddenBytes) {
    EnterNewCamera();
    Bytes io = PatternBlock(kParamIoAlarmBytes, 8, 232);
    io[0] = 2;
    Camera().SetParameter(IPC_PARAM_IO_ALARM, io);
    Bytes pir = PatternBlock(kParamPirBytes, 4, 228);
    Camera().SetParameter(IPC_PARAM_PIR, pir);

    auto& ioPage = OpenIo();
    EXPECT_EQ(TextOf(ioPage, CIPCIODlg::kTypeList), "N.C.");
    Bytes sent = Save(ioPage);
    // A stored type of 2 is shown as "N.C." and saved as 1, the value of that entry.
    EXPECT_EQ(sent[0], 1);
    EXPECT_EQ(std::memcmp(sent.data() + 1, io.data() + 1, 3), 0);
    EXPECT_EQ(std::memcmp(sent.data() + 5, io.data() + 5, 3), 0);
    // Linkage ends at 232 + 26 = 258 here, so the 13 bytes from 259 on are hidden.
    EXPECT_EQ(std::memcmp(sent.data() + 259, io.data() + 259, 13), 0);
    EXPECT_EQ(std::memcmp(sent.data() + 8, io.data() + 8, 224), 0) << "schedule unchanged";

    auto& pirPage = OpenPir();
    EXPECT_FALSE(Shown(ioPage));
    sent = Save(pirPage);
    EXPECT_EQ(std::memcmp(sent.data() + 1, pir.data() + 1, 3), 0);
    // The PIR page writes only the first 24 bytes of the section, up to 251. Bytes 24 to 26, which
    // hold the PTZ values on the motion page, count as hidden here.
    EXPECT_EQ(std::memcmp(sent.data() + 252, pir.data() + 252, 16), 0);
    EXPECT_EQ(sent[0], pir[0] != 0 ? 1 : 0);
    EXPECT_EQ(std::memcmp(sent.data() + 4, pir.data() + 4, 224), 0);

    // Another camera's bytes never reach this one: a hidden byte changed on the camera
    // after the page's last query goes back as the camera now holds it.
    Bytes changed = Camera().Parameter(IPC_PARAM_PIR);
    // Byte 260 lies in that hidden range. Finding the new value after the save shows that the page
    // read the camera again before writing and did not send its older copy.
    changed[260] = 0x11;
    Camera().SetParameter(IPC_PARAM_PIR, changed);
    sent = Save(pirPage);
    EXPECT_EQ(sent[260], 0x11);
}

}  // namespace
