#pragma once

// The LAN search for recorders and IP cameras: the camera protocol's 16-byte search request
// broadcast three times on UDP, then every reply's 276-byte device record collected until no
// reply came for the reply wait. The destination, the ports and the wait are settings of this
// program (tests point them at loopback); the operator is not offered them.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "camproto/CameraProtocol.h"

struct DeviceSearchSettings {
    std::string destination = "255.255.255.255";
    std::uint16_t destinationPort = camproto::kSearchReplyPort;  // 18152
    std::uint16_t localPort = camproto::kSearchSendPort;         // 18153; 0 any free port
    int replyWaitMs = camproto::kSearchReplyWaitMs;              // 3000
};
// The settings every search uses; set before a search starts.
DeviceSearchSettings GetDeviceSearchSettings();
void SetDeviceSearchSettings(const DeviceSearchSettings& settings);

// Ends a running search from another thread: its socket is shut down and its wait woken.
class DeviceSearchStop {
public:
    DeviceSearchStop();
    ~DeviceSearchStop();
    DeviceSearchStop(const DeviceSearchStop&) = delete;
    DeviceSearchStop& operator=(const DeviceSearchStop&) = delete;

    void Stop();
    bool Stopped() const { return stopped_.load(); }

private:
    friend int BroadcastDeviceSearch(std::uint8_t*, int, DeviceSearchStop*);
    std::mutex lock_;  // guards socket_
    int socket_ = -1;
    int wakeFd_ = -1;
    std::atomic<bool> stopped_{false};
};

// Fills up to `maximum` records of 276 bytes into `records`; the number of records, or -1
// when the local port cannot be bound. A datagram that is not a whole reply (its length is
// not 16 plus the payload length of its header, or the payload is shorter than a record) is
// skipped.
int BroadcastDeviceSearch(std::uint8_t* records, int maximum, DeviceSearchStop* stop = nullptr);

// One received datagram: true, with its device record copied out, when it is a whole reply
// (its length is 16 plus the payload length of its header, and the payload holds a record).
bool AcceptSearchReply(const std::uint8_t* datagram, std::size_t length,
                       std::uint8_t record[camproto::kDeviceSearchRecordBytes]);

// The channel count of a found device by its kind and model code.
int SearchChannelCount(std::uint32_t kind, std::uint32_t modelCode);

// Orders the records by IP address (numbers compared from the left) and drops repeats; the
// records kept, in order.
std::vector<camproto::DeviceSearchRecord> SortAndDropRepeats(const std::uint8_t* records,
                                                             int count);
