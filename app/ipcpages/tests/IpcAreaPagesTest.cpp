// The motion area and privacy mask pages, opened through the frame against a simulated
// camera: snapshot and block loads, drags, clicks, Clear selected, Clear all, Save and the
// dome rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "byteorder/LittleEndian.h"
#include "camproto/CameraProtocol.h"
#include "ipcpages/AlarmParamPage.h"
#include "ipcpages/AreaPages.h"
#include "ipcpages/IpcIds.h"
#include "ipcpages/testing/IpcPageFixture.h"
#include "winui/testkit/Input.h"
#include "winui/testkit/UiTest.h"

using ipcpages_test::IpcPageFixture;
using namespace ipcpages;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Kept to a few milliseconds so that AwaitReload ends quickly, yet not zero, so that the multiples
// can be told apart: 3 for a single wait, 9 for a dome camera holding three masks.
constexpr int kSaveWaitMs = 3;

// Gives each test its own temporary folder and editor settings, then drives a page the way an
// operator would. A typical test seeds a parameter block on the simulated camera, opens the page,
// calls Tick for the first load, draws or presses, and reads the block back from the camera.
// Opening alone loads nothing: until Tick has run there is no picture, no area and no enabled
// button.
class IpcAreaPages : public IpcPageFixture {
protected:
    void SetUp() override {
        // The snapshots land here; the test sees whether any is left behind.
        // A parameterised test's name holds a '/': keep the folder one level deep, so that
        // the removal below takes all of it.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A '/' left in the name would act as a path separator, and the folder would become two
        // nested ones.
        std::replace(name.begin(), name.end(), '/', '-');
        // The process id keeps test processes running side by side out of each other's folders.
        tmp_ = std::filesystem::temp_directory_path() /
               ("area-pages-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::create_directories(tmp_);
        const char* old = std::getenv("TMPDIR");
        // The text is copied into a string before setenv runs, because the pointer from getenv may
        // not outlive a change to the environment.
        oldTmp_ = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        setenv("TMPDIR", tmp_.c_str(), 1);
        // The settings are shared by the whole process, so they are kept here and put back in
        // TearDown. The pair set next is the load timer's interval, an hour, and the wait after a
        // write. With an hour between ticks no load can slip in between two steps of a test.
        saved_ = GetSnapshotEditorSettings();
        // Loads only when the test ticks; short waits after saves.
        SetSnapshotEditorSettings({3600 * 1000, kSaveWaitMs});
        // Runs last, so that whatever the base fixture builds already finds the redirected TMPDIR
        // and the test's settings.
        IpcPageFixture::SetUp();
    }
    void TearDown() override {
        // The base goes first, while the folder, TMPDIR and the settings are still those the pages
        // ran with. The rest is then undone.
        IpcPageFixture::TearDown();
        SetSnapshotEditorSettings(saved_);
        if (oldTmp_) {
            setenv("TMPDIR", oldTmp_->c_str(), 1);
        } else {
            // A variable that was unset must be unset again; setting it to an empty string would
            // leave a different environment for the next test.
            unsetenv("TMPDIR");
        }
        std::filesystem::remove_all(tmp_);
    }

    // Usable only once WM_IPC_OPEN_MOTION has been sent, since the frame is asked for the page it
    // hosts under that message. The cast is to a reference, so a page of another type throws
    // std::bad_cast.
    CIPCMotionDlg& MotionPage() {
        return dynamic_cast<CIPCMotionDlg&>(*frame_->HostedCameraPage(WM_IPC_OPEN_MOTION));
    }
    // The motion page, then its Set Area button.
    CIPCSetMotionDlg& OpenMotionArea(const Bytes& block) {
        const std::int32_t camera = AddCamera();
        // The block has to be on the camera before the page is opened and ticked, as the first
        // load reads whatever is stored at that moment.
        Camera().SetParameter(IPC_PARAM_MOTION, block);
        EnterCamera(camera);
        frame_->SendMessage(WM_IPC_OPEN_MOTION, 0, 0);
        winui::test::Pump();
        // Set Area swaps the pages: the area page is shown in place of the motion page, which is
        // hidden and not destroyed, so that Back can return to it.
        Press(MotionPage(), CIPCMotionDlg::kSetAreaButton);
        auto* page =
            dynamic_cast<CIPCSetMotionDlg*>(frame_->HostedCameraPage(WM_IPC_OPEN_MOTION_AREA));
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(page != nullptr && Shown(*page));
        EXPECT_FALSE(Shown(MotionPage()));
        return *page;
    }
    // The model code decides whether the page follows the dome rules. The default 0x0A01 gives the
    // ordinary page; the dome tests pass 0xA10 or 0xA21.
    CIPCOverlayDlg& OpenMasks(const Bytes& block, std::uint32_t modelCode = 0x0A01) {
        devsim::CameraOptions options;
        options.modelCode = modelCode;
        const std::int32_t camera = AddCamera("ipc", options);
        Camera().SetParameter(IPC_PARAM_PRIVACY_MASK, block);
        EnterCamera(camera);
        // The camera menu's "Video Blind" label, reached from the breadcrumb.
        Command(1764);
        CRemoteIPCMenu& menu = frame_->CameraMenu();
        // Imitates the message a static control sends its parent when clicked: the id and
        // STN_CLICKED packed in WPARAM, the control's own handle in LPARAM.
        menu.SendMessage(WM_COMMAND, MAKEWPARAM(1866, STN_CLICKED),
                         reinterpret_cast<LPARAM>(menu.GetDlgItem(1866)->m_hWnd));
        winui::test::Pump();
        EXPECT_FALSE(Shown(menu));
        auto* page =
            dynamic_cast<CIPCOverlayDlg*>(frame_->HostedCameraPage(WM_IPC_OPEN_PRIVACY_MASK));
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(page != nullptr && Shown(*page));
        return *page;
    }
    // The load timer's tick.
    static void Tick(CSnapshotAreaPage& page) {
        // Expects the timer to be running, so a Tick after a successful load fails the test: that
        // load has stopped the timer. The pause test calls FireTimer directly for this reason.
        EXPECT_TRUE(winui::test::FireTimer(page.m_hWnd, CSnapshotAreaPage::kLoadTimer));
        winui::test::Pump();
    }
    // The reload that follows a write's wait.
    static void AwaitReload(CSnapshotAreaPage& page) {
        // Waits for the page's own reload timer and doesn't fire it. The 20 seconds are only a
        // ceiling; with the fixture's settings the wait is a few milliseconds.
        ASSERT_TRUE(winui::test::PumpUntil([&] { return !page.ReloadPending(); }, 20000));
        winui::test::Pump();
    }
    // TimerInterval gives an empty optional when the window has no such timer, so having a value
    // is the whole test.
    static bool TimerRuns(CSnapshotAreaPage& page) {
        return winui::test::TimerInterval(page.m_hWnd, CSnapshotAreaPage::kLoadTimer).has_value();
    }
    // The page's client point of a picture control point.
    static POINT PagePoint(CSnapshotAreaPage& page, int x, int y) {
        // Mouse messages go to the page and not to the picture control, while areas are kept in
        // the picture's pixels. The control's rectangle is taken in screen coordinates and brought
        // into the page's. With the picture's left edge at 12 in the page, picture x 20 becomes
        // page x 32.
        CRect picture;
        page.GetDlgItem(CSnapshotAreaPage::kPicture)->GetWindowRect(&picture);
        page.ScreenToClient(&picture);
        return POINT{picture.left + x, picture.top + y};
    }
    // The operator's mouse: a press at the band's first corner, a move to its second and
    // the release there (the picture control's pixels).
    static void Drag(CSnapshotAreaPage& page, const PixelRect& band, bool release = true) {
        // With release false the button stays down, which lets a test look at the picture while a
        // band would still be showing.
        winui::test::MouseDown(page.m_hWnd, PagePoint(page, band.left, band.top));
        winui::test::MouseMove(page.m_hWnd, PagePoint(page, band.right, band.bottom),
                               Qt::LeftButton);
        if (release) {
            winui::test::MouseUp(page.m_hWnd, PagePoint(page, band.right, band.bottom));
        }
        winui::test::Pump();
    }
    // Press and release without a move.
    static void ClickAt(CSnapshotAreaPage& page, int x, int y) {
        winui::test::ClickAt(page.m_hWnd, PagePoint(page, x, y));
        winui::test::Pump();
    }
    // A colour radio button as the operator clicks it: it alone of the three is checked.
    static void ChooseColour(CSnapshotAreaPage& page, int id) {
        // All three buttons are set explicitly, so exactly one is checked before the click is
        // delivered, whatever was checked earlier.
        for (int button : {CSnapshotAreaPage::kRedButton, CSnapshotAreaPage::kGreenButton,
                           CSnapshotAreaPage::kBlackButton}) {
            page.CheckDlgButton(button, button == id ? BST_CHECKED : BST_UNCHECKED);
        }
        Press(page, id);
    }
    // Grabs the picture control alone, so pixel coordinates in the image are the same as those in
    // an area's rect.
    QImage PictureImage(CSnapshotAreaPage& page) {
        return winui::test::Grab(page.GetDlgItem(CSnapshotAreaPage::kPicture)->m_hWnd);
    }
    // Counts from the start of the simulated camera's log, so tests take the number before an
    // action and compare it with the number after.
    int PictureRequests() { return Camera().CountReceived(camproto::CAM_DATA_PICTURE); }
    int MaskWrites() {
        return Camera().CountReceived(camproto::CAM_CMD_SET_PARAM, IPC_PARAM_PRIVACY_MASK);
    }
    // Works because SetUp pointed TMPDIR at tmp_: a snapshot file that was not deleted after its
    // load would still be lying there. Only names with the snapshot prefix count, and subfolders
    // aren't searched.
    bool SnapshotLeft() const {
        for (const auto& entry : std::filesystem::directory_iterator(tmp_)) {
            if (entry.path().filename().string().starts_with("tamok-snapshot-")) {
                return true;
            }
        }
        return false;
    }

    // Builds a motion block with the count at byte 2 and one rectangle at bytes 8 to 39: x, y,
    // width and height, eight bytes each. Bytes 0 and 300 get nonzero values the page doesn't own,
    // so a save that failed to send them back would be noticed.
    static Bytes MotionBlock(int count, const PercentRect& area) {
        Bytes block(kParamMotionBytes, 0);
        block[0] = 2;  // sensitivity, not the page's
        block[300] = 0x5A;
        block[2] = static_cast<std::uint8_t>(count);
        WritePercentRect(block.data() + 8, area);
        return block;
    }
    // The colour is the raw number stored in the block; loaded masks report it as kAreaGreen for
    // 1, for example.
    struct Mask {
        int colour;
        PercentRect rect;
    };
    // Mask i takes 40 bytes from 8 + 40 * i: the colour in four bytes, a marker byte at 12 + 40 *
    // i, and the rectangle in the 32 bytes from 16 + 40 * i. For mask 1 these are 48, 52 and 56 to
    // 87. The count is passed separately from the list, so a test can store a count that differs
    // from the masks given.
    static Bytes MaskBlock(std::uint8_t enabled, std::uint8_t count, std::vector<Mask> masks) {
        Bytes block(kParamPrivacyMaskBytes, 0);
        block[0] = enabled;
        block[1] = count;
        block[3] = 0x33;  // not shown, sent back as read
        for (std::size_t i = 0; i < masks.size(); ++i) {
            le::StoreU32(block.data() + 8 + 40 * i, static_cast<std::uint32_t>(masks[i].colour));
            block[12 + 40 * i] = 0x44;
            WritePercentRect(block.data() + 16 + 40 * i, masks[i].rect);
        }
        return block;
    }
    // The offset is that of the rectangle itself, not of its entry. EXPECT_DOUBLE_EQ allows only a
    // few units in the last place, so the wanted value must come from the same PixelsToPercent
    // conversion the page uses.
    static void ExpectRect(const Bytes& block, std::size_t at, const PercentRect& want) {
        const PercentRect got = ReadPercentRect(block.data() + at);
        EXPECT_DOUBLE_EQ(got.x, want.x);
        EXPECT_DOUBLE_EQ(got.y, want.y);
        EXPECT_DOUBLE_EQ(got.width, want.width);
        EXPECT_DOUBLE_EQ(got.height, want.height);
    }

    std::filesystem::path tmp_;
    // Empty when TMPDIR was not set before the test.
    std::optional<std::string> oldTmp_;
    SnapshotEditorSettings saved_;
};

}  // namespace

