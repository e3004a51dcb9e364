#pragma once

// The main window: title strip with its menus, the function tab row, the video area, the side
// sheets and the function windows, which it creates on first use and shows one at a time.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "controls/ButtonST.h"
#include "controls/MyButton.h"
#include "controls/WaitDlg.h"
#include "corvane/CallCancel.h"
#include "corvane/Corvane.h"
#include "ddraw/winui/VideoAreaPresenter.h"
#include "devices/DeviceManageDlg.h"
#include "live/LiveDlg.h"
#include "live/Mysheet.h"
#include "live/SettingSheet.h"
#include "mainwnd/LocalConfigDlg.h"
#include "mainwnd/LogSearchDlg.h"
#include "mainwnd/PanelDlg.h"
#include "mainwnd/SystemEventDlg.h"
#include "mainwnd/SystemLogDlg.h"
#include "mainwnd/TimePanel.h"
#include "mainwnd/UserManageDlg.h"
#include "mainwnd/VideoAreaWnd.h"
#include "mainwnd/services/MainWndServices.h"
#include "playback/AudioDlg.h"
#include "playback/BackUpDlg.h"
#include "playback/SearchEventDlg.h"
#include "playback/SearchFileDlg.h"
#include "playback/SearchItemDlg.h"
#include "playback/SearchMainDlg.h"
#include "playback/SearchSelChannel.h"
#include "playback/SearchTimeDlg.h"
#include "recorderpages/ToolsManageDlg.h"
#include "remotecfg/RemoteConfigTitle.h"
#include "tessel/DisplayPort.h"
#include "tvwall/TvWallConfig.h"
#include "winui/Button.h"
#include "winui/Dialog.h"
#include "winui/Font.h"
#include "winui/GdiObject.h"
#include "winui/Menu.h"
#include "winui/Static.h"

// Commands of the window menu (menu 437).
inline constexpr UINT ID_WINDOW_CLOSE = 32891;
inline constexpr UINT ID_WINDOW_CLOSE_ALL = 32893;
inline constexpr UINT ID_STREAM_MAIN = 32890;
inline constexpr UINT ID_STREAM_SUB = 32888;
inline constexpr UINT ID_AUDIO_OPEN = 32915;
inline constexpr UINT ID_RECORD_TOGGLE = 32944;
inline constexpr UINT ID_PLAYBACK_AUDIO = 32927;

// Marks of a live window, drawn as icons in its title strip.
inline constexpr std::uint32_t WINDOW_MARK_MOTION_ALARM = 1;
inline constexpr std::uint32_t WINDOW_MARK_SENSOR_ALARM = 2;
inline constexpr std::uint32_t WINDOW_MARK_VIDEO_LOSS = 4;
inline constexpr std::uint32_t WINDOW_MARK_AUDIO = 8;
inline constexpr std::uint32_t WINDOW_MARK_MOTION_RECORD = 16;
inline constexpr std::uint32_t WINDOW_MARK_SENSOR_RECORD = 32;
inline constexpr std::uint32_t WINDOW_MARK_SCHEDULE_RECORD = 64;
inline constexpr std::uint32_t WINDOW_MARK_MANUAL_RECORD = 128;
// A round of the record-drive watch, posted by the watch thread to the main window.
inline constexpr UINT WM_MAIN_DISK_WATCH_ROUND = WM_USER + 141;
// The month masks of recording dates (bit d - 1 of a mask: day d), from the earliest to the
// latest month of the dates; empty (and 0, 0) for no dates.
std::vector<std::uint32_t> BuildRecordMonthMasks(const std::vector<CORVANE::_qv_date_>& dates,
                                                 std::int32_t* firstYear, std::int32_t* firstMonth);

class CDornaUIDlg : public CDialog, public IMainWindowServices {
public:
    explicit CDornaUIDlg(CWnd* parent = nullptr);
    ~CDornaUIDlg() override;
    static constexpr UINT IDD = 102;
    static constexpr UINT kVideoAreaId = 1051;
    static constexpr int kToolCount = 14;

