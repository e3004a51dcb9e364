/*
 * Edits the video encoding of one camera stream at a time, working on kept copies of the encode
 * and capability blocks. SetParamBlock replaces those copies, FillStream shows one stream from
 * them, and a save patches that stream into a copy of the encode block and sends the whole block.
 * The resolution list comes from the capability block, where unused slots are left out, so a
 * separate table leads from a list entry back to its slot. The current stream number links showing
 * and saving, and the entry table must be rebuilt whenever it changes.
 */
#include "ipcpages/EncodePage.h"

#include <algorithm>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/IpcRecords.h"
#include "winui/ComboBox.h"

using namespace ipcpages;

namespace {

constexpr int kStreamList = 1250;
constexpr int kResolutionList = 1253;
constexpr int kBitRateTypeList = 1254;
constexpr int kEncodeTypeList = 1256;
constexpr int kBitRateEdit = 1757;
constexpr int kBitRateHint = 1785;
constexpr int kFrameIntervalEdit = 1768;
constexpr int kSampleRateList = 2210;
constexpr int kAudioFormatList = 2211;
constexpr int kFrameRateEdit = 2212;
constexpr int kQueryButton = 1684;
constexpr int kSaveButton = 1685;

constexpr std::size_t kStreamOffset = 40;
// Each stream has 80 bytes of capability pairs, 8 bytes a pair with the width first. Stream 1,
// slot 2 is at 80 + 80 + 16 = 176, with its height at 180.
constexpr std::size_t kCapsPairsOffset = 80;
constexpr std::size_t kCapsStreamBytes = 80;

struct LabelRow {
    std::int32_t width;
    std::int32_t height;
    const char* label;
};
// First match wins.
constexpr LabelRow kLabels[] = {
    {1280, 720, "(1280*720)720P"},    {800, 600, "(800*600)SVGA"},
    {640, 480, "(640*480)VGA"},       {704, 576, "(704*576)D1"},
    {320, 240, "(320*240)QVGA"},      {352, 240, "(352*240)CIF"},
    {176, 120, "(176*120)QCIF"},      {1600, 1200, "(1600*1200)UVGA"},
    {1920, 1080, "(1920*1080)1080P"}, {704, 240, "(704*240)Half_D1"},
    {1280, 1024, "(1280*1024)130H"},  {2048, 1536, "(2048*1536)300H"},
    {1280, 960, "(1280*960)960P"},    {160, 112, "(160*112)QQVGA"},
    {640, 360, "(640*360)"},
};

constexpr std::int32_t kAnyHeight = -1;
struct CodeRow {
    std::int32_t width;
    std::int32_t height;  // kAnyHeight: any height
    std::int32_t code;
};
// Tested in this order; 704 × 240 comes before the other 704 widths.
constexpr CodeRow kCodes[] = {
    {352, 240, 0},   {704, 240, 2},    {704, kAnyHeight, 1}, {176, 120, 3},   {640, 480, 4},
    {800, 600, 11},  {320, 240, 5},    {1600, 1200, 10},     {1280, 1024, 7}, {1280, 720, 6},
    {2048, 1536, 8}, {1920, 1080, 12}, {1280, 960, 14},      {640, 360, 15},  {960, 576, 16},
    {160, 112, 9},   {1024, 768, 13},
};

// Entry index ↔ stored encode type.
constexpr std::int32_t kEncodeTypes[] = {96, 1002, 1005};

constexpr std::int32_t kHighBitRateModels[] = {0xE10, 0xE20, 0xE30, 0xE40, 0xE41, 0xF12, 0xF22};

std::uint8_t* StreamAt(std::uint8_t* block, int stream) {
    return block + kStreamOffset + IpcEncodeStream::kBytes * static_cast<std::size_t>(stream);
}

}  // namespace

