/*
 * Keeps the device registry, a tree of regions and devices, a fixed channel table and the groups,
 * in memory and in one file. Load fills them through LoadFile, and the lookups copy data out under
 * registryLock_. An edit checks its arguments, takes a copy with BeginEdit, changes the live data
 * and ends in CommitEdit, which saves or puts the copy back. Sessions cut loose by an edit wait in
 * its snapshot until the outcome is known. AttachSession hangs a login on a device and then tells
 * the listeners.
 */
#include "core/DeviceManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "core/RegistryFile.h"

namespace {

// Ids of a new registry start above these (after Load adds 1).
constexpr std::int32_t kFirstIdCounter = 100000;
// Used when LoadFile starts an empty registry, so the first id handed out is 1000001 there,
// against 100001 for a loaded file whose highest id is not above 100000.
constexpr std::int32_t kFirstIdCounterAfterDefault = 1000000;

// A text as the registry would store it, so that comparisons see the cut form.
struct StoredText {
    // Both sides of a comparison must be cut alike: a name too long for kRegistryTextBytes would
    // otherwise differ from its own stored form and slip past the duplicate checks.
    explicit StoredText(const char* text) { CopyRegistryText(value, text); }
    bool Equals(const char* other) const { return std::strcmp(value, other) == 0; }
    char value[kRegistryTextBytes];
};

bool HasChildRegionNamed(const CTreeNode* parent, const char* name) {
    for (CTreeNode* child = parent->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (const CRegionNode* region = child->AsRegion()) {
            if (std::strcmp(region->GetName(), name) == 0) {
                return true;
            }
        }
    }
    return false;
}

bool HasChildDeviceNamed(const CTreeNode* parent, const char* name) {
    for (CTreeNode* child = parent->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (const CDeviceNode* device = child->AsDevice()) {
            if (std::strcmp(device->GetName(), name) == 0) {
                return true;
            }
        }
    }
    return false;
}

// A copy of a whole tree with its fields and SDK handles but without sessions.
std::unique_ptr<CTreeNode> CloneTree(const CTreeNode& source) {
    std::unique_ptr<CTreeNode> copy(source.Clone());
    if (!copy) {
        return nullptr;
    }
    // Maps each source node to its copy, so that a child can be appended under the copy of its own
    // parent. This needs the visit to reach a parent before its children; a node whose parent has
    // no copy makes the whole clone fail rather than come out with a gap.
    std::unordered_map<const CTreeNode*, CTreeNode*> copies{{&source, copy.get()}};
    bool complete = true;
    source.VisitChildren([&](CTreeNode* node) {
        auto parent = copies.find(node->GetParent());
        CTreeNode* added = parent == copies.end() ? nullptr : parent->second->AppendChild(node);
        if (added == nullptr) {
            complete = false;
            return;
        }
        copies.emplace(node, added);
    });
    return complete ? std::move(copy) : nullptr;
}

// Moves an unsound registry file out of the way under a name no earlier one has.
bool KeepDamagedFileAside(const std::string& path, std::string& keptAs) {
    // Tries path.damaged, then path.damaged.1 up to path.damaged.999. rename would silently
    // replace an existing file, so taken names are skipped, and lstat also counts a dangling
    // symbolic link as taken.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        keptAs = path + ".damaged" + (attempt == 0 ? "" : "." + std::to_string(attempt));
        struct stat existing {};
        if (::lstat(keptAs.c_str(), &existing) == 0) {
            continue;
        }
        return ::rename(path.c_str(), keptAs.c_str()) == 0;
    }
    return false;
}

// Missing is kept apart from Unreadable because only a missing file may simply be replaced by a
// default one; an unreadable file may still hold a good registry.
enum class ReadResult { Read, Missing, Unreadable };

