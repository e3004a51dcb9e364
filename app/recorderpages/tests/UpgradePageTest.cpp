// The firmware upgrade page against devsim: in the frame's "Upgrade" page, and in the upgrade
// tools page beside its own picker.

#include <unistd.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PageFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "corvane/Corvane.h"
#include "corvane/RecorderProtocol.h"
#include "recorderpages/ToolsManageDlg.h"
#include "recorderpages/UpgradeDecoder.h"
#include "winui/GuiThread.h"
#include "winui/testkit/Input.h"
#include "winui/testkit/UiTest.h"

namespace pages_test {

namespace {

using winui::test::Click;
using winui::test::Pump;
using winui::test::PumpUntil;
using winui::test::Text;

// Sends a generated firmware file through the upgrade page to a simulated recorder and checks the
// page's state and the received bytes. One button both starts and stops: its caption is "Upgrade"
// when idle and "Stop" while running, when Browse is disabled. After a start the page polls the
// progress until it reaches 100, fails or is stopped, so the tests pump messages while they wait.
// Delays, stalls and refusals are set on the recorder before the bytes they affect can flow, and
// an expected box is queued before the click that leads to it.
constexpr UINT kUpgradeLabel = 2206;

class UpgradePageTest : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        // The process id keeps test processes that run at the same time from sharing a file.
        path_ = std::filesystem::temp_directory_path() /
                ("upgrade-page-" + std::to_string(::getpid()) + ".tar");
        // Two full chunks and a short third one, so a partly filled last chunk is covered too.
        firmware_.resize(2 * corvane::kRecUpgradeChunkBytes + 777);
        for (std::size_t i = 0; i < firmware_.size(); ++i) {
            // 31 is odd, so the bytes run through all 256 values before they repeat (7, 38, 69,
            // ...), and a lost or shifted byte shows in the comparison.
            firmware_[i] = static_cast<char>(i * 31 + 7);
        }
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a test opens it. Binary mode keeps newline bytes as they are.
        std::ofstream(path_, std::ios::binary).write(firmware_.data(), firmware_.size());
    }
    // The tools window exists in one test only. It goes before the fixture's own teardown, since
    // it was created under host_ and was given manager_; the file is removed last.
    void TearDown() override {
        if (tools_.m_hWnd != nullptr) {
            tools_.DestroyWindow();
        }
        PageFixture::TearDown();
        std::filesystem::remove(path_);
    }

    CUpgradeDecoder& ShowUpgradePage() {
        Command(kUpgradeLabel);
        auto& page = PageOf<CUpgradeDecoder>(RecorderPageKind::Upgrade);
        EXPECT_TRUE(page.IsWindowVisible());
        return page;
    }
    // Queues OK for a message box with this text of the language table: 854 when an upload has
    // completed, 128 when it failed to start or broke off.
    void ExpectPrompt(int textIndex) {
        controls::test::AnswerMessageBox(modal, IDOK, Lang(textIndex));
    }
    // Built from iterators, not from a C string, so zero bytes in the firmware do not cut it
    // short.
    std::string Firmware() const { return std::string(firmware_.begin(), firmware_.end()); }
    static std::string Bytes(const devsim::RecorderUpload& upload) {
        return std::string(upload.bytes.begin(), upload.bytes.end());
    }

    std::filesystem::path path_;
    std::vector<char> firmware_;
    CToolsManageDlg tools_;
};

TEST_F(UpgradePageTest, AnUploadToOneHundredEndsOnceAndTheRecorderHoldsTheFile) {
    devsim::RecorderServer& recorder = OpenSession();
    CUpgradeDecoder& page = ShowUpgradePage();
    EXPECT_EQ(page.DevicePicker(), &Frame().Picker());
    EXPECT_EQ(Text(page.m_hWnd, CUpgradeDecoder::kUpgradeId), "Upgrade");

    // Browse fills the path; the filter offers the firmware files first.
    shell.AnswerFile(path_.string());
    Click(page.m_hWnd, CUpgradeDecoder::kBrowseId);
    Pump();
    EXPECT_EQ(Text(page.m_hWnd, CUpgradeDecoder::kPathId), path_.string());

    // Slows the recorder down so that the running state can still be seen after the click.
    recorder.Upgrades().SetChunkDelayMs(300);
    ExpectPrompt(854);
    Click(page.m_hWnd, CUpgradeDecoder::kUpgradeId);
    Pump();
    ASSERT_TRUE(page.IsRunning());
    EXPECT_FALSE(page.GetDlgItem(CUpgradeDecoder::kBrowseId)->IsWindowEnabled());
    EXPECT_EQ(Text(page.m_hWnd, CUpgradeDecoder::kUpgradeId), "Stop");
    EXPECT_TRUE(page.Progress().IsWindowVisible());
    // Taken while the upload runs, to ask the SDK about the same handle after the end.
    const long handle = page.UpgradeHandle();

    ASSERT_TRUE(PumpUntil([&] { return !page.IsRunning(); }, 20000));
    Settle();  // the completion box came exactly once
    EXPECT_EQ(page.Progress().GetPos(), 100);
    EXPECT_EQ(page.Progress().Text(), "100%");
    EXPECT_TRUE(page.GetDlgItem(CUpgradeDecoder::kBrowseId)->IsWindowEnabled());
    EXPECT_EQ(Text(page.m_hWnd, CUpgradeDecoder::kUpgradeId), "Upgrade");
    EXPECT_EQ(CORVANE::CORVANE_GetUpgradeProgress(Manager().GetDeviceHandle(DeviceId()),
                                                  static_cast<int>(handle)),
              -1)
        << "the finished upgrade's handle is closed";
    auto uploads = recorder.Upgrades().Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].complete);
    // Only the file name reaches the recorder, not its folder.
    EXPECT_EQ(uploads[0].name, path_.filename().string());
    EXPECT_EQ(Bytes(uploads[0]), Firmware());
}

