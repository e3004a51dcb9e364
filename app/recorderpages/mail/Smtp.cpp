/*
 * Sends one mail over a blocking IPv4 socket as a strict sequence of command and reply. SendMail
 * drives the steps; each step hands its text to SendCommand, which sends it and has CheckReply
 * wait for the expected code. The steps share socket_, and a step that fails ends the dialogue. A
 * transport failure closes the socket at once, while an unexpected code leaves that to SendMail.
 */
#include "recorderpages/mail/Smtp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "recorderpages/mail/Base64.h"

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped at 0 because poll takes a negative timeout as no limit at all.
    return left > 0 ? static_cast<int>(left) : 0;
}

// A line break inside an address or header would add commands of its own.
bool IsOneLine(const std::string& text) {
    return text.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

// In a reply of "250-a" and "250 ok" the search for the previous line break yields "250 ok". While
// "250-a" is still the last line, its fourth character "-" says that more lines follow, so the
// answer is false and lastLine is left alone.
bool CSmtp::IsWholeReply(const std::string& reply, std::string* lastLine) {
    if (reply.size() < 2 || reply.compare(reply.size() - 2, 2, "\r\n") != 0) {
        return false;
    }
    const std::size_t end = reply.size() - 2;
    // A reply of CRLF alone has end 0, where end - 1 would wrap round.
    const std::size_t newline = end == 0 ? std::string::npos : reply.rfind('\n', end - 1);
    const std::size_t from = newline == std::string::npos ? 0 : newline + 1;
    std::string line = reply.substr(from, end - from);
    if (line.size() < 3 || (line.size() > 3 && line[3] != ' ')) {
        return false;
    }
    *lastLine = std::move(line);
    return true;
}

CSmtp::~CSmtp() {
    Close();
}

void CSmtp::Close() {
    if (socket_ >= 0) {
        ::close(socket_);
        // The reset lets SendMail call Close again after a failing step has already done so.
        socket_ = -1;
    }
}

std::string CSmtp::MailText(const MailMessage& message) {
    std::string body;
    body.reserve(message.body.size() + 8);
    bool lineStart = true;
    for (char c : message.body) {
        // A body line holding just "." would end the mail early, so "." at a line start goes out
        // as "..". The first character of the body counts as a line start too.
        if (lineStart && c == '.') {
            body += '.';
        }
        body += c;
        lineStart = c == '\n';
    }
    return "From: <" + message.sender + ">\r\nSubject: " + message.subject + "\r\n\r\n" + body +
           "\r\n.\r\n";
}

// The result is set to a stage's failure code before that stage runs, so a stage that fails leaves
// its own code behind. QUIT belongs to the last stage: kMailFailed can therefore follow a mail the
// server has already accepted.
int CSmtp::SendMail() {
    int result = kNoConnection;
    if (Connect()) {
        result = kEhloFailed;
        if (SendEhlo()) {
            result = kAuthFailed;
            if (SendAuthLogin()) {
                result = kMailFailed;
                if (SendMailFrom() && SendRcptTo() && SendData() && SendContent() && SendQuit()) {
                    result = kSent;
                }
            }
        }
    }
    Close();
    return result;
}

bool CSmtp::Connect() {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (message_.server.empty() ||
        ::getaddrinfo(message_.server.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        Close();
        return false;
    }
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    ::freeaddrinfo(found);
    // The lookup was made without a service, so the port is filled in here. A port of 65561
    // becomes 25.
    address.sin_port = htons(static_cast<std::uint16_t>(message_.port & 0xFFFF));

    // The connection is bounded like every reply: a server that never answers the SYN
    // would otherwise hold the window for minutes.
    const int flags = ::fcntl(socket_, F_GETFL);
    ::fcntl(socket_, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd wait{socket_, POLLOUT, 0};
        int error = 0;
        // poll also wakes up for a refused connection; SO_ERROR tells the two outcomes apart.
        socklen_t length = sizeof error;
        rc = ::poll(&wait, 1, kWaitMs) == 1 &&
                     ::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0
                 ? 0
                 : -1;
    }
    if (rc != 0) {
        Close();
        return false;
    }
    ::fcntl(socket_, F_SETFL, flags);
    return CheckReply(220);
}

bool CSmtp::CheckReply(int code) {
    reply_.clear();
    if (socket_ < 0) {
        return false;
    }
    // One deadline covers the whole reply, so a server that sends a byte now and then cannot
    // stretch the wait.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
    std::string lastLine;
    char buffer[kReplyBytes];
    while (!IsWholeReply(reply_, &lastLine)) {
        pollfd wait{socket_, POLLIN, 0};
        // Once 1024 bytes have come without a whole reply, room is 0, got stays -1 and the
        // connection is closed.
        const std::size_t room = kReplyBytes - reply_.size();
        ssize_t got = -1;
        if (room > 0 && ::poll(&wait, 1, MsLeft(deadline)) == 1) {
            got = ::recv(socket_, buffer, room, 0);
        }
        if (got <= 0) {
            Close();
            return false;
        }
        reply_.append(buffer, static_cast<std::size_t>(got));
    }
    char expected[16];
    std::snprintf(expected, sizeof expected, "%d", code);
    return lastLine.compare(0, 3, expected) == 0;
}

bool CSmtp::SendCommand(const std::string& text, int code) {
    if (socket_ < 0) {
        return false;
    }
    std::size_t sent = 0;
    while (sent < text.size()) {
        // send may take part of the text, hence the loop. MSG_NOSIGNAL turns a connection closed
        // by the peer into an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(socket_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            Close();
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return CheckReply(code);
}

bool CSmtp::SendEhlo() {
    return SendCommand("EHLO test\r\n", 250);
}

bool CSmtp::SendAuthLogin() {
    // An empty name or password cannot be encoded: stop here rather than wait out a reply
    // to a line never sent.
    if (message_.user.empty() || message_.password.empty()) {
        return false;
    }
    if (!SendCommand("AUTH LOGIN\r\n", 334)) {
        return false;
    }
    // The server answers the name with 334, asking for the password, and the password with 235.
    // The encoder's closing CRLF also ends the command line.
    for (const auto& [text, code] :
         {std::pair{&message_.user, 334}, std::pair{&message_.password, 235}}) {
        std::string encoded(Base64EncodedSize(text->size()), '\0');
        std::size_t size = encoded.size();
        if (!Base64Encode(text->data(), text->size(), encoded.data(), &size)) {
            return false;
        }
        // For 57 bytes the buffer has 80 characters and 78 are written; without the cut two zero
        // bytes would be sent as well.
        encoded.resize(size);
        const bool ok = SendCommand(encoded, code);
        std::fill(encoded.begin(), encoded.end(), '\0');
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool CSmtp::SendMailFrom() {
    return IsOneLine(message_.sender) &&
           SendCommand("MAIL FROM: <" + message_.sender + ">\r\n", 250);
}

bool CSmtp::SendRcptTo() {
    // The first refused receiver ends the mail for all of them. An empty list sends nothing and
    // returns true.
    for (const std::string& receiver : message_.receivers) {
        if (!IsOneLine(receiver) || !SendCommand("RCPT TO: <" + receiver + ">\r\n", 250)) {
            return false;
        }
    }
    return true;
}

bool CSmtp::SendData() {
    return SendCommand("DATA\r\n", 354);
}

bool CSmtp::SendContent() {
    // A subject with a line break fails after DATA was accepted; nothing of the mail is sent, and
    // SendMail then closes the connection.
    return IsOneLine(message_.subject) && SendCommand(MailText(message_), 250);
}

bool CSmtp::SendQuit() {
    return SendCommand("QUIT\r\n", 221);
}
