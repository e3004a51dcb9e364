/*
 * Tests derive from the fixture, add devices to the registry, open the page and then drive it with
 * clicks, menu choices and button commands. The page's messages arrive at the host window, which
 * notes them and answers a query by calling straight back into the page. Setup points the program
 * folder at a temporary directory before anything is loaded, and teardown undoes the steps so that
 * the process-wide registry and overrides do not leak into the next test. The helpers pump the
 * message loop after acting, so a test can look at the result at once.
 */
#pragma once

// The device management page on a test main window: the real device manager on a fresh
// registry in a temporary program folder, the English string table, and a host that answers
// the page's questions (which devices, areas and groups are shown, the current user's right)
// and records what the page asked of it. Simulated recorders on 127.0.0.1 make devices online.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controls/testing/BoxAnswers.h"
#include "core/ADODB.h"
#include "core/AutoLogin.h"
#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "core/OperationLog.h"
#include "core/Utilities.h"
#include "corvane/Corvane.h"
#include "devices/DeviceManageDlg.h"
#include "devsim/RecorderServer.h"
#include "mainwnd/services/MainWndServices.h"
#include "winui/WinApp.h"
#include "winui/testkit/UiTest.h"

namespace devices_test {

class TestHost : public CWnd, public IMainWindowServices {
public:
    // Not owned: the fixture's page_ holds the object. It must be set before a query message
    // arrives, because WindowProc uses it without a check.
    CDeviceManageDlg* page = nullptr;
    std::set<std::int32_t> shownDevices;  // device or area ids the video area shows
    std::set<std::int32_t> shownGroups;
    // A bit mask tested with a bitwise and. With the default 0x8000, a check for 0x8000 passes and
    // one for 0x4000 is refused.
    std::int32_t rights = 0x8000;
    std::vector<std::string> events;  // "device 100001", "group 100003", "close 100001", ...
    // Text ids passed to CheckUserRight when it refused, in call order; HasUserRight refuses
    // without leaving a trace here.
    std::vector<int> refusals;
    int cancels = 0;
    std::vector<std::pair<WPARAM, LPARAM>> deviceTypes;

    bool IsRecording() override { return false; }
    void StopAllRecording() override {}
    bool IsDiskSpaceLow() override { return false; }
    bool GetLocalFolders(LocalFolders*) override { return false; }
    bool GetLogKeepPeriods(LogKeepPeriods*) override { return false; }
    bool CheckUserRight(std::int32_t right, int refusalTextId) override {
        // One shared bit is enough: rights 0x8000 against a request for 0xC000 is granted.
        if ((rights & right) != 0) {
            return true;
        }
        refusals.push_back(refusalTextId);
        return false;
    }
    bool HasUserRight(std::int32_t right) override { return (rights & right) != 0; }
    bool CreateDirectoryPath(const std::string&) override { return false; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The two queries carry their id in lParam, while the close message carries it in wParam
        // and so converts it separately.
        const auto id = static_cast<std::int32_t>(lParam);
        if (message == WM_MAIN_QUERY_DEVICE_SHOWN) {
            events.push_back("device " + std::to_string(id));
            // The answer travels through this call, not through the return value, which is 0
            // whether or not the device is shown. It happens inside the handler, so a page that
            // sent the query has its answer when the send returns.
            page->SetDeviceShown(shownDevices.count(id) != 0 ? 1 : 0);
            return 0;
        }
        if (message == WM_MAIN_QUERY_GROUP_SHOWN) {
            events.push_back("group " + std::to_string(id));
            page->SetGroupShown(shownGroups.count(id) != 0 ? 1 : 0);
            return 0;
        }
        if (message == WM_MAIN_CLOSE_DEVICE_WINDOWS) {
            events.push_back("close " + std::to_string(static_cast<std::int32_t>(wParam)));
            return 0;
        }
        if (message == WM_MAIN_DEVICE_TYPE) {
            deviceTypes.emplace_back(wParam, lParam);
            return 0;
        }
        // Cancel is counted and goes no further, so the base class does not act on it.
        if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
            ++cancels;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class DevicePageFixture : public winui::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // mkdtemp replaces the X characters in place, so the template has to be a writable array;
        // the result points into it and is copied to folder_ before the array goes out of scope.
        char pattern[] = "/tmp/device-page-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        folder_ = made;
        // This must come before the registry is loaded, or it would not start from the fresh
        // folder. mkdtemp returns no trailing slash, so one is added.
        SetProgramFolderOverride(folder_ + "/");
        CORVANE::CORVANE_Init();
        SetAutoLoginPauseMs(50);
        GetLangTable().Load(CLangTable::kEnglishLanguageId);
        ASSERT_TRUE(Registry().Load());
        app_ = std::make_unique<CWinApp>("device-page-test");
        ASSERT_TRUE(host_.CreateEx(0, "AfxWnd", "main", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 760,
                                   nullptr, nullptr));
        app_->m_pMainWnd = &host_;
        page_ = std::make_unique<CDeviceManageDlg>();
        host_.page = page_.get();
    }
    void TearDown() override {
        // Logging in stops first, before the page, the registry entries and the recorders it works
        // with are taken away.
        Registry().StopAutoLogin();
        // The window exists only if the test called OpenPage; it is a child of the host, so it
        // goes before the host's window.
        if (page_ != nullptr && page_->m_hWnd != nullptr) {
            page_->DestroyWindow();
        }
        page_.reset();
        host_.DestroyWindow();
        app_->m_pMainWnd = nullptr;
        app_.reset();
        Registry().Clear();
        for (auto& recorder : recorders_) {
            recorder->Stop();
        }
        recorders_.clear();
        CORVANE::CORVANE_Cleanup();
        SetAutoLoginPauseMs(0);
        SetProgramFolderOverride("");
        // The error_code overload keeps a failed deletion from throwing out of teardown.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        UiTest::TearDown();
    }

