/*
 * Runs the whole application inside a test, against simulated recorders and a simulated camera on
 * the loopback address, with temporary folders in place of the operator's own. Devices are
 * registered first; a run then queues answers for the login box and the main dialog, and the
 * test's steps execute inside the latter. The remaining helpers reach pages by clicking trees,
 * labels and tabs, and report failure when the expected page does not appear. Environment
 * variables, the folder override and the device manager are shared by the process, so they are set
 * before the application is created and reset after it is destroyed.
 */
#include "ProgramFixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/AutoLogin.h"
#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "core/LocalConfigFile.h"
#include "core/MessageBus.h"
#include "core/SelectedWindow.h"
#include "core/Utilities.h"
#include "corvane/Corvane.h"
#include "winui/ComboBox.h"
#include "winui/User32.h"
#include "winui/detail/MessageQueue.h"
#include "winui/testkit/Input.h"

namespace program_test {

namespace {

// Returns an empty string when the folder cannot be made, which callers must check. mkdtemp
// replaces the six X characters in place, so it gets a writable copy that ends in a zero byte.
std::string MakeTemporaryFolder(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = ::mkdtemp(buffer.data());
    return made != nullptr ? std::string(made) : std::string();
}

// The offscreen screen of the main-window tests, set before the test application exists.
const bool g_screenConfigured = [] {
    // A platform chosen from outside, such as a real display, is left alone; only an unset or
    // plain "offscreen" value is replaced.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen") {
        return false;
    }
    // One file a process, removed at its end: no other test process can replace or remove it
    // while this one's applications read it.
    static const std::string path = "/tmp/tamok-program-screen-" +
                                    std::to_string(static_cast<long>(::getuid())) + "-" +
                                    std::to_string(static_cast<long>(::getpid())) + ".json";
    {
        // The inner block closes the stream, and so flushes the file, before the environment
        // variable names it.
        std::ofstream out(path, std::ios::trunc);
        out << R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1280, )"
            << R"("height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    }
    // The exit handler must be a plain function, so its lambda captures nothing and can use only
    // static values. A forked child inherits both the handler and this number, but getpid gives it
    // a different one, so it leaves the file in place.
    static const pid_t owner = ::getpid();
    std::atexit([] {
        if (::getpid() == owner) {  // not a forked child's exit
            std::remove(path.c_str());
        }
    });
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + path.c_str());
    return true;
}();

}  // namespace

// The order matters: the folders, environment and overrides must be in place before the
// application object is created in the last step, since it may read them from then on.
void ProgramFixture::SetUp() {
    UiTest::SetUp();
    programFolder_ = MakeTemporaryFolder("tamok-program");
    runtimeFolder_ = MakeTemporaryFolder("tamok-runtime");
    // Checked before any variable is changed; an empty folder name would turn the home path below
    // into "/home".
    ASSERT_FALSE(programFolder_.empty());
    ASSERT_FALSE(runtimeFolder_.empty());
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset variable is remembered as an empty string, which TearDown takes as the sign to
    // unset it again.
    previousRuntime_ = runtime != nullptr ? runtime : "";
    ::setenv("XDG_RUNTIME_DIR", runtimeFolder_.c_str(), 1);
    ::setenv("TAMOK_PROGRAM_FOLDER", programFolder_.c_str(), 1);
    // Local recordings and snapshots go below the home folder.
    const char* home = std::getenv("HOME");
    previousHome_ = home != nullptr ? home : "";
    ::setenv("HOME", (programFolder_ + "/home").c_str(), 1);
    // Must come before the first use of the registry or config.dat, so that neither is opened in
    // the folder of an earlier test.
    SetProgramFolderOverride(programFolder_);
    SetAutoLoginPauseMs(50);
    winui::SetScreenMetricsOverride(0, 0);
    // The store of config.dat keeps the file of the folder it opened first.
    GetLocalConfigFile().Close();
    // The record drive has room unless a test says otherwise: what the machine running the
    // tests has free must not decide whether recording starts.
    CDornaUIDlg::SetFreeSpaceProbe(
        [](const std::string&) -> std::optional<std::uint64_t> { return 1ull << 40; });
    // 1 << 40 bytes is one tebibyte, the free space reported for whatever path is asked about.
    app_ = std::make_unique<CDornaUIApp>();
}

