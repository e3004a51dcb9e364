#pragma once

// The remote configuration frame: a device picker, a breadcrumb and the configuration pages.
// It holds the configuration session with one device and the cache of a recorder's blocks,
// which the pages reach through IRemoteConfigFrame; it switches the recorder pages and
// carries out what the pages ask of it.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "controls/ButtonST.h"
#include "ipcpages/AudioPage.h"
#include "ipcpages/DdnsPage.h"
#include "ipcpages/DomeIspPage.h"
#include "ipcpages/InfoPages.h"
#include "ipcpages/IpcFrameCache.h"
#include "ipcpages/IpcHostedPages.h"
#include "ipcpages/IpcMenuPage.h"
#include "ipcpages/IrLightPage.h"
#include "ipcpages/IspPage.h"
#include "ipcpages/MailPage.h"
#include "ipcpages/NetworkPage.h"
#include "ipcpages/PppoePage.h"
#include "ipcpages/PtzAdvancePage.h"
#include "ipcpages/WifiPage.h"
#include "rcframe/IRemoteConfigFrame.h"
#include "rcframe/RecorderPage.h"
#include "recorderpages/CoverDlg.h"
#include "recorderpages/SelectDeviceDlg.h"
#include "remotecfg/CameraBlockCache.h"
#include "remotecfg/DvrConfigCache.h"
#include "remotecfg/IpcRemoteCfgDlg.h"
#include "remotecfg/MenuStatic.h"
#include "remotecfg/MotionDlg.h"
#include "remotecfg/RecorderNavigation.h"
#include "remotecfg/RemoteConfigMenu.h"
#include "winui/Dialog.h"
#include "winui/GdiObject.h"

class CDeviceManager;

// The camera's clock value of a 16-byte system time (year, month, day of week, day, hour,
// minute, second, milliseconds; u16 each) taken as a time of UTC+8: Unix seconds, the
// milliseconds dropped. False for a date or time that does not exist.
bool SystemTimeToCameraSeconds(const std::uint8_t* systemTime, std::int64_t* seconds);

// The camera pages the frame itself holds and opens.
// Hosted: one of the pages of ipcpages/IpcHostedPages.h, made on first open.
enum class CameraPage {
    None,
    Network,
    Pppoe,
    Ddns,
    Mail,
    Wifi,
    Audio,
    Isp,
    DomeIsp,
    IrLight,
    // The information and maintenance pages.
    DeviceInfo,
    Default,
    Restart,
    RunState,
    Version,
    PtzAdvance,
    Hosted
};

