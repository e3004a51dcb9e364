// The video area of the running program: two simulated recorders of four channels, live in
// the four-window layout; the mouse selects, drags and double-clicks windows, full screen,
// maximise and restore, read back from the pictures each window shows.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "ChannelTint.h"
#include "FakeAudioBackend.h"
#include "ProgramFixture.h"
#include "controls/testing/BoxAnswers.h"
#include "core/ADODB.h"
#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "core/OperationLog.h"
#include "core/SelectedWindow.h"
#include "core/Utilities.h"
#include "mainwnd/ProgramFolder.h"
#include "tessel/Layout.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"
#include "winui/testkit/Paints.h"
#include "winui/testkit/UiTest.h"

namespace program_test {
namespace {

using namespace winui::test;

// Each test hands RunProgram a lambda that drives the main dialog with synthetic mouse input and
// WM_COMMAND messages, then judges the result from dialog state, grabbed pixels and log rows.
// Pictures are recognised by colour: ChannelTint(n) is what channel n shows, so a window's tint
// tells which video it carries. Window places come from the global layout in screen coordinates,
// so they are read again after anything that moves or resizes the video area. Answers for menus
// and message boxes are queued before the click that opens them. Work that finishes later is
// awaited with PumpUntil.
constexpr int kPortStrip = 16;  // the display library's title strip above each picture

// Takes a fresh snapshot on each call. The array is zero-initialised, so an entry that the library
// leaves untouched has width 0, which View reads as a window that is not laid out. 132 is both the
// array's size and the capacity passed on, and the two must stay equal.
std::array<_display_port, 132> Layout() {
    std::array<_display_port, 132> ports{};
    LAYOUT_GetLayoutInfo(ports.data(), 132);
    return ports;
}

// Helpers that queue menu answers use the fixture's scripted shell and are therefore members; the
// others are static and work from their arguments and global state. Points given to the mouse
// helpers are client coordinates of the main dialog, while rectangles read back are screen
// coordinates.
class ProgramVideoAreaTest : public ProgramFixture {
protected:
    // Both recorders are added before a test calls RunProgram. With one audio channel for four
    // video channels, the window menu can be tested with audio offered on one window and greyed on
    // another. "hall" is added first, so it is Recorder(0) and its channels fill the four windows
    // in GoLive.
    void SetUp() override {
        ProgramFixture::SetUp();
        devsim::RecorderOptions options;
        options.channels = 4;
        options.audioChannels = 1;
        hall_ = AddRecorder("hall", options);
        AddRecorder("yard", options);
    }
    // The device id of the first recorder, as used by IsArmed and WM_MAIN_ARM_DEVICE. SDK messages
    // carry a login id instead, which has to be looked up from this one.
    std::int32_t hall_ = 0;

    // Live from the home panel, then every window showing channel n of the first recorder.
    static void GoLive(CDornaUIDlg& dialog) {
        // A failed ASSERT in this helper leaves only the helper, not the test that called it, so
        // later failures in the same test may just follow from the first one reported here.
        ASSERT_TRUE(Click(dialog.HomePanel().m_hWnd, 1616));
        // The channels are double-clicked only after the live tool has become the active one,
        // because switching the page is not finished when the click returns.
        ASSERT_TRUE(PumpUntil([&] { return dialog.ActiveTool() == dialog.Tool(1); }));
        ASSERT_TRUE(DoubleClickChannels(dialog, 4));
        ASSERT_TRUE(PumpUntil(
            [&] {
                // All four windows are tested in one condition, so the 60000 ms are a shared
                // budget, and success means that they showed their own tints in the same turn.
                // Each try grabs the picture again through View.
                for (int window = 0; window < 4; ++window) {
                    if (!View(dialog, window).Shows(ChannelTint(window))) {
                        return false;
                    }
                }
                return true;
            },
            60000));
    }

    // The centre of a window in the main dialog's client coordinates.
    static POINT Centre(CDornaUIDlg& dialog, int window) {
        // The layout is in screen coordinates and the mouse helpers want client ones, hence the
        // conversion after halving. A port with left 230 and width 396 has its centre at screen x
        // 230 + 198 = 428. The index is not checked and must lie below 132.
        const _display_port port = Layout()[static_cast<std::size_t>(window)];
        POINT point{port.left + port.width / 2, port.top + port.height / 2};
        ::ScreenToClient(dialog.m_hWnd, &point);
        return point;
    }

    // What the picture part of a screen rectangle of the video area shows.
    static PortView ViewOfScreen(CDornaUIDlg& dialog, int left, int top, int width, int height) {
        // Screen coordinates are turned into positions in the grabbed picture by taking off the
        // video area's origin. The title strip and 4 pixels at each edge are then left out, so
        // that only video is sampled. A port at the area's origin, 396 wide and 319 high, is
        // sampled from (4, 20) to (392, 315).
        CRect area;
        dialog.VideoArea().GetWindowRect(&area);
        const QImage shown = Grab(dialog.VideoArea().m_hWnd);
        const int x = left - area.left;
        const int y = top - area.top;
        return ViewOfRectangle(shown, x + 4, y + kPortStrip + 4, x + width - 4, y + height - 4);
    }
    static PortView View(CDornaUIDlg& dialog, int window) {
        const _display_port port = Layout()[static_cast<std::size_t>(window)];
        // A port without width would give a rectangle whose right edge lies left of its left edge,
        // so a default view is returned without grabbing anything.
        if (port.width == 0) {
            return {};
        }
        return ViewOfScreen(dialog, port.left, port.top, port.width, port.height);
    }
    // The window and the channel are separate arguments because a drag can put any channel into
    // any window. Pictures arrive some time after the action that changes them, hence up to 20
    // seconds of polling. A timeout returns false, so the caller decides how to report it.
    static bool WindowShows(CDornaUIDlg& dialog, int window, int channel) {
        return PumpUntil([&] { return View(dialog, window).Shows(ChannelTint(channel)); }, 20000);
    }

    // Two moves with the button held lie between press and release: first the midpoint, then the
    // target. From (100, 200) to (300, 400) the pointer passes (200, 300). Equal points are
    // allowed and make a press and release on the spot. The closing Pump lets queued work run
    // before the caller reads any state.
    static void Drag(CDornaUIDlg& dialog, POINT from, POINT to) {
        MouseDown(dialog.m_hWnd, from);
        MouseMove(dialog.m_hWnd, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, Qt::LeftButton);
        MouseMove(dialog.m_hWnd, to, Qt::LeftButton);
        MouseUp(dialog.m_hWnd, to);
        Pump();
    }

    // Gives the rectangle in screen coordinates, for child windows and for the main dialog itself.
    // It is a copy, so a rectangle taken before a move can be compared with one taken after it.
    static CRect ChildRect(CWnd& wnd) {
        CRect rect;
        wnd.GetWindowRect(&rect);
        return rect;
    }

    // The window menu of a window, dismissed: its items.
    std::vector<ShellScript::MenuItemShown> MenuOf(CDornaUIDlg& dialog, int window) {
        // The shell keeps the menus it has shown, so the count tells whether this click opened a
        // new one. Without it, a click that opens nothing would return the items of an earlier
        // menu.
        const std::size_t before = shell.Menus().size();
        // The dismissal has to be queued before the click, because the menu asks for its answer as
        // soon as it opens.
        shell.DismissMenu();
        ClickAt(dialog.m_hWnd, Centre(dialog, window), Qt::RightButton);
        Pump();
        const auto menus = shell.Menus();
        if (menus.size() == before) {
            return {};
        }
        return menus.back().items;
    }
    // Queues the command for the next menu and opens that menu with a right click on the window.
    // It does not check that a menu appeared; callers see that from the command's effect.
    void Choose(CDornaUIDlg& dialog, int window, UINT command) {
        shell.ChooseMenuCommand(command);
        ClickAt(dialog.m_hWnd, Centre(dialog, window), Qt::RightButton);
        Pump();
    }

