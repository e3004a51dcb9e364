// The camera's alarm tabs in the running program: the sensor tab saves a new probe name and
// the alarm output tab switches the relay, against a simulated camera reached as the
// operator reaches it.

#include <gtest/gtest.h>

#include <string>

#include "ProgramFixture.h"
#include "byteorder/LittleEndian.h"
#include "controls/testing/BoxAnswers.h"
#include "core/DeviceManager.h"
#include "corvane/Corvane.h"
#include "corvane/IpcConfig.h"
#include "devsim/CameraServer.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace program_test {
namespace {

using namespace winui::test;

class ProgramCameraAlarmTest : public ProgramCameraFixture {};

}  // namespace

TEST_F(ProgramCameraAlarmTest, SensorTabSavesANameAndAlarmOutSwitchesTheRelay) {
    const std::int32_t camera = AddCamera("yard camera");
    RunProgram([&](CDornaUIDlg& dialog) {
        CIpcRemoteCfgDlg* opened = OpenCameraPanel(dialog, camera);
        ASSERT_NE(opened, nullptr);
        CIpcRemoteCfgDlg& panel = *opened;

        HWND sensor = ClickTab(panel, 4, IpcPageKind::SensorAlarm);
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(Text(sensor, 1802), "sensor-1");
        ASSERT_TRUE(SetText(sensor, 1802, "back door"));
        controls::test::AnswerWarning(modal, IDOK, "Save Successfully!");
        ASSERT_TRUE(Click(sensor, 2282));
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        const auto block = camera_.ConfigBlock(corvane::IPC_CFG_GET_SENSOR_ALARM);
        ASSERT_EQ(block.size(), 256u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + 12)), "back door");

        HWND outputs = ClickTab(panel, 6, IpcPageKind::AlarmOutput);
        ASSERT_NE(outputs, nullptr);
        EXPECT_EQ(Text(outputs, 1802), "output-1");
        controls::test::AnswerWarning(modal, IDOK, "Save Successfully!");
        // The relay box is clicked on its tick mark.
        HWND relayBox = ::GetDlgItem(outputs, 2325);
        CRect box;
        ::GetClientRect(relayBox, &box);
        ClickAt(relayBox, CPoint(6, box.Height() / 2));
        EXPECT_TRUE(PumpUntil([&] { return modal.Pending() == 0; }));
        const auto relay = camera_.ConfigBlock(corvane::IPC_CFG_GET_RELAY_STATE);
        ASSERT_EQ(relay.size(), 12u);
        EXPECT_EQ(le::LoadU32(relay.data() + 8), 1u);
    });
}

}  // namespace program_test
