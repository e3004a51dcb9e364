// The camera time and user list pages, opened from the frame's menu requests against a
// simulated camera.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "camproto/CameraProtocol.h"
#include "ipcpages/TimePage.h"
#include "ipcpages/UserListPage.h"
#include "ipcpages/testing/IpcPageFixture.h"
#include "remotecfg/RemoteConfigTitle.h"
#include "winui/DateTimeCtrl.h"
#include "winui/testkit/Input.h"
#include "winui/testkit/UiTest.h"

using ipcpages_test::IpcPageFixture;
using namespace ipcpages;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::array<std::int32_t, 6>;

namespace {

using Time = CIPCTimeCfgDlg;

// Builds the camera's time record: NTP switch at 0, zone at 4, port at 8, server name from 12. At
// most 31 characters are copied into a zeroed block, so the name always ends in a zero byte. The
// tests use it both to set the camera up and as the expected result, which compares the unused
// bytes too.
Bytes TimeBlock(std::int32_t ntp, std::int32_t zone, std::int32_t port, const char* server) {
    Bytes block(kParamTimeBytes, 0);
    le::StoreU32(block.data(), static_cast<std::uint32_t>(ntp));
    le::StoreU32(block.data() + 4, static_cast<std::uint32_t>(zone));
    le::StoreU32(block.data() + 8, static_cast<std::uint32_t>(port));
    std::strncpy(reinterpret_cast<char*>(block.data() + 12), server, 31);
    return block;
}

// Opens the time page on a camera with a known clock and time record. Zone and NTP travel in one
// command and the clock in another, and they are counted separately, so a test can tell which of
// the two a save has sent.
class IpcTimePage : public IpcPageFixture {
protected:
    // A camera entered, its clock standing still at `clock` and its time block `block`; the
    // page opened as the menu opens it.
    CIPCTimeCfgDlg& Open(const Clock& clock = {2025, 3, 9, 9, 5, 0},
                         const Bytes& block = TimeBlock(1, 25, 123, "127.0.0.9")) {
        EnterNewCamera();
        // A source that always returns 0 stops the clock, so times can be compared to the exact
        // second. Clock and record must both be in place before the open message, because that
        // first opening reads them.
        Camera().SetClockSource([] { return std::int64_t{0}; });
        Camera().SetClock(clock);
        Camera().SetParameter(IPC_PARAM_TIME, block);
        frame_->SendMessage(WM_IPC_OPEN_TIME, 0, 0);
        winui::test::Pump();
        auto* page = dynamic_cast<CIPCTimeCfgDlg*>(frame_->HostedCameraPage(WM_IPC_OPEN_TIME));
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(page != nullptr && Shown(*page));
        return *page;
    }
    static SYSTEMTIME PickerDate(CWnd& page) {
        SYSTEMTIME date{};
        static_cast<CDateTimeCtrl*>(page.GetDlgItem(Time::kDatePicker))->GetTime(&date);
        return date;
    }
    // Running totals, which may already include earlier traffic. A test takes the count before an
    // action and compares it afterwards.
    int ParamWrites() { return Camera().CountReceived(camproto::CAM_CMD_SET_PARAM); }
    int ClockWrites() { return Camera().CountReceived(camproto::CAM_CMD_SET_TIME); }
    Bytes Stored() { return Camera().Parameter(IPC_PARAM_TIME); }
    // Caption of the latest box, or an empty string when none was shown. It separates error boxes
    // from others, since refused saves carry text 719 as their caption.
    std::string LastCaption() {
        auto shown = modal.History();
        return shown.empty() ? std::string() : shown.back().caption;
    }
};

}  // namespace