    // Operation-log rows of a major and minor type, oldest first.
    static std::vector<std::string> LogRows(int major, int minor) {
        CADODB database;
        std::vector<std::string> rows;
        // A log that cannot be opened gives an empty list, the same as a log without matching
        // rows. A test that expects rows then fails on the count.
        if (!database.Open(
                MakeDatabaseConnectionString(GetProgramFolder() + "config/SysLog.mdb"))) {
            return rows;
        }
        auto records = database.OpenRecordset(
            "select * from C_LOG_INFO where Log_Major_Type = ? and Log_Minor_Type = ?",
            {std::to_string(major), std::to_string(minor)});
        if (records == nullptr) {
            return rows;
        }
        // Each record adds one entry, whether or not its text could be read, so the list's size is
        // the number of rows. The text is declared inside the loop so that nothing carries over
        // from the row before.
        for (records->MoveFirst(); !records->IsEOF(); records->MoveNext()) {
            std::string text;
            db::Error error;
            GetFieldText(*records, "Log_Content", &text, &error);
            rows.push_back(text);
        }
        return rows;
    }

    // Arms the first recorder from its item in the tree sheet's menu.
    void ArmFirstRecorder(CDornaUIDlg& dialog, UINT command = 32933) {
        // Goes down to the first child where there is one and otherwise on to the next sibling,
        // until an item belongs to a device; DeviceOfItem gives 0 for the items above. The walk
        // does not climb back up, so it ends with null if a branch runs out before a device is
        // found.
        CTreeCtrl& tree = dialog.TreeSheet()->Tree();
        HTREEITEM item = tree.GetRootItem();
        while (item != nullptr && dialog.TreeSheet()->DeviceOfItem(item) == 0) {
            HTREEITEM child = tree.GetChildItem(item);
            item = child != nullptr ? child : tree.GetNextSiblingItem(item);
        }
        ASSERT_NE(item, nullptr);
        // Online devices have a menu once the tree's poll has seen them.
        CListPage& page = dialog.TreeSheet()->ListPage();
        ASSERT_TRUE(
            PumpUntil([&] { return page.ItemImage(item) == CListPage::kImageOnline; }, 20000));
        // TRUE asks for the rectangle of the label alone, so its centre lies on the text and not
        // on the empty rest of the row. The rectangle is in the tree's client coordinates, which
        // is why the mouse input goes to the tree and not to the dialog.
        CRect rect;
        tree.GetItemRect(item, &rect, TRUE);
        MouseMove(tree.m_hWnd, rect.CenterPoint());
        // Queued before the right click that opens the menu. The helper returns once the input has
        // been handled, and arming may still be under way; the caller waits for IsArmed.
        shell.ChooseMenuCommand(command);
        ClickAt(tree.m_hWnd, rect.CenterPoint(), Qt::RightButton);
        Pump();
    }

    // Makes a std::string of the cell's text, so that tests can compare it with literals and
    // search in it.
    static std::string RowText(CEventListPane& pane, int row, int column) {
        return std::string(pane.List().GetItemText(row, column));
    }