    struct _STRUCT_TOOL_MENU {
        std::int32_t nIndex = 0;
        std::int32_t nBmpNormal = 0;
        std::int32_t nBmpNormalHover = 0;
        std::int32_t nBmpActive = 0;
        std::int32_t nBmpActiveHover = 0;
        std::int32_t nTextId = 0;
        std::int32_t nCommand = 0;
        CMyButton* pButton = nullptr;
    };

    // Services of the main window.
    bool IsRecording() override;
    void StopAllRecording() override;
    bool IsDiskSpaceLow() override;
    bool GetLocalFolders(LocalFolders* folders) override;
    bool ReadLocalFolders(LocalFolders* folders) override;
    bool IsPathSpaceLow(const std::string& path, std::uint32_t megabytes) override {
        return IsDiskSpaceLow(path, megabytes);
    }
    bool GetLogKeepPeriods(LogKeepPeriods* periods) override;
    bool CreateDirectoryPath(const std::string& path) override;
    bool CheckUserRight(std::int32_t right, int refusalTextId) override;
    bool HasUserRight(std::int32_t right) override;
    // Whether the drive of `path` has fewer than `megabytes` MB free; false when unreadable.
    static bool IsDiskSpaceLow(const std::string& path, std::uint32_t megabytes);

    // The record-drive watch: while anything records, stops all local recording with a
    // warning when the record folder's drive runs low.
    void StartDiskWatch();
    void StopDiskWatch();
    // One round of the log purge (timer 1).
    void PurgeLog();
    // Waits and probes tests shorten or replace; the defaults are 2 s, 30 minutes and statvfs.
    static void SetDiskWatchPeriodMs(int periodMs);
    static void SetLogPurgePeriodMs(UINT periodMs);
    using FreeSpaceProbe = std::function<std::optional<std::uint64_t>(const std::string& path)>;
    static void SetFreeSpaceProbe(FreeSpaceProbe probe);

    // Tabs.
    void OpenTab(_STRUCT_TOOL_MENU* entry, int toFront);
    int CloseTab(_STRUCT_TOOL_MENU* entry);
    void LayoutTabs();

    // The close command: its questions, then the orderly end.
    void CloseProgram();
    // Ends the program in order with no question (Enter, SIGINT, SIGTERM): local recordings
    // are finalised and, unless told otherwise, the exit row is written.
    void EndProgram(bool writeExitRow = true);
    // Closes every live window; `keepBindings` keeps the tree sheet's bindings.
    void CloseAllWindows(int keepBindings);
    void StopPlayback();
    // Reopens the live windows a search or playback replaced, with their streams, local
    // recording and live audio.
    void RestoreLiveView();
    // Marks the recording days of a device in the calendar; 1 when it has any.
    int QueryRecordDates(std::int32_t deviceId);
    void SearchTimes(const RecordSearchRequest* request, std::int32_t length);
    void SearchFiles(const RecordSearchRequest* request, std::int32_t length);
    void SearchEvents(const RecordSearchRequest* request, std::int32_t length);
    // How often and how far apart a time playback asks for its position before giving up,
    // and how long a row playback waits before showing (20, 500 and 1000 unless a test
    // shortens them).
    static void SetPlaybackWaits(int positionPolls, int pollIntervalMs, int showDelayMs);
    void RunBackupTimeSearch(const RecordSearchRequest* request, std::int32_t length);
    void OnMaximizeRestore();
    void OnFullScreen();
    // The recorder SDK's message callback (an SDK thread): hands the message to the UI thread.
    static int OnRecorderMessage(int command, int loginId, char* buffer, unsigned int length,
                                 void* user);
    // Repaints the marks of every window now.
    LRESULT OnDeviceAlarmRepaint(WPARAM wParam, LPARAM lParam);
    CSystemLogDlg& AlarmList() { return m_dlgAlarmList; }
    CSystemEventDlg& EventList() { return m_dlgEventList; }
    CDialog* AlarmPane() const { return m_pAlarmPane; }
    std::int32_t AlarmPaneMode() const { return m_nAlarmPaneMode; }
    bool IsArmed(std::int32_t deviceId) const { return m_alarmChannels.count(deviceId) != 0; }

