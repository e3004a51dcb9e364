/*
 * Edits the encoding settings of one channel and one stream at a time, on top of private copies of
 * the recorder's blocks. LoadStream reads the capabilities, the video standard and the copies,
 * then fills the choice lists and selects the shown channel's values in them. StoreControls
 * carries the selections back into the copy of the current stream, so it has to run before the
 * stream changes and before a comparison or save. Lists are filled before values are selected,
 * since a selection is found by its text.
 */
#include "recorderpages/CodeConfig.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "controls/DialogDataHelpers.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "winui/DataExchange.h"

namespace {

constexpr int kResolutionList = 1280;
constexpr int kFrameRateList = 1282;
constexpr int kModeList = 1284;
constexpr int kQualityList = 1286;
constexpr int kMaxRateList = 1288;
constexpr int kMinRateList = 1290;
constexpr int kMinRateLabel = 1289;
constexpr int kLogTitle = 553;
constexpr int kVbrText = 563;
constexpr int kCbrText = 564;
constexpr int kFirstQualityText = 565;
constexpr int kQualityLevels = 6;

// Offsets of 16-bit fields within a channel's item; the two masks after them are offsets within a
// capabilities block instead.
constexpr int kResolutionField = 4;
constexpr int kFrameRateField = 6;
constexpr int kModeField = 8;
constexpr int kQualityField = 10;
constexpr int kMinRateField = 12;
constexpr int kMaxRateField = 14;
constexpr int kCapsResolutionMask = 4;
constexpr int kCapsModeMask = 8;
constexpr int kSystemBytes = 52;
constexpr int kStandardSelection = 4;
constexpr int kStandardMask = 36;
constexpr std::uint32_t kNtsc = 1;
constexpr std::uint8_t kFastNetworkDevice = 104;

constexpr const char* kResolutionNames[] = {"QCIF",  "CIF",  "960H", "D1",   "720P",
                                            "1080P", "QVGA", "VGA",  "XVGA", "QQVGA"};

constexpr int kRecordMaxRates[] = {256, 384, 512, 768, 1024, 1280, 1536, 1792, 2048};
constexpr int kRecordMinRates[] = {0,   32,   64,   128,  256,  384, 512,
                                   768, 1024, 1280, 1536, 1792, 2048};
constexpr int kNetworkMaxRates[] = {32, 64, 128, 256, 384, 512, 768};
constexpr int kNetworkMinRates[] = {0, 32, 64, 128, 256, 384, 512, 768};

// SelectText has to match this text exactly, and StoreControls relies on the number coming first.
std::string Kbps(int rate) {
    return std::to_string(rate) + " kbps";
}

// Selects the entry of exactly that text; none when the list has no such entry.
void SelectText(CComboBox& list, const std::string& text) {
    // Searching from -1 covers the whole list. A failed search returns a negative value, which
    // SetCurSel takes as clearing the selection.
    list.SetCurSel(list.FindStringExact(-1, text.c_str()));
}

// An empty result stands for a list with no selection, which StoreControls takes as a sign to
// leave the field alone.
std::string SelectedText(const CComboBox& list) {
    const int choice = list.GetCurSel();
    if (choice < 0) {
        return std::string();
    }
    CString text;
    list.GetLBText(choice, text);
    return text.Str();
}

template <std::size_t N>
void FillRates(CComboBox& list, const int (&rates)[N]) {
    list.ResetContent();
    for (int rate : rates) {
        list.AddString(Kbps(rate).c_str());
    }
}

// Copies the block into a vector, the form FillControlsFrom takes; a null or empty block becomes
// an empty vector.
std::vector<std::uint8_t> Borrowed(const std::uint8_t* block, int size) {
    return block != nullptr && size > 0 ? std::vector<std::uint8_t>(block, block + size)
                                        : std::vector<std::uint8_t>{};
}

}  // namespace

