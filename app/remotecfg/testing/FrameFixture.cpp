/*
 * Builds a whole remote configuration frame for a test, takes it down again, and lets the test add
 * devices and drive the frame. SetUp works from the string table and temporary folder through the
 * SDK, device manager, decode library and live worker up to the host window and the frame;
 * TearDown removes the windows first and stops the simulated servers after the SDK. The helpers
 * that add an online device start a simulator, register it under one shared region, wait for its
 * login and refresh the picker's tree. OtherClient logs in on an SDK handle of its own, so it
 * competes with the frame for a recorder's session.
 */
#include "remotecfg/testing/FrameFixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "TestWait.h"
#include "core/AutoLogin.h"
#include "core/LangTable.h"
#include "core/MessageBus.h"
#include "core/Utilities.h"
#include "corvane/Corvane.h"
#include "decode/Decode.h"
#include "winui/testkit/Input.h"

namespace remotecfg_test {

namespace {

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000) {
    return test_wait::Eventually(condition, timeoutMs, 10);
}

// A loopback port that nobody listens on (bound, then closed).
std::uint16_t UnusedPort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero from the braces, so bind lets the system pick a free one, and
    // getsockname writes that choice back into the address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // getsockname reads this as the size of the buffer, so it must be set before the call.
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

}  // namespace

void FrameFixture::SetUp() {
    UiTest::SetUp();
    ASSERT_TRUE(GetLangTable().Load(CLangTable::kEnglishLanguageId));
    // mkdtemp overwrites the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/remotecfg-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    folder_ = made;
    // Set before the manager is made and loaded, so that Load works in the new empty folder.
    SetProgramFolderOverride(folder_ + "/");
    CORVANE::CORVANE_Init();
    SetAutoLoginPauseMs(50);
    manager_ = std::make_unique<CDeviceManager>();
    ASSERT_TRUE(manager_->Load());
    // The Add helpers register their devices under this region; an id of 0 counts as failure.
    region_ = manager_->AddRegion(0, "site");
    ASSERT_NE(region_, 0);
    ASSERT_EQ(DECODE_Initial(), 1);
    ASSERT_EQ(DECODE_Start(), 1);
    live_ = std::make_unique<CLiveWorker>();
    // The worker is handed a bare pointer to the manager, so TearDown releases the worker before
    // it destroys the manager.
    ASSERT_TRUE(live_->Init(&GetMessageBus(), manager_.get()));
    ASSERT_TRUE(live_->Start());

    hostTemplate_.style = WS_POPUP | WS_VISIBLE;
    hostTemplate_.cx = 1280;
    hostTemplate_.cy = 800;
    hostTemplate_.inPixels = true;
    ASSERT_TRUE(host_.CreateIndirect(&hostTemplate_, nullptr));
    host_.ShowWindow(SW_SHOW);

    frame_ = std::make_unique<CRemoteConfigTitle>();
    frame_->SetDeviceManager(manager_.get());
    // The check reads allowed_ at each call, so a test can withdraw the right after SetUp. A
    // refusal is recorded only when the right is denied.
    frame_->SetRightCheck([this](std::int32_t, int refusal) {
        if (!allowed_) {
            refusals_.push_back(refusal);
        }
        return allowed_;
    });
    InstallPages();
    ASSERT_TRUE(frame_->Create(CRemoteConfigTitle::IDD, &host_));
    // The frame takes the host's full width and ends at 68 + 700 = 768, inside the host's 800
    // pixels.
    frame_->SetWindowPos(nullptr, 0, 68, 1280, 700, SWP_NOZORDER);
    frame_->LayoutControls(0, 0);
    frame_->ShowWindow(SW_SHOW);
    winui::test::Pump();
}

// Google Test runs this even when a failed assertion ended SetUp early, hence the checks for a
// missing frame, host window or manager.
void FrameFixture::TearDown() {
    if (frame_ && frame_->m_hWnd != nullptr) {
        frame_->DestroyWindow();
    }
    frame_.reset();
    if (host_.m_hWnd != nullptr) {
        host_.DestroyWindow();
    }
    // A test may have stopped the worker already; live_ is null then and the call returns at once.
    StopLiveWorker();
    DECODE_Stop();
    DECODE_Quit();
    if (manager_) {
        manager_->StopAutoLogin();
        manager_.reset();
    }
    CORVANE::CORVANE_Cleanup();
    SetAutoLoginPauseMs(0);
    // The simulators keep running until here, so the manager and the SDK close while their peers
    // are still up.
    for (auto& server : servers_) {
        server->Stop();
    }
    for (auto& camera : cameras_) {
        camera->Stop();
    }
    SetProgramFolderOverride("");
    std::error_code ignored;
    // With the error code argument a failed removal does not throw out of the teardown.
    std::filesystem::remove_all(folder_, ignored);
    UiTest::TearDown();
}

