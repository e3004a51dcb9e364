// The main window's local housekeeping: the readers of the local settings, the record-drive
// watch and the log purge.

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>

#include "controls/WarringDlg.h"
#include "core/ADODB.h"
#include "core/LangTable.h"
#include "core/LittleEndian.h"
#include "core/LocalConfigFile.h"
#include "core/OperationLog.h"
#include "core/Utilities.h"
#include "mainwnd/CurrentUserInfo.h"
#include "mainwnd/DornaUIDlg.h"
#include "mainwnd/LocalConfigDlg.h"
#include "winui/MessageBox.h"

namespace {

constexpr UINT_PTR kLogPurgeTimer = 1;
// The comparison in IsDiskSpaceLow is strict and in whole megabytes: 499.9 MB free is cut to 499
// and counts as low, exactly 500 does not.
constexpr std::uint32_t kLowDiskMegabytes = 500;
constexpr UINT kLiveRecordAllCommand = 1053;

std::atomic<int> g_diskWatchPeriodMs{2000};
std::atomic<UINT> g_logPurgePeriodMs{1800000};
// Guards g_freeSpaceProbe and stays held while the probe runs, so a probe must not call
// SetFreeSpaceProbe itself: the mutex is not recursive.
std::mutex g_probeLock;
CDornaUIDlg::FreeSpaceProbe g_freeSpaceProbe;

std::optional<std::uint64_t> StatvfsFreeBytes(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are widened
    // before the product, which could overflow a 32-bit type.
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

std::string Field(const char* field, std::size_t size) {
    // strnlen stops at the terminator or at the array's end, so a field filled to its last byte is
    // still read within bounds.
    return std::string(field, strnlen(field, size));
}

// Reads the one item of `id` from the opened local store into `item`.
template <typename Item>
bool ReadLocalItem(std::uint16_t id, Item* item, bool quiet = false) {
    CLocalConfigFile& store = GetLocalConfigFile();
    if (!store.Open(DefaultLocalDeviceInfo())) {
        if (!quiet) {
            // Only a store that will not open raises the box; a failed block read below returns
            // false silently, whatever `quiet` says.
            AfxMessageBox(GetLangTable().GetLangText(780).c_str());
        }
        return false;
    }
    store.SetMode(0);
    std::vector<std::uint8_t> buffer;
    if (!store.ReadBlocks({id}, &buffer)) {
        return false;
    }
    le::Reader in(buffer);
    in.Seek(24);
    return ReadRecord(in, item);
}

// Days of a keep code: 0 = 1 day, 1 = 15 days, 2 = 30 days, anything else never.
std::int32_t KeepDays(std::int32_t code) {
    switch (code) {
        case 0:
            return 1;
        case 1:
            return 15;
        case 2:
            return 30;
        default:
            // PurgeLog takes 0 as "leave this kind of entry alone", not as "delete everything".
            return 0;
    }
}

}  // namespace

void CDornaUIDlg::SetDiskWatchPeriodMs(int periodMs) {
    // The watch thread rereads this for each new round. A round already waiting keeps the deadline
    // computed from the old period.
    g_diskWatchPeriodMs = periodMs;
}

void CDornaUIDlg::SetLogPurgePeriodMs(UINT periodMs) {
    g_logPurgePeriodMs = periodMs;
}

UINT CDornaUIDlg::LogPurgePeriodMs() {
    return g_logPurgePeriodMs.load();
}

void CDornaUIDlg::SetFreeSpaceProbe(FreeSpaceProbe probe) {
    std::lock_guard<std::mutex> lock(g_probeLock);
    // An empty function brings back the statvfs measurement, since IsDiskSpaceLow tests the probe
    // before calling it.
    g_freeSpaceProbe = std::move(probe);
}

// --- services ---

bool CDornaUIDlg::IsDiskSpaceLow(const std::string& path, std::uint32_t megabytes) {
    std::optional<std::uint64_t> free;
    {
        std::lock_guard<std::mutex> lock(g_probeLock);
        free = g_freeSpaceProbe ? g_freeSpaceProbe(path) : StatvfsFreeBytes(path);
    }
    // A failed measurement counts as not low, so a path that cannot be measured raises no warning.
    return free.has_value() && *free / (1024 * 1024) < megabytes;
}

bool CDornaUIDlg::IsDiskSpaceLow() {
    LocalFolders folders;
    // This reads the folders through the non-quiet path, so the call can put up a message box when
    // the local store does not open.
    return GetLocalFolders(&folders) && IsDiskSpaceLow(folders.recordFolder, kLowDiskMegabytes);
}

bool CDornaUIDlg::GetLocalFolders(LocalFolders* folders) {
    return ReadFolders(folders, false);
}

bool CDornaUIDlg::ReadLocalFolders(LocalFolders* folders) {
    return ReadFolders(folders, true);
}

bool CDornaUIDlg::ReadFolders(LocalFolders* folders, bool quiet) {
    LocalFoldersItem item{};
    if (folders == nullptr || !ReadLocalItem(CFG_LOCAL_FOLDERS, &item, quiet)) {
        return false;
    }
    folders->pictureFolder = Field(item.snapshotFolder, sizeof(item.snapshotFolder));
    folders->backupFolder = Field(item.downloadFolder, sizeof(item.downloadFolder));
    folders->recordFolder = Field(item.recordFolder, sizeof(item.recordFolder));
    folders->packMinutes = item.packMinutes;
    // Reading the folders also creates them. The results are ignored: true means the settings were
    // read, not that the folders exist.
    for (const std::string* folder :
         {&folders->pictureFolder, &folders->backupFolder, &folders->recordFolder}) {
        CreateDirectoryPath(*folder);
    }
    return true;
}

bool CDornaUIDlg::GetLogKeepPeriods(LogKeepPeriods* periods) {
    LocalLogKeepItem item{};
    if (periods == nullptr || !ReadLocalItem(CFG_LOCAL_LOG_KEEP, &item)) {
        return false;
    }
    periods->alarmDays = KeepDays(item.alarmKeep);
    periods->operationDays = KeepDays(item.operationKeep);
    return true;
}

bool CDornaUIDlg::CreateDirectoryPath(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    CLocalConfigDlg::CreateDirectoryPath(path);
    struct stat info {};
    // Success is judged by what is on disk afterwards, so a directory that already existed gives
    // true and a plain file of that name gives false.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CDornaUIDlg::HasUserRight(std::int32_t right) {
    LocalUserInfo user{};
    GetCurrentUserInfo()->GetInfo(&user);
    // One shared bit is enough: with rights 4 and an asked mask of 6 the answer is true.
    return (user.rights & right) != 0;
}

bool CDornaUIDlg::CheckUserRight(std::int32_t right, int refusalTextId) {
    LocalUserInfo user{};
    GetCurrentUserInfo()->GetInfo(&user);
    if ((user.rights & right) != 0) {
        return true;
    }
    ShowWarningMsg(refusalTextId, FALSE);
    return false;
}

// --- the record-drive watch ---

void CDornaUIDlg::StartDiskWatch() {
    // Assigning a new thread to one that is still joinable would terminate the program, so a
    // second start does nothing.
    if (m_hDiskWatchThread.joinable()) {
        return;
    }
    // Must be set before the thread starts, or its loop could see 0 and end at once.
    m_bDiskWatchRunning = 1;
    m_hDiskWatchThread = std::thread([this] { DiskSpaceWatch(); });
}

void CDornaUIDlg::StopDiskWatch() {
    if (!m_hDiskWatchThread.joinable()) {
        return;
    }
    // Cleared before the join, which would otherwise never return. It also makes a round still in
    // the queue return without doing anything.
    m_bDiskWatchRunning = 0;
    // A warning still open belongs to a window about to go: end it first.
    if (diskWarning_ != nullptr && ::IsWindow(diskWarning_->m_hWnd)) {
        static_cast<CDialog*>(diskWarning_)->EndDialog(IDCANCEL);
    }
    m_hDiskWatchThread.join();
}

// The watch thread only keeps time: the checks touch the live windows' state, so each round
// runs on the UI thread, and a round still queued is not posted again.
void CDornaUIDlg::DiskSpaceWatch() {
    // Copied once for the thread's whole life, so the window must exist before StartDiskWatch is
    // called.
    const HWND window = m_hWnd;
    while (m_bDiskWatchRunning.load() != 0) {
        if (!diskRoundPending_.exchange(true)) {
            ::PostMessage(window, WM_MAIN_DISK_WATCH_ROUND, 0, 0);
        }
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(g_diskWatchPeriodMs.load());
        // The period is slept in slices of at most 100 ms, so a stop is noticed soon: 2000 ms
        // gives slices of 100, 30 ms gives 30, and 0 is raised to 1.
        while (m_bDiskWatchRunning.load() != 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::min(100, std::max(1, g_diskWatchPeriodMs.load()))));
        }
    }
}

