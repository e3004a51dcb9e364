// The panel's OSD tab and the privacy cover popup its Block button opens, against a
// simulated camera: the position and text checks of the save, the cover block the popup
// writes, and which live streams the popup opens and closes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "byteorder/LittleEndian.h"
#include "controls/testing/BoxAnswers.h"
#include "core/BusTypes.h"
#include "core/DeviceManager.h"
#include "corvane/IpcConfig.h"
#include "ipcpages/CoverSetPage.h"
#include "ipcpages/OsdPage.h"
#include "ipcpages/OsdPosition.h"
#include "ipcpages/VideoAlarmPage.h"
#include "ipcpages/testing/IpcPageFixture.h"
#include "remotecfg/testing/LiveMailbox.h"
#include "winui/testkit/Input.h"
#include "winui/testkit/UiTest.h"

using ipcpages_test::IpcLivePageFixture;
using remotecfg_test::LiveMailbox;
using namespace ipcpages;
using namespace corvane;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Drives the OSD page and its cover popup by control input, then decodes the blocks that reached
// the simulated camera at fixed byte offsets. A test enters a camera, opens the tab, and either
// saves the OSD block or opens the popup, draws in its editor and applies. A box or its answer is
// announced before the press that raises it. The second fixture swaps the live worker for a
// mailbox that logs requests, so stream opens and closes can be compared in order. ClearWrites and
// Take empty those logs, and each has to run just before the step being measured.
constexpr int kOsdTab = 1;
// A code IsDomeModel accepts. With it both positions end at 100, where the other model in these
// tests allows 1280 by 720, and the position label changes from text 149 to 1063.
constexpr std::uint32_t kDomeModel = 0xA10;

using Osd = CIPCOsdCfgDlg;
using Cover = CIPCCoverSetDlg;

class IpcOsdCoverPages : public IpcLivePageFixture {
protected:
    // The options count only when there is no session yet. A test that needs a certain camera
    // calls EnterNewCamera first, and this then keeps that session and just shows the tab. The log
    // is emptied last, so writes made while opening don't count as the test's own.
    Osd& Open(devsim::CameraOptions options = {}) {
        if (frame_->SessionDeviceId() == 0) {
            EnterNewCamera(options);
        }
        ChooseTab(kOsdTab);
        auto& page = PanelPage<Osd>(IpcPageKind::Osd);
        EXPECT_TRUE(Shown(page));
        ClearWrites(Last());
        return page;
    }
    Cover& OpenCover(Osd& page) {
        Press(page, Osd::kCoverButton);
        EXPECT_NE(page.CoverPopup(), nullptr);
        EXPECT_TRUE(Shown(*page.CoverPopup()));
        return *page.CoverPopup();
    }
    // The camera of the session: the one entered last.
    std::size_t Last() const { return CameraCount() - 1; }
    // The OSD block the save wrote; none (and no box) when the save was refused.
    Bytes SaveOsd(Osd& page) {
        // Emptied first, so that an empty result can only mean that this press wrote nothing.
        ClearWrites(Last());
        Press(page, Osd::kSaveButton);
        const auto writes = WritesOf(IPC_CFG_SET_OSD, Last());
        return writes.empty() ? Bytes{} : writes.back();
    }
    // The language text is itself the format and takes the limit as its number, so the expected
    // box text is built here; snprintf cuts it at 99 characters.
    static std::string LimitText(int textId, int limit) {
        char text[100];
        std::snprintf(text, sizeof text, Lang(textId).c_str(), limit);
        return text;
    }
    // A rectangle drawn in the editor, corner to corner in its client pixels.
    static void Draw(Cover& cover, POINT from, POINT to) {
        HWND editor = cover.Editor().m_hWnd;
        // The halfway move makes this a drag with the button held, not a jump between two clicks.
        // The final pump lets queued messages run before the caller reads the editor's areas.
        winui::test::MouseDown(editor, from);
        winui::test::MouseMove(editor, {(from.x + to.x) / 2, (from.y + to.y) / 2}, Qt::LeftButton);
        winui::test::MouseMove(editor, to, Qt::LeftButton);
        winui::test::MouseUp(editor, to);
        winui::test::Pump();
    }
    // Measured at run time, because the block holds percentages and the pixels that give a certain
    // percentage depend on the editor's size.
    static CSize EditorSize(Cover& cover) {
        CRect rect;
        cover.Editor().GetWindowRect(&rect);
        return rect.Size();
    }
    // Expects exactly one cover write since the last ClearWrites, so an Apply that wrote twice
    // fails here as well as one that wrote nothing.
    Bytes CoverWrite() {
        const auto writes = WritesOf(IPC_CFG_SET_COVER);
        EXPECT_EQ(writes.size(), 1u);
        return writes.empty() ? Bytes{} : writes.back();
    }
    static Bytes AreaOf(const Bytes& block, int area) {
        // Three 32-bit fields come first: block size, channel and the covering flag. The 16-byte
        // areas follow, so area 1 starts at 28 and area 3 ends at 76.
        const std::size_t at = 12 + 16 * static_cast<std::size_t>(area);
        return Bytes(block.begin() + at, block.begin() + at + 16);
    }
};