// ---- motion area ----

TEST_F(IpcAreaPages, MotionAreaDrawnOnEmptyBlockIsSavedAsCountOneAtEight) {
    auto& page = OpenMotionArea(MotionBlock(0, {}));
    EXPECT_FALSE(IsEnabled(page, CSnapshotAreaPage::kQueryButton));  // nothing loaded yet
    EXPECT_FALSE(Shown(*page.GetDlgItem(CSnapshotAreaPage::kRedButton)));
    // The motion page offers no colour choice, yet red stays checked behind the hidden buttons,
    // and its areas are drawn in red.
    EXPECT_TRUE(IsChecked(page, CSnapshotAreaPage::kRedButton));
    Tick(page);
    ASSERT_TRUE(page.PictureLoaded());
    EXPECT_EQ(page.Areas().Count(), 0);
    EXPECT_FALSE(TimerRuns(page));  // loaded: no more ticks this showing
    EXPECT_TRUE(IsEnabled(page, CSnapshotAreaPage::kQueryButton));
    EXPECT_FALSE(SnapshotLeft());
    // The picture request: both values 0.
    for (const auto& entry : Camera().Log()) {
        if (entry.command == camproto::CAM_DATA_PICTURE) {
            ASSERT_GE(entry.payload.size(), 8u);
            EXPECT_EQ(le::LoadU32(entry.payload.data()), 0u);
            EXPECT_EQ(le::LoadU32(entry.payload.data() + 4), 0u);
        }
    }

    // Taken before the save because the expected percentages depend on the picture's size.
    const CSize size = page.PictureSize();
    const PixelRect drawn{20, 30, 120, 90};
    Drag(page, drawn);
    ASSERT_EQ(page.Areas().Count(), 1);
    EXPECT_EQ(page.Areas().At(0).rect, drawn);

    // The only area exists: a second drag draws no band and makes none.
    const QImage before = PictureImage(page);
    // The button is left down here on purpose: a band would be visible only during the drag, so
    // the picture is compared before any release.
    Drag(page, {150, 100, 250, 180}, false);
    EXPECT_EQ(PictureImage(page), before);
    Drag(page, {150, 100, 250, 180});
    EXPECT_EQ(page.Areas().Count(), 1);

    // Read before the save, as the reference for the bytes that must not change.
    const Bytes stored = Camera().Parameter(IPC_PARAM_MOTION);
    Press(page, CSnapshotAreaPage::kSaveButton);
    const Bytes saved = Camera().Parameter(IPC_PARAM_MOTION);
    EXPECT_EQ(saved[2], 1);
    ExpectRect(saved, 8, PixelsToPercent(drawn, size.cx, size.cy));
    // The rest of the block goes back as read.
    for (std::size_t i : {0u, 1u, 3u, 300u, 407u}) {
        // Bytes 0, 1 and 3 lie around the count at byte 2, and byte 300 carries MotionBlock's
        // marker.
        EXPECT_EQ(saved[i], stored[i]) << i;
    }
    EXPECT_EQ(page.LastSaveWaitMs(), kSaveWaitMs);
    // The reload shows the camera's area again.
    AwaitReload(page);
    ASSERT_EQ(page.Areas().Count(), 1);
    // The reloaded area has gone from pixels to percent and back, so it is compared with that
    // round trip; rounding could move an edge by a pixel from what was drawn.
    EXPECT_EQ(page.Areas().At(0).rect,
              PercentToPixels(PixelsToPercent(drawn, size.cx, size.cy), size.cx, size.cy));
    EXPECT_FALSE(SnapshotLeft());
}

