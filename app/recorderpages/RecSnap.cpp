/*
 * Fills four drop-down lists from the snapshot capability block, selects in them the values of the
 * current or default snapshot block, and turns the choices back into a block to compare or apply.
 * LoadPage has to fill the lists first, because FillControls can only select entries that exist.
 * BuildBlock is the one way back from controls to bytes and serves both IsPageUnchanged and
 * SavePage, so the comparison and the save see the same data.
 */
#include "recorderpages/RecSnap.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "controls/DialogDataHelpers.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "winui/DataExchange.h"

namespace {

constexpr int kResolutionList = 1280;
constexpr int kQualityList = 1286;
constexpr int kIntervalList = 1777;
constexpr int kCountList = 1778;
constexpr int kLogTitle = 413;

constexpr const char* kResolutionNames[] = {"QCIF", "CIF",   "960H", "D1",   "QVGA", "VGA",
                                            "XVGA", "QQVGA", "480P", "720P", "1080P"};
constexpr int kQualityTexts[] = {565, 566, 567, 975, 569, 570};

// The values of one capability list: a count (read as at most 6) and six slots.
std::vector<std::uint32_t> CapsValues(const std::uint8_t* caps, int offset) {
    std::vector<std::uint32_t> values;
    // Each list takes 28 bytes: the count, then six 4-byte slots. A count of 9 is read as 6, which
    // keeps the reads inside the list; slot 2 of the list at 28 lies at 28 + 4 + 8 = 40.
    const std::uint32_t count =
        std::min<std::uint32_t>(le::LoadU32(caps + offset), CRecSnap::kMaxCapsValues);
    for (std::uint32_t i = 0; i < count; ++i) {
        values.push_back(le::LoadU32(caps + offset + 4 + 4 * i));
    }
    return values;
}

void AddEntry(CComboBox& list, const std::string& text, std::uint32_t value) {
    const int entry = list.AddString(text.c_str());
    list.SetItemData(entry, value);
}

void SelectValue(CComboBox& list, std::uint32_t value) {
    // Cleared first, so a value the capability block does not offer shows as no choice, and
    // StoreChoice then leaves the stored field alone. Of equal values the first entry wins.
    list.SetCurSel(-1);
    for (int i = 0; i < list.GetCount(); ++i) {
        if (static_cast<std::uint32_t>(list.GetItemData(i)) == value) {
            list.SetCurSel(i);
            return;
        }
    }
}

// The chosen entry's value into a field; a list without a choice keeps the field.
void StoreChoice(const CComboBox& list, std::uint8_t* field) {
    const int choice = list.GetCurSel();
    if (choice >= 0) {
        le::StoreU32(field, static_cast<std::uint32_t>(list.GetItemData(choice)));
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CRecSnap, CRecorderPage)
ON_BN_CLICKED(1188, &CRecSnap::OnBtnDefault)
ON_BN_CLICKED(1189, &CRecSnap::OnBtnApply)
END_MESSAGE_MAP()

CRecSnap::CRecSnap() : CRecorderPage(IDD) {}

void CRecSnap::DoDataExchange(CDataExchange* pDX) {
    CRecorderPage::DoDataExchange(pDX);
    DDX_Control(pDX, kResolutionList, resolutionList_);
    DDX_Control(pDX, kQualityList, qualityList_);
    DDX_Control(pDX, kIntervalList, intervalList_);
    DDX_Control(pDX, kCountList, countList_);
}

BOOL CRecSnap::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    SetLabels({{1279, 557}, {1285, 560}, {1781, 977}, {1780, 978}});
    return TRUE;
}

void CRecSnap::LoadPage() {
    for (CComboBox* list : {&resolutionList_, &qualityList_, &intervalList_, &countList_}) {
        // The page is loaded more than once; without the reset each load would append its entries
        // to the earlier ones.
        list->ResetContent();
    }
    int size = 0;
    const std::uint8_t* caps = CurrentBlock(corvane::DVR_CFG_SNAPSHOT_CAPS, &size);
    // 112 bytes hold the four lists at 0, 28, 56 and 84. With a missing or shorter block the lists
    // stay empty.
    if (caps != nullptr && size >= kCapsBytes) {
        for (std::uint32_t code : CapsValues(caps, 0)) {
            // Codes start at 1 and the name table at 0, so code 5 shows "QVGA". Other codes are
            // dropped, which also keeps the index inside the table.
            if (code >= 1 && code <= 11) {
                AddEntry(resolutionList_, kResolutionNames[code - 1], code);
            }
        }
        for (std::uint32_t code : CapsValues(caps, 28)) {
            if (code >= 1 && code <= 6) {
                AddEntry(qualityList_, Text(kQualityTexts[code - 1]), code);
            }
        }
        for (std::uint32_t count : CapsValues(caps, 56)) {
            AddEntry(countList_, count == 0 ? Text(715) : std::to_string(count), count);
        }
        for (std::uint32_t seconds : CapsValues(caps, 84)) {
            AddEntry(intervalList_, std::to_string(seconds), seconds);
        }
    }
    const std::uint8_t* block = CurrentBlock(corvane::DVR_CFG_SNAPSHOT, &size);
    FillControls(block, size);
}

void CRecSnap::FillControls(const std::uint8_t* block, int size) {
    if (block == nullptr || size < kBlockBytes) {
        return;
    }
    SelectValue(resolutionList_, le::LoadU32(block));
    SelectValue(qualityList_, le::LoadU32(block + 4));
    SelectValue(countList_, le::LoadU32(block + 8));
    SelectValue(intervalList_, le::LoadU32(block + 12));
    UpdateData(FALSE);
}

std::vector<std::uint8_t> CRecSnap::BuildBlock() {
    UpdateData(TRUE);
    std::vector<std::uint8_t> block = CopyCurrent(corvane::DVR_CFG_SNAPSHOT);
    // Gives 16 bytes in any case: an uncached block becomes zeros, a longer one is cut.
    block.resize(kBlockBytes, 0);
    StoreChoice(resolutionList_, block.data());
    StoreChoice(qualityList_, block.data() + 4);
    StoreChoice(countList_, block.data() + 8);
    StoreChoice(intervalList_, block.data() + 12);
    return block;
}

bool CRecSnap::IsPageUnchanged() {
    return IsBlockUnchanged(corvane::DVR_CFG_SNAPSHOT, BuildBlock());
}

int CRecSnap::SavePage() {
    std::vector<std::uint8_t> block = BuildBlock();
    // A closed session ends the save with neither a result box nor a log row.
    if (ReportClosedSession()) {
        return 0;
    }
    const int result = ApplyBlock(corvane::DVR_CFG_SNAPSHOT, block);
    ShowSaveResult(result);
    WriteSaveLog(kLogTitle, result == kApplySaved);
    return result == kApplySaved ? 1 : 0;
}

void CRecSnap::OnBtnDefault() {
    int size = 0;
    const std::uint8_t* block = DefaultBlock(corvane::DVR_CFG_SNAPSHOT, &size);
    // The defaults are only shown; nothing reaches the recorder before a save.
    FillControls(block, size);
}

void CRecSnap::OnBtnApply() {
    SavePage();
}
