#pragma once

// The PTZ sheet in a host window, against simulated devices logged in through a real device
// manager, with the real PTZ and live workers on a bus of the test's own and the layout
// library's ports bound as the live worker binds them. The test's user rights and log rows are
// the fixture's.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "WorkerFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "core/LangTable.h"
#include "core/LiveWorker.h"
#include "core/PtzWorker.h"
#include "core/SelectedWindow.h"
#include "devsim/CameraServer.h"
#include "live/SettingSheet.h"
#include "mainwnd/services/MainWndServices.h"
#include "tessel/Layout.h"
#include "winui/Dialog.h"
#include "winui/ListCtrl.h"
#include "winui/User32.h"
#include "winui/testkit/UiTest.h"

namespace ptz_test {

// A plain top-level window to hold the sheet, 228 x 320 as in the main window.
class SheetHost : public CDialog {
public:
    SheetHost() {
        layout_.inPixels = true;
        layout_.style = WS_POPUP | WS_VISIBLE;
        layout_.cx = 260;
        layout_.cy = 360;
    }
    bool Open() { return CreateIndirect(&layout_, nullptr) != FALSE; }

private:
    winui::DialogTemplate layout_;
};

class PtzSheetFixture : public WorkerFixture {
protected:
    void SetUp() override {
        WorkerFixture::SetUp();
        winui::test::Application();
        ASSERT_TRUE(GetLangTable().Load(CLangTable::kEnglishLanguageId));
        ASSERT_TRUE(LAYOUT_Init(128));
        LAYOUT_SetSplitMode(0x20000, true, 0);
        GetSelectedWindow().Reset();
        ASSERT_TRUE(ptzWorker_.Init(&bus_, manager_.get()));
        ASSERT_TRUE(ptzWorker_.Start());
        ASSERT_TRUE(liveWorker_.Init(&bus_, manager_.get()));
        ASSERT_TRUE(liveWorker_.Start());
        ASSERT_TRUE(host_.Open());
        PtzContext context;
        context.manager = manager_.get();
        context.bus = &bus_;
        context.hasRight = [this](std::int32_t right) { return (rights_ & right) != 0; };
        context.writeLog = [this](const OperationLogEntry& entry) {
            std::lock_guard<std::mutex> guard(logLock_);
            logs_.push_back(entry);
        };
        sheet_ = std::make_unique<CSettingSheet>(&host_, context);
        ASSERT_TRUE(sheet_->Create(CSettingSheet::IDD, &host_));
        sheet_->SetWindowPos(nullptr, 0, 0, 228, 320, SWP_NOZORDER);
        sheet_->LayoutPages();
        sheet_->ShowWindow(SW_SHOW);
    }

    void TearDown() override {
        if (sheet_ != nullptr && sheet_->m_hWnd != nullptr) {
            sheet_->DestroyWindow();
        }
        sheet_.reset();
        host_.DestroyWindow();
        if (holdLogin_ > 0) {
            ReleaseHold();
        }
        ptzWorker_.Stop();
        liveWorker_.Stop();
        liveWorker_.Release();
        LAYOUT_Cleanup();
        GetSelectedWindow().Reset();
        for (auto& camera : cameras_) {
            camera->Stop();
        }
        EXPECT_TRUE(script_.Problems().empty()) << script_.Problems().front();
        WorkerFixture::TearDown();
    }

    // A simulated IP camera, registered and logged in; its device id.
    std::int32_t AddLoggedInCamera(std::uint32_t modelCode) {
        devsim::CameraOptions options;
        options.modelCode = modelCode;
        cameras_.push_back(std::make_unique<devsim::CameraServer>(options));
        devsim::CameraServer& camera = *cameras_.back();
        EXPECT_TRUE(camera.Start());
        const std::string name = "ipc" + std::to_string(cameras_.size());
        std::int32_t id =
            manager_->AddDevice(region_, name.c_str(), "127.0.0.1", camera.Port(), "admin", "admin",
                                1, CORVANE::CORVANE_DEVICE_IPCAMERA);
        EXPECT_TRUE(manager_->StartAutoLogin());
        EXPECT_TRUE(WaitForLogin(id));
        return id;
    }
    devsim::CameraServer& Camera(std::size_t index) { return *cameras_.at(index); }

