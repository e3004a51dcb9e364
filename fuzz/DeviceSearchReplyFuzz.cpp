// LAN search replies as the device search collects and lists them: the input is a run of
// datagrams, each behind a 2-byte little-endian length.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "camproto/CameraProtocol.h"
#include "devices/BroadcastDeviceSearch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kRecord = camproto::kDeviceSearchRecordBytes;
    std::vector<std::uint8_t> records;
    std::size_t at = 0;
    int accepted = 0;
    // Stops after 64 accepted replies; rejected datagrams do not count towards that.
    while (at + 2 <= size && accepted < 64) {
        const std::size_t length = data[at] | (static_cast<std::size_t>(data[at + 1]) << 8);
        at += 2;
        // A length reaching past the input ends the run, and the replies accepted so far are still
        // listed. The position never exceeds the size here, so the subtraction cannot wrap.
        if (length > size - at) {
            break;
        }
        std::uint8_t record[kRecord];
        // The record is kept only when the reply is accepted, so the buffer holds exactly the
        // accepted number of records back to back, which is what the listing below is told.
        if (AcceptSearchReply(data + at, length, record)) {
            records.insert(records.end(), record, record + kRecord);
            ++accepted;
        }
        // Rejected datagrams are stepped over as well, so one bad reply does not hide those after
        // it.
        at += length;
    }
    const std::vector<camproto::DeviceSearchRecord> listed =
        SortAndDropRepeats(records.data(), accepted);
    // Sorting and dropping repeats can only keep or shrink the number of records.
    if (listed.size() > static_cast<std::size_t>(accepted)) {
        __builtin_trap();
    }
    for (const camproto::DeviceSearchRecord& record : listed) {
        const int channels = SearchChannelCount(record.kind, record.modelCode);
        // Kind and model come straight from the input, so even unknown values must give a channel
        // count from 1 to 32.
        if (channels < 1 || channels > 32) {
            __builtin_trap();
        }
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> FuzzSeeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    // Builds a whole reply, the message header followed by the record, with the header's payload
    // length set to the record's size.
    auto datagram = [](std::uint32_t kind, const char* ip, std::uint32_t model) {
        camproto::DeviceSearchRecord record;
        std::strncpy(record.ip, ip, sizeof(record.ip) - 1);
        std::strncpy(record.name, "seed", sizeof(record.name) - 1);
        record.kind = kind;
        record.modelCode = model;
        std::vector<std::uint8_t> bytes(camproto::kHeaderBytes +
                                        camproto::kDeviceSearchRecordBytes);
        camproto::CameraMsgHeader header;
        header.command = camproto::CAM_CMD_SEARCH;
        header.payloadLength = camproto::kDeviceSearchRecordBytes;
        camproto::EncodeHeader(header, bytes.data());
        camproto::EncodeSearchRecord(record, bytes.data() + camproto::kHeaderBytes);
        return bytes;
    };
    // Puts the low byte of the length first, as the entry point reads it: 300 bytes would be
    // written as 2C 01.
    auto framed = [](const std::vector<std::vector<std::uint8_t>>& datagrams) {
        std::vector<std::uint8_t> out;
        for (const auto& d : datagrams) {
            out.push_back(static_cast<std::uint8_t>(d.size() & 0xFF));
            out.push_back(static_cast<std::uint8_t>(d.size() >> 8));
            out.insert(out.end(), d.begin(), d.end());
        }
        return out;
    };
    const auto recorder = datagram(camproto::SEARCH_KIND_RECORDER, "10.0.0.100", 56);
    const auto camera = datagram(camproto::SEARCH_KIND_CAMERA, "10.0.0.20", 0);
    seeds.push_back(framed({recorder}));
    // The recorder appears twice with another device between, which gives the dropping of repeats
    // something to find.
    seeds.push_back(framed({recorder, camera, recorder}));
    auto cut = recorder;
    // Resized before framing, so the outer length is still true and the camera after it is
    // reached, while the message header inside keeps the payload length of a full record.
    cut.resize(100);
    seeds.push_back(framed({cut, camera}));
    return seeds;
}