// Starts the program a second time on the same folders and simulated devices. The old object is
// destroyed explicitly first, because a direct assignment would build the new one while the old
// still existed. ClearQuit removes a quit request left by the first run, which could otherwise end
// the second.
void ProgramFixture::RestartApp() {
    app_.reset();
    winui::detail::ClearQuit();
    app_ = std::make_unique<CDornaUIApp>();
}

// Undoes SetUp with the application going first, so that it shuts down while its recorders still
// answer and its folders still exist.
void ProgramFixture::TearDown() {
    app_.reset();
    CDornaUIDlg::SetFreeSpaceProbe(nullptr);
    for (auto& recorder : recorders_) {
        recorder->Stop();
    }
    recorders_.clear();
    SetAutoLoginPauseMs(0);
    winui::SetScreenMetricsOverride(0, 0);
    // Closed before the folder is deleted and the override dropped, so the next test opens its own
    // config.dat.
    GetLocalConfigFile().Close();
    SetProgramFolderOverride("");
    ::unsetenv("TAMOK_PROGRAM_FOLDER");
    ::setenv("HOME", previousHome_.c_str(), 1);
    if (previousRuntime_.empty()) {
        ::unsetenv("XDG_RUNTIME_DIR");
    } else {
        ::setenv("XDG_RUNTIME_DIR", previousRuntime_.c_str(), 1);
    }
    // With an error code remove_all reports failure instead of throwing, so a leftover file cannot
    // stop the base class's TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(programFolder_, ignored);
    std::filesystem::remove_all(runtimeFolder_, ignored);
    UiTest::TearDown();
}

// Starts a simulated recorder, registers it under its real port and returns its device id. Call it
// before RunProgram: it loads and then clears the shared device manager, which a running program
// is using.
std::int32_t ProgramFixture::AddRecorder(const std::string& name, devsim::RecorderOptions options) {
    // Read before the options are moved into the server on the next line.
    const int channels = options.channels;
    auto recorder = std::make_unique<devsim::RecorderServer>(std::move(options));
    std::string error;
    // Port 0 lets the system pick a free port, so tests running side by side do not collide; the
    // chosen number is read back for the registry.
    EXPECT_TRUE(recorder->Start("127.0.0.1", 0, &error)) << error;
    const std::uint16_t port = recorder->Port();
    recorders_.push_back(std::move(recorder));
    CDeviceManager& manager = GetDeviceManager();
    EXPECT_TRUE(manager.Load());
    // Zero means that no region has been made yet. The first recorder creates "site" and later
    // ones join it.
    if (region_ == 0) {
        region_ = manager.AddRegion(0, "site");
    }
    const std::int32_t id =
        manager.AddDevice(region_, name.c_str(), "127.0.0.1", port, "admin", "admin", channels, 0);
    EXPECT_NE(id, 0) << name;
    // A second call uses region_ after this Clear and a new Load, so the region and its devices
    // have to come back from the registry file, not from memory.
    manager.Clear();
    return id;
}

// Completes the login box the way an operator would and presses its button; the box may be gone
// when this returns.
void ProgramFixture::FillLogin(HWND login, const Login& values) {
    CWnd* dialog = CWnd::FromHandle(login);
    auto* languages = static_cast<CComboBox*>(dialog->GetDlgItem(1078));
    // SetCurSel sends no CBN_SELCHANGE, as in Windows, so the notification is sent by hand to make
    // the dialog react. Nothing is sent when the wanted language is already selected.
    if (languages->GetCurSel() != values.languageIndex) {
        languages->SetCurSel(values.languageIndex);
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(1078, CBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(languages->m_hWnd));
    }
    dialog->SetDlgItemText(1071, values.userName.c_str());
    dialog->SetDlgItemText(1072, values.password.c_str());
    winui::test::Click(login, 1073);
}

