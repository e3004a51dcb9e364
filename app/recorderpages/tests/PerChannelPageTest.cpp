// The per-channel part of the page contract (channel strip, copy row, Default of the shown
// channel, hide prompt) on a small page of channel names over the recorder's channel block.

#include <gtest/gtest.h>

#include <cstring>

#include "PageFixture.h"
#include "controls/DialogDataHelpers.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/PerChannelPage.h"
#include "winui/DialogTemplate.h"

using namespace winui::test;

namespace pages_test {
namespace {

// Defines a small page over a block of 140-byte channel items and drives it through the frame
// against a simulated recorder. LoadPage copies the cached block into items_, the strip shows one
// channel of that copy at a time, StoreControls writes the edit box back into it, and Apply or an
// accepted hide prompt sends it. The edit box can be newer than items_ until StoreControls runs,
// so comparing and saving both begin with it. The tests queue an expected message box with
// ExpectBox before the click or hide that raises it, then let the page finish with Settle.
constexpr std::uint32_t kChannels = corvane::DVR_CFG_CHANNEL;
constexpr std::size_t kItemBytes = 140;
constexpr std::size_t kNameOffset = 8;
constexpr int kNameEdit = 2000;

constexpr const char* kTemplate = R"(
900 DIALOGEX 0, 0, 450, 330
STYLE DS_SETFONT | WS_CHILD
FONT 8, "MS Shell Dlg"
BEGIN
    PUSHBUTTON "<",1275,10,10,14,14
    PUSHBUTTON "1",1253,26,10,14,14
    PUSHBUTTON "2",1254,42,10,14,14
    PUSHBUTTON "3",1255,58,10,14,14
    PUSHBUTTON "4",1256,74,10,14,14
    PUSHBUTTON "5",1257,90,10,14,14
    PUSHBUTTON "6",1258,106,10,14,14
    PUSHBUTTON "7",1259,122,10,14,14
    PUSHBUTTON "8",1260,138,10,14,14
    PUSHBUTTON "9",1261,154,10,14,14
    PUSHBUTTON "10",1262,170,10,14,14
    PUSHBUTTON "11",1263,186,10,14,14
    PUSHBUTTON "12",1264,202,10,14,14
    PUSHBUTTON "13",1265,218,10,14,14
    PUSHBUTTON "14",1266,234,10,14,14
    PUSHBUTTON "15",1267,250,10,14,14
    PUSHBUTTON "16",1268,266,10,14,14
    PUSHBUTTON ">",1276,282,10,14,14
    EDITTEXT 2000,40,40,120,13,ES_AUTOHSCROLL
    COMBOBOX 1249,40,70,60,100,CBS_DROPDOWNLIST | WS_VSCROLL
    PUSHBUTTON "Copy",1231,110,69,40,16
    PUSHBUTTON "Default",1188,40,100,40,16
    PUSHBUTTON "Apply",1189,100,100,40,16
END
)";

// Channel names, one item of 140 bytes a channel, as a small per-channel page keeps them.
class CChannelNamePage : public CPerChannelPage {
public:
    // 900 is the id in the template text and 1249 its combo box, the list the copy target is
    // chosen from.
    CChannelNamePage() : CPerChannelPage(900, 1249) {
        std::string error;
        template_ = *winui::ParseDialogTemplate(kTemplate, &error);
    }
    // The resource id passed in is ignored: the dialog is built from the template parsed in the
    // constructor, so no resource script has to hold it.
    BOOL Create(UINT, CWnd* parent) override { return CreateIndirect(&template_, parent); }