namespace ipcpages {

// Height comes before width here, the reverse of the capability pairs. Bytes 24 to 27 are not
// read. The stream number is not checked, so callers must pass a valid one.
IpcEncodeStream IpcEncodeStream::Load(const std::uint8_t* encodeBlock, int stream) {
    const std::uint8_t* at =
        encodeBlock + kStreamOffset + IpcEncodeStream::kBytes * static_cast<std::size_t>(stream);
    IpcEncodeStream s;
    s.encodeType = LoadI32(at);
    s.frameRate = LoadI32(at + 4);
    s.resolutionCode = LoadI32(at + 8);
    s.height = le::LoadU16(at + 12);
    s.width = le::LoadU16(at + 14);
    s.bitRateType = LoadI32(at + 16);
    s.bitRate = le::LoadU32(at + 20);
    s.frameInterval = LoadI32(at + 28);
    return s;
}

// Writes only the fields that Load reads. Bytes 24 to 27 keep what the target block already held,
// which is why a save starts from a copy of the stored block.
void IpcEncodeStream::Store(std::uint8_t* encodeBlock, int stream) const {
    std::uint8_t* at = StreamAt(encodeBlock, stream);
    StoreI32(at, encodeType);
    StoreI32(at + 4, frameRate);
    StoreI32(at + 8, resolutionCode);
    le::StoreU16(at + 12, height);
    le::StoreU16(at + 14, width);
    StoreI32(at + 16, bitRateType);
    le::StoreU32(at + 20, bitRate);
    StoreI32(at + 28, frameInterval);
}

}  // namespace ipcpages

BEGIN_MESSAGE_MAP(CIPCEncodeCfgDlg, CIpcPage)
ON_CBN_SELCHANGE(kStreamList, &CIPCEncodeCfgDlg::OnStreamChanged)
ON_CBN_SELCHANGE(kResolutionList, &CIPCEncodeCfgDlg::OnResolutionChanged)
ON_BN_CLICKED(kSaveButton, &CIPCEncodeCfgDlg::OnBtnSave)
ON_BN_CLICKED(kQueryButton, &CIPCEncodeCfgDlg::OnBtnQuery)
END_MESSAGE_MAP()

CIPCEncodeCfgDlg::CIPCEncodeCfgDlg() : CIpcPage(IDD, IpcLook::Dark) {}

// An empty text marks an unused slot and keeps it out of the list. A size without a row, such as
// 1024 by 768, still gets an entry, "Unknown", and can be chosen.
std::string CIPCEncodeCfgDlg::ResolutionLabel(std::int32_t width, std::int32_t height) {
    if (width == 0 || height == 0) {
        return {};
    }
    for (const LabelRow& row : kLabels) {
        if (row.width == width && row.height == height) {
            return row.label;
        }
    }
    return "Unknown";
}

// 704 by 576 gives 1 through the any-height row, and 704 by 240 gives 2 because its row is tested
// earlier. A size without a row gives 0, the same code as 352 by 240.
std::int32_t CIPCEncodeCfgDlg::ResolutionCode(std::int32_t width, std::int32_t height) {
    for (const CodeRow& row : kCodes) {
        if (row.width == width && (row.height == kAnyHeight || row.height == height)) {
            return row.code;
        }
    }
    return 0;
}

SizePair CIPCEncodeCfgDlg::CapsPair(const std::uint8_t* capsBlock, int stream, int slot) {
    const std::uint8_t* at = capsBlock + kCapsPairsOffset +
                             kCapsStreamBytes * static_cast<std::size_t>(stream) +
                             8 * static_cast<std::size_t>(slot);
    return {LoadI32(at), LoadI32(at + 4)};
}

// The result is indexed by slot, with empty texts left in place; leaving them out is up to the
// callers.
std::array<std::string, kResolutionSlots> CIPCEncodeCfgDlg::BuildResolutionList(
    const std::uint8_t* capsBlock, int stream) {
    std::array<std::string, kResolutionSlots> labels;
    for (int slot = 0; slot < kResolutionSlots; ++slot) {
        const SizePair pair = CapsPair(capsBlock, stream, slot);
        labels[slot] = ResolutionLabel(pair.width, pair.height);
    }
    return labels;
}

