// The motion alarm page in the frame against a simulated recorder.

#include <gtest/gtest.h>

#include "PageFixture.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "rcframe/RemoteConfigMessages.h"
#include "recorderpages/alarm/DealAlarmDlg.h"
#include "remotecfg/MotionAlarmDlg.h"
#include "remotecfg/RemoteConfigPages.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

using namespace winui::test;

namespace pages_test {
namespace {

// Operates the motion alarm page through its controls and compares the recorder's stored blocks,
// the page's own copies and the log rows. Command 1149 opens the page, buttons 1253 to 1268 select
// a channel within the current sixteen, and 1275 and 1276 turn the pages. Edits and copies collect
// in MotionCopy and TriggerCopy until Apply, 1189, sends them. In each motion item of 2056 bytes,
// byte 4 is the enable flag and the 16 bits at offset 6 are the delay, with 0xFFFF for "Always".
constexpr std::size_t kItem = 2056;
constexpr int kCheck = 1433;
constexpr int kDelay = 1296;
constexpr int kCopyList = 1249;

class MotionAlarmPage : public PageFixture {
protected:
    void InstallTestPages() override { InstallRemoteConfigPages(*frame_); }
    void TearDown() override {
        // This is a global and would carry over into the next test if it were not reset.
        g_bMotionPreview = 0;
        PageFixture::TearDown();
    }
    CMotionAlarmDlg& Motion() { return PageOf<CMotionAlarmDlg>(RecorderPageKind::MotionAlarm); }
    devsim::RecorderServer& Open(int channels) {
        devsim::RecorderOptions options;
        options.channels = channels;
        devsim::RecorderServer& recorder = OpenSession(options);
        Command(1149);
        // An EXPECT is used because a gtest ASSERT cannot stand in a function that returns a
        // value.
        EXPECT_TRUE(Visible(RecorderPageKind::MotionAlarm));
        return recorder;
    }
    bool Shown(int id) { return ::IsWindowVisible(::GetDlgItem(Motion().m_hWnd, id)) != FALSE; }
    // The labels of the shown channel buttons, and whether the arrows show.
    std::vector<std::string> ShownButtons() {
        std::vector<std::string> labels;
        for (int id = 1253; id <= 1268; ++id) {
            if (Shown(id)) {
                labels.push_back(Text(Motion().m_hWnd, id));
            }
        }
        return labels;
    }
    void ClickPage(int id) {
        ASSERT_TRUE(Click(Motion().m_hWnd, id)) << id;
        Pump();
    }
    // The channel is a zero-based index: channel 20 is index 19, and its motion item starts at
    // byte 19 * 2056 = 39064.
    std::vector<std::uint8_t> StoredItem(std::uint32_t id, std::size_t bytes, int channel) {
        const std::vector<std::uint8_t> block = Stored(id);
        return {block.begin() + static_cast<long>(bytes * channel),
                block.begin() + static_cast<long>(bytes * (channel + 1))};
    }
    static std::vector<std::string> Numbers(int from, int to) {
        std::vector<std::string> labels;
        for (int i = from; i <= to; ++i) {
            labels.push_back(std::to_string(i));
        }
        return labels;
    }
};

TEST_F(MotionAlarmPage, ChannelButtonsPageBySixteen) {
    struct Case {
        int channels;
        int nextClicks;
        std::vector<std::string> buttons;
        bool previous;
        bool next;
    };
    // The last two rows differ only in the clicks: with 32 channels a second click on Next stays
    // on 17 to 32. With 24 channels the second page shows just the eight buttons it needs.
    const Case cases[] = {
        {4, 0, Numbers(1, 4), false, false},   {16, 0, Numbers(1, 16), false, false},
        {24, 0, Numbers(1, 16), false, true},  {24, 1, Numbers(17, 24), true, false},
        {32, 1, Numbers(17, 32), true, false}, {32, 2, Numbers(17, 32), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.nextClicks);
        // Each case opens a session with its own channel count, so the page starts again from the
        // first sixteen.
        Open(c.channels);
        for (int i = 0; i < c.nextClicks; ++i) {
            ClickPage(1276);
        }
        EXPECT_EQ(ShownButtons(), c.buttons);
        EXPECT_EQ(Shown(1275), c.previous);
        EXPECT_EQ(Shown(1276), c.next);
    }
    // Back through the menu: the first page again, channel 1 shown.
    Command(1130);
    Command(1149);
    EXPECT_EQ(ShownButtons(), Numbers(1, 16));
    EXPECT_FALSE(Shown(1275));
    EXPECT_EQ(Motion().ShownChannel(), 0);
}

TEST_F(MotionAlarmPage, CopyToOneAndToAllThenApplyWritesTheFourBlocks) {
    Open(4);
    const std::vector<std::uint8_t> triggers = Stored(corvane::DVR_CFG_MOTION_TRIGGER);
    // Channel 1: off, always.
    SetText(Motion().m_hWnd, kDelay, Lang(747));
    ::SendMessage(::GetDlgItem(Motion().m_hWnd, kCheck), BM_SETCHECK, BST_UNCHECKED, 0);
    // The target is picked by its text, channel 2, while the later copy picks list index 0, which
    // is All.
    ASSERT_TRUE(Choose(Motion().m_hWnd, kCopyList, "2"));
    ExpectBox(728);
    ClickPage(1231);
    Settle();
    ExpectBox(548);
    ClickPage(1189);
    Settle();
    // These are indices: 0 is the source, channel 1, and 1 is the chosen target, channel 2. Both
    // must carry the same flag and delay after the Apply.
    for (int channel : {0, 1}) {
        const std::vector<std::uint8_t> item = StoredItem(corvane::DVR_CFG_MOTION, kItem, channel);
        EXPECT_EQ(item[4], 0) << channel;
        EXPECT_EQ(le::LoadU16(item.data() + 6), 0xFFFF) << channel;
    }
    EXPECT_EQ(StoredItem(corvane::DVR_CFG_MOTION, kItem, 2)[4], 1) << "not a target";
    EXPECT_EQ(Stored(corvane::DVR_CFG_MOTION_TRIGGER), triggers);
    EXPECT_EQ(LogRows().back(), "Remote Config[Motion]: " + Lang(548));

    // To All from channel 3, whose delay is shown as "Always" after the reload.
    ClickPage(1255);
    ::SendMessage(::GetDlgItem(Motion().m_hWnd, kCheck), BM_SETCHECK, BST_UNCHECKED, 0);
    SetText(Motion().m_hWnd, kDelay, "60");
    ASSERT_TRUE(Choose(Motion().m_hWnd, kCopyList, 0));
    ExpectBox(728);
    ClickPage(1231);
    ExpectBox(548);
    ClickPage(1189);
    Settle();
    for (int channel = 0; channel < 4; ++channel) {
        EXPECT_EQ(le::LoadU16(StoredItem(corvane::DVR_CFG_MOTION, kItem, channel).data() + 6), 60)
            << channel;
    }
    // Button 1254 is channel 2, a target of the copy, so this checks that the page displays the
    // copied delay as well as having stored it.
    ClickPage(1254);
    EXPECT_EQ(Text(Motion().m_hWnd, kDelay), "60");

    // Nothing changed: 546, and the log row says it did not save.
    const std::size_t writes = Writes().size();
    ExpectBox(546);
    ClickPage(1189);
    Settle();
    EXPECT_EQ(Writes().size(), writes);
    EXPECT_EQ(LogRows().back(), "Remote Config[Motion]: " + Lang(549));
}

// With one channel there is no other target, yet the copy click still stores the typed delay in
// the page's own copy and shows its box. The size check makes sure that the copy did not grow
// beyond one item.
TEST_F(MotionAlarmPage, CopyToAllOnASingleChannelCopiesNothingAndSaysSo) {
    Open(1);
    EXPECT_EQ(ShownButtons(), Numbers(1, 1));
    SetText(Motion().m_hWnd, kDelay, "5");
    ExpectBox(728);
    ClickPage(1231);
    Settle();
    EXPECT_EQ(le::LoadU16(Motion().MotionCopy().data() + 6), 5);
    EXPECT_EQ(Motion().MotionCopy().size(), kItem);
}

TEST_F(MotionAlarmPage, DefaultShowsTheRecordersDefaultsWithoutSending) {
    devsim::RecorderServer& recorder = Open(4);
    std::vector<std::uint8_t> defaults = Stored(corvane::DVR_CFG_MOTION);
    // One item further on is channel 2, so its defaults become a delay of 120 and a cleared enable
    // flag, which differ from what the recorder currently stores.
    le::StoreU16(defaults.data() + kItem + 6, 120);
    defaults[kItem + 4] = 0;
    recorder.Model().SetDefaultBlock(corvane::DVR_CFG_MOTION, defaults);
    // The defaults were changed after the session had been opened, so the session is loaded again
    // before the page is asked for them.
    ReloadSession();
    Command(1149);
    ClickPage(1254);
    const std::size_t writes = Writes().size();
    ClickPage(1188);
    EXPECT_EQ(Text(Motion().m_hWnd, kDelay), "120");
    EXPECT_EQ(::SendMessage(::GetDlgItem(Motion().m_hWnd, kCheck), BM_GETCHECK, 0, 0),
              BST_UNCHECKED);
    EXPECT_EQ(Writes().size(), writes);
    EXPECT_FALSE(Motion().IsPageUnchanged()) << "the defaults reach the copy at the next store";
}

TEST_F(MotionAlarmPage, TheAreaButtonOpensTheEditorForItsChannelAndApplyKeepsTheNewArea) {
    Open(32);
    ClickPage(1276);
    ClickPage(1256);  // button 4 of the second page: channel index 19
    // The delay is typed but not applied, so the editor can only show it if the page hands over
    // its current controls along with the channel.
    SetText(Motion().m_hWnd, kDelay, Lang(747));
    ClickPage(1419);
    CMotionDlg& editor = Frame().MotionPage();
    ASSERT_TRUE(editor.IsWindowVisible());
    EXPECT_EQ(editor.PreviewChannel(), 19);
    EXPECT_EQ(editor.AlarmDelay(), 0xFFFF) << "\"Always\" travels as 0xFFFF";
    EXPECT_EQ(editor.AlarmEnable(), 1);

    // A new area for channel 20, then back, then an Apply of the page.
    ASSERT_TRUE(Click(editor.m_hWnd, 1652));
    // In the editor, 1656 saves the area with its own box, and 1650 then goes back to the page.
    ExpectBox(548);
    ASSERT_TRUE(Click(editor.m_hWnd, 1656));
    Settle();
    ASSERT_TRUE(Click(editor.m_hWnd, 1650));
    Pump();
    ASSERT_TRUE(Visible(RecorderPageKind::MotionAlarm));
    // Coming back keeps the button index 3 but not the second page, so channel 4 is shown now.
    // Next and button 1256 are needed to reach channel 20 again before the edit, or the Apply
    // would change the wrong item.
    EXPECT_EQ(Motion().ShownChannel(), 3) << "the remembered button, on the first page";
    ClickPage(1276);
    ClickPage(1256);
    ::SendMessage(::GetDlgItem(Motion().m_hWnd, kCheck), BM_SETCHECK, BST_UNCHECKED, 0);
    ExpectBox(548);
    ClickPage(1189);
    Settle();
    const std::vector<std::uint8_t> item = StoredItem(corvane::DVR_CFG_MOTION, kItem, 19);
    EXPECT_EQ(item[4], 0);
    EXPECT_EQ(le::LoadU16(item.data() + 6), 0xFFFF);
    // Area, flag and delay share one item. Apply therefore has to send the area that the editor
    // just saved along with the page's fields, as an older copy of the item would bring the
    // previous area back.
    EXPECT_EQ(motion_item::UnpackRows(item.data()), motion_item::AreaRows{})
        << "the area saved in the editor stays";
}

TEST_F(MotionAlarmPage, NoMotionBlockDisablesThePageAndShortLinkageBlocksArePadded) {
    devsim::RecorderOptions options;
    options.channels = 4;
    // The page cannot work without the motion block, so Apply and the area button are disabled and
    // no channel button is shown.
    options.unservedConfigIds = {corvane::DVR_CFG_MOTION};
    OpenSession(options);
    Command(1149);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(Motion().m_hWnd, 1189)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(Motion().m_hWnd, 1419)));
    EXPECT_TRUE(ShownButtons().empty());

