#pragma once

// The fixture of the recorder page tests: the real remote configuration frame offscreen with
// the program's pages installed, a device manager (temporary program folder) with simulated
// recorders of this process logged in over 127.0.0.1, and a configuration session entered
// as the operator enters it. Pages are reached through the frame's own navigation; boxes
// are expected through the modal script and controls driven by id.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/testing/BoxAnswers.h"
#include "devsim/RecorderServer.h"
#include "recorderpages/RecorderPage.h"
#include "remotecfg/testing/FrameFixture.h"

namespace pages_test {

class PageFixture : public remotecfg_test::FrameFixture {
protected:
    // The program's pages, then the test's own (InstallTestPages).
    void InstallPages() override;
    virtual void InstallTestPages() {}

    // The page object the frame holds for a kind.
    template <class Page>
    Page& PageOf(RecorderPageKind kind) {
        return dynamic_cast<Page&>(frame_->Page(kind));
    }

    // Starts a recorder, logs it in and enters its configuration session through the
    // picker; the recorder. A later call moves the session to the new recorder.
    devsim::RecorderServer& OpenSession(devsim::RecorderOptions options = {},
                                        const std::string& name = "dvr");
    devsim::RecorderServer& SwitchToRecorder(devsim::RecorderOptions options,
                                             const std::string& name) {
        return OpenSession(std::move(options), name);
    }
    // The session entered again on the same recorder: the cache is read anew.
    void ReloadSession();
    // The frame hidden away from the top-right corner and shown again: the session is
    // closed while the pages keep what they show.
    void CloseSession();

    // Shows a page through its label of the frame's menu page.
    void ShowPage(const CRecorderPage& page);
    // The alarm schedule page of a kind (0 sensor, 1 motion, 2 alarm output), as the
    // schedule buttons of the alarm pages open it.
    void OpenAlarmSchedule(int kind);
    // The frame's root crumb: every page hidden, the menu page shown.
    void HidePage();
    // The visible recorder page's window; null when none is.
    HWND Page();

    // What the recorder received and holds, and what the frame's cache holds.
    devsim::RecorderModel& Model() { return recorder_->Model(); }
    std::vector<devsim::ConfigWrite> Writes() { return Model().ConfigWrites(); }
    std::vector<std::uint8_t> Stored(std::uint32_t configId) { return Model().Block(configId); }
    std::vector<std::uint8_t> Cached(std::uint32_t configId) const;
    // The text of every row of the local operation log, oldest first.
    std::vector<std::string> LogRows() const;

    // A warning or prompt box whose text begins with UI string `index`, answered by `result`.
    void ExpectBox(int index, int result = IDOK);
    // Runs posted messages; fails the test on boxes expected but not shown and on problems.
    void Settle();

    CDeviceManager& Manager() { return *manager_; }
    CRemoteConfigTitle& Frame() { return *frame_; }
    std::int32_t DeviceId() const { return deviceId_; }

private:
    devsim::RecorderServer* recorder_ = nullptr;
    std::size_t recorderCount_ = 0;
    std::int32_t deviceId_ = 0;
};

}  // namespace pages_test