// Compares two grabs of the same snapshot, one with the area and one without, to prove the
// blending. It then clicks the area twice and reads a pixel of its frame each time.
TEST_F(IpcAreaPages, MotionAreaIsBlendedRedAndAClickTogglesItsFrame) {
    auto& page = OpenMotionArea(MotionBlock(1, {10, 10, 50, 50}));
    Tick(page);
    ASSERT_EQ(page.Areas().Count(), 1);
    const PixelRect area = page.Areas().At(0).rect;
    const QImage shown = PictureImage(page);
    ASSERT_FALSE(shown.isNull());
    // The same snapshot without the area: inside, red lies over it at alpha 100 of 255.
    const Bytes stored = Camera().Parameter(IPC_PARAM_MOTION);
    // Changed on the camera behind the page's back; the page learns of it only through the query
    // that follows.
    Camera().SetParameter(IPC_PARAM_MOTION, MotionBlock(0, {}));
    Press(page, CSnapshotAreaPage::kQueryButton);
    ASSERT_EQ(page.Areas().Count(), 0);
    const QImage bare = PictureImage(page);
    // Both points lie a few pixels inside the area, clear of the solid frame, which is not
    // blended.
    for (QPoint at : {QPoint(area.left + 5, area.top + 5), QPoint(area.right - 3, area.top + 9)}) {
        const QColor under = bare.pixelColor(at);
        const QColor over = shown.pixelColor(at);
        // Red contributes 100 parts of 255 and the snapshot the other 155. Where the bare picture
        // has 51 in a channel, red becomes (25500 + 7905) / 255 = 131, while green and blue drop
        // to 7905 / 255 = 31. The tolerance of 2 covers rounding in the drawing.
        EXPECT_NEAR(over.red(), (255 * 100 + under.red() * 155) / 255, 2);
        EXPECT_NEAR(over.green(), under.green() * 155 / 255, 2);
        EXPECT_NEAR(over.blue(), under.blue() * 155 / 255, 2);
    }
    // Outside: the snapshot alone.
    EXPECT_EQ(shown.pixelColor(area.right + 8, area.bottom + 8),
              bare.pixelColor(area.right + 8, area.bottom + 8));
    // Brings the area back, since the clicks below need one to hit.
    Camera().SetParameter(IPC_PARAM_MOTION, stored);
    Press(page, CSnapshotAreaPage::kQueryButton);
    ASSERT_EQ(page.Areas().Count(), 1);

    ClickAt(page, area.left + 3, area.top + 3);
    EXPECT_TRUE(page.Areas().At(0).selected);
    // The area's left column, a little below the corner, lies on the frame: pale yellow while
    // selected, plain red otherwise.
    const QColor frame = PictureImage(page).pixelColor(area.left, area.top + 4);
    EXPECT_EQ(frame, QColor(255, 255, 128));
    ClickAt(page, area.left + 3, area.top + 3);
    EXPECT_FALSE(page.Areas().At(0).selected);
    EXPECT_EQ(PictureImage(page).pixelColor(area.left, area.top + 4), QColor(255, 0, 0));
    // Outside every area: nothing changes.
    ClickAt(page, area.right + 10, area.bottom + 10);
    EXPECT_FALSE(page.Areas().At(0).selected);
}

