/*
 * Shows the names and delays of the alarm outputs and the buzzer setting, and writes edited values
 * back to the recorder. LoadPage keeps copies of both blocks in items_ and buzzer_ and sets
 * outputCount_, which bounds the row loops, so it has to run before the page is compared or saved.
 * ShowBlocks fills the controls from loaded or default blocks alike. On the way back
 * UpdateData(TRUE) fetches the controls, then StoreRows and BuildBuzzer write them over the kept
 * bytes.
 */
#include "recorderpages/AlarmOutDlg.h"

#include <strings.h>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/DialogDataHelpers.h"
#include "controls/MessageBoxes.h"
#include "core/CodePage.h"
#include "core/LittleEndian.h"
#include "corvane/DvrConfig.h"
#include "rcframe/RemoteConfigMessages.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"
#include "winui/Gdi.h"
#include "winui/MessageBox.h"

namespace {

constexpr int kNameEdits[] = {1448, 1449, 1450, 1451};
constexpr int kDelayLists[] = {1453, 1454, 1455, 1456};
constexpr int kAllCheck = 1085;
constexpr int kAllList = 1457;
constexpr int kVoiceCheck = 1439;
constexpr int kVoiceList = 1459;
constexpr int kScheduleButton = 1803;
constexpr int kColumnCaptions[] = {1447, 1295};
constexpr int kLogTitle = 434;
constexpr int kNameMessage = 979;
constexpr int kAlwaysText = 747;
constexpr int kScheduleCaption = 435;
constexpr int kAlarmOutSchedule = 2;

// Byte offsets inside an output item: the delay is a little-endian 16-bit number and the name
// takes the rest of the item.
constexpr int kDelayField = 2;
constexpr int kNameField = 4;

constexpr COLORREF kHeaderColour = RGB(33, 33, 41);
constexpr COLORREF kDisabledEditColour = RGB(236, 232, 216);
constexpr COLORREF kLineColour = RGB(255, 255, 255);

constexpr const char* kDelayTexts[] = {"5", "10", "20", "30", "60", "120"};

// "Always" (any case) is 0xFFFF, anything else its number.
std::uint16_t DelayOfText(const CString& text) {
    if (strcasecmp(text, Text(kAlwaysText).c_str()) == 0) {
        return CAlarmOutDlg::kAlways;
    }
    return static_cast<std::uint16_t>(std::atoi(text));
}

CString DelayText(std::uint16_t delay) {
    return delay == CAlarmOutDlg::kAlways ? CString(Text(kAlwaysText).c_str())
                                          : CString(std::to_string(delay).c_str());
}

// The list's prefix search from the second entry on: 12 selects "120", 15 nothing.
void SelectDelay(CComboBox& list, std::uint16_t delay) {
    // A search without a match leaves the selection alone, so it is cleared first. A delay of 15
    // thus ends up without a choice, and StoreDelay then keeps the 15 on saving.
    list.SetCurSel(-1);
    list.SelectString(0, DelayText(delay));
}

// The list's delay into a field; a list without a choice keeps the field.
void StoreDelay(const CComboBox& list, std::uint8_t* field) {
    const int choice = list.GetCurSel();
    if (choice < 0) {
        return;
    }
    CString text;
    list.GetLBText(choice, text);
    le::StoreU16(field, DelayOfText(text));
}

}  // namespace

// EN_CHANGE arrives when the program sets the text of an edit as well as on typing, so the name
// handlers also run while ShowBlocks fills the rows.
BEGIN_MESSAGE_MAP(CAlarmOutDlg, CRecorderPage)
ON_BN_CLICKED(1188, &CAlarmOutDlg::OnBtnDefault)
ON_BN_CLICKED(1216, &CAlarmOutDlg::OnBtnApply)
ON_BN_CLICKED(1803, &CAlarmOutDlg::OnBtnSchedule)
ON_BN_CLICKED(1085, &CAlarmOutDlg::OnCheckAll)
ON_BN_CLICKED(1439, &CAlarmOutDlg::OnCheckVoiceAlarm)
ON_EN_CHANGE(1448, &CAlarmOutDlg::OnNameChange1)
ON_EN_CHANGE(1449, &CAlarmOutDlg::OnNameChange2)
ON_EN_CHANGE(1450, &CAlarmOutDlg::OnNameChange3)
ON_EN_CHANGE(1451, &CAlarmOutDlg::OnNameChange4)
ON_WM_PAINT()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CAlarmOutDlg::CAlarmOutDlg() : CRecorderPage(IDD) {
    for (int i = 0; i < kRows; ++i) {
        nameGuards_[static_cast<std::size_t>(i)] = {kNameEdits[i], kNameLimit, kNameMessage,
                                                    "alarmout.name" + std::to_string(i + 1), false};
    }
}