class CRemoteConfigTitle : public CDialog,
                           public IRemoteConfigFrame,
                           public IRecorderPageHost,
                           public IIpcFrameCache {
public:
    explicit CRemoteConfigTitle(CWnd* parent = nullptr);
    ~CRemoteConfigTitle() override;
    static constexpr UINT IDD = 354;

    BOOL OnInitDialog() override;
    void LayoutControls(std::int32_t extraWidth, std::int32_t extraHeight);
    void RefreshDeviceTree();
    // Leaves the motion area editor for the motion-alarm page, which stops its preview.
    void OnMotionAlarm();
    void ShowMotionAlarmPage();

    // The device manager the frame talks through; the process-wide one unless set.
    void SetDeviceManager(CDeviceManager* manager);
    // Whether the logged-in user holds a right; when not, the refusal (UI string
    // `refusalTextId`) has been shown. The main window's check unless set.
    using RightCheck = std::function<bool(std::int32_t right, int refusalTextId)>;
    void SetRightCheck(RightCheck check) { rightCheck_ = std::move(check); }

    // ---- the session ----
    // The double click on a device in the picker (WM_RC_ENTER_DEVICE).
    LRESULT OnEnterDevice(WPARAM wParam, LPARAM lParam);
    // Opens the session with the device being configured and fills the cache.
    bool EnterRecorderSession();
    bool EnterCameraSession(std::int32_t deviceId);
    // Reads both blocks of every configuration id of `deviceId` into a new cache, which
    // replaces the old one, and makes it the session device.
    void LoadRecorderConfig(std::int32_t deviceId, const DvrConfigCache::Progress& progress = {});
    // The device whose session the frame holds (also after it was closed); 0 before any.
    std::int32_t SessionDeviceId() const { return sessionDeviceId_; }
    bool SessionIsCamera() const { return sessionDeviceId_ != 0 && !sessionIsRecorder_; }
    std::uint8_t DeviceTypeCode() const { return deviceTypeCode_; }
    const DvrConfigCache& Cache() const { return cache_; }
    // The two encoding blocks read at the last camera session entry.
    const std::array<std::uint8_t, 388>& CameraEncodeCaps() const { return cameraEncodeCaps_; }
    const std::array<std::uint8_t, 264>& CameraEncode() const { return cameraEncode_; }
    // The highest progress the loading box showed at the last entry.
    int LastLoadingProgress() const { return lastLoadingProgress_; }

    // ---- navigation ----
    // The page switch of a row; false when the main-output page refused to be left.
    // `withExtraCalls` false leaves out the calls the row makes before LoadPage.
    bool ShowRow(NavRow row, bool withExtraCalls = true);
    void OnCategoryPopup();
    void OnPagePopup();
    void OnCrumbRoot();
    void OnCrumbCategory();
    void OnCrumbPage();
    int Category() const { return category_; }
    int PageIndex() const { return pageIndex_; }

    // ---- requests of the pages ----
    LRESULT OnModifyPassword(WPARAM wParam, LPARAM lParam);
    LRESULT OnConfigFile(WPARAM wParam, LPARAM lParam);
    LRESULT OnCapturePicture(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowMotionEditor(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowCoverEditor(WPARAM wParam, LPARAM lParam);
    LRESULT OnSaveMotionArea(WPARAM wParam, LPARAM lParam);
    LRESULT OnMotionEditorBack(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowAlarmSchedule(WPARAM wParam, LPARAM lParam);
    LRESULT OnLinkageBack(WPARAM wParam, LPARAM lParam);
    LRESULT OnEditUser(WPARAM wParam, LPARAM lParam, bool add);
    LRESULT OnNetworkSaved(WPARAM wParam, LPARAM lParam);
    void OnShowLinkage();
    void OnUserEditorOk();
    // Starts the area editor's preview of the kept channel and loads its area from the
    // recorder (kind 0 motion, 1 privacy mask); on failure the page it came from is shown.
    bool OpenAreaEditor(int kind);
    int KeptChannel() const { return keptChannel_; }

    // ---- requests of the IP-camera pages ----
    // Whether a message is one of the camera pages' write requests.
    static bool IsCameraRequest(UINT message);
    // Writes the request's blocks to the session camera and shows the result box; 0.
    LRESULT OnCameraRequest(UINT message, WPARAM wParam, LPARAM lParam);

    // ---- the camera pages' frame side ----
    // The camera pages built so far into the tabbed panel, in place of its stand-ins.
    void InstallCameraPages();
    // Whether a message is a camera page's open request, query, parameter save or command.
    static bool IsCameraPageMessage(UINT message);
    LRESULT OnCameraPageMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The camera breadcrumb's root label: the camera pages and the tabbed panel hidden, the
    // crumbs and the menu shown.
    void OnCameraCrumbRoot();
    // In a camera session the root label shows, so that the menu and the pages only the frame
    // holds can be opened.
    void OfferCameraMenu();
    CRemoteIPCMenu& CameraMenu() { return ipcMenu_; }
    CDialog* CameraPageWindow(CameraPage page);
    CIPCNetWorkCfgDlg& FrameNetworkPage() { return ipcNetwork_; }
    CIPCPppoeDlg& FramePppoePage() { return ipcPppoe_; }
    CIPCDdnsDlg& FrameDdnsPage() { return ipcDdns_; }
    CIPCMailDlg& FrameMailPage() { return ipcMail_; }
    CIPCWifiDlg& FrameWifiPage() { return ipcWifi_; }
    // The frame's pages of one parameter block (audio, image, dome image, IR light).
    CIpcParamPage* FrameParamPage(CameraPage page);
    CIPCDevInfoDlg& FrameDeviceInfoPage() { return ipcDeviceInfo_; }
    CDefaultSettingDlg& FrameDefaultPage() { return ipcDefault_; }
    CIPC_RestartDlg& FrameRestartPage() { return ipcRestart_; }
    CIPCDevRunStateDlg& FrameRunStatePage() { return ipcRunState_; }
    CIPCVersionInfoDlg& FrameVersionPage() { return ipcVersion_; }
    CIPCPTZAdvanceDlg& FramePtzAdvancePage() { return ipcPtzAdvance_; }
    IIpcPage& FrameOsdPage() { return *frameOsd_; }
    // Replaces the frame's own OSD page object; before the frame is created.
    void InstallFrameOsdPage(std::unique_ptr<IIpcPage> page);
    // Shows a camera page of the frame, creating it on first use.
    bool ShowCameraPage(CameraPage page, int placeKind = 0);
    // The hosted page an open request shows; null before its first open.
    CIpcPage* HostedCameraPage(UINT openMessage);
    const CameraBlockCache& CameraCache() const { return cameraCache_; }

    // ---- IIpcFrameCache ----
    void SetIpcNetworkParam(const std::uint8_t* block) override;
    void SetIpcMotionParam(const std::uint8_t* block) override;
    void SetIpcIoAlarmParam(const std::uint8_t* block) override;
    void SetIpcPirParam(const std::uint8_t* block) override;
    void SetIpcUserList(const std::uint8_t* records, int count) override;
    CDeviceManager& IpcDeviceManager() override;

    // ---- IRemoteConfigFrame ----
    const std::uint8_t* GetCurrentConfig(std::uint32_t configId, int* size) const override;
    const std::uint8_t* GetDefaultConfig(std::uint32_t configId, int* size) const override;
    bool IsConfigUnchanged(std::uint32_t configId, const void* data, int length) const override;
    int ApplyConfig(std::uint32_t configId, void* data, int length, int itemSize) override;
    bool IsSessionClosed() const override;
    std::uint8_t* GetDeviceInfo(std::uint8_t* info) override;
    int HideAllPages() override;
    IRecorderPage* FindRecorderPage(RecorderPageKind kind) override { return &Page(kind); }
    CWnd* GetDevicePicker() override { return &picker_; }

    // ---- IRecorderPageHost ----
    void InstallPage(RecorderPageKind kind, std::unique_ptr<IRecorderPage> page) override;
    IRecorderPage& Page(RecorderPageKind kind) override;
    CDialog& PageWindow(RecorderPageKind kind) { return Page(kind).PageWindow(); }

    CRemoteConfigMenu& MenuPage() { return menu_; }
    CIpcRemoteCfgDlg& CameraWindow() { return ipcWindow_; }
    // The camera's model code read at the last camera session entry (0 when unknown).
    std::int32_t CameraModelCode() const { return cameraModelCode_; }
    CSelectDeviceDlg& Picker() { return picker_; }
    CMotionDlg& MotionPage() { return motion_; }
    CCoverDlg& CoverPage() { return cover_; }
    int DeviceTreeRefreshes() const { return deviceTreeRefreshes_; }
    int MotionAlarmShows() const { return motionAlarmShows_; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override;
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnScheduleBack(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEnterDeviceMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CDeviceManager& Manager() const;
    bool CheckRight(std::int32_t right, int refusalTextId);
    // Closes the held session, when one is open, and marks it closed.
    void CloseHeldSession();
    // A row reached through a sensor entry goes to the motion-alarm page on some recorders.
    NavRow Redirect(NavRow row) const;
    bool RunCommand(UINT id);

    // Hiding, each window only when it exists.
    void HideWindow(CWnd& window);
    void HidePage(RecorderPageKind kind);
    bool IsPageVisible(RecorderPageKind kind);
    void HideEditors();
    // Hides a recorder page, asking a visible one that guards its edits first; false when
    // the main-output page refused.
    bool HideWithPrompt(RecorderPageKind kind);
    // The full hide step (every recorder page but `target`); false when refused.
    bool FullHide(int target);
    bool CategoryHide(const NavigationRow& row);
    void ShowBreadcrumb(bool show);
    void SetCrumbs(int category, int pageTextId, int categoryTextId);
    void TrackPopup(int submenu, UINT buttonId);
    // Creates a page window on first use at the given place of the frame.
    bool EnsurePageWindow(RecorderPageKind kind, CPoint place);
    void ShowPage(RecorderPageKind kind);
    afx_msg LRESULT OnAddUserMessage(WPARAM wParam, LPARAM lParam);
    void CreateCameraNavigation();
    void ShowCameraCrumbs(bool show);
    void HideCameraPages();
    LRESULT OnOpenCameraPage(UINT message);
    void ShowHostedPage(UINT message, int placeKind);
    void HandBackSaved(UINT saveMessage, const std::uint8_t* record);
    void OpenParamPage(CameraPage page, std::uint32_t id, bool queryWhenUncached);
    afx_msg LRESULT OnModifyUserMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnResumeWrites(WPARAM wParam, LPARAM lParam);

    CDeviceManager* manager_ = nullptr;
    RightCheck rightCheck_;
    CPoint pageOrigin_{25, 40};
    std::int32_t sessionDeviceId_ = 0;
    bool sessionClosed_ = false;
    bool sessionIsRecorder_ = false;
    // Set once the operator gave up a page write: the rest of that save writes nothing. Cleared
    // once the save's handler has returned to the message loop (a posted kResumeWrites).
    bool writesGivenUp_ = false;
    DvrConfigCache cache_;
    CBrush brush_;
    CRemoteConfigMenu menu_;
    CSelectDeviceDlg picker_;
    CButtonST categoryButton_;
    CButtonST pageButton_;
    CMenuStatic crumbRoot_;
    CMenuStatic crumbCategory_;
    CMenuStatic crumbPage_;
    std::array<std::unique_ptr<IRecorderPage>, kRecorderPageKindCount> pages_;
    int category_ = 1;
    int pageIndex_ = 1;
    CMotionDlg motion_;
    CCoverDlg cover_;
    int keptChannel_ = 0;
    std::uint8_t deviceTypeCode_ = 0;
    std::array<std::uint8_t, 388> cameraEncodeCaps_{};
    std::array<std::uint8_t, 264> cameraEncode_{};
    bool cameraEncodeRead_ = false;
    int lastLoadingProgress_ = 0;
    CIpcRemoteCfgDlg ipcWindow_;
    // The camera window was on screen when the frame was hidden, and shows again on return.
    bool cameraWindowLeft_ = false;
    std::int32_t cameraModelCode_ = 0;
    int deviceTreeRefreshes_ = 0;
    int motionAlarmShows_ = 0;
    CFont font_;
    // The camera pages the frame holds, and the copies of the blocks they read and wrote.
    CRemoteIPCMenu ipcMenu_;
    CIPCNetWorkCfgDlg ipcNetwork_;
    CIPCPppoeDlg ipcPppoe_;
    CIPCDdnsDlg ipcDdns_;
    CIPCMailDlg ipcMail_;
    CIPCWifiDlg ipcWifi_;
    CIPCAudioCfgDlg ipcAudio_;
    CIPCIspCfgDlg ipcIsp_;
    CCIPCIspDome ipcDomeIsp_;
    CIPCIRControlDlg ipcIrLight_;
    CIPCDevInfoDlg ipcDeviceInfo_;
    CDefaultSettingDlg ipcDefault_;
    CIPC_RestartDlg ipcRestart_;
    CIPCDevRunStateDlg ipcRunState_;
    CIPCVersionInfoDlg ipcVersion_;
    CIPCPTZAdvanceDlg ipcPtzAdvance_;
    std::unique_ptr<IIpcPage> frameOsd_;
    CameraBlockCache cameraCache_;
    std::map<UINT, std::unique_ptr<CIpcPage>> hostedPages_;
};
