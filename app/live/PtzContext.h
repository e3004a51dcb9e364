#pragma once

// What the PTZ sheet and its pages work with: the device manager, the message bus, the current
// user's rights and the operation log, the process's own by default (tests give their own), and
// the selected window's port as the layout library keeps it.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/OperationLog.h"
#include "tessel/DisplayPort.h"
#include "winui/Wnd.h"

class CDeviceManager;
class CMessageBus;

struct PtzContext {
    CDeviceManager* manager = nullptr;
    CMessageBus* bus = nullptr;
    // Whether the logged-in user holds a USER_RIGHT_* bit; shows nothing.
    std::function<bool(std::int32_t right)> hasRight;
    std::function<void(const OperationLogEntry& entry)> writeLog;

    // The process's device manager, bus, user rights (through the main window) and log.
    static PtzContext Process();
    void Log(std::int32_t minorType, const std::string& text) const;
    // One BUS_PTZ_CONTROL request through the PTZ worker, waited for on this thread: the
    // worker's answer, or -1 when none came.
    std::int32_t SendPtz(std::int32_t deviceId, std::int32_t channel, std::int32_t command,
                         std::int32_t number, std::int32_t speed) const;
};

// True while the window waits for a device: the sheet's requests are refused then, and the
// handler that would make one changes nothing.
bool PtzRequestsRefused();

// The model codes of PTZ domes among IP cameras.
bool IsDomeModel(std::uint32_t modelCode);

// The selected window's port; false when no window is selected. Any thread.
bool GetSelectedPort(_display_port& port);

// 0 recorder (also a device that is not logged in), 1 IP camera.
int PtzDeviceKind(const PtzContext& context, std::int32_t deviceId);
// A camera whose model marks a dome; a failed read is no dome. On the GUI thread the model is
// read with the window in the operator's hands.
bool IsDomeCamera(const PtzContext& context, std::int32_t deviceId);
// The same; nothing when the operator gave up the wait or another wait was outstanding.
std::optional<bool> AskDomeCamera(const PtzContext& context, std::int32_t deviceId);

// The string table's text.
CString PtzText(int index);

// The "Prompt" question box with a text of the string table, the main window its parent, while
// `disabled` (the sheet) does not take input.
void ShowPtzPrompt(int textIndex, CWnd* disabled);
// The answer of a PTZ command shown as its message: 1, 2 and 3 have one; true for 0.
bool ShowPtzReply(std::int32_t reply, CWnd* disabled);

enum class PtzWrite { Refused, Failed, Written };
// Writes a recorder's PTZ block (all channels, -1) in its configuration session: enters the
// session, writes and leaves it, on threads of their own with the window in the operator's
// hands. A refused entry shows its warning. A wait given up is a failed write: an entry given
// up writes nothing (a session it opened late is left again), a write given up still leaves
// the session; late answers are dropped.
PtzWrite WritePtzSessionBlock(const PtzContext& context, std::int32_t deviceId,
                              std::uint32_t command, const std::vector<std::uint8_t>& bytes);
// Writes a camera's PTZ block (all channels, -1), no session needed, waited for the same way;
// true when the camera took it, false also when the wait was given up.
bool SetPtzConfig(const PtzContext& context, std::int32_t deviceId, std::uint32_t command,
                  const std::vector<std::uint8_t>& bytes);
// The "Prompt" warning box with a text of the string table.
void ShowPtzWarning(int textIndex);