BEGIN_MESSAGE_MAP(CCodeConfig, CPerChannelPage)
ON_CBN_SELCHANGE(1280, &CCodeConfig::OnResolutionChanged)
ON_CBN_SELCHANGE(1284, &CCodeConfig::OnEncodeModeChanged)
ON_BN_CLICKED(1188, &CCodeConfig::OnBtnDefault)
ON_BN_CLICKED(1189, &CCodeConfig::OnBtnApply)
END_MESSAGE_MAP()

CCodeConfig::CCodeConfig() : CPerChannelPage(IDD, 1249) {}

void CCodeConfig::DoDataExchange(CDataExchange* pDX) {
    CPerChannelPage::DoDataExchange(pDX);
    DDX_Control(pDX, kResolutionList, resolutionList_);
    DDX_Control(pDX, kFrameRateList, frameRateList_);
    DDX_Control(pDX, kModeList, modeList_);
    DDX_Control(pDX, kQualityList, qualityList_);
    DDX_Control(pDX, kMaxRateList, maxRateList_);
    DDX_Control(pDX, kMinRateList, minRateList_);
}

BOOL CCodeConfig::OnInitDialog() {
    CPerChannelPage::OnInitDialog();
    SetLabels({{1279, 557},
               {1281, 558},
               {1283, 559},
               {1285, 560},
               {1287, 561},
               {1289, 562},
               {1467, 554},
               {1468, 555},
               {1469, 556},
               {1248, 718},
               {1116, 582}});
    // The frame's menu entry chooses the stream; the minimum rate is kept but not shown.
    for (int id : {kScheduleStream, kAlarmStream, kNetworkStream, kMinRateLabel, kMinRateList}) {
        // Hiding does not take the minimum-rate list out of use: it is still filled, selected and
        // read back, which carries the stored rate through an edit.
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    return TRUE;
}

const std::vector<std::uint8_t>& CCodeConfig::Copy(int stream) const {
    return stream == kNetworkStream ? network_ : stream == kAlarmStream ? alarm_ : schedule_;
}

std::vector<std::uint8_t>& CCodeConfig::MutableCopy(int stream) {
    return stream == kNetworkStream ? network_ : stream == kAlarmStream ? alarm_ : schedule_;
}

// Cuts a copy down to whole items for at most channels_ channels, so trailing bytes are neither
// compared nor applied. A copy that holds fewer items gives a shorter result.
std::vector<std::uint8_t> CCodeConfig::Items(const std::vector<std::uint8_t>& copy) const {
    const std::size_t items =
        std::min(static_cast<std::size_t>(channels_), copy.size() / kItemBytes);
    return std::vector<std::uint8_t>(
        copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(items * kItemBytes));
}

void CCodeConfig::LoadStream(int network) {
    // The arrays decay to pointers inside the pairs, so caps writes straight into the members.
    // Clearing first means a missing or short block leaves zero masks, and with them empty
    // resolution and mode lists, rather than values from an earlier load.
    for (auto [id, caps] : {std::pair{corvane::DVR_CFG_ENCODE_CAPS, recordCaps_},
                            std::pair{corvane::DVR_CFG_NET_ENCODE_CAPS, networkCaps_}}) {
        std::fill(caps, caps + kItemBytes, 0);
        int size = 0;
        const std::uint8_t* block = CurrentBlock(id, &size);
        if (block != nullptr && size > 0) {
            std::copy_n(block, std::min(size, kItemBytes), caps);
        }
    }

    // The standard is the selection-th of the supported ones.
    std::uint8_t system[kSystemBytes] = {};
    int size = 0;
    if (const std::uint8_t* block = CurrentBlock(corvane::DVR_CFG_SYSTEM, &size);
        block != nullptr && size > 0) {
        std::copy_n(block, std::min(size, kSystemBytes), system);
    }
    // The selection counts from 0 through the set bits of the mask. With mask 6 and selection 1,
    // bit 1 is the first supported standard and bit 2 the second, so the result is 4. If the mask
    // has too few bits set, the raw selection remains.
    const std::uint32_t selection = le::LoadU32(system + kStandardSelection);
    const std::uint32_t mask = le::LoadU32(system + kStandardMask);
    videoStandard_ = selection;
    std::uint32_t supported = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if ((mask & (1u << bit)) != 0 && ++supported > selection) {
            videoStandard_ = 1u << bit;
            break;
        }
    }

    schedule_ = CopyCurrent(corvane::DVR_CFG_ENCODE_SCHEDULE);
    network_ = CopyCurrent(corvane::DVR_CFG_ENCODE_NETWORK);
    alarm_ = CopyCurrent(corvane::DVR_CFG_ENCODE_ALARM);
    // The alarm block sets the channel count for the other streams too; Items and the bounds
    // checks cover copies of a different length.
    channels_ = static_cast<int>(alarm_.size() / kItemBytes);
    ReturnToFirstStripPage();
    SetItemCount(channels_);
    // The stream has to be set before the lists are filled, because it decides the rates and
    // capabilities they offer.
    stream_ = network != 0 ? kNetworkStream : kScheduleStream;
    FillChoiceLists();
    FillControls();
}

