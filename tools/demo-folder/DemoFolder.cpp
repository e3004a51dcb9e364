/*
 * Brings the device registry of a program folder in line with one set of options, working through
 * CDeviceManager. MakeDemoFolder has the options checked, makes the folder, points the process at
 * it and then compares a snapshot of the device tree with the list from WantedDevices. The order
 * of the steps matters: conflicts with other devices are looked for before any device is edited,
 * then come deletions, then address changes, and additions last, on ports the earlier steps have
 * freed. Each failure returns at once with its reason in the report.
 */
#include "DemoFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/DeviceManager.h"
#include "core/Utilities.h"

namespace {

constexpr char kRegionName[] = "Demo";
constexpr char kHost[] = "127.0.0.1";
constexpr char kRecorderPrefix[] = "devsim recorder ";
constexpr char kCameraPrefix[] = "devsim camera ";
// devsim's own limits.
constexpr int kMaxRecorders = 64;
constexpr int kMaxChannels = 128;
constexpr int kMaxCameras = 64;
// devsim keeps names and passwords below 32 bytes.
constexpr std::size_t kMaxLoginBytes = 31;

// One simulated device the registry must hold.
struct WantedDevice {
    std::string name;
    std::uint16_t port = 0;
    int channels = 0;
    std::int32_t deviceType = 0;  // 0 recorder, 1 IP camera
};

// True for "<prefix><number>" with a number from 1 and no leading zero: the names
// MakeDemoFolder gives, so a device with such a name in "Demo" is one of ours.
bool IsSimulatedName(const std::string& name) {
    for (const char* prefix : {kRecorderPrefix, kCameraPrefix}) {
        std::size_t length = std::strlen(prefix);
        // The size test comes before the look at name[length], so a bare prefix with nothing after
        // it is refused. "devsim recorder 07" is refused for its zero, while "devsim recorder 99"
        // passes although it is above kMaxRecorders.
        if (name.compare(0, length, prefix) != 0 || name.size() == length || name[length] == '0') {
            continue;
        }
        bool digits = true;
        for (std::size_t i = length; i < name.size(); ++i) {
            digits = digits && name[i] >= '0' && name[i] <= '9';
        }
        if (digits) {
            return true;
        }
    }
    return false;
}

// Lists the recorders first and then the cameras, which is also the order in which new ones are
// added. Port 7100 with 2 recorders gives 7100 and 7101. The casts to 16 bits lose nothing because
// CheckDemoFolderOptions has already kept the last port at 65535 or below.
std::vector<WantedDevice> WantedDevices(const DemoFolderOptions& options) {
    std::vector<WantedDevice> wanted;
    for (int i = 1; i <= options.recorders; ++i) {
        wanted.push_back({kRecorderPrefix + std::to_string(i),
                          static_cast<std::uint16_t>(options.port + i - 1), options.channels, 0});
    }
    for (int j = 1; j <= options.cameras; ++j) {
        // A camera has one channel whatever options.channels says, and device type 1.
        wanted.push_back({kCameraPrefix + std::to_string(j),
                          static_cast<std::uint16_t>(options.cameraPort + j - 1), 1, 1});
    }
    return wanted;
}

// Makes every missing level of `folder`; new levels are the user's own (0700).
bool MakeFolders(const std::string& folder, std::string& error) {
    std::string path;
    std::size_t start = 0;
    while (start <= folder.size()) {
        std::size_t slash = folder.find('/', start);
        std::size_t end = slash == std::string::npos ? folder.size() : slash;
        // The path grows by one level each round: "/tmp/x" gives "", "/tmp" and "/tmp/x". The
        // empty one, from a leading slash, is skipped.
        path = folder.substr(0, end);
        if (!path.empty() && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot make the folder " + path + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    // mkdir reports EEXIST for a plain file too, so the loop alone does not prove that the last
    // level is a folder. stat follows links, so a link to a folder is accepted.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = folder + " is not a folder";
        return false;
    }
    return true;
}

// Puts the program folder back when MakeDemoFolder returns.
class ProgramFolderScope {
public:
    // The initializer reads the old folder before the body replaces it. Copying is deleted because
    // each copy would put the folder back in its own destructor.
    explicit ProgramFolderScope(const std::string& folder) : previous_(GetProgramFolder()) {
        SetProgramFolderOverride(folder);
    }
    ~ProgramFolderScope() { SetProgramFolderOverride(previous_); }
    ProgramFolderScope(const ProgramFolderScope&) = delete;
    ProgramFolderScope& operator=(const ProgramFolderScope&) = delete;

private:
    std::string previous_;
};

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Names the first channels of a new device "Camera 1", "Camera 2", ...
bool NameChannels(CDeviceManager& manager, std::int32_t deviceId, int count) {
    std::vector<ChannelRecord> channels(kMaxDeviceChannels);
    int found = manager.GetDeviceChannels(deviceId, channels.data(), kMaxDeviceChannels);
    // Stops at the smaller of count and found, so fewer channels than asked for is not a failure.
    // A channel of another device or a refused rename is, and the names given before it stay.
    for (int n = 0; n < count && n < found; ++n) {
        if (channels[n].deviceId != deviceId ||
            !manager.RenameChannel(channels[n].key, ("Camera " + std::to_string(n + 1)).c_str())) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Returns the first fault found. The recorder count is checked before the ports because the port
// range is worked out from it.
std::string CheckDemoFolderOptions(const DemoFolderOptions& options) {
    if (options.folder.empty()) {
        return "no folder given";
    }
    if (options.recorders < 1 || options.recorders > kMaxRecorders) {
        return "the recorders must number 1 to " + std::to_string(kMaxRecorders);
    }
    if (options.channels < 1 || options.channels > kMaxChannels) {
        return "a recorder has 1 to " + std::to_string(kMaxChannels) + " channels";
    }
    // The last recorder's port counts too: port 65535 is fine for 1 recorder, but 2 would need
    // 65536.
    if (options.port < 1 || options.port + options.recorders - 1 > 65535) {
        return "the recorders' ports " + std::to_string(options.port) + " to " +
               std::to_string(options.port + options.recorders - 1) + " are not all ports";
    }
    if (options.cameras < 0 || options.cameras > kMaxCameras) {
        return "the cameras must number 0 to " + std::to_string(kMaxCameras);
    }
    // Without cameras the camera port is not looked at, so its default of 0 is usable.
    if (options.cameras > 0) {
        int last = options.cameraPort + options.cameras - 1;
        if (options.cameraPort < 1 || last > 65535) {
            return "the cameras need a camera port from 1 that leaves room for all of them";
        }
        int recorderLast = options.port + options.recorders - 1;
        // Two ranges overlap when each starts no later than the other ends. Recorders on 7100-7101
        // and cameras on 7099-7100 share 7100: 7099 <= 7101 and 7100 >= 7100.
        if (options.cameraPort <= recorderLast && last >= options.port) {
            return "the cameras' ports overlap the recorders' ports";
        }
    }
    if (options.user.size() > kMaxLoginBytes || options.password.size() > kMaxLoginBytes) {
        return "the user and the password are at most " + std::to_string(kMaxLoginBytes) + " bytes";
    }
    return {};
}

bool MakeDemoFolder(const DemoFolderOptions& options, DemoFolderReport* report) {
    DemoFolderReport ignored;
    DemoFolderReport& out = report ? *report : ignored;
    // The caller may pass the same report again, so the counts of an earlier run are cleared
    // first.
    out = DemoFolderReport{};
    out.error = CheckDemoFolderOptions(options);
    if (!out.error.empty() || !MakeFolders(options.folder, out.error)) {
        return false;
    }
    // Must stand before the manager: the registry path depends on the program folder. Locals are
    // destroyed in reverse order, so the old folder comes back only after the manager is gone.
    ProgramFolderScope scope(options.folder);
    CDeviceManager manager;
    std::vector<DeviceTreeEntry> tree;
    if (!manager.Load()) {
        // A damaged file is kept aside and the registry starts empty (the device manager
        // says so on stderr); an unreadable one leaves no registry at all.
        if (!manager.EnumDeviceTree(tree)) {
            out.error = "cannot read or create " + GetProgramFolder() + "config/rgn_dev.bin";
            return false;
        }
        out.registryWasDamaged = true;
        tree.clear();
    }
    manager.EnumDeviceTree(tree);

    // 0 means "not found" here and is also what AddRegion returns on failure, so one variable
    // serves both tests below.
    std::int32_t regionId = 0;
    for (const DeviceTreeEntry& entry : tree) {
        if (entry.parentId == 0 && entry.nodeType == TREE_NODE_REGION &&
            std::strcmp(entry.name, kRegionName) == 0) {
            regionId = entry.id;
            break;
        }
    }
    // The tree is not read again after this. A region just made holds no devices, so the snapshot
    // still lists all there are.
    if (regionId == 0 && (regionId = manager.AddRegion(0, kRegionName)) == 0) {
        out.error = "cannot add the region " + Quoted(kRegionName) + " to the registry";
        return false;
    }

    std::vector<WantedDevice> wanted = WantedDevices(options);
    // The map points into `wanted`, so that vector must not grow or be reordered from here on.
    std::map<std::string, const WantedDevice*> wantedByName;
    std::set<std::uint16_t> wantedPorts;
    for (const WantedDevice& device : wanted) {
        wantedByName[device.name] = &device;
        wantedPorts.insert(device.port);
    }

    // Ours: the simulated devices of "Demo". Another device on an address we need would
    // leave two devices on one address, so that is refused before anything changes.
    std::map<std::string, DeviceRecord> ours;
    for (const DeviceTreeEntry& entry : tree) {
        DeviceRecord record{};
        if (entry.nodeType != TREE_NODE_DEVICE || !manager.GetDeviceRecord(entry.id, record)) {
            continue;
        }
        // Both the region and the name must fit. A "devsim recorder 9" in another region is the
        // user's, and matters only if it sits on a port this run needs.
        if (entry.parentId == regionId && IsSimulatedName(record.name)) {
            ours[record.name] = record;
        } else if (std::strcmp(record.host, kHost) == 0 && wantedPorts.count(record.port) != 0) {
            out.error = std::string(kHost) + ":" + std::to_string(record.port) +
                        " is taken by the device " + Quoted(record.name) +
                        "; remove it or choose another port";
            return false;
        }
    }

    // Ours that are not wanted any more, or whose channel count changed, go first. One made
    // again with its new channels counts as updated, not as removed and added.
    std::set<std::string> remade;
    for (auto it = ours.begin(); it != ours.end();) {
        auto found = wantedByName.find(it->first);
        // ModifyDevice takes neither a channel count nor a type, so a device that differs in one
        // of these has to be deleted and added again.
        bool keep = found != wantedByName.end() &&
                    it->second.channelCount == found->second->channels &&
                    it->second.deviceType == found->second->deviceType;
        if (keep) {
            ++it;
            continue;
        }
        if (!manager.DeleteDevice(it->second.id)) {
            out.error = "cannot remove " + Quoted(it->first) + " from the registry";
            return false;
        }
        // Going from 3 recorders with 3 channels to 1 with 4 deletes all three: recorders 2 and 3
        // count as removed, recorder 1 is noted as remade and counted when it is added.
        if (found == wantedByName.end()) {
            ++out.removed;
        } else {
            remade.insert(it->first);
        }
        it = ours.erase(it);
    }

    // Kept devices take their new address and login. A host change is checked against
    // every device, so one may wait until another of ours has moved away.
    std::vector<std::pair<DeviceRecord, const WantedDevice*>> changes;
    for (const auto& [name, record] : ours) {
        // Cannot throw: the loop above erased from `ours` each name that is not wanted. A device
        // that already matches is not queued, so an identical run edits nothing.
        const WantedDevice* target = wantedByName.at(name);
        if (std::strcmp(record.host, kHost) != 0 || record.port != target->port ||
            options.user != record.user || options.password != record.password) {
            changes.emplace_back(record, target);
        }
    }
    // Goes over the waiting devices until none is left. Moving 7100 and 7101 up by one, recorder 1
    // is refused 7101 while recorder 2 holds it; recorder 2 then moves to 7102, and the second
    // pass moves recorder 1.
    while (!changes.empty()) {
        std::size_t before = changes.size();
        for (auto it = changes.begin(); it != changes.end();) {
            if (manager.ModifyDevice(it->first.id, it->first.name, kHost, it->second->port,
                                     options.user.c_str(), options.password.c_str())) {
                ++out.updated;
                it = changes.erase(it);
            } else {
                ++it;
            }
        }
        // A pass that changed nothing would repeat forever, so it ends the run with the first
        // device still waiting.
        if (changes.size() == before) {
            out.error = "cannot give " + Quoted(changes.front().first.name) + " its address " +
                        kHost + ":" + std::to_string(changes.front().second->port);
            return false;
        }
    }

    // Comes after the moves because a new device may need a port just given up. From 7100-7101 to
    // three recorders at 7099, recorder 2 moves to 7100 and leaves 7101 for the new recorder 3.
    for (const WantedDevice& device : wanted) {
        // By now `ours` holds just the kept devices, so the remade ones are added here along with
        // the new ones.
        if (ours.count(device.name) != 0) {
            continue;
        }
        std::int32_t id = manager.AddDevice(regionId, device.name.c_str(), kHost, device.port,
                                            options.user.c_str(), options.password.c_str(),
                                            device.channels, device.deviceType);
        if (id == 0 || !NameChannels(manager, id, device.channels)) {
            out.error = "cannot add " + Quoted(device.name) + " at " + kHost + ":" +
                        std::to_string(device.port) + " to the registry";
            return false;
        }
        ++(remade.count(device.name) != 0 ? out.updated : out.added);
    }
    return true;
}
