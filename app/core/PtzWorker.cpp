/*
 * Each request from the mailbox is turned into one device manager call on the loop's thread, and
 * its outcome goes back as a single 32-bit code. Handle picks the decoder by request type and
 * sends the reply, so Control and SetCruise only return a value. Both decoders answer with an
 * error code, without calling the device manager, when the request is too malformed to read.
 */
#include "core/PtzWorker.h"

#include <cstring>
#include <vector>

#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "core/MessageBus.h"

CPtzWorker::CPtzWorker() : CBusWorker(MAILBOX_PTZ) {}

CPtzWorker::~CPtzWorker() {
    // The loop's handler captures this, so the thread has to end before the object does.
    Stop();
}

bool CPtzWorker::Start() {
    return StartLoop([this](BusMessage& request) {
        Handle(request);
        return false;
    });
}

std::int32_t CPtzWorker::MapPtzResult(int result) {
    switch (result) {
        case 0:
            return PTZ_REPLY_DONE;
        case -3:
            return PTZ_REPLY_NOT_CONNECTED;
        case -4:
            return PTZ_REPLY_INVALID;
        case -1:
            return PTZ_REPLY_REFUSED;
        default:
            // Other results go out unchanged: -7 is answered as -7.
            return result;
    }
}

void CPtzWorker::Handle(const BusMessage& request) {
    std::int32_t result = 0;
    switch (request.Type()) {
        case BUS_PTZ_CONTROL:
            result = Control(request);
            break;
        case BUS_PTZ_SET_CRUISE:
            result = SetCruise(request);
            break;
        default:
            // Not ours: an empty answer keeps a waiting sender from blocking for ever (a
            // posted request gets none).
            bus_->Reply(request, nullptr, 0);
            return;
    }
    bus_->Reply(request, &result, sizeof(result));
}

std::int32_t CPtzWorker::Control(const BusMessage& request) {
    PtzRequest ptz{};
    if (!ReadBusRecord(request, ptz)) {
        return PTZ_REPLY_REFUSED;
    }
    return MapPtzResult(
        manager_->PtzControl(ptz.deviceId, ptz.channel, ptz.command, ptz.number, ptz.speed));
}

std::int32_t CPtzWorker::SetCruise(const BusMessage& request) {
    CruiseRequest cruise{};
    const std::int32_t length = request.DataLength();
    if (!ReadBusRecord(request, cruise)) {
        return CRUISE_REPLY_FAILED;
    }
    constexpr std::int32_t kPointBytes = sizeof(CORVANE::_qv_cruise_point_info);
    // Whole points that really follow the fixed record: with room for 3, a count of 4 is refused.
    // The 0xFFFF limit keeps the 16-bit cast below lossless.
    const std::int32_t room = (length - static_cast<std::int32_t>(sizeof(cruise))) / kPointBytes;
    if (cruise.pointCount < 0 || cruise.pointCount > room || cruise.pointCount > 0xFFFF) {
        return CRUISE_REPLY_FAILED;
    }
    std::vector<CORVANE::_qv_cruise_point_info> points(static_cast<std::size_t>(cruise.pointCount));
    if (!points.empty()) {
        std::memcpy(points.data(), request.Data() + sizeof(cruise), points.size() * kPointBytes);
    }
    int stored = manager_->SetCruise(cruise.deviceId, cruise.channel, cruise.cruiseNumber,
                                     points.data(), static_cast<std::uint16_t>(points.size()));
    // The manager reports success as nonzero, while the reply uses 0 for it.
    return stored != 0 ? CRUISE_REPLY_STORED : CRUISE_REPLY_FAILED;
}