int ProgramFixture::RunProgram(const std::function<void(CDornaUIDlg& dialog)>& steps, Login login) {
    return RunProgramWithLogin([login](HWND hwnd) { FillLogin(hwnd, login); }, steps);
}

// Both answers are queued up front, and the steps run from inside InitInstance while the dialogs
// are open. A failed ASSERT in the steps therefore leaves only the steps; the program is still
// ended and its exit code returned.
int ProgramFixture::RunProgramWithLogin(const std::function<void(HWND login)>& loginSteps,
                                        const std::function<void(CDornaUIDlg& dialog)>& steps) {
    // The main dialog's answer is queued once the login's steps ran, behind the boxes they
    // expect.
    modal.OnDialog(313, [this, loginSteps, steps](HWND login) {
        loginSteps(login);
        // Without steps no answer for the main dialog is queued, which suits a run that is meant
        // to end at the login box.
        if (!steps) {
            return;
        }
        modal.OnDialog(102, [this, steps](HWND hwnd) {
            auto* dialog = dynamic_cast<CDornaUIDlg*>(CWnd::FromHandle(hwnd));
            ASSERT_NE(dialog, nullptr);
            winui::test::Pump();
            steps(*dialog);
            // The steps may have closed the program themselves, so the handle is tested before the
            // dialog is touched; ending it here is what lets InitInstance return.
            if (::IsWindow(hwnd) && ::IsWindowVisible(hwnd)) {
                dialog->EndProgram();
            }
        });
    });
    // In MFC a true result asks the framework to start its message loop. This program does its
    // work in modal dialogs during start-up, so false is the normal result.
    if (app_->InitInstance()) {
        ADD_FAILURE() << "the start-up routine entered the framework's loop";
    }
    return app_->ExitInstance();
}

void ProgramFixture::DoubleClickChannel(CDornaUIDlg& dialog, std::int32_t channelKey) {
    CListPage& page = dialog.TreeSheet()->ListPage();
    HTREEITEM item = page.FindItemByData(static_cast<DWORD_PTR>(channelKey));
    // A channel missing from the tree is passed over without a failure; DoubleClickChannels
    // notices it when no video becomes bound to the window.
    if (item == nullptr) {
        return;
    }
    // Scrolling the item into view moves it, so its rectangle is read only after the pump.
    page.Tree().EnsureVisible(item);
    winui::test::Pump();
    CRect rect;
    page.Tree().GetItemRect(item, &rect, TRUE);
    winui::test::MouseMove(page.Tree().m_hWnd, rect.CenterPoint());
    winui::test::DoubleClickAt(page.Tree().m_hWnd, rect.CenterPoint());
    winui::test::Pump();
}

::testing::AssertionResult ProgramFixture::OpenConfigSession(CDornaUIDlg& dialog,
                                                             std::int32_t deviceId) {
    // The Remote Config frame has to be showing already, since the double click below needs a
    // visible picker.
    CRemoteConfigTitle& frame = dialog.RemoteConfig();
    // The program logs in to devices in the background; a login id above zero means that this one
    // has finished.
    if (!winui::test::PumpUntil([&] { return GetDeviceManager().GetLoginId(deviceId) > 0; },
                                20000)) {
        return ::testing::AssertionFailure() << "device " << deviceId << " is not logged in";
    }
    // Rebuilt after the login so that the picker reflects the device's present state; the item
    // must be looked up afterwards, because handles from an older tree may no longer hold.
    frame.RefreshDeviceTree();
    CTreeCtrl& tree = frame.Picker().Tree();
    HTREEITEM item = frame.Picker().FindItem(deviceId);
    if (item == nullptr) {
        return ::testing::AssertionFailure() << "device " << deviceId << " is not in the picker";
    }
    CRect itemRect;
    tree.GetItemRect(item, &itemRect, TRUE);
    winui::test::DoubleClickAt(tree.m_hWnd, itemRect.CenterPoint());
    winui::test::Pump();
    // A double click that missed or was refused leaves the session elsewhere, so the result is
    // judged by the session's device and not by the click.
    if (frame.SessionDeviceId() != deviceId) {
        return ::testing::AssertionFailure()
               << "the session is on device " << frame.SessionDeviceId();
    }
    return ::testing::AssertionSuccess();
}