// Clear all on the motion page zeroes the count, x, y and width but leaves the height bytes as
// stored. The second half refuses the write and checks that neither the camera nor the page loses
// the area.
TEST_F(IpcAreaPages, MotionClearAllSendsCountZeroAndKeepsTheHeight) {
    auto& page = OpenMotionArea(MotionBlock(1, {10, 20, 30, 40}));
    Tick(page);
    ASSERT_EQ(page.Areas().Count(), 1);
    const Bytes stored = Camera().Parameter(IPC_PARAM_MOTION);
    Press(page, CSnapshotAreaPage::kClearAllButton);
    const Bytes cleared = Camera().Parameter(IPC_PARAM_MOTION);
    EXPECT_EQ(cleared[2], 0);
    // Bytes 8 to 31 are x, y and width; the height follows at 32 to 39 and is checked on its own
    // below.
    for (std::size_t i = 8; i < 32; ++i) {
        EXPECT_EQ(cleared[i], 0) << i;
    }
    for (std::size_t i = 32; i < 40; ++i) {
        EXPECT_EQ(cleared[i], stored[i]) << i;
    }
    EXPECT_EQ(cleared[300], stored[300]);
    EXPECT_EQ(page.Areas().Count(), 0);  // the fresh load holds none

    // A refused write is reported and the camera's areas come back.
    Camera().SetParameter(IPC_PARAM_MOTION, stored);
    Press(page, CSnapshotAreaPage::kQueryButton);
    ASSERT_EQ(page.Areas().Count(), 1);
    // Refuses one request only, the next write. The read that brings the areas back afterwards is
    // answered normally.
    Camera().RefuseNext(IPC_PARAM_MOTION, devsim::ConfigRequest::Set);
    // The box must be announced before the press, because it is raised while the press is being
    // handled.
    ExpectBox(183);
    Press(page, CSnapshotAreaPage::kClearAllButton);
    EXPECT_EQ(page.Areas().Count(), 1);
    EXPECT_EQ(Camera().Parameter(IPC_PARAM_MOTION), stored);
}

