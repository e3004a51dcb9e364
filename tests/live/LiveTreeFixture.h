/*
 * Brings up a whole live view in one process and lets a test drive it with mouse gestures and read
 * back what happened. SetUp starts the libraries and the worker, AddRecorder logs simulated
 * recorders in, and OpenHost builds the panel, so recorders added before OpenHost are in the tree
 * while later changes need a refresh. Gestures go to the real tree controls, whose pages send bus
 * requests to the worker and window messages to the host. Tests then compare the host's message
 * list, the layout ports, the worker's streams and the log rows. The device manager, bus and
 * selected window are shared by the process, so TearDown has to empty what a test leaves there.
 */
#pragma once

// The live side panel in a test host that stands in for the main window: the process-wide
// device manager with simulated recorders logged in, the live worker on the process-wide bus,
// the decode, layout and display libraries, and a host that records the messages the pages
// send it and answers the rights, folders and free space they ask for.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FakeAudioBackend.h"
#include "RegistryTestFolder.h"
#include "core/ADODB.h"
#include "core/AutoLogin.h"
#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "core/LiveWorker.h"
#include "core/MessageBus.h"
#include "core/SelectedWindow.h"
#include "core/Utilities.h"
#include "corvane/Corvane.h"
#include "ddraw/DirectDraw.h"
#include "ddraw/Window.h"
#include "decode/Decode.h"
#include "devsim/RecorderServer.h"
#include "display/Display.h"
#include "live/Mysheet.h"
#include "mainwnd/DecodedPictureSink.h"
#include "mainwnd/services/MainWndServices.h"
#include "tessel/Layout.h"
#include "winui/DialogTemplate.h"
#include "winui/WinApp.h"
#include "winui/testkit/UiTest.h"

namespace live_tree_test {

using namespace winui::test;

// Where the video area lies on the screen, right of the side panel.
constexpr int kAreaLeft = 240;
// The panel is placed at the same height and spans x 0 to 228, so it ends 12 pixels left of the
// video area.
constexpr int kAreaTop = 68;
constexpr int kAreaWidth = 1024;
constexpr int kAreaHeight = 768;

// The parameters are kept as the raw numbers that came with the message; nothing they might point
// to is copied.
struct HostMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// The main window as the side panel sees it.
class TestHost : public CDialog, public IMainWindowServices {
public:
    // 1280 by 900 covers both the panel (down to y 668) and the video area (right edge 1264,
    // bottom edge 836).
    TestHost() {
        layout_.inPixels = true;
        layout_.style = WS_POPUP | WS_VISIBLE;
        layout_.cx = 1280;
        layout_.cy = 900;
    }

    // Returns false only when the host window itself cannot be created. The sheet comes second
    // because it needs the host as its parent.
    bool Open() {
        if (!CreateIndirect(&layout_, nullptr)) {
            return false;
        }
        // With the host's corner at the screen origin, positions inside the host and on the screen
        // use the same numbers.
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        sheet = std::make_unique<CMysheet>(this);
        sheet->Create(CMysheet::IDD, this);
        sheet->SetWindowPos(nullptr, 0, 68, 228, 600, SWP_NOZORDER);
        sheet->LayoutPages(0, 0);
        // This call takes edges, here 240, 68, 1264 and 836, whereas LAYOUT_SetDisplayArea takes a
        // width and a height.
        sheet->SetVideoArea(kAreaLeft, kAreaTop, kAreaLeft + kAreaWidth, kAreaTop + kAreaHeight);
        sheet->ShowWindow(SW_SHOW);
        return true;
    }

    // The null checks let this run after a failed Open or a second time. The panel goes before its
    // parent window, and its window before its object.
    void Close() {
        if (sheet != nullptr && sheet->m_hWnd != nullptr) {
            sheet->DestroyWindow();
        }
        sheet.reset();
        if (m_hWnd != nullptr) {
            DestroyWindow();
        }
    }

