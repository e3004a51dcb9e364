// The PTZ sheet in the running program: live video from a simulated recorder, a click on a
// window brings the PTZ tab, the pad steers that window's channel and the image page sets its
// levels, as the recorder receives them.

#include <gtest/gtest.h>

#include <array>

#include "ProgramFixture.h"
#include "core/PtzCommands.h"
#include "core/SelectedWindow.h"
#include "corvane/RecorderProtocol.h"
#include "live/SettingSheet.h"
#include "tessel/Layout.h"
#include "winui/User32.h"
#include "winui/testkit/UiTest.h"

namespace program_test {
namespace {

using namespace winui::test;

_display_port Port(int window) {
    std::array<_display_port, 132> ports{};
    LAYOUT_GetLayoutInfo(ports.data(), 132);
    return ports[static_cast<std::size_t>(window)];
}

class ProgramPtzTest : public ProgramFixture {};

TEST_F(ProgramPtzTest, AClickedWindowsChannelIsSteeredFromThePadAndItsLevelsFromTheImagePage) {
    devsim::RecorderOptions options;
    options.channels = 4;
    const std::int32_t hall = AddRecorder("hall", options);
    RunProgram([&](CDornaUIDlg& dialog) {
        ASSERT_TRUE(Click(dialog.HomePanel().m_hWnd, 1616));
        // The operator double-clicks the channels into the windows.
        ASSERT_TRUE(DoubleClickChannels(dialog, 4));
        ASSERT_TRUE(PumpUntil([&] { return Port(2).stream != 0; }, 60000));
        const _display_port port = Port(2);
        ASSERT_EQ(static_cast<std::int32_t>(port.deviceId), hall);
        CSettingSheet& sheet = *dialog.PtzSheet();
        ASSERT_TRUE(sheet.IsWindowVisible());

        // The operator looks at the image page, then clicks the window: the PTZ tab is back.
        ASSERT_TRUE(Click(sheet.m_hWnd, CSettingSheet::kColorTab));
        Pump();
        POINT centre{port.left + port.width / 2, port.top + port.height / 2};
        ::ScreenToClient(dialog.m_hWnd, &centre);
        ClickAt(dialog.m_hWnd, centre);
        ASSERT_TRUE(PumpUntil([&] { return sheet.CurrentPage() == CSettingSheet::Page::Ptz; }));
        ASSERT_EQ(GetSelectedWindow().GetIndex(), 2);

        // Holding "up" moves the camera until the button is let go.
        CWnd* up = sheet.PtzPage().GetDlgItem(1028);
        ASSERT_NE(up, nullptr);
        MouseDown(up->m_hWnd, POINT{5, 5});
        Pump();
        MouseUp(up->m_hWnd, POINT{5, 5});
        ASSERT_TRUE(PumpUntil([&] { return Recorder(0).Model().PtzEvents().size() >= 2; }));
        const std::vector<devsim::PtzEvent> events = Recorder(0).Model().PtzEvents();
        EXPECT_EQ(events[0].command, corvane::REC_CMD_PTZ_CONTROL);
        EXPECT_EQ(events[0].channel, port.channel);
        EXPECT_EQ(events[0].code, static_cast<std::uint32_t>(OldPtzMovementCode(0xC001)));
        EXPECT_EQ(events[0].speed, 5u);
        EXPECT_EQ(events[1].code, 0u);

        // The image page: contrast to 80 reaches the channel.
        ASSERT_TRUE(Click(sheet.m_hWnd, CSettingSheet::kColorTab));
        sheet.WaitForRefreshes();
        Pump();
        CWnd* contrast = sheet.ColorPage().GetDlgItem(CColorPage::kContrast);
        static_cast<CSliderCtrl*>(contrast)->SetPos(80);
        sheet.ColorPage().SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 80),
                                      reinterpret_cast<LPARAM>(contrast->m_hWnd));
        EXPECT_EQ(Recorder(0).Model().Effect(port.channel)[1], 80u);
    });
}

}  // namespace
}  // namespace program_test
