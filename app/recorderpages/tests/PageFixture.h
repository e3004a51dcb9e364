#pragma once

// The fixture of the recorder page tests: a simulated recorder in this process on
// 127.0.0.1, the recorder SDK, a device manager with the recorder logged in (temporary
// program folder), and the remote configuration frame offscreen with a configuration
// session on that recorder. Pages are shown in the frame as its page switch shows them;
// boxes are expected through the modal script and controls driven by id.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RegistryTestFolder.h"
#include "controls/testing/BoxAnswers.h"
#include "core/DeviceManager.h"
#include "devsim/RecorderServer.h"
#include "recorderpages/RecorderPage.h"
#include "remotecfg/RemoteConfigTitle.h"
#include "winui/DialogTemplate.h"
#include "winui/testkit/UiTest.h"

namespace pages_test {

class PageFixture : public winui::test::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a recorder, logs it in and opens the frame's session on it; the recorder.
    devsim::RecorderServer& OpenSession(devsim::RecorderOptions options = {},
                                        const std::string& name = "dvr");
    // The frame's session again on the recorder (the cache read anew).
    void ReloadSession();
    // A second recorder logged in, and the frame's session moved to it.
    devsim::RecorderServer& SwitchToRecorder(devsim::RecorderOptions options,
                                             const std::string& name);

    // Shows a page as the frame's switch does: created on first use, placed, loaded, shown,
    // and the page shown before hidden.
    void ShowPage(CRecorderPage& page);
    // Hides the page shown (the frame moving to its menu page).
    void HidePage();
    HWND Page() const { return shown_ != nullptr ? shown_->GetSafeHwnd() : nullptr; }

    // What the recorder received and holds, and what the frame's cache holds.
    devsim::RecorderModel& Model() { return recorder_->Model(); }
    std::vector<devsim::ConfigWrite> Writes() { return Model().ConfigWrites(); }
    std::vector<std::uint8_t> Stored(std::uint32_t configId) { return Model().Block(configId); }
    std::vector<std::uint8_t> Cached(std::uint32_t configId) const;
    // The text of every row of the local operation log, oldest first.
    std::vector<std::string> LogRows() const;

    // Boxes of the program: a warning or prompt box whose text contains UI string `index`,
    // answered by `result`.
    void ExpectBox(int index, int result = IDOK);
    // Runs posted messages; fails the test on boxes left unanswered.
    void Settle();

    CDeviceManager& Manager() { return *manager_; }
    CRemoteConfigTitle& Frame() { return *frame_; }
    std::int32_t DeviceId() const { return deviceId_; }

    RegistryTestFolder folder_;

private:
    std::int32_t LogIn(devsim::RecorderServer& recorder, const std::string& name);

    std::unique_ptr<CDeviceManager> manager_;
    // The top-level window the frame lives in, as the main window holds it.
    winui::DialogTemplate hostTemplate_;
    CDialog host_;
    std::unique_ptr<CRemoteConfigTitle> frame_;
    std::vector<std::unique_ptr<devsim::RecorderServer>> recorders_;
    devsim::RecorderServer* recorder_ = nullptr;
    std::vector<CRecorderPage*> created_;
    CRecorderPage* shown_ = nullptr;
    std::int32_t region_ = 0;
    std::int32_t deviceId_ = 0;
};

}  // namespace pages_test
