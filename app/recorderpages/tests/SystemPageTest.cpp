// The system page against a simulated recorder through the frame.

#include <gtest/gtest.h>

#include "PageFixture.h"
#include "byteorder/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "recorderpages/SystemConfigDlg.h"

using namespace winui::test;

namespace pages_test {
namespace {

// Edits the system page's controls, clicks 1189 to save, and compares what the recorder was sent,
// what it stored and what the cache holds. Expected boxes are queued before the click that raises
// them, and Settle follows before the results are checked. The settings live in two blocks, device
// and system. In the system block a changed output, screen saver or password check goes out as its
// value plus 10000 and is stored as the plain value.
constexpr std::uint32_t kDevice = corvane::DVR_CFG_DEVICE;
constexpr std::uint32_t kSystem = corvane::DVR_CFG_SYSTEM;

std::uint32_t U32(const std::vector<std::uint8_t>& block, std::size_t offset) {
    return le::LoadU32(block.data() + offset);
}

class SystemPage : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        page_ = &PageOf<CSystemConfigDlg>(RecorderPageKind::System);
    }
    void ShowSystem() { ShowPage(*page_); }
    // Patches one little-endian field and puts the whole block back into the recorder's model. The
    // tests call ReloadSession afterwards, so that the page is filled from the new values.
    void SetSystemField(std::size_t offset, std::uint32_t value) {
        std::vector<std::uint8_t> block = Model().Block(kSystem);
        le::StoreU32(block.data() + offset, value);
        Model().SetBlock(kSystem, block);
    }
    // Filtering by id lets a test count the writes of one block without regard to writes of the
    // other.
    std::vector<devsim::ConfigWrite> WritesOf(std::uint32_t id) {
        std::vector<devsim::ConfigWrite> found;
        for (const auto& write : Writes()) {
            if (write.id == id) {
                found.push_back(write);
            }
        }
        return found;
    }

    CSystemConfigDlg* page_ = nullptr;
};

TEST_F(SystemPage, ANewNameGoesOutAloneWithoutQuestionOrMarks) {
    OpenSession();
    ShowSystem();
    EXPECT_EQ(Text(Page(), 1142), "devsim recorder");
    ASSERT_TRUE(SetText(Page(), 1142, "Gate 2"));
    ExpectBox(548);
    Click(Page(), 1189);
    Settle();

    std::vector<devsim::ConfigWrite> writes = Writes();
    ASSERT_EQ(writes.size(), 1u) << "the unchanged system block is not sent";
    EXPECT_EQ(writes[0].id, kDevice);
    ASSERT_EQ(writes[0].data.size(), 468u);
    // The name starts at byte 72 of the 468-byte device block and ends at its zero byte.
    EXPECT_STREQ(reinterpret_cast<const char*>(Stored(kDevice).data() + 72), "Gate 2");
    EXPECT_EQ(Stored(kDevice), Cached(kDevice));
    EXPECT_EQ(LogRows(), std::vector<std::string>{"Remote Config[System]: Save Successfully!"});
}

TEST_F(SystemPage, ANewOutputAsksBeforeTheRecorderRestarts) {
    struct Case {
        int answer;
        bool sent;
    };
    // Cancel goes first; its pass must leave no write, no log row and the old choice, before the
    // OK pass makes the same choice again.
    for (Case c : {Case{IDCANCEL, false}, Case{IDOK, true}}) {
        SCOPED_TRACE(c.answer);
        OpenSession();
        ShowSystem();
        // Outputs 89 = CVBS, VGA 720 X 576, VGA 800 X 600, VGA 1280 X 960; CVBS is chosen.
        EXPECT_EQ(Text(Page(), 1183), "CVBS");
        ASSERT_TRUE(Choose(Page(), 1183, "VGA 800 X 600"));
        ExpectBox(737, c.answer);
        // The success box follows only when the question is answered with OK.
        if (c.sent) {
            ExpectBox(548);
        }
        Click(Page(), 1189);
        Settle();
        if (!c.sent) {
            EXPECT_TRUE(Writes().empty());
            EXPECT_TRUE(LogRows().empty());
            EXPECT_EQ(Text(Page(), 1183), "CVBS") << "the held values are shown again";
            continue;
        }
        std::vector<devsim::ConfigWrite> writes = WritesOf(kSystem);
        ASSERT_EQ(writes.size(), 1u);
        // 800 X 600 has the value 8, so it is sent as 10008, while the recorder and the cache hold
        // 8.
        EXPECT_EQ(U32(writes[0].data, 12), 10000u + 8u);
        EXPECT_EQ(U32(writes[0].data, 4), 1u) << "the standard did not change: no mark";
        EXPECT_EQ(U32(Stored(kSystem), 12), 8u);
        EXPECT_EQ(U32(Cached(kSystem), 12), 8u);
        // The page now equals the cache: leaving it asks nothing.
        HidePage();
        Settle();
    }
}

