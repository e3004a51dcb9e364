// The e-mail page against a simulated recorder through the frame, and its test mail against
// a scripted SMTP server on 127.0.0.1.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <string>

#include "PageFixture.h"
#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "devsim/SmtpServer.h"
#include "recorderpages/SmtpConfig.h"
#include "winui/GuiThread.h"

using namespace winui::test;

namespace pages_test {
namespace {

// Edits the mail settings through the page and compares them with the recorder's block, then sends
// test mails from the same edits to a scripted SMTP server. Block tests change the model, reload
// the session and only then show the page. Saving writes the block back, while the test mail uses
// what the edits hold at that moment and leaves the recorder alone. The password travels one way:
// it can be written, but it does not come back from the recorder.
constexpr std::uint32_t kSmtp = corvane::DVR_CFG_SMTP;

// Reads up to the first zero byte, so the field at the offset must be terminated inside the block.
std::string TextField(const std::vector<std::uint8_t>& block, std::size_t offset) {
    return reinterpret_cast<const char*>(block.data() + offset);
}

class SmtpPage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<CSmtpConfig>(RecorderPageKind::Smtp);
    }
    // The count sits at byte 660 and the receivers follow at 664, 924 and 1184, 260 bytes apart.
    // Rows two and three are filled whatever the count is, so that a save with a smaller count has
    // something to clear. The copied lengths, 18 and 19, include the terminating zero. The caller
    // still has to reload the session.
    void SetCount(std::uint32_t count) {
        std::vector<std::uint8_t> block = Model().Block(kSmtp);
        le::StoreU32(block.data() + 660, count);
        std::memcpy(block.data() + 924, "desk@site.example", 18);
        std::memcpy(block.data() + 1184, "night@site.example", 19);
        Model().SetBlock(kSmtp, block);
    }
    // The Mail label of the frame's menu page.
    void ShowMail() { Command(1158); }
    // Null while another page is shown, so ShowMail has to come first.
    HWND MailPage() { return Visible(RecorderPageKind::Smtp) ? page_->m_hWnd : nullptr; }
    // A control counts as visible only when its parents are visible too, so the answer means
    // something only while the page is shown.
    bool Shown(int id) { return page_->GetDlgItem(id)->IsWindowVisible() != FALSE; }
    // The test button is hidden on the page, so its click is delivered as the command message it
    // would have sent.
    void Test() {
        ::SendMessage(MailPage(), WM_COMMAND, MAKEWPARAM(1600, BN_CLICKED), 0);
        Settle();
    }

    CSmtpConfig* page_ = nullptr;
};

TEST_F(SmtpPage, TheStoredCountShowsRowsAndBoundsTheSave) {
    struct Case {
        std::uint32_t count;
        bool row2;
        bool row3;
    };
    for (Case c : {Case{1, false, false}, Case{2, true, false}, Case{3, true, true}}) {
        SCOPED_TRACE(c.count);
        OpenSession();
        SetCount(c.count);
        ReloadSession();
        ShowMail();
        EXPECT_FALSE(Shown(1600)) << "the test button stays hidden";
        EXPECT_EQ(Shown(1349), c.row2);
        EXPECT_EQ(Shown(1350), c.row2);
        EXPECT_EQ(Shown(1351), c.row3);
        EXPECT_EQ(Shown(1352), c.row3);
        EXPECT_EQ(Text(MailPage(), 1342), "127.0.0.1");
        EXPECT_EQ(Text(MailPage(), 1348), "ops@site.example");
        EXPECT_EQ(Text(MailPage(), 1346), "") << "the recorder hands out no password";

        // Every receiver edit holds something; only the stored count of them is saved.
        ASSERT_TRUE(SetText(MailPage(), 1338, "2525"));
        ASSERT_TRUE(SetText(MailPage(), 1350, "two@site.example"));
        ASSERT_TRUE(SetText(MailPage(), 1352, "three@site.example"));
        // The texts typed into rows two and three include hidden rows. With a count of 1 both must
        // come back empty from the recorder, even though edits and old block held addresses.
        ExpectBox(548);
        Click(MailPage(), 1216);
        Settle();
        const std::vector<std::uint8_t> stored = Stored(kSmtp);
        ASSERT_EQ(stored.size(), 1444u);
        EXPECT_EQ(le::LoadU16(stored.data() + 4), 2525);
        EXPECT_EQ(le::LoadU32(stored.data() + 660), c.count);
        EXPECT_EQ(TextField(stored, 664), "ops@site.example");
        EXPECT_EQ(TextField(stored, 924), c.count >= 2 ? "two@site.example" : "");
        EXPECT_EQ(TextField(stored, 1184), c.count >= 3 ? "three@site.example" : "");
        EXPECT_EQ(TextField(stored, 528), "devsim-mail") << "an empty password keeps it";
        // The session's copy must match the recorder's block after the save, apart from the
        // password in bytes 528 to 659. Those 132 bytes are blanked here because the recorder does
        // not hand them out.
        std::vector<std::uint8_t> shown = stored;
        std::fill(shown.begin() + 528, shown.begin() + 660, 0);
        EXPECT_EQ(shown, Cached(kSmtp));
        // Leaves the page so that the next round fills it from its own session and count.
        HidePage();
        Settle();
    }
    EXPECT_EQ(LogRows().back(), "Remote Config[Mail]: Save Successfully!");
}

