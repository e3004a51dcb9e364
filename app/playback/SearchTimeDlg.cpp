/*
 * Offers a calendar and a column of record-type boxes from which a search takes its day and its
 * types. SetSearchDevice fits the boxes to the chosen device and records it in searchDevice_ and
 * hasPir_, which the click handling, the layout and the mask then consult. The parent starts the
 * search: the Search button's command is passed up to it, while GetSelectedDay and
 * GetRecordTypeMask give out the choices made. All and the single types exclude each other, and a
 * device of type 1 is held to one type at a time.
 */
#include "playback/SearchTimeDlg.h"

#include <ctime>

#include "camproto/CameraProtocol.h"
#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "core/LangTable.h"
#include "core/Utilities.h"
#include "winui/Button.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"

namespace {

constexpr COLORREF kBackground = RGB(50, 58, 81);

}  // namespace

BEGIN_MESSAGE_MAP(CSearchTimeDlg, CDialog)
ON_WM_CTLCOLOR()
ON_WM_PAINT()
END_MESSAGE_MAP()

CSearchTimeDlg::CSearchTimeDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CSearchTimeDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(kSearchId), searchButton_);
}

BOOL CSearchTimeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(kBackground);
    searchButton_.SetBitmaps(670, 0, 669, 0);
    searchButton_.SetWindowText(GetLangTable().GetLangText(934).c_str());
    searchButton_.SetShowText(TRUE);
    searchButton_.SetAlign(3);
    searchButton_.SetColor(CButtonST::kTextHot, RGB(255, 255, 255));
    searchButton_.SetColor(CButtonST::kTextNormal, RGB(255, 255, 255));
    searchButton_.DrawBorder(FALSE);
    searchButton_.DrawTransparent();
    calendar_.Create(POINT{5, 0}, this);
    calendar_.ShowWindow(SW_SHOW);
    const struct {
        int id;
        int text;
    } captions[] = {
        {kMotionId, 423}, {kSensorId, 424}, {kAllId, 381}, {kScheduleId, 422}, {kPirId, 1052}};
    for (const auto& caption : captions) {
        SetDlgItemLangText(this, caption.id, caption.text);
    }
    // The pane starts out searching for all types; the Pir box stays hidden until a device of type
    // 1 is chosen or ShowRecordTypes shows it.
    Check(kAllId, true);
    Show(kPirId, false);
    PlaceTypeBoxes();
    return TRUE;
}

HBRUSH CSearchTimeDlg::OnCtlColor(CDC* dc, CWnd*, UINT controlType) {
    if (controlType == CTLCOLOR_STATIC || controlType == CTLCOLOR_BTN) {
        dc->SetTextColor(RGB(255, 255, 255));
        dc->SetBkMode(TRANSPARENT);
    }
    return static_cast<HBRUSH>(brush_.GetSafeHandle());
}

void CSearchTimeDlg::OnPaint() {
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    paint.FillSolidRect(&client, kBackground);
    // The column hangs from the bottom edge, so placing it on each paint lets it follow a change
    // of the pane's height.
    PlaceTypeBoxes();
}