// Reads the header and then as many bytes as its counts need (fewer when the file is
// short), so a huge foreign file is never read whole.
ReadResult ReadRegistryBytes(const std::string& path, std::vector<std::uint8_t>& bytes,
                             std::string& problem) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return ReadResult::Missing;
        }
        problem = std::strerror(errno);
        return ReadResult::Unreadable;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "not a regular file";
        ::close(fd);
        return ReadResult::Unreadable;
    }
    auto readUpTo = [&](std::size_t total) {
        while (bytes.size() < total) {
            std::uint8_t buffer[65536];
            std::size_t want = std::min(sizeof(buffer), total - bytes.size());
            ssize_t got = ::read(fd, buffer, want);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                problem = std::strerror(errno);
                return false;
            }
            if (got == 0) {
                break;
            }
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return true;
    };
    bytes.clear();
    bool ok = readUpTo(sizeof(RegistryFileHeader));
    if (ok) {
        RegistryFileHeader header{};
        std::uint64_t needed = 0;
        std::string ignored;
        // A header that does not decode leaves only the bytes read for it in the buffer and still
        // counts as Read; LoadFile's full decode then judges them and supplies the problem text.
        // With a good header, the second call goes on from there up to the needed size, capped at
        // the file's size.
        if (DecodeRegistryHeader(bytes.data(), bytes.size(), kChannelTableSize, header, needed,
                                 ignored)) {
            ok = readUpTo(static_cast<std::size_t>(
                std::min<std::uint64_t>(needed, static_cast<std::uint64_t>(info.st_size))));
        }
    }
    ::close(fd);
    return ok ? ReadResult::Read : ReadResult::Unreadable;
}

}  // namespace

CDeviceManager& GetDeviceManager() {
    static CDeviceManager manager;
    return manager;
}

CDeviceManager::CDeviceManager() = default;

CDeviceManager::~CDeviceManager() {
    StopAutoLogin();
    WaitForAutoLoginEnd();
    // No logout here: at exit the SDK may already be cleaned up, and its cleanup ends
    // every login anyway.
    DiscardTree();
}

// ---- the registry file -------------------------------------------------------------------

bool CDeviceManager::SaveFile(const CTreeNode* root, const std::vector<GroupRecord>* groups,
                              const ChannelRecord* table, int channelRecordCount) {
    if (root == nullptr || groups == nullptr || table == nullptr || channelRecordCount < 0) {
        return false;
    }
    std::string path = RegistryFilePath();
    if (!ReplaceFileContents(path, EncodeRegistryFile(*root, *groups, table, channelRecordCount))) {
        std::fprintf(stderr, "device registry: could not save %s\n", path.c_str());
        return false;
    }
    return true;
}

bool CDeviceManager::CreateDefaultFile() {
    std::string folder = GetProgramFolder() + "config";
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        // Reported to the caller: the program goes on without a registry file.
        std::printf("Could not create new directory.\n");
        std::fflush(stdout);
        return false;
    }
    CTreeNode emptyRoot(0);
    std::vector<ChannelRecord> zeroTable(kChannelTableSize, ChannelRecord{});
    return ReplaceFileContents(
        RegistryFilePath(), EncodeRegistryFile(emptyRoot, {}, zeroTable.data(), kChannelTableSize));
}

// Returns true for a decoded file or a fresh default one. A damaged file gives false with status
// Damaged, yet leaves an empty registry that can be used, so callers must look at status and not
// only at the result.
bool CDeviceManager::LoadFile(CTreeNode* root, std::vector<GroupRecord>* groups,
                              ChannelRecord* table, int channelCapacity, std::int32_t* idCounter,
                              RegistryLoadStatus* status) {
    RegistryLoadStatus ignoredStatus = RegistryLoadStatus::Failed;
    RegistryLoadStatus& result = status ? *status : ignoredStatus;
    result = RegistryLoadStatus::Failed;
    if (root == nullptr || groups == nullptr || table == nullptr || idCounter == nullptr ||
        channelCapacity <= 0) {
        return false;
    }
    root->DeleteChildren();
    groups->clear();
    *idCounter = kFirstIdCounter;

    auto startEmpty = [&](RegistryLoadStatus emptyStatus) {
        if (!CreateDefaultFile()) {
            return false;
        }
        for (int index = 0; index < channelCapacity; ++index) {
            table[index].deviceId = 0;
        }
        *idCounter = kFirstIdCounterAfterDefault;
        result = emptyStatus;
        return true;
    };

    std::string path = RegistryFilePath();
    std::vector<std::uint8_t> bytes;
    std::string problem;
    switch (ReadRegistryBytes(path, bytes, problem)) {
        case ReadResult::Missing:
            return startEmpty(RegistryLoadStatus::CreatedDefault);
        case ReadResult::Unreadable:
            std::fprintf(stderr, "device registry: cannot read %s: %s\n", path.c_str(),
                         problem.c_str());
            return false;
        case ReadResult::Read:
            break;
    }

    std::int32_t highestId = 0;
    if (DecodeRegistryFile(bytes.data(), bytes.size(), *root, *groups, table, channelCapacity,
                           highestId, problem)) {
        // Ids stay ahead of the file's: a highest id of 250000 moves the counter to 250000, while
        // 42 leaves it at 100000. Load then adds 1 to get the first free id.
        if (static_cast<std::uint32_t>(highestId) > static_cast<std::uint32_t>(*idCounter)) {
            *idCounter = highestId;
        }
        result = RegistryLoadStatus::Loaded;
        return true;
    }

    std::string keptAs;
    // The move must succeed before an empty registry is written, because startEmpty writes to this
    // same path and would destroy the only copy of the damaged data.
    if (!KeepDamagedFileAside(path, keptAs)) {
        std::fprintf(stderr, "device registry: %s is damaged (%s) and could not be moved aside\n",
                     path.c_str(), problem.c_str());
        return false;
    }
    std::fprintf(stderr,
                 "device registry: %s is damaged (%s); kept as %s, starting with an empty "
                 "registry\n",
                 path.c_str(), problem.c_str(), keptAs.c_str());
    if (startEmpty(RegistryLoadStatus::Damaged)) {
        return false;  // empty and usable, but the registry was not what the file should hold
    }
    result = RegistryLoadStatus::Failed;
    return false;
}