    // Tests need not call it: as a fixture member it exists before SetUp runs and until after
    // TearDown, and so for the whole run of the program.
    audio::FakeAudioBackend audio_;
};

TEST_F(ProgramVideoAreaTest, DraggingAWindowOntoAnotherExchangesTheirVideosAndBindings) {
    RunProgram([&](CDornaUIDlg& dialog) {
        GoLive(dialog);
        // A copy of the map from window number to the channel bound there, taken before the drag.
        // The swap is proved by comparing the later map with this one.
        const auto keys = dialog.TreeSheet()->Bindings();
        ASSERT_GE(keys.size(), 4u);

        Drag(dialog, Centre(dialog, 0), Centre(dialog, 2));
        EXPECT_TRUE(WindowShows(dialog, 0, 2)) << View(dialog, 0).Describe();
        EXPECT_TRUE(WindowShows(dialog, 2, 0)) << View(dialog, 2).Describe();
        EXPECT_TRUE(WindowShows(dialog, 1, 1));
        // The selection ends on the window where the drag was dropped, not on the one where it
        // began.
        EXPECT_EQ(GetSelectedWindow().GetIndex(), 2);
        auto swapped = dialog.TreeSheet()->Bindings();
        EXPECT_EQ(swapped[0], keys.at(2));
        EXPECT_EQ(swapped[2], keys.at(0));

        // A release on the source, or outside every window, changes nothing.
        const POINT outside{100, 300};  // over the tree sheet
        Drag(dialog, Centre(dialog, 1), Centre(dialog, 1));
        // This drag starts on a window and ends where there is none, so it has a source but no
        // target. The press alone must not disturb the bindings either.
        MouseDown(dialog.m_hWnd, Centre(dialog, 3));
        MouseMove(dialog.m_hWnd, outside, Qt::LeftButton);
        MouseUp(dialog.m_hWnd, outside);
        Pump();
        EXPECT_EQ(dialog.TreeSheet()->Bindings(), swapped);
        // Only the first drag counts: windows 0 and 2 stay exchanged, while 1 and 3 keep their own
        // channels. The pictures are checked as well as the bindings, because the two could drift
        // apart.
        for (const auto& [window, channel] :
             std::array<std::pair<int, int>, 4>{{{0, 2}, {1, 1}, {2, 0}, {3, 3}}}) {
            EXPECT_TRUE(WindowShows(dialog, window, channel)) << window;
        }
    });
}

TEST_F(ProgramVideoAreaTest, TheMainWindowIsNotRepaintedByAnIdleLivePageNorByNewPictures) {
    RunProgram([&](CDornaUIDlg& dialog) {
        ASSERT_TRUE(Click(dialog.HomePanel().m_hWnd, 1616));
        ASSERT_TRUE(PumpUntil([&] { return dialog.ActiveTool() == dialog.Tool(1); }));
        Pump();
        {
            // No video: once the page is drawn, turns of the event loop paint nothing (the
            // clock may tick meanwhile).
            WindowPaints main(dialog.m_hWnd);
            // processEvents returns as soon as nothing is pending and spends about 5 ms at most on
            // a turn, so 200 turns take about a second or less. A page that kept invalidating
            // itself would paint far more often than the two times allowed.
            for (int turn = 0; turn < 200; ++turn) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            EXPECT_LE(main.paints, 2);
        }
        ASSERT_TRUE(DoubleClickChannels(dialog, 4));
        // The counter of the idle phase went out of scope with its block, so this one starts from
        // zero on the same window. Counting begins after the channels have been double-clicked.
        WindowPaints main(dialog.m_hWnd);
        WindowPaints area(dialog.VideoArea().m_hWnd);
        // Forty paints of the video area prove that pictures really arrived, without which the
        // bound on the main window would mean nothing. If each picture also repainted the parent,
        // main.paints would be near 40 rather than at most 2.
        ASSERT_TRUE(PumpUntil([&] { return area.paints >= 40; }, 60000));
        EXPECT_LE(main.paints, 2) << "the main window painted under " << area.paints
                                  << " paints of the pictures";
    });
}

TEST_F(ProgramVideoAreaTest, APressInTheTopBandMovesTheWindowAndSelectsTheFirstPort) {
    RunProgram([&](CDornaUIDlg& dialog) {
        GoLive(dialog);
        // Window 3 is selected first so that the later change to window 0 can be seen; starting
        // with 0 selected, the check would pass even if the band selected nothing.
        ClickAt(dialog.m_hWnd, Centre(dialog, 3));
        ASSERT_EQ(GetSelectedWindow().GetIndex(), 3);
        const CRect before = ChildRect(dialog);
        const CRect areaBefore = ChildRect(dialog.VideoArea());

        // y = 10 lies in the band above the video area, which begins 68 pixels down. The pointer
        // goes from (600, 10) to (630, 30), so the window must move by exactly 30 and 20 and keep
        // its width.
        MouseDown(dialog.m_hWnd, POINT{600, 10});
        MouseMove(dialog.m_hWnd, POINT{630, 30}, Qt::LeftButton);
        MouseUp(dialog.m_hWnd, POINT{630, 30});
        Pump();
        const CRect after = ChildRect(dialog);
        EXPECT_EQ(after.left - before.left, 30);
        EXPECT_EQ(after.top - before.top, 20);
        EXPECT_EQ(after.Width(), before.Width());
        EXPECT_EQ(GetSelectedWindow().GetIndex(), 0);
        // The layout follows the video area to its new place on the screen.
        const CRect area = ChildRect(dialog.VideoArea());
        EXPECT_EQ(area.left - areaBefore.left, 30);
        EXPECT_NEAR(Layout()[0].left, area.left, 2);
        EXPECT_NEAR(Layout()[0].top, area.top, 2);
        EXPECT_TRUE(WindowShows(dialog, 3, 3));

        // Maximised, the band does not move the window.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(1008, BN_CLICKED), 0);
        Pump();
        ASSERT_TRUE(dialog.IsZoomed());
        const CRect zoomed = ChildRect(dialog);
        MouseDown(dialog.m_hWnd, POINT{600, 10});
        MouseMove(dialog.m_hWnd, POINT{650, 40}, Qt::LeftButton);
        MouseUp(dialog.m_hWnd, POINT{650, 40});
        Pump();
        // The same gesture with a larger distance, 50 and 30, leaves the rectangle as it was,
        // position and size alike.
        EXPECT_EQ(ChildRect(dialog), zoomed);
    });
}

TEST_F(ProgramVideoAreaTest, ADoubleClickShowsOneWindowAndTheNextReturnsToTheSplit) {
    RunProgram([&](CDornaUIDlg& dialog) {
        GoLive(dialog);
        DoubleClickAt(dialog.m_hWnd, Centre(dialog, 2));
        Pump();
        // ZoomFirstWindow is 0 while a single window fills the area and -1 in the split. It does
        // not name the zoomed channel: here it is 0 although window 2 was double-clicked, so the
        // picture has to tell which video is shown.
        EXPECT_EQ(dialog.ZoomFirstWindow(), 0);
        const CRect area = ChildRect(dialog.VideoArea());
        EXPECT_TRUE(PumpUntil(
            [&] {
                // The whole video area is sampled instead of asking View for window 2, because one
                // picture now covers all of it. The area's rectangle was taken after the double
                // click and stays valid while this polls.
                return ViewOfScreen(dialog, area.left, area.top, area.Width(), area.Height())
                    .Shows(ChannelTint(2));
            },
            20000))
            << ViewOfScreen(dialog, area.left, area.top, area.Width(), area.Height()).Describe();
        EXPECT_EQ(GetSelectedWindow().GetIndex(), 2);

        // Wherever the second double click lands, the four windows come back.
        const POINT corner{area.left + 20 - ChildRect(dialog).left,
                           area.bottom - 20 - ChildRect(dialog).top};
        DoubleClickAt(dialog.m_hWnd, corner);
        Pump();
        EXPECT_EQ(dialog.ZoomFirstWindow(), -1);
        // Every window must show its own channel again, so neither the zoom nor a second double
        // click at another place may exchange any videos.
        for (int window = 0; window < 4; ++window) {
            EXPECT_TRUE(WindowShows(dialog, window, window)) << window;
        }
    });
}

TEST_F(ProgramVideoAreaTest, FullScreenCoversTheScreenIgnoresClicksAndEndsOnARightClick) {
    RunProgram([&](CDornaUIDlg& dialog) {
        GoLive(dialog);
        // Selects window 1, so that the clicks on window 3 during full screen would show up as a
        // changed selection.
        ClickAt(dialog.m_hWnd, Centre(dialog, 1));
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(ID_FULL_SCREEN, 0), 0);
        Pump();
        ASSERT_TRUE(dialog.FullScreen());
        const int width = ::GetSystemMetrics(SM_CXSCREEN);
        const int height = ::GetSystemMetrics(SM_CYSCREEN);
        // The dialog and the video area both cover the screen from its origin, so client, screen
        // and area coordinates coincide here. The controls that would lie on top must be hidden,
        // which the next checks confirm.
        EXPECT_EQ(ChildRect(dialog.VideoArea()), CRect(0, 0, width, height));
        EXPECT_EQ(ChildRect(dialog), CRect(0, 0, width, height));
        EXPECT_FALSE(dialog.TreeSheet()->IsWindowVisible());
        EXPECT_FALSE(dialog.LiveToolbar().IsWindowVisible());
        EXPECT_FALSE(dialog.ClockPanel().IsWindowVisible());
        EXPECT_FALSE(dialog.GetDlgItem(1017)->IsWindowVisible());
        // Two windows side by side share the screen's width; the 4 pixels allow for borders. On a
        // screen 1920 wide, each is about 960.
        EXPECT_NEAR(Layout()[0].width, width / 2, 4);
        for (int window = 0; window < 4; ++window) {
            EXPECT_TRUE(WindowShows(dialog, window, window)) << window;
        }

        // A left click selects nothing; a right click ends full screen.
        ClickAt(dialog.m_hWnd, Centre(dialog, 3));
        EXPECT_EQ(GetSelectedWindow().GetIndex(), 1);
        // No menu answer is queued for this right click: in full screen it ends the mode instead
        // of opening the window menu, and it leaves the selection alone.
        ClickAt(dialog.m_hWnd, Centre(dialog, 3), Qt::RightButton);
        ASSERT_TRUE(PumpUntil([&] { return !dialog.FullScreen(); }));
        EXPECT_EQ(GetSelectedWindow().GetIndex(), 1);
        const CRect window = ChildRect(dialog);
        EXPECT_EQ(window.Size(), CSize(1024, 768));
        // The area returns to its normal place, 230 right of and 68 below the window's corner. Its
        // size follows from the window's: 1024 - 232 = 792 wide and 768 - 130 = 638 high, the same
        // rule as in the maximise test.
        EXPECT_EQ(ChildRect(dialog.VideoArea()),
                  CRect(window.left + 230, window.top + 68, window.left + 230 + 792,
                        window.top + 68 + 638));
        EXPECT_TRUE(dialog.TreeSheet()->IsWindowVisible());
        EXPECT_TRUE(dialog.LiveToolbar().IsWindowVisible());
        EXPECT_TRUE(dialog.GetDlgItem(1017)->IsWindowVisible());
        EXPECT_NEAR(Layout()[0].left, window.left + 230, 2);

        // A double click ends it too.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(ID_FULL_SCREEN, 0), 0);
        Pump();
        ASSERT_TRUE(dialog.FullScreen());
        DoubleClickAt(dialog.m_hWnd, Centre(dialog, 2));
        ASSERT_TRUE(PumpUntil([&] { return !dialog.FullScreen(); }));
        // The double click is used up by leaving full screen. It must not also zoom window 2, so
        // the split is still shown.
        EXPECT_EQ(dialog.ZoomFirstWindow(), -1);
    });
}

TEST_F(ProgramVideoAreaTest, MaximiseAndRestoreLayEveryChildWindowOut) {
    RunProgram([&](CDornaUIDlg& dialog) {
        GoLive(dialog);
        // One row for each child window. x and y are compared with the child's offset from the
        // window's left top corner. A width of -1 means that only the position is checked, not the
        // width or the height.
        struct Expected {
            const char* name;
            CWnd* wnd;
            int x, y, width, height;  // relative to the window's L, T (or R, B when negative)
        };
        // Command 1008 toggles, so the first pass maximises and the second restores. The order
        // matters because the program starts restored.
        for (const bool maximised : {true, false}) {
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(1008, BN_CLICKED), 0);
            Pump();
            ASSERT_EQ(dialog.IsZoomed() != FALSE, maximised);
            const CRect w = ChildRect(dialog);
            const int W = w.Width();
            const int H = w.Height();
            EXPECT_EQ(CSize(W, H), maximised ? CSize(::GetSystemMetrics(SM_CXSCREEN),
                                                     ::GetSystemMetrics(SM_CYSCREEN))
                                             : CSize(1024, 768));
            // The division drops the remainder: at 1024 wide, (1024 - 200) / 160 = 824 / 160 gives
            // 5 tabs.
            EXPECT_EQ(dialog.MaxTabs(), (W - 200) / 160);
            // The event and volume buttons follow the alarm button without a gap. Its width is
            // measured rather than written down, and the next two offsets are 8 plus one and two
            // of these widths.
            const int alarmWidth = ChildRect(*dialog.GetDlgItem(1007)).Width();
            // Built anew in each pass because the offsets depend on the current size. At 768 high
            // the tree sheet is 356 high and ends at 68 + 356 = 424, exactly where the PTZ sheet
            // begins at 768 - 344. A change to one of these rows usually needs the matching change
            // in its neighbour.
            const Expected table[] = {
                {"video area", &dialog.VideoArea(), 230, 68, W - 232, H - 130},
                {"tree sheet", dialog.TreeSheet(), 0, 68, 228, H - 412},
                {"live toolbar", &dialog.LiveToolbar(), 230, H - 60, W - 230, 36},
                {"clock", &dialog.ClockPanel(), W - 150, 26, 150, 40},
                {"close", dialog.GetDlgItem(1017), W - 32, 0, -1, -1},
                {"restore", dialog.GetDlgItem(1008), W - 60, 0, -1, -1},
                {"minimise", dialog.GetDlgItem(1018), W - 88, 0, -1, -1},
                {"alarm", dialog.GetDlgItem(1007), 8, H - 24, -1, -1},
                {"event", dialog.GetDlgItem(1013), 8 + alarmWidth, H - 24, -1, -1},
                {"volume", dialog.GetDlgItem(1009), 8 + 2 * alarmWidth, H - 24, -1, -1},
                {"strip", dialog.GetDlgItem(1010), W - 32, H - 24, -1, -1},
                {"large", dialog.GetDlgItem(1012), W - 68, H - 24, -1, -1},
                {"ptz sheet", dialog.PtzSheet(), 0, H - 344, -1, -1},
            };
            for (const Expected& e : table) {
                const CRect r = ChildRect(*e.wnd);
                EXPECT_EQ(r.left - w.left, e.x) << e.name << " maximised " << maximised;
                EXPECT_EQ(r.top - w.top, e.y) << e.name << " maximised " << maximised;
                if (e.width >= 0) {
                    EXPECT_EQ(r.Width(), e.width) << e.name << " maximised " << maximised;
                    EXPECT_EQ(r.Height(), e.height) << e.name << " maximised " << maximised;
                }
            }
            const CRect area = ChildRect(dialog.VideoArea());
            EXPECT_NEAR(Layout()[0].left, area.left, 2);
            EXPECT_NEAR(Layout()[0].width, area.Width() / 2, 4);
            EXPECT_EQ(GetSelectedWindow().GetIndex(), 0);
            for (int window = 0; window < 4; ++window) {
                EXPECT_TRUE(WindowShows(dialog, window, window))
                    << window << " maximised " << maximised;
            }
        }
    });
}