TEST_F(IpcTimePage, OpeningShowsTheCameraClockZoneAndNtp) {
    // Zone 31 differs from the fixture's default of 25, so the selection can only match if it came
    // from this record.
    CIPCTimeCfgDlg& page = Open({2025, 3, 9, 9, 5, 0}, TimeBlock(1, 31, 123, "127.0.0.9"));
    const SYSTEMTIME date = PickerDate(page);
    EXPECT_EQ(date.wYear, 2025);
    EXPECT_EQ(date.wMonth, 3);
    EXPECT_EQ(date.wDay, 9);
    EXPECT_EQ(TextOf(page, Time::kHourList), "09");
    EXPECT_EQ(TextOf(page, Time::kMinuteList), "05");
    EXPECT_EQ(TextOf(page, Time::kSecondList), "00");
    EXPECT_EQ(Selection(page, Time::kZoneList), 31);
    EXPECT_EQ(TextOf(page, Time::kZoneList), CIpcPage::Lang(246));
    EXPECT_TRUE(IsChecked(page, Time::kNtpCheck));
    EXPECT_EQ(TextOf(page, Time::kServerAddress), "127.0.0.9");
    EXPECT_EQ(TextOf(page, Time::kPortEdit), "123");
    EXPECT_EQ(TextOf(*frame_, 1766), CIpcPage::Lang(968));

    // The second opening shows the frame's copy without asking the camera again.
    const int reads = Camera().CountReceived(camproto::CAM_CMD_GET_TIME);
    // Opening another page first takes the time page off the screen, so the next message is a real
    // second opening.
    frame_->SendMessage(WM_IPC_OPEN_VERSION, 0, 0);
    frame_->SendMessage(WM_IPC_OPEN_TIME, 0, 0);
    winui::test::Pump();
    EXPECT_TRUE(Shown(page));
    EXPECT_EQ(Camera().CountReceived(camproto::CAM_CMD_GET_TIME), reads);
    EXPECT_EQ(TextOf(page, Time::kHourList), "09");

    // A record without a date leaves the picker as it is.
    IpcTimeRequest empty{};
    page.SetParamBlock(reinterpret_cast<const std::uint8_t*>(&empty), sizeof empty);
    page.FillControls();
    EXPECT_EQ(PickerDate(page).wYear, 2025);
    EXPECT_EQ(PickerDate(page).wDay, 9);
}

TEST_F(IpcTimePage, SaveSendsZoneAndNtpAndLeavesTheClockAlone) {
    CIPCTimeCfgDlg& page = Open();
    // Taken after the opening, so only a clock command sent by the save itself could change it.
    const int clockWrites = ClockWrites();
    Camera().SetClock({2025, 3, 9, 11, 0, 0});  // the camera's clock went on meanwhile
    Select(page, Time::kZoneList, 8);
    ExpectBox(548);
    Press(page, Time::kSaveButton);
    // Comparing the whole record shows that the zone moved from 25 to 8 and that switch, port and
    // server were carried over unchanged.
    EXPECT_EQ(Stored(), TimeBlock(1, 8, 123, "127.0.0.9"));
    EXPECT_EQ(ClockWrites(), clockWrites) << "the clock read at opening is not sent back";
    EXPECT_EQ(Camera().Clock(), (Clock{2025, 3, 9, 11, 0, 0}));

    // NTP off: the address is disabled, the port read-only, and both still carried.
    SetCheck(page, Time::kNtpCheck, false);
    EXPECT_FALSE(IsEnabled(page, Time::kServerAddress));
    // The port edit is locked through its read-only style and not by disabling it, so the style
    // bit has to be tested here.
    EXPECT_NE(page.GetDlgItem(Time::kPortEdit)->GetStyle() & ES_READONLY, 0u);
    ExpectBox(548);
    Press(page, Time::kSaveButton);
    EXPECT_EQ(Stored(), TimeBlock(0, 8, 123, "127.0.0.9"));
    SetCheck(page, Time::kNtpCheck, true);
    EXPECT_TRUE(IsEnabled(page, Time::kServerAddress));
    EXPECT_EQ(page.GetDlgItem(Time::kPortEdit)->GetStyle() & ES_READONLY, 0u);

    // A refused write is reported; the page keeps what the operator chose.
    Camera().RefuseNext(IPC_PARAM_TIME, devsim::ConfigRequest::Set);
    ExpectBox(183);
    Press(page, Time::kSaveButton);
    EXPECT_EQ(modal.Pending(), 0u);
    // Zone 8 stays selected after the refusal, so the operator can press save again without
    // entering anything anew.
    EXPECT_EQ(Selection(page, Time::kZoneList), 8);
}