LRESULT CDornaUIDlg::OnDiskWatchRound(WPARAM, LPARAM) {
    // Each way out of this handler must clear diskRoundPending_; while it stays true the watch
    // thread posts no further round.
    if (m_bDiskWatchRunning.load() == 0 || diskWarning_ != nullptr || !IsRecording()) {
        diskRoundPending_ = false;
        return 0;
    }
    LocalFolders folders;
    if (!GetLocalFolders(&folders) || !IsDiskSpaceLow(folders.recordFolder, kLowDiskMegabytes)) {
        diskRoundPending_ = false;
        return 0;
    }
    // Sent rather than posted, so the live view has handled the command before the warning opens.
    m_dlgLive.SendMessage(WM_COMMAND, MAKEWPARAM(kLiveRecordAllCommand, BN_CLICKED), 0);
    char text[50] = {};
    std::snprintf(text, sizeof(text), "%s", GetLangTable().GetLangText(993).c_str());
    CWarringDlg warning(GetLangTable().GetLangText(714).c_str(), text, FALSE, this);
    diskWarning_ = &warning;
    // DoModal keeps dispatching messages, so further rounds may arrive while the warning is open;
    // they leave early because diskWarning_ is set. The pointer refers to a local dialog and must
    // be null again once DoModal returns.
    diskRoundPending_ = false;
    warning.DoModal();
    diskWarning_ = nullptr;
    return 0;
}