TEST_F(SmtpPage, UnchangedSavesNothingAndLogsAFailure) {
    OpenSession();
    ShowMail();
    ExpectBox(546);
    Click(MailPage(), 1216);
    Settle();
    EXPECT_TRUE(Writes().empty());
    // A save with nothing to write is logged with the same row as a failure, beside box 546.
    EXPECT_EQ(LogRows(), std::vector<std::string>{
                             "Remote Config[Mail]: Save Failed, May be someone else is editing!"});
}

TEST_F(SmtpPage, LeavingAChangedPageAsksAndDefaultShowsTheFactoryAccount) {
    OpenSession();
    std::vector<std::uint8_t> block = Model().Block(kSmtp);
    // The recorder needs a server name that differs from the factory one, or the default would
    // leave no change to ask about. The 19 bytes include the terminating zero.
    std::memcpy(block.data() + 8, "mail2.site.example", 19);
    Model().SetBlock(kSmtp, block);
    ReloadSession();
    ShowMail();
    EXPECT_EQ(Text(MailPage(), 1342), "mail2.site.example");
    Click(MailPage(), 1188);
    Settle();
    EXPECT_EQ(Text(MailPage(), 1342), "127.0.0.1");
    // Two boxes come in this order: the question about the changes, answered with OK, and then the
    // result of the save it starts.
    ExpectBox(733, IDOK);
    ExpectBox(548);
    HidePage();
    Settle();
    EXPECT_EQ(TextField(Stored(kSmtp), 8), "127.0.0.1");
}

TEST_F(SmtpPage, ATypedPasswordReplacesTheStoredOne) {
    OpenSession();
    ShowMail();
    ASSERT_TRUE(SetText(MailPage(), 1346, "new-secret"));
    ExpectBox(548);
    Click(MailPage(), 1216);
    Settle();
    // Read from the model, as this is the one place where the new password can be seen. After the
    // reload the edit is empty again.
    EXPECT_EQ(TextField(Stored(kSmtp), 528), "new-secret");
    HidePage();
    Settle();
    ReloadSession();
    ShowMail();
    EXPECT_EQ(Text(MailPage(), 1346), "");
}

TEST_F(SmtpPage, GuardsRefuseBytesAboveTheAsciiRangeButNotInThePassword) {
    OpenSession();
    ShowMail();
    for (int id : {1342, 1344, 1348}) {
        SCOPED_TRACE(id);
        // Plain text goes in first so that the refused one has a value to fall back to. The bytes
        // C3 A9 are above the ASCII range and raise box 981.
        ASSERT_TRUE(SetText(MailPage(), id, "x@site.example"));
        ExpectBox(981);
        ASSERT_TRUE(SetText(MailPage(), id, "x@caf\xC3\xA9.example"));
        Settle();
        EXPECT_EQ(Text(MailPage(), id), "x@site.example");
    }
    // No box is expected here: the password keeps its bytes as typed.
    ASSERT_TRUE(SetText(MailPage(), 1346, "p\xC3\xA4ss"));
    Settle();
    EXPECT_EQ(Text(MailPage(), 1346), "p\xC3\xA4ss");
}

