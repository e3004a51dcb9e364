// The camera log page, opened by the frame's open request, searching a simulated camera's
// log through the frame, the recorder SDK stand-in and the camera library.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "byteorder/LittleEndian.h"
#include "camproto/CameraProtocol.h"
#include "ipcpages/LogPage.h"
#include "ipcpages/testing/IpcPageFixture.h"
#include "remotecfg/RemoteConfigTitle.h"
#include "winui/DateTimeCtrl.h"
#include "winui/ListCtrl.h"

using ipcpages_test::IpcPageFixture;
using namespace ipcpages;
using Bytes = std::vector<std::uint8_t>;
using devsim::CameraEvent;

namespace {

// Drives the camera log page through the frame's own messages and checks both ends of a search:
// the query words the simulated camera recorded and the rows the page then lists. Open brings the
// page up, the tests choose dates, a type and a camera log, and a button press runs the search.
// The camera's record grows with each command, so tests that inspect a query clear it just before
// the press. Boxes are announced before the press that raises them.
class IpcLogPage : public IpcPageFixture {
protected:
    CIPCLogCfgDlg& Open() {
        // Enters a camera when there is no session yet, so a test can call Open a second time and
        // return to the same session and page.
        if (frame_->SessionDeviceId() == 0) {
            EnterNewCamera();
        }
        frame_->SendMessage(WM_IPC_OPEN_LOG, 0, 0);
        winui::test::Pump();
        auto* page = dynamic_cast<CIPCLogCfgDlg*>(frame_->HostedCameraPage(WM_IPC_OPEN_LOG));
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(page != nullptr && Shown(*page));
        EXPECT_EQ(TextOf(*frame_, 1765), Lang(90));
        EXPECT_EQ(TextOf(*frame_, 1766), Lang(353));
        return *page;
    }
    // A date the operator picks (at noon); the change is notified as the picker does.
    static void PickDate(CWnd& page, int id, WORD year, WORD month, WORD day) {
        SYSTEMTIME time{};
        time.wYear = year;
        time.wMonth = month;
        time.wDay = day;
        // Noon is neither end of a day, so the 0:00:00 and 23:59:59 expected in the queries must
        // come from the page and not from the picker.
        time.wHour = 12;
        PickTime(page, id, time);
    }
    static std::array<int, 3> DateOf(CWnd& page, int id) {
        auto* picker = static_cast<CDateTimeCtrl*>(page.GetDlgItem(id));
        SYSTEMTIME time{};
        picker->GetTime(&time);
        return {time.wYear, time.wMonth, time.wDay};
    }
    static CListCtrl& List(CWnd& page) {
        return *dynamic_cast<CListCtrl*>(page.GetDlgItem(CIPCLogCfgDlg::kResultList));
    }
    // Reads columns 1 to 4 and skips column 0, so index 0 of the result is the row number, 1 the
    // type text, 2 the time and 3 the detail text.
    static std::vector<std::string> Row(CWnd& page, int row) {
        std::vector<std::string> cells;
        for (int column = 1; column <= 4; ++column) {
            cells.emplace_back(List(page).GetItemText(row, column).Str());
        }
        return cells;
    }
    // The log queries the camera received, as (type, start, end) words.
    std::vector<std::vector<std::int32_t>> QueriesReceived() {
        std::vector<std::vector<std::int32_t>> out;
        for (const devsim::CameraLogEntry& entry : Camera().Log()) {
            if (entry.command != camproto::CAM_CMD_QUERY_LOG) {
                continue;
            }
            le::Reader r(entry.payload);
            std::vector<std::int32_t> words;
            // A search query gives 13 words: the type, six for the start (year to second) and six
            // for the end. Fewer than four leftover bytes would be dropped.
            while (r.Remaining() >= 4) {
                words.push_back(r.I32());
            }
            out.push_back(words);
        }
        return out;
    }
    void PickDay(CWnd& page, WORD year, WORD month, WORD day) {
        // Start goes before end because the page undoes a pick that would put the end before the
        // start. Moving both dates back to an earlier day would fail the other way round.
        PickDate(page, CIPCLogCfgDlg::kStartPicker, year, month, day);
        PickDate(page, CIPCLogCfgDlg::kEndPicker, year, month, day);
    }
    // Day, minute and second are fixed, so the hour tells entries apart: hour 4 shows as
    // "2024-05-06 04:05:09".
    static CameraEvent Event(std::int32_t type, std::int32_t hour, const std::string& detail) {
        return {type, {2024, 5, 6, hour, 5, 9}, detail};
    }
    static std::string Lang(int id) { return CIpcPage::Lang(id); }
};

}  // namespace