    // The window shows the device's channel (stream 0: nothing bound) and is selected; the
    // main window then tells the sheet.
    void Show(int window, std::int32_t deviceId, int channel, int stream = 1) {
        if (stream == 0) {
            LAYOUT_UnbindPort(static_cast<std::uint16_t>(window));
        } else {
            ASSERT_EQ(LAYOUT_BindPortVideoStream(static_cast<std::uint16_t>(window), deviceId,
                                                 static_cast<std::int16_t>(channel),
                                                 static_cast<std::int16_t>(stream)),
                      0);
        }
        GetSelectedWindow().SetIndex(window);
        sheet_->SendMessage(WM_SHEET_SELECTED_WINDOW_CHANGED, 0, 0);
    }

    // Chooses a tab as the operator does and waits for its refresh.
    void ChooseTab(UINT tab) {
        ASSERT_TRUE(winui::test::Click(sheet_->m_hWnd, static_cast<int>(tab)));
        winui::test::Pump();
        sheet_->WaitForRefreshes();
        winui::test::Pump();
    }

    // Holds a button of a page down, then lets it go, as the mouse does.
    static void PressAndRelease(CWnd& page, int id) {
        CWnd* button = page.GetDlgItem(id);
        ASSERT_NE(button, nullptr) << id;
        CRect rect;
        button->GetClientRect(&rect);
        const POINT centre{rect.Width() / 2, rect.Height() / 2};
        winui::test::MouseDown(button->m_hWnd, centre);
        winui::test::Pump();
        winui::test::MouseUp(button->m_hWnd, centre);
        winui::test::Pump();
    }

    // Writes a block (all channels) to the recorder in its configuration session.
    void StoreRecorderBlock(std::int32_t device, std::uint32_t configId,
                            const std::vector<std::uint8_t>& bytes) {
        ASSERT_EQ(manager_->EnterDvrConfig(device), 1);
        ASSERT_EQ(manager_->SetDvrConfig(device, configId, -1, bytes.data(),
                                         static_cast<std::uint32_t>(bytes.size())),
                  1);
        manager_->ExitDvrConfig(device);
    }

    // Another login of the recorder on `port` enters its configuration and holds it until
    // ReleaseHold.
    void HoldConfiguration(std::uint16_t port) {
        holdHandle_ = CORVANE::CORVANE_CreateDeviceHandle(0);
        CORVANE::_corvane_deviceinfo info{};
        holdLogin_ =
            CORVANE::CORVANE_Login(holdHandle_, "127.0.0.1", port, "admin", "admin", &info);
        ASSERT_GT(holdLogin_, 0);
        ASSERT_EQ(CORVANE::CORVANE_EnterDVRConfig(holdHandle_, holdLogin_), 1);
    }
    void ReleaseHold() {
        CORVANE::CORVANE_ExitDVRConfig(holdHandle_, holdLogin_);
        CORVANE::CORVANE_Logout(holdHandle_, holdLogin_);
        holdLogin_ = 0;
    }

    // A control anywhere below `root` (lists sit inside their skinned scroll frame).
    static HWND FindControl(HWND root, int id) {
        struct Search {
            int id;
            HWND found;
        } search{id, nullptr};
        ::EnumChildWindows(
            root,
            [](HWND window, LPARAM parameter) -> BOOL {
                auto* s = reinterpret_cast<Search*>(parameter);
                if (::GetDlgCtrlID(window) == s->id) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    static CListCtrl& ListIn(HWND root, int id) {
        return *static_cast<CListCtrl*>(CWnd::FromHandle(FindControl(root, id)));
    }

    std::vector<OperationLogEntry> Logs() {
        std::lock_guard<std::mutex> guard(logLock_);
        return logs_;
    }
    std::vector<std::string> LogTexts() {
        std::vector<std::string> texts;
        for (const OperationLogEntry& entry : Logs()) {
            texts.push_back(entry.content);
        }
        return texts;
    }

    static std::string Lang(int index) { return GetLangTable().GetLangText(index); }

    int holdHandle_ = 0;
    int holdLogin_ = 0;
    std::int32_t rights_ = 0x7FFFFFFF;
    winui::test::ModalScript script_;
    CPtzWorker ptzWorker_;
    CLiveWorker liveWorker_;
    SheetHost host_;
    std::unique_ptr<CSettingSheet> sheet_;
    std::vector<std::unique_ptr<devsim::CameraServer>> cameras_;
    std::mutex logLock_;
    std::vector<OperationLogEntry> logs_;
};

}  // namespace ptz_test