// On the motion page this button writes whether or not something is selected, so the count of
// writes rises by one even though the area stays. The privacy mask page behaves differently when
// new masks are present.
TEST_F(IpcAreaPages, MotionClearSelectedSavesEvenWithNothingSelected) {
    auto& page = OpenMotionArea(MotionBlock(1, {10, 20, 30, 40}));
    Tick(page);
    const int writes = Camera().CountReceived(camproto::CAM_CMD_SET_PARAM, IPC_PARAM_MOTION);
    Press(page, CSnapshotAreaPage::kClearSelectedButton);
    EXPECT_EQ(Camera().CountReceived(camproto::CAM_CMD_SET_PARAM, IPC_PARAM_MOTION), writes + 1);
    // Until the reload has come the page holds editing, and the click below would select nothing.
    AwaitReload(page);
    EXPECT_EQ(page.Areas().Count(), 1);
    // Selected, it goes.
    const PixelRect area = page.Areas().At(0).rect;
    ClickAt(page, area.left + 2, area.top + 2);
    Press(page, CSnapshotAreaPage::kClearSelectedButton);
    EXPECT_EQ(Camera().Parameter(IPC_PARAM_MOTION)[2], 0);
    EXPECT_EQ(page.Areas().Count(), 0);
}

// The same page object is hidden and shown again, so the reference stays good throughout. Hiding
// stops the load timer even if nothing was loaded, and showing starts it afresh.
TEST_F(IpcAreaPages, MotionBackShowsTheMotionPageAndReopeningLoadsAgain) {
    auto& page = OpenMotionArea(MotionBlock(0, {}));
    // Over the motion page's place, 10 px higher.
    CRect area;
    CRect motion;
    page.GetWindowRect(&area);
    MotionPage().GetWindowRect(&motion);
    EXPECT_EQ(area.left, motion.left);
    EXPECT_EQ(area.top, motion.top - 10);
    Press(page, CIPCSetMotionDlg::kBackButton);  // a load still pending
    EXPECT_FALSE(Shown(page));
    EXPECT_TRUE(Shown(MotionPage()));
    EXPECT_FALSE(TimerRuns(page));
    Press(MotionPage(), CIPCMotionDlg::kSetAreaButton);
    EXPECT_TRUE(Shown(page));
    EXPECT_FALSE(Shown(MotionPage()));
    EXPECT_TRUE(TimerRuns(page));
    Tick(page);
    EXPECT_TRUE(page.PictureLoaded());
}

// A read can fail in two places: on a query after a good load, and on the first tick of a showing.
// Both clear the areas and disable the buttons, but only the second leaves a running timer that
// can try again.
TEST_F(IpcAreaPages, MotionFailedReadDisablesEditingUntilALaterLoad) {
    auto& page = OpenMotionArea(MotionBlock(1, {10, 20, 30, 40}));
    Tick(page);
    ASSERT_TRUE(IsEnabled(page, CSnapshotAreaPage::kQueryButton));
    Camera().RefuseNext(IPC_PARAM_MOTION, devsim::ConfigRequest::Get);
    ExpectBox(181);
    Press(page, CSnapshotAreaPage::kQueryButton);
    // The area shown before the failed query is dropped too, so the page doesn't go on showing
    // data it could not confirm.
    EXPECT_EQ(page.Areas().Count(), 0);
    for (int id : {CSnapshotAreaPage::kQueryButton, CSnapshotAreaPage::kSaveButton,
                   CSnapshotAreaPage::kClearAllButton, CSnapshotAreaPage::kClearSelectedButton}) {
        EXPECT_FALSE(IsEnabled(page, id)) << id;
    }
    // The next showing loads again; a failed tick keeps the timer for another try.
    Press(page, CIPCSetMotionDlg::kBackButton);
    Press(MotionPage(), CIPCMotionDlg::kSetAreaButton);
    Camera().RefuseNext(IPC_PARAM_MOTION, devsim::ConfigRequest::Get);
    ExpectBox(181);
    Tick(page);
    // A failed parameter read keeps the timer, unlike a refused snapshot, which stops it.
    EXPECT_TRUE(TimerRuns(page));
    EXPECT_FALSE(IsEnabled(page, CSnapshotAreaPage::kQueryButton));
    Tick(page);
    EXPECT_TRUE(IsEnabled(page, CSnapshotAreaPage::kQueryButton));
    EXPECT_EQ(page.Areas().Count(), 1);
    EXPECT_FALSE(TimerRuns(page));
}

TEST_F(IpcAreaPages, RefusedSnapshotIsReportedOncePerShowing) {
    auto& page = OpenMotionArea(MotionBlock(1, {10, 20, 30, 40}));
    devsim::PictureOptions refuse;
    // Stays in force for every picture request until the options are changed, unlike RefuseNext,
    // which covers one request.
    refuse.refuse = true;
    Camera().SetPictureOptions(refuse);
    ExpectBox(181);
    Tick(page);
    EXPECT_FALSE(page.PictureLoaded());
    // Stopping the timer is what limits the report to one box per showing; otherwise each later
    // tick would raise another.
    EXPECT_FALSE(TimerRuns(page));
    EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{Lang(181)});
    EXPECT_FALSE(SnapshotLeft());
    // No picture: drawing and Clear all do nothing.
    Drag(page, {20, 20, 80, 80});
    EXPECT_EQ(page.Areas().Count(), 0);
}

// ---- privacy masks ----

