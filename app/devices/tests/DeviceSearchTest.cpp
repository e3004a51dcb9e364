// The LAN device search against simulated devices answering on 127.0.0.1: what is listed, in
// which order, with which channel count, what OK hands back, and closing while it runs.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "DevicePageFixture.h"
#include "devices/AddDeviceDlg.h"
#include "devices/BroadcastDeviceSearch.h"
#include "devices/DeviceSearch.h"
#include "devsim/SearchResponder.h"
#include "net/UdpSocket.h"
#include "winui/testkit/Input.h"

namespace devices_test {
namespace {

using camproto::SEARCH_KIND_CAMERA;
using camproto::SEARCH_KIND_RECORDER;
using devsim::SearchResponder;
using namespace winui::test;

// Points the process-wide search settings at a simulated responder on loopback for each test.
// Tests set the responder's answers first, then open the dialog through RunSearch or their own
// modal handler. A test that changes the settings starts from GetDeviceSearchSettings, so the
// responder's port stays in them.
class DeviceSearchTest : public DevicePageFixture {
protected:
    void SetUp() override {
        DevicePageFixture::SetUp();
        std::string error;
        ASSERT_TRUE(responder_.Start("127.0.0.1", 0, &error)) << error;
        DeviceSearchSettings settings;
        settings.destination = "127.0.0.1";
        // The responder was started on port 0, so its real port is known only after Start has
        // succeeded.
        settings.destinationPort = responder_.Port();
        settings.localPort = 0;
        // Long enough for a loaded machine; each search ends by this silence.
        settings.replyWaitMs = 1500;
        SetDeviceSearchSettings(settings);
    }
    void TearDown() override {
        responder_.Stop();
        // The settings outlive the fixture. Without this reset a later test would search towards a
        // port where nobody answers any more.
        SetDeviceSearchSettings(DeviceSearchSettings{});
        DevicePageFixture::TearDown();
    }

    // Runs the search dialog: `steps` once the search has ended, then the button `end`.
    INT_PTR RunSearch(CDeviceSearch& search, const std::function<void(HWND)>& steps,
                      int end = IDOK) {
        // The handler is registered before DoModal because DoModal returns only once the dialog
        // has closed. `steps` and `end` are captured by copy, the search object by reference.
        modal.OnDialog(674, [&, steps, end](HWND dialog) {
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog, IDOK)));
            // Messages have to be pumped while waiting, since the dialog runs on this very thread.
            // The 20 second limit turns a search that never ends into a failed expectation instead
            // of a hang.
            EXPECT_TRUE(PumpUntil([&] { return !search.Searching(); }, 20000));
            steps(dialog);
            Click(dialog, end);
        });
        return search.DoModal();
    }
    static std::vector<std::string> Column(CDeviceSearch& search, int column) {
        std::vector<std::string> cells;
        for (int row = 0; row < search.m_list.GetItemCount(); ++row) {
            cells.push_back(std::string(search.m_list.GetItemText(row, column)));
        }
        return cells;
    }

    SearchResponder responder_;
};

// The model counts only for recorders: 56 gives 24 channels on a recorder but 1 on a camera. A
// recorder with an unlisted model, such as 0 or 111, falls back to 4. The unknown kind 7 gives 1,
// although model 12 would mean 16 on a recorder.
TEST(SearchChannelCountTest, KindAndModelGiveTheChannelCount) {
    const struct {
        std::uint32_t kind;
        std::uint32_t model;
        int channels;
    } cases[] = {
        {SEARCH_KIND_CAMERA, 56, 1},
        {SEARCH_KIND_RECORDER, 11, 8},
        {SEARCH_KIND_RECORDER, 151, 8},
        {SEARCH_KIND_RECORDER, 12, 16},
        {SEARCH_KIND_RECORDER, 112, 16},
        {SEARCH_KIND_RECORDER, 53, 32},
        {SEARCH_KIND_RECORDER, 57, 32},
        {SEARCH_KIND_RECORDER, 56, 24},
        {SEARCH_KIND_RECORDER, 0, 4},
        {SEARCH_KIND_RECORDER, 111, 4},
        {7, 12, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SearchChannelCount(c.kind, c.model), c.channels) << c.kind << " " << c.model;
    }
}