// --- the log purge ---

void CDornaUIDlg::OnTimer(UINT_PTR id) {
    if (id == kLogPurgeTimer) {
        PurgeLog();
        return;
    }
    CDialog::OnTimer(id);
}

void CDornaUIDlg::PurgeLog() {
    LogKeepPeriods periods;
    // With both periods at 0 there is nothing to delete, and the database is not opened at all.
    if (!GetLogKeepPeriods(&periods) || (periods.alarmDays == 0 && periods.operationDays == 0)) {
        return;
    }
    CADODB database;
    if (!database.Open(MakeDatabaseConnectionString(GetSysLogPath()))) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    const std::pair<std::int32_t, std::int32_t> rounds[] = {
        {LOG_MAJOR_ALARM, periods.alarmDays},
        {LOG_MAJOR_OPERATION, periods.operationDays},
    };
    for (const auto& [major, days] : rounds) {
        if (days == 0) {
            continue;
        }
        // The cut-off counts back from the present moment, not from midnight: 15 days is 1,296,000
        // seconds before now. An entry exactly at the cut-off is kept.
        const std::time_t limit = now - static_cast<std::time_t>(days) * 24 * 60 * 60;
        struct tm local {};
        localtime_r(&limit, &local);
        database.Execute("delete from C_LOG_INFO where Log_Major_Type = ? and Log_Time < ?",
                         {major, FormatLogTime(local)});
    }
    database.Close();
}
