// The camera SD card page through the real frame against a simulated camera: what a query
// shows, which formats are refused before anything is sent, and how a format's progress
// ends (done, refused, stalled or failed).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byteorder/LittleEndian.h"
#include "camproto/CameraProtocol.h"
#include "ipcpages/DiskInfoPage.h"
#include "ipcpages/testing/IpcPageFixture.h"
#include "winui/ListCtrl.h"
#include "winui/ProgressCtrl.h"

using ipcpages_test::IpcPageFixture;
using Bytes = std::vector<std::uint8_t>;
using Page = CIPCDiskInfoDlg;

namespace {

// The unsigned 64-bit type matters: 30 * kGiB is 32212254720 bytes, which a 32-bit value cannot
// hold.
constexpr std::uint64_t kGiB = 1ull << 30;

// Tests take these helpers in order: QueryCard opens the page and fills its rows, StartFormat
// confirms the question and leaves the page polling, and Tick then runs one poll at a time.
// Camera() is asked afterwards what it received.
class IpcDiskInfoPage : public IpcPageFixture {
protected:
    // The stall limit is set through the class, not through one page, so a test that sets it to 0
    // would pass that on to the next test unless it is put back here.
    void TearDown() override {
        Page::SetFormatStallMs(Page::kDefaultFormatStallMs);
        IpcPageFixture::TearDown();
    }
    Page& Open() {
        // A camera is entered only when the frame has no session yet. Later calls in the same test
        // therefore come back to the same camera and to whatever its page still shows.
        if (frame_->SessionDeviceId() == 0) {
            EnterNewCamera();
        }
        frame_->SendMessage(WM_IPC_OPEN_DISK, 0, 0);
        winui::test::Pump();
        auto* page = dynamic_cast<Page*>(frame_->HostedCameraPage(WM_IPC_OPEN_DISK));
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(page != nullptr && Shown(*page));
        return *page;
    }
    // Query with the card `card`: the page as the operator then sees it.
    Page& QueryCard(const devsim::SdCardOptions& card) {
        // Open comes before SetSdCard because it may be the step that adds the camera. The card
        // must in turn be in place before the press, since the press is what reads it.
        Page& page = Open();
        Camera().SetSdCard(card);
        Press(page, Page::kQueryButton);
        return page;
    }
    static CListCtrl& List(Page& page) {
        return *static_cast<CListCtrl*>(page.GetDlgItem(Page::kPartitionList));
    }
    static std::vector<std::string> Row(Page& page, int row) {
        std::vector<std::string> texts;
        // Column 0 is left out. The five texts are the partition number, type, state, size and
        // free space, as the slots in the row test show.
        for (int column = 1; column <= 5; ++column) {
            texts.emplace_back(List(page).GetItemText(row, column).GetString());
        }
        return texts;
    }
    static int Bar(Page& page) {
        return static_cast<CProgressCtrl*>(page.GetDlgItem(Page::kProgress))->GetPos();
    }
    // Fires the poll timer by hand, so no test waits for the real interval. The result is false
    // when the page has no such timer, which is how the tests prove that polling has stopped.
    static bool Tick(Page& page) {
        const bool fired = winui::test::FireTimer(page.m_hWnd, Page::kFormatTimer);
        winui::test::Pump();
        return fired;
    }
    // Idle means both that the four controls can be used again and that the page no longer counts
    // itself as formatting. Checking one without the other would miss a page that is half reset.
    static bool Idle(Page& page) {
        for (int id : {Page::kQueryButton, Page::kFormatButton, Page::kFileSystemList,
                       Page::kPartitionCountList}) {
            if (!IsEnabled(page, id)) {
                return false;
            }
        }
        return !page.Formatting();
    }
    // A card with one unused partition that formats with `progress`.
    static devsim::SdCardOptions Formatting(std::vector<std::int32_t> progress) {
        devsim::SdCardOptions card;
        card.formatProgress = std::move(progress);
        return card;
    }
    // Format pressed and confirmed: the page polls.
    void StartFormat(Page& page) {
        // The answer has to be queued before the press, because the question comes up while the
        // press is being handled.
        ExpectQuestion(170, IDOK);
        Press(page, Page::kFormatButton);
        ASSERT_TRUE(page.Formatting());
        EXPECT_EQ(winui::test::TimerInterval(page.m_hWnd, Page::kFormatTimer), 1000u);
    }
};

}  // namespace

