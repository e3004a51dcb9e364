// The FTP, PTZ (with its cruise route dialogs) and on-camera storage tabs of the panel against a
// simulated camera.

#include <gtest/gtest.h>

#include "byteorder/LittleEndian.h"
#include "ipcpages/CruiseDialogs.h"
#include "ipcpages/FtpPage.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/PtzAdvancePage.h"
#include "ipcpages/PtzPage.h"
#include "ipcpages/StoragePage.h"
#include "ipcpages/testing/IpcPageFixture.h"
#include "remotecfg/RemoteConfigTitle.h"
#include "winui/ListCtrl.h"

using ipcpages_test::IpcPageFixture;
using namespace ipcpages;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Drives the FTP, PTZ and storage tabs, the cruise dialogs and the frame's PTZ advance page
// against a simulated camera, and compares the exact bytes each save sends. A test usually plants
// a block in the camera, chooses the tab so that the page reads it, works the controls and looks
// at the recorded writes. The classes derived from this one add the openers for their own page and
// share its session, write log and modal queue. Because a page reads when its tab is chosen, a
// block changed later shows only after the tab is chosen again.
class IpcCameraTabs : public IpcPageFixture {
protected:
    template <class Page>
    Page& Open(int tab, IpcPageKind kind) {
        // A camera is entered only when there is no session yet. A test that has to change the
        // camera before the page's first read enters it beforehand, and this call then keeps that
        // camera.
        if (frame_->SessionDeviceId() == 0) {
            EnterNewCamera();
        }
        ChooseTab(tab);
        auto& page = PanelPage<Page>(kind);
        EXPECT_TRUE(Shown(page));
        // Drops whatever was written up to here, so a test counts only the writes it causes
        // itself.
        ClearWrites();
        return page;
    }
    // Builds the device info block that the FTP directory buttons read: its own size in the first
    // word, the device name in 88 bytes from offset 4 and the channel name in 76 bytes from 92.
    void SetDeviceNames(const std::string& device, const std::string& channel) {
        Bytes info(kCfgDeviceInfoBytes, 0);
        le::StoreU32(info.data(), static_cast<std::uint32_t>(info.size()));
        WriteTextField(info.data() + 4, 88, device);
        WriteTextField(info.data() + 92, 76, channel);
        Camera().SetConfigBlock(IPC_CFG_GET_DEVICE_INFO, info);
    }
    // Puts an acceptable value in every field, so a test can spoil a single one and know which
    // check answered.
    void FillFtp(CWnd& page) {
        SetAddress(page, 1987, "127.0.0.9");
        Type(page, 1526, "2121");
        Type(page, 1521, "user");
        Type(page, 1072, "secret");
        Type(page, 1977, "/up");
    }
};

}  // namespace

TEST_F(IpcCameraTabs, FtpTabShowsTheCamerasBlock) {
    auto& page = Open<CIPCFtpDlg>(9, IpcPageKind::Ftp);
    EXPECT_TRUE(IsChecked(page, 1974));
    EXPECT_EQ(TextOf(page, 1987), "127.0.0.1");
    EXPECT_EQ(TextOf(page, 1526), "21");
    EXPECT_EQ(TextOf(page, 1521), "ftp-user");
    EXPECT_EQ(TextOf(page, 1072), "") << "the camera hands out no password";
    EXPECT_EQ(TextOf(page, 1977), "/devsim");
    EXPECT_FALSE(Shown(*page.GetDlgItem(1972))) << "no refresh of its own";
    // Turning upload off disables the address, port, user, password and directory and both
    // directory buttons.
    SetCheck(page, 1974, false);
    for (int id : {1987, 1526, 1521, 1072, 1977, 1662, 1978}) {
        EXPECT_FALSE(IsEnabled(page, id)) << id;
    }
}

TEST_F(IpcCameraTabs, FtpChecksRunInOrderWhetherOrNotUploadIsOn) {
    auto& page = Open<CIPCFtpDlg>(9, IpcPageKind::Ftp);
    struct Case {
        const char* field;
        int id;
        const char* value;
        int box;
    };
    const Case cases[] = {
        {"address", 1987, "", 1004}, {"address", 1987, "0.0.0.0", 1004}, {"port", 1526, "", 1005},
        {"user", 1521, "", 1005},    {"directory", 1977, "", 1005},
    };
    for (bool on : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.field << " on=" << on);
            // Upload is on while the fields are filled and takes the state under test afterwards,
            // so each round starts from the same point.
            SetCheck(page, 1974, true);
            FillFtp(page);
            SetCheck(page, 1974, on);
            if (c.id == 1987) {
                SetAddress(page, 1987, c.value);
            } else {
                Type(page, c.id, c.value);
            }
            ExpectBox(c.box);
            Press(page, 1049);
            // The expected box has been used up, so the check did answer. The save button must
            // also be enabled again, ready for the next try.
            EXPECT_EQ(modal.Pending(), 0u);
            EXPECT_TRUE(IsEnabled(page, 1049));
        }
    }
    // An empty password is no fault (the camera keeps its own): the empty address is named.
    FillFtp(page);
    Type(page, 1072, "");
    SetAddress(page, 1987, "");
    ExpectBox(1004);
    Press(page, 1049);
    // Looks back over the whole test: none of the refused saves sent a block.
    EXPECT_TRUE(WritesOf(IPC_CFG_SET_FTP).empty());
}

