/*
 * Turns clicks on the live toolbar into work for other parts of the program. A split button
 * becomes a split code and a bus request to the live mailbox, and close all is handed on to the
 * main window. Record all and snapshot first check the user's right, then read the shown windows
 * from the layout and act on them. The table kButtons and the array buttons_ run in parallel, so
 * one index finds a button's id, bitmaps and control.
 */
#include "live/LiveDlg.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "controls/MessageBoxDlg.h"
#include "controls/SplitPages.h"
#include "controls/ToolbarBand.h"
#include "controls/WarringDlg.h"
#include "controls/WindowSnapshot.h"
#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "core/MessageBus.h"
#include "core/OperationLog.h"
#include "core/SelectedWindow.h"
#include "mainwnd/services/MainWndServices.h"
#include "mainwnd/services/UserRights.h"
#include "tessel/Layout.h"

namespace {

struct ButtonRow {
    UINT id;
    UINT hotBitmap;
    UINT normalBitmap;
    std::uint32_t splitCode;  // 0: not a split button
};

// A row's place is also its index into buttons_, so the table must stay at the 16 entries of that
// array. Lookups go by id, which leaves the order of the rows free. ButtonOf's callers use its
// result without a null test, so the rows of the ids they pass must stay.
constexpr ButtonRow kButtons[16] = {
    {1054, 241, 240, 0x10000},   {1055, 243, 242, 0x20000},   {1062, 497, 496, 0x80000},
    {1063, 499, 498, 0x100000},  {1057, 247, 246, 0x80001},   {1064, 501, 500, 0x100001},
    {1058, 249, 248, 0x100002},  {1607, 540, 539, 0x400004},  {1608, 542, 541, 0x800003},
    {1609, 544, 543, 0x1000000}, {1611, 546, 545, 0x2000000}, {1060, 253, 252, 0},
    {1061, 257, 256, 0},         {1052, 276, 275, 0},         {1053, 239, 238, 0},
    {1059, 251, 250, 0},
};

constexpr int kBandHeight = 36;
constexpr UINT kBandBitmap = 641;
constexpr std::uint32_t kRecordMegabytes = 500;

CButtonST* ButtonOf(CButtonST (&buttons)[16], UINT id) {
    for (std::size_t i = 0; i < std::size(kButtons); ++i) {
        if (kButtons[i].id == id) {
            return &buttons[i];
        }
    }
    return nullptr;
}

void DressButton(CButtonST& button, UINT hot, UINT normal) {
    button.SetBitmaps(hot, 0, normal, 0);
    button.DrawBorder(FALSE);
    button.DrawTransparent();
}

}  // namespace

// The ranges are wider than the set of split buttons: 1054 to 1064 also spans the snapshot, talk
// and spare ids, and 1607 to 1611 spans 1610, which has no row. SplitCodeOf gives 0 for these, and
// OnSplitButton then does nothing.
BEGIN_MESSAGE_MAP(CLiveDlg, CDialog)
ON_WM_PAINT()
ON_WM_CTLCOLOR()
ON_BN_CLICKED(CLiveDlg::kCloseAllId, &CLiveDlg::OnBtnCloseAll)
ON_BN_CLICKED(CLiveDlg::kRecordAllId, &CLiveDlg::OnBtnRecordAll)
ON_BN_CLICKED(CLiveDlg::kSnapshotId, &CLiveDlg::OnBtnSnapshot)
ON_BN_CLICKED(CLiveDlg::kTalkId, &CLiveDlg::OnBtnTalk)
ON_COMMAND_RANGE(1054, 1064, &CLiveDlg::OnSplitButton)
ON_COMMAND_RANGE(1607, 1611, &CLiveDlg::OnSplitButton)
END_MESSAGE_MAP()

CLiveDlg::CLiveDlg(CWnd* parent) : CDialog(IDD, parent) {}

std::uint32_t CLiveDlg::SplitCodeOf(UINT buttonId) {
    for (const ButtonRow& row : kButtons) {
        if (row.id == buttonId) {
            return row.splitCode;
        }
    }
    return 0;
}

BOOL CLiveDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(RGB(0x21, 0x21, 0x29));
    for (std::size_t i = 0; i < std::size(kButtons); ++i) {
        CButtonST& button = buttons_[i];
        button.SubclassDlgItem(static_cast<int>(kButtons[i].id), this);
        button.SetWindowText("");
        DressButton(button, kButtons[i].hotBitmap, kButtons[i].normalBitmap);
    }
    ButtonOf(buttons_, kCloseAllId)->SetTooltipText(Text(760).c_str());
    SetRecordTooltip(866);
    ButtonOf(buttons_, kSnapshotId)->SetTooltipText(Text(415).c_str());
    ButtonOf(buttons_, kTalkId)->ShowWindow(SW_HIDE);
    ButtonOf(buttons_, kSpareId)->ShowWindow(SW_HIDE);
    return TRUE;
}

