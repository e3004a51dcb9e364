/*
 * Runs the program from start-up checks to shutdown. InitInstance checks the data folder, the
 * single-instance lock, the screen size and the login before it starts the device library,
 * decoder, bus and workers, then runs the main dialog to its end. Three flags record how far the
 * start got, and ExitInstance uses them to undo only what was started.
 */
#include "mainwnd/DornaUIApp.h"

#include <unistd.h>

#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "core/MessageBus.h"
#include "core/SelectedWindow.h"
#include "corvane/Corvane.h"
#include "ddraw/winui/VideoAreaPresenter.h"
#include "decode/Decode.h"
#include "mainwnd/DornaUIDlg.h"
#include "mainwnd/LoginDlg.h"
#include "winui/GuiThread.h"
#include "winui/MessageBox.h"
#include "winui/User32.h"

CDornaUIApp::CDornaUIApp() : CWinApp(nullptr) {}

CDornaUIApp::~CDornaUIApp() = default;

BOOL CDornaUIApp::InitInstance() {
    m_nPlaybackVolume = 100;
    m_nLiveVolume = 100;
    m_nTalkVolume = 100;
    char folder[270] = {};
    // getcwd returns null when the path and its terminator do not fit the 270 bytes; the relative
    // folder then stands in.
    m_strStartDir = ::getcwd(folder, sizeof(folder)) != nullptr ? folder : ".";
    // Common controls, sockets and OLE need no set-up here.
    CWinApp::InitInstance();
    AfxEnableControlContainer();

    if (!SetUpProgramFolder()) {
        ::MessageBox(nullptr, "No folder to keep the program's data in.", "Warning", MB_OK);
        return FALSE;
    }
    const CInstanceLock::Result lock = instanceLock_.Acquire();
    if (lock != CInstanceLock::Result::Acquired) {
        AfxMessageBox("Can only run one program on a PC machine!", MB_OK);
        return FALSE;
    }
    if (!ScreenIsLargeEnough(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN))) {
        ::MessageBox(nullptr, "Minimum support for 1024X768 resolution.", "Warning", MB_OK);
        return FALSE;
    }

    // A cancelled login leaves before any library is started, with all three flags still false.
    auto login = std::make_unique<CLoginDlg>(nullptr);
    if (login->DoModal() != IDOK) {
        return FALSE;
    }

    CORVANE::CORVANE_Init();
    CORVANE::CORVANE_SetConnectTime(5000, 3);
    CORVANE::CORVANE_SetReconnect(15000, 1);
    sdkStarted_ = true;
    DECODE_Initial();
    decodeStarted_ = true;
    CMessageBus& bus = GetMessageBus();
    bus.Init();
    CDeviceManager* manager = &GetDeviceManager();
    // Every worker gets the bus and device manager before the decoder and the first worker are
    // started.
    m_liveWorker.Init(&bus, manager);
    m_playbackWorker.Init(&bus, manager);
    m_searchWorker.Init(&bus, manager);
    m_downloadWorker.Init(&bus, manager);
    m_ptzWorker.Init(&bus, manager);
    GetSelectedWindow().Reset();
    DECODE_Start();
    m_liveWorker.Start();
    m_playbackWorker.Start();
    m_searchWorker.Start();
    m_downloadWorker.Start();
    m_ptzWorker.Start();
    workersStarted_ = true;
    SetRegistryKey("Tamok");

    // The GUI thread's waits for the bus keep the windows in the operator's hands and paint
    // the video.
    bus.SetWaitHook(MakeGuiWaitHook(&CVideoAreaPresenter::RepaintAllNow));

    mainDialog_ = std::make_unique<CDornaUIDlg>(nullptr);
    m_pMainWnd = mainDialog_.get();
    InstallTerminationSignals(mainDialog_.get());
    mainDialog_->DoModal();
    // The signal handling was given the dialog's pointer, so it is removed before the dialog is
    // destroyed.
    RemoveTerminationSignals();
    m_pMainWnd = nullptr;
    mainDialog_.reset();
    login.reset();
    // The main dialog has already run modally, so FALSE is returned after a normal session too: no
    // message loop is to follow.
    return FALSE;
}

int CDornaUIApp::ExitInstance() {
    if (workersStarted_) {
        // Workers stop in the reverse of their starting order, and all of them before the decoder;
        // they are released only once the decoder has stopped too.
        m_ptzWorker.Stop();
        m_downloadWorker.Stop();
        m_searchWorker.Stop();
        m_playbackWorker.Stop();
        m_liveWorker.Stop();
    }
    if (decodeStarted_) {
        DECODE_Stop();
    }
    if (workersStarted_) {
        m_ptzWorker.Release();
        m_downloadWorker.Release();
        m_searchWorker.Release();
        m_playbackWorker.Release();
        m_liveWorker.Release();
        GetMessageBus().SetWaitHook(nullptr);
        GetMessageBus().Clear();
    }
    if (decodeStarted_) {
        DECODE_Quit();
    }
    if (sdkStarted_) {
        CORVANE::CORVANE_Cleanup();
    }
    // With the flags cleared, a repeated call would skip the library and worker teardown.
    workersStarted_ = false;
    decodeStarted_ = false;
    sdkStarted_ = false;
    // The lock is held until the teardown is done, so a second instance cannot acquire it while
    // this one is still closing.
    instanceLock_.Release();
    CWinApp::ExitInstance();
    return 0;
}