    // Messages of one kind, in the order they came.
    std::vector<HostMessage> Messages(UINT message) const {
        // The result is a copy, so messages that arrive later do not change a list a test already
        // holds.
        std::vector<HostMessage> found;
        for (const HostMessage& m : messages) {
            if (m.message == message) {
                found.push_back(m);
            }
        }
        return found;
    }

    // Services.
    bool IsRecording() override { return sheet != nullptr && sheet->IsRecording() != 0; }
    // Counts the call and leaves the recording marks as they are; a test that needs them gone
    // clears them itself.
    void StopAllRecording() override { ++stopAllRecording; }
    bool IsDiskSpaceLow() override { return false; }
    bool GetLocalFolders(LocalFolders* out) override {
        // Counted apart from quietFolderReads, so a test can tell which of the two reads a page
        // used. A refused read leaves the caller's structure untouched.
        ++folderReads;
        if (!foldersReadable) {
            return false;
        }
        *out = folders;
        return true;
    }
    bool ReadLocalFolders(LocalFolders* out) override {
        // The read used when the poll starts a recording again after a device comes back.
        ++quietFolderReads;
        if (!foldersReadable) {
            return false;
        }
        *out = folders;
        return true;
    }
    bool IsPathSpaceLow(const std::string& path, std::uint32_t megabytes) override {
        spaceAskedFor = path;
        // The comparison is strict: with 500 megabytes asked for, 499 free is low and 500 is
        // enough.
        return freeMegabytes < megabytes;
    }
    bool GetLogKeepPeriods(LogKeepPeriods*) override { return false; }
    bool CreateDirectoryPath(const std::string&) override { return true; }
    bool HasUserRight(std::int32_t right) override { return (rights & right) != 0; }
    bool CheckUserRight(std::int32_t right, int refusalTextId) override {
        if ((rights & right) != 0) {
            return true;
        }
        // Keeps the text id in place of showing a box, so a refusal does not block the test.
        refusals.push_back(refusalTextId);
        return false;
    }

    std::unique_ptr<CMysheet> sheet;
    std::vector<HostMessage> messages;
    // -1 has every bit set, so any nonzero right is granted until a test narrows it.
    std::int32_t rights = -1;
    std::vector<int> refusals;
    LocalFolders folders;
    bool foldersReadable = true;
    int folderReads = 0;
    int quietFolderReads = 0;
    std::uint32_t freeMegabytes = 100000;
    std::string spaceAskedFor;
    int stopAllRecording = 0;
    std::int32_t audioWindow = -1;

protected:
    // Messages from WM_USER up to 0x7FFF are recorded and answered 0 without reaching the dialog;
    // the rest get normal dialog handling.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= WM_USER && message < 0x8000) {
            messages.push_back({message, wParam, lParam});
            if (message == WM_MAIN_GET_AUDIO_WINDOW && sheet != nullptr) {
                // The answer is handed over before the message returns, so a page that sends the
                // request has it as soon as the send comes back.
                sheet->SetAudioWindow(audioWindow);
            }
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

private:
    winui::DialogTemplate layout_;
};

class LiveTreeFixture : public UiTest {
protected:
    // A failed ASSERT ends SetUp and skips the test body, but TearDown still runs, so it must cope
    // with a partly finished start.
    void SetUp() override {
        UiTest::SetUp();
        CORVANE::CORVANE_Init();
        SetAutoLoginPauseMs(50);
        ASSERT_TRUE(GetLangTable().Load(1033));
        ASSERT_TRUE(GetDeviceManager().Load());
        // The parent for recorders added without a region, and the first root item of the tree.
        region_ = GetDeviceManager().AddRegion(0, "site");
        ASSERT_NE(region_, 0);
        // The selection is shared by the process and may still hold an earlier test's window.
        GetSelectedWindow().SetIndex(0);
        ddraw::SetDisplayMode(1920, 1080);
        ddraw::SetWindowGeometry(window_, kAreaLeft, kAreaTop, kAreaWidth, kAreaHeight);
        // Decoding, layout and display are running before the worker starts, because the worker's
        // requests use them.
        ASSERT_EQ(DECODE_Initial(), 1);
        ASSERT_EQ(DECODE_Start(), 1);
        ASSERT_EQ(RegisterDecodedPictureSink(this), 1);
        ASSERT_TRUE(LAYOUT_Init(128));
        ASSERT_EQ(DISPLAY_Init(window_, 132), 1);
        LAYOUT_SetDisplayArea(kAreaLeft, kAreaTop, kAreaWidth, kAreaHeight);
        ASSERT_TRUE(worker_.Init(&GetMessageBus(), &GetDeviceManager()));
        ASSERT_TRUE(worker_.Start());
        // Goes over the bus and is answered by the worker, so it has to follow Start.
        Split(0x20000);
        app_.m_pMainWnd = &host_;
        // Recordings go below the test's own folder; the host hands this path out when a page asks
        // for the folders.
        host_.folders.recordFolder = folder_.Folder() + "/record";
        host_.folders.packMinutes = 5;
    }