// Returns null after recording a failure, since a function with a result cannot use ASSERT.
// Callers stop on the null themselves.
HWND ProgramFixture::OpenRecorderPage(CDornaUIDlg& dialog, std::int32_t deviceId, int label,
                                      RecorderPageKind kind) {
    Command(dialog, ID_TOOL_REMOTE_CONFIG);
    CRemoteConfigTitle& frame = dialog.RemoteConfig();
    if (const ::testing::AssertionResult session = OpenConfigSession(dialog, deviceId); !session) {
        ADD_FAILURE() << session.message();
        return nullptr;
    }
    if (!winui::test::Click(frame.MenuPage().m_hWnd, label)) {
        ADD_FAILURE() << "the menu page has no label " << label;
        return nullptr;
    }
    winui::test::Pump();
    // The label and the page kind are given separately, so a label that opens some other page is
    // caught by the visibility check.
    HWND page = frame.PageWindow(kind).m_hWnd;
    if (page == nullptr || !::IsWindowVisible(page)) {
        ADD_FAILURE() << "label " << label << " did not show its page";
        return nullptr;
    }
    return page;
}

// SendMessage returns once the command is handled; the pump then lets posted messages and repaints
// finish, so callers see the settled window.
void ProgramFixture::Command(CWnd& window, UINT id) {
    window.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    winui::test::Pump();
}

// Fills video windows 0, 1, 2 and so on with channels in tree order. The time limit applies to
// each wait, not to the whole call, and false also means that the tree has fewer channels than
// windows asked for.
bool ProgramFixture::DoubleClickChannels(CDornaUIDlg& dialog, int windows, int timeoutMs) {
    CListPage& page = dialog.TreeSheet()->ListPage();
    std::vector<std::pair<std::int32_t, std::int32_t>> channels;  // device, key in tree order
    std::vector<HTREEITEM> stack;
    for (HTREEITEM root = page.Tree().GetRootItem(); root != nullptr;
         root = page.Tree().GetNextSiblingItem(root)) {
        stack.push_back(root);
        while (!stack.empty()) {
            HTREEITEM item = stack.back();
            stack.pop_back();
            HTREEITEM parent = page.Tree().GetParentItem(item);
            const auto parentId =
                parent != nullptr ? static_cast<std::int32_t>(page.Tree().GetItemData(parent)) : 0;
            // A channel is recognised by its parent being a device; regions and devices themselves
            // fail this test and are only walked through.
            if (parent != nullptr && GetDeviceManager().GetNodeType(parentId) == TREE_NODE_DEVICE) {
                channels.emplace_back(parentId,
                                      static_cast<std::int32_t>(page.Tree().GetItemData(item)));
            }
            std::vector<HTREEITEM> children;
            for (HTREEITEM child = page.Tree().GetChildItem(item); child != nullptr;
                 child = page.Tree().GetNextSiblingItem(child)) {
                children.push_back(child);
            }
            // Pushed in reverse because the stack gives back the last one first: children A, B, C
            // go in as C, B, A and come out in tree order.
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }
    int window = 0;
    for (const auto& [device, key] : channels) {
        if (window >= windows) {
            break;
        }
        // A structured binding cannot be captured by a lambda in C++17, so the wait below uses
        // this copy.
        const std::int32_t id = device;
        if (!winui::test::PumpUntil([&] { return GetDeviceManager().GetLoginId(id) > 0; },
                                    timeoutMs)) {
            return false;
        }
        // Chosen before the double click, because the channel opens in the selected window; the
        // wait below checks that same window.
        GetSelectedWindow().SetIndex(window);
        DoubleClickChannel(dialog, key);
        if (!winui::test::PumpUntil([&] { return page.IsWindowBound(window) != 0; }, timeoutMs)) {
            return false;
        }
        ++window;
    }
    // With two channels and four windows wanted, the loop ends with window at 2 and the result is
    // false.
    return window >= windows;
}

// Sends a request to the live mailbox and blocks until it is answered, so the caller gets the
// result directly.
std::int32_t ProgramFixture::SendLive(std::int32_t type, const void* data, std::size_t length) {
    BusMessage answer;
    GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, type, data,
                                static_cast<std::int32_t>(length), answer);
    // Returned unchanged when the answer is not exactly four bytes, which separates a missing or
    // odd answer from a real result code.
    std::int32_t result = -999;
    if (answer.DataLength() == static_cast<std::int32_t>(sizeof(result))) {
        std::memcpy(&result, answer.Data(), sizeof(result));
    }
    // The message is released only after its value has been copied out.
    GetMessageBus().FreeMessage(answer);
    return result;
}