TEST_F(IpcAreaPages, MasksOffLoadNoneWhateverTheCount) {
    // The block claims three masks and carries two, but masking is off at byte 0, and that alone
    // decides that none is loaded.
    auto& page = OpenMasks(MaskBlock(0, 3, {{1, {10, 10, 20, 20}}, {2, {40, 40, 10, 10}}}));
    EXPECT_EQ(TextOf(*frame_, 1765), Lang(346));
    EXPECT_EQ(TextOf(*frame_, 1766), Lang(577));
    Tick(page);
    ASSERT_TRUE(page.PictureLoaded());
    EXPECT_EQ(page.Areas().Count(), 0);
    EXPECT_FALSE(IsChecked(page, CSnapshotAreaPage::kEnableBox));
    EXPECT_FALSE(page.IsDome());
    // Masking off: a drag draws nothing.
    Drag(page, {20, 20, 80, 80});
    EXPECT_EQ(page.Areas().Count(), 0);
}

// Four masks are the limit: the fifth drag is ignored without a box and without replacing an
// earlier mask. The bands don't overlap, and the masks are saved in the order they were drawn.
TEST_F(IpcAreaPages, FiveDragsMakeFourMasksAndSaveWritesThemAll) {
    auto& page = OpenMasks(MaskBlock(1, 0, {}));
    Tick(page);
    ASSERT_TRUE(IsChecked(page, CSnapshotAreaPage::kEnableBox));
    ChooseColour(page, CSnapshotAreaPage::kGreenButton);
    const std::vector<PixelRect> drags = {
        {10, 10, 40, 40}, {50, 10, 80, 40}, {10, 50, 40, 80}, {50, 50, 80, 80}, {90, 90, 130, 130}};
    for (const PixelRect& band : drags) {
        Drag(page, band);
    }
    ASSERT_EQ(page.Areas().Count(), 4);
    EXPECT_EQ(page.DrawnSinceLoad(), 4);
    const CSize size = page.PictureSize();
    Press(page, CSnapshotAreaPage::kSaveButton);
    const Bytes saved = Camera().Parameter(IPC_PARAM_PRIVACY_MASK);
    EXPECT_EQ(saved[0], 1);
    EXPECT_EQ(saved[1], 4);
    EXPECT_EQ(saved[3], 0x33);
    // Colour and rectangle are looked up at the offsets MaskBlock uses; for the last mask, i = 3,
    // they are 128 and 136.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(le::LoadU32(saved.data() + 8 + 40 * i), static_cast<std::uint32_t>(kAreaGreen));
        ExpectRect(saved, 16 + 40 * i, PixelsToPercent(drags[i], size.cx, size.cy));
    }
    EXPECT_EQ(page.LastSaveWaitMs(), kSaveWaitMs);  // not a dome: one wait
    AwaitReload(page);
    EXPECT_EQ(page.Areas().Count(), 4);  // reloaded
    // The reload turns drawn masks into stored ones, so the count of new masks starts again from
    // zero.
    EXPECT_EQ(page.DrawnSinceLoad(), 0);
}

// Unticking the box switches masking off and blocks further drawing, but the mask already loaded
// stays on the page. The save therefore writes 0 at byte 0 together with the unchanged count and
// colour.
TEST_F(IpcAreaPages, UncheckedMaskingSavesOffWithTheMasksAsTheyAre) {
    auto& page = OpenMasks(MaskBlock(1, 1, {{2, {10, 10, 20, 20}}}));
    Tick(page);
    SetCheck(page, CSnapshotAreaPage::kEnableBox, false);
    Drag(page, {100, 100, 150, 150});
    EXPECT_EQ(page.Areas().Count(), 1);
    Press(page, CSnapshotAreaPage::kSaveButton);
    const Bytes saved = Camera().Parameter(IPC_PARAM_PRIVACY_MASK);
    EXPECT_EQ(saved[0], 0);
    EXPECT_EQ(saved[1], 1);
    EXPECT_EQ(le::LoadU32(saved.data() + 8), 2u);
}

TEST_F(IpcAreaPages, DomeWritesOnlyTheNewMaskAndWaitsForEachMask) {
    const Bytes stored =
        MaskBlock(1, 2, {{1, {10.1, 20.0, 33.3, 12.5}}, {2, {50.05, 60.0, 7.7, 9.9}}});
    // The stored percentages, such as 10.1 and 50.05, are chosen so that a trip through whole
    // pixels would most likely alter them. Equal bytes afterwards show that the old masks were not
    // recomputed.
    auto& page = OpenMasks(stored, 0xA10);
    EXPECT_TRUE(page.IsDome());
    for (int id : {CSnapshotAreaPage::kQueryButton, CSnapshotAreaPage::kClearSelectedButton,
                   CSnapshotAreaPage::kEnableBox}) {
        EXPECT_FALSE(Shown(*page.GetDlgItem(id))) << id;
    }
    Tick(page);
    ASSERT_EQ(page.Areas().Count(), 2);
    // The box is hidden on a dome but still follows the block's masking state.
    EXPECT_TRUE(IsChecked(page, CSnapshotAreaPage::kEnableBox));
    const PixelRect drawn{30, 120, 90, 170};
    Drag(page, drawn);
    ASSERT_EQ(page.Areas().Count(), 3);
    const CSize size = page.PictureSize();
    Press(page, CSnapshotAreaPage::kSaveButton);
    const Bytes saved = Camera().Parameter(IPC_PARAM_PRIVACY_MASK);
    EXPECT_EQ(saved[1], 3);
    // Masks 0 and 1 exactly as stored, not as the page's pixels would make them.
    for (std::size_t i = 8; i < 88; ++i) {
        // Bytes 8 to 87 are the two stored entries of 40 bytes each, so the new mask begins at 8 +
        // 40 * 2 = 88 and its rectangle at 96.
        EXPECT_EQ(saved[i], stored[i]) << i;
    }
    EXPECT_EQ(le::LoadU32(saved.data() + 88), static_cast<std::uint32_t>(kAreaRed));
    ExpectRect(saved, 96, PixelsToPercent(drawn, size.cx, size.cy));
    // A dome waits once for each mask in the block, not just for the new one: three masks at 3 ms
    // make 9 ms.
    EXPECT_EQ(page.LastSaveWaitMs(), 3 * kSaveWaitMs);
}

