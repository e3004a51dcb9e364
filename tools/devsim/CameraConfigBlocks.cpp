// The camera's configuration blocks (the IPC_CFG_* ids of the recorder SDK's camera calls,
// over the camera protocol's own CAM_CMD_GET_CONFIG/CAM_CMD_SET_CONFIG), the Wi-Fi scan and
// join, and the faults tests put on single configuration requests.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "byteorder/LittleEndian.h"
#include "corvane/IpcConfig.h"
#include "devsim/CameraServer.h"
#include "devsim/SecretFields.h"

namespace devsim {

using namespace camproto;
using namespace corvane;

namespace {

// Result codes of an answer. AnswerConfig empties the reply for any value other than kResultOk, so
// a failed request goes out without a block.
enum : std::uint8_t {
    kResultOk = 0,
    kResultRefused = 3,
    kResultBadParameter = 5,
};

// Writes at most size - 1 characters and a terminator, so a 32-byte field holds 31 characters.
// Bytes after the terminator keep what they held, and the block's length is not checked: the
// caller must know that offset + size fits.
void PutText(Bytes& block, std::size_t offset, std::size_t size, const char* text) {
    std::snprintf(reinterpret_cast<char*>(block.data() + offset), size, "%s", text);
}

// The octets go out in the order given, whatever the host's byte order: 127, 0, 0, 3 becomes 7F 00
// 00 03.
void PutAddress(Bytes& block, std::size_t offset, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                std::uint8_t d) {
    const std::uint8_t bytes[4] = {a, b, c, d};
    std::memcpy(block.data() + offset, bytes, 4);
}

// Cruise lines start at 12, 132 bytes each: count byte, 3 spare, 32 points of 4 bytes.
constexpr std::size_t kCruiseLines = 12;
// The five lines end at 12 + 5 * 132 = 672, which is the least size ApplyCruisePoint accepts.
constexpr std::size_t kCruiseLineBytes = 132;
constexpr std::size_t kCruisePoints = 32;
// Disk list: size, count, then 16 entries of 152 bytes.
constexpr std::size_t kDiskEntries = 8;
constexpr std::size_t kDiskEntryBytes = 152;
// A full list takes 8 + 16 * 152 = 2440 bytes, the least size ApplyStorageCommand works on.
constexpr std::size_t kDiskSlots = 16;

// A cruise point request (operation 24 add, 25 delete; line; point) applied to the lines.
// An add appends the point and counts the line up; a delete removes the line's point of the
// request's 0-based row among its non-empty points. False refuses it.
bool ApplyCruisePoint(Bytes& cruise, const Bytes& request) {
    // Operation, line and point are read at 8, 12 and 16 without a size check here, so the request
    // must hold at least 20 bytes. AnswerConfig has matched the body against the id's table size
    // before calling.
    const std::uint32_t operation = le::LoadU32(request.data() + 8);
    const std::uint32_t line = le::LoadU32(request.data() + 12);
    // The line is unsigned, so a negative number sent by a client arrives as a huge one and fails
    // the same test.
    if (line >= 5 || cruise.size() < kCruiseLines + 5 * kCruiseLineBytes) {
        return false;
    }
    std::uint8_t* base = cruise.data() + kCruiseLines + kCruiseLineBytes * line;
    std::uint8_t* points = base + 4;
    std::size_t used = 0;
    for (std::size_t i = 0; i < kCruisePoints; ++i) {
        // A slot is in use when its second byte is not zero. The slots are counted rather than
        // trusting the line's count byte, which a written block could have set to anything.
        used += points[4 * i + 1] != 0 ? 1 : 0;
    }
    if (operation == 24) {
        // Besides refusing a full line, this guarantees that the search below meets an empty slot
        // before it runs past the 32nd.
        if (used >= kCruisePoints) {
            return false;
        }
        std::size_t free = 0;
        while (points[4 * free + 1] != 0) {
            ++free;
        }
        std::memcpy(points + 4 * free, request.data() + 16, 4);
        base[0] = static_cast<std::uint8_t>(used + 1);
        return true;
    }
    if (operation == 25) {
        std::size_t row = 0;
        for (std::size_t i = 0; i < kCruisePoints; ++i) {
            if (points[4 * i + 1] == 0) {
                continue;
            }
            // The row is compared before it is counted up, and empty slots were skipped above, so
            // row 1 means the second point in use even when gaps lie before it.
            if (row++ == request[16]) {
                // Closes the gap by moving all later slots down by one; the ranges overlap, hence
                // memmove. Deleting row 1 of presets 1, 2, 3 moves 4 * 30 = 120 bytes and leaves
                // 1, 3. For the last slot the length is 0.
                std::memmove(points + 4 * i, points + 4 * (i + 1), 4 * (kCruisePoints - 1 - i));
                // The last slot still holds its old bytes after the move; left alone, a point
                // there would appear twice.
                std::memset(points + 4 * (kCruisePoints - 1), 0, 4);
                base[0] = static_cast<std::uint8_t>(used - 1);
                return true;
            }
        }
    }
    // Reached for an operation other than 24 or 25 and for a row beyond the points in use; the
    // lines are unchanged in both cases.
    return false;
}

// Start and stop recording mark every listed disk's recording byte; unmount marks the disks
// sleeping.
void ApplyStorageCommand(Bytes& disks, std::uint32_t id) {
    // A shorter block stays as it is, since the loop may write into any of the 16 entries.
    // SetConfigBlock can store a block of any length.
    if (disks.size() < kDiskEntries + kDiskSlots * kDiskEntryBytes) {
        return;
    }
    // The count comes from the block itself, so it is capped at the 16 entries that the size check
    // covered.
    const std::size_t count = std::min<std::size_t>(le::LoadU32(disks.data() + 4), kDiskSlots);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* disk = disks.data() + kDiskEntries + kDiskEntryBytes * i;
        if (id == IPC_CFG_START_RECORD || id == IPC_CFG_STOP_RECORD) {
            // Starting and stopping leave the state word at 20 alone. The second disk's recording
            // byte, for example, lies at 8 + 152 + 25 = 185.
            disk[25] = id == IPC_CFG_START_RECORD ? 1 : 0;
        } else if (id == IPC_CFG_UNMOUNT_DISK) {
            le::StoreU32(disk + 20, 5);
            disk[25] = 0;
        }
    }
}

// One access point in the form WifiScanReply strings together. The name is cut to 63 characters,
// and bytes without a field here, such as 76 to 83, stay zero.
Bytes WifiRecord(const WifiAccessPoint& ap) {
    Bytes record(kWifiApBytes, 0);
    PutText(record, 0, 64, ap.ssid.c_str());
    le::StoreU32(record.data() + 64, static_cast<std::uint32_t>(ap.signal));
    le::StoreU32(record.data() + 68, static_cast<std::uint32_t>(ap.connected));
    le::StoreU32(record.data() + 72, static_cast<std::uint32_t>(ap.security));
    le::StoreU32(record.data() + 84, static_cast<std::uint32_t>(ap.keyFormat));
    le::StoreU32(record.data() + 88, static_cast<std::uint32_t>(ap.keyNumber));
    return record;
}

// A user record carries its slot number at 4 and its password in the 32 bytes from 44; slots run
// from 0 to 9.
constexpr std::uint32_t kUserAuthBytes = 96;
constexpr std::size_t kUserAuthPassword = 44;
constexpr int kUserAuthSlots = 10;

// A body too short to name a slot means slot 0. A number above the int range turns negative,
// 0xFFFFFFFF into -1, which is why callers test both ends of the range.
int UserAuthSlotOf(const Bytes& body) {
    return body.size() >= 8 ? static_cast<int>(le::LoadU32(body.data() + 4)) : 0;
}

// Any matches a get as well as a set; the other kinds match themselves.
bool Takes(ConfigRequest fault, ConfigRequest kind) {
    return fault == ConfigRequest::Any || fault == kind;
}

}  // namespace

