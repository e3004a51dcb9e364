// What the pages ask of the frame, against simulated recorders.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "controls/testing/BoxAnswers.h"
#include "corvane/DvrConfig.h"
#include "rcframe/RemoteConfigMessages.h"
#include "remotecfg/testing/FrameFixture.h"
#include "winui/testkit/Input.h"

using controls::test::AnswerWarning;
using remotecfg_test::FrameFixture;
using remotecfg_test::OtherClient;
using K = RecorderPageKind;
using Calls = std::vector<std::string>;

namespace {

// Sends the frame the messages its pages use for passwords, configuration files, pictures, editors
// and user records, and checks the answer box, the page shown next and the recorder's own state.
// Session opens a recorder first, except where a test asks what happens without one. Expected
// boxes are queued in modal before a request, and Post then runs the message loop until they are
// used up. Where a request writes, the tests compare the simulated recorder's model and the
// frame's cache, since both must change or both stay.
class FrameRequests : public FrameFixture {
protected:
    std::int32_t Session(devsim::RecorderOptions options = {}) {
        options.audioChannels = 2;
        std::int32_t id = AddRecorder("dvr" + std::to_string(++recorders_), options);
        DoubleClickDevice(id);
        EXPECT_EQ(frame_->SessionDeviceId(), id);
        return id;
    }
    // A posted request as the pages post it, then whatever it shows.
    void Post(UINT message, WPARAM wParam, LPARAM lParam) {
        // PostMessage returns before the request is handled, so what the parameters point to has
        // to live until the loops below have run. The callers' local records do, as Post returns
        // only afterwards.
        frame_->PostMessage(message, wParam, lParam);
        winui::test::PumpUntil([&] { return modal.Pending() == 0; }, 10000);
        // With no box expected the wait above ends at once, and it is this call that gets the
        // request handled.
        winui::test::Pump();
    }
    // The process id keeps parallel runs apart and the counter keeps files of one test apart.
    std::string TempPath(const std::string& name) {
        return (std::filesystem::temp_directory_path() /
                (name + std::to_string(::getpid()) + "-" + std::to_string(++files_)))
            .string();
    }
    int recorders_ = 0;
    int files_ = 0;
};

// Passed to the frame as a bare address, so field order and size are the whole agreement between
// sender and receiver. The assertion below stops the build if 36 + 36 bytes ever become more.
struct PasswordChangeRecord {
    char oldPassword[36];
    char newPassword[36];
};
static_assert(sizeof(PasswordChangeRecord) == 72);

// The record starts zeroed, and snprintf cuts a text to 35 characters and ends it with a zero, so
// no field runs into the next.
PasswordChangeRecord Passwords(const char* oldPassword, const char* newPassword) {
    PasswordChangeRecord record{};
    std::snprintf(record.oldPassword, sizeof record.oldPassword, "%s", oldPassword);
    std::snprintf(record.newPassword, sizeof record.newPassword, "%s", newPassword);
    return record;
}

}  // namespace

TEST_F(FrameRequests, PasswordChangeReportsTheRecordersAnswer) {
    // Without a session there is no recorder to ask.
    PasswordChangeRecord record = Passwords("admin", "secret");
    // The answer is queued before the request, as the box opens while Post runs the loop; if it
    // did not open, the answer would stay pending.
    AnswerWarning(modal, IDOK, Lang(283));
    Post(WM_RC_MODIFY_PASSWORD, 0, reinterpret_cast<LPARAM>(&record));

    std::int32_t dvr = Session();
    Command(1163);
    ASSERT_TRUE(Visible(K::AccountConfig));
    // A wrong old password is the recorder's refusal, unlike the missing session above, and has
    // its own text. The account page stays open for another try.
    PasswordChangeRecord wrong = Passwords("nope", "secret");
    AnswerWarning(modal, IDOK, Lang(285));
    Post(WM_RC_MODIFY_PASSWORD, 0, reinterpret_cast<LPARAM>(&wrong));
    EXPECT_TRUE(Visible(K::AccountConfig));

    AnswerWarning(modal, IDOK, Lang(284));
    // The same record that failed without a session now succeeds, and the frame moves on to the
    // user list.
    Post(WM_RC_MODIFY_PASSWORD, 0, reinterpret_cast<LPARAM>(&record));
    EXPECT_TRUE(Visible(K::EditAccount));
    EXPECT_FALSE(Visible(K::AccountConfig));
    // Asks the recorder's model directly, so the new password is known to have arrived and not
    // just been reported.
    EXPECT_EQ(Server(0).Model().CheckLogin("admin", "secret", nullptr), true);
    (void)dvr;
}