TEST_F(IpcAreaPages, DomeReloadsOnlyForAnotherColour) {
    auto& page = OpenMasks(MaskBlock(1, 0, {}), 0xA21);
    Tick(page);
    // Taken after the first load, so the differences below come from the colour buttons alone.
    const int loads = PictureRequests();
    ChooseColour(page, CSnapshotAreaPage::kRedButton);  // already current
    EXPECT_EQ(PictureRequests(), loads);
    ChooseColour(page, CSnapshotAreaPage::kBlackButton);
    EXPECT_EQ(PictureRequests(), loads + 1);
    ChooseColour(page, CSnapshotAreaPage::kBlackButton);
    EXPECT_EQ(PictureRequests(), loads + 1);
    // A mask drawn after the change takes the newly chosen colour.
    Drag(page, {20, 20, 60, 60});
    ASSERT_EQ(page.Areas().Count(), 1);
    EXPECT_EQ(page.Areas().At(0).colour, kAreaBlack);
}

// With nothing selected, the button discards the two masks drawn since the load and leaves the
// camera alone. Removing a stored mask needs a write, and this happens only once that mask is
// selected.
TEST_F(IpcAreaPages, MaskClearSelectedDropsNewMasksAndWritesNothing) {
    auto& page = OpenMasks(MaskBlock(1, 1, {{1, {10, 10, 20, 20}}}));
    Tick(page);
    Drag(page, {150, 20, 200, 60});
    Drag(page, {150, 80, 200, 120});
    ASSERT_EQ(page.Areas().Count(), 3);
    const int writes = MaskWrites();
    Press(page, CSnapshotAreaPage::kClearSelectedButton);
    EXPECT_EQ(MaskWrites(), writes);
    ASSERT_EQ(page.Areas().Count(), 1);
    EXPECT_EQ(page.Areas().At(0).colour, kAreaGreen);
    // The stored mask is blended back over the snapshot in its own colour.
    const PixelRect kept = page.Areas().At(0).rect;
    // This pixel lies on the unselected frame, which is drawn solid in the mask's colour, so it
    // can be compared exactly.
    EXPECT_EQ(PictureImage(page).pixelColor(kept.left, kept.top + 3), QColor(128, 255, 0));

    // Selected, the stored one goes and the block is written.
    ClickAt(page, kept.left + 2, kept.top + 2);
    // The one stored mask is selected by now, so it is removed and the written count falls to 0.
    Press(page, CSnapshotAreaPage::kClearSelectedButton);
    EXPECT_EQ(MaskWrites(), writes + 1);
    EXPECT_EQ(Camera().Parameter(IPC_PARAM_PRIVACY_MASK)[1], 0);
}

// Clear all sends a block of zeros with only the masking state at byte 0 kept. Byte 3 and the
// marker in each entry, which a save sends back as read, are wiped as well.
TEST_F(IpcAreaPages, MaskClearAllWritesZerosWithTheMaskingState) {
    auto& page = OpenMasks(MaskBlock(1, 2, {{1, {10, 10, 20, 20}}, {2, {40, 40, 10, 10}}}));
    Tick(page);
    Press(page, CSnapshotAreaPage::kClearAllButton);
    Bytes expected(kParamPrivacyMaskBytes, 0);
    expected[0] = 1;
    EXPECT_EQ(Camera().Parameter(IPC_PARAM_PRIVACY_MASK), expected);
    // Needed before the query below, whose button is disabled while a reload is pending.
    AwaitReload(page);
    EXPECT_EQ(page.Areas().Count(), 0);

    // A refused write is reported and the camera's masks show again.
    const Bytes stored = MaskBlock(1, 1, {{0, {5, 5, 20, 20}}});
    Camera().SetParameter(IPC_PARAM_PRIVACY_MASK, stored);
    Press(page, CSnapshotAreaPage::kQueryButton);
    ASSERT_EQ(page.Areas().Count(), 1);
    Camera().RefuseNext(IPC_PARAM_PRIVACY_MASK, devsim::ConfigRequest::Set);
    ExpectBox(183);
    Press(page, CSnapshotAreaPage::kClearAllButton);
    EXPECT_EQ(page.Areas().Count(), 1);
    EXPECT_EQ(Camera().Parameter(IPC_PARAM_PRIVACY_MASK), stored);
}

// After a refused save the page does not reload, so the drawn mask is still there and still
// counted as new, and the operator can save again. A refused Clear all, by contrast, shows the
// camera's masks.
TEST_F(IpcAreaPages, FailedMaskSaveKeepsTheDrawnMasks) {
    auto& page = OpenMasks(MaskBlock(1, 0, {}));
    Tick(page);
    Drag(page, {20, 20, 60, 60});
    Camera().RefuseNext(IPC_PARAM_PRIVACY_MASK, devsim::ConfigRequest::Set);
    ExpectBox(183);
    Press(page, CSnapshotAreaPage::kSaveButton);
    EXPECT_EQ(page.Areas().Count(), 1);
    EXPECT_EQ(page.DrawnSinceLoad(), 1);
    EXPECT_EQ(Camera().Parameter(IPC_PARAM_PRIVACY_MASK)[1], 0);
}

