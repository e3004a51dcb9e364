#pragma once

// The program in this process: a temporary program folder and lock folder, simulated
// recorders registered in its device registry, a scripted login, and the running main
// dialog handed to the test's steps. When the steps return, the program ends by its orderly
// road (as on Enter) unless the steps ended it.
//
// Main-window tests run on a 1280 x 1024 offscreen screen.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devsim/CameraServer.h"
#include "devsim/RecorderServer.h"
#include "mainwnd/DornaUIApp.h"
#include "mainwnd/DornaUIDlg.h"
#include "rcframe/RecorderPage.h"
#include "remotecfg/IpcRemoteCfgDlg.h"
#include "winui/testkit/UiTest.h"

namespace program_test {

struct Login {
    std::string userName = "admin";
    std::string password;
    int languageIndex = 1;  // 0 Chinese, 1 English
};

class ProgramFixture : public winui::test::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a simulated recorder and registers it; its device id.
    std::int32_t AddRecorder(const std::string& name, devsim::RecorderOptions options = {});
    devsim::RecorderServer& Recorder(std::size_t index) { return *recorders_.at(index); }

    // Runs the program: the login answered as `login`, then `steps` with the main dialog.
    // Returns the exit code of the application's exit.
    int RunProgram(const std::function<void(CDornaUIDlg& dialog)>& steps, Login login = {});
    // Runs the program with the login dialog driven by `loginSteps` (no main dialog script
    // unless the steps log in; then `steps` runs).
    int RunProgramWithLogin(const std::function<void(HWND login)>& loginSteps,
                            const std::function<void(CDornaUIDlg& dialog)>& steps);

    // Drives the login dialog: language, name, password, then Login.
    static void FillLogin(HWND login, const Login& values);

    const std::string& ProgramFolder() const { return programFolder_; }
    const std::string& RuntimeFolder() const { return runtimeFolder_; }
    CDornaUIApp& App() { return *app_; }
    // A fresh application object, as for the next start of the program (the end of the
    // last run's main window asked the framework to quit, as a process's end would).
    void RestartApp();

    // What the operator does after choosing Live: double-clicks the channels of the device
    // tree in tree order into windows 0, 1, ... (once their devices are logged in) until
    // `windows` windows show one. False when that did not happen in time.
    static bool DoubleClickChannels(CDornaUIDlg& dialog, int windows, int timeoutMs = 60000);
    // Double-clicks one channel of the device tree into the selected window.
    static void DoubleClickChannel(CDornaUIDlg& dialog, std::int32_t channelKey);

    // What the operator does in Remote Config to open a recorder's configuration session:
    // once the recorder is logged in, a double click on it in the frame's device picker.
    // Fails unless the frame then holds a session on it.
    static ::testing::AssertionResult OpenConfigSession(CDornaUIDlg& dialog, std::int32_t deviceId);

    // Remote Config from the toolbar, the recorder's session opened as above, then `label` of
    // the frame's menu page: the page of `kind` it shows; null, with the failure recorded, when
    // it does not show.
    static HWND OpenRecorderPage(CDornaUIDlg& dialog, std::int32_t deviceId, int label,
                                 RecorderPageKind kind);
    // A button's command (a toolbar or page button) as its click sends it, then the pump.
    static void Command(CWnd& window, UINT id);

    // A waited bus request of the UI to the live worker; the i32 answer.
    static std::int32_t SendLive(std::int32_t type, const void* data, std::size_t length);

private:
    std::string programFolder_;
    std::string runtimeFolder_;
    std::string previousRuntime_;
    std::string previousHome_;
    std::unique_ptr<CDornaUIApp> app_;
    std::vector<std::unique_ptr<devsim::RecorderServer>> recorders_;
    std::int32_t region_ = 0;
};

// The program with one simulated IP camera on 127.0.0.1, registered by AddCamera.
class ProgramCameraFixture : public ProgramFixture {
protected:
    void TearDown() override;
    // Starts the camera and registers it in a region of its own; its device id.
    std::int32_t AddCamera(const std::string& name);
    // Remote Config from the toolbar and the camera's session opened: its configuration
    // panel; null, with the failure recorded, when the panel does not show.
    static CIpcRemoteCfgDlg* OpenCameraPanel(CDornaUIDlg& dialog, std::int32_t camera);
    // A click on tab `tab` of the panel: the page of `kind` it shows; null, with the failure
    // recorded, when it does not show.
    static HWND ClickTab(CIpcRemoteCfgDlg& panel, int tab, IpcPageKind kind);

    devsim::CameraServer camera_;
};

}  // namespace program_test
