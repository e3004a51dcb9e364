/*
 * Runs three schedule pages through one base class, which a layout table tells where the flag and
 * schedule lie and which buttons and messages to use. The base keeps the page's bytes in copy_; a
 * query or SetParamBlock fills it, and FillControls spreads it over the schedule editor and the
 * derived page's own controls. Saving collects the controls into a working copy and sends that to
 * the frame. Derived pages add their fields through CreateOwn, FillOwn, ReadOwn and EnableOwn, and
 * the base decides when these run.
 */
#include "ipcpages/SchedulePages.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "byteorder/LittleEndian.h"
#include "ipcpages/IpcRecords.h"

using namespace ipcpages;

namespace {

// The order is shared with CaptureIntervalOf, which turns an index back into a number, and with
// CreateOwn of the capture page, which adds these five texts to its list. Change them together.
const char* const kIntervals[] = {"5", "10", "15", "30", "60"};
constexpr int kIntervalCount = 5;

// Record page: the record block behind the flag, the extra block behind it.
constexpr std::size_t kRecordAt = offsetof(IpcRecordRequest, record);
constexpr std::size_t kExtraAt = offsetof(IpcRecordRequest, extra);

// The copy is the whole request: the answer flag at 0, then the record, whose enable flag comes
// first with the schedule four bytes on. SetParamBlock must be given bytes in this same layout.
const IpcSchedulePageLayout kRecordLayout{sizeof(IpcRecordRequest),
                                          kRecordAt,
                                          kRecordAt + 4,
                                          CIPCRecordCfgDlg::kQueryButton,
                                          CIPCRecordCfgDlg::kSaveButton,
                                          1480,
                                          WM_IPC_GET_RECORD,
                                          sizeof(IpcRecordRequest),
                                          0,
                                          WM_IPC_SET_RECORD};
// Here the copy covers the capture parameters, with the enable flag at 0, and the answer flag is
// looked up by its own offset in the query's buffer.
const IpcSchedulePageLayout kCaptureLayout{kParamCaptureBytes,
                                           0,
                                           4,
                                           CIPCCaptrueSettingDlg::kQueryButton,
                                           CIPCCaptrueSettingDlg::kSaveButton,
                                           CIPCCaptrueSettingDlg::kEnableCheck,
                                           WM_IPC_GET_CAPTURE,
                                           sizeof(IpcCaptureRequest),
                                           offsetof(IpcCaptureRequest, flag),
                                           WM_IPC_SET_CAPTURE};
const IpcSchedulePageLayout kColorLayout{sizeof(IpcColorToBlackRequest),
                                         0,
                                         4,
                                         CIPCColorToBlackDlg::kQueryButton,
                                         CIPCColorToBlackDlg::kSaveButton,
                                         1480,
                                         WM_IPC_GET_COLOR_TO_BLACK,
                                         sizeof(IpcColorToBlackRequest),
                                         offsetof(IpcColorToBlackRequest, flag),
                                         WM_IPC_SET_COLOR_TO_BLACK};

constexpr std::size_t kCaptureAlways = 228;
constexpr std::size_t kCaptureFtp = 229;
constexpr std::size_t kCaptureInterval = 230;
constexpr std::size_t kColorLevel = offsetof(IpcColorToBlackRequest, level);

}  // namespace

namespace ipcpages {

int CaptureIntervalEntryOf(int seconds, int previous) {
    const std::string text = std::to_string(seconds);
    for (int step = 0; step < kIntervalCount; ++step) {
        // Visits the entries in the order 1, 2, 3, 4, 0. Because a prefix is enough, 1 finds "10"
        // at entry 1 and 6 finds "60" at entry 4, while 5 passes the others and ends at entry 0. A
        // value such as 20 matches nothing and gives `previous`.
        const int entry = (1 + step) % kIntervalCount;
        if (std::string(kIntervals[entry]).rfind(text, 0) == 0) {
            return entry;
        }
    }
    return previous;
}

int CaptureIntervalOf(int entry) {
    constexpr int values[] = {5, 10, 15, 30};
    return entry >= 0 && entry < 4 ? values[entry] : 60;
}

}  // namespace ipcpages