TEST_F(IpcOsdCoverPages, PositionLimitsFollowTheCameraModel) {
    struct Case {
        std::uint32_t model;
        std::string x, y;
        int box;    // 0: sent
        int limit;  // in the box's text
    };
    // The cases sit on each limit and one past it. 2000,900 breaks both limits and must name only
    // X, so X is checked before Y.
    const Case cases[] = {
        {0x0A01, "1280", "720", 0, 0},        {0x0A01, "1281", "720", 1061, 1280},
        {0x0A01, "1280", "721", 1062, 720},   {0x0A01, "2000", "900", 1061, 1280},
        {kDomeModel, "100", "100", 0, 0},     {kDomeModel, "101", "0", 1061, 100},
        {kDomeModel, "50", "101", 1062, 100},
    };
    // No case has model 0, so the first one enters a camera. Cases of one model stand together,
    // and the seven need just two cameras.
    std::uint32_t model = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x + "," + c.y + " model " + std::to_string(c.model));
        if (c.model != model) {
            devsim::CameraOptions options;
            options.modelCode = c.model;
            EnterNewCamera(options);
            model = c.model;
        }
        auto& page = Open();
        EXPECT_EQ(TextOf(page, Osd::kTextPositionLabel), Lang(c.model == kDomeModel ? 1063 : 149));
        Type(page, Osd::kXEdit, c.x);
        Type(page, Osd::kYEdit, c.y);
        // Drops the texts of earlier steps, so that the list read after the save holds this save's
        // boxes alone.
        TakeBoxTexts();
        if (c.box == 0) {
            ExpectBox(548);
        } else {
            // The answer has to be ready before the save, because the box comes up during the
            // button press.
            controls::test::AnswerWarning(modal, IDOK, LimitText(c.box, c.limit));
        }
        const Bytes sent = SaveOsd(page);
        const auto boxes = TakeBoxTexts();
        if (c.box == 0) {
            ASSERT_EQ(sent.size(), kCfgOsdBytes);
            // X is the little-endian 32-bit number at byte 28 and Y the one at 32. Turning them
            // back into text compares them with exactly what was typed.
            EXPECT_EQ(std::to_string(le::LoadU32(sent.data() + 28)), c.x);
            EXPECT_EQ(std::to_string(le::LoadU32(sent.data() + 32)), c.y);
        } else {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(boxes, std::vector<std::string>{LimitText(c.box, c.limit)})
                << "one box, the X one first";
        }
        EXPECT_TRUE(IsEnabled(page, Osd::kSaveButton));
    }
}

TEST_F(IpcOsdCoverPages, TheTextTakesFortyCharactersAndAnUnknownFormatSaves255) {
    EnterNewCamera();
    Bytes block = Camera().ConfigBlock(IPC_CFG_GET_OSD);
    ASSERT_EQ(block.size(), kCfgOsdBytes);
    // The text starts at byte 36. Forty characters and the closing zero take 36 to 76, so 77 is
    // the first byte behind it.
    for (std::size_t i = 77; i < block.size(); ++i) {
        block[i] = static_cast<std::uint8_t>(i);  // unshown bytes go back as received
    }
    // A format number with no entry in the list: the page shows no choice for it, and the save
    // writes kOsdNoFormat instead of returning the 7.
    block[24] = 7;
    Camera().SetConfigBlock(IPC_CFG_GET_OSD, block);
    auto& page = Open();
    EXPECT_EQ(Selection(page, Osd::kFormatList), -1);

    // Emptied first, so that text loaded from the block takes up none of the forty places.
    Type(page, Osd::kTextEdit, "");
    ASSERT_TRUE(winui::test::Type(page.m_hWnd, Osd::kTextEdit, std::string(41, 'a')));
    winui::test::Pump();
    EXPECT_EQ(TextOf(page, Osd::kTextEdit), std::string(40, 'a')) << "no 41st character";
    ExpectBox(548);
    const Bytes sent = SaveOsd(page);
    ASSERT_EQ(sent.size(), kCfgOsdBytes);
    EXPECT_EQ(sent[24], kOsdNoFormat);
    // The string is read up to the first zero, so this also proves that byte 76 ends the text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.data() + 36)), std::string(40, 'a'));
    EXPECT_EQ(Bytes(sent.begin() + 77, sent.end()), Bytes(block.begin() + 77, block.end()));
}