namespace {

// A write the camera took holds the page's editing for the camera's wait, not the window: the
// handler returns at once, and the reload comes when the wait ends.
struct PauseCase {
    const char* name;
    // Selects the page to open: the privacy mask page when true, the motion area page when false.
    bool masks;
    int button;
    std::uint32_t paramId;
    std::size_t countAt;  // the areas' count in the written block
    // Used twice: as the count byte expected right after the press, and as the number of areas
    // shown once the reload has come.
    std::uint8_t written;
};

class IpcAreaPagesPause : public IpcAreaPages, public ::testing::WithParamInterface<PauseCase> {};

// One area is drawn before the button is pressed, so the saves write a count of 1 and Clear all
// writes 0. The count sits at byte 2 of the motion block and byte 1 of the mask block.
const PauseCase kPauseCases[] = {
    {"motion_save", false, CSnapshotAreaPage::kSaveButton, IPC_PARAM_MOTION, 2, 1},
    {"mask_save", true, CSnapshotAreaPage::kSaveButton, IPC_PARAM_PRIVACY_MASK, 1, 1},
    {"mask_clear_all", true, CSnapshotAreaPage::kClearAllButton, IPC_PARAM_PRIVACY_MASK, 1, 0},
};

}  // namespace

TEST_P(IpcAreaPagesPause, TheWaitAfterAWriteHoldsEditingButNotTheWindow) {
    const PauseCase& c = GetParam();
    // Longer than the test runs: the test ends the wait itself.
    SetSnapshotEditorSettings({3600 * 1000, 600 * 1000});
    // The two pages are different types, so one branch is cast to their common base; the
    // conditional needs a single type to bind the reference to.
    CSnapshotAreaPage& page = c.masks
                                  ? static_cast<CSnapshotAreaPage&>(OpenMasks(MaskBlock(1, 0, {})))
                                  : OpenMotionArea(MotionBlock(0, {}));
    Tick(page);
    ASSERT_TRUE(IsEnabled(page, CSnapshotAreaPage::kSaveButton));
    Drag(page, {20, 20, 80, 80});
    ASSERT_EQ(page.Areas().Count(), 1);
    const int loads = PictureRequests();

    Press(page, c.button);
    EXPECT_EQ(Camera().Parameter(c.paramId)[c.countAt], c.written) << "written at once";
    EXPECT_EQ(PictureRequests(), loads) << "reloaded before the camera's wait ended";
    EXPECT_TRUE(page.ReloadPending());
    // Held meanwhile: the buttons, drawing and the load timer's tick.
    for (int id : {CSnapshotAreaPage::kSaveButton, CSnapshotAreaPage::kClearAllButton,
                   CSnapshotAreaPage::kQueryButton}) {
        EXPECT_FALSE(IsEnabled(page, id)) << id;
    }
    // Compared with itself and not with a fixed number, since the cases differ in what remains on
    // the page during the wait.
    const int areas = page.Areas().Count();
    Drag(page, {100, 100, 150, 150});
    EXPECT_EQ(page.Areas().Count(), areas);
    // The result is ignored because the load timer has normally stopped after the first load.
    // Whether or not a tick gets through, no picture may be requested.
    winui::test::FireTimer(page.m_hWnd, CSnapshotAreaPage::kLoadTimer);
    winui::test::Pump();
    EXPECT_EQ(PictureRequests(), loads);

    // The wait's end reloads what the camera took, and editing comes back.
    ASSERT_TRUE(winui::test::FireTimer(page.m_hWnd, CSnapshotAreaPage::kReloadTimer));
    // With a wait of ten minutes the reload timer can't run out by itself, so firing it by hand
    // marks exactly where the wait ends.
    winui::test::Pump();
    EXPECT_FALSE(page.ReloadPending());
    EXPECT_EQ(PictureRequests(), loads + 1);
    EXPECT_EQ(page.Areas().Count(), static_cast<int>(c.written));
    EXPECT_TRUE(IsEnabled(page, CSnapshotAreaPage::kSaveButton));
    // The reload happens once per write; a timer still running would load the picture again and
    // again.
    EXPECT_FALSE(winui::test::TimerInterval(page.m_hWnd, CSnapshotAreaPage::kReloadTimer));

    // Hidden during the wait, the page drops the reload and shows its controls as they were.
    Press(page, c.button);
    ASSERT_TRUE(page.ReloadPending());
    // Hiding cancels the pending reload together with its timer, so nothing fires for a page that
    // isn't shown, and the hold on the buttons must not outlast it.
    page.ShowWindow(SW_HIDE);
    EXPECT_FALSE(page.ReloadPending());
    EXPECT_FALSE(winui::test::TimerInterval(page.m_hWnd, CSnapshotAreaPage::kReloadTimer));
    page.ShowWindow(SW_SHOW);
    EXPECT_TRUE(IsEnabled(page, CSnapshotAreaPage::kSaveButton));
}

INSTANTIATE_TEST_SUITE_P(Writes, IpcAreaPagesPause, ::testing::ValuesIn(kPauseCases),
                         [](const ::testing::TestParamInfo<PauseCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, hence
                             // names such as motion_save. They follow a '/' in the full test name,
                             // the one SetUp replaces.
                             return std::string(info.param.name);
                         });
