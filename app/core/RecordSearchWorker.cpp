/*
 * Searches and file operations arrive as bus requests, run one at a time on the loop's thread, and
 * are each answered with one reply. A search unpacks a header and a channel list, asks the device
 * manager channel by channel and returns the found items as a flat array. A file operation takes
 * such an array of file items back, regroups it by device, calls the manager once per group and
 * folds the answers into one code. All working data is local to the request.
 */
#include "core/RecordSearchWorker.h"

#include <climits>
#include <cstring>

#include "core/DeviceManager.h"
#include "core/MessageBus.h"

using CORVANE::_corvane_rec_file;
using CORVANE::_qv_date_;

namespace {

// Answers `request` with the items of `list`, as many as one reply can carry.
template <typename Item>
void ReplyWithItems(CMessageBus& bus, const BusMessage& request, const std::vector<Item>& list) {
    // The reply length is a signed 32-bit number that must also leave room for the payload header.
    // Dividing rounds down to whole items, so the cast below cannot overflow; items past the limit
    // are dropped from the end of the list.
    constexpr std::size_t kMaxItems = (INT32_MAX - BUS_PAYLOAD_HEADER_SIZE) / sizeof(Item);
    const std::size_t count = list.size() < kMaxItems ? list.size() : kMaxItems;
    bus.Reply(request, list.data(), static_cast<std::int32_t>(count * sizeof(Item)));
}

}  // namespace

CRecordSearchWorker::CRecordSearchWorker() : CBusWorker(MAILBOX_SEARCH) {}

CRecordSearchWorker::~CRecordSearchWorker() {
    // The handler given to StartLoop uses this object, so the thread must be finished before
    // destruction goes on.
    Stop();
}

bool CRecordSearchWorker::Start() {
    return StartLoop([this](BusMessage& request) {
        Handle(request);
        return false;
    });
}

void CRecordSearchWorker::UnixTimeToDdTime(std::uint32_t seconds, CORVANE::_qv_time_& time) {
    CDeviceManager::UnixTimeToDdTime(seconds, time);
}

void CRecordSearchWorker::Handle(const BusMessage& request) {
    switch (request.Type()) {
        case BUS_SEARCH_DATES:
            SearchDates(request);
            break;
        case BUS_SEARCH_FILES:
        case BUS_SEARCH_EVENTS:
        case BUS_SEARCH_TIMES:
            Search(request);
            break;
        case BUS_FILE_LOCK:
        case BUS_FILE_UNLOCK:
        case BUS_FILE_DELETE:
            FileOperation(request);
            break;
        default:
            // Not ours: an empty answer keeps a waiting sender from blocking for ever (a
            // posted request gets none).
            bus_->Reply(request, nullptr, 0);
            break;
    }
}

void CRecordSearchWorker::SearchDates(const BusMessage& request) {
    std::vector<_qv_date_> dates;
    // This request carries its argument in the message parameter, not in the data block the other
    // searches parse.
    manager_->FindRecordDates(request.parameter, dates);
    ReplyWithItems(*bus_, request, dates);
}

bool CRecordSearchWorker::ParseSearchRequest(const std::uint8_t* data, std::int32_t length,
                                             RecordSearchRequest& request,
                                             std::vector<ChannelRef>& channels) {
    // Cleared before the first check, so a refused request leaves no channels behind. Search
    // relies on this.
    channels.clear();
    if (data == nullptr || length < static_cast<std::int32_t>(sizeof(request))) {
        return false;
    }
    std::memcpy(&request, data, sizeof(request));
    const std::int32_t present = (length - static_cast<std::int32_t>(sizeof(request))) /
                                 static_cast<std::int32_t>(sizeof(ChannelRef));
    // The sender's count is only a claim, so it is limited to the whole entries that are present:
    // a count of 5 with bytes for 3 entries gives 3, and -1 gives 0. This bound keeps the copy
    // below inside the data.
    const std::int32_t count =
        request.count < 0 ? 0 : (request.count < present ? request.count : present);
    channels.resize(static_cast<std::size_t>(count));
    if (count > 0) {
        std::memcpy(channels.data(), data + sizeof(request), channels.size() * sizeof(ChannelRef));
    }
    return true;
}