TEST_F(IpcCameraTabs, FtpSaveBuildsAZeroedBlockAndLeavesTheScreenAlone) {
    auto& page = Open<CIPCFtpDlg>(9, IpcPageKind::Ftp);
    // Bytes the page does not show are not sent back.
    Bytes stored = Camera().ConfigBlock(IPC_CFG_GET_FTP);
    stored[0] = 0x77;
    // Offset 170 lies in the tail of the directory field, behind the end of its text. A save that
    // edited the received block in place could carry this byte along.
    stored[170] = 0x55;
    Camera().SetConfigBlock(IPC_CFG_GET_FTP, stored);
    // Choosing the tab again makes the page read the altered block, so the page has really seen
    // both marks before it saves.
    ChooseTab(9);
    FillFtp(page);
    Type(page, 1526, "70000");  // no range check: sent as typed
    SetCheck(page, 1974, false);
    ExpectBox(548);
    Press(page, 1049);
    const auto writes = WritesOf(IPC_CFG_SET_FTP);
    ASSERT_EQ(writes.size(), 1u);
    // The fields follow each other without gaps: address at 8, port at 72, user at 76, password at
    // 108 and directory at 144. Whatever isn't written here must be zero, including the two marked
    // bytes.
    Bytes expected(kCfgFtpBytes, 0);
    WriteTextField(expected.data() + 8, 64, "127.0.0.9");
    le::StoreU32(expected.data() + 72, 70000);
    WriteTextField(expected.data() + 76, 32, "user");
    WriteTextField(expected.data() + 108, 36, "secret");
    WriteTextField(expected.data() + 144, 28, "/up");
    EXPECT_EQ(writes[0], expected);
    // The page isn't filled again after a save, so what was typed is still there.
    EXPECT_EQ(TextOf(page, 1526), "70000");
    EXPECT_FALSE(IsChecked(page, 1974));

    // A refused write keeps the operator's input.
    Camera().RefuseNext(IPC_CFG_SET_FTP);
    Type(page, 1521, "other");
    ExpectBox(183);
    Press(page, 1049);
    EXPECT_EQ(TextOf(page, 1521), "other");
    EXPECT_EQ(TextOf(page, 1977), "/up");
}

TEST_F(IpcCameraTabs, FtpDirectoryButtonsComposeFromTheCamerasNames) {
    auto& page = Open<CIPCFtpDlg>(9, IpcPageKind::Ftp);
    // The names are changed after the page was opened, yet the button uses them: the directory
    // buttons read the device info when pressed.
    SetDeviceNames("gate", "ch1");
    Press(page, 1662);
    EXPECT_EQ(TextOf(page, 1977), "/gate");
    // Pressed twice, because composing from the box's own text would give a longer path the second
    // time.
    Press(page, 1978);
    Press(page, 1978);
    EXPECT_EQ(TextOf(page, 1977), "/gate/ch1") << "replaced, not appended";

    // A failed read keeps the last names.
    Camera().RefuseNext(IPC_CFG_GET_DEVICE_INFO);
    // The box gets other text first, so "/gate" can only come from the button and not be left over
    // from before.
    Type(page, 1977, "x");
    Press(page, 1662);
    EXPECT_EQ(TextOf(page, 1977), "/gate");

    // A composed directory longer than the field is cut where a character starts.
    SetDeviceNames("大门摄像机", "通道一号");  // 1 + 15 + 1 + 12 bytes
    // The full path is 29 bytes in UTF-8 and the 28-byte field leaves room for 27 and the closing
    // zero. Three characters of the channel name give 1 + 15 + 1 + 9 = 26; a plain cut at 27 would
    // split the fourth.
    Press(page, 1978);
    const std::string directory = TextOf(page, 1977);
    EXPECT_EQ(directory, "/大门摄像机/通道一") << "26 bytes; the next character would pass 27";
    EXPECT_LE(directory.size(), 27u);
}