// The type boxes stand in a column at the Sensor box's left edge, counted up from the
// bottom: All, Schedule, Sensor, Motion and, with PIR, Pir.
void CSearchTimeDlg::PlaceTypeBoxes() {
    CWnd* sensor = GetDlgItem(kSensorId);
    if (sensor == nullptr) {
        return;
    }
    // The Sensor box is the anchor: its left edge and its height serve for the whole column.
    CRect box;
    sensor->GetWindowRect(&box);
    ScreenToClient(&box);
    CRect client;
    GetClientRect(&client);
    const int h = box.Height();
    const struct {
        int id;
        int k;
    } column[] = {{kAllId, 5}, {kScheduleId, 4}, {kSensorId, 3}, {kMotionId, 2}, {kPirId, 1}};
    for (const auto& entry : column) {
        if (entry.id == kPirId && hasPir_ == 0) {
            continue;
        }
        CWnd* item = GetDlgItem(entry.id);
        if (item == nullptr) {
            continue;
        }
        CRect at;
        item->GetWindowRect(&at);
        ScreenToClient(&at);
        // With a box height of 15 and a client bottom of 300, All (k 5) gets 300 - (5 * 20 + 5) =
        // 195 and Pir (k 1) gets 275. The slots are fixed, so without PIR the lowest one stays
        // empty and the others do not move.
        const int top = client.bottom - (entry.k * (h + 5) + 5);
        // Only a box out of place is moved. OnPaint calls this method, and moving boxes on every
        // paint could keep causing further paints.
        if (at.left != box.left || at.top != top) {
            item->SetWindowPos(nullptr, box.left, top, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

BOOL CSearchTimeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // Search is the main window's.
    if (id == static_cast<int>(kSearchId)) {
        if (GetParent() != nullptr) {
            GetParent()->SendMessage(WM_COMMAND, wParam, lParam);
        }
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED) {
        if (id == kAllId) {
            OnAllClicked();
            return TRUE;
        }
        if (id == kMotionId || id == kSensorId || id == kScheduleId || id == kPirId) {
            OnTypeClicked(id);
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

// The pane stays open; closing is left to the parent, which gets the command as a posted message.
void CSearchTimeDlg::OnCancel() {
    if (GetParent() != nullptr) {
        GetParent()->PostMessage(WM_COMMAND, IDCANCEL, 0);
    }
}

bool CSearchTimeDlg::Checked(int id) {
    return IsDlgButtonChecked(id) == BST_CHECKED;
}

void CSearchTimeDlg::Check(int id, bool on) {
    CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
}

void CSearchTimeDlg::Show(int id, bool show) {
    if (CWnd* item = GetDlgItem(id)) {
        item->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
}

// Clearing All changes no other box, so every box may end up clear. Check sends no BN_CLICKED, so
// this handler and OnTypeClicked do not set each other off.
void CSearchTimeDlg::OnAllClicked() {
    if (Checked(kAllId)) {
        for (int id : {kMotionId, kSensorId, kPirId, kScheduleId}) {
            Check(id, false);
        }
    }
}

// A click on a type drops All whether it set or cleared the box, since All would override the
// single types in RecordTypeMask.
void CSearchTimeDlg::OnTypeClicked(int id) {
    Check(kAllId, false);
    // A camera searches one type at a time.
    if (searchDevice_ > 0 && GetDeviceManager().GetDeviceType(searchDevice_) == 1) {
        for (int other : {kMotionId, kSensorId, kScheduleId, kPirId}) {
            if (other != id) {
                Check(other, false);
            }
        }
    }
}

void CSearchTimeDlg::ShowRecordTypes(BOOL show) {
    recordTypesShown_ = show != FALSE;
    for (int id : {kMotionId, kSensorId, kAllId, kPirId, kScheduleId}) {
        Show(id, show != FALSE);
    }
}

// Returns 1 with the first and last second of the chosen day, or 0 with both outputs untouched
// when there is no calendar or no valid day. Both pointers must be valid.
int CSearchTimeDlg::GetSelectedDay(std::uint32_t* start, std::uint32_t* end) {
    if (calendar_.m_hWnd == nullptr) {
        return 0;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    // The month's length is checked too, so a day 31 in April is refused.
    if (calendar_.GetSelDate(&year, &month, &day) < 1 || day < 1 || day > 31 ||
        day > CalendarDaysInMonth(year, month)) {
        return 0;
    }
    // Recorder wall clock: the day's bounds with no zone shift.
    struct tm fields {};
    // Years count from 1900 and months from 0: 5 March 2024 becomes 124, 2, 5. The zeroed fields
    // make the first bound 00:00:00; the second is 23:59:59, so the range includes its end.
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    *start = MakeUnixTime(fields);
    fields.tm_hour = 23;
    fields.tm_min = 59;
    fields.tm_sec = 59;
    *end = MakeUnixTime(fields);
    return 1;
}

std::uint32_t CSearchTimeDlg::GetRecordTypeMask() {
    RecordTypeChecks checks;
    checks.all = Checked(kAllId);
    checks.motion = Checked(kMotionId);
    checks.sensor = Checked(kSensorId);
    checks.schedule = Checked(kScheduleId);
    checks.pir = Checked(kPirId);
    return RecordTypeMask(checks, hasPir_ != 0);
}

void CSearchTimeDlg::SetRecordMonths(const std::uint32_t* monthMasks, std::int32_t monthCount,
                                     std::int32_t firstYear, std::int32_t firstMonth) {
    // The masks are copied into the member, so the caller's array need not outlive the call. A
    // null array or a count of 0 or less leaves it empty, and the calendar then gets a count of 0.
    monthMasks_.clear();
    if (monthMasks != nullptr && monthCount > 0) {
        monthMasks_.assign(monthMasks, monthMasks + monthCount);
    }
    if (calendar_.m_hWnd != nullptr) {
        calendar_.SetMarkDays(monthMasks_.data(), static_cast<unsigned>(monthMasks_.size()),
                              firstYear & 0xFFFF, firstMonth & 0xFF);
    }
}

// Does nothing with flag 0 or before the window exists. An id of 0 or less means no particular
// device: the four common boxes are shown and All is checked.
void CSearchTimeDlg::SetSearchDevice(std::int32_t deviceId, int flag) {
    if (flag == 0 || m_hWnd == nullptr) {
        return;
    }
    if (deviceId <= 0) {
        for (int id : {kAllId, kSensorId, kMotionId, kScheduleId}) {
            Show(id, true);
        }
        Check(kAllId, true);
        recordTypesShown_ = true;
        Invalidate();
        return;
    }
    searchDevice_ = deviceId;
    recordTypesShown_ = true;
    CDeviceManager& devices = GetDeviceManager();
    if (devices.GetDeviceType(deviceId) == 1) {
        hasPir_ = 1;
        for (int id : {kPirId, kSensorId, kMotionId, kScheduleId, kAllId}) {
            Show(id, true);
        }
        // Checks made for a device that allows several types are cut down to one, the first in the
        // order Schedule, Sensor, Motion, Pir. With Sensor and Motion checked, Sensor stays and
        // Motion is cleared.
        if (!Checked(kAllId)) {
            bool kept = false;
            for (int id : {kScheduleId, kSensorId, kMotionId, kPirId}) {
                if (Checked(id)) {
                    Check(id, !kept);
                    kept = true;
                }
            }
        }
        // Only some camera models have a PIR sensor; a model that cannot be read keeps the box.
        // Read with the window usable (unread, it counts as a PIR model); a device chosen
        // meanwhile has the boxes to itself.
        const std::int32_t loginId = devices.GetLoginId(deviceId);
        // Preset to the PIR model's code, so a wait that brings no answer leaves the Pir box in
        // view; the failed read inside the call falls back to the same code.
        std::uint32_t code = camproto::kModelCodePir;
        if (AwaitDeviceCall<std::uint32_t>(
                [loginId] {
                    std::uint8_t model[76] = {};
                    std::uint32_t read = camproto::kModelCodePir;
                    if (kx_net_getParam(loginId, camproto::IPC_PARAM_DEVICE_MODEL, model,
                                        sizeof(model)) == 0) {
                        // The code lies at a byte offset in a raw buffer, so it is copied out
                        // instead of being read through a cast pointer, which could be misaligned.
                        std::memcpy(&read, model + camproto::kModelCodeOffset, sizeof(read));
                    }
                    return read;
                },
                &code) &&
            searchDevice_ == deviceId && code != camproto::kModelCodePir) {
            Show(kPirId, false);
        }
        // The wait can let another choice of device in. Going on would then lay out the boxes for
        // a device no longer chosen.
        if (searchDevice_ != deviceId) {
            return;
        }
    } else {
        // With this at 0 a Pir check left over from a camera no longer counts in the mask,
        // although the hidden box keeps it.
        hasPir_ = 0;
        for (int id : {kSensorId, kMotionId, kScheduleId, kAllId}) {
            Show(id, true);
        }
        Show(kPirId, false);
    }
    // Comes after hasPir_ is settled, because the layout skips the Pir box when it is 0.
    PlaceTypeBoxes();
    Invalidate();
}
