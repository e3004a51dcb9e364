// The configuration-block road of the recorder SDK stand-in's camera logins: two requests
// of our own on the control session, routed back by their own slots and the sub-id.

#include <cstring>
#include <vector>

#include "camnet/CameraSession.h"
#include "camnet/HalvoConfig.h"
#include "camnet/HalvoSettings.h"

using namespace halvo;
using namespace camproto;

namespace {

// One exchange whose reply must carry the configuration id as its sub-id: 0 with `reply`,
// else a HALVO_CONFIG_* failure.
int ConfigExchange(HalvoHandle handle, int slot, std::uint16_t command, std::uint32_t configId,
                   const void* payload, std::size_t length, Message* reply) {
    auto record = handle == 0 ? nullptr : HandleTable::Instance().Find(handle);
    auto session = record ? record->Session() : nullptr;
    // The sub-id is 16 bits wide: a wider id could never be told apart from another.
    if (!session || configId > 0xFFFF || length > kMaxPayloadBytes) {
        return HALVO_CONFIG_FAILED;
    }
    RequestScope scope(session);
    auto turn = session->TakeTurn(slot);
    session->Arm(slot);
    if (session->Send(command, configId, payload, length) != 0) {
        session->Disarm(slot);
        return HALVO_CONFIG_FAILED;
    }
    if (session->PopLatestReply(slot, GetSettings().requestWaitMs.load(), reply,
                                static_cast<int>(configId)) != CameraSession::WaitResult::Got) {
        session->Disarm(slot);
        return HALVO_CONFIG_NO_REPLY;
    }
    return reply->header.result == 0 ? 0 : HALVO_CONFIG_FAILED;
}

}  // namespace

extern "C" {

int32_t halvo_getIpcConfig(HalvoHandle handle, uint32_t configId, void* buffer, int32_t length) {
    if (length < 0 || (length > 0 && !buffer)) {
        return HALVO_CONFIG_FAILED;
    }
    Message reply;
    int rc = ConfigExchange(handle, kSlotGetConfig, CAM_CMD_GET_CONFIG, configId, buffer,
                            static_cast<std::size_t>(length), &reply);
    if (rc != 0) {
        return rc;
    }
    if (reply.payload.size() > static_cast<std::size_t>(length)) {
        return HALVO_CONFIG_TOO_LARGE;
    }
    if (!reply.payload.empty()) {
        std::memcpy(buffer, reply.payload.data(), reply.payload.size());
    }
    return static_cast<int32_t>(reply.payload.size());
}

int32_t halvo_setIpcConfig(HalvoHandle handle, uint32_t configId, const void* block,
                           int32_t length) {
    if (length < 0 || (length > 0 && !block)) {
        return HALVO_CONFIG_FAILED;
    }
    Message reply;
    return ConfigExchange(handle, kSlotSetConfig, CAM_CMD_SET_CONFIG, configId, block,
                          static_cast<std::size_t>(length), &reply);
}

}  // extern "C"
