/*
 * Lists recorded segments and turns the checked ones into download tasks. FillList writes the
 * segments into the list, and from then on the list is their store: BuildTasks reads channel and
 * times back from the rows, while the device comes from deviceId_, shared by the rows. OnBackup
 * checks the user's right, the selection and the folder, queues the tasks with the download worker
 * and, on a result of 0, runs the modal progress box. That box calls ClearList on this view when a
 * download fails.
 */
#include "playback/BackUpDlg.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "controls/MessageBoxDlg.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "core/MessageBus.h"
#include "core/OperationLog.h"
#include "mainwnd/services/MainWndServices.h"
#include "mainwnd/services/UserRights.h"
#include "playback/BackUpPercentDlg.h"
#include "playback/ResultView.h"
#include "playback/ResultViewParts.h"
#include "playback/SearchRules.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"

namespace {

// The box of the backup's refusals: titled "Prompt", no parent.
void Refuse(int textId) {
    CMessageBoxDlg box(Text(714).c_str(), Text(textId).c_str(), nullptr);
    box.DoModal();
}

bool IsDirectory(const std::string& path) {
    // stat follows symbolic links, so a link to a directory passes; a path that cannot be examined
    // gives false.
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

CBackUpDlg::CBackUpDlg(CWnd* parent) : CResultView(IDD, kListId, parent) {}

void CBackUpDlg::DoDataExchange(CDataExchange* dx) {
    CResultView::DoDataExchange(dx);
    DDX_Control(dx, kAllId, allButton_);
    DDX_Control(dx, kInverseId, inverseButton_);
    DDX_Control(dx, kBrowseId, browseButton_);
    DDX_Control(dx, kBackupId, backupButton_);
}

BOOL CBackUpDlg::OnInitDialog() {
    CResultView::OnInitDialog();
    SetUpList({402, 290, 376, 377}, true);
    SetupViewButton(allButton_, 404);
    SetupViewButton(inverseButton_, 405);
    SetupViewButton(browseButton_, 296);
    SetupViewButton(backupButton_, 410);
    // Every backup goes to the download folder of the local settings.
    browseButton_.ShowWindow(SW_HIDE);
    if (CWnd* edit = GetDlgItem(kFolderEditId)) {
        edit->ShowWindow(SW_HIDE);
    }
    ShowTotal(this, 0);
    LayoutControls();
    return TRUE;
}

void CBackUpDlg::LayoutControls(std::int32_t, std::int32_t) {
    if (list_.m_hWnd == nullptr) {
        return;
    }
    // The first width belongs to the empty leading column. For a list 602 wide the others are 100,
    // 100, 200 and 197: the last takes what the division leaves, less 5.
    const CRect where = PlaceList([](int w) {
        return std::vector<int>{0, w / 6, w / 6, 2 * (w / 6), w - 4 * (w / 6) - 5};
    });
    int x = 2;
    for (int id : {kAllId, kInverseId, kBackupId, kBrowseId, kFolderEditId}) {
        if (CWnd* control = GetDlgItem(id)) {
            control->SetWindowPos(nullptr, x, where.bottom + 5, id == kFolderEditId ? 200 : 60, 25,
                                  SWP_NOZORDER);
        }
        // Advances even when a control is missing, so each id keeps its place: 2, 71, 140, 209 and
        // 278.
        x += 69;
    }
}

std::size_t CBackUpDlg::ItemCount() const {
    return list_.m_hWnd != nullptr ? static_cast<std::size_t>(list_.GetItemCount()) : 0;
}

void CBackUpDlg::ClearList() {
    ++clears_;
    deviceId_ = 0;
    if (list_.m_hWnd != nullptr) {
        list_.DeleteAllItems();
    }
    if (m_hWnd != nullptr) {
        ShowTotal(this, 0);
    }
}

void CBackUpDlg::FillList(const RecordTimeItem* items, std::int32_t count) {
    std::vector<RecordTimeItem> records;
    if (items != nullptr && count > 0) {
        // Copied so that the sort below leaves the caller's array alone.
        records.assign(items, items + count);
    }
    if (list_.m_hWnd == nullptr) {
        return;
    }
    list_.DeleteAllItems();
    if (!records.empty()) {
        // An empty result leaves the previous deviceId_ in place; ClearList is what resets it to
        // 0.
        deviceId_ = records.front().deviceId;
    }
    // A camera answers in no particular order.
    if (!records.empty() && GetDeviceManager().GetDeviceType(deviceId_) != 0) {
        SortByChannelThenStart(records);
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const RecordTimeItem& item = records[i];
        const int row = list_.InsertItem(static_cast<int>(i), "");
        // Shown counting from 1, so channel 0 reads "1"; BuildTasks subtracts the 1 again, and the
        // two must change together.
        list_.SetItemText(row, 2, std::to_string(item.channel + 1).c_str());
        list_.SetItemText(row, 3, RecordTimeText(item.start).c_str());
        list_.SetItemText(row, 4, RecordTimeText(item.end).c_str());
        // The row's one data value holds the start. The end is parsed back from column 4, whose
        // text must therefore keep a format that ParseRecordTimeText reads.
        list_.SetItemData(row, item.start);
    }
    ShowTotal(this, static_cast<long>(records.size()));
}

std::uint32_t CBackUpDlg::GetRowEndTime(int row) {
    return ParseRecordTimeText(std::string(list_.GetItemText(row, 4)));
}

std::vector<DownloadTask> CBackUpDlg::BuildTasks(const std::vector<int>& rows,
                                                 const std::string& folder) {
    std::vector<DownloadTask> tasks;
    for (int row : rows) {
        DownloadTask task{};
        std::snprintf(task.targetFolder, sizeof(task.targetFolder), "%s", folder.c_str());
        // Numbered by position among the tasks, not by row: checked rows 1 and 4 become tasks 0
        // and 1. BackupStepOf relies on this to recognise the last task as total - 1.
        task.taskIndex = static_cast<std::int32_t>(tasks.size());
        task.start = static_cast<std::uint32_t>(list_.GetItemData(row));
        task.end = GetRowEndTime(row);
        task.deviceId = deviceId_;
        task.channel = std::atoi(std::string(list_.GetItemText(row, 2)).c_str()) - 1;
        tasks.push_back(task);
    }
    return tasks;
}

BOOL CBackUpDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case kAllId:
                for (int row = 0; row < list_.GetItemCount(); ++row) {
                    list_.SetCheck(row, TRUE);
                }
                return TRUE;
            case kInverseId:
                for (int row = 0; row < list_.GetItemCount(); ++row) {
                    list_.SetCheck(row, list_.GetCheck(row) ? FALSE : TRUE);
                }
                return TRUE;
            case kBackupId:
                OnBackup();
                return TRUE;
            default:
                break;
        }
    }
    return CResultView::OnCommand(wParam, lParam);
}

