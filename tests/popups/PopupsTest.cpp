// The volume pop-up's requests to the workers of its three sources and the split pop-up's
// codes, read back from the mailboxes they were posted to (no worker runs here).

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/BusTypes.h"
#include "core/MessageBus.h"
#include "playback/AudioDlg.h"
#include "playback/DivisionDlg.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"
#include "winui/testkit/UiTest.h"

namespace {

using namespace winui::test;

// Works the volume and split pop-ups and checks what they post or store. The volume test scrolls,
// clicks and switches source, then calls Drain, which empties the live and playback mailboxes into
// Posted records for comparison with lists built by Volume and Mute. A Drain call consumes what it
// returns, so an expectation covers just the steps since the previous one. The bus is reached
// through GetMessageBus and not owned by the fixture, which therefore drains it before and after a
// test. The split test compares button codes with the pop-up's stored mode and does not read the
// bus.
struct Posted {
    std::int32_t mailbox;
    std::int32_t type;
    AudioControl control;
};

// The controls are compared as raw bytes, so a request that carries a device or channel other than
// 0 does not match one built by Volume or Mute.
bool operator==(const Posted& a, const Posted& b) {
    return a.mailbox == b.mailbox && a.type == b.type &&
           std::memcmp(&a.control, &b.control, sizeof(AudioControl)) == 0;
}

std::ostream& operator<<(std::ostream& out, const Posted& p) {
    return out << "{mailbox " << p.mailbox << " type " << p.type << " flags " << p.control.flags
               << " device " << p.control.deviceId << " channel " << p.control.channel << " volume "
               << p.control.volumePercent << " mute " << p.control.mute << "}";
}

Posted Volume(std::int32_t mailbox, std::int32_t type, std::int32_t volume) {
    return {mailbox, type, AudioControl{AUDIO_CONTROL_VOLUME, 0, 0, volume, 0}};
}

Posted Mute(std::int32_t mailbox, std::int32_t type, std::int32_t mute) {
    return {mailbox, type, AudioControl{AUDIO_CONTROL_MUTE, 0, 0, 0, mute}};
}

class PopupsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(GetMessageBus().Init());
        // Discards whatever is already queued, so that the first Drain in a test returns that
        // test's requests alone.
        Drain();
    }
    void TearDown() override {
        Drain();
        UiTest::TearDown();
    }

    // What was posted since the last call: the live mailbox's in order, then the playback's.
    static std::vector<Posted> Drain() {
        std::vector<Posted> posted;
        for (std::int32_t mailbox : {MAILBOX_LIVE, MAILBOX_PLAYBACK}) {
            BusMessage message;
            message.target = mailbox;
            // Pop finds its mailbox in message.target, so the target is set again after each reset
            // of the message.
            while (GetMessageBus().Pop(message)) {
                Posted entry{mailbox, message.Type(), {}};
                // A payload of another size is not copied: the entry still appears in the list,
                // with a zeroed control, so an unexpected message cannot go unnoticed.
                if (message.DataLength() == static_cast<std::int32_t>(sizeof(AudioControl))) {
                    std::memcpy(&entry.control, message.Data(), sizeof(AudioControl));
                }
                posted.push_back(entry);
                // Freed after the copy above, since Data() belongs to the message.
                GetMessageBus().FreeMessage(message);
                message = BusMessage{};
                message.target = mailbox;
            }
        }
        return posted;
    }

    static void Scroll(CAudioDlg& popup, int position) {
        auto* slider = static_cast<CSliderCtrl*>(popup.GetDlgItem(CAudioDlg::kSliderId));
        // Setting a trackbar's position from code does not notify its parent, so the WM_HSCROLL of
        // a drag is sent by hand. SendMessage returns after the pop-up has handled it, so its
        // request can be drained straight away.
        slider->SetPos(position);
        popup.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position),
                          reinterpret_cast<LPARAM>(slider->m_hWnd));
    }
};