TEST_F(IpcDiskInfoPage, CardNamesAndSizes) {
    // A table entry matches anywhere in the name, as xNAS shows, and case counts, so SDA finds
    // nothing. For sdb-sda the sda entry is met before the sdb one and gives IDE1(main). A name
    // without a match gives an empty text.
    const std::pair<const char*, const char*> names[] = {
        {"sdb1", "IDE2(main)"},    {"mmcblk0", ""}, {"sda", "IDE1(main)"}, {"hda2", "IDE1(main)"},
        {"hbd", "IDE2(main)"},     {"xNAS", "NAS"}, {"sd0", "SD"},         {"SDA", ""},
        {"sdb-sda", "IDE1(main)"},  // the table's order decides, not the place in the name
    };
    for (const auto& [device, shown] : names) {
        EXPECT_EQ(Page::CardName(device), shown) << device;
    }
    // Sizes are in units of 2^30 bytes with two decimals: kGiB / 4 is 268435456 bytes and reads
    // 0.25G.
    EXPECT_EQ(Page::SizeText(30 * kGiB), "30.00G");
    EXPECT_EQ(Page::SizeText(kGiB / 4), "0.25G");
    EXPECT_EQ(Page::SizeText(0), "0.00G");

    // And as a query shows them; a name filling its whole field is cut at the size field.
    devsim::SdCardOptions card;
    card.device = "sdb1";
    card.size = 30 * kGiB;
    card.fileSystem = 1;
    card.partitioned = 0;
    Page& page = QueryCard(card);
    EXPECT_EQ(TextOf(page, Page::kNameText), "IDE2(main)");
    EXPECT_EQ(TextOf(page, Page::kSizeText), "30.00G");
    EXPECT_EQ(TextOf(page, Page::kFileSystemText), "EXT3");
    EXPECT_EQ(TextOf(page, Page::kPartitionedText), Lang(156));
    // Labels 1765 and 1766 belong to the frame's breadcrumb: first the group, then the page within
    // it.
    EXPECT_EQ(TextOf(*frame_, 1765), Lang(90));
    EXPECT_EQ(TextOf(*frame_, 1766), Lang(154));

    card.device = "mmcblk0";
    // 9 stands for a file system the page has no name for, so it shows text 158 where 1 gave EXT3.
    // The partitioned flag turns over as well, from text 156 to 155.
    card.fileSystem = 9;
    card.partitioned = 1;
    QueryCard(card);
    EXPECT_EQ(TextOf(page, Page::kNameText), "");
    EXPECT_EQ(TextOf(page, Page::kFileSystemText), Lang(158));
    EXPECT_EQ(TextOf(page, Page::kPartitionedText), Lang(155));
}

TEST_F(IpcDiskInfoPage, UsedSlotsBecomeRowsInSlotOrder) {
    devsim::SdCardOptions card;
    // Traced to its row: number 1, type 0 shown as text 166, state 0 shown as text 168, then the
    // size and the free space.
    card.slots[0] = {1, 0, 0, 10 * kGiB, 4 * kGiB};
    // An unused slot in the middle makes slot 2 land in row 1, so a row index must not be taken
    // for a slot index.
    card.slots[1] = {};
    card.slots[2] = {7, 1, 3, 2 * kGiB, kGiB / 2};
    Page& page = QueryCard(card);
    ASSERT_EQ(List(page).GetItemCount(), 2);
    EXPECT_EQ(Row(page, 0),
              (std::vector<std::string>{"1", Lang(166), Lang(168), "10.00G", "4.00G"}));
    EXPECT_EQ(Row(page, 1), (std::vector<std::string>{"7", Lang(165), "", "2.00G", "0.50G"}))
        << "an unknown state shows nothing";
    // Beside the rows, the page keeps the camera's answer byte for byte, the unused slot included.
    EXPECT_EQ(Bytes(page.Copy().begin(), page.Copy().end()), Camera().SdCardInfo());
}

