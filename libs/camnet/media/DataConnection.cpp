/*
 * Opens an extra TCP connection for a session and lets it count as usable only after the camera
 * accepts the session's link id, sent as four little-endian bytes. The poll wrapper here is the
 * single step the sliced, cancellable wait is built from.
 */
#include "camnet/media/DataConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "byteorder/LittleEndian.h"
#include "camnet/CameraSession.h"
#include "camnet/HalvoSettings.h"

namespace halvo {

using namespace camproto;

SocketGuard::~SocketGuard() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int OpenDataConnection(const CameraSession& session, int receiveBuffer) {
    const Settings& s = GetSettings();
    int fd = ConnectTcp(session.address.c_str(), session.port, s.dataConnectWaitMs.load(),
                        s.dataReadWaitMs.load());
    if (fd < 0) {
        return -1;
    }
    if (receiveBuffer > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    }
    std::uint8_t link[4];
    le::StoreU32(link, session.linkId);
    std::uint8_t raw[kHeaderBytes];
    // The tests run left to right, so the header is decoded only once it has arrived whole.
    if (SendCameraMessage(fd, CAM_CMD_SESSION_ID, 0, link, sizeof(link)) != 0 ||
        ReceiveAll(fd, raw, sizeof(raw)) != static_cast<int>(sizeof(raw)) ||
        DecodeHeader(raw).result != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int WaitReadableFor(int fd, int waitMs) {
    pollfd waiter{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiter, 1, waitMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        return -1;
    }
    // Hang-up and error events also count as 1, and the following read reports them.
    return ready == 0 ? 0 : 1;
}

}  // namespace halvo
