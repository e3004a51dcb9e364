// The privacy-mask page and its area editor against a simulated recorder through the frame:
// the strip picks the channel the editor opens, and the editor's saves go straight to the
// recorder for that one channel.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "PageFixture.h"
#include "byteorder/LittleEndian.h"
#include "core/BusTypes.h"
#include "core/MessageBus.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/CoverDlg.h"
#include "recorderpages/CoverSetupDlg.h"
#include "remotecfg/testing/LiveMailbox.h"
#include "winui/testkit/Input.h"

using namespace winui::test;

namespace pages_test {
namespace {

constexpr std::uint32_t kMasks = corvane::DVR_CFG_PRIVACY_MASK;
// An item is a 32-bit word followed by 16-byte areas: left, top, width and height as 16-bit
// values, then a 32-bit flag at byte 16 of the item for the first area. That leaves room for four
// areas, (68 - 4) / 16, and puts the second one at byte 20 with its flag at 32.
constexpr std::size_t kItem = 68;

using remotecfg_test::LiveMailbox;
using Request = LiveMailbox::Request;

// The fixture puts a fake in place of the live worker, so that tests can set how stream requests
// are answered and read back which ones were sent. The mask tests compare the recorder's block
// with the session's cached one, since the editor and the page differ in which of them they
// change.
class CoverPage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<CCoverSetupDlg>(RecorderPageKind::CoverSetup);
        // The real worker has to stop before the fake starts, or both would serve the same mailbox
        // and requests could miss the fake.
        StopLiveWorker();  // the fake below answers the live mailbox
        live_.Start();
    }
    void TearDown() override {
        // The fake stops before the base fixture takes down what it is attached to.
        live_.Stop();
        PageFixture::TearDown();
    }
    // Live requests name a channel by its key and not by its index. An index past the device's
    // channels gives -1; at most 64 channels are read.
    std::int32_t KeyOf(int channel) {
        std::vector<ChannelRecord> channels(64);
        const int count = Manager().GetDeviceChannels(DeviceId(), channels.data(), 64);
        return channel < count ? channels[static_cast<std::size_t>(channel)].key : -1;
    }
    // The recorder refuses writes to the ids in readOnly, while SetMask still works because it
    // edits the model directly.
    void Open(int channels, std::vector<std::uint32_t> readOnly = {}) {
        devsim::RecorderOptions options;
        options.channels = channels;
        options.readOnlyConfigIds = std::move(readOnly);
        OpenSession(options);
    }
    CCoverDlg& Editor() { return Frame().CoverPage(); }
    // The window handle is tested first because the editor may not have a window yet.
    bool EditorShown() { return Editor().m_hWnd != nullptr && Editor().IsWindowVisible(); }
    // The area button of the page, then the frame's answer to its posted request.
    void EditArea() {
        Click(Page(), 1419);
        Settle();
    }
    // Moves through the midpoint and then to the end with the left button held, so the editor sees
    // a real drag: from 100,100 to 200,160 it passes 150,130.
    void Drag(POINT from, POINT to) {
        HWND editor = Editor().AreaEditor().m_hWnd;
        MouseDown(editor, from);
        MouseMove(editor, {(from.x + to.x) / 2, (from.y + to.y) / 2}, Qt::LeftButton);
        MouseMove(editor, to, Qt::LeftButton);
        MouseUp(editor, to);
        Pump();
    }
    void EditorClick(int id) {
        Click(Editor().m_hWnd, id);
        Settle();
    }
    // Cuts one channel's 68 bytes out of the recorder's block, so a test can compare a single mask
    // or prove that a neighbour did not change.
    std::vector<std::uint8_t> StoredMask(int channel) {
        std::vector<std::uint8_t> block = Stored(kMasks);
        return {block.begin() + channel * kItem, block.begin() + (channel + 1) * kItem};
    }
    // Fills the first area of the channel and switches it on; the other areas stay as they were.
    // Only the recorder changes. The tests do not reload the session after it and the editor still
    // shows the area, so the editor reads the recorder and not the cache.
    void SetMask(int channel, int left, int top, int width, int height) {
        std::vector<std::uint8_t> block = Model().Block(kMasks);
        std::uint8_t* item = block.data() + channel * kItem;
        le::StoreU16(item + 4, static_cast<std::uint16_t>(left));
        le::StoreU16(item + 6, static_cast<std::uint16_t>(top));
        le::StoreU16(item + 8, static_cast<std::uint16_t>(width));
        le::StoreU16(item + 10, static_cast<std::uint16_t>(height));
        le::StoreU32(item + 16, 1);
        Model().SetBlock(kMasks, block);
    }