TEST_F(IpcLogPage, ASameDaySearchCoversTheWholeDayAndListsTheCamerasEntries) {
    auto& page = Open();
    EXPECT_EQ(TextOf(page, CIPCLogCfgDlg::kSearchButton), Lang(982));
    EXPECT_EQ(Selection(page, CIPCLogCfgDlg::kTypeList), 0);
    PickDay(page, 2024, 5, 6);
    Camera().ClearLog();
    Press(page, CIPCLogCfgDlg::kSearchButton);
    EXPECT_EQ(
        QueriesReceived(),
        (std::vector<std::vector<std::int32_t>>{{0, 2024, 5, 6, 0, 0, 0, 2024, 5, 6, 23, 59, 59}}));
    // The camera's default log: codes 0 to 45, then an entry of type 7 with code "46".
    ASSERT_EQ(List(page).GetItemCount(), static_cast<int>(Camera().EventLog().size()));
    EXPECT_EQ(Row(page, 0),
              (std::vector<std::string>{"1", Lang(983), "2024-05-06 00:00:00", Lang(1072)}));
    // Detail texts run on from 1072 by code, so code 45 gives 1072 + 45 = 1117.
    EXPECT_EQ(Row(page, 45),
              (std::vector<std::string>{"46", Lang(984), "2024-05-06 22:30:45", Lang(1117)}));
    // An unknown type or code leaves its cell blank, but the entry is still listed and numbered.
    EXPECT_EQ(Row(page, 46), (std::vector<std::string>{"47", "", "2024-05-06 23:59:59", ""}));

    // Type and detail texts by exact code; the type chosen goes to the camera.
    Camera().SetEventLog({Event(0, 1, "0"), Event(4, 2, "45"), Event(7, 3, "9"), Event(3, 4, "07"),
                          Event(3, 5, "46"), Event(-1, 6, "")});
    Select(page, CIPCLogCfgDlg::kTypeList, 3);
    Camera().ClearLog();
    Press(page, CIPCLogCfgDlg::kSearchButton);
    EXPECT_EQ(QueriesReceived().at(0).at(0), 3);
    ASSERT_EQ(List(page).GetItemCount(), 2);
    // Both type 3 entries have a blank detail: "07" is not taken as code 7, and "46" is past the
    // last known code.
    EXPECT_EQ(Row(page, 0), (std::vector<std::string>{"1", Lang(985), "2024-05-06 04:05:09", ""}));
    EXPECT_EQ(Row(page, 1), (std::vector<std::string>{"2", Lang(985), "2024-05-06 05:05:09", ""}));
    Select(page, CIPCLogCfgDlg::kTypeList, 0);
    Press(page, CIPCLogCfgDlg::kSearchButton);
    ASSERT_EQ(List(page).GetItemCount(), 6);
    struct Cell {
        int row;
        std::string type;
        std::string detail;
    };
    // Type and detail are looked up separately. Row 2 has the unknown type 7 but a valid code 9,
    // so its type is blank while its detail is 1072 + 9 = 1081. Row 5, with type -1 and an empty
    // code, has neither.
    for (const Cell& c : {Cell{0, Lang(898), Lang(1072)}, Cell{1, Lang(986), Lang(1117)},
                          Cell{2, "", Lang(1081)}, Cell{5, "", ""}}) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(Row(page, c.row)[1], c.type);
        EXPECT_EQ(Row(page, c.row)[3], c.detail);
    }
}

TEST_F(IpcLogPage, DatesThatWouldCrossSnapBackAndTheRangeIsSentAsWholeDays) {
    auto& page = Open();
    PickDate(page, CIPCLogCfgDlg::kStartPicker, 2024, 5, 6);
    PickDate(page, CIPCLogCfgDlg::kEndPicker, 2024, 5, 8);
    // The 9th is past the end date of the 8th, so the start returns to the 6th, its last accepted
    // value, and is not clamped to the 8th.
    PickDate(page, CIPCLogCfgDlg::kStartPicker, 2024, 5, 9);
    EXPECT_EQ(DateOf(page, CIPCLogCfgDlg::kStartPicker), (std::array<int, 3>{2024, 5, 6}));
    PickDate(page, CIPCLogCfgDlg::kEndPicker, 2024, 5, 5);
    EXPECT_EQ(DateOf(page, CIPCLogCfgDlg::kEndPicker), (std::array<int, 3>{2024, 5, 8}));
    // The same day on both sides is allowed.
    PickDate(page, CIPCLogCfgDlg::kStartPicker, 2024, 5, 8);
    EXPECT_EQ(DateOf(page, CIPCLogCfgDlg::kStartPicker), (std::array<int, 3>{2024, 5, 8}));
    PickDate(page, CIPCLogCfgDlg::kStartPicker, 2024, 5, 7);
    // Entries sit on the edges of the range: the first second of the 7th and the last second of
    // the 8th are inside, the first second of the 9th is outside. Two rows are therefore expected.
    Camera().SetEventLog({{2, {2024, 5, 7, 0, 0, 0}, "33"},
                          {2, {2024, 5, 8, 23, 59, 59}, "34"},
                          {2, {2024, 5, 9, 0, 0, 0}, "33"}});
    Camera().ClearLog();
    Press(page, CIPCLogCfgDlg::kSearchButton);
    EXPECT_EQ(
        QueriesReceived(),
        (std::vector<std::vector<std::int32_t>>{{0, 2024, 5, 7, 0, 0, 0, 2024, 5, 8, 23, 59, 59}}));
    EXPECT_EQ(List(page).GetItemCount(), 2);
}