TEST_F(ProgramVideoAreaTest, TheWindowMenuShowsTheWindowsStateAndItsCommandsActOnIt) {
    RunProgram([&](CDornaUIDlg& dialog) {
        GoLive(dialog);
        // The rows of opening the four windows from the tree come first.
        const std::size_t opened = LogRows(LOG_MAJOR_OPERATION, LOG_OP_LIVE).size();
        struct Item {
            UINT id;
            const char* text;
            bool grey;
        };
        // Window 0's channel has audio; window 1's has none. Both show a sub stream.
        auto check = [&](int window, const std::vector<Item>& expected, int radio) {
            const auto items = MenuOf(dialog, window);
            std::vector<Item> shown;
            int checked = -1;
            for (std::size_t i = 0; i < items.size(); ++i) {
                // Entries with id 0 are separators and are left out of the comparison, but they
                // still count in i. The checked position is therefore the raw menu position: Sub
                // Stream is the fourth command yet stands at 4, because a separator comes before
                // the stream items.
                if (items[i].id == 0) {
                    continue;
                }
                // The text stays empty in this copy because the next line compares it at once;
                // only the id and the grey state are compared in the second loop.
                shown.push_back({items[i].id, "", (items[i].state & MF_GRAYED) != 0});
                EXPECT_EQ(items[i].text, expected[shown.size() - 1].text) << window;
                if ((items[i].state & MF_CHECKED) != 0) {
                    checked = static_cast<int>(i);
                }
            }
            ASSERT_EQ(shown.size(), expected.size()) << window;
            for (std::size_t i = 0; i < shown.size(); ++i) {
                EXPECT_EQ(shown[i].id, expected[i].id) << window;
                EXPECT_EQ(shown[i].grey, expected[i].grey) << window << " " << expected[i].text;
            }
            EXPECT_EQ(checked, radio) << window;
        };
        const std::vector<Item> plain = {{ID_WINDOW_CLOSE, "Close Preview", false},
                                         {ID_WINDOW_CLOSE_ALL, "Close All Preview", false},
                                         {ID_STREAM_MAIN, "Master Stream", false},
                                         {ID_STREAM_SUB, "Sub Stream", false},
                                         {ID_AUDIO_OPEN, "Open Audio", false},
                                         {ID_RECORD_TOGGLE, "Start Record", false},
                                         {ID_WINDOW_FULL_SCREEN, "Full Screen", false}};
        check(0, plain, 4);
        // Differs from the first list in one entry only: index 4 is the audio command, which is
        // greyed for a channel without audio.
        auto noAudio = plain;
        noAudio[4].grey = true;
        check(1, noAudio, 4);
        // The stream mark belongs to the window menu: no title menu shows a mark after it,
        // the Tools menu's fifth row included.
        for (UINT button : {1629u, 1630u, 1631u, 1632u}) {
            shell.DismissMenu();
            const std::size_t before = shell.Menus().size();
            Command(dialog, button);
            const auto menus = shell.Menus();
            // Exactly one new menu must have opened for the button; otherwise the marks checked
            // below would be those of an older menu.
            ASSERT_EQ(menus.size(), before + 1) << button;
            for (const auto& item : menus.back().items) {
                EXPECT_EQ(item.state & MF_CHECKED, 0u) << button << " " << item.text;
            }
        }

        // Live audio on window 0: the mark, the menu's text, and the drag it follows.
        Choose(dialog, 0, ID_AUDIO_OPEN);
        EXPECT_EQ(dialog.LiveAudioWindow(), 0);
        EXPECT_EQ(dialog.WindowMarks(0), WINDOW_MARK_AUDIO);
        auto closeAudio = plain;
        closeAudio[4].text = "Close Audio";
        check(0, closeAudio, 4);
        Drag(dialog, Centre(dialog, 0), Centre(dialog, 3));
        EXPECT_EQ(dialog.LiveAudioWindow(), 3);
        EXPECT_EQ(dialog.WindowMarks(3), WINDOW_MARK_AUDIO);
        EXPECT_EQ(dialog.WindowMarks(0), 0u);
        EXPECT_TRUE(WindowShows(dialog, 3, 0));
        EXPECT_TRUE(WindowShows(dialog, 0, 3));
        // Opening the audio wrote one row under this type, and the drag that followed wrote none.
        EXPECT_EQ(LogRows(LOG_MAJOR_OPERATION, LOG_OP_LIVE).size(), opened + 1);

        // The main stream reopens window 1's channel; the next menu marks it.
        Choose(dialog, 1, ID_STREAM_MAIN);
        EXPECT_TRUE(WindowShows(dialog, 1, 1));
        // The radio mark has moved from position 4 to position 3, so the menu reports the stream
        // now in use and not the one the window was opened with.
        check(1, noAudio, 3);
        // Master Stream again sends nothing and logs nothing.
        Choose(dialog, 1, ID_STREAM_MAIN);
        EXPECT_EQ(LogRows(LOG_MAJOR_OPERATION, LOG_OP_LIVE).size(), opened + 2);

        // Close window 2; its video moves in from 1 by a drag, and back by dragging the empty one.
        Choose(dialog, 2, ID_WINDOW_CLOSE);
        EXPECT_TRUE(PumpUntil([&] { return View(dialog, 2).Empty(); }, 20000))
            << View(dialog, 2).Describe();
        // Closing removes the window's entry from the map altogether instead of leaving an empty
        // one.
        EXPECT_EQ(dialog.TreeSheet()->Bindings().count(2), 0u);
        // An empty window has no menu.
        const std::size_t menus = shell.Menus().size();
        ClickAt(dialog.m_hWnd, Centre(dialog, 2), Qt::RightButton);
        Pump();
        EXPECT_EQ(shell.Menus().size(), menus);
        // Dropping on an empty window moves the video, since the exchange leaves the source with
        // nothing. The drag back begins on the window that is now empty, and still brings the
        // video over from the target.
        Drag(dialog, Centre(dialog, 1), Centre(dialog, 2));
        EXPECT_TRUE(WindowShows(dialog, 2, 1));
        EXPECT_TRUE(PumpUntil([&] { return View(dialog, 1).Empty(); }, 20000));
        Drag(dialog, Centre(dialog, 1), Centre(dialog, 2));
        EXPECT_TRUE(WindowShows(dialog, 1, 1));
        EXPECT_TRUE(PumpUntil([&] { return View(dialog, 2).Empty(); }, 20000));
        const auto closeRows = LogRows(LOG_MAJOR_OPERATION, LOG_OP_LIVE);
        // The baseline plus three: audio opened, main stream chosen, window closed. The drags in
        // between add nothing.
        ASSERT_EQ(closeRows.size(), opened + 3);
        EXPECT_NE(closeRows.back().find("Close Preview"), std::string::npos) << closeRows.back();
        // rfind with start position 0 can match only at the very beginning, so this tests that the
        // row starts with the device and channel.
        EXPECT_EQ(closeRows.back().rfind("Device[hall] Channel[", 0), 0u) << closeRows.back();

        // Close All: every window empty, no audio window, one row.
        Choose(dialog, 0, ID_WINDOW_CLOSE_ALL);
        // The audio had followed its video to window 3, so closing everything has to end the audio
        // and clear that window's mark as well as the bindings.
        EXPECT_TRUE(dialog.TreeSheet()->Bindings().empty());
        EXPECT_EQ(dialog.LiveAudioWindow(), -1);
        EXPECT_EQ(dialog.WindowMarks(3), 0u);
        for (int window = 0; window < 4; ++window) {
            EXPECT_TRUE(PumpUntil([&] { return View(dialog, window).Empty(); }, 20000)) << window;
        }
        EXPECT_EQ(LogRows(LOG_MAJOR_OPERATION, LOG_OP_LIVE).back(), "Close All Preview");
    });
}

