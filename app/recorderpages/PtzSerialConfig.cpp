/*
 * Edits a local copy of the serial PTZ settings, one 32-byte item per channel, through member
 * variables that UpdateData exchanges with the controls. ShowItem goes from item to members to
 * controls, and StoreControls goes the other way. The protocol list comes from a second block;
 * protocolIds_ translates between its entries and the ids in the items, so LoadPage builds it
 * before showing a channel. A baud code or protocol id without a list entry selects nothing and
 * survives storing.
 */
#include "recorderpages/PtzSerialConfig.h"

#include <cstring>
#include <string>

#include "controls/DialogDataHelpers.h"
#include "controls/MessageBoxes.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "winui/DataExchange.h"

namespace {

constexpr int kEnableCheck = 1461;
constexpr int kAddressEdit = 1463;
constexpr int kBaudList = 1465;
constexpr int kProtocolList = 1297;
constexpr int kLogTitle = 440;
constexpr int kWarningTitle = 719;
constexpr int kAddressMessage = 987;

constexpr int kEnabledField = 4;
constexpr int kAddressField = 5;
constexpr int kProtocolField = 8;
constexpr int kBaudField = 12;
// An offset within a protocol entry, not a channel item; that it equals kProtocolField links the
// two in no way.
constexpr int kProtocolNameField = 8;
constexpr int kProtocolNameBytes = 64;

// The position in this table is the baud code stored in the item: 9600 is entry 6, so it is stored
// as 6. Reordering the texts would change what stored codes mean.
constexpr const char* kBaudTexts[] = {"110",    "300",    "600",    "1200",  "2400",
                                      "4800",   "9600",   "19200",  "38400", "57600",
                                      "115200", "230400", "460800", "921600"};
static_assert(std::size(kBaudTexts) == CPtzSerialConfig::kBaudRates);

}  // namespace

BEGIN_MESSAGE_MAP(CPtzSerialConfig, CPerChannelPage)
ON_BN_CLICKED(1188, &CPtzSerialConfig::OnBtnDefault)
ON_BN_CLICKED(1189, &CPtzSerialConfig::OnBtnApply)
END_MESSAGE_MAP()

CPtzSerialConfig::CPtzSerialConfig() : CPerChannelPage(IDD, 1249) {}

void CPtzSerialConfig::DoDataExchange(CDataExchange* pDX) {
    CPerChannelPage::DoDataExchange(pDX);
    DDX_Control(pDX, kAddressEdit, addressEdit_);
    DDX_Control(pDX, kBaudList, baudList_);
    DDX_Control(pDX, kProtocolList, protocolList_);
    DDX_Check(pDX, kEnableCheck, ptzEnabled_);
    DDX_Text(pDX, kAddressEdit, address_);
    DDX_CBIndex(pDX, kBaudList, baudIndex_);
    DDX_CBIndex(pDX, kProtocolList, protocolIndex_);
}

BOOL CPtzSerialConfig::OnInitDialog() {
    // Comes first because the list and the edit field need their windows attached before AddString
    // and LimitText can act on them.
    CPerChannelPage::OnInitDialog();
    for (const char* text : kBaudTexts) {
        baudList_.AddString(text);
    }
    SetLabels({{1460, 642}, {1462, 643}, {1464, 644}, {1466, 645}, {1248, 718}, {1116, 582}});
    addressEdit_.LimitText(3);
    return TRUE;
}

void CPtzSerialConfig::LoadPage() {
    int size = 0;
    const std::uint8_t* protocols = CurrentBlock(corvane::DVR_CFG_PTZ_PROTOCOLS, &size);
    protocolList_.ResetContent();
    protocolIds_.clear();
    // Takes whole entries only: 150 bytes hold two entries of 72, and the last six bytes are not
    // read. A null block leaves the list empty.
    for (int i = 0; protocols != nullptr && (i + 1) * kProtocolBytes <= size; ++i) {
        const std::uint8_t* item = protocols + i * kProtocolBytes;
        const char* name = reinterpret_cast<const char*>(item + kProtocolNameField);
        // A name may fill all 64 bytes without a terminating zero, so strnlen stops the read at
        // the end of the entry.
        protocolList_.AddString(std::string(name, strnlen(name, kProtocolNameBytes)).c_str());
        protocolIds_.push_back(le::LoadU32(item));
    }
    items_ = CopyCurrent(corvane::DVR_CFG_PTZ_SERIAL);
    ReturnToFirstStripPage();
    SetItemCount(static_cast<int>(items_.size() / kItemBytes));
    FillControls();
}

