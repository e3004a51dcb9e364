// The camera firmware upgrade page, opened from the frame's hidden menu, against a simulated
// camera: the path checks, the camera's reports on the bar, the end boxes, and the worker
// stopped and joined when the page goes mid-upload.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "corvane/Corvane.h"
#include "ipcpages/UpgradePage.h"
#include "ipcpages/testing/IpcPageFixture.h"
#include "remotecfg/RemoteConfigTitle.h"
#include "winui/ProgressCtrl.h"
#include "winui/WinApp.h"
#include "winui/testkit/UiTest.h"

using ipcpages_test::IpcPageFixture;

namespace {

constexpr int kWarningTemplate = 441;
constexpr int kWarningText = 1495;
// Ten blocks of 25600 bytes: the camera's 10 and 50 percent are whole blocks.
constexpr std::size_t kFirmwareBytes = 10 * 25600;

// Holds the camera before each progress report until the test lets it go.
class ReportGate {
public:
    void Pass(std::size_t index) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return open_ || index < allowed_; });
    }
    void Allow(std::size_t reports) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            allowed_ = reports;
        }
        changed_.notify_all();
    }
    void Open() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::size_t allowed_ = 0;
    bool open_ = false;
};

class IpcUpgradePage : public IpcPageFixture {
protected:
    void SetUp() override {
        IpcPageFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The program's main window, which an upload disables.
        mainTemplate_.style = WS_POPUP | WS_VISIBLE;
        mainTemplate_.cx = 10;
        mainTemplate_.cy = 10;
        mainTemplate_.inPixels = true;
        ASSERT_TRUE(main_.CreateIndirect(&mainTemplate_, nullptr));
        app_.emplace("ipc-upgrade-test");
        app_->m_pMainWnd = &main_;
    }

    void TearDown() override {
        gate_.Open();
        if (frame_ && frame_->m_hWnd != nullptr) {
            frame_->DestroyWindow();
        }
        frame_.reset();
        if (main_.m_hWnd != nullptr) {
            main_.DestroyWindow();
        }
        app_.reset();
        for (const std::string& path : files_) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        IpcPageFixture::TearDown();
    }

    CIPCUpgradeDlg& Open() {
        if (frame_->SessionDeviceId() == 0) {
            EnterNewCamera();
        }
        frame_->SendMessage(WM_IPC_OPEN_UPGRADE, 0, 0);
        winui::test::Pump();
        auto* page = dynamic_cast<CIPCUpgradeDlg*>(frame_->HostedCameraPage(WM_IPC_OPEN_UPGRADE));
        EXPECT_NE(page, nullptr);
        return *page;
    }

    // A firmware file of `bytes` bytes (a counting pattern) under the test's folder.
    std::string Firmware(const std::string& name, std::size_t bytes) {
        const std::string path = ::testing::TempDir() + name;
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        for (std::size_t i = 0; i < bytes; ++i) {
            file.put(static_cast<char>(i * 7 + i / 251));
        }
        files_.push_back(path);
        return path;
    }

    // Reports as scripted, each held at the gate until allowed.
    void ScriptReports(std::vector<std::int32_t> reports) {
        devsim::UpgradeOptions options;
        options.reports = std::move(reports);
        options.beforeReport = [this](std::size_t index) { gate_.Pass(index); };
        Camera().SetUpgradeOptions(options);
    }

    // Upgrade pressed and the question answered with OK.
    void StartUpload(CIPCUpgradeDlg& page, const std::string& path) {
        Type(page, CIPCUpgradeDlg::kPathEdit, path);
        ExpectQuestion(9, IDOK);
        Press(page, CIPCUpgradeDlg::kUpgradeButton);
    }

    static int Bar(CIPCUpgradeDlg& page) {
        auto* bar = static_cast<CProgressCtrl*>(page.GetDlgItem(CIPCUpgradeDlg::kProgress));
        return bar != nullptr ? bar->GetPos() : -1;
    }
    bool MainEnabled() { return main_.IsWindowEnabled() != FALSE; }

    // The page is idle again: bar at 0, Upgrade enabled, the main window enabled, no worker,
    // the upload's handle closed.
    void ExpectIdle(CIPCUpgradeDlg& page) {
        EXPECT_FALSE(page.Uploading());
        EXPECT_FALSE(page.WorkerRunning());
        EXPECT_EQ(Bar(page), 0);
        EXPECT_TRUE(IsEnabled(page, CIPCUpgradeDlg::kUpgradeButton));
        EXPECT_TRUE(MainEnabled());
        EXPECT_EQ(page.Job().upgradeHandle, 0);
    }

