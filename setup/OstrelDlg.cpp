/*
 * Runs the launcher window from first layout to exit. OnInitDialog binds and dresses the controls,
 * after which the message map brings clicks, mouse moves and paint requests to the handlers. An
 * Install click goes through ChoosePackage to ShellExecute, with RunAndWait swapped in for that
 * one call, and ends the program when the opener succeeds. Install, Browse and ReadMe share
 * current_, which MakeCurrent moves from button to button. The static texts have no background of
 * their own, so a changed status text needs the picture from OnEraseBkgnd painted again below it.
 */
#include "OstrelDlg.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "PackageTable.h"

#include "winui/Menu.h"
#include "winui/MessageBox.h"
#include "winui/Shell.h"
#include "winui/SysInfo.h"

extern char** environ;

namespace {

// How long the desktop's opener is waited for. Openers hand the package to the software
// installer and end at once; one still running after this has opened it itself.
constexpr auto kOpenerWait = std::chrono::seconds(10);

// Starts the program (no shell) and waits for it: whether it ended with 0, or still runs
// after kOpenerWait. An opener that finds nothing for the package ends with a failure.
bool RunAndWait(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& workingFolder) {
    // argv will point into these strings, so words must not grow or change once the pointers are
    // taken.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder changes in the child alone; an empty workingFolder keeps the launcher's.
    if (!workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    }
    pid_t child = 0;
    const int started =
        posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number when it fails; there is no child to wait for then.
    if (started != 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kOpenerWait;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG makes waitpid return 0 while the child runs, so the loop polls about every 20 ms
        // until the deadline. The steady clock keeps the wait right if the system time is changed.
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) {
            // Death by a signal counts as a failure too, like a non-zero exit code.
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (ended < 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

constexpr UINT kIcon = 128;
constexpr UINT kBackground = 130;
constexpr UINT kStandardImage = 132;
constexpr UINT kAlternateImage = 133;
constexpr const char* kAboutEntry = "&About Ostrel...";
constexpr COLORREF kTextColour = 0xFFFFFF;

struct ButtonText {
    int id;
    const char* caption;
    const char* status;
};

// Each id here needs a case in COstrelDlg::Button(): OnInitDialog uses the returned pointer
// without a null test.
constexpr ButtonText kButtons[] = {
    {COstrelDlg::kInstall, "Install", "Please click on the <Install> to continue."},
    {COstrelDlg::kUninstall, "Uninstall", "Please click on the <Uninstall> to continue."},
    {COstrelDlg::kBrowse, "Browse", "Please click on the <Browse> to continue."},
    {COstrelDlg::kReadMe, "ReadMe", "Please click on the <ReadMe> to continue."},
    {COstrelDlg::kExit, "Exit", "Exit."},
};

bool MakeFont(CFont& font, int height, int weight) {
    return font.CreateFont(height, 0, 0, 0, weight, FALSE, FALSE, 0, ANSI_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS,
                           "黑体") != FALSE;
}

}  // namespace

BEGIN_MESSAGE_MAP(COstrelDlg, CDialog)
ON_BN_CLICKED(COstrelDlg::kInstall, &COstrelDlg::OnBtnInstall)
ON_BN_CLICKED(COstrelDlg::kUninstall, &COstrelDlg::OnBtnUninstall)
ON_BN_CLICKED(COstrelDlg::kBrowse, &COstrelDlg::OnBtnBrowse)
ON_BN_CLICKED(COstrelDlg::kReadMe, &COstrelDlg::OnBtnReadMe)
ON_BN_CLICKED(COstrelDlg::kExit, &COstrelDlg::OnBtnExit)
ON_MESSAGE(WM_STATUS_TEXT, &COstrelDlg::OnStatusText)
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_CTLCOLOR()
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

COstrelDlg::COstrelDlg(CString folder, CWnd* pParent)
    : CDialog(IDD, pParent), folder_(std::move(folder)) {
    icon_ = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(kIcon));
}

COstrelDlg::~COstrelDlg() = default;

CGdipButton* COstrelDlg::Button(int id) {
    switch (id) {
        case kInstall:
            return &install_;
        case kUninstall:
            return &uninstall_;
        case kBrowse:
            return &browse_;
        case kReadMe:
            return &readMe_;
        case kExit:
            return &exit_;
        default:
            return nullptr;
    }
}

void COstrelDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // The first exchange attaches the button members to their windows; before it they have none.
    DDX_Control(pDX, kInstall, install_);
    DDX_Control(pDX, kUninstall, uninstall_);
    DDX_Control(pDX, kBrowse, browse_);
    DDX_Control(pDX, kReadMe, readMe_);
    DDX_Control(pDX, kExit, exit_);
}

BOOL COstrelDlg::OnInitDialog() {
    // Triggers DoDataExchange, so it has to come before the button members are used below.
    CDialog::OnInitDialog();

    if (CMenu* menu = GetSystemMenu(FALSE)) {
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, kAboutCommand, kAboutEntry);
    }
    SetIcon(icon_, TRUE);
    SetIcon(icon_, FALSE);

