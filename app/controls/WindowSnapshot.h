#pragma once

// The snapshot of one window of the video area, shared by the live toolbar and the playback
// bar: the picture the decode library last made of the window's channel is written as a
// bitmap file into the snapshot folder, a folder window is opened with the file selected, and
// a log row is written.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "tessel/DisplayPort.h"

// The device name as it can stand in a file name: separators, the characters no file system
// takes, control characters and ".." become '_'.
std::string SafeFileNamePart(const std::string& name);

// "<folder><device>_<channel + 1, two digits>_<%Y_%m_%d_%H_%M_%S>.bmp", the folder given a
// trailing separator; a name that is taken gets "_2", "_3", ... before ".bmp".
std::string SnapshotPath(std::string folder, const std::string& deviceName, int channel,
                         const struct tm& localTime);

// Snaps what `port` shows. Silently nothing (false) when the device is offline, the folder
// cannot be had (`snapshotFolder` has then said why) or the capture gives no picture; a file
// that cannot be written is told in a warning box with its path and the reason. The log row
// is "Device[..] Channel[..]: <UI string actionTextId>" with the minor type given. `path`
// receives the file written.
bool SnapWindow(const _display_port& port, const std::function<bool(std::string*)>& snapshotFolder,
                std::int32_t logMinorType, int actionTextId, std::string* path = nullptr);
