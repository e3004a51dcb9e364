/*
 * Moves one item's week between the block that Weeks() returns and seven day bars, 1344 bytes per
 * item and 192 per day. Edits stay in the bars until StoreDayBars writes them back, so changing
 * the item, copying a week and opening the editor each store first and use the block afterwards.
 * shownItem_ remembers whose week the bars stand for, because the list selection has already moved
 * when its change is reported. The item count must be set before the lists are filled.
 */
#include "recorderpages/schedule/SchedulePage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/MessageBoxes.h"
#include "core/LangTable.h"
#include "recorderpages/schedule/AddWeekPlan.h"
#include "winui/DataExchange.h"

namespace {

constexpr UINT kPenButton = 1227;
constexpr UINT kEraseButton = 1228;
constexpr UINT kCopyButton = 1231;
constexpr UINT kEditPlanButton = 1235;

}  // namespace

// The ids are literals here, so they have to stay equal to kItemList and to the button constants
// above.
BEGIN_MESSAGE_MAP(CSchedulePage, CRecorderPage)
ON_CBN_SELCHANGE(1225, &CSchedulePage::OnItemChange)
ON_BN_CLICKED(1227, &CSchedulePage::OnPen)
ON_BN_CLICKED(1228, &CSchedulePage::OnErase)
ON_BN_CLICKED(1231, &CSchedulePage::OnCopy)
ON_BN_CLICKED(1235, &CSchedulePage::OnEditPlan)
END_MESSAGE_MAP()

void CSchedulePage::DoDataExchange(CDataExchange* pDX) {
    CRecorderPage::DoDataExchange(pDX);
    DDX_Control(pDX, kItemList, itemList_);
    DDX_Control(pDX, kCopyTargetList, copyTargetList_);
}

BOOL CSchedulePage::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    // Binding a bar also creates its images, so this has to come before a week is loaded. The bar
    // ids are not in weekday order and come from a table, while label and text ids simply count up
    // with the day.
    for (int day = 0; day < 7; ++day) {
        bars_[day].SubclassDlgItem(static_cast<UINT>(kDayBars[day]), this);
        SetDlgItemLangText(this, 1484 + day, 382 + day);
    }
    penButton_.SubclassDlgItem(kPenButton, this);
    eraseButton_.SubclassDlgItem(kEraseButton, this);
    copyButton_.SubclassDlgItem(kCopyButton, this);
    editPlanButton_.SubclassDlgItem(kEditPlanButton, this);
    StylePageButton(copyButton_, 710, 711, 717);
    StylePageButton(editPlanButton_, 667, 666, 595);
    for (CButtonST* button : {&penButton_, &eraseButton_}) {
        button->SetShowText(TRUE);
        button->SetAlign(3);
        button->SetColor(CButtonST::kTextNormal, kPageText);
        button->SetColor(CButtonST::kTextHot, kPageText);
        button->DrawTransparent();
        button->DrawBorder(FALSE);
    }
    SetLabels({{1483, 582}, {1116, 582}, {1248, 718}});
    // Needs the bars and both buttons bound, since it sets the mode on all of them.
    SetEraseMode(false);
    return TRUE;
}

int CSchedulePage::SelectedItem() const {
    const int selected = itemList_.GetCurSel();
    // No selection counts as the first item.
    return selected >= 0 ? selected : 0;
}

// Row n holds the text n + 1, so a row index is the item index. Setting the selection from code
// sends no change notification, so the caller has to load the bars itself.
void CSchedulePage::FillItemList() {
    itemList_.ResetContent();
    for (int item = 1; item <= itemCount_; ++item) {
        itemList_.AddString(std::to_string(item).c_str());
    }
    itemList_.SetCurSel(0);
}

// Row 0 stands for all items. The selected item is left out, so a row does not give its item: with
// four items and the second selected, the rows after the first read 1, 3, 4. The list must be
// rebuilt whenever the selection changes.
void CSchedulePage::FillCopyTargetList() {
    copyTargetList_.ResetContent();
    copyTargetList_.AddString(Text(381).c_str());
    for (int item = 0; item < itemCount_; ++item) {
        if (item != SelectedItem()) {
            copyTargetList_.AddString(std::to_string(item + 1).c_str());
        }
    }
    copyTargetList_.SetCurSel(0);
}

