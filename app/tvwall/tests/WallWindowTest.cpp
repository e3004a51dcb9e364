// The wall window against a simulated decoder: what a dropped channel sends, stop, the cell
// menu, and where the window may go.

#include <arpa/inet.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/DeviceManager.h"
#include "core/Utilities.h"
#include "corvane/ByteOrder.h"
#include "corvane/Corvane.h"
#include "corvane/CorvaneDecoder.h"
#include "devsim/DecoderServer.h"
#include "tvwall/TvWallDlg.h"
#include "tvwall/TvWallMessages.h"
#include "winui/testkit/UiTest.h"

namespace {

using namespace winui::test;
using corvane::LoadU32;

// The canvas stand-in: a plain window that logs what the wall window tells it.
class Canvas : public CDialog {
public:
    // A bare popup template, so the wall window gets a real parent and owner without any resource
    // file.
    Canvas() {
        layout.inPixels = true;
        layout.style = WS_POPUP | WS_VISIBLE;
        layout.cx = 900;
        layout.cy = 700;
    }
    bool Open() { return CreateIndirect(&layout) != FALSE; }

    int presses = 0;
    // Stays -1 until a close notice arrives, so a test can tell "not closed" from a window index.
    int closed = -1;

protected:
    // Both are empty so that Enter or Escape cannot end the dialog under a running test.
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnLButtonDown(UINT, CPoint) { ++presses; }
    // wParam carries the index the closing window was given, 5 in this fixture.
    afx_msg LRESULT OnClosed(WPARAM wParam, LPARAM) {
        closed = static_cast<int>(wParam);
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    winui::DialogTemplate layout;
};

BEGIN_MESSAGE_MAP(Canvas, CDialog)
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_TVWALL_CLOSED, &Canvas::OnClosed)
END_MESSAGE_MAP()

class WallWindowTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // mkdtemp rewrites the X characters in place, so the pattern must be a writable array and
        // not a literal.
        char pattern[] = "/tmp/tvwall-test-XXXXXX";
        folder_ = mkdtemp(pattern);
        // The override comes before Load, so the manager works in the temporary folder from its
        // first access on.
        SetProgramFolderOverride(folder_ + "/");
        auto& manager = GetDeviceManager();
        ASSERT_TRUE(manager.Load());
        const std::int32_t region = manager.AddRegion(0, "site");
        ASSERT_NE(region, 0);
        // Both credentials are longer than the 36 bytes checked in the sent record: the user has
        // 40 characters, the password 36 plus a distinct tail.
        const std::string longUser(40, 'u');
        const std::string longPassword = std::string(36, 'p') + "tail";
        recorder_ = manager.AddDevice(region, "gate", "127.0.0.9", 6036, longUser.c_str(),
                                      longPassword.c_str(), 4, 0);
        ASSERT_NE(recorder_, 0);
        // Host texts that need resolving: one the hosts file answers, one that is no address.
        named_ = manager.AddDevice(region, "roof", "localhost", 6036, "admin", "x", 1, 0);
        ASSERT_NE(named_, 0);
        unusable_ = manager.AddDevice(region, "yard", "0.0.0.0", 6036, "admin", "x", 1, 0);
        ASSERT_NE(unusable_, 0);
        // The array is reused for all three devices; the later two calls fill one entry, so only
        // entry 0 is read after them.
        ChannelRecord channels[4]{};
        ASSERT_EQ(manager.GetDeviceChannels(recorder_, channels, 4), 4);
        secondChannel_ = channels[1].key;
        ASSERT_EQ(manager.GetDeviceChannels(named_, channels, 4), 1);
        namedChannel_ = channels[0].key;
        ASSERT_EQ(manager.GetDeviceChannels(unusable_, channels, 4), 1);
        unusableChannel_ = channels[0].key;

        CORVANE::CORVANE_Init();
        decoder_ = std::make_unique<devsim::DecoderServer>();
        // The server must be running before the login below asks for its port.
        ASSERT_TRUE(decoder_->Start());
        CORVANE::_net_login login{};
        handle_ =
            CORVANE::CORVANE_Login_Decoder("admin", "admin", "127.0.0.1", decoder_->Port(), &login);
        ASSERT_GT(handle_, 0);