    void TearDown() override {
        // The panel closes first so that its pages stop sending while the rest is taken down.
        host_.Close();
        app_.m_pMainWnd = nullptr;
        // Streams are closed through the bus, which needs the worker still running. The request
        // carries a channel key, looked up from the stream's device and channel number.
        for (const LiveStream& stream : worker_.GetStreams()) {
            ChannelRecord records[256] = {};
            GetDeviceManager().GetDeviceChannels(stream.deviceId, records, 256);
            LiveOpenRequest request{records[stream.channel].key, 0, 0, {}};
            Send(BUS_LIVE_CLOSE, &request, sizeof(request));
        }
        worker_.Stop();
        worker_.Release();
        GetDeviceManager().StopAutoLogin();
        GetDeviceManager().Clear();
        DECODE_Stop();
        DECODE_Quit();
        DISPLAY_Quit();
        LAYOUT_Cleanup();
        ddraw::ForgetWindow(window_);
        CORVANE::CORVANE_Cleanup();
        SetAutoLoginPauseMs(0);
        // The recorders stop last, after the worker, the logins and the SDK that talk to them.
        for (auto& recorder : recorders_) {
            recorder->Stop();
        }
        UiTest::TearDown();
    }

    // A simulated recorder, registered and logged in; its device id.
    std::int32_t AddRecorder(const char* name, devsim::RecorderOptions options = {},
                             std::int32_t region = 0) {
        // Taken before the options are moved into the recorder.
        const int channels = options.channels;
        auto recorder = std::make_unique<devsim::RecorderServer>(std::move(options));
        std::string error;
        // Port 0 lets the system choose a free port, so several recorders can run at once; Port()
        // then gives the real number for the registration. These checks are EXPECT because a
        // function with a return value cannot use ASSERT.
        EXPECT_TRUE(recorder->Start("127.0.0.1", 0, &error)) << error;
        const std::int32_t id =
            GetDeviceManager().AddDevice(region != 0 ? region : region_, name, "127.0.0.1",
                                         recorder->Port(), "admin", "admin", channels, 0);
        EXPECT_NE(id, 0) << name;
        recorders_.push_back(std::move(recorder));
        EXPECT_TRUE(GetDeviceManager().StartAutoLogin());
        // The login runs in the background, so the device counts as ready once its login id is
        // positive, within 30 seconds.
        EXPECT_TRUE(PumpUntil([&] { return GetDeviceManager().GetLoginId(id) > 0; }, 30000))
            << name;
        return id;
    }
    // The index follows the order of the AddRecorder calls, from 0; at() throws for one that does
    // not exist.
    devsim::RecorderServer& Recorder(std::size_t index) { return *recorders_.at(index); }

