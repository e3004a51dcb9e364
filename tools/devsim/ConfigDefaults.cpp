/*
 * Builds the configuration blocks a simulated recorder starts with, as a map from configuration id
 * to raw bytes. BuildDefaultBlocks walks the geometry table, sizes each block from the recorder's
 * options, and writes fields at fixed offsets over a zeroed buffer, item by item. CountOf turns a
 * symbolic count into a number for both the items of a block and the parts of an item, so sizes
 * follow the options. The offsets used for an id must fit the item size the table gives it.
 */
#include "devsim/ConfigDefaults.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "corvane/ByteOrder.h"
#include "corvane/DdnsProviders.h"

namespace devsim {

using corvane::ConfigCount;
using corvane::StoreU16;
using corvane::StoreU32;

namespace {

// Serves two callers: BlockItemCount asks how many items a block has, BlockItemBytes how often an
// item's base size repeats. A count the switch does not name gives 0, and so an empty block.
std::uint32_t CountOf(ConfigCount count, const RecorderOptions& options) {
    switch (count) {
        case ConfigCount::One:
            return 1;
        case ConfigCount::AllChannels:
            return static_cast<std::uint32_t>(options.channels + options.extraChannels);
        case ConfigCount::Channels:
            return static_cast<std::uint32_t>(options.channels);
        case ConfigCount::AlarmInputs:
            return static_cast<std::uint32_t>(options.alarmInputs);
        case ConfigCount::AlarmOutputs:
            return static_cast<std::uint32_t>(options.alarmOutputs);
        case ConfigCount::AudioChannels:
            return static_cast<std::uint32_t>(options.audioChannels);
        case ConfigCount::Users:
            return corvane::kDvrUserSlots;
        case ConfigCount::DdnsProviders:
            return corvane::kDvrDdnsProviderSlots;
    }
    return 0;
}

// Writes at most room - 1 characters and a closing zero, so a longer text is cut and stays inside
// its field. The fixed "%s" keeps percent signs in a name from being read as format directives.
void Text(std::uint8_t* at, std::size_t room, const char* text) {
    std::snprintf(reinterpret_cast<char*>(at), room, "%s", text);
}

// Slots of the PTZ blocks of one channel: 128 presets of 40 bytes and 16 patrol lines of
// 432 bytes, after a 16-byte head.
constexpr std::uint32_t kPresetSlots = 128;
constexpr std::uint32_t kPresetBytes = 40;
constexpr std::uint32_t kCruiseSlots = 16;
constexpr std::uint32_t kCruiseBytes = 432;

// Sets the minutes from..to-1 (minutes of the day) of every day of a week schedule item.
void WeekMinutes(std::uint8_t* week, int from, int to) {
    // A day takes 192 bytes: 24 hours of 8 bytes, one bit a minute, lowest bit first. Minute 390
    // (06:30) of day 1 is at 192 + 6 * 8 = 240, bit 30, so byte 243 gets 0x40. Bits 60 to 63 of
    // each hour stay clear.
    for (int day = 0; day < 7; ++day) {
        for (int minute = from; minute < to; ++minute) {
            std::uint8_t* hour = week + day * 192 + minute / 60 * 8;
            const int bit = minute % 60;
            // The OR keeps minutes set by an earlier call, so several segments can be laid into
            // one week.
            hour[bit / 8] = static_cast<std::uint8_t>(hour[bit / 8] | (1u << (bit % 8)));
        }
    }
}

}  // namespace

// Rounds down to a split the channels fill: 10 channels give 9 panes, and the tenth goes to a
// further step. The pane count is at least 1 even for no channels, which the divisions in
// BuildDefaultBlocks depend on.
MainOutputMode MainOutputModeFor(std::uint32_t channels) {
    // The largest split a recorder of this many channels offers.
    if (channels >= 32) {
        return {0x800003, 36};  // 6 x 6
    }
    if (channels >= 16) {
        return {0x100002, 16};  // 4 x 4
    }
    if (channels >= 8) {
        return {0x80001, 9};  // 3 x 3
    }
    if (channels >= 4) {
        return {0x20000, 4};  // 2 x 2
    }
    return {0x10000, 1};
}

std::uint32_t BlockItemCount(const corvane::DvrConfigGeometry& geometry,
                             const RecorderOptions& options) {
    return CountOf(geometry.count, options);
}

// The base size times a count of its own: with itemBytes 16 and itemTimes AllChannels, a recorder
// of 8 channels and no extra ones has items of 128 bytes.
std::uint32_t BlockItemBytes(const corvane::DvrConfigGeometry& geometry,
                             const RecorderOptions& options) {
    return geometry.itemBytes * CountOf(geometry.itemTimes, options);
}

std::map<std::uint32_t, std::vector<std::uint8_t>> BuildDefaultBlocks(
    const RecorderOptions& options) {
    std::map<std::uint32_t, std::vector<std::uint8_t>> blocks;
    const std::uint32_t all = static_cast<std::uint32_t>(options.channels + options.extraChannels);
    // Each table entry gets a block, even when its count is 0: the id is then in the map with an
    // empty vector, and the item loop does not run.
    for (const auto& geometry : corvane::kDvrConfigTable) {
        std::uint32_t count = BlockItemCount(geometry, options);
        std::uint32_t size = BlockItemBytes(geometry, options);
        // Zero is the default of every byte not written below. The cast makes the product a
        // size_t, so it is not cut to 32 bits where size_t is wider.
        std::vector<std::uint8_t> block(static_cast<std::size_t>(count) * size, 0);
        for (std::uint32_t j = 0; j < count; ++j) {
            std::uint8_t* item = block.data() + static_cast<std::size_t>(j) * size;
            char name[40];
            switch (geometry.id) {
                case corvane::DVR_CFG_DEVICE:
                    // Many items open with their own length in four bytes. Where a case stores a
                    // literal instead of size, that number does not follow a change to the
                    // geometry table.
                    StoreU32(item, size);
                    Text(item + 72, 33, options.name.c_str());
                    // Each count is one byte, so it can tell up to 255.
                    item[456] = static_cast<std::uint8_t>(options.audioChannels);
                    item[457] = static_cast<std::uint8_t>(options.channels);
                    item[458] = static_cast<std::uint8_t>(options.extraChannels);
                    item[459] = static_cast<std::uint8_t>(options.alarmInputs);
                    item[460] = static_cast<std::uint8_t>(options.alarmOutputs);
                    break;
                case corvane::DVR_CFG_SYSTEM:
                    StoreU32(item, 52);
                    StoreU32(item + 4, 1);   // PAL
                    StoreU32(item + 12, 1);  // CVBS
                    StoreU32(item + 24, 1);  // English
                    StoreU32(item + 36, 3);  // NTSC and PAL
                    StoreU32(item + 44, 89);
                    break;
                case corvane::DVR_CFG_DATE_TIME:
                    // Bytes 0-3 stay 0, as the date and time page writes them.
                    item[4] = 3;
                    item[5] = 2;  // 24 hours
                    item[6] = 14;
                    StoreU16(item + 8, 50);
                    // Names under .invalid are reserved and do not resolve, so the default names
                    // no real time server.
                    Text(item + 12, 128, "time.invalid");
                    break;
                case corvane::DVR_CFG_DST:
                    // On, an hour, from the last Sunday of March 02:00 to the last Sunday
                    // of October 03:00 (week rules; the days give the dates of 2026).
                    item[0] = 2;
                    // Months count from 0 and days from 1: 2 with 29 is March 29, 9 with 25 is
                    // October 25. The days hold for 2026 only, so other years below need other
                    // days here.
                    item[1] = 29;
                    item[2] = 9;
                    item[3] = 25;
                    item[4] = 5;
                    item[6] = 5;
                    StoreU16(item + 8, 2026);
                    StoreU16(item + 10, 2026);
                    StoreU16(item + 12, 1);
                    // Times are seconds of the day, 7200 and 10800, followed by the shift of 3600
                    // seconds.
                    StoreU32(item + 16, 2 * 3600);
                    StoreU32(item + 20, 3 * 3600);
                    StoreU32(item + 24, 3600);
                    break;
                case corvane::DVR_CFG_SMTP:
                    // A loopback account with one receiver: a test mail never leaves
                    // this computer.
                    StoreU16(item + 4, 25);
                    // Each text's room ends where the next field begins: 8 + 260 = 268, 268 + 260
                    // = 528, 528 + 132 = 660. A changed room or offset has to keep that chain.
                    Text(item + 8, 260, "127.0.0.1");
                    Text(item + 268, 260, "alarm@site.example");
                    Text(item + 528, 132, "devsim-mail");
                    StoreU32(item + 660, 1);
                    Text(item + 664, 260, "ops@site.example");
                    break;
                case corvane::DVR_CFG_MAIN_OUTPUT: {
                    // The split that fits the channels, channels in order over its steps.
                    const MainOutputMode mode = MainOutputModeFor(all);
                    // Item j is a step of the display and is filled only if its first channel
                    // exists. With 10 channels and 9 panes, item 0 shows channels 0 to 8 and item
                    // 1 channel 9; item 2 would start at 18, so it stays all zero.
                    if (j * mode.panes < all) {
                        StoreU16(item, 55);
                        StoreU16(item + 2, static_cast<std::uint16_t>(all));
                        StoreU32(item + 4, mode.code);
                        for (std::uint32_t k = 0; k < 128; ++k) {
                            // The table is indexed by channel and holds its pane within this step:
                            // channel 9 of 9-pane steps gives pane 0 in item 1. 255 marks a
                            // channel not shown here, since 0 is a real pane.
                            item[8 + k] = k < all && k / mode.panes == j
                                              ? static_cast<std::uint8_t>(k % mode.panes)
                                              : 255;
                        }
                    }
                    break;
                }
                case corvane::DVR_CFG_SPOT_OUTPUT:
                    // 2 x 2 pages of ten seconds, channels in order.
                    StoreU16(item, 10);
                    StoreU16(item + 2, static_cast<std::uint16_t>(all));
                    StoreU32(item + 4, 0x20000);
                    for (std::uint32_t k = 0; k < 128; ++k) {
                        // The same channel-to-pane table with four panes a page: channel 9 is pane
                        // 1 of page 2. Unlike the main output, a page past the last channel still
                        // gets its head, with 255 in all 128 places.
                        item[8 + k] =
                            k < all && k / 4 == j ? static_cast<std::uint8_t>(k % 4) : 255;
                    }
                    break;
                case corvane::DVR_CFG_LIVE_DISPLAY:
                    // The channels of the local display, each showing its record state.
                    StoreU32(item + 32, all);
                    // The flags are one byte a channel; the cap keeps the fill within 128 of them
                    // however many channels the options name.
                    std::memset(item + 164, 1, std::min<std::size_t>(all, 128));
                    break;
                case corvane::DVR_CFG_CHANNEL:
                    StoreU32(item, size);
                    // Names count from 1 while j counts from 0, so item 0 is "CAMERA 01". The
                    // width is a minimum: item 99 becomes "CAMERA 100".
                    std::snprintf(name, sizeof(name), "CAMERA %02u", j + 1);
                    Text(item + 8, 64, name);
                    break;
                case corvane::DVR_CFG_OSD:
                    // Name top left, time stamp top right.
                    StoreU32(item, size);
                    item[4] = 1;
                    item[5] = 1;
                    item[6] = 1;
                    // Two positions, each across then down: the name at 5, 5 and the time stamp at
                    // 60, 5.
                    StoreU16(item + 8, 5);
                    StoreU16(item + 10, 5);
                    StoreU16(item + 12, 60);
                    StoreU16(item + 14, 5);
                    break;
                case corvane::DVR_CFG_VIDEO_COLOR:
                    StoreU32(item, size);
                    StoreU32(item + 4, 1);
                    // The four colour values start at 128, the middle of a byte's range.
                    std::memset(item + 12, 128, 4);
                    break;
                // QCIF, CIF and D1 recorded, QCIF and CIF sent; VBR and CBR both.
                case corvane::DVR_CFG_ENCODE_CAPS:
                case corvane::DVR_CFG_NET_ENCODE_CAPS:
                    StoreU32(item, 16);
                    // A bit set of picture sizes: 0x0B has bits 0, 1 and 3 for QCIF, CIF and D1,
                    // and 0x03 drops D1 for the network stream. The 3 at byte 8 likewise sets both
                    // bit rate modes.
                    StoreU16(item + 4, geometry.id == corvane::DVR_CFG_ENCODE_CAPS ? 0x0B : 0x03);
                    StoreU16(item + 6, 25);
                    StoreU16(item + 8, 3);
                    StoreU16(item + 10, 6);
                    StoreU16(item + 12, 32);
                    StoreU16(item + 14, 2048);
                    break;
                // Values the encoding page offers: the network stream stays within what a
                // recorder of this type sends (at most 6 fps under PAL, 768 kbps).
                case corvane::DVR_CFG_ENCODE_SCHEDULE:
                case corvane::DVR_CFG_ENCODE_ALARM:
                case corvane::DVR_CFG_ENCODE_NETWORK: {
                    const bool net = geometry.id == corvane::DVR_CFG_ENCODE_NETWORK;
                    StoreU32(item, 16);
                    // The values have to stay within the capability blocks above: size bit 2 (CIF)
                    // is in both 0x0B and 0x03, the rates 6 and 25 do not pass 25, and 64 to 1024
                    // lies between 32 and 2048.
                    StoreU16(item + 4, 2);
                    StoreU16(item + 6, net ? 6 : 25);
                    StoreU16(item + 8, 2);
                    StoreU16(item + 10, 4);
                    StoreU16(item + 12, net ? 64 : 128);
                    StoreU16(item + 14, net ? 512 : 1024);
                    break;
                }
                case corvane::DVR_CFG_PRIVACY_MASK:
                    StoreU32(item, 68);
                    break;
                // Pre-alarm, post-alarm and expiry limits.
                case corvane::DVR_CFG_RECORD:
                    StoreU32(item, 20);
                    // Three pairs of lower and upper limit: 5 to 30, 10 to 300 and 1 to 60.
                    StoreU16(item + 8, 5);
                    StoreU16(item + 10, 30);
                    StoreU16(item + 12, 10);
                    StoreU16(item + 14, 300);
                    StoreU16(item + 16, 1);
                    StoreU16(item + 18, 60);
                    break;
                case corvane::DVR_CFG_BUZZER:
                    item[0] = 1;
                    StoreU16(item + 2, 10);
                    break;
                case corvane::DVR_CFG_RECORD_CHANNEL:
                    StoreU32(item, 16);
                    item[4] = 1;
                    // The item carries its own channel number, from 0, unlike the channel names
                    // that count from 1.
                    item[6] = static_cast<std::uint8_t>(j);
                    break;
                case corvane::DVR_CFG_RECORD_PLAN_TIMED:
                    // Every minute of the week is on. The fill also sets the four spare bits of
                    // each hour that WeekMinutes leaves clear, so this plan does not compare equal
                    // to one built minute by minute.
                    std::memset(item, 0xFF, size);
                    break;
                // Segments that start and end off the quarter hours, as recorders keep them.
                case corvane::DVR_CFG_RECORD_PLAN_MOTION:
                    // The end is exclusive: 06:29 is the last minute set. The second segment
                    // starts at bit 7 of hour 18 and ends with bit 51 of hour 23, so both its
                    // edges fall inside a byte.
                    WeekMinutes(item, 0, 6 * 60 + 30);
                    WeekMinutes(item, 18 * 60 + 7, 23 * 60 + 52);
                    break;
                case corvane::DVR_CFG_RECORD_PLAN_SENSOR:
                    WeekMinutes(item, 12 * 60 + 20, 13 * 60 + 40);
                    break;
                // Armed at night.
                case corvane::DVR_CFG_SENSOR_SCHEDULE:
                case corvane::DVR_CFG_MOTION_SCHEDULE:
                case corvane::DVR_CFG_ALARM_OUT_SCHEDULE:
                    // A night needs two calls, as a range does not wrap past midnight: with from
                    // above to, WeekMinutes sets nothing. The end 24 * 60 is still within the day,
                    // its last minute being 1439.
                    WeekMinutes(item, 0, 7 * 60);
                    WeekMinutes(item, 20 * 60, 24 * 60);
                    break;
                case corvane::DVR_CFG_DDNS:
                    StoreU16(item + 4, 1);
                    StoreU16(item + 6, 60);
                    StoreU32(item + 8, 3);
                    StoreU32(item + 12, 1);
                    // The three texts lie back to back: 16 + 132 = 148 and 148 + 132 = 280.
                    Text(item + 16, 132, "devsim");
                    Text(item + 148, 132, "devsim-ddns");
                    Text(item + 280, 260, "dvr.dyn.ddns.example");
                    break;
                case corvane::DVR_CFG_DDNS_SERVERS: {
                    // Type ids from 1, the two the pages know first.
                    const char* names[] = {
                        corvane::kDdnsMailAccountProvider, corvane::kDdnsNoDomainProvider,
                        corvane::kDdnsOtherProviders[0], corvane::kDdnsOtherProviders[1]};
                    item[0] = static_cast<std::uint8_t>(j + 1);
                    // The four names repeat if there are more slots, while the ids go on: slot 4
                    // has id 5 and the first name again.
                    Text(item + 4, 64, names[j % 4]);
                    break;
                }
                // Addresses in network byte order: the first octet in the lowest byte.
                case corvane::DVR_CFG_NETWORK: {
                    StoreU32(item, 296);
                    StoreU32(item + 4, 1);
                    const std::uint8_t address[] = {127, 0, 0, 1, 255, 0, 0, 0};
                    std::memcpy(item + 8, address, sizeof address);
                    break;
                }
                case corvane::DVR_CFG_NETWORK_PORTS: {
                    StoreU32(item, 32);
                    StoreU16(item + 8, 80);
                    StoreU16(item + 10, 6036);
                    StoreU16(item + 12, 6037);
                    StoreU16(item + 14, 6038);
                    StoreU16(item + 18, 32);  // the most users online
                    StoreU16(item + 20, 10);  // users allowed online
                    const std::uint8_t multicast[] = {239, 0, 0, 11};
                    std::memcpy(item + 24, multicast, sizeof multicast);
                    StoreU32(item + 28, 1500);
                    break;
                }
                case corvane::DVR_CFG_USERS:
                    StoreU32(item, size);
                    // Slots past the last account keep only their length, with 0 at byte 4 where a
                    // filled slot has 1. Accounts beyond the number of slots do not appear in the
                    // block.
                    if (j < options.accounts.size()) {
                        StoreU32(item + 4, 1);
                        StoreU32(item + 12, options.accounts[j].level);
                        Text(item + 24, 32, options.accounts[j].user.c_str());
                    }
                    break;
                case corvane::DVR_CFG_SENSOR:
                    StoreU32(item, size);
                    item[4] = 1;
                    item[5] = 1;
                    StoreU16(item + 6, 10);
                    std::snprintf(name, sizeof(name), "SENSOR %02u", j + 1);
                    Text(item + 8, 64, name);
                    break;
                case corvane::DVR_CFG_MOTION:
                    // The whole picture in 22 x 15 cells, three bytes a row.
                    StoreU32(item, size);
                    item[4] = 1;
                    StoreU16(item + 6, 10);
                    StoreU32(item + 8, 6);
                    StoreU16(item + 12, 22);
                    StoreU16(item + 14, 15);
                    for (int row = 0; row < 15; ++row) {
                        // A row of 22 cells takes 8 + 8 + 6 bits: two full bytes, then 0x3F with
                        // its top two bits clear as no cell belongs to them. The 15 rows fill
                        // bytes 16 to 60.
                        item[16 + 3 * row] = 0xFF;
                        item[17 + 3 * row] = 0xFF;
                        item[18 + 3 * row] = 0x3F;
                    }
                    break;
                case corvane::DVR_CFG_AREA_ALARM:
                    StoreU32(item, size);
                    item[4] = 1;
                    StoreU16(item + 6, 10);
                    StoreU32(item + 8, 6);
                    StoreU16(item + 12, 44);
                    StoreU16(item + 14, 30);
                    // Sets everything after the 16-byte head, however long the item is. The size
                    // has to be at least 16, because the subtraction is unsigned.
                    std::memset(item + 16, 0xFF, size - 16);
                    break;
                // Alarm linkage as the client's local defaults: the buzzer, no channel full
                // screen.
                case corvane::DVR_CFG_SENSOR_TRIGGER:
                case corvane::DVR_CFG_MOTION_TRIGGER:
                case corvane::DVR_CFG_VIDEO_LOSS_TRIGGER:
                case corvane::DVR_CFG_AREA_ALARM_TRIGGER:
                    item[0] = 1;
                    // 255 stands for no channel, because 0 would name the first one.
                    item[1] = 255;
                    break;
                // Exceptions: a voice alarm; a full disk below 256 MB also drives output 1.
                case corvane::DVR_CFG_EXCEPTION_DISK_FULL:
                    // This item starts with the threshold in megabytes, not with a length. The
                    // voice alarm flag is at byte 4, as in the two exceptions below, whose first
                    // four bytes stay 0.
                    StoreU32(item, 256);
                    StoreU32(item + 4, 1);
                    StoreU32(item + 8, 1);
                    break;
                case corvane::DVR_CFG_EXCEPTION_IP_CONFLICT:
                case corvane::DVR_CFG_EXCEPTION_NET_DOWN:
                    StoreU32(item + 4, 1);
                    break;
                case corvane::DVR_CFG_ALARM_OUT:
                    StoreU16(item + 2, 10);
                    std::snprintf(name, sizeof(name), "ALARMOUT %02u", j + 1);
                    // The name is at byte 4 here, not at byte 8 as in the channel and sensor
                    // items, because this item has no length in front.
                    Text(item + 4, 64, name);
                    break;
                case corvane::DVR_CFG_PTZ_SERIAL:
                    StoreU32(item, size);
                    item[5] = static_cast<std::uint8_t>(j + 1);  // address
                    // Channels take the protocols 0, 1, 2 in turn. These are ids as
                    // DVR_CFG_PTZ_PROTOCOLS stores them, so that block needs three items for each
                    // to be found.
                    StoreU32(item + 8, j % 3);                   // protocol id
                    StoreU32(item + 12, 6);                      // 9600 baud
                    break;
                // Every slot carries its own number (0-based; shown from 1), used or not.
                case corvane::DVR_CFG_PTZ_PRESETS:
                    StoreU32(item, size);
                    StoreU32(item + 8, j);
                    for (std::uint32_t k = 0; k < kPresetSlots; ++k) {
                        // Slot k begins at 16 + 40 * k, its number in the first two bytes: slot
                        // 127 is at 5096. The item must hold 16 + 128 * 40 = 5136 bytes.
                        StoreU16(item + 16 + k * kPresetBytes, static_cast<std::uint16_t>(k));
                    }
                    break;
                case corvane::DVR_CFG_PTZ_CRUISES:
                    StoreU32(item, size);
                    StoreU32(item + 8, j);
                    for (std::uint32_t k = 0; k < kCruiseSlots; ++k) {
                        StoreU32(item + 16 + k * kCruiseBytes + 4, k);
                    }
                    break;
                case corvane::DVR_CFG_PTZ_PROTOCOLS:
                    StoreU32(item, j);
                    // The name counts from 1 but the id from 0, so id 0 is "PROTOCOL 01".
                    std::snprintf(name, sizeof(name), "PROTOCOL %02u", j + 1);
                    Text(item + 8, 64, name);
                    break;
                case corvane::DVR_CFG_SNAPSHOT_CAPS:
                    // Four lists, 28 bytes apart, each a count and then that many values: 2 and 4;
                    // 2, 4 and 6; 1 and 3; 1 and 5. A count has to change together with its
                    // values.
                    StoreU32(item, 2);
                    StoreU32(item + 4, 2);
                    StoreU32(item + 8, 4);
                    StoreU32(item + 28, 3);
                    StoreU32(item + 32, 2);
                    StoreU32(item + 36, 4);
                    StoreU32(item + 40, 6);
                    StoreU32(item + 56, 2);
                    StoreU32(item + 60, 1);
                    StoreU32(item + 64, 3);
                    StoreU32(item + 84, 2);
                    StoreU32(item + 88, 1);
                    StoreU32(item + 92, 5);
                    break;
                case corvane::DVR_CFG_SNAPSHOT:
                    // One choice from each list of the capabilities above, in the same order: 2,
                    // 4, 1 and 5. A value changed here should still be in its list.
                    StoreU32(item, 2);
                    StoreU32(item + 4, 4);
                    StoreU32(item + 8, 1);
                    StoreU32(item + 12, 5);
                    break;
                default:
                    // An id without a case keeps its block at full size and all zero.
                    break;
            }
        }
        blocks[geometry.id] = std::move(block);
    }
    return blocks;
}

}  // namespace devsim