    devsim::RecorderServer& recorder = OpenSession({}, "short");
    // One trigger item, as the linkage form shows it: buzzer, full screen on channel 3, mail,
    // outputs 1-3.
    const std::vector<std::uint8_t> trigger = {1, 2, 1, 0, 7, 0, 0, 0};
    // The block holds a single item of 8 bytes, fewer than the recorder has channels, so the page
    // has to pad its copy before other channels can be targets.
    recorder.Model().SetBlock(corvane::DVR_CFG_MOTION_TRIGGER, trigger);
    ReloadSession();
    Command(1149);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(Motion().m_hWnd, 1189)));
    SetText(Motion().m_hWnd, kDelay, "5");
    ASSERT_TRUE(Choose(Motion().m_hWnd, kCopyList, 0));
    ExpectBox(728);
    ClickPage(1231);
    Settle();
    // This must stop the test if the copy is too short, because the ranges below read bytes 24 to
    // 31, the item of channel 4.
    ASSERT_GE(Motion().TriggerCopy().size(), 4 * 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(Motion().TriggerCopy().begin() + 3 * 8,
                                        Motion().TriggerCopy().begin() + 4 * 8),
              trigger)
        << "copied into the padding";
    ExpectBox(548);
    ClickPage(1189);
    Settle();
    // The padding stays local: the recorder gets back the 8 bytes it supplied, although the page's
    // copy has at least 32.
    EXPECT_EQ(Stored(corvane::DVR_CFG_MOTION_TRIGGER), trigger) << "sent with the cached size";
}