void CPtzSerialConfig::ShowItem(const std::uint8_t* item) {
    ptzEnabled_ = item[kEnabledField];
    const std::uint32_t protocol = le::LoadU32(item + kProtocolField);
    // Of several entries with the item's id, the last.
    protocolIndex_ = -1;
    for (std::size_t i = 0; i < protocolIds_.size(); ++i) {
        if (protocolIds_[i] == protocol) {
            protocolIndex_ = static_cast<int>(i);
        }
    }
    address_ = item[kAddressField];
    const std::uint32_t baud = le::LoadU32(item + kBaudField);
    // Codes 0 to 13 are list entries; 14 and above select nothing.
    baudIndex_ = baud < kBaudRates ? static_cast<int>(baud) : -1;
    UpdateData(FALSE);
}

void CPtzSerialConfig::FillControls() {
    const std::size_t channel = static_cast<std::size_t>(ShownChannel());
    if ((channel + 1) * kItemBytes <= items_.size()) {
        ShowItem(items_.data() + channel * kItemBytes);
    }
    FillCopyTargetList();
}

void CPtzSerialConfig::StoreControls(int button) {
    // If the controls cannot be read into the members, the item keeps its old values.
    if (!UpdateData(TRUE)) {
        return;
    }
    const std::size_t channel = static_cast<std::size_t>(StripPage() * kStripButtons + button);
    if ((channel + 1) * kItemBytes > items_.size()) {
        return;
    }
    std::uint8_t* item = items_.data() + channel * kItemBytes;
    item[kEnabledField] = static_cast<std::uint8_t>(ptzEnabled_);
    if (protocolIndex_ >= 0 && static_cast<std::size_t>(protocolIndex_) < protocolIds_.size()) {
        le::StoreU32(item + kProtocolField, protocolIds_[static_cast<std::size_t>(protocolIndex_)]);
    }
    item[kAddressField] = static_cast<std::uint8_t>(address_ & 0xFF);
    // A code the list cannot show stays as the recorder has it.
    if (baudIndex_ >= 0) {
        le::StoreU32(item + kBaudField, static_cast<std::uint32_t>(baudIndex_));
    }
}

// Makes no bounds check of its own: both channels must be below ItemCount(), and they must differ
// because memcpy does not allow overlap. OnBtnCopy passes over the shown channel and limits its
// targets to the item count.
void CPtzSerialConfig::CopyChannel(int from, int to) {
    std::memcpy(items_.data() + static_cast<std::size_t>(to) * kItemBytes,
                items_.data() + static_cast<std::size_t>(from) * kItemBytes, kItemBytes);
}

bool CPtzSerialConfig::IsPageUnchanged() {
    // The comparison looks at items_, so edits still in the controls must go in first; asking the
    // question therefore updates the copy.
    StoreControls(SelectedButton());
    return IsBlockUnchanged(corvane::DVR_CFG_PTZ_SERIAL, items_);
}

int CPtzSerialConfig::SavePage() {
    if (!UpdateData(TRUE)) {
        return 0;
    }
    // Checked before StoreControls, which keeps only the low byte: 300 would go into the item as
    // 44. A refused address leaves items_ untouched and returns the focus to the edit field.
    if (address_ < 1 || address_ > 255) {
        CWarringDlg box(Text(kWarningTitle).c_str(), Text(kAddressMessage).c_str(), FALSE);
        box.DoModal();
        addressEdit_.SetFocus();
        return 0;
    }
    StoreControls(SelectedButton());
    if (ReportClosedSession()) {
        return 0;
    }
    const int result = ApplyBlock(corvane::DVR_CFG_PTZ_SERIAL, items_);
    ShowSaveResult(result);
    WriteSaveLog(kLogTitle, result == kApplySaved);
    return result == kApplySaved ? 1 : 0;
}

void CPtzSerialConfig::OnBtnDefault() {
    int size = 0;
    const std::uint8_t* defaults = DefaultBlock(corvane::DVR_CFG_PTZ_SERIAL, &size);
    const int channel = ShownChannel();
    if (defaults != nullptr && (channel + 1) * kItemBytes <= size) {
        // The defaults reach the members and controls only; items_ takes them at the next
        // StoreControls.
        ShowItem(defaults + channel * kItemBytes);
    }
}

void CPtzSerialConfig::OnBtnApply() {
    SavePage();
}
