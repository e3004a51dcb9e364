// The test mail client against scripted SMTP servers on 127.0.0.1, and its Base64.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devsim/SmtpServer.h"
#include "recorderpages/mail/Base64.h"
#include "recorderpages/mail/Smtp.h"

namespace {

using devsim::SmtpReply;
using devsim::SmtpServer;

// Checks the Base64 encoder by itself and then the mail client CSmtp against a scripted server.
// This helper allocates the size the encoder asks for and trims the result to the length it
// reports. The client tests start the server first, because the message needs its port, then send,
// and wait for the dialogue to end before reading what the server received. Failure cases begin
// with a script that works and swap one reply, so the result can be tied to that step.
std::string Encode(const std::string& text) {
    std::string out(Base64EncodedSize(text.size()), '\0');
    std::size_t size = out.size();
    if (!Base64Encode(text.data(), text.size(), out.data(), &size)) {
        return "<refused>";
    }
    out.resize(size);
    return out;
}

// Builds a complete message that a good script accepts. User, password and sender reappear in the
// expected lines further down, the first two in Base64, so a change here has to be made there as
// well.
MailMessage Message(std::uint16_t port, std::vector<std::string> receivers) {
    MailMessage m;
    m.port = port;
    m.server = "127.0.0.1";
    m.user = "alarm";
    m.password = "s3cret";
    m.sender = "alarm@site.example";
    m.receivers = std::move(receivers);
    m.subject = "DVR smtp test";
    m.body = "this is a test!";
    return m;
}

// Replaces the reply at one step, which must lie inside the script. A reply that closes the
// connection also cuts off the rest: closing at step 0 leaves a script of one entry.
std::vector<SmtpReply> With(std::vector<SmtpReply> script, std::size_t step, SmtpReply reply) {
    // Read before the move below, after which the content of reply can no longer be relied on.
    const bool closes = reply.after == SmtpReply::After::Close;
    script[step] = std::move(reply);
    if (closes) {
        script.resize(step + 1);
    }
    return script;
}

TEST(Base64, LinesOfSeventySixAndTheSizeItAsksFor) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::string line57(57, 'a');
    // One, two and three input bytes give two, one and no padding characters. Even these short
    // lines end in a line break.
    for (const Case& c : {Case{"a", "YQ==\r\n"}, Case{"ab", "YWI=\r\n"}, Case{"abc", "YWJj\r\n"},
                          Case{"alarm", "YWxhcm0=\r\n"}}) {
        EXPECT_EQ(Encode(c.in), c.out) << c.in;
    }
    // 57 bytes fill one line exactly; 58 start a second.
    const std::string full = Encode(line57);
    // 57 bytes are 19 groups of three, which gives 76 characters plus the line break, 78 in all.
    EXPECT_EQ(full.size(), 78u);
    EXPECT_EQ(full.substr(76), "\r\n");
    EXPECT_EQ(Base64EncodedSize(57), 80u) << "whole lines ask for two bytes more";
    const std::string more = Encode(line57 + "a");
    EXPECT_EQ(more, full + "YQ==\r\n");
    // 58 bytes need 20 groups, so 80 characters and two line breaks make 84. Here the size asked
    // for is met exactly.
    EXPECT_EQ(Base64EncodedSize(58), 84u);
    EXPECT_EQ(more.size(), 84u);

    char out[8] = {};
    std::size_t size = sizeof out;
    EXPECT_FALSE(Base64Encode("", 0, out, &size));
    EXPECT_FALSE(Base64Encode(nullptr, 3, out, &size));
    // The size goes in as the buffer's capacity and comes back as the length written, so it is set
    // afresh before this call. One byte too few must be refused before anything is written, which
    // is why out[0] is still zero afterwards.
    size = Base64EncodedSize(3) - 1;
    EXPECT_FALSE(Base64Encode("abc", 3, out, &size)) << "a buffer below the size asked for";
    EXPECT_EQ(out[0], '\0');
}