TEST_F(MotionAlarmPage, TheLinkagePopupEditsTheShownChannelAndApplyWritesIt) {
    Open(20);
    ClickPage(1276);  // channels 17-20
    // Button 1254 is the second on its page, so the index is 16 + 1 = 17 and its linkage item
    // starts at byte 17 * 8 = 136.
    ClickPage(1254);  // channel 18
    ClickPage(1418);
    Settle();
    ASSERT_TRUE(Visible(RecorderPageKind::DealAlarm));
    CDealAlarmDlg& popup = PageOf<CDealAlarmDlg>(RecorderPageKind::DealAlarm);
    EXPECT_EQ(popup.Kind(), 1);
    EXPECT_EQ(Text(popup.m_hWnd, 1120), "Channel 18");
    const std::vector<std::uint8_t> before = Stored(corvane::DVR_CFG_MOTION_TRIGGER);
    // Byte 2 of the item is the mail flag. The box is set to the opposite of what is stored, so
    // there is a change to save whichever value the recorder starts with.
    const bool mail = before[17 * 8 + 2] != 0;
    ::SendMessage(::GetDlgItem(popup.Form().m_hWnd, 1424), BM_SETCHECK,
                  mail ? BST_UNCHECKED : BST_CHECKED, 0);
    ASSERT_TRUE(Click(popup.m_hWnd, 1216));  // Back
    Settle();
    ASSERT_TRUE(Visible(RecorderPageKind::MotionAlarm));
    // Back puts the popup's edit into the page's copy, and the Apply that follows sends it to the
    // recorder.
    EXPECT_EQ(Motion().TriggerCopy()[17 * 8 + 2], mail ? 0 : 1);

    ExpectBox(548);
    ClickPage(1189);
    Settle();
    std::vector<std::uint8_t> expected = before;
    // Just byte 138 differs in the expected block, so comparing the whole block also catches a
    // write to a neighbouring channel or field.
    expected[17 * 8 + 2] = mail ? 0 : 1;
    EXPECT_EQ(Stored(corvane::DVR_CFG_MOTION_TRIGGER), expected) << "only channel 18 changed";
}

}  // namespace
}  // namespace pages_test
