/*
 * Turns test steps into the window messages that an operator's clicks, choices and typing would
 * cause, and reads the outcome back from the controls, the box history and the simulated camera's
 * write log. Commands and notifications go to the parent window with SendMessage, so the page's
 * handler has finished before the helper goes on. Two marks, boxesSeen_ and one entry of
 * writesSeen_ per camera, record how far a test has read those growing logs. A box must be
 * scripted before the step that raises it, and a camera must be added through AddCamera before its
 * writes can be asked for.
 */
#include "ipcpages/testing/IpcPageFixture.h"

#include <cstdlib>

#include "controls/testing/BoxAnswers.h"
#include "core/LangTable.h"
#include "corvane/Corvane.h"
#include "decode/Decode.h"
#include "winui/Button.h"
#include "winui/ComboBox.h"
#include "winui/DateTimeCtrl.h"
#include "winui/IPAddressCtrl.h"
#include "winui/testkit/Input.h"

namespace ipcpages_test {

// The setting goes into the environment before the base class sets up. The final 0 of setenv keeps
// a value that is already there, so a run can bring its own waits.
void IpcPageFixture::SetUp() {
    // Requests that get no reply fail after two seconds instead of six, scans after 1.5.
    setenv("HALVO_SETTINGS", "requestWaitMs=2000,longRequestWaitMs=1500", 0);
    FrameFixture::SetUp();
}

void IpcPageFixture::InstallPages() {
    frame_->InstallCameraPages();
}

// Gives the new camera its own write mark at 0. Marks of earlier cameras keep their value, and
// without the new one the at() in WritesOf and ClearWrites would throw.
std::int32_t IpcPageFixture::AddCamera(const std::string& name, devsim::CameraOptions options) {
    std::int32_t id = FrameFixture::AddCamera(name, options);
    writesSeen_.resize(CameraCount(), 0);
    return id;
}

// A failed ASSERT leaves only this function; the calling test runs on with the failure recorded.
void IpcPageFixture::EnterCamera(std::int32_t deviceId) {
    DoubleClickDevice(deviceId);
    ASSERT_EQ(frame_->SessionDeviceId(), deviceId);
    ASSERT_TRUE(frame_->SessionIsCamera());
    ASSERT_EQ(manager_->GetCurrentDeviceId(), deviceId);
    ASSERT_TRUE(Shown(Panel()));
}

std::int32_t IpcPageFixture::EnterNewCamera(devsim::CameraOptions options) {
    std::int32_t id = AddCamera("ipc" + std::to_string(CameraCount() + 1), options);
    EnterCamera(id);
    return id;
}

// SetCurSel moves the tab without notifying the parent, so the selection change is sent by hand.
// Choosing the tab that is already current sends it again, which tests use to have a page read the
// camera anew.
void IpcPageFixture::ChooseTab(int tab) {
    Panel().Tabs().SetCurSel(tab);
    NMHDR header{};
    header.hwndFrom = Panel().Tabs().m_hWnd;
    header.idFrom = CIpcRemoteCfgDlg::kTabControlId;
    header.code = TCN_SELCHANGE;
    Panel().SendMessage(WM_NOTIFY, CIpcRemoteCfgDlg::kTabControlId,
                        reinterpret_cast<LPARAM>(&header));
    winui::test::Pump();
}

void IpcPageFixture::ExpectBox(int textId) {
    controls::test::AnswerWarning(modal, IDOK, Lang(textId));
}

void IpcPageFixture::ExpectQuestion(int textId, int result) {
    controls::test::AnswerMessageBox(modal, result, Lang(textId));
}

// The history covers the whole test. With two boxes already taken and five recorded, this returns
// the last three and moves the mark to 5.
std::vector<std::string> IpcPageFixture::TakeBoxTexts() {
    const auto history = modal.History();
    std::vector<std::string> texts;
    for (std::size_t i = boxesSeen_; i < history.size(); ++i) {
        texts.push_back(history[i].text);
    }
    boxesSeen_ = history.size();
    return texts;
}

// The command goes straight to the page and would reach its handler even for a disabled button,
// hence the check. A disabled button is no test failure here, so the caller must check the effect.
void IpcPageFixture::Press(CWnd& page, int id) {
    CWnd* button = page.GetDlgItem(id);
    ASSERT_NE(button, nullptr) << id;
    if (!button->IsWindowEnabled()) {
        return;  // the operator's click does nothing
    }
    page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button->m_hWnd));
    winui::test::Pump();
}