        ASSERT_TRUE(canvas_.Open());
        // The canvas is opened first because it is the parent that receives the wall window's
        // presses and close notice.
        ASSERT_TRUE(wall_.Create(CTvWallDlg::IDD, &canvas_));
        // Output 2 is what the tests expect in byte 32 of each record they inspect.
        wall_.SetOutput(handle_, 2);
        wall_.SetIndex(5);
        wall_.SetWindowText("channel 3");
        // 240 by 220 lies within the 200 to 400 tracking limits, and the move test derives its
        // edge cases from this size.
        wall_.SetWindowPos(nullptr, 100, 100, 240, 220, SWP_NOZORDER);
        wall_.ShowWindow(SW_SHOW);
        Pump();
    }

    // Undoes SetUp from the outside in: the windows go while the login still exists, and the
    // simulated decoder stops only after the client library is cleaned up.
    void TearDown() override {
        wall_.DestroyWindow();
        canvas_.DestroyWindow();
        CORVANE::CORVANE_Cleanup();
        decoder_->Stop();
        // The reload runs while the override still names the temporary folder; only then is the
        // override dropped and the folder deleted.
        GetDeviceManager().Load();
        SetProgramFolderOverride("");
        // With an error code, remove_all reports a failed deletion instead of throwing out of the
        // teardown.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        UiTest::TearDown();
    }

    // The screen point at the middle of a cell of the current grid.
    CPoint CellCentre(int column, int row) {
        CRect area;
        wall_.Cells().GetClientRect(&area);
        // The grid is square, so the column count also divides the height.
        const int columns = wall_.Cells().Columns();
        // Integer arithmetic: with 2 columns over 236 pixels, column 1 is centred at 118 + 59 =
        // 177.
        CPoint point(area.Width() / columns * column + area.Width() / columns / 2,
                     area.Height() / columns * row + area.Height() / columns / 2);
        // SwitchSource is given screen coordinates, as a drop would supply them.
        wall_.Cells().ClientToScreen(&point);
        return point;
    }

    // Sends the command straight to the cell control, bypassing the menu, so it also works for
    // entries the menu shows greyed. SendMessage returns only after the handler has run.
    void Command(UINT id) { wall_.Cells().SendMessage(WM_COMMAND, id, 0); }

    std::string folder_;
    std::int32_t recorder_ = 0;
    std::int32_t named_ = 0;
    std::int32_t secondChannel_ = 0;
    std::int32_t namedChannel_ = 0;
    std::int32_t unusable_ = 0;
    std::int32_t unusableChannel_ = 0;
    std::unique_ptr<devsim::DecoderServer> decoder_;
    long handle_ = 0;
    Canvas canvas_;
    CTvWallDlg wall_;
};

// Checks one drop from end to end: the bytes the decoder received, the cell's text, and the
// selection that follows.
TEST_F(WallWindowTest, ADroppedChannelSwitchesTheOutputAndNamesTheCell) {
    wall_.SwitchSource(CellCentre(0, 0), "gate 2", secondChannel_);
    auto switches = decoder_->Switches();
    ASSERT_EQ(switches.size(), 1u);
    const std::uint8_t* record = switches[0].record.data();
    // The address is compared byte by byte, in the order it is written in dotted form.
    const std::uint8_t address[4] = {127, 0, 0, 9};
    EXPECT_EQ(std::memcmp(record, address, 4), 0);
    EXPECT_EQ(LoadU32(record + 4), 6036u);
    EXPECT_EQ(LoadU32(record + 8), 2u);  // channel number 1, from 1 on the wire
    EXPECT_EQ(LoadU32(record + 24), 4u);
    EXPECT_EQ(record[32], 2);
    EXPECT_EQ(LoadU32(record + 40), 4u);
    EXPECT_EQ(LoadU32(record + 44), 2u);
    // Credentials are cut to 36 bytes, without a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 48), 36), std::string(36, 'u'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 84), 36), std::string(36, 'p'));
    // These offsets must hold zero. The load at 33 is unaligned and starts just after the output
    // byte, so the mask leaves three of its four bytes to check.
    for (std::size_t at : {12u, 16u, 20u, 28u, 33u, 36u}) {
        EXPECT_EQ(LoadU32(record + at) & (at == 33 ? 0xFFFFFFu : 0xFFFFFFFFu), 0u) << at;
    }

    EXPECT_EQ(wall_.Cells().CellText(0, 0), "gate 2");
    // The selection is not complete when SwitchSource returns; it needs the message loop to run,
    // hence the wait.
    EXPECT_TRUE(PumpUntil([&] { return wall_.IsSelected() != FALSE; }));
    EXPECT_EQ(canvas_.presses, 1);  // the canvas cleared the other windows first
    EXPECT_EQ(wall_.Cells().SelectedCell(), CPoint(0, 0));
    EXPECT_EQ(LoadU32(decoder_->OutputState(2).data() + 12), 2u);
}

