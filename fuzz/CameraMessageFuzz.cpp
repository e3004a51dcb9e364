// Bytes of a camera's control connection as the camera library's receive side reads them:
// framing, routing to slots and callbacks, the alarm and transparent records and list
// replies.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "byteorder/LittleEndian.h"
#include "camnet/CameraSession.h"

namespace {

// The user pointer is the sum in the fuzzer's entry point; adding a field to it makes the callback
// read the record it was given.
void OnAlarm(CameraAlarmInfo info, void* user) {
    *static_cast<std::uint32_t*>(user) += info.kind;
}

void OnTransparent(std::int32_t, CameraTransparentBlock block, void* user) {
    *static_cast<std::uint32_t*>(user) += block.length;
}

// The header's payload length is taken from the payload, so seeds start out well formed and the
// fuzzer does the breaking.
std::vector<std::uint8_t> Frame(std::uint16_t command, std::uint16_t subId,
                                const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> out(camproto::kHeaderBytes);
    camproto::CameraMsgHeader header;
    header.command = command;
    header.subId = subId;
    header.payloadLength = static_cast<std::uint32_t>(payload.size());
    camproto::EncodeHeader(header, out.data());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    halvo::CameraSession session;
    std::uint32_t sum = 0;
    session.SetAlarmCallback(OnAlarm, &sum);
    session.SetTransparentCallback(OnTransparent, &sum);
    // The same slots are checked after routing, so a slot added here belongs in the list below
    // too.
    for (int slot : {1, 14, 21, 25, 65, 77, 84, 183, camproto::kSlotGetConfig}) {
        session.Arm(slot);
    }
    halvo::SplitMessages(data, size, [&](halvo::Message&& message) {
        if (message.payload.size() > camproto::kMaxPayloadBytes) {
            __builtin_trap();
        }
        // There is room for exactly 8 records and the same limit is passed on, so a larger count
        // would mean a write past the buffer.
        std::vector<std::uint8_t> users(8 * camproto::kUserInfoBytes);
        if (halvo::CopyList(message, camproto::kUserInfoBytes, users.data(), 8) > 8) {
            __builtin_trap();
        }
        // Routing takes the message over, so it comes after the checks that read the payload.
        session.Route(std::move(message));
    });
    for (int slot : {1, 14, 21, 25, 65, 77, 84, 183, camproto::kSlotGetConfig}) {
        // Nothing here takes messages out of the slots, so an input full of messages for one slot
        // tests that its queue stays bounded.
        if (session.Queued(static_cast<int>(slot)) > halvo::kSlotMaxMessages) {
            __builtin_trap();
        }
    }
    // The result is 0 whatever the callbacks added, as the fuzzer expects of an accepted input.
    return static_cast<int>(sum & 0);
}

std::vector<std::vector<std::uint8_t>> FuzzSeeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    std::vector<std::uint8_t> login(camproto::kLoginReplyBytes, 0);
    le::StoreU32(login.data() + camproto::kLoginTypeOffset,
                 camproto::DeviceTypeWord(camproto::kFamilySecond, 1));
    std::vector<std::uint8_t> link(4, 0);
    link[0] = 0x10;
    std::vector<std::uint8_t> stream = Frame(camproto::CAM_CMD_LOGIN, 0, login);
    std::vector<std::uint8_t> second = Frame(camproto::CAM_CMD_SESSION_ID, 0, link);
    // Two messages back to back in one seed, so that the splitter has to find where the second
    // starts.
    stream.insert(stream.end(), second.begin(), second.end());
    seeds.push_back(stream);
    // A 4-byte count followed by the records; the count of 2 matches the two that follow.
    std::vector<std::uint8_t> users(4 + 2 * camproto::kUserInfoBytes, 0);
    users[0] = 2;
    seeds.push_back(Frame(camproto::CAM_CMD_QUERY_USERS, 0, users));
    // The remaining payloads are filled with a different value for each message kind.
    seeds.push_back(Frame(camproto::CAM_CMD_ALARM_REPORT, 0, std::vector<std::uint8_t>(20, 1)));
    seeds.push_back(Frame(camproto::CAM_CMD_TRANSPARENT_DATA, 0,
                          std::vector<std::uint8_t>(camproto::kTransparentBlockBytes, 2)));
    seeds.push_back(Frame(camproto::CAM_CMD_GET_PARAM, 0xB044, std::vector<std::uint8_t>(12, 3)));
    seeds.push_back(
        Frame(camproto::CAM_CMD_GET_CONFIG, 0x5010, std::vector<std::uint8_t>(1412, 4)));
    return seeds;
}