    void LoadPage() override {
        items_ = CopyCurrent(kChannels);
        // The count comes from the block's length: 1120 bytes give 8 items, an empty block gives
        // 0. It is set before FillControls, which asks the strip for the channel to show.
        SetItemCount(static_cast<int>(items_.size() / kItemBytes));
        FillControls();
    }
    bool IsPageUnchanged() override {
        // A name typed just before leaving is only in the edit box; without this store the
        // comparison would miss it and no prompt would come.
        StoreControls(SelectedButton());
        return IsBlockUnchanged(kChannels, items_);
    }
    int SavePage() override {
        StoreControls(SelectedButton());
        // The store above has already run, so the typed name stays in items_ even when a closed
        // session ends the save here.
        if (ReportClosedSession()) {
            return 0;
        }
        const int result = ApplyBlock(kChannels, items_);
        // A result other than kApplySaved, such as nothing to send, still gets its box, but the
        // method then returns 0.
        ShowSaveResult(result);
        WriteSaveLog(550, result == kApplySaved);
        return result == kApplySaved ? 1 : 0;
    }
    std::string NameOf(int channel) const {
        return reinterpret_cast<const char*>(items_.data() + channel * kItemBytes + kNameOffset);
    }

protected:
    void FillControls() override { FillControlsFrom(items_.data()); }
    void StoreControls(int button) override {
        const std::size_t channel = static_cast<std::size_t>(StripPage() * 16 + button);
        // Nothing is stored when the block is empty or too short: strip page 1 with button 0 is
        // channel 16, which needs 17 * 140 = 2380 bytes.
        if ((channel + 1) * kItemBytes > items_.size()) {
            return;
        }
        CString name;
        GetDlgItemText(kNameEdit, name);
        char* field = reinterpret_cast<char*>(items_.data() + channel * kItemBytes + kNameOffset);
        // Clearing the whole field removes the tail of a longer old name, and copying at most 63
        // characters leaves the terminating zero that NameOf reads up to.
        std::memset(field, 0, 64);
        std::strncpy(field, name, 63);
    }
    // Takes the item whole, including bytes the page has no control for. It reads items_ and not
    // the edit box, so a typed name has to be stored before the copy, and both channels have to
    // lie within the block.
    void CopyChannel(int from, int to) override {
        std::memcpy(items_.data() + to * kItemBytes, items_.data() + from * kItemBytes, kItemBytes);
    }

    // Only the edit box receives the default name; items_ keeps the old one until the next
    // StoreControls. That is why Default sends nothing, yet leaving the page afterwards finds a
    // change.
    afx_msg void OnBtnDefault() {
        int size = 0;
        const std::uint8_t* block = DefaultBlock(kChannels, &size);
        // FillControlsFrom checks its offset against items_ but reads from the block it is given,
        // so a default block of another size must not reach it.
        if (block != nullptr && static_cast<std::size_t>(size) == items_.size()) {
            FillControlsFrom(block);
        }
    }
    afx_msg void OnBtnApply() { SavePage(); }
    DECLARE_MESSAGE_MAP()

private:
    void FillControlsFrom(const std::uint8_t* block) {
        if ((static_cast<std::size_t>(ShownChannel()) + 1) * kItemBytes <= items_.size()) {
            SetDlgItemText(kNameEdit, reinterpret_cast<const char*>(
                                          block + ShownChannel() * kItemBytes + kNameOffset));
        }
        FillCopyTargetList();
    }

