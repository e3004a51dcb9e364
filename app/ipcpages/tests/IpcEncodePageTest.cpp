// The encode page: its label and code tables, and tab 0 of the camera panel against a
// simulated camera, filled at session entry.

#include <gtest/gtest.h>

#include "byteorder/LittleEndian.h"
#include "ipcpages/EncodePage.h"
#include "ipcpages/testing/IpcPageFixture.h"
#include "winui/ComboBox.h"

using ipcpages_test::IpcPageFixture;
using namespace ipcpages;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Control ids of the page. The tests reach its fields through them, the way the dialog itself
// does.
constexpr int kStreamList = 1250;
constexpr int kResolutionList = 1253;
constexpr int kBitRateTypeList = 1254;
constexpr int kEncodeTypeList = 1256;
constexpr int kBitRateEdit = 1757;
constexpr int kBitRateHint = 1785;
constexpr int kFrameRateEdit = 2212;
constexpr int kFrameIntervalEdit = 1768;
constexpr int kSaveButton = 1685;

// Offset of a stream's record in the encode block: 40 bytes come first, then 56 for each stream.
// The three streams start at 40, 96 and 152 and end at 208.
std::size_t StreamAt(int stream) {
    return 40 + 56 * static_cast<std::size_t>(stream);
}

// Builds a block that is zero but for one stream's sizes. Each stream has 80 bytes behind the
// first 80, which is room for ten pairs of 8 bytes, so more than ten would run into the next
// stream. For stream 2 the pairs start at 240, and its third pair is at 256.
Bytes CapsWith(int stream, std::initializer_list<SizePair> pairs) {
    Bytes caps(kEncodeCapsBytes, 0);
    std::size_t at = 80 + 80 * static_cast<std::size_t>(stream);
    for (const SizePair& pair : pairs) {
        le::StoreU32(caps.data() + at, static_cast<std::uint32_t>(pair.width));
        le::StoreU32(caps.data() + at + 4, static_cast<std::uint32_t>(pair.height));
        at += 8;
    }
    return caps;
}

}  // namespace