TEST_F(IpcTimePage, PortTextsInAndOutOfRange) {
    CIPCTimeCfgDlg& page = Open();
    struct Case {
        const char* text;
        bool sent;
        std::int32_t port;
    };
    // The accepted range is 0 to 65535, tested at both ends and one step beyond each. Text is read
    // up to the first character that is no digit, so "80a" gives 80 and an empty edit gives 0;
    // neither is an error.
    const Case cases[] = {
        {"65536", false, 0}, {"-1", false, 0},  {"65535", true, 65535},
        {"0", true, 0},      {"80a", true, 80}, {"", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Counted anew for each row, because the accepted rows before it have already added
        // writes.
        const int writes = ParamWrites();
        Type(page, Time::kPortEdit, c.text);
        ExpectBox(c.sent ? 548 : 182);
        Press(page, Time::kSaveButton);
        EXPECT_EQ(modal.Pending(), 0u);
        if (c.sent) {
            EXPECT_EQ(ParamWrites(), writes + 1);
            EXPECT_EQ(le::LoadU32(Stored().data() + 8), static_cast<std::uint32_t>(c.port));
        } else {
            EXPECT_EQ(LastCaption(), CIpcPage::Lang(719));
            EXPECT_EQ(ParamWrites(), writes) << "nothing sent";
            EXPECT_TRUE(IsEnabled(page, Time::kSaveButton));
        }
    }
}

TEST_F(IpcTimePage, AClockSetOnThePageIsSentAndAnImpossibleOneRefused) {
    CIPCTimeCfgDlg& page = Open();
    // Only hour and second are chosen. Date and minute come from the clock read at opening, so
    // 09:05:00 becomes 10:05:30.
    Select(page, Time::kHourList, 10);
    Select(page, Time::kSecondList, 30);
    ExpectBox(548);
    Press(page, Time::kSaveButton);
    EXPECT_EQ(Camera().Clock(), (Clock{2025, 3, 9, 10, 5, 30}));
    // Once saved, the next save leaves the clock alone again.
    Camera().SetClock({2025, 3, 9, 12, 0, 0});
    ExpectBox(548);
    Press(page, Time::kSaveButton);
    EXPECT_EQ(Camera().Clock(), (Clock{2025, 3, 9, 12, 0, 0}));

    // The operator steps the date on the picker.
    CWnd* picker = page.GetDlgItem(Time::kDatePicker);
    // The key acts on the focused control, so the picker needs the focus first. Stepping the date
    // must mark the clock as set by the operator, just as choosing from the lists does.
    picker->SetFocus();
    winui::test::PressKey(picker->m_hWnd, VK_UP);
    winui::test::Pump();
    EXPECT_TRUE(page.ClockSet());

    // No hour chosen: no real time, refused before anything is sent.
    const int params = ParamWrites();
    const int clocks = ClockWrites();
    // A selection of -1 leaves the hour list without a choice.
    Select(page, Time::kHourList, -1);
    ExpectBox(771);
    Press(page, Time::kSaveButton);
    EXPECT_EQ(modal.Pending(), 0u);
    EXPECT_EQ(LastCaption(), CIpcPage::Lang(719));
    // Neither count may move: the clock is checked before the zone and NTP record goes out, so a
    // refused time cannot leave the camera half updated.
    EXPECT_EQ(ParamWrites(), params);
    EXPECT_EQ(ClockWrites(), clocks);
}

TEST_F(IpcTimePage, SyncPcSetsTheCameraClockAndTheNextSaveSendsIt) {
    CIPCTimeCfgDlg& page = Open();
    SYSTEMTIME pc{};
    pc.wYear = 2026;
    pc.wMonth = 7;
    pc.wDay = 8;
    pc.wHour = 10;
    pc.wMinute = 11;
    pc.wSecond = 12;
    // Replaces the PC's clock with a fixed time, so that the camera's clock can be compared to the
    // second.
    page.SetLocalTimeSource([pc] { return pc; });
    const int params = ParamWrites();
    ExpectBox(1);
    Press(page, Time::kSyncButton);
    EXPECT_EQ(Camera().Clock(), (Clock{2026, 7, 8, 10, 11, 12}));
    EXPECT_EQ(ParamWrites(), params) << "zone and NTP are not sent by the sync";
    EXPECT_EQ(PickerDate(page).wYear, 2026);
    EXPECT_EQ(TextOf(page, Time::kHourList), "10");
    EXPECT_EQ(TextOf(page, Time::kSecondList), "12");

    // Moves the camera well away from the synced time. The save has to bring it back to 2026,
    // which shows that a sync leaves the page's clock marked for sending.
    Camera().SetClock({2030, 1, 1, 0, 0, 0});
    ExpectBox(548);
    Press(page, Time::kSaveButton);
    EXPECT_EQ(Camera().Clock(), (Clock{2026, 7, 8, 10, 11, 12}));

    // A camera that refuses the clock.
    Camera().SetNextResult(camproto::CAM_CMD_SET_TIME, 3);
    ExpectBox(0);
    Press(page, Time::kSyncButton);
    EXPECT_EQ(LastCaption(), CIpcPage::Lang(719));
}

TEST_F(IpcTimePage, CheckReadsAgainAndAFailedReadChangesNothing) {
    CIPCTimeCfgDlg& page = Open();
    Camera().SetClock({2027, 12, 31, 23, 59, 58});
    // Zone, switch, port and server all differ from the values at opening, so a match below can
    // only come from the new read.
    Camera().SetParameter(IPC_PARAM_TIME, TimeBlock(0, 12, 124, "127.0.0.8"));
    Press(page, Time::kQueryButton);
    EXPECT_EQ(PickerDate(page).wYear, 2027);
    EXPECT_EQ(TextOf(page, Time::kHourList), "23");
    EXPECT_EQ(Selection(page, Time::kZoneList), 12);
    EXPECT_FALSE(IsChecked(page, Time::kNtpCheck));
    EXPECT_EQ(TextOf(page, Time::kPortEdit), "124");

    Camera().RefuseNext(IPC_PARAM_TIME, devsim::ConfigRequest::Get);
    // The record is changed as well as refused. Had the page taken it in spite of the failure, it
    // would show zone 3 instead of 12.
    Camera().SetParameter(IPC_PARAM_TIME, TimeBlock(1, 3, 1, "127.0.0.7"));
    ExpectBox(181);
    Press(page, Time::kQueryButton);
    EXPECT_EQ(modal.Pending(), 0u);
    EXPECT_EQ(Selection(page, Time::kZoneList), 12);
    EXPECT_TRUE(IsEnabled(page, Time::kQueryButton) && IsEnabled(page, Time::kSaveButton));
}

// ---- user list ----

namespace {

constexpr int kUserList = 1903;
constexpr int kNameEdit = 1802;
constexpr int kPasswordEdit = 1804;
constexpr int kConfirmEdit = 1805;
constexpr int kSelectAll = 1907;
constexpr int kUserQuery = 1857;
constexpr int kAdd = 1917;
constexpr int kModify = 1918;
constexpr int kDelete = 1919;
// The five rights that depend on Device Configure, box 1911. They can be changed only while that
// box is checked or Select All is on.
constexpr int kConfigBoxes[] = {1912, 1913, 1914, 1915, 1916};
// The nine boxes in order of their ids, which is not the order of their bits in the rights word.
constexpr int kRightBoxes[] = {1908, 1909, 1910, 1911, 1912, 1913, 1914, 1915, 1916};

// Opens the user page on a camera with three known accounts. Their rights words differ on purpose:
// one is full, one has Device Configure, and one has a dependent right without it.
class IpcUserListPage : public IpcPageFixture {
protected:
    // The three users are set only when the camera is first entered. A test can therefore call
    // this again after changing the list and find its changes still there.
    CIPCUserManageDlg& Open() {
        if (frame_->SessionDeviceId() == 0) {
            EnterNewCamera();
            Camera().SetUsers(
                {{"admin", "admin", 0xFFFF}, {"guest", "g1", 0x0105}, {"op", "o1", 0x0013}});
        }
        frame_->SendMessage(WM_IPC_OPEN_USER, 0, 0);
        winui::test::Pump();
        auto* page = dynamic_cast<CIPCUserManageDlg*>(frame_->HostedCameraPage(WM_IPC_OPEN_USER));
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(page != nullptr && Shown(*page));
        return *page;
    }
    // Opening alone leaves the list empty, so the query button is pressed to fill it. The count of
    // 3 holds only before a test adds or deletes a user.
    CIPCUserManageDlg& OpenAndRead() {
        CIPCUserManageDlg& page = Open();
        Press(page, kUserQuery);
        EXPECT_EQ(page.List().GetItemCount(), 3);
        return page;
    }
    // The operator's click on a row, then the page's timer picking it up.
    static void ClickRow(CIPCUserManageDlg& page, int row) {
        CRect cell;
        // Column 1 holds the user name; the click goes to the middle of that cell. Sending the
        // timer message by hand spares the test the wait for the real timer.
        page.List().GetSubItemRect(row, 1, LVIR_BOUNDS, cell);
        winui::test::ClickAt(page.List().m_hWnd, cell.CenterPoint());
        winui::test::Pump();
        page.SendMessage(WM_TIMER, CIPCUserManageDlg::kRowTimer, 0);
    }
    static std::vector<std::string> Rows(CIPCUserManageDlg& page) {
        std::vector<std::string> rows;
        for (int i = 0; i < page.List().GetItemCount(); ++i) {
            rows.push_back(page.List().GetItemText(i, 1).Str());
        }
        return rows;
    }
    int Received(std::uint16_t command) { return Camera().CountReceived(command); }
    // Asks the camera itself, not the page, and returns null for an unknown name. The pointer
    // leads into users_, which the next call replaces, so it must not be kept across calls.
    const devsim::CameraServer::User* Stored(const std::string& name) {
        users_ = Camera().Users();
        for (const auto& user : users_) {
            if (user.name == name) {
                return &user;
            }
        }
        return nullptr;
    }
    // Holds the copy that Stored points into; a local copy would be gone when that method returns.
    std::vector<devsim::CameraServer::User> users_;
};

}  // namespace

TEST_F(IpcUserListPage, CheckListsTheUsersAndAClickLoadsOne) {
    CIPCUserManageDlg& page = Open();
    EXPECT_EQ(page.List().GetItemCount(), 0) << "nothing read in this session yet";
    // Opening the page must not query the camera; only the button does.
    EXPECT_EQ(Received(camproto::CAM_CMD_QUERY_USERS), 0);
    for (int id : kConfigBoxes) {
        EXPECT_FALSE(IsEnabled(page, id)) << id;
    }
    Press(page, kUserQuery);
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"admin", "guest", "op"}));

    // 0x0105: live video, device configuration and the log; the five boxes free but clear.
    ClickRow(page, 1);
    EXPECT_EQ(TextOf(page, kNameEdit), "guest");
    EXPECT_EQ(TextOf(page, kPasswordEdit), "") << "the camera hands out no password";
    EXPECT_EQ(TextOf(page, kConfirmEdit), "");
    for (int id : kRightBoxes) {
        // 0x0105 has bits 0, 2 and 8 set, which belong to boxes 1908, 1911 and 1910.
        const bool expected = id == 1908 || id == 1911 || id == 1910;
        EXPECT_EQ(IsChecked(page, id), expected) << id;
    }
    for (int id : kConfigBoxes) {
        EXPECT_TRUE(IsEnabled(page, id)) << id;
    }

    // 0x0013 lacks device configuration: its PTZ bit is shown clear and disabled and a save
    // without touching the boxes drops it.
    ClickRow(page, 2);
    EXPECT_EQ(TextOf(page, kNameEdit), "op");
    EXPECT_TRUE(IsChecked(page, 1908) && IsChecked(page, 1909));
    EXPECT_FALSE(IsChecked(page, 1912));
    EXPECT_FALSE(IsEnabled(page, 1912));
    // 0x0013 is bits 0, 1 and 4. Bit 4 belongs to box 1912, which was cleared on loading, so the
    // word sent is 0x0003.
    Press(page, kModify);
    ASSERT_NE(Stored("op"), nullptr);
    EXPECT_EQ(Stored("op")->rights, 0x0003u);
    EXPECT_EQ(Stored("op")->password, "o1") << "an empty password keeps the stored one";
    EXPECT_EQ(Rows(page).size(), 3u) << "read again after the change";
}

