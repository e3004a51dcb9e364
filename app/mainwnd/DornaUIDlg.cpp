/*
 * Builds the main window, routes its commands and takes it down again. OnInitDialog creates the
 * controls, child dialogs, video area and device services in a fixed order, and OnDestroy stops
 * the services and callbacks before the libraries and sheets they use. The tool number, an index
 * into kTools, ties everything together: it selects the tab entry, the window, the handler and the
 * command id, so menus and tab buttons meet in OnCmdMsg. The Close button, Escape, Enter and the
 * exit command pass through CloseProgram, which asks its questions and then calls EndProgram to
 * end the dialog loop.
 */
#include "mainwnd/DornaUIDlg.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "controls/ToolbarBand.h"
#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "core/LangTable.h"
#include "core/LocalConfigFile.h"
#include "core/MessageBus.h"
#include "core/OperationLog.h"
#include "core/SelectedWindow.h"
#include "decode/Decode.h"
#include "display/Display.h"
#include "mainwnd/AboutDlg.h"
#include "mainwnd/DecodedPictureSink.h"
#include "mainwnd/DornaUIApp.h"
#include "mainwnd/ProgramBoxes.h"
#include "mainwnd/ProgramFolder.h"
#include "recorderpages/RecorderPages.h"
#include "remotecfg/RemoteConfigPages.h"
#include "tessel/Layout.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"
#include "winui/Shell.h"
#include "winui/User32.h"

namespace {

constexpr COLORREF kBackground = RGB(50, 58, 81);
// The same id is given to SetTimer in OnInitDialog and to KillTimer in OnDestroy, so the two have
// to stay in step.
constexpr UINT_PTR kLogPurgeTimer = 1;
// How long the end waits for the cancelled device calls to return.
constexpr int kEndDeviceCallsWaitMs = 1000;
// The video area spans x 230 to 1022 and y 68 to 706. That clears the 228-wide sheets on the left,
// the 66 pixels of painted bands at the top, and the control bars that start 60 pixels above the
// bottom.
constexpr int kVideoLeft = 230;
constexpr int kVideoTop = 68;
constexpr int kVideoWidth = 792;
constexpr int kVideoHeight = 638;

// The bitmaps are stored as normal, normal hover, active and active hover, the order in which
// DressTabButtons copies them. englishPad goes in front of the caption only in English. A row's
// position is its tool number, so moving a row also means changing ToolWindow, the handler table
// in OnCmdMsg, the menu calls in ShowTitleMenu and the order of the command ids.
struct ToolRow {
    UINT button;
    int bitmaps[4];
    int textId;
    const char* englishPad;
};
// The function table, by index.
constexpr ToolRow kTools[CDornaUIDlg::kToolCount] = {
    {1005, {581, 582, 609, 610}, 933, "    "}, {1006, {589, 590, 617, 618}, 346, ""},
    {1001, {585, 586, 613, 614}, 401, "  "},   {1004, {576, 577, 605, 606}, 409, "  "},
    {1016, {591, 592, 603, 604}, 779, "  "},   {1092, {574, 575, 599, 600}, 677, "      "},
    {1003, {646, 647, 648, 649}, 659, ""},     {1095, {593, 594, 601, 602}, 419, "      "},
    {1096, {579, 580, 607, 608}, 418, "  "},   {1097, {583, 584, 611, 612}, 447, "      "},
    {1098, {587, 588, 615, 616}, 442, "  "},   {1002, {589, 590, 617, 618}, 352, ""},
    {475, {589, 590, 617, 618}, 860, ""},      {476, {748, 751, 749, 750}, 1123, "  "},
};
// Control ids of the tab buttons as the dialog template orders them.
constexpr UINT kTabButtonIds[CDornaUIDlg::kToolCount] = {1006, 1001, 1002, 1003, 1004, 475,  1005,
                                                         1095, 1096, 1097, 1098, 1016, 1092, 476};

// A transparent image button with its caption in white over the bitmaps.
void DressCaptionButton(CButtonST& button, UINT hotBitmap, UINT normalBitmap, CFont* font) {
    // The hover bitmap comes first and the normal one second, here and in the other SetBitmaps
    // calls. Swapped arguments would show the hover picture at rest.
    button.SetBitmaps(hotBitmap, 0, normalBitmap, 0);
    button.SetFont(font);
    button.DrawTransparent();
    button.SetShowText(TRUE);
    button.SetAlign(3);
    button.SetColor(1, RGB(255, 255, 255));
    button.SetColor(3, RGB(255, 255, 255));
    button.DrawBorder(FALSE);
}

}  // namespace

