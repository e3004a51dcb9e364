/*
 * Runs a device search on the calling thread and turns raw replies into an ordered list.
 * BroadcastDeviceSearch copies the shared settings, sends the request and lets AcceptSearchReply
 * write each good reply straight into the next free slot of the caller's buffer. It keeps repeated
 * answers; SortAndDropRepeats is a separate step over the filled buffer. The settings are one
 * static object behind a mutex, first filled from the environment. A DeviceSearchStop shares its
 * own lock with the running search, so that another thread can end it.
 */
#include "devices/BroadcastDeviceSearch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/LittleEndian.h"
#include "net/Address.h"
#include "net/UdpSocket.h"

namespace {

// A function static is built on first use, so the lock is ready even for a caller that runs during
// static initialisation.
std::mutex& SettingsLock() {
    static std::mutex lock;
    return lock;
}
// The defaults, with TAMOK_DEVICE_SEARCH applied ("destination=127.0.0.1,port=18152,
// localPort=18153,waitMs=3000"; unknown or bad pairs are ignored): how ./run points the search
// at the simulated devices.
DeviceSearchSettings FromEnvironment() {
    DeviceSearchSettings settings;
    const char* text = std::getenv("TAMOK_DEVICE_SEARCH");
    if (text == nullptr) {
        return settings;
    }
    const std::string all = text;
    std::size_t at = 0;
    while (at < all.size()) {
        // Without a further comma find gives npos, which min turns into the end of the text; the
        // last pair then ends the loop.
        const std::size_t comma = std::min(all.find(',', at), all.size());
        const std::string pair = all.substr(at, comma - at);
        at = comma + 1;
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string name = pair.substr(0, equals);
        const std::string value = pair.substr(equals + 1);
        char* end = nullptr;
        const long number = std::strtol(value.c_str(), &end, 10);
        // The whole value must be a number: "3000" passes, while "3000ms" stops at the m and the
        // pair is ignored.
        const bool numeric = !value.empty() && end != nullptr && *end == '\0';
        if (name == "destination" && net::ParseIpv4(value)) {
            settings.destination = value;
        } else if (name == "port" && numeric && number > 0 && number <= 65535) {
            settings.destinationPort = static_cast<std::uint16_t>(number);
        } else if (name == "localPort" && numeric && number >= 0 && number <= 65535) {
            settings.localPort = static_cast<std::uint16_t>(number);
        } else if (name == "waitMs" && numeric && number > 0 && number <= 60000) {
            settings.replyWaitMs = static_cast<int>(number);
        }
    }
    return settings;
}

// Returns a reference to the shared object, so callers hold SettingsLock while they use it. The
// environment is read once, on the first call.
DeviceSearchSettings& Settings() {
    static DeviceSearchSettings settings = FromEnvironment();
    return settings;
}

// Larger than a UDP datagram over IPv4 can be, so a reply is not cut short, which would make its
// length disagree with its header.
constexpr std::size_t kReceiveBytes = 102416;

// The up to four numbers of a dotted address; a missing one counts as 0.
std::array<long, 4> AddressNumbers(const char* text, std::size_t width) {
    std::array<long, 4> numbers{};
    const std::string address(text, strnlen(text, width));
    std::size_t at = 0;
    for (int i = 0; i < 4 && at <= address.size(); ++i) {
        const std::size_t dot = address.find('.', at);
        const std::string part =
            address.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        numbers[static_cast<std::size_t>(i)] = std::strtol(part.c_str(), nullptr, 10);
        if (dot == std::string::npos) {
            break;
        }
        at = dot + 1;
    }
    return numbers;
}

// Two records count as the same when bytes 0 to 131 and 176 to 199 agree; differences elsewhere in
// the record do not matter.
bool SameRecord(const std::uint8_t* a, const std::uint8_t* b) {
    const struct {
        std::size_t offset;
        std::size_t width;
    } fields[] = {{0, 4},   {4, 4},    {8, 4},    {60, 16}, {12, 24},
                  {36, 24}, {108, 24}, {176, 24}, {76, 16}, {92, 16}};
    for (const auto& field : fields) {
        if (std::memcmp(a + field.offset, b + field.offset, field.width) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

DeviceSearchSettings GetDeviceSearchSettings() {
    std::lock_guard<std::mutex> hold(SettingsLock());
    return Settings();
}

void SetDeviceSearchSettings(const DeviceSearchSettings& settings) {
    std::lock_guard<std::mutex> hold(SettingsLock());
    Settings() = settings;
}

DeviceSearchStop::DeviceSearchStop() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

DeviceSearchStop::~DeviceSearchStop() {
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

void DeviceSearchStop::Stop() {
    // Set before the wake-up, so a search that wakes or starts later already sees it. It is not
    // reset: an object once stopped ends later searches too.
    stopped_.store(true);
    // The search withdraws its descriptor under this lock before it returns, so the shutdown
    // cannot hit a number that has been closed and given to something else.
    std::lock_guard<std::mutex> hold(lock_);
    if (socket_ >= 0) {
        ::shutdown(socket_, SHUT_RDWR);
    }
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof(one));
    }
}

int BroadcastDeviceSearch(std::uint8_t* records, int maximum, DeviceSearchStop* stop) {
    // A copy, so a change of the settings does not reach a search already running.
    const DeviceSearchSettings settings = GetDeviceSearchSettings();
    net::UdpSocket socket;
    if (!socket.Open() || !net::Bind(socket.Fd(), {net::kAnyAddress, settings.localPort})) {
        std::fprintf(stderr, "bind fail\n");
        return -1;
    }
    const int fd = socket.Fd();
    if (stop != nullptr) {
        std::lock_guard<std::mutex> hold(stop->lock_);
        stop->socket_ = fd;
    }
    net::SetBroadcast(fd, true);

    std::uint8_t request[camproto::kHeaderBytes] = {};
    camproto::CameraMsgHeader header{};
    header.command = camproto::CAM_CMD_SEARCH;
    camproto::EncodeHeader(header, request);
    const net::Endpoint target{net::ParseIpv4(settings.destination).value_or(net::kAnyAddress),
                               settings.destinationPort};
    // Datagrams can get lost, hence the repeats. A device may answer more than once, and each
    // answer takes a slot of `maximum`.
    for (int i = 0; i < camproto::kSearchRepeats; ++i) {
        net::SendTo(fd, request, sizeof(request), target);
    }

    std::vector<std::uint8_t> buffer(kReceiveBytes);
    int count = 0;
    while (count < maximum && (stop == nullptr || !stop->Stopped())) {
        // poll passes over a negative descriptor, so the second entry does nothing without a stop
        // object. The wait starts anew after each datagram: with 3000 ms, a reply after 2900 ms
        // allows another 3000.
        pollfd waits[2] = {{fd, POLLIN, 0}, {stop != nullptr ? stop->wakeFd_ : -1, POLLIN, 0}};
        if (::poll(waits, 2, settings.replyWaitMs) <= 0 || (waits[1].revents & POLLIN) != 0 ||
            (waits[0].revents & POLLIN) == 0) {
            break;
        }
        const ssize_t length = net::ReceiveFrom(fd, buffer.data(), buffer.size());
        if (length <= 0) {
            break;
        }
        // Not a whole reply: skipped, the collection goes on.
        if (!AcceptSearchReply(
                buffer.data(), static_cast<std::size_t>(length),
                records + static_cast<std::size_t>(count) * camproto::kDeviceSearchRecordBytes)) {
            continue;
        }
        // Advances after a good reply alone, so a rejected datagram leaves its slot for the next
        // one.
        ++count;
    }
    if (stop != nullptr) {
        std::lock_guard<std::mutex> hold(stop->lock_);
        stop->socket_ = -1;
    }
    return count;
}

bool AcceptSearchReply(const std::uint8_t* datagram, std::size_t length,
                       std::uint8_t record[camproto::kDeviceSearchRecordBytes]) {
    if (length < camproto::kHeaderBytes) {
        return false;
    }
    const camproto::CameraMsgHeader reply = camproto::DecodeHeader(datagram);
    // Widened to 64 bits so that adding the header size cannot wrap. A 276-byte payload needs a
    // datagram of 292 bytes; a longer payload is accepted too, and its first 276 bytes are kept.
    const std::uint64_t payload = reply.payloadLength;
    if (reply.command != camproto::CAM_CMD_SEARCH ||
        static_cast<std::uint64_t>(length) != camproto::kHeaderBytes + payload ||
        payload < camproto::kDeviceSearchRecordBytes) {
        return false;
    }
    std::memcpy(record, datagram + camproto::kHeaderBytes, camproto::kDeviceSearchRecordBytes);
    return true;
}

// Anything but a recorder counts as 1 channel, and a recorder whose model code is in no list as 4.
// Code 54 gives 8, 55 gives 16, 56 gives 24 and 57 gives 32.
int SearchChannelCount(std::uint32_t kind, std::uint32_t modelCode) {
    if (kind == camproto::SEARCH_KIND_CAMERA) {
        return 1;
    }
    if (kind != camproto::SEARCH_KIND_RECORDER) {
        return 1;
    }
    static const std::uint32_t kEight[] = {11, 21, 31,  41,  51,  54,  61,  71, 81,
                                           91, 93, 101, 103, 121, 131, 141, 151};
    static const std::uint32_t kSixteen[] = {12, 22, 32,  42,  52,  55,  62,  72,  82,
                                             92, 94, 102, 104, 112, 122, 132, 142, 152};
    if (std::find(std::begin(kEight), std::end(kEight), modelCode) != std::end(kEight)) {
        return 8;
    }
    if (std::find(std::begin(kSixteen), std::end(kSixteen), modelCode) != std::end(kSixteen)) {
        return 16;
    }
    if (modelCode == 53 || modelCode == 57) {
        return 32;
    }
    if (modelCode == 56) {
        return 24;
    }
    return 4;
}

std::vector<camproto::DeviceSearchRecord> SortAndDropRepeats(const std::uint8_t* records,
                                                             int count) {
    constexpr std::size_t kBytes = camproto::kDeviceSearchRecordBytes;
    // A negative count, such as the -1 of a failed search, is treated as no records.
    std::vector<std::array<std::uint8_t, kBytes>> raw(static_cast<std::size_t>(std::max(count, 0)));
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::memcpy(raw[i].data(), records + i * kBytes, kBytes);
    }
    auto address = [](const std::array<std::uint8_t, kBytes>& record) {
        return AddressNumbers(reinterpret_cast<const char*>(record.data() + 60), 16);
    };
    // A stable order: records of one address keep the order they came in.
    std::stable_sort(raw.begin(), raw.end(),
                     [&](const auto& a, const auto& b) { return address(a) < address(b); });
    std::vector<camproto::DeviceSearchRecord> kept;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        bool repeat = false;
        // Compares with all earlier records, not just the neighbour: different records of one
        // address may lie between two equal ones.
        for (std::size_t j = 0; j < i && !repeat; ++j) {
            repeat = SameRecord(raw[j].data(), raw[i].data());
        }
        if (!repeat) {
            kept.push_back(camproto::DecodeSearchRecord(raw[i].data()));
        }
    }
    return kept;
}