// What a camera answers before anything was written: zeros after the block's own size in
// its first word, and values a page can show for the blocks the network pages edit.
Bytes CameraServer::DefaultConfigBlock(std::uint32_t getId) {
    // An id missing from the table yields an empty block. The cases below write at fixed offsets
    // without further checks, so the table's size for each id must cover the highest offset its
    // case uses.
    const IpcConfigSize* entry = FindIpcConfig(getId);
    Bytes block(entry ? entry->bytes : 0, 0);
    if (block.size() < 4) {
        return block;
    }
    // Set ahead of the switch, so each case starts from a zeroed block with its size in place and
    // writes just what differs.
    le::StoreU32(block.data(), static_cast<std::uint32_t>(block.size()));
    switch (getId) {
        case IPC_CFG_GET_NETWORK:  // texts 144 bytes apart, ports u16
            PutText(block, 4, 144, "127.0.0.1");
            PutText(block, 148, 144, "255.0.0.0");
            le::StoreU16(block.data() + 296, port_);
            PutText(block, 676, 144, "239.0.0.8");
            PutText(block, 820, 144, "127.0.0.254");
            PutText(block, 1108, 144, "127.0.0.53");
            PutText(block, 1252, 144, "127.0.0.54");
            block[1396] = 0;  // DHCP off
            le::StoreU16(block.data() + 1400, 80);
            break;
        case IPC_CFG_GET_PPPOE:
            le::StoreU32(block.data() + 4, 0);
            PutText(block, 8, 32, "pppoe-user");
            PutText(block, 40, 32, "pppoe-pass");
            PutText(block, 72, 32, "127.0.0.2");
            break;
        case IPC_CFG_GET_DDNS:
            le::StoreU32(block.data() + 4, 1);  // on
            le::StoreU32(block.data() + 8, 1);  // first provider
            PutText(block, 12, 32, "ddns-user");
            PutText(block, 44, 32, "ddns-pass");
            PutText(block, 76, 128, "camera.devsim.test");
            le::StoreU32(block.data() + 204, 80);
            le::StoreU32(block.data() + 208, 10);  // update period, minutes
            le::StoreU32(block.data() + 212, 0);   // registration state: success
            break;
        case IPC_CFG_GET_SMTP:
            le::StoreU32(block.data() + 4, 1);
            le::StoreU16(block.data() + 12, 25);
            le::StoreU16(block.data() + 14, 0);  // no SSL
            PutText(block, 16, 32, "mailer");
            PutText(block, 48, 32, "mail-pass");
            PutText(block, 80, 64, "127.0.0.1");
            PutText(block, 240, 128, "operator@devsim.test");
            PutText(block, 1360, 32, "devsim camera");
            PutText(block, 1392, 64, "camera@devsim.test");
            break;
        // The three ports appear twice, as 32-bit words at 48, 52 and 56 and as 16-bit words at
        // 60, 62 and 64. The middle pair differs, 80 against 8080, so reading the wrong one shows.
        case IPC_CFG_GET_UPNP:
            le::StoreU32(block.data() + 4, 1);   // on
            le::StoreU32(block.data() + 8, 0);   // automatic mapping
            le::StoreU32(block.data() + 12, 0);  // wired
            PutText(block, 16, 32, "127.0.0.1");
            le::StoreU32(block.data() + 48, port_);
            le::StoreU32(block.data() + 52, 80);
            le::StoreU32(block.data() + 56, 6000);
            le::StoreU16(block.data() + 60, port_);
            le::StoreU16(block.data() + 62, 8080);
            le::StoreU16(block.data() + 64, 6000);
            le::StoreU16(block.data() + 66, 1);  // mapping state: mapped
            break;
        case IPC_CFG_GET_FTP:
            le::StoreU32(block.data() + 4, 1);  // upload on
            PutText(block, 8, 64, "127.0.0.1");
            le::StoreU32(block.data() + 72, 21);
            PutText(block, 76, 32, "ftp-user");
            PutText(block, 108, 36, "ftp-pass");
            PutText(block, 144, 28, "/devsim");
            break;
        case IPC_CFG_GET_PTZ:
            le::StoreU32(block.data() + 8, 9600);
            le::StoreU32(block.data() + 12, 8);                               // data bits
            le::StoreU32(block.data() + 16, 1);                               // stop bits index
            // Stored as 0xFFFFFFFF, so a reader has to take the word as signed to get -1 back.
            le::StoreU32(block.data() + 20, static_cast<std::uint32_t>(-1));  // no parity
            le::StoreU32(block.data() + 44, 1);                               // head address
            PutText(block, 48, 36, "pelco-d");
            break;
        case IPC_CFG_GET_CRUISE:  // line 0 holds presets 1-3; the other lines are empty
            for (std::uint8_t i = 0; i < 3; ++i) {
                std::uint8_t* point = block.data() + kCruiseLines + 4 + 4 * i;
                point[0] = static_cast<std::uint8_t>(i + 1);
                point[1] = static_cast<std::uint8_t>(i + 1);
                point[2] = 10;  // dwell seconds
                point[3] = 5;   // speed
            }
            block[kCruiseLines] = 3;
            break;
        case IPC_CFG_GET_STORAGE_POLICY:
            le::StoreU32(block.data() + 4, 1);  // full real-time recording
            le::StoreU32(block.data() + 8, 1);  // overwrite when full
            break;
        case IPC_CFG_GET_STORAGE_PARAM:
            le::StoreU32(block.data() + 12, 30);  // packing minutes
            break;
        case IPC_CFG_GET_STORAGE_STREAM:
            le::StoreU32(block.data() + 4, 0);  // main stream
            break;
        case IPC_CFG_GET_DISK_LIST: {  // one SD card, idle
            // The count decides how many entries ApplyStorageCommand touches: with 1, the other 15
            // slots stay zero. Byte 25 of the entry is left 0, so the disk starts out not
            // recording.
            le::StoreU32(block.data() + 4, 1);
            std::uint8_t* disk = block.data() + kDiskEntries;
            le::StoreU32(disk + 4, 1);      // disk id
            le::StoreU32(disk + 8, 0);      // SD card
            le::StoreU32(disk + 12, 7600);  // capacity
            le::StoreU32(disk + 16, 5200);  // free
            le::StoreU32(disk + 20, 0);     // normal
            break;
        }
        case IPC_CFG_GET_IMAGE_RANGE:  // minimum and maximum pairs
            le::StoreU32(block.data() + 8, 0);
            le::StoreU32(block.data() + 12, 255);  // noise reduction
            le::StoreU32(block.data() + 16, 0);
            le::StoreU32(block.data() + 20, 600);  // iris
            le::StoreU32(block.data() + 64, 0);
            le::StoreU32(block.data() + 68, 32);  // gain
            le::StoreU32(block.data() + 72, 0);
            le::StoreU32(block.data() + 76, 255);  // wide dynamic range
            break;
        // The levels lie inside the limits of the range block above: noise reduction 40 of 255,
        // gain 8 of 32, iris 300 of 600, wide dynamic range 100 of 255.
        case IPC_CFG_GET_IMAGE:
            le::StoreU32(block.data() + 12, 1);  // noise reduction on, level 40
            le::StoreU32(block.data() + 16, 40);
            le::StoreU32(block.data() + 40, 2);  // shutter
            le::StoreU32(block.data() + 44, 0);  // gain off, level 8
            le::StoreU32(block.data() + 48, 8);
            le::StoreU32(block.data() + 52, 1);    // mirror
            le::StoreU32(block.data() + 60, 300);  // iris level
            le::StoreU32(block.data() + 68, 1);    // wide dynamic range on, level 100
            le::StoreU32(block.data() + 72, 100);
            le::StoreU32(block.data() + 76, 0);  // scene
            le::StoreU32(block.data() + 80, 0);  // manual iris
            // FoldImageItem overwrites these four bytes when the day/night item is written on its
            // own.
            le::StoreU32(block.data() + 56, 0);  // day/night switching: automatic
            break;
        case IPC_CFG_GET_MOTION_ALARM:            // no cell in the area; grid 44 x 36 from 200
            le::StoreU32(block.data() + 12, 10);  // clear time, seconds
            le::StoreU32(block.data() + 36, 50);  // sensitivity
            // A cell outside the area is 1, not 0, so the zeros the block starts with would mean
            // the opposite.
            std::fill(block.begin() + 200, block.end(), 1);
            break;
        case IPC_CFG_GET_VIDEO_LOSS:
            le::StoreU32(block.data() + 12, 5);  // clear time, seconds
            break;
        case IPC_CFG_GET_OSD:  // time on in format 0, the text at 16, 16
            le::StoreU32(block.data() + 8, 1);
            block[27] = 1;
            le::StoreU32(block.data() + 28, 16);
            le::StoreU32(block.data() + 32, 16);
            PutText(block, 36, 41, "devsim camera");
            break;
        case IPC_CFG_GET_SENSOR_ALARM:
            le::StoreU32(block.data() + 4, 1);  // probe 1, normally closed
            PutText(block, 12, 36, "sensor-1");
            le::StoreU32(block.data() + 48, 10);  // clear time, seconds
            break;
        case IPC_CFG_GET_ALARM_OUTPUT:  // four names 36 bytes apart
            for (int k = 0; k < 4; ++k) {
                char name[16];
                std::snprintf(name, sizeof name, "output-%d", k + 1);
                // The fourth name lies at 8 + 3 * 36 = 116. Each text may use 32 of its 36 bytes;
                // the last four stay zero.
                PutText(block, 8 + 36 * static_cast<std::size_t>(k), 32, name);
            }
            break;
        case IPC_CFG_GET_ENCODE_CAPS: {
            // Ten size pairs per stream from 80, filled from the first; 1000 x 500 has no name.
            const std::uint32_t sizes[3][4][2] = {
                {{1920, 1080}, {1280, 720}, {704, 576}, {1000, 500}},
                {{704, 576}, {704, 240}, {352, 240}, {176, 120}},
                {{352, 240}, {176, 120}, {0, 0}, {0, 0}},
            };
            for (std::size_t s = 0; s < 3; ++s) {
                for (std::size_t i = 0; i < 4; ++i) {
                    // Stream 1's third pair, for example, has its width at 80 + 80 + 16 = 176 and
                    // its height at 180. Pairs past the fourth stay zero, as do the last two of
                    // stream 2.
                    le::StoreU32(block.data() + 80 + 80 * s + 8 * i, sizes[s][i][0]);
                    le::StoreU32(block.data() + 84 + 80 * s + 8 * i, sizes[s][i][1]);
                }
            }
            break;
        }
        case IPC_CFG_GET_ENCODE: {
            // Size word, four unshown bytes, channel name, three streams of 56 bytes, tail.
            for (std::size_t i = 4; i < 8; ++i) {
                // Gives 0xC4 to 0xC7. Distinct nonzero values let a test see in ConfigWrites
                // whether a client carried back bytes it does not show or zeroed them.
                block[i] = static_cast<std::uint8_t>(0xC0 + i);
            }
            PutText(block, 8, 32, "devsim channel");
            struct Stream {
                std::uint32_t type, fps, code, height, width, rateType, rate, interval;
            };
            const Stream streams[3] = {
                {96, 25, 12, 1080, 1920, 1, 4000500, 50},
                {96, 15, 1, 576, 704, 0, 1024000, 30},
                {1002, 10, 0, 240, 352, 0, 256000, 20},
            };
            for (std::size_t s = 0; s < 3; ++s) {
                // The streams start at 40, 96 and 152, and the third ends at 208, where the tail
                // begins.
                std::uint8_t* at = block.data() + 40 + 56 * s;
                le::StoreU32(at, streams[s].type);
                le::StoreU32(at + 4, streams[s].fps);
                le::StoreU32(at + 8, streams[s].code);
                // Height comes before width here, the reverse of the order in the encode
                // capabilities block, and both are 16-bit.
                le::StoreU16(at + 12, static_cast<std::uint16_t>(streams[s].height));
                le::StoreU16(at + 14, static_cast<std::uint16_t>(streams[s].width));
                le::StoreU32(at + 16, streams[s].rateType);
                le::StoreU32(at + 20, streams[s].rate);
                le::StoreU32(at + 24, 0x70 + s);  // unshown
                le::StoreU32(at + 28, streams[s].interval);
                for (std::size_t i = 32; i < 56; ++i) {
                    // The filler runs on from stream to stream, 32 to 55, 56 to 79 and 80 to 103,
                    // so no value repeats and bytes copied from the wrong stream stand out.
                    at[i] = static_cast<std::uint8_t>(s * 24 + i);
                }
            }
            for (std::size_t i = 208; i < 264; ++i) {
                block[i] = static_cast<std::uint8_t>(i);
            }
            break;
        }
        case IPC_CFG_GET_DAY_NIGHT: {
            // Bytes 4-7 and 14-15 are the camera's own; the rest as the page shows them.
            const std::uint8_t fields[] = {0xD4, 0xD5, 0xD6, 0xD7, 0, 1,  2,  3,
                                           0,    1,    0xDE, 0xDF, 6, 30, 18, 45};
            // The 16 values cover bytes 4 to 19. The camera's own bytes are 0xD0 plus their
            // offset, such as 0xDE at 14, so a misplaced one can be recognised.
            std::memcpy(block.data() + 4, fields, sizeof fields);
            break;
        }
        case IPC_CFG_GET_TIME_ZONE:
            // The time parameter in FillPageParameter holds 25 for the same zone: the two blocks
            // number zones differently, and a value cannot be passed from one to the other
            // unchanged.
            le::StoreU32(block.data() + 4, 27);  // GMT+08:00
            break;
        case IPC_CFG_GET_NTP:
            PutText(block, 4, 64, "127.0.0.1");
            le::StoreU16(block.data() + 68, 24);  // hours
            block[70] = 1;
            le::StoreU16(block.data() + 74, 123);
            break;
        case IPC_CFG_GET_VERSION:  // two texts; pages show the second first
            // The first text begins at byte 0, where the size word was stored, so this block goes
            // out without one.
            std::memset(block.data(), 0, block.size());
            PutText(block, 0, 32, "V2.6.1");
            PutText(block, 32, 32, "IPC-DEVSIM");
            break;
        case IPC_CFG_GET_DEVICE_INFO:
            PutText(block, 4, 32, "devsim camera");
            PutText(block, 92, 32, "MOB-0001");
            break;
        default:  // the relay-state block: size, 0, relay off; a set is what later gets return
            break;
    }
    return block;
}

