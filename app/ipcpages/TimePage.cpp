/*
 * Shows and sets a camera's clock, time zone and NTP client. Everything passes through record_:
 * SetParamBlock or a successful query fills it, FillControls shows it, and OnBtnSave writes the
 * controls back into it and sends it to the frame. clockSet_ decides whether a save carries the
 * clock, so that changing the zone or NTP alone does not send back the time read earlier. It is
 * cleared when a record is loaded or shown, and set by a change to the date or time controls or by
 * a PC sync. The sync reaches the camera through the device manager instead of the frame.
 */
#include "ipcpages/TimePage.h"

#include <algorithm>
#include <cstring>

#include "camnet/Halvo.h"
#include "core/DeviceManager.h"
#include "ipcpages/IpcPageHelpers.h"
#include "winui/ComboBox.h"
#include "winui/Edit.h"

using namespace ipcpages;

namespace {

constexpr int kFirstZoneString = 215;
constexpr int kZoneCount = 32;

// These are offsets into record_.block: three 32-bit values, then 32 bytes of server text from 12
// to 43.
constexpr std::size_t kNtpOn = 0;
constexpr std::size_t kZone = 4;
constexpr std::size_t kPort = 8;
constexpr std::size_t kServer = 12;
constexpr std::size_t kServerBytes = 32;

int DaysInMonth(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must be 1 to 12, or the lookup leaves the table. For February, 2000 gives 29 days,
    // but 1900 gives 28 because it divides by 100 and not by 400.
    return month == 2 && leap ? 29 : days[month - 1];
}

bool IsDate(int year, int month, int day) {
    // The month is tested before DaysInMonth runs, and the short-circuit keeps a bad month away
    // from its table. An all-zero date fails at the year.
    return year >= 1900 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

std::string TwoDigits(int value) {
    return value < 10 ? "0" + std::to_string(value) : std::to_string(value);
}

}  // namespace

BEGIN_MESSAGE_MAP(CIPCTimeCfgDlg, CIpcPage)
ON_BN_CLICKED(CIPCTimeCfgDlg::kQueryButton, &CIPCTimeCfgDlg::OnBtnQuery)
ON_BN_CLICKED(CIPCTimeCfgDlg::kSaveButton, &CIPCTimeCfgDlg::OnBtnSave)
ON_BN_CLICKED(CIPCTimeCfgDlg::kSyncButton, &CIPCTimeCfgDlg::OnBtnSyncPc)
ON_BN_CLICKED(CIPCTimeCfgDlg::kNtpCheck, &CIPCTimeCfgDlg::OnNtpEnableClicked)
ON_CBN_SELCHANGE(CIPCTimeCfgDlg::kHourList, &CIPCTimeCfgDlg::OnClockListChanged)
ON_CBN_SELCHANGE(CIPCTimeCfgDlg::kMinuteList, &CIPCTimeCfgDlg::OnClockListChanged)
ON_CBN_SELCHANGE(CIPCTimeCfgDlg::kSecondList, &CIPCTimeCfgDlg::OnClockListChanged)
ON_NOTIFY(DTN_DATETIMECHANGE, CIPCTimeCfgDlg::kDatePicker, &CIPCTimeCfgDlg::OnDateChanged)
END_MESSAGE_MAP()

CIPCTimeCfgDlg::CIPCTimeCfgDlg() : CIpcPage(IDD, IpcLook::Grey) {}

void CIPCTimeCfgDlg::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    // The reset means a null or short block leaves default values, not parts of the previous
    // record.
    record_ = IpcTimeRequest{};
    if (block != nullptr) {
        std::memcpy(&record_, block, std::min(bytes, sizeof record_));
    }
    clockSet_ = false;
}

BOOL CIPCTimeCfgDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(queryButton_, kQueryButton, 274);
    SetUpButton(saveButton_, kSaveButton, 297);
    SetUpButton(syncButton_, kSyncButton, 214);
    // Entries start at 00 and run without gaps, so a list position equals its hour, minute or
    // second, and TakeClock can use the selection as the value.
    auto fill = [this](int id, int count) {
        if (auto* list = static_cast<CComboBox*>(GetDlgItem(id)); list != nullptr) {
            for (int i = 0; i < count; ++i) {
                list->AddString(CString(TwoDigits(i).c_str()));
            }
        }
    };
    fill(kHourList, 24);
    fill(kMinuteList, 60);
    fill(kSecondList, 60);
    if (auto* zones = static_cast<CComboBox*>(GetDlgItem(kZoneList)); zones != nullptr) {
        for (int i = 0; i < kZoneCount; ++i) {
            zones->AddString(CString(Lang(kFirstZoneString + i).c_str()));
        }
    }
    SetLabels({{1716, 208},
               {1717, 209},
               {1718, 294},
               {1719, 210},
               {kNtpCheck, 211},
               {1720, 461},
               {1724, 461},
               {1721, 212},
               {1722, 213}});
    FillControls();
    ApplyPageFont();
    // Five characters are enough for 65535 but also admit 99999, so OnBtnSave still checks the
    // range.
    LimitEdit(kPortEdit, 5);
    return TRUE;
}

void CIPCTimeCfgDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    const std::uint8_t* clock = record_.clock;
    // The clock is six 32-bit values from year to second, four bytes apart, so the hour is at 12.
    ShowClock(LoadI32(clock), LoadI32(clock + 4), LoadI32(clock + 8), LoadI32(clock + 12),
              LoadI32(clock + 16), LoadI32(clock + 20));
    SetComboSelection(kZoneList, LoadI32(record_.block + kZone));
    SetAddressValue(kServerAddress,
                    AddressTextToValue(ReadTextField(record_.block + kServer, kServerBytes)));
    SetItemText(kPortEdit, std::to_string(LoadI32(record_.block + kPort)));
    const bool on = LoadI32(record_.block + kNtpOn) != 0;
    SetChecked(kNtpCheck, on);
    ApplyNtpRule(on);
    // Clearing comes last, so a flag raised while the controls were being filled does not survive.
    clockSet_ = false;
}