void CAlarmOutDlg::DoDataExchange(CDataExchange* pDX) {
    CRecorderPage::DoDataExchange(pDX);
    for (std::size_t i = 0; i < kRows; ++i) {
        DDX_Control(pDX, kNameEdits[i], nameEdits_[i]);
        DDX_Control(pDX, kDelayLists[i], delayLists_[i]);
        DDX_Text(pDX, kNameEdits[i], names_[i]);
    }
    DDX_Control(pDX, kAllList, allList_);
    DDX_Control(pDX, kVoiceList, voiceDelayList_);
    DDX_Check(pDX, kVoiceCheck, voiceAlarm_);
    DDX_CBString(pDX, kVoiceList, voiceDelay_);
}

BOOL CAlarmOutDlg::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    headerBrush_.CreateSolidBrush(kHeaderColour);
    disabledEditBrush_.CreateSolidBrush(kDisabledEditColour);
    auto fill = [](CComboBox& list) {
        for (const char* text : kDelayTexts) {
            list.AddString(text);
        }
        list.AddString(Text(kAlwaysText).c_str());
    };
    for (CComboBox& list : delayLists_) {
        fill(list);
    }
    fill(allList_);
    fill(voiceDelayList_);
    allList_.SetCurSel(0);
    voiceDelayList_.SetCurSel(0);
    if (GetDlgItem(kScheduleButton) != nullptr) {
        scheduleButton_.SubclassDlgItem(kScheduleButton, this);
        StylePageButton(scheduleButton_, 447, 446, kScheduleCaption);
    }
    SetLabels({{1447, 713}, {1295, 682}, {1446, 381}, {1438, 710}, {1440, 682}});
    for (std::size_t i = 0; i < kRows; ++i) {
        nameEdits_[i].LimitText(kNameLimit);
        nameGuards_[i].busy = false;
    }
    return TRUE;
}

void CAlarmOutDlg::ShowBlocks(const std::uint8_t* outputs, int outputsSize,
                              const std::uint8_t* buzzer, int buzzerSize) {
    // Rows stop at the smallest of the loaded count, kRows and the whole items in the given block,
    // since a default block may differ in size from the loaded one.
    const int rows = std::min(outputCount_, kRows);
    for (int i = 0; outputs != nullptr && i < rows && (i + 1) * kItemBytes <= outputsSize; ++i) {
        const std::size_t row = static_cast<std::size_t>(i);
        const std::uint8_t* item = outputs + i * kItemBytes;
        // The name may fill its field without a closing zero, so strnlen bounds the read below.
        const char* name = reinterpret_cast<const char*>(item + kNameField);
        nameEdits_[row].EnableWindow(TRUE);
        delayLists_[row].EnableWindow(TRUE);
        // Runs the name check, which cuts a long name to 32 characters.
        nameEdits_[row].SetWindowText(
            Utf8ToAnsi(std::string(name, strnlen(name, kItemBytes - kNameField)).c_str()));
        nameEdits_[row].LimitText(kStoredNameLimit);
        SelectDelay(delayLists_[row], le::LoadU16(item + kDelayField));
    }
    if (buzzer != nullptr && buzzerSize >= kBuzzerBytes) {
        voiceAlarm_ = buzzer[0];
        voiceDelayList_.EnableWindow(voiceAlarm_ != 0);
        voiceDelay_ = DelayText(le::LoadU16(buzzer + 2));
        // A delay the list lacks shows no entry.
        voiceDelayList_.SetCurSel(-1);
    }
    UpdateData(FALSE);
}