    // The video area's state, for tests and the function windows.
    bool FullScreen() const { return m_bFullScreen != 0; }
    std::int32_t ZoomFirstWindow() const { return m_nZoomFirstWindow; }
    std::int32_t LiveAudioWindow() const { return m_nLiveAudioWindow; }
    std::uint32_t WindowMarks(int window) const {
        return window >= 0 && window < 128 ? m_windowMarks[static_cast<std::size_t>(window)] : 0;
    }
    std::int32_t MaxTabs() const { return m_nMaxTabs; }

    // What tests and the function windows look at.
    const std::vector<_STRUCT_TOOL_MENU*>& OpenTabs() const { return m_openTabs; }
    _STRUCT_TOOL_MENU* ActiveTool() const { return m_pActiveTool; }
    _STRUCT_TOOL_MENU* Tool(int index) { return &m_toolMenus[static_cast<std::size_t>(index)]; }
    CMysheet* TreeSheet() { return m_pMysheet.get(); }
    CSettingSheet* PtzSheet() { return m_pSettingSheet.get(); }
    CLiveDlg& LiveToolbar() { return m_dlgLive; }
    CAudioDlg& VolumePopup() { return m_dlgVolume; }
    CPanelDlg& HomePanel() { return m_dlgPanel; }
    CTimePanel& ClockPanel() { return m_dlgClock; }
    CVideoAreaPresenter& VideoArea() { return m_videoArea; }
    CRemoteConfigTitle& RemoteConfig() { return m_dlgRemoteConfig; }
    CToolsManageDlg& ToolsPage() { return m_dlgTools; }
    CDeviceManageDlg& DeviceManage() { return m_dlgDeviceManage; }
    CTvWallConfig& TvWall() { return m_dlgTvWall; }
    CUserManageDlg& UserManage() { return m_dlgUserManage; }
    CSearchSelChannel& SearchChannels() { return m_dlgSearchChannels; }
    CSearchTimeDlg& SearchConditions() { return m_dlgSearchTime; }
    CSearchItemDlg& TimeLine() { return m_dlgTimeLine; }
    CSearchFileDlg& SearchFileList() { return m_dlgFileSearch; }
    CSearchEventDlg& SearchEventList() { return m_dlgEventSearch; }
    CBackUpDlg& BackupList() { return m_dlgBackup; }
    CSearchMainDlg& PlaybackBar() { return m_dlgPlaybackBar; }
    CWaitDlg& WaitBox() { return m_dlgWait; }
    const std::vector<RecordFileItem>& FoundFiles() const { return m_foundFiles; }
    const std::vector<RecordEventItem>& FoundEvents() const { return m_foundEvents; }
    bool PlaybackShown() const { return m_bPlaybackShown != 0; }
    // Recording-date requests sent to the search worker so far.
    int DateQueries() const { return m_nDateQueries; }
    std::int32_t SearchMode() const { return m_nSearchMode; }
    bool LiveMode() const { return m_bLiveMode != 0; }
    // The function window of a tool index (the view of a search), null when it has none.
    CWnd* ToolWindow(int index);
    CFont& CaptionFont() { return m_font; }
    // The user manual path the Help menu opened last.
    const std::string& LastManualPath() const { return lastManualPath_; }
    // Devices the tree sheet reported offline, in order.
    const std::vector<std::int32_t>& NetworkBreaks() const { return networkBreaks_; }