void IpcPageFixture::Type(CWnd& page, int id, const std::string& text) {
    ASSERT_TRUE(winui::test::SetText(page.m_hWnd, id, text)) << id;
    winui::test::Pump();
}

std::string IpcPageFixture::TextOf(CWnd& page, int id) {
    return winui::test::Text(page.m_hWnd, id);
}

// CheckDlgButton changes the box without a click notice, so the command follows by hand, after the
// new state is in place for the handler to read. Nothing is sent when the box already has the
// wanted state.
void IpcPageFixture::SetCheck(CWnd& page, int id, bool checked) {
    if (IsChecked(page, id) != checked) {
        CWnd* box = page.GetDlgItem(id);
        ASSERT_NE(box, nullptr) << id;
        page.CheckDlgButton(id, checked ? BST_CHECKED : BST_UNCHECKED);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(box->m_hWnd));
        winui::test::Pump();
    }
}

bool IpcPageFixture::IsChecked(CWnd& page, int id) {
    return page.IsDlgButtonChecked(id) == BST_CHECKED;
}

// A missing control reads as disabled, so false does not prove that the id exists.
bool IpcPageFixture::IsEnabled(CWnd& page, int id) {
    CWnd* item = page.GetDlgItem(id);
    return item != nullptr && item->IsWindowEnabled();
}

void IpcPageFixture::SetAddress(CWnd& page, int id, const std::string& dotted) {
    ASSERT_TRUE(winui::test::SetText(page.m_hWnd, id, dotted)) << id;
}

void IpcPageFixture::Select(CWnd& page, int comboId, int index) {
    auto* combo = static_cast<CComboBox*>(page.GetDlgItem(comboId));
    ASSERT_NE(combo, nullptr) << comboId;
    combo->SetCurSel(index);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo->m_hWnd));
    winui::test::Pump();
}

// -2 stands for a missing control, which keeps it apart from the -1 of a list with no selection.
int IpcPageFixture::Selection(CWnd& page, int comboId) {
    auto* combo = static_cast<CComboBox*>(page.GetDlgItem(comboId));
    return combo != nullptr ? combo->GetCurSel() : -2;
}

std::vector<std::vector<std::uint8_t>> IpcPageFixture::WritesOf(std::uint32_t setId,
                                                                std::size_t camera) {
    std::vector<std::vector<std::uint8_t>> writes;
    const auto all = Camera(camera).ConfigWrites();
    for (std::size_t i = writesSeen_.at(camera); i < all.size(); ++i) {
        if (all[i].id == setId) {
            writes.push_back(all[i].data);
        }
    }
    return writes;
}

// Only the mark moves to the end of the log; the camera's own record of writes stays whole.
void IpcPageFixture::ClearWrites(std::size_t camera) {
    writesSeen_.at(camera) = Camera(camera).ConfigWrites().size();
}

void IpcPageFixture::PickTime(CWnd& page, int id, const SYSTEMTIME& time) {
    auto* picker = static_cast<CDateTimeCtrl*>(page.GetDlgItem(id));
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->SetTime(&time));
    NMDATETIMECHANGE change{};
    change.nmhdr = {picker->m_hWnd, static_cast<UINT_PTR>(id), DTN_DATETIMECHANGE};
    // GDT_VALID tells the handler that st carries a time; the other value, GDT_NONE, would mean an
    // empty picker.
    change.dwFlags = GDT_VALID;
    change.st = time;
    page.SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&change));
}

void IpcLivePageFixture::SetUp() {
    IpcPageFixture::SetUp();
    DECODE_SetDecDataCallback([](long, unsigned short, long, decode_frameInfo, void*) {}, nullptr);
}

void IpcLivePageFixture::TearDown() {
    DECODE_SetDecDataCallback(nullptr, nullptr);
    IpcPageFixture::TearDown();
}

}  // namespace ipcpages_test
