#pragma once

// CMulticastSocket: the decoder search's sockets. The object itself is the receiving socket,
// joined to the group; a second socket sends. Datagrams of exactly 140 bytes are posted to the
// window as WM_DEC_SEARCH_REPLY; the socket keeps each until the window takes it, so nothing
// is lost when the window goes first. After about 30 quiet seconds both sockets are rebuilt.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "asyncsocket/AsyncSocket.h"
#include "tvwall/DecoderSearchPacket.h"
#include "winui/Wnd.h"

// Where the search goes. Not shown to the operator; tests keep it on the loopback interface.
struct DecoderSearchSettings {
    std::string group = corvane::kDecSearchGroup;
    std::uint16_t port = corvane::kDecSearchPort;
    std::string interfaceAddress;  // empty: any
    int ttl = 64;
    bool loopback = false;
    // The search dialog's timers: probe and ageing, quiet tick, list redraw.
    unsigned probeMs = 2000;
    unsigned quietTickMs = 1000;
    unsigned redrawMs = 3000;
};
DecoderSearchSettings& SearchSettings();

class CMulticastSocket : public CAsyncSocket {
public:
    static constexpr int kQuietTicks = 30;
    static constexpr int kReceiveBytes = 32000;

    CMulticastSocket();
    ~CMulticastSocket() override;

    // 1 when both sockets are open.
    BOOL Open(LPCTSTR group, UINT port, int ttl, int loopback, CWnd* window);
    BOOL JoinReceiving(LPCTSTR group, UINT port);
    BOOL OpenSending(int ttl, int loopback);
    void Leave();
    BOOL SendDatagram(const void* data, int length);
    // Once a second: after 30 quiet ticks the sockets are rebuilt.
    void OnQuietTick();
    // The datagram a WM_DEC_SEARCH_REPLY names, handed over once; null when unknown.
    std::unique_ptr<DecoderSearchPacket> TakeDatagram(WPARAM wParam);
    int Rebuilds() const { return rebuilds_; }

protected:
    void OnReceive(int errorCode) override;

private:
    std::string group_;
    UINT port_ = 0;
    int ttl_ = 64;
    int loopback_ = 0;
    // One buffer for every read, not one per datagram.
    std::vector<std::uint8_t> receiveBuffer_ = std::vector<std::uint8_t>(kReceiveBytes);
    CAsyncSocket sender_;
    CWnd* window_ = nullptr;
    std::mutex quietLock_;  // quiet_
    int quiet_ = kQuietTicks;
    int rebuilds_ = 0;
    std::deque<std::unique_ptr<DecoderSearchPacket>> pending_;
    CString lastSender_;
    UINT lastSenderPort_ = 0;
};
