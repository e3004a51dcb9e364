// The camera's own event log and its log query (CAM_CMD_QUERY_LOG): a 52-byte query of
// i32 type, start and end as six i32 each; the reply is a u32 count and that many 76-byte
// entries of i32 type, six i32 time and a 48-byte detail text.

#include <algorithm>
#include <array>
#include <mutex>

#include "byteorder/LittleEndian.h"
#include "devsim/CameraServer.h"

namespace devsim {

namespace {

using Time = std::array<std::int32_t, 6>;

constexpr std::size_t kDetailBytes = 48;

Time TimeOf(const CameraEvent& event) {
    Time time;
    std::copy(std::begin(event.time), std::end(event.time), time.begin());
    return time;
}

}  // namespace

std::vector<CameraEvent> DefaultCameraEventLog() {
    std::vector<CameraEvent> events;
    for (int code = 0; code <= 45; ++code) {
        CameraEvent event;
        event.type = 1 + code % 4;
        const std::int32_t time[6] = {2024, 5, 6, code / 2, (code % 2) * 30, code};
        std::copy(std::begin(time), std::end(time), event.time);
        event.detail = std::to_string(code);
        events.push_back(event);
    }
    CameraEvent unknown;
    unknown.type = 7;
    const std::int32_t time[6] = {2024, 5, 6, 23, 59, 59};
    std::copy(std::begin(time), std::end(time), unknown.time);
    unknown.detail = "46";
    events.push_back(unknown);
    return events;
}

std::vector<CameraEvent> CameraServer::EventLog() {
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
}

void CameraServer::SetEventLog(std::vector<CameraEvent> events) {
    std::lock_guard<std::mutex> guard(lock_);
    events_ = std::move(events);
}

Bytes CameraServer::EventLogReply(const Bytes& query) {
    le::Reader r(query);
    const std::int32_t type = r.I32();
    Time start;
    Time end;
    for (std::int32_t& field : start) {
        field = r.I32();
    }
    for (std::int32_t& field : end) {
        field = r.I32();
    }
    if (!r.Ok()) {
        return Bytes(4, 0);  // a short query finds nothing
    }
    constexpr std::size_t kMost =
        (camproto::kMaxPayloadBytes - 4) / camproto::kLogEntryBytes;  // one payload's worth
    Bytes reply(4, 0);
    le::Writer w(&reply);
    w.Seek(4);
    std::uint32_t count = 0;
    for (const CameraEvent& event : events_) {
        const Time time = TimeOf(event);
        if ((type != 0 && event.type != type) || time < start || time > end) {
            continue;
        }
        if (count == kMost) {
            break;
        }
        w.I32(event.type);
        for (std::int32_t field : time) {
            w.I32(field);
        }
        w.Text(event.detail, kDetailBytes);
        ++count;
    }
    le::StoreU32(reply.data(), count);
    return reply;
}

}  // namespace devsim