TEST_F(ProgramVideoAreaTest, LocalRecordingNeedsFreeSpaceAndCloseAllAsksWhileItRecords) {
    RunProgram([&](CDornaUIDlg& dialog) {
        GoLive(dialog);
        // Sets what the program believes to be free on the disk. 499 MiB is refused and 500 MiB
        // below is accepted, so the pair fixes the limit exactly, with 500 itself still enough.
        // The 64-bit type is applied first, so the product is computed in 64 bits.
        CDornaUIDlg::SetFreeSpaceProbe(
            [](const std::string&) { return std::uint64_t{499} * 1024 * 1024; });
        controls::test::AnswerWarning(modal, IDOK, "Disk space is insufficient");
        Choose(dialog, 1, ID_RECORD_TOGGLE);
        // No pending answer means that the warning was really shown and took it. Without this
        // check a refusal without any message would pass.
        EXPECT_EQ(modal.Pending(), 0u);
        EXPECT_FALSE(dialog.IsRecording());

        CDornaUIDlg::SetFreeSpaceProbe(
            [](const std::string&) { return std::uint64_t{500} * 1024 * 1024; });
        Choose(dialog, 1, ID_RECORD_TOGGLE);
        EXPECT_TRUE(PumpUntil([&] { return dialog.IsRecording(); }));
        const auto items = MenuOf(dialog, 1);
        // Seven commands and three separators, which is why the record item stands at index 7 and
        // not at 5.
        ASSERT_EQ(items.size(), 10u);
        EXPECT_EQ(items[7].text, "Stop Record");
        EXPECT_NE(items[0].state & MF_GRAYED, 0u);  // no close while it records
        // One row in all: the attempt refused for lack of space was not logged.
        EXPECT_EQ(LogRows(LOG_MAJOR_OPERATION, LOG_OP_LOCAL_RECORD).size(), 1u);

        // Close All from a window that does not record asks; Cancel keeps every window.
        const std::size_t bound = dialog.TreeSheet()->Bindings().size();
        controls::test::AnswerMessageBox(modal, IDCANCEL, "to stop recording?");
        Choose(dialog, 0, ID_WINDOW_CLOSE_ALL);
        EXPECT_EQ(modal.Pending(), 0u);
        EXPECT_EQ(dialog.TreeSheet()->Bindings().size(), bound);
        EXPECT_TRUE(dialog.IsRecording());

        // The same command stops the recording once it runs. It is stopped here so that the
        // program does not end while still recording.
        Choose(dialog, 1, ID_RECORD_TOGGLE);
        EXPECT_TRUE(PumpUntil([&] { return !dialog.IsRecording(); }));
        // The probe is set through a static function and does not belong to this dialog, so it is
        // cleared for the tests that run later in the same process.
        CDornaUIDlg::SetFreeSpaceProbe({});
    });
}