// The caller must hold lock_. It does not lock by itself because AnswerConfig calls it with the
// mutex already taken. The result is a copy with the password in it, and a default record is built
// afresh each time without being stored.
Bytes CameraServer::StoredUserAuthSlot(int slot) {
    if (auto it = userAuthSlots_.find(slot); it != userAuthSlots_.end()) {
        return it->second;
    }
    Bytes block(kUserAuthBytes, 0);
    le::StoreU32(block.data(), kUserAuthBytes);
    // An unwritten slot from 1 up holds just its size and its number.
    le::StoreU32(block.data() + 4, static_cast<std::uint32_t>(slot));
    if (slot == 0) {  // the administrator
        le::StoreU32(block.data() + 8, 1);
        PutText(block, 12, 32, "admin");
        PutText(block, 44, 32, "admin");
        le::StoreU32(block.data() + 76, 7);
        le::StoreU32(block.data() + 80, 1);
    }
    return block;
}

// The locked way in for callers outside the request path. The password stays in the record,
// whereas a get over the protocol blanks it.
Bytes CameraServer::UserAuthSlot(int slot) {
    std::lock_guard<std::mutex> guard(lock_);
    return StoredUserAuthSlot(slot);
}

// Each branch asks for the size that its last write needs, such as 204 + 64 = 268 for DDNS. A
// shorter block or another id is left as it was, and bytes without a value here keep what the
// caller put in them.
void CameraServer::FillPageParameter(std::uint32_t id, Bytes& block) {
    if (id == IPC_PARAM_NETWORK && block.size() >= 72) {
        block[54] = 0;  // wireless DHCP off
        PutAddress(block, 56, 127, 0, 0, 3);
        PutAddress(block, 60, 255, 0, 0, 0);
        PutAddress(block, 64, 127, 0, 0, 254);
        PutAddress(block, 68, 239, 0, 0, 9);
    } else if (id == IPC_PARAM_DDNS && block.size() >= 268) {
        le::StoreU32(block.data(), 1);      // DDNS on
        le::StoreU32(block.data() + 4, 0);  // UPnP off
        le::StoreU32(block.data() + 8, 2);  // second provider
        PutText(block, 12, 128, "camera.devsim.test");
        PutText(block, 140, 64, "ddns-user");
        PutText(block, 204, 64, "ddns-pass");
    } else if (id == IPC_PARAM_AUDIO && block.size() >= 12) {
        le::StoreU32(block.data(), 16000);  // what the camera holds, not what the page shows
        block[4] = 8;
        block[8] = 2;
    } else if (id == IPC_PARAM_ISP && block.size() >= 32) {
        const std::uint8_t levels[] = {128, 100, 50, 90, 60};
        // Fills bytes 0 to 4; 5 to 11 are left alone and the 32-bit fields start at 12.
        std::memcpy(block.data(), levels, sizeof levels);
        le::StoreU32(block.data() + 12, 1);  // 50 Hz
        le::StoreU32(block.data() + 16, 2);  // flip
        le::StoreU32(block.data() + 20, 3);  // white balance
        le::StoreU32(block.data() + 24, 5);  // noise level
        le::StoreU32(block.data() + 28, 1);  // outdoor
    } else if (id == IPC_PARAM_DOME_ISP && block.size() >= 12) {
        // WDR off, colour, manual gains, BLC on, iris priority at F8.8, noise reduction on.
        const std::uint8_t dome[] = {0, 1, 1, 128, 120, 1, 50, 2, 5, 0, 1, 8};
        std::memcpy(block.data(), dome, sizeof dome);
    } else if (id == IPC_PARAM_TIME && block.size() >= 44) {
        le::StoreU32(block.data(), 1);       // NTP on
        le::StoreU32(block.data() + 4, 25);  // GMT+08:00
        le::StoreU32(block.data() + 8, 123);
        PutText(block, 12, 32, "127.0.0.1");
    } else if (id == IPC_PARAM_IR_LIGHT && block.size() >= 12) {
        // Automatic, thresholds 5 and 10, brightness 16, standby on, power 11, 60 s, light 42.
        const std::uint8_t ir[] = {0, 4, 9, 15, 1, 10, 60, 0, 42, 0xA9, 0xAA, 0xAB};
        std::memcpy(block.data(), ir, sizeof ir);
    } else if (id == IPC_PARAM_PTZ && block.size() >= 16) {
        // The serial line as the front of the PTZ configuration block holds it.
        le::StoreU32(block.data() + 8, 9600);
        le::StoreU32(block.data() + 12, 8);  // data bits
    } else if (id == IPC_PARAM_PTZ_ADVANCE && block.size() >= 8) {
        // Freeze on, park on at preset 3 after 30 s.
        const std::uint8_t advance[] = {1, 1, 0, 2};
        std::memcpy(block.data(), advance, sizeof advance);
        le::StoreU32(block.data() + 4, 30);
    }
}

