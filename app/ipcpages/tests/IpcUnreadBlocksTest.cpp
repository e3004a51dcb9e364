// Camera blocks that were not read, against a simulated camera that refuses or never answers
// the read: the page shows none of its values but "Get param error!", its save writes nothing,
// and the next successful read brings the page back. One road each: the encode blocks read at
// session entry, a tab of the panel, and the pages the frame hosts.

#include <gtest/gtest.h>

#include "controls/UnreadCover.h"
#include "controls/testing/BoxAnswers.h"
#include "ipcpages/AlarmParamPage.h"
#include "ipcpages/EncodePage.h"
#include "ipcpages/FtpPage.h"
#include "ipcpages/IpcParamPage.h"
#include "ipcpages/PtzAdvancePage.h"
#include "ipcpages/testing/IpcPageFixture.h"
#include "remotecfg/RemoteConfigTitle.h"

using ipcpages_test::IpcPageFixture;
using namespace ipcpages;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr char kReadError[] = "Get param error!";

class IpcUnreadBlocks : public IpcPageFixture {
protected:
    // The page's text says the read failed, and `controlId` of its controls is not shown.
    static ::testing::AssertionResult ShowsReadError(CWnd& page, int controlId) {
        CWnd* text = page.GetDlgItem(CUnreadCover::kTextId);
        if (text == nullptr || !text->IsWindowVisible()) {
            return ::testing::AssertionFailure() << "no read error shown";
        }
        if (TextOf(page, CUnreadCover::kTextId) != kReadError) {
            return ::testing::AssertionFailure() << "text " << TextOf(page, CUnreadCover::kTextId);
        }
        if (CWnd* control = page.GetDlgItem(controlId);
            control != nullptr && control->IsWindowVisible()) {
            return ::testing::AssertionFailure() << "control " << controlId << " shown";
        }
        return ::testing::AssertionSuccess();
    }
    static bool ShowsNoReadError(CWnd& page) {
        CWnd* text = page.GetDlgItem(CUnreadCover::kTextId);
        return text == nullptr || !text->IsWindowVisible();
    }
    // A save pressed on a page not read: the box, and nothing reaches the camera.
    void ExpectRefusedSave(CWnd& page, int saveButton) {
        controls::test::AnswerWarning(modal, IDOK, kReadError);
        Press(page, saveButton);
        EXPECT_EQ(modal.Pending(), 0u) << "no box";
    }
};

}  // namespace

TEST_F(IpcUnreadBlocks, AnEncodeReadThatStallsAtEntryIsNeitherShownNorSaved) {
    constexpr int kBitRateEdit = 1757;
    constexpr int kSaveButton = 1685;
    const std::int32_t camera = AddCamera();
    const Bytes stored = Camera().ConfigBlock(IPC_CFG_GET_ENCODE);
    Camera().NoReplyNext(IPC_CFG_GET_ENCODE, devsim::ConfigRequest::Get);
    EnterCamera(camera);
    auto& page = PanelPage<CIPCEncodeCfgDlg>(IpcPageKind::Encode);
    ASSERT_TRUE(Shown(page));
    EXPECT_TRUE(ShowsReadError(page, kBitRateEdit));
    ClearWrites();
    ExpectRefusedSave(page, kSaveButton);
    EXPECT_TRUE(WritesOf(IPC_CFG_SET_ENCODE).empty());
    EXPECT_EQ(Camera().ConfigBlock(IPC_CFG_GET_ENCODE), stored);

    // The tab chosen again reads the blocks: the camera's values, and a save reaches it.
    ChooseTab(0);
    EXPECT_TRUE(ShowsNoReadError(page));
    EXPECT_TRUE(Shown(*page.GetDlgItem(kBitRateEdit)));
    EXPECT_EQ(TextOf(page, kBitRateEdit), "4000");
    ExpectBox(548);
    Press(page, kSaveButton);
    EXPECT_EQ(WritesOf(IPC_CFG_SET_ENCODE).size(), 1u);
}