bool CDeviceManager::Load() {
    // Declared before the guard, so it is destroyed after it: whatever its destructor does runs
    // once this function has released registryLock_. Clear, ModifyDevice, DeleteDevice,
    // DeleteRegion and AttachSession keep the same order.
    LogoutOnReturn logout(*this);
    std::lock_guard guard(registryLock_);
    DiscardTree();
    root_ = std::make_unique<CTreeNode>(0);
    RegistryLoadStatus status = RegistryLoadStatus::Failed;
    bool loaded =
        LoadFile(root_.get(), &groups_, channels_.data(), kChannelTableSize, &nextId_, &status);
    // A damaged file counts as a usable empty registry: the tree is kept and ids start at 1000001,
    // though the caller still gets false. After any other failure root_ is dropped, so BeginEdit
    // refuses and no edit can write over the file.
    if (loaded || status == RegistryLoadStatus::Damaged) {
        nextId_ += 1;
        return loaded;
    }
    root_.reset();
    return false;
}

void CDeviceManager::DiscardTree() {
    // Load and Clear already hold registryLock_ when they call this, so it must be a lock that the
    // same thread can take again.
    std::lock_guard guard(registryLock_);
    if (root_) {
        root_->VisitChildren([this](CTreeNode* node) {
            // The session is handed over and the node's pointer cleared before the tree is
            // destroyed. A node without a session passes null here, so RetireSession has to accept
            // it.
            RetireSession(node->GetId(), node->GetSession());
            node->SetSession(nullptr);
        });
        root_.reset();
    }
}

void CDeviceManager::Clear() {
    LogoutOnReturn logout(*this);
    std::lock_guard guard(registryLock_);
    DiscardTree();
    groups_.clear();
}

// ---- helpers -----------------------------------------------------------------------------

CTreeNode* CDeviceManager::FindNode(std::int32_t id) const {
    return root_ ? root_->FindById(id) : nullptr;
}

CRegionNode* CDeviceManager::FindRegion(std::int32_t id) const {
    CTreeNode* node = FindNode(id);
    return node ? node->AsRegion() : nullptr;
}

CDeviceNode* CDeviceManager::FindDevice(std::int32_t id) const {
    CTreeNode* node = FindNode(id);
    return node ? node->AsDevice() : nullptr;
}

GroupRecord* CDeviceManager::FindGroup(std::int32_t id) {
    for (GroupRecord& group : groups_) {
        if (group.id == id) {
            return &group;
        }
    }
    return nullptr;
}

std::int32_t CDeviceManager::TakeNextId() {
    // Ids are positive, and 0 means that none is left. Stopping at INT32_MAX keeps the increment
    // from overflowing. An id taken by an edit that then fails is not given back, so gaps in the
    // numbering are normal.
    if (nextId_ <= 0 || nextId_ == INT32_MAX) {
        return 0;
    }
    return nextId_++;
}

// Copies everything an edit may change before it changes anything. False means that there is no
// tree or that it could not be copied; the live data is untouched then, so the caller can return
// without RollBack.
bool CDeviceManager::BeginEdit(EditSnapshot& before) const {
    if (!root_) {
        return false;
    }
    before.root = CloneTree(*root_);
    before.channels.reset(new (std::nothrow) std::array<ChannelRecord, kChannelTableSize>);
    if (!before.root || !before.channels) {
        return false;
    }
    *before.channels = channels_;
    before.groups = groups_;
    return true;
}