TEST(EncodeTables, EveryLabelAndCodeRowFirstMatchWins) {
    struct Row {
        std::int32_t width, height;
        const char* label;
        std::int32_t code;
    };
    // Label and code are looked up separately, so a size may have one without the other: 960x576
    // has code 16 but reads Unknown. Codes are not unique either, as 704x576 and 704x480 both give
    // 1. Code 0 belongs to 352x240 but is also the answer for a size that is not in the table, and
    // a zero width or height gives an empty label.
    const Row rows[] = {
        {1280, 720, "(1280*720)720P", 6},
        {800, 600, "(800*600)SVGA", 11},
        {640, 480, "(640*480)VGA", 4},
        {704, 576, "(704*576)D1", 1},
        {320, 240, "(320*240)QVGA", 5},
        {352, 240, "(352*240)CIF", 0},
        {176, 120, "(176*120)QCIF", 3},
        {1600, 1200, "(1600*1200)UVGA", 10},
        {1920, 1080, "(1920*1080)1080P", 12},
        {704, 240, "(704*240)Half_D1", 2},
        {1280, 1024, "(1280*1024)130H", 7},
        {2048, 1536, "(2048*1536)300H", 8},
        {1280, 960, "(1280*960)960P", 14},
        {160, 112, "(160*112)QQVGA", 9},
        {640, 360, "(640*360)", 15},
        {960, 576, "Unknown", 16},
        {1024, 768, "Unknown", 13},
        {704, 480, "Unknown", 1},
        {1000, 500, "Unknown", 0},
        {0, 480, "", 0},
        {640, 0, "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height);
        EXPECT_EQ(CIPCEncodeCfgDlg::ResolutionLabel(row.width, row.height), row.label);
        EXPECT_EQ(CIPCEncodeCfgDlg::ResolutionCode(row.width, row.height), row.code);
    }
}

TEST(EncodeTables, ResolutionListAndStoredSizeChoice) {
    const Bytes empty(kEncodeCapsBytes, 0);
    const auto none = CIPCEncodeCfgDlg::BuildResolutionList(empty.data(), 1);
    for (const std::string& label : none) {
        EXPECT_TRUE(label.empty());
    }
    // With no sizes offered there is nothing to select, and -1 is also what a combo box takes for
    // no selection.
    EXPECT_EQ(CIPCEncodeCfgDlg::ResolutionChoice(none, 352, 240), -1);

    // A zero pair leaves its slot empty; list entries follow the named slots.
    const Bytes caps = CapsWith(2, {{704, 576}, {0, 0}, {352, 240}, {1000, 500}});
    const auto labels = CIPCEncodeCfgDlg::BuildResolutionList(caps.data(), 2);
    EXPECT_EQ(labels[0], "(704*576)D1");
    EXPECT_EQ(labels[1], "");
    EXPECT_EQ(labels[2], "(352*240)CIF");
    EXPECT_EQ(labels[3], "Unknown");
    // The choice counts named slots, not slot numbers: 352x240 sits in slot 2, but the empty slot
    // 1 gets no list entry, so its index is 1.
    EXPECT_EQ(CIPCEncodeCfgDlg::ResolutionChoice(labels, 352, 240), 1);
    // The choice is found through the label text. Unknown carries no numbers, so a stored size of
    // 1000x500 is not found even though the list offers it.
    EXPECT_EQ(CIPCEncodeCfgDlg::ResolutionChoice(labels, 1000, 500), -1) << "no label holds it";
    EXPECT_EQ(CIPCEncodeCfgDlg::ResolutionChoice(labels, 1280, 720), -1);
    // Another stream's slots are not this one's.
    EXPECT_TRUE(CIPCEncodeCfgDlg::BuildResolutionList(caps.data(), 0)[0].empty());
}

TEST(EncodeTables, ProposedBitRateByModel) {
    for (std::int32_t code : {0xE10, 0xE20, 0xE30, 0xE40, 0xE41, 0xF12, 0xF22}) {
        EXPECT_EQ(CIPCEncodeCfgDlg::ProposedBitRate(code), 6000) << std::hex << code;
    }
    // 0xE11 and 0xF21 lie right beside listed codes and still give 4000, so the models are matched
    // one by one and not as a range.
    for (std::int32_t code : {0, 0x0A01, 0xE11, 0xF21, -1}) {
        EXPECT_EQ(CIPCEncodeCfgDlg::ProposedBitRate(code), 4000) << std::hex << code;
    }
}

namespace {

// Enter prepares a camera and opens a session on it, after which a test changes fields and calls
// Save to get the block the camera received. Streams are compared by decoding that block.
class IpcEncodePage : public IpcPageFixture {
protected:
    // A camera entered as the operator enters it, its blocks set first.
    CIPCEncodeCfgDlg& Enter(devsim::CameraOptions options = {}, const Bytes& encode = {},
                            const Bytes& caps = {}) {
        // The counter goes up inside the call, so the new camera is number cameras_ - 1 from here
        // on. An empty encode or caps argument leaves the simulator's own block in place. Blocks
        // must be set before EnterCamera, because the page is filled when the session starts.
        const std::int32_t id = AddCamera("ipc" + std::to_string(++cameras_), options);
        if (!encode.empty()) {
            Camera(cameras_ - 1).SetConfigBlock(corvane::IPC_CFG_GET_ENCODE, encode);
        }
        if (!caps.empty()) {
            Camera(cameras_ - 1).SetConfigBlock(corvane::IPC_CFG_GET_ENCODE_CAPS, caps);
        }
        EnterCamera(id);
        index_ = static_cast<std::size_t>(cameras_ - 1);
        auto& page = PanelPage<CIPCEncodeCfgDlg>(IpcPageKind::Encode);
        EXPECT_TRUE(Shown(page));
        // Writes made up to this point are dropped, so that Save can insist on exactly one.
        ClearWrites(index_);
        return page;
    }
    // Number of cameras added so far, which also makes their names unique within a test.
    int cameras_ = 0;
    // The camera entered last. Save reads and clears the writes of this one.
    std::size_t index_ = 0;
    static int Count(CWnd& page, int id) {
        return static_cast<CComboBox*>(page.GetDlgItem(id))->GetCount();
    }
    // Expects the success box and one single write, and returns that write whole. The record is
    // cleared afterwards, so a test can save several times and each save is counted afresh.
    Bytes Save(CWnd& page) {
        ExpectBox(548);
        Press(page, kSaveButton);
        const auto writes = WritesOf(corvane::IPC_CFG_SET_ENCODE, index_);
        EXPECT_EQ(writes.size(), 1u);
        ClearWrites(index_);
        return writes.empty() ? Bytes{} : writes.back();
    }
    static IpcEncodeStream StreamOf(const Bytes& block, int stream) {
        return IpcEncodeStream::Load(block.data(), stream);
    }
};

}  // namespace

TEST_F(IpcEncodePage, EntryShowsTheMainStream) {
    CIPCEncodeCfgDlg& page = Enter();
    EXPECT_EQ(Selection(page, kStreamList), 0);
    // The field shows whole kbit/s, so the last 500 bit/s of the stored rate are not visible.
    EXPECT_EQ(TextOf(page, kBitRateEdit), "4000") << "4 000 500 bit/s";
    EXPECT_EQ(Selection(page, kBitRateTypeList), 1);
    EXPECT_EQ(Selection(page, kEncodeTypeList), 0);
    EXPECT_EQ(TextOf(page, kFrameRateEdit), "25");
    EXPECT_EQ(TextOf(page, kFrameIntervalEdit), "50");
    ASSERT_EQ(Count(page, kResolutionList), 4) << "1080P, 720P, D1 and the unnamed size";
    EXPECT_EQ(Selection(page, kResolutionList), 0);
    EXPECT_FALSE(IsEnabled(page, 2210));
    EXPECT_FALSE(IsEnabled(page, 2211));
    EXPECT_FALSE(Shown(*page.GetDlgItem(1684)));
    // The audio rows are labelled from the table too, so they follow the language.
    EXPECT_EQ(TextOf(page, 2221), Lang(317));
    EXPECT_EQ(TextOf(page, 2222), Lang(92));
}

TEST_F(IpcEncodePage, ASaveWritesTheFieldsAndKeepsEveryOtherByte) {
    // Starting from the simulator's own block, with one value changed, gives a known content for
    // each byte, including those the page has no field for.
    Bytes encode = devsim::CameraServer().ConfigBlock(corvane::IPC_CFG_GET_ENCODE);
    // The encode type is the first value of a stream's record, so the record's own offset is
    // enough.
    le::StoreU32(encode.data() + StreamAt(0), 1003);  // a type the list does not name
    CIPCEncodeCfgDlg& page = Enter({}, encode);
    EXPECT_EQ(Selection(page, kEncodeTypeList), 0) << "shown as H264";

    // Typing the rate that is already shown still changes the block: 4000 is saved as 4000000, and
    // the 500 bit/s the field could not show are lost.
    Type(page, kBitRateEdit, "4000");
    Type(page, kFrameRateEdit, "20");
    // Text that is not a number is saved as 0, which the expected frame interval below relies on.
    Type(page, kFrameIntervalEdit, "x");
    Select(page, kBitRateTypeList, 0);
    const Bytes written = Save(page);
    ASSERT_EQ(written.size(), kEncodeBytes);

    Bytes expected = encode;
    // The expected block is the original with five fields replaced through the same record type.
    // Type 1003 turns into 96, because the list fell back to its first entry and the save writes
    // what the list shows.
    IpcEncodeStream main = StreamOf(encode, 0);
    main.bitRate = 4000000;
    main.frameRate = 20;
    main.frameInterval = 0;
    main.bitRateType = 0;
    main.encodeType = 96;
    main.Store(expected.data(), 0);
    EXPECT_EQ(written, expected) << "bytes 4-7, the name, the other streams and 208-263 as read";
    EXPECT_EQ(Camera().ConfigBlock(corvane::IPC_CFG_GET_ENCODE), expected);
}

TEST_F(IpcEncodePage, ChoosingAResolutionProposesTheModelsRate) {
    struct Case {
        std::uint32_t model;
        const char* proposed;
    };
    for (const Case& c : {Case{0x0A01, "4000"}, Case{0xE41, "6000"}}) {
        SCOPED_TRACE(c.model);
        devsim::CameraOptions options;
        options.modelCode = c.model;
        // The model code belongs to the camera's options, so each case needs a camera and a
        // session of its own.
        CIPCEncodeCfgDlg& page = Enter(options);
        // A rate neither model proposes, so the check below cannot pass on a value that was
        // already there.
        Type(page, kBitRateEdit, "123");
        // Entry 2 is D1, so the save has to carry 704x576 with code 1. The proposed rate is in
        // kbit/s and is stored times 1000, for example 6000 as 6000000.
        Select(page, kResolutionList, 2);
        EXPECT_EQ(TextOf(page, kBitRateHint), "(1000~6000kbps)");
        EXPECT_EQ(TextOf(page, kBitRateEdit), c.proposed);
        const IpcEncodeStream main = StreamOf(Save(page), 0);
        EXPECT_EQ(main.width, 704);
        EXPECT_EQ(main.height, 576);
        EXPECT_EQ(main.resolutionCode, 1);
        EXPECT_EQ(main.bitRate, std::stoul(c.proposed) * 1000);
    }
}

TEST_F(IpcEncodePage, ResolutionSavesTakeTheSlotsSize) {
    CIPCEncodeCfgDlg& page = Enter();
    // The unnamed size of slot 3 carries its own width and height.
    Select(page, kResolutionList, 3);
    // Although its label reads Unknown, the entry still leads back to its slot, so the save takes
    // 1000x500 from there. The code is 0 because the code table has no such size.
    IpcEncodeStream main = StreamOf(Save(page), 0);
    EXPECT_EQ(main.width, 1000);
    EXPECT_EQ(main.height, 500);
    EXPECT_EQ(main.resolutionCode, 0);

    // Changing the stream also changes the list: entry 1 was 720P for the main stream and is
    // 704x240 here.
    Select(page, kStreamList, 1);
    Select(page, kResolutionList, 1);
    const IpcEncodeStream sub = StreamOf(Save(page), 1);
    EXPECT_EQ(sub.width, 704);
    EXPECT_EQ(sub.height, 240);
    EXPECT_EQ(sub.resolutionCode, 2) << "Half D1";
}

TEST_F(IpcEncodePage, AStreamWithoutSizesKeepsItsStoredSize) {
    Bytes caps = devsim::CameraServer().ConfigBlock(corvane::IPC_CFG_GET_ENCODE_CAPS);
    // The range 240 to 319 is the whole size area of stream 2. The other streams keep their sizes,
    // so only this list comes up empty.
    std::fill(caps.begin() + 80 + 160, caps.begin() + 80 + 240, 0);  // mobile stream
    CIPCEncodeCfgDlg& page = Enter({}, {}, caps);
    const IpcEncodeStream stored = StreamOf(Camera().ConfigBlock(corvane::IPC_CFG_GET_ENCODE), 2);
    Select(page, kStreamList, 2);
    EXPECT_EQ(Count(page, kResolutionList), 0);
    EXPECT_EQ(Selection(page, kResolutionList), -1);
    const IpcEncodeStream mobile = StreamOf(Save(page), 2);
    // With nothing selected there is no slot to take a size from, so width, height and code must
    // come from the stored record and not turn into zeros.
    EXPECT_EQ(mobile.width, stored.width);
    EXPECT_EQ(mobile.height, stored.height);
    EXPECT_EQ(mobile.resolutionCode, stored.resolutionCode);
    EXPECT_EQ(mobile.encodeType, 1002);
}

TEST_F(IpcEncodePage, ASecondStreamsSaveCarriesTheFirst) {
    CIPCEncodeCfgDlg& page = Enter();
    Type(page, kBitRateEdit, "3000");
    Save(page);
    Select(page, kStreamList, 1);
    EXPECT_EQ(TextOf(page, kBitRateEdit), "1024");
    Type(page, kBitRateEdit, "2000");
    // A save writes the block with all streams in it. The page therefore has to carry the first
    // save forward, or this one would put stream 0 back to its old rate.
    const Bytes second = Save(page);
    EXPECT_EQ(StreamOf(second, 0).bitRate, 3000000u);
    EXPECT_EQ(StreamOf(second, 1).bitRate, 2000000u);
    Select(page, kStreamList, 0);
    EXPECT_EQ(TextOf(page, kBitRateEdit), "3000");
    EXPECT_EQ(Camera().ConfigBlock(corvane::IPC_CFG_GET_ENCODE), second);
}

TEST_F(IpcEncodePage, ShowingAgainReturnsToTheMainStream) {
    CIPCEncodeCfgDlg& page = Enter();
    Select(page, kStreamList, 1);
    // Makes sure the page really left the main stream, since otherwise the checks after showing it
    // again would prove nothing.
    ASSERT_EQ(page.CurrentStream(), 1);
    page.ShowWindow(SW_HIDE);
    page.ShowWindow(SW_SHOW);
    winui::test::Pump();
    EXPECT_EQ(Selection(page, kStreamList), 0);
    EXPECT_EQ(TextOf(page, kBitRateEdit), "4000");
    Type(page, kBitRateEdit, "5000");
    const Bytes written = Save(page);
    // The rate must land in the stream now shown. If the page still remembered stream 1, the
    // 5000000 would go there and replace its 1024000.
    EXPECT_EQ(StreamOf(written, 0).bitRate, 5000000u);
    EXPECT_EQ(StreamOf(written, 1).bitRate, 1024000u);
}

TEST_F(IpcEncodePage, ARefusedSaveShowsTheFramesBox) {
    CIPCEncodeCfgDlg& page = Enter();
    Camera().RefuseNext(corvane::IPC_CFG_SET_ENCODE);
    ExpectBox(183);
    Press(page, kSaveButton);
    // No announced box is left over, so the refusal really was shown.
    EXPECT_EQ(modal.Pending(), 0u);
    EXPECT_TRUE(IsEnabled(page, kSaveButton));
}