TEST_F(IpcDiskInfoPage, FailedQueriesShowTheirBoxAndKeepTheRows) {
    devsim::SdCardOptions card;
    Page& page = QueryCard(card);
    ASSERT_EQ(List(page).GetItemCount(), 1);

    // Two different failures follow. Here the camera refuses the command itself, which gives box
    // 181. Below it answers properly but reports no disks, which gives box 4. The row from the
    // first query has to outlive both.
    Camera().SetNextResult(camproto::CAM_CMD_GET_DISK_INFO, 2);
    ExpectBox(181);
    Press(page, Page::kQueryButton);
    card.disks = 0;
    Camera().SetSdCard(card);
    ExpectBox(4);
    Press(page, Page::kQueryButton);
    EXPECT_EQ(List(page).GetItemCount(), 1);
    EXPECT_TRUE(Idle(page));
    EXPECT_TRUE(Camera().SdFormats().empty());
}

TEST_F(IpcDiskInfoPage, FormatsRefusedBeforeAnythingIsSent) {
    // No rows yet.
    Page& page = Open();
    // The page was opened but never queried, so there is no row to take a state from and box 152
    // comes instead of the question.
    ExpectBox(152);
    Press(page, Page::kFormatButton);

    // Only the first row's state counts.
    devsim::SdCardOptions card;
    // Row 0 has state 2 and row 1 has state 1, and the format is refused with box 153. Further
    // down the states are swapped and the question appears, so the two cases together show that
    // row 0 alone decides.
    card.slots[0] = {1, 0, 2, kGiB, kGiB};
    card.slots[1] = {2, 0, 1, kGiB, kGiB};
    QueryCard(card);
    ExpectBox(153);
    Press(page, Page::kFormatButton);
    EXPECT_TRUE(Camera().SdFormats().empty());
    EXPECT_TRUE(Idle(page));

    // A later row in use: the question comes; Cancel sends nothing.
    card.slots[0].state = 1;
    card.slots[1].state = 2;
    QueryCard(card);
    ExpectQuestion(170, IDCANCEL);
    Press(page, Page::kFormatButton);
    EXPECT_TRUE(Camera().SdFormats().empty());
    EXPECT_TRUE(Idle(page));
    // Cancel must also leave no timer behind, or the page would poll for a format that was never
    // requested.
    EXPECT_FALSE(winui::test::TimerInterval(page.m_hWnd, Page::kFormatTimer).has_value());

    // After hiding and showing, the rows are gone until the next query.
    frame_->SendMessage(WM_IPC_OPEN_ENCODE, 0, 0);
    EXPECT_FALSE(Shown(page));
    // The session still stands, so this shows the page again for the same camera. The missing rows
    // thus come from hiding the page, not from a change of camera.
    Open();
    EXPECT_EQ(List(page).GetItemCount(), 0);
    EXPECT_EQ(TextOf(page, Page::kNameText), "");
    ExpectBox(152);
    Press(page, Page::kFormatButton);
    EXPECT_TRUE(Camera().SdFormats().empty());
}

TEST_F(IpcDiskInfoPage, AFormatFollowsItsProgressToOneSuccessBox) {
    // A limit of 0 ends a format at its first poll without progress; this one always moves.
    Page::SetFormatStallMs(0);
    // Each value answers one poll. The steps 0 to 40, 40 to 85 and 85 to 100 are all rises, so the
    // limit of 0 never comes into play.
    devsim::SdCardOptions card = Formatting({40, 85, 100});
    card.slots[0].type = 1;
    Page& page = QueryCard(card);
    StartFormat(page);
    ASSERT_EQ(Camera().SdFormats().size(), 1u);
    // The request is 16 bytes: the chosen partition count entry at 0, the type at 8 and four zero
    // bytes at 12. The type was set to 1 on the card above, so a request that ignored slot 0 would
    // show up here.
    const Bytes sent = Camera().SdFormats()[0];
    EXPECT_EQ(le::LoadU32(sent.data()), 0u) << "the only partition count entry";
    EXPECT_EQ(le::LoadU32(sent.data() + 8), 1u) << "slot 0's type";
    EXPECT_EQ(Bytes(sent.begin() + 12, sent.end()), Bytes(4, 0));
    EXPECT_FALSE(IsEnabled(page, Page::kQueryButton));
    EXPECT_FALSE(IsEnabled(page, Page::kFileSystemList));

    // Called for its effect: it drops the text of the format question, so that the list taken
    // after the last poll holds nothing but the success box.
    TakeBoxTexts();
    ASSERT_TRUE(Tick(page));
    EXPECT_EQ(Bar(page), 40);
    ASSERT_TRUE(Tick(page));
    EXPECT_EQ(Bar(page), 85);
    // The box is announced just before the third poll, since the polls at 40 and 85 must pass
    // without one.
    ExpectBox(159);
    ASSERT_TRUE(Tick(page));
    EXPECT_EQ(Bar(page), 100);
    EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{Lang(159)});
    EXPECT_FALSE(Tick(page)) << "the polling stopped";
    EXPECT_TRUE(Idle(page));

    // The next format starts the bar from 0 again; Cancel leaves it there.
    ExpectQuestion(170, IDCANCEL);
    Press(page, Page::kFormatButton);
    // The bar stood at 100 after the finished format. It is set back before the question is
    // answered, which is why it reads 0 even after Cancel.
    EXPECT_EQ(Bar(page), 0);
    EXPECT_EQ(Camera().SdFormats().size(), 1u);
}