TEST(SmtpClient, EachStepGivesItsResult) {
    // With one receiver the replies are numbered by step: 0 greeting, 1 EHLO, 2 AUTH LOGIN, 3
    // user, 4 password, 5 MAIL FROM, 6 RCPT TO, 7 DATA, 8 the message text, 9 QUIT. Each further
    // receiver moves the steps from DATA on by one.
    const std::vector<SmtpReply> good = SmtpServer::GoodScript(1);
    struct Case {
        const char* what;
        std::vector<SmtpReply> script;
        int result;
        const char* lastUnit;  // the last thing the server received; "" none
    };
    // The split replies check that the client collects a whole reply before judging it: "25" alone
    // is not yet a code, and "250-" announces more lines. "550 not 250 ok" checks that the code is
    // taken from the start of the line. A missing answer to QUIT counts as a failed mail although
    // the text had been accepted by then.
    const std::vector<Case> cases = {
        {"good", good, CSmtp::kSent, "QUIT\r\n"},
        {"greeting without 220", With(good, 0, SmtpReply::Line("554 no\r\n")), CSmtp::kNoConnection,
         ""},
        {"closed after the greeting",
         With(good, 0, SmtpReply{{"220 devsim\r\n"}, SmtpReply::After::Close}), CSmtp::kEhloFailed,
         ""},
        {"EHLO refused", With(good, 1, SmtpReply::Line("502 no\r\n")), CSmtp::kEhloFailed,
         "EHLO test\r\n"},
        {"multi-line EHLO",
         With(good, 1, SmtpReply::Line("250-devsim\r\n250-AUTH LOGIN\r\n250 SIZE 1000\r\n")),
         CSmtp::kSent, "QUIT\r\n"},
        {"EHLO split in two", With(good, 1, SmtpReply{{"25", "0 devsim\r\n"}}), CSmtp::kSent,
         "QUIT\r\n"},
        {"continuation split off", With(good, 1, SmtpReply{{"250-devsim\r\n", "250 OK\r\n"}}),
         CSmtp::kSent, "QUIT\r\n"},
        {"AUTH refused", With(good, 2, SmtpReply::Line("504 no\r\n")), CSmtp::kAuthFailed,
         "AUTH LOGIN\r\n"},
        {"password refused", With(good, 4, SmtpReply::Line("535 bad credentials\r\n")),
         CSmtp::kAuthFailed, "czNjcmV0\r\n"},
        {"250 only inside a refusal", With(good, 5, SmtpReply::Line("550 not 250 ok\r\n")),
         CSmtp::kMailFailed, "MAIL FROM: <alarm@site.example>\r\n"},
        {"receiver refused", With(good, 6, SmtpReply::Line("550 no such user\r\n")),
         CSmtp::kMailFailed, "RCPT TO: <ops@site.example>\r\n"},
        {"DATA refused", With(good, 7, SmtpReply::Line("451 later\r\n")), CSmtp::kMailFailed,
         "DATA\r\n"},
        {"QUIT unanswered", With(good, 9, SmtpReply::CloseNow()), CSmtp::kMailFailed, "QUIT\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpServer server(c.script);
        ASSERT_TRUE(server.Start());
        CSmtp client;
        client.SetMessage(Message(server.Port(), {"ops@site.example"}));
        EXPECT_EQ(client.SendMail(), c.result);
        ASSERT_TRUE(server.WaitForEnd(10000));
        const std::vector<std::string> units = server.Received();
        // A client that stops at the greeting sends nothing, and back() on an empty vector is
        // undefined, so that case is compared as an empty string.
        EXPECT_EQ(units.empty() ? std::string() : units.back(), c.lastUnit);
        // DATA may appear only in dialogues that got that far, which are those ending in DATA
        // itself or in QUIT. After a refused receiver, for instance, it must be absent.
        const bool dataSent = std::find(units.begin(), units.end(), "DATA\r\n") != units.end();
        EXPECT_EQ(dataSent, c.result == CSmtp::kSent || c.lastUnit == std::string("DATA\r\n") ||
                                c.lastUnit == std::string("QUIT\r\n"))
            << "nothing goes out past a refusal";
    }
}

TEST(SmtpClient, TheDialogueAsTheServerSeesIt) {
    SmtpServer server(SmtpServer::GoodScript(2));
    ASSERT_TRUE(server.Start());
    CSmtp client;
    MailMessage message = Message(server.Port(), {"ops@site.example", "desk@site.example"});
    // A line holding a single dot ends an SMTP message, so a dot at the start of a line is
    // doubled: ".hidden" goes out as "..hidden" and "..two" as "...two". The body has no final
    // line break, and the client has to add one before the closing dot.
    message.body = "line one\r\n.hidden\r\n..two";
    client.SetMessage(message);
    ASSERT_EQ(client.SendMail(), CSmtp::kSent);
    ASSERT_TRUE(server.WaitForEnd(10000));
    const std::vector<std::string> expected = {
        "EHLO test\r\n",
        "AUTH LOGIN\r\n",
        "YWxhcm0=\r\n",
        "czNjcmV0\r\n",
        "MAIL FROM: <alarm@site.example>\r\n",
        "RCPT TO: <ops@site.example>\r\n",
        "RCPT TO: <desk@site.example>\r\n",
        "DATA\r\n",
        "From: <alarm@site.example>\r\nSubject: DVR smtp test\r\n\r\n"
        "line one\r\n..hidden\r\n...two\r\n.\r\n",
        "QUIT\r\n",
    };
    EXPECT_EQ(server.Received(), expected);
}

TEST(SmtpClient, WithoutReceiversItGoesOnToData) {
    // The script has no RCPT TO reply, so a client that sent one would fall out of step with it.
    SmtpServer server(SmtpServer::GoodScript(0));
    ASSERT_TRUE(server.Start());
    CSmtp client;
    client.SetMessage(Message(server.Port(), {}));
    EXPECT_EQ(client.SendMail(), CSmtp::kSent);
    ASSERT_TRUE(server.WaitForEnd(10000));
    const std::vector<std::string> units = server.Received();
    // Stops the test before the fixed indexes below could run past the end. Units 0 to 3 are EHLO,
    // AUTH LOGIN, user and password.
    ASSERT_GE(units.size(), 6u);
    EXPECT_EQ(units[4], "MAIL FROM: <alarm@site.example>\r\n");
    EXPECT_EQ(units[5], "DATA\r\n");
}

TEST(SmtpClient, OnlyTheLowSixteenBitsOfThePortCount) {
    SmtpServer server(SmtpServer::GoodScript(1));
    ASSERT_TRUE(server.Start());
    CSmtp client;
    MailMessage message = Message(server.Port(), {"ops@site.example"});
    // Adding 65536 changes nothing in the low 16 bits: port 2525 would become 68061 and still
    // reach 2525.
    message.port = server.Port() + 65536;
    client.SetMessage(message);
    EXPECT_EQ(client.SendMail(), CSmtp::kSent);
}

TEST(SmtpClient, MissingCredentialsOrLineBreaksStopBeforeSending) {
    struct Case {
        const char* what;
        void (*change)(MailMessage&);
        int result;
        std::size_t unitsSent;
    };
    // The counts show where the client stops. Without a user or password it has sent EHLO alone. A
    // bad sender is found after EHLO, AUTH LOGIN, user and password, which makes four, and a bad
    // receiver after MAIL FROM as the fifth. The line break would otherwise let an address smuggle
    // in a command of its own.
    const Case cases[] = {
        {"empty user", [](MailMessage& m) { m.user.clear(); }, CSmtp::kAuthFailed, 1},
        {"empty password", [](MailMessage& m) { m.password.clear(); }, CSmtp::kAuthFailed, 1},
        {"line break in the sender",
         [](MailMessage& m) { m.sender = "a@b.example>\r\nRCPT TO: <x@y.example"; },
         CSmtp::kMailFailed, 4},
        {"line break in a receiver", [](MailMessage& m) { m.receivers = {"a@b.example>\r\nDATA"}; },
         CSmtp::kMailFailed, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpServer server(SmtpServer::GoodScript(1));
        ASSERT_TRUE(server.Start());
        MailMessage message = Message(server.Port(), {"ops@site.example"});
        c.change(message);
        CSmtp client;
        client.SetMessage(message);
        EXPECT_EQ(client.SendMail(), c.result);
        ASSERT_TRUE(server.WaitForEnd(10000));
        EXPECT_EQ(server.Received().size(), c.unitsSent);
    }
}

TEST(SmtpClient, NoServerOrASilentOneEndsTheDialogue) {
    // Nobody listens on a port just given back.
    std::uint16_t freePort = 0;
    {
        // Leaving this block destroys the probe and frees the port, while the number is kept for
        // the connection attempt.
        SmtpServer probe(SmtpServer::GoodScript(1));
        ASSERT_TRUE(probe.Start());
        freePort = probe.Port();
    }
    CSmtp refused;
    refused.SetMessage(Message(freePort, {"ops@site.example"}));
    EXPECT_EQ(refused.SendMail(), CSmtp::kNoConnection);

    CSmtp unresolved;
    MailMessage message = Message(freePort, {});
    message.server = "";
    unresolved.SetMessage(message);
    EXPECT_EQ(unresolved.SendMail(), CSmtp::kNoConnection);

    // A server that stops answering after DATA: the reply wait runs out.
    SmtpServer silent(With(SmtpServer::GoodScript(1), 7, SmtpReply::Silence()));
    ASSERT_TRUE(silent.Start());
    CSmtp client;
    client.SetMessage(Message(silent.Port(), {"ops@site.example"}));
    // The silent step is the answer to DATA, so the mail text must not follow it. This test lasts
    // as long as the client is willing to wait for a reply.
    EXPECT_EQ(client.SendMail(), CSmtp::kMailFailed);
    ASSERT_TRUE(silent.WaitForEnd(10000));
    EXPECT_EQ(silent.Received().back(), "DATA\r\n");
}

}  // namespace