    CCoverSetupDlg* page_ = nullptr;
    LiveMailbox live_;
};

TEST_F(CoverPage, TheStripChoosesTheEditorsChannelAndBackKeepsIt) {
    Open(32);
    ShowPage(*page_);
    EXPECT_FALSE(page_->GetDlgItem(1249)->IsWindowVisible()) << "no copy row";
    // This click turns the strip to its second page and the next picks the third button there.
    // With sixteen channels a page that is 16 + 2 = 18, counted from zero.
    Click(Page(), 1276);
    Click(Page(), 1255);
    EditArea();
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Editor().PreviewChannel(), 18);
    EXPECT_FALSE(Visible(RecorderPageKind::CoverSetup));

    EditorClick(1650);
    EXPECT_FALSE(EditorShown());
    EXPECT_TRUE(Visible(RecorderPageKind::CoverSetup));
    // Back returns to the page as it was left, whereas ShowPage below starts it over.
    EXPECT_EQ(page_->StripPage(), 1);
    EXPECT_EQ(page_->SelectedButton(), 2);
    EXPECT_FALSE(Editor().TimerRunning());

    // Through the menu the page starts again on channel 1.
    ShowPage(*page_);
    EXPECT_EQ(page_->StripPage(), 0);
    EXPECT_EQ(page_->ShownChannel(), 0);
}

TEST_F(CoverPage, ApplyFindsTheCopyUnchanged) {
    Open(4);
    ShowPage(*page_);
    Click(Page(), 1188);  // Default changes nothing
    // The editor does its own saving, so the page's copy has no change to send: Apply ends in 546
    // and a failed row without any write.
    ExpectBox(546);
    Click(Page(), 1189);
    Settle();
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(LogRows(), std::vector<std::string>{
                             "Remote Config[Video Blind]: Save Failed, May be someone else is "
                             "editing!"});
}

TEST_F(CoverPage, TheEditorSavesOneChannelStraightToTheRecorder) {
    Open(4);
    SetMask(2, 10, 20, 30, 40);
    ShowPage(*page_);
    Click(Page(), 1255);
    EditArea();
    ASSERT_TRUE(EditorShown());
    CSelectCoverStatic& areas = Editor().AreaEditor();
    ASSERT_EQ(areas.AreaCount(), 1) << "the recorder's mask of channel 3";

    Drag({100, 100}, {200, 160});
    ASSERT_EQ(areas.AreaCount(), 2);
    // Both snapshots are taken after the drag and before the save, so any difference found later
    // comes from the save alone.
    const std::vector<std::uint8_t> others = Stored(kMasks);
    const std::vector<std::uint8_t> cached = Cached(kMasks);
    EditorClick(1656);
    const std::vector<devsim::ConfigWrite> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].id, kMasks);
    // The write names the one channel, counted from zero, and does not send the block for all of
    // them.
    EXPECT_EQ(writes[0].channel, 2);
    const std::vector<std::uint8_t> saved = StoredMask(2);
    EXPECT_EQ(le::LoadU32(saved.data()), 0u) << "the editor's blocks carry no item size";
    // The area that was already there goes out again beside the drawn one: 10 and 40 are its left
    // and height. The checks after it read the second area, whose flag is at byte 32 and whose
    // left is at byte 20.
    EXPECT_EQ(le::LoadU16(saved.data() + 4), 10);
    EXPECT_EQ(le::LoadU16(saved.data() + 10), 40);
    EXPECT_EQ(le::LoadU32(saved.data() + 16 + 16), 1u);
    EXPECT_GT(le::LoadU16(saved.data() + 4 + 16), 0);
    EXPECT_EQ(StoredMask(1),
              std::vector<std::uint8_t>(others.begin() + kItem, others.begin() + 2 * kItem));
    EXPECT_EQ(Cached(kMasks), cached) << "the editor's saves leave the cache";

    // Clear All alone writes an empty mask for the channel.
    EditorClick(1652);
    // Clear All needs no click on the save button, and it zeroes the whole item including the
    // first word.
    EXPECT_EQ(StoredMask(2), std::vector<std::uint8_t>(kItem, 0));
    EXPECT_EQ(areas.AreaCount(), 0);
    EditorClick(1650);
}