TEST_F(SmtpPage, TestMailTakesTrimmedReceiversAndTheSendersName) {
    OpenSession();
    ShowMail();
    // Two receivers are scripted although three edits are filled, because the middle one holds
    // blanks and drops out after trimming.
    devsim::SmtpServer server(devsim::SmtpServer::GoodScript(2));
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(SetText(MailPage(), 1338, std::to_string(server.Port())));
    ASSERT_TRUE(SetText(MailPage(), 1348, "  ops@site.example "));
    ASSERT_TRUE(SetText(MailPage(), 1350, "   "));
    ASSERT_TRUE(SetText(MailPage(), 1352, " night@site.example  "));  // hidden row: still used
    ASSERT_TRUE(SetText(MailPage(), 1346, "devsim-mail"));  // never shown: typed for the test
    ExpectBox(741);
    Test();
    ASSERT_TRUE(server.WaitForEnd(10000));
    const std::vector<std::string> units = server.Received();

    // Ten units: EHLO, AUTH LOGIN, user, password, MAIL FROM, two RCPT TO, DATA, the text and
    // QUIT. The indexes below rely on this count.
    ASSERT_EQ(units.size(), 10u);
    EXPECT_EQ(units[2], "YWxhcm0=\r\n") << "user alarm: the sender up to @";
    EXPECT_EQ(units[3], "ZGV2c2ltLW1haWw=\r\n");
    EXPECT_EQ(units[5], "RCPT TO: <ops@site.example>\r\n");
    EXPECT_EQ(units[6], "RCPT TO: <night@site.example>\r\n");
    EXPECT_EQ(units[8],
              "From: <alarm@site.example>\r\nSubject: DVR smtp test\r\n\r\nthis is a test!\r\n"
              ".\r\n");
    EXPECT_TRUE(Writes().empty()) << "the test changes nothing on the recorder";
}

TEST_F(SmtpPage, TestMailResultsAndTheSslRefusal) {
    OpenSession();
    ShowMail();
    // The fifth reply answers the password, so the login fails there and the page reports it with
    // box 743.
    devsim::SmtpServer refusing(
        {devsim::SmtpReply::Line("220 ready\r\n"), devsim::SmtpReply::Line("250 ok\r\n"),
         devsim::SmtpReply::Line("334 u\r\n"), devsim::SmtpReply::Line("334 p\r\n"),
         devsim::SmtpReply::Line("535 wrong\r\n")});
    ASSERT_TRUE(refusing.Start());
    ASSERT_TRUE(SetText(MailPage(), 1338, std::to_string(refusing.Port())));
    ExpectBox(743);
    Test();

    // With SSL set the account's password is not sent over plain SMTP.
    devsim::SmtpServer good(devsim::SmtpServer::GoodScript(1));
    ASSERT_TRUE(good.Start());
    ASSERT_TRUE(SetText(MailPage(), 1338, std::to_string(good.Port())));
    ASSERT_TRUE(SetChecked(MailPage(), 1339, true));
    ExpectBox(744);
    Test();
    // The refusal has to come before connecting; a connection opened and then dropped would be
    // counted here.
    EXPECT_EQ(good.Connections(), 0);

    // Nobody at the port: no connection.
    const std::uint16_t port = good.Port();
    // The port was read beforehand, since its number is still needed once the server has stopped.
    good.Stop();
    // With the SSL box still ticked, the page would stop at box 744 and not try to connect.
    ASSERT_TRUE(SetChecked(MailPage(), 1339, false));
    ASSERT_TRUE(SetText(MailPage(), 1338, std::to_string(port)));
    ExpectBox(742);
    Test();
}

// A server that accepts and never answers: the page stays usable while the test mail waits,
// and Esc gives the test up as one that found no connection.
TEST_F(SmtpPage, ATestMailToAServerThatNeverAnswersCanBeGivenUp) {
    OpenSession();
    ShowMail();
    devsim::SmtpServer silent({devsim::SmtpReply::Silence()});
    ASSERT_TRUE(silent.Start());
    ASSERT_TRUE(SetText(MailPage(), 1338, std::to_string(silent.Port())));
    HWND page = MailPage();
    bool servedWhileWaiting = false;
    QTimer poll;
    // Runs from the event loop while Test is still waiting for the mail. Esc is posted once the
    // wait is on and the server has the connection, and the flag keeps later ticks from posting it
    // again. The event is created with new because postEvent takes ownership of it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!servedWhileWaiting && winui::OperatorWaitOutstanding() && silent.Connections() > 0) {
            servedWhileWaiting = true;
            QCoreApplication::postEvent(
                winui::test::WidgetOf(page),
                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        }
    });
    poll.start(5);
    ExpectBox(742);
    Test();
    // Stays false if the wait blocks the event loop, as the timer could not fire then.
    EXPECT_TRUE(servedWhileWaiting);
}

}  // namespace
}  // namespace pages_test
