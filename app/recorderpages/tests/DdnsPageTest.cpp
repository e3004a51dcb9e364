// The DDNS page against a simulated recorder through the frame: the recorder's provider list,
// the layouts of the two providers known by name, and the block it saves.

#include <gtest/gtest.h>

#include <cstring>

#include "PageFixture.h"
#include "byteorder/LittleEndian.h"
#include "corvane/DdnsProviders.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/DdnsConfig.h"

using namespace winui::test;

namespace pages_test {
namespace {

// These tests work the page's controls by id in the frame, then read single fields of the
// little-endian block that the simulated recorder holds. A test opens a session, shows the page
// with a command, edits controls and saves through Apply. When a test changes a block in the model
// instead, it reloads the session before showing the page, so that the page is filled from the new
// bytes.
constexpr std::uint32_t kDdns = corvane::DVR_CFG_DDNS;
constexpr std::uint32_t kProviders = corvane::DVR_CFG_DDNS_SERVERS;

class DdnsPage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<CDdnsConfig>(RecorderPageKind::Ddns);
    }
    void Show() { Command(1157); }
    // Null while the frame is not showing this page, so a null check on it is also a test of
    // visibility.
    HWND Page() { return Visible(RecorderPageKind::Ddns) ? page_->m_hWnd : nullptr; }
    CWnd* Item(int id) { return page_->GetDlgItem(id); }
    bool Shown(int id) { return Item(id)->IsWindowVisible() != FALSE; }
    bool Enabled(int id) { return Item(id)->IsWindowEnabled() != FALSE; }
    // Client coordinates make rectangles taken before and after a layout change comparable,
    // wherever the frame stands on the screen.
    CRect Place(int id) {
        CRect rect;
        Item(id)->GetWindowRect(&rect);
        page_->ScreenToClient(&rect);
        return rect;
    }
    // Rewrites two bytes of the stored block and leaves the rest as it was. The offset is not
    // checked against the block's size, and the caller has to reload the session afterwards.
    void SetField16(int offset, std::uint16_t value) {
        std::vector<std::uint8_t> block = Model().Block(kDdns);
        le::StoreU16(block.data() + offset, value);
        Model().SetBlock(kDdns, block);
    }
    // The box has to be announced before the click, because the save raises it while the click is
    // being handled. 548 is the box of a successful save.
    void Apply(int box = 548) {
        ExpectBox(box);
        Click(Page(), 1216);
        Settle();
    }

    CDdnsConfig* page_ = nullptr;
};

TEST_F(DdnsPage, ProvidersComeFromTheRecordersList) {
    OpenSession();
    Show();
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(page_->ProviderCount(), 4);
    EXPECT_EQ(Text(Page(), 1332), "dyn.ddns.example") << "type 3 of the stored block";
    EXPECT_EQ(Text(Page(), 1336), "devsim");
    EXPECT_FALSE(Shown(1600));
    EXPECT_TRUE(page_->IsPageUnchanged());

    // 150 bytes hold two items; the rest is not an item.
    std::vector<std::uint8_t> list = Model().Block(kProviders);
    list.resize(150);
    Model().SetBlock(kProviders, list);
    ReloadSession();
    Show();
    EXPECT_EQ(page_->ProviderCount(), 2);
    // The list has one entry more than the provider count, since None is always offered: 2 + 1 =
    // 3.
    EXPECT_EQ(static_cast<int>(::SendMessage(::GetDlgItem(Page(), 1332), CB_GETCOUNT, 0, 0)), 3);
    EXPECT_EQ(Text(Page(), 1332), "None") << "type 3 is gone, and so is the entry chosen before";
}

