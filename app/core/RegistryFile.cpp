/*
 * Converts the device registry between its in-memory form (node tree, channel table, groups) and
 * one flat byte image. Encoding counts the nodes first, then writes header, channels, regions,
 * devices and groups in that fixed order. Decoding reads in the same order, building the tree as
 * it goes but holding channels and groups in local copies until the last check has passed. The
 * small read and write functions work in pairs and must agree field by field, since sizes and
 * offsets are computed from the record structs.
 */
#include "core/RegistryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "core/LittleEndian.h"
#include "core/Utilities.h"
#include "fileio/SafeSave.h"

namespace {

// ---- record codecs ----------------------------------------------------------------------

void WriteText(le::Writer& out, const char (&field)[kRegistryTextBytes]) {
    // The scan stops one byte short of the field, so at least one zero is written even when the
    // field has no terminator. Whatever follows the terminator in memory is replaced by zeros and
    // does not reach the file.
    std::size_t length = strnlen(field, kRegistryTextBytes - 1);
    out.Bytes(field, length);
    out.Fill(0, kRegistryTextBytes - length);
}

// The fields written here must add up to sizeof(RegistryFileHeader), because decoding skips that
// many bytes to reach the first channel record.
void WriteHeader(le::Writer& out, const RegistryFileHeader& header) {
    out.Bytes(header.magic, sizeof(header.magic));
    out.I32(header.version);
    out.I32(header.nameLength);
    out.I32(header.channelRecordCount);
    out.I32(header.regionCount);
    out.I32(header.deviceCount);
    out.I32(header.groupCount);
}

// Makes no check of its own: the caller has to test in.Ok() before using the header.
RegistryFileHeader ReadHeader(le::Reader& in) {
    RegistryFileHeader header{};
    in.Bytes(header.magic, sizeof(header.magic));
    header.version = in.I32();
    header.nameLength = in.I32();
    header.channelRecordCount = in.I32();
    header.regionCount = in.I32();
    header.deviceCount = in.I32();
    header.groupCount = in.I32();
    return header;
}

void WriteChannel(le::Writer& out, const ChannelRecord& record) {
    out.I32(record.deviceId);
    out.I32(record.key);
    out.I32(record.channelNumber);
    WriteText(out, record.name);
}

ChannelRecord ReadChannel(le::Reader& in) {
    ChannelRecord record{};
    record.deviceId = in.I32();
    record.key = in.I32();
    record.channelNumber = in.I32();
    // Fills the whole field as stored. Whether it holds a terminator is checked later by
    // DecodeRegistryFile, so the name must not be used as a string before that.
    in.Bytes(record.name);
    return record;
}

void WriteRegion(le::Writer& out, const RegionRecord& record) {
    out.I32(record.id);
    out.I32(record.parentId);
    WriteText(out, record.name);
}

RegionRecord ReadRegion(le::Reader& in) {
    RegionRecord record{};
    record.id = in.I32();
    record.parentId = in.I32();
    in.Bytes(record.name);
    return record;
}

// The order of calls is the file layout: the type comes last, after the four text fields, unlike
// the other integers. ReadDevice has to follow any change made here.
void WriteDevice(le::Writer& out, const DeviceRecord& record) {
    out.I32(record.id);
    out.I32(record.parentId);
    out.U16(record.port);
    out.U16(record.channelCount);
    WriteText(out, record.host);
    WriteText(out, record.user);
    WriteText(out, record.password);
    WriteText(out, record.name);
    out.I32(record.deviceType);
}

DeviceRecord ReadDevice(le::Reader& in) {
    DeviceRecord record{};
    record.id = in.I32();
    record.parentId = in.I32();
    record.port = in.U16();
    record.channelCount = in.U16();
    in.Bytes(record.host);
    in.Bytes(record.user);
    in.Bytes(record.password);
    in.Bytes(record.name);
    record.deviceType = in.I32();
    return record;
}

void WriteGroup(le::Writer& out, const GroupRecord& record) {
    out.I32(record.id);
    for (std::int32_t slot : record.slots) {
        out.I32(slot);
    }
    WriteText(out, record.name);
}

// Fills a record owned by the caller, so the slot array is read straight into its place in the
// group list.
void ReadGroup(le::Reader& in, GroupRecord& record) {
    record.id = in.I32();
    for (std::int32_t& slot : record.slots) {
        slot = in.I32();
    }
    in.Bytes(record.name);
}

// ---- decoding checks --------------------------------------------------------------------

bool Fail(std::string& reason, std::string text) {
    // The constant false lets a check store its reason and leave the decoder in one return
    // statement.
    reason = std::move(text);
    return false;
}

std::string RecordName(const char* kind, std::int32_t index) {
    return std::string(kind) + " record " + std::to_string(index);
}

// Ids come from one counter that the next load raises above them; 0 is the root.
bool IsUsableId(std::int32_t id) {
    // INT32_MAX is left out because a counter raised above it would not fit in 32 bits.
    return id > 0 && id < INT32_MAX;
}

}  // namespace