TEST_F(SystemPage, ScreenSaverAndPasswordCheckAreMarkedWithoutQuestion) {
    OpenSession();
    ShowSystem();
    EXPECT_EQ(Text(Page(), 1187), "Never");
    ASSERT_TRUE(Choose(Page(), 1187, 0));
    ASSERT_TRUE(SetChecked(Page(), 1177, true));
    ExpectBox(548);
    Click(Page(), 1189);
    Settle();
    std::vector<devsim::ConfigWrite> writes = WritesOf(kSystem);
    ASSERT_EQ(writes.size(), 1u);
    // Entry 0 of the list stands for 30, sent as 10030; the ticked box goes out as 10001.
    EXPECT_EQ(U32(writes[0].data, 20), 10030u);
    EXPECT_EQ(U32(writes[0].data, 28), 10001u);
    EXPECT_EQ(U32(writes[0].data, 24), 1u) << "the language stays English";
    EXPECT_EQ(U32(Stored(kSystem), 20), 30u);
}

TEST_F(SystemPage, ListsFollowWhatTheRecorderSupportsAndStores) {
    OpenSession();
    SetSystemField(36, 2);  // PAL only, the first entry
    SetSystemField(4, 0);
    SetSystemField(20, 60);
    ReloadSession();
    ShowSystem();
    CComboBox* standards = static_cast<CComboBox*>(page_->GetDlgItem(1175));
    EXPECT_EQ(standards->GetCount(), 1);
    EXPECT_EQ(Text(Page(), 1175), "PAL");
    EXPECT_EQ(Text(Page(), 1187), "60");

    // A stored 120 s has no entry: the list keeps its choice, and saving writes it.
    SetSystemField(20, 120);
    ReloadSession();
    ShowSystem();
    EXPECT_EQ(Text(Page(), 1187), "60");
    ExpectBox(548);
    Click(Page(), 1189);
    Settle();
    ASSERT_EQ(WritesOf(kSystem).size(), 1u);
    // Nobody edited the list, yet the shown 60 differs from the stored 120, so it counts as a
    // change and goes out as 10000 + 60.
    EXPECT_EQ(U32(WritesOf(kSystem)[0].data, 20), 10060u);
}

TEST_F(SystemPage, ANumberAbove65535IsRefusedWithTheRangeBox) {
    OpenSession();
    ShowSystem();
    // One above the largest 16-bit value; the save stops before a block is sent or a row is
    // logged.
    ASSERT_TRUE(SetText(Page(), 1173, "65536"));
    controls::test::AnswerWarning(modal, IDOK, "Please input a integer between 0 and 65535.");
    Click(Page(), 1189);
    Settle();
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(LogRows().empty());
}

TEST_F(SystemPage, TheNameGuardTakesPrintableAsciiUpToThirtyTwo) {
    OpenSession();
    ShowSystem();
    ASSERT_TRUE(Type(Page(), 1142, "X"));
    const std::string accepted = Text(Page(), 1142);
    EXPECT_EQ(accepted, "devsim recorderX");
    // A byte above 0x7E, typed or pasted, brings the last accepted name back.
    ExpectBox(979);
    ASSERT_TRUE(SetText(Page(), 1142, "caf\xC3\xA9"));
    Settle();
    EXPECT_EQ(Text(Page(), 1142), accepted);
    // Past the limit the text is cut back, the caret at its end.
    ASSERT_TRUE(SetText(Page(), 1142, std::string(40, 'a')));
    Settle();
    EXPECT_EQ(Text(Page(), 1142), std::string(32, 'a'));
    DWORD selection = static_cast<CEdit*>(page_->GetDlgItem(1142))->GetSel();
    // GetSel packs the start in the low word and the end in the high word; both at 32 mean an
    // empty selection after the last character.
    EXPECT_EQ(LOWORD(selection), 32);
    EXPECT_EQ(HIWORD(selection), 32);
}

}  // namespace
}  // namespace pages_test
