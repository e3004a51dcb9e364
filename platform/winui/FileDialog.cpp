// The common file dialogs over QFileDialog, with the checks of the OFN_* flags.

#include "FileDialog.h"

#include "winui/MessageBox.h"
#include "winui/User32.h"
#include "winui/Wnd.h"
#include "winui/detail/WindowState.h"
#include "winui/detail/Windows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace winui {

namespace {

// Shows open and save dialogs for the C-style calls and for CFileDialog, which points an
// OPENFILENAME at its own buffers and goes through the same calls. RunFileDialog turns that
// structure into a FileDialogRun, gets an answer from the installed answerer or else from a Qt
// dialog, and hands it to Accept. A refused name becomes the next offer, an accepted one is
// written back into the caller's structure. The answerer is shared by the process under a lock,
// while the error code is kept per thread, so it has to be read on the thread that made the call.
struct FileDialogSlot {
    std::mutex lock;  // guards answerer
    FileDialogAnswerer answerer;
};

// A local static is built on first use, so an answerer can be installed during another file's
// static initialization.
FileDialogSlot& Slot() {
    static FileDialogSlot slot;
    return slot;
}

// RunFileDialog sets this outside the callback given to OnGui, so the value lands on the calling
// thread whichever thread runs the dialog.
thread_local DWORD lastError = 0;

}  // namespace

// Returns the answerer that was in place so a caller can put it back later; an empty function
// brings back the Qt dialog.
FileDialogAnswerer SetFileDialogAnswerer(FileDialogAnswerer answerer) {
    std::lock_guard guard(Slot().lock);
    FileDialogAnswerer previous = std::move(Slot().answerer);
    Slot().answerer = std::move(answerer);
    return previous;
}

// Splits at each '|' and then pairs the pieces: "Text|*.txt||" gives the parts "Text", "*.txt" and
// "", hence one pair. A last piece without a partner is dropped, and null gives an empty list.
std::vector<std::pair<std::string, std::string>> ParseMfcFilter(const char* filter) {
    std::vector<std::pair<std::string, std::string>> out;
    if (filter == nullptr) {
        return out;
    }
    std::vector<std::string> parts;
    std::string current;
    for (const char* at = filter; *at != '\0'; ++at) {
        if (*at == '|') {
            parts.push_back(current);
            current.clear();
        } else {
            current.push_back(*at);
        }
    }
    // Keeps the last pattern of a filter that doesn't end in '|', such as "All|*.*".
    if (!current.empty()) {
        parts.push_back(current);
    }
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty()) {
            break;  // "||" ends the list
        }
        out.emplace_back(parts[i], parts[i + 1]);
    }
    return out;
}

}  // namespace winui

