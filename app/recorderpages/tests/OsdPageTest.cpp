// The OSD page against a simulated recorder through the frame, with its position dialog.

#include <gtest/gtest.h>

#include "PageFixture.h"
#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/OSDPage.h"

using namespace winui::test;

namespace pages_test {
namespace {

constexpr std::uint32_t kOsd = corvane::DVR_CFG_OSD;
// Each channel has 200 bytes in the block: the check of 1817 is at byte 4, that of 1816 at byte 5,
// and four 16-bit positions start at byte 8.
constexpr std::size_t kItem = 200;

// For channel 16 and index 1 the offset is 16 * 200 + 8 + 2 = 3210. The block must already hold
// that channel's item, as the value is read straight from its data.
std::uint16_t Position(const std::vector<std::uint8_t>& block, int channel, int index) {
    return le::LoadU16(block.data() + channel * kItem + 8 + 2 * index);
}

std::string WindowText(HWND hwnd) {
    char text[64] = {};
    ::GetWindowText(hwnd, text, sizeof text);
    return text;
}

class OsdPage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<COSDPage>(RecorderPageKind::Osd);
    }
    devsim::RecorderServer& Open(int channels) {
        devsim::RecorderOptions options;
        options.channels = channels;
        return OpenSession(options);
    }
    // The fixture's label table has no entry for this page, so ShowPage would fail the test; the
    // label's command is sent directly.
    void Show() { Command(1137); }
    // Hides the fixture's Page(), which would return null here because it searches listed kinds
    // and this one is not among them.
    HWND Page() { return Visible(RecorderPageKind::Osd) ? page_->m_hWnd : nullptr; }
    bool Checked(int id) { return ::SendMessage(::GetDlgItem(Page(), id), BM_GETCHECK, 0, 0) != 0; }
    // Opens the position dialog; it is seen and ended by `steps`.
    void EditPositions(std::function<void(HWND)> steps) {
        // The steps are queued before the click because the dialog is modal. They must end it
        // themselves with IDOK or IDCANCEL, as nothing here closes it afterwards.
        modal.OnDialog(743, std::move(steps));
        Click(Page(), 1820);
        Settle();
    }
    // The four texts go to position indexes 0 to 3 in this order.
    static void Type4(HWND dialog, const char* a, const char* b, const char* c, const char* d) {
        SetText(dialog, 1802, a);
        SetText(dialog, 1768, b);
        SetText(dialog, 2192, c);
        SetText(dialog, 2193, d);
    }
    void Apply(int box = 548) {
        ExpectBox(box);
        Click(Page(), 1189);
        Settle();
    }

    COSDPage* page_ = nullptr;
};

TEST_F(OsdPage, ChecksAreKeptAcrossChannelsAndAreDroppedWithoutApply) {
    Open(4);
    Show();
    // Button 1254 shows channel index 1, whose check is read below at 1 * 200 + 4. The ids do not
    // run on evenly: 1257 is index 4 and 1276 is index 16.
    Click(Page(), 1254);
    EXPECT_TRUE(Checked(1817));
    ASSERT_TRUE(SetChecked(Page(), 1817, false));
    Click(Page(), 1255);
    EXPECT_TRUE(Checked(1817));
    Click(Page(), 1254);
    EXPECT_FALSE(Checked(1817));
    EXPECT_EQ(page_->Items()[kItem + 4], 0);

    // Leaving neither asks nor saves; coming back shows the recorder's values.
    HidePage();
    Settle();
    Show();
    Click(Page(), 1254);
    EXPECT_TRUE(Checked(1817));
    EXPECT_TRUE(Writes().empty());
}

TEST_F(OsdPage, CopyToAllTakesTheChecksAndThePositions) {
    Open(4);
    Show();
    ASSERT_TRUE(SetChecked(Page(), 1816, false));
    EditPositions([](HWND dialog) {
        Type4(dialog, "10", "20", "30", "40");
        Click(dialog, IDOK);
    });
    ASSERT_TRUE(Choose(Page(), 1249, "All"));
    ExpectBox(728);
    Click(Page(), 1231);
    Settle();
    Apply();
    const std::vector<std::uint8_t> stored = Stored(kOsd);
    // Channel 0 is compared too, as the source keeps its own edits. Byte 4 is 1 and byte 5 is 0 in
    // each item, so the copy carries both checks.
    for (int channel = 0; channel < 4; ++channel) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(stored[channel * kItem + 4], 1);
        EXPECT_EQ(stored[channel * kItem + 5], 0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Position(stored, channel, i), 10 * (i + 1));
        }
    }
    EXPECT_EQ(LogRows().back(), "Remote Config[OSD]: Save Successfully!");
}

TEST_F(OsdPage, PositionDialogEditsTheChannelOfItsTitleAndCancelKeepsAll) {
    Open(20);
    Show();
    Click(Page(), 1276);
    std::string title;
    EditPositions([&](HWND dialog) {
        title = WindowText(dialog);
        EXPECT_EQ(Text(dialog, 1802), "5");
        EXPECT_EQ(Text(dialog, 2192), "60");
        // 70000 does not fit 16 bits: 70000 - 65536 = 4464 is kept, and the dialog shows that on
        // its next opening.
        Type4(dialog, "70000", "100", "150", "0");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(title, "Channel17");
    EditPositions([](HWND dialog) {
        EXPECT_EQ(Text(dialog, 1802), "4464") << "cut to 16 bits";
        Type4(dialog, "1", "2", "3", "4");
        Click(dialog, IDCANCEL);
    });
    const std::vector<std::uint8_t>& items = page_->Items();
    EXPECT_EQ(Position(items, 16, 0), 4464);
    EXPECT_EQ(Position(items, 16, 1), 100);
    EXPECT_EQ(Position(items, 16, 2), 150);
    EXPECT_EQ(Position(items, 16, 3), 0);
    EXPECT_EQ(Position(items, 0, 0), 5) << "other channels untouched";
}

TEST_F(OsdPage, DefaultSwitchesTheShownChannelOnly) {
    Open(8);
    std::vector<std::uint8_t> block = Model().Block(kOsd);
    // Both checks start off, so a channel that Default reaches stands out; 33 marks a position
    // that must survive.
    for (int channel = 0; channel < 8; ++channel) {
        block[channel * kItem + 4] = 0;
        block[channel * kItem + 5] = 0;
        le::StoreU16(block.data() + channel * kItem + 8, 33);
    }
    Model().SetBlock(kOsd, block);
    ReloadSession();
    Show();
    Click(Page(), 1257);
    EXPECT_FALSE(Checked(1817));
    Click(Page(), 1188);
    EXPECT_TRUE(Checked(1817));
    EXPECT_TRUE(Checked(1816));
    Apply();
    const std::vector<std::uint8_t> stored = Stored(kOsd);
    EXPECT_EQ(stored[4 * kItem + 4], 1);
    EXPECT_EQ(stored[4 * kItem + 5], 1);
    EXPECT_EQ(Position(stored, 4, 0), 33) << "positions are not reset";
    EXPECT_EQ(stored[3 * kItem + 4], 0);
}

}  // namespace
}  // namespace pages_test