    static CDeviceManager& Registry() { return GetDeviceManager(); }

    // Creates the page's window as the main window does, from the registry as it is now.
    void OpenPage() {
        ASSERT_TRUE(page_->Create(CDeviceManageDlg::IDD, &host_));
        page_->MoveWindow(0, 68, 1200, 668);
        // Laid out after the move, so that the controls are placed for the final size.
        page_->LayoutControls();
        page_->ShowWindow(SW_SHOW);
        winui::test::Pump();
    }

    // A simulated recorder on 127.0.0.1 in the registry below `region`; its device id.
    std::int32_t AddRecorder(std::int32_t region, const std::string& name, int channels) {
        devsim::RecorderOptions options;
        options.channels = channels;
        auto recorder = std::make_unique<devsim::RecorderServer>(std::move(options));
        std::string error;
        // Port 0 asks for a free port, so several recorders can run side by side; the real number
        // is known only after the start.
        EXPECT_TRUE(recorder->Start("127.0.0.1", 0, &error)) << error;
        const std::uint16_t port = recorder->Port();
        // The fixture keeps the server running until teardown. The port is read before this move,
        // which leaves the local pointer null.
        recorders_.push_back(std::move(recorder));
        const std::int32_t id = Registry().AddDevice(region, name.c_str(), "127.0.0.1", port,
                                                     "admin", "admin", channels, 0);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value; after a failure the caller still gets the id 0.
        EXPECT_NE(id, 0) << name;
        return id;
    }
    // Logs the registry's devices in and waits until the page's poll shows them online.
    bool BringOnline(const std::vector<std::int32_t>& devices) {
        Registry().StartAutoLogin();
        return winui::test::PumpUntil(
            [&] {
                // The condition reads the registry's status, not the page's tree. One device still
                // at 0 keeps the wait going, and an empty list is satisfied at once.
                for (std::int32_t device : devices) {
                    if (Registry().GetDeviceStatus(device) == 0) {
                        return false;
                    }
                }
                return true;
            },
            30000);
    }