TEST_F(IpcUserListPage, SelectAllAndDeviceConfigureGovernTheBoxes) {
    CIPCUserManageDlg& page = OpenAndRead();
    ClickRow(page, 2);
    SetCheck(page, kSelectAll, true);
    for (int id : kRightBoxes) {
        EXPECT_TRUE(IsChecked(page, id)) << id;
    }
    for (int id : kConfigBoxes) {
        EXPECT_TRUE(IsEnabled(page, id)) << id;
    }
    // Clearing a single box does not switch Select All off, so the save still sends 0xFFFF and not
    // a word put together from the boxes.
    SetCheck(page, 1909, false);  // whatever the boxes show, the whole word
    Press(page, kModify);
    EXPECT_EQ(Stored("op")->rights, 0xFFFFu);
    // Another user loaded: "Selete All" follows its word, so a save keeps that word.
    ClickRow(page, 1);
    EXPECT_FALSE(IsChecked(page, kSelectAll));
    // Had Select All stayed on from the previous user, this save would give guest 0xFFFF instead
    // of the 0x0105 it had.
    Press(page, kModify);
    EXPECT_EQ(Stored("guest")->rights, 0x0105u);
    ClickRow(page, 2);
    EXPECT_TRUE(IsChecked(page, kSelectAll));

    // Device Configure frees and locks the five without changing their checks.
    SetCheck(page, kSelectAll, false);
    SetCheck(page, 1911, true);
    SetCheck(page, 1913, true);
    // Locking by hand differs from loading a user: box 1913 is disabled but keeps its check,
    // whereas loading a word without Device Configure clears the dependent boxes.
    SetCheck(page, 1911, false);
    EXPECT_FALSE(IsEnabled(page, 1913));
    EXPECT_TRUE(IsChecked(page, 1913));
}

