// The running program against a device that stopped answering: while a request to it is
// outstanding the window handles posted messages, timers and a click on another function tab,
// and the request ends as failed once the operator ends the wait (Esc) or its deadline passes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <array>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "ProgramFixture.h"
#include "WallDecoderForm.h"
#include "byteorder/LittleEndian.h"
#include "camnet/Halvo.h"
#include "camproto/CameraProtocol.h"
#include "controls/Calendar.h"
#include "controls/SelectCoverStatic.h"
#include "controls/testing/BoxAnswers.h"
#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "core/LangTable.h"
#include "core/MessageBus.h"
#include "core/SelectedWindow.h"
#include "corvane/CorvaneSettings.h"
#include "corvane/DvrConfig.h"
#include "corvane/IpcConfig.h"
#include "devsim/DecoderServer.h"
#include "ipcpages/AlarmParamPage.h"
#include "ipcpages/DdnsPage.h"
#include "ipcpages/IpcRecords.h"
#include "ipcpages/WifiPage.h"
#include "live/CruisePage.h"
#include "live/PresetPage.h"
#include "live/PtzBlocks.h"
#include "live/SetCuriseDlg.h"
#include "live/SetPreset.h"
#include "live/SettingSheet.h"
#include "mainwnd/services/MainWndServices.h"
#include "playback/SearchSelChannel.h"
#include "playback/SearchTimeDlg.h"
#include "rcframe/RemoteConfigMessages.h"
#include "recorderpages/CoverDlg.h"
#include "recorderpages/ToolsManageDlg.h"
#include "remotecfg/IpcRemoteCfgDlg.h"
#include "remotecfg/MotionDlg.h"
#include "tessel/Layout.h"
#include "threads/ThreadReaper.h"
#include "tvwall/DecoderSetting.h"
#include "tvwall/TVWallCtrl.h"
#include "tvwall/TvWallConfig.h"
#include "tvwall/TvWallDlg.h"
#include "winui/GuiThread.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;

constexpr UINT kPing = WM_USER + 77;
constexpr UINT_PTR kProbeTimer = 3;
constexpr int kLiveTool = ID_TOOL_LIVE - ID_TOOL_CONTROL_PANEL;
constexpr int kRemoteConfigTool = ID_TOOL_REMOTE_CONFIG - ID_TOOL_CONTROL_PANEL;

// A window of the test's own: what reaches it while the program waits.
class Probe : public CWnd {
public:
    int pings = 0;
    int timers = 0;

protected:
    afx_msg LRESULT OnPing(WPARAM, LPARAM) {
        ++pings;
        return 0;
    }
    afx_msg void OnTimer(UINT_PTR) { ++timers; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Probe, CWnd)
ON_MESSAGE(kPing, &Probe::OnPing)
ON_WM_TIMER()
END_MESSAGE_MAP()

// Esc as the operator presses it: queued behind what the wait serves, so it ends the wait.
void PostEscape(CDornaUIDlg& dialog) {
    QCoreApplication::postEvent(WidgetOf(dialog.m_hWnd),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
}

enum class WaitEnd { Esc, Deadline };

// No function tab is clicked while waiting (the waiting function stays in front).
constexpr int kNoTool = -1;

// Runs the checks once inside the GUI thread's wait for the stalled device (as soon as the
// device holds the request), then ends the wait as the case says.
class WhileWaiting {
public:
    WhileWaiting(CDornaUIDlg& dialog, std::function<bool()> deviceHoldsRequest, WaitEnd end,
                 int tool = kLiveTool)
        : dialog_(dialog), holds_(std::move(deviceHoldsRequest)), end_(end), tool_(tool) {
        EXPECT_TRUE(
            probe_.CreateEx(0, nullptr, "Probe", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(5);
    }
    ~WhileWaiting() {
        timer_.stop();
        if (::IsWindow(probe_.m_hWnd)) {
            probe_.DestroyWindow();
        }
    }
    bool Ran() const { return ran_; }
    bool Served() const { return served_; }
    bool TabTookEffect() const { return tabTookEffect_; }
    // The request was waited for, and the window took a message, a timer and a tab click.
    void ExpectUsable() const {
        EXPECT_TRUE(ran_) << "the request never waited";
        EXPECT_TRUE(served_) << "no message or timer was served during the wait";
        EXPECT_TRUE(tabTookEffect_) << "a tab click during the wait did nothing";
    }

private:
    void Poll() {
        if (ran_ || !winui::OperatorWaitOutstanding() || !holds_()) {
            return;
        }
        ran_ = true;
        ::PostMessage(probe_.m_hWnd, kPing, 0, 0);
        ::SetTimer(probe_.m_hWnd, kProbeTimer, 10, nullptr);
        served_ = PumpUntil([&] { return probe_.pings > 0 && probe_.timers > 0; }, 20000);
        ::KillTimer(probe_.m_hWnd, kProbeTimer);
        CDornaUIDlg::_STRUCT_TOOL_MENU* tab = tool_ != kNoTool ? dialog_.Tool(tool_) : nullptr;
        EXPECT_TRUE(tab == nullptr || dialog_.ActiveTool() != tab)
            << "another function's tab is clicked";
        if (tab != nullptr && tab->pButton != nullptr && tab->pButton->m_hWnd != nullptr) {
            CRect button;
            tab->pButton->GetClientRect(&button);
            ClickAt(tab->pButton->m_hWnd, button.CenterPoint());
            tabTookEffect_ = PumpUntil([&] { return dialog_.ActiveTool() == tab; }, 20000);
        }
        if (end_ == WaitEnd::Esc) {
            PostEscape(dialog_);
        }
    }

    CDornaUIDlg& dialog_;
    std::function<bool()> holds_;
    WaitEnd end_;
    int tool_;
    Probe probe_;
    QTimer timer_;
    bool ran_ = false;
    bool served_ = false;
    bool tabTookEffect_ = false;
};

struct EndCase {
    const char* name;
    WaitEnd end;
};
const EndCase kEnds[] = {{"Esc", WaitEnd::Esc}, {"deadline", WaitEnd::Deadline}};

class ProgramStalledDeviceTest : public ProgramFixture {
protected:
    void TearDown() override {
        GetMessageBus().SetAnswerDeadlineMs(CMessageBus::kDefaultAnswerDeadlineMs);
        ProgramFixture::TearDown();
    }
    static void SetDeadlineFor(WaitEnd end) {
        // Generous for Esc (the operator ends it first); short when the deadline is the case.
        GetMessageBus().SetAnswerDeadlineMs(end == WaitEnd::Deadline ? 1500 : 600000);
    }
};

class ProgramStalledCameraTest : public ProgramCameraFixture {
protected:
    void TearDown() override {
        GetMessageBus().SetAnswerDeadlineMs(CMessageBus::kDefaultAnswerDeadlineMs);
        ProgramCameraFixture::TearDown();
    }
};

// Live first, so that its tab is there to be clicked while another function waits.
void OpenLiveTab(CDornaUIDlg& dialog) {
    ASSERT_TRUE(Click(dialog.HomePanel().m_hWnd, 1616));
    ASSERT_TRUE(PumpUntil([&] { return dialog.ActiveTool() == dialog.Tool(kLiveTool); }));
}

bool LoggedIn(std::int32_t device) {
    return PumpUntil([&] { return GetDeviceManager().GetLoginId(device) > 0; }, 30000);
}

void DoubleClickInPicker(CDornaUIDlg& dialog, std::int32_t device) {
    CRemoteConfigTitle& frame = dialog.RemoteConfig();
    frame.RefreshDeviceTree();
    CTreeCtrl& tree = frame.Picker().Tree();
    HTREEITEM item = frame.Picker().FindItem(device);
    ASSERT_NE(item, nullptr);
    CRect itemRect;
    tree.GetItemRect(item, &itemRect, TRUE);
    DoubleClickAt(tree.m_hWnd, itemRect.CenterPoint());
}

// Ticks the recorder's first channel in the search's channel tree and picks today on the
// calendar.
void PrepareSearchOfToday(CDornaUIDlg& dialog, std::int32_t device) {
    dialog.SearchChannels().FillTree();
    ChannelRecord channels[1] = {};
    ASSERT_EQ(GetDeviceManager().GetDeviceChannels(device, channels, 1), 1);
    HTREEITEM item = dialog.SearchChannels().ChannelItem(channels[0].key);
    ASSERT_NE(item, nullptr);
    dialog.SearchChannels().Tree().SetCheck(item, TRUE);
    Calendar& calendar = dialog.SearchConditions().DayCalendar();
    const CalendarDate today = CalendarLocalDate(std::time(nullptr));
    const POINT cell = CalendarCellOfDay(
        CalendarFirstWeekDay(calendar.ShownYear(), calendar.ShownMonth()), today.day);
    ClickAt(calendar.m_hWnd, POINT{cell.x + kCalendarCellWidth / 2, cell.y + 8});
    Pump();
}

// One of the SDK's timings set for the life of the guard, restored after it.
template <int (*Get)(), void (*Set)(int)>
class ScopedTiming {
public:
    explicit ScopedTiming(int milliseconds) : saved_(Get()) { Set(milliseconds); }
    ~ScopedTiming() { Set(saved_); }
    ScopedTiming(const ScopedTiming&) = delete;
    ScopedTiming& operator=(const ScopedTiming&) = delete;

private:
    int saved_;
};

// The SDK's reply time, longer than a test may run.
struct LongReplyTime : ScopedTiming<corvane::RequestTimeoutMs, corvane::SetRequestTimeoutMs> {
    LongReplyTime() : ScopedTiming(600000) {}
};

// The recorder sessions' heartbeat, so long that a silent recorder is not taken for lost while
// the test runs.
struct LongHeartbeat : ScopedTiming<corvane::HeartbeatIntervalMs, corvane::SetHeartbeatIntervalMs> {
    LongHeartbeat() : ScopedTiming(600000) {}
};

// The wall page adds the decoder through its form, as the operator does.
bool AddWallDecoder(CTvWallConfig& page, winui::test::ModalScript& modal,
                    devsim::DecoderServer& decoder) {
    FillDecoderFormWhenShown(modal, decoder);
    return Click(page.m_hWnd, CTvWallConfig::kAddId) &&
           PumpUntil([&] { return page.DecoderTree().GetRootItem() != nullptr; });
}

}  // namespace

TEST_F(ProgramStalledDeviceTest, AutoLoginOfHealthyRecordersIsNotHeldUpByHungOnesBeforeThem) {
    std::vector<std::int32_t> hung;
    for (int i = 0; i < 4; ++i) {
        hung.push_back(AddRecorder("hung " + std::to_string(i)));
        Recorder(static_cast<std::size_t>(i)).SetStalled(true);
    }
    std::vector<std::int32_t> healthy;
    for (int i = 0; i < 4; ++i) {
        healthy.push_back(AddRecorder("healthy " + std::to_string(i)));
    }
    // The hung logins wait for their answers for longer than the test runs.
    const int requestTimeoutMs = corvane::RequestTimeoutMs();
    corvane::SetRequestTimeoutMs(600000);
    struct Restore {
        int ms;
        ~Restore() { corvane::SetRequestTimeoutMs(ms); }
    } restore{requestTimeoutMs};
    RunProgram([&](CDornaUIDlg&) {
        ASSERT_TRUE(PumpUntil(
            [&] {
                for (std::int32_t device : healthy) {
                    if (GetDeviceManager().GetLoginId(device) <= 0) {
                        return false;
                    }
                }
                return true;
            },
            60000));
        // Every hung recorder still holds its login unanswered.
        for (std::size_t i = 0; i < hung.size(); ++i) {
            EXPECT_TRUE(Recorder(i).ControlStalled()) << i;
            EXPECT_EQ(Recorder(i).LoginCount(), 0) << i;
        }
        for (std::size_t i = 0; i < hung.size(); ++i) {
            Recorder(i).SetStalled(false);
        }
    });
}

TEST_F(ProgramStalledDeviceTest, EnteringARecordersConfigurationLeavesTheWindowUsable) {
    for (const EndCase& c : kEnds) {
        SCOPED_TRACE(c.name);
        const std::int32_t dvr = AddRecorder(std::string("stalled ") + c.name);
        const std::size_t index = static_cast<std::size_t>(&c - kEnds);
        RunProgram([&](CDornaUIDlg& dialog) {
            OpenLiveTab(dialog);
            Command(dialog, ID_TOOL_REMOTE_CONFIG);
            ASSERT_TRUE(LoggedIn(dvr));
            SetDeadlineFor(c.end);
            Recorder(index).SetStalled(true);
            ASSERT_TRUE(PumpUntil([&] { return Recorder(index).ControlStalled(); }));
            WhileWaiting during(
                dialog, [&] { return Recorder(index).ControlStalled(); }, c.end);
            controls::test::AnswerWarning(modal, IDOK, "Can not connect to the device!");
            DoubleClickInPicker(dialog, dvr);
            Pump();
            Recorder(index).SetStalled(false);
            during.ExpectUsable();
            EXPECT_NE(dialog.RemoteConfig().SessionDeviceId(), dvr) << "no session was opened";
            EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        });
    }
}

TEST_F(ProgramStalledCameraTest, EnteringACamerasConfigurationLeavesTheWindowUsable) {
    const std::int32_t camera = AddCamera("stalled camera");
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        Command(dialog, ID_TOOL_REMOTE_CONFIG);
        ASSERT_TRUE(LoggedIn(camera));
        GetMessageBus().SetAnswerDeadlineMs(600000);
        camera_.SetStalled(true);
        WhileWaiting during(
            dialog, [&] { return camera_.Stalling(); }, WaitEnd::Esc);
        controls::test::AnswerWarning(modal, IDOK, "Can not connect to the device!");
        DoubleClickInPicker(dialog, camera);
        Pump();
        camera_.SetStalled(false);
        during.ExpectUsable();
        EXPECT_FALSE(dialog.RemoteConfig().CameraWindow().IsWindowVisible());
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
    });
}

TEST_F(ProgramStalledDeviceTest, SelectingARecorderInDeviceManagementLeavesTheWindowUsable) {
    const std::int32_t dvr = AddRecorder("stalled");
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        shell.ChooseMenuCommand(ID_TOOL_DEVICE_MANAGE);
        Command(dialog, 1632);
        CDeviceManageDlg& page = dialog.DeviceManage();
        ASSERT_TRUE(page.IsWindowVisible());
        ASSERT_TRUE(LoggedIn(dvr));
        GetMessageBus().SetAnswerDeadlineMs(600000);
        Recorder(0).SetStalled(true);
        ASSERT_TRUE(PumpUntil([&] { return Recorder(0).ControlStalled(); }));
        WhileWaiting during(
            dialog, [&] { return Recorder(0).ControlStalled(); }, WaitEnd::Esc);
        CTreeCtrl& tree = page.AreaTree();
        HTREEITEM item = page.FindDeviceItem(dvr);
        ASSERT_NE(item, nullptr);
        CRect itemRect;
        tree.GetItemRect(item, &itemRect, TRUE);
        MouseMove(tree.m_hWnd, itemRect.CenterPoint());
        ClickAt(tree.m_hWnd, itemRect.CenterPoint());
        Pump();
        Recorder(0).SetStalled(false);
        during.ExpectUsable();
    });
}

