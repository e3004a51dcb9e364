// A decoder's remote configuration and its accounts against a simulated decoder.

#include <arpa/inet.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "core/LangTable.h"
#include "corvane/ByteOrder.h"
#include "corvane/Corvane.h"
#include "devsim/DecoderServer.h"
#include "net/Address.h"
#include "recorderpages/UpgradeDecoder.h"
#include "tvwall/DecoderRemoteConfig.h"
#include "tvwall/TvWallMessages.h"
#include "winui/IPAddressCtrl.h"
#include "winui/testkit/UiTest.h"

namespace {

using namespace winui::test;

class RemoteConfigTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The tests compare box and label texts literally, so the English table has to be loaded
        // before a dialog opens.
        GetLangTable().Load(CLangTable::kEnglishLanguageId);
        CORVANE::CORVANE_Init();
        decoder_ = std::make_unique<devsim::DecoderServer>();
        // A fatal failure here returns before Login, and the test body is then skipped; TearDown
        // still runs and finds decoder_ set.
        ASSERT_TRUE(decoder_->Start());
        Login();
    }
    void TearDown() override {
        // The client side is shut down while the decoder still runs, the reverse of the order in
        // SetUp.
        CORVANE::CORVANE_Cleanup();
        decoder_->Stop();
        UiTest::TearDown();
    }
    void Login() {
        CORVANE::_net_login login{};
        // Login can be called again during a test; it simply replaces handle_, and later Run calls
        // use the new one.
        handle_ =
            CORVANE::CORVANE_Login_Decoder("admin", "admin", "127.0.0.1", decoder_->Port(), &login);
        ASSERT_GT(handle_, 0);
    }
    // Runs the dialog: `steps` drive it; the result and the relogin flag.
    std::pair<INT_PTR, int> Run(const std::function<void(CDecoderRemoteConfig&, HWND)>& steps) {
        CDecoderRemoteConfig dialog;
        dialog.SetDecoderHandle(handle_);
        // DoModal returns only when the dialog has closed, so the steps must be registered first.
        // They may hold the local dialog by reference because they run during DoModal.
        modal.OnDialog(CDecoderRemoteConfig::IDD, [&](HWND hwnd) { steps(dialog, hwnd); });
        const INT_PTR result = dialog.DoModal();
        return {result, dialog.NeedsRelogin()};
    }
    // Expects a box with this text, answered OK.
    void ExpectBox(const std::string& text) {
        // The text is captured by value: the handler runs after ExpectBox has returned, when the
        // caller's temporary string is gone.
        modal.OnDialog(440, [text](HWND box) {
            EXPECT_EQ(Text(box, 1803), text);
            Click(box, IDOK);
        });
    }
    static void SetAddress(CDecoderRemoteConfig& dialog, int id, const char* dotted) {
        dialog.Network().GetDlgItem(id)->SendMessage(
            IPM_SETADDRESS, 0, static_cast<LPARAM>(ntohl(net::InetAddr(dotted))));
    }

    std::unique_ptr<devsim::DecoderServer> decoder_;
    long handle_ = 0;
};

