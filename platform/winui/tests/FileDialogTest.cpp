// File dialogs and the folder browser answered by the test's script: default extensions, the
// OFN_* checks with their boxes, buffers and MFC's filter strings.

#include "winui/FileDialog.h"
#include "winui/Shell.h"
#include "winui/SysInfo.h"
#include "winui/User32.h"
#include "winui/Wnd.h"
#include "winui/testkit/ShellScript.h"
#include "winui/testkit/UiTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using winui::test::UiTest;

// Gives each test a temporary folder of its own and an owner window. Answers are queued on the
// shell and modal scripts before the dialog call, because that call runs to its end before
// returning. The path and title buffers are members, since the OPENFILENAME from ExportDialog
// points into them after that method has returned.
class FileDialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // mkdtemp overwrites the six X characters in place, so it needs a writable string; the
        // folder name is taken from it only after success.
        std::string pattern = (std::filesystem::temp_directory_path() / "winui-dialog-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        ASSERT_TRUE(owner.CreateEx(0, "AfxWnd", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                                   nullptr, nullptr));
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        UiTest::TearDown();
    }
    // Creates a one-byte file in the test's folder. The temporary stream is closed at the end of
    // its statement, so the file is complete on disk before the path is returned.
    std::string Touch(const char* name) {
        std::string path = folder + "/" + name;
        std::ofstream(path) << "x";
        return path;
    }
    // The save dialog the device-list export uses.
    OPENFILENAME ExportDialog() {
        OPENFILENAME ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner.m_hWnd;
        // The filter list ends with two nulls: the one written here and the literal's own
        // terminator.
        ofn.lpstrFilter = "Binary File(*.bin)\0*.bin;\0";
        ofn.nFilterIndex = 1;
        // The buffer is not cleared here. What an earlier dialog wrote is still in it and becomes
        // the name the next one offers.
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        // Points into the fixture's string, so folder must not change while the structure is in
        // use.
        ofn.lpstrInitialDir = folder.c_str();
        ofn.lpstrDefExt = "bin";
        ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
        return ofn;
    }

    CWnd owner;
    std::string folder;
    char file[256] = {};
    char title[256] = {};
};

}  // namespace

TEST_F(FileDialogTest, SaveAddsTheDefaultExtensionAndFillsTheBuffers) {
    shell.AnswerFile("devices");
    OPENFILENAME ofn = ExportDialog();
    ASSERT_TRUE(GetSaveFileName(&ofn)) << "a save dialog does not need the file to exist";
    std::string expected = folder + "/devices.bin";
    EXPECT_STREQ(file, expected.c_str());
    EXPECT_STREQ(title, "devices.bin");
    // The offset counts from the start of the path: the folder's length plus one for the slash.
    EXPECT_EQ(ofn.nFileOffset, folder.size() + 1);
    // The extension offset points behind the dot, at the three characters of "bin".
    EXPECT_EQ(ofn.nFileExtension, expected.size() - 3);
    EXPECT_EQ(ofn.nFilterIndex, 1u);
    // The flag stays clear because the resulting extension equals lpstrDefExt.
    EXPECT_EQ(ofn.Flags & OFN_EXTENSIONDIFFERENT, 0u);

    // The dialog showed what the call asked for.
    std::vector<winui::FileDialogRun> runs = shell.FileDialogs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(runs[0].open);
    EXPECT_EQ(runs[0].owner, owner.m_hWnd);
    EXPECT_EQ(runs[0].title, "Save As");
    EXPECT_EQ(runs[0].initialFolder, folder);
    ASSERT_EQ(runs[0].filters.size(), 1u);
    EXPECT_EQ(runs[0].filters[0].first, "Binary File(*.bin)");
    // The pattern is passed on as written, trailing semicolon included.
    EXPECT_EQ(runs[0].filters[0].second, "*.bin;");

    // A name with its own extension keeps it; the next dialog offers the last file.
    shell.AnswerFile("list.txt");
    ofn = ExportDialog();
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::string(title), "list.txt");
    // "txt" differs from the default "bin", and the dialog reports that through this flag.
    EXPECT_NE(ofn.Flags & OFN_EXTENSIONDIFFERENT, 0u);
    EXPECT_EQ(shell.FileDialogs().back().fileName, expected);
}