void CAlarmOutDlg::LoadPage() {
    items_ = CopyCurrent(corvane::DVR_CFG_ALARM_OUT);
    // The division ignores a partial item at the end, and the resize cuts it off so that items_
    // holds whole items only.
    outputCount_ = static_cast<int>(items_.size() / kItemBytes);
    items_.resize(static_cast<std::size_t>(outputCount_) * kItemBytes);
    for (int i = outputCount_; i < kRows; ++i) {
        nameEdits_[static_cast<std::size_t>(i)].EnableWindow(FALSE);
        delayLists_[static_cast<std::size_t>(i)].EnableWindow(FALSE);
    }
    int size = 0;
    const std::uint8_t* buzzer = CurrentBlock(corvane::DVR_CFG_BUZZER, &size);
    if (buzzer != nullptr && size >= kBuzzerBytes) {
        std::memcpy(buzzer_.data(), buzzer, kBuzzerBytes);
    }
    ShowBlocks(items_.data(), static_cast<int>(items_.size()), buzzer, size);
    // SetCheck sends no click, so OnCheckAll is called by hand; it also settles which lists are
    // enabled after ShowBlocks.
    static_cast<CButton*>(GetDlgItem(kAllCheck))->SetCheck(BST_UNCHECKED);
    OnCheckAll();
}

void CAlarmOutDlg::OnCheckAll() {
    const bool all = static_cast<CButton*>(GetDlgItem(kAllCheck))->GetCheck() == BST_CHECKED;
    for (int i = 0; i < std::min(outputCount_, kRows); ++i) {
        delayLists_[static_cast<std::size_t>(i)].EnableWindow(!all);
    }
    allList_.EnableWindow(all);
}

void CAlarmOutDlg::OnCheckVoiceAlarm() {
    // The click changes only the box, so voiceAlarm_ has to be fetched before it can decide about
    // the list.
    UpdateData(TRUE);
    voiceDelayList_.EnableWindow(voiceAlarm_ != 0);
}

// Needs UpdateData(TRUE) first, because the names come from names_ and not from the edits. The
// first two bytes of an item and the items past kRows stay as loaded.
void CAlarmOutDlg::StoreRows() {
    // OnCheckAll enables the shared list only while the All box is ticked, so its enabled state
    // serves as the flag here. Enabling it elsewhere would make every row take its delay.
    const bool all = allList_.IsWindowEnabled() != FALSE;
    for (int i = 0; i < std::min(outputCount_, kRows); ++i) {
        const std::size_t row = static_cast<std::size_t>(i);
        std::uint8_t* item = items_.data() + i * kItemBytes;
        AnsiToUtf8(names_[row], reinterpret_cast<char*>(item + kNameField), kStoredNameLimit + 1);
        StoreDelay(all ? allList_ : delayLists_[row], item + kDelayField);
    }
}

std::vector<std::uint8_t> CAlarmOutDlg::BuildBuzzer() {
    // Starts from the loaded bytes, so a delay the list does not offer survives; buzzer_ itself is
    // not changed.
    std::vector<std::uint8_t> block(buzzer_.begin(), buzzer_.end());
    block[0] = static_cast<std::uint8_t>(voiceAlarm_ & 0xFF);
    block[1] = 0;
    StoreDelay(voiceDelayList_, block.data() + 2);
    return block;
}

bool CAlarmOutDlg::IsPageUnchanged() {
    UpdateData(TRUE);
    // Comparing also writes the control values into items_, which from here on holds the edits and
    // no longer the loaded block.
    StoreRows();
    return IsBlockUnchanged(corvane::DVR_CFG_ALARM_OUT, items_) &&
           IsBlockUnchanged(corvane::DVR_CFG_BUZZER, BuildBuzzer());
}

int CAlarmOutDlg::SavePage() {
    UpdateData(TRUE);
    // Checked before StoreRows, so a refused name leaves items_ as it was and nothing is sent.
    for (int i = 0; i < std::min(outputCount_, kRows); ++i) {
        if (names_[static_cast<std::size_t>(i)].GetLength() > kStoredNameLimit) {
            AfxMessageBox("名字过长!");
            nameEdits_[static_cast<std::size_t>(i)].SetFocus();
            return 0;
        }
    }
    StoreRows();
    std::vector<std::uint8_t> buzzer = BuildBuzzer();
    if (ReportClosedSession()) {
        return 0;
    }
    // Both blocks are applied even when the first one fails. One success is enough for the log and
    // for a return of 1: outputs saved with the buzzer refused still counts as saved.
    const int outputsResult = ApplyBlock(corvane::DVR_CFG_ALARM_OUT, items_);
    const int buzzerResult = ApplyBlock(corvane::DVR_CFG_BUZZER, buzzer);
    ShowSaveResults({outputsResult, buzzerResult, kSaveResultsEnd});
    const bool saved = outputsResult == kApplySaved || buzzerResult == kApplySaved;
    WriteSaveLog(kLogTitle, saved);
    return saved ? 1 : 0;
}

