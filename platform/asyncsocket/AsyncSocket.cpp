#include "asyncsocket/AsyncSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace {

thread_local int lastError = 0;

bool ParseAddress(LPCTSTR address, UINT port, sockaddr_in& out) {
    out = {};
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<std::uint16_t>(port));
    if (!address || !*address) {
        out.sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    return inet_pton(AF_INET, address, &out.sin_addr) == 1;
}

}  // namespace

CAsyncSocket::CAsyncSocket() = default;

CAsyncSocket::~CAsyncSocket() {
    Close();
}

BOOL CAsyncSocket::Socket(long events) {
    if (m_hSocket != INVALID_SOCKET) {
        lastError = EISCONN;
        return FALSE;
    }
    m_hSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_hSocket < 0) {
        lastError = errno;
        m_hSocket = INVALID_SOCKET;
        return FALSE;
    }
    if ((events & FD_READ) != 0) {
        notifier_ = std::make_unique<QSocketNotifier>(m_hSocket, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnReceive(0); });
    }
    return TRUE;
}

BOOL CAsyncSocket::Bind(UINT port, LPCTSTR address) {
    sockaddr_in local{};
    if (m_hSocket == INVALID_SOCKET || !ParseAddress(address, port, local)) {
        lastError = EINVAL;
        return FALSE;
    }
    if (bind(m_hSocket, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        lastError = errno;
        return FALSE;
    }
    return TRUE;
}

BOOL CAsyncSocket::Create(UINT port, long events, LPCTSTR address) {
    if (!Socket(events)) {
        return FALSE;
    }
    if (!Bind(port, address)) {
        int error = lastError;
        Close();
        lastError = error;
        return FALSE;
    }
    return TRUE;
}

BOOL CAsyncSocket::SetSockOpt(int optionName, const void* value, int length, int level) {
    if (m_hSocket == INVALID_SOCKET ||
        setsockopt(m_hSocket, level, optionName, value, static_cast<socklen_t>(length)) != 0) {
        lastError = m_hSocket == INVALID_SOCKET ? EBADF : errno;
        return FALSE;
    }
    return TRUE;
}

int CAsyncSocket::SendTo(const void* data, int length, UINT port, LPCTSTR address) {
    sockaddr_in target{};
    if (m_hSocket == INVALID_SOCKET || length < 0 || !ParseAddress(address, port, target)) {
        lastError = EINVAL;
        return SOCKET_ERROR;
    }
    ssize_t sent = sendto(m_hSocket, data, static_cast<std::size_t>(length), MSG_NOSIGNAL,
                          reinterpret_cast<sockaddr*>(&target), sizeof(target));
    if (sent < 0) {
        lastError = errno;
        return SOCKET_ERROR;
    }
    return static_cast<int>(sent);
}

int CAsyncSocket::ReceiveFrom(void* data, int length, CString& address, UINT& port) {
    sockaddr_in sender{};
    socklen_t senderLength = sizeof(sender);
    if (m_hSocket == INVALID_SOCKET || length < 0) {
        lastError = EBADF;
        return SOCKET_ERROR;
    }
    ssize_t got = recvfrom(m_hSocket, data, static_cast<std::size_t>(length), 0,
                           reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (got < 0) {
        lastError = errno;
        return SOCKET_ERROR;
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &sender.sin_addr, text, sizeof(text));
    address = text;
    port = ntohs(sender.sin_port);
    return static_cast<int>(got);
}

void CAsyncSocket::Close() {
    notifier_.reset();
    if (m_hSocket != INVALID_SOCKET) {
        close(m_hSocket);
        m_hSocket = INVALID_SOCKET;
    }
}

int CAsyncSocket::GetLastError() {
    return lastError;
}

void CAsyncSocket::OnReceive(int) {
    // A socket without a reader drains what arrives, so the notification does not repeat.
    char discard[64];
    CString address;
    UINT port = 0;
    ReceiveFrom(discard, sizeof(discard), address, port);
}
