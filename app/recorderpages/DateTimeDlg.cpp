/*
 * Serves two separate paths. The settings travel as one block: FillControls decodes it into
 * members and shows them, BuildBlock reads them back, and SavePage applies the result. The clock
 * commands bypass that block: the two "now" buttons send their request through AskRecorder and
 * report it with ShowClockResult. A one-second timer keeps both pickers on this computer's time
 * until manual setting is checked, which stops it so that the operator's choice stays.
 */
#include "recorderpages/DateTimeDlg.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "controls/DialogDataHelpers.h"
#include "controls/MessageBoxes.h"
#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "core/LittleEndian.h"
#include "core/Utilities.h"
#include "corvane/DvrConfig.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"
#include "winui/Edit.h"

namespace {

constexpr int kDateFormatList = 1164;
constexpr int kHourFormatList = 1166;
constexpr int kZoneList = 1168;
constexpr int kSyncCheck = 1170;
constexpr int kServerEdit = 1172;
constexpr int kSyncNowButton = 1173;
constexpr int kDatePicker = 1175;
constexpr int kManualCheck = 1178;
constexpr int kSaveNowButton = 1179;
constexpr int kTimePicker = 1472;
constexpr int kLogTitle = 464;
constexpr int kZoneFirstText = 512;
constexpr int kZoneCount = 34;
constexpr COLORREF kReadOnlyBackground = RGB(236, 233, 216);

}  // namespace

BEGIN_MESSAGE_MAP(CDateTimeDlg, CRecorderPage)
ON_BN_CLICKED(1188, &CDateTimeDlg::OnBtnDefault)
ON_BN_CLICKED(1189, &CDateTimeDlg::OnBtnApply)
ON_BN_CLICKED(1170, &CDateTimeDlg::OnCheckNtp)
ON_BN_CLICKED(1178, &CDateTimeDlg::OnCheckManual)
ON_BN_CLICKED(1173, &CDateTimeDlg::OnBtnSyncNow)
ON_BN_CLICKED(1179, &CDateTimeDlg::OnBtnSaveNow)
ON_NOTIFY(DTN_DATETIMECHANGE, 1175, &CDateTimeDlg::OnDateChanged)
ON_NOTIFY(DTN_DATETIMECHANGE, 1472, &CDateTimeDlg::OnTimeChanged)
ON_WM_TIMER()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDateTimeDlg::CDateTimeDlg() : CRecorderPage(IDD) {}

CDeviceManager& CDateTimeDlg::Manager() const {
    return manager_ != nullptr ? *manager_ : GetDeviceManager();
}

void CDateTimeDlg::DoDataExchange(CDataExchange* pDX) {
    CRecorderPage::DoDataExchange(pDX);
    DDX_Control(pDX, kDateFormatList, dateFormatList_);
    DDX_Control(pDX, kHourFormatList, hourFormatList_);
    DDX_Control(pDX, kZoneList, zoneList_);
    DDX_Control(pDX, kDatePicker, datePicker_);
    DDX_Control(pDX, kTimePicker, timePicker_);
    // These indexes select entries in lists that FillControls fills, so the lists must have their
    // entries before UpdateData(FALSE) runs.
    DDX_CBIndex(pDX, kDateFormatList, dateFormat_);
    DDX_CBIndex(pDX, kHourFormatList, hourFormat_);
    DDX_CBIndex(pDX, kZoneList, zone_);
    DDX_Check(pDX, kSyncCheck, sync_);
    DDX_Check(pDX, kManualCheck, manual_);
    DDX_Text(pDX, kServerEdit, server_);
}

BOOL CDateTimeDlg::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    syncNowButton_.SubclassDlgItem(kSyncNowButton, this);
    saveNowButton_.SubclassDlgItem(kSaveNowButton, this);
    StylePageButton(syncNowButton_, 667, 666, 475);
    StylePageButton(saveNowButton_, 667, 666, 474);
    SetLabels({{1162, 459},
               {1165, 460},
               {1167, 461},
               {1169, 462},
               {1171, 463},
               {1174, 464},
               {kManualCheck, 465}});
    // The request and the block's field both end after 131 characters and the zero.
    static_cast<CEdit*>(GetDlgItem(kServerEdit))->LimitText(kSyncRequestBytes - 1);
    readOnlyBrush_.CreateSolidBrush(kReadOnlyBackground);
    return TRUE;
}

void CDateTimeDlg::LoadPage() {
    int size = 0;
    const std::uint8_t* block = CurrentBlock(corvane::DVR_CFG_DATE_TIME, &size);
    FillControls(block, size);
}

