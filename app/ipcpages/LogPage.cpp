/*
 * Searches the camera's log by date range and type and lists the answer. The change handlers keep
 * start_, end_ and logType_ up to date; OnBtnSearch packs the type and the pickers' dates into
 * query_ and sends it to the frame with a buffer for the records. The count then read from query_
 * decides between a message box and ShowResults, which decodes the records into rows. start_ and
 * end_ serve to reject a reversed range, while the search reads the pickers again.
 */
#include "ipcpages/LogPage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "byteorder/LittleEndian.h"

using namespace ipcpages;

namespace {

constexpr int kTypeTexts[] = {898, 983, 984, 985, 986};
constexpr int kFirstDetailText = 1072;
constexpr int kDetailCodes = 46;

// Makes two times comparable, the largest unit first: 31 March comes before 1 April of the same
// year because the month decides before the day. The day of the week is left out, as it says
// nothing about order.
auto Order(const SYSTEMTIME& t) {
    return std::make_tuple(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
                           t.wMilliseconds);
}

}  // namespace

BEGIN_MESSAGE_MAP(CIPCLogCfgDlg, CIpcPage)
ON_BN_CLICKED(CIPCLogCfgDlg::kSearchButton, &CIPCLogCfgDlg::OnBtnSearch)
ON_CBN_SELCHANGE(CIPCLogCfgDlg::kTypeList, &CIPCLogCfgDlg::OnTypeChange)
ON_NOTIFY(DTN_DATETIMECHANGE, CIPCLogCfgDlg::kStartPicker, &CIPCLogCfgDlg::OnStartChange)
ON_NOTIFY(DTN_DATETIMECHANGE, CIPCLogCfgDlg::kEndPicker, &CIPCLogCfgDlg::OnEndChange)
END_MESSAGE_MAP()

CIPCLogCfgDlg::CIPCLogCfgDlg() : CIpcPage(IDD, IpcLook::Grey) {}

std::string CIPCLogCfgDlg::TypeText(std::int32_t type) {
    return type >= 0 && type < static_cast<std::int32_t>(std::size(kTypeTexts))
               ? Lang(kTypeTexts[type])
               : std::string();
}

// Comparing with the printed number accepts the exact spelling alone: "7" gives text 1079, while
// "07", "46" and an empty code give an empty string.
std::string CIPCLogCfgDlg::DetailText(const std::string& code) {
    for (int i = 0; i < kDetailCodes; ++i) {
        if (code == std::to_string(i)) {
            return Lang(kFirstDetailText + i);
        }
    }
    return {};
}

BOOL CIPCLogCfgDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetLabels({{1068, 376}, {1114, 377}, {1112, 897}});
    SetUpButton(searchButton_, kSearchButton, 982);
    FillCombo(kTypeList, {Lang(898), Lang(983), Lang(984), Lang(985), Lang(986)});
    SetComboSelection(kTypeList, 0);
    logType_ = 0;

    list_.SubclassDlgItem(kResultList, this);
    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    CRect rect;
    list_.GetClientRect(&rect);
    const int quarter = rect.Width() / 4;
    // Column 0 has no width, so the visible cells are subitems 1 to 4. The corrections -60, -20,
    // +15 and +65 add up to zero, so the four columns still fill the client width: 800 pixels give
    // 140, 180, 215 and 265.
    list_.InsertColumn(0, "", LVCFMT_LEFT, 0);
    list_.InsertColumn(1, Lang(341).c_str(), LVCFMT_LEFT, quarter - 60);
    list_.InsertColumn(2, Lang(897).c_str(), LVCFMT_LEFT, quarter - 20);
    list_.InsertColumn(3, Lang(294).c_str(), LVCFMT_LEFT, quarter + 15);
    list_.InsertColumn(4, Lang(902).c_str(), LVCFMT_LEFT, quarter + 65);

    SYSTEMTIME now{};
    // One clock reading serves both pickers and both members, so the range starts out valid with
    // equal ends.
    GetLocalTime(&now);
    for (int id : {kStartPicker, kEndPicker}) {
        if (auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(id)); picker != nullptr) {
            picker->SetTime(&now);
        }
    }
    start_ = now;
    end_ = now;
    ApplyPageFont();
    return TRUE;
}

void CIPCLogCfgDlg::FillControls() {
    // The page can be filled before the list control is attached; there are no rows to remove
    // then.
    if (list_.m_hWnd != nullptr) {
        list_.DeleteAllItems();
    }
}