    for (const ButtonText& text : kButtons) {
        CGdipButton* button = Button(text.id);
        // The status text goes first, the reverse of the order in ButtonText.
        button->SetTexts(text.status, text.caption);
        button->LoadStdImage(kStandardImage, "PNG");
        button->LoadAltImage(kAlternateImage, "PNG");
        button->EnableAlternateImage(TRUE);
        button->EnableToggle(TRUE);
    }

    // The fonts are members because a control keeps just the handle given to SetFont: they have to
    // live as long as the controls use them.
    MakeFont(titleFont_, 40, FW_BOLD);
    MakeFont(textFont_, 18, FW_BOLD);
    MakeFont(subtitleFont_, 14, FW_NORMAL);
    struct StaticText {
        int id;
        CFont* font;
        const char* text;  // null: the template's (empty) text stays
    };
    const StaticText texts[] = {
        {kTitle, &titleFont_, "Tamok"},
        {kWelcome, &textFont_,
         "Welcome to use Tamok setup wizard. This wizard will guide you to complete Tamok "
         "installation."},
        {kStatus, &textFont_, nullptr},
        {kNotice, &textFont_, "Notice: Run the Tamok as an administrator under Windows 7."},
        {kSubtitle, &subtitleFont_, "Video Surveillance System"},
    };
    for (const StaticText& text : texts) {
        if (CWnd* control = GetDlgItem(text.id)) {
            control->SetFont(text.font);
            if (text.text != nullptr) {
                control->SetWindowText(text.text);
            }
        }
    }

    CRect client;
    GetClientRect(&client);
    // In window coordinates, right and bottom excluded. A client area of 561 by 364 gives (2, 2)
    // to (565, 368), which drops two pixels at the left and at the top.
    region_.CreateRectRgn(2, 2, client.Width() + 4, client.Height() + 4);
    SetWindowRgn(static_cast<HRGN>(region_.m_hObject), TRUE);

    if (CWnd* version = GetDlgItem(kVersion)) {
        version->ShowWindow(SW_HIDE);
    }
    return TRUE;
}

void COstrelDlg::OnCancel() {
    // Esc and Close do nothing: the launcher ends by its buttons or Enter.
}

void COstrelDlg::OnBtnInstall() {
    // MakeCurrent follows whatever StartPackage did, so Install becomes the current button after a
    // failure as well.
    StartPackage(folder_);
    MakeCurrent(&install_);
}

// path is a copy that gets the package name appended; folder_ stays as it was, so another try
// starts from the same folder. The early returns, for an unreadable version or an empty package,
// leave the window enabled.
void COstrelDlg::StartPackage(CString path) {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!::GetVersionExW(&version)) {
        return;
    }
    const setup::PackageChoice choice = setup::ChoosePackage(version);
    // Written before the test for an empty package, so that a system with nothing to install is
    // named too.
    if (CWnd* label = GetDlgItem(kVersion)) {
        label->SetWindowText(choice.label.c_str());
    }
    if (choice.package.empty()) {
        return;  // nothing to install on this system; opening the folder is not an installation
    }
    // Package paths begin with a slash, so /medium and /Win7/Tamoksetup.msi join to
    // /medium/Win7/Tamoksetup.msi.
    path += choice.package.c_str();
    // Keeps further clicks out while the opener is waited for. After a success the window stays
    // disabled, since the program is ending.
    EnableWindow(FALSE);
    // The opener's own result, not only its start, tells whether the package was opened.
    winui::ProcessStarter previous = winui::SetProcessStarter(RunAndWait);
    HINSTANCE result = ::ShellExecute(m_hWnd, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
    // Put back before the result is looked at, so that Browse and ReadMe do not wait for their
    // programs through RunAndWait.
    winui::SetProcessStarter(std::move(previous));
    const INT_PTR code = reinterpret_cast<INT_PTR>(result);
    // ShellExecute reports success with a value above 32; the lower values are error codes.
    if (code <= 32) {
        // Enabled before the box is shown, so that the launcher can be used again once the box
        // closes.
        EnableWindow(TRUE);
        const std::string package = path.GetString();
        const std::string text =
            code == SE_ERR_FNF || code == SE_ERR_PNF
                ? "The installer package is missing:\n" + package
                : "Nothing on this system opens the installer package\n" + package +
                      "\n\nInstall it from a terminal:\n    sudo apt install '" + package + "'";
        ::MessageBox(m_hWnd, text.c_str(), "Install", MB_OK | MB_ICONERROR);
        return;
    }
    ::PostQuitMessage(0);
}

void COstrelDlg::OnBtnUninstall() {
    // Keeps its look and status text; there is nothing to start.
}

void COstrelDlg::OnBtnBrowse() {
    ::ShellExecute(::GetDesktopWindow(), "open", "explorer.exe", folder_, nullptr, SW_SHOWNORMAL);
    MakeCurrent(&browse_);
}