namespace {

// Builds a PTZ block with the baud rate at offset 8, data bits at 12, stop bits at 16, parity at
// 20, address at 44 and the protocol name in 36 bytes from 48. The argument order differs from the
// order in the block. The numbers are signed so that a parity of -1 can be given.
Bytes PtzBlock(std::int32_t parity, std::int32_t address, const char* protocol, std::int32_t baud,
               std::int32_t dataBits, std::int32_t stopBits) {
    Bytes block(kCfgPtzBytes, 0);
    // Bytes 0 to 7 and 24 to 43 get values that differ from byte to byte, so a save that zeroes or
    // shifts them is noticed. The page doesn't show them.
    for (std::size_t i = 0; i < 8; ++i) {
        block[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    for (std::size_t i = 24; i < 44; ++i) {
        block[i] = static_cast<std::uint8_t>(i);
    }
    le::StoreU32(block.data() + 8, static_cast<std::uint32_t>(baud));
    le::StoreU32(block.data() + 12, static_cast<std::uint32_t>(dataBits));
    le::StoreU32(block.data() + 16, static_cast<std::uint32_t>(stopBits));
    le::StoreU32(block.data() + 20, static_cast<std::uint32_t>(parity));
    le::StoreU32(block.data() + 44, static_cast<std::uint32_t>(address));
    WriteTextField(block.data() + 48, 36, protocol);
    return block;
}

// Reads a little-endian word as signed, so a saved parity of -1 compares as -1 and not as a large
// positive number.
std::int32_t Word(const Bytes& block, std::size_t offset) {
    return static_cast<std::int32_t>(le::LoadU32(block.data() + offset));
}

}  // namespace

// Runs a row of blocks through reading and saving. Texts are matched exactly against the lists,
// and a value without an entry is lost on save, while the bytes the page doesn't show must pass
// through untouched.
TEST_F(IpcCameraTabs, PtzShowsAndSavesByExactTextAndKeepsHiddenBytes) {
    auto& page = Open<CIPCPTZCfgDlg>(3, IpcPageKind::Ptz);
    EXPECT_EQ(TextOf(page, 1734), "pelco-d");
    EXPECT_EQ(TextOf(page, 1252), "9600");
    EXPECT_FALSE(Shown(*page.GetDlgItem(1726))) << "the query stays hidden";
    struct Case {
        std::int32_t parity;
        const char* protocol;
        std::int32_t baud;
        std::int32_t dataBits;
        int paritySelection;  // −1: left as it was
        const char* protocolShown;
        std::int32_t savedParity;
        std::int32_t savedBaud;
        std::int32_t savedDataBits;
    };
    // Parity is a table, not an index: -1 and 255 both select entry 0, 1 selects entry 1, and 0
    // selects entry 2. On save entry 0 always gives -1, so the 255 of the second row isn't
    // restored.
    const Case cases[] = {
        {-1, "PELCO-D_AB", 2400, 5, 0, "PELCO-D_AB", -1, 2400, 5},
        {255, "Sony EVI-D100", 115200, 8, 0, "Sony EVI-D100", -1, 115200, 8},
        {1, "pelco-p", 600, 7, 1, "pelco-p", 1, 600, 7},
        {0, "SAMSUNG-641", 1200, 6, 2, "SAMSUNG-641", 0, 1200, 6},
        // Not in the lists (case counts): no selection, saved as empty text and 0.
        {0, "PELCO-P", 14400, 9, 2, "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        const Bytes stored = PtzBlock(c.parity, 17, c.protocol, c.baud, c.dataBits, 2);
        Camera().SetConfigBlock(IPC_CFG_GET_PTZ, stored);
        // Choosing the tab the page is already on reads the camera again, which lets one page
        // serve all the rows.
        ChooseTab(3);
        EXPECT_EQ(TextOf(page, 1250), "17");
        EXPECT_EQ(Selection(page, 1251), c.paritySelection);
        EXPECT_EQ(TextOf(page, 1734), c.protocolShown);
        EXPECT_EQ(Selection(page, 1253), 2);
        ClearWrites();
        ExpectBox(548);
        Press(page, 1685);
        const auto writes = WritesOf(IPC_CFG_SET_PTZ);
        ASSERT_EQ(writes.size(), 1u);
        const Bytes& sent = writes[0];
        EXPECT_EQ(Word(sent, 20), c.savedParity);
        EXPECT_EQ(Word(sent, 8), c.savedBaud);
        EXPECT_EQ(Word(sent, 12), c.savedDataBits);
        // The protocol is saved as the text shown. For "PELCO-P" that is an empty field, since the
        // list has only the lower-case spelling.
        EXPECT_EQ(ReadTextField(sent.data() + 48, 36), c.protocolShown);
        EXPECT_EQ(Word(sent, 44), 17);
        // The hidden ranges are compared with the stored block, so the save must build on what was
        // read and not on zeros.
        EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 8), Bytes(stored.begin(), stored.begin() + 8));
        EXPECT_EQ(Bytes(sent.begin() + 24, sent.begin() + 44),
                  Bytes(stored.begin() + 24, stored.begin() + 44));
    }
    // Entry 200 is saved as address 200, so the address list counts from 0.
    Select(page, 1250, 200);
    ClearWrites();
    ExpectBox(548);
    Press(page, 1685);
    ASSERT_EQ(WritesOf(IPC_CFG_SET_PTZ).size(), 1u);
    EXPECT_EQ(Word(WritesOf(IPC_CFG_SET_PTZ)[0], 44), 200);
    EXPECT_EQ(Word(Bytes(page.Block().begin(), page.Block().end()), 44), 17)
        << "a save leaves the page's copy";

    // A parity outside the table leaves the list as it was.
    Camera().SetConfigBlock(IPC_CFG_GET_PTZ, PtzBlock(7, 1, "pelco-d", 9600, 8, 0));
    // Entry 1 is selected by hand first, so the check below can tell "left alone" from a reset to
    // no selection or to the first entry.
    Select(page, 1251, 1);
    ChooseTab(3);
    EXPECT_EQ(Selection(page, 1251), 1);
}

TEST_F(IpcCameraTabs, PtzQueryFromThePanelFailsAndKeepsTheBlock) {
    auto& page = Open<CIPCPTZCfgDlg>(3, IpcPageKind::Ptz);
    // A copy, so the comparison after the query isn't the block against itself.
    const auto before = page.Block();
    // No refusal is planned in the camera, and the box is expected all the same: this query fails
    // by itself inside the panel.
    ExpectBox(181);
    // The handler is called directly because the query button is hidden on this tab.
    page.OnBtnQuery();
    EXPECT_EQ(page.Block(), before);
    EXPECT_TRUE(IsEnabled(page, 1685));
}

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Returns the texts of a list, row by row, for a page or a dialog alike, since it starts from the
// window handle. Only the first four columns are read; tests that need a later one ask the list
// themselves. A missing list adds a failure and gives no rows, because ASSERT macros can't be used
// in a function that returns a value.
Rows ListRows(HWND dialog, int id) {
    Rows rows;
    auto* list = dynamic_cast<CListCtrl*>(CWnd::FromHandle(::GetDlgItem(dialog, id)));
    if (list == nullptr) {
        ADD_FAILURE() << "no list " << id;
        return rows;
    }
    for (int row = 0; row < list->GetItemCount(); ++row) {
        std::vector<std::string> texts;
        for (int column = 0; column < 4; ++column) {
            texts.push_back(list->GetItemText(row, column).Str());
        }
        rows.push_back(texts);
    }
    return rows;
}

// Makes one row the only selected one by setting or clearing each row in turn. A row of -1 matches
// none and so clears the selection.
void SelectRow(HWND dialog, int id, int row) {
    auto* list = dynamic_cast<CListCtrl*>(CWnd::FromHandle(::GetDlgItem(dialog, id)));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->GetItemCount(); ++i) {
        list->SetItemState(i, i == row ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
}

// A cruise block with the given (preset, time, speed) points on one line and a count byte.
Bytes CruiseBlockWith(int line, std::uint8_t count,
                      std::vector<std::array<std::uint8_t, 3>> points) {
    Bytes block(kCfgCruiseBytes, 0);
    block[12 + 132 * line] = count;
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::uint8_t* point = block.data() + 12 + 132 * line + 4 + 4 * i;
        point[0] = static_cast<std::uint8_t>(i + 1);
        point[1] = points[i][0];
        point[2] = points[i][1];
        point[3] = points[i][2];
    }
    return block;
}

}  // namespace