void CDeviceManager::DropSession(CDeviceNode* device, EditSnapshot& edit) {
    // Moves the session pointer from the device into the edit, which holds it until CommitEdit
    // retires it or RollBack gives it back. Retiring it at once would lose the login even when the
    // save fails and the old settings stay.
    if (DeviceSession* session = device->GetSession()) {
        edit.droppedSessions.emplace_back(device->GetId(), session);
        device->SetSession(nullptr);
    }
}

void CDeviceManager::RollBack(EditSnapshot& before) {
    // Sessions stay with the devices that still exist in the restored tree.
    std::unordered_map<std::int32_t, DeviceSession*> sessions;
    root_->VisitChildren([&sessions](CTreeNode* node) {
        if (DeviceSession* session = node->GetSession()) {
            sessions[node->GetId()] = session;
            node->SetSession(nullptr);
        }
    });
    // Sessions dropped by this edit come back as well: after a failed ModifyDevice the device has
    // its old address and login again, and the old session still fits them.
    for (auto& [id, session] : before.droppedSessions) {
        sessions[id] = session;
    }
    before.droppedSessions.clear();
    root_ = std::move(before.root);
    root_->VisitChildren([&sessions](CTreeNode* node) {
        auto found = sessions.find(node->GetId());
        if (found != sessions.end() && node->AsDevice() != nullptr) {
            node->SetSession(found->second);
            sessions.erase(found);
        }
    });
    // What is left belongs to ids that the restored tree does not have as devices, so no node can
    // hold these sessions any more.
    for (auto& [id, session] : sessions) {
        RetireSession(id, session);
    }
    groups_ = std::move(before.groups);
    channels_ = *before.channels;
}

bool CDeviceManager::CommitEdit(EditSnapshot& before) {
    // The dropped sessions are retired only after the file is written, because from then on
    // nothing needs to bring them back. When the save fails, the tree, the groups and the channel
    // table return to their state before the edit.
    if (SaveFile(root_.get(), &groups_, channels_.data(), kChannelTableSize)) {
        for (auto& [id, session] : before.droppedSessions) {
            RetireSession(id, session);
        }
        before.droppedSessions.clear();
        return true;
    }
    RollBack(before);
    return false;
}

// Must run while the device is still in the tree, as it reads the device's id and session. It
// frees the table entries, empties the group slots that name them, and parks the session in the
// edit. Only deviceId is cleared: key, number and name stay until AddDevice claims the entry
// again.
void CDeviceManager::ReleaseChannels(CDeviceNode* device, EditSnapshot& edit) {
    for (ChannelRecord& channel : channels_) {
        if (channel.deviceId != device->GetId()) {
            continue;
        }
        channel.deviceId = 0;
        // Without this, a group would go on pointing at the entry and show another device's
        // channel once AddDevice reuses it, since a key is a table index that comes back.
        for (GroupRecord& group : groups_) {
            for (std::int32_t& slot : group.slots) {
                if (slot == channel.key) {
                    slot = kEmptyGroupSlot;
                }
            }
        }
    }
    DropSession(device, edit);
}

// ---- lookups -----------------------------------------------------------------------------

bool CDeviceManager::GetChannelRecord(std::int32_t key, ChannelRecord& record) {
    std::lock_guard guard(registryLock_);
    for (const ChannelRecord& channel : channels_) {
        if (channel.key == key) {
            record = channel;
            return true;
        }
    }
    return false;
}

int CDeviceManager::GetDeviceChannels(std::int32_t deviceId, ChannelRecord* channels,
                                      int capacity) {
    std::lock_guard guard(registryLock_);
    int highest = -1;
    if (deviceId == 0 || channels == nullptr) {
        return 1;  // 0 marks free entries, not a device
    }
    // Places each record at its channel number instead of packing them: numbers 0 and 3 with
    // capacity 8 fill entries 0 and 3, return 4 and leave entries 1 and 2 as the caller had them.
    // Numbers at or past capacity are left out. With nothing found the result is 1 and nothing is
    // written.
    for (const ChannelRecord& channel : channels_) {
        if (channel.deviceId != deviceId || channel.channelNumber < 0 ||
            channel.channelNumber >= capacity) {
            continue;
        }
        channels[channel.channelNumber] = channel;
        if (channel.channelNumber > highest) {
            highest = channel.channelNumber;
        }
    }
    return highest < 0 ? 1 : highest + 1;
}

