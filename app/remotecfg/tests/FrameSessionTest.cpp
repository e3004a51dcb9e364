// Entering and leaving configuration sessions through the frame, against simulated recorders.

#include <gtest/gtest.h>

#include "controls/testing/BoxAnswers.h"
#include "corvane/DvrConfig.h"
#include "remotecfg/testing/FrameFixture.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

using controls::test::AnswerWarning;
using remotecfg_test::FrameFixture;
using remotecfg_test::OtherClient;

namespace {

// Double clicks in the device picker make the frame enter a recorder's configuration session, and
// each test looks at the outcome from both ends. The frame reports its device id, closed flag,
// cache and pages, while a second client tries to enter the same simulated recorder. That client
// gets -1 while the frame holds the session and 1 when it is free, so it shows whether an enter or
// exit really reached the recorder. A probe that gets 1 now holds the session itself and has to
// call ExitConfig before the frame can enter again.
class FrameSession : public FrameFixture {};

}  // namespace

TEST_F(FrameSession, ADoubleClickOpensTheSessionAndShowsTheMenuPage) {
    devsim::RecorderOptions options;
    options.deviceTypeCode = 7;
    options.audioChannels = 2;  // so that it serves every block
    std::int32_t dvr = AddRecorder("dvr", options);
    DoubleClickDevice(dvr);

    EXPECT_EQ(frame_->SessionDeviceId(), dvr);
    EXPECT_FALSE(frame_->IsSessionClosed());
    EXPECT_EQ(frame_->DeviceTypeCode(), 7);
    EXPECT_EQ(frame_->Cache().CurrentCount(), 58u);
    // Integer division makes this 5700 / 58 = 98, so a complete load of 58 blocks ends with a
    // progress of 98, not 100.
    EXPECT_EQ(frame_->LastLoadingProgress(), 57 * 100 / 58);
    EXPECT_TRUE(frame_->MenuPage().IsWindowVisible());
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(frame_->m_hWnd, 1135)));
    EXPECT_EQ(CrumbText(1122), Lang(447));
    EXPECT_EQ(CrumbText(1123), Lang(416));
    EXPECT_EQ(CrumbText(1133), Lang(448));
    OtherClient other(PortOf(dvr));
    ASSERT_TRUE(other.LoggedIn());
    EXPECT_EQ(other.EnterConfig(), -1) << "the frame holds the recorder's session";
}

TEST_F(FrameSession, WithoutTheRightNothingReachesTheRecorder) {
    std::int32_t dvr = AddRecorder("dvr");
    // The refusal comes before anything is loaded: one entry, 891, is recorded, the device id
    // stays 0 and the cache stays empty.
    allowed_ = false;
    DoubleClickDevice(dvr);
    EXPECT_EQ(refusals_, std::vector<int>{891});
    EXPECT_EQ(frame_->SessionDeviceId(), 0);
    EXPECT_TRUE(frame_->IsSessionClosed());
    EXPECT_EQ(frame_->Cache().CurrentCount(), 0u);
    EXPECT_FALSE(frame_->MenuPage().IsWindowVisible());
    OtherClient other(PortOf(dvr));
    // Getting 1 proves that the refused double click did not take the session on the recorder.
    EXPECT_EQ(other.EnterConfig(), 1);
}

TEST_F(FrameSession, AnOfflineRecorderClosesTheHeldSessionFirst) {
    std::int32_t dvr = AddRecorder("dvr");
    std::int32_t gone = AddOfflineRecorder("gone");
    DoubleClickDevice(dvr);
    ASSERT_EQ(frame_->SessionDeviceId(), dvr);
    const std::size_t cached = frame_->Cache().CurrentCount();
    // Without this guard, the later check that the cache kept its count would also pass for a
    // cache that had been empty throughout.
    ASSERT_GT(cached, 50u);

    // The answer is queued before the double click because the box opens while the click is being
    // handled. Pending() at 0 afterwards shows that the box did appear.
    AnswerWarning(modal, IDOK, Lang(957));
    DoubleClickDevice(gone);
    EXPECT_EQ(modal.Pending(), 0u);
    EXPECT_TRUE(frame_->IsSessionClosed());
    // The id outlives the session, so a nonzero SessionDeviceId() does not mean that a session is
    // held. IsSessionClosed() has to be asked as well.
    EXPECT_EQ(frame_->SessionDeviceId(), dvr) << "the closed session stays recorded";
    EXPECT_EQ(frame_->Cache().CurrentCount(), cached) << "a failed entry keeps the cache";
    EXPECT_FALSE(frame_->MenuPage().IsWindowVisible());
    OtherClient other(PortOf(dvr));
    EXPECT_EQ(other.EnterConfig(), 1) << "the exit reached the recorder";
}

TEST_F(FrameSession, ARefusedSessionShowsItsReason) {
    std::int32_t dvr = AddRecorder("dvr");
    OtherClient other(PortOf(dvr));
    ASSERT_EQ(other.EnterConfig(), 1);

    AnswerWarning(modal, IDOK, Lang(739));
    DoubleClickDevice(dvr);
    EXPECT_EQ(modal.Pending(), 0u);
    // No entry has succeeded yet, so the id is still 0. After an earlier successful entry it would
    // keep that recorder's id, as in the offline case.
    EXPECT_EQ(frame_->SessionDeviceId(), 0);
    EXPECT_TRUE(frame_->IsSessionClosed());
    EXPECT_FALSE(frame_->MenuPage().IsWindowVisible());

    // Once the other client lets go, the next double click opens it.
    other.ExitConfig();
    DoubleClickDevice(dvr);
    EXPECT_EQ(frame_->SessionDeviceId(), dvr);
    EXPECT_FALSE(frame_->IsSessionClosed());
}