// Adds what the cruise tests share: opening a route dialog by a double-click in the PTZ page's
// list, and running steps inside it. The dialogs are modal, so those steps are queued as a handler
// first and run while the double-click is still being handled. Each test then judges the point
// requests the camera recorded and the list the dialog shows.
class IpcCruise : public IpcCameraTabs {
protected:
    CIPCPTZCfgDlg& OpenPtz() { return Open<CIPCPTZCfgDlg>(3, IpcPageKind::Ptz); }
    void DoubleClick(CIPCPTZCfgDlg& page, int row) {
        CWnd* list = page.GetDlgItem(CIPCPTZCfgDlg::kCruiseList);
        ASSERT_NE(list, nullptr);
        // Builds the notification a list sends to its parent on a double-click. The row travels
        // only in iItem, so a test can also give -1, a click that hits no row.
        NMITEMACTIVATE activate{};
        activate.hdr = {list->m_hWnd, static_cast<UINT_PTR>(CIPCPTZCfgDlg::kCruiseList), NM_DBLCLK};
        activate.iItem = row;
        page.SendMessage(WM_NOTIFY, CIPCPTZCfgDlg::kCruiseList,
                         reinterpret_cast<LPARAM>(&activate));
        winui::test::Pump();
    }
    // Opens the route dialog from row `row` and runs `steps` in it.
    void InRoute(CIPCPTZCfgDlg& page, int row, std::function<void(CIPCCruiseOptDlg&)> steps) {
        // Has to be queued before the double-click, which doesn't return until the dialog closes.
        // The handler may hold references to the local steps for the same reason: it runs before
        // this method ends.
        modal.OnDialog(CIPCCruiseOptDlg::IDD, [&](HWND dialog) {
            auto* route = dynamic_cast<CIPCCruiseOptDlg*>(CWnd::FromHandle(dialog));
            ASSERT_NE(route, nullptr);
            steps(*route);
            // Closing the dialog ends its modal loop; without it the double-click below would not
            // come back.
            Press(*route, CIPCCruiseOptDlg::kCloseButton);
        });
        DoubleClick(page, row);
        EXPECT_EQ(modal.Pending(), 0u);
        // The text after << is evaluated only when the check fails, so front() isn't called on an
        // empty list.
        EXPECT_TRUE(modal.Problems().empty()) << modal.Problems().front();
    }
    std::vector<Bytes> PointRequests() { return WritesOf(IPC_CFG_SET_CRUISE_POINT); }
};

// The row double-clicked picks the line, and the points are read from the camera at that moment:
// the block is planted after the page opened and still shows in the dialog. Rows and lines both
// count from 0.
TEST_F(IpcCruise, CruiseListOpensTheLineDoubleClicked) {
    auto& page = OpenPtz();
    const Rows rows = ListRows(page.m_hWnd, CIPCPTZCfgDlg::kCruiseList);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2][1], " 2");
    EXPECT_EQ(rows[2][2], "Cruise point:2");
    Camera().SetConfigBlock(IPC_CFG_GET_CRUISE, CruiseBlockWith(2, 2, {{{4, 9, 3}}, {{6, 8, 2}}}));
    InRoute(page, 2, [](CIPCCruiseOptDlg& route) {
        EXPECT_EQ(route.Line(), 2);
        EXPECT_EQ(TextOf(route, CIPCCruiseOptDlg::kLineList), "Cruise point:2");
        const Rows points = ListRows(route.m_hWnd, CIPCCruiseOptDlg::kPointList);
        ASSERT_EQ(points.size(), 2u);
        // Row number, preset, dwell time, speed.
        EXPECT_EQ(points[1], (std::vector<std::string>{"1", "6", "8", "2"}));
    });
    // Below the last row, or when the read fails: nothing opens.
    DoubleClick(page, -1);
    Camera().RefuseNext(IPC_CFG_GET_CRUISE);
    DoubleClick(page, 1);
    // Both later double-clicks came to nothing, so the history holds just the first dialog. A
    // refused read opens no empty dialog.
    EXPECT_TRUE(modal.History().size() == 1u) << "only the one route dialog came up";
}