bool CDeviceManager::GetDeviceRecord(std::int32_t id, DeviceRecord& record) {
    std::lock_guard guard(registryLock_);
    const CDeviceNode* device = FindDevice(id);
    if (device == nullptr) {
        return false;
    }
    DeviceRecord copy{};
    copy.id = device->GetId();
    copy.parentId = device->GetParent()->GetId();
    device->GetAddress(copy.port, copy.host);
    copy.channelCount = device->GetChannelCount();
    device->GetLogin(copy.user, copy.password);
    CopyRegistryText(copy.name, device->GetName());
    copy.deviceType = device->GetDeviceType();
    record = copy;
    return true;
}

std::int32_t CDeviceManager::GetNodeType(std::int32_t id) {
    std::lock_guard guard(registryLock_);
    const CTreeNode* node = FindNode(id);
    // An unknown id gives the same answer as the root, so this is no test for existence.
    return node ? node->GetType() : TREE_NODE_ROOT;
}

bool CDeviceManager::HostPortExists(const char* host, std::uint16_t port) {
    return FindDeviceByAddress(host, port) != 0;
}

bool CDeviceManager::DeviceNameExists(std::int32_t regionId, const char* name) {
    std::lock_guard guard(registryLock_);
    const CTreeNode* node = FindNode(regionId);
    return node != nullptr && HasChildDeviceNamed(node, StoredText(name).value);
}

bool CDeviceManager::RegionNameExists(std::int32_t regionId, const char* name) {
    std::lock_guard guard(registryLock_);
    const CTreeNode* node = FindNode(regionId);
    return node != nullptr && HasChildRegionNamed(node, StoredText(name).value);
}

std::int32_t CDeviceManager::FindDeviceByAddress(const char* host, std::uint16_t port) {
    std::lock_guard guard(registryLock_);
    if (!root_) {
        return 0;
    }
    StoredText wanted(host);
    std::int32_t found = 0;
    // The visit has no early end, so with several matches the last one visited would win;
    // AddDevice and ModifyDevice refuse an address that another device in the tree already has.
    root_->VisitChildren([&](CTreeNode* node) {
        const CDeviceNode* device = node->AsDevice();
        if (device != nullptr && device->GetPort() == port && wanted.Equals(device->GetHost())) {
            found = device->GetId();
        }
    });
    return found;
}

std::int32_t CDeviceManager::FindDeviceByLoginId(std::int32_t loginId) {
    std::lock_guard guard(registryLock_);
    if (!root_) {
        return 0;
    }
    std::int32_t found = 0;
    root_->VisitChildren([&](CTreeNode* node) {
        const DeviceSession* session = node->GetSession();
        if (node->AsDevice() != nullptr && session != nullptr && session->loginId == loginId) {
            found = node->GetId();
        }
    });
    return found;
}

bool CDeviceManager::EnumDeviceTree(std::vector<DeviceTreeEntry>& entries) {
    std::lock_guard guard(registryLock_);
    if (!root_) {
        return false;
    }
    // Appends to entries without clearing them. A parentId of 0 means that the node hangs directly
    // under the root.
    root_->VisitChildren([&entries](CTreeNode* node) {
        DeviceTreeEntry entry{};
        entry.parentId = node->GetParent()->GetId();
        entry.id = node->GetId();
        if (const CRegionNode* region = node->AsRegion()) {
            entry.nodeType = TREE_NODE_REGION;
            CopyRegistryText(entry.name, region->GetName());
        } else if (const CDeviceNode* device = node->AsDevice()) {
            entry.nodeType = TREE_NODE_DEVICE;
            CopyRegistryText(entry.name, device->GetName());
        } else {
            return;
        }
        entries.push_back(entry);
    });
    return true;
}

bool CDeviceManager::GetGroups(std::vector<GroupRecord>& groups) {
    std::lock_guard guard(registryLock_);
    groups.insert(groups.end(), groups_.begin(), groups_.end());
    return true;
}

int CDeviceManager::GetGroupChannels(std::int32_t groupId, ChannelRecord* channels, int maxCount) {
    std::lock_guard guard(registryLock_);
    const GroupRecord* group = FindGroup(groupId);
    if (group == nullptr || channels == nullptr) {
        return 0;
    }
    int copied = 0;
    // A slot holds a key, and AddDevice makes the key the table index, so it can index directly.
    // Slots outside the table are skipped and the rest packed: slots 5, -1 and 9 give two records.
    for (std::int32_t slot : group->slots) {
        if (copied >= maxCount) {
            break;
        }
        if (slot >= 0 && slot < kChannelTableSize) {
            channels[copied++] = channels_[slot];
        }
    }
    return copied;
}