// The pages use different control ids for the same job, so each handler is listed once per id:
// 1726 and 1685 on the record and colour pages, 1684 and 1656 on the capture page. A page with new
// ids needs entries here as well as in its layout.
BEGIN_MESSAGE_MAP(CIpcSchedulePage, CIpcPage)
ON_BN_CLICKED(1684, &CIpcSchedulePage::OnBtnQuery)
ON_BN_CLICKED(1726, &CIpcSchedulePage::OnBtnQuery)
ON_BN_CLICKED(1685, &CIpcSchedulePage::OnBtnSave)
ON_BN_CLICKED(1656, &CIpcSchedulePage::OnBtnSave)
ON_BN_CLICKED(1480, &CIpcSchedulePage::OnEnableClicked)
ON_BN_CLICKED(1729, &CIpcSchedulePage::OnEnableClicked)
ON_CBN_SELCHANGE(CIpcScheduleEditor::kDayList, &CIpcSchedulePage::OnDayChanged)
END_MESSAGE_MAP()

CIpcSchedulePage::CIpcSchedulePage(UINT templateId, const IpcSchedulePageLayout& layout)
    : CIpcPage(templateId, IpcLook::Grey),
      layout_(layout),
      copy_(layout.copyBytes, 0),
      editor_(layout.enableCheck) {}

// A null block clears the copy, a short one leaves the tail zero, and a long one is cut to the
// copy's size. The controls change only when FillControls runs.
void CIpcSchedulePage::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    std::fill(copy_.begin(), copy_.end(), 0);
    if (block != nullptr) {
        std::memcpy(copy_.data(), block, std::min(bytes, copy_.size()));
    }
}

BOOL CIpcSchedulePage::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(queryButton_, layout_.queryButton, 274);
    SetUpButton(saveButton_, layout_.saveButton, 297);
    // The editor's and the page's own controls must be set up before FillControls, which selects
    // entries in lists that CreateOwn fills.
    editor_.Create(*this);
    CreateOwn();
    FillControls(TodayScheduleDay());
    ApplyPageFont();
    return TRUE;
}

void CIpcSchedulePage::OnShown() {
    editor_.ResetApplyTo(*this);
    FillControls(TodayScheduleDay());
}

// Does nothing before the window exists; the bytes wait in copy_ until OnInitDialog fills the
// controls. The stored flag, not the current state of the enable box, decides what EnableOwn
// receives.
void CIpcSchedulePage::FillControls(int day) {
    if (m_hWnd == nullptr) {
        return;
    }
    FillOwn(copy_.data());
    editor_.Fill(*this, copy_[layout_.flag], copy_.data() + layout_.schedule, day);
    EnableOwn(copy_[layout_.flag] != 0);
}

// The chosen day is shown from copy_, not from the working copy that a save builds.
void CIpcSchedulePage::OnDayChanged() {
    editor_.ShowDay(*this, copy_.data() + layout_.schedule, editor_.ShownDay(*this));
}

// Changes just the availability of the controls. copy_ keeps its flag, and the flag byte of the
// working copy is handed to the editor on save.
void CIpcSchedulePage::OnEnableClicked() {
    const bool enable = Checked(layout_.enableCheck);
    editor_.EnableControls(*this, enable);
    EnableOwn(enable);
}

void CIpcSchedulePage::OnBtnQuery() {
    ButtonGuard guard(*this, {layout_.queryButton, layout_.saveButton});
    // Remembered before the request so that the refill returns to the day the user was looking at
    // instead of jumping to today.
    const int day = editor_.ShownDay(*this);
    std::vector<std::uint8_t> request(layout_.queryBytes, 0);
    SendToFrame(layout_.queryMessage, request.data());
    if (le::LoadU32(request.data() + layout_.queryOk) == 0) {
        Box(181);
        return;
    }
    // Takes the leading part of the answer, so a layout's copyBytes must not exceed its
    // queryBytes.
    std::memcpy(copy_.data(), request.data(), copy_.size());
    FillControls(day);
}

void CIpcSchedulePage::OnBtnSave() {
    ButtonGuard guard(*this, {layout_.queryButton, layout_.saveButton});
    // All changes go into a working copy. When the editor's Read returns false nothing is sent,
    // and copy_ still holds what it held before the click.
    std::vector<std::uint8_t> working = copy_;
    ReadOwn(working.data());
    if (!editor_.Read(*this, working[layout_.flag], working.data() + layout_.schedule)) {
        return;
    }
    // The frame hands the record back through SetParamBlock when the camera took it.
    SendToFrame(layout_.saveMessage, working.data());
}

CIPCRecordCfgDlg::CIPCRecordCfgDlg() : CIpcSchedulePage(IDD, kRecordLayout) {}

