#include "live/LiveDlg.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "controls/WarringDlg.h"
#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "core/MessageBus.h"
#include "core/OperationLog.h"
#include "live/LiveColours.h"
#include "live/Mysheet.h"
#include "mainwnd/services/MainWndServices.h"
#include "tessel/SplitGeometry.h"

namespace {

struct SplitChoice {
    const char* text;
    std::uint32_t code;
    int windows;
};
constexpr SplitChoice kSplits[] = {
    {"1", tessel::kSplit1, 1},
    {"4", tessel::kSplit4, 4},
    {"9", tessel::kSplit9, 9},
    {"16", tessel::kSplit16, 16},
};

int WindowsOf(std::uint32_t code) {
    for (const SplitChoice& choice : kSplits) {
        if (choice.code == code) {
            return choice.windows;
        }
    }
    return 1;
}

}  // namespace

BEGIN_MESSAGE_MAP(CLiveDlg, CDialog)
ON_WM_CTLCOLOR()
ON_CBN_SELCHANGE(CLiveDlg::kSplitListId, &CLiveDlg::OnSplitChanged)
ON_BN_CLICKED(CLiveDlg::kRecordAllId, &CLiveDlg::OnRecordAll)
END_MESSAGE_MAP()

CLiveDlg::CLiveDlg(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CLiveDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    splitList_.SubclassDlgItem(kSplitListId, this);
    for (const SplitChoice& choice : kSplits) {
        splitList_.AddString(choice.text);
    }
    splitList_.SetCurSel(1);
    return TRUE;
}

void CLiveDlg::LayoutButtons(std::int32_t, std::int32_t) {
    CRect client;
    GetClientRect(&client);
    if (CWnd* button = GetDlgItem(kRecordAllId)) {
        button->SetWindowPos(nullptr, client.right - 38 - 80, 6, 80, 24, SWP_NOZORDER);
    }
}

void CLiveDlg::UpdatePageLabel(_display_port first) {
    const int windows = WindowsOf(splitMode_);
    const int pages = windows > 0 ? (64 + windows - 1) / windows : 1;
    char text[32];
    std::snprintf(text, sizeof(text), "%d/%d", first.portIndex / windows + 1, pages);
    SetDlgItemText(kPageLabelId, text);
}

void CLiveDlg::OnSplitChanged() {
    const int selected = splitList_.GetCurSel();
    if (selected < 0 || selected >= static_cast<int>(std::size(kSplits))) {
        return;
    }
    splitMode_ = kSplits[selected].code;
    SplitModeRequest request{splitMode_, 1, 0};
    BusMessage answer;
    GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_LIVE, 0, 0, BUS_SPLIT_MODE, &request,
                                sizeof(request), answer);
    GetMessageBus().FreeMessage(answer);
    _display_port first{};
    UpdatePageLabel(first);
    if (CWnd* parent = GetParent()) {
        parent->PostMessage(WM_MAIN_REFRESH_WINDOW_LABELS, 0, 0);
        parent->Invalidate(FALSE);
    }
}

void CLiveDlg::OnRecordAll() {
    ToggleRecordAll();
}

void CLiveDlg::ToggleRecordAll() {
    if (sheet_ == nullptr) {
        return;
    }
    const bool stopping = sheet_->IsRecording() != 0;
    IMainWindowServices* services = GetMainWindowServices();
    // USER_RIGHT_LOCAL_RECORD; 888 "You do not have the authority to record!"
    if (services != nullptr && !services->CheckUserRight(0x400, 888)) {
        return;
    }
    LocalFolders folders;
    if (!stopping) {
        if (services == nullptr || !services->GetLocalFolders(&folders)) {
            return;
        }
        if (services->IsDiskSpaceLow()) {
            ShowWarningMsg(992, FALSE);
            return;
        }
    }
    std::vector<LiveRecordItem> items;
    std::vector<std::int32_t> keys;
    for (const auto& [window, key] : sheet_->Bindings()) {
        const bool recorded = sheet_->RecordedKeys().count(key) != 0;
        if (recorded != stopping) {
            continue;
        }
        ChannelRecord channel{};
        DeviceRecord device{};
        if (!GetDeviceManager().GetChannelRecord(key, channel) ||
            !GetDeviceManager().GetDeviceRecord(channel.deviceId, device)) {
            continue;
        }
        LiveRecordItem item{};
        std::snprintf(item.recordFolder, sizeof(item.recordFolder), "%s",
                      folders.recordFolder.c_str());
        item.packSeconds = static_cast<std::uint32_t>(folders.packMinutes) * 60;
        item.deviceId = channel.deviceId;
        item.channel = channel.channelNumber;
        item.channelKey = key;
        std::snprintf(item.deviceName, sizeof(item.deviceName), "%s", device.name);
        items.push_back(item);
        keys.push_back(key);
    }
    if (items.empty()) {
        return;
    }
    BusMessage answer;
    GetMessageBus().SendAndWait(
        MAILBOX_UI, MAILBOX_LIVE, 0, 0, stopping ? BUS_RECORD_STOP : BUS_RECORD_START, items.data(),
        static_cast<std::int32_t>(items.size() * sizeof(LiveRecordItem)), answer);
    GetMessageBus().FreeMessage(answer);
    for (std::int32_t key : keys) {
        sheet_->SetChannelRecordState(key, stopping ? 0 : 1);
        if (CWnd* parent = GetParent()) {
            parent->PostMessage(WM_MAIN_RECORD_STATE, static_cast<WPARAM>(key), stopping ? 0 : 1);
        }
    }
    WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_LOCAL_RECORD,
                       GetLangTable().GetLangText(stopping ? 908 : 907)});
}

HBRUSH CLiveDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (HBRUSH brush = LivePaneColour(dc, controlType)) {
        return brush;
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}