TEST_F(FrameSession, HidingKeepsTheSessionOnlyWithTheCursorInTheTopRightCorner) {
    std::int32_t dvr = AddRecorder("dvr");
    std::int32_t other = AddRecorder("other");
    DoubleClickDevice(dvr);
    ASSERT_FALSE(frame_->IsSessionClosed());
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    OtherClient probe(PortOf(dvr));

    struct Case {
        POINT cursor;
        bool closes;
    };
    // The corner is 100 pixels wide and 30 high. x = width - 100 and y = 29 are still inside and
    // keep the session, while x = width - 101 or y = 30 is just outside and closes it.
    const Case cases[] = {
        {{width - 100, 0}, false},
        {{width - 1, 29}, false},
        {{width - 101, 10}, true},
        {{width - 50, 30}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor.x << "," << c.cursor.y);
        // A case that closed the session needs a new entry, while a kept session carries over into
        // the next case.
        if (frame_->IsSessionClosed()) {
            DoubleClickDevice(dvr);
        }
        ::SetCursorPos(c.cursor.x, c.cursor.y);
        frame_->ShowWindow(SW_HIDE);
        winui::test::Pump();
        EXPECT_EQ(frame_->IsSessionClosed(), c.closes);
        EXPECT_EQ(probe.EnterConfig(), c.closes ? 1 : -1);
        // A successful probe has taken the session, and the frame's next entry would be refused if
        // the probe did not let go.
        if (c.closes) {
            probe.ExitConfig();
        }
        frame_->ShowWindow(SW_SHOW);
    }

    // A closed session writes nothing, whatever the picker shows now.
    manager_->SetCurrentDeviceId(other);
    int size = 0;
    // The cached block can still be read after the session has closed. It is copied before the
    // edit, so the cache itself stays as loaded.
    const std::uint8_t* cached = frame_->GetCurrentConfig(corvane::DVR_CFG_DST, &size);
    ASSERT_NE(cached, nullptr);
    std::vector<std::uint8_t> block(cached, cached + size);
    block[4] ^= 1;
    // This relies on the last case of the table having closed the session.
    EXPECT_EQ(frame_->ApplyConfig(corvane::DVR_CFG_DST, block.data(), size, 0), kApplyRefused);

    // After a new entry an apply writes the session recorder, not the picker's.
    DoubleClickDevice(dvr);
    manager_->SetCurrentDeviceId(other);
    EXPECT_EQ(frame_->ApplyConfig(corvane::DVR_CFG_DST, block.data(), size, 0), kApplySaved);
    // Servers are numbered in the order of AddRecorder: 0 is the session's recorder and 1 is the
    // one the picker shows.
    EXPECT_EQ(Server(0).Model().Block(corvane::DVR_CFG_DST), block);
    EXPECT_NE(Server(1).Model().Block(corvane::DVR_CFG_DST), block);
}

TEST_F(FrameSession, ACameraSessionIsHeldAndLeftLikeARecorders) {
    // A recorder stands in for the camera here: it carries the camera blocks and the session.
    std::int32_t camera = AddRecorder("camera");
    std::int32_t dvr = AddRecorder("dvr");
    DoubleClickDevice(dvr);
    ASSERT_FALSE(frame_->IsSessionClosed());
    OtherClient probeDvr(PortOf(dvr));
    OtherClient probeCamera(PortOf(camera));

    ASSERT_TRUE(frame_->EnterCameraSession(camera));
    EXPECT_TRUE(frame_->SessionIsCamera());
    EXPECT_EQ(frame_->SessionDeviceId(), camera);
    // The closed flag is true although a session is held, so SessionIsCamera() is what tells a
    // camera session from none.
    EXPECT_TRUE(frame_->IsSessionClosed()) << "recorder pages cannot save into a camera session";
    EXPECT_EQ(frame_->LastLoadingProgress(), 100);
    // Both encode blocks were read whole (the simulator's blocks carry their size first).
    EXPECT_EQ(frame_->CameraEncodeCaps()[0] | frame_->CameraEncodeCaps()[1] << 8, 388);
    // The size is read low byte first: 8 and 1 give 8 + 256 = 264, just as 132 and 1 give 388 for
    // the capabilities.
    EXPECT_EQ(frame_->CameraEncode()[0] | frame_->CameraEncode()[1] << 8, 264);
    EXPECT_EQ(probeDvr.EnterConfig(), 1) << "the recorder's session was closed first";
    probeDvr.ExitConfig();
    EXPECT_EQ(probeCamera.EnterConfig(), -1);

    ::SetCursorPos(5, 500);
    // The cursor was put at (5, 500), away from the top right corner, so hiding has to leave the
    // session.
    frame_->ShowWindow(SW_HIDE);
    winui::test::Pump();
    EXPECT_EQ(probeCamera.EnterConfig(), 1) << "hiding the frame left the camera's session";
}

TEST_F(FrameSession, ADoubleClickOnARegionEntersNothing) {
    std::int32_t dvr = AddRecorder("dvr");
    DoubleClickDevice(region_);
    EXPECT_EQ(frame_->SessionDeviceId(), 0);
    // The click must also leave the tree intact, with the region and its recorder still found.
    EXPECT_NE(frame_->Picker().FindItem(dvr), nullptr);
    EXPECT_NE(frame_->Picker().FindItem(region_), nullptr);
}
