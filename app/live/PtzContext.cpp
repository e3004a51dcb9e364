/*
 * Carries PTZ requests from the pages to a device and turns the outcome into message boxes. Single
 * commands go over the message bus as a request and an answer, while configuration blocks are read
 * and written by calls to the device manager inside AwaitDeviceCall. Those calls capture the
 * manager pointer, the device id and the bytes by value, so that they do not depend on the
 * caller's variables once a wait is given up. A recorder write needs an entered session first; a
 * camera write goes straight to the device.
 */
#include "live/PtzContext.h"

#include <array>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "camproto/CameraProtocol.h"
#include "controls/MessageBoxDlg.h"
#include "controls/WarringDlg.h"
#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "core/LangTable.h"
#include "core/MessageBus.h"
#include "core/SelectedWindow.h"
#include "mainwnd/services/MainWndServices.h"
#include "tessel/Layout.h"
#include "winui/GuiThread.h"

PtzContext PtzContext::Process() {
    PtzContext context;
    context.manager = &GetDeviceManager();
    context.bus = &GetMessageBus();
    // The main window's services are looked up at each call rather than kept, so every right is
    // refused while there are none.
    context.hasRight = [](std::int32_t right) {
        IMainWindowServices* services = GetMainWindowServices();
        return services != nullptr && services->HasUserRight(right);
    };
    context.writeLog = [](const OperationLogEntry& entry) { WriteOperationLog(entry); };
    return context;
}

// An empty writeLog is allowed: the entry is then dropped.
void PtzContext::Log(std::int32_t minorType, const std::string& text) const {
    if (writeLog) {
        writeLog(OperationLogEntry{LOG_MAJOR_OPERATION, minorType, text});
    }
}

// The result is -1 in three cases: there is no bus, the wait failed, or the answer is shorter than
// four bytes. ShowPtzReply shows nothing for it.
std::int32_t PtzContext::SendPtz(std::int32_t deviceId, std::int32_t channel, std::int32_t command,
                                 std::int32_t number, std::int32_t speed) const {
    if (bus == nullptr) {
        return -1;
    }
    PtzRequest request{deviceId, channel, command, number, speed};
    BusMessage answer;
    if (!bus->SendAndWait(MAILBOX_UI, MAILBOX_PTZ, 0, 0, BUS_PTZ_CONTROL, &request,
                          static_cast<std::int32_t>(sizeof(request)), answer)) {
        return -1;
    }
    std::int32_t reply = -1;
    if (answer.DataLength() >= static_cast<std::int32_t>(sizeof(reply))) {
        std::memcpy(&reply, answer.Data(), sizeof(reply));
    }
    // The reply has been copied out by now, as the answer's data must not be read after this.
    bus->FreeMessage(answer);
    return reply;
}

bool PtzRequestsRefused() {
    return winui::OperatorWaitOutstanding();
}

bool IsDomeModel(std::uint32_t modelCode) {
    return camproto::IsDomeModelCode(modelCode);
}

// The whole layout is copied first and the index is then checked against the 128 places, so `port`
// is untouched when false is returned. True does not mean that the window plays something: callers
// look at port.stream for that.
bool GetSelectedPort(_display_port& port) {
    const std::int32_t index = GetSelectedWindow().GetIndex();
    std::array<_display_port, 128> ports{};
    LAYOUT_GetLayoutInfo(ports.data(), static_cast<std::int32_t>(ports.size()));
    if (index < 0 || index >= static_cast<std::int32_t>(ports.size())) {
        return false;
    }
    port = ports[static_cast<std::size_t>(index)];
    return true;
}

// Any non-zero device type counts as a camera; without a manager the answer is 0.
int PtzDeviceKind(const PtzContext& context, std::int32_t deviceId) {
    return context.manager != nullptr && context.manager->GetDeviceType(deviceId) != 0 ? 1 : 0;
}

bool IsDomeCamera(const PtzContext& context, std::int32_t deviceId) {
    return AskDomeCamera(context, deviceId).value_or(false);
}

std::optional<bool> AskDomeCamera(const PtzContext& context, std::int32_t deviceId) {
    // A recorder is answered here without a wait, so an empty result can only come from the model
    // read below.
    if (PtzDeviceKind(context, deviceId) == 0) {
        return false;
    }
    CDeviceManager* manager = context.manager;
    bool dome = false;
    if (!AwaitDeviceCall<bool>(
            [manager, deviceId] {
                std::array<std::uint8_t, 76> model{};
                // A result below 1 is a failed read and gives false, which keeps it apart from the
                // empty result of an abandoned wait.
                if (manager->GetDvrConfig(deviceId, camproto::IPC_PARAM_DEVICE_MODEL, -1,
                                          model.data(), static_cast<std::uint32_t>(model.size()),
                                          0) < 1) {
                    return false;
                }
                return IsDomeModel(le::LoadU32(model.data() + camproto::kModelCodeOffset));
            },
            &dome)) {
        return std::nullopt;
    }
    return dome;
}