// Counts only the non-empty labels, as the list box does. If slots 0 and 2 hold 1280*720 and
// 640*480 and slot 1 is empty, 640 by 480 gives entry 1. An "Unknown" label holds no size, so it
// cannot match, and the result is then -1.
int CIPCEncodeCfgDlg::ResolutionChoice(const std::array<std::string, kResolutionSlots>& labels,
                                       std::int32_t width, std::int32_t height) {
    const std::string size = std::to_string(width) + "*" + std::to_string(height);
    int entry = 0;
    for (const std::string& label : labels) {
        if (label.empty()) {
            continue;
        }
        if (label.find(size) != std::string::npos) {
            return entry;
        }
        ++entry;
    }
    return -1;
}

// In the unit of the edit field, which OnBtnSave multiplies by 1000.
int CIPCEncodeCfgDlg::ProposedBitRate(std::int32_t modelCode) {
    const bool high = std::find(std::begin(kHighBitRateModels), std::end(kHighBitRateModels),
                                modelCode) != std::end(kHighBitRateModels);
    return high ? 6000 : 4000;
}

BOOL CIPCEncodeCfgDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(queryButton_, kQueryButton, 274);
    SetUpButton(saveButton_, kSaveButton, 297);
    queryButton_.ShowWindow(SW_HIDE);
    FillCombo(kStreamList, {Lang(299), Lang(300), Lang(1023)});
    SetComboSelection(kStreamList, 0);
    FillCombo(kEncodeTypeList, {"H264", "MJPEG", "H264_BASELINE"});
    FillCombo(kBitRateTypeList, {"定码流", "变码流"});
    FillCombo(kAudioFormatList, {"G711A"});
    FillCombo(kSampleRateList, {"8k"});
    SetComboSelection(kAudioFormatList, 0);
    SetComboSelection(kSampleRateList, 0);
    EnableItems({kAudioFormatList, kSampleRateList}, false);
    SetLabels({{2213, 268},
               {2214, 270},
               {2215, 557},
               {2216, 272},
               {2217, 273},
               {2218, 558},
               {2219, 271},
               {2220, 1060},
               {2221, 317},
               {2222, 92}});
    ApplyPageFont();
    // Comes last because it selects entries in the lists filled above.
    FillStream(currentStream_);
    return TRUE;
}

void CIPCEncodeCfgDlg::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    auto* into = reinterpret_cast<std::uint8_t*>(&blocks_);
    // Cleared first, so a block shorter than the record leaves zeros behind and no values from the
    // previous one. A null block clears everything, and a longer one is cut off.
    std::memset(into, 0, sizeof blocks_);
    if (block != nullptr) {
        std::memcpy(into, block, std::min(bytes, sizeof blocks_));
    }
    // Only the resolution list is renewed here; the other controls keep their values until the
    // next FillStream.
    RebuildResolutionList(currentStream_);
}

void CIPCEncodeCfgDlg::RebuildResolutionList(int stream) {
    // Reset before the early returns, so that without a list no entry counts as valid in
    // OnBtnSave.
    entryCount_ = 0;
    if (m_hWnd == nullptr) {
        return;
    }
    auto* list = static_cast<CComboBox*>(GetDlgItem(kResolutionList));
    if (list == nullptr) {
        return;
    }
    list->ResetContent();
    const auto labels = BuildResolutionList(blocks_.caps.data(), stream);
    for (int slot = 0; slot < kResolutionSlots; ++slot) {
        if (!labels[slot].empty()) {
            list->AddString(labels[slot].c_str());
            // Remembers which slot each entry came from. With slots 0 and 2 in use, entries 0 and
            // 1 map to 0 and 2.
            entrySlots_[entryCount_++] = slot;
        }
    }
}