TEST_F(FrameRequests, ConfigurationFilesGoBothWays) {
    Session();
    // An empty path asks nothing and shows nothing.
    Post(WM_RC_CONFIG_FILE, 1, reinterpret_cast<LPARAM>(""));

    std::string exported = TempPath("rc-export-");
    AnswerWarning(modal, IDOK, Lang(275));
    // wParam 1 writes the recorder's configuration to the file and 0 below reads one back. The
    // export comes first because its file is the input of the import.
    Post(WM_RC_CONFIG_FILE, 1, reinterpret_cast<LPARAM>(exported.c_str()));
    ASSERT_TRUE(std::filesystem::exists(exported));
    EXPECT_GT(std::filesystem::file_size(exported), 0u);

    AnswerWarning(modal, IDOK, Lang(277));
    Post(WM_RC_CONFIG_FILE, 0, reinterpret_cast<LPARAM>(exported.c_str()));

    std::string garbage = TempPath("rc-garbage-");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // frame opens the file.
    std::ofstream(garbage) << "not a configuration file";
    AnswerWarning(modal, IDOK, Lang(278));
    Post(WM_RC_CONFIG_FILE, 0, reinterpret_cast<LPARAM>(garbage.c_str()));
    std::filesystem::remove(exported);
    std::filesystem::remove(garbage);
}

TEST_F(FrameRequests, PicturesOfChannelsOutsideTheRangeAreRefused) {
    std::int32_t dvr = Session();
    struct Case {
        int requester;
        std::int32_t channel;
        LRESULT result;
    };
    for (const Case& c : {Case{1, 513, -1}, Case{0, -1, -1}, Case{2, 513, -1}, Case{3, -2, -1}}) {
        SCOPED_TRACE(testing::Message() << c.requester << " " << c.channel);
        // The first word is a device id other than the session's, which lets the last check notice
        // a capture that switched the session.
        std::int32_t target[2] = {77, c.channel};
        // For requesters 0 and 1 the cover editor is first asked to open on the same bad channel.
        // A channel of -1 becomes a huge WPARAM here, and the refusal must hold for it as well.
        if (c.requester < 2) {
            frame_->SendMessage(WM_RC_SHOW_COVER_EDITOR, static_cast<WPARAM>(c.channel), 0);
        }
        // SendMessage returns after the handler has finished, so the address of the local array is
        // good for the whole call.
        EXPECT_EQ(frame_->SendMessage(WM_RC_CAPTURE_PICTURE, reinterpret_cast<WPARAM>(target),
                                      c.requester),
                  c.result);
        EXPECT_EQ(frame_->SessionDeviceId(), dvr) << "a camera page's capture keeps the session";
    }
}