TEST_F(IpcCruise, PointListSkipsEmptyPlacesAndEmptyLines) {
    auto& page = OpenPtz();
    // Count 0 hides standing points; preset-0 places are skipped in list and numbering.
    Bytes block = CruiseBlockWith(0, 0, {{1, 1, 1}});
    Bytes other = CruiseBlockWith(1, 3, {{5, 1, 1}, {0, 0, 0}, {7, 2, 2}});
    std::copy(other.begin() + 12 + 132, other.begin() + 12 + 264, block.begin() + 12 + 132);
    Camera().SetConfigBlock(IPC_CFG_GET_CRUISE, block);
    InRoute(page, 0, [](CIPCCruiseOptDlg& route) {
        EXPECT_TRUE(ListRows(route.m_hWnd, CIPCCruiseOptDlg::kPointList).empty());
        // Choosing another line in the dialog refills the point list from that line.
        Select(route, CIPCCruiseOptDlg::kLineList, 1);
        const Rows points = ListRows(route.m_hWnd, CIPCCruiseOptDlg::kPointList);
        ASSERT_EQ(points.size(), 2u);
        EXPECT_EQ(points[0][0], "0");
        // Preset 7 stands in the third place of the line but is listed as row 1, because the empty
        // place before it takes no number.
        EXPECT_EQ(points[1], (std::vector<std::string>{"1", "7", "2", "2"}));
    });
}

// Follows one point through the whole round: the add dialog, the request sent, the read-back and
// the list. Both requests have the same form, with the command at offset 8, the line at 12 and the
// four point bytes from 16.
TEST_F(IpcCruise, AddAndDeleteWriteThePointAndReadTheLinesBack) {
    auto& page = OpenPtz();  // devsim: line 0 holds presets 1-3
    InRoute(page, 0, [&](CIPCCruiseOptDlg& route) {
        // The inner dialog is queued before the add button is pressed, and the result box after
        // it, as they come up in that order within the one press.
        modal.OnDialog(CIPCAddCruisePointDlg::IDD, [](HWND dialog) {
            CWnd& add = *CWnd::FromHandle(dialog);
            Select(add, CIPCAddCruisePointDlg::kPresetList, 8);
            Type(add, CIPCAddCruisePointDlg::kTimeBox, "300");
            EXPECT_EQ(TextOf(add, CIPCAddCruisePointDlg::kTimeBox), "300");
            Select(add, CIPCAddCruisePointDlg::kSpeedList, 63);
            Press(add, CIPCAddCruisePointDlg::kOkButton);
        });
        ExpectBox(548);
        Press(route, CIPCCruiseOptDlg::kAddButton);
        auto requests = PointRequests();
        ASSERT_EQ(requests.size(), 1u);
        // 24 is the command that adds a point; the delete further down sends 25 in the same place.
        EXPECT_EQ(Word(requests[0], 8), 24);
        EXPECT_EQ(Word(requests[0], 12), 0);
        // Index = the count + 1; preset 9; 300 keeps its low byte 44; speed 64.
        EXPECT_EQ(Bytes(requests[0].begin() + 16, requests[0].begin() + 20), (Bytes{4, 9, 44, 64}));
        Rows points = ListRows(route.m_hWnd, CIPCCruiseOptDlg::kPointList);
        ASSERT_EQ(points.size(), 4u) << "the camera's line, read back";
        EXPECT_EQ(points[3], (std::vector<std::string>{"3", "9", "44", "64"}));

        // Deleting the first listed point sends its row number 0.
        ClearWrites();
        SelectRow(route.m_hWnd, CIPCCruiseOptDlg::kPointList, 0);
        ExpectBox(548);
        Press(route, CIPCCruiseOptDlg::kDeleteButton);
        requests = PointRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(Word(requests[0], 8), 25);
        // A delete sends the whole point along with the row: preset 1, time 10 and speed 5 as
        // listed. The index byte is the row number from 0, while an add counts from 1.
        EXPECT_EQ(Bytes(requests[0].begin() + 16, requests[0].begin() + 20), (Bytes{0, 1, 10, 5}));
        points = ListRows(route.m_hWnd, CIPCCruiseOptDlg::kPointList);
        ASSERT_EQ(points.size(), 3u);
        // The list now starts with preset 2, so it was refilled from the camera after the delete.
        EXPECT_EQ(points[0][1], "2");

        // A refused write keeps the list; a failed read-back keeps it too but reports the save.
        Camera().RefuseNext(IPC_CFG_SET_CRUISE_POINT);
        ExpectBox(183);
        Press(route, CIPCCruiseOptDlg::kDeleteButton);
        EXPECT_EQ(ListRows(route.m_hWnd, CIPCCruiseOptDlg::kPointList), points);
        // Here the write goes through and only the read after it fails. The operator gets the
        // success box, and the list goes on showing the point that was just deleted.
        Camera().RefuseNext(IPC_CFG_GET_CRUISE);
        SelectRow(route.m_hWnd, CIPCCruiseOptDlg::kPointList, 0);
        ExpectBox(548);
        Press(route, CIPCCruiseOptDlg::kDeleteButton);
        EXPECT_EQ(ListRows(route.m_hWnd, CIPCCruiseOptDlg::kPointList), points);
    });
}

// Covers the two ways out of the add dialog with no choice made. Closing it sends nothing, but OK
// sends a request even with empty lists, because the dialog doesn't insist on a selection.
TEST_F(IpcCruise, AddWithNothingChosenAndCancelSendNoPresetOrNothing) {
    auto& page = OpenPtz();
    InRoute(page, 1, [&](CIPCCruiseOptDlg& route) {
        modal.OnDialog(CIPCAddCruisePointDlg::IDD, [](HWND dialog) {
            Press(*CWnd::FromHandle(dialog), CIPCAddCruisePointDlg::kCloseButton);
        });
        Press(route, CIPCCruiseOptDlg::kAddButton);
        EXPECT_TRUE(PointRequests().empty());
        // Nothing chosen: preset and speed are the lists' −1 + 1.
        modal.OnDialog(CIPCAddCruisePointDlg::IDD, [](HWND dialog) {
            Press(*CWnd::FromHandle(dialog), CIPCAddCruisePointDlg::kOkButton);
        });
        ExpectBox(548);
        Press(route, CIPCCruiseOptDlg::kAddButton);
        const auto requests = PointRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(Word(requests[0], 12), 1);
        // Index 1 is the count 0 plus 1, so this line held no points. Preset and speed come from
        // no selection, and the untouched time box gives 0.
        EXPECT_EQ(Bytes(requests[0].begin() + 16, requests[0].begin() + 20), (Bytes{1, 0, 0, 0}));
    });
}

