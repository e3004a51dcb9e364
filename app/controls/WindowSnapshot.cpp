/*
 * Takes one window's picture from the decode library to a file on disk, then to an Explorer window
 * and an operation log row. SnapWindow runs the steps in order and leaves at the first one that
 * fails, so a log row means a complete file exists. SnapshotPath builds a name not yet taken, with
 * SafeFileNamePart keeping the device name inside the folder, and WritePicture leaves either a
 * whole file or none. The reason for a failed write travels from WritePicture to SnapWindow
 * through errno.
 */
#include "controls/WindowSnapshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "core/OperationLog.h"
#include "decode/Decode.h"
#include "winui/Shell.h"
#include "winui/WinUser.h"

namespace {

// The largest picture the decode library hands out: 1920 x 1080 at 4 bytes a pixel.
constexpr unsigned long kCaptureBytes = 8294400;

// The picture as a new file; errno tells why when it could not be written whole (a partial
// file is removed).
bool WritePicture(const std::string& file, const unsigned char* bytes, std::size_t size) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    bool written = std::fwrite(bytes, 1, size, out) == size;
    // errno is saved here because the fclose below may change it.
    int error = written ? 0 : errno;
    // Buffered bytes may reach the disk only in fclose, so a full disk can first show here. After
    // a failed fwrite the earlier error is kept.
    if (std::fclose(out) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written) {
        return true;
    }
    std::remove(file.c_str());
    // std::remove may have set errno itself, so the saved reason is put back last for the caller.
    errno = error;
    return false;
}

}  // namespace

std::string SafeFileNamePart(const std::string& name) {
    std::string safe;
    for (char c : name) {
        // Where char is signed, bytes of 0x80 and above would be negative and count as control
        // characters. The cast lets the bytes of UTF-8 names pass unchanged.
        const auto byte = static_cast<unsigned char>(c);
        const bool refused = byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':' ||
                             c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
        safe.push_back(refused ? '_' : c);
    }
    // Each round turns two dots into underscores, so the search must end. "a...b" becomes "a__.b".
    for (std::size_t dots = safe.find(".."); dots != std::string::npos; dots = safe.find("..")) {
        safe.replace(dots, 2, "__");
    }
    return safe;
}

std::string SnapshotPath(std::string folder, const std::string& deviceName, int channel,
                         const struct tm& localTime) {
    if (folder.empty() || folder.back() != '/') {
        folder.push_back('/');
    }
    char stamp[64];
    std::strftime(stamp, sizeof(stamp), "%Y_%m_%d_%H_%M_%S", &localTime);
    char stem[512];
    // Channels count from 0 in the code and from 1 in the name, so channel 0 gives "_01_".
    // snprintf cuts the stem at 511 characters, and the extension is added afterwards so that it
    // is never cut off.
    std::snprintf(stem, sizeof(stem), "%s%s_%02d_%s", folder.c_str(),
                  SafeFileNamePart(deviceName).c_str(), channel + 1, stamp);
    std::string path = std::string(stem) + ".bmp";
    std::error_code ignored;
    // The overload with an error code does not throw. It returns false on an error, which ends the
    // loop with the current name. The stamp is only exact to the second, so a second picture
    // within it gets "_2".
    for (int n = 2; std::filesystem::exists(path, ignored); ++n) {
        path = std::string(stem) + "_" + std::to_string(n) + ".bmp";
    }
    return path;
}

bool SnapWindow(const _display_port& port, const std::function<bool(std::string*)>& snapshotFolder,
                std::int32_t logMinorType, int actionTextId, std::string* path) {
    CDeviceManager& devices = GetDeviceManager();
    const auto deviceId = static_cast<std::int32_t>(port.deviceId);
    if (devices.GetDeviceStatus(deviceId) == 0) {
        return false;
    }
    std::string folder;
    if (!snapshotFolder(&folder)) {
        return false;
    }
    DeviceRecord device{};
    devices.GetDeviceRecord(deviceId, device);
    // The name may fill its array without a terminating zero, so the length is bounded by the
    // array size.
    const std::string deviceName(device.name, strnlen(device.name, sizeof(device.name)));
    std::vector<unsigned char> picture(kCaptureBytes);
    unsigned long size = 0;
    // The size reported here later tells WritePicture how many bytes to read, so a value beyond
    // the buffer is refused along with zero.
    if (DECODE_CapturePictureJPEG(size, deviceId, port.channel, picture.data(), kCaptureBytes) ==
            0 ||
        size == 0 || size > kCaptureBytes) {
        return false;
    }
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    const std::string file = SnapshotPath(folder, deviceName, port.channel, local);
    if (!WritePicture(file, picture.data(), size)) {
        // The operator learns that no picture was kept, and where it could not go.
        const int error = errno;
        // errno was copied before these text lookups, since they may change it.
        CLangTable& texts = GetLangTable();
        const std::string text = texts.GetLangText(183) + "\n" + texts.GetLangText(751) + ": " +
                                 file + "\n" + std::strerror(error);
        ShowWarningText(text.c_str());
        return false;
    }
    const std::string parameters = "/select, " + file;
    ::ShellExecute(nullptr, "open", "Explorer.exe", parameters.c_str(), "", SW_SHOWNORMAL);
    std::vector<ChannelRecord> channels(256);
    const int count = devices.GetDeviceChannels(deviceId, channels.data(), 256);
    std::string channelName;
    // A channel beyond the list the device returned leaves the name empty, and the row then shows
    // "[]" for it.
    if (port.channel < count) {
        const ChannelRecord& channel = channels[port.channel];
        channelName.assign(channel.name, strnlen(channel.name, sizeof(channel.name)));
    }
    CLangTable& texts = GetLangTable();
    char row[512];
    std::snprintf(row, sizeof(row), "%s[%s] %s[%s]: %s", texts.GetLangText(905).c_str(),
                  deviceName.c_str(), texts.GetLangText(582).c_str(), channelName.c_str(),
                  texts.GetLangText(actionTextId).c_str());
    WriteOperationLog({LOG_MAJOR_OPERATION, logMinorType, row});
    if (path != nullptr) {
        *path = file;
    }
    return true;
}