void COstrelDlg::OnBtnReadMe() {
    CString readMe;
    readMe.Format("%s/ReadMe.txt", folder_.GetString());
    ::ShellExecute(m_hWnd, "open", readMe, nullptr, "", SW_SHOWNORMAL);
    MakeCurrent(&readMe_);
}

void COstrelDlg::OnBtnExit() {
    // Ends the dialog directly, because OnCancel is overridden to do nothing.
    EndDialog(IDCANCEL);
}

// Gives button the alternate look and takes it from the one that had it. After Install and then
// Browse, Install is standard with its toggle off and Browse is alternate with its toggle on.
// Clicking the current button again skips the reset and sets the same state once more. button must
// not be null.
void COstrelDlg::MakeCurrent(CGdipButton* button) {
    if (current_ != nullptr && current_ != button) {
        current_->SetAlternate(FALSE);
        current_->SetGreyed(FALSE);
        current_->Invalidate();
        current_->EnableToggle(FALSE);
        current_->SetLastImage(CGdipButton::kStandard);
    }
    current_ = button;
    button->SetAlternate(TRUE);
    button->SetGreyed(FALSE);
    button->EnableToggle(TRUE);
    button->SetLastImage(CGdipButton::kAlternate);
    Invalidate();
}

// The sender keeps the CString, which is read during this call, so a sender with a local string
// has to send the message, not post it. A null pointer clears the line.
LRESULT COstrelDlg::OnStatusText(WPARAM, LPARAM lParam) {
    const auto* text = reinterpret_cast<const CString*>(lParam);
    SetStatus(text != nullptr ? *text : CString());
    return 0;
}

void COstrelDlg::SetStatus(const CString& text) {
    CWnd* status = GetDlgItem(kStatus);
    if (status == nullptr) {
        return;
    }
    CString shown;
    status->GetWindowText(shown);
    // OnMouseMove comes here with each move; without this test the line would be repainted each
    // time.
    if (shown == text) {
        return;
    }
    status->SetWindowText(text);
    // The text is drawn without a background: the picture under it is painted again first.
    CRect rect;
    status->GetWindowRect(&rect);
    ScreenToClient(&rect);
    InvalidateRect(&rect, TRUE);
}

BOOL COstrelDlg::OnEraseBkgnd(CDC* pDC) {
    CRect client;
    GetClientRect(&client);
    CBitmap picture;
    // Loaded anew at each erase and stretched to the client area; if it cannot be loaded, a plain
    // dark blue fill takes its place.
    if (picture.LoadBitmap(kBackground)) {
        BITMAP info{};
        picture.GetBitmap(&info);
        CDC memory;
        memory.CreateCompatibleDC(pDC);
        CBitmap* previous = memory.SelectObject(&picture);
        pDC->SetStretchBltMode(COLORONCOLOR);
        pDC->StretchBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, info.bmWidth,
                        info.bmHeight, SRCCOPY);
        // A bitmap must not be deleted while it is selected into a DC, so the earlier one goes
        // back first.
        memory.SelectObject(previous);
    } else {
        pDC->FillSolidRect(&client, RGB(24, 40, 72));
    }
    for (CGdipButton* button : {&install_, &uninstall_, &browse_, &exit_}) {
        button->SetBackground(pDC);
    }
    // TRUE reports the background as done, so no default erasing follows.
    return TRUE;
}

void COstrelDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    CDialog::OnLButtonDown(nFlags, point);
    // Dragged from anywhere, as by a caption. The caption drag starts where the cursor is, on
    // the screen.
    CPoint screen = point;
    ClientToScreen(&screen);
    // Posted, so the drag begins after this handler has returned.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
}

void COstrelDlg::OnMouseMove(UINT nFlags, CPoint point) {
    // Moves over a button go to the button's own window, so a move that arrives here means the
    // mouse is off the buttons.
    SetStatus(CString());
    CDialog::OnMouseMove(nFlags, point);
}

HBRUSH COstrelDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(kTextColour);
        // The null brush paints nothing, which lets the picture show through the static texts.
        // Being a stock object, it needs no deleting.
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
    return brush;
}

void COstrelDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    // Windows uses the low four bits of a system command itself, so they are masked off: 0x0012
    // still matches kAboutCommand, 0x0010.
    if ((nID & 0xFFF0) == kAboutCommand) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(nID, lParam);
}

void COstrelDlg::OnPaint() {
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        const int iconWidth = ::GetSystemMetrics(SM_CXICON);
        const int iconHeight = ::GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        // Centres the icon: a client 36 pixels wide and a 32 pixel icon give (36 - 32 + 1) / 2 =
        // 2.
        dc.DrawIcon((rect.Width() - iconWidth + 1) / 2, (rect.Height() - iconHeight + 1) / 2,
                    icon_);
        return;
    }
    CDialog::OnPaint();
}

HCURSOR COstrelDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(icon_);
}