TEST_F(DdnsPage, TheMailAccountProviderTakesThePasswordRowsPlace) {
    OpenSession();
    Show();
    // The places are taken before a provider is chosen, because the choice moves these controls.
    const CRect passwordLabel = Place(1337);
    const CRect passwordEdit = Place(1338);
    const CRect domainEdit = Place(1473);
    ASSERT_TRUE(Choose(Page(), 1332, corvane::kDdnsMailAccountProvider));
    EXPECT_EQ(Text(Page(), 1335), "Email");
    EXPECT_FALSE(Shown(1337));
    EXPECT_FALSE(Shown(1338));
    EXPECT_EQ(Place(1339), passwordLabel);
    EXPECT_EQ(Place(1473), passwordEdit);
    // An ordinary provider must undo the special layout completely: label text, password row and
    // the domain field's old place.
    ASSERT_TRUE(Choose(Page(), 1332, corvane::kDdnsOtherProviders[1]));
    EXPECT_EQ(Text(Page(), 1335), "Ddns Username");
    EXPECT_TRUE(Shown(1338));
    EXPECT_EQ(Place(1473), domainEdit);
    Apply();
    // The number at offset 8 is the type of the chosen provider, not its index in the list.
    EXPECT_EQ(le::LoadU32(Stored(kDdns).data() + 8), 4u);
}

TEST_F(DdnsPage, DomainlessProviderAndNoneAndDdnsOff) {
    OpenSession();
    Show();
    ASSERT_TRUE(Choose(Page(), 1332, corvane::kDdnsNoDomainProvider));
    EXPECT_FALSE(Enabled(1473));
    EXPECT_TRUE(Enabled(1336));
    Apply();
    std::vector<std::uint8_t> stored = Stored(kDdns);
    // With the domain field disabled, the number at offset 12 is stored as 0.
    EXPECT_EQ(le::LoadU32(stored.data() + 12), 0u);
    EXPECT_EQ(le::LoadU32(stored.data() + 8), 2u);

    ASSERT_TRUE(Choose(Page(), 1332, "None"));
    EXPECT_TRUE(Enabled(1473));
    Apply();
    EXPECT_EQ(le::LoadU32(Stored(kDdns).data() + 8), 0u) << "None has type 0";

    ASSERT_TRUE(SetChecked(Page(), 1328, false));
    for (int id : {1330, 1332, 1336, 1338, 1473}) {
        EXPECT_FALSE(Enabled(id)) << id;
    }
    EXPECT_TRUE(Enabled(1328));
    Apply();
    EXPECT_EQ(le::LoadU16(Stored(kDdns).data() + 4), 0);
    EXPECT_EQ(LogRows().back(), "Remote Config[DDNS]: Save Successfully!");
}

TEST_F(DdnsPage, PeriodsMapByWholeHours) {
    struct Case {
        std::uint16_t stored;
        const char* shown;
        std::uint16_t saved;
    };
    // The period at offset 6 is cut to whole hours: 90 / 60 gives 1, shown as "60" and saved as
    // 60, so the odd 30 minutes are lost. 180 gives 3 and survives unchanged.
    for (Case c : {Case{180, "3 x 60", 180}, Case{90, "60", 60}, Case{1440, "24 x 60", 1440}}) {
        SCOPED_TRACE(c.stored);
        OpenSession();
        SetField16(6, c.stored);
        ReloadSession();
        Show();
        EXPECT_EQ(Text(Page(), 1330), c.shown);
        // For 180 and 1440 the period goes back as it came, so another field is edited to give the
        // page something to save.
        ASSERT_TRUE(SetText(Page(), 1336, "other"));
        Apply();
        EXPECT_EQ(le::LoadU16(Stored(kDdns).data() + 6), c.saved);
        HidePage();
        Settle();
    }
}

TEST_F(DdnsPage, GuardsAndDefault) {
    OpenSession();
    Show();
    // The non-ASCII letter in the password raises box 980, and the typed text does not stay in the
    // field.
    ExpectBox(980);
    ASSERT_TRUE(SetText(Page(), 1338, "p\xC3\xA4ss"));
    Settle();
    EXPECT_NE(Text(Page(), 1338), "p\xC3\xA4ss");
    ASSERT_TRUE(SetText(Page(), 1336, "someone"));
    Click(Page(), 1188);
    EXPECT_EQ(Text(Page(), 1336), "devsim");
    EXPECT_TRUE(page_->IsPageUnchanged());
}

}  // namespace
}  // namespace pages_test