// Keeps the text even while the button has no window, so RecordAllTooltip can answer at that point
// too; the control gets it only once it is attached.
void CLiveDlg::SetRecordTooltip(int textId) {
    recordTooltip_ = Text(textId);
    if (CButtonST* button = ButtonOf(buttons_, kRecordAllId); button->m_hWnd != nullptr) {
        button->SetTooltipText(recordTooltip_.c_str());
    }
}

// Places the buttons from the right edge in steps of 38, with 40 left for the first. In a client
// area 800 wide, snapshot goes to 760, record all to 722 and close all to 684; the hidden two
// follow at 646 and 608, where they leave no gap. Neither argument is read.
int CLiveDlg::LayoutButtons(std::int32_t, std::int32_t) {
    CRect client;
    GetClientRect(&client);
    int x = client.right - 4 - 36;
    for (UINT id : {kSnapshotId, kRecordAllId, kCloseAllId, kSpareId, kTalkId}) {
        if (CWnd* button = GetDlgItem(static_cast<int>(id))) {
            button->SetWindowPos(nullptr, x, client.top, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        x -= 38;
    }
    return 1;
}

// Hiding and showing the label makes the dialog repaint the strip beneath it. The label is drawn
// with a null brush (see OnCtlColor), so without this the old text could stay under the new one.
void CLiveDlg::UpdatePageLabel(_display_port first) {
    SetDlgItemText(kPageLabelId, SplitPageLabel(splitMode_, first.portIndex).c_str());
    if (CWnd* label = GetDlgItem(static_cast<int>(kPageLabelId))) {
        label->ShowWindow(SW_HIDE);
        label->ShowWindow(SW_SHOW);
    }
}

// Waits on the bus before it posts the label refresh and keeps the new code. The answer's content
// is not read, but the message still has to be given back through FreeMessage.
void CLiveDlg::OnSplitButton(UINT id) {
    const std::uint32_t code = SplitCodeOf(id);
    if (code == 0) {
        return;
    }
    SplitModeRequest request{code, 1, 0};
    BusMessage answer;
    GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_SPLIT_MODE, &request,
                                sizeof(request), answer);
    if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
    }
    GetMessageBus().FreeMessage(answer);
    splitMode_ = code;
}

void CLiveDlg::OnBtnCloseAll() {
    if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(WM_COMMAND, 32893, 0);
    }
}

void CLiveDlg::OnBtnRecordAll() {
    ToggleRecordAll();
}

std::vector<LiveRecordItem> CLiveDlg::RecordItems(const _display_port* ports, int count,
                                                  const std::string& recordFolder,
                                                  std::uint32_t packSeconds) {
    std::vector<LiveRecordItem> items;
    CDeviceManager& devices = GetDeviceManager();
    for (int window = 0; window < count && window < 128; ++window) {
        const _display_port& port = ports[window];
        if (port.stream == 0) {
            continue;
        }
        const auto deviceId = static_cast<std::int32_t>(port.deviceId);
        DeviceRecord device{};
        devices.GetDeviceRecord(deviceId, device);
        std::vector<ChannelRecord> channels(256);
        const int channelCount = devices.GetDeviceChannels(deviceId, channels.data(), 256);
        LiveRecordItem item{};
        std::snprintf(item.recordFolder, sizeof(item.recordFolder), "%s", recordFolder.c_str());
        item.packSeconds = packSeconds;
        item.deviceId = deviceId;
        item.channel = port.channel;
        // The channel number indexes the device's channel list. A channel beyond the list, such as
        // 4 on a device with 4 channels, keeps the key 0 from the zeroed item.
        if (port.channel < channelCount) {
            item.channelKey = channels[port.channel].key;
        }
        std::memcpy(item.deviceName, device.name,
                    std::min(sizeof(item.deviceName), sizeof(device.name)));
        items.push_back(item);
    }
    return items;
}

