// The FTP, PTZ and on-camera storage tabs of the panel against a simulated camera.

#include <gtest/gtest.h>

#include "byteorder/LittleEndian.h"
#include "ipcpages/FtpPage.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/testing/IpcPageFixture.h"

using ipcpages_test::IpcPageFixture;
using namespace ipcpages;
using Bytes = std::vector<std::uint8_t>;

namespace {

class IpcCameraTabs : public IpcPageFixture {
protected:
    template <class Page>
    Page& Open(int tab, IpcPageKind kind) {
        if (frame_->SessionDeviceId() == 0) {
            EnterNewCamera();
        }
        ChooseTab(tab);
        auto& page = PanelPage<Page>(kind);
        EXPECT_TRUE(Shown(page));
        ClearWrites();
        return page;
    }
    void SetDeviceNames(const std::string& device, const std::string& channel) {
        Bytes info(kCfgDeviceInfoBytes, 0);
        le::StoreU32(info.data(), static_cast<std::uint32_t>(info.size()));
        WriteTextField(info.data() + 4, 88, device);
        WriteTextField(info.data() + 92, 76, channel);
        Camera().SetConfigBlock(IPC_CFG_GET_DEVICE_INFO, info);
    }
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
    EXPECT_EQ(TextOf(page, 1072), "ftp-pass");
    EXPECT_EQ(TextOf(page, 1977), "/devsim");
    EXPECT_FALSE(Shown(*page.GetDlgItem(1972))) << "no refresh of its own";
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
        {"password", 1072, "", 1005},       {"address", 1987, "", 1004},
        {"address", 1987, "0.0.0.0", 1004}, {"port", 1526, "", 1005},
        {"user", 1521, "", 1005},           {"directory", 1977, "", 1005},
    };
    for (bool on : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.field << " on=" << on);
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
            EXPECT_EQ(modal.Pending(), 0u);
            EXPECT_TRUE(IsEnabled(page, 1049));
        }
    }
    // An empty password is named first even when the address is empty too.
    FillFtp(page);
    Type(page, 1072, "");
    SetAddress(page, 1987, "");
    ExpectBox(1005);
    Press(page, 1049);
    EXPECT_TRUE(WritesOf(IPC_CFG_SET_FTP).empty());
}

TEST_F(IpcCameraTabs, FtpSaveBuildsAZeroedBlockAndLeavesTheScreenAlone) {
    auto& page = Open<CIPCFtpDlg>(9, IpcPageKind::Ftp);
    // Bytes the page does not show are not sent back.
    Bytes stored = Camera().ConfigBlock(IPC_CFG_GET_FTP);
    stored[0] = 0x77;
    stored[170] = 0x55;
    Camera().SetConfigBlock(IPC_CFG_GET_FTP, stored);
    ChooseTab(9);
    FillFtp(page);
    Type(page, 1526, "70000");  // no range check: sent as typed
    SetCheck(page, 1974, false);
    ExpectBox(548);
    Press(page, 1049);
    const auto writes = WritesOf(IPC_CFG_SET_FTP);
    ASSERT_EQ(writes.size(), 1u);
    Bytes expected(kCfgFtpBytes, 0);
    WriteTextField(expected.data() + 8, 64, "127.0.0.9");
    le::StoreU32(expected.data() + 72, 70000);
    WriteTextField(expected.data() + 76, 32, "user");
    WriteTextField(expected.data() + 108, 36, "secret");
    WriteTextField(expected.data() + 144, 28, "/up");
    EXPECT_EQ(writes[0], expected);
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
    SetDeviceNames("gate", "ch1");
    Press(page, 1662);
    EXPECT_EQ(TextOf(page, 1977), "/gate");
    Press(page, 1978);
    Press(page, 1978);
    EXPECT_EQ(TextOf(page, 1977), "/gate/ch1") << "replaced, not appended";

    // A failed read keeps the last names.
    Camera().RefuseNext(IPC_CFG_GET_DEVICE_INFO);
    Type(page, 1977, "x");
    Press(page, 1662);
    EXPECT_EQ(TextOf(page, 1977), "/gate");

    // A composed directory longer than the field is cut where a character starts.
    SetDeviceNames("大门摄像机", "通道一号");  // 1 + 15 + 1 + 12 bytes
    Press(page, 1978);
    const std::string directory = TextOf(page, 1977);
    EXPECT_EQ(directory, "/大门摄像机/通道一") << "26 bytes; the next character would pass 27";
    EXPECT_LE(directory.size(), 27u);
}
