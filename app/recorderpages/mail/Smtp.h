#pragma once

// CSmtp: the minimal SMTP client of the test mail. One plain TCP connection, EHLO, AUTH
// LOGIN, one mail, QUIT; SendMail answers how far the dialogue got. It has no TLS: callers
// must not hand it credentials meant for an SSL server.

#include <string>
#include <vector>

struct MailMessage {
    int port = 0;  // only the low 16 bits are used
    std::string server;
    std::string user;
    std::string password;
    std::string sender;
    std::vector<std::string> receivers;
    std::string body;
    std::string subject;
};

class CSmtp {
public:
    // Results of SendMail.
    enum Result {
        kNoConnection = 0,  // socket, resolution, connect or the 220 greeting failed
        kEhloFailed = 1,
        kAuthFailed = 2,
        kMailFailed = 3,  // MAIL FROM, a RCPT TO, DATA, the text or QUIT
        kSent = 4,
    };
    // Every wait for a connection or a whole reply.
    static constexpr int kWaitMs = 5000;
    static constexpr std::size_t kReplyBytes = 1024;

    CSmtp() = default;
    virtual ~CSmtp();
    CSmtp(const CSmtp&) = delete;
    CSmtp& operator=(const CSmtp&) = delete;

    void SetMessage(const MailMessage& message) { message_ = message; }
    // Runs the whole dialogue; the connection is closed when it returns.
    int SendMail();

    // The mail text after DATA: headers, an empty line, the body with every line that
    // starts with "." doubled, and the end-of-data line.
    static std::string MailText(const MailMessage& message);
    // Whether the bytes received so far are a whole reply: they end a line, and that last
    // line is "ddd" or "ddd <text>" (the line, without its CRLF, into lastLine).
    static bool IsWholeReply(const std::string& reply, std::string* lastLine);

private:
    bool Connect();
    bool SendEhlo();
    bool SendAuthLogin();
    bool SendMailFrom();
    bool SendRcptTo();
    bool SendData();
    bool SendContent();
    bool SendQuit();
    // Sends `text` and checks the reply for `code`.
    bool SendCommand(const std::string& text, int code);
    // Reads one whole reply (its last line "ddd " or "ddd") and checks that line's code.
    bool CheckReply(int code);
    void Close();

    int socket_ = -1;
    std::string reply_;
    MailMessage message_;
};