TEST_F(IpcOsdCoverPages, UncheckedTextDisablesItsEditsAndStillSendsTheirValues) {
    auto& page = Open();
    Type(page, Osd::kXEdit, "33");
    Type(page, Osd::kTextEdit, "gate");
    // Clearing the tick comes after the typing: the edits then go grey but keep their contents,
    // and the save reads them all the same.
    SetCheck(page, Osd::kTextCheck, false);
    for (int id : {Osd::kXEdit, Osd::kYEdit, Osd::kTextEdit}) {
        EXPECT_FALSE(IsEnabled(page, id)) << id;
    }
    SetCheck(page, Osd::kTimeCheck, false);
    EXPECT_FALSE(IsEnabled(page, Osd::kFormatList));
    ExpectBox(548);
    const Bytes sent = SaveOsd(page);
    ASSERT_EQ(sent.size(), kCfgOsdBytes);
    // Both boxes are cleared, so both flags are zero: the byte at 27 and the 32-bit field at 8.
    // The position and the text after them are still the typed ones.
    EXPECT_EQ(sent[27], 0);
    EXPECT_EQ(le::LoadU32(sent.data() + 8), 0u);
    EXPECT_EQ(le::LoadU32(sent.data() + 28), 33u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.data() + 36)), "gate");
}

TEST_F(IpcOsdCoverPages, ApplyWritesTheDrawnRectanglesInPercent) {
    auto& page = Open();
    // Has to come before the popup opens, so that the popup works on channel 2 and its block
    // carries 2 at byte 4.
    page.SetDevice(frame_->SessionDeviceId(), 2);  // the channel goes into the block
    auto& cover = OpenCover(page);
    EXPECT_EQ(cover.Editor().AreaCount(), 0);
    EXPECT_FALSE(cover.Preview().Running()) << "the camera has no channel 2";

    // Nothing drawn: covering off, four empty areas.
    ClearWrites();
    Press(cover, Cover::kApplyButton);
    Bytes block = CoverWrite();
    ASSERT_EQ(block.size(), kCfgCoverBytes);
    // Starts from zeros, so the covering flag at byte 8 and all four areas are expected empty;
    // only the size and the channel are filled in.
    Bytes expected(kCfgCoverBytes, 0);
    le::StoreU32(expected.data(), kCfgCoverBytes);
    le::StoreU32(expected.data() + 4, 2);
    EXPECT_EQ(block, expected);

    // The left half of the picture, then a second rectangle.
    const CSize size = EditorSize(cover);
    // Half is rounded up so that an odd size doesn't end just below it: of 351 pixels, 175 are
    // 49.9 percent and 176 are 50.1. Going to the middle in both directions gives 50 by 50.
    Draw(cover, {0, 0}, {(size.cx + 1) / 2, (size.cy + 1) / 2});
    // Starts at three quarters and stops two pixels before the edge, so the width is a little
    // under 25 percent. How much under depends on the editor's size, hence the loose check for
    // more than 20.
    Draw(cover, {size.cx * 3 / 4, size.cy * 3 / 4}, {size.cx - 2, size.cy - 2});
    ClearWrites();
    Press(cover, Cover::kApplyButton);
    block = CoverWrite();
    ASSERT_EQ(block.size(), kCfgCoverBytes);
    EXPECT_EQ(le::LoadU32(block.data() + 4), 2u);
    EXPECT_EQ(le::LoadU32(block.data() + 8), 1u) << "covering on";
    const Bytes first = AreaOf(block, 0);
    EXPECT_EQ(le::LoadU32(first.data()), 1u);
    EXPECT_EQ(le::LoadU16(first.data() + 4), 0u) << "left";
    EXPECT_EQ(le::LoadU16(first.data() + 6), 0u) << "top";
    EXPECT_EQ(le::LoadU16(first.data() + 8), 50u) << "width";
    EXPECT_EQ(le::LoadU16(first.data() + 10), 50u) << "height";
    const Bytes second = AreaOf(block, 1);
    EXPECT_EQ(le::LoadU32(second.data()), 1u);
    EXPECT_EQ(le::LoadU16(second.data() + 4), CoverPercentOfPixels(size.cx * 3 / 4, size.cx));
    EXPECT_GT(le::LoadU16(second.data() + 8), 20u);
    EXPECT_EQ(AreaOf(block, 2), Bytes(16, 0));
    EXPECT_EQ(AreaOf(block, 3), Bytes(16, 0));
    // The four areas end at 12 + 4 * 16 = 76. The 16 bytes behind them are part of the block and
    // go out as zeros.
    EXPECT_EQ(Bytes(block.begin() + 76, block.end()), Bytes(16, 0));
    EXPECT_EQ(Camera().ConfigBlock(IPC_CFG_GET_COVER), block);

    // Opened again, the popup shows what the camera holds.
    Press(cover, Cover::kExitButton);
    EXPECT_FALSE(Shown(cover));
    auto& again = OpenCover(page);
    EXPECT_EQ(again.Editor().AreaCount(), 2);
}