namespace {

struct Disk {
    std::int32_t id;
    std::int32_t type;
    std::int32_t state;
    bool recording;
};

// Builds a disk list block: its size, the count the camera reports, then one entry per disk from
// offset 8. The reported count is separate from the disks given, so a test can claim 40 disks or
// -3.
Bytes DiskList(std::int32_t reported, const std::vector<Disk>& disks) {
    Bytes block(kDiskListBytes, 0);
    le::StoreU32(block.data(), static_cast<std::uint32_t>(block.size()));
    le::StoreU32(block.data() + 4, static_cast<std::uint32_t>(reported));
    for (std::size_t i = 0; i < disks.size() && i < kDiskSlots; ++i) {
        std::uint8_t* entry = block.data() + 8 + kDiskEntryBytes * i;
        le::StoreU32(entry + 4, static_cast<std::uint32_t>(disks[i].id));
        le::StoreU32(entry + 8, static_cast<std::uint32_t>(disks[i].type));
        // The two size figures grow with the place, 1000 and 2000 for the first two disks, so a
        // row that shows another disk's figures is noticed.
        le::StoreU32(entry + 12, static_cast<std::uint32_t>(1000 * (i + 1)));
        le::StoreU32(entry + 16, static_cast<std::uint32_t>(100 * (i + 1)));
        le::StoreU32(entry + 20, static_cast<std::uint32_t>(disks[i].state));
        entry[25] = disks[i].recording ? 1 : 0;
    }
    return block;
}

}  // namespace

// Covers the storage tab: three small settings blocks, the disk list and the record, format and
// unmount commands. What the page shows of the disks comes from the camera's list, so tests change
// that list and select the tab again.
class IpcStorage : public IpcCameraTabs {
protected:
    CIPCMobileDiskDlg& OpenStorage() { return Open<CIPCMobileDiskDlg>(8, IpcPageKind::MobileDisk); }
    // Choosing the tab once more reads all its blocks anew. The page object stays the same, so
    // references to it remain valid.
    void Reselect(CIPCMobileDiskDlg&) {
        ChooseTab(8);
        ClearWrites();
    }
};

TEST_F(IpcStorage, TabShowsTheBlocksAndOneRowPerDisk) {
    auto& page = OpenStorage();
    EXPECT_EQ(Selection(page, 2353), 1);
    EXPECT_EQ(Selection(page, 2354), 0);
    EXPECT_TRUE(IsChecked(page, 2402));
    EXPECT_EQ(TextOf(page, 1802), "30");
    EXPECT_EQ(ListRows(page.m_hWnd, 2346).size(), 1u);
    EXPECT_EQ(TextOf(page, 2345), "开始录像");

    // Two disks with different ids, types and sizes. The ids are padded to two places, so 3
    // becomes " 3" and lines up with 12; the first column stays empty.
    Camera().SetConfigBlock(IPC_CFG_GET_DISK_LIST,
                            DiskList(2, {{3, 0, 0, false}, {12, 1, 1, false}}));
    Reselect(page);
    Rows rows = ListRows(page.m_hWnd, 2346);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"", " 3", "SD卡", "1000"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"", "12", "U盘", "2000"}));

    struct Case {
        std::int32_t type;
        std::int32_t state;
        bool recording;
        const char* typeText;
        const char* stateText;
        const char* recordText;
    };
    // Type 0 and 1 have names of their own, and other values, even 7 and -1, are shown as a hard
    // disk. States 2 to 4 have their texts, while 5 and -1 both end in the sleeping text.
    const Case cases[] = {
        {2, 2, true, "硬盘", "错误", "正在录像"}, {7, 3, false, "硬盘", "S.M.A.R.T状态", "空闲"},
        {-1, 4, false, "硬盘", "不匹配", "空闲"}, {0, 5, false, "SD卡", "休眠", "空闲"},
        {0, -1, false, "SD卡", "休眠", "空闲"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stateText);
        Camera().SetConfigBlock(IPC_CFG_GET_DISK_LIST,
                                DiskList(1, {{1, c.type, c.state, c.recording}}));
        Reselect(page);
        auto* list = dynamic_cast<CListCtrl*>(page.GetDlgItem(2346));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetItemCount(), 1);
        // State and recording are columns 5 and 6, beyond the four that ListRows() reads, so the
        // list is asked directly.
        EXPECT_EQ(std::string(list->GetItemText(0, 2).Str()), c.typeText);
        EXPECT_EQ(std::string(list->GetItemText(0, 5).Str()), c.stateText);
        EXPECT_EQ(std::string(list->GetItemText(0, 6).Str()), c.recordText);
    }

    // More disks reported than the block holds: 16 rows.
    Camera().SetConfigBlock(IPC_CFG_GET_DISK_LIST,
                            DiskList(40, std::vector<Disk>(16, {1, 0, 0, false})));
    Reselect(page);
    EXPECT_EQ(ListRows(page.m_hWnd, 2346).size(), 16u);
}