void CRecordSearchWorker::Search(const BusMessage& request) {
    RecordSearchRequest search{};
    std::vector<ChannelRef> channels;
    // The result can be ignored: on false the channel list is empty, the loops below do nothing,
    // and the sender still gets a reply, with no items.
    ParseSearchRequest(request.Data(), request.DataLength(), search, channels);
    switch (request.Type()) {
        case BUS_SEARCH_FILES: {
            std::vector<RecordFileItem> files;
            for (const ChannelRef& channel : channels) {
                // The same vector is passed for each channel, and the single reply follows after
                // the last one.
                manager_->FindRecordFiles(channel.deviceId, channel.channel, search.start,
                                          search.end, files);
            }
            ReplyWithItems(*bus_, request, files);
            break;
        }
        case BUS_SEARCH_EVENTS: {
            std::vector<RecordEventItem> events;
            for (const ChannelRef& channel : channels) {
                manager_->FindRecordEvents(channel.deviceId, channel.channel, search.eventType,
                                           search.start, search.end, events);
            }
            ReplyWithItems(*bus_, request, events);
            break;
        }
        // Handle forwards just three types to this method, so what is left here is
        // BUS_SEARCH_TIMES.
        default: {
            std::vector<RecordTimeItem> times;
            for (const ChannelRef& channel : channels) {
                manager_->FindRecordTimes(channel.deviceId, channel.channel, search.start,
                                          search.end, times);
            }
            ReplyWithItems(*bus_, request, times);
            break;
        }
    }
}

std::vector<CRecordSearchWorker::DeviceFiles> CRecordSearchWorker::GroupFilesByDevice(
    const RecordFileItem* items, int count) {
    // Items for devices 7, 9, 7 give two groups: device 7 with the first and third item, then
    // device 9 with the second.
    std::vector<DeviceFiles> groups;
    for (int i = 0; i < count; ++i) {
        const RecordFileItem& item = items[i];
        DeviceFiles* group = nullptr;
        for (DeviceFiles& existing : groups) {
            if (existing.deviceId == item.deviceId) {
                group = &existing;
                break;
            }
        }
        if (group == nullptr) {
            // Adding a group may move the existing ones in memory, so the pointer is looked up
            // again for each item and not kept across iterations.
            group = &groups.emplace_back();
            group->deviceId = item.deviceId;
        }
        _corvane_rec_file file;
        // The fill has to come first, because it covers the whole record and would wipe the fields
        // set below.
        std::memset(&file, 0x30, sizeof(file));
        file.channel = static_cast<std::uint32_t>(item.channel);
        UnixTimeToDdTime(item.start, file.start);
        UnixTimeToDdTime(item.end, file.end);
        file.sizeBytes = item.sdkWord5;
        file.kind = item.sdkWord6;
        group->files.push_back(file);
    }
    return groups;
}

std::int32_t CRecordSearchWorker::CombineFileResults(const std::vector<int>& results, int success) {
    if (results.empty()) {
        return 0;
    }
    // With success 1, the answers 1, 0, -1 combine to 0, the first that differs. With success 0,
    // the answers 0, -1 combine to -1.
    for (int result : results) {
        if (result != success) {
            return result;
        }
    }
    return success;
}

int CRecordSearchWorker::FileOperationSuccess(std::int32_t type) {
    // Unlocking reports success as 0, locking and deleting as 1, so answers can only be judged
    // together with the request type.
    return type == BUS_FILE_UNLOCK ? 0 : 1;
}

void CRecordSearchWorker::FileOperation(const BusMessage& request) {
    const int count = request.DataLength() / static_cast<int>(sizeof(RecordFileItem));
    std::vector<RecordFileItem> items(static_cast<std::size_t>(count));
    if (count > 0) {
        std::memcpy(items.data(), request.Data(), items.size() * sizeof(RecordFileItem));
    }
    // One call per device: a recorder is only ever handed its own files.
    std::vector<int> results;
    // A failure on one device does not stop the loop; the remaining devices are still called.
    // Results are collected in group order, which decides whose failure is reported.
    for (DeviceFiles& group : GroupFilesByDevice(items.data(), count)) {
        const int n = static_cast<int>(group.files.size());
        switch (request.Type()) {
            case BUS_FILE_LOCK:
                results.push_back(manager_->LockFile(group.deviceId, group.files.data(), n));
                break;
            case BUS_FILE_UNLOCK:
                results.push_back(manager_->UnlockFile(group.deviceId, group.files.data(), n));
                break;
            default:
                results.push_back(manager_->DeleteRecFile(group.deviceId, group.files.data(), n));
                break;
        }
    }
    const std::int32_t result = CombineFileResults(results, FileOperationSuccess(request.Type()));
    bus_->Reply(request, &result, sizeof(result));
}