namespace winui::detail {

namespace {

// Walks the texts in place, so the list must end in an empty text; without it the loop would read
// past the buffer. "Text\0*.txt\0\0" gives one pair.
std::vector<std::pair<std::string, std::string>> ParseWin32Filter(const char* filter) {
    std::vector<std::pair<std::string, std::string>> out;
    if (filter == nullptr) {
        return out;
    }
    const char* at = filter;
    while (*at != '\0') {
        std::string description = at;
        at += description.size() + 1;
        // A description with no patterns after it ends the list and is dropped. Stepping on from
        // here would go beyond the final '\0'.
        if (*at == '\0') {
            break;
        }
        std::string patterns = at;
        at += patterns.size() + 1;
        out.emplace_back(std::move(description), std::move(patterns));
    }
    return out;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    // A file directly under the root keeps "/" as its folder, since an empty result means that the
    // path has no folder part.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool HasWildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

// Runs one round of the dialog and applies no checks beyond Qt's own; Accept does the rest. A
// cancel returns the default answer, whose ok is false.
FileDialogAnswer RunQtDialog(const FileDialogRun& run) {
    QWidget* parent = nullptr;
    if (WindowState* state = FindWindowState(run.owner)) {
        parent = state->widget ? state->widget->window() : nullptr;
    }
    QFileDialog dialog(parent, QString::fromUtf8(run.title.c_str()));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);  // the flags decide that
    dialog.setAcceptMode(run.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(run.open && (run.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                   : QFileDialog::AnyFile);
    QStringList filters;
    for (const auto& [description, patterns] : run.filters) {
        QString list = QString::fromUtf8(patterns.c_str());
        // Qt wants the patterns in parentheses and parted by spaces: "Images" with "*.jpg;*.png"
        // becomes "Images (*.jpg *.png)".
        list.replace(';', ' ');
        filters << QString::fromUtf8(description.c_str()) + QStringLiteral(" (") +
                       list.simplified() + QStringLiteral(")");
    }
    // A wildcard in the offered name acts as a filter of its own and is not preselected as a file
    // below.
    if (!run.fileName.empty() && HasWildcard(run.fileName)) {
        filters.prepend(QString::fromUtf8(run.fileName.c_str()));
    }
    // The check also protects the clamp, whose upper bound must not fall below 1.
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        int index = std::clamp(run.filterIndex, 1, static_cast<int>(filters.size())) - 1;
        dialog.selectNameFilter(filters.value(index));
    }
    std::string folder = run.initialFolder;
    // An initial folder given by the caller wins; the folder of an absolute offered name is the
    // fallback.
    if (folder.empty() && !run.fileName.empty() && run.fileName.front() == '/') {
        folder = FolderOf(run.fileName);
    }
    if (!folder.empty()) {
        dialog.setDirectory(QString::fromUtf8(folder.c_str()));
    }
    if (!run.fileName.empty() && !HasWildcard(run.fileName)) {
        dialog.selectFile(QString::fromUtf8(BaseName(run.fileName).c_str()));
    }
    FileDialogAnswer answer;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return answer;
    }
    answer.ok = true;
    answer.path = dialog.selectedFiles().front().toStdString();
    // indexOf gives -1 for a filter not in the list, which becomes 0 here and makes RunFileDialog
    // keep the index it had.
    answer.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return answer;
}

bool Exists(const std::string& path) {
    return QFileInfo::exists(QString::fromUtf8(path.c_str()));
}

bool IsFolder(const std::string& path) {
    return QFileInfo(QString::fromUtf8(path.c_str())).isDir();
}

// The checks the flags ask for; a refusal has shown its box. path gets the default extension.
bool Accept(const FileDialogRun& run, std::string& path) {
    if (IsFolder(path)) {
        return false;  // a folder is opened in the dialog, not chosen
    }
    std::string name = BaseName(path);
    // Done before the existence checks so that they test the final name: with "txt", "report"
    // becomes "report.txt", while "report.v2" has a dot and stays. path is the caller's string, so
    // a later refusal offers the extended name again.
    if (!run.defaultExtension.empty() && name.find('.') == std::string::npos) {
        path += "." + run.defaultExtension;
        name = BaseName(path);
    }
    const std::string title = run.title;
    // Requiring the file implies requiring its folder, and this check comes first, so a missing
    // folder is reported as such and not as a missing file.
    bool pathMustExist = (run.flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) != 0;
    std::string folder = FolderOf(path);
    if (pathMustExist && !(folder.empty() || IsFolder(folder))) {
        std::string text = path + "\nPath does not exist.\nCheck the path and try again.";
        ::MessageBox(run.owner, text.c_str(), title.c_str(), MB_OK | MB_ICONWARNING);
        return false;
    }
    bool exists = Exists(path);
    if (run.open && (run.flags & OFN_FILEMUSTEXIST) && !exists) {
        std::string text = name + "\nFile not found.\nCheck the file name and try again.";
        ::MessageBox(run.owner, text.c_str(), title.c_str(), MB_OK | MB_ICONWARNING);
        return false;
    }
    // Reached for a missing file just when OFN_FILEMUSTEXIST is not set, as that flag has already
    // refused it above.
    if (run.open && (run.flags & OFN_CREATEPROMPT) && !exists) {
        std::string text = name + "\nThis file does not exist.\nCreate the file?";
        if (::MessageBox(run.owner, text.c_str(), title.c_str(), MB_YESNO | MB_ICONQUESTION) !=
            IDYES) {
            return false;
        }
    }
    if (!run.open && (run.flags & OFN_OVERWRITEPROMPT) && exists) {
        std::string text = name + " already exists.\nDo you want to replace it?";
        if (::MessageBox(run.owner, text.c_str(), title.c_str(), MB_YESNO | MB_ICONWARNING) !=
            IDYES) {
            return false;
        }
    }
    return true;
}

// Copies text into a buffer of capacity bytes, cut at a character boundary.
void CopyInto(char* buffer, size_t capacity, const std::string& text) {
    if (buffer == nullptr || capacity == 0) {
        return;
    }
    // One byte is kept for the '\0'. If the cut would fall on a UTF-8 continuation byte, it moves
    // back to the start of that character: "ab国" is 5 bytes, and with a capacity of 4 the count
    // goes from 3 to 2, leaving "ab".
    size_t count = std::min(text.size(), capacity - 1);
    while (count > 0 && count < text.size() &&
           (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80) {
        --count;
    }
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
}

// Shared body of both calls. The caller's structure is changed after a choice was accepted, or,
// when the path doesn't fit, in the first bytes of lpstrFile alone.
BOOL RunFileDialog(LPOPENFILENAME ofn, bool open) {
    // Cleared first so that a cancel, which also returns FALSE, can be told from an error.
    lastError = 0;
    if (ofn == nullptr || ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
        lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    FileDialogRun run;
    run.open = open;
    run.owner = ofn->hwndOwner;
    // Without a title of the caller's the dialog says what it does in the program's language.
    run.title =
        ofn->lpstrTitle
            ? std::string(ofn->lpstrTitle)
            : QCoreApplication::translate("QFileDialog", open ? "Open" : "Save As").toStdString();
    run.initialFolder = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
    // The length is bounded by the buffer size, so an initial name without a '\0' is not read past
    // its end.
    run.fileName = std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    run.filters = ParseWin32Filter(ofn->lpstrFilter);
    run.filterIndex = ofn->nFilterIndex == 0 ? 1 : static_cast<int>(ofn->nFilterIndex);
    run.defaultExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    run.flags = ofn->Flags;
    // Accept puts in the dot itself, so ".txt" must become "txt" or the name would get two.
    if (!run.defaultExtension.empty() && run.defaultExtension.front() == '.') {
        run.defaultExtension.erase(0, 1);
    }

    std::string path;
    int filterIndex = run.filterIndex;
    // Captures by reference: the accepted path and filter index come back through the locals
    // above, and the result is needed before going on.
    bool chosen = OnGui([&]() -> bool {
        // The dialog comes again as long as the flags' checks refuse what was chosen.
        for (int attempt = 0; attempt < 100; ++attempt) {
            FileDialogAnswerer answerer;
            {
                // The answerer is copied under the lock and called after its release. Were the
                // lock held, an answerer that calls SetFileDialogAnswerer would block on a mutex
                // its own thread owns.
                std::lock_guard guard(winui::Slot().lock);
                answerer = winui::Slot().answerer;
            }
            FileDialogAnswer answer = answerer ? answerer(run) : RunQtDialog(run);
            if (!answer.ok || answer.path.empty()) {
                return false;
            }
            std::string candidate = answer.path;
            if (candidate.front() != '/') {
                std::string base = run.initialFolder.empty() ? QDir::currentPath().toStdString()
                                                             : run.initialFolder;
                candidate = base + "/" + candidate;
            }
            // Resolves "." and ".." and doubled slashes before the checks and the split into
            // folder and name: "/a/b/../c.txt" becomes "/a/c.txt".
            candidate = QDir::cleanPath(QString::fromUtf8(candidate.c_str())).toStdString();
            // Stored in run so that the next round, if there is one, starts with the filter the
            // user picked.
            if (answer.filterIndex > 0) {
                run.filterIndex = answer.filterIndex;
            }
            if (Accept(run, candidate)) {
                path = candidate;
                filterIndex = run.filterIndex;
                return true;
            }
            // The next round offers the refused name in its own folder, so the user can correct it
            // instead of starting over.
            run.fileName = BaseName(candidate);
            run.initialFolder = FolderOf(candidate);
        }
        // After 100 refusals the call ends like a cancel, which keeps an answerer that repeats a
        // refused name from looping forever.
        return false;
    });
    if (!chosen) {
        return FALSE;
    }
    // The '\0' counts too: a path of 259 bytes fits a buffer of 260, one of 260 does not.
    if (path.size() + 1 > ofn->nMaxFile) {
        // As Win32: the first two bytes say how much room the name needs.
        if (ofn->nMaxFile >= 2) {
            // Capped, since a plain cast of a larger size to WORD would wrap to a small number.
            auto needed = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
            std::memcpy(ofn->lpstrFile, &needed, sizeof needed);
        }
        lastError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    CopyInto(ofn->lpstrFile, ofn->nMaxFile, path);
    std::string name = BaseName(path);
    CopyInto(ofn->lpstrFileTitle, ofn->nMaxFileTitle, name);
    // Offsets count bytes from the start of the path. For "/tmp/a.txt" the sizes 10 and 5 give a
    // file offset of 5, and the dot at 1 in the name gives an extension offset of 7. Without a dot
    // the extension offset is that of the final '\0'.
    ofn->nFileOffset = static_cast<WORD>(path.size() - name.size());
    size_t dot = name.find_last_of('.');
    ofn->nFileExtension =
        static_cast<WORD>(dot == std::string::npos ? path.size() : ofn->nFileOffset + dot + 1);
    ofn->nFilterIndex = static_cast<DWORD>(filterIndex);
    ofn->Flags &= ~(OFN_READONLY | OFN_EXTENSIONDIFFERENT);
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    // Compared without regard to case, so "A.TXT" matches the default "txt". A name without an
    // extension counts as different.
    if (!run.defaultExtension.empty() &&
        strcasecmp(extension.c_str(), run.defaultExtension.c_str()) != 0) {
        ofn->Flags |= OFN_EXTENSIONDIFFERENT;
    }
    return TRUE;
}

}  // namespace

}  // namespace winui::detail

BOOL GetOpenFileName(LPOPENFILENAME ofn) {
    return winui::detail::RunFileDialog(ofn, true);
}

BOOL GetSaveFileName(LPOPENFILENAME ofn) {
    return winui::detail::RunFileDialog(ofn, false);
}

DWORD CommDlgExtendedError() {
    return winui::lastError;
}

// m_ofn gets pointers into this object's own strings and arrays, so filter_ and defaultExtension_
// must be complete before c_str() is taken and not change afterwards.
CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName,
                         DWORD dwFlags, LPCTSTR lpszFilter, CWnd* pParentWnd, DWORD /*dwSize*/,
                         BOOL /*bVistaStyle*/)
    : m_bOpenFileDialog(bOpenFileDialog) {
    for (const auto& [description, patterns] : winui::ParseMfcFilter(lpszFilter)) {
        filter_ += description;
        filter_.push_back('\0');
        filter_ += patterns;
        filter_.push_back('\0');
    }
    // The extra '\0' is the empty text that ends the list for ParseWin32Filter.
    filter_.push_back('\0');
    defaultExtension_ = lpszDefExt ? lpszDefExt : "";
    if (lpszFileName != nullptr) {
        winui::detail::CopyInto(fileName_, sizeof fileName_, lpszFileName);
    }
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.hwndOwner = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    m_ofn.lpstrFilter = lpszFilter ? filter_.c_str() : nullptr;
    m_ofn.nFilterIndex = 1;
    m_ofn.lpstrFile = fileName_;
    m_ofn.nMaxFile = sizeof fileName_;
    m_ofn.lpstrFileTitle = fileTitle_;
    m_ofn.nMaxFileTitle = sizeof fileTitle_;
    m_ofn.lpstrDefExt = lpszDefExt ? defaultExtension_.c_str() : nullptr;
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
}

// Errors come back as IDCANCEL too; CommDlgExtendedError tells them from a cancel by a value other
// than 0.
INT_PTR CFileDialog::DoModal() {
    BOOL done = m_bOpenFileDialog ? ::GetOpenFileName(&m_ofn) : ::GetSaveFileName(&m_ofn);
    return done ? IDOK : IDCANCEL;
}

// Reads through m_ofn and not fileName_, so it follows a caller who has pointed lpstrFile at
// another buffer.
CString CFileDialog::GetPathName() const {
    return CString(m_ofn.lpstrFile ? m_ofn.lpstrFile : "");
}

CString CFileDialog::GetFileName() const {
    std::string path = m_ofn.lpstrFile ? m_ofn.lpstrFile : "";
    size_t slash = path.find_last_of('/');
    return CString(slash == std::string::npos ? path : path.substr(slash + 1));
}

// Takes what follows the last dot, without the dot: "a.tar.gz" gives "gz".
CString CFileDialog::GetFileExt() const {
    std::string name = GetFileName().Str();
    size_t dot = name.find_last_of('.');
    return CString(dot == std::string::npos ? std::string() : name.substr(dot + 1));
}

// Worked out from the path, not from lpstrFileTitle, which keeps the extension: "a.tar.gz" gives
// "a.tar".
CString CFileDialog::GetFileTitle() const {
    std::string name = GetFileName().Str();
    size_t dot = name.find_last_of('.');
    return CString(dot == std::string::npos ? name : name.substr(0, dot));
}

// The result has no slash at its end, so a caller adding a file name must put one in.
CString CFileDialog::GetFolderPath() const {
    std::string path = m_ofn.lpstrFile ? m_ofn.lpstrFile : "";
    size_t slash = path.find_last_of('/');
    return CString(slash == std::string::npos ? std::string() : path.substr(0, slash));
}
