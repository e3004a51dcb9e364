#pragma once

// The registry file "config/rgn_dev.bin": header "KTVQ", the channel table, region records
// and device records depth first (a parent before its children), then the groups; all
// integers little-endian. A file is never trusted: decoding checks every count, id, parent,
// text terminator, channel entry and group slot and refuses the whole file with a reason.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/RegistryRecords.h"
#include "core/TreeNode.h"

// Size of a registry without regions, devices or groups: 311324 bytes.
inline constexpr std::size_t kDefaultRegistryFileBytes =
    sizeof(RegistryFileHeader) + kChannelTableSize * sizeof(ChannelRecord);

// The program folder followed by "config/rgn_dev.bin".
std::string RegistryFilePath();

// The whole file for a registry: `channelRecordCount` entries of `table`, then every region
// and every device below `root` depth first, then `groups` in order. Text fields carry zero
// bytes after their terminator.
std::vector<std::uint8_t> EncodeRegistryFile(const CTreeNode& root,
                                             const std::vector<GroupRecord>& groups,
                                             const ChannelRecord* table, int channelRecordCount);

// Reads the header from the first bytes of a file. False with a reason when they are too
// few, the magic is not "KTVQ" or a count is out of range; otherwise `fileBytes` is the size
// the counts need (trailing bytes beyond it are ignored). Version and name length are not
// checked.
bool DecodeRegistryHeader(const std::uint8_t* data, std::size_t size, int channelCapacity,
                          RegistryFileHeader& header, std::uint64_t& fileBytes,
                          std::string& reason);

// Decodes a whole file into `root` (which must have no children), `groups` and the
// `channelCapacity` entries of `table`; entries the file does not hold are cleared.
// `highestId` gets the largest id of the file (0 when it has none). All or nothing: on
// failure the outputs are left as they were and `reason` says what is wrong.
bool DecodeRegistryFile(const std::uint8_t* data, std::size_t size, CTreeNode& root,
                        std::vector<GroupRecord>& groups, ChannelRecord* table, int channelCapacity,
                        std::int32_t& highestId, std::string& reason);

// Replaces the file at `path` with `bytes`: written to `path` + ".tmp" (mode 0600), flushed
// to disk and renamed over `path`. False on any failure, and then `path` is untouched.
bool ReplaceFileContents(const std::string& path, const std::vector<std::uint8_t>& bytes);