    // The item of the tree whose text is `text`, depth first; null when none.
    static HTREEITEM Find(CTreeCtrl& tree, const std::string& text, HTREEITEM from = nullptr) {
        // A null `from` starts at the top level; otherwise only what lies below `from` is
        // searched, not `from` itself. With duplicate texts the first in depth-first order wins:
        // an X below the first root is found before a later root X.
        for (HTREEITEM item = from == nullptr ? tree.GetRootItem() : tree.GetChildItem(from);
             item != nullptr; item = tree.GetNextSiblingItem(item)) {
            if (std::string(tree.GetItemText(item)) == text) {
                return item;
            }
            if (HTREEITEM below = Find(tree, text, item)) {
                return below;
            }
        }
        return nullptr;
    }
    // Every item's text, depth first, indented by two spaces a level.
    static std::vector<std::string> Shape(CTreeCtrl& tree, HTREEITEM from = nullptr,
                                          const std::string& indent = "") {
        std::vector<std::string> lines;
        for (HTREEITEM item = from == nullptr ? tree.GetRootItem() : tree.GetChildItem(from);
             item != nullptr; item = tree.GetNextSiblingItem(item)) {
            lines.push_back(indent + std::string(tree.GetItemText(item)));
            // For A holding B holding C the result is "A", "  B", "    C", so one comparison
            // checks both order and nesting.
            for (const std::string& line : Shape(tree, item, indent + "  ")) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    static POINT CentreOf(CTreeCtrl& tree, HTREEITEM item) {
        // Scrolling the item into view moves it, so the rectangle is read only after this and the
        // pump.
        tree.EnsureVisible(item);
        winui::test::Pump();
        CRect rect;
        // TRUE limits the rectangle to the item's text, so the click lands on the label. Left 40,
        // right 100, top 20 and bottom 36 give the point (70, 28).
        tree.GetItemRect(item, &rect, TRUE);
        return POINT{rect.left + rect.Width() / 2, rect.top + rect.Height() / 2};
    }
    // A right click on the item (or on empty space below the items) choosing `command`.
    void RightClick(CTreeCtrl& tree, HTREEITEM item, UINT command) {
        // The choice is set up before the click, because the menu opens while the click is being
        // handled.
        shell.ChooseMenuCommand(command);
        POINT at{10, 0};
        if (item != nullptr) {
            at = CentreOf(tree, item);
        } else {
            CRect client;
            tree.GetClientRect(&client);
            // Five pixels above the bottom edge counts as empty space only while the items do not
            // fill the tree. A client height of 300 gives the point (10, 295).
            at.y = client.bottom - 5;
        }
        winui::test::ClickAt(tree.m_hWnd, at, Qt::RightButton);
        winui::test::Pump();
    }
    void LeftClick(CTreeCtrl& tree, HTREEITEM item) {
        winui::test::ClickAt(tree.m_hWnd, CentreOf(tree, item));
        winui::test::Pump();
    }
    void PressButton(int id) {
        // Sends the button's click notification directly, without a mouse event, so neither its
        // position nor its enabled state is tested. The id must belong to a control on the page,
        // as its window handle is read.
        page_->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(page_->GetDlgItem(id)->m_hWnd));
        winui::test::Pump();
    }

    // The one-name or area editor: the name typed, then OK.
    void AnswerName(UINT templateId, int editId, const std::string& name) {
        // Call this before the action that opens the dialog. The values are captured by copy
        // because the handler runs after this function has returned.
        modal.OnDialog(templateId, [=](HWND dialog) {
            winui::test::SetText(dialog, editId, name);
            winui::test::Click(dialog, IDOK);
        });
    }

    static std::vector<std::string> LogRows() {
        CADODB database;
        std::vector<std::string> rows;
        // A database that cannot be opened gives an empty list, the same as a log without matching
        // rows.
        if (!database.Open(MakeDatabaseConnectionString(GetSysLogPath()))) {
            return rows;
        }
        auto records = database.OpenRecordset(
            "select Log_Content from C_LOG_INFO where Log_Minor_Type = ?", {LOG_OP_DEVICE_MANAGE});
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
    // Reads the log again on each call, so it sees rows written since the last one; no rows gives
    // an empty string.
    std::string LastLog() {
        const std::vector<std::string> rows = LogRows();
        return rows.empty() ? std::string() : rows.back();
    }

    std::string folder_;
    std::unique_ptr<CWinApp> app_;
    // Declared before page_, so the host object outlives the page that uses it as parent.
    TestHost host_;
    std::unique_ptr<CDeviceManageDlg> page_;
    std::vector<std::unique_ptr<devsim::RecorderServer>> recorders_;
};

}  // namespace devices_test
