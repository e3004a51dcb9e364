// The IP-camera pages' write requests: each writes its blocks to the session camera and
// shows the result.

#include <cstring>
#include <memory>
#include <vector>

#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "corvane/IpcConfig.h"
#include "rcframe/RemoteConfigMessages.h"
#include "remotecfg/RemoteConfigTitle.h"

using namespace corvane;

namespace {

// The byte count is how much is read from the address in lParam, so the sender's block must be at
// least that long.
struct CameraWrite {
    UINT message;
    std::uint32_t configId;
    std::uint32_t bytes;
};

// The requests of one block each.
constexpr CameraWrite kSingleWrites[] = {
    {WM_IPC_SET_USER_AUTH, IPC_CFG_SET_USER_AUTH, 96},
    {WM_IPC_SET_ENCODE, IPC_CFG_SET_ENCODE, 264},
    {WM_IPC_SET_NETWORK, IPC_CFG_SET_NETWORK, 1412},
    {WM_IPC_SET_PTZ, IPC_CFG_SET_PTZ, 84},
    {WM_IPC_SET_OSD, IPC_CFG_SET_OSD, 908},
    {WM_IPC_SET_PPPOE, IPC_CFG_SET_PPPOE, 220},
    {WM_IPC_SET_DDNS, IPC_CFG_SET_DDNS, 728},
    {WM_IPC_SET_SMTP, IPC_CFG_SET_SMTP, 1520},
    {WM_IPC_SET_FTP, IPC_CFG_SET_FTP, 172},
    {WM_IPC_SET_UPNP, IPC_CFG_SET_UPNP, 72},
    {WM_IPC_SET_DAY_NIGHT, IPC_CFG_SET_DAY_NIGHT, 20},
    {WM_IPC_SET_SENSOR_ALARM, IPC_CFG_SET_SENSOR_ALARM, 256},
    {WM_IPC_SET_MOTION_ALARM, IPC_CFG_SET_MOTION_ALARM, 1784},
    {WM_IPC_SET_VIDEO_LOSS, IPC_CFG_SET_VIDEO_LOSS, 192},
    {WM_IPC_SET_ALARM_OUTPUT, IPC_CFG_SET_ALARM_OUTPUT, 148},
    {WM_IPC_SET_RELAY_STATE, IPC_CFG_SET_RELAY_STATE, 12},
};

// Null means that the message is not a single-block write; OnCameraRequest then tries the storage
// and system requests.
const CameraWrite* FindSingleWrite(UINT message) {
    for (const CameraWrite& write : kSingleWrites) {
        if (write.message == message) {
            return &write;
        }
    }
    return nullptr;
}

// Days from 1970-01-01 to a day of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // The year is counted from March, which puts the leap day last. January 1970 becomes month 10
    // of 1969.
    year -= month <= 2 ? 1 : 0;
    // Rounds down for negative years too: year -1 falls in era -1 as year 399, where plain
    // division would give era 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // Gives the days before a month counted from March: 0 for March, 31 for April, 306 for
    // January. The unsigned sum with -3 wraps back to the right month.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days. For 1970-01-01 this is 4 * 146097 + 135080 - 719468 =
    // 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// The month must be 1 to 12 because it indexes the table; the caller tests the month earlier in
// the same condition.
unsigned DaysInMonth(unsigned year, unsigned month) {
    constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

// Reads 16 bytes laid out as a Windows SYSTEMTIME. On false, the value behind seconds is left
// untouched.
bool SystemTimeToCameraSeconds(const std::uint8_t* systemTime, std::int64_t* seconds) {
    if (systemTime == nullptr || seconds == nullptr) {
        return false;
    }
    // Joins two bytes, low one first, so the source needs no alignment. Word 2, the day of the
    // week, is not read.
    auto field = [&](int index) {
        return static_cast<unsigned>(systemTime[2 * index] | (systemTime[2 * index + 1] << 8));
    };
    const unsigned year = field(0), month = field(1), day = field(3);
    const unsigned hour = field(4), minute = field(5), second = field(6), millis = field(7);
    // The range a system time can be converted in.
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 59 || millis > 999) {
        return false;
    }
    // Done in 64 bits, as milliseconds outgrow 32. For 1970-01-01 08:00:00.500 this is 28800500;
    // taking off eight hours leaves 500, which is second 0.
    const std::int64_t millisSinceEpoch =
        ((DaysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60000 +
        static_cast<std::int64_t>(second) * 1000 + millis;
    // Taken as UTC+8; the division truncates toward zero, as the camera expects.
    *seconds = (millisSinceEpoch - 8 * 3600 * 1000LL) / 1000;
    return true;
}

// Must name the same messages as the branches of OnCameraRequest.
bool CRemoteConfigTitle::IsCameraRequest(UINT message) {
    return FindSingleWrite(message) != nullptr || message == WM_IPC_SET_STORAGE ||
           message == WM_IPC_SET_SYSTEM;
}

LRESULT CRemoteConfigTitle::OnCameraRequest(UINT message, WPARAM wParam, LPARAM lParam) {
    CDeviceManager* manager = &Manager();
    const std::int32_t camera = sessionDeviceId_;
    auto* data = reinterpret_cast<std::uint8_t*>(lParam);
    // Only a result above 0 is a write done: -2 means the camera is not logged in. Each write
    // runs on a thread of its own with the window usable; once the operator gave one up, the
    // request's other writes are not tried.
    bool givenUp = false;
    auto write = [&](std::uint32_t id, const void* bytes, std::uint32_t length) {
        // A null block is refused before the camera is called, except with length 0, which is how
        // commands without data are sent.
        if (givenUp || (length != 0 && bytes == nullptr)) {
            return false;
        }
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        // The call shares ownership of this copy, so the bytes outlive the sender's buffer if the
        // operator gives the call up.
        auto copy = std::make_shared<std::vector<std::uint8_t>>(first, first + length);
        int result = 0;
        if (!AwaitDeviceCall<int>(
                [manager, camera, id, copy] {
                    return manager->SetIpcConfig(camera, id, copy->empty() ? nullptr : copy->data(),
                                                 static_cast<std::uint32_t>(copy->size()));
                },
                &result)) {
            givenUp = true;
            return false;
        }
        return result > 0;
    };
    bool done = false;
    if (const CameraWrite* single = FindSingleWrite(message); single != nullptr) {
        done = write(single->configId, data, single->bytes);
        if (done && message == WM_IPC_SET_OSD) {
            frameOsd_->SetParamBlock(data, single->bytes);  // the frame's object keeps it
        }
    } else if (message == WM_IPC_SET_STORAGE) {
        switch (wParam) {
            case 0: {
                // Parameter, policy and stream blocks end to end; all three are written.
                bool param = write(IPC_CFG_SET_STORAGE_PARAM, data, 20);
                // A null block has to stay null: null plus 20 would get past the test in write.
                bool policy = write(IPC_CFG_SET_STORAGE_POLICY, data ? data + 20 : nullptr, 12);
                bool stream = write(IPC_CFG_SET_STORAGE_STREAM, data ? data + 32 : nullptr, 24);
                // Each result is stored before they are combined, so a refused block does not stop
                // the next one. A failure shown here can therefore follow a partial save.
                done = param && policy && stream;
                break;
            }
            case 1:
            case 2:
                done = write(wParam == 1 ? IPC_CFG_START_RECORD : IPC_CFG_STOP_RECORD, nullptr, 0);
                // A successful start or stop sets the first four bytes of the sender's block to 1;
                // the block may be null.
                if (done && data != nullptr) {
                    const std::uint32_t one = 1;
                    std::memcpy(data, &one, sizeof one);
                }
                break;
            case 3:
                done = write(IPC_CFG_UNMOUNT_DISK, nullptr, 0);
                break;
            case 4:
                done = write(IPC_CFG_FORMAT_DISK, data, 20);
                break;
            default:
                break;
        }
    } else if (message == WM_IPC_SET_SYSTEM) {
        switch (static_cast<std::uint32_t>(wParam)) {
            case IPC_CFG_SET_TIME_ZONE: {
                // The time zone takes the first 68 bytes and the NTP block the next 84, so the
                // sender's block must hold 152.
                bool zone = write(IPC_CFG_SET_TIME_ZONE, data, 68);
                bool ntp = write(IPC_CFG_SET_NTP, data ? data + 68 : nullptr, 84);
                done = zone && ntp;
                break;
            }
            case IPC_CFG_SET_CLOCK: {
                std::int64_t seconds = 0;
                // A time out of range writes nothing, and done stays false, so the failure prompt
                // appears.
                if (SystemTimeToCameraSeconds(data, &seconds)) {
                    std::uint8_t clock[8];
                    // Stores the seconds low byte first. The unsigned cast keeps the shift defined
                    // for times before 1970: -28800 becomes 80 8F and six bytes FF.
                    for (int i = 0; i < 8; ++i) {
                        clock[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(seconds) >>
                                                             (8 * i));
                    }
                    done = write(IPC_CFG_SET_CLOCK, clock, sizeof clock);
                }
                break;
            }
            case IPC_CFG_RESTART:
            case IPC_CFG_FACTORY_RESET:
                done = write(static_cast<std::uint32_t>(wParam), nullptr, 0);
                break;
            default:
                break;
        }
    }
    // Reached by every request, so an unknown wParam shows the failure text as well.
    ShowPromptMsg(done ? 548 : 183);
    return 0;
}