TEST_F(ProgramStalledDeviceTest, OpeningLiveVideoOfAStalledRecorderLeavesTheWindowUsable) {
    const std::int32_t dvr = AddRecorder("stalled");
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        Command(dialog, ID_TOOL_REMOTE_CONFIG);  // its tab is there to be clicked later
        Command(dialog, ID_TOOL_LIVE);
        ASSERT_TRUE(PumpUntil([&] { return dialog.ActiveTool() == dialog.Tool(kLiveTool); }));
        ASSERT_TRUE(LoggedIn(dvr));
        ChannelRecord channels[1] = {};
        ASSERT_EQ(GetDeviceManager().GetDeviceChannels(dvr, channels, 1), 1);
        GetMessageBus().SetAnswerDeadlineMs(600000);
        Recorder(0).SetStalled(true);
        ASSERT_TRUE(PumpUntil([&] { return Recorder(0).ControlStalled(); }));
        WhileWaiting during(
            dialog, [&] { return Recorder(0).ControlStalled(); }, WaitEnd::Esc, kRemoteConfigTool);
        GetSelectedWindow().SetIndex(0);
        DoubleClickChannel(dialog, channels[0].key);
        Pump();
        Recorder(0).SetStalled(false);
        during.ExpectUsable();
    });
}

// A click on a stalled recorder in the live device list: the click ends without waiting for
// the recorder's information (here its reply time is longer than the test may run), and the
// call asking it ends once the recorder answers again.
TEST_F(ProgramStalledDeviceTest, ClickingAStalledRecorderInTheLiveListDoesNotWaitForIt) {
    const std::int32_t dvr = AddRecorder("stalled");
    LongReplyTime replyTime;
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        ASSERT_TRUE(LoggedIn(dvr));
        CListPage& page = dialog.TreeSheet()->ListPage();
        HTREEITEM item = page.FindItemByData(static_cast<DWORD_PTR>(dvr));
        ASSERT_NE(item, nullptr);
        Recorder(0).SetStalled(true);
        ASSERT_TRUE(PumpUntil([&] { return Recorder(0).ControlStalled(); }));
        CRect rect;
        page.Tree().GetItemRect(item, &rect, TRUE);
        MouseMove(page.Tree().m_hWnd, rect.CenterPoint());
        ClickAt(page.Tree().m_hWnd, rect.CenterPoint());
        Pump();
        EXPECT_EQ(page.Tree().GetSelectedItem(), item);
        // The click has ended with the question still out to the silent recorder.
        EXPECT_TRUE(Recorder(0).ControlStalled());
        EXPECT_GT(threads::ThreadReaper::Instance().Pending(), 0u)
            << "the click waited for the recorder";
        Recorder(0).SetStalled(false);
        EXPECT_TRUE(
            PumpUntil([] { return threads::ThreadReaper::Instance().Pending() == 0; }, 30000));
    });
}

TEST_F(ProgramStalledDeviceTest, SteeringAStalledRecordersCameraLeavesTheWindowUsable) {
    const std::int32_t dvr = AddRecorder("stalled");
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        Command(dialog, ID_TOOL_REMOTE_CONFIG);  // its tab is there to be clicked later
        Command(dialog, ID_TOOL_LIVE);
        ASSERT_TRUE(PumpUntil([&] { return dialog.ActiveTool() == dialog.Tool(kLiveTool); }));
        ASSERT_TRUE(LoggedIn(dvr));
        ASSERT_TRUE(DoubleClickChannels(dialog, 1));
        CSettingSheet& sheet = *dialog.PtzSheet();
        ASSERT_TRUE(sheet.IsWindowVisible());
        GetMessageBus().SetAnswerDeadlineMs(600000);
        Recorder(0).SetStalled(true);
        ASSERT_TRUE(PumpUntil([&] { return Recorder(0).ControlStalled(); }));
        WhileWaiting during(
            dialog, [&] { return Recorder(0).ControlStalled(); }, WaitEnd::Esc, kRemoteConfigTool);
        CWnd* up = sheet.PtzPage().GetDlgItem(1028);
        ASSERT_NE(up, nullptr);
        MouseDown(up->m_hWnd, POINT{5, 5});
        Pump();
        MouseUp(up->m_hWnd, POINT{5, 5});
        Pump();
        Recorder(0).SetStalled(false);
        during.ExpectUsable();
    });
}

namespace {

// The PTZ sheet's page on `tab` in front, its refresh read while the device still answers.
void ShowSheetPage(CSettingSheet& sheet, UINT tab) {
    ASSERT_TRUE(Click(sheet.m_hWnd, static_cast<int>(tab)));
    Pump();
    sheet.WaitForRefreshes();
    Pump();
}

// What the operator does on the PTZ sheet in a case of the tables below.
using SheetAct = std::function<void(CDornaUIDlg&, CSettingSheet&, winui::test::ModalScript&)>;

// The patrol page's delete of its chosen line, ending as a failed save.
void DeletePatrolLine(CDornaUIDlg&, CSettingSheet& sheet, winui::test::ModalScript& script) {
    controls::test::AnswerWarning(script, IDOK, Text(549));
    ASSERT_TRUE(Click(sheet.CruisePage().m_hWnd, CCruisePage::kDeleteButton));
}

// The patrol line editor's save of the chosen line, ending as a failed save.
void SavePatrolLine(CDornaUIDlg&, CSettingSheet& sheet, winui::test::ModalScript& script) {
    script.OnDialog(CSetCuriseDlg::IDD, [&](HWND editor) {
        controls::test::AnswerWarning(script, IDOK, Text(549));
        ASSERT_TRUE(Click(editor, CSetCuriseDlg::kSave));
        Pump();
        PressKey(editor, VK_ESCAPE);
    });
    ASSERT_TRUE(Click(sheet.CruisePage().m_hWnd, CCruisePage::kModifyButton));
}

// `act` starts a request the stalled device holds; the window is checked during its wait,
// which Esc ends, and every box it brings up is answered. While a modal editor waits
// (`tool` kNoTool) the function tabs take no click.
void ActWhileWaiting(CDornaUIDlg& dialog, std::function<bool()> deviceHoldsRequest, int tool,
                     winui::test::ModalScript& script, const std::function<void()>& act) {
    WhileWaiting during(dialog, std::move(deviceHoldsRequest), WaitEnd::Esc, tool);
    act();
    Pump();
    EXPECT_TRUE(PumpUntil([&] { return script.Pending() == 0; }));
    if (tool == kNoTool) {
        EXPECT_TRUE(during.Ran()) << "the request never waited";
        EXPECT_TRUE(during.Served()) << "no message or timer was served";
    } else {
        during.ExpectUsable();
    }
}

// One patrol line on the recorder's channel 0, for the patrol page to list.
void StoreOnePatrolLine(std::int32_t dvr) {
    PtzCruiseBlock block;
    block.lines[0].inUse = 1;
    block.lines[0].name = "line 1";
    block.lines[0].pointCount = 1;
    block.lines[0].points[0] = {1, 2, 10};
    block.lineCount = 1;
    const std::vector<std::uint8_t> bytes = SerialiseCruiseBlock(block);
    CDeviceManager& manager = GetDeviceManager();
    ASSERT_EQ(manager.EnterDvrConfig(dvr), 1);
    ASSERT_EQ(manager.SetDvrConfig(dvr, corvane::DVR_CFG_PTZ_CRUISES, -1, bytes.data(),
                                   static_cast<std::uint32_t>(bytes.size())),
              1);
    manager.ExitDvrConfig(dvr);
}

}  // namespace

