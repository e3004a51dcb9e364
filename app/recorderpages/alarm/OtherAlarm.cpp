/*
 * Edits three 20-byte exception items, one for each entry of the type list. LoadPage copies the
 * recorder's blocks into items_, FillControls shows one item, and ReadControls takes the controls
 * back into the item of the shown type before a compare or a save. The list index serves both as
 * the index into items_ and, through ConfigId, as the choice of configuration block, so the three
 * must keep the same order.
 */
#include "recorderpages/alarm/OtherAlarm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/DialogDataHelpers.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "winui/DataExchange.h"

namespace {

enum : int {
    kTypeList = 1437,
    kSoundBox = 1439,
    kMailBox = 1441,
    kOutputGrid = 1443,
    kDiskLabel = 1444,
    kDiskList = 1445,
};
// Box k stands for output bit k. The ids are not consecutive, as 1804 is followed by 1806, so the
// code goes through this table instead of counting up from the first id.
constexpr int kOutputBoxes[] = {1802, 1803, 1804, 1806};
// Each entry must begin with its number: FillControls finds an entry by that prefix, and
// ReadControls parses the number back out of the text.
constexpr const char* kDiskSizes[] = {"0 ", "128 ", "256 ", "384 ", "512 ", "1024 ", "2048 "};
constexpr int kLogTitle = 2;

// Offsets of an exception item.
enum : std::size_t { kThreshold = 0, kSound = 4, kOutputs = 8, kMail = 16 };

}  // namespace

BEGIN_MESSAGE_MAP(COtherAlarm, CRecorderPage)
ON_CBN_SELCHANGE(1437, &COtherAlarm::OnAlarmTypeChanged)
ON_BN_CLICKED(1429, &COtherAlarm::OnBtnDefault)
ON_BN_CLICKED(1216, &COtherAlarm::OnBtnApply)
END_MESSAGE_MAP()

COtherAlarm::COtherAlarm() : CRecorderPage(IDD) {}

// Relies on the three configuration ids following each other, starting with disk full: type 2
// gives the disk-full id plus 2.
std::uint32_t COtherAlarm::ConfigId(int type) {
    return corvane::DVR_CFG_EXCEPTION_DISK_FULL + static_cast<std::uint32_t>(type);
}

void COtherAlarm::DoDataExchange(CDataExchange* pDX) {
    CRecorderPage::DoDataExchange(pDX);
    DDX_Control(pDX, kTypeList, typeList_);
    DDX_Control(pDX, kDiskList, diskList_);
    DDX_Control(pDX, kOutputGrid, outputGrid_);
}

BOOL COtherAlarm::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    for (int text : {706, 707, 708}) {
        typeList_.AddString(Text(text).c_str());
    }
    for (const char* size : kDiskSizes) {
        diskList_.AddString((std::string(size) + Text(943)).c_str());
    }
    diskList_.AddString(Text(944).c_str());
    typeList_.SetCurSel(0);
    diskList_.SetCurSel(0);
    outputGrid_.SetLayout(1, 5);
    outputGrid_.ShowWindow(SW_HIDE);
    SetLabels({{1436, 709}, {1438, 710}, {1440, 691}, {1442, 693}, {1444, 712}});
    return TRUE;
}

// A list without a selection reports -1, which becomes 0 here, so the result can be used as an
// index into items_ without a further check.
int COtherAlarm::ShownType() const {
    return std::clamp(typeList_.GetCurSel(), 0, kTypes - 1);
}

void COtherAlarm::LoadPage() {
    for (int t = 0; t < kTypes; ++t) {
        // A short or missing block is read as far as it goes, the rest as zeros.
        Item& item = items_[static_cast<std::size_t>(t)];
        item.fill(0);
        int size = 0;
        const std::uint8_t* block = CurrentBlock(ConfigId(t), &size);
        if (block != nullptr && size > 0) {
            // A block longer than the item is cut at 20 bytes.
            std::memcpy(item.data(), block, std::min<std::size_t>(kItemBytes, size));
        }
    }
    typeList_.SetCurSel(0);
    std::uint8_t info[kRemoteConfigDeviceInfoBytes] = {};
    if (IRemoteConfigFrame* frame = Frame(); frame != nullptr) {
        frame->GetDeviceInfo(info);
    }
    outputs_ = info[3];
    for (int id : kOutputBoxes) {
        if (CWnd* box = GetDlgItem(id); box != nullptr) {
            // With exactly one output just the first box shows; with another count all four do.
            box->ShowWindow(id == kOutputBoxes[0] || outputs_ != 1 ? SW_SHOW : SW_HIDE);
        }
    }
    FillControls(items_[0], ConfigId(0));
    // Setting a selection from code sends no CBN_SELCHANGE, so the handler is called directly to
    // bring the disk controls in line with type 0.
    OnAlarmTypeChanged();
}