void CAlarmOutDlg::OnBtnApply() {
    SavePage();
}

void CAlarmOutDlg::OnBtnDefault() {
    int outputsSize = 0;
    const std::uint8_t* outputs = DefaultBlock(corvane::DVR_CFG_ALARM_OUT, &outputsSize);
    int buzzerSize = 0;
    const std::uint8_t* buzzer = DefaultBlock(corvane::DVR_CFG_BUZZER, &buzzerSize);
    // Only the page changes here; the recorder keeps its settings until SavePage runs.
    ShowBlocks(outputs, outputsSize, buzzer, buzzerSize);
}

void CAlarmOutDlg::OnBtnSchedule() {
    if (CWnd* frame = GetParent(); frame != nullptr) {
        frame->SendMessage(WM_RC_SHOW_ALARM_SCHEDULE, 0, kAlarmOutSchedule);
    }
}

// A change handler is not told which edit changed, so each edit has its own, bound to the guard
// and the name of its row.
void CAlarmOutDlg::OnNameChange1() {
    RunTextGuard(nameGuards_[0], names_[0]);
}

void CAlarmOutDlg::OnNameChange2() {
    RunTextGuard(nameGuards_[1], names_[1]);
}

void CAlarmOutDlg::OnNameChange3() {
    RunTextGuard(nameGuards_[2], names_[2]);
}

void CAlarmOutDlg::OnNameChange4() {
    RunTextGuard(nameGuards_[3], names_[3]);
}

void CAlarmOutDlg::OnPaint() {
    CPaintDC dc(this);
    CPen pen(PS_SOLID, 1, kLineColour);
    CPen* oldPen = dc.SelectObject(&pen);
    // The rectangle is in dialog units, which MapDialogRect turns into pixels for the dialog's
    // font, so the frame keeps pace with the controls. The column offsets 33 and 270 below are
    // pixels already.
    CRect table(15, 30, 355, 183);
    MapDialogRect(&table);
    dc.MoveTo(table.left, table.top);
    dc.LineTo(table.right, table.top);
    dc.LineTo(table.right, table.bottom);
    dc.LineTo(table.left, table.bottom);
    dc.LineTo(table.left, table.top);
    // Integer division leaves the remainder to the last row: a height of 250 gives rows of 41, the
    // last inner line falls at 205 and the last row is 45 high.
    const int rowHeight = table.Height() / 6;
    dc.FillSolidRect(table.left + 1, table.top + 1, table.Width() - 2, rowHeight - 1,
                     kHeaderColour);
    for (int i = 0; i <= 5; ++i) {
        dc.MoveTo(table.left, table.top + i * rowHeight);
        dc.LineTo(table.right, table.top + i * rowHeight);
    }
    for (int x : {table.left + 33, table.left + 270}) {
        dc.MoveTo(x, table.top);
        dc.LineTo(x, table.bottom);
    }
    CRect voice(15, 190, 355, 250);
    MapDialogRect(&voice);
    dc.MoveTo(voice.left, voice.top);
    dc.LineTo(voice.right, voice.top);
    dc.LineTo(voice.right, voice.bottom);
    dc.LineTo(voice.left, voice.bottom);
    dc.LineTo(voice.left, voice.top);
    // The pen is destroyed before the device context, so it has to be deselected first.
    dc.SelectObject(oldPen);
}

HBRUSH CAlarmOutDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // A null window gets id 0, which matches none of the ids below, so pWnd is not used in those
    // branches.
    const int id = pWnd != nullptr ? pWnd->GetDlgCtrlID() : 0;
    if (id == kColumnCaptions[0] || id == kColumnCaptions[1]) {
        pDC->SetTextColor(kLineColour);
        pDC->SetBkColor(kHeaderColour);
        return headerBrush_;
    }
    // A disabled edit asks for its colours as a static control, so this test must come before the
    // CTLCOLOR_STATIC one, which would give it white text and no background.
    if ((id == kNameEdits[1] || id == kNameEdits[2] || id == kNameEdits[3]) &&
        !pWnd->IsWindowEnabled()) {
        pDC->SetTextColor(RGB(0, 0, 0));
        pDC->SetBkColor(kDisabledEditColour);
        return disabledEditBrush_;
    }
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(kLineColour);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    return CRecorderPage::OnCtlColor(pDC, pWnd, nCtlColor);
}
