/*
 * Lets the user choose three folders, a pack time and two keep periods, and stores an accepted
 * change without an OK step. OnInitDialog fills the combo boxes, opens the store and calls Load,
 * which copies the stored blocks into members and then into the controls. A change handler updates
 * its member first; Save then builds both blocks from the members, and LogChange runs if the write
 * succeeded. The loaded_ flag holds back edit notifications until the stored values are in place.
 */
#include "mainwnd/LocalConfigDlg.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/MessageBoxDlg.h"
#include "core/LangTable.h"
#include "core/LittleEndian.h"
#include "core/OperationLog.h"
#include "mainwnd/CurrentUserInfo.h"
#include "mainwnd/services/MainWndServices.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"
#include "winui/MessageBox.h"
#include "winui/Shell.h"

namespace {

constexpr COLORREF kDialogColour = RGB(50, 58, 81);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kPackTimeCombo = 1621;
constexpr int kAlarmKeepCombo = 1627;
constexpr int kOperationKeepCombo = 1628;
// Indexed by the Folder enum, so the order must stay snapshot, download, record, as in LabelOf.
constexpr int kFolderEdits[] = {1124, 1613, 1612};

// Copies at most 131 bytes into the zeroed field, so the last byte stays zero and the text is
// terminated. The zero fill also keeps stray bytes out of the stored block.
void CopyFolder(char (&field)[132], const std::string& folder) {
    std::memset(field, 0, sizeof(field));
    std::memcpy(field, folder.data(), std::min(folder.size(), sizeof(field) - 1));
}

void DressBrowseButton(CButtonST& button) {
    button.SetBitmaps(316, 0, 315, 0);
    button.SetShowText(TRUE);
    button.SetAlign(3);
    button.SetColor(3, kWhite);
    button.SetColor(1, kWhite);
    button.DrawTransparent();
    button.DrawBorder(FALSE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CLocalConfigDlg, CDialog)
ON_WM_CTLCOLOR()
ON_BN_CLICKED(1134, &CLocalConfigDlg::OnBrowseSnapshot)
ON_BN_CLICKED(1617, &CLocalConfigDlg::OnBrowseDownload)
ON_BN_CLICKED(1614, &CLocalConfigDlg::OnBrowseRecord)
ON_CBN_SELCHANGE(1621, &CLocalConfigDlg::OnPackTimeChange)
ON_CBN_SELCHANGE(1627, &CLocalConfigDlg::OnAlarmKeepChange)
ON_CBN_SELCHANGE(1628, &CLocalConfigDlg::OnOperationKeepChange)
ON_EN_CHANGE(1124, &CLocalConfigDlg::OnSnapshotEdit)
ON_EN_CHANGE(1613, &CLocalConfigDlg::OnDownloadEdit)
ON_EN_CHANGE(1612, &CLocalConfigDlg::OnRecordEdit)
END_MESSAGE_MAP()

CLocalConfigDlg::CLocalConfigDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CLocalConfigDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, 1134, m_btnBrowseSnapshot);
    DDX_Control(dx, 1617, m_btnBrowseDownload);
    DDX_Control(dx, 1614, m_btnBrowseRecord);
    DDX_Control(dx, kPackTimeCombo, m_cmbPackTime);
    DDX_Control(dx, kAlarmKeepCombo, m_cmbAlarmKeep);
    DDX_Control(dx, kOperationKeepCombo, m_cmbOperationKeep);
}