// Called with lock_ held. The body names the item at 8 and carries its value at 16, so 20 bytes
// are the least that can be read.
void CameraServer::FoldImageItem(std::uint32_t id, const Bytes& body) {
    // The day/night switching item lands in the image block at 56; other items stay writes.
    constexpr std::uint32_t kDayNightItem = 0x80000;
    if (id != IPC_CFG_SET_IMAGE_ITEM || body.size() < 20 ||
        le::LoadU32(body.data() + 8) != kDayNightItem) {
        return;
    }
    auto it = configBlocks_.find(IPC_CFG_GET_IMAGE);
    if (it == configBlocks_.end()) {
        // Without an earlier write the image block is stored from its defaults first, so that
        // changing one item keeps the remaining fields for later reads.
        it = configBlocks_.emplace(IPC_CFG_GET_IMAGE, DefaultConfigBlock(IPC_CFG_GET_IMAGE)).first;
    }
    if (it->second.size() >= 60) {
        // The value is copied as raw bytes: a 2 at body offset 16 is what the next
        // IPC_CFG_GET_IMAGE returns at 56.
        std::memcpy(it->second.data() + 56, body.data() + 16, 4);
    }
}

// Uses up a fault on its first match. A fault set for the other kind of request stays in the map
// until that kind arrives. The maps are shared with RefuseNext and NoReplyNext, so lock_ must be
// held.
bool CameraServer::TakeConfigFault(std::map<std::uint32_t, ConfigRequest>& faults, std::uint32_t id,
                                   ConfigRequest kind) {
    auto it = faults.find(id);
    if (it == faults.end() || !Takes(it->second, kind)) {
        return false;
    }
    faults.erase(it);
    return true;
}