// The PTZ sheet's writes of a recorder's preset and patrol blocks, each against a stalled
// recorder: the window stays usable, the write fails once the operator gives up, and nothing
// is written after that.
TEST_F(ProgramStalledDeviceTest, PtzSheetWritesToAStalledRecorderFailAndLeaveTheWindowUsable) {
    struct Road {
        const char* name;
        UINT tab;
        // A modal editor of the page waits: the function tabs take no click then.
        int tool;
        SheetAct act;
    };
    const Road roads[] = {
        {"preset setup", CSettingSheet::kPresetTab, kNoTool,
         [](CDornaUIDlg&, CSettingSheet& sheet, winui::test::ModalScript& script) {
             script.OnDialog(CSetPreset::IDD, [&](HWND setup) {
                 controls::test::AnswerWarning(script, IDOK, Text(549));
                 ASSERT_TRUE(Click(setup, IDOK));
             });
             ASSERT_TRUE(Click(sheet.PresetPage().m_hWnd, CPresetPage::kSetupButton));
         }},
        {"patrol delete", CSettingSheet::kPatrolTab, kRemoteConfigTool, DeletePatrolLine},
        {"patrol editor save", CSettingSheet::kPatrolTab, kNoTool, SavePatrolLine},
    };
    const std::int32_t dvr = AddRecorder("stalled");
    devsim::RecorderServer& recorder = Recorder(0);
    LongReplyTime replies;
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        Command(dialog, ID_TOOL_REMOTE_CONFIG);  // its tab is there to be clicked later
        ASSERT_TRUE(LoggedIn(dvr));
        StoreOnePatrolLine(dvr);
        GetMessageBus().SetAnswerDeadlineMs(600000);
        for (const Road& road : roads) {
            SCOPED_TRACE(road.name);
            Command(dialog, ID_TOOL_LIVE);
            ASSERT_TRUE(PumpUntil([&] { return dialog.ActiveTool() == dialog.Tool(kLiveTool); }));
            if (&road == roads) {
                ASSERT_TRUE(DoubleClickChannels(dialog, 1));
            }
            CSettingSheet& sheet = *dialog.PtzSheet();
            ASSERT_TRUE(sheet.IsWindowVisible());
            ShowSheetPage(sheet, road.tab);
            const int patrolRows = sheet.CruisePage().List().GetItemCount();
            if (road.tab == CSettingSheet::kPatrolTab) {
                ASSERT_GT(patrolRows, 0);
            }
            recorder.Model().ClearConfigWrites();
            recorder.SetStalled(true);
            ASSERT_TRUE(PumpUntil([&] { return recorder.ControlStalled(); }));
            ActWhileWaiting(
                dialog, [&] { return recorder.ControlStalled(); }, road.tool, modal,
                [&] { road.act(dialog, sheet, modal); });
            recorder.SetStalled(false);
            // A read answered after the stall comes after every write sent before it.
            std::vector<std::uint8_t> block(kCruiseBlockBytes);
            GetDeviceManager().GetDvrConfig(dvr, corvane::DVR_CFG_PTZ_CRUISES, 0, block.data(),
                                            static_cast<std::uint32_t>(block.size()), 0);
            for (const devsim::ConfigWrite& write : recorder.Model().ConfigWrites()) {
                EXPECT_NE(write.id, corvane::DVR_CFG_PTZ_PRESETS) << "written once given up";
                EXPECT_NE(write.id, corvane::DVR_CFG_PTZ_CRUISES) << "written once given up";
            }
            EXPECT_EQ(sheet.CruisePage().List().GetItemCount(), patrolRows)
                << "the failed write changed the patrol list";
            // The late entry has been answered and its session left.
            EXPECT_TRUE(
                PumpUntil([] { return threads::ThreadReaper::Instance().Pending() == 0; }, 30000));
        }
    });
}

namespace {

// The camera's model block as it reads, naming a dome or not.
void SetCameraModel(devsim::CameraServer& camera, bool dome) {
    std::vector<std::uint8_t> block = camera.Parameter(camproto::IPC_PARAM_DEVICE_MODEL);
    const std::uint32_t code = dome ? 0xA11 : 0x301;
    ASSERT_EQ(IsDomeModel(code), dome);
    le::StoreU32(block.data() + camproto::kModelCodeOffset, code);
    camera.SetParameter(camproto::IPC_PARAM_DEVICE_MODEL, block);
}

// The operator picks video window 0 (showing the camera) after window 1: a click on the centre
// of each.
void PickFirstVideoWindow(CDornaUIDlg& dialog) {
    std::array<_display_port, 132> ports{};
    LAYOUT_GetLayoutInfo(ports.data(), static_cast<std::int32_t>(ports.size()));
    for (const _display_port& port : {ports[1], ports[0]}) {
        POINT centre{port.left + port.width / 2, port.top + port.height / 2};
        ::ScreenToClient(dialog.m_hWnd, &centre);
        ClickAt(dialog.m_hWnd, centre);
    }
}

}  // namespace

// The PTZ sheet's own calls to a camera, each against a stalled camera: the window stays
// usable and the call fails once the operator gives up.
TEST_F(ProgramStalledCameraTest, PtzSheetCallsToAStalledCameraFailAndLeaveTheWindowUsable) {
    struct Road {
        const char* name;
        bool dome;
        UINT tab;  // the page in front before the stall (0: the pad)
        int tool;  // kNoTool while a modal editor of the page waits
        SheetAct act;
    };
    const Road roads[] = {
        {"window choice", false, 0, kRemoteConfigTool,
         [](CDornaUIDlg& dialog, CSettingSheet&, winui::test::ModalScript&) {
             PickFirstVideoWindow(dialog);
         }},
        {"image option", false, CSettingSheet::kColorTab, kRemoteConfigTool,
         [](CDornaUIDlg&, CSettingSheet& sheet, winui::test::ModalScript&) {
             ASSERT_TRUE(Click(sheet.ColorPage().m_hWnd, 2256));
         }},
        {"patrol delete", true, CSettingSheet::kPatrolTab, kRemoteConfigTool, DeletePatrolLine},
        {"patrol editor save", true, CSettingSheet::kPatrolTab, kNoTool, SavePatrolLine},
    };
    const std::int32_t camera = AddCamera("stalled camera");
    camera_.SetParameter(camproto::IPC_PARAM_CRUISE,
                         std::vector<std::uint8_t>(kIpcCruiseBlockBytes, 0));
    LongReplyTime replies;
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        Command(dialog, ID_TOOL_REMOTE_CONFIG);  // its tab is there to be clicked later
        ASSERT_TRUE(LoggedIn(camera));
        GetMessageBus().SetAnswerDeadlineMs(600000);
        for (const Road& road : roads) {
            SCOPED_TRACE(road.name);
            Command(dialog, ID_TOOL_LIVE);
            ASSERT_TRUE(PumpUntil([&] { return dialog.ActiveTool() == dialog.Tool(kLiveTool); }));
            ASSERT_NO_FATAL_FAILURE(SetCameraModel(camera_, road.dome));
            std::array<_display_port, 132> ports{};
            LAYOUT_GetLayoutInfo(ports.data(), static_cast<std::int32_t>(ports.size()));
            if (ports[0].stream == 0) {
                ChannelRecord channels[1] = {};
                ASSERT_EQ(GetDeviceManager().GetDeviceChannels(camera, channels, 1), 1);
                GetSelectedWindow().SetIndex(0);
                DoubleClickChannel(dialog, channels[0].key);
                ASSERT_TRUE(PumpUntil(
                    [&] {
                        LAYOUT_GetLayoutInfo(ports.data(), static_cast<std::int32_t>(ports.size()));
                        return ports[0].stream != 0;
                    },
                    60000));
            }
            CSettingSheet& sheet = *dialog.PtzSheet();
            ASSERT_TRUE(sheet.IsWindowVisible());
            // The window picked while the camera answers lays the tabs out for its model.
            PickFirstVideoWindow(dialog);
            Pump();
            ASSERT_EQ(sheet.GetDlgItem(CSettingSheet::kPatrolTab)->IsWindowVisible() != FALSE,
                      road.dome);
            ASSERT_TRUE(PumpUntil([&] { return sheet.CurrentPage() == CSettingSheet::Page::Ptz; }));
            if (road.tab != 0) {
                ShowSheetPage(sheet, road.tab);
            }
            camera_.SetStalled(true);
            ActWhileWaiting(
                dialog, [&] { return camera_.Stalling(); }, road.tool, modal,
                [&] { road.act(dialog, sheet, modal); });
            camera_.SetStalled(false);
            EXPECT_TRUE(
                PumpUntil([] { return threads::ThreadReaper::Instance().Pending() == 0; }, 30000));
        }
    });
}

TEST_F(ProgramStalledDeviceTest, SearchingAStalledRecordersRecordsLeavesTheWindowUsable) {
    for (const EndCase& c : kEnds) {
        SCOPED_TRACE(c.name);
        const std::int32_t dvr = AddRecorder(std::string("stalled ") + c.name);
        const std::size_t index = static_cast<std::size_t>(&c - kEnds);
        RunProgram([&](CDornaUIDlg& dialog) {
            OpenLiveTab(dialog);
            Command(dialog, ID_TOOL_TIME_SEARCH);
            ASSERT_TRUE(LoggedIn(dvr));
            PrepareSearchOfToday(dialog, dvr);
            SetDeadlineFor(c.end);
            Recorder(index).SetStalled(true);
            ASSERT_TRUE(PumpUntil([&] { return Recorder(index).ControlStalled(); }));
            WhileWaiting during(
                dialog, [&] { return Recorder(index).ControlStalled(); }, c.end);
            // The search given up found nothing.
            controls::test::AnswerMessageBox(modal, IDOK, "No data!");
            Command(dialog, 1055);
            Pump();
            Recorder(index).SetStalled(false);
            during.ExpectUsable();
            EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        });
    }
}

