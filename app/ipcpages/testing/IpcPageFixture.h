#pragma once

// The fixture of the camera page tests: the remote configuration frame in a host window with
// the camera pages installed, and simulated IP cameras on 127.0.0.1 logged in through the
// device manager, the recorder SDK stand-in and libHalvo.so. A camera's session is entered
// as the picker's double click enters it; the panel's pages then sit three levels below the
// frame (page, tab control, panel), the frame's own pages right below it, and every request
// runs the frame's real handlers. Boxes are scripted with `modal` and recorded in its
// history; the cameras' blocks are read and set, and faults armed, through Camera().

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devsim/CameraServer.h"
#include "remotecfg/testing/FrameFixture.h"
#include "winui/DateTimeCtrl.h"

namespace ipcpages_test {

class IpcPageFixture : public remotecfg_test::FrameFixture {
protected:
    void SetUp() override;
    void InstallPages() override;

    // A simulated camera, registered and logged in; its device id.
    std::int32_t AddCamera(const std::string& name = "ipc", devsim::CameraOptions options = {});
    devsim::CameraServer& Camera(std::size_t index = 0) { return CameraServer(index); }
    // Enters the camera's configuration session as the picker's double click does and
    // checks the panel came up.
    void EnterCamera(std::int32_t deviceId);
    // A camera logged in and entered: its device id.
    std::int32_t EnterNewCamera(devsim::CameraOptions options = {});

    CIpcRemoteCfgDlg& Panel() { return frame_->CameraWindow(); }
    // Chooses a panel tab as the operator does (the tab control's selection change).
    void ChooseTab(int tab);
    template <class Page>
    Page& PanelPage(IpcPageKind kind) {
        return dynamic_cast<Page&>(Panel().Page(kind));
    }
    static bool Shown(CWnd& window) { return window.m_hWnd != nullptr && window.IsWindowVisible(); }

    // Boxes: the next one is a result or warning box whose text is UI string `textId`,
    // ended with OK; or the save question, ended with `result`.
    void ExpectBox(int textId);
    void ExpectQuestion(int textId, int result);
    // The texts of every box shown since the last call.
    std::vector<std::string> TakeBoxTexts();

    // Controls as the operator uses them.
    static void Press(CWnd& page, int id);
    static void Type(CWnd& page, int id, const std::string& text);
    static std::string TextOf(CWnd& page, int id);
    static void SetCheck(CWnd& page, int id, bool checked);
    static bool IsChecked(CWnd& page, int id);
    static bool IsEnabled(CWnd& page, int id);
    static void SetAddress(CWnd& page, int id, const std::string& dotted);
    static void Select(CWnd& page, int comboId, int index);
    static int Selection(CWnd& page, int comboId);
    // A date-time picker set by the operator: the time set, then the change notified as the
    // picker notifies it.
    static void PickTime(CWnd& page, int id, const SYSTEMTIME& time);

    // The camera's configuration writes of one id since the last ClearWrites.
    std::vector<std::vector<std::uint8_t>> WritesOf(std::uint32_t setId, std::size_t camera = 0);
    void ClearWrites(std::size_t camera = 0);

private:
    std::vector<std::size_t> writesSeen_;
    std::size_t boxesSeen_ = 0;
};

// For pages that preview the camera's live picture: decoded pictures are handed on only while
// someone takes them, as the program's display does; without a taker every capture of the
// preview's ticks waits in vain.
class IpcLivePageFixture : public IpcPageFixture {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace ipcpages_test
