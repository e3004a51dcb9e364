#pragma once

// CAsyncSocket: a datagram socket whose read notifications arrive as OnReceive calls on the
// thread that created it (the GUI thread), from its event loop. Addresses are dotted IPv4
// texts; null or empty means any.

#include <memory>

#include "winui/String.h"
#include "winui/WinDef.h"

class QSocketNotifier;

inline constexpr long FD_READ = 0x01;
using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

class CAsyncSocket {
public:
    CAsyncSocket();
    virtual ~CAsyncSocket();
    CAsyncSocket(const CAsyncSocket&) = delete;
    CAsyncSocket& operator=(const CAsyncSocket&) = delete;

    // A UDP socket, not bound yet; FD_READ in `events` asks for OnReceive.
    BOOL Socket(long events = FD_READ);
    BOOL Bind(UINT port, LPCTSTR address = nullptr);
    // Socket and Bind in one.
    BOOL Create(UINT port = 0, long events = FD_READ, LPCTSTR address = nullptr);
    BOOL SetSockOpt(int optionName, const void* value, int length, int level);
    int SendTo(const void* data, int length, UINT port, LPCTSTR address);
    // One datagram of at most `length` bytes (the rest of a longer one is lost); its sender.
    int ReceiveFrom(void* data, int length, CString& address, UINT& port);
    void Close();

    // The errno of the calling thread's last failed call.
    static int GetLastError();

    SOCKET m_hSocket = INVALID_SOCKET;

protected:
    virtual void OnReceive(int errorCode);

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};