std::string RegistryFilePath() {
    // The parts are joined without a separator, so the program folder has to end with one.
    return GetProgramFolder() + "config/rgn_dev.bin";
}

std::vector<std::uint8_t> EncodeRegistryFile(const CTreeNode& root,
                                             const std::vector<GroupRecord>& groups,
                                             const ChannelRecord* table, int channelRecordCount) {
    RegistryFileHeader header{};
    std::memcpy(header.magic, kRegistryFileMagic, sizeof(header.magic));
    header.version = kRegistryFileVersion;
    header.nameLength = kRegistryTextBytes;
    header.channelRecordCount = channelRecordCount;
    // The counts stand in the header, ahead of the records, so the tree is walked once just for
    // them. The later passes use the same node tests, and the tree must not change in between, or
    // the counts would no longer match the records.
    root.VisitChildren([&header](CTreeNode* node) {
        if (node->AsRegion() != nullptr) {
            ++header.regionCount;
        } else if (node->AsDevice() != nullptr) {
            ++header.deviceCount;
        }
    });
    header.groupCount = static_cast<std::int32_t>(groups.size());

    std::vector<std::uint8_t> bytes;
    bytes.reserve(sizeof(RegistryFileHeader) + channelRecordCount * sizeof(ChannelRecord) +
                  header.regionCount * sizeof(RegionRecord) +
                  header.deviceCount * sizeof(DeviceRecord) + groups.size() * sizeof(GroupRecord));
    le::Writer out(&bytes);
    WriteHeader(out, header);
    for (int index = 0; index < channelRecordCount; ++index) {
        WriteChannel(out, table[index]);
    }
    // Regions get a pass of their own before the devices, so that a decoder knows every region by
    // the time it looks up a device's parent.
    root.VisitChildren([&out](CTreeNode* node) {
        if (const CRegionNode* region = node->AsRegion()) {
            RegionRecord record{};
            record.id = region->GetId();
            // For a top-level region this is the root's own id, which has to be 0 for the decoder
            // to find the parent again.
            record.parentId = region->GetParent()->GetId();
            // A name too long for the field is shortened at a character boundary, so it does not
            // end in half a UTF-8 character.
            CopyRegistryText(record.name, region->GetName());
            WriteRegion(out, record);
        }
    });
    root.VisitChildren([&out](CTreeNode* node) {
        if (const CDeviceNode* device = node->AsDevice()) {
            DeviceRecord record{};
            record.id = device->GetId();
            record.parentId = device->GetParent()->GetId();
            device->GetAddress(record.port, record.host);
            record.channelCount = device->GetChannelCount();
            device->GetLogin(record.user, record.password);
            CopyRegistryText(record.name, device->GetName());
            record.deviceType = device->GetDeviceType();
            WriteDevice(out, record);
        }
    });
    for (const GroupRecord& group : groups) {
        WriteGroup(out, group);
    }
    return bytes;
}

// Works out how many bytes the counts call for but does not compare that with size, so it can be
// used on just the start of a file. The full decoder makes that comparison itself.
bool DecodeRegistryHeader(const std::uint8_t* data, std::size_t size, int channelCapacity,
                          RegistryFileHeader& header, std::uint64_t& fileBytes,
                          std::string& reason) {
    le::Reader in(data, size);
    header = ReadHeader(in);
    if (!in.Ok()) {
        return Fail(reason, "truncated header");
    }
    // Tested after in.Ok(), so a file that is too short is reported as truncated and not as having
    // the wrong magic.
    if (std::memcmp(header.magic, kRegistryFileMagic, sizeof(header.magic)) != 0) {
        return Fail(reason, "not a registry file (magic is not KTVQ)");
    }
    // The upper bound also protects memory: the decoder stores the records in a vector of
    // channelCapacity entries, indexed up to this count.
    if (header.channelRecordCount < 0 || header.channelRecordCount > channelCapacity) {
        return Fail(reason, "channel record count " + std::to_string(header.channelRecordCount) +
                                " is outside 0.." + std::to_string(channelCapacity));
    }
    if (header.regionCount < 0) {
        return Fail(reason, "negative region count");
    }
    // Every device holds at least one entry of the channel table.
    if (header.deviceCount < 0 || header.deviceCount > channelCapacity) {
        return Fail(reason, "device count " + std::to_string(header.deviceCount) +
                                " is outside 0.." + std::to_string(channelCapacity));
    }
    if (header.groupCount < 0) {
        return Fail(reason, "negative group count");
    }
    // Each product is computed in 64 bits, so large counts cannot wrap round to a small total and
    // slip past the size comparison. A full channel table with no regions, devices or groups comes
    // to 311324 bytes.
    fileBytes = sizeof(RegistryFileHeader) +
                static_cast<std::uint64_t>(header.channelRecordCount) * sizeof(ChannelRecord) +
                static_cast<std::uint64_t>(header.regionCount) * sizeof(RegionRecord) +
                static_cast<std::uint64_t>(header.deviceCount) * sizeof(DeviceRecord) +
                static_cast<std::uint64_t>(header.groupCount) * sizeof(GroupRecord);
    return true;
}