void CCodeConfig::SelectStream(int network) {
    // This comes before stream_ changes; otherwise the controls of the old stream would be written
    // into the copy of the new one. A value other than 0 or 1 keeps the current stream.
    StoreControls(SelectedButton());
    if (network == 1) {
        stream_ = kNetworkStream;
    } else if (network == 0) {
        stream_ = kScheduleStream;
    }
    FillChoiceLists();
    FillControls();
}

void CCodeConfig::FillChoiceLists() {
    const bool net = stream_ == kNetworkStream;
    FillFrameRates();
    if (net) {
        FillRates(maxRateList_, kNetworkMaxRates);
        FillRates(minRateList_, kNetworkMinRates);
    } else {
        FillRates(maxRateList_, kRecordMaxRates);
        FillRates(minRateList_, kRecordMinRates);
    }
    const std::uint8_t* caps = net ? networkCaps_ : recordCaps_;
    // Each set bit offers the name at the same index: a mask of 10 has bits 1 and 3 set and lists
    // CIF and D1. Entry positions therefore depend on the mask, and later code matches by text.
    const std::uint16_t resolutions = le::LoadU16(caps + kCapsResolutionMask);
    resolutionList_.ResetContent();
    for (int bit = 0; bit < 10; ++bit) {
        if ((resolutions & (1u << bit)) != 0) {
            resolutionList_.AddString(kResolutionNames[bit]);
        }
    }
    qualityList_.ResetContent();
    for (int level = 0; level < kQualityLevels; ++level) {
        qualityList_.AddString(Text(kFirstQualityText + level).c_str());
    }
    // Bit 0 offers VBR and bit 1 CBR, so CBR can be the first entry of the list.
    const std::uint16_t modes = le::LoadU16(caps + kCapsModeMask);
    modeList_.ResetContent();
    if ((modes & 1u) != 0) {
        modeList_.AddString(Text(kVbrText).c_str());
    }
    if ((modes & 2u) != 0) {
        modeList_.AddString(Text(kCbrText).c_str());
    }
}

void CCodeConfig::FillFrameRates() {
    const bool ntsc = videoStandard_ == kNtsc;
    int rates = 0;
    if (stream_ == kScheduleStream) {
        rates = ntsc ? 30 : 25;
    } else if (stream_ == kNetworkStream) {
        rates = deviceType_ == kFastNetworkDevice ? (ntsc ? 15 : 12) : (ntsc ? 7 : 6);
    }
    // Entry i holds rate i + 1, so keeping the index keeps the rate, lowered to the new top if
    // needed: index 29 (30 frames) in a list of 25 becomes index 24. No choice stays at -1, and so
    // does a stream with no rates, as 0 - 1 is also -1.
    int kept = frameRateList_.GetCurSel();
    frameRateList_.ResetContent();
    for (int rate = 1; rate <= rates; ++rate) {
        frameRateList_.AddString(std::to_string(rate).c_str());
    }
    frameRateList_.SetCurSel(std::min(kept, rates - 1));
}