TEST_F(FrameRequests, TheMotionEditorReadsAndSavesItsChannelOnTheRecorder) {
    devsim::RecorderOptions options;
    Session(options);
    Command(1149);
    // The delay is stored low byte first: 0x2C + 0x01 * 256 = 44 + 256 = 300.
    const std::uint8_t record[4] = {1, 0, 0x2C, 0x01};  // enabled, delay 300
    // wParam is the channel, counted from 0, and lParam points to the enable and delay values that
    // the page holds.
    frame_->SendMessage(WM_RC_SHOW_MOTION_EDITOR, 3, reinterpret_cast<LPARAM>(record));
    winui::test::Pump();
    CMotionDlg& editor = frame_->MotionPage();
    ASSERT_NE(editor.m_hWnd, nullptr);
    EXPECT_TRUE(editor.IsWindowVisible());
    EXPECT_FALSE(Visible(K::MotionAlarm));
    EXPECT_EQ(editor.PreviewChannel(), 3);
    EXPECT_EQ(editor.AlarmEnable(), 1);
    EXPECT_EQ(editor.AlarmDelay(), 300);
    const std::size_t item = CMotionDlg::kMotionItemBytes;
    std::vector<std::uint8_t> stored = Server(0).Model().Block(corvane::DVR_CFG_MOTION);
    ASSERT_GE(stored.size(), 4 * item);
    // Channel items follow one another, so channel 3 lies from 3 * item up to 4 * item, which is
    // why four items are required above.
    std::vector<std::uint8_t> channel3(stored.begin() + 3 * item, stored.begin() + 4 * item);
    EXPECT_EQ(editor.Item(), channel3);
    for (int k = 0; k < CMotionDlg::kAreaRows; ++k) {
        const std::uint8_t* b = channel3.data() + 16 + 3 * k;
        // An area row is three bytes from offset 16, low byte first, with the top two bits of the
        // third left out: 22 bits in all. Bytes 0x01, 0x02 and 0xC3 give 1 + 512 + 3 * 65536 =
        // 197121.
        EXPECT_EQ(editor.AreaRows()[k], b[0] + b[1] * 256u + (b[2] & 0x3Fu) * 65536u) << k;
    }

    // A saved area goes to channel 3 of the recorder and into the cache.
    std::vector<std::uint8_t> changed = channel3;
    // Flips the four lowest bits of the first area row, so the saved item is sure to differ from
    // the stored one.
    changed[16] ^= 0x0F;
    AnswerWarning(modal, IDOK, Lang(548));
    Post(WM_RC_SAVE_MOTION_AREA, 0, reinterpret_cast<LPARAM>(changed.data()));
    std::vector<std::uint8_t> after = Server(0).Model().Block(corvane::DVR_CFG_MOTION);
    std::vector<std::uint8_t> expected = stored;
    std::copy(changed.begin(), changed.end(), expected.begin() + 3 * item);
    // The whole block is compared, so a save that disturbed another channel's item would show.
    EXPECT_EQ(after, expected);
    int size = 0;
    const std::uint8_t* cached = frame_->GetCurrentConfig(corvane::DVR_CFG_MOTION, &size);
    // A missing entry gives size 0 and ends the test here, before the pointer is used.
    ASSERT_EQ(size, static_cast<int>(expected.size()));
    EXPECT_EQ(std::vector<std::uint8_t>(cached, cached + size), expected);

    // Back to the motion page, which restores its edits.
    Stub(K::MotionAlarm)->ClearCalls();
    frame_->SendMessage(WM_RC_MOTION_EDITOR_BACK, 0, 0);
    // The flag is set before the load, as the page has to know that it is to restore its edits.
    // Coming from the menu it gets 0 instead.
    EXPECT_EQ(Stub(K::MotionAlarm)->Calls(), (Calls{"SetRestoreFlag(1)", "LoadPage"}));
    EXPECT_TRUE(Visible(K::MotionAlarm));
    EXPECT_FALSE(editor.IsWindowVisible());
}

