// What every recorder page shares, shown on the system, date and time and daylight-saving
// pages: the result boxes and log rows of a save, refused writes, and the log text.

#include <gtest/gtest.h>

#include <functional>

#include "PageFixture.h"
#include "byteorder/LittleEndian.h"
#include "controls/UnreadCover.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/DSTDlg.h"
#include "recorderpages/DateTimeDlg.h"
#include "recorderpages/SystemConfigDlg.h"

using namespace winui::test;

namespace pages_test {
namespace {

// Lets one test body run over all three pages, whose titles, save buttons and blocks differ: two
// use button 1189 and the daylight-saving page 1216.
struct PageCase {
    const char* title;  // as the log row names it
    UINT applyButton;
    std::uint32_t block;  // the block a change of `edit` makes differ
    std::function<void(HWND page)> edit;
};

class PageContract : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        system_ = &PageOf<CSystemConfigDlg>(RecorderPageKind::System);
        dateTime_ = &PageOf<CDateTimeDlg>(RecorderPageKind::DateTime);
        dst_ = &PageOf<CDSTDlg>(RecorderPageKind::Dst);
    }
    // The three pages with a change each, in the frame's order.
    std::vector<std::pair<CRecorderPage*, PageCase>> Pages() {
        // SetUp must have filled the three pointers. Each edit has to differ from what a fresh
        // recorder gives, so 1181 must start checked and 1166 must not start at entry 0; otherwise
        // the page counts as unchanged and a save answers with box 546.
        return {
            {system_,
             {"System", 1189, corvane::DVR_CFG_DEVICE,
              [](HWND page) { SetText(page, 1142, "Lobby"); }}},
            {dateTime_,
             {"System Time", 1189, corvane::DVR_CFG_DATE_TIME,
              [](HWND page) { Choose(page, 1166, 0); }}},
            {dst_,
             {"DST", 1216, corvane::DVR_CFG_DST, [](HWND page) { SetChecked(page, 1181, false); }}},
        };
    }

    CSystemConfigDlg* system_ = nullptr;
    CDateTimeDlg* dateTime_ = nullptr;
    CDSTDlg* dst_ = nullptr;
};

TEST_F(PageContract, ApplyWithoutChangeSendsNothingAndLogsAFailedSave) {
    OpenSession();
    std::vector<std::string> rows;
    for (auto& [page, c] : Pages()) {
        SCOPED_TRACE(c.title);
        ShowPage(*page);
        ExpectBox(546);
        Click(Page(), static_cast<int>(c.applyButton));
        Settle();
        // No write is sent, yet the log still gets the failed-save text, the same one a refused
        // write leaves. The rows are collected in page order because LogRows returns them oldest
        // first.
        rows.push_back(std::string("Remote Config[") + c.title +
                       "]: Save Failed, May be someone else is editing!");
    }
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(LogRows(), rows);
}

TEST_F(PageContract, AfterTheSessionClosedASaveOnlyAsksToReconnect) {
    OpenSession();
    for (auto& [page, c] : Pages()) {
        SCOPED_TRACE(c.title);
        ShowPage(*page);
        c.edit(Page());
        CloseSession();
        ExpectBox(956);
        Click(Page(), static_cast<int>(c.applyButton));
        Settle();
        // Entering the next session hides the changed page: its save still finds the
        // session closed.
        ExpectBox(733, IDOK);
        ExpectBox(956);
        // Entering the session again also gives the next page of the loop an open one; without it
        // ShowPage would work on a closed session.
        ReloadSession();
        Settle();
    }
    EXPECT_TRUE(Writes().empty());
    // Unlike the save without a change, this one leaves no row in the log at all.
    EXPECT_TRUE(LogRows().empty());
}

TEST_F(PageContract, ARefusedWriteKeepsTheRecorderValuesForTheNextSwitch) {
    enum class Refusal { BlockRefused, HeldByAnotherClient };
    for (Refusal refusal : {Refusal::BlockRefused, Refusal::HeldByAnotherClient}) {
        // Each pass starts a new recorder, so the blocks and refusals of the first do not reach
        // the second.
        OpenSession();
        for (auto& [page, c] : Pages()) {
            SCOPED_TRACE(c.title);
            if (refusal == Refusal::BlockRefused) {
                Model().SetRefuseWrites(c.block, true);
            } else {
                Model().SetConfigHeldElsewhere(true);
            }
            ShowPage(*page);
            // Taken before the edit. After the refusal the frame's cache and the recorder must
            // both still equal it, so a refused value cannot stay in the cache.
            const std::vector<std::uint8_t> before = Cached(c.block);
            c.edit(Page());
            ExpectBox(549);
            Click(Page(), static_cast<int>(c.applyButton));
            Settle();
            EXPECT_EQ(Cached(c.block), before);
            EXPECT_EQ(Stored(c.block), before);
            // The next switch shows the recorder's values: leaving asks nothing.
            ShowPage(*page);
            HidePage();
            Settle();
            // Both refusals are lifted whichever was set, as the next page in the loop sets its
            // own.
            Model().SetRefuseWrites(c.block, false);
            Model().SetConfigHeldElsewhere(false);
        }
    }
    for (const std::string& row : LogRows()) {
        EXPECT_NE(row.find("]: Save Failed"), std::string::npos) << row;
    }
}