    winui::DialogTemplate template_;
    std::vector<std::uint8_t> items_;
};

// Only Default and Apply are handled here. Clicks on the strip buttons, the arrows and Copy go on
// to the map of CPerChannelPage.
BEGIN_MESSAGE_MAP(CChannelNamePage, CPerChannelPage)
ON_BN_CLICKED(1188, &CChannelNamePage::OnBtnDefault)
ON_BN_CLICKED(1189, &CChannelNamePage::OnBtnApply)
END_MESSAGE_MAP()

devsim::RecorderOptions WithChannels(int channels) {
    devsim::RecorderOptions options;
    options.channels = channels;
    return options;
}

class ChannelStrip : public PageFixture {
protected:
    // The test page stands on the frame's row of the channel page.
    void InstallTestPages() override {
        frame_->InstallPage(RecorderPageKind::ChannelBasic, std::make_unique<CChannelNamePage>());
    }
    void SetUp() override {
        // The base SetUp has to run first: the page can be looked up only once the frame holds it.
        PageFixture::SetUp();
        page_ = &PageOf<CChannelNamePage>(RecorderPageKind::ChannelBasic);
    }
    bool Visible(UINT id) { return page_->GetDlgItem(static_cast<int>(id))->IsWindowVisible(); }
    int VisibleButtons() {
        int count = 0;
        for (UINT id = 1253; id <= 1268; ++id) {
            count += Visible(id) ? 1 : 0;
        }
        return count;
    }
    CChannelNamePage* page_ = nullptr;
};

// The cases sit on both sides of the strip's limit: 16 channels fill one strip page without an
// arrow, 17 bring the next arrow and a second page with a single button. The same sixteen buttons
// serve both pages, so 1253 reads "17" there and stands for channel 16 counted from zero.
TEST_F(ChannelStrip, ShowsTheChannelsThereAreSixteenAtATime) {
    struct Case {
        int channels;
        int firstButtons;
        bool nextArrow;
        int secondButtons;  // after the next arrow; -1 without one
    };
    for (Case c : {Case{4, 4, false, -1}, Case{16, 16, false, -1}, Case{17, 16, true, 1},
                   Case{32, 16, true, 16}}) {
        SCOPED_TRACE(c.channels);
        OpenSession(WithChannels(c.channels));
        ShowPage(*page_);
        EXPECT_EQ(VisibleButtons(), c.firstButtons);
        EXPECT_FALSE(Visible(1275));
        EXPECT_EQ(Visible(1276), c.nextArrow);
        if (c.secondButtons < 0) {
            continue;
        }
        Click(Page(), 1276);
        EXPECT_EQ(VisibleButtons(), c.secondButtons);
        EXPECT_EQ(Text(Page(), 1253), "17");
        EXPECT_TRUE(Visible(1275));
        EXPECT_FALSE(Visible(1276));
        EXPECT_EQ(page_->ShownChannel(), 16);
        EXPECT_EQ(Text(Page(), kNameEdit), "CAMERA 17");
        Click(Page(), 1275);
        EXPECT_EQ(page_->ShownChannel(), 0);
        EXPECT_EQ(Text(Page(), 1253), "1");
    }
}

// The strip goes to its second page and then to button 2, which is channel 18. Loading again keeps
// the page but not the button, hence channel 16. With 4 channels there is no second page, so the
// strip falls back to the first.
TEST_F(ChannelStrip, ALoadKeepsTheStripPageThatStillExists) {
    OpenSession(WithChannels(32));
    ShowPage(*page_);
    Click(Page(), 1276);
    Click(Page(), 1255);
    ShowPage(*page_);
    EXPECT_EQ(page_->StripPage(), 1);
    EXPECT_EQ(page_->ShownChannel(), 16) << "button 0 of the strip page shown before";

    SwitchToRecorder(WithChannels(4), "small");
    ShowPage(*page_);
    EXPECT_EQ(page_->StripPage(), 0);
    EXPECT_EQ(VisibleButtons(), 4);
    EXPECT_EQ(Text(Page(), kNameEdit), "CAMERA 01");
}

TEST_F(ChannelStrip, EditsOfEveryChannelAreKeptUntilApply) {
    OpenSession(WithChannels(8));
    ShowPage(*page_);
    Click(Page(), 1255);
    ASSERT_TRUE(SetText(Page(), kNameEdit, "Yard"));
    Click(Page(), 1257);
    EXPECT_EQ(Text(Page(), kNameEdit), "CAMERA 05");
    Click(Page(), 1255);
    EXPECT_EQ(Text(Page(), kNameEdit), "Yard");
    // No edit has been sent up to here; the switches between channels only moved "Yard" into the
    // page's copy and back.
    ExpectBox(548);
    Click(Page(), 1189);
    Settle();
    std::vector<std::uint8_t> stored = Stored(kChannels);
    EXPECT_STREQ(reinterpret_cast<const char*>(stored.data() + 2 * kItemBytes + kNameOffset),
                 "Yard");
    EXPECT_EQ(LogRows(), std::vector<std::string>{"Remote Config[Channel]: Save Successfully!"});
}

// The copy is made from channel 1, which is shown after the load, and carries the name just typed.
// With a single channel "All" has no other target, but box 728 still comes.
TEST_F(ChannelStrip, CopyGoesToOneOrAllOtherChannelsAndAlwaysSaysSo) {
    struct Case {
        int channels;
        std::string target;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {1, "All", {"Gate"}},
        {4, "All", {"Gate", "Gate", "Gate", "Gate"}},
        {4, "3", {"Gate", "CAMERA 02", "Gate", "CAMERA 04"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        OpenSession(WithChannels(c.channels));
        ShowPage(*page_);
        ASSERT_TRUE(SetText(Page(), kNameEdit, "Gate"));
        ASSERT_TRUE(Choose(Page(), 1249, c.target));
        ExpectBox(728);
        Click(Page(), 1231);
        Settle();
        for (int channel = 0; channel < c.channels; ++channel) {
            EXPECT_EQ(page_->NameOf(channel), c.names[static_cast<std::size_t>(channel)]);
        }
        EXPECT_TRUE(Writes().empty()) << "nothing is sent before Apply";
        // The names are still unsaved, so leaving raises the prompt; Cancel drops them before the
        // next case opens its session.
        ExpectBox(733, IDCANCEL);
        HidePage();
        Settle();
    }
}

TEST_F(ChannelStrip, DefaultThenLeavingSavesTheDefaultOfTheShownChannelOnly) {
    devsim::RecorderServer& recorder = OpenSession(WithChannels(4));
    std::vector<std::uint8_t> named = recorder.Model().Block(kChannels);
    for (int channel = 0; channel < 4; ++channel) {
        std::snprintf(reinterpret_cast<char*>(named.data() + channel * kItemBytes + kNameOffset),
                      64, "Site %d", channel + 1);
    }
    recorder.Model().SetBlock(kChannels, named);
    // The session read its blocks before the names were changed on the recorder, so it has to read
    // them again. The factory default still holds the "CAMERA" names, which tells the two sources
    // apart.
    ReloadSession();
    ShowPage(*page_);
    Click(Page(), 1254);
    EXPECT_EQ(Text(Page(), kNameEdit), "Site 2");
    Click(Page(), 1188);
    EXPECT_EQ(Text(Page(), kNameEdit), "CAMERA 02");
    EXPECT_TRUE(Writes().empty()) << "Default sends nothing";

    // Leaving stores the default name from the edit box, finds the block changed and asks; OK then
    // saves, which brings the second box.
    ExpectBox(733, IDOK);
    ExpectBox(548);
    HidePage();
    Settle();
    std::vector<std::uint8_t> stored = Stored(kChannels);
    for (int channel = 0; channel < 4; ++channel) {
        EXPECT_STREQ(
            reinterpret_cast<const char*>(stored.data() + channel * kItemBytes + kNameOffset),
            channel == 1 ? "CAMERA 02" : ("Site " + std::to_string(channel + 1)).c_str());
    }
}

// Cancel leaves the session's cache alone, and the next ShowPage copies that cache over the page's
// edited items, so "Changed" is gone.
TEST_F(ChannelStrip, CancelOfTheHidePromptSendsNothingAndTheCacheComesBack) {
    OpenSession(WithChannels(4));
    ShowPage(*page_);
    ASSERT_TRUE(SetText(Page(), kNameEdit, "Changed"));
    ExpectBox(733, IDCANCEL);
    HidePage();
    Settle();
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(LogRows().empty());
    ShowPage(*page_);
    EXPECT_EQ(Text(Page(), kNameEdit), "CAMERA 01");
}

}  // namespace
}  // namespace pages_test