// The tool commands, full screen and exit have no entry here because OnCmdMsg takes them before
// the map is searched. Id 1012 appears twice without a clash: once as a button click and once as a
// tree's NM_CLICK notification, which are told apart by message kind.
BEGIN_MESSAGE_MAP(CDornaUIDlg, CDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_SYSCOMMAND()
ON_WM_INITMENUPOPUP()
ON_WM_DESTROY()
ON_WM_MOVE()
ON_COMMAND_RANGE(1629, 1634, &CDornaUIDlg::OnTitleMenu)
ON_BN_CLICKED(1018, &CDornaUIDlg::OnMinimise)
ON_BN_CLICKED(1008, &CDornaUIDlg::OnRestoreButton)
ON_BN_CLICKED(1017, &CDornaUIDlg::OnCloseButton)
ON_BN_CLICKED(1015, &CDornaUIDlg::OnMoreTabs)
ON_BN_CLICKED(1009, &CDornaUIDlg::OnVolumeButton)
ON_COMMAND(ID_ABOUT, &CDornaUIDlg::OnAbout)
ON_COMMAND(ID_USER_MANUAL, &CDornaUIDlg::OnUserManual)
ON_COMMAND(32927, &CDornaUIDlg::OnPlaybackAudio)
ON_COMMAND(ID_TIME_SEARCH, &CDornaUIDlg::OnTimeSearch)
ON_COMMAND(ID_FILE_MANAGE, &CDornaUIDlg::OnFileManage)
ON_COMMAND(ID_EVENT_SEARCH, &CDornaUIDlg::OnEventSearch)
ON_COMMAND(ID_DATA_BACKUP, &CDornaUIDlg::OnDataBackup)
ON_MESSAGE(WM_MAIN_AUDIO_SOURCE, &CDornaUIDlg::OnAudioSource)
ON_MESSAGE(WM_MAIN_SHOW_PTZ_TAB, &CDornaUIDlg::OnShowPtzTab)
ON_MESSAGE(WM_MAIN_NETWORK_BREAK, &CDornaUIDlg::OnNetworkBreak)
ON_MESSAGE(WM_MAIN_REFRESH_WINDOW_LABELS, &CDornaUIDlg::OnRefreshWindowLabels)
ON_MESSAGE(WM_MAIN_EXIT_FULL_SCREEN, &CDornaUIDlg::OnExitFullScreen)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_COMMAND(ID_WINDOW_CLOSE, &CDornaUIDlg::OnWindowClose)
ON_COMMAND(ID_WINDOW_CLOSE_ALL, &CDornaUIDlg::OnWindowCloseAll)
ON_COMMAND(ID_STREAM_MAIN, &CDornaUIDlg::OnStreamMain)
ON_COMMAND(ID_STREAM_SUB, &CDornaUIDlg::OnStreamSub)
ON_COMMAND(ID_AUDIO_OPEN, &CDornaUIDlg::OnAudioOpen)
ON_COMMAND(ID_RECORD_TOGGLE, &CDornaUIDlg::OnRecordToggle)
ON_MESSAGE(WM_MAIN_CLOSE_DEVICE_WINDOWS, &CDornaUIDlg::OnCloseDeviceWindows)
ON_MESSAGE(WM_MAIN_WINDOWS_CLOSED, &CDornaUIDlg::OnWindowsClosed)
ON_MESSAGE(WM_MAIN_GET_AUDIO_WINDOW, &CDornaUIDlg::OnGetAudioWindow)
ON_MESSAGE(WM_MAIN_RESET_GROUP_PREVIEW, &CDornaUIDlg::OnResetGroupPreview)
ON_MESSAGE(WM_MAIN_QUERY_DEVICE_SHOWN, &CDornaUIDlg::OnQueryDeviceShown)
ON_MESSAGE(WM_MAIN_QUERY_GROUP_SHOWN, &CDornaUIDlg::OnQueryGroupShown)
ON_MESSAGE(WM_MAIN_ARM_DEVICE, &CDornaUIDlg::OnArmDevice)
ON_MESSAGE(WM_MAIN_DEVICE_ALARM_REPAINT, &CDornaUIDlg::OnDeviceAlarmRepaint)
ON_MESSAGE(WM_APP + 29, &CDornaUIDlg::OnRecorderMessagePosted)
ON_MESSAGE(WM_MAIN_DEVICE_TYPE, &CDornaUIDlg::OnDeviceType)
ON_BN_CLICKED(1010, &CDornaUIDlg::OnAlarmPanelStrip)
ON_BN_CLICKED(1012, &CDornaUIDlg::OnAlarmPanelLarge)
ON_BN_CLICKED(1013, &CDornaUIDlg::OnShowEventList)
ON_BN_CLICKED(1007, &CDornaUIDlg::OnShowAlarmList)
ON_MESSAGE(WM_MAIN_RECORD_STATE, &CDornaUIDlg::OnRecordState)
ON_WM_TIMER()
ON_MESSAGE(WM_MAIN_DISK_WATCH_ROUND, &CDornaUIDlg::OnDiskWatchRound)
ON_COMMAND(1055, &CDornaUIDlg::OnSearch)
ON_COMMAND(1065, &CDornaUIDlg::OnTimePlayback)
ON_NOTIFY(NM_CLICK, 1012, &CDornaUIDlg::OnSearchTreeClick)
ON_NOTIFY(NM_DBLCLK, 1081, &CDornaUIDlg::OnEventListDblClk)
ON_NOTIFY(NM_DBLCLK, 1087, &CDornaUIDlg::OnFileListDblClk)
ON_MESSAGE(WM_MAIN_SEARCH_DEVICE, &CDornaUIDlg::OnSearchDevice)
ON_MESSAGE(WM_MAIN_CALENDAR_CHANGED, &CDornaUIDlg::OnCalendarChanged)
ON_MESSAGE(WM_MAIN_RERUN_SEARCH, &CDornaUIDlg::OnRerunSearch)
ON_MESSAGE(WM_MAIN_SHOW_SEARCH_VIEW, &CDornaUIDlg::OnShowSearchView)
ON_MESSAGE(WM_MAIN_SEEK_RECORD, &CDornaUIDlg::OnSeekRecord)
ON_MESSAGE(WM_MAIN_CHECK_RECORD_TIME, &CDornaUIDlg::OnCheckRecordTime)
END_MESSAGE_MAP()

CDornaUIDlg::CDornaUIDlg(CWnd* parent) : CDialog(IDD, parent) {
    // Without an application object the icon stays null. The page installers run in the
    // constructor, so m_dlgRemoteConfig has its pages before any window of this dialog exists.
    m_hIcon = AfxGetApp() != nullptr ? AfxGetApp()->LoadIcon(128) : nullptr;
    InstallRecorderPages(m_dlgRemoteConfig);
    InstallRemoteConfigPages(m_dlgRemoteConfig);
    m_dlgRemoteConfig.InstallCameraPages();
}

CDornaUIDlg::~CDornaUIDlg() {
    // OnDestroy has normally stopped the watch already. This second call covers a dialog destroyed
    // without ever getting a window, so StopDiskWatch has to bear being called twice and without a
    // start.
    StopDiskWatch();
}

void CDornaUIDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // m_tabButtons follows the template order, not the tool number. Position 6 holds control 1005,
    // which is tool 0, while position 0 holds 1006, which is tool 1. Go through the tool entry's
    // pButton when starting from a tool number.
    for (int i = 0; i < kToolCount; ++i) {
        DDX_Control(dx, static_cast<int>(kTabButtonIds[i]),
                    m_tabButtons[static_cast<std::size_t>(i)]);
    }
    DDX_Control(dx, 1011, m_stcProduct);
    DDX_Control(dx, 1015, m_btnMoreTabs);
    for (int i = 0; i < 6; ++i) {
        DDX_Control(dx, 1629 + i, m_titleButtons[static_cast<std::size_t>(i)]);
    }
    DDX_Control(dx, 1007, m_btnAlarm);
    DDX_Control(dx, 1013, m_btnEvent);
    DDX_Control(dx, 1009, m_btnVolume);
    DDX_Control(dx, 1012, m_btn1012);
    DDX_Control(dx, 1010, m_btn1010);
    DDX_Control(dx, 1017, m_btnClose);
    DDX_Control(dx, 1008, m_btnRestore);
    DDX_Control(dx, 1018, m_btnMinimise);
    DDX_Control(dx, 1458, m_stcClock);
}