bool DecodeRegistryFile(const std::uint8_t* data, std::size_t size, CTreeNode& root,
                        std::vector<GroupRecord>& groups, ChannelRecord* table, int channelCapacity,
                        std::int32_t& highestId, std::string& reason) {
    RegistryFileHeader header{};
    std::uint64_t fileBytes = 0;
    if (!DecodeRegistryHeader(data, size, channelCapacity, header, fileBytes, reason)) {
        return false;
    }
    // Region and group counts were only tested for being negative; this is where they get an upper
    // limit. Without it a tiny file could claim millions of groups and make the reserve below ask
    // for that much memory.
    if (fileBytes > size) {
        return Fail(reason, "truncated: the counts need " + std::to_string(fileBytes) +
                                " bytes, the file has " + std::to_string(size));
    }
    // The reader ends where the counted records end, so trailing bytes are out of its reach. The
    // cast loses nothing, as fileBytes is at most size here.
    le::Reader in(data, static_cast<std::size_t>(fileBytes));
    in.Skip(sizeof(RegistryFileHeader));

    // Sized for the full capacity and zeroed, so entries the file does not hold are cleared in the
    // caller's table by the final copy.
    std::vector<ChannelRecord> channels(channelCapacity, ChannelRecord{});
    for (int index = 0; index < header.channelRecordCount; ++index) {
        channels[index] = ReadChannel(in);
        if (!IsRegistryTextTerminated(channels[index].name)) {
            return Fail(reason, RecordName("channel", index) + ": name not terminated");
        }
    }

    // One set serves regions, devices and groups: a group with id 5 is refused when a region
    // already has id 5.
    std::unordered_set<std::int32_t> ids;
    std::int32_t highest = 0;
    auto claimId = [&](std::int32_t id, const std::string& where) {
        if (!IsUsableId(id)) {
            return Fail(reason, where + ": id " + std::to_string(id) + " is not usable");
        }
        if (!ids.insert(id).second) {
            return Fail(reason, where + ": id " + std::to_string(id) + " is used twice");
        }
        if (id > highest) {
            highest = id;
        }
        return true;
    };

    // Nodes go straight under the caller's empty root, which is emptied again on failure.
    struct EmptyRootOnFailure {
        CTreeNode& root;
        bool keep = false;
        // Runs on every way out, including an exception such as bad_alloc from one of the
        // containers, so a half-built tree is not left behind.
        ~EmptyRootOnFailure() {
            if (!keep) {
                root.DeleteChildren();
            }
        }
    } guard{root};
    // Id 0 stands for the root, so top-level regions find their parent by the same lookup as
    // nested ones. No record can take over this entry, because claimId refuses 0.
    std::unordered_map<std::int32_t, CTreeNode*> regions{{0, &root}};
    for (std::int32_t index = 0; index < header.regionCount; ++index) {
        RegionRecord record = ReadRegion(in);
        std::string where = RecordName("region", index);
        if (!claimId(record.id, where)) {
            return false;
        }
        if (!IsRegistryTextTerminated(record.name)) {
            return Fail(reason, where + ": name not terminated");
        }
        // The region itself is entered only after this lookup, so a region 3 naming parent 3 is
        // refused. As parents must come first, the links cannot form a cycle.
        auto parent = regions.find(record.parentId);
        if (parent == regions.end()) {
            return Fail(reason, where + ": parent " + std::to_string(record.parentId) +
                                    " is not a region read before it");
        }
        CRegionNode node(record.name, record.id);
        CTreeNode* added = parent->second->AppendChild(&node);
        if (added == nullptr) {
            return Fail(reason, "out of memory");
        }
        // The map keeps the pointer AppendChild returned, not the address of node, which ends with
        // this iteration.
        regions.emplace(record.id, added);
    }

    // Remembers each device's channel count by id, for checking the channel table once all devices
    // are known. It also tells device ids apart from region and group ids, which the shared id set
    // cannot do.
    std::unordered_map<std::int32_t, int> deviceChannelCounts;
    for (std::int32_t index = 0; index < header.deviceCount; ++index) {
        DeviceRecord record = ReadDevice(in);
        std::string where = RecordName("device", index);
        if (!claimId(record.id, where)) {
            return false;
        }
        if (!IsRegistryTextTerminated(record.name) || !IsRegistryTextTerminated(record.host) ||
            !IsRegistryTextTerminated(record.user) || !IsRegistryTextTerminated(record.password)) {
            return Fail(reason, where + ": a text field is not terminated");
        }
        if (record.channelCount < 1 || record.channelCount > kMaxDeviceChannels) {
            return Fail(reason, where + ": channel count " + std::to_string(record.channelCount) +
                                    " is outside 1.." + std::to_string(kMaxDeviceChannels));
        }
        auto parent = regions.find(record.parentId);
        // The root is in the map under 0, so the lookup alone would accept it. The separate test
        // refuses a device placed directly under the root.
        if (record.parentId == 0 || parent == regions.end()) {
            return Fail(reason,
                        where + ": parent " + std::to_string(record.parentId) + " is not a region");
        }
        CDeviceNode node(record.name, record.id);
        // Everything is set before AppendChild, because the tree's node is not touched again in
        // this loop.
        node.SetAddress(record.port, record.host);
        node.SetChannelCount(record.channelCount);
        node.SetLogin(record.user, record.password);
        node.SetDeviceType(record.deviceType);
        if (parent->second->AppendChild(&node) == nullptr) {
            return Fail(reason, "out of memory");
        }
        deviceChannelCounts.emplace(record.id, record.channelCount);
    }

    std::vector<GroupRecord> readGroups;
    readGroups.reserve(header.groupCount);
    for (std::int32_t index = 0; index < header.groupCount; ++index) {
        std::string where = RecordName("group", index);
        readGroups.emplace_back();
        GroupRecord& group = readGroups.back();
        ReadGroup(in, group);
        if (!claimId(group.id, where)) {
            return false;
        }
        if (!IsRegistryTextTerminated(group.name)) {
            return Fail(reason, where + ": name not terminated");
        }
        for (int slot = 0; slot < kGroupSlotCount; ++slot) {
            // The upper bound is inclusive, since kEmptyGroupSlot is itself a valid value and
            // marks a slot without a channel.
            if (group.slots[slot] < 0 || group.slots[slot] > kEmptyGroupSlot) {
                return Fail(reason, where + ": slot " + std::to_string(slot) + " holds key " +
                                        std::to_string(group.slots[slot]));
            }
        }
    }
    if (!in.Ok()) {
        return Fail(reason, "truncated");  // cannot happen after the size check; kept as a guard
    }

    // An entry in use is the device's channel at the entry's own index.
    for (int index = 0; index < header.channelRecordCount; ++index) {
        // Channel records come first in the file, but their device references can only be checked
        // now that the devices have been read.
        const ChannelRecord& channel = channels[index];
        // Device id 0 marks an unused entry, whose key and channel number are not checked.
        if (channel.deviceId == 0) {
            continue;
        }
        std::string where = RecordName("channel", index);
        if (channel.key != index) {
            return Fail(reason,
                        where + ": key " + std::to_string(channel.key) + " is not its index");
        }
        auto device = deviceChannelCounts.find(channel.deviceId);
        if (device == deviceChannelCounts.end()) {
            return Fail(reason,
                        where + ": device " + std::to_string(channel.deviceId) + " does not exist");
        }
        // Channel numbers start at 0: a device with 4 channels accepts 0 to 3.
        if (channel.channelNumber < 0 || channel.channelNumber >= device->second) {
            return Fail(reason, where + ": channel number " +
                                    std::to_string(channel.channelNumber) +
                                    " is outside the device's channels");
        }
    }

    // All checks are done and none of the steps below can fail, so the outputs change together. A
    // new check that can return or throw belongs above this line.
    guard.keep = true;
    // Copies channelCapacity entries, not just those in the file, so the caller's table must be at
    // least that large.
    std::memcpy(table, channels.data(), channels.size() * sizeof(ChannelRecord));
    // The previous groups move into the local vector and are released on return.
    groups.swap(readGroups);
    highestId = highest;
    return true;
}

bool ReplaceFileContents(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return fileio::SaveFileReplacing(path, bytes);
}