TEST_F(RemoteConfigTest, OpeningFillsThePagesAndOkWithoutChangeSendsOnlyAccounts) {
    auto [result, relogin] = Run([&](CDecoderRemoteConfig& dialog, HWND hwnd) {
        CString text;
        dialog.Page(1)->GetDlgItemText(1104, text);
        EXPECT_EQ(text, "devsim decoder");
        dialog.Page(1)->GetDlgItemText(1107, text);
        EXPECT_EQ(text, "4");
        // Page 2 is read while page 1 is the one shown, so the pages must be filled on opening and
        // not when they are first visited.
        dialog.Page(2)->GetDlgItemText(1548, text);
        EXPECT_EQ(text, "MCU 1.0.4");
        dialog.Page(2)->GetDlgItemText(1542, text);
        EXPECT_EQ(text, "20150101");
        dialog.Network().GetDlgItemText(CNetSetting::kAddressId, text);
        EXPECT_EQ(text, "127.0.0.1");
        dialog.Network().GetDlgItemText(CNetSetting::kMacId, text);
        EXPECT_EQ(text, "1a2b3c4d");
        ASSERT_EQ(dialog.Accounts().List().GetItemCount(), 1);
        EXPECT_EQ(dialog.Accounts().List().GetItemText(0, 1), "admin");
        EXPECT_EQ(dialog.ShownPage(), 1);
        ExpectBox("Save Successfully!");
        Click(hwnd, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(relogin, 0);
    // OK writes the accounts even when nothing was edited, whereas the network block goes out only
    // after a change.
    EXPECT_EQ(decoder_->UserWrites(), 1);
    EXPECT_EQ(decoder_->NetworkWrites(), 0);
    // The admin password was kept though the decoder never handed it out.
    EXPECT_STREQ(reinterpret_cast<const char*>(decoder_->Accounts()[0].data() + 48), "admin");
}

TEST_F(RemoteConfigTest, NetworkOutcomes) {
    decoder_->SetConflicts({"127.0.0.77"});
    // Refused: the dialog stays, and a second OK sends the block again.
    auto [result, relogin] = Run([&](CDecoderRemoteConfig& dialog, HWND hwnd) {
        SetAddress(dialog, CNetSetting::kAddressId, "127.0.0.77");
        ExpectBox("IP Address Conflict");
        Click(hwnd, IDOK);
        EXPECT_TRUE(::IsWindowVisible(hwnd));
        ExpectBox("IP Address Conflict");
        Click(hwnd, IDOK);
        // A refused block must not count as saved, or the second OK would find nothing changed and
        // send nothing.
        EXPECT_EQ(decoder_->NetworkWrites(), 2);
        SetAddress(dialog, CNetSetting::kMaskId, "255.0.255.0");
        SetAddress(dialog, CNetSetting::kAddressId, "127.0.0.1");
        ExpectBox("IP addresses are not available, or network mask error!");
        Click(hwnd, IDOK);
        EXPECT_TRUE(::IsWindowVisible(hwnd));
        // Only the MAC text, cut to 8 bytes: saved, no new login needed.
        SetAddress(dialog, CNetSetting::kMaskId, "255.0.0.0");
        dialog.Network().SetDlgItemText(CNetSetting::kMacId, "0123456789");
        ExpectBox("Save Successfully!");
        Click(hwnd, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(relogin, 0);
    // Two writes for the conflict, one for the bad mask and one for the MAC text: the bad mask is
    // sent to the decoder as well.
    EXPECT_EQ(decoder_->NetworkWrites(), 4);
    // The 8 bytes at offset 20 are compared with an explicit length, since a text that fills them
    // leaves no room for a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoder_->NetworkBlock().data() + 20), 8),
              "01234567");

    // A new address: 848 and a new login.
    std::tie(result, relogin) = Run([&](CDecoderRemoteConfig& dialog, HWND hwnd) {
        SetAddress(dialog, CNetSetting::kAddressId, "127.0.0.2");
        ExpectBox("Network configuration has been modified, please login again!");
        Click(hwnd, IDOK);
    });
    // The dialog closes with IDOK as after a plain save; the relogin flag alone tells the caller
    // that the address moved.
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(relogin, 1);
}

TEST_F(RemoteConfigTest, FailedAccountsSendNoNetworkBlock) {
    decoder_->SetRefuseWrites(true);
    auto [result, relogin] = Run([&](CDecoderRemoteConfig& dialog, HWND hwnd) {
        // The changed address gives the dialog a network block to send. Without it, the zero
        // writes checked below would prove nothing about the order, accounts first and network
        // only after they succeed.
        SetAddress(dialog, CNetSetting::kAddressId, "127.0.0.2");
        ExpectBox("User apply failed!");
        Click(hwnd, IDOK);
        EXPECT_TRUE(::IsWindowVisible(hwnd));
        // The failed OK left the dialog open, so Cancel is needed for DoModal to return.
        Click(hwnd, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(decoder_->NetworkWrites(), 0);
}

TEST_F(RemoteConfigTest, DefaultClosesWithReloginRebootStays) {
    auto [result, relogin] = Run([&](CDecoderRemoteConfig&, HWND hwnd) {
        ExpectBox("Decoder restart successfully!");
        Click(hwnd, CDecoderRemoteConfig::kRebootId);
        EXPECT_TRUE(::IsWindowVisible(hwnd));
        Click(hwnd, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // The decoder was told to restart, so the second dialog gets a handle from a new login.
    Login();
    std::tie(result, relogin) = Run([&](CDecoderRemoteConfig&, HWND hwnd) {
        ExpectBox("Restore the default success, please login again later 2S!");
        Click(hwnd, CDecoderRemoteConfig::kDefaultId);
    });
    // Restoring the defaults closes the dialog with IDOK although OK was never clicked.
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(relogin, 1);
}

TEST_F(RemoteConfigTest, SectionsAndTheUpgradeLock) {
    Run([&](CDecoderRemoteConfig& dialog, HWND hwnd) {
        auto& tree = dialog.Tree();
        // Sections are root items of the tree, and the network section is the second of them.
        HTREEITEM network = tree.GetNextSiblingItem(tree.GetRootItem());
        CRect rect;
        // TRUE asks for the rectangle of the item's text alone, so its centre is a point on the
        // label.
        ASSERT_TRUE(tree.GetItemRect(network, &rect, TRUE));
        ClickAt(tree.m_hWnd, rect.CenterPoint());
        EXPECT_EQ(dialog.ShownPage(), 3);  // a root shows its first child's page
        EXPECT_TRUE(dialog.Network().IsWindowVisible());
        EXPECT_FALSE(dialog.Page(1)->IsWindowVisible());
        EXPECT_EQ(Text(hwnd, CDecoderRemoteConfig::kLabelId), "  Network Setting");

        ::SendMessage(hwnd, WM_DEC_UPGRADE_STARTED, 0, 0);
        // SendMessage returns after the dialog has handled the message, so the locked state can be
        // checked without pumping. The list includes both ways of closing by button, OK and
        // Cancel.
        for (int id : {CDecoderRemoteConfig::kTreeId, CDecoderRemoteConfig::kDefaultId,
                       CDecoderRemoteConfig::kRebootId, static_cast<int>(IDOK),
                       static_cast<int>(IDCANCEL)}) {
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hwnd, id))) << id;
        }
        EXPECT_FALSE(dialog.GetCloseTracking());
        ::SendMessage(hwnd, WM_DEC_UPGRADE_ENDED, 0, 0);
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hwnd, IDCANCEL)));
        EXPECT_TRUE(dialog.GetCloseTracking());
        Click(hwnd, IDCANCEL);
    });
}

// The "Update Remotely" page upgrades the decoder; every start locks the dialog and its end,
// after completion or Stop, unlocks it again.
TEST_F(RemoteConfigTest, TheUpgradePageLocksTheDialogFromStartToEnd) {
    // The process id keeps test processes that run at the same time from sharing the file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("decoder-page-" + std::to_string(::getpid()) + ".tar");
    // Three full chunks and 5 bytes more, so the upload has to end with a short fourth chunk.
    std::string firmware(3 * corvane::kDecUpgradeChunkBytes + 5, '\0');
    for (std::size_t i = 0; i < firmware.size(); ++i) {
        // Neighbouring bytes differ (1, 4, 7 and so on, wrapping at 256), so a lost or shifted
        // byte shows up in the final comparison.
        firmware[i] = static_cast<char>(i * 3 + 1);
    }
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the page opens it.
    std::ofstream(path, std::ios::binary).write(firmware.data(), firmware.size());
    // The delay keeps an upload running long enough to observe the lock and to stop the second one
    // midway.
    decoder_->SetUpgradeChunkDelayMs(300);
    Run([&](CDecoderRemoteConfig& dialog, HWND hwnd) {
        auto& tree = dialog.Tree();
        HTREEITEM update = tree.GetRootItem();
        // The update section is the last root item, found by walking the siblings to the end.
        while (tree.GetNextSiblingItem(update) != nullptr) {
            update = tree.GetNextSiblingItem(update);
        }
        CRect rect;
        ASSERT_TRUE(tree.GetItemRect(update, &rect, TRUE));
        ClickAt(tree.m_hWnd, rect.CenterPoint());
        ASSERT_EQ(dialog.ShownPage(), 12);
        CUpgradeDecoder& page = dialog.Upgrade();
        EXPECT_TRUE(page.IsWindowVisible());
        EXPECT_EQ(Text(hwnd, CDecoderRemoteConfig::kLabelId), "  Update Remotely");
        SetText(page.m_hWnd, CUpgradeDecoder::kPathId, path.string());
        // Cancel stands for the whole lock here.
        const auto locked = [&] { return !::IsWindowEnabled(::GetDlgItem(hwnd, IDCANCEL)); };

        // Completed: the box, then the end.
        ExpectBox("Upload OK,Updating,Do Not Cut Power!");
        Click(page.m_hWnd, CUpgradeDecoder::kUpgradeId);
        ASSERT_TRUE(page.IsRunning());
        ASSERT_TRUE(PumpUntil(locked));
        EXPECT_FALSE(dialog.GetCloseTracking());
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hwnd, CDecoderRemoteConfig::kTreeId)));
        // Four delayed chunks take over a second, hence the larger limit. The unlock is awaited
        // separately, as it need not have arrived when IsRunning turns false.
        ASSERT_TRUE(PumpUntil([&] { return !page.IsRunning(); }, 20000));
        ASSERT_TRUE(PumpUntil([&] { return !locked(); }));
        EXPECT_TRUE(dialog.GetCloseTracking());

        // Stopped halfway: the end all the same.
        Click(page.m_hWnd, CUpgradeDecoder::kUpgradeId);
        ASSERT_TRUE(PumpUntil(locked));
        // The same button stops a running upgrade. IsRunning is false as soon as the click
        // returns, while the unlock is still waited for.
        Click(page.m_hWnd, CUpgradeDecoder::kUpgradeId);
        EXPECT_FALSE(page.IsRunning());
        ASSERT_TRUE(PumpUntil([&] { return !locked(); }));
        Click(hwnd, IDCANCEL);
    });
    auto uploads = decoder_->Uploads();
    // The stopped upload is recorded too, as the second entry and incomplete.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_TRUE(uploads[0].complete);
    EXPECT_EQ(std::string(uploads[0].bytes.begin(), uploads[0].bytes.end()), firmware);
    EXPECT_FALSE(uploads[1].complete);
    std::filesystem::remove(path);
}

}  // namespace
