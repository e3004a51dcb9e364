/*
 * Shows the patrol lines of the selected window's channel and carries out the run, stop, add,
 * modify and delete commands on them. RefreshCruises reads the lines from the device and hands
 * every change of the list and of the two blocks to Apply, since both belong to the UI thread. A
 * device of non-zero kind is treated as a camera with eight fixed rows and cameraBlock_; any other
 * is a recorder whose rows are built from block_. The button handlers first call CommandAllowed,
 * which also fills in the port they address. The number shown in a row is read back later to find
 * the line's slot, so its text is part of the data.
 */
#include "live/CruisePage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "camproto/CameraProtocol.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "corvane/DvrConfig.h"
#include "live/LiveColours.h"
#include "live/PtzLists.h"
#include "live/SetCuriseDlg.h"
#include "mainwnd/services/MainWndServices.h"
#include "mainwnd/services/UserRights.h"
#include "winui/GuiThread.h"
#include "winui/MessageBox.h"

namespace {

// Turns a zero-based index into the one-based number shown, padded to two places: 0 gives " 1" and
// 9 gives "10". The atoi calls that read it back skip the padding.
std::string LineNumber(std::uint32_t index) {
    char text[16];
    std::snprintf(text, sizeof(text), "%2u", index + 1);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCruisePage, CPtzListPage)
ON_BN_CLICKED(CCruisePage::kRunButton, &CCruisePage::OnRun)
ON_BN_CLICKED(CCruisePage::kStopButton, &CCruisePage::OnStop)
ON_BN_CLICKED(CCruisePage::kAddButton, &CCruisePage::OnAdd)
ON_BN_CLICKED(CCruisePage::kModifyButton, &CCruisePage::OnModify)
ON_BN_CLICKED(CCruisePage::kDeleteButton, &CCruisePage::OnDelete)
END_MESSAGE_MAP()

CCruisePage::CCruisePage(const PtzContext& context, CWnd* parent)
    : CPtzListPage(IDD, context, parent) {}

BOOL CCruisePage::OnInitDialog() {
    CDialog::OnInitDialog();
    list_.SubclassDlgItem(kList, this);
    SetUpPtzList(list_, 344);
    // The order matters: RefreshCruises hides and shows the add button as buttons_[2], the third
    // entry here.
    const PtzButtonLook buttons[] = {{kRunButton, 443, 442, RGB(0xCC, 0xCC, 0xCC), 861},
                                     {kStopButton, 449, 448, 0, 311},
                                     {kAddButton, 201, 200, 0, 649},
                                     {kModifyButton, 203, 202, 0, 862},
                                     {kDeleteButton, 205, 204, 0, 406}};
    SetUpButtons(buttons_, buttons, 5);
    return TRUE;
}

void CCruisePage::FillList() {
    list_.DeleteAllItems();
    for (std::size_t slot : ListedCruiseSlots(block_)) {
        // The number comes from the line's stored index and not from the row, so gaps between used
        // lines stay visible.
        AddPtzListRow(list_, LineNumber(block_.lines[slot].index), block_.lines[slot].name);
    }
}

void CCruisePage::RefreshCruises() {
    _display_port port{};
    if (!TakeSelectedChannel(port, [&] {
            block_ = PtzCruiseBlock{};
            list_.DeleteAllItems();
        })) {
        return;
    }
    const auto device = static_cast<std::int32_t>(port.deviceId);
    // The old channel's lines go before the device is asked, so a failed read leaves an empty list
    // instead of lines of another channel.
    Apply([&] {
        block_ = PtzCruiseBlock{};
        list_.DeleteAllItems();
    });
    if (PtzDeviceKind(context_, device) != 0) {
        // A camera has a fixed set of lines, so there is nothing to add.
        Apply([&] { buttons_[2].ShowWindow(SW_HIDE); });
        std::vector<std::uint8_t> bytes(kIpcCruiseBlockBytes, 0);
        IpcCruiseBlock camera{};
        const bool read = context_.manager->GetDvrConfig(
                              device, camproto::IPC_PARAM_CRUISE, port.channel, bytes.data(),
                              static_cast<std::uint32_t>(bytes.size()), 0) >= 1 &&
                          ParseIpcCruiseBlock(bytes.data(), bytes.size(), camera);
        if (!read) {
            return;
        }
        Apply([&] {
            cameraBlock_ = camera;
            // The rows are made here without looking at the camera's block, so all eight appear
            // even if the camera holds no patrol in them.
            for (int k = 1; k <= 8; ++k) {
                char number[16];
                char name[24];
                std::snprintf(number, sizeof(number), "%2d", k);
                std::snprintf(name, sizeof(name), "Patrol %2d", k);
                AddPtzListRow(list_, number, name);
            }
            SelectPtzListRow(list_, 0);
        });
        return;
    }
    std::vector<std::uint8_t> bytes(kCruiseBlockBytes, 0);
    const int read =
        context_.manager->GetDvrConfig(device, corvane::DVR_CFG_PTZ_CRUISES, port.channel,
                                       bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0);
    PtzCruiseBlock block;
    // The reply doubles as the number of bytes to parse. Testing it for less than 1 first keeps a
    // negative reply from becoming a huge size in the cast.
    if (read < 1 || !ParseCruiseBlock(bytes.data(), static_cast<std::size_t>(read), block)) {
        return;
    }
    // The block is parsed into a local first, so block_ changes only after a complete read and
    // only inside Apply.
    Apply([&] {
        block_ = block;
        FillList();
        buttons_[2].ShowWindow(SW_SHOW);
        SelectPtzListRow(list_, 0);
    });
}

bool CCruisePage::CommandAllowed(_display_port& port) {
    if (PtzRequestsRefused()) {
        return false;
    }
    // An unset hasRight counts as a missing right, and testing it first keeps it from being called
    // while empty.
    if (!context_.hasRight || !context_.hasRight(USER_RIGHT_PTZ)) {
        AfxMessageBox(PtzText(965), MB_OK);
        return false;
    }
    if (!GetSelectedPort(port) || port.stream == 0) {
        ShowPtzPrompt(775, GetParent());
        return false;
    }
    return true;
}

// Shared by OnRun and OnStop: the code picks the command and logText its entry in the operation
// log. The zero-based row of the selection goes out as the command's parameter.
void CCruisePage::RunOrStop(std::int32_t code, int logText) {
    _display_port port{};
    if (!CommandAllowed(port)) {
        return;
    }
    const int row = SelectedPtzListRow(list_);
    if (row < 0) {
        return;  // no line chosen
    }
    // Only the run command asks for a refresh. It is posted, so the sheet handles it from the
    // message queue and not inside this handler.
    if (code == 22) {
        if (CWnd* sheet = GetParent()) {
            sheet->PostMessage(WM_SHEET_REFRESH_PTZ_PAGE, 0, 0);
        }
    }
    const std::int32_t reply =
        context_.SendPtz(static_cast<std::int32_t>(port.deviceId), port.channel, code, row, 0);
    ShowPtzReply(reply, GetParent());
    context_.Log(LOG_OP_PTZ, PtzText(logText).Str());
}

void CCruisePage::OnRun() {
    RunOrStop(22, 915);
}

void CCruisePage::OnStop() {
    RunOrStop(23, 916);
}

// Copies the visible rows back into block_ before the editor gets it. A row numbered 3 fills slot
// 2 with index 2; text that is no number reads as 0 and is skipped, as is a number beyond the
// slots. Slots without a row are left alone.
void CCruisePage::MarkListedLines() {
    for (int row = 0; row < list_.GetItemCount(); ++row) {
        const int n = std::atoi(list_.GetItemText(row, 1));
        if (n < 1 || n > static_cast<int>(kCruiseLineSlots)) {
            continue;
        }
        PtzCruiseLine& line = block_.lines[static_cast<std::size_t>(n - 1)];
        line.inUse = 1;
        line.index = static_cast<std::uint32_t>(n - 1);
        line.name = CutPtzName(list_.GetItemText(row, 2).Str());
    }
}

void CCruisePage::OnAdd() {
    _display_port port{};
    if (!CommandAllowed(port)) {
        return;
    }
    editorMode_ = 1;
    if (list_.GetItemCount() >= 8) {
        CWarringDlg box(PtzText(719), PtzText(958), FALSE);
        box.DoModal();
        return;
    }
    MarkListedLines();
    CSetCuriseDlg editor(context_, AfxGetMainWnd());
    editor.SetTarget(SelectedPtzListRow(list_), static_cast<std::int32_t>(port.deviceId),
                     port.channel);
    // The editor receives the address of block_, so the refill below shows whatever it left there.
    editor.SetCruiseBlock(&block_, 1);
    editor.DoModal();
    FillList();
}

void CCruisePage::OnModify() {
    _display_port port{};
    if (!CommandAllowed(port)) {
        return;
    }
    editorMode_ = 2;
    if (list_.GetItemCount() == 0) {
        return;
    }
    const auto device = static_cast<std::int32_t>(port.deviceId);
    CSetCuriseDlg editor(context_, AfxGetMainWnd());
    editor.SetTarget(SelectedPtzListRow(list_), device, port.channel);
    if (PtzDeviceKind(context_, device) != 0) {
        // The camera's rows carry fixed names, so the list needs no refill after this editor
        // closes.
        editor.SetIpcCruiseBlock(&cameraBlock_);
        editor.DoModal();
        return;
    }
    MarkListedLines();
    editor.SetCruiseBlock(&block_, 2);
    editor.DoModal();
    FillList();
}

void CCruisePage::OnDelete() {
    _display_port port{};
    if (!CommandAllowed(port)) {
        return;
    }
    const int row = SelectedPtzListRow(list_);
    if (row < 0) {
        return;
    }
    const int lineIndex = std::atoi(list_.GetItemText(row, 1)) - 1;
    const auto device = static_cast<std::int32_t>(port.deviceId);
    if (PtzDeviceKind(context_, device) != 0) {
        const std::int32_t clear = lineIndex;
        std::vector<std::uint8_t> bytes(sizeof(clear));
        // The camera is sent just the zero-based line index, as its four bytes in memory order.
        std::memcpy(bytes.data(), &clear, sizeof(clear));
        if (SetPtzConfig(context_, device, camproto::IPC_PARAM_CRUISE_CLEAR, bytes)) {
            if (lineIndex >= 0 && lineIndex < static_cast<int>(kIpcCruiseLines)) {
                // The local copy is emptied once the camera has accepted the change; the row
                // itself stays, as the eight lines are fixed.
                cameraBlock_[static_cast<std::size_t>(lineIndex)] = IpcCruiseLine{};
            }
            char text[128];
            std::snprintf(text, sizeof(text), PtzText(10).GetString(), lineIndex + 1);
            CWarringDlg box(PtzText(714), text, FALSE);
            box.DoModal();
        } else {
            ShowPtzWarning(549);
        }
        return;
    }
    if (lineIndex < 0 || lineIndex >= static_cast<int>(kCruiseLineSlots)) {
        return;
    }
    // The page's block and list change only once the recorder holds the change.
    PtzCruiseBlock changed = block_;
    // The slot is reset in place and later lines are not moved up, so they keep their numbers.
    changed.lines[static_cast<std::size_t>(lineIndex)] = PtzCruiseLine{};
    if (changed.lineCount > 0) {
        changed.lineCount -= 1;
    }
    changed.deviceReference = static_cast<std::uint32_t>(device);
    changed.channel = static_cast<std::uint32_t>(port.channel);
    const PtzWrite write = WritePtzSessionBlock(context_, device, corvane::DVR_CFG_PTZ_CRUISES,
                                                SerialiseCruiseBlock(changed));
    if (write == PtzWrite::Refused) {
        return;
    }
    if (write == PtzWrite::Failed) {
        ShowPtzWarning(549);
        return;
    }
    block_ = changed;
    list_.DeleteItem(row);
    SelectPtzListRow(list_, 0);
}