TEST_F(WallWindowTest, RefusedOrUnsendableSwitchesShowTheFailure) {
    struct Case {
        const char* name;
        bool refuse;
        bool unusable;  // the host text gives no address
        // How many records reach the decoder: a refused switch is still received, one without an
        // address never leaves the window.
        std::size_t sent;
    };
    const Case cases[] = {
        {"refused", true, false, 1},
        {"no address", false, true, 0},
    };
    // The decoder's list grows over the whole loop, so the expected count is a running total: 1
    // after the first case and still 1 after the second.
    std::size_t total = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A text set beforehand makes the empty cell below proof that the failure cleared it.
        wall_.Cells().SetCellText(0, 0, "before");
        decoder_->SetRefuseSwitch(test.refuse);
        // The answer is queued before the call, since the message box is modal and would otherwise
        // block inside SwitchSource.
        modal.AnswerBox(IDOK, "引流失败");
        wall_.SwitchSource(CellCentre(0, 0), "channel",
                           test.unusable ? unusableChannel_ : secondChannel_);
        total += test.sent;
        EXPECT_EQ(decoder_->Switches().size(), total);
        EXPECT_EQ(wall_.Cells().CellText(0, 0), "");
        // Nothing pending means the box really appeared and used up the queued answer.
        EXPECT_EQ(modal.Pending(), 0u);
    }
}

// The record has room for four address bytes, so "localhost" must be resolved before sending.
TEST_F(WallWindowTest, AHostNameIsSentAsItsAddress) {
    wall_.SwitchSource(CellCentre(0, 0), "roof 1", namedChannel_);
    auto switches = decoder_->Switches();
    ASSERT_EQ(switches.size(), 1u);
    const std::uint8_t loopback[4] = {127, 0, 0, 1};
    EXPECT_EQ(std::memcmp(switches[0].record.data(), loopback, 4), 0);
    EXPECT_EQ(wall_.Cells().CellText(0, 0), "roof 1");
}

TEST_F(WallWindowTest, AKeyNamingNoChannelSendsNothing) {
    // An unknown key must leave this text alone, unlike a failed switch, which empties the cell.
    wall_.Cells().SetCellText(0, 0, "kept");
    // A device id dropped from the tree, and a free entry of the table.
    for (std::int32_t key : {recorder_ + 4000, 4095, -1}) {
        wall_.SwitchSource(CellCentre(0, 0), "x", key);
    }
    EXPECT_TRUE(decoder_->Switches().empty());
    EXPECT_EQ(wall_.Cells().CellText(0, 0), "kept");
    // The bad key is ignored silently: no message box was shown for any of the three.
    EXPECT_TRUE(modal.History().empty());
}

TEST_F(WallWindowTest, StopClearsTheFirstCellOrReportsTheFailure) {
    // Four cells are needed so that cell (1, 1) exists beside the first one.
    Command(CTVWallCtrl::kGrid4);
    wall_.Cells().SetCellText(0, 0, "first");
    wall_.Cells().SetCellText(1, 1, "other");
    wall_.SendMessage(WM_TVWALL_STOP);
    auto switches = decoder_->Switches();
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_TRUE(switches[0].stop);
    for (std::size_t i = 0; i < switches[0].record.size(); ++i) {
        // A stop record is zero throughout except for byte 32, the output number.
        ASSERT_EQ(switches[0].record[i], i == 32 ? 2 : 0) << i;
    }
    EXPECT_EQ(wall_.Cells().CellText(0, 0), "");
    EXPECT_EQ(wall_.Cells().CellText(1, 1), "other");

    // The successful stop erased the text, so it is set again; a refused stop has to keep it,
    // because the picture is still running.
    wall_.Cells().SetCellText(0, 0, "first");
    decoder_->SetRefuseStop(true);
    modal.AnswerBox(IDOK, "停止失败");
    wall_.SendMessage(WM_TVWALL_STOP);
    EXPECT_EQ(wall_.Cells().CellText(0, 0), "first");
    EXPECT_EQ(modal.Pending(), 0u);
}