TEST_F(FileDialogTest, OpenNeedsAnExistingFileAndAsksAgain) {
    Touch("import.bin");
    // Each missing file: the framework's box, then the dialog again; without a default
    // extension "import" is not import.bin.
    modal.AnswerBox(IDOK, "missing.bin").AnswerBox(IDOK, "File not found");
    // Three answers for three showings: both names fail and raise a box, then the cancel ends the
    // loop. Without it the call would have no way out.
    shell.AnswerFile("missing.bin").AnswerFile("import").CancelFile();
    OPENFILENAME ofn = ExportDialog();
    ofn.lpstrDefExt = nullptr;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    // A repeated showing is recorded as a run of its own, so the count proves that the dialog came
    // back twice.
    EXPECT_EQ(shell.FileDialogs().size(), 3u);
    EXPECT_EQ(shell.FileDialogs()[1].fileName, "missing.bin") << "the dialog keeps the name";
    EXPECT_EQ(CommDlgExtendedError(), 0u) << "the user gave up: no error";
}

TEST_F(FileDialogTest, OpenAcceptsAnExistingFile) {
    std::string existing = Touch("import.bin");
    modal.AnswerBox(IDOK, "File not found");
    // The second answer is a full path, which is taken as it is and not joined to the initial
    // folder.
    shell.AnswerFile("missing.bin").AnswerFile(existing);
    OPENFILENAME ofn = ExportDialog();
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_STREQ(file, existing.c_str());
    EXPECT_TRUE(shell.FileDialogs()[0].open);
}

TEST_F(FileDialogTest, OverwritePromptAndMissingFolder) {
    // The script answers "config"; the default extension makes it config.dat, which is why the
    // overwrite question appears at all.
    Touch("config.dat");
    CFileDialog save(FALSE, "dat", nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                     "dat文件(*.dat)|*.dat|*.*|*.*||", &owner);
    // The members of m_ofn that the constructor has no argument for are set between construction
    // and DoModal.
    save.m_ofn.lpstrTitle = "请选择路径";
    save.m_ofn.lpstrInitialDir = folder.c_str();
    // No: the dialog comes again; the user cancels there.
    modal.AnswerBox(IDNO, "already exists");
    // After No the dialog needs a further answer, so two are queued for this one DoModal.
    shell.AnswerFile("config").CancelFile();
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    // Yes: replaced.
    modal.AnswerBox(IDYES, "already exists");
    shell.AnswerFile("config");
    // The same object is run a second time; the results read below belong to this run.
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetPathName().Str(), folder + "/config.dat");
    EXPECT_EQ(save.GetFileName(), CString("config.dat"));
    EXPECT_EQ(save.GetFileExt(), CString("dat"));
    // The file title is the name without its extension, unlike the lpstrFileTitle buffer, which
    // includes it.
    EXPECT_EQ(save.GetFileTitle(), CString("config"));
    EXPECT_EQ(save.GetFolderPath().Str(), folder);
    std::vector<winui::FileDialogRun> runs = shell.FileDialogs();
    EXPECT_EQ(runs.back().title, "请选择路径");
    // The closing double bar ends the list and must not add an empty third pair.
    ASSERT_EQ(runs.back().filters.size(), 2u);
    EXPECT_EQ(runs.back().filters[1].second, "*.*");

    // A folder that does not exist: its own box.
    CFileDialog open(TRUE, "tar", "*.tar", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                     "Upgrade Files (*.tar)|*.tar|All Files (*.*)|*.*||", &owner);
    modal.AnswerBox(IDOK, "Path does not exist");
    shell.AnswerFile(folder + "/nowhere/x.tar").CancelFile();
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    // The dialog shown again offers only the name part of the refused path, while the run before
    // it still had the initial "*.tar".
    EXPECT_EQ(shell.FileDialogs().back().fileName, "x.tar");
    EXPECT_EQ(shell.FileDialogs()[shell.FileDialogs().size() - 2].fileName, "*.tar");
}