void COtherAlarm::FillControls(const Item& item, std::uint32_t configId) {
    CheckDlgButton(kSoundBox, le::LoadU32(&item[kSound]) != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kMailBox, le::LoadU32(&item[kMail]) != 0 ? BST_CHECKED : BST_UNCHECKED);
    if (configId == corvane::DVR_CFG_EXCEPTION_DISK_FULL) {
        const std::string threshold = std::to_string(le::LoadU32(&item[kThreshold]));
        int entry = 0;
        for (int i = 0; i < diskList_.GetCount(); ++i) {
            CString text;
            diskList_.GetLBText(i, text);
            // Searching backwards from position 0 can match only at the start of the text. A
            // threshold of 512 finds entry 4, while one that starts no entry, such as 300 among
            // these sizes, shows entry 0.
            if (std::string(text.Str()).rfind(threshold, 0) == 0) {
                entry = i;
                break;
            }
        }
        diskList_.SetCurSel(entry);
        // The value and the entry are kept as a pair, so that ReadControls can tell an untouched
        // list from a new choice: 300 shown as entry 0 is stored as 300 again while entry 0 stays
        // selected.
        filledThreshold_ = le::LoadU32(&item[kThreshold]);
        filledDiskChoice_ = entry;
        diskList_.ShowWindow(SW_SHOW);
        if (CWnd* label = GetDlgItem(kDiskLabel); label != nullptr) {
            label->ShowWindow(SW_SHOW);
        }
    }
    const std::uint64_t outputs = le::LoadU64(&item[kOutputs]);
    if (outputs_ == 1) {
        CheckDlgButton(kOutputBoxes[0], outputs == 1 ? BST_CHECKED : BST_UNCHECKED);
    } else {
        for (int bit = 0; bit < 4; ++bit) {
            // The shift binds tighter than the &, so this tests one bit: a mask of 5 checks the
            // first and the third box.
            CheckDlgButton(kOutputBoxes[bit],
                           (outputs >> bit & 1u) != 0 ? BST_CHECKED : BST_UNCHECKED);
        }
    }
}

void COtherAlarm::OnAlarmTypeChanged() {
    const int type = ShownType();
    // Fills from the held item without reading the controls first.
    FillControls(items_[static_cast<std::size_t>(type)], ConfigId(type));
    for (CWnd* control : {static_cast<CWnd*>(&diskList_), GetDlgItem(kDiskLabel)}) {
        if (control != nullptr) {
            // Needed after FillControls, which shows the disk controls for type 0 but does not
            // hide them for the other types.
            control->ShowWindow(type == 0 ? SW_SHOW : SW_HIDE);
        }
    }
}

// forSave matters for types 1 and 2 alone. A compare leaves their threshold field as it is held,
// so the value a save puts there does not count as an edit.
void COtherAlarm::ReadControls(bool forSave) {
    const int type = ShownType();
    Item& item = items_[static_cast<std::size_t>(type)];
    std::uint32_t mask = 0;
    // The mask is rebuilt from the boxes in use: the second and fourth box checked give 2 + 8 =
    // 10. With one output just bit 0 can be set.
    const int boxes = outputs_ == 1 ? 1 : 4;
    for (int bit = 0; bit < boxes; ++bit) {
        if (IsDlgButtonChecked(kOutputBoxes[bit]) == BST_CHECKED) {
            mask |= 1u << bit;
        }
    }
    le::StoreU32(&item[kSound], IsDlgButtonChecked(kSoundBox) == BST_CHECKED ? 1 : 0);
    le::StoreU64(&item[kOutputs], mask);
    le::StoreU32(&item[kMail], IsDlgButtonChecked(kMailBox) == BST_CHECKED ? 1 : 0);
    if (type == 0) {
        const int choice = diskList_.GetCurSel();
        std::uint32_t threshold = filledThreshold_;
        if (choice != filledDiskChoice_) {
            CString text;
            if (choice >= 0) {
                diskList_.GetLBText(choice, text);
            }
            // Parsing stops at the space, so an entry starting with "1024 " gives 1024. A text
            // without a leading number, or no selection, gives 0.
            threshold = static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
        }
        le::StoreU32(&item[kThreshold], threshold);
    } else if (forSave) {
        // The recorder reads the threshold field of these types as written here.
        le::StoreU32(&item[kThreshold], type == 1 ? 0 : mask);
    }
}

bool COtherAlarm::IsPageUnchanged() {
    ReadControls(false);
    const int type = ShownType();
    const Item& item = items_[static_cast<std::size_t>(type)];
    const IRemoteConfigFrame* frame = Frame();
    // Compares the shown type only. Without a frame the page counts as changed.
    return frame != nullptr && frame->IsConfigUnchanged(ConfigId(type), item.data(), kItemBytes);
}

int COtherAlarm::SavePage() {
    // Read before the session check, so the edits are in the held item even when the save stops
    // there. The second read also sets the threshold field of types 1 and 2.
    ReadControls(false);
    if (ReportClosedSession()) {
        return 0;
    }
    ReadControls(true);
    const int type = ShownType();
    Item& item = items_[static_cast<std::size_t>(type)];
    // Stays the result when there is no frame to apply the item.
    int result = kApplyNoEntry;
    if (IRemoteConfigFrame* frame = Frame(); frame != nullptr) {
        result = frame->ApplyConfig(ConfigId(type), item.data(), kItemBytes, kItemBytes);
    }
    ShowSaveResult(result);
    WriteSaveLog(kLogTitle, result == kApplySaved);
    return result == kApplySaved ? 1 : 0;
}

void COtherAlarm::OnBtnDefault() {
    const int type = ShownType();
    int size = 0;
    const std::uint8_t* block = DefaultBlock(ConfigId(type), &size);
    if (block == nullptr || size <= 0) {
        return;
    }
    Item item{};
    std::memcpy(item.data(), block, std::min<std::size_t>(kItemBytes, size));
    // The defaults go into the controls and not into items_; the next compare or save reads them
    // from there. FillControls also records the default threshold, so an untouched list stores
    // that one.
    FillControls(item, ConfigId(type));
}

void COtherAlarm::OnBtnApply() {
    SavePage();
}
