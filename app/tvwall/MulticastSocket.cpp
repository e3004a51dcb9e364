/*
 * Sends datagrams to a multicast group and collects the decoders' answers for a window. Open keeps
 * the group, port, TTL and loopback so that OnQuietTick can later rebuild both sockets from them
 * without the caller. An accepted answer goes from OnReceive into pending_, its address is posted
 * to the window as a key, and TakeDatagram trades that key for ownership. The interface is read
 * from SearchSettings at each join and leave, so it must not change while a socket is joined.
 */
#include "tvwall/MulticastSocket.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "net/UdpSocket.h"
#include "tvwall/TvWallMessages.h"
#include "winui/MessageBox.h"

namespace {

// The search's interface setting; empty (or no address) is any.
std::uint32_t InterfaceOf(const std::string& text) {
    return net::ParseIpv4(text).value_or(net::kAnyAddress);
}

}  // namespace

DecoderSearchSettings& SearchSettings() {
    // The environment is read once, on the first call; afterwards only changes made through the
    // returned reference count.
    static DecoderSearchSettings settings = [] {
        DecoderSearchSettings initial;
        // For a person trying the search against devsim's decoders on this computer: the
        // search stays on that interface, looped back, and goes no further.
        if (const char* local = std::getenv("TAMOK_DECODER_SEARCH_INTERFACE"); local && *local) {
            initial.interfaceAddress = local;
            initial.loopback = true;
            initial.ttl = 0;
        }
        return initial;
    }();
    return settings;
}

CMulticastSocket::CMulticastSocket() = default;

CMulticastSocket::~CMulticastSocket() {
    {
        std::lock_guard<std::mutex> guard(quietLock_);
        quiet_ = 0;
    }
    Leave();
}

BOOL CMulticastSocket::Open(LPCTSTR group, UINT port, int ttl, int loopback, CWnd* window) {
    window_ = window;
    group_ = group ? group : "";
    port_ = port;
    ttl_ = ttl;
    loopback_ = loopback;
    BOOL joined = JoinReceiving(group, port);
    BOOL sending = OpenSending(ttl, loopback);
    return joined && sending ? 1 : 0;
}

BOOL CMulticastSocket::JoinReceiving(LPCTSTR group, UINT port) {
    if (!Socket(FD_READ)) {
        return FALSE;
    }
    // Address reuse has to be set before Bind to have an effect; it lets other listeners that also
    // set it share the port.
    net::SetReuseAddress(m_hSocket, true);
    // Only this group's datagrams, not those of every group some socket joined on the port.
    net::SetMulticastAll(m_hSocket, false);
    const auto groupAddress = net::ParseIpv4(group ? group : "");
    if (!Bind(port) || !groupAddress ||
        !net::JoinGroup(m_hSocket, *groupAddress, InterfaceOf(SearchSettings().interfaceAddress))) {
        Close();
        return FALSE;
    }
    return TRUE;
}

BOOL CMulticastSocket::OpenSending(int ttl, int loopback) {
    if (!sender_.Create(0, 0)) {
        return FALSE;
    }
    if (!SearchSettings().interfaceAddress.empty()) {
        net::SetMulticastInterface(sender_.m_hSocket,
                                   InterfaceOf(SearchSettings().interfaceAddress));
    }
    if (!net::SetMulticastTtl(sender_.m_hSocket, ttl)) {
        AfxMessageBox("SET TTL ERROR");
    }
    net::SetMulticastLoopback(sender_.m_hSocket, loopback != 0);
    return TRUE;
}

// The group is left while the handle is still open. A second call, such as the destructor's after
// the dialog's OnDestroy, finds no handle and skips that step.
void CMulticastSocket::Leave() {
    if (m_hSocket != INVALID_SOCKET) {
        if (const auto groupAddress = net::ParseIpv4(group_)) {
            net::LeaveGroup(m_hSocket, *groupAddress,
                            InterfaceOf(SearchSettings().interfaceAddress));
        }
    }
    sender_.Close();
    Close();
}

BOOL CMulticastSocket::SendDatagram(const void* data, int length) {
    return sender_.SendTo(data, length, port_, group_.c_str()) != SOCKET_ERROR ? TRUE : FALSE;
}

void CMulticastSocket::OnQuietTick() {
    std::lock_guard<std::mutex> guard(quietLock_);
    // From 30, thirty ticks count down to 0 and the 31st rebuilds. The count is refilled before
    // the sockets are touched, so a rebuild that fails is tried again after another full
    // countdown.
    if (quiet_ > 0) {
        --quiet_;
        return;
    }
    quiet_ = kQuietTicks;
    ++rebuilds_;
    Leave();
    JoinReceiving(group_.c_str(), port_);
    OpenSending(ttl_, loopback_);
}

void CMulticastSocket::OnReceive(int) {
    int got = ReceiveFrom(receiveBuffer_.data(), kReceiveBytes, lastSender_, lastSenderPort_);
    if (got == SOCKET_ERROR) {
        int error = GetLastError();
        if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR) {
            AfxMessageBox("Receive data error");
        }
        return;
    }
    auto packet =
        DecoderSearchPacket::FromDatagram(receiveBuffer_.data(), static_cast<std::size_t>(got));
    if (!packet) {
        return;
    }
    {
        // Only a packet that FromDatagram accepts restarts the countdown; other traffic on the
        // port does not hold off a rebuild.
        std::lock_guard<std::mutex> guard(quietLock_);
        quiet_ = kQuietTicks;
    }
    if (!window_ || !window_->GetSafeHwnd()) {
        return;
    }
    auto owned = std::make_unique<DecoderSearchPacket>(*packet);
    WPARAM key = reinterpret_cast<WPARAM>(owned.get());
    // Stored before the post, so the window finds the packet whenever it handles the message.
    pending_.push_back(std::move(owned));
    window_->PostMessage(WM_DEC_SEARCH_REPLY, key, static_cast<LPARAM>(corvane::kDecSearchBytes));
}

std::unique_ptr<DecoderSearchPacket> CMulticastSocket::TakeDatagram(WPARAM wParam) {
    // The key is compared as a number and not dereferenced, since its packet may already have been
    // taken.
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (reinterpret_cast<WPARAM>(it->get()) == wParam) {
            auto packet = std::move(*it);
            pending_.erase(it);
            return packet;
        }
    }
    return nullptr;
}