// Text(index) as a CString, the form the window calls and Format take.
CString PtzText(int index) {
    return CString(Text(index));
}

void ShowPtzPrompt(int textIndex, CWnd* disabled) {
    if (disabled != nullptr && disabled->m_hWnd != nullptr) {
        disabled->EnableWindow(FALSE);
    }
    CMessageBoxDlg box(PtzText(714), PtzText(textIndex), AfxGetMainWnd());
    box.DoModal();
    // The handle is tested again because the sheet may have been destroyed while the box ran its
    // own message loop.
    if (disabled != nullptr && disabled->m_hWnd != nullptr) {
        disabled->EnableWindow(TRUE);
    }
}

bool ShowPtzReply(std::int32_t reply, CWnd* disabled) {
    switch (reply) {
        case 0:
            return true;
        case 1:
            ShowPtzPrompt(761, disabled);
            break;
        case 2:
            ShowPtzPrompt(762, disabled);
            break;
        case 3:
            ShowPtzPrompt(739, disabled);
            break;
        // Other replies, -1 from SendPtz among them, give false without a message.
        default:
            break;
    }
    return false;
}

namespace {

// The warning of a refused configuration session; 0 when it was entered.
int SessionRefusalText(int entered) {
    // Only -1 to -4 are refusals: -3 gives text 736, for example, while 0 or a positive value
    // gives 0 and counts as an entered session.
    switch (entered) {
        case -1:
            return 739;
        case -2:
            return 740;
        case -3:
            return 736;
        case -4:
            return 762;
        default:
            return 0;
    }
}

}  // namespace

// Refused has already been shown to the operator here, so the caller adds no message of its own;
// Failed has not been shown.
PtzWrite WritePtzSessionBlock(const PtzContext& context, std::int32_t deviceId,
                              std::uint32_t command, const std::vector<std::uint8_t>& bytes) {
    CDeviceManager* manager = context.manager;
    // Two waits, so that nothing is written once the operator gave up the entry; a session
    // entered after that is left again, since nobody holds it.
    int entered = 0;
    if (!AwaitDeviceCall<int>([manager, deviceId] { return manager->EnterDvrConfig(deviceId); },
                              &entered,
                              [manager, deviceId](const int& late) {
                                  // Only a session that was really entered is left: a late 0 calls
                                  // ExitDvrConfig, a late -2 does not.
                                  if (SessionRefusalText(late) == 0) {
                                      manager->ExitDvrConfig(deviceId);
                                  }
                              })) {
        return PtzWrite::Failed;
    }
    if (const int refusal = SessionRefusalText(entered); refusal != 0) {
        ShowWarningMsg(refusal, FALSE);
        return PtzWrite::Refused;
    }
    int written = 0;
    // Write and exit share one call, so the session is left whether or not the write succeeded,
    // and also when the operator stops waiting in between. Splitting them could leave the session
    // held.
    const bool answered = AwaitDeviceCall<int>(
        [manager, deviceId, command, bytes] {
            const int done = manager->SetDvrConfig(deviceId, command, -1, bytes.data(),
                                                   static_cast<std::uint32_t>(bytes.size()));
            manager->ExitDvrConfig(deviceId);
            return done;
        },
        &written);
    // Success takes both an answer in time and a non-zero result.
    return answered && written != 0 ? PtzWrite::Written : PtzWrite::Failed;
}

bool SetPtzConfig(const PtzContext& context, std::int32_t deviceId, std::uint32_t command,
                  const std::vector<std::uint8_t>& bytes) {
    CDeviceManager* manager = context.manager;
    int written = 0;
    return AwaitDeviceCall<int>(
               [manager, deviceId, command, bytes] {
                   return manager->SetDvrConfig(deviceId, command, -1, bytes.data(),
                                                static_cast<std::uint32_t>(bytes.size()));
               },
               &written) &&
           written != 0;
}

void ShowPtzWarning(int textIndex) {
    CWarringDlg box(PtzText(714), PtzText(textIndex), FALSE);
    box.DoModal();
}