void CBackUpDlg::OnBackup() {
    IMainWindowServices* services = GetMainWindowServices();
    if (services == nullptr || !services->CheckUserRight(USER_RIGHT_REMOTE_BACKUP, 894)) {
        return;
    }
    const std::vector<int> rows = CheckedRows(list_);
    // The store unreadable: its own box (780) and no backup.
    LocalFolders folders;
    if (!services->GetLocalFolders(&folders)) {
        return;
    }
    std::string folder = folders.backupFolder;
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    // Stored before the checks below, so TargetFolder() also reports a folder that is then
    // refused.
    targetFolder_ = folder;
    if (rows.empty()) {
        Refuse(835);
        return;
    }
    // A folder the task record cannot hold whole would send the files elsewhere.
    if (folder.empty() || folder.size() >= sizeof(DownloadTask::targetFolder) ||
        !IsDirectory(folder)) {
        Refuse(836);
        return;
    }
    const std::vector<DownloadTask> tasks = BuildTasks(rows, folder);
    const std::vector<std::uint8_t> answer =
        AskWorker(MAILBOX_DOWNLOAD, BUS_DOWNLOAD_QUEUE, tasks.data(),
                  static_cast<std::int32_t>(tasks.size() * sizeof(DownloadTask)));
    // An answer shorter than four bytes leaves -1, which reaches the default case and ends without
    // a box.
    std::int32_t result = -1;
    if (answer.size() >= sizeof(result)) {
        std::memcpy(&result, answer.data(), sizeof(result));
    }
    switch (result) {
        case 0: {
            WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_REMOTE_BACKUP, Text(410)});
            CBackUpPercentDlg progress(this);
            // Needed before DoModal: the box shows the total while it is being set up and later
            // compares task indexes with it.
            progress.SetTotal(static_cast<std::int32_t>(tasks.size()));
            progress.DoModal();
            break;
        }
        case 9:
            ShowWarningMsg(767, FALSE);
            break;
        case 20:
            ShowWarningMsg(762, FALSE);
            break;
        case 31:
            ShowWarningMsg(768, FALSE);
            break;
        default:
            break;
    }
}