TEST_F(IpcUnreadBlocks, AQuietTabWhoseReadIsRefusedSaysSoAndSavesNothing) {
    constexpr int kAddressEdit = 1987;
    constexpr int kSaveButton = 1049;
    EnterNewCamera();
    // Read once, so that the page holds this camera's values from before.
    ChooseTab(9);
    auto& page = PanelPage<CIPCFtpDlg>(IpcPageKind::Ftp);
    ASSERT_TRUE(Shown(page));
    EXPECT_EQ(TextOf(page, 1521), "ftp-user");

    Camera().RefuseNext(IPC_CFG_GET_FTP, devsim::ConfigRequest::Get);
    ChooseTab(1);  // any other tab, then back
    ChooseTab(9);
    EXPECT_TRUE(TakeBoxTexts().empty()) << "the tab reads quietly";
    ASSERT_TRUE(Shown(page));
    EXPECT_TRUE(ShowsReadError(page, kAddressEdit));
    EXPECT_TRUE(ShowsReadError(page, 1521));
    ClearWrites();
    ExpectRefusedSave(page, kSaveButton);
    EXPECT_TRUE(WritesOf(IPC_CFG_SET_FTP).empty());

    ChooseTab(9);
    EXPECT_TRUE(ShowsNoReadError(page));
    EXPECT_TRUE(Shown(*page.GetDlgItem(kAddressEdit)));
    EXPECT_EQ(TextOf(page, kAddressEdit), "127.0.0.1");
}

TEST_F(IpcUnreadBlocks, FramePagesWhoseReadIsRefusedSayItAndSaveNothing) {
    EnterNewCamera();
    // A hosted page: the frame reads its block when it opens the page.
    {
        const Bytes stored = Camera().Parameter(IPC_PARAM_MOTION);
        Camera().RefuseNext(IPC_PARAM_MOTION, devsim::ConfigRequest::Get);
        frame_->SendMessage(WM_IPC_OPEN_MOTION, 0, 0);
        winui::test::Pump();
        auto* page = dynamic_cast<CIPCMotionDlg*>(frame_->HostedCameraPage(WM_IPC_OPEN_MOTION));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(Shown(*page));
        EXPECT_TRUE(ShowsReadError(*page, CIpcAlarmParamPage::kSaveButton));
        ExpectRefusedSave(*page, CIpcAlarmParamPage::kSaveButton);
        EXPECT_EQ(Camera().Parameter(IPC_PARAM_MOTION), stored);
        // Opened again, the read succeeds.
        frame_->SendMessage(WM_IPC_OPEN_MOTION, 0, 0);
        winui::test::Pump();
        EXPECT_TRUE(ShowsNoReadError(*page));
        EXPECT_TRUE(Shown(*page->GetDlgItem(CIpcAlarmParamPage::kSaveButton)));
    }
    // The PTZ page the frame reads once a session.
    {
        const Bytes stored = Camera().Parameter(IPC_PARAM_PTZ_ADVANCE);
        Camera().RefuseNext(IPC_PARAM_PTZ_ADVANCE, devsim::ConfigRequest::Get);
        frame_->SendMessage(WM_IPC_OPEN_PTZ_ADVANCE, 0, 0);
        winui::test::Pump();
        CIPCPTZAdvanceDlg& page = frame_->FramePtzAdvancePage();
        ASSERT_TRUE(Shown(page));
        EXPECT_TRUE(ShowsReadError(page, 1656));
        Type(page, 1802, "30");
        ExpectRefusedSave(page, 1656);
        EXPECT_EQ(Camera().Parameter(IPC_PARAM_PTZ_ADVANCE), stored);
        frame_->SendMessage(WM_IPC_OPEN_PTZ_ADVANCE, 0, 0);
        winui::test::Pump();
        EXPECT_TRUE(ShowsNoReadError(page));
    }
    // A parameter page the frame queries when this session has no copy.
    {
        const Bytes stored = Camera().Parameter(IPC_PARAM_ISP);
        Camera().RefuseNext(IPC_PARAM_ISP, devsim::ConfigRequest::Get);
        frame_->SendMessage(WM_IPC_OPEN_ISP, 0, 0);
        winui::test::Pump();
        CIpcParamPage* page = frame_->FrameParamPage(CameraPage::Isp);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(Shown(*page));
        EXPECT_TRUE(ShowsReadError(*page, 1656));
        ExpectRefusedSave(*page, 1656);
        EXPECT_EQ(Camera().Parameter(IPC_PARAM_ISP), stored);
        frame_->SendMessage(WM_IPC_OPEN_ISP, 0, 0);
        winui::test::Pump();
        EXPECT_TRUE(ShowsNoReadError(*page));
    }
}