// Takes the items as a parameter so that the defaults can be shown without first replacing the
// stream's copy. Items too short for the shown channel leave the value controls untouched, but the
// copy target list is refreshed regardless.
void CCodeConfig::FillControlsFrom(const std::vector<std::uint8_t>& items) {
    const std::size_t offset = static_cast<std::size_t>(ShownChannel()) * kItemBytes;
    if (offset + kItemBytes <= items.size()) {
        const std::uint8_t* item = items.data() + offset;
        // A value the lists do not offer shows as no choice, and is kept by the next store.
        const std::uint16_t resolution = le::LoadU16(item + kResolutionField);
        std::string name;
        for (int bit = 0; bit < 10; ++bit) {
            // The field holds one resolution as a single bit, so 8 selects D1, while a value with
            // several bits set matches no name.
            if (resolution == (1u << bit)) {
                name = kResolutionNames[bit];
            }
        }
        SelectText(resolutionList_, name);
        SelectText(maxRateList_, Kbps(le::LoadU16(item + kMaxRateField)));
        SelectText(minRateList_, Kbps(le::LoadU16(item + kMinRateField)));
        SelectText(frameRateList_, std::to_string(le::LoadU16(item + kFrameRateField)));
        const int quality = le::LoadU16(item + kQualityField);
        // Stored quality runs from 1 to 6 and list positions from 0 to 5; anything outside that
        // range clears the choice.
        qualityList_.SetCurSel(quality >= 1 && quality <= kQualityLevels ? quality - 1 : -1);
        const int mode = le::LoadU16(item + kModeField);
        SelectText(modeList_, mode == 1   ? Text(kVbrText)
                              : mode == 2 ? Text(kCbrText)
                                          : std::string());
        // Quality can be chosen only with VBR. An unknown mode leaves the list enabled or disabled
        // as it was.
        if (mode == 1 || mode == 2) {
            qualityList_.EnableWindow(mode == 1);
        }
        FillFrameRates();
    }
    FillCopyTargetList();
}

void CCodeConfig::StoreControls(int button) {
    std::vector<std::uint8_t>& items = MutableCopy(stream_);
    const int channel = StripPage() * kStripButtons + button;
    const std::size_t offset = static_cast<std::size_t>(channel) * kItemBytes;
    // A strip button past the last channel, or a copy too short for the channel, stores nothing.
    if (channel >= channels_ || offset + kItemBytes > items.size()) {
        return;
    }
    std::uint8_t* item = items.data() + offset;
    // A list without a choice leaves its field as it was.
    const std::string mode = SelectedText(modeList_);
    if (mode == Text(kVbrText)) {
        le::StoreU16(item + kModeField, 1);
    } else if (mode == Text(kCbrText)) {
        le::StoreU16(item + kModeField, 2);
    }
    for (auto [list, field] :
         {std::pair{&maxRateList_, kMaxRateField}, std::pair{&minRateList_, kMinRateField},
          std::pair{&frameRateList_, kFrameRateField}}) {
        const std::string text = SelectedText(*list);
        if (!text.empty()) {
            // atoi stops at the first character that is not a digit, so "512 kbps" gives 512, and
            // the plain frame rate goes through the same path. The largest rate offered, 2048,
            // fits the 16-bit field.
            le::StoreU16(item + field, static_cast<std::uint16_t>(std::atoi(text.c_str())));
        }
    }
    const int quality = qualityList_.GetCurSel() + 1;
    if (quality >= 1 && quality <= kQualityLevels) {
        le::StoreU16(item + kQualityField, static_cast<std::uint16_t>(quality));
    }
    const std::string resolution = SelectedText(resolutionList_);
    for (int bit = 0; bit < 10; ++bit) {
        if (resolution == kResolutionNames[bit]) {
            // The inverse of FillControlsFrom: the name's index becomes the bit, so 720P at index
            // 4 is stored as 16.
            le::StoreU16(item + kResolutionField, static_cast<std::uint16_t>(1u << bit));
        }
    }
}