TEST_F(CoverPage, ARefusedSaveShowsTheSavedAreasAgain) {
    // With the mask block read-only each save of the editor fails, which is the case under test.
    Open(4, {kMasks});
    SetMask(0, 50, 50, 20, 20);
    ShowPage(*page_);
    EditArea();
    ASSERT_TRUE(EditorShown());
    CSelectCoverStatic& areas = Editor().AreaEditor();
    ASSERT_EQ(areas.AreaCount(), 1);
    Drag({20, 20}, {80, 80});
    ASSERT_EQ(areas.AreaCount(), 2);
    EditorClick(1656);
    // The failed save drops the drawn area and puts back the one the recorder holds, and the save
    // button can be used again for another try.
    EXPECT_EQ(areas.AreaCount(), 1);
    EXPECT_TRUE(Editor().GetDlgItem(1656)->IsWindowEnabled());
    EditorClick(1652);
    EXPECT_EQ(areas.AreaCount(), 1) << "Clear All refused too";
    EXPECT_EQ(le::LoadU16(StoredMask(0).data() + 4), 50);
    EditorClick(1650);
}

TEST_F(CoverPage, AChannelNotShownGetsAStreamOfItsOwnUntilTheEditorIsLeft) {
    Open(4);
    ShowPage(*page_);
    Click(Page(), 1254);
    const std::int32_t key = KeyOf(1);
    // The requests are compared whole, so the stream must be opened and closed under the same
    // channel key.
    const Request own{BUS_LIVE_OPEN, key, 1, 0xFFFF};
    const Request close{BUS_LIVE_CLOSE, key, 0, 0};
    struct Way {
        const char* name;
        std::function<void()> leave;
    };
    const Way ways[] = {
        {"Back", [&] { EditorClick(1650); }},
        {"another page", [&] { Command(1140); }},
        {"the frame hidden", [&] { CloseSession(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        if (Frame().IsSessionClosed()) {
            ReloadSession();
        }
        ShowPage(*page_);
        // ShowPage has put the strip back on the first channel, so the second one is picked anew
        // in each pass.
        Click(Page(), 1254);
        // Empties the fake's list, so that the comparison below sees only what opening the editor
        // sends.
        live_.Take();
        EditArea();
        ASSERT_TRUE(EditorShown());
        EXPECT_TRUE(Editor().TimerRunning());
        // The editor first asks whether the channel is already shown. The answer here is no, so it
        // opens a stream of its own, and only then does it owe a close.
        EXPECT_EQ(live_.Take(),
                  (std::vector<Request>{{BUS_CHANNEL_SHOWN, DeviceId(), -1, 0}, own}));
        way.leave();
        Settle();
        EXPECT_FALSE(EditorShown());
        EXPECT_FALSE(Editor().TimerRunning());
        EXPECT_EQ(live_.Take(), std::vector<Request>{close});
        Editor().StopPreview();
        EXPECT_TRUE(live_.Take().empty()) << "a second stop sends nothing";
        HidePage();
        Settle();
    }
}

TEST_F(CoverPage, AShownChannelIsPreviewedAsItPlays) {
    Open(4);
    // The first value answers the question whether the channel is shown, the second the request to
    // open a stream. With 1 the editor uses the running picture and sends no open.
    live_.Answer(1, 0);
    ShowPage(*page_);
    EditArea();
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(live_.Take(), (std::vector<Request>{{BUS_CHANNEL_SHOWN, DeviceId(), -1, 0}}));
    EditorClick(1650);
    EXPECT_TRUE(live_.Take().empty()) << "the operator's stream stays open";
}

TEST_F(CoverPage, ARefusedOpenLeavesThePageShown) {
    Open(4);
    live_.Answer(0, 1);
    ShowPage(*page_);
    EditArea();
    EXPECT_FALSE(EditorShown());
    EXPECT_TRUE(Visible(RecorderPageKind::CoverSetup));
    EXPECT_FALSE(Editor().TimerRunning());
    // The question and the refused open are both sent. The refusal leaves nothing to close, so
    // StopPreview must stay silent afterwards.
    EXPECT_EQ(live_.Take().size(), 2u);
    Editor().StopPreview();
    EXPECT_TRUE(live_.Take().empty()) << "nothing was opened";
}

}  // namespace
}  // namespace pages_test