bool CDeviceManager::GroupNameExists(const char* name) {
    std::lock_guard guard(registryLock_);
    StoredText wanted(name);
    for (const GroupRecord& group : groups_) {
        if (wanted.Equals(group.name)) {
            return true;
        }
    }
    return false;
}

// ---- edits -------------------------------------------------------------------------------

std::int32_t CDeviceManager::AddRegion(std::int32_t parentId, const char* name) {
    std::lock_guard guard(registryLock_);
    if (!root_) {
        return 0;
    }
    std::int32_t id = TakeNextId();
    // Parent 0 stands for the root, which is a plain node and no region, so it is taken directly.
    // AddDevice, in contrast, refuses parent 0, so new devices need a region.
    CTreeNode* parent = parentId == 0 ? root_.get() : FindRegion(parentId);
    StoredText stored(name);
    if (id == 0 || parent == nullptr || HasChildRegionNamed(parent, stored.value)) {
        return 0;
    }
    EditSnapshot before;
    if (!BeginEdit(before)) {
        return 0;
    }
    CRegionNode node(stored.value, id);
    // New regions go in front of the first device, which keeps regions before devices among the
    // children: with a region North and a device Gate, a new region South lands between them. The
    // node is a local, so the tree has to keep its own copy.
    CTreeNode* firstDevice = parent->FindChildByType(TREE_NODE_DEVICE);
    CTreeNode* added =
        firstDevice ? parent->InsertBefore(firstDevice, &node) : parent->AppendChild(&node);
    if (added == nullptr) {
        RollBack(before);
        return 0;
    }
    return CommitEdit(before) ? id : 0;
}

std::int32_t CDeviceManager::AddDevice(std::int32_t parentId, const char* name, const char* host,
                                       std::uint16_t port, const char* user, const char* password,
                                       int channelCount, std::int32_t deviceType) {
    std::lock_guard guard(registryLock_);
    // The file refuses devices without channels or with more than 255.
    if (!root_ || parentId == 0 || channelCount < 1 || channelCount > kMaxDeviceChannels) {
        return 0;
    }
    CRegionNode* parent = FindRegion(parentId);
    if (parent == nullptr || DeviceNameExists(parentId, name) || HostPortExists(host, port)) {
        return 0;
    }
    std::int32_t id = TakeNextId();
    EditSnapshot before;
    if (id == 0 || !BeginEdit(before)) {
        return 0;
    }
    int claimed = 0;
    // Takes the first free table entries, which need not be adjacent. key is the entry's index in
    // the table, while channelNumber counts from 0 within the device. With entries 0 to 3 in use
    // and the next ones free, a device of two channels gets keys 4 and 5, numbers 0 and 1, and the
    // names channel 01 and channel 02.
    for (int index = 0; index < kChannelTableSize && claimed < channelCount; ++index) {
        ChannelRecord& channel = channels_[index];
        if (channel.deviceId != 0) {
            continue;
        }
        channel.deviceId = id;
        channel.key = index;
        channel.channelNumber = claimed;
        char channelName[kRegistryTextBytes];
        std::snprintf(channelName, sizeof(channelName), "channel %02d", claimed + 1);
        CopyRegistryText(channel.name, channelName);
        ++claimed;
    }
    if (claimed == 0) {
        return 0;  // table full: nothing was changed
    }
    CDeviceNode node(name, id);
    node.SetAddress(port, host);
    node.SetLogin(user, password);
    node.SetChannelCount(static_cast<std::uint16_t>(channelCount));
    node.SetDeviceType(deviceType);
    // The channels are already claimed at this point, so a failed append needs the full RollBack.
    if (parent->AppendChild(&node) == nullptr) {
        RollBack(before);
        return 0;
    }
    return CommitEdit(before) ? id : 0;
}