void CDateTimeDlg::OnBtnDefault() {
    int size = 0;
    const std::uint8_t* block = DefaultBlock(corvane::DVR_CFG_DATE_TIME, &size);
    FillControls(block, size);
}

void CDateTimeDlg::FillControls(const std::uint8_t* block, int size) {
    // Everything before the server name must be present; otherwise the controls, the members and
    // the timer stay as they are.
    if (block == nullptr || size < kServerOffset) {
        return;
    }
    dateFormatList_.ResetContent();
    for (int text : {486, 487, 488}) {
        dateFormatList_.AddString(Text(text).c_str());
    }
    // The stored format counts from 1 and the list from 0; BuildBlock adds the 1 back.
    dateFormat_ = block[4] - 1;
    hourFormatList_.ResetContent();
    for (int text : {476, 477}) {
        hourFormatList_.AddString(Text(text).c_str());
    }
    // Halving turns the stored 1 and 2 into entries 0 and 1, and BuildBlock returns them as index
    // plus 1.
    hourFormat_ = block[5] / 2;
    const char* server = reinterpret_cast<const char*>(block + kServerOffset);
    // The name may fill its field without a closing zero, so the scan ends at the block's end or
    // after the longest name the request can carry, whichever comes first.
    server_ = CString(server, static_cast<int>(strnlen(
                                  server, static_cast<std::size_t>(std::min(
                                              size - kServerOffset, kSyncRequestBytes - 1)))));
    // No control shows this value; it is kept so that BuildBlock can write it back unchanged.
    keptValue_ = le::LoadU16(block + 8);
    sync_ = block[7];
    // Each fill returns the page to the running clock: manual setting is off, the pickers and
    // their save button are disabled, and the timer is started below.
    manual_ = 0;
    UpdateServerControls();
    datePicker_.EnableWindow(FALSE);
    timePicker_.EnableWindow(FALSE);
    saveNowButton_.EnableWindow(FALSE);
    zoneList_.ResetContent();
    for (int i = 0; i < kZoneCount; ++i) {
        zoneList_.AddString(Text(kZoneFirstText + i).c_str());
    }
    // A stored 255 lies beyond the 34 entries, so nothing is selected; the index then reads back
    // as -1 and BuildBlock writes 255 again.
    zone_ = block[6];
    // Setting a timer that already runs under this number replaces it, so repeated loads do not
    // add up.
    SetTimer(kClockTimer, 1000);
    // Comes last, when the lists have their entries and the members hold the decoded values.
    UpdateData(FALSE);
}

void CDateTimeDlg::UpdateServerControls() {
    static_cast<CEdit*>(GetDlgItem(kServerEdit))->SetReadOnly(sync_ == 0);
    // Takes sync_ as it stands, so a caller reacting to a click must run UpdateData(TRUE) first,
    // as OnCheckNtp does.
    syncNowButton_.EnableWindow(sync_ != 0);
}

std::vector<std::uint8_t> CDateTimeDlg::BuildBlock() {
    UpdateData(TRUE);
    // Built on zeros and not on the loaded block, so a field without a control survives only if a
    // member carries it, as keptValue_ does.
    std::vector<std::uint8_t> block(kBlockBytes, 0);
    block[4] = static_cast<std::uint8_t>(dateFormat_ + 1);
    block[5] = static_cast<std::uint8_t>(hourFormat_ + 1);
    block[7] = static_cast<std::uint8_t>(sync_);
    block[6] = zone_ < 0 ? 255 : static_cast<std::uint8_t>(zone_);
    le::StoreU16(block.data() + 8, keptValue_);
    const std::size_t length =
        std::min<std::size_t>(server_.Str().size(), kBlockBytes - kServerOffset - 1);
    // At least one zero byte remains after the name, because the length stops one short of the
    // field and the block was filled with zeros.
    std::memcpy(block.data() + kServerOffset, server_.Str().data(), length);
    return block;
}

bool CDateTimeDlg::IsPageUnchanged() {
    return IsBlockUnchanged(corvane::DVR_CFG_DATE_TIME, BuildBlock());
}

int CDateTimeDlg::SavePage() {
    std::vector<std::uint8_t> block = BuildBlock();
    if (ReportClosedSession()) {
        return 0;
    }
    const int result = ApplyBlock(corvane::DVR_CFG_DATE_TIME, block);
    ShowSaveResult(result);
    WriteSaveLog(kLogTitle, result == kApplySaved);
    return result == kApplySaved ? 1 : 0;
}

void CDateTimeDlg::OnBtnApply() {
    SavePage();
}

void CDateTimeDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kClockTimer) {
        CRecorderPage::OnTimer(nIDEvent);
        return;
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    datePicker_.SetTime(&now);
    timePicker_.SetTime(&now);
}

void CDateTimeDlg::OnCheckManual() {
    UpdateData(TRUE);
    if (manual_ != 0) {
        // Left running, the timer would overwrite the operator's choice within a second.
        // Unchecking starts it again, and the next tick replaces the chosen time with the
        // computer's.
        KillTimer(kClockTimer);
    } else {
        SetTimer(kClockTimer, 1000);
    }
    datePicker_.EnableWindow(manual_ != 0);
    timePicker_.EnableWindow(manual_ != 0);
    saveNowButton_.EnableWindow(manual_ != 0);
}

void CDateTimeDlg::OnCheckNtp() {
    UpdateData(TRUE);
    UpdateServerControls();
}

// Date and time are two views of one moment. A change in either picker is copied whole to the
// other, so each of them holds the complete value and OnBtnSaveNow needs to read only one.
void CDateTimeDlg::OnDateChanged(NMHDR*, LRESULT* result) {
    SYSTEMTIME moment{};
    if (datePicker_.GetTime(&moment) == GDT_VALID) {
        timePicker_.SetTime(&moment);
    }
    *result = 0;
}

void CDateTimeDlg::OnTimeChanged(NMHDR*, LRESULT* result) {
    SYSTEMTIME moment{};
    if (timePicker_.GetTime(&moment) == GDT_VALID) {
        datePicker_.SetTime(&moment);
    }
    *result = 0;
}

int CDateTimeDlg::AskRecorder(std::function<int(CDeviceManager&, std::int32_t)> call) {
    // With the window usable; given up, the request has failed.
    CDeviceManager* manager = &Manager();
    // The device is fixed before the wait, so selecting another one meanwhile does not redirect
    // the request.
    const std::int32_t device = manager->GetCurrentDeviceId();
    int result = -1;
    if (!AwaitDeviceCall<int>(
            [manager, device, call = std::move(call)] { return call(*manager, device); },
            &result)) {
        result = -1;
    }
    return result;
}

void CDateTimeDlg::ShowClockResult(int result) {
    // Only the SDK's success counts; 0 and -1 (not logged in) are failures.
    const int text = result == 1 ? 548 : 549;
    CWarringDlg box(Text(714).c_str(), Text(text).c_str(), FALSE);
    box.DoModal();
}

void CDateTimeDlg::OnBtnSyncNow() {
    char request[kSyncRequestBytes] = {};
    std::memcpy(request, server_.Str().data(),
                std::min<std::size_t>(server_.Str().size(), kSyncRequestBytes - 1));
    // The explicit length keeps the zeros after the name, so the string really holds the
    // kSyncRequestBytes bytes that SyncTime is told to expect. The call owns this copy and does
    // not depend on the local array.
    ShowClockResult(AskRecorder([request = std::string(request, kSyncRequestBytes)](
                                    CDeviceManager& manager, std::int32_t device) {
        return manager.SyncTime(device, request.data(), kSyncRequestBytes);
    }));
}

void CDateTimeDlg::OnBtnSaveNow() {
    SYSTEMTIME picked{};
    // The time picker also carries the date, because OnDateChanged copies each change of date into
    // it.
    timePicker_.GetTime(&picked);
    struct tm fields {};
    // struct tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    fields.tm_year = picked.wYear - 1900;
    fields.tm_mon = picked.wMonth - 1;
    fields.tm_mday = picked.wDay;
    fields.tm_hour = picked.wHour;
    fields.tm_min = picked.wMinute;
    fields.tm_sec = picked.wSecond;
    // Recorder clocks carry no zone: the picked wall-clock moment goes as it is.
    ShowClockResult(
        AskRecorder([seconds = MakeUnixTime(fields)](CDeviceManager& manager, std::int32_t device) {
            return manager.ChangeTime(device, seconds);
        }));
}

HBRUSH CDateTimeDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // Goes by the control's number and not by nCtlColor, because a read-only edit asks for its
    // colours as a static control does. The text background and the brush use the same colour, so
    // no differently coloured box appears behind the text.
    if (pWnd != nullptr && pWnd->GetDlgCtrlID() == kServerEdit && sync_ == 0) {
        pDC->SetTextColor(RGB(0, 0, 0));
        pDC->SetBkColor(kReadOnlyBackground);
        return readOnlyBrush_;
    }
    return CRecorderPage::OnCtlColor(pDC, pWnd, nCtlColor);
}