TEST_F(DeviceSearchTest, DevicesAreListedOnceInAddressOrderAndMalformedDatagramsSkipped) {
    responder_.SetDevices({
        SearchResponder::Record(SEARCH_KIND_RECORDER, "big", "10.0.0.100", 5000, 56, "aa"),
        SearchResponder::Record(SEARCH_KIND_CAMERA, "cam", "10.0.0.20", 7000, 0, "bb"),
        SearchResponder::Record(SEARCH_KIND_RECORDER, "twin", "10.0.0.20", 5001, 99, "cc"),
        SearchResponder::Record(SEARCH_KIND_RECORDER, "", "10.0.0.5", 5002, 12, "dd"),
    });
    // Before the answers: a datagram shorter than its header says, one whose payload is too
    // short for a record, a runt, and a whole record under another command.
    std::vector<std::uint8_t> cut = SearchResponder::Answer(
        SearchResponder::Record(SEARCH_KIND_RECORDER, "cut", "10.0.0.1", 1, 0));
    // Cut after the answer was built, so the header still announces the full record.
    cut.resize(100);
    // A 16-byte header and 10 payload bytes. The length at offset 4 also says 10, so the datagram
    // agrees with itself and only the check against the record size can reject it.
    std::vector<std::uint8_t> shortPayload(16 + 10, 0);
    shortPayload[0] = 0x51;
    shortPayload[1] = 0xA8;
    shortPayload[4] = 10;
    std::vector<std::uint8_t> otherCommand = SearchResponder::Answer(
        SearchResponder::Record(SEARCH_KIND_RECORDER, "other", "10.0.0.9", 1, 0));
    // Only the low byte of the command changes, from 0x51 to 0x50. Length and record stay valid,
    // so nothing but the command check can drop this one.
    otherCommand[0] = 0x50;  // CAM_CMD_UNNAMED_A850
    responder_.SetLeadingDatagrams({cut, shortPayload, {1, 2, 3}, otherCommand});

    CDeviceSearch search(&host_);
    const INT_PTR result = RunSearch(search, [&](HWND dialog) {
        EXPECT_EQ(Text(dialog, CDeviceSearch::kStatusId), "The search is complete!");
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog, IDOK)));
        // Each device answered all three requests.
        EXPECT_EQ(responder_.Requests(), 3);
        // Three requests to four devices bring twelve answers, yet four rows are expected:
        // repeated answers must not add rows.
        EXPECT_EQ(Column(search, 3),
                  (std::vector<std::string>{"10.0.0.5", "10.0.0.20", "10.0.0.20", "10.0.0.100"}));
        EXPECT_EQ(Column(search, 1), (std::vector<std::string>{" 1", " 2", " 3", " 4"}));
        EXPECT_EQ(Column(search, 2), (std::vector<std::string>{"DVR", "IPC", "DVR", "DVR"}));
        EXPECT_EQ(Column(search, 8), (std::vector<std::string>{"dd", "bb", "cc", "aa"}));
        // Follows the row order: model 12 gives 16, the camera 1, the unlisted model 99 the
        // fallback of 4, and model 56 gives 24.
        EXPECT_EQ(Column(search, 10), (std::vector<std::string>{"16", "1", "4", "24"}));
        // The first row is selected and shown.
        EXPECT_EQ(std::string(search.m_strAddress), "10.0.0.5");
        EXPECT_EQ(Text(dialog, 1318), "5002");
        EXPECT_EQ(Text(dialog, 1319), "dd");
        // Choosing another row shows it.
        search.m_list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // Lets messages still queued after the selection change be handled before the edit
        // controls are read.
        Pump();
        EXPECT_EQ(Text(dialog, 1104), "big");
    });
    EXPECT_EQ(result, IDOK);
    // The result is the row chosen last, not the first row that was selected when the search
    // ended.
    EXPECT_EQ(std::string(search.m_strAddress), "10.0.0.100");
    EXPECT_EQ(std::string(search.m_strDataPort), "5000");
    EXPECT_EQ(std::string(search.m_strDeviceName), "big");
    EXPECT_EQ(std::string(search.m_strMask), "255.255.255.0");
    EXPECT_EQ(search.m_nDeviceKind, static_cast<std::int32_t>(SEARCH_KIND_RECORDER));
    EXPECT_EQ(search.m_nChannelCount, 24);
    EXPECT_TRUE(modal.Problems().empty());
}

TEST_F(DeviceSearchTest, OkWithNothingFoundHandsBackTheInitialResult) {
    responder_.SetSilent(true);
    CDeviceSearch search(&host_);
    // OK must work on an empty list once the search is over. Address, name and port stay empty,
    // while kind and channel count keep their starting value of 1.
    EXPECT_EQ(RunSearch(search, [&](HWND) { EXPECT_EQ(search.m_list.GetItemCount(), 0); }), IDOK);
    EXPECT_TRUE(search.m_strAddress.IsEmpty());
    EXPECT_TRUE(search.m_strDeviceName.IsEmpty());
    EXPECT_TRUE(search.m_strDataPort.IsEmpty());
    EXPECT_EQ(search.m_nDeviceKind, 1);
    EXPECT_EQ(search.m_nChannelCount, 1);
    EXPECT_TRUE(modal.Problems().empty());
}