bool CDeviceManager::ModifyDevice(std::int32_t deviceId, const char* name, const char* host,
                                  std::uint16_t port, const char* user, const char* password) {
    LogoutOnReturn logout(*this);
    std::lock_guard guard(registryLock_);
    CDeviceNode* device = FindDevice(deviceId);
    if (device == nullptr) {
        return false;
    }
    // The checks and the setters below all use the cut forms, so that an unchanged long text does
    // not count as a change and end the session.
    StoredText newName(name), newHost(host), newUser(user), newPassword(password);
    if (!newName.Equals(device->GetName()) &&
        HasChildDeviceNamed(device->GetParent(), newName.value)) {
        return false;
    }
    bool hostChanged = !newHost.Equals(device->GetHost());
    // A new address must be free among all devices, as for an added device.
    if ((hostChanged || port != device->GetPort()) && HostPortExists(newHost.value, port)) {
        return false;
    }
    char oldUser[kRegistryTextBytes];
    char oldPassword[kRegistryTextBytes];
    device->GetLogin(oldUser, oldPassword);
    // A new name alone leaves the session in place; a new host, port, user or password means that
    // the old login no longer matches the device's settings.
    bool loginChanged = hostChanged || port != device->GetPort() || !newUser.Equals(oldUser) ||
                        !newPassword.Equals(oldPassword);
    EditSnapshot before;
    if (!BeginEdit(before)) {
        return false;
    }
    device->SetName(newName.value);
    device->SetAddress(port, newHost.value);
    device->SetLogin(newUser.value, newPassword.value);
    if (loginChanged) {
        DropSession(device, before);  // the auto-login thread logs in with the new values
    }
    return CommitEdit(before);
}

bool CDeviceManager::RenameRegion(std::int32_t regionId, const char* name) {
    std::lock_guard guard(registryLock_);
    CRegionNode* region = FindRegion(regionId);
    if (region == nullptr) {
        return false;
    }
    StoredText newName(name);
    if (!newName.Equals(region->GetName()) &&
        HasChildRegionNamed(region->GetParent(), newName.value)) {
        return false;
    }
    EditSnapshot before;
    if (!BeginEdit(before)) {
        return false;
    }
    region->SetName(newName.value);
    return CommitEdit(before);
}

bool CDeviceManager::RenameChannel(std::int32_t key, const char* name) {
    std::lock_guard guard(registryLock_);
    // A key is accepted only when the entry at that index carries it, as the entries claimed by
    // AddDevice do. The range test must come first, as it guards the index.
    if (key < 0 || key >= kChannelTableSize || channels_[key].key != key) {
        return false;
    }
    EditSnapshot before;
    if (!BeginEdit(before)) {
        return false;
    }
    CopyRegistryText(channels_[key].name, name);
    return CommitEdit(before);
}

bool CDeviceManager::DeleteDevice(std::int32_t deviceId) {
    LogoutOnReturn logout(*this);
    std::lock_guard guard(registryLock_);
    CDeviceNode* device = FindDevice(deviceId);
    EditSnapshot before;
    if (device == nullptr || !BeginEdit(before)) {
        return false;
    }
    ReleaseChannels(device, before);
    device->GetParent()->RemoveChild(device);
    return CommitEdit(before);
}

bool CDeviceManager::DeleteRegion(std::int32_t regionId) {
    LogoutOnReturn logout(*this);
    std::lock_guard guard(registryLock_);
    CRegionNode* region = FindRegion(regionId);
    EditSnapshot before;
    if (region == nullptr || !BeginEdit(before)) {
        return false;
    }
    // Devices in nested regions have channels and sessions too, so the region's nodes are visited
    // before it is taken out with everything below it.
    region->VisitChildren([this, &before](CTreeNode* node) {
        if (CDeviceNode* device = node->AsDevice()) {
            ReleaseChannels(device, before);
        }
    });
    region->GetParent()->RemoveChild(region);
    return CommitEdit(before);
}

std::int32_t CDeviceManager::AddGroup(const char* name) {
    std::lock_guard guard(registryLock_);
    if (!root_ || GroupNameExists(name)) {
        return 0;
    }
    std::int32_t id = TakeNextId();
    EditSnapshot before;
    if (id == 0 || !BeginEdit(before)) {
        return 0;
    }
    GroupRecord& group = groups_.emplace_back();
    group.id = id;
    // The slots need an explicit empty mark: a slot of 0 would be a valid key, that of the first
    // table entry.
    for (std::int32_t& slot : group.slots) {
        slot = kEmptyGroupSlot;
    }
    CopyRegistryText(group.name, name);
    return CommitEdit(before) ? id : 0;
}

bool CDeviceManager::RenameGroup(std::int32_t groupId, const char* name) {
    std::lock_guard guard(registryLock_);
    // The name check covers all groups, including this one, so giving a group its present name
    // returns false without saving.
    if (GroupNameExists(name) || FindGroup(groupId) == nullptr) {
        return false;
    }
    EditSnapshot before;
    if (!BeginEdit(before)) {
        return false;
    }
    CopyRegistryText(FindGroup(groupId)->name, name);
    return CommitEdit(before);
}