void CIPCEncodeCfgDlg::FillStream(int stream) {
    if (stream < 0 || stream >= kEncodeStreams) {
        return;
    }
    // Set even when there is no window yet, so that OnInitDialog later shows the stream asked for.
    currentStream_ = stream;
    if (m_hWnd == nullptr) {
        return;
    }
    // The list has to hold this stream's sizes before an entry is selected below.
    RebuildResolutionList(stream);
    SetComboSelection(kStreamList, stream);
    const IpcEncodeStream s = IpcEncodeStream::Load(blocks_.encode.data(), stream);
    // The division drops the remainder: 4096500 shows as 4096 and would be saved as 4096000.
    SetItemText(kBitRateEdit, std::to_string(s.bitRate / 1000));
    SetComboSelection(kBitRateTypeList, s.bitRateType);
    const auto labels = BuildResolutionList(blocks_.caps.data(), stream);
    SetComboSelection(kResolutionList, ResolutionChoice(labels, s.width, s.height));
    SetItemText(kFrameIntervalEdit, std::to_string(s.frameInterval));
    SetItemText(kFrameRateEdit, std::to_string(s.frameRate));
    // A stored type outside the table is shown as entry 0, and a save then writes 96 for it.
    int type = 0;
    for (int i = 0; i < static_cast<int>(std::size(kEncodeTypes)); ++i) {
        if (kEncodeTypes[i] == s.encodeType) {
            type = i;
        }
    }
    SetComboSelection(kEncodeTypeList, type);
    SetComboSelection(kAudioFormatList, 0);
    SetComboSelection(kSampleRateList, 0);
}

void CIPCEncodeCfgDlg::OnShown() {
    FillStream(0);
}

void CIPCEncodeCfgDlg::OnStreamChanged() {
    const int stream = ComboSelection(kStreamList);
    if (stream >= 0) {
        FillStream(stream);
    }
}

void CIPCEncodeCfgDlg::OnResolutionChanged() {
    SetItemText(kBitRateHint, "(1000~6000kbps)");
    // Replaces whatever rate was typed before, so the rate has to be adjusted after the size is
    // chosen.
    SetItemText(kBitRateEdit, std::to_string(ProposedBitRate(modelCode_)));
}

// Asks the camera for nothing: it shows the kept values again and drops edits that were not saved.
void CIPCEncodeCfgDlg::OnBtnQuery() {
    const int stream = ComboSelection(kStreamList);
    FillStream(stream >= 0 ? stream : currentStream_);
}

void CIPCEncodeCfgDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    // A full copy, so the other streams and the bytes this page does not know go back unchanged.
    std::array<std::uint8_t, kEncodeBytes> record = blocks_.encode;
    IpcEncodeStream s = IpcEncodeStream::Load(record.data(), currentStream_);

    const long long rate = static_cast<long long>(TextToInt(ItemText(kBitRateEdit))) * 1000;
    s.bitRate = static_cast<std::uint32_t>(rate);
    s.bitRateType = ComboSelection(kBitRateTypeList);
    s.frameRate = static_cast<std::int32_t>(TextToInt(ItemText(kFrameRateEdit)));
    s.frameInterval = static_cast<std::int32_t>(TextToInt(ItemText(kFrameIntervalEdit)));
    const int type = ComboSelection(kEncodeTypeList);
    s.encodeType = type == 1 || type == 2 ? kEncodeTypes[type] : kEncodeTypes[0];
    // The size is the chosen entry's capability slot: "Unknown" names no size of its own.
    // With no entry chosen the stream keeps its stored size and code.
    const int entry = ComboSelection(kResolutionList);
    // Also rejects an entry number beyond those the last rebuild recorded, whose slot would be
    // stale.
    if (entry >= 0 && entry < entryCount_) {
        const SizePair pair = CapsPair(blocks_.caps.data(), currentStream_, entrySlots_[entry]);
        s.width = static_cast<std::uint16_t>(pair.width);
        s.height = static_cast<std::uint16_t>(pair.height);
        // Derived from the same pair, so that code and size agree in the record.
        s.resolutionCode = ResolutionCode(pair.width, pair.height);
    }
    s.Store(record.data(), currentStream_);
    // The block begins with its own length in bytes.
    le::StoreU32(record.data(), static_cast<std::uint32_t>(kEncodeBytes));
    SendToFrame(WM_IPC_SET_ENCODE, record.data(), static_cast<WPARAM>(currentStream_));
    // Kept whatever the camera answered, so another stream's save carries this one.
    blocks_.encode = record;
}