TEST_F(IpcUserListPage, RefusedFormsSendNothing) {
    CIPCUserManageDlg& page = OpenAndRead();
    const int adds = Received(camproto::CAM_CMD_ADD_USER);
    const int changes = Received(camproto::CAM_CMD_CHANGE_USER);
    ClickRow(page, 1);
    // The click left both password edits empty. Modify takes that as keeping the stored password,
    // but adding a user this way is refused with box 1066.
    Type(page, kNameEdit, "guest2");
    ExpectBox(1066);
    Press(page, kAdd);
    EXPECT_EQ(modal.Pending(), 0u);

    Type(page, kNameEdit, "guest");
    Type(page, kPasswordEdit, "abc");
    // The two passwords differ in their last letter only, which is enough for box 65 and no
    // command to the camera.
    Type(page, kConfirmEdit, "abd");
    ExpectBox(65);
    Press(page, kModify);
    EXPECT_EQ(modal.Pending(), 0u);
    EXPECT_EQ(Received(camproto::CAM_CMD_ADD_USER), adds);
    EXPECT_EQ(Received(camproto::CAM_CMD_CHANGE_USER), changes);
    EXPECT_EQ(Camera().Users().size(), 3u);
}

TEST_F(IpcUserListPage, DeleteRefusesTheAdministratorAndNoRow) {
    CIPCUserManageDlg& page = OpenAndRead();
    // No row has been clicked since the list was read, so there is nothing to delete and box 731
    // appears. Row 0, the administrator, gets box 729 instead.
    ExpectBox(731);
    Press(page, kDelete);
    ClickRow(page, 0);
    ExpectBox(729);
    Press(page, kDelete);
    EXPECT_EQ(modal.Pending(), 0u);
    EXPECT_EQ(Received(camproto::CAM_CMD_DELETE_USER), 0);

    ClickRow(page, 2);
    // This delete does go through. The list is then read again, so the page shows two rows without
    // another press of the query button.
    Press(page, kDelete);
    EXPECT_EQ(Stored("op"), nullptr);
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"admin", "guest"}));
    // The rows were read again: no row is clicked any more.
    ExpectBox(731);
    Press(page, kDelete);
    EXPECT_EQ(modal.Pending(), 0u);
}