void CIPCLogCfgDlg::OnStartChange(NMHDR*, LRESULT* result) {
    auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(kStartPicker));
    SYSTEMTIME chosen{};
    if (picker != nullptr && picker->GetTime(&chosen) == GDT_VALID) {
        // A start later than the end is undone by putting the last accepted start back into the
        // picker; an equal time is accepted.
        if (Order(chosen) > Order(end_)) {
            picker->SetTime(&start_);
        } else {
            start_ = chosen;
        }
    }
    if (result != nullptr) {
        *result = 0;
    }
}

void CIPCLogCfgDlg::OnEndChange(NMHDR*, LRESULT* result) {
    auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(kEndPicker));
    SYSTEMTIME chosen{};
    if (picker != nullptr && picker->GetTime(&chosen) == GDT_VALID) {
        // The mirror of the start check: an end before the start goes back to the last accepted
        // end.
        if (Order(chosen) < Order(start_)) {
            picker->SetTime(&end_);
        } else {
            end_ = chosen;
        }
    }
    if (result != nullptr) {
        *result = 0;
    }
}

void CIPCLogCfgDlg::OnTypeChange() {
    // Without a choice the selection is negative, and the previous type stays in use.
    if (const int selected = ComboSelection(kTypeList); selected >= 0) {
        logType_ = selected;
    }
}

void CIPCLogCfgDlg::OnBtnSearch() {
    // The answer goes into a local buffer, so a search that fails or finds nothing leaves results_
    // as it was. Its size is the capacity ShowResults relies on.
    std::vector<IpcLogRecord> found(kLogEntryCapacity);
    SYSTEMTIME start{};
    SYSTEMTIME end{};
    if (auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(kStartPicker)); picker != nullptr) {
        picker->GetTime(&start);
    }
    if (auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(kEndPicker)); picker != nullptr) {
        picker->GetTime(&end);
    }
    // Whole days: the start day from midnight to the end day's last second.
    query_ = {};
    le::Writer w(query_.block, sizeof query_.block);
    w.I32(logType_);
    // The hours, minutes and seconds are written as WORD because a braced list in a range loop
    // needs elements of one type. The record is the type, six start fields and six end fields, 13
    // numbers or 52 bytes in that order.
    for (std::int32_t field : {start.wYear, start.wMonth, start.wDay, WORD{0}, WORD{0}, WORD{0}}) {
        w.I32(field);
    }
    for (std::int32_t field : {end.wYear, end.wMonth, end.wDay, WORD{23}, WORD{59}, WORD{59}}) {
        w.I32(field);
    }
    SendToFrame(WM_IPC_FIND_LOG, found.data(), reinterpret_cast<WPARAM>(&query_));
    // Read after the send, because the frame reports its result in the same record: a positive
    // count of entries, 0 for none, negative for a failure.
    const std::int32_t count = query_.Flag();
    if (count == 0) {
        list_.DeleteAllItems();
        Box(766);
    } else if (count < 0) {
        Box(181);  // the rows of the last search stay
    } else {
        results_ = found;
        ShowResults(count);
    }
}

void CIPCLogCfgDlg::ShowResults(int count) {
    list_.DeleteAllItems();
    // The buffer holds 1024 entries whatever count the frame reports.
    const int rows = std::min(count, static_cast<int>(kLogEntryCapacity));
    for (int i = 0; i < rows; ++i) {
        const std::uint8_t* entry = results_[static_cast<std::size_t>(i)].bytes;
        // The reads must follow the record's order: 4 bytes of type and 24 of time bring the
        // reader to the detail text at offset 28.
        le::Reader r(entry, kLogEntryBytes);
        const std::int32_t type = r.I32();
        std::int32_t time[6];
        for (std::int32_t& field : time) {
            field = r.I32();
        }
        const std::string detail = r.Text(kLogDetailBytes);
        char number[16];
        std::snprintf(number, sizeof number, "%d", i + 1);
        char when[64];
        std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", time[0], time[1], time[2],
                      time[3], time[4], time[5]);
        // The row has to exist before its subitems can be set, so the empty item goes in first.
        list_.InsertItem(i, "");
        list_.SetItemText(i, 1, number);
        list_.SetItemText(i, 2, TypeText(type).c_str());
        list_.SetItemText(i, 3, when);
        list_.SetItemText(i, 4, DetailText(detail).c_str());
    }
}