TEST_F(FrameRequests, ARefusedMotionAreaLeavesTheCache) {
    devsim::RecorderOptions options;
    options.readOnlyConfigIds = {corvane::DVR_CFG_MOTION};
    Session(options);
    // With lParam 0 no enable and delay values are passed; the editor still opens and reads its
    // item.
    frame_->SendMessage(WM_RC_SHOW_MOTION_EDITOR, 1, 0);
    int size = 0;
    const std::uint8_t* cached = frame_->GetCurrentConfig(corvane::DVR_CFG_MOTION, &size);
    // A copy, because the pointer leads into the frame's cache and would show any change made
    // there.
    std::vector<std::uint8_t> before(cached, cached + size);
    std::vector<std::uint8_t> changed = frame_->MotionPage().Item();
    ASSERT_EQ(changed.size(), CMotionDlg::kMotionItemBytes);
    // The changed bit makes this a real write, which the read-only block then refuses.
    changed[20] ^= 1;
    AnswerWarning(modal, IDOK, Lang(549));
    Post(WM_RC_SAVE_MOTION_AREA, 0, reinterpret_cast<LPARAM>(changed.data()));
    // Fetched again instead of reusing the old pointer, which need not outlive a save attempt.
    cached = frame_->GetCurrentConfig(corvane::DVR_CFG_MOTION, &size);
    EXPECT_EQ(std::vector<std::uint8_t>(cached, cached + size), before);
}

TEST_F(FrameRequests, AnEditorWhosePreviewFailsGoesBackToItsPage) {
    Session();
    Command(1151);  // Video Blind
    Command(1130);  // System, so that the crumbs must change back
    // A channel the recorder's channel list does not have.
    frame_->SendMessage(WM_RC_SHOW_COVER_EDITOR, 40, 0);
    EXPECT_TRUE(Visible(K::CoverSetup));
    EXPECT_FALSE(frame_->CoverPage().IsWindowVisible());
    // The crumbs were on System, so these texts prove that the way back also sets the category and
    // page labels.
    EXPECT_EQ(CrumbText(1123), Lang(346));
    EXPECT_EQ(CrumbText(1133), Lang(577));

    // A channel it has, with no live worker to open it (the recorder pages' tests open it).
    StopLiveWorker();
    frame_->SendMessage(WM_RC_SHOW_COVER_EDITOR, 2, 0);
    EXPECT_TRUE(Visible(K::CoverSetup));
    EXPECT_FALSE(frame_->CoverPage().IsWindowVisible());
    // The failed opening must leave no timer running for an editor that is not on screen.
    EXPECT_FALSE(frame_->CoverPage().TimerRunning());
}

TEST_F(FrameRequests, ScheduleAndLinkagePopupsReturnToTheirAlarmPage) {
    devsim::RecorderOptions options;
    options.deviceTypeCode = 109;
    Session(options);
    Command(1148);  // the motion page on this recorder
    ASSERT_TRUE(Visible(K::MotionAlarm));
    Stub(K::AlarmSchedule)->ClearCalls();
    frame_->SendMessage(WM_RC_SHOW_ALARM_SCHEDULE, 0, 1);
    // The kind from lParam is set before the page loads, since the load depends on it.
    EXPECT_EQ(Stub(K::AlarmSchedule)->Calls(), (Calls{"SetScheduleKind(1)", "LoadPage"}));
    EXPECT_TRUE(Visible(K::AlarmSchedule));
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(frame_->m_hWnd, 1133)));
    frame_->SendMessage(WM_RC_SHOW_ALARM_SCHEDULE, 0, 7);
    EXPECT_EQ(Stub(K::AlarmSchedule)->Calls().back(), "LoadPage") << "an unknown kind is kept";
    // Closing the schedule leads back to the motion page from which it was opened on this
    // recorder.
    EXPECT_EQ(frame_->SendMessage(WM_RC_SCHEDULE_BACK, 0, 0), 0);
    EXPECT_TRUE(Visible(K::MotionAlarm));
    EXPECT_FALSE(Visible(K::AlarmSchedule));

    // The linkage popup of the sensor page, and back: the sensor page, whatever the type.
    Command(32802);
    Command(1418);
    EXPECT_TRUE(Visible(K::DealAlarm));
    // The linkage page is told the session's type code as its last step.
    EXPECT_EQ(Stub(K::DealAlarm)->Calls().back(), "SetDeviceType(109)");
    EXPECT_FALSE(Visible(K::MotionAlarm));
    Stub(K::SensorAlarm)->ClearCalls();
    Post(WM_RC_LINKAGE_BACK, 0, 0);
    EXPECT_TRUE(Visible(K::SensorAlarm));
    // Going back only shows the page. A LoadPage here would overwrite what the user had entered
    // before opening the popup.
    EXPECT_TRUE(Stub(K::SensorAlarm)->Calls().empty()) << "the page keeps its edits";
    EXPECT_FALSE(Visible(K::DealAlarm));
    Command(1418);
    // wParam names the page to return to: 1 for the motion page, where the 0 above chose the
    // sensor page.
    Post(WM_RC_LINKAGE_BACK, 1, 0);
    EXPECT_TRUE(Visible(K::MotionAlarm));
    EXPECT_FALSE(Visible(K::SensorAlarm));
}