TEST_F(ProgramStalledDeviceTest, StartingPlaybackOfAStalledRecorderLeavesTheWindowUsable) {
    for (const EndCase& c : kEnds) {
        SCOPED_TRACE(c.name);
        const std::int32_t dvr = AddRecorder(std::string("stalled ") + c.name);
        const std::size_t index = static_cast<std::size_t>(&c - kEnds);
        RunProgram([&](CDornaUIDlg& dialog) {
            OpenLiveTab(dialog);
            Command(dialog, ID_TOOL_TIME_SEARCH);
            ASSERT_TRUE(LoggedIn(dvr));
            PrepareSearchOfToday(dialog, dvr);
            Command(dialog, 1055);
            ASSERT_TRUE(dialog.TimeLine().IsWindowVisible());
            SetDeadlineFor(c.end);
            Recorder(index).SetStalled(true);
            ASSERT_TRUE(PumpUntil([&] { return Recorder(index).ControlStalled(); }));
            WhileWaiting during(
                dialog, [&] { return Recorder(index).ControlStalled(); }, c.end);
            controls::test::AnswerMessageBox(modal, IDOK, "Playback failed!");
            dialog.TimeLine().SendMessage(
                WM_COMMAND, MAKEWPARAM(CSearchItemDlg::kPlayId, BN_CLICKED),
                reinterpret_cast<LPARAM>(
                    dialog.TimeLine().GetDlgItem(CSearchItemDlg::kPlayId)->m_hWnd));
            Pump();
            Recorder(index).SetStalled(false);
            during.ExpectUsable();
            EXPECT_FALSE(dialog.PlaybackShown()) << "no playback was shown";
            EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        });
    }
}

// A click on a stalled recorder in the time search's channel tree: the click ends without
// waiting for the recorder's information (its reply time is longer than the test may run),
// and the question ends once the recorder answers again.
TEST_F(ProgramStalledDeviceTest, ClickingAStalledRecorderInTheSearchTreeDoesNotWaitForIt) {
    const std::int32_t dvr = AddRecorder("stalled");
    LongReplyTime replyTime;
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        Command(dialog, ID_TOOL_TIME_SEARCH);
        ASSERT_TRUE(LoggedIn(dvr));
        CSearchSelChannel& channels = dialog.SearchChannels();
        channels.FillTree();
        HTREEITEM item = channels.DeviceItem(dvr);
        ASSERT_NE(item, nullptr);
        // The click also asks the recorder's record days through the bus: that wait ends at
        // its deadline.
        SetDeadlineFor(WaitEnd::Deadline);
        Recorder(0).SetStalled(true);
        ASSERT_TRUE(PumpUntil([&] { return Recorder(0).ControlStalled(); }));
        CRect rect;
        channels.Tree().GetItemRect(item, &rect, TRUE);
        ClickAt(channels.Tree().m_hWnd, rect.CenterPoint());
        Pump();
        EXPECT_EQ(channels.GetCurrentDevice(), dvr);
        EXPECT_TRUE(Recorder(0).ControlStalled());
        EXPECT_GT(RunningDeviceCalls(), 0u) << "the click waited for the recorder";
        Recorder(0).SetStalled(false);
        EXPECT_TRUE(PumpUntil([] { return RunningDeviceCalls() == 0; }, 30000));
    });
}

// The camera reads made as the operator picks something, each against a stalled camera: the
// model read of the event search's record types and a tab of the camera panel. The window
// stays usable and the read counts as failed.
TEST_F(ProgramStalledCameraTest, CameraReadsOfTheSearchAndThePanelLeaveTheWindowUsable) {
    const std::int32_t camera = AddCamera("stalled camera");
    struct Case {
        const char* name;
        std::function<void(CDornaUIDlg&)> open;  // brings the window up, the camera healthy
        std::function<void(CDornaUIDlg&)> ask;   // what the operator does, the camera stalled
        const char* box;                         // the failure box; null: none
        std::function<void(CDornaUIDlg&)> check;
    };
    const Case cases[] = {
        {"record types",
         [&](CDornaUIDlg& dialog) {
             Command(dialog, ID_TOOL_EVENT_SEARCH);
             dialog.SearchChannels().FillTree();
         },
         [&](CDornaUIDlg& dialog) { dialog.SearchConditions().SetSearchDevice(camera, 1); },
         nullptr,
         [&](CDornaUIDlg& dialog) {
             CSearchTimeDlg& types = dialog.SearchConditions();
             EXPECT_EQ(types.SearchDevice(), camera);
             // An unread model keeps the PIR box.
             EXPECT_TRUE(types.GetDlgItem(CSearchTimeDlg::kPirId)->GetStyle() & WS_VISIBLE);
         }},
        {"panel tab",
         [&](CDornaUIDlg& dialog) {
             Command(dialog, ID_TOOL_REMOTE_CONFIG);
             ASSERT_TRUE(OpenConfigSession(dialog, camera));
         },
         [&](CDornaUIDlg& dialog) {
             CIpcRemoteCfgDlg& panel = dialog.RemoteConfig().CameraWindow();
             CRect rect;
             ASSERT_TRUE(panel.Tabs().GetItemRect(2, &rect));
             ClickAt(panel.Tabs().m_hWnd, rect.CenterPoint());
         },
         "Get param error!",
         [&](CDornaUIDlg& dialog) {
             CDialog& network =
                 dialog.RemoteConfig().CameraWindow().Page(IpcPageKind::Network).PageWindow();
             EXPECT_FALSE(network.m_hWnd != nullptr && (network.GetStyle() & WS_VISIBLE))
                 << "the tab's page shows nothing it did not read";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunProgram([&](CDornaUIDlg& dialog) {
            OpenLiveTab(dialog);
            ASSERT_TRUE(LoggedIn(camera));
            c.open(dialog);
            GetMessageBus().SetAnswerDeadlineMs(600000);
            camera_.SetStalled(true);
            WhileWaiting during(
                dialog, [&] { return camera_.Stalling(); }, WaitEnd::Esc);
            if (c.box != nullptr) {
                controls::test::AnswerWarning(modal, IDOK, c.box);
            }
            c.ask(dialog);
            Pump();
            camera_.SetStalled(false);
            during.ExpectUsable();
            EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
            c.check(dialog);
        });
    }
}

// A tab of the camera panel chosen while a request of the panel's frame waits for the stalled
// camera: the choice is refused, the shown tab stays chosen, and its blocks are not asked.
TEST_F(ProgramStalledCameraTest, ChoosingACameraTabDuringACameraCallIsRefused) {
    const std::int32_t camera = AddCamera("stalled camera");
    RunProgram([&](CDornaUIDlg& dialog) {
        CIpcRemoteCfgDlg* opened = OpenCameraPanel(dialog, camera);
        ASSERT_NE(opened, nullptr);
        CIpcRemoteCfgDlg& panel = *opened;
        GetMessageBus().SetAnswerDeadlineMs(600000);
        camera_.SetStalled(true);
        bool tried = false;
        bool refused = false;
        QTimer during;
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (tried || !winui::OperatorWaitOutstanding() || !camera_.Stalling()) {
                return;
            }
            tried = true;
            CRect rect;
            panel.Tabs().GetItemRect(3, &rect);
            ClickAt(panel.Tabs().m_hWnd, rect.CenterPoint());
            Pump();
            refused = panel.CurrentTab() == 0 && panel.Tabs().GetCurSel() == 0;
            PostEscape(dialog);
        });
        during.start(5);
        controls::test::AnswerWarning(modal, IDOK, "Restart Failed");
        dialog.RemoteConfig().SendMessage(WM_IPC_RESTART, 0, 0);
        Pump();
        during.stop();
        camera_.SetStalled(false);
        EXPECT_TRUE(tried) << "the request never waited";
        EXPECT_TRUE(refused) << "the tab was chosen during the wait";
        EXPECT_TRUE(camera_.ConfigReadRequests(corvane::IPC_CFG_GET_PTZ).empty())
            << "the tab read the camera";
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
    });
}

// Disarming a recorder that stopped answering: the disarm ends without waiting for the alarm
// channel's close, and the program's end waits neither for that close nor for the close of a
// channel still armed (the recorder's reply time is longer than the test may run, and it is
// not taken for lost meanwhile).
TEST_F(ProgramStalledDeviceTest, DisarmingAStalledRecorderNeitherWaitsForItNorHoldsTheEnd) {
    const struct {
        const char* name;
        bool disarm;  // else ended armed
    } cases[] = {{"disarmed", true}, {"armed", false}};
    LongReplyTime replyTime;
    LongHeartbeat heartbeat;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t dvr = AddRecorder(std::string("stalled ") + c.name);
        const std::size_t index = static_cast<std::size_t>(&c - cases);
        RunProgram([&](CDornaUIDlg& dialog) {
            OpenLiveTab(dialog);
            ASSERT_TRUE(LoggedIn(dvr));
            dialog.SendMessage(WM_MAIN_ARM_DEVICE, static_cast<WPARAM>(dvr), 0);
            ASSERT_TRUE(dialog.IsArmed(dvr));
            Recorder(index).SetStalled(true);
            ASSERT_TRUE(PumpUntil([&] { return Recorder(index).ControlStalled(); }));
            if (c.disarm) {
                dialog.SendMessage(WM_MAIN_ARM_DEVICE, static_cast<WPARAM>(dvr), 1);
                EXPECT_FALSE(dialog.IsArmed(dvr));
                EXPECT_GT(RunningDeviceCalls(), 0u) << "the disarm waited for the recorder";
            }
        });
        EXPECT_TRUE(PumpUntil([] { return RunningDeviceCalls() == 0; }, 30000))
            << "a close outlived the program";
        Recorder(index).SetStalled(false);
    }
}