    ReportGate gate_;
    CDialog main_;
    std::optional<CWinApp> app_;

    // Removed after the test.
    std::vector<std::string> files_;

    // The end boxes shown since the start of the test.
    std::size_t EndBoxes() {
        std::size_t boxes = 0;
        for (const auto& shown : modal.History()) {
            boxes += shown.templateId == kWarningTemplate ? 1 : 0;
        }
        return boxes;
    }

private:
    winui::DialogTemplate mainTemplate_;
};

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST_F(IpcUpgradePage, PathsWithoutADotOrOfNothingAreRefusedBeforeAnything) {
    CIPCUpgradeDlg& page = Open();
    ASSERT_TRUE(Shown(page));
    EXPECT_EQ(CrumbText(1765), Lang(419));
    EXPECT_EQ(CrumbText(1766), Lang(133));
    EXPECT_EQ(TextOf(page, 1844), Lang(133));
    EXPECT_EQ(TextOf(page, CIPCUpgradeDlg::kUpgradeButton), Lang(129));

    const std::string noDot = Firmware("ipcupgradefirmware", 100);
    ASSERT_EQ(noDot.find('.'), std::string::npos) << "the test folder has a dot: " << noDot;
    // Cancelling the question does nothing at all.
    Type(page, CIPCUpgradeDlg::kPathEdit, Firmware("fw-cancelled.bin", 100));
    ExpectQuestion(9, IDCANCEL);
    Press(page, CIPCUpgradeDlg::kUpgradeButton);
    const std::string cases[] = {
        noDot,  // exists, but has no '.'
        ::testing::TempDir() + "missing-firmware.bin",
        "",
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        Type(page, CIPCUpgradeDlg::kPathEdit, path);
        ExpectQuestion(9, IDOK);
        ExpectBox(3);
        Press(page, CIPCUpgradeDlg::kUpgradeButton);
        EXPECT_EQ(modal.Pending(), 0u);
        EXPECT_FALSE(page.Uploading());
        EXPECT_TRUE(MainEnabled());
    }

    // Leaving the page empties the path; Upgrade then refuses the empty path.
    Type(page, CIPCUpgradeDlg::kPathEdit, Firmware("fw-left.bin", 100));
    frame_->SendMessage(WM_IPC_OPEN_RESTART, 0, 0);
    winui::test::Pump();
    EXPECT_FALSE(Shown(page));
    Open();
    EXPECT_EQ(TextOf(page, CIPCUpgradeDlg::kPathEdit), "");
    ExpectQuestion(9, IDOK);
    ExpectBox(3);
    Press(page, CIPCUpgradeDlg::kUpgradeButton);
    EXPECT_EQ(modal.Pending(), 0u);
    EXPECT_TRUE(Camera().Upgrades().empty()) << "nothing reached the camera";
}

TEST_F(IpcUpgradePage, ReportsMoveTheBarAndTheSuccessBoxEndsTheUpload) {
    CIPCUpgradeDlg& page = Open();
    // Any extension will do; the dialog's list only filters what Browse shows.
    const std::string path = Firmware("fw-reports.bin", kFirmwareBytes);
    ScriptReports({10, 50, 100});
    gate_.Allow(1);
    StartUpload(page, path);
    EXPECT_TRUE(page.Uploading());
    EXPECT_FALSE(MainEnabled()) << "no other operation while the upload runs";
    EXPECT_FALSE(IsEnabled(page, CIPCUpgradeDlg::kUpgradeButton));
    const int handle = page.Job().upgradeHandle;
    const int device = page.Job().deviceHandle;
    ASSERT_GT(handle, 0);

    EXPECT_TRUE(winui::test::PumpUntil([&] { return Bar(page) == 10; }, 20000));
    gate_.Allow(2);
    EXPECT_TRUE(winui::test::PumpUntil([&] { return Bar(page) == 50; }, 20000));
    EXPECT_FALSE(MainEnabled());

    // The success box comes up over the full bar while the upload still holds its handle.
    bool boxSeen = false;
    modal.OnDialog(kWarningTemplate, [&](HWND box) {
        boxSeen = true;
        EXPECT_EQ(winui::test::Text(box, kWarningText), Lang(127));
        EXPECT_EQ(Bar(page), 100);
        EXPECT_FALSE(MainEnabled());
        EXPECT_TRUE(page.Uploading());
        EXPECT_EQ(CORVANE::CORVANE_GetUpgradeProgress(device, handle), 10) << "every block";
        winui::test::Click(box, IDOK);
    });
    gate_.Allow(3);
    EXPECT_TRUE(winui::test::PumpUntil([&] { return modal.Pending() == 0u; }, 20000));
    EXPECT_TRUE(boxSeen);
    ExpectIdle(page);
    EXPECT_EQ(CORVANE::CORVANE_GetUpgradeProgress(device, handle), -1) << "closed after the box";

    const auto received = Camera().Upgrades();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].valid);
    EXPECT_EQ(received[0].bytes, ReadAll(path));
}