TEST_F(FrameRequests, TheUserEditorOpensOnlyForAnEditableRecord) {
    Session();
    Command(1164);
    // The address of the user table travels in wParam and the record's index in lParam; the index
    // comes out again as LoadUser(2) below.
    std::vector<std::uint8_t> table(64 * 472);
    Stub(K::EditAccountForm)->SetLoadUserAnswer(false);
    // The form decides whether the record can be edited. On a no the message returns 0 and the
    // list stays on screen.
    EXPECT_EQ(frame_->SendMessage(WM_RC_MODIFY_USER, reinterpret_cast<WPARAM>(table.data()), 5), 0);
    EXPECT_TRUE(Visible(K::EditAccount));
    EXPECT_FALSE(Visible(K::EditAccountForm));

    Stub(K::EditAccountForm)->SetLoadUserAnswer(true);
    Stub(K::EditAccountForm)->ClearCalls();
    EXPECT_EQ(frame_->SendMessage(WM_RC_ADD_USER, reinterpret_cast<WPARAM>(table.data()), 2), 1);
    // Adding sets edit mode 1 before the record is loaded, so the form knows its mode when it
    // fills.
    EXPECT_EQ(Stub(K::EditAccountForm)->Calls(), (Calls{"SetEditMode(1)", "LoadUser(2)"}));
    EXPECT_TRUE(Visible(K::EditAccountForm));
    EXPECT_FALSE(Visible(K::EditAccount));

    // A failed save keeps the editor open; a successful one lists the users again.
    Stub(K::EditAccount)->SetSaveAnswer(0);
    // Command 1411 saves through the list page, not the form, so it is the list page's answer that
    // decides.
    frame_->SendMessage(WM_COMMAND, 1411, 0);
    EXPECT_TRUE(Visible(K::EditAccountForm));
    EXPECT_FALSE(Visible(K::EditAccount));
    Stub(K::EditAccount)->SetSaveAnswer(1);
    Stub(K::EditAccount)->ClearCalls();
    frame_->SendMessage(WM_COMMAND, 1411, 0);
    // The list is filled again only after the save, so that it shows the new record.
    EXPECT_EQ(Stub(K::EditAccount)->Calls(), (Calls{"SavePage", "FillUserList"}));
    EXPECT_TRUE(Visible(K::EditAccount));
    EXPECT_FALSE(Visible(K::EditAccountForm));

    EXPECT_EQ(frame_->SendMessage(WM_RC_MODIFY_USER, reinterpret_cast<WPARAM>(table.data()), 0), 1);
    // Command 1341 also leads from the form back to the list.
    frame_->SendMessage(WM_COMMAND, 1341, 0);
    EXPECT_TRUE(Visible(K::EditAccount));
    EXPECT_FALSE(Visible(K::EditAccountForm));

    // After saved network settings the frame goes back to the menu page, here from the user list.
    EXPECT_EQ(frame_->SendMessage(WM_RC_NETWORK_SAVED, 0, 0), 1);
    EXPECT_TRUE(frame_->MenuPage().IsWindowVisible());
}
