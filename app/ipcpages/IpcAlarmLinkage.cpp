/*
 * Handles the group of alarm action controls for whichever page it is given: output, recording,
 * snapshot, mail, FTP and, if withPtz_ is set, PTZ. Create fills the lists and must run first,
 * because Fill and Read translate between record values and list positions. Fill puts a record
 * into the controls and then greys the rows that are off; Read writes the controls back into a
 * record. The small index functions hold the value rules for both directions, so a list and its
 * conversion have to change together.
 */
#include "ipcpages/IpcAlarmLinkage.h"

#include <string>

#include "byteorder/LittleEndian.h"
#include "core/LangTable.h"
#include "winui/ComboBox.h"
#include "winui/Dialog.h"

namespace ipcpages {

namespace {

constexpr int kHeading = 1946;
constexpr int kOutputList = 1954;
constexpr int kRecordList = 1949;
constexpr int kSnapshotList = 1955;
constexpr int kMailText = 1959;
constexpr int kMailImage = 1967;
constexpr int kFtpText = 1970;
constexpr int kFtpImage = 1971;
constexpr int kPtzGroup = 2185;
constexpr int kPtzTitle = 2148;
constexpr int kPtzTypeLabel = 2183;
constexpr int kPtzNumberLabel = 2184;

// The position here is the list index. Create, RecordDurationIndex and RecordDurationOf all use
// this array, so a new duration needs adding only here.
constexpr int kRecordDurations[] = {5, 10, 30, 60, 120, 300, 600, 900, 1200, 1800};
constexpr int kRecordEntries = sizeof kRecordDurations / sizeof kRecordDurations[0];

// The cast is unchecked, so the id must belong to a combo box. A page without the control gives
// null, which the callers test.
CComboBox* Combo(CWnd& page, int id) {
    return static_cast<CComboBox*>(page.GetDlgItem(id));
}

// Clearing first lets the list be refilled for another type. With last below first, as for 0
// entries, it stays empty.
void FillNumberList(CWnd& page, int id, int first, int last) {
    if (CComboBox* list = Combo(page, id); list != nullptr) {
        list->ResetContent();
        for (int value = first; value <= last; ++value) {
            list->AddString(std::to_string(value).c_str());
        }
    }
}

void Select(CWnd& page, int id, int index) {
    if (CComboBox* list = Combo(page, id); list != nullptr) {
        list->SetCurSel(index);
    }
}

// -1 stands for both a missing list and a list without a choice.
int Selection(CWnd& page, int id) {
    CComboBox* list = Combo(page, id);
    return list != nullptr ? list->GetCurSel() : -1;
}

bool Checked(CWnd& page, int id) {
    return page.IsDlgButtonChecked(id) == BST_CHECKED;
}

void Check(CWnd& page, int id, bool on) {
    page.CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
}

void Enable(CWnd& page, std::initializer_list<int> ids, bool on) {
    for (int id : ids) {
        if (CWnd* item = page.GetDlgItem(id); item != nullptr) {
            item->EnableWindow(on ? TRUE : FALSE);
        }
    }
}

}  // namespace

// 7 seconds is entry 6; values outside 1 to 10 select the first entry.
int OutputDurationIndex(int seconds) {
    return seconds >= 1 && seconds <= 10 ? seconds - 1 : 0;
}

// 120 seconds gives index 4; a duration not in the table, such as 45, gives 0.
int RecordDurationIndex(int seconds) {
    for (int i = 0; i < kRecordEntries; ++i) {
        if (kRecordDurations[i] == seconds) {
            return i;
        }
    }
    return 0;
}

// Accepts the -1 of an empty selection and answers with the first duration, 5 seconds.
int RecordDurationOf(int index) {
    return index >= 0 && index < kRecordEntries ? kRecordDurations[index] : kRecordDurations[0];
}

int SnapshotCountIndex(int count) {
    return count == 1 || count == 2 ? count - 1 : 0;
}

// How many numbers each type offers. The largest, 256, still fits a record byte because the number
// is stored from 0 to 255.
int PtzNumbersOf(int type) {
    switch (type) {
        case 0:
            return 256;
        case 1:
        case 3:
            return 8;
        case 2:
            return 4;
        default:
            return 0;
    }
}

// 0 for a type outside the four known ones; the check also keeps the array access in range.
int PtzTypeTextId(int type) {
    constexpr int texts[] = {347, 359, 1044, 1045};
    return type >= 0 && type < 4 ? texts[type] : 0;
}

int PtzNumberLabelId(int type) {
    return type == 3 ? 1046 : 15;
}

bool IsDomeModel(std::int32_t modelCode) {
    return modelCode == 0xA10 || modelCode == 0xA11 || modelCode == 0xA20 || modelCode == 0xA21;
}

void CIpcAlarmLinkage::Create(CWnd& page) const {
    FillNumberList(page, kOutputList, 1, 10);
    if (CComboBox* list = Combo(page, kRecordList); list != nullptr) {
        list->ResetContent();
        for (int seconds : kRecordDurations) {
            list->AddString(std::to_string(seconds).c_str());
        }
    }
    FillNumberList(page, kSnapshotList, 1, 2);
    // Refilling a list drops its choice, so each one is put back on its first entry.
    for (int id : {kOutputList, kRecordList, kSnapshotList}) {
        Select(page, id, 0);
    }
    Check(page, kMailText, true);
    Check(page, kFtpText, true);
    const std::pair<int, int> labels[] = {
        {kHeading, 54},     {1947, 49},           {1951, 50},        {1956, 51},
        {1950, 1118},       {1953, 1118},         {1958, 47},        {kOutputCheck, 52},
        {kRecordCheck, 53}, {kSnapshotCheck, 53}, {kMailCheck, 211}, {kFtpCheck, 211},
        {kMailText, 46},    {kMailImage, 45},     {kFtpText, 46},    {kFtpImage, 45},
    };
    for (const auto& [control, text] : labels) {
        SetDlgItemLangText(&page, control, text);
    }
    page.SetDlgItemText(1963, "E-mail");
    page.SetDlgItemText(1964, "FTP");
    if (withPtz_) {
        SetDlgItemLangText(&page, kPtzCheck, 211);
        SetDlgItemLangText(&page, kPtzTypeLabel, 14);
        page.SetDlgItemText(kPtzTitle, "PTZ");
        if (CComboBox* types = Combo(page, kPtzTypeList); types != nullptr) {
            types->ResetContent();
            for (int type = 0; type < 4; ++type) {
                types->AddString(GetLangTable().GetLangText(PtzTypeTextId(type)).c_str());
            }
            types->SetCurSel(0);
        }
        // Setting a selection from code raises no change notification, so the numbers for type 0
        // are filled by hand.
        FillNumbers(page, 0);
    }
}

// Leaves the number list without a choice; OnPtzTypeChanged selects one afterwards.
void CIpcAlarmLinkage::FillNumbers(CWnd& page, int type) const {
    FillNumberList(page, kPtzNumberList, 1, PtzNumbersOf(type));
    SetDlgItemLangText(&page, kPtzNumberLabel, PtzNumberLabelId(type));
}

// Works from the check boxes as they are now, so it has to run after they are set. The check boxes
// themselves stay enabled, so a row can be switched on again.
void CIpcAlarmLinkage::EnableRows(CWnd& page) const {
    Enable(page, {kOutputList}, Checked(page, kOutputCheck));
    Enable(page, {kRecordList}, Checked(page, kRecordCheck));
    Enable(page, {kSnapshotList}, Checked(page, kSnapshotCheck));
    Enable(page, {kMailText, kMailImage}, Checked(page, kMailCheck));
    Enable(page, {kFtpText, kFtpImage}, Checked(page, kFtpCheck));
    if (withPtz_) {
        Enable(page, {kPtzTypeList, kPtzNumberList}, Checked(page, kPtzCheck));
    }
}

// Output, recording and snapshot switches are 32-bit values, while the mail, FTP and PTZ ones are
// single bytes.
void CIpcAlarmLinkage::Fill(CWnd& page, const std::uint8_t* record) const {
    using namespace linkage;
    Check(page, kOutputCheck, le::LoadU32(record + kOutputEnable) != 0);
    Check(page, kRecordCheck, le::LoadU32(record + kRecordEnable) != 0);
    Check(page, kSnapshotCheck, le::LoadU32(record + kSnapshotEnable) != 0);
    Check(page, kMailCheck, record[kMailEnable] != 0);
    // Content 0 means text and any other value image. Both buttons are set each time, since
    // checking one from code does not clear the other.
    Check(page, kMailText, record[kMailContent] == 0);
    Check(page, kMailImage, record[kMailContent] != 0);
    Check(page, kFtpCheck, record[kFtpEnable] != 0);
    Check(page, kFtpText, record[kFtpContent] == 0);
    Check(page, kFtpImage, record[kFtpContent] != 0);
    Select(page, kOutputList, OutputDurationIndex(le::LoadU16(record + kOutputSeconds)));
    Select(page, kRecordList, RecordDurationIndex(le::LoadU16(record + kRecordSeconds)));
    Select(page, kSnapshotList, SnapshotCountIndex(record[kSnapshotCount]));
    if (withPtz_) {
        Check(page, kPtzCheck, record[kPtzEnable] != 0);
        // A type of 4 or more has no entry; -1 clears the choice instead of showing a wrong type.
        Select(page, kPtzTypeList, record[kPtzType] < 4 ? record[kPtzType] : -1);
        CComboBox* numbers = Combo(page, kPtzNumberList);
        const int count = numbers != nullptr ? numbers->GetCount() : 0;
        Select(page, kPtzNumberList, record[kPtzNumber] < count ? record[kPtzNumber] : -1);
    }
    EnableRows(page);
}

// Changes only the fields it knows, so a caller who passes the loaded record keeps its other
// bytes.
void CIpcAlarmLinkage::Read(CWnd& page, std::uint8_t* record) const {
    using namespace linkage;
    le::StoreU32(record + kOutputEnable, Checked(page, kOutputCheck) ? 1 : 0);
    le::StoreU32(record + kRecordEnable, Checked(page, kRecordCheck) ? 1 : 0);
    le::StoreU32(record + kSnapshotEnable, Checked(page, kSnapshotCheck) ? 1 : 0);
    const int output = Selection(page, kOutputList);
    // Entry 6 is stored as 7 seconds; without a choice 1 second is stored.
    le::StoreU16(record + kOutputSeconds, static_cast<std::uint16_t>(output >= 0 ? output + 1 : 1));
    le::StoreU16(record + kRecordSeconds,
                 static_cast<std::uint16_t>(RecordDurationOf(Selection(page, kRecordList))));
    const int count = Selection(page, kSnapshotList);
    record[kSnapshotCount] = static_cast<std::uint8_t>(count >= 0 ? count + 1 : 1);
    record[kMailEnable] = Checked(page, kMailCheck) ? 1 : 0;
    record[kMailContent] = Checked(page, kMailText) ? 0 : 1;
    record[kFtpEnable] = Checked(page, kFtpCheck) ? 1 : 0;
    record[kFtpContent] = Checked(page, kFtpText) ? 0 : 1;
    if (withPtz_) {
        record[kPtzEnable] = Checked(page, kPtzCheck) ? 1 : 0;
        // Type and number are stored as plain list positions, without the + 1 used above: the
        // number shown as 5 is stored as 4.
        const int type = Selection(page, kPtzTypeList);
        const int number = Selection(page, kPtzNumberList);
        // A list without a choice keeps the byte it could not show.
        if (type >= 0) {
            record[kPtzType] = static_cast<std::uint8_t>(type);
        }
        if (number >= 0) {
            record[kPtzNumber] = static_cast<std::uint8_t>(number);
        }
    }
}

// Types offer different amounts of numbers, so the old choice may not exist in the new list and
// the first entry is taken.
void CIpcAlarmLinkage::OnPtzTypeChanged(CWnd& page) const {
    const int type = Selection(page, kPtzTypeList);
    FillNumbers(page, type >= 0 ? type : 0);
    Select(page, kPtzNumberList, 0);
}

// Visibility depends on the model alone, not on the record or the check box; controls the page
// lacks are skipped.
void CIpcAlarmLinkage::ShowPtzLinkControls(CWnd& page, std::int32_t modelCode) const {
    const int show = IsDomeModel(modelCode) ? SW_SHOW : SW_HIDE;
    for (int id : {kPtzGroup, kPtzTitle, kPtzCheck, kPtzTypeLabel, kPtzNumberLabel, kPtzTypeList,
                   kPtzNumberList}) {
        if (CWnd* item = page.GetDlgItem(id); item != nullptr) {
            item->ShowWindow(show);
        }
    }
}

}  // namespace ipcpages