TEST_F(DeviceSearchTest, ABusyLocalPortEndsTheSearchWithoutRows) {
    net::UdpSocket busy;
    // Binding to port 0 lets the system pick a free port. It is read back below and given to the
    // search, which then cannot bind it.
    ASSERT_TRUE(busy.Open() && net::Bind(busy.Fd(), {net::kAnyAddress, 0}));
    DeviceSearchSettings settings = GetDeviceSearchSettings();
    settings.localPort = net::LocalEndpoint(busy.Fd()).value_or(net::Endpoint{}).port;
    SetDeviceSearchSettings(settings);

    std::vector<std::uint8_t> records(276 * 4);
    // A failed start is -1, which keeps it apart from a search that ran and found 0 devices.
    EXPECT_EQ(BroadcastDeviceSearch(records.data(), 4), -1);
    CDeviceSearch search(&host_);
    // After the failure the status text stays at the searching message and Cancel is enabled, so
    // the dialog is left through Cancel here.
    EXPECT_EQ(RunSearch(
                  search,
                  [&](HWND dialog) {
                      EXPECT_EQ(Text(dialog, CDeviceSearch::kStatusId),
                                "Searching, please wait...");
                      EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog, IDCANCEL)));
                  },
                  IDCANCEL),
              IDCANCEL);
    // The socket has to hold the port until both the direct call and the dialog have tried it.
    busy.Close();
    EXPECT_EQ(responder_.Requests(), 0);
}

// Closing the dialog while the search still waits for answers stops it at once: the thread
// is gone before the dialog and its records are.
TEST_F(DeviceSearchTest, ClosingDuringTheSearchStopsItFirst) {
    responder_.SetDelayMs(2000);
    responder_.SetDevices(
        {SearchResponder::Record(SEARCH_KIND_RECORDER, "late", "10.0.0.9", 1, 0)});
    DeviceSearchSettings settings = GetDeviceSearchSettings();
    // Answers come after 2 seconds and the silence lasts 30, so the search is surely still running
    // when the handler closes the dialog.
    settings.replyWaitMs = 30000;
    SetDeviceSearchSettings(settings);
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way == 0 ? "Esc" : way == 1 ? "close box" : "double click");
        auto search = std::make_unique<CDeviceSearch>(&host_);
        const auto started = std::chrono::steady_clock::now();
        // RunSearch is no use here because it waits for the search to end before it clicks.
        modal.OnDialog(674, [&](HWND dialog) {
            EXPECT_TRUE(search->Searching());
            if (way == 0) {
                PressKey(dialog, VK_ESCAPE);
            } else if (way == 1) {
                ::SendMessage(dialog, WM_CLOSE, 0, 0);
            } else {
                // Imitates the list's own double-click notification, sent to the dialog as its
                // parent. It closes with OK even though no device has been listed yet.
                NMHDR header{search->m_list.m_hWnd, CDeviceSearch::kListId, NM_DBLCLK};
                search->SendMessage(WM_NOTIFY, CDeviceSearch::kListId,
                                    reinterpret_cast<LPARAM>(&header));
            }
        });
        EXPECT_EQ(search->DoModal(), way < 2 ? IDCANCEL : IDOK);
        EXPECT_FALSE(search->Searching());
        search.reset();
        // The limit of 20 seconds lies below the 30 second reply wait, so a close that merely sat
        // out the search would fail.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    }
    EXPECT_TRUE(modal.Problems().empty());
}

TEST_F(DeviceSearchTest, SearchDeviceFillsTheDeviceEditor) {
    responder_.SetDevices(
        {SearchResponder::Record(SEARCH_KIND_CAMERA, "porch", "127.0.0.9", 8000, 0)});
    const std::int32_t north = Registry().AddRegion(0, "north");
    CAddDeviceDlg editor(CAddDeviceDlg::kAdd, &host_);
    editor.m_nRegionId = north;
    modal.OnDialog(345, [&](HWND dialog) {
        // The inner handler must be in place before button 1120 is clicked, because that click
        // opens the search dialog and comes back only after it has closed.
        modal.OnDialog(674, [&](HWND search) {
            EXPECT_TRUE(
                PumpUntil([&] { return ::IsWindowEnabled(::GetDlgItem(search, IDOK)); }, 20000));
            // Under a real display the screen can be kept for people to look at.
            if (const char* screenshot = std::getenv("TAMOK_TEST_SCREENSHOT")) {
                PumpFor(300);
                EXPECT_TRUE(SaveScreenshot(screenshot));
            }
            Click(search, IDOK);
        });
        Click(dialog, 1120);
        // The search has handed back its result by now, and the editor's controls must already
        // show it before the editor itself is confirmed.
        EXPECT_EQ(Text(dialog, 1107), "127.0.0.9");
        EXPECT_EQ(Text(dialog, 1104), "porch");
        EXPECT_EQ(Text(dialog, 1110), "8000");
        EXPECT_EQ(Text(dialog, 1676), "IPC");
        EXPECT_EQ(Text(dialog, 1639), "1");
        Click(dialog, 1118);
    });
    ASSERT_EQ(editor.DoModal(), IDOK);
    EXPECT_EQ(editor.m_nDeviceType, 1);
    EXPECT_EQ(std::string(editor.m_strName), "porch");
    EXPECT_TRUE(modal.Problems().empty());
}

}  // namespace
}  // namespace devices_test