// Copies the whole item within the current stream, including bytes the page has no control for.
// Both ends are checked against the copy's size, and nothing reaches the recorder until a save.
void CCodeConfig::CopyChannel(int from, int to) {
    std::vector<std::uint8_t>& items = MutableCopy(stream_);
    const std::size_t source = static_cast<std::size_t>(from) * kItemBytes;
    const std::size_t target = static_cast<std::size_t>(to) * kItemBytes;
    if (source + kItemBytes <= items.size() && target + kItemBytes <= items.size()) {
        std::copy_n(items.begin() + static_cast<std::ptrdiff_t>(source), kItemBytes,
                    items.begin() + static_cast<std::ptrdiff_t>(target));
    }
}

void CCodeConfig::OnResolutionChanged() {
    FillFrameRates();
}

void CCodeConfig::OnEncodeModeChanged() {
    // Keeps the quality list in step with a mode the user picks, as FillControlsFrom does for a
    // loaded one.
    qualityList_.EnableWindow(
        CString(SelectedText(modeList_).c_str()).CompareNoCase(Text(kVbrText).c_str()) == 0);
}

void CCodeConfig::OnBtnDefault() {
    const std::uint32_t id = stream_ == kNetworkStream ? corvane::DVR_CFG_ENCODE_NETWORK
                             : stream_ == kAlarmStream ? corvane::DVR_CFG_ENCODE_ALARM
                                                       : corvane::DVR_CFG_ENCODE_SCHEDULE;
    int size = 0;
    const std::uint8_t* block = DefaultBlock(id, &size);
    const std::vector<std::uint8_t> defaults = Borrowed(block, size);
    if (!defaults.empty()) {
        // Only the shown channel's controls take the defaults. They enter the copy at the next
        // StoreControls, so other channels keep their settings.
        FillControlsFrom(defaults);
    }
}

bool CCodeConfig::IsPageUnchanged() {
    // Brings the edits still in the controls into the copy, or they would be missed by the
    // comparison.
    StoreControls(SelectedButton());
    for (auto [id, stream] : {std::pair{corvane::DVR_CFG_ENCODE_SCHEDULE, kScheduleStream},
                              std::pair{corvane::DVR_CFG_ENCODE_NETWORK, kNetworkStream},
                              std::pair{corvane::DVR_CFG_ENCODE_ALARM, kAlarmStream}}) {
        const std::vector<std::uint8_t> items = Items(Copy(stream));
        // A block the recorder did not deliver has no items and counts as unchanged.
        if (!items.empty() && !IsBlockUnchanged(id, items)) {
            return false;
        }
    }
    return true;
}

int CCodeConfig::SavePage() {
    // The shown channel is stored before the session check, so its edits stay in the copy even
    // when the save stops there.
    StoreControls(SelectedButton());
    if (ReportClosedSession()) {
        return 0;
    }
    std::vector<std::uint8_t> schedule = Items(schedule_);
    std::vector<std::uint8_t> network = Items(network_);
    const int scheduleResult = ApplyBlock(corvane::DVR_CFG_ENCODE_SCHEDULE, schedule);
    const int networkResult = ApplyBlock(corvane::DVR_CFG_ENCODE_NETWORK, network);
    ShowSaveResults({scheduleResult, networkResult});
    // One of the two blocks being saved is enough for a result of 1 and a log entry marked as
    // saved.
    const bool saved = scheduleResult == kApplySaved || networkResult == kApplySaved;
    WriteSaveLog(kLogTitle, saved);
    return saved ? 1 : 0;
}

void CCodeConfig::OnBtnApply() {
    SavePage();
}