TEST_F(FileDialogTest, ResultsNeverOverrunTheBuffers) {
    char small[16];
    // The array has 16 bytes but the call is told 8. The second half keeps its 'Z' only if nothing
    // is written past the stated size.
    std::memset(small, 'Z', sizeof small);
    shell.AnswerFile("a-rather-long-name-for-the-buffer");
    OPENFILENAME ofn = ExportDialog();
    ofn.lpstrFile = small;
    ofn.nMaxFile = 8;
    EXPECT_FALSE(GetSaveFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    // Starts at 8: the bytes inside the stated size may be changed by the failed call and are not
    // checked.
    for (size_t i = 8; i < sizeof small; ++i) {
        EXPECT_EQ(small[i], 'Z') << i;
    }
    // The title buffer is cut, at a character boundary.
    char shortTitle[5];
    shell.AnswerFile("通道.bin");
    // A fresh structure points at the large path buffer again, so only the title is short this
    // time.
    ofn = ExportDialog();
    ofn.lpstrFileTitle = shortTitle;
    ofn.nMaxFileTitle = sizeof shortTitle;
    ASSERT_TRUE(GetSaveFileName(&ofn));
    // Both characters take three bytes in UTF-8. Five bytes hold the first one and the terminator;
    // a plain cut after four bytes would have split the second.
    EXPECT_STREQ(shortTitle, "通");
}

TEST(FileDialogFilter, MfcFiltersBecomePairs) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(winui::ParseMfcFilter("Upgrade Files (*.tar)|*.tar|All Files (*.*)|*.*||"),
              (Pairs{{"Upgrade Files (*.tar)", "*.tar"}, {"All Files (*.*)", "*.*"}}));
    // A single trailing bar, as one page writes it.
    EXPECT_EQ(winui::ParseMfcFilter("Data Files (*.ram;*.img;*.tar)|*.ram; *.img;*.tar|All Files "
                                    "(*.*)|*.*|"),
              (Pairs{{"Data Files (*.ram;*.img;*.tar)", "*.ram; *.img;*.tar"},
                     {"All Files (*.*)", "*.*"}}));
    EXPECT_TRUE(winui::ParseMfcFilter(nullptr).empty());
    // Text without a bar is a description with no pattern, so it makes no pair.
    EXPECT_TRUE(winui::ParseMfcFilter("odd").empty());
}

TEST_F(FileDialogTest, FolderBrowserGivesAPathAndItsName) {
    std::filesystem::create_directory(folder + "/Pic");
    shell.AnswerFolder(folder + "/Pic/");
    char name[MAX_PATH] = {};
    BROWSEINFO info{};
    info.pszDisplayName = name;
    info.ulFlags = BIF_NEWDIALOGSTYLE;
    PIDLIST_ABSOLUTE list = SHBrowseForFolder(&info);
    ASSERT_NE(list, nullptr);
    char path[MAX_PATH] = {};
    ASSERT_TRUE(SHGetPathFromIDList(list, path));
    // The trailing slash of the answer is gone; otherwise the last component, used as the display
    // name, would be empty.
    EXPECT_EQ(std::string(path), folder + "/Pic");
    EXPECT_STREQ(name, "Pic");
    CoTaskMemFree(list);
    EXPECT_FALSE(SHGetPathFromIDList(list, path)) << "freed";

    // Cancel, and a folder that does not exist, give nothing.
    shell.AnswerFolder("").AnswerFolder(folder + "/gone");
    EXPECT_EQ(SHBrowseForFolder(&info), nullptr);
    EXPECT_EQ(SHBrowseForFolder(&info), nullptr);
    // The cancelled and the refused browse are recorded too, next to the accepted one.
    EXPECT_EQ(shell.FolderBrowsers().size(), 3u);
    EXPECT_EQ(shell.FolderBrowsers()[0].flags, BIF_NEWDIALOGSTYLE);

    // A path too long for MAX_PATH is refused, not cut.
    std::string deep = folder;
    // Adds seven characters per round, so the result is at least ten over MAX_PATH while the
    // single components stay short enough for the file system.
    while (deep.size() < MAX_PATH + 10) {
        deep += "/deeper";
    }
    std::filesystem::create_directories(deep);
    shell.AnswerFolder(deep);
    list = SHBrowseForFolder(&info);
    // The browser accepts the long folder; only the conversion to a path fails.
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(SHGetPathFromIDList(list, path));
    // On failure the buffer must read as empty, so a caller that ignores the result does not go on
    // with a folder from an earlier call.
    EXPECT_STREQ(path, "");
    ILFree(list);
}