// Right, folders and shown windows are checked in turn, and each can end the command before a
// request is sent. The direction then comes from the main window's IsRecording, not from a flag
// kept here.
void CLiveDlg::ToggleRecordAll() {
    IMainWindowServices* services = GetMainWindowServices();
    if (services == nullptr || !services->CheckUserRight(USER_RIGHT_LOCAL_RECORD, 888)) {
        return;
    }
    LocalFolders folders;
    if (!services->GetLocalFolders(&folders)) {
        return;
    }
    std::array<_display_port, 132> ports{};
    const std::int32_t count = LAYOUT_GetLayoutInfo(ports.data(), 128);
    // The pack length is set in minutes but sent in seconds, so 10 becomes 600.
    const std::vector<LiveRecordItem> items =
        RecordItems(ports.data(), count, folders.recordFolder,
                    static_cast<std::uint32_t>(folders.packMinutes) * 60);
    if (items.empty()) {
        return;
    }
    std::int32_t type = 0;
    int logText = 0;
    if (services->IsRecording()) {
        SetRecordTooltip(866);
        type = BUS_RECORD_STOP;
        logText = 908;
    } else {
        // Disk space is tested only for a start; a stop goes through on a full disk as well.
        if (services->IsDiskSpaceLow()) {
            CWarringDlg warning(CString(Text(714).c_str()), CString(Text(992).c_str()), FALSE,
                                nullptr);
            warning.DoModal();
            return;
        }
        SetRecordTooltip(867);
        type = BUS_RECORD_START;
        logText = 907;
    }
    BusMessage answer;
    GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, type, items.data(),
                                static_cast<std::int32_t>(items.size() * sizeof(LiveRecordItem)),
                                answer);
    // Stays -1 when the answer is too short to hold a result, so the main window hears of new
    // record states only after an explicit 0.
    std::int32_t result = -1;
    if (answer.DataLength() >= static_cast<std::int32_t>(sizeof(result))) {
        std::memcpy(&result, answer.Data(), sizeof(result));
    }
    if (result == 0) {
        if (CWnd* main = AfxGetMainWnd()) {
            for (const LiveRecordItem& item : items) {
                main->SendMessage(WM_MAIN_RECORD_STATE, static_cast<WPARAM>(item.channelKey),
                                  type == BUS_RECORD_START ? 1 : 0);
            }
        }
    }
    GetMessageBus().FreeMessage(answer);
    WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_LOCAL_RECORD, Text(logText)});
}

void CLiveDlg::OnBtnSnapshot() {
    IMainWindowServices* services = GetMainWindowServices();
    if (services == nullptr || !services->CheckUserRight(USER_RIGHT_LIVE_SNAP, 887)) {
        return;
    }
    std::array<_display_port, 132> ports{};
    const std::int32_t count = LAYOUT_GetLayoutInfo(ports.data(), 128);
    const std::int32_t window = GetSelectedWindow().GetIndex();
    // The tests run from left to right, so the array is read only once the index is known to be in
    // range. A window without a stream gets the same message as no selection.
    if (window < 0 || window >= count || window >= 128 ||
        ports[static_cast<std::size_t>(window)].stream == 0) {
        CMessageBoxDlg box(CString(Text(714).c_str()), CString(Text(775).c_str()), AfxGetMainWnd());
        box.DoModal();
        return;
    }
    SnapWindow(
        ports[static_cast<std::size_t>(window)],
        [services](std::string* folder) {
            LocalFolders folders;
            if (!services->GetLocalFolders(&folders)) {
                return false;
            }
            *folder = folders.pictureFolder;
            return true;
        },
        LOG_OP_LIVE_SNAP, 292);
}

// Flips talking_ and the button's bitmaps and sends no request. The pair 253 and 252 is the one in
// the button's table row, so the idle look equals the first one.
void CLiveDlg::OnBtnTalk() {
    IMainWindowServices* services = GetMainWindowServices();
    if (services == nullptr || !services->CheckUserRight(USER_RIGHT_TALK, 892)) {
        return;
    }
    talking_ = !talking_;
    CButtonST* talk = ButtonOf(buttons_, kTalkId);
    if (talking_) {
        DressButton(*talk, 255, 254);
    } else {
        DressButton(*talk, 253, 252);
    }
}

void CLiveDlg::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    StretchBitmapResource(dc, kBandBitmap, client.left, client.top, client.Width(), kBandHeight);
}

// The page label gets a null brush so that the band painted by OnPaint shows behind its text;
// other static controls and the dialog itself get the dark brush.
HBRUSH CLiveDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (controlType == CTLCOLOR_DLG) {
        return brush_;
    }
    if (controlType == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        if (wnd != nullptr && wnd->GetDlgCtrlID() == static_cast<int>(kPageLabelId)) {
            return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
        }
        return brush_;
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}