void CIPCRecordCfgDlg::CreateOwn() {
    FillCombo(kStorageList, {Lang(184), Lang(185)});
    FillCombo(kStreamList, {Lang(299), Lang(300), Lang(1023)});
    SetComboSelection(kStreamList, 0);
    SetLabels({{1740, 196}, {1741, 197}, {1742, 199}, {2108, 268}, {1480, 211}, {1755, 198}});
}

void CIPCRecordCfgDlg::FillOwn(const std::uint8_t* copy) {
    const std::uint8_t* extra = copy + kExtraAt;
    SetComboSelection(kStorageList, ListIndexOf(extra[0], 2));
    SetChecked(kPreRecordCheck, extra[1] != 0);
    SetComboSelection(kStreamList, ListIndexOf(extra[7], 3));
}

// Writes bytes 0, 1 and 7 of the extra block; the bytes between them go back as they stand in the
// copy.
void CIPCRecordCfgDlg::ReadOwn(std::uint8_t* working) {
    std::uint8_t* extra = working + kExtraAt;
    extra[0] = ListByte(ComboSelection(kStorageList), extra[0]);
    extra[1] = Checked(kPreRecordCheck) ? 1 : 0;
    extra[7] = ListByte(ComboSelection(kStreamList), extra[7]);
}

CIPCCaptrueSettingDlg::CIPCCaptrueSettingDlg() : CIpcSchedulePage(IDD, kCaptureLayout) {}

void CIPCCaptrueSettingDlg::CreateOwn() {
    FillCombo(kIntervalList,
              {kIntervals[0], kIntervals[1], kIntervals[2], kIntervals[3], kIntervals[4]});
    SetLabels(
        {{1896, 98}, {1932, 97}, {1898, 95}, {1900, 96}, {kEnableCheck, 111}, {kFtpCheck, 111}});
}

void CIPCCaptrueSettingDlg::EnableOwn(bool enable) {
    EnableItems({kIntervalList, kFtpCheck}, enable);
}

void CIPCCaptrueSettingDlg::FillOwn(const std::uint8_t* copy) {
    SetChecked(kFtpCheck, copy[kCaptureFtp] != 0);
    const int interval = le::LoadU16(copy + kCaptureInterval);
    // The current selection is the fallback for a stored interval that no entry matches. A prefix
    // match changes the value on the next save: a stored 1 selects "10" and is then saved as 10.
    SetComboSelection(kIntervalList,
                      CaptureIntervalEntryOf(interval, ComboSelection(kIntervalList)));
}

void CIPCCaptrueSettingDlg::ReadOwn(std::uint8_t* working) {
    // Set on each save, whatever the enable box says; FillOwn does not read this byte.
    working[kCaptureAlways] = 1;
    le::StoreU16(working + kCaptureInterval,
                 static_cast<std::uint16_t>(CaptureIntervalOf(ComboSelection(kIntervalList))));
    working[kCaptureFtp] = Checked(kFtpCheck) ? 1 : 0;
}

// Chains to the schedule page's map, which supplies the query, save, enable and day handlers; this
// map adds just the sensitivity list.
BEGIN_MESSAGE_MAP(CIPCColorToBlackDlg, CIpcSchedulePage)
ON_CBN_SELCHANGE(CIPCColorToBlackDlg::kSensitivityList, &CIPCColorToBlackDlg::OnSensitivityChanged)
END_MESSAGE_MAP()

CIPCColorToBlackDlg::CIPCColorToBlackDlg() : CIpcSchedulePage(IDD, kColorLayout) {}

void CIPCColorToBlackDlg::CreateOwn() {
    FillCombo(kSensitivityList, {Lang(568), Lang(975), Lang(567)});
    SetComboSelection(kSensitivityList, 1);
    SetLabels({{1995, 1018}, {1480, 211}, {1996, 1019}, {1997, 952}});
}

void CIPCColorToBlackDlg::FillOwn(const std::uint8_t* copy) {
    // A level above 2 has no entry, so the selection stays put, which on the first fill is the
    // middle entry chosen in CreateOwn. The stored byte is not altered by this.
    if (copy[kColorLevel] <= 2) {
        SetComboSelection(kSensitivityList, copy[kColorLevel]);
    }
}

// Writes the level straight into the page's copy. The class has no ReadOwn, so this is how the
// choice reaches a save: OnBtnSave starts from that copy. A successful query replaces it.
void CIPCColorToBlackDlg::OnSensitivityChanged() {
    if (const int level = ComboSelection(kSensitivityList); level >= 0) {
        MutableCopy()[kColorLevel] = static_cast<std::uint8_t>(level);
    }
}