// A decoder login given up while the decoder does not answer (its reply time is longer than
// the test may run) is cut short by the program's end rather than waited for.
TEST_F(ProgramStalledDeviceTest, TheProgramEndsWithoutWaitingForAGivenUpDecoderLogin) {
    devsim::DecoderServer decoder;
    ASSERT_TRUE(decoder.Start());
    LongReplyTime replyTime;
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        Command(dialog, ID_TOOL_VIDEO_WALL);
        CTvWallConfig& page = dialog.TvWall();
        GetMessageBus().SetAnswerDeadlineMs(600000);
        decoder.SetStalled(true);
        WhileWaiting during(
            dialog, [&] { return decoder.Stalling(); }, WaitEnd::Esc);
        FillDecoderFormWhenShown(modal, decoder);
        // The failed login's box.
        modal.OnDialog(0, [](HWND box) { ::SendMessage(box, WM_COMMAND, IDOK, 0); });
        ASSERT_TRUE(Click(page.m_hWnd, CTvWallConfig::kAddId));
        Pump();
        during.ExpectUsable();
        EXPECT_EQ(page.DecoderTree().GetRootItem(), nullptr) << "no decoder was added";
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        EXPECT_GT(RunningDeviceCalls(), 0u) << "the given-up login is still waiting";
    });
    EXPECT_TRUE(PumpUntil([] { return RunningDeviceCalls() == 0; }, 30000))
        << "the given-up login outlived the program";
    EXPECT_EQ(decoder.SessionCount(), 0);
    decoder.SetStalled(false);
    decoder.Stop();
}

TEST_F(ProgramStalledDeviceTest,
       SavingARecorderPageToAStalledRecorderFailsAndLeavesTheWindowUsable) {
    for (const EndCase& c : kEnds) {
        SCOPED_TRACE(c.name);
        const std::int32_t dvr = AddRecorder(std::string("stalled ") + c.name);
        const std::size_t index = static_cast<std::size_t>(&c - kEnds);
        RunProgram([&](CDornaUIDlg& dialog) {
            OpenLiveTab(dialog);
            ASSERT_TRUE(LoggedIn(dvr));
            HWND page = OpenRecorderPage(dialog, dvr, 1130, RecorderPageKind::System);
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(SetText(page, 1142, "Hall East"));
            SetDeadlineFor(c.end);
            Recorder(index).SetStalled(true);
            ASSERT_TRUE(PumpUntil([&] { return Recorder(index).ControlStalled(); }));
            WhileWaiting during(
                dialog, [&] { return Recorder(index).ControlStalled(); }, c.end);
            // Given up, the save is a failed one, never a success.
            controls::test::AnswerWarning(modal, IDOK, "Save Failed");
            ASSERT_TRUE(Click(page, 1189));
            Pump();
            Recorder(index).SetStalled(false);
            during.ExpectUsable();
            EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        });
    }
}

// What the frame asks of the recorder for its pages (password change, configuration file
// export and import), each against a stalled recorder: the window stays usable and the request
// fails. An export given up and answered late does not replace the operator's file.
TEST_F(ProgramStalledDeviceTest, FrameRequestsToAStalledRecorderFailAndLeaveTheWindowUsable) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("program-stalled-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "recorder.cfg").string();
    const std::string operatorsFile = "the operator's own file";
    std::ofstream(file) << operatorsFile;
    std::vector<std::uint8_t> passwords(72, 0);
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        int box;
    };
    const Case cases[] = {
        {"password change", WM_RC_MODIFY_PASSWORD, 0, reinterpret_cast<LPARAM>(passwords.data()),
         283},
        {"configuration export", WM_RC_CONFIG_FILE, 1, reinterpret_cast<LPARAM>(file.c_str()), 276},
        {"configuration import", WM_RC_CONFIG_FILE, 0, reinterpret_cast<LPARAM>(file.c_str()), 278},
    };
    const std::int32_t dvr = AddRecorder("stalled");
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        ASSERT_TRUE(LoggedIn(dvr));
        GetMessageBus().SetAnswerDeadlineMs(600000);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Again each time: the tab click during the wait left the function.
            Command(dialog, ID_TOOL_REMOTE_CONFIG);
            ASSERT_TRUE(OpenConfigSession(dialog, dvr));
            Recorder(0).SetStalled(true);
            ASSERT_TRUE(PumpUntil([&] { return Recorder(0).ControlStalled(); }));
            WhileWaiting during(
                dialog, [&] { return Recorder(0).ControlStalled(); }, WaitEnd::Esc);
            controls::test::AnswerWarning(modal, IDOK, GetLangTable().GetLangText(c.box));
            dialog.RemoteConfig().SendMessage(c.message, c.wParam, c.lParam);
            Pump();
            during.ExpectUsable();
            EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
            Recorder(0).SetStalled(false);
            // A read answered after the stall comes after what the stall held; then the given-up
            // call's own thread has ended.
            std::vector<std::uint8_t> block(4096);
            GetDeviceManager().GetDvrConfig(dvr, corvane::DVR_CFG_SYSTEM, -1, block.data(),
                                            static_cast<std::uint32_t>(block.size()), 0);
            EXPECT_TRUE(
                PumpUntil([] { return threads::ThreadReaper::Instance().Pending() == 0; }, 30000));
            std::ifstream in(file);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), operatorsFile);
            std::size_t files = 0;
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
                ++files;
            }
            EXPECT_EQ(files, 1u) << "a late answer's file was left behind";
        }
    });
    std::filesystem::remove_all(folder);
}

// Arming a stalled recorder: the window stays usable, and the recorder given up stays unarmed,
// to be armed once it answers again.
TEST_F(ProgramStalledDeviceTest, ArmingAStalledRecorderLeavesTheWindowUsable) {
    for (const EndCase& c : kEnds) {
        SCOPED_TRACE(c.name);
        const std::int32_t dvr = AddRecorder(std::string("stalled ") + c.name);
        const std::size_t index = static_cast<std::size_t>(&c - kEnds);
        RunProgram([&](CDornaUIDlg& dialog) {
            OpenLiveTab(dialog);
            Command(dialog, ID_TOOL_REMOTE_CONFIG);  // its tab is there to be clicked later
            Command(dialog, ID_TOOL_LIVE);
            ASSERT_TRUE(LoggedIn(dvr));
            SetDeadlineFor(c.end);
            Recorder(index).SetStalled(true);
            ASSERT_TRUE(PumpUntil([&] { return Recorder(index).ControlStalled(); }));
            WhileWaiting during(
                dialog, [&] { return Recorder(index).ControlStalled(); }, c.end, kRemoteConfigTool);
            dialog.SendMessage(WM_MAIN_ARM_DEVICE, static_cast<WPARAM>(dvr), 0);
            Pump();
            during.ExpectUsable();
            EXPECT_FALSE(dialog.IsArmed(dvr));
            Recorder(index).SetStalled(false);
            dialog.SendMessage(WM_MAIN_ARM_DEVICE, static_cast<WPARAM>(dvr), 0);
            EXPECT_TRUE(dialog.IsArmed(dvr));
        });
    }
}

// The date and time page's clock buttons (synchronise now, set the clock now) against a
// stalled recorder: the window stays usable and the request fails.
TEST_F(ProgramStalledDeviceTest, ClockRequestsToAStalledRecorderFailAndLeaveTheWindowUsable) {
    struct Case {
        const char* name;
        int check;  // ticked first: the button's mode
        int button;
    };
    const Case cases[] = {{"synchronise now", 1170, 1173}, {"set the clock now", 1178, 1179}};
    const std::int32_t dvr = AddRecorder("stalled");
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        ASSERT_TRUE(LoggedIn(dvr));
        GetMessageBus().SetAnswerDeadlineMs(600000);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Again each time: the tab click during the wait left the function. Leaving the
            // page the last case ticked asks whether to save it: no.
            if (&c != cases) {
                controls::test::AnswerWarning(modal, IDCANCEL, "has changed");
            }
            HWND page = OpenRecorderPage(dialog, dvr, 1131, RecorderPageKind::DateTime);
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(SetChecked(page, c.check, true));
            ASSERT_TRUE(::IsWindowEnabled(::GetDlgItem(page, c.button)));
            Recorder(0).SetStalled(true);
            ASSERT_TRUE(PumpUntil([&] { return Recorder(0).ControlStalled(); }));
            WhileWaiting during(
                dialog, [&] { return Recorder(0).ControlStalled(); }, WaitEnd::Esc);
            controls::test::AnswerWarning(modal, IDOK, GetLangTable().GetLangText(549));
            ASSERT_TRUE(Click(page, c.button));
            Pump();
            during.ExpectUsable();
            EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
            Recorder(0).SetStalled(false);
        }
    });
}

// The system page saves two blocks: once the operator gave up the first, the second is not
// sent at all (and no second wait starts).
TEST_F(ProgramStalledDeviceTest, AGivenUpSaveOfTwoBlocksSendsNoSecondBlock) {
    for (const EndCase& c : kEnds) {
        SCOPED_TRACE(c.name);
        const std::int32_t dvr = AddRecorder(std::string("stalled ") + c.name);
        const std::size_t index = static_cast<std::size_t>(&c - kEnds);
        devsim::RecorderServer& recorder = Recorder(index);
        RunProgram([&](CDornaUIDlg& dialog) {
            OpenLiveTab(dialog);
            ASSERT_TRUE(LoggedIn(dvr));
            HWND page = OpenRecorderPage(dialog, dvr, 1130, RecorderPageKind::System);
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(SetText(page, 1142, "Hall East"));  // the device block
            ASSERT_TRUE(Choose(page, 1187, 0));             // the system block
            recorder.Model().ClearConfigWrites();
            // Esc ends the first wait; a second one would end by this deadline.
            GetMessageBus().SetAnswerDeadlineMs(c.end == WaitEnd::Deadline ? 1500 : 20000);
            recorder.SetStalled(true);
            ASSERT_TRUE(PumpUntil([&] { return recorder.ControlStalled(); }));
            // The page stays in front: leaving it would close the session anyway.
            WhileWaiting during(
                dialog, [&] { return recorder.ControlStalled(); }, c.end, kNoTool);
            controls::test::AnswerWarning(modal, IDOK, "Save Failed");
            ASSERT_TRUE(Click(page, 1189));
            Pump();
            EXPECT_TRUE(during.Ran());
            EXPECT_TRUE(during.Served());
            EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
            recorder.SetStalled(false);
            // A read answered after the stall comes after every write sent before it.
            std::vector<std::uint8_t> block(4096);
            GetDeviceManager().GetDvrConfig(dvr, corvane::DVR_CFG_SYSTEM, -1, block.data(),
                                            static_cast<std::uint32_t>(block.size()), 0);
            int deviceWrites = 0;
            for (const devsim::ConfigWrite& write : recorder.Model().ConfigWrites()) {
                EXPECT_NE(write.id, corvane::DVR_CFG_SYSTEM) << "the second block was sent";
                deviceWrites += write.id == corvane::DVR_CFG_DEVICE ? 1 : 0;
            }
            EXPECT_EQ(deviceWrites, 1);
        });
    }
}