TEST_F(PopupsTest, EachSourceGetsItsVolumeAndMuteFromItsOwnWorker) {
    CAudioDlg popup;
    ASSERT_TRUE(popup.Create(CAudioDlg::IDD, nullptr));
    std::int32_t live = 100;
    std::int32_t talk = 100;
    std::int32_t playback = 100;
    // The pop-up saves through these pointers: after the scrolls to 80, 60 and 40, playback holds
    // 40 while live keeps 100. The variables must outlive the pop-up's use of them.
    popup.SetVolumeSlots(&live, &talk, &playback);

    // The saved volumes start at 100: the first switch keeps every source audible.
    popup.SetSource(CAudioDlg::kLive, live);
    popup.SetSource(CAudioDlg::kTalk, talk);
    popup.SetSource(CAudioDlg::kPlayback, playback);
    // Talk has its own message type but shares the live mailbox, so two of the three requests are
    // read from there.
    EXPECT_EQ(Drain(), (std::vector<Posted>{Volume(MAILBOX_LIVE, BUS_LIVE_AUDIO, 100),
                                            Volume(MAILBOX_LIVE, BUS_TALK_AUDIO, 100),
                                            Volume(MAILBOX_PLAYBACK, BUS_PLAYBACK_AUDIO, 100)}));

    // One request per scroll step; the last becomes the saved volume.
    for (int position : {80, 60, 40}) {
        Scroll(popup, position);
    }
    EXPECT_EQ(Drain(), (std::vector<Posted>{Volume(MAILBOX_PLAYBACK, BUS_PLAYBACK_AUDIO, 80),
                                            Volume(MAILBOX_PLAYBACK, BUS_PLAYBACK_AUDIO, 60),
                                            Volume(MAILBOX_PLAYBACK, BUS_PLAYBACK_AUDIO, 40)}));
    EXPECT_EQ(playback, 40);
    EXPECT_EQ(live, 100);

    // Muted playback: the slider waits; live is not muted; back on playback it is again.
    ASSERT_TRUE(Click(popup.m_hWnd, CAudioDlg::kMuteId));
    EXPECT_FALSE(popup.GetDlgItem(CAudioDlg::kSliderId)->IsWindowEnabled());
    popup.SetSource(CAudioDlg::kLive, live);
    EXPECT_EQ(popup.IsDlgButtonChecked(CAudioDlg::kMuteId), BST_UNCHECKED);
    EXPECT_TRUE(popup.GetDlgItem(CAudioDlg::kSliderId)->IsWindowEnabled());
    popup.SetSource(CAudioDlg::kPlayback, playback);
    EXPECT_EQ(popup.IsDlgButtonChecked(CAudioDlg::kMuteId), BST_CHECKED);
    EXPECT_FALSE(popup.GetDlgItem(CAudioDlg::kSliderId)->IsWindowEnabled());
    // The list is by mailbox, not by time. The click posted the first playback mute, the switch to
    // live then posted volume 100, and the switch back posted the second mute; live is drained
    // first, so its volume leads.
    EXPECT_EQ(Drain(), (std::vector<Posted>{Volume(MAILBOX_LIVE, BUS_LIVE_AUDIO, 100),
                                            Mute(MAILBOX_PLAYBACK, BUS_PLAYBACK_AUDIO, 1),
                                            Mute(MAILBOX_PLAYBACK, BUS_PLAYBACK_AUDIO, 1)}));
    ASSERT_TRUE(Click(popup.m_hWnd, CAudioDlg::kMuteId));
    EXPECT_TRUE(popup.GetDlgItem(CAudioDlg::kSliderId)->IsWindowEnabled());
    EXPECT_EQ(Drain(), std::vector<Posted>{Mute(MAILBOX_PLAYBACK, BUS_PLAYBACK_AUDIO, 0)});
    popup.DestroyWindow();
}

TEST_F(PopupsTest, TheSplitButtonsCarryTheirCodesInOrder) {
    // The order is that of the buttons on the screen, not of their ids: 1066 comes between 1063
    // and 1064, and 1067 between 1064 and 1065.
    const std::pair<UINT, std::uint32_t> buttons[] = {
        {1061, 0x10000}, {1062, 0x20000},  {1063, 0x80000},  {1066, 0x100000},
        {1064, 0x80001}, {1067, 0x100001}, {1065, 0x100002},
    };
    CDivisionDlg popup;
    ASSERT_TRUE(popup.Create(CDivisionDlg::IDD, nullptr));
    EXPECT_EQ(popup.GetSplitMode(), 0x10000u);
    int previousLeft = -1;
    for (const auto& [id, code] : buttons) {
        EXPECT_EQ(CDivisionDlg::SplitCodeOf(id), code) << id;
        // Left to right as listed.
        CRect rect;
        popup.GetDlgItem(static_cast<int>(id))->GetWindowRect(&rect);
        EXPECT_GT(rect.left, previousLeft) << id;
        previousLeft = rect.left;
        ASSERT_TRUE(Click(popup.m_hWnd, static_cast<int>(id)));
        // The first click proves little, because 0x10000 is also the starting mode; from the
        // second button on, the stored code has to change with the click.
        EXPECT_EQ(popup.GetSplitMode(), code) << id;
    }
    // Stored, not sent.
    popup.SetSplitMode(0x20000);
    EXPECT_EQ(popup.GetSplitMode(), 0x20000u);
    popup.DestroyWindow();
}

}  // namespace
