// The PTZ pad and the image page on IP cameras, through the real workers, the SDK and the
// camera library: what a devsim camera receives for every held button and the track run, and
// the image options read from and written to the camera's configuration blocks.

#include "PtzSheetFixture.h"

#include "byteorder/LittleEndian.h"
#include "camproto/CameraProtocol.h"
#include "corvane/IpcConfig.h"
#include "winui/GuiThread.h"
#include "winui/SliderCtrl.h"

namespace ptz_test {
namespace {

using namespace winui::test;

// A PTZ message as the camera received it: the control code (sub-id), channel and value.
struct CameraPtz {
    int code;
    std::uint32_t channel;
    std::uint32_t value;
    bool operator==(const CameraPtz&) const = default;
};

std::vector<CameraPtz> PtzReceived(devsim::CameraServer& camera) {
    std::vector<CameraPtz> out;
    for (const devsim::CameraLogEntry& entry : camera.Log()) {
        if (entry.command == camproto::CAM_CMD_PTZ && entry.payload.size() == 32) {
            out.push_back({entry.subId, le::LoadU32(entry.payload.data()),
                           le::LoadU32(entry.payload.data() + 4)});
        }
    }
    return out;
}

class PtzCamera : public PtzSheetFixture {
protected:
    CPTZPage& Pad() { return sheet_->PtzPage(); }
    CColorPage& Color() { return sheet_->ColorPage(); }
    CSliderCtrl& Slider(int id) { return *static_cast<CSliderCtrl*>(Color().GetDlgItem(id)); }
};

TEST_F(PtzCamera, EveryHeldButtonReachesTheCameraWithItsOwnCodesAndTheSpeed) {
    const std::int32_t camera = AddLoggedInCamera(0x0A01);
    Show(0, camera, 0);
    static_cast<CSliderCtrl*>(Pad().GetDlgItem(CPTZPage::kSpeedSlider))->SetPos(3);
    std::vector<CameraPtz> expected;
    for (const PtzPadButton& button : PtzPadButtons()) {
        CWnd* control = Pad().GetDlgItem(button.id);
        if (!button.press.has_value() || control == nullptr || !control->IsWindowVisible()) {
            continue;
        }
        SCOPED_TRACE(button.id);
        PressAndRelease(Pad(), button.id);
        // A camera takes the codes as the windows send them (no old movement numbers).
        expected.push_back({*button.press, 0, 3});
        if (button.release.has_value()) {
            expected.push_back({*button.release, 0, 3});
        }
        ASSERT_EQ(PtzReceived(Camera(0)), expected);
    }
    EXPECT_GE(expected.size(), 20u) << "directions, zoom, focus and iris were pressed";
}

TEST_F(PtzCamera, ADomesTrackRunSendsTheChosenTrackAsItsValue) {
    const std::int32_t dome = AddLoggedInCamera(0xA10);
    Show(0, dome, 0);
    ASSERT_TRUE(Pad().GetDlgItem(CPTZPage::kTrackRunButton)->IsWindowVisible());
    ASSERT_TRUE(Choose(Pad().m_hWnd, CPTZPage::kTrackRunCombo, 2));
    Pad().SendMessage(
        WM_COMMAND, MAKEWPARAM(CPTZPage::kTrackRunButton, BN_CLICKED),
        reinterpret_cast<LPARAM>(Pad().GetDlgItem(CPTZPage::kTrackRunButton)->m_hWnd));
    Pump();
    EXPECT_EQ(PtzReceived(Camera(0)), (std::vector<CameraPtz>{{27, 0, 2}}));
}

// A window change that comes while the window waits for a device cannot ask the camera's
// model then: it is followed once the wait has ended, and the sheet shows the dome's tabs.
TEST_F(PtzCamera, AWindowChangeDuringAWaitIsFollowedAfterIt) {
    const std::int32_t fixed = AddLoggedInCamera(0x0A01);
    const std::int32_t dome = AddLoggedInCamera(0xA11);
    Show(0, fixed, 0);
    CWnd* patrolTab = sheet_->GetDlgItem(CSettingSheet::kPatrolTab);
    CWnd* trackRun = Pad().GetDlgItem(CPTZPage::kTrackRunButton);
    ASSERT_FALSE(patrolTab->IsWindowVisible());
    bool changed = false;
    winui::WaitServingOperator(
        [&] {
            if (!changed) {
                Show(1, dome, 0);
                changed = true;
                // Nothing changes while the wait lasts.
                EXPECT_FALSE(patrolTab->IsWindowVisible());
                EXPECT_FALSE(trackRun->IsWindowVisible());
            }
            return true;
        },
        5);
    EXPECT_TRUE(PumpUntil([&] { return patrolTab->IsWindowVisible() != FALSE; }));
    EXPECT_TRUE(trackRun->IsWindowVisible());
    EXPECT_FALSE(sheet_->GetDlgItem(CSettingSheet::kColorTab)->IsWindowVisible());
}

TEST_F(PtzCamera, TheImagePageReadsTheCamerasRangesAndOptionsAndSavesAnItem) {
    const std::int32_t camera = AddLoggedInCamera(0x0A01);
    devsim::CameraServer& device = Camera(0);
    std::vector<std::uint8_t> range = device.ConfigBlock(corvane::IPC_CFG_GET_IMAGE_RANGE);
    le::StoreU32(range.data() + 68, 20);  // gain up to 20
    device.SetConfigBlock(corvane::IPC_CFG_GET_IMAGE_RANGE, range);
    std::vector<std::uint8_t> image = device.ConfigBlock(corvane::IPC_CFG_GET_IMAGE);
    le::StoreU32(image.data() + 44, 1);   // gain on
    le::StoreU32(image.data() + 48, 12);  // at 12
    device.SetConfigBlock(corvane::IPC_CFG_GET_IMAGE, image);

    Show(0, camera, 0);
    ChooseTab(CSettingSheet::kColorTab);
    EXPECT_EQ(device.ConfigReadRequests(corvane::IPC_CFG_GET_IMAGE_RANGE).size(), 1u);
    EXPECT_EQ(device.ConfigReadRequests(corvane::IPC_CFG_GET_IMAGE).size(), 1u);
    // Noise reduction, gain, wide dynamic range and iris sliders from the two blocks.
    EXPECT_EQ(Slider(1051).GetRangeMax(), 255);
    EXPECT_EQ(Slider(1051).GetPos(), 40);
    EXPECT_EQ(Slider(1052).GetRangeMax(), 20);
    EXPECT_EQ(Slider(1052).GetPos(), 12);
    EXPECT_TRUE(Slider(1052).IsWindowEnabled());
    EXPECT_EQ(Slider(1055).GetPos(), 100);
    EXPECT_EQ(Slider(1056).GetRangeMax(), 600);
    EXPECT_EQ(Slider(1056).GetPos(), 300);
    EXPECT_FALSE(Slider(1056).IsWindowEnabled()) << "manual iris";

    Slider(1052).SetPos(17);
    Color().SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 17),
                        reinterpret_cast<LPARAM>(Slider(1052).m_hWnd));
    const std::vector<devsim::CameraConfigWrite> writes = device.ConfigWrites();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].id, corvane::IPC_CFG_SET_IMAGE_ITEM);
    ASSERT_EQ(writes[0].data.size(), 24u);
    EXPECT_EQ(le::LoadU32(writes[0].data.data()), 24u) << "a slider's item";
    EXPECT_EQ(le::LoadU32(writes[0].data.data() + 16), 17u);
}

}  // namespace
}  // namespace ptz_test