TEST_F(IpcStorage, NoDiskSaysSoOnEverySelection) {
    // OpenStorage() isn't used here: the camera has to be entered and emptied first, and choosing
    // the tab already raises the box.
    EnterNewCamera();
    Camera().SetConfigBlock(IPC_CFG_GET_DISK_LIST, DiskList(0, {}));
    // Two rounds, to show that the message isn't given only the first time.
    for (int i = 0; i < 2; ++i) {
        ExpectBox(1104);
        ChooseTab(8);
        EXPECT_EQ(modal.Pending(), 0u) << i;
    }
    auto& page = PanelPage<CIPCMobileDiskDlg>(IpcPageKind::MobileDisk);
    EXPECT_TRUE(ListRows(page.m_hWnd, 2346).empty());
    // Negative counts are no disks either.
    Camera().SetConfigBlock(IPC_CFG_GET_DISK_LIST, DiskList(-3, {}));
    ExpectBox(1104);
    ChooseTab(8);
    EXPECT_EQ(modal.Pending(), 0u);
}

// Each of the three blocks is built afresh with its own size in the first word, so nothing read
// earlier is sent back. An empty number box and a cleared check box are both sent as 0.
TEST_F(IpcStorage, SaveSendsTheThreeBlocksFromZero) {
    auto& page = OpenStorage();
    Select(page, 2353, 3);
    Select(page, 2354, 1);
    SetCheck(page, 2402, false);
    Type(page, 1802, "");
    ExpectBox(548);
    Press(page, 2344);
    Bytes param(20, 0), policy(12, 0), stream(24, 0);
    le::StoreU32(param.data(), 20);
    le::StoreU32(policy.data(), 12);
    le::StoreU32(policy.data() + 4, 3);
    le::StoreU32(stream.data(), 24);
    le::StoreU32(stream.data() + 4, 1);
    const auto writes = Camera().ConfigWrites();
    ASSERT_GE(writes.size(), 3u);
    // Takes the last three entries of the complete write log, since WritesOf() picks out one
    // command and would hide the order: parameters, policy, stream.
    const std::size_t first = writes.size() - 3;
    EXPECT_EQ(writes[first].id, IPC_CFG_SET_STORAGE_PARAM);
    EXPECT_EQ(writes[first].data, param);
    EXPECT_EQ(writes[first + 1].id, IPC_CFG_SET_STORAGE_POLICY);
    EXPECT_EQ(writes[first + 1].data, policy);
    EXPECT_EQ(writes[first + 2].id, IPC_CFG_SET_STORAGE_STREAM);
    EXPECT_EQ(writes[first + 2].data, stream);

    ClearWrites();
    Type(page, 1802, "45");
    // The middle write is refused. The first and third must still go out, and the operator gets
    // one failure box for all three.
    Camera().RefuseNext(IPC_CFG_SET_STORAGE_POLICY);
    ExpectBox(183);
    Press(page, 2344);
    ASSERT_EQ(WritesOf(IPC_CFG_SET_STORAGE_PARAM).size(), 1u) << "all three are tried";
    EXPECT_EQ(Word(WritesOf(IPC_CFG_SET_STORAGE_PARAM)[0], 12), 45);
    EXPECT_EQ(WritesOf(IPC_CFG_SET_STORAGE_STREAM).size(), 1u);
}

// The button's text tells what the next press will do. It is set from the disk list when the tab
// is read, then turned over by each command that succeeds.
TEST_F(IpcStorage, RecordButtonFollowsTheCameraAndFlipsOnlyOnSuccess) {
    // A camera already recording: the first press stops.
    EnterNewCamera();
    // Only the second disk is recording, and that is enough for the button to offer stop.
    Camera().SetConfigBlock(IPC_CFG_GET_DISK_LIST,
                            DiskList(2, {{1, 0, 0, false}, {2, 2, 0, true}}));
    auto& page = OpenStorage();
    EXPECT_EQ(TextOf(page, 2345), "停止录像");
    Camera().RefuseNext(IPC_CFG_STOP_RECORD);
    ExpectBox(183);
    Press(page, 2345);
    EXPECT_EQ(TextOf(page, 2345), "停止录像") << "a failed stop offers stop again";
    ExpectBox(548);
    Press(page, 2345);
    EXPECT_EQ(WritesOf(IPC_CFG_STOP_RECORD).size(), 1u);
    EXPECT_EQ(TextOf(page, 2345), "开始录像");
    ExpectBox(548);
    Press(page, 2345);
    EXPECT_EQ(WritesOf(IPC_CFG_START_RECORD).size(), 1u);
    EXPECT_EQ(TextOf(page, 2345), "停止录像");
    // The camera's disks now record; the tab shows it.
    Reselect(page);
    EXPECT_EQ(ListRows(page.m_hWnd, 2346)[0].size(), 4u);
    auto* list = dynamic_cast<CListCtrl*>(page.GetDlgItem(2346));
    EXPECT_EQ(std::string(list->GetItemText(0, 6).Str()), "正在录像");
    // The next press would stop and not start, in line with the row shown as recording.
    EXPECT_FALSE(page.RecordStarts());
}