TEST_F(PageContract, ASaveOfTwoRecordersLogsTheSameText) {
    OpenSession({}, "north");
    ShowPage(*dst_);
    SetChecked(Page(), 1181, false);
    ExpectBox(548);
    Click(Page(), 1216);
    Settle();
    // The second recorder starts with its own defaults, so 1181 has to be cleared there again. Its
    // name differs to show that the log text does not carry it.
    SwitchToRecorder({}, "south");
    ShowPage(*dst_);
    SetChecked(Page(), 1181, false);
    ExpectBox(548);
    Click(Page(), 1216);
    Settle();
    std::vector<std::string> rows = LogRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], rows[1]);
    EXPECT_EQ(rows[0], "Remote Config[DST]: Save Successfully!");
}

TEST_F(PageContract, DefaultShowsTheFactoryValuesAndLeavingAsksToSaveThem) {
    OpenSession();
    std::vector<std::uint8_t> factory = Model().DefaultBlock(corvane::DVR_CFG_DEVICE);
    // snprintf writes at most 33 bytes at offset 72: 32 characters and the terminating zero.
    std::snprintf(reinterpret_cast<char*>(factory.data() + 72), 33, "%s", "Factory");
    Model().SetDefaultBlock(corvane::DVR_CFG_DEVICE, factory);
    ReloadSession();
    ShowPage(*system_);
    Click(Page(), 1188);
    EXPECT_EQ(Text(Page(), 1142), "Factory");
    EXPECT_TRUE(Writes().empty()) << "Default sends nothing";
    // The defaults are in the controls but not yet saved, so the page counts as changed: leaving
    // asks, and OK saves it with box 548.
    ExpectBox(733, IDOK);
    ExpectBox(548);
    HidePage();
    Settle();
    EXPECT_STREQ(reinterpret_cast<const char*>(Stored(corvane::DVR_CFG_DEVICE).data() + 72),
                 "Factory");

    // Without a default block the controls stay as they are.
    Model().RemoveDefaultBlock(corvane::DVR_CFG_DST);
    ReloadSession();
    ShowPage(*dst_);
    // The month is kept to prove that "Jan" is a change; if the recorder already gave "Jan", the
    // check after Default would show nothing.
    const std::string month = Text(Page(), 1209);
    ASSERT_TRUE(Choose(Page(), 1209, "Jan"));
    Click(Page(), 1188);
    EXPECT_EQ(Text(Page(), 1209), "Jan");
    EXPECT_NE(month, "Jan");
    ExpectBox(733, IDCANCEL);
    HidePage();
    Settle();
}

TEST_F(PageContract, AMissingBlockIsNeverReadAndItsSaveReportsADataError) {
    OpenSession();
    Model().RemoveBlock(corvane::DVR_CFG_DST);
    ReloadSession();
    ShowPage(*dst_);
    // The button is covered; its command still saves nothing.
    ExpectBox(547);
    // The command goes straight to the page because the button is covered. The low word is the
    // button id and the high word the notification.
    dst_->SendMessage(WM_COMMAND, MAKEWPARAM(1216, BN_CLICKED), 0);
    Settle();
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(LogRows(), std::vector<std::string>{
                             "Remote Config[DST]: Save Failed, May be someone else is editing!"});
}

TEST_F(PageContract, APageWhoseBlockTheRecorderDidNotGiveShowsNoOtherRecordersValues) {
    // Covered means that the text control exists, is visible and reads as UI string 547. A page
    // without that control counts as uncovered.
    const auto covered = [&](const CRecorderPage& page) {
        CWnd* text = page.GetDlgItem(CUnreadCover::kTextId);
        return text != nullptr && text->IsWindowVisible() &&
               Text(page.m_hWnd, CUnreadCover::kTextId) == Text(547);
    };
    OpenSession();
    // The page is shown with real values first, so there is something old that could wrongly stay
    // on it after the switch.
    ShowPage(*dst_);
    EXPECT_FALSE(covered(*dst_));
    EXPECT_TRUE(::IsWindowVisible(dst_->GetDlgItem(1181)->m_hWnd));
    HidePage();
    Settle();

    // The next recorder does not give the block: nothing the page showed before is shown.
    devsim::RecorderOptions without;
    without.unservedConfigIds = {corvane::DVR_CFG_DST};
    SwitchToRecorder(without, "dvr-without-dst");
    ShowPage(*dst_);
    EXPECT_TRUE(covered(*dst_));
    EXPECT_FALSE(::IsWindowVisible(dst_->GetDlgItem(1181)->m_hWnd));
    EXPECT_FALSE(::IsWindowVisible(dst_->GetDlgItem(1216)->m_hWnd));
    ExpectBox(547);
    dst_->SendMessage(WM_COMMAND, MAKEWPARAM(1216, BN_CLICKED), 0);
    Settle();
    EXPECT_TRUE(Writes().empty());
    // Nothing could be edited: leaving asks nothing.
    HidePage();
    Settle();

    // A recorder that gives it shows the page again.
    SwitchToRecorder({}, "dvr-with-dst");
    ShowPage(*dst_);
    EXPECT_FALSE(covered(*dst_));
    EXPECT_TRUE(::IsWindowVisible(dst_->GetDlgItem(1181)->m_hWnd));
    EXPECT_TRUE(::IsWindowVisible(dst_->GetDlgItem(1216)->m_hWnd));
    HidePage();
    Settle();
}

}  // namespace
}  // namespace pages_test