TEST_F(IpcDiskInfoPage, FormatsThatDoNotEndReportFailure) {
    // The polls field counts timer ticks up to and including the one that shows the box. The last
    // progress value repeats once the list is used up.
    struct Case {
        const char* what;
        std::vector<std::int32_t> progress;
        int stallMs;
        int polls;  // until the failure box
        bool refuseLastRead = false;
    };
    // With a limit of 0, {10} rises from 0 on the first poll and stands still on the second, so it
    // fails at poll 2, while {0} never rises and fails at poll 1. {101} counts as a rise but not
    // as done, so it too fails at poll 2. A negative value or a refused read fails at once, even
    // under the default limit.
    const Case cases[] = {
        {"stuck", {10}, 0, 2},
        {"stuck at 0", {0}, 0, 1},
        {"stuck above 100", {101}, 0, 2},
        {"negative", {30, -2}, Page::kDefaultFormatStallMs, 2},
        {"status refused", {30, 60}, Page::kDefaultFormatStallMs, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page::SetFormatStallMs(c.stallMs);
        // The page and the session are the same for all cases, so each later case also shows that
        // a new format can start after a failed one.
        Page& page = QueryCard(Formatting(c.progress));
        StartFormat(page);
        for (int poll = 1; poll < c.polls; ++poll) {
            ASSERT_TRUE(Tick(page));
            EXPECT_TRUE(page.Formatting());
        }
        if (c.refuseLastRead) {
            // The refusal applies to the next status read, so it is set after the good polls and
            // right before the one that has to fail.
            Camera().SetNextResult(camproto::CAM_CMD_DISK_FORMAT_STATUS, 4);
        }
        ExpectBox(157);
        ASSERT_TRUE(Tick(page));
        EXPECT_TRUE(Idle(page));
        EXPECT_FALSE(Tick(page));
    }

    // A stall within the limit keeps polling.
    Page::SetFormatStallMs(Page::kDefaultFormatStallMs);
    Page& page = QueryCard(Formatting({10}));
    StartFormat(page);
    // The first poll rises to 10 and the next two bring nothing new. They run back to back, far
    // inside the default limit, so the format goes on.
    for (int poll = 0; poll < 3; ++poll) {
        ASSERT_TRUE(Tick(page));
    }
    EXPECT_TRUE(page.Formatting());
    EXPECT_EQ(Bar(page), 10);
}

TEST_F(IpcDiskInfoPage, ARefusedStartLeavesThePageIdle) {
    devsim::SdCardOptions card = Formatting({100});
    card.refuseFormat = true;
    Page& page = QueryCard(card);
    ExpectQuestion(170, IDOK);
    // Question and failure box both come up within the one press, so both are queued first, in the
    // order they appear.
    ExpectBox(157);
    Press(page, Page::kFormatButton);
    // The request did reach the camera and was refused there, unlike the test without a session,
    // where nothing arrives.
    EXPECT_EQ(Camera().SdFormats().size(), 1u);
    EXPECT_TRUE(Idle(page));
    EXPECT_FALSE(Tick(page));
}

TEST_F(IpcDiskInfoPage, AFormatWithoutASessionFails) {
    // The query has to succeed before the session is lost. Without rows the page would stop at box
    // 152 and never try to start the format.
    Page& page = QueryCard(Formatting({100}));
    // The device being configured lost its session: the format did not start.
    manager_->SetCurrentDeviceId(AddOfflineRecorder("offline"));
    ExpectQuestion(170, IDOK);
    ExpectBox(157);
    Press(page, Page::kFormatButton);
    EXPECT_TRUE(Idle(page));
    EXPECT_TRUE(Camera().SdFormats().empty());
}