TEST_F(ProgramVideoAreaTest, AnArmedRecordersAlarmsMarkItsWindowsAndFillTheListsAndTheLog) {
    RunProgram([&](CDornaUIDlg& dialog) {
        GoLive(dialog);
        ArmFirstRecorder(dialog);
        const std::int32_t hall = hall_;
        ASSERT_TRUE(PumpUntil([&] { return dialog.IsArmed(hall); })) << hall;
        // Audio on window 0 first: disarming keeps it.
        Choose(dialog, 0, ID_AUDIO_OPEN);

        Recorder(0).SetAlarms({devsim::AlarmEntry{0, 0, 1}});
        ASSERT_TRUE(PumpUntil(
            [&] { return (dialog.WindowMarks(1) & WINDOW_MARK_MOTION_ALARM) != 0; }, 10000));
        // Equality, not a bit test: the alarm concerns channel 1 only, and window 0 must carry
        // nothing but its audio mark.
        EXPECT_EQ(dialog.WindowMarks(0), WINDOW_MARK_AUDIO);
        CSystemLogDlg& alarms = dialog.AlarmList();
        ASSERT_EQ(alarms.List().GetItemCount(), 1);
        EXPECT_EQ(RowText(alarms, 0, 1), "Motion");
        EXPECT_EQ(RowText(alarms, 0, 2), "hall");
        EXPECT_NE(RowText(alarms, 0, 5).find(": Motion"), std::string::npos);
        EXPECT_EQ(LogRows(LOG_MAJOR_ALARM, LOG_ALARM_MOTION).size(), 1u);

        // The motion icon stands at (left + 5, top) of the window's strip.
        const _display_port port = Layout()[1];
        CRect area;
        dialog.VideoArea().GetWindowRect(&area);
        const int x = port.left - area.left;
        const int y = port.top - area.top;
        EXPECT_TRUE(PumpUntil(
            [&] {
                const QImage shown = Grab(dialog.VideoArea().m_hWnd);
                // The sample at x + 2 lies left of the icon, which begins at x + 5, so it gives
                // the strip's plain colour. Any pixel in the 16 by 16 square that differs from it
                // proves that an icon is drawn. The strip's colour is also checked, so that video
                // drawn over the strip cannot pass for an icon.
                const QColor strip = shown.pixelColor(x + 2, y + 8);
                bool icon = false;
                for (int dx = 0; dx < 16 && !icon; ++dx) {
                    for (int dy = 0; dy < 16 && !icon; ++dy) {
                        icon = shown.pixelColor(x + 5 + dx, y + dy) != strip;
                    }
                }
                return strip == QColor(31, 32, 34) && icon;
            },
            5000));

        Recorder(0).SetAlarms({});
        ASSERT_TRUE(PumpUntil(
            [&] { return (dialog.WindowMarks(1) & WINDOW_MARK_MOTION_ALARM) == 0; }, 10000));
        // The end of an alarm adds a row of its own, and new rows go on top, so row 0 now tells of
        // the stop.
        ASSERT_EQ(alarms.List().GetItemCount(), 2);
        EXPECT_NE(RowText(alarms, 0, 5).find("Stop motion"), std::string::npos);

        Recorder(0).SetRecordStatus(
            {devsim::RecordStatusEntry{4, 2}, devsim::RecordStatusEntry{9, 3}});
        ASSERT_TRUE(PumpUntil(
            [&] { return (dialog.WindowMarks(2) & WINDOW_MARK_MOTION_RECORD) != 0; }, 10000));
        EXPECT_EQ(dialog.WindowMarks(3), 0u);  // an unknown record kind marks nothing
        // Two states were reported but only one row came: the unknown kind adds neither a mark nor
        // an event.
        ASSERT_EQ(dialog.EventList().List().GetItemCount(), 1);
        EXPECT_EQ(RowText(dialog.EventList(), 0, 1), "Motion Record");

        // Under a real display the screen with its marks can be kept for people to look at.
        if (const char* screenshot = std::getenv("TAMOK_TEST_SCREENSHOT")) {
            Recorder(0).SetAlarms({devsim::AlarmEntry{0, 0, 1}, devsim::AlarmEntry{0, 0, 3}});
            PumpUntil([&] { return dialog.WindowMarks(3) != 0; }, 10000);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(1010, BN_CLICKED), 0);
            PumpFor(800);
            EXPECT_TRUE(SaveScreenshot(screenshot));
            Recorder(0).SetAlarms({});
            // The extra alarm is taken back before going on, so the checks below find the same
            // state whether or not a picture was saved.
            PumpUntil([&] { return (dialog.WindowMarks(3) & 1) == 0; }, 10000);
        }

        // The last argument 1 disarms. SendMessage returns after the handler has run, so no
        // polling is needed. The recorder still reports its record state, yet the mark on window 2
        // must go, because marks from a disarmed device would never be updated.
        dialog.SendMessage(WM_MAIN_ARM_DEVICE, static_cast<WPARAM>(hall), 1);
        EXPECT_FALSE(dialog.IsArmed(hall));
        EXPECT_EQ(dialog.WindowMarks(2), 0u);
        EXPECT_EQ(dialog.WindowMarks(0), WINDOW_MARK_AUDIO);
    });
}

// Alarm messages as the SDK hands them over, for a recorder (SDK device type 0): codes the
// marks know set their bits; others mark nothing and write no row.
TEST_F(ProgramVideoAreaTest, AlarmCodesBeyondTheKnownOnesMarkNothing) {
    RunProgram([&](CDornaUIDlg& dialog) {
        GoLive(dialog);
        // Messages name a login, not a device, so the id kept by the fixture has to be translated.
        // A value of 0 or less would mean that the recorder is not logged in.
        const std::int32_t login = GetDeviceManager().GetLoginId(hall_);
        ASSERT_GT(login, 0);
        // Handed over as raw bytes, so the order and width of the fields matter: four 32-bit
        // values, 16 bytes in all, the length passed for the single entries further down.
        struct Entry {
            std::uint32_t code;
            std::int32_t input;
            std::int32_t channel;
            std::uint32_t unused;
        };
        struct Case {
            std::vector<Entry> entries;
            std::uint32_t marks1;  // window 1 shows channel 1
            int rows;              // alarm rows in all after the case
        };
        // The cases build on each other, and each message replaces the whole alarm state. Rows run
        // 0, 1, 4, 6. The first motion adds one. The third message ends it, adding one, and starts
        // the sensor on windows 0 and 1, adding two: 1 + 1 + 2 = 4. The empty message ends both
        // sensor alarms, adding two more.
        const Case cases[] = {
            {{{5, 0, 1, 0}, {7, 0, 1, 0}}, 0, 0},
            {{{0, 0, 1, 0}, {3, 0, 1, 0}}, WINDOW_MARK_MOTION_ALARM, 1},
            // A sensor concerns the window of its input and the window of its channel.
            {{{1, 1, 0, 0}}, WINDOW_MARK_SENSOR_ALARM, 4},
            {{}, 0, 6},
        };
        for (const Case& c : cases) {
            // A copy, because the callback takes a pointer to writable bytes while the cases are
            // const. The last case passes a length of 0, which stands for no alarms left.
            std::vector<Entry> entries = c.entries;
            CDornaUIDlg::OnRecorderMessage(0, login, reinterpret_cast<char*>(entries.data()),
                                           static_cast<unsigned>(entries.size() * sizeof(Entry)),
                                           &dialog);
            // A fixed wait, since some cases expect that nothing changes and there is no condition
            // to wait for. Polling would succeed at once and could miss a late mark.
            PumpFor(100);
            EXPECT_EQ(dialog.WindowMarks(1), c.marks1) << c.rows;
            EXPECT_EQ(dialog.AlarmList().List().GetItemCount(), c.rows) << c.rows;
        }
        // Another command, or a login of no device, changes nothing.
        Entry motion{0, 0, 1, 0};
        // One message has the right login but another command, the other the right command but a
        // login 1000 higher. Both carry a motion entry that would have marked window 1 and added a
        // row.
        CDornaUIDlg::OnRecorderMessage(2, login, reinterpret_cast<char*>(&motion), 16, &dialog);
        CDornaUIDlg::OnRecorderMessage(0, login + 1000, reinterpret_cast<char*>(&motion), 16,
                                       &dialog);
        PumpFor(100);
        EXPECT_EQ(dialog.WindowMarks(1), 0u);
        EXPECT_EQ(dialog.AlarmList().List().GetItemCount(), 6);
    });
}