    // Opens the host with its side panel and lets one poll give online devices their image.
    // The poll's own timer is put off: the tests run its ticks themselves, so that none comes
    // in between the steps of a test on a loaded machine.
    void OpenHost(bool poll = true) {
        ASSERT_TRUE(host_.Open());
        // Read before the next line replaces the timer, so a test can still check the page's own
        // period.
        pollPeriod_ = TimerInterval(List().m_hWnd, CListPage::kPollTimer);
        // Setting a timer with the same window and id replaces the old one; the new period is one
        // day.
        List().SetTimer(CListPage::kPollTimer, 24 * 3600 * 1000, nullptr);
        Pump();
        if (poll) {
            List().PollDevices();
        }
    }

    // These three dereference the host's sheet, so OpenHost must have run first.
    CMysheet& Sheet() { return *host_.sheet; }
    CListPage& List() { return host_.sheet->ListPage(); }
    CGroupPage& Groups() { return host_.sheet->GroupPage(); }

    // The channel counts from 0 and must be below the device's channel count; channel 0 is the one
    // shown as "channel 01".
    std::int32_t KeyOf(std::int32_t deviceId, int channel) {
        ChannelRecord records[256] = {};
        GetDeviceManager().GetDeviceChannels(deviceId, records, 256);
        return records[channel].key;
    }
    HTREEITEM ItemOf(CTreePage& page, std::int32_t data) {
        return page.FindItemByData(static_cast<DWORD_PTR>(data));
    }
    int ImageOf(CTreePage& page, std::int32_t data) { return page.ItemImage(ItemOf(page, data)); }

    // The item's label centre in the tree's client coordinates (scrolled into view first).
    POINT LabelOf(CTreePage& page, HTREEITEM item) {
        page.Tree().EnsureVisible(item);
        Pump();
        CRect rect;
        // TRUE limits the rectangle to the text, so a click there lands on the label and not on
        // the expand button.
        page.Tree().GetItemRect(item, &rect, TRUE);
        return rect.CenterPoint();
    }
    void DoubleClick(CTreePage& page, HTREEITEM item) {
        const POINT at = LabelOf(page, item);
        MouseMove(page.Tree().m_hWnd, at);
        DoubleClickAt(page.Tree().m_hWnd, at);
        Pump();
    }
    // The item's menu with the command chosen (0: dismissed); the items it showed. Without
    // `expected` no menu may come.
    std::vector<ShellScript::MenuItemShown> Menu(CTreePage& page, HTREEITEM item, UINT command = 0,
                                                 bool expected = true) {
        // The count before the click shows whether this click brought a menu; if it did not grow,
        // an empty list is returned. With `expected` false no answer is queued and `command` is
        // ignored.
        const std::size_t before = shell.Menus().size();
        if (!expected) {
        } else if (command != 0) {
            shell.ChooseMenuCommand(command);
        } else {
            shell.DismissMenu();
        }
        const POINT at = LabelOf(page, item);
        MouseMove(page.Tree().m_hWnd, at);
        ClickAt(page.Tree().m_hWnd, at, Qt::RightButton);
        Pump();
        const auto menus = shell.Menus();
        return menus.size() == before ? std::vector<ShellScript::MenuItemShown>{}
                                      : menus.back().items;
    }
    // Drags the item from the tree and drops it at a screen point.
    void DragTo(CTreePage& page, HTREEITEM item, POINT screen) {
        const POINT at = LabelOf(page, item);
        HWND tree = page.Tree().m_hWnd;
        MouseDown(tree, at);
        // Two moves of 12 pixels with the button held take the pointer far enough from the press
        // for the tree to begin a drag.
        MouseMove(tree, POINT{at.x + 12, at.y + 12}, Qt::LeftButton);
        MouseMove(tree, POINT{at.x + 24, at.y + 24}, Qt::LeftButton);
        Pump();
        POINT client = screen;
        ::ScreenToClient(page.m_hWnd, &client);
        // Once the drag runs, moves and the release go to the page, so the screen point is turned
        // into the page's client coordinates, which may lie outside it.
        MouseMove(page.m_hWnd, client, Qt::LeftButton);
        MouseUp(page.m_hWnd, client);
        Pump();
    }
    // The centre of a window of the video area, on the screen.
    POINT WindowCentre(int window) {
        std::vector<_display_port> ports(132);
        LAYOUT_GetLayoutInfo(ports.data(), 132);
        const _display_port& port = ports[static_cast<std::size_t>(window)];
        // The ports were laid out from the area's screen corner, so this is a screen point: a port
        // at 240 that is 512 wide gives x 496.
        return POINT{port.left + port.width / 2, port.top + port.height / 2};
    }