// The base destroys the application first, so the camera still answers while the program shuts
// down.
void ProgramCameraFixture::TearDown() {
    ProgramFixture::TearDown();
    camera_.Stop();
}

// Selects the camera in the picker and returns its panel, which the dialog owns; null means that a
// failure has already been recorded.
CIpcRemoteCfgDlg* ProgramCameraFixture::OpenCameraPanel(CDornaUIDlg& dialog, std::int32_t camera) {
    Command(dialog, ID_TOOL_REMOTE_CONFIG);
    if (const ::testing::AssertionResult session = OpenConfigSession(dialog, camera); !session) {
        ADD_FAILURE() << session.message();
        return nullptr;
    }
    CIpcRemoteCfgDlg& panel = dialog.RemoteConfig().CameraWindow();
    if (!panel.IsWindowVisible()) {
        ADD_FAILURE() << "the camera panel is not shown";
        return nullptr;
    }
    return &panel;
}

// The tab index says where to click and the kind says which page must then be visible, so a tab
// that leads to the wrong page yields null.
HWND ProgramCameraFixture::ClickTab(CIpcRemoteCfgDlg& panel, int tab, IpcPageKind kind) {
    CRect rect;
    if (!panel.Tabs().GetItemRect(tab, &rect)) {
        ADD_FAILURE() << "the panel has no tab " << tab;
        return nullptr;
    }
    winui::test::ClickAt(panel.Tabs().m_hWnd, rect.CenterPoint());
    winui::test::Pump();
    HWND page = panel.Page(kind).PageWindow().m_hWnd;
    if (page == nullptr || !::IsWindowVisible(page)) {
        ADD_FAILURE() << "tab " << tab << " did not show its page";
        return nullptr;
    }
    return page;
}

// Starts the fixture's one camera and registers it with a single channel, so call it once per test
// and before RunProgram.
std::int32_t ProgramCameraFixture::AddCamera(const std::string& name) {
    std::string error;
    EXPECT_TRUE(camera_.Start("127.0.0.1", 0, &error)) << error;
    CDeviceManager& manager = GetDeviceManager();
    EXPECT_TRUE(manager.Load());
    const std::int32_t region = manager.AddRegion(0, "cameras");
    // The device type marks the entry as an IP camera; OpenCameraPanel depends on this to find the
    // camera panel shown instead of the recorder pages.
    const std::int32_t id =
        manager.AddDevice(region, name.c_str(), "127.0.0.1", camera_.Port(), "admin", "admin", 1,
                          CORVANE::CORVANE_DEVICE_IPCAMERA);
    EXPECT_NE(id, 0) << name;
    manager.Clear();
    return id;
}

}  // namespace program_test