TEST_F(ProgramVideoAreaTest, ThePanelButtonsOpenCloseAndSwitchTheLists) {
    RunProgram([&](CDornaUIDlg& dialog) {
        GoLive(dialog);
        auto press = [&](UINT id) {
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
            Pump();
        };
        struct Step {
            UINT button;
            bool alarmsShown;
            bool eventsShown;
            int mode;
        };
        // The steps run in order, each from the state the one before left. Pressing the button of
        // the current size closes the panel, and pressing the other size switches without closing.
        // The mode keeps its value while closed, and the last chosen list comes back: the final
        // strip opens with alarms because 1007 was pressed before.
        const Step steps[] = {
            {1013, false, true, 1},   // closed, event list: the strip with the event list
            {1010, false, false, 1},  // the strip again closes it
            {1012, false, true, 2},   // large, still the event list
            {1007, true, false, 2},   // the alarm list in the large panel
            {1012, false, false, 2},  // large again closes
            {1010, true, false, 1},
        };
        // The list sits at the origin of its scroll-bar frame, which keeps its place below the
        // filters and takes the pane's size less 24 pixels of height: no band of the video
        // beneath shows between the filters and the list, and no old header row.
        std::map<HWND, int> frameTops;  // the first layout's, in the pane
        auto expectListPlaced = [&frameTops](CEventListPane& pane, UINT button) {
            CMyLsitCtrl& list = pane.List();
            CWnd* frame = list.GetParent();
            // The parent is asserted before use, and it must not be the pane itself: the
            // measurements below are those of the scroll-bar frame between the two.
            ASSERT_NE(frame, nullptr);
            ASSERT_NE(frame->m_hWnd, pane.m_hWnd) << "the list is wrapped in its scroll bars";
            CRect listRect, frameRect, paneRect;
            list.GetWindowRect(&listRect);
            frame->GetWindowRect(&frameRect);
            pane.GetWindowRect(&paneRect);
            EXPECT_EQ(listRect.TopLeft(), frameRect.TopLeft()) << button;
            EXPECT_EQ(frameRect.left, paneRect.left) << button;
            // emplace inserts only if the pane has no entry yet and otherwise returns the old one.
            // The first layout thus sets the reference, and every later one, in either size, is
            // compared with it. Each pane has its own entry.
            const int top =
                frameTops.emplace(pane.m_hWnd, frameRect.top - paneRect.top).first->second;
            EXPECT_EQ(frameRect.top - paneRect.top, top) << button;
            EXPECT_EQ(frameRect.Width(), paneRect.Width()) << button;
            EXPECT_EQ(frameRect.Height(), paneRect.Height() - 24) << button;
        };
        for (const Step& step : steps) {
            press(step.button);
            EXPECT_EQ(dialog.AlarmList().IsWindowVisible() != FALSE, step.alarmsShown)
                << step.button;
            EXPECT_EQ(dialog.EventList().IsWindowVisible() != FALSE, step.eventsShown)
                << step.button;
            EXPECT_EQ(dialog.AlarmPaneMode(), step.mode) << step.button;
            // Both panes are checked after each step, the hidden one too, so that a list is
            // already in place when its pane is shown.
            expectListPlaced(dialog.AlarmList(), step.button);
            expectListPlaced(dialog.EventList(), step.button);
        }
        CRect window;
        dialog.GetWindowRect(&window);
        CRect pane;
        dialog.AlarmList().GetWindowRect(&pane);
        // The last step left the strip open: 173 - 24 = 149 pixels high, ending above the bottom
        // row of buttons. In the large mode below, the pane begins 68 pixels from the top instead,
        // which at 768 high makes 676.
        EXPECT_EQ(pane, CRect(window.left, window.bottom - 173, window.right, window.bottom - 24));
        press(1012);
        dialog.AlarmList().GetWindowRect(&pane);
        EXPECT_EQ(pane, CRect(window.left, window.top + 68, window.right, window.bottom - 24));
    });
}

// What a pane or another function's page covered of the PTZ pad shows the pad again once it
// is gone, and so does the pad after the window is maximised: its own background, not the
// pane's check boxes, the time search calendar or an unpainted buffer.
TEST_F(ProgramVideoAreaTest, ThePtzPadShowsItselfAgainAfterWhatCoveredItIsGone) {
    RunProgram([&](CDornaUIDlg& dialog) {
        auto press = [&](UINT id) {
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
            Pump();
        };
        Command(dialog, ID_TOOL_LIVE);
        ASSERT_NE(dialog.PtzSheet(), nullptr);
        const HWND pad = dialog.PtzSheet()->m_hWnd;
        ASSERT_TRUE(::IsWindowVisible(pad));
        // The reference picture is taken before anything has covered the pad.
        const QImage before = Grab(pad);
        ASSERT_FALSE(before.isNull());
        struct Case {
            const char* name;
            std::function<void()> coverAndUncover;
        };
        // Each closure ends with the pad visible again. The maximise case presses once and leaves
        // the window maximised, so it stands last.
        const Case cases[] = {
            {"alarm pane", [&] { press(1010), press(1010); }},
            {"time search",
             [&] { Command(dialog, ID_TOOL_TIME_SEARCH), Command(dialog, ID_TOOL_LIVE); }},
            {"log search",
             [&] { Command(dialog, ID_TOOL_LOG_SEARCH), Command(dialog, ID_TOOL_LIVE); }},
            {"maximised", [&] { press(1008); }},
        };
        for (const Case& c : cases) {
            c.coverAndUncover();
            ASSERT_TRUE(::IsWindowVisible(pad)) << c.name;
            const QImage after = Grab(pad);
            // Asserted before the pixel loop, which reads both pictures at the same coordinates
            // and so needs equal sizes. It also requires that the pad keeps its size when
            // maximised.
            ASSERT_EQ(after.size(), before.size()) << c.name;
            int changed = 0;
            for (int y = 0; y < after.height(); ++y) {
                for (int x = 0; x < after.width(); ++x) {
                    // The comparison counts as 0 or 1, so the sum is the number of differing
                    // pixels, and even one is a failure.
                    changed += after.pixel(x, y) != before.pixel(x, y);
                }
            }
            EXPECT_EQ(changed, 0) << c.name;
        }
    });
}