BOOL CLocalConfigDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    DressBrowseButton(m_btnBrowseSnapshot);
    DressBrowseButton(m_btnBrowseDownload);
    DressBrowseButton(m_btnBrowseRecord);

    static constexpr int kTexts[][2] = {
        {1515, 754}, {1166, 751}, {1134, 296}, {1623, 755}, {1616, 752}, {1617, 296}, {1622, 756},
        {1619, 753}, {1614, 296}, {1620, 757}, {1624, 923}, {1625, 924}, {1626, 925},
    };
    for (const auto& [control, text] : kTexts) {
        SetDlgItemLangText(this, control, text);
    }
    // The stored keep value is the index of the entry, not its number: choosing "15 " stores 1.
    // Reordering these entries would change the meaning of settings already saved.
    for (const char* days : {"1 ", "15 ", "30 "}) {
        const std::string entry = days + Text(926);
        m_cmbAlarmKeep.AddString(entry.c_str());
        m_cmbOperationKeep.AddString(entry.c_str());
    }
    // Here the number itself is stored, and SelectPackMinutes finds it again by its text.
    for (const char* minutes : {"15", "30", "45", "60"}) {
        m_cmbPackTime.AddString(minutes);
    }

    m_brushDialog.CreateSolidBrush(kDialogColour);
    m_brushEdit.CreateSolidBrush(kWhite);
    m_pConfigFile = &GetLocalConfigFile();

    // A store that cannot be opened leaves the page disabled; the rest of the program goes on.
    if (!OpenStore()) {
        AfxMessageBox(Text(780).c_str());
        for (CWnd* child = GetWindow(GW_CHILD); child != nullptr;
             child = child->GetWindow(GW_HWNDNEXT)) {
            child->EnableWindow(FALSE);
        }
        // loaded_ stays false on this path, so OnFolderEdit takes no text.
        return TRUE;
    }
    Load();
    return TRUE;
}

// False also while m_pConfigFile is null, which it is until OnInitDialog sets it.
bool CLocalConfigDlg::OpenStore() {
    return m_pConfigFile != nullptr && m_pConfigFile->Open(DefaultLocalDeviceInfo());
}

// Reads the two blocks separately, so a missing or short one leaves its own members as they were
// and the other is still used. The store must be open.
void CLocalConfigDlg::Load() {
    m_pConfigFile->SetMode(0);
    std::vector<std::uint8_t> buffer;
    // The item starts at byte 24, so fewer than 436 bytes cannot hold it and are not parsed.
    if (m_pConfigFile->ReadBlocks({CFG_LOCAL_FOLDERS}, &buffer) && buffer.size() >= 24 + 412) {
        le::Reader in(buffer);
        in.Seek(24);
        LocalFoldersItem folders{};
        if (ReadRecord(in, &folders)) {
            // The bounded length stops at the end of the field even if the stored bytes hold no
            // terminator.
            m_strSnapshotFolder =
                std::string(folders.snapshotFolder, strnlen(folders.snapshotFolder, 132));
            m_strDownloadFolder =
                std::string(folders.downloadFolder, strnlen(folders.downloadFolder, 132));
            m_strRecordFolder =
                std::string(folders.recordFolder, strnlen(folders.recordFolder, 132));
            m_nPackMinutes = folders.packMinutes;
        }
    }
    // Tries to create a stored folder that is not there; an empty path is skipped, and a failure
    // here does not stop the page from loading.
    for (const std::string* folder :
         {&m_strSnapshotFolder, &m_strDownloadFolder, &m_strRecordFolder}) {
        struct stat info {};
        if (!folder->empty() && ::stat(folder->c_str(), &info) != 0) {
            CreateDirectoryPath(*folder);
        }
    }
    SelectPackMinutes();
    buffer.clear();
    if (m_pConfigFile->ReadBlocks({CFG_LOCAL_LOG_KEEP}, &buffer) && buffer.size() >= 24 + 12) {
        le::Reader in(buffer);
        in.Seek(24);
        LocalLogKeepItem keep{};
        if (ReadRecord(in, &keep)) {
            m_nAlarmKeep = keep.alarmKeep;
            m_nOperationKeep = keep.operationKeep;
        }
    }
    m_cmbAlarmKeep.SetCurSel(m_nAlarmKeep);
    m_cmbOperationKeep.SetCurSel(m_nOperationKeep);
    SetDlgItemText(1124, m_strSnapshotFolder.c_str());
    SetDlgItemText(1613, m_strDownloadFolder.c_str());
    SetDlgItemText(1612, m_strRecordFolder.c_str());
    // Filling the edit boxes above raises change notifications, which OnFolderEdit ignores up to
    // this point.
    loaded_ = true;
}