TEST_F(IpcUpgradePage, FailuresShowSendFailedAndLeaveThePageIdle) {
    CIPCUpgradeDlg& page = Open();
    const std::string dotted = ::testing::TempDir() + "fw-folder.d";
    std::filesystem::create_directories(dotted);
    files_.push_back(dotted);
    struct Case {
        const char* what;
        std::string path;
        devsim::UpgradeOptions camera;
        bool started;          // the SDK took the upload
        std::size_t received;  // uploads the camera took in
    };
    devsim::UpgradeOptions refusing;
    refusing.refuse = true;
    devsim::UpgradeOptions silent;
    silent.reports = {10};  // then nothing until the library gives up
    devsim::UpgradeOptions wrong;
    wrong.wrongCommand = true;
    const Case cases[] = {
        {"a folder", dotted, {}, false, 0},
        {"an empty file", Firmware("fw-empty.bin", 0), {}, false, 0},
        {"the camera refuses", Firmware("fw-refused.bin", kFirmwareBytes), refusing, true, 0},
        {"the camera falls silent", Firmware("fw-silent.bin", kFirmwareBytes), silent, true, 1},
        {"reports of another command", Firmware("fw-wrong.bin", kFirmwareBytes), wrong, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Camera().SetUpgradeOptions(c.camera);
        const std::size_t uploads = Camera().Upgrades().size();
        Type(page, CIPCUpgradeDlg::kPathEdit, c.path);
        ExpectQuestion(9, IDOK);
        // A refused start never leaves idle; a failed upload holds its handle until the box
        // is closed.
        modal.OnDialog(kWarningTemplate, [&](HWND box) {
            EXPECT_EQ(winui::test::Text(box, kWarningText), Lang(128));
            EXPECT_EQ(page.Uploading(), c.started);
            EXPECT_EQ(page.Job().upgradeHandle > 0, c.started);
            EXPECT_FALSE(page.WorkerRunning());
            winui::test::Click(box, IDOK);
        });
        Press(page, CIPCUpgradeDlg::kUpgradeButton);
        EXPECT_TRUE(winui::test::PumpUntil([&] { return modal.Pending() == 0u; }, 30000));
        ExpectIdle(page);
        EXPECT_EQ(Camera().Upgrades().size(), uploads + c.received);
    }
}

// Runs under the thread sanitizer: the worker and the GUI thread meet only through the
// page's window and the job written before the start.
TEST_F(IpcUpgradePage, DestroyingThePageMidUploadStopsAndJoinsTheWorker) {
    CIPCUpgradeDlg& page = Open();
    ScriptReports({10, 50, 100});
    gate_.Allow(1);
    StartUpload(page, Firmware("fw-destroyed.bin", kFirmwareBytes));
    ASSERT_TRUE(winui::test::PumpUntil([&] { return Bar(page) == 10; }, 20000));
    ASSERT_TRUE(page.WorkerRunning());
    const int handle = page.Job().upgradeHandle;
    const int device = page.Job().deviceHandle;

    page.DestroyWindow();
    EXPECT_FALSE(page.WorkerRunning());
    EXPECT_FALSE(page.Uploading());
    EXPECT_TRUE(MainEnabled());
    EXPECT_EQ(CORVANE::CORVANE_GetUpgradeProgress(device, handle), -1) << "the upload was closed";

    // What the camera still says reaches no page and shows no box.
    gate_.Open();
    winui::test::Pump();
    EXPECT_EQ(EndBoxes(), 0u);
}

TEST_F(IpcUpgradePage, ClosingTheFrameMidUploadLeavesNothingRunning) {
    CIPCUpgradeDlg& page = Open();
    ScriptReports({10, 50, 100});
    StartUpload(page, Firmware("fw-frame-closed.bin", kFirmwareBytes));
    ASSERT_TRUE(page.WorkerRunning());
    EXPECT_FALSE(MainEnabled());

    // The frame takes its pages with it, this one while its worker waits on the camera.
    frame_->DestroyWindow();
    frame_.reset();
    EXPECT_TRUE(MainEnabled());
    gate_.Open();
    winui::test::Pump();
    EXPECT_EQ(EndBoxes(), 0u);
}