TEST_F(ProgramVideoAreaTest, ThePanesKeepThePanelsPlaceWhenTheWindowMovesOrResizes) {
    RunProgram([&](CDornaUIDlg& dialog) {
        auto press = [&](UINT id) {
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
            Pump();
        };
        // The same gesture in the top band as in the test of moving the window: it shifts the main
        // window by 30 and 20. The panes have to go with it.
        auto drag = [&] {
            MouseDown(dialog.m_hWnd, POINT{600, 10});
            MouseMove(dialog.m_hWnd, POINT{630, 30}, Qt::LeftButton);
            MouseUp(dialog.m_hWnd, POINT{630, 30});
            Pump();
        };
        // Each step, then both panes where the panel mode puts them in the window's rectangle,
        // each list filling its pane less the 24 pixels of the filters.
        struct Step {
            const char* name;
            std::function<void()> act;
            int mode;
        };
        // Each step starts from the state left by the last, so the order is part of the test.
        // Command 1008 comes in pairs, maximising and then restoring, and must leave the panel
        // mode alone. 1010 after the large mode switches back to the strip and does not close it.
        const Step steps[] = {
            {"strip", [&] { press(1010); }, 1},
            {"moved in the strip", drag, 1},
            {"large", [&] { press(1012); }, 2},
            {"moved in the large mode", drag, 2},
            {"maximised in the large mode", [&] { press(1008); }, 2},
            {"restored in the large mode", [&] { press(1008); }, 2},
            {"strip again", [&] { press(1010); }, 1},
            {"maximised in the strip", [&] { press(1008); }, 1},
            {"restored in the strip", [&] { press(1008); }, 1},
        };
        for (const Step& step : steps) {
            step.act();
            ASSERT_EQ(dialog.AlarmPaneMode(), step.mode) << step.name;
            const CRect w = ChildRect(dialog);
            const CRect expected(w.left, step.mode == 2 ? w.top + 68 : w.bottom - 173, w.right,
                                 w.bottom - 24);
            // Both panes are placed, although only one is shown at a time. A pane that missed a
            // move while hidden would otherwise appear at its old place.
            for (CEventListPane* pane : {static_cast<CEventListPane*>(&dialog.AlarmList()),
                                         static_cast<CEventListPane*>(&dialog.EventList())}) {
                const CRect placed = ChildRect(*pane);
                EXPECT_EQ(placed, expected) << step.name;
                CWnd* frame = pane->List().GetParent();
                ASSERT_NE(frame, nullptr);
                const CRect list = ChildRect(*frame);
                EXPECT_EQ(list.Width(), placed.Width()) << step.name;
                EXPECT_EQ(list.Height(), placed.Height() - 24) << step.name;
            }
        }
    });
}

TEST_F(ProgramVideoAreaTest, TheListsFiltersClearAndSensorBoxFollowTheDevice) {
    RunProgram([&](CDornaUIDlg& dialog) {
        CSystemLogDlg& alarms = dialog.AlarmList();
        CSystemEventDlg& events = dialog.EventList();
        // The boxes are clicked on the shown alarm list.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(1010, BN_CLICKED), 0);
        Pump();
        ASSERT_TRUE(alarms.IsWindowVisible());
        // The first argument decides which list takes a row: alarms accept 1 and refuse 3, and the
        // event list refuses 1. Of these three calls only one row remains.
        alarms.AddAlarmRow(1, 1, "Motion", "hall", "one", "first");
        events.AddEventRow(1, 1, "Motion", "hall", "one", "not an event");
        alarms.AddAlarmRow(3, 1, "Motion", "hall", "one", "not an alarm");
        ASSERT_EQ(alarms.List().GetItemCount(), 1);
        EXPECT_EQ(events.List().GetItemCount(), 0);
        const std::string time = RowText(alarms, 0, 4);
        // The time is 19 characters long with a slash after the first four, as in a year-first
        // date followed by a time of day.
        EXPECT_EQ(time.size(), 19u) << time;
        EXPECT_EQ(time[4], '/');

        // Unchecked "Motion": motion rows stay out, others come in; checked again, in.
        SetChecked(alarms.m_hWnd, 1083, false);
        alarms.AddAlarmRow(1, 1, "Motion", "hall", "one", "missed");
        alarms.AddAlarmRow(1, 2, "Sensor", "hall", "one", "second");
        alarms.AddAlarmRow(1, 7, "Other", "hall", "one", "third");
        // Turns the "Other" rows off after one has come in. "third" stays in the list, while the
        // next one is left out.
        SetChecked(alarms.m_hWnd, 1086, false);
        alarms.AddAlarmRow(1, 9, "Other", "hall", "one", "missed too");
        SetChecked(alarms.m_hWnd, 1083, true);
        alarms.AddAlarmRow(1, 1, "Motion", "hall", "one", "fourth");
        std::vector<std::string> details;
        for (int row = 0; row < alarms.List().GetItemCount(); ++row) {
            details.push_back(RowText(alarms, row, 5));
        }
        // The filter acts when a row is added, not on rows already there: "first" survived the
        // unchecking, and "missed" did not return when the box was checked again. New rows go on
        // top, hence the reversed order.
        EXPECT_EQ(details, (std::vector<std::string>{"fourth", "third", "second", "first"}));

        ASSERT_TRUE(Click(alarms.m_hWnd, 1825));
        EXPECT_EQ(alarms.List().GetItemCount(), 0);
        // Clearing removes the rows but leaves the filter boxes as they were set.
        EXPECT_EQ(IsDlgButtonChecked(alarms.m_hWnd, 1083), BST_CHECKED);

        // A device of type 12 has no sensor inputs: the box goes, the next two move left.
        auto left = [](CWnd& pane, int id) {
            CRect rect;
            pane.GetDlgItem(id)->GetWindowRect(&rect);
            return rect.left;
        };
        // The places of the sensor box and the one after it, taken before the change; the boxes
        // that move up are compared with them.
        const int second = left(events, 1090);
        const int third = left(events, 1087);
        // The message is sent twice, because a second notice of the same type must not move the
        // boxes left again.
        for (int repeat = 0; repeat < 2; ++repeat) {
            dialog.SendMessage(WM_MAIN_DEVICE_TYPE, 12, 0);
            // The style bit is read instead of IsWindowVisible, which is also false for a control
            // whose parent is hidden, as the event pane is here.
            EXPECT_EQ(events.GetDlgItem(1090)->GetStyle() & WS_VISIBLE, 0u);
            EXPECT_EQ(alarms.GetDlgItem(1084)->GetStyle() & WS_VISIBLE, 0u);
            EXPECT_EQ(left(events, 1087), second);
            EXPECT_EQ(left(events, 1088), third);
        }
        for (int repeat = 0; repeat < 2; ++repeat) {
            // A device with sensor inputs brings the box back and returns its neighbour to the
            // third place, again without drifting when repeated.
            dialog.SendMessage(WM_MAIN_DEVICE_TYPE, 1, 0);
            EXPECT_NE(events.GetDlgItem(1090)->GetStyle() & WS_VISIBLE, 0u);
            EXPECT_EQ(left(events, 1087), third);
        }
    });
}

}  // namespace
}  // namespace program_test