// Returns true when the request is dealt with, even if nothing was sent, and false when the caller
// still has to answer it. State changes under lock_ first, then the server-wide faults shape the
// sending.
bool CameraServer::AnswerConfig(Connection& connection, const CameraMsgHeader& request,
                                const Bytes& body) {
    const std::uint16_t command = request.command;
    const bool get = command == CAM_CMD_GET_CONFIG || command == CAM_CMD_GET_PARAM;
    const bool set = command == CAM_CMD_SET_CONFIG || command == CAM_CMD_SET_PARAM;
    if (!get && !set) {
        return false;
    }
    const std::uint32_t id = request.subId;
    const ConfigRequest kind = get ? ConfigRequest::Get : ConfigRequest::Set;
    const bool parameter = command == CAM_CMD_GET_PARAM || command == CAM_CMD_SET_PARAM;
    std::uint8_t result = kResultOk;
    Bytes reply;
    {
        // The lock covers the state and is released before sending, so a delayed reply does not
        // hold up other connections or a test reading the logs.
        std::lock_guard<std::mutex> guard(lock_);
        // Checked ahead of the refusal: with both set for one id, the first request goes
        // unanswered and the next is refused. Leaving here also means the request is neither
        // logged nor applied.
        if (TakeConfigFault(noReplyNext_, id, kind)) {
            return true;  // read, never answered
        }
        if (TakeConfigFault(refuseNext_, id, kind)) {
            // The branches below are skipped, so a refused request changes no block and enters
            // neither the read nor the write log. A parameter request refused this way is answered
            // here rather than by the table.
            result = kResultRefused;
        } else if (parameter) {
            const ParameterBlock* known = FindParameterBlock(id);
            // A join is recorded when its body has exactly the table's size; the request still
            // goes on to the parameter table for its answer.
            if (command == CAM_CMD_SET_PARAM && id == IPC_PARAM_WIFI && known &&
                body.size() == known->size) {
                wifiJoins_.push_back(body);
            }
            return false;  // the parameter table answers it
        } else if (get) {
            const IpcConfigSize* entry = FindIpcConfig(id);
            // Logged ahead of the checks, so ConfigReadRequests also lists reads that end in
            // kResultBadParameter.
            configReads_.emplace_back(id, body);
            if (entry == nullptr || entry->bytes == 0 || IsIpcWriteOnly(id)) {
                result = kResultBadParameter;
            } else if (id == IPC_CFG_GET_USER_AUTH) {
                const int slot = UserAuthSlotOf(body);
                if (slot < 0 || slot >= kUserAuthSlots) {
                    result = kResultBadParameter;
                } else {
                    reply = StoredUserAuthSlot(slot);
                    // Blanks the reply's copy; the stored record keeps its password, which
                    // UserAuthSlot can still show.
                    std::memset(reply.data() + kUserAuthPassword, 0, 32);  // never handed out
                }
            } else {
                auto it = configBlocks_.find(id);
                reply = it != configBlocks_.end() ? it->second : DefaultConfigBlock(id);
                // Works on the reply alone, so configBlocks_ keeps the full values for ConfigBlock
                // and for the next set.
                WithholdSecrets(CameraConfigSecretFields(), id, reply);
            }
        } else {
            const IpcConfigSize* entry = FindIpcConfig(id);
            // The body must have exactly the table's size. The fixed offsets read further down
            // rely on this check.
            if (entry == nullptr || !IsIpcWriteOnly(id) || body.size() != entry->bytes) {
                result = kResultBadParameter;
            } else if (id == IPC_CFG_SET_USER_AUTH) {
                const int slot = UserAuthSlotOf(body);
                if (slot < 0 || slot >= kUserAuthSlots) {
                    result = kResultBadParameter;
                } else {
                    Bytes stored = body;
                    // One zero byte at the start makes the text empty. Writing slot 0 with an
                    // empty password before any other write therefore leaves it at admin.
                    if (stored[kUserAuthPassword] == 0) {  // an empty password keeps it
                        const Bytes old = StoredUserAuthSlot(slot);
                        std::memcpy(stored.data() + kUserAuthPassword,
                                    old.data() + kUserAuthPassword, 32);
                    }
                    userAuthSlots_[slot] = std::move(stored);
                    // The log takes the body as it was received, so an empty password stays
                    // visible as empty even though the old one was kept.
                    configWrites_.push_back({id, body});
                }
            } else {
                if (id == IPC_CFG_FACTORY_RESET) {
                    // With both maps empty, later reads fall back to the defaults. The request
                    // logs and pending faults survive the reset.
                    configBlocks_.clear();
                    userAuthSlots_.clear();
                } else if (id == IPC_CFG_SET_CLOCK) {
                    // Seconds of UTC-8: the wall clock is eight hours on.
                    SetClockSeconds(static_cast<std::int64_t>(le::LoadU64(body.data())) + 28800);
                }
                // A nonzero read id means the written block is what later gets of that id return;
                // 0 means the write has no block to read back.
                if (std::uint32_t readId = IpcConfigReadIdOf(id); readId != 0) {
                    Bytes kept = body;
                    auto it = configBlocks_.find(readId);
                    // Needs the block as it stood before this write, so it has to run before the
                    // assignment below replaces it.
                    KeepSecrets(
                        CameraConfigSecretFields(), readId, kept,
                        it != configBlocks_.end() ? it->second : DefaultConfigBlock(readId));
                    configBlocks_[readId] = std::move(kept);
                }
                FoldImageItem(id, body);
                bool accepted = true;
                if (id == IPC_CFG_SET_CRUISE_POINT) {
                    // The change is tried on a copy and stored if it is accepted, so a refused
                    // point leaves the cruise block as it was.
                    Bytes cruise = configBlocks_.count(IPC_CFG_GET_CRUISE) != 0
                                       ? configBlocks_[IPC_CFG_GET_CRUISE]
                                       : DefaultConfigBlock(IPC_CFG_GET_CRUISE);
                    accepted = ApplyCruisePoint(cruise, body);
                    if (accepted) {
                        configBlocks_[IPC_CFG_GET_CRUISE] = std::move(cruise);
                    }
                } else if (id == IPC_CFG_START_RECORD || id == IPC_CFG_STOP_RECORD ||
                           id == IPC_CFG_UNMOUNT_DISK) {
                    Bytes disks = configBlocks_.count(IPC_CFG_GET_DISK_LIST) != 0
                                      ? configBlocks_[IPC_CFG_GET_DISK_LIST]
                                      : DefaultConfigBlock(IPC_CFG_GET_DISK_LIST);
                    ApplyStorageCommand(disks, id);
                    // From the first such command on, the list is a stored block, so the recording
                    // and sleeping marks show in later reads.
                    configBlocks_[IPC_CFG_GET_DISK_LIST] = std::move(disks);
                }
                if (accepted) {
                    configWrites_.push_back({id, body});
                } else {
                    // A refused cruise point is kept out of ConfigWrites.
                    result = kResultRefused;
                }
            }
        }
        // Keyed by command, not by id, and used once. It replaces the result after the state has
        // changed, so a set can be stored and logged and still be answered as failed.
        if (auto it = nextResult_.find(command); it != nextResult_.end()) {
            result = it->second;
            nextResult_.erase(it);
        }
        if (result != kResultOk) {
            reply.clear();
        }
    }
    // Comes after the state change: a set that gets no answer has still been applied and appears
    // in ConfigWrites.
    if (Fault(CameraFault::Silent) || Fault(CameraFault::DropReplies)) {
        return true;
    }
    std::uint16_t subId = request.subId;
    if (Fault(CameraFault::WrongSubId)) {
        // Wraps within 16 bits, so 0xFFFF becomes 0.
        subId = static_cast<std::uint16_t>(subId + 1);
    }
    if (Fault(CameraFault::LateReplies)) {
        // Holds up the thread serving this request; a duplicate reply follows the first without a
        // second wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(replyDelayMs_.load()));
    }
    Reply(connection, command, subId, result, reply);
    if (Fault(CameraFault::DuplicateReplies)) {
        Reply(connection, command, subId, result, reply);
    }
    return true;
}