    static bool IsPrintableAscii(const CString& text) {
        return IMainWindowServices::IsPrintableAscii(std::string(text));
    }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    afx_msg void OnDestroy();
    afx_msg void OnMove(int x, int y);
    afx_msg void OnTitleMenu(UINT id);
    afx_msg void OnMinimise();
    afx_msg void OnRestoreButton();
    afx_msg void OnCloseButton();
    afx_msg void OnMoreTabs();
    afx_msg void OnVolumeButton();
    afx_msg void OnAbout();
    afx_msg void OnUserManual();
    afx_msg void OnPlaybackAudio();
    afx_msg LRESULT OnAudioSource(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowPtzTab(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNetworkBreak(WPARAM wParam, LPARAM lParam);  // DornaUIDlgAlarms.cpp
    afx_msg LRESULT OnIgnoredMessage(WPARAM wParam, LPARAM lParam);
    // The video area's mouse, full screen and window menu (DornaUIDlgVideoArea.cpp).
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnExitFullScreen(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRefreshWindowLabels(WPARAM wParam, LPARAM lParam);
    afx_msg void OnWindowClose();
    afx_msg void OnWindowCloseAll();
    afx_msg void OnStreamMain();
    afx_msg void OnStreamSub();
    afx_msg void OnAudioOpen();
    afx_msg void OnRecordToggle();
    afx_msg LRESULT OnCloseDeviceWindows(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWindowsClosed(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRecordState(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetAudioWindow(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnResetGroupPreview(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnQueryDeviceShown(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnQueryGroupShown(WPARAM wParam, LPARAM lParam);
    // Alarms, marks and the alarm panel (DornaUIDlgAlarms.cpp).
    afx_msg LRESULT OnArmDevice(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRecorderMessagePosted(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDeviceType(WPARAM wParam, LPARAM lParam);
    afx_msg void OnAlarmPanelStrip();
    afx_msg void OnAlarmPanelLarge();
    afx_msg void OnShowEventList();
    afx_msg void OnShowAlarmList();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnDiskWatchRound(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSearch();
    afx_msg void OnSearchTreeClick(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnSearchDevice(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCalendarChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRerunSearch(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowSearchView(WPARAM wParam, LPARAM lParam);
    afx_msg void OnEventListDblClk(NMHDR* header, LRESULT* result);
    afx_msg void OnFileListDblClk(NMHDR* header, LRESULT* result);
    afx_msg void OnTimePlayback();
    afx_msg LRESULT OnSeekRecord(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCheckRecordTime(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

public:
    // The function handlers, in the order of the function table.
    void OnToolControlPanel();
    void OnToolLive();
    void OnToolTimeSearch();
    void OnToolFileManage();
    void OnToolEventSearch();
    void OnToolRemoteBackup();
    void OnToolLogSearch();
    void OnToolDeviceManage();
    void OnToolLocalConfig();
    void OnToolRemoteConfig();
    void OnToolUserManage();
    void OnToolMap();
    void OnToolVideoWall();
    void OnToolManageTools();
    void OnTimeSearch();
    void OnFileManage();
    void OnEventSearch();
    void OnDataBackup();

private:
    // Steps 1-5 of every function; false when the command stops there.
    bool BeginTool(int index, bool stopsPreview);
    void StopMotionPreview();
    bool ReadFolders(LocalFolders* folders, bool quiet);
    static UINT LogPurgePeriodMs();
    void DiskSpaceWatch();
    void HideFunctionWindows(const std::vector<CWnd*>& keep);
    void PlaceChild(CDialog& dialog, UINT templateId, int x, int y, int width, int height);
    void RunSearchView(int mode);
    void RefreshDeviceLists();
    void DressTabButtons();
    void SetTabLook(_STRUCT_TOOL_MENU* entry, bool active);
    void ShowTitleMenu(UINT buttonId);
    void ShowLiveWindows();
    // Video area helpers (DornaUIDlgVideoArea.cpp).
    int RefreshDisplayPorts(std::array<_display_port, 132>* ports = nullptr);
    _display_port FirstWindowOfPage();
    void SetVideoAreaFromControl();
    // The alarm and event panes to the panel mode's place in the window (a screen rectangle),
    // their lists laid out.
    void PlaceAlarmPanes(const CRect& window);
    // Where the panes stand in the client area in the panel mode `mode`.
    static CRect AlarmPaneRect(const CRect& client, std::int32_t mode);
    void NotifySelectionChanged();
    void ShowFullScreenChrome(bool show);
    std::int32_t ChannelKeyOfPort(const _display_port& port);
    void ClearMarks(std::int32_t window);
    void SwitchStream(std::int32_t kind);
    void OpenRecorderMailbox();
    void CloseAlarmChannels();
    void HandleRecorderMessage(int command, int loginId, const char* buffer, std::size_t length);
    void WriteMarkRow(const _display_port& port, int bit, bool set, int sdkType);
    void WriteMarkChanges(const _display_port& port, std::size_t window, int sdkType);
    bool AlarmPaneVisible();
    // Buttons 1010 (mode 1, strip) and 1012 (mode 2, large): the panel closes when open in the
    // mode, else both panes take the mode's place and the current one shows.
    void ToggleAlarmPanel(std::int32_t mode);
    void DrawMarks(CDC& dc);
    struct BrokenSource {
        std::uint32_t deviceId = 0;
        std::uint16_t channel = 0;
        bool watching = false;  // its device is back: its next picture ends the label
    };
    void DrawNetworkBreaks(CDC& dc);
    // Drops the "Network Break" of the sources that drew a picture again since their device
    // came back.
    void ForgetRefreshedNetworkBreaks();
    // The windows of the area (client coordinates) that show `source`.
    std::vector<CRect> NetworkBreakWindows(const BrokenSource& source);
    // Search and playback helpers.
    bool StopWindowRecordingForSearch();
    void ShowSearchWait();
    bool StartPlayback(const std::vector<ChannelRef>& channels, std::uint32_t start,
                       std::uint32_t end);
    void ShowPlayback(std::uint32_t splitMode, CWnd* resultView, int textId);
    void PlayRow(bool eventList, int item);

    struct RecordDays {
        std::vector<std::uint32_t> masks;
        std::int32_t firstYear = 0;
        std::int32_t firstMonth = 0;
    };

    HICON m_hIcon = nullptr;
    std::int32_t m_nWidth = 1024;
    std::int32_t m_nHeight = 768;
    CBrush m_brushBack;
    std::int32_t m_nMenuMarkItem = -1;
    std::int32_t m_nSearchMode = 0;
    std::int32_t m_nExtraWidth = 0;
    std::int32_t m_nExtraHeight = 0;
    std::array<_display_port, 132> m_ports{};
    std::uint8_t m_bPlaybackShown = 0;
    std::uint8_t m_bLiveMode = 1;
    std::uint32_t m_nSavedSplitMode = 0x10000;
    std::int32_t m_nMenuChannelKey = 0;
    std::int32_t m_nLastDateDevice = 0;
    std::int32_t m_nLiveAudioWindow = -1;
    std::int32_t m_nZoomFirstWindow = -1;
    std::int32_t m_bFullScreen = 0;
    CRect m_rcVideoArea;
    std::int32_t m_nPlaybackAudioWindow = -1;
    // The live audio window when a search closed the live windows, -1 none.
    std::int32_t m_nRestoreAudioWindow = -1;
    std::array<std::uint8_t, 128> m_streamKinds{};
    std::array<_STRUCT_TOOL_MENU, kToolCount> m_toolMenus{};
    std::vector<_STRUCT_TOOL_MENU*> m_openTabs;
    std::array<CMyButton, kToolCount> m_tabButtons;
    CButtonST m_btnMoreTabs;
    CButtonST m_btnClose;
    CButtonST m_btnRestore;
    CButtonST m_btnMinimise;
    _STRUCT_TOOL_MENU* m_pActiveTool = nullptr;
    CStatic m_stcClock;
    std::unique_ptr<CMysheet> m_pMysheet;
    std::unique_ptr<CSettingSheet> m_pSettingSheet;
    CLiveDlg m_dlgLive;
    CSearchTimeDlg m_dlgSearchTime;
    CSearchMainDlg m_dlgPlaybackBar;
    CSearchItemDlg m_dlgTimeLine;
    CStatic m_stcProduct;
    CMenu m_menuMain;
    CSystemLogDlg m_dlgAlarmList;
    CSearchEventDlg m_dlgEventSearch;
    CSearchFileDlg m_dlgFileSearch;
    CSearchSelChannel m_dlgSearchChannels;
    CBackUpDlg m_dlgBackup;
    CTvWallConfig m_dlgTvWall;
    CLogSearchDlg m_dlgLogSearch;
    CPanelDlg m_dlgPanel;
    CDeviceManageDlg m_dlgDeviceManage;
    CLocalConfigDlg m_dlgLocalConfig;
    CRemoteConfigTitle m_dlgRemoteConfig;
    CUserManageDlg m_dlgUserManage;
    CSystemEventDlg m_dlgEventList;
    CToolsManageDlg m_dlgTools;
    CTimePanel m_dlgClock;
    std::array<CButtonST, 6> m_titleButtons;
    CButtonST m_btnAlarm;
    CFont m_font;
    CButtonST m_btnEvent;
    CButtonST m_btnVolume;
    CButtonST m_btn1012;
    CButtonST m_btn1010;
    std::int32_t m_nMaxTabs = 5;
    std::uint8_t m_bEventSearchMode = 0;
    CFont m_fontSmall;
    CAudioDlg m_dlgVolume;
    CVideoAreaWnd m_videoArea;
    bool m_bDragArmed = false;
    bool m_bMovingWindow = false;
    CPoint m_ptLast;
    _display_port m_clickedPort{};
    std::array<std::uint32_t, 128> m_windowMarks{};
    std::array<std::uint32_t, 128> m_windowMarksShown{};
    std::int32_t m_nAlarmPaneMode = 0;
    CDialog* m_pAlarmPane = &m_dlgAlarmList;
    std::map<std::int32_t, std::int32_t> m_alarmChannels;  // device id -> alarm channel handle
    // The arms given up and the disarms' closes not yet ended; cancelled at the program's end.
    std::shared_ptr<corvane::CallCancel> m_alarmCalls = std::make_shared<corvane::CallCancel>();
    // Held by each arm and close call, so that they reach the recorders in the order asked.
    std::shared_ptr<std::mutex> m_alarmCallOrder = std::make_shared<std::mutex>();
    std::array<CBitmap, 9> m_overlayBitmaps;  // the marks' icons, bits 0-7 then PIR
    bool bitmapsLoaded_ = false;
    // Sources whose windows show "Network Break" until their pictures come back.
    std::vector<BrokenSource> m_networkBreaks;
    bool closing_ = false;
    std::atomic<std::int32_t> m_bDiskWatchRunning{0};
    std::thread m_hDiskWatchThread;
    // A round posted to the UI thread and not yet run: the watch posts no second one.
    std::atomic<bool> diskRoundPending_{false};
    CWnd* diskWarning_ = nullptr;
    std::uint16_t m_nSearchChannelCount = 0;
    std::vector<RecordFileItem> m_foundFiles;
    std::vector<RecordEventItem> m_foundEvents;
    std::map<std::int32_t, RecordDays> m_recordDays;
    CWaitDlg m_dlgWait;
    int m_nDateQueries = 0;
    std::string lastManualPath_;
    std::vector<std::int32_t> networkBreaks_;
};