TEST_F(UpgradePageTest, BelowOneHundredItPollsOnUntilStop) {
    devsim::RecorderServer& recorder = OpenSession();
    CUpgradeDecoder& page = ShowUpgradePage();
    winui::test::SetText(page.m_hWnd, CUpgradeDecoder::kPathId, path_.string());
    // The recorder stops answering after the first chunk: the SDK reports a part.
    recorder.Upgrades().SetStallAfterBytes(corvane::kRecUpgradeChunkBytes);
    Click(page.m_hWnd, CUpgradeDecoder::kUpgradeId);
    ASSERT_TRUE(page.IsRunning());
    // One chunk of a file just over two chunks long: the bar rises above 0 but cannot reach 100.
    ASSERT_TRUE(PumpUntil([&] { return page.Progress().GetPos() > 0; }, 10000));
    EXPECT_LT(page.Progress().GetPos(), 100);
    winui::test::PumpFor(1500);  // more polls: still running, no box
    EXPECT_TRUE(page.IsRunning());

    Click(page.m_hWnd, CUpgradeDecoder::kUpgradeId);
    EXPECT_FALSE(page.IsRunning());
    EXPECT_EQ(page.UpgradeHandle(), 0);
    EXPECT_TRUE(page.GetDlgItem(CUpgradeDecoder::kBrowseId)->IsWindowEnabled());
    EXPECT_EQ(Text(page.m_hWnd, CUpgradeDecoder::kUpgradeId), "Upgrade");
    // The page is idle at once, but the recorder notices the stop later, so this has to be waited
    // for.
    ASSERT_TRUE(PumpUntil([&] { return !recorder.Upgrades().Stalled(); }, 10000));
    EXPECT_FALSE(recorder.Upgrades().Uploads().at(0).complete);
    Settle();
}

TEST_F(UpgradePageTest, ARefusedOrBrokenUploadSaysSoAndReturnsToIdle) {
    devsim::RecorderServer& recorder = OpenSession();
    CUpgradeDecoder& page = ShowUpgradePage();
    winui::test::SetText(page.m_hWnd, CUpgradeDecoder::kPathId, path_.string());
    for (bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "refused start" : "dropped upload");
        recorder.Upgrades().SetRefuse(refuse);
        // The refused pass gets -1, so its failure comes from the refusal; the second pass accepts
        // the start and drops after one chunk. Both end in the same prompt.
        recorder.Upgrades().SetFailAfterBytes(refuse ? -1 : corvane::kRecUpgradeChunkBytes);
        ExpectPrompt(128);
        Click(page.m_hWnd, CUpgradeDecoder::kUpgradeId);
        ASSERT_TRUE(PumpUntil([&] { return !page.IsRunning(); }, 20000));
        Settle();
        EXPECT_EQ(page.UpgradeHandle(), 0);
        EXPECT_TRUE(page.GetDlgItem(CUpgradeDecoder::kBrowseId)->IsWindowEnabled());
        EXPECT_EQ(Text(page.m_hWnd, CUpgradeDecoder::kUpgradeId), "Upgrade");
    }
    // Without a path nothing starts.
    winui::test::SetText(page.m_hWnd, CUpgradeDecoder::kPathId, "");
    Click(page.m_hWnd, CUpgradeDecoder::kUpgradeId);
    EXPECT_FALSE(page.IsRunning());
    Settle();
}