TEST_F(IpcOsdCoverPages, ARefusedApplyOrClearShowsSaveFailedAndTheCamerasRectangles) {
    auto& page = Open();
    auto& cover = OpenCover(page);
    // The popup's own stream of the channel, its pictures through the frame and the OSD page.
    EXPECT_TRUE(cover.Preview().OwnsStream());
    // A BMP begins with a 14-byte file header and a 40-byte info header, so more than 54 bytes
    // means that pixels have arrived as well.
    EXPECT_TRUE(
        winui::test::PumpUntil([&] { return cover.Editor().PictureBmp().size() > 54; }, 20000));
    const CSize size = EditorSize(cover);
    Draw(cover, {10, 10}, {size.cx / 3, size.cy / 3});
    Press(cover, Cover::kApplyButton);  // a write done shows no box
    ASSERT_EQ(cover.Editor().AreaCount(), 1);
    // Read after the accepted Apply, so it is the rectangle the camera now holds and the one a
    // refused write has to bring back.
    const CRect applied = cover.Editor().Area(0);
    TakeBoxTexts();

    // This second rectangle exists only in the editor; the camera still holds one.
    Draw(cover, {size.cx / 2, size.cy / 2}, {size.cx - 5, size.cy - 5});
    ASSERT_EQ(cover.Editor().AreaCount(), 2);
    // The refused Apply already drops the drawn rectangle. The Clear round therefore starts with
    // the applied one alone, and has to leave it in place.
    for (int button : {Cover::kApplyButton, Cover::kClearButton}) {
        SCOPED_TRACE(button);
        Camera().RefuseNext(IPC_CFG_SET_COVER);
        ExpectBox(183);
        Press(cover, button);
        EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{Lang(183)});
        ASSERT_EQ(cover.Editor().AreaCount(), 1) << "the drawn one is gone, the applied stays";
        EXPECT_EQ(cover.Editor().Area(0), applied);
    }
    // The covering flag is still on in the camera's block, so neither refused write changed what
    // it stores.
    EXPECT_EQ(le::LoadU32(Camera().ConfigBlock(IPC_CFG_GET_COVER).data() + 8), 1u);

    ClearWrites();
    Press(cover, Cover::kClearButton);
    EXPECT_EQ(cover.Editor().AreaCount(), 0);
    EXPECT_EQ(le::LoadU32(CoverWrite().data() + 8), 0u);
}

// The live worker is a fake that says whether a channel is shown and what an open answers.
class IpcLivePreviews : public IpcOsdCoverPages {
protected:
    // The base goes first, since it sets up what the worker belongs to. The worker is stopped
    // before the fake starts, so that just one of them takes the requests; TearDown undoes this in
    // reverse.
    void SetUp() override {
        IpcOsdCoverPages::SetUp();
        StopLiveWorker();
        live_.Start();
    }
    void TearDown() override {
        live_.Stop();
        IpcOsdCoverPages::TearDown();
    }
    // Open and close requests name a channel by its key, not its number, so the expected requests
    // need it. The answer is -1 when the session's device has no channels.
    std::int32_t KeyOfChannel0() {
        std::vector<ChannelRecord> channels(4);
        const int count = manager_->GetDeviceChannels(frame_->SessionDeviceId(), channels.data(),
                                                      static_cast<int>(channels.size()));
        return count > 0 ? channels[0].key : -1;
    }
    std::vector<std::int32_t> TypesOf(const std::vector<LiveMailbox::Request>& requests) {
        std::vector<std::int32_t> types;
        for (const auto& request : requests) {
            types.push_back(request.type);
        }
        return types;
    }
    LiveMailbox live_;
};