// A page that reads the recorder's device information as it shows.
TEST_F(ProgramStalledDeviceTest, ShowingARecorderPageThatReadsTheDeviceLeavesTheWindowUsable) {
    for (const EndCase& c : kEnds) {
        SCOPED_TRACE(c.name);
        const std::int32_t dvr = AddRecorder(std::string("stalled ") + c.name);
        const std::size_t index = static_cast<std::size_t>(&c - kEnds);
        RunProgram([&](CDornaUIDlg& dialog) {
            OpenLiveTab(dialog);
            ASSERT_TRUE(LoggedIn(dvr));
            Command(dialog, ID_TOOL_REMOTE_CONFIG);
            ASSERT_TRUE(OpenConfigSession(dialog, dvr));
            SetDeadlineFor(c.end);
            Recorder(index).SetStalled(true);
            ASSERT_TRUE(PumpUntil([&] { return Recorder(index).ControlStalled(); }));
            WhileWaiting during(
                dialog, [&] { return Recorder(index).ControlStalled(); }, c.end);
            ASSERT_TRUE(Click(dialog.RemoteConfig().MenuPage().m_hWnd, 1127));
            Pump();
            Recorder(index).SetStalled(false);
            during.ExpectUsable();
        });
    }
}

TEST_F(ProgramStalledDeviceTest, LoggingInToAStalledDecoderLeavesTheWindowUsable) {
    devsim::DecoderServer decoder;
    ASSERT_TRUE(decoder.Start());
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        Command(dialog, ID_TOOL_VIDEO_WALL);
        CTvWallConfig& page = dialog.TvWall();
        ASSERT_TRUE(page.IsWindowVisible());
        GetMessageBus().SetAnswerDeadlineMs(600000);
        decoder.SetStalled(true);
        WhileWaiting during(
            dialog, [&] { return decoder.Stalling(); }, WaitEnd::Esc);
        modal.OnDialog(CDecoderSetting::IDD, [&](HWND form) {
            SetText(form, CDecoderSetting::kNameId, "wall decoder");
            SetText(form, CDecoderSetting::kAddressId, "127.0.0.1");
            SetText(form, CDecoderSetting::kPortId, std::to_string(decoder.Port()));
            SetText(form, CDecoderSetting::kPasswordId, "admin");
            Click(form, IDOK);
        });
        // The failed login's box.
        modal.OnDialog(0, [](HWND box) { ::SendMessage(box, WM_COMMAND, IDOK, 0); });
        ASSERT_TRUE(Click(page.m_hWnd, CTvWallConfig::kAddId));
        Pump();
        decoder.SetStalled(false);
        during.ExpectUsable();
        EXPECT_EQ(page.DecoderTree().GetRootItem(), nullptr) << "no decoder was added";
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
    });
    // The session the decoder opened once it answered is nobody's: it is logged out.
    EXPECT_TRUE(PumpUntil([&] { return decoder.SessionCount() == 0; }, 30000));
    decoder.Stop();
}

// The motion area editor's save, sent to the frame as the editor sends it.
TEST_F(ProgramStalledDeviceTest, SavingAMotionAreaToAStalledRecorderFailsAndLeavesTheWindowUsable) {
    const std::int32_t dvr = AddRecorder("stalled");
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        ASSERT_TRUE(LoggedIn(dvr));
        Command(dialog, ID_TOOL_REMOTE_CONFIG);
        ASSERT_TRUE(OpenConfigSession(dialog, dvr));
        GetMessageBus().SetAnswerDeadlineMs(600000);
        Recorder(0).SetStalled(true);
        ASSERT_TRUE(PumpUntil([&] { return Recorder(0).ControlStalled(); }));
        WhileWaiting during(
            dialog, [&] { return Recorder(0).ControlStalled(); }, WaitEnd::Esc);
        controls::test::AnswerWarning(modal, IDOK, "Save Failed");
        std::vector<std::uint8_t> item(CMotionDlg::kMotionItemBytes, 0);
        dialog.RemoteConfig().SendMessage(WM_RC_SAVE_MOTION_AREA, 0,
                                          reinterpret_cast<LPARAM>(item.data()));
        Pump();
        during.ExpectUsable();
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        Recorder(0).SetStalled(false);
    });
}

// A packed 2 x 2 bitmap, unlike any picture of a recorder.
struct TinyDib {
    BITMAPINFOHEADER header;
    std::uint8_t pixels[16];
};
const TinyDib& TinyPicture() {
    static const TinyDib tiny = [] {
        TinyDib dib{};
        dib.header.biSize = sizeof(BITMAPINFOHEADER);
        dib.header.biWidth = 2;
        dib.header.biHeight = 2;
        dib.header.biPlanes = 1;
        dib.header.biBitCount = 24;
        dib.header.biSizeImage = sizeof(dib.pixels);
        return dib;
    }();
    return tiny;
}

// The privacy-mask editor against a stalled recorder: opening its preview and saving each
// leave the window usable, and leaving the function ends the preview.
TEST_F(ProgramStalledDeviceTest, TheCoverEditorAgainstAStalledRecorderLeavesTheWindowUsable) {
    // The waits end at their deadline: the program may notice the silent recorder first and
    // end them itself, before an Esc would arrive.
    struct Case {
        const char* name;
        bool editorOpen;  // opened, with the recorder answering, before the stall
        std::function<void(CRemoteConfigTitle&)> act;
    };
    const Case cases[] = {
        {"preview open", false,
         [](CRemoteConfigTitle& frame) { frame.SendMessage(WM_RC_SHOW_COVER_EDITOR, 0, 0); }},
        {"save", true,
         [](CRemoteConfigTitle& frame) { ASSERT_TRUE(Click(frame.CoverPage().m_hWnd, 1656)); }},
    };
    const std::int32_t dvr = AddRecorder("stalled");
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        ASSERT_TRUE(LoggedIn(dvr));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Command(dialog, ID_TOOL_REMOTE_CONFIG);
            ASSERT_TRUE(OpenConfigSession(dialog, dvr));
            CRemoteConfigTitle& frame = dialog.RemoteConfig();
            CSelectCoverStatic& editor = frame.CoverPage().AreaEditor();
            if (c.editorOpen) {
                frame.SendMessage(WM_RC_SHOW_COVER_EDITOR, 0, 0);
                Pump();
                ASSERT_TRUE(frame.CoverPage().Previewing());
                ASSERT_TRUE(PumpUntil([&] { return !editor.PictureBmp().empty(); }, 30000));
            }
            SetDeadlineFor(WaitEnd::Deadline);
            Recorder(0).SetStalled(true);
            ASSERT_TRUE(PumpUntil([&] { return Recorder(0).ControlStalled(); }));
            if (c.editorOpen) {
                // A preview tick with the recorder silent shows its last picture at once; it
                // does not hold the window waiting for a new one.
                ASSERT_TRUE(PumpUntil([&] { return Recorder(0).LiveStreamsStalled(); }));
                const std::size_t shown = editor.PictureBmp().size();
                ASSERT_TRUE(editor.SetPicture(&TinyPicture().header, sizeof(TinyDib)));
                ASSERT_NE(editor.PictureBmp().size(), shown);
                frame.CoverPage().SendMessage(WM_TIMER, CCoverDlg::kPreviewTimer, 0);
                EXPECT_EQ(editor.PictureBmp().size(), shown);
            }
            WhileWaiting during(
                dialog, [&] { return Recorder(0).ControlStalled(); }, WaitEnd::Deadline);
            c.act(frame);
            Pump();
            during.ExpectUsable();
            EXPECT_FALSE(frame.CoverPage().Previewing());
            Recorder(0).SetStalled(false);
        }
    });
}

// An area editor asked for while another request waits (its page's button is not held by that
// wait) is refused: a second start would replace the preview the first start is still using.
TEST_F(ProgramStalledDeviceTest, AnAreaEditorAskedForDuringAWaitIsRefused) {
    const std::int32_t dvr = AddRecorder("stalled");
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        ASSERT_TRUE(LoggedIn(dvr));
        Command(dialog, ID_TOOL_REMOTE_CONFIG);
        ASSERT_TRUE(OpenConfigSession(dialog, dvr));
        CRemoteConfigTitle& frame = dialog.RemoteConfig();
        SetDeadlineFor(WaitEnd::Deadline);
        Recorder(0).SetStalled(true);
        ASSERT_TRUE(PumpUntil([&] { return Recorder(0).ControlStalled(); }));
        bool asked = false;
        bool windowsDuring = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (asked || !winui::OperatorWaitOutstanding()) {
                return;
            }
            asked = true;
            // The second request, as the page's button sends it.
            const HWND editor = frame.CoverPage().m_hWnd;
            const bool shown = ::IsWindowVisible(editor) != FALSE;
            frame.SendMessage(WM_RC_SHOW_COVER_EDITOR, 0, 0);
            windowsDuring = frame.CoverPage().m_hWnd != editor || !::IsWindow(editor) ||
                            (::IsWindowVisible(editor) != FALSE) != shown;
        });
        poll.start(5);
        frame.SendMessage(WM_RC_SHOW_COVER_EDITOR, 0, 0);
        poll.stop();
        EXPECT_TRUE(asked);
        EXPECT_FALSE(windowsDuring) << "the second request changed the waiting editor";
        EXPECT_FALSE(frame.CoverPage().Previewing());
        Recorder(0).SetStalled(false);
    });
}