TEST_F(WallWindowTest, TheCellMenuOffersOneGridStopAndClose) {
    // Set before any grid change: the text of a cell must survive even a one-cell grid that does
    // not show it.
    wall_.Cells().SetCellText(1, 2, "kept");
    for (UINT grid : {CTVWallCtrl::kGrid9, CTVWallCtrl::kGrid16, CTVWallCtrl::kGrid1}) {
        Command(grid);
        // Each grid change puts the selection back on the first cell.
        EXPECT_EQ(wall_.Cells().SelectedCell(), CPoint(0, 0));
        EXPECT_EQ(wall_.Cells().CellText(1, 2), "kept");
    }
    EXPECT_EQ(wall_.Cells().Columns(), 1);

    // The choice is queued before the click because the menu is modal while it is open.
    shell.ChooseMenuCommand(CTVWallCtrl::kClose);
    ClickAt(wall_.Cells().m_hWnd, POINT{20, 20}, Qt::RightButton);
    // 5 is the index from SetUp, passed back through WM_TVWALL_CLOSED.
    ASSERT_TRUE(PumpUntil([&] { return canvas_.closed == 5; }));
    EXPECT_FALSE(wall_.IsWindowVisible());
    const auto menus = shell.Menus();
    ASSERT_EQ(menus.size(), 1u);
    for (const auto& item : menus[0].items) {
        // Only the multi-cell grids are greyed; the single grid, stop and close stay available.
        const bool grey = item.id == CTVWallCtrl::kGrid4 || item.id == CTVWallCtrl::kGrid9 ||
                          item.id == CTVWallCtrl::kGrid16;
        EXPECT_EQ((item.state & MF_GRAYED) != 0, grey) << item.id;
    }
    // Closing only hides: the output keeps decoding and nothing was sent.
    EXPECT_TRUE(decoder_->Switches().empty());
}

TEST_F(WallWindowTest, SizeLimitsAndMovesStayWithinTheCanvas) {
    MINMAXINFO limits{};
    wall_.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 200);
    EXPECT_EQ(limits.ptMinTrackSize.y, 200);
    EXPECT_EQ(limits.ptMaxTrackSize.x, 400);
    EXPECT_EQ(limits.ptMaxTrackSize.y, 400);

    // Read through the cases below, the four values are hmax, hpos, vmax and vpos: x may run from
    // -100 to 1000 - 100 = 900, y from -50 to 800 - 50 = 750.
    wall_.SetExtentSource([] { return TvWallExtent{1000, 100, 800, 50}; });
    CRect current;
    // Sending WM_MOVING does not itself move the window, so this rectangle stays the current one
    // for every case.
    wall_.GetWindowRect(&current);
    struct Case {
        const char* name;
        int x, y;  // proposed top-left in canvas client coordinates
        bool accepted;
    };
    const Case cases[] = {
        {"inside", 300, 200, true},
        {"left edge at -hpos", -100, 0, true},
        {"past the left", -101, 0, false},
        {"past the top", 0, -51, false},
        {"right end at hmax - hpos", 900 - current.Width(), 0, true},
        {"past the right", 901 - current.Width(), 0, false},
        {"past the bottom", 0, 751 - current.Height(), false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CRect proposed(test.x, test.y, test.x + current.Width(), test.y + current.Height());
        // WM_MOVING carries screen coordinates, while the cases are written relative to the
        // canvas.
        canvas_.ClientToScreen(&proposed);
        RECT rect = proposed;
        wall_.SendMessage(WM_MOVING, 0, reinterpret_cast<LPARAM>(&rect));
        // The handler answers by editing the rectangle: an accepted move is left as proposed, a
        // refused one is replaced by the window's present position. At 240 wide, x = 660 ends at
        // 900 and passes, 661 does not.
        EXPECT_EQ(CRect(rect), test.accepted ? proposed : current);
    }
}

}  // namespace