bool CDeviceManager::DeleteGroup(std::int32_t groupId) {
    std::lock_guard guard(registryLock_);
    GroupRecord* group = FindGroup(groupId);
    if (group == nullptr) {
        return true;  // nothing to remove, nothing saved
    }
    EditSnapshot before;
    if (!BeginEdit(before)) {
        return false;
    }
    groups_.erase(groups_.begin() + (FindGroup(groupId) - groups_.data()));
    return CommitEdit(before);
}

bool CDeviceManager::AddChannelToGroup(std::int32_t key, std::int32_t groupId) {
    std::lock_guard guard(registryLock_);
    const ChannelRecord* channel = nullptr;
    for (const ChannelRecord& entry : channels_) {
        if (entry.key == key) {
            channel = &entry;
            break;
        }
    }
    GroupRecord* group = FindGroup(groupId);
    // A freed entry keeps the key of its last use, so a matching key alone is not enough; deviceId
    // must also name a device.
    if (channel == nullptr || channel->deviceId == 0 || group == nullptr) {
        return false;
    }
    int emptySlot = -1;
    // One pass does both jobs. It goes on after finding an empty slot, because the key may still
    // sit in a later one: with key 7, an empty first slot and 7 in the second, the call is
    // refused.
    for (int slot = 0; slot < kGroupSlotCount; ++slot) {
        if (group->slots[slot] == key) {
            return false;
        }
        if (emptySlot < 0 && group->slots[slot] == kEmptyGroupSlot) {
            emptySlot = slot;
        }
    }
    EditSnapshot before;
    if (emptySlot < 0 || !BeginEdit(before)) {
        return false;  // the group is full
    }
    FindGroup(groupId)->slots[emptySlot] = key;
    return CommitEdit(before);
}

bool CDeviceManager::RemoveChannelFromGroup(std::int32_t key, std::int32_t groupId) {
    std::lock_guard guard(registryLock_);
    EditSnapshot before;
    if (!BeginEdit(before)) {
        return false;
    }
    // An unknown group or a key that is not in it changes nothing, yet the file is still saved, so
    // true does not tell that a channel was removed.
    if (GroupRecord* group = FindGroup(groupId)) {
        for (std::int32_t& slot : group->slots) {
            if (slot == key) {
                slot = kEmptyGroupSlot;
                break;
            }
        }
    }
    return CommitEdit(before);
}

// ---- sessions ----------------------------------------------------------------------------

bool CDeviceManager::AttachSession(std::int32_t deviceId, const DeviceSession& session) {
    {
        LogoutOnReturn logout(*this);
        std::lock_guard guard(registryLock_);
        CDeviceNode* device = FindDevice(deviceId);
        if (device == nullptr) {
            return false;
        }
        auto* copy = new (std::nothrow) DeviceSession(session);
        if (copy == nullptr) {
            return false;
        }
        // The copy exists before the old session is given up, so running out of memory leaves the
        // device as it was.
        RetireSession(deviceId, device->GetSession());
        device->SetSession(copy);
        RememberCodecHandle(deviceId, copy->sdkDeviceHandle);
    }
    // Called after the block, when its guard and logout object are gone: a listener that calls
    // back into the manager, or waits for a thread that does, does not meet a lock taken by this
    // call.
    NotifySessionAttached(deviceId);
    return true;
}

void CDeviceManager::AddSessionListener(IDeviceSessionListener* listener) {
    std::lock_guard guard(listenersLock_);
    if (listener != nullptr &&
        std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void CDeviceManager::RemoveSessionListener(IDeviceSessionListener* listener) {
    std::lock_guard guard(listenersLock_);
    // Waits for listenersLock_, which NotifySessionAttached holds during its calls. When another
    // thread is notifying, its call into this listener has therefore ended before the removal, and
    // no later one reaches it.
    std::erase(listeners_, listener);
}

void CDeviceManager::NotifySessionAttached(std::int32_t deviceId) {
    std::lock_guard guard(listenersLock_);
    // Listeners are called with listenersLock_ held, so a callback must not add or remove
    // listeners: the lock is already taken and the loop is walking the vector.
    for (IDeviceSessionListener* listener : listeners_) {
        listener->OnSessionAttached(deviceId);
    }
}