// A wall window's switch and stop against a stalled decoder: the window stays usable, and
// the request the operator gave up ends as failed, with its box; the cell does not claim a
// source the decoder never confirmed, nor lose the one it shows.
TEST_F(ProgramStalledDeviceTest, SwitchingAndStoppingAStalledDecoderFailAndLeaveTheWindowUsable) {
    const std::int32_t dvr = AddRecorder("gate");
    devsim::DecoderServer decoder;
    ASSERT_TRUE(decoder.Start());
    decoder.ShowSource(0, "127.0.0.1", Recorder(0).Port(), 3);
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        ASSERT_TRUE(LoggedIn(dvr));
        ChannelRecord channels[1] = {};
        ASSERT_EQ(GetDeviceManager().GetDeviceChannels(dvr, channels, 1), 1);
        Command(dialog, ID_TOOL_VIDEO_WALL);
        CTvWallConfig& page = dialog.TvWall();
        modal.OnDialog(CDecoderSetting::IDD, [&](HWND form) {
            SetText(form, CDecoderSetting::kNameId, "wall decoder");
            SetText(form, CDecoderSetting::kAddressId, "127.0.0.1");
            SetText(form, CDecoderSetting::kPortId, std::to_string(decoder.Port()));
            SetText(form, CDecoderSetting::kPasswordId, "admin");
            Click(form, IDOK);
        });
        ASSERT_TRUE(Click(page.m_hWnd, CTvWallConfig::kAddId));
        ASSERT_TRUE(PumpUntil([&] { return page.DecoderTree().GetRootItem() != nullptr; }));
        // The decoder's first output on the wall, showing the recorder's third channel.
        CTreeCtrl& tree = page.DecoderTree();
        HTREEITEM first = tree.GetChildItem(tree.GetRootItem());
        ASSERT_NE(first, nullptr);
        CRect item;
        ASSERT_TRUE(tree.GetItemRect(first, &item, TRUE));
        const POINT start{item.left + 4, item.top + item.Height() / 2};
        MouseDown(tree.m_hWnd, start);
        MouseMove(tree.m_hWnd, POINT{start.x + 12, start.y + 12}, Qt::LeftButton);
        MouseMove(page.Canvas().m_hWnd, POINT{60, 60}, Qt::LeftButton);
        MouseUp(page.Canvas().m_hWnd, POINT{60, 60});
        ASSERT_TRUE(PumpUntil([&] { return page.Canvas().WindowCount() == 1; }));
        CTvWallDlg* wall = page.Canvas().Window(0);
        ASSERT_EQ(wall->Cells().CellText(0, 0), "channel 03");

        struct Case {
            const char* name;
            const char* box;
            const char* cellAfter;  // null: whatever, but not the new source
            std::function<void()> act;
        };
        const Case cases[] = {
            {"stop", "停止失败", "channel 03",
             [&] {
                 shell.ChooseMenuCommand(CTVWallCtrl::kStop);
                 ClickAt(wall->Cells().m_hWnd, POINT{30, 30}, Qt::RightButton);
             }},
            {"switch", "引流失败", nullptr,
             [&] {
                 CPoint cell(30, 30);
                 wall->Cells().ClientToScreen(&cell);
                 wall->SwitchSource(cell, "gate 1", channels[0].key);
             }},
        };
        GetMessageBus().SetAnswerDeadlineMs(600000);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::size_t switches = decoder.Switches().size();
            decoder.SetStalled(true);
            ASSERT_TRUE(PumpUntil([&] { return decoder.Stalling(); }));
            WhileWaiting during(
                dialog, [&] { return decoder.Stalling(); }, WaitEnd::Esc);
            modal.AnswerBox(IDOK, c.box);
            c.act();
            Pump();
            during.ExpectUsable();
            EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; })) << "the failure box";
            EXPECT_EQ(decoder.Switches().size(), switches) << "the stalled decoder saw nothing";
            EXPECT_NE(wall->Cells().CellText(0, 0), "gate 1");
            if (c.cellAfter != nullptr) {
                EXPECT_EQ(wall->Cells().CellText(0, 0), c.cellAfter);
            }
            decoder.SetStalled(false);
            Command(dialog, ID_TOOL_VIDEO_WALL);
        }
    });
    EXPECT_TRUE(PumpUntil([&] { return decoder.SessionCount() == 0; }, 30000));
    decoder.Stop();
}

// SIGTERM while the window waits for a stalled recorder: the wait ends and the program ends by
// its orderly road, without the operator giving the wait up.
TEST_F(ProgramStalledDeviceTest, SigtermDuringAWaitForAStalledRecorderEndsTheProgramInOrder) {
    const std::int32_t dvr = AddRecorder("stalled");
    bool raised = false;
    const int code = RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        ASSERT_TRUE(LoggedIn(dvr));
        Command(dialog, ID_TOOL_REMOTE_CONFIG);
        ASSERT_TRUE(OpenConfigSession(dialog, dvr));
        GetMessageBus().SetAnswerDeadlineMs(600000);
        Recorder(0).SetStalled(true);
        ASSERT_TRUE(PumpUntil([&] { return Recorder(0).ControlStalled(); }));
        QTimer signal;
        QObject::connect(&signal, &QTimer::timeout, [&] {
            if (!raised && winui::OperatorWaitOutstanding()) {
                raised = true;
                ::raise(SIGTERM);
            }
        });
        signal.start(5);
        // A page that reads the recorder's device information as it shows.
        ASSERT_TRUE(Click(dialog.RemoteConfig().MenuPage().m_hWnd, 1127));
        Pump();
        EXPECT_TRUE(PumpUntil([&] { return !dialog.IsWindowVisible(); }));
        signal.stop();
        Recorder(0).SetStalled(false);
    });
    EXPECT_TRUE(raised);
    EXPECT_EQ(code, 0);
}

// The program ends while a logged-in decoder no longer answers: its logout is let go rather
// than waited for (here the reply time is longer than the test may run).
TEST_F(ProgramStalledDeviceTest, TheProgramEndsWithoutWaitingForAStalledDecoder) {
    devsim::DecoderServer decoder;
    ASSERT_TRUE(decoder.Start());
    LongReplyTime replyTime;
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_VIDEO_WALL);
        CTvWallConfig& page = dialog.TvWall();
        ASSERT_TRUE(AddWallDecoder(page, modal, decoder));
        decoder.SetStalled(true);
        ASSERT_TRUE(PumpUntil([&] { return decoder.Stalling(); }));
    });
    EXPECT_EQ(decoder.LogoutCount(), 0) << "the stalled decoder never saw the logout";
    decoder.SetStalled(false);
    decoder.Stop();
}

// Deleting a decoder that stopped answering: the delete ends without waiting for its logout
// (here the reply time is longer than the test may run), and the program's end does not wait
// for that logout either.
TEST_F(ProgramStalledDeviceTest, DeletingAStalledDecoderDoesNotWaitForIt) {
    devsim::DecoderServer decoder;
    ASSERT_TRUE(decoder.Start());
    LongReplyTime replyTime;
    RunProgram([&](CDornaUIDlg& dialog) {
        Command(dialog, ID_TOOL_VIDEO_WALL);
        CTvWallConfig& page = dialog.TvWall();
        ASSERT_TRUE(AddWallDecoder(page, modal, decoder));
        CTreeCtrl& tree = page.DecoderTree();
        tree.SelectItem(tree.GetRootItem());
        decoder.SetStalled(true);
        // The delete question.
        modal.OnDialog(0, [](HWND box) { ::SendMessage(box, WM_COMMAND, IDOK, 0); });
        ASSERT_TRUE(Click(page.m_hWnd, CTvWallConfig::kDeleteId));
        EXPECT_EQ(tree.GetRootItem(), nullptr);
        EXPECT_TRUE(PumpUntil([&] { return decoder.Stalling(); })) << "the logout was sent";
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
    });
    EXPECT_EQ(decoder.LogoutCount(), 0) << "the stalled decoder never answered the logout";
    // The logout let go at the end has ended: nothing is left to hold up the process's end.
    EXPECT_TRUE(PumpUntil([] { return threads::ThreadReaper::Instance().Pending() == 0; }, 30000));
    decoder.SetStalled(false);
    decoder.Stop();
}

TEST_F(ProgramStalledCameraTest, RestartingAStalledCameraFailsAndLeavesTheWindowUsable) {
    const std::int32_t camera = AddCamera("stalled camera");
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        Command(dialog, ID_TOOL_REMOTE_CONFIG);
        ASSERT_TRUE(LoggedIn(camera));
        DoubleClickInPicker(dialog, camera);
        ASSERT_TRUE(PumpUntil([&] { return dialog.RemoteConfig().SessionDeviceId() == camera; }));
        GetMessageBus().SetAnswerDeadlineMs(600000);
        camera_.SetStalled(true);
        WhileWaiting during(
            dialog, [&] { return camera_.Stalling(); }, WaitEnd::Esc);
        controls::test::AnswerWarning(modal, IDOK, "Save Failed");
        dialog.RemoteConfig().SendMessage(WM_IPC_SET_SYSTEM, corvane::IPC_CFG_RESTART, 0);
        Pump();
        camera_.SetStalled(false);
        during.ExpectUsable();
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
    });
}

// The camera pages' queries, saves and commands to the frame, each against a stalled camera:
// the window stays usable, the request fails as the camera's own failure would, and a
// request of two calls does not try its second once the first was given up.
TEST_F(ProgramStalledCameraTest, CameraPageRequestsToAStalledCameraFailAndLeaveTheWindowUsable) {
    using namespace ipcpages;
    struct Case {
        const char* name;
        UINT message;
        std::size_t bytes;            // the request's record (lParam)
        const char* box;              // the failure box; null when the request's flag tells
        std::ptrdiff_t flagAt;        // where that flag is
        std::uint16_t secondCommand;  // what the request sends second: never sent (0: none)
        std::uint32_t secondParam;
    };
    const Case cases[] = {
        {"version read", WM_IPC_GET_VERSION, kVersionInfoBytes + 4, nullptr,
         static_cast<std::ptrdiff_t>(kVersionInfoBytes), 0, 0},
        {"clock and time read", WM_IPC_GET_TIME, sizeof(IpcTimeRequest), nullptr, 0,
         camproto::CAM_CMD_GET_PARAM, camproto::IPC_PARAM_TIME},
        {"record save", WM_IPC_SET_RECORD, sizeof(IpcRecordRequest), "Save Failed", -1,
         camproto::CAM_CMD_SET_PARAM, camproto::IPC_PARAM_RECORD_EXTRA},
        {"restart", WM_IPC_RESTART, 0, "Restart Failed", -1, 0, 0},
    };
    const std::int32_t camera = AddCamera("stalled camera");
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        Command(dialog, ID_TOOL_REMOTE_CONFIG);
        ASSERT_TRUE(LoggedIn(camera));
        DoubleClickInPicker(dialog, camera);
        ASSERT_TRUE(PumpUntil([&] { return dialog.RemoteConfig().SessionDeviceId() == camera; }));
        GetMessageBus().SetAnswerDeadlineMs(600000);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            camera_.ClearLog();
            std::vector<std::uint8_t> record(c.bytes + 1, 0);
            if (c.flagAt >= 0) {
                record[static_cast<std::size_t>(c.flagAt)] = 0x5A;  // not yet answered
            }
            camera_.SetStalled(true);
            WhileWaiting during(
                dialog, [&] { return camera_.Stalling(); }, WaitEnd::Esc);
            if (c.box != nullptr) {
                controls::test::AnswerWarning(modal, IDOK, c.box);
            }
            dialog.RemoteConfig().SendMessage(c.message, 0,
                                              reinterpret_cast<LPARAM>(record.data()));
            Pump();
            during.ExpectUsable();
            EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
            if (c.flagAt >= 0) {
                EXPECT_EQ(record[static_cast<std::size_t>(c.flagAt)], 0) << "read as failed";
            }
            camera_.SetStalled(false);
            // A version read answered after the stall comes after whatever was sent before.
            CameraVersionInfo version{};
            kx_net_getVersionInfo(GetDeviceManager().GetLoginId(camera), &version);
            if (c.secondCommand != 0) {
                EXPECT_EQ(camera_.CountReceived(c.secondCommand, static_cast<int>(c.secondParam)),
                          0)
                    << "the second call was tried";
            }
            Command(dialog, ID_TOOL_REMOTE_CONFIG);
        }
    });
}