void CSchedulePage::FillControlsFrom(const std::uint8_t* block, std::size_t size) {
    const int item = SelectedItem();
    const std::size_t offset = static_cast<std::size_t>(item) * kWeekScheduleBytes;
    shownItem_ = item;
    // Item 2 starts at byte 2688 and needs a block of at least 4032 bytes.
    if (block == nullptr || offset + kWeekScheduleBytes > size) {
        return;
    }
    for (int day = 0; day < 7; ++day) {
        DayPlan plan{};
        std::memcpy(plan.data(), block + offset + static_cast<std::size_t>(day) * kDayPlanBytes,
                    kDayPlanBytes);
        bars_[day].SetDayPlan(plan);
    }
}

void CSchedulePage::FillControls() {
    std::vector<std::uint8_t>& weeks = Weeks();
    FillControlsFrom(weeks.data(), weeks.size());
}

void CSchedulePage::StoreDayBars(int item) {
    std::vector<std::uint8_t>& weeks = Weeks();
    const std::size_t offset = static_cast<std::size_t>(item) * kWeekScheduleBytes;
    // A negative item wraps to a huge offset, but the first test rejects it before the offset is
    // used.
    if (item < 0 || offset + kWeekScheduleBytes > weeks.size()) {
        return;
    }
    for (int day = 0; day < 7; ++day) {
        bars_[day].GetDayPlan(weeks.data() + offset +
                              static_cast<std::size_t>(day) * kDayPlanBytes);
    }
}

void CSchedulePage::OnItemChange() {
    // Must run first: FillControls overwrites both the bars and shownItem_, and the edits of the
    // item being left would be lost.
    StoreDayBars(shownItem_);
    FillControls();
    FillCopyTargetList();
}

void CSchedulePage::SetEraseMode(bool erase) {
    penButton_.SetBitmaps(erase ? 202 : 203, 0);
    eraseButton_.SetBitmaps(erase ? 205 : 204, 0);
    for (CStaticBar& bar : bars_) {
        bar.SetEraseMode(erase);
    }
}

void CSchedulePage::OnPen() {
    SetEraseMode(false);
}

void CSchedulePage::OnErase() {
    SetEraseMode(true);
}

void CSchedulePage::OnCopy() {
    const int item = SelectedItem();
    // Brings edits still held in the bars into the block, so that the copy includes them. The
    // selected week itself does not change afterwards, so the bars need no refill.
    StoreDayBars(item);
    std::vector<std::uint8_t>& weeks = Weeks();
    auto copyTo = [&](int target) {
        const std::size_t from = static_cast<std::size_t>(item) * kWeekScheduleBytes;
        const std::size_t to = static_cast<std::size_t>(target) * kWeekScheduleBytes;
        if (target >= 0 && target != item && from + kWeekScheduleBytes <= weeks.size() &&
            to + kWeekScheduleBytes <= weeks.size()) {
            std::memcpy(weeks.data() + to, weeks.data() + from, kWeekScheduleBytes);
        }
    };
    const int choice = copyTargetList_.GetCurSel();
    if (choice == 0) {
        for (int target = 0; target < itemCount_; ++target) {
            copyTo(target);
        }
    } else if (choice > 0) {
        CString text;
        copyTargetList_.GetLBText(choice, text);
        // The number is read from the row's text because rows and items do not line up. Text that
        // is no number gives target -1, which copyTo rejects.
        copyTo(std::atoi(text) - 1);
    }
    ShowWarningMsg(728, FALSE);
}

void CSchedulePage::OnEditPlan() {
    const int item = SelectedItem();
    // The editor starts from the block, so pending bar edits have to be in it.
    StoreDayBars(item);
    std::vector<std::uint8_t>& weeks = Weeks();
    // The editor's copy-back stays within the block.
    const int count = std::min(itemCount_, static_cast<int>(weeks.size() / kWeekScheduleBytes));
    if (count == 0) {
        return;
    }
    CAddWeekPlan editor(nullptr);
    editor.SetPlans(weeks.data(), item, count);
    if (editor.DoModal() == IDOK) {
        // Copies back as many weeks as were handed over. Leaving the editor other than by IDOK
        // keeps the block as it was.
        std::memcpy(weeks.data(), editor.GetPlans(),
                    static_cast<std::size_t>(count) * kWeekScheduleBytes);
        FillControls();
    }
}