// The start connects to the recorder: against a stalled one the window stays served while it
// waits, Esc gives it up as a failed start, and the upgrade the late start began is closed.
TEST_F(UpgradePageTest, AStartOnAStalledRecorderWaitsWithTheWindowUsableAndEscGivesItUp) {
    devsim::RecorderServer& recorder = OpenSession();
    CUpgradeDecoder& page = ShowUpgradePage();
    winui::test::SetText(page.m_hWnd, CUpgradeDecoder::kPathId, path_.string());
    // Stalled only after the session is open, so the wait falls on the upgrade's start and not on
    // the login.
    recorder.SetStalled(true);
    // A timer of the window's: it keeps firing while the start waits; after a few ticks the
    // operator presses Esc.
    int ticksInWait = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Ticks count only while a wait is outstanding. The first three are just counted, the
        // fourth posts Esc, and later ones return here, so the key is pressed once.
        if (ticksInWait > 3 || !winui::OperatorWaitOutstanding()) {
            return;
        }
        if (++ticksInWait > 3) {
            // Posted, not sent: the key goes through the event loop that the wait keeps running,
            // and Qt deletes the event.
            QCoreApplication::postEvent(
                winui::test::WidgetOf(page.m_hWnd),
                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        }
    });
    tick.start(5);
    ExpectPrompt(128);
    Click(page.m_hWnd, CUpgradeDecoder::kUpgradeId);
    Pump();
    tick.stop();
    EXPECT_GT(ticksInWait, 3) << "the window's timer ran while the start waited";
    EXPECT_FALSE(page.IsRunning());
    EXPECT_EQ(page.UpgradeHandle(), 0);
    EXPECT_TRUE(page.GetDlgItem(CUpgradeDecoder::kBrowseId)->IsWindowEnabled());
    // Held after its first chunk, the late upload could only end by its close.
    recorder.Upgrades().SetStallAfterBytes(corvane::kRecUpgradeChunkBytes);
    recorder.SetStalled(false);
    ASSERT_TRUE(PumpUntil([&] { return !recorder.Upgrades().Uploads().empty(); }));
    // No upgrade connection left means the late upload was closed, not just held.
    EXPECT_TRUE(
        PumpUntil([&] { return recorder.ConnectionCount(devsim::ConnectionKind::Upgrade) == 0; }));
    EXPECT_FALSE(recorder.Upgrades().Uploads().at(0).complete);
    Settle();
}

TEST_F(UpgradePageTest, TheToolsPageUpgradesThePickersLatestChoice) {
    const std::int32_t first = AddRecorder("first");
    const std::int32_t second = AddRecorder("second");
    const std::int32_t offline = AddOfflineRecorder("offline");
    tools_.SetDeviceManager(manager_.get());
    ASSERT_TRUE(tools_.Create(CToolsManageDlg::IDD, &host_));
    // As the main window places it: the whole width under its tab row.
    tools_.SetWindowPos(nullptr, 0, 68, 1280, 700, SWP_NOZORDER | SWP_SHOWWINDOW);
    Pump();
    CSelectDeviceDlg& picker = tools_.Picker();
    // A failed ASSERT_EQ leaves only this lambda, not the test.
    auto choose = [&](std::int32_t device) {
        picker.Tree().SelectItem(picker.FindItem(device));
        Pump();
        ASSERT_EQ(picker.ChosenDevice(), device);
    };
    choose(first);
    Click(tools_.m_hWnd, CToolsManageDlg::kUpgradeButtonId);
    CUpgradeDecoder& page = tools_.UpgradePage();
    ASSERT_NE(page.m_hWnd, nullptr);
    EXPECT_TRUE(page.IsWindowVisible());
    CRect pane;
    picker.GetWindowRect(&pane);
    CRect place;
    page.GetWindowRect(&place);
    // GetWindowRect gives screen coordinates; in the tools page's own, the upgrade page must start
    // at the picker's right edge.
    tools_.ScreenToClient(&place);
    EXPECT_EQ(place.TopLeft(), CPoint(pane.Width(), 0));
    winui::test::SetText(page.m_hWnd, CUpgradeDecoder::kPathId, path_.string());

    // A device that is not logged in: nothing starts and nothing is said.
    choose(offline);
    Click(page.m_hWnd, CUpgradeDecoder::kUpgradeId);
    EXPECT_FALSE(page.IsRunning());
    Settle();

    // Chosen after the page was opened: the second recorder gets the file.
    choose(second);
    ExpectPrompt(854);
    Click(page.m_hWnd, CUpgradeDecoder::kUpgradeId);
    ASSERT_TRUE(page.IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return !page.IsRunning(); }, 20000));
    Settle();
    // The first recorder was the choice when the page was opened, so an empty list here shows that
    // the later choice counts.
    EXPECT_TRUE(Server(0).Upgrades().Uploads().empty());
    auto uploads = Server(1).Upgrades().Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(Bytes(uploads[0]), Firmware());
}

}  // namespace

}  // namespace pages_test