// The pickers are the toolkit's own windows: their labels and buttons follow the language the
// program runs in.
TEST_F(FileDialogTest, PickersSpeakTheProgramsLanguage) {
    // translate() returns the source text when no translation is loaded, so comparing with it
    // tells whether one is active.
    const QString english = QStringLiteral("Look in:");
    struct Case {
        WORD language;
        bool translated;
    };
    // The order matters: the languages are switched back and forth, and 0 follows a translated
    // state, so it passes only if the translation is taken out again.
    for (const Case& c : {Case{2052, true}, Case{1033, false}, Case{2052, true}, Case{0, false}}) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(SetThreadUILanguage(c.language), c.language);
        const QString shown = QCoreApplication::translate("QFileDialog", "Look in:");
        EXPECT_EQ(shown != english, c.translated) << shown.toStdString();
    }
}

// A picker opened without a title of the caller's names what it does in the program's language;
// a caller's title stays as given.
TEST_F(FileDialogTest, UntitledPickersAreTitledInTheProgramsLanguage) {
    std::string shownTitle;
    // The lambda replaces the script's answerer and cancels, leaving only the title it was shown.
    // It holds shownTitle by reference.
    auto previous = winui::SetFileDialogAnswerer([&](const winui::FileDialogRun& run) {
        shownTitle = run.title;
        return winui::FileDialogAnswer{};  // cancelled
    });
    // Puts the answerer and the language back even if the test leaves early. It is declared after
    // shownTitle, so it is destroyed first and the lambda is never installed with a dangling
    // reference.
    struct Restore {
        winui::FileDialogAnswerer answerer;
        ~Restore() {
            winui::SetFileDialogAnswerer(answerer);
            SetThreadUILanguage(1033);
        }
    } restore{previous};
    // One of title and english is set in each row: a caller's title must come through unchanged,
    // otherwise english is the text to match or, for 2052, to differ from.
    struct Case {
        WORD language;
        bool open;
        const char* title;  // null: none of the caller's
        const char* english;
    };
    const Case cases[] = {
        {1033, true, nullptr, "Open"},    {1033, false, nullptr, "Save As"},
        {2052, true, nullptr, "Open"},    {2052, false, nullptr, "Save As"},
        {2052, false, "Export", nullptr}, {1033, true, "Import", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.language) + (c.open ? " open " : " save ") +
                     (c.title ? c.title : "untitled"));
        SetThreadUILanguage(c.language);
        OPENFILENAME ofn = ExportDialog();
        ofn.lpstrTitle = c.title;
        // Cleared so that the title of the previous case cannot satisfy this one.
        shownTitle.clear();
        EXPECT_FALSE(c.open ? GetOpenFileName(&ofn) : GetSaveFileName(&ofn));
        if (c.title != nullptr) {
            EXPECT_EQ(shownTitle, c.title);
        } else if (c.language == 2052) {
            EXPECT_NE(shownTitle, c.english);
            EXPECT_FALSE(shownTitle.empty());
            // A byte of 0x80 or more is part of a non-ASCII UTF-8 character, so the title is more
            // than some other English wording. The cast is needed because char may be signed.
            EXPECT_TRUE(std::any_of(shownTitle.begin(), shownTitle.end(), [](char ch) {
                return static_cast<unsigned char>(ch) >= 0x80;
            })) << shownTitle;
        } else {
            EXPECT_EQ(shownTitle, c.english);
        }
    }
}
