/*
 * Wraps one UDP descriptor in a class whose calls return FALSE or SOCKET_ERROR on failure and
 * leave the reason in a per-thread error number. Socket opens the descriptor and, if asked for
 * FD_READ, attaches a Qt notifier that calls the virtual OnReceive from the event loop; Bind,
 * SendTo and ReceiveFrom then work on that descriptor. Create joins Socket and Bind, and Close
 * returns the object to its unopened state.
 */
#include "asyncsocket/AsyncSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

#include "net/UdpSocket.h"

namespace {

// Successful calls leave it as it was, so it has meaning only right after a failure.
thread_local int lastError = 0;

// Null or empty is the any-address.
bool ParseEndpoint(LPCTSTR address, UINT port, net::Endpoint& out) {
    out = {net::kAnyAddress, static_cast<std::uint16_t>(port)};
    if (!address || !*address) {
        return true;
    }
    // A text that does not parse yields false, though `out` then holds the any-address; callers
    // must go by the result.
    const auto parsed = net::ParseIpv4(address);
    out.address = parsed.value_or(net::kAnyAddress);
    return parsed.has_value();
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
    net::UdpSocket socket;
    if (!socket.Open(true)) {
        lastError = errno;
        return FALSE;
    }
    // Ownership of the descriptor passes from the local UdpSocket to m_hSocket, so Close has to
    // close it.
    m_hSocket = socket.Release();
    if ((events & FD_READ) != 0) {
        notifier_ = std::make_unique<QSocketNotifier>(m_hSocket, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnReceive(0); });
    }
    return TRUE;
}

BOOL CAsyncSocket::Bind(UINT port, LPCTSTR address) {
    net::Endpoint local;
    if (m_hSocket == INVALID_SOCKET || !ParseEndpoint(address, port, local)) {
        lastError = EINVAL;
        return FALSE;
    }
    if (!net::Bind(m_hSocket, local)) {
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
        // Bind's error is carried across the clean-up, so GetLastError tells why the bind failed.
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
    net::Endpoint target;
    if (m_hSocket == INVALID_SOCKET || length < 0 || !ParseEndpoint(address, port, target)) {
        lastError = EINVAL;
        return SOCKET_ERROR;
    }
    ssize_t sent = net::SendTo(m_hSocket, data, static_cast<std::size_t>(length), target);
    if (sent < 0) {
        lastError = errno;
        return SOCKET_ERROR;
    }
    return static_cast<int>(sent);
}

int CAsyncSocket::ReceiveFrom(void* data, int length, CString& address, UINT& port) {
    net::Endpoint sender;
    if (m_hSocket == INVALID_SOCKET || length < 0) {
        lastError = EBADF;
        return SOCKET_ERROR;
    }
    ssize_t got = net::ReceiveFrom(m_hSocket, data, static_cast<std::size_t>(length), &sender);
    // A result of 0 counts as success; `address` and `port` are written only on success.
    if (got < 0) {
        lastError = errno;
        return SOCKET_ERROR;
    }
    address = net::FormatIpv4(sender.address);
    port = sender.port;
    return static_cast<int>(got);
}

void CAsyncSocket::Close() {
    // The notifier goes first, so it never watches a closed descriptor number, which the system
    // may hand out again.
    notifier_.reset();
    if (m_hSocket != INVALID_SOCKET) {
        close(m_hSocket);
        m_hSocket = INVALID_SOCKET;
    }
}

int CAsyncSocket::GetLastError() {
    return lastError;
}

// Takes one datagram per call. An override must read too, or the notifier keeps firing for the
// same data.
void CAsyncSocket::OnReceive(int) {
    // A socket without a reader drains what arrives, so the notification does not repeat.
    char discard[64];
    CString address;
    UINT port = 0;
    ReceiveFrom(discard, sizeof(discard), address, port);
}