// Reads wifiScan_ without locking, so the caller must hold lock_, under which SetWifiScan replaces
// the list. The reply is 4 + n * kWifiApBytes long, and an empty scan gives four zero bytes.
Bytes CameraServer::WifiScanReply() {
    Bytes reply(4, 0);
    le::StoreU32(reply.data(), static_cast<std::uint32_t>(wifiScan_.size()));
    for (const WifiAccessPoint& ap : wifiScan_) {
        Bytes record = WifiRecord(ap);
        reply.insert(reply.end(), record.begin(), record.end());
    }
    return reply;
}

Bytes CameraServer::ConfigBlock(std::uint32_t id) {
    // Takes either id of a pair: a set id is turned into its get id, and an id without a
    // counterpart is used as it is.
    std::uint32_t getId = IpcConfigReadIdOf(id) != 0 ? IpcConfigReadIdOf(id) : id;
    std::lock_guard<std::mutex> guard(lock_);
    if (getId == IPC_CFG_GET_USER_AUTH) {  // as a read of slot 0 hands it
        Bytes slot = StoredUserAuthSlot(0);
        std::memset(slot.data() + kUserAuthPassword, 0, 32);
        return slot;
    }
    auto it = configBlocks_.find(getId);
    // Unlike a get over the protocol, this does not pass through WithholdSecrets, so a test sees
    // the values the camera holds.
    return it != configBlocks_.end() ? it->second : DefaultConfigBlock(getId);
}