TEST_F(IpcLogPage, NoEntriesSayNoDataAndAFailedSearchSaysSoAndKeepsTheRows) {
    auto& page = Open();
    PickDay(page, 2024, 5, 6);
    Press(page, CIPCLogCfgDlg::kSearchButton);
    const int rows = List(page).GetItemCount();
    ASSERT_GT(rows, 0);
    struct Fault {
        const char* what;
        std::function<void()> arm;
    };
    // Two ways to fail: the camera answers with an error result, or its reply is a single byte,
    // too short to hold an entry count. Both must raise the same box and leave the earlier rows
    // alone.
    for (const Fault& f :
         {Fault{"refused", [&] { Camera().SetNextResult(camproto::CAM_CMD_QUERY_LOG, 3); }},
          Fault{"no count", [&] { Camera().SetNextPayload(camproto::CAM_CMD_QUERY_LOG, {7}); }}}) {
        SCOPED_TRACE(f.what);
        f.arm();
        ExpectBox(181);
        Press(page, CIPCLogCfgDlg::kSearchButton);
        EXPECT_EQ(List(page).GetItemCount(), rows);
        EXPECT_TRUE(IsEnabled(page, CIPCLogCfgDlg::kSearchButton));
    }
    // An empty log is a successful search, so unlike the failures above it clears the old rows and
    // has its own message.
    Camera().SetEventLog({});
    ExpectBox(766);
    Press(page, CIPCLogCfgDlg::kSearchButton);
    EXPECT_EQ(List(page).GetItemCount(), 0);
    // The full list of box texts also shows that the first, successful search raised none.
    EXPECT_EQ(TakeBoxTexts(), (std::vector<std::string>{Lang(181), Lang(181), Lang(766)}));
}

TEST_F(IpcLogPage, ALogLongerThanTheBufferShows1024Rows) {
    std::vector<CameraEvent> many;
    // Entries are one minute apart, and 1300 minutes is 21 h 40 min, so they all fall on the day
    // searched and the date range cuts none off.
    for (int i = 0; i < 1300; ++i) {
        many.push_back({1 + i % 4, {2024, 5, 6, i / 60 % 24, i % 60, 0}, std::to_string(i % 46)});
    }
    auto& page = Open();
    Camera().SetEventLog(many);
    PickDay(page, 2024, 5, 6);
    Press(page, CIPCLogCfgDlg::kSearchButton);
    ASSERT_EQ(List(page).GetItemCount(), 1024);
    EXPECT_EQ(Row(page, 1023)[0], "1024");
    // Row 1023 is entry 1023, at 17 * 60 + 3 minutes, so the first 1024 entries are kept and the
    // later ones dropped.
    EXPECT_EQ(Row(page, 1023)[2], "2024-05-06 17:03:00");
}

TEST_F(IpcLogPage, HidingEmptiesTheListAndKeepsDatesAndType) {
    auto& page = Open();
    PickDay(page, 2024, 5, 6);
    Select(page, CIPCLogCfgDlg::kTypeList, 2);
    Press(page, CIPCLogCfgDlg::kSearchButton);
    ASSERT_GT(List(page).GetItemCount(), 0);
    // Opening another camera page is what hides the log page.
    frame_->SendMessage(WM_IPC_OPEN_DEVICE_INFO, 0, 0);
    winui::test::Pump();
    EXPECT_FALSE(Shown(page));
    // The same object must come back, otherwise the checks below would be reading a new page's
    // defaults. No search runs after this, so the list stays as hiding left it.
    EXPECT_EQ(&Open(), &page);
    EXPECT_EQ(List(page).GetItemCount(), 0);
    EXPECT_EQ(Selection(page, CIPCLogCfgDlg::kTypeList), 2);
    EXPECT_EQ(page.LogType(), 2);
    EXPECT_EQ(DateOf(page, CIPCLogCfgDlg::kStartPicker), (std::array<int, 3>{2024, 5, 6}));
    EXPECT_EQ(DateOf(page, CIPCLogCfgDlg::kEndPicker), (std::array<int, 3>{2024, 5, 6}));
}