TEST_F(IpcStorage, FormatTakesTheSelectedDiskAndUnmountSendsTheCommand) {
    EnterNewCamera();
    // The ids 3 and 11 differ from the row numbers, so a request that sent the row would be
    // caught.
    Camera().SetConfigBlock(IPC_CFG_GET_DISK_LIST,
                            DiskList(2, {{3, 0, 0, false}, {11, 0, 0, false}}));
    auto& page = OpenStorage();
    // Clears the selection first, so the press on the format button really happens with no row
    // chosen.
    SelectRow(page.m_hWnd, 2346, -1);
    Press(page, 2348);
    EXPECT_TRUE(WritesOf(IPC_CFG_FORMAT_DISK).empty()) << "no row, nothing sent";
    SelectRow(page.m_hWnd, 2346, 0);
    ExpectBox(548);
    Press(page, 2348);
    const auto formats = WritesOf(IPC_CFG_FORMAT_DISK);
    ASSERT_EQ(formats.size(), 1u);
    Bytes expected(20, 0);
    le::StoreU32(expected.data(), 40);
    // The request names the disk by its id, 3, and not by row 0.
    le::StoreU32(expected.data() + 4, 3);
    EXPECT_EQ(formats[0], expected);

    ExpectBox(548);
    Press(page, 2347);
    EXPECT_EQ(WritesOf(IPC_CFG_UNMOUNT_DISK).size(), 1u);
    // The page learns of the unmount only by reading the list again; the first disk, stored with
    // state 0, is now shown as sleeping.
    Reselect(page);
    auto* list = dynamic_cast<CListCtrl*>(page.GetDlgItem(2346));
    EXPECT_EQ(std::string(list->GetItemText(0, 5).Str()), "休眠");
}

// Covers the PTZ advance page, which the frame opens on request instead of through a tab. Its
// block is a camera parameter, so these tests look at the stored parameter after a save and not at
// the write log.
class IpcPtzAdvance : public IpcCameraTabs {
protected:
    CIPCPTZAdvanceDlg& OpenAdvance(const Bytes& block) {
        EnterNewCamera();
        // Set before the open request, because the page fills itself from this block when it
        // opens.
        Camera().SetParameter(IPC_PARAM_PTZ_ADVANCE, block);
        frame_->SendMessage(WM_IPC_OPEN_PTZ_ADVANCE, 0, 0);
        winui::test::Pump();
        CIPCPTZAdvanceDlg& page = frame_->FramePtzAdvancePage();
        EXPECT_TRUE(Shown(page));
        EXPECT_EQ(TextOf(*frame_, 1766), Lang(441));
        return page;
    }
    // Builds the page's block: four single bytes for freeze, park, type and target number, then
    // the time as a word at offset 4. Bytes beyond that stay zero, so a whole block can be
    // compared after a save.
    static Bytes Advance(std::uint8_t freeze, std::uint8_t park, std::uint8_t type,
                         std::uint8_t number, std::int32_t time) {
        Bytes block(kParamPtzAdvanceBytes, 0);
        block[0] = freeze;
        block[1] = park;
        block[2] = type;
        block[3] = number;
        le::StoreU32(block.data() + 4, static_cast<std::uint32_t>(time));
        return block;
    }
    static std::string Lang(int id) { return CIpcPage::Lang(id); }
};

TEST_F(IpcPtzAdvance, OpensWithTheCamerasBlockAndSavesOnlyTimesFrom1To999) {
    auto& page = OpenAdvance(Advance(1, 0, 1, 7, 0));
    EXPECT_TRUE(IsChecked(page, 2174));
    EXPECT_FALSE(IsChecked(page, 2172));
    EXPECT_EQ(TextOf(page, 2177), Lang(359));
    // The target number counts from 0 in the block and from 1 in the list, so 7 is shown as "8".
    EXPECT_EQ(TextOf(page, 1250), "8");
    EXPECT_FALSE(IsEnabled(page, 2177)) << "park off";
    // Time 0 is refused even with park off.
    ExpectBox(11);
    Press(page, 1656);
    struct Case {
        const char* time;
        int box;
    };
    // 1000 is the first value above the limit and 999 the last one allowed. Text that is no number
    // is turned away with the same box as a number out of range.
    for (const Case& c : {Case{"1000", 11}, Case{"-5", 11}, Case{"abc", 11}, Case{"999", 548}}) {
        SCOPED_TRACE(c.time);
        Type(page, 1802, c.time);
        ExpectBox(c.box);
        Press(page, 1656);
        EXPECT_TRUE(IsEnabled(page, 1656));
    }
    // Only the time differs from the block the page was opened with; freeze, park, type and target
    // were carried through.
    EXPECT_EQ(Camera().Parameter(IPC_PARAM_PTZ_ADVANCE), Advance(1, 0, 1, 7, 999));
}

TEST_F(IpcPtzAdvance, TypeRebuildsTheTargetsAndAMissingTargetSaves255) {
    auto& page = OpenAdvance(Advance(0, 1, 1, 7, 30));
    // A pattern target beyond its four entries: no selection, saved as 255.
    Camera().SetParameter(IPC_PARAM_PTZ_ADVANCE, Advance(0, 1, 2, 6, 30));
    // The query makes the open page take the new block, so the type and its target list have to
    // change together.
    Press(page, 1684);
    EXPECT_EQ(Selection(page, 1250), -1);
    ExpectBox(548);
    Press(page, 1656);
    // The target is a single byte, so an index of -1 is stored as 255.
    EXPECT_EQ(Camera().Parameter(IPC_PARAM_PTZ_ADVANCE)[3], 255);
    // Changing the type starts its list at "1".
    Select(page, 2177, 0);
    EXPECT_EQ(TextOf(page, 1250), "1");
    // The target list is disabled along with park, not only the type.
    SetCheck(page, 2172, false);
    EXPECT_FALSE(IsEnabled(page, 1250));
    // A failed query keeps the block.
    const auto before = page.Block();
    Camera().RefuseNext(IPC_PARAM_PTZ_ADVANCE);
    ExpectBox(181);
    Press(page, 1684);
    EXPECT_EQ(page.Block(), before);
}