// Stores the block as given, without a size check and without KeepSecrets. Later gets return that
// length, which lets a test serve a block shorter or longer than the table says.
void CameraServer::SetConfigBlock(std::uint32_t id, Bytes block) {
    std::uint32_t getId = IpcConfigReadIdOf(id) != 0 ? IpcConfigReadIdOf(id) : id;
    std::lock_guard<std::mutex> guard(lock_);
    configBlocks_[getId] = std::move(block);
}

// Returns a copy in order of arrival, so the caller can walk it while connections go on adding
// writes.
std::vector<CameraConfigWrite> CameraServer::ConfigWrites() {
    std::lock_guard<std::mutex> guard(lock_);
    return configWrites_;
}

std::vector<Bytes> CameraServer::ConfigReadRequests(std::uint32_t id) {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<Bytes> requests;
    for (const auto& [readId, bytes] : configReads_) {
        // Compares the id exactly; a set id is not turned into its get id here, as ConfigBlock
        // does.
        if (readId == id) {
            requests.push_back(bytes);
        }
    }
    return requests;
}

// Holds one fault per id: a second call before a matching request replaces the first instead of
// queuing another.
void CameraServer::RefuseNext(std::uint32_t id, ConfigRequest which) {
    std::lock_guard<std::mutex> guard(lock_);
    refuseNext_[id] = which;
}

// Kept apart from the refusals, so one id can have both pending; AnswerConfig takes this one
// first.
void CameraServer::NoReplyNext(std::uint32_t id, ConfigRequest which) {
    std::lock_guard<std::mutex> guard(lock_);
    noReplyNext_[id] = which;
}

// List and delay change under one lock, so a reader holding lock_ cannot see the new list with the
// old delay.
void CameraServer::SetWifiScan(std::vector<WifiAccessPoint> accessPoints, int delayMs) {
    std::lock_guard<std::mutex> guard(lock_);
    wifiScan_ = std::move(accessPoints);
    wifiScanDelayMs_ = delayMs;
}

// The bodies of the accepted-size joins in order of arrival; one caught by a pending refusal or
// missing reply is not among them.
std::vector<Bytes> CameraServer::WifiJoins() {
    std::lock_guard<std::mutex> guard(lock_);
    return wifiJoins_;
}

}  // namespace devsim