TEST_F(IpcLivePreviews, AShownChannelIsNeitherReopenedNorClosed) {
    // The first number says that the channel is already shown, the second is the answer an open
    // would get.
    live_.Answer(1, 0);
    EnterNewCamera();
    live_.Take();
    ChooseTab(5);
    auto& alarm = PanelPage<CIPCVidAlmCfgDlg>(IpcPageKind::VideoAlarm);
    // The timer runs although no stream was opened: the preview uses the one already shown.
    EXPECT_TRUE(alarm.Preview().TimerRunning());
    auto& page = Open();  // hides the video alarm page
    auto& cover = OpenCover(page);
    EXPECT_TRUE(cover.Preview().TimerRunning());
    Press(cover, Cover::kExitButton);
    for (std::int32_t type : TypesOf(live_.Take())) {
        EXPECT_EQ(type, BUS_CHANNEL_SHOWN);
    }
}

TEST_F(IpcLivePreviews, AStreamOpenedForAnEditorIsClosedOnceWhenItGoes) {
    struct Case {
        std::int32_t openAnswer;
        const char* what;
    };
    // Both answers count as an open stream, so each must lead to the same requests, the close
    // included. The second round keeps the session of the first.
    for (const Case& c : {Case{0, "opened"}, Case{LIVE_OPEN_SDK_MINUS_TWO, "answered 4"}}) {
        SCOPED_TRACE(c.what);
        live_.Answer(0, c.openAnswer);
        auto& page = Open();
        // Drops what entering the camera and showing the tab asked for, so the comparison below
        // starts at the popup's first request.
        live_.Take();
        const std::int32_t key = KeyOfChannel0();
        ASSERT_GE(key, 0);

        auto& cover = OpenCover(page);
        EXPECT_TRUE(cover.Preview().TimerRunning());
        Press(page, Osd::kCoverButton);  // a second click keeps the stream it has
        Press(cover, Cover::kExitButton);
        Press(page, Osd::kCoverButton);
        Press(cover, Cover::kExitButton);
        const auto requests = live_.Take();
        // The question whether a channel is shown names the device, while open and close name the
        // channel key.
        const LiveMailbox::Request shown{BUS_CHANNEL_SHOWN, frame_->SessionDeviceId(), -1, 0};
        const LiveMailbox::Request open{BUS_LIVE_OPEN, key, 1, kLiveNoWindow};
        const LiveMailbox::Request close{BUS_LIVE_CLOSE, key, 0, 0};
        // Two openings give two equal groups of three. The extra click between them adds nothing,
        // not even another question.
        EXPECT_EQ(requests,
                  (std::vector<LiveMailbox::Request>{shown, open, close, shown, open, close}));

        // The video alarm page: one stream for its showing, closed when another tab shows.
        ChooseTab(5);
        ChooseTab(kOsdTab);
        EXPECT_EQ(live_.Take(), (std::vector<LiveMailbox::Request>{shown, open, close}));
    }
}

TEST_F(IpcLivePreviews, ASessionOfAnotherCameraClosesTheStreamsOfTheLast) {
    live_.Answer(0, 0);
    EnterNewCamera();
    const std::int32_t first = frame_->SessionDeviceId();
    // Read before the second camera is entered, because the helper looks up the current session's
    // device and would then return another key.
    const std::int32_t key = KeyOfChannel0();
    ChooseTab(5);
    auto& page = Open();
    OpenCover(page);
    ChooseTab(5);
    // Drops everything the tab changes and the popup asked for, so only requests caused by the
    // change of session are counted.
    live_.Take();

    EnterNewCamera();
    ASSERT_NE(frame_->SessionDeviceId(), first);
    const auto requests = live_.Take();
    // One close for the old key, however many pages had used the channel, and no open for the new
    // camera. The order among other requests is left open.
    EXPECT_EQ(std::count(requests.begin(), requests.end(),
                         LiveMailbox::Request{BUS_LIVE_CLOSE, key, 0, 0}),
              1);
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const auto& r) { return r.type == BUS_LIVE_OPEN; }),
              0);
}

}  // namespace