void CIPCTimeCfgDlg::ShowClock(int year, int month, int day, int hour, int minute, int second) {
    // A record that holds no date (never read) leaves the picker as it is.
    if (IsDate(year, month, day)) {
        if (auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(kDatePicker))) {
            SYSTEMTIME date{};
            date.wYear = static_cast<WORD>(year);
            date.wMonth = static_cast<WORD>(month);
            date.wDay = static_cast<WORD>(day);
            picker->SetTime(&date);
        }
    }
    // The lists follow the record even when the date was rejected, so an all-zero clock selects
    // 00:00:00.
    SetComboSelection(kHourList, hour);
    SetComboSelection(kMinuteList, minute);
    SetComboSelection(kSecondList, second);
}

void CIPCTimeCfgDlg::ApplyNtpRule(bool on) {
    // Turning NTP off disables the address but makes the port read-only; the zone list is not
    // affected.
    EnableItems({kServerAddress}, on);
    if (auto* port = static_cast<CEdit*>(GetDlgItem(kPortEdit)); port != nullptr) {
        port->SetReadOnly(!on);
    }
}

void CIPCTimeCfgDlg::OnNtpEnableClicked() {
    ApplyNtpRule(Checked(kNtpCheck));
}

void CIPCTimeCfgDlg::OnClockListChanged() {
    clockSet_ = true;
}

void CIPCTimeCfgDlg::OnDateChanged(NMHDR*, LRESULT* result) {
    clockSet_ = true;
    *result = 0;
}

void CIPCTimeCfgDlg::OnBtnQuery() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    // The query fills a separate request, so when the flag comes back 0 the earlier record_ and
    // the controls stay as they are.
    IpcTimeRequest fresh{};
    SendToFrame(WM_IPC_GET_TIME, &fresh);
    if (fresh.Flag() == 0) {
        Box(181);
        return;
    }
    record_ = fresh;
    FillControls();
}

bool CIPCTimeCfgDlg::TakeClock() {
    SYSTEMTIME date{};
    if (auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(kDatePicker))) {
        picker->GetTime(&date);
    }
    const int fields[6] = {date.wYear,
                           date.wMonth,
                           date.wDay,
                           ComboSelection(kHourList),
                           ComboSelection(kMinuteList),
                           ComboSelection(kSecondList)};
    // Every field is checked before the first is stored, so a failure leaves record_.clock
    // untouched. A missing date picker leaves zeros, which IsDate refuses, and a negative list
    // position fails its range test.
    if (!IsDate(fields[0], fields[1], fields[2]) || fields[3] < 0 || fields[3] > 23 ||
        fields[4] < 0 || fields[4] > 59 || fields[5] < 0 || fields[5] > 59) {
        return false;
    }
    for (int i = 0; i < 6; ++i) {
        StoreI32(record_.clock + 4 * i, fields[i]);
    }
    return true;
}

void CIPCTimeCfgDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    StoreI32(record_.block + kNtpOn, Checked(kNtpCheck) ? 1 : 0);
    StoreI32(record_.block + kZone, ComboSelection(kZoneList));
    WriteTextField(record_.block + kServer, kServerBytes,
                   AddressValueToText(AddressValue(kServerAddress)));
    const PortText port = ReadPort(ItemText(kPortEdit));
    // An empty port counts as 0 and passes the range test below, whereas 70000 brings up the
    // message, returns the focus to the edit and sends nothing.
    const long portValue = port.empty ? 0 : port.value;
    StoreI32(record_.block + kPort, static_cast<std::int32_t>(portValue));
    if (portValue < 0 || portValue > 65535) {
        Box(182, 719);
        if (CWnd* edit = GetDlgItem(kPortEdit); edit != nullptr) {
            edit->SetFocus();
        }
        return;
    }
    const bool withClock = clockSet_;
    // TakeClock runs just when the clock was changed, so an invalid time on display cannot block a
    // save of zone or NTP settings. The last argument of the send tells the frame which of the two
    // cases it has.
    if (withClock && !TakeClock()) {
        Box(771, 719);
        return;
    }
    SendToFrame(WM_IPC_SET_TIME, &record_, withClock ? 0 : kIpcTimeSettingsOnly);
}

void CIPCTimeCfgDlg::OnBtnSyncPc() {
    SYSTEMTIME now{};
    // When localTime_ holds a function, it supplies the time in place of the system clock.
    if (localTime_) {
        now = localTime_();
    } else {
        GetLocalTime(&now);
    }
    // Showing the time matters beyond display: a later save reads the clock back from these
    // controls through TakeClock.
    ShowClock(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    const CameraTime clock{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
    const std::int32_t fields[6] = {clock.year, clock.month,  clock.day,
                                    clock.hour, clock.minute, clock.second};
    for (int i = 0; i < 6; ++i) {
        StoreI32(record_.clock + 4 * i, fields[i]);
    }
    // A later save sends this clock unless the operator sets another.
    clockSet_ = true;
    // By now the controls and record_ hold the PC time, and they keep it whether or not the camera
    // accepts it; the result affects just the message.
    const int synced = Manager().SetCameraTime(CurrentDevice(), clock);
    Box(synced != 0 ? 1 : 0, 719);
}
