#pragma once

// The application: brings the process up in order (program folder, one instance per user,
// screen, login, recorder SDK, decode library, bus, workers, main window) and takes it down
// in the reverse order. Only what was started is stopped.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/DownloadWorker.h"
#include "core/LiveWorker.h"
#include "core/PlaybackWorker.h"
#include "core/PtzWorker.h"
#include "core/RecordSearchWorker.h"
#include "mainwnd/ProgramFolder.h"
#include "winui/WinApp.h"

class CDornaUIDlg;
class CLoginDlg;

class CDornaUIApp : public CWinApp {
public:
    CDornaUIApp();
    ~CDornaUIApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The smallest screen the main window fits on.
    static constexpr int kMinimumScreenWidth = 1024;
    static constexpr int kMinimumScreenHeight = 768;
    static bool ScreenIsLargeEnough(int width, int height) {
        return width >= kMinimumScreenWidth && height >= kMinimumScreenHeight;
    }

    // The main dialog while it runs (tests, the signal road); null otherwise.
    CDornaUIDlg* MainDialog() const { return mainDialog_.get(); }
    // What start-up got to: tests check that a refused start started nothing.
    bool WorkersStarted() const { return workersStarted_; }
    bool SdkStarted() const { return sdkStarted_; }

    std::int32_t m_nPlaybackVolume = 100;
    std::int32_t m_nLiveVolume = 100;
    std::int32_t m_nTalkVolume = 100;
    std::string m_strStartDir;
    CLiveWorker m_liveWorker;
    CPlaybackWorker m_playbackWorker;
    CRecordSearchWorker m_searchWorker;
    CDownloadWorker m_downloadWorker;
    CPtzWorker m_ptzWorker;

private:
    CInstanceLock instanceLock_;
    std::unique_ptr<CDornaUIDlg> mainDialog_;
    bool sdkStarted_ = false;
    bool decodeStarted_ = false;
    bool workersStarted_ = false;
};

// SIGINT and SIGTERM end the program by the orderly road without questions. Installed for
// the life of the main dialog; the handler only wakes the GUI thread.
void InstallTerminationSignals(CDornaUIDlg* dialog);
void RemoveTerminationSignals();