// The search begins after entry 0 and wraps round, so "15" is still found. 45 selects the third
// entry; 20 matches none, and the selection is cleared so that the box does not show a value that
// is not stored.
void CLocalConfigDlg::SelectPackMinutes() {
    const std::string minutes = std::to_string(m_nPackMinutes);
    if (m_cmbPackTime.SelectString(0, minutes.c_str()) == CB_ERR) {
        m_cmbPackTime.SetCurSel(-1);
    }
}

// Writes the list header, both block headers and then the two items in the order of their headers.
// The lengths 412 and 12 are written by hand here and in the size checks of Load, so a change to
// either struct must be carried to both places.
std::vector<std::uint8_t> CLocalConfigDlg::BuildBlockList(const LocalFoldersItem& folders,
                                                          const LocalLogKeepItem& keep) {
    std::vector<std::uint8_t> list;
    le::Writer out(&list);
    WriteRecord(out, ConfigBlockListHeader{12, 2, kConfigFileMagic});
    WriteRecord(out, ConfigBlockHeader{CFG_LOCAL_FOLDERS, 1, 412, 0, 412});
    WriteRecord(out, ConfigBlockHeader{CFG_LOCAL_LOG_KEEP, 1, 12, 0, 12});
    WriteRecord(out, folders);
    WriteRecord(out, keep);
    return list;
}

// Rewrites both blocks even for one changed value, so callers must put the new value into its
// member first. False means that the store could not be opened, which shows a message, or that the
// write failed, which shows none here.
bool CLocalConfigDlg::Save() {
    // Esc closes the store; a later change opens it again rather than writing through it.
    if (!OpenStore()) {
        AfxMessageBox(Text(780).c_str());
        return false;
    }
    // Starting from zeros gives the fields not set below a defined value in the file.
    LocalFoldersItem folders{};
    folders.size = sizeof(LocalFoldersItem);
    CopyFolder(folders.snapshotFolder, m_strSnapshotFolder);
    CopyFolder(folders.downloadFolder, m_strDownloadFolder);
    CopyFolder(folders.recordFolder, m_strRecordFolder);
    folders.packMinutes = m_nPackMinutes;
    const LocalLogKeepItem keep{static_cast<std::int32_t>(sizeof(LocalLogKeepItem)), m_nAlarmKeep,
                                m_nOperationKeep};
    return m_pConfigFile->WriteBlocks(BuildBlockList(folders, keep));
}

void CLocalConfigDlg::LogChange(int labelId) {
    WriteOperationLog(
        {LOG_MAJOR_OPERATION, LOG_OP_LOCAL_CONFIG, "[" + Text(labelId) + "]: " + Text(862)});
}

// Reads the rights anew on each call and shows the refusal itself, so callers just restore their
// control or return.
bool CLocalConfigDlg::HasRight() const {
    LocalUserInfo user{};
    GetCurrentUserInfo()->GetInfo(&user);
    if ((user.rights & USER_RIGHT_LOCAL_CONFIG) != 0) {
        return true;
    }
    AfxMessageBox(Text(890).c_str());
    return false;
}

// True means the caller may go on: nothing was recording, there is no service to ask, or the user
// agreed and recording was stopped. Any answer but OK leaves recording running.
bool CLocalConfigDlg::StopRecordingFirst() {
    IMainWindowServices* services = GetMainWindowServices();
    if (services == nullptr || !services->IsRecording()) {
        return true;
    }
    CMessageBoxDlg question(Text(714).c_str(), Text(942).c_str(), this);
    if (question.DoModal() != IDOK) {
        return false;
    }
    services->StopAllRecording();
    return true;
}