TEST_F(IpcUserListPage, AddReachesTheCameraAndReopeningShowsTheListWithoutACall) {
    CIPCUserManageDlg& page = OpenAndRead();
    Type(page, kNameEdit, "night");
    Type(page, kPasswordEdit, "pw1");
    Type(page, kConfirmEdit, "pw1");
    // Boxes 1908 and 1909 stand for bits 0 and 1, which gives the rights word 0x0003. No row needs
    // to be clicked for an add.
    SetCheck(page, 1908, true);
    SetCheck(page, 1909, true);
    Press(page, kAdd);
    const auto* added = Stored("night");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->password, "pw1");
    EXPECT_EQ(added->rights, 0x0003u);
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"admin", "guest", "op", "night"}));

    // A second add of the same name: the camera refuses, the list stays.
    const int queries = Received(camproto::CAM_CMD_QUERY_USERS);
    ExpectBox(62);
    Press(page, kAdd);
    EXPECT_EQ(modal.Pending(), 0u);
    EXPECT_EQ(Received(camproto::CAM_CMD_QUERY_USERS), queries);

    frame_->SendMessage(WM_IPC_OPEN_TIME, 0, 0);
    winui::test::Pump();
    EXPECT_FALSE(Shown(page));
    EXPECT_EQ(page.UserCount(), 0) << "the page's list lives while it is shown";
    // Opens without pressing the query button: the page had dropped its own list when hidden, so
    // the four rows come from the copy the frame keeps, and the query count stays as it was.
    Open();
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"admin", "guest", "op", "night"}));
    EXPECT_EQ(Received(camproto::CAM_CMD_QUERY_USERS), queries);
    EXPECT_EQ(frame_->CameraCache().UserCount(), 4);

    // A failed read changes nothing.
    Camera().SetNextResult(camproto::CAM_CMD_QUERY_USERS, 3);
    ExpectBox(181);
    Press(page, kUserQuery);
    EXPECT_EQ(modal.Pending(), 0u);
    EXPECT_EQ(Rows(page).size(), 4u);
}
