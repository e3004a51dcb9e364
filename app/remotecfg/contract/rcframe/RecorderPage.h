#pragma once

// How a recorder configuration page plugs into the remote configuration frame. The frame
// owns one page object per kind below; until a real page is installed for a kind, the frame
// holds a stand-in page of that kind's dialog id. A page class derives from CDialog (or a
// base of its own that does) and from IRecorderPage, and is handed to the frame with
// IRecorderPageHost::InstallPage before the frame first shows it.

#include <cstdint>
#include <memory>

#include "winui/Dialog.h"

// Every page object the frame holds, in the frame's member order.
enum class RecorderPageKind : int {
    System,           // CSystemConfigDlg 369
    DateTime,         // CDateTimeDlg 371
    Dst,              // CDSTDlg 374
    RecordBasic,      // CRecBasicNew 394
    Schedule,         // CRecPlan 378
    ChannelBasic,     // CChannelBasic 395
    CodeConfig,       // CCodeConfig 396 (record bitrate and sub stream)
    MainMonitor,      // CMainMonitor 397
    Spot,             // CSpot 398
    LiveDisplay,      // CLiveDisplayDlg 399
    LiveAudio,        // CLiveAudioDlg 400
    CoverSetup,       // CCoverSetupDlg 410
    Osd,              // COSDPage 698
    Upgrade,          // CUpgradeDecoder 538
    NetworkBasic,     // CNetworkBasic 402
    NetworkAdvance,   // CNetworkAdvance 403
    Ddns,             // CDdnsConfig 404
    Smtp,             // CSmtpConfig 405
    AccountConfig,    // CAccountConfig 406 (change password)
    EditAccount,      // CEditAccount 407 (the user list)
    EditAccountForm,  // CEditAccountDlg 411 (the user editor)
    NetworkStatus,    // CNetworkStatus 412
    SensorAlarm,      // CSensorAlarm 413
    DealAlarm,        // CDealAlarmDlg 415 (the alarm-handling popup)
    MotionAlarm,      // CMotionAlarmDlg 416
    VideoLoss,        // CVideoLoss 417
    OtherAlarm,       // COtherAlarm 420
    AlarmOut,         // CAlarmOutDlg 421
    PtzSerial,        // CPtzSerialConfig 423
    RecordSnap,       // CRecSnap 687
    AlarmSchedule,    // CAlarmOutPlanDlg 693
    ImportExport,     // CImExFileDlg 678
    Count
};
inline constexpr int kRecorderPageKindCount = static_cast<int>(RecorderPageKind::Count);

// The dialog template of each kind.
inline constexpr UINT RecorderPageTemplateId(RecorderPageKind kind) {
    constexpr UINT ids[kRecorderPageKindCount] = {
        369, 371, 374, 394, 378, 395, 396, 397, 398, 399, 400, 410, 698, 538, 402, 403,
        404, 405, 406, 407, 411, 412, 413, 415, 416, 417, 420, 421, 423, 687, 693, 678,
    };
    return ids[static_cast<int>(kind)];
}

// What the frame calls on a page. Only LoadPage is needed of every page; the others are the
// extra calls some pages take (their defaults do nothing), made by the frame only on the
// kinds named beside them.
class IRecorderPage {
public:
    virtual ~IRecorderPage() = default;

    // The page's window object. The frame creates it with Create(template id, frame) on
    // first use, places it and never destroys it before its own end.
    virtual CDialog& PageWindow() = 0;

    // Copies the page's blocks from the frame's cache and fills the controls; called at
    // every switch to the page, also when it is already shown.
    virtual void LoadPage() = 0;
    // Sensor alarm, motion alarm, main monitor: asked before the frame hides the visible
    // page (these pages do not prompt in their own hide handler). False keeps the page and
    // stops the switch (main monitor only; the others' answers are not used).
    virtual bool PromptSaveIfChanged() { return true; }

    // Video loss, code config (sub stream), alarm popup: the recorder's device type code.
    virtual void SetDeviceType(std::uint8_t /*deviceTypeCode*/) {}
    // Code config: LoadPage of one stream (0 schedule, 1 network) instead of LoadPage.
    virtual void LoadStream(int /*stream*/) { LoadPage(); }
    // Code config: the radio of that stream.
    virtual void SelectStream(int /*stream*/) {}
    // Motion alarm: 1 on the way back from the motion area editor, else 0.
    virtual void SetRestoreFlag(int /*flag*/) {}
    // Upgrade: the session recorder and the frame's device picker pane.
    virtual void SetRecorderTarget(std::int32_t /*deviceId*/, CWnd* /*devicePicker*/) {}
    // Alarm schedule: 0 sensor, 1 motion, 2 alarm output.
    virtual void SetScheduleKind(int /*kind*/) {}
    // Alarm popup: the frame, target of its Back message.
    virtual void SetConfigFrame(CWnd* /*frame*/) {}

    // User list: saves the whole user table; 1 when saved.
    virtual int SavePage() { return 0; }
    // User list: lists the users of its copied table again.
    virtual void FillUserList() {}
    // User editor: 1 add, 0 modify.
    virtual void SetEditMode(int /*mode*/) {}
    // User editor: the user list's table of 64 records of 472 bytes and the record to edit;
    // false when that record cannot be edited (nothing is shown then).
    virtual bool LoadUser(std::uint8_t* /*table*/, int /*index*/) { return false; }
};

// The frame as the installer of pages sees it.
class IRecorderPageHost {
public:
    // Replaces the page of `kind` (the stand-in, or a page installed before); a replaced
    // page's window is destroyed. Install before the frame shows the page.
    virtual void InstallPage(RecorderPageKind kind, std::unique_ptr<IRecorderPage> page) = 0;
    // The page of a kind; never null.
    virtual IRecorderPage& Page(RecorderPageKind kind) = 0;

protected:
    ~IRecorderPageHost() = default;
};