std::string& CLocalConfigDlg::FolderOf(Folder which) {
    switch (which) {
        case Folder::kSnapshot:
            return m_strSnapshotFolder;
        case Folder::kDownload:
            return m_strDownloadFolder;
        case Folder::kRecord:
        default:
            return m_strRecordFolder;
    }
}

int CLocalConfigDlg::EditOf(Folder which) {
    return kFolderEdits[static_cast<int>(which)];
}

int CLocalConfigDlg::LabelOf(Folder which) {
    static constexpr int kLabels[] = {751, 752, 753};
    return kLabels[static_cast<int>(which)];
}

// An empty text is turned down without a message, which is also how a cancelled folder dialog
// ends. On true the member already holds the new folder and the caller must save it.
bool CLocalConfigDlg::TakeFolder(Folder which, const std::string& folder) {
    std::string& stored = FolderOf(which);
    if (folder.empty() || folder == stored) {
        return false;
    }
    if (folder.size() > kMaxFolderLength) {
        char message[512];
        // UI string 815 serves as the format and has to take a string and then an int, in that
        // order.
        std::snprintf(message, sizeof(message), Text(815).c_str(), Text(LabelOf(which)).c_str(),
                      static_cast<int>(kMaxFolderLength));
        AfxMessageBox(message);
        // Putting the old text back raises another change notification; that one finds the text
        // equal to the stored folder and ends there.
        SetDlgItemText(EditOf(which), stored.c_str());
        return false;
    }
    stored = folder;
    return true;
}

// The right is checked before the recording question, so a user without it cannot stop a recording
// from here.
void CLocalConfigDlg::BrowseFolder(Folder which) {
    if (!HasRight()) {
        return;
    }
    if (which == Folder::kRecord && !StopRecordingFirst()) {
        return;
    }
    char name[MAX_PATH] = {};
    BROWSEINFO info{};
    info.pszDisplayName = name;
    info.ulFlags = BIF_NEWDIALOGSTYLE;
    std::string chosen;
    if (PIDLIST_ABSOLUTE list = SHBrowseForFolder(&info)) {
        char path[MAX_PATH] = {};
        if (SHGetPathFromIDList(list, path)) {
            chosen = path;
            // Picked folders are stored with a closing slash: "/data/rec" becomes "/data/rec/",
            // while "/" stays as it is. The slash counts towards the 131 allowed bytes.
            if (chosen.back() != '/') {
                chosen += '/';
            }
        }
        // The shell allocates the item list and the caller must free it, whether or not a path
        // came out of it.
        CoTaskMemFree(list);
    }
    if (!TakeFolder(which, chosen)) {
        return;
    }
    // TakeFolder has already stored the folder, so the change notification raised here sees no
    // difference and does not save and log a second time.
    SetDlgItemText(EditOf(which), FolderOf(which).c_str());
    if (Save()) {
        LogChange(LabelOf(which));
    }
}

void CLocalConfigDlg::OnBrowseSnapshot() {
    BrowseFolder(Folder::kSnapshot);
}
void CLocalConfigDlg::OnBrowseDownload() {
    BrowseFolder(Folder::kDownload);
}
void CLocalConfigDlg::OnBrowseRecord() {
    BrowseFolder(Folder::kRecord);
}

// Runs on every text change, not on leaving the box, so each accepted intermediate text is saved
// and logged.
void CLocalConfigDlg::OnFolderEdit(Folder which) {
    if (!loaded_) {
        return;
    }
    CString text;
    GetDlgItemText(EditOf(which), text);
    if (TakeFolder(which, std::string(text)) && Save()) {
        LogChange(LabelOf(which));
    }
}

void CLocalConfigDlg::OnSnapshotEdit() {
    OnFolderEdit(Folder::kSnapshot);
}
void CLocalConfigDlg::OnDownloadEdit() {
    OnFolderEdit(Folder::kDownload);
}
void CLocalConfigDlg::OnRecordEdit() {
    OnFolderEdit(Folder::kRecord);
}