std::int32_t FrameFixture::AddRecorder(const std::string& name, devsim::RecorderOptions options) {
    auto server = std::make_unique<devsim::RecorderServer>(std::move(options));
    std::string error;
    EXPECT_TRUE(server->Start("127.0.0.1", 0, &error)) << error;
    // Read before the move below, which leaves server null.
    std::uint16_t port = server->Port();
    servers_.push_back(std::move(server));
    std::int32_t id = manager_->AddDevice(region_, name.c_str(), "127.0.0.1", port, "admin",
                                          "admin", servers_.back()->Model().TotalChannels(), 0);
    EXPECT_NE(id, 0) << name;
    ports_.emplace_back(id, port);
    EXPECT_TRUE(manager_->StartAutoLogin());
    // The login happens in the background, so this polls for a positive login id for up to 20
    // seconds. On a timeout the test is marked failed but goes on, and the id is still returned.
    EXPECT_TRUE(WaitFor([&] { return manager_->GetLoginId(id) > 0; })) << name;
    frame_->RefreshDeviceTree();
    return id;
}

std::int32_t FrameFixture::AddCamera(const std::string& name, devsim::CameraOptions options) {
    cameras_.push_back(std::make_unique<devsim::CameraServer>(options));
    // The vector holds pointers, so this reference stays valid when later cameras make the vector
    // grow.
    devsim::CameraServer& camera = *cameras_.back();
    std::string error;
    EXPECT_TRUE(camera.Start("127.0.0.1", 0, &error)) << error;
    // A camera is registered with one channel and the IP camera type, where a recorder passes its
    // model's channel count and 0.
    std::int32_t id = manager_->AddDevice(region_, name.c_str(), "127.0.0.1", camera.Port(),
                                          "admin", "admin", 1, CORVANE::CORVANE_DEVICE_IPCAMERA);
    EXPECT_NE(id, 0) << name;
    ports_.emplace_back(id, camera.Port());
    EXPECT_TRUE(manager_->StartAutoLogin());
    EXPECT_TRUE(WaitFor([&] { return manager_->GetLoginId(id) > 0; })) << name;
    frame_->RefreshDeviceTree();
    return id;
}

// Neither starts the auto login nor waits for one, since no login can succeed here.
std::int32_t FrameFixture::AddOfflineRecorder(const std::string& name) {
    std::uint16_t port = UnusedPort();
    std::int32_t id =
        manager_->AddDevice(region_, name.c_str(), "127.0.0.1", port, "admin", "admin", 4, 0);
    EXPECT_NE(id, 0) << name;
    ports_.emplace_back(id, port);
    frame_->RefreshDeviceTree();
    return id;
}

std::uint16_t FrameFixture::PortOf(std::int32_t deviceId) {
    for (const auto& [id, port] : ports_) {
        if (id == deviceId) {
            return port;
        }
    }
    // Zero stands for a device that none of the Add helpers registered.
    return 0;
}

void FrameFixture::DoubleClickDevice(std::int32_t deviceId) {
    frame_->Picker().ActivateNode(deviceId);
    winui::test::Pump();
}

void FrameFixture::Command(UINT id) {
    // SendMessage returns after the frame has handled the command; the pump then delivers what the
    // handler posted.
    frame_->SendMessage(WM_COMMAND, id, 0);
    winui::test::Pump();
}

CStubRecorderPage* FrameFixture::Stub(RecorderPageKind kind) {
    // The pointer form of dynamic_cast yields null for another page type, which is how a test
    // learns that a real page is installed.
    return dynamic_cast<CStubRecorderPage*>(&frame_->Page(kind));
}

bool FrameFixture::Visible(RecorderPageKind kind) {
    CDialog& window = frame_->PageWindow(kind);
    // A page whose window has not been created yet counts as not visible.
    return window.m_hWnd != nullptr && window.IsWindowVisible();
}

std::string FrameFixture::CrumbText(int id) {
    return winui::test::Text(frame_->m_hWnd, id);
}

std::string FrameFixture::Lang(int index) {
    return GetLangTable().GetLangText(index);
}

OtherClient::OtherClient(std::uint16_t port) {
    // The constructor reports no failure itself; a test asks LoggedIn, which takes a login id
    // above zero as success.
    handle_ = CORVANE::CORVANE_CreateDeviceHandle(0);
    CORVANE::_corvane_deviceinfo info{};
    login_ = CORVANE::CORVANE_Login(handle_, "127.0.0.1", port, "admin", "admin", &info);
}

OtherClient::~OtherClient() {
    if (login_ > 0) {
        CORVANE::CORVANE_Logout(handle_, login_);
    }
}

int OtherClient::EnterConfig() {
    return CORVANE::CORVANE_EnterDVRConfig(handle_, login_);
}

void OtherClient::ExitConfig() {
    CORVANE::CORVANE_ExitDVRConfig(handle_, login_);
}

void FrameFixture::StopLiveWorker() {
    if (!live_) {
        return;
    }
    // What a test left open goes with its recorder; the worker's thread ends first.
    for (const LiveStream& stream : live_->GetStreams()) {
        // Waiting for each answer lets the worker handle the close before Stop ends its thread.
        // The answer's content is not used, but the message must still be freed.
        LiveOpenRequest close{stream.channelKey, 0, 0, {}};
        BusMessage answer;
        GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_LIVE_CLOSE, &close,
                                    sizeof(close), answer);
        GetMessageBus().FreeMessage(answer);
    }
    live_->Stop();
    live_->Release();
    live_.reset();
}

}  // namespace remotecfg_test