BOOL CDornaUIDlg::OnInitDialog() {
    // The base call comes first because it runs DoDataExchange, which attaches the member buttons
    // and statics to their controls. The styling and placing below need those windows.
    CDialog::OnInitDialog();
    CString aboutText;
    if (CMenu* systemMenu = GetSystemMenu(FALSE);
        systemMenu != nullptr && aboutText.LoadString(101)) {
        systemMenu->AppendMenu(MF_SEPARATOR);
        // Command 16 is the value OnSysCommand compares with after masking. It is a multiple of
        // 16, so clearing the low four bits leaves it whole.
        systemMenu->AppendMenu(MF_STRING, 16, aboutText);
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetWindowText(Text(950).c_str());
    ShowWindow(SW_SHOWDEFAULT);

    RegisterDecodedPictureSink(this);
    GetDeviceManager().Load();
    GetDeviceManager().StartAutoLogin();

    m_nMaxTabs = 5;
    m_nMenuMarkItem = -1;
    // The base size equals the smallest screen CDornaUIApp accepts, 1024 by 768. The extra width
    // and height are what the window has beyond that size; they start at zero and are handed to
    // the layout calls of the bars and sheets.
    m_nWidth = 1024;
    m_nHeight = 768;
    m_nExtraWidth = 0;
    m_nExtraHeight = 0;
    m_brushBack.CreateSolidBrush(kBackground);
    SetWindowPos(nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow();

    // 1033 is the Windows language id of US English. Every other language gets the font with the
    // GB2312 character set.
    if (GetLangTable().GetLangId() == 1033) {
        m_font.CreateFont(16, 0, 0, 0, 560, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
    } else {
        m_font.CreateFont(14, 0, 0, 0, 560, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, FF_SWISS, "宋体");
    }
    const int titleTexts[6] = {448, 1121, 934, 1122, 659, 355};
    for (int i = 0; i < 6; ++i) {
        CButtonST& button = m_titleButtons[static_cast<std::size_t>(i)];
        DressCaptionButton(button, 529, 132, &m_font);
        button.SetWindowText(Text(titleTexts[i]).c_str());
    }
    // Index 4 is control 1633, since the title buttons run from 1629. OnTitleMenu returns at once
    // for that id, so the hidden button has no menu behind it.
    m_titleButtons[4].ShowWindow(SW_HIDE);

    // This fills the tool entries, including their button pointers, so it has to run before
    // entries are put in the open list and laid out.
    DressTabButtons();
    m_openTabs.clear();
    m_openTabs.push_back(Tool(0));
    m_pActiveTool = Tool(1);
    LayoutTabs();

    CRect window;
    GetWindowRect(&window);
    const int windowHeight = window.Height();
    // The three bottom buttons are 72 wide and sit edge to edge at x 8, 80 and 152, ending at 224.
    // Their height of 24 matches the bottom band that OnPaint draws.
    m_btnAlarm.SetWindowPos(nullptr, 8, windowHeight - 24, 72, 24, SWP_NOZORDER | SWP_SHOWWINDOW);
    m_btnEvent.SetWindowPos(nullptr, 80, windowHeight - 24, 72, 24, SWP_NOZORDER | SWP_SHOWWINDOW);
    m_btnVolume.SetWindowPos(nullptr, 152, windowHeight - 24, 72, 24,
                             SWP_NOZORDER | SWP_SHOWWINDOW);
    DressCaptionButton(m_btnAlarm, 572, 571, &m_font);
    DressCaptionButton(m_btnEvent, 572, 571, &m_font);
    m_btnAlarm.SetWindowText(Text(425).c_str());
    m_btnEvent.SetWindowText(Text(941).c_str());
    const UINT plainButtons[3][2] = {{568, 567}, {566, 565}, {570, 569}};
    CButtonST* plain[3] = {&m_btnVolume, &m_btn1012, &m_btn1010};
    for (int i = 0; i < 3; ++i) {
        plain[i]->SetWindowText("");
        plain[i]->SetBitmaps(plainButtons[i][0], 0, plainButtons[i][1], 0);
        plain[i]->DrawTransparent();
        plain[i]->DrawBorder(FALSE);
        plain[i]->SetTooltipText("");
    }
    const UINT icons[3][2] = {{142, 141}, {144, 143}, {146, 145}};
    CButtonST* windowButtons[3] = {&m_btnClose, &m_btnRestore, &m_btnMinimise};
    for (int i = 0; i < 3; ++i) {
        windowButtons[i]->SetWindowText("");
        windowButtons[i]->SetIcon(icons[i][0], icons[i][1]);
        windowButtons[i]->DrawBorder(FALSE);
        windowButtons[i]->ShowWindow(SW_SHOW);
    }
    m_btnMoreTabs.SetWindowText("");
    m_btnMoreTabs.SetBitmaps(598, 0, 597, 0);
    m_btnMoreTabs.DrawTransparent();
    m_btnMoreTabs.DrawBorder(FALSE);

    m_fontSmall.CreateFont(10, 5, 0, 2, 400, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
    CRect client;
    GetClientRect(&client);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    m_stcClock.SetFont(&m_fontSmall);
    m_stcClock.SetWindowText(CTimePanel::FormatClock(local).c_str());
    m_stcClock.SetWindowPos(nullptr, client.right - 130, client.top + 30, 130, 30, SWP_NOZORDER);
    m_stcClock.ShowWindow(SW_HIDE);

    m_dlgClock.Create(CTimePanel::IDD, this);
    m_dlgClock.SetWindowPos(nullptr, client.right - 150, client.top + 26, 150, 40,
                            SWP_NOZORDER | SWP_SHOWWINDOW);
    m_stcProduct.SetFont(&m_fontSmall);
    m_stcProduct.SetWindowText("Tamok");
    m_stcProduct.ShowWindow(SW_SHOW);

    // The video area: the display mode first, then the window, then the display library.
    SetVideoDisplayModeFromScreen();
    m_videoArea.SubclassDlgItem(kVideoAreaId, this);
    m_videoArea.SetWindowPos(nullptr, kVideoLeft, kVideoTop, kVideoWidth, kVideoHeight,
                             SWP_NOZORDER);
    m_videoArea.ShowWindow(SW_HIDE);

    m_dlgPlaybackBar.Create(CSearchMainDlg::IDD, this);
    m_dlgLive.Create(CLiveDlg::IDD, this);
    for (CDialog* bar :
         {static_cast<CDialog*>(&m_dlgPlaybackBar), static_cast<CDialog*>(&m_dlgLive)}) {
        // Both bars get the same rectangle and start hidden, so only one should be shown at a
        // time. They begin 60 above the client bottom and are 36 high, which ends them exactly at
        // the 24-pixel bottom band.
        bar->SetWindowPos(nullptr, client.left + 230, client.bottom - 60, client.Width() - 230, 36,
                          SWP_NOZORDER | SWP_HIDEWINDOW);
    }
    m_dlgPlaybackBar.LayoutControls(m_nExtraWidth, m_nExtraHeight);
    m_dlgLive.LayoutButtons(m_nExtraWidth, m_nExtraHeight);

    m_pSettingSheet = std::make_unique<CSettingSheet>(this);
    m_pSettingSheet->Create(CSettingSheet::IDD, this);
    m_pSettingSheet->SetWindowPos(nullptr, client.left, client.bottom - 344, 228, 320,
                                  SWP_NOZORDER | SWP_HIDEWINDOW);
    m_pSettingSheet->LayoutPages(m_nExtraWidth, m_nExtraHeight);
    m_pMysheet = std::make_unique<CMysheet>(this);
    m_pMysheet->Create(CMysheet::IDD, this);
    // The two sheets share the left column without a gap. This one runs from 68 below the top to
    // 344 above the bottom, where the setting sheet starts. In a client 768 high that is 68 to 424
    // here and 424 to 744 for the setting sheet, so a change to 344 or 412 must be made in both.
    m_pMysheet->SetWindowPos(nullptr, client.left, client.top + 68, 228, client.Height() - 412,
                             SWP_NOZORDER | SWP_HIDEWINDOW);
    m_pMysheet->LayoutPages(m_nExtraWidth, m_nExtraHeight);
    // GetWindowRect gives screen coordinates, so this rectangle goes stale whenever the main
    // window moves. OnMove reads it again and passes it on.
    m_videoArea.GetWindowRect(&m_rcVideoArea);
    m_pMysheet->SetVideoArea(m_rcVideoArea.left, m_rcVideoArea.top, m_rcVideoArea.right,
                             m_rcVideoArea.bottom);

    m_dlgAlarmList.Create(CSystemLogDlg::IDD, this);
    m_dlgEventList.Create(CSystemEventDlg::IDD, this);
    m_pAlarmPane = &m_dlgAlarmList;
    m_nAlarmPaneMode = 0;
    // The alarm and event lists occupy the same rectangle, and m_pAlarmPane records which of them
    // is current. Both start hidden, with their columns already set up.
    const CRect panes = AlarmPaneRect(client, m_nAlarmPaneMode);
    for (CEventListPane* pane : {static_cast<CEventListPane*>(&m_dlgAlarmList),
                                 static_cast<CEventListPane*>(&m_dlgEventList)}) {
        pane->SetWindowPos(&CWnd::wndTop, panes.left, panes.top, panes.Width(), panes.Height(),
                           SWP_HIDEWINDOW);
        pane->InitColumns();
    }
    // The callbacks capture this dialog, so OnDestroy clears them before the things they draw from
    // are taken down. Network breaks are drawn after the marks and therefore lie on top of them.
    m_videoArea.paintOver = [this](CDC& dc) {
        DrawMarks(dc);
        DrawNetworkBreaks(dc);
    };
    m_videoArea.picturesChanged = [this] { ForgetRefreshedNetworkBreaks(); };
    OpenRecorderMailbox();

    m_menuMain.LoadMenu(129);
    // These indexes are template positions: 2 is control 1002, tool 11, and 5 is control 475, tool
    // 12.
    m_tabButtons[2].ShowWindow(SW_HIDE);  // Map
    m_tabButtons[5].ShowWindow(SW_HIDE);  // Video Wall

    LAYOUT_Init(128);
    // The display library is given the video area's window handle, so the control must be
    // subclassed before this point. The area is then set before the split mode, and the ports are
    // read only after both.
    DISPLAY_Init(m_videoArea.Handle(), 132);
    LAYOUT_SetDisplayArea(static_cast<std::uint16_t>(m_rcVideoArea.left),
                          static_cast<std::uint16_t>(m_rcVideoArea.top),
                          static_cast<std::uint16_t>(m_rcVideoArea.Width()),
                          static_cast<std::uint16_t>(m_rcVideoArea.Height()));
    LAYOUT_SetSplitMode(0x20000, true, 0);
    std::array<_display_port, 132> ports{};
    const std::int32_t count = LAYOUT_GetLayoutInfo(ports.data(), 132);
    // With no ports returned, nothing is selected or highlighted. Otherwise the first port's index
    // goes both to the selected-window state and to the highlight, which keeps what the user sees
    // and what commands act on the same.
    if (count > 0) {
        DISPLAY_SetDisplayPort(ports.data(), count);
        GetSelectedWindow().SetIndex(ports[0].portIndex);
        DISPLAY_HighLightWindow(ports[0].portIndex);
    }

    m_ports = {};
    m_bPlaybackShown = 0;
    m_bLiveMode = 1;
    m_nMenuChannelKey = 0;
    m_nLastDateDevice = 0;
    m_nLiveAudioWindow = -1;
    m_nZoomFirstWindow = -1;
    m_bFullScreen = 0;
    // Minus one means that no window has playback sound. OnPlaybackAudio compares this field with
    // the selected window to decide between switching on and off.
    m_nPlaybackAudioWindow = -1;
    m_nSearchMode = 0;
    m_nSavedSplitMode = 0x10000;

    SetTimer(kLogPurgeTimer, LogPurgePeriodMs(), nullptr);
    // Start-up opens the control panel through the same handler as its tab and menu command. It
    // comes after the sheets, bars and video area have been created.
    OnToolControlPanel();

    m_dlgVolume.Create(CAudioDlg::IDD, this);
    CRect volume;
    m_btnVolume.GetWindowRect(&volume);
    CRect popup;
    m_dlgVolume.GetWindowRect(&popup);
    // SWP_NOSIZE makes the two zero sizes ignored, so the popup keeps its template size. Its
    // bottom edge lands 2 pixels above the volume button. OnVolumeButton places it afresh before
    // showing it.
    m_dlgVolume.SetWindowPos(nullptr, volume.left + 122, volume.top - 2 - popup.Height(), 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    if (auto* app = dynamic_cast<CDornaUIApp*>(AfxGetApp())) {
        // The popup receives the addresses of the application's volume fields, not copies of their
        // values. The application object owns this dialog, so those fields outlive the pointers.
        m_dlgVolume.SetVolumeSlots(&app->m_nLiveVolume, &app->m_nTalkVolume,
                                   &app->m_nPlaybackVolume);
    }
    m_bEventSearchMode = 0;
    StartDiskWatch();
    // By the dialog convention, FALSE tells the framework not to move the focus to the default
    // control.
    return FALSE;
}

// Joins each kTools row to its control by matching control ids, because the table and the template
// use different orders. Each row's id must also occur in kTabButtonIds, or pButton would stay
// unset and the dressing below would dereference it.
void CDornaUIDlg::DressTabButtons() {
    const bool english = GetLangTable().GetLangId() == 1033;
    for (int i = 0; i < kToolCount; ++i) {
        _STRUCT_TOOL_MENU& entry = m_toolMenus[static_cast<std::size_t>(i)];
        const ToolRow& row = kTools[i];
        entry.nIndex = i;
        entry.nBmpNormal = row.bitmaps[0];
        entry.nBmpNormalHover = row.bitmaps[1];
        entry.nBmpActive = row.bitmaps[2];
        entry.nBmpActiveHover = row.bitmaps[3];
        entry.nTextId = row.textId;
        // OnCmdMsg reverses this sum. Tool 9 gets ID_TOOL_CONTROL_PANEL + 9, and subtracting the
        // base there gives 9 again, so the command ids must be consecutive and in table order.
        entry.nCommand = static_cast<std::int32_t>(ID_TOOL_CONTROL_PANEL) + i;
        for (int b = 0; b < kToolCount; ++b) {
            if (kTabButtonIds[b] == row.button) {
                entry.pButton = &m_tabButtons[static_cast<std::size_t>(b)];
            }
        }
        const std::string caption =
            (english ? std::string(row.englishPad) : std::string()) + Text(row.textId);
        DressCaptionButton(*entry.pButton, static_cast<UINT>(entry.nBmpNormalHover),
                           static_cast<UINT>(entry.nBmpNormal), &m_font);
        entry.pButton->SetWindowText(caption.c_str());
        entry.pButton->ShowWindow(SW_HIDE);
    }
    SetTabLook(Tool(0), true);
}

// Swaps the normal and hover bitmaps as a pair, so an active tab keeps its active look under the
// mouse. A null entry, or one without a button, is ignored, which lets callers pass a tool that
// may not be set.
void CDornaUIDlg::SetTabLook(_STRUCT_TOOL_MENU* entry, bool active) {
    if (entry != nullptr && entry->pButton != nullptr) {
        entry->pButton->SetBitmaps(
            static_cast<UINT>(active ? entry->nBmpActiveHover : entry->nBmpNormalHover), 0,
            static_cast<UINT>(active ? entry->nBmpActive : entry->nBmpNormal), 0);
        entry->pButton->Invalidate();
    }
}

// Maps a tool number to the window that shows it. Tool 11 has no window and gives null, as does a
// number out of range, so callers must check the result. Tool 1 gives the video area itself rather
// than a dialog.
CWnd* CDornaUIDlg::ToolWindow(int index) {
    switch (index) {
        case 0:
            return &m_dlgPanel;
        case 1:
            return &m_videoArea;
        case 2:
            return &m_dlgTimeLine;
        case 3:
            return &m_dlgFileSearch;
        case 4:
            return &m_dlgEventSearch;
        case 5:
            return &m_dlgBackup;
        case 6:
            return &m_dlgLogSearch;
        case 7:
            return &m_dlgDeviceManage;
        case 8:
            return &m_dlgLocalConfig;
        case 9:
            return &m_dlgRemoteConfig;
        case 10:
            return &m_dlgUserManage;
        case 12:
            return &m_dlgTvWall;
        case 13:
            return &m_dlgTools;
        default:
            return nullptr;
    }
}

// --- services ---

bool CDornaUIDlg::IsRecording() {
    // The sheet exists only between OnInitDialog and OnDestroy. Outside that span the answer is
    // no.
    return m_pMysheet != nullptr && m_pMysheet->IsRecording() != 0;
}

void CDornaUIDlg::StopAllRecording() {
    // This calls a toggle, not a plain stop, so CloseProgram and EndProgram both ask IsRecording
    // first. A new caller should do the same.
    m_dlgLive.ToggleRecordAll();
}

// --- painting ---

void CDornaUIDlg::OnPaint() {
    // The paint DC is made before the early return on purpose: constructing it validates the
    // update region. Returning without it would make the system send WM_PAINT again and again.
    CPaintDC dc(this);
    if (IsIconic()) {
        return;
    }
    if (!m_bFullScreen) {
        CRect client;
        GetClientRect(&client);
        // The bands cover 0 to 26 and 26 to 66 at the top and the last 24 pixels at the bottom.
        // The button and bar positions in OnInitDialog count on these heights. In full screen none
        // of them is drawn.
        StretchBitmapResource(dc, 132, client.left, client.top, client.Width(), 26);
        StretchBitmapResource(dc, 235, client.left, client.top + 26, client.Width(), 40);
        StretchBitmapResource(dc, 573, client.left, client.bottom - 24, client.Width(), 24);
        // The video area paints itself from its frame buffer: what changes the windows
        // recomposes them (DISPLAY_Refresh) where it changes them.
    }
}

BOOL CDornaUIDlg::OnEraseBkgnd(CDC* dc) {
    CDialog::OnEraseBkgnd(dc);
    return TRUE;
}

HBRUSH CDornaUIDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (controlType == CTLCOLOR_DLG) {
        return m_brushBack;
    }
    if (controlType == CTLCOLOR_STATIC && wnd != nullptr) {
        dc->SetBkMode(TRANSPARENT);
        const int id = wnd->GetDlgCtrlID();
        // These are the clock and product texts. The null brush leaves the picture behind them
        // visible, where the background brush would paint a solid box over it.
        if (id == 1458 || id == 1011) {
            dc->SetTextColor(RGB(180, 180, 180));
            return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
        }
        dc->SetTextColor(RGB(255, 255, 255));
        return m_brushBack;
    }
    return CDialog::OnCtlColor(dc, wnd, controlType);
}

void CDornaUIDlg::OnSysCommand(UINT id, LPARAM lParam) {
    // Windows uses the low four bits of a system command for itself, so they are masked off before
    // comparing: 0x13 and 0x10 both count as the About item.
    if ((id & 0xFFF0) == 16) {
        OnAbout();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

void CDornaUIDlg::OnInitMenuPopup(CMenu* popup, UINT, BOOL) {
    if (popup == nullptr) {
        return;
    }
    const UINT count = popup->GetMenuItemCount();
    for (UINT i = 0; i < count; ++i) {
        // A row that opens a submenu is skipped before its state is read, because for such a row
        // GetMenuState packs the number of submenu items into the result.
        if (popup->GetSubMenu(static_cast<int>(i)) != nullptr) {
            continue;
        }
        const UINT state = popup->GetMenuState(i, MF_BYPOSITION);
        if ((state & MF_SEPARATOR) != 0) {
            continue;
        }
        // The stream mark is the window menu's: a title menu has other rows at its place.
        const UINT id = popup->GetMenuItemID(static_cast<int>(i));
        // The mark needs both the remembered position and a stream command at that position. At
        // its starting value of -1 no row matches.
        if (static_cast<std::int32_t>(i) == m_nMenuMarkItem &&
            (id == ID_STREAM_MAIN || id == ID_STREAM_SUB)) {
            popup->CheckMenuRadioItem(i, i, i, MF_BYPOSITION);
        }
    }
}

void CDornaUIDlg::OnMove(int x, int y) {
    CDialog::OnMove(x, y);
    // Moves also arrive during OnInitDialog, when the window is sized and centred before the video
    // area is attached and the sheet is made. Both checks are needed for those early calls.
    if (m_videoArea.m_hWnd != nullptr) {
        m_videoArea.SyncGeometry();
        m_videoArea.GetWindowRect(&m_rcVideoArea);
        LAYOUT_SetDisplayArea(static_cast<std::uint16_t>(m_rcVideoArea.left),
                              static_cast<std::uint16_t>(m_rcVideoArea.top),
                              static_cast<std::uint16_t>(m_rcVideoArea.Width()),
                              static_cast<std::uint16_t>(m_rcVideoArea.Height()));
        if (m_pMysheet != nullptr) {
            m_pMysheet->SetVideoArea(m_rcVideoArea.left, m_rcVideoArea.top, m_rcVideoArea.right,
                                     m_rcVideoArea.bottom);
        }
    }
}

void CDornaUIDlg::OnDestroy() {
    // The order matters from here on: first the disk watch, timer and alarm channels, then the
    // callbacks, then logins and device calls, and last the libraries and sheets. Whatever can
    // still call into the dialog ends before what it would use.
    StopDiskWatch();
    KillTimer(kLogPurgeTimer);
    CloseAlarmChannels();
    m_videoArea.paintOver = nullptr;
    m_videoArea.picturesChanged = nullptr;
    ForgetFreshPictureWatches();
    // Auto login is stopped before the device list it works from is emptied.
    GetDeviceManager().StopAutoLogin();
    GetDeviceManager().Clear();
    // A device call given up, or whose answer nobody waits for, would otherwise hold up the
    // end for its reply time.
    EndDeviceCalls(kEndDeviceCallsWaitMs);
    // Both libraries are closed while the video window still exists, since a parent gets its
    // destroy message before its children are destroyed and the display library holds that
    // window's handle.
    LAYOUT_Cleanup();
    DISPLAY_Quit();
    m_pMysheet.reset();
    m_pSettingSheet.reset();
    CDialog::OnDestroy();
    // The start-up routine goes on to the exit once the dialog's loop ends; the framework's
    // quit, which a destroyed main window asks for, would end later loops of the process.
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
    }
}

// --- close roads ---

void CDornaUIDlg::OnCancel() {
    // The base version would end the dialog at once. Escape has to go through the same questions
    // as the Close button.
    CloseProgram();
}

void CDornaUIDlg::OnCloseButton() {
    CloseProgram();
}

// Up to two questions stand before the end. While recording, a no to the first leaves everything
// running and a yes stops the recordings. A running motion preview then ends the program without
// the second question and without an exit row in the log. A no to the second question keeps the
// program open, but recordings and the cover preview stopped by then are not started again.
void CDornaUIDlg::CloseProgram() {
    if (IsRecording()) {
        if (!AskProgramPrompt(Text(714), Text(942))) {
            return;
        }
        StopAllRecording();
    }
    if (g_bMotionPreview.load() != 0) {
        // No question and no row on this road.
        m_dlgRemoteConfig.MotionPage().StopPreview();
        g_bMotionPreview = 0;
        EndProgram(false);
        return;
    }
    m_dlgRemoteConfig.CoverPage().StopPreview();
    if (!AskProgramPrompt(Text(714), Text(772))) {
        return;
    }
    EndProgram();
}

void CDornaUIDlg::OnOK() {
    // An Enter pressed by accident must not end a surveillance client: the close road's
    // questions.
    CloseProgram();
}

void CDornaUIDlg::EndProgram(bool writeExitRow) {
    // A second call, for example from a signal during shutdown, returns here. The exit row is
    // therefore written at most once and the dialog is ended once.
    if (closing_) {
        return;
    }
    closing_ = true;
    if (writeExitRow) {
        WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_EXIT, Text(298)});
    }
    // Local recordings are finalised before the windows go.
    if (IsRecording()) {
        // After CloseProgram nothing is normally recording any more. This covers callers that come
        // straight here without its questions.
        StopAllRecording();
    }
    EndDialog(IDOK);
}

// --- commands ---

BOOL CDornaUIDlg::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // A non-null pHandlerInfo means the framework is only asking whether a handler exists. Such a
    // query must not run the command, so it goes on to the base class.
    if (nCode == CN_COMMAND && pHandlerInfo == nullptr) {
        int index = -1;
        // A tool is reached by its menu command or by its tab button. Button clicks arrive here as
        // well because BN_CLICKED and CN_COMMAND are both zero. For example, button 1097 is found
        // in row 9 and runs OnToolRemoteConfig, just as the menu id ID_TOOL_CONTROL_PANEL + 9
        // does.
        if (nID >= ID_TOOL_CONTROL_PANEL && nID <= ID_TOOL_MANAGE_TOOLS) {
            index = static_cast<int>(nID - ID_TOOL_CONTROL_PANEL);
        } else {
            for (int i = 0; i < kToolCount; ++i) {
                if (kTools[i].button == nID) {
                    index = i;
                }
            }
        }
        if (index >= 0) {
            using Handler = void (CDornaUIDlg::*)();
            // The handlers stand in tool-number order and must match kTools row by row. A shifted
            // entry would still compile but open the wrong page.
            static constexpr Handler kHandlers[kToolCount] = {
                &CDornaUIDlg::OnToolControlPanel, &CDornaUIDlg::OnToolLive,
                &CDornaUIDlg::OnToolTimeSearch,   &CDornaUIDlg::OnToolFileManage,
                &CDornaUIDlg::OnToolEventSearch,  &CDornaUIDlg::OnToolRemoteBackup,
                &CDornaUIDlg::OnToolLogSearch,    &CDornaUIDlg::OnToolDeviceManage,
                &CDornaUIDlg::OnToolLocalConfig,  &CDornaUIDlg::OnToolRemoteConfig,
                &CDornaUIDlg::OnToolUserManage,   &CDornaUIDlg::OnToolMap,
                &CDornaUIDlg::OnToolVideoWall,    &CDornaUIDlg::OnToolManageTools,
            };
            (this->*kHandlers[index])();
            return TRUE;
        }
        if (nID == ID_FULL_SCREEN || nID == ID_WINDOW_FULL_SCREEN) {
            OnFullScreen();
            return TRUE;
        }
        if (nID == ID_EXIT_PROGRAM) {
            CloseProgram();
            return TRUE;
        }
    }
    return CDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDornaUIDlg::OnMinimise() {
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void CDornaUIDlg::OnRestoreButton() {
    OnMaximizeRestore();
}

void CDornaUIDlg::OnVolumeButton() {
    if (m_dlgVolume.IsWindowVisible()) {
        m_dlgVolume.ShowWindow(SW_HIDE);
        return;
    }
    // The position is worked out on each opening because the main window may have moved since the
    // last one. The popup's bottom edge meets the button's top edge, and it is shown without
    // taking the focus.
    CRect button;
    m_btnVolume.GetWindowRect(&button);
    CRect popup;
    m_dlgVolume.GetWindowRect(&popup);
    m_dlgVolume.SetWindowPos(nullptr, button.left + 30, button.top - popup.Height(), 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_dlgVolume.ShowWindow(SW_SHOWNOACTIVATE);
}

LRESULT CDornaUIDlg::OnAudioSource(WPARAM wParam, LPARAM) {
    auto* app = dynamic_cast<CDornaUIApp*>(AfxGetApp());
    if (app == nullptr) {
        return 0;
    }
    // wParam chooses whose volume the popup controls: 0 playback, 1 live, 2 talk. Other values
    // change nothing. OnPlaybackAudio posts 0.
    switch (wParam) {
        case 0:
            m_dlgVolume.SetSource(CAudioDlg::kPlayback, app->m_nPlaybackVolume);
            break;
        case 1:
            m_dlgVolume.SetSource(CAudioDlg::kLive, app->m_nLiveVolume);
            break;
        case 2:
            m_dlgVolume.SetSource(CAudioDlg::kTalk, app->m_nTalkVolume);
            break;
        default:
            break;
    }
    return 0;
}

LRESULT CDornaUIDlg::OnShowPtzTab(WPARAM, LPARAM) {
    if (m_pSettingSheet != nullptr) {
        m_pSettingSheet->OnShowPtzTab();
    }
    return 0;
}

LRESULT CDornaUIDlg::OnIgnoredMessage(WPARAM, LPARAM) {
    return 0;
}

void CDornaUIDlg::OnAbout() {
    CAboutDlg about;
    about.DoModal();
}

void CDornaUIDlg::OnUserManual() {
    lastManualPath_ = FindUserManual(GetLangTable().GetLangId());
    const HINSTANCE result =
        ::ShellExecute(nullptr, "open", lastManualPath_.c_str(), nullptr, "", SW_SHOWNORMAL);
    // ShellExecute returns a status number in the form of a handle, with values above 32 meaning
    // success, so it is read as an integer. An empty text means there is nothing to report.
    const std::string failure = UserManualFailureText(
        GetLangTable().GetLangText(994), lastManualPath_, reinterpret_cast<INT_PTR>(result));
    if (!failure.empty()) {
        ShowProgramWarning(failure);
    }
}

void CDornaUIDlg::OnPlaybackAudio() {
    ChannelRecord record{};
    GetDeviceManager().GetChannelRecord(m_nMenuChannelKey, record);
    AudioControl control{};
    control.flags = AUDIO_CONTROL_SELECT;
    control.channel = record.channelNumber;
    const std::int32_t window = static_cast<std::int32_t>(GetSelectedWindow().GetIndex());
    // Works as a switch for the selected window. If window 3 already has the sound, a second
    // command sends device id 0 and sets the field back to -1. If another window has it, the sound
    // moves to window 3 without a separate off message.
    if (m_nPlaybackAudioWindow == window) {
        control.deviceId = 0;
        m_nPlaybackAudioWindow = -1;
    } else {
        control.deviceId = record.deviceId;
        m_nPlaybackAudioWindow = window;
    }
    GetMessageBus().PostMessageRecord(MAILBOX_UI, MAILBOX_PLAYBACK, 0, 0, BUS_PLAYBACK_AUDIO,
                                      &control, sizeof(control));
    // Tells the volume popup to follow playback. The message is posted, so OnAudioSource runs
    // after this handler has returned.
    PostMessage(WM_MAIN_AUDIO_SOURCE, 0, 0);
}

void CDornaUIDlg::OnTitleMenu(UINT id) {
    if (id == 1633) {
        return;
    }
    // A running motion preview is stopped before the menu opens, whichever item is then chosen or
    // even if none is.
    StopMotionPreview();
    ShowTitleMenu(id);
}

// Four of the menus are built afresh at each opening, so their captions follow the current
// language; the fifth comes from the loaded menu resource. The tool rows carry the same command
// ids as the tabs, so a choice ends in OnCmdMsg and needs no handler of its own.
void CDornaUIDlg::ShowTitleMenu(UINT buttonId) {
    CMenu menu;
    CMenu* popup = nullptr;
    auto addTool = [&](int index) {
        menu.AppendMenu(MF_STRING, ID_TOOL_CONTROL_PANEL + static_cast<UINT>(index),
                        Text(kTools[index].textId).c_str());
    };
    if (buttonId == 1634) {
        popup = m_menuMain.GetSubMenu(1);
        if (popup == nullptr) {
            return;
        }
        // This popup belongs to m_menuMain and lives on between openings. The rows are found by
        // command id and keep it; only their text is replaced.
        popup->ModifyMenu(ID_USER_MANUAL, MF_BYCOMMAND | MF_STRING, ID_USER_MANUAL,
                          Text(994).c_str());
        popup->ModifyMenu(ID_ABOUT, MF_BYCOMMAND | MF_STRING, ID_ABOUT, Text(356).c_str());
    } else {
        menu.CreatePopupMenu();
        switch (buttonId) {
            case 1629:
                addTool(8);
                menu.AppendMenu(MF_SEPARATOR);
                menu.AppendMenu(MF_STRING, ID_EXIT_PROGRAM, Text(298).c_str());
                break;
            case 1630:
                menu.AppendMenu(MF_STRING, ID_FULL_SCREEN, Text(304).c_str());
                menu.AppendMenu(MF_SEPARATOR);
                addTool(0);
                addTool(1);
                break;
            case 1631:
                addTool(2);
                addTool(3);
                addTool(4);
                menu.AppendMenu(MF_SEPARATOR);
                addTool(5);
                menu.AppendMenu(MF_SEPARATOR);
                addTool(6);
                break;
            case 1632:
                addTool(9);
                menu.AppendMenu(MF_SEPARATOR);
                addTool(7);
                addTool(12);  // the TV wall's only road: its tab is hidden until it runs
                addTool(10);
                addTool(13);
                break;
            default:
                return;
        }
        // popup points into the local menu, which therefore has to stay alive until TrackPopupMenu
        // below has returned.
        popup = &menu;
    }
    CRect button;
    GetDlgItem(static_cast<int>(buttonId))->GetWindowRect(&button);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, button.left, button.bottom, this);
}

void CDornaUIDlg::OnMoreTabs() {
    CMenu menu;
    menu.CreatePopupMenu();
    // Lists the open tabs in their current order. Each row carries its tool's command id, so
    // choosing one does the same as the tool's entry in a title menu.
    for (_STRUCT_TOOL_MENU* entry : m_openTabs) {
        menu.AppendMenu(MF_STRING, static_cast<UINT>(entry->nCommand),
                        Text(entry->nTextId).c_str());
    }
    CRect button;
    m_btnMoreTabs.GetWindowRect(&button);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, button.left, button.bottom, this);
}

// Sends the search over the bus and waits for the answer, so the calling thread is held until
// then. The answer is read as a packed array of RecordTimeItem, and the count is its length
// divided by the item size. A trailing part item is dropped: with 40-byte items, 100 bytes would
// give 2.
void CDornaUIDlg::RunBackupTimeSearch(const RecordSearchRequest* request, std::int32_t length) {
    BusMessage answer;
    GetMessageBus().SendAndWait(MAILBOX_UI, MAILBOX_SEARCH, 0, 0, BUS_SEARCH_TIMES, request, length,
                                answer);
    const std::int32_t items =
        answer.DataLength() / static_cast<std::int32_t>(sizeof(RecordTimeItem));
    std::vector<RecordTimeItem> times(static_cast<std::size_t>(items > 0 ? items : 0));
    if (items > 0) {
        // The items are copied out before FreeMessage, because the answer's data must not be read
        // after that call. The backup list is then filled from the copy.
        std::memcpy(times.data(), answer.Data(), times.size() * sizeof(RecordTimeItem));
    }
    GetMessageBus().FreeMessage(answer);
    m_dlgBackup.FillList(times.data(), items);
    // The list is filled before this check, so an empty result reaches it too and the prompt
    // appears over the updated list.
    if (items <= 0) {
        AskProgramPrompt(Text(714), Text(766));
    }
}