void CLocalConfigDlg::OnPackTimeChange() {
    if (!HasRight() || !StopRecordingFirst()) {
        // Puts the stored value back in the box. Selecting from code raises no CBN_SELCHANGE, so
        // this handler is not entered again.
        SelectPackMinutes();
        return;
    }
    CString text;
    const int selected = m_cmbPackTime.GetCurSel();
    if (selected < 0) {
        return;
    }
    m_cmbPackTime.GetLBText(selected, text);
    const std::int32_t minutes =
        static_cast<std::int32_t>(std::strtol(std::string(text).c_str(), nullptr, 10));
    if (minutes == m_nPackMinutes) {
        return;
    }
    m_nPackMinutes = minutes;
    if (Save()) {
        LogChange(757);
    }
}

// Shared by both keep boxes. The index is compared and stored directly, so 0, 1 and 2 stand for
// the three entries added in OnInitDialog.
void CLocalConfigDlg::OnKeepChange(CComboBox& combo, std::int32_t* stored, int labelId) {
    if (!HasRight()) {
        combo.SetCurSel(*stored);
        return;
    }
    const int selected = combo.GetCurSel();
    if (selected == *stored) {
        return;
    }
    *stored = selected;
    if (Save()) {
        LogChange(labelId);
    }
}

void CLocalConfigDlg::OnAlarmKeepChange() {
    OnKeepChange(m_cmbAlarmKeep, &m_nAlarmKeep, 924);
}
void CLocalConfigDlg::OnOperationKeepChange() {
    OnKeepChange(m_cmbOperationKeep, &m_nOperationKeep, 925);
}

// The added slash makes the last level end like the others, so the loop handles it too. "/a/b"
// becomes "/a/b/": the cut at 0 is empty and skipped, then "/a" and "/a/b" are tried.
BOOL CLocalConfigDlg::CreateDirectoryPath(const std::string& path) {
    std::string full = path;
    if (full.empty() || full.back() != '/') {
        full += '/';
    }
    BOOL created = FALSE;
    for (std::size_t i = 0; i < full.size(); ++i) {
        if (full[i] != '/') {
            continue;
        }
        // The root alone is tried as the drive is and fails the same way.
        const std::string part = full.substr(0, i);
        // A level that already exists fails and the loop goes on. The value is overwritten each
        // time, so the result is that of the last level. Mode 0700 gives access to the owner
        // alone.
        created = !part.empty() && ::mkdir(part.c_str(), 0700) == 0;
    }
    return created;
}

// Takes 24 pixels off the current height on each call, so 600 becomes 576 and a second call would
// give 552. The arguments are not used.
void CLocalConfigDlg::ResizePage(std::int32_t, std::int32_t) {
    CRect rect;
    GetWindowRect(&rect);
    SetWindowPos(nullptr, 0, 0, rect.Width(), rect.Height() - 24,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Left empty so that Enter does not close the page, as the base version would.
void CLocalConfigDlg::OnOK() {}

// The base version is not called, so the page itself stays open.
void CLocalConfigDlg::OnCancel() {
    if (m_pConfigFile != nullptr) {
        m_pConfigFile->Close();
    }
}

HBRUSH CLocalConfigDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (controlType == CTLCOLOR_DLG) {
        return m_brushDialog;
    }
    if (wnd != nullptr) {
        const int id = wnd->GetDlgCtrlID();
        // The edits are matched by id before the static test because a disabled or read-only edit
        // asks for its colour as CTLCOLOR_STATIC. It would otherwise get white text on the dialog
        // colour.
        for (int edit : kFolderEdits) {
            if (id == edit) {
                dc->SetBkMode(TRANSPARENT);
                return m_brushEdit;
            }
        }
    }
    if (controlType == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(kWhite);
        return m_brushDialog;
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}
