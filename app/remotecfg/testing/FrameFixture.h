#pragma once

// The remote configuration frame in a host window of its own, a device manager with a
// fresh registry in a temporary program folder, and simulated recorders on 127.0.0.1. The
// English string table is loaded. Sessions are entered as the picker's double click enters
// them; pages are reached through the frame's own navigation.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/DeviceManager.h"
#include "core/LiveWorker.h"
#include "devsim/CameraServer.h"
#include "devsim/RecorderServer.h"
#include "remotecfg/RemoteConfigTitle.h"
#include "remotecfg/StubRecorderPage.h"
#include "winui/testkit/UiTest.h"

namespace remotecfg_test {

class FrameFixture : public winui::test::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Called between making the frame object and creating its window: install real pages
    // here (frame_.InstallPage).
    virtual void InstallPages() {}

    // A simulated recorder, registered and logged in; its device id.
    std::int32_t AddRecorder(const std::string& name, devsim::RecorderOptions options = {});
    // A recorder registered at a port nobody listens on: it never logs in.
    std::int32_t AddOfflineRecorder(const std::string& name);
    devsim::RecorderServer& Server(std::size_t index) { return *servers_.at(index); }
    // A simulated IP camera, registered and logged in; its device id.
    std::int32_t AddCamera(const std::string& name, devsim::CameraOptions options = {});
    devsim::CameraServer& CameraServer(std::size_t index) { return *cameras_.at(index); }
    std::size_t CameraCount() const { return cameras_.size(); }
    std::uint16_t PortOf(std::int32_t deviceId);

    // The picker's double click on a device.
    void DoubleClickDevice(std::int32_t deviceId);
    // A menu label, popup command or breadcrumb label as the operator clicks it.
    void Command(UINT id);
    // The stand-in page of a kind; null when a real page is installed.
    CStubRecorderPage* Stub(RecorderPageKind kind);
    bool Visible(RecorderPageKind kind);
    // The text of a frame control (the breadcrumb labels 1122, 1123, 1133).
    std::string CrumbText(int id);
    static std::string Lang(int index);
    // Ends the live worker (what it opened is closed), for tests that serve its mailbox with
    // a fake of their own or that need no worker at all.
    void StopLiveWorker();

    // Whether the logged-in user holds the remote configuration right, and the refusals
    // the frame showed.
    bool allowed_ = true;
    std::vector<int> refusals_;

    std::unique_ptr<CDeviceManager> manager_;
    // The live worker on the process-wide bus, with the decode library: the area editors'
    // previews open their streams through it.
    std::unique_ptr<CLiveWorker> live_;
    std::int32_t region_ = 0;
    CDialog host_;
    std::unique_ptr<CRemoteConfigTitle> frame_;

private:
    std::string folder_;
    std::vector<std::unique_ptr<devsim::RecorderServer>> servers_;
    std::vector<std::unique_ptr<devsim::CameraServer>> cameras_;
    std::vector<std::pair<std::int32_t, std::uint16_t>> ports_;
    winui::DialogTemplate hostTemplate_;
};

// A second client of a recorder, to hold or probe its configuration session.
class OtherClient {
public:
    OtherClient(std::uint16_t port);
    ~OtherClient();
    // The recorder's answer to entering the configuration session: 1, or -1 while someone
    // else holds it.
    int EnterConfig();
    void ExitConfig();
    bool LoggedIn() const { return login_ > 0; }

private:
    int handle_ = 0;
    int login_ = 0;
};

}  // namespace remotecfg_test
