#pragma once

// The record search worker: searches of the recordings kept on the recorders (dates, files,
// events, time segments) and locking, unlocking and deleting recorded files, on its own
// thread so that the windows stay responsive while a recorder answers. It serves
// MAILBOX_SEARCH and keeps no state between requests.

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/BusTypes.h"
#include "core/MessageBus.h"
#include "core/WorkerLoop.h"
#include "corvane/Corvane.h"

class CDeviceManager;

class CRecordSearchWorker : public CBusWorker {
public:
    // The found-file records of one device, in the order of the request's items.
    struct DeviceFiles {
        std::int32_t deviceId = 0;
        std::vector<CORVANE::_corvane_rec_file> files;
    };

    CRecordSearchWorker();
    // Stops the thread when it still runs.
    ~CRecordSearchWorker();

    // Starts the thread unless it runs (then true at once).
    bool Start();
    void Release() {}

    // Unix seconds as the recorder's date-time record, with no zone shift.
    static void UnixTimeToDdTime(std::uint32_t seconds, CORVANE::_qv_time_& time);

    // The channels of a search request; false (nothing to search) when the data is shorter
    // than its header. A count beyond the data is cut to the entries present.
    static bool ParseSearchRequest(const std::uint8_t* data, std::int32_t length,
                                   RecordSearchRequest& request, std::vector<ChannelRef>& channels);

    // The recorder's found-file records for `count` items, grouped by device in the order
    // the devices first appear; within a group the items keep their order. Each record is
    // filled with 0x30 before its channel, times and the two carried words are set.
    static std::vector<DeviceFiles> GroupFilesByDevice(const RecordFileItem* items, int count);

    // One answer for a file operation made once per device: `success` when every device
    // answered it, else the first other answer; 0 when there was nothing to do.
    static std::int32_t CombineFileResults(const std::vector<int>& results, int success);
    // What the device manager answers for a file operation that succeeded on one device.
    static int FileOperationSuccess(std::int32_t type);

private:
    void Handle(const BusMessage& request);
    void SearchDates(const BusMessage& request);
    void Search(const BusMessage& request);
    void FileOperation(const BusMessage& request);
};