    std::vector<std::uint8_t> Send(std::int32_t type, const void* data, std::size_t length) {
        BusMessage answer;
        std::vector<std::uint8_t> reply;
        if (GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, type, data,
                                        static_cast<std::int32_t>(length), answer)) {
            // Copied out before FreeMessage gives the message back. An unanswered request returns
            // an empty vector.
            reply.assign(answer.Data(), answer.Data() + answer.DataLength());
        }
        GetMessageBus().FreeMessage(answer);
        return reply;
    }
    // The stream kind the worker has open for the key; -1 when none.
    std::int32_t StreamKind(std::int32_t key) {
        const std::int32_t request[2] = {key, 0};
        const std::vector<std::uint8_t> reply = Send(BUS_LIVE_QUERY, request, sizeof(request));
        LiveQueryReply answer{255, 0};
        if (reply.size() >= sizeof(answer)) {
            // Copied because a byte buffer need not be aligned for the structure. A short reply
            // leaves the defaults, and a key other than the one asked for gives -1.
            std::memcpy(&answer, reply.data(), sizeof(answer));
        }
        return answer.channelKey == key ? answer.streamKind : -1;
    }
    void Split(std::uint32_t code, std::uint32_t first = 0) {
        SplitModeRequest request{code, 1, first};
        Send(BUS_SPLIT_MODE, &request, sizeof(request));
    }
    // The layout port a window is bound to: the device and channel it shows.
    _display_port Port(int window) {
        // Reads the layout afresh at each call, so the result is a snapshot of that moment.
        std::vector<_display_port> ports(132);
        LAYOUT_GetLayoutInfo(ports.data(), 132);
        return ports[static_cast<std::size_t>(window)];
    }

    // Operation-log rows of one minor type, oldest first.
    static std::vector<std::string> LogRows(int minor) {
        // A database that cannot be opened gives the same empty list as one without matching rows.
        CADODB database;
        std::vector<std::string> rows;
        if (!database.Open(
                MakeDatabaseConnectionString(GetProgramFolder() + "config/SysLog.mdb"))) {
            return rows;
        }
        auto records = database.OpenRecordset(
            "select * from C_LOG_INFO where Log_Major_Type = 2 and Log_Minor_Type = ?",
            {std::to_string(minor)});
        if (records == nullptr) {
            return rows;
        }
        for (records->MoveFirst(); !records->IsEOF(); records->MoveNext()) {
            std::string text;
            db::Error error;
            GetFieldText(*records, "Log_Content", &text, &error);
            rows.push_back(text);
        }
        return rows;
    }

    // Declared first and so destroyed last among the members: the folder outlives the worker and
    // the host that use it.
    RegistryTestFolder folder_;
    audio::FakeAudioBackend audio_;
    CWinApp app_{"live_tree_test"};
    TestHost host_;
    CLiveWorker worker_;
    std::int32_t region_ = 0;
    std::optional<UINT> pollPeriod_;
    int windowObject_ = 0;
    // Only the address matters: it serves as the handle that names the display window.
    void* const window_ = &windowObject_;

private:
    // Held by pointer, so references from Recorder() stay good while the vector grows.
    std::vector<std::unique_ptr<devsim::RecorderServer>> recorders_;
};

}  // namespace live_tree_test