// The camera's own pages that call the camera themselves, each against a stalled camera: the
// window stays usable and the page shows its failure.
TEST_F(ProgramStalledCameraTest, CameraPagesCallingAStalledCameraFailAndLeaveTheWindowUsable) {
    struct Case {
        const char* name;
        std::function<HWND(CRemoteConfigTitle&)> open;   // shows the page: its window
        std::vector<std::pair<int, std::string>> texts;  // filled in before the click
        int button;
        const char* box;
    };
    const auto frameOwn = [](CameraPage kind, CDialog& (*page)(CRemoteConfigTitle&)) {
        return [kind, page](CRemoteConfigTitle& frame) {
            return frame.ShowCameraPage(kind) ? page(frame).m_hWnd : nullptr;
        };
    };
    const auto hosted = [](UINT open) {
        return [open](CRemoteConfigTitle& frame) {
            frame.SendMessage(open, 0, 0);
            CIpcPage* page = frame.HostedCameraPage(open);
            return page != nullptr ? page->m_hWnd : nullptr;
        };
    };
    const Case cases[] = {
        {"Wi-Fi save",
         frameOwn(CameraPage::Wifi,
                  [](CRemoteConfigTitle& frame) -> CDialog& { return frame.FrameWifiPage(); }),
         {},
         1049,
         "Save Failed"},
        {"DDNS save",
         frameOwn(CameraPage::Ddns,
                  [](CRemoteConfigTitle& frame) -> CDialog& { return frame.FrameDdnsPage(); }),
         {{1875, "gate.example.org"}, {1803, "operator"}},
         1656,
         "Save Failed"},
        {"user list", hosted(WM_IPC_OPEN_USER), {}, 1857, "Check Failed"},
        {"motion alarm query",
         hosted(WM_IPC_OPEN_MOTION),
         {},
         CIpcAlarmParamPage::kQueryButton,
         "Check Failed"},
    };
    const std::int32_t camera = AddCamera("stalled camera");
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        Command(dialog, ID_TOOL_REMOTE_CONFIG);
        ASSERT_TRUE(LoggedIn(camera));
        DoubleClickInPicker(dialog, camera);
        CRemoteConfigTitle& frame = dialog.RemoteConfig();
        ASSERT_TRUE(PumpUntil([&] { return frame.SessionDeviceId() == camera; }));
        GetMessageBus().SetAnswerDeadlineMs(600000);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            HWND page = c.open(frame);
            Pump();
            ASSERT_NE(page, nullptr);
            for (const auto& [id, text] : c.texts) {
                ASSERT_TRUE(SetText(page, id, text));
            }
            camera_.SetStalled(true);
            WhileWaiting during(
                dialog, [&] { return camera_.Stalling(); }, WaitEnd::Esc);
            controls::test::AnswerWarning(modal, IDOK, c.box);
            ASSERT_TRUE(Click(page, c.button));
            Pump();
            during.ExpectUsable();
            EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
            camera_.SetStalled(false);
            // Answered once the camera has served what the stall held.
            CameraVersionInfo version{};
            kx_net_getVersionInfo(GetDeviceManager().GetLoginId(camera), &version);
            Command(dialog, ID_TOOL_REMOTE_CONFIG);
        }
    });
}

// A double click on another device in the frame's picker while a camera page waits for its
// stalled camera is refused with nothing changed: the camera's session, and so the page the
// call answers, stays; once the wait has ended the same double click enters the device.
TEST_F(ProgramStalledCameraTest, EnteringAnotherDeviceDuringACameraCallIsRefused) {
    const std::int32_t camera = AddCamera("stalled camera");
    const std::int32_t dvr = AddRecorder("other");
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        Command(dialog, ID_TOOL_REMOTE_CONFIG);
        ASSERT_TRUE(LoggedIn(camera));
        ASSERT_TRUE(LoggedIn(dvr));
        DoubleClickInPicker(dialog, camera);
        CRemoteConfigTitle& frame = dialog.RemoteConfig();
        ASSERT_TRUE(PumpUntil([&] { return frame.SessionDeviceId() == camera; }));
        GetMessageBus().SetAnswerDeadlineMs(600000);
        camera_.SetStalled(true);
        bool tried = false;
        std::int32_t sessionDuringWait = 0;
        std::int32_t currentDuringWait = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (tried || !winui::OperatorWaitOutstanding() || !camera_.Stalling()) {
                return;
            }
            tried = true;
            DoubleClickInPicker(dialog, dvr);
            Pump();
            sessionDuringWait = frame.SessionDeviceId();
            currentDuringWait = GetDeviceManager().GetCurrentDeviceId();
            PostEscape(dialog);
        });
        poll.start(5);
        // Given up, the page shows unread, without a box.
        frame.SendMessage(WM_IPC_OPEN_PRIVACY_MASK, 0, 0);
        Pump();
        poll.stop();
        camera_.SetStalled(false);
        EXPECT_TRUE(tried);
        EXPECT_EQ(sessionDuringWait, camera);
        EXPECT_EQ(currentDuringWait, camera);
        EXPECT_EQ(frame.SessionDeviceId(), camera);
        DoubleClickInPicker(dialog, dvr);
        EXPECT_TRUE(PumpUntil([&] { return frame.SessionDeviceId() == dvr; }));
    });
}

// A click on another device in the upgrade tools page's picker while a camera page waits for
// its stalled camera chooses nothing: the request's later calls look the current device up
// again, and must find the camera they started with. Once the wait has ended the same click
// chooses the device.
TEST_F(ProgramStalledCameraTest, ChoosingAnotherDeviceInTheToolsPageDuringACameraCallIsRefused) {
    constexpr int kToolsTool = ID_TOOL_MANAGE_TOOLS - ID_TOOL_CONTROL_PANEL;
    const std::int32_t camera = AddCamera("stalled camera");
    const std::int32_t dvr = AddRecorder("other");
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        Command(dialog, ID_TOOL_MANAGE_TOOLS);  // its tab is there to be clicked later
        CSelectDeviceDlg& picker = dialog.ToolsPage().Picker();
        Command(dialog, ID_TOOL_REMOTE_CONFIG);
        ASSERT_TRUE(LoggedIn(camera));
        ASSERT_TRUE(LoggedIn(dvr));
        DoubleClickInPicker(dialog, camera);
        CRemoteConfigTitle& frame = dialog.RemoteConfig();
        ASSERT_TRUE(PumpUntil([&] { return frame.SessionDeviceId() == camera; }));
        const HTREEITEM selectedBefore = picker.Tree().GetSelectedItem();
        const auto clickRecorder = [&] {
            HTREEITEM item = picker.FindItem(dvr);
            ASSERT_NE(item, nullptr);
            CRect rect;
            picker.Tree().GetItemRect(item, &rect, TRUE);
            MouseMove(picker.Tree().m_hWnd, rect.CenterPoint());
            ClickAt(picker.Tree().m_hWnd, rect.CenterPoint());
            Pump();
        };
        GetMessageBus().SetAnswerDeadlineMs(600000);
        camera_.SetStalled(true);
        bool clicked = false;
        std::int32_t currentDuringWait = 0;
        std::int32_t chosenDuringWait = 0;
        HTREEITEM selectedDuringWait = nullptr;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (clicked || !winui::OperatorWaitOutstanding() || !camera_.Stalling()) {
                return;
            }
            clicked = true;
            CDornaUIDlg::_STRUCT_TOOL_MENU* tab = dialog.Tool(kToolsTool);
            ASSERT_TRUE(tab->pButton != nullptr && tab->pButton->m_hWnd != nullptr);
            CRect button;
            tab->pButton->GetClientRect(&button);
            ClickAt(tab->pButton->m_hWnd, button.CenterPoint());
            EXPECT_TRUE(PumpUntil([&] { return dialog.ActiveTool() == tab; }));
            EXPECT_TRUE(picker.IsWindowVisible());
            clickRecorder();
            currentDuringWait = GetDeviceManager().GetCurrentDeviceId();
            chosenDuringWait = picker.ChosenDevice();
            selectedDuringWait = picker.Tree().GetSelectedItem();
            PostEscape(dialog);
        });
        poll.start(5);
        // A page that reads one block after another from the current device.
        frame.SendMessage(WM_IPC_OPEN_PRIVACY_MASK, 0, 0);
        Pump();
        poll.stop();
        camera_.SetStalled(false);
        ASSERT_TRUE(clicked);
        EXPECT_EQ(currentDuringWait, camera);
        EXPECT_NE(chosenDuringWait, dvr);
        EXPECT_EQ(selectedDuringWait, selectedBefore) << "the tree kept its selection";
        EXPECT_EQ(GetDeviceManager().GetCurrentDeviceId(), camera);
        clickRecorder();
        EXPECT_EQ(picker.ChosenDevice(), dvr);
        EXPECT_EQ(GetDeviceManager().GetCurrentDeviceId(), dvr);
    });
}

// Deleting a camera that stopped answering: the delete ends without waiting for the camera
// (here its reply time is longer than the test may run), and the window goes on.
TEST_F(ProgramStalledCameraTest, DeletingAStalledCameraDoesNotWaitForIt) {
    const std::int32_t camera = AddCamera("stalled camera");
    const int requestTimeoutMs = corvane::RequestTimeoutMs();
    corvane::SetRequestTimeoutMs(600000);
    struct Restore {
        int ms;
        ~Restore() { corvane::SetRequestTimeoutMs(ms); }
    } restore{requestTimeoutMs};
    RunProgram([&](CDornaUIDlg& dialog) {
        OpenLiveTab(dialog);
        shell.ChooseMenuCommand(ID_TOOL_DEVICE_MANAGE);
        Command(dialog, 1632);
        CDeviceManageDlg& page = dialog.DeviceManage();
        ASSERT_TRUE(page.IsWindowVisible());
        ASSERT_TRUE(LoggedIn(camera));
        CTreeCtrl& tree = page.AreaTree();
        HTREEITEM item = page.FindDeviceItem(camera);
        ASSERT_NE(item, nullptr);
        CRect itemRect;
        tree.GetItemRect(item, &itemRect, TRUE);
        ClickAt(tree.m_hWnd, itemRect.CenterPoint());
        Pump();
        camera_.SetStalled(true);
        controls::test::AnswerMessageBox(modal, IDOK, "stalled camera");
        shell.ChooseMenuCommand(ID_DEVICE_DELETE);
        ClickAt(tree.m_hWnd, itemRect.CenterPoint(), Qt::RightButton);
        Pump();
        EXPECT_TRUE(PumpUntil([&] { return page.FindDeviceItem(camera) == nullptr; }));
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        DeviceRecord record{};
        EXPECT_FALSE(GetDeviceManager().GetDeviceRecord(camera, record));
        camera_.SetStalled(false);
    });
}

}  // namespace program_test
