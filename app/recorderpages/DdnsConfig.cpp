/*
 * Fills the dynamic DNS page from two recorder blocks, the provider list and the settings block,
 * and turns the controls back into a settings block for comparing and saving. held_ is the base
 * for both directions: LoadPage and OnBtnDefault copy a block into it, TakeFields reads it into
 * the members bound to the controls, and BuildBlock writes the controls' values over a copy of it.
 * The chosen provider's name, compared with two known names, decides the layout of the rows and
 * whether a host domain is used.
 */
#include "recorderpages/DdnsConfig.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "controls/DialogDataHelpers.h"
#include "core/LangTable.h"
#include "core/LittleEndian.h"
#include "corvane/DdnsProviders.h"
#include "corvane/DvrConfig.h"
#include "winui/ComboBox.h"
#include "winui/DataExchange.h"
#include "winui/Edit.h"

namespace {

constexpr int kEnableCheck = 1328;
constexpr int kPeriodList = 1330;
constexpr int kServerList = 1332;
constexpr int kAccountLabel = 1335;
constexpr int kAccountEdit = 1336;
constexpr int kPasswordLabel = 1337;
constexpr int kPasswordEdit = 1338;
constexpr int kDomainLabel = 1339;
constexpr int kDomainEdit = 1473;
constexpr int kTestButton = 1600;
// The order gives the indexes into rects_ that OnSelChangeServer relies on: 0 and 1 are the
// password label and edit, 2 and 3 the domain label and edit.
constexpr int kMovedRows[] = {kPasswordLabel, kPasswordEdit, kDomainLabel, kDomainEdit};
constexpr int kLogTitle = 579;
constexpr int kNoneText = 715;
constexpr int kEmailText = 430;
constexpr int kUserText = 628;

// Byte offsets in the settings block. The three text fields lie end to end and close it: 16 + 132
// = 148, 148 + 132 = 280, and 280 + 260 = 540, which is kBlockBytes.
constexpr int kOnField = 4;
constexpr int kPeriodField = 6;
constexpr int kTypeField = 8;
constexpr int kDomainUsedField = 12;
constexpr int kAccountField = 16;
constexpr int kPasswordField = 148;
constexpr int kDomainField = 280;
constexpr int kAccountBytes = 132;
constexpr int kDomainBytes = 260;
constexpr int kNameBytes = 64;
constexpr int kTextLimit = 32;
constexpr int kDomainLimit = 128;

// Both period arrays share one index, the list row, so a new period needs an entry in each and a
// case in TakeFields.
constexpr const char* kPeriodTexts[] = {"30", "60", "3 x 60", "6 x 60", "12 x 60", "24 x 60"};
constexpr int kPeriodMinutes[] = {30, 60, 180, 360, 720, 1440};

constexpr COLORREF kDisabledBackground = RGB(236, 233, 216);

bool SameName(const CString& text, const char* name) {
    return text.CompareNoCase(name) == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDdnsConfig, CRecorderPage)
ON_BN_CLICKED(1328, &CDdnsConfig::OnCheckEnable)
ON_CBN_SELCHANGE(1332, &CDdnsConfig::OnSelChangeServer)
ON_EN_CHANGE(1336, &CDdnsConfig::OnChangeUser)
ON_EN_CHANGE(1338, &CDdnsConfig::OnChangePassword)
ON_EN_CHANGE(1473, &CDdnsConfig::OnChangeDomain)
ON_BN_CLICKED(1188, &CDdnsConfig::OnBtnDefault)
ON_BN_CLICKED(1216, &CDdnsConfig::OnBtnApply)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDdnsConfig::CDdnsConfig() : CRecorderPage(IDD), held_(kBlockBytes, 0) {
    accountGuard_ = {kAccountEdit, kTextLimit, 979, "ddns.account", false};
    passwordGuard_ = {kPasswordEdit, kTextLimit, 980, "ddns.password", false};
    domainGuard_ = {kDomainEdit, kDomainLimit, 979, "ddns.domain", false};
}

void CDdnsConfig::DoDataExchange(CDataExchange* pDX) {
    CRecorderPage::DoDataExchange(pDX);
    DDX_Check(pDX, kEnableCheck, ddnsOn_);
    DDX_CBIndex(pDX, kPeriodList, periodIndex_);
    DDX_CBIndex(pDX, kServerList, providerIndex_);
    DDX_Text(pDX, kAccountEdit, account_);
    DDX_Text(pDX, kPasswordEdit, password_);
    DDX_Text(pDX, kDomainEdit, domain_);
}

BOOL CDdnsConfig::OnInitDialog() {
    CRecorderPage::OnInitDialog();
    disabledBrush_.CreateSolidBrush(kDisabledBackground);
    auto* periods = static_cast<CComboBox*>(GetDlgItem(kPeriodList));
    for (const char* text : kPeriodTexts) {
        periods->AddString(text);
    }
    SetLabels({{1327, 624},
               {1329, 625},
               {1331, 626},
               {1333, 627},
               {kAccountLabel, kUserText},
               {kPasswordLabel, 629},
               {kDomainLabel, 630}});
    // Taken before a row is moved, and in client coordinates, because MoveWindow on a child
    // control expects those.
    for (int i = 0; i < 4; ++i) {
        GetDlgItem(kMovedRows[i])->GetWindowRect(&rects_[i]);
        ScreenToClient(&rects_[i]);
    }
    GetDlgItem(kTestButton)->ShowWindow(SW_HIDE);
    static_cast<CEdit*>(GetDlgItem(kAccountEdit))->LimitText(kTextLimit);
    static_cast<CEdit*>(GetDlgItem(kPasswordEdit))->LimitText(kTextLimit);
    static_cast<CEdit*>(GetDlgItem(kDomainEdit))->LimitText(kDomainLimit);
    accountGuard_.busy = false;
    passwordGuard_.busy = false;
    domainGuard_.busy = false;
    return TRUE;
}

// Reads held_ into the members without touching the controls. The provider type is left out, since
// it becomes a row only by searching the provider list, which LoadPage does.
void CDdnsConfig::TakeFields() {
    const std::uint8_t* block = held_.data();
    domain_ = BlockText(block, kBlockBytes, kDomainField, kDomainBytes);
    password_ = BlockText(block, kBlockBytes, kPasswordField, kAccountBytes);
    account_ = BlockText(block, kBlockBytes, kAccountField, kAccountBytes);
    ddnsOn_ = le::LoadU16(block + kOnField) != 0 ? 1 : 0;
    domainUsed_ = le::LoadU32(block + kDomainUsedField) != 0 ? 1 : 0;
    // Another period keeps the one chosen before.
    switch (le::LoadU16(block + kPeriodField) / 60) {
        // The division gives whole hours: 30 minutes yields 0, 180 yields 3, and a value in
        // between rounds down, so 90 shows as 60. A zeroed block shows the 30 minute row.
        case 0:
            periodIndex_ = 0;
            break;
        case 1:
            periodIndex_ = 1;
            break;
        case 3:
            periodIndex_ = 2;
            break;
        case 6:
            periodIndex_ = 3;
            break;
        case 12:
            periodIndex_ = 4;
            break;
        case 24:
            periodIndex_ = 5;
            break;
        default:
            break;
    }
}

void CDdnsConfig::EnableFields() {
    for (int id : {kPeriodList, kServerList, kAccountEdit, kPasswordEdit}) {
        GetDlgItem(id)->EnableWindow(ddnsOn_ != 0);
    }
    GetDlgItem(kDomainEdit)->EnableWindow(ddnsOn_ != 0 && domainUsed_ != 0);
}

void CDdnsConfig::LoadPage() {
    int size = 0;
    const std::uint8_t* providers = CurrentBlock(corvane::DVR_CFG_DDNS_SERVERS, &size);
    auto* list = static_cast<CComboBox*>(GetDlgItem(kServerList));
    list->ResetContent();
    list->AddString(Text(kNoneText).c_str());
    providerTypes_.clear();
    // Counts whole items, and must do so here because the next CurrentBlock call overwrites size.
    // Without a provider block the list holds just the "None" row.
    const int count = providers != nullptr ? size / kProviderBytes : 0;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* item = providers + i * kProviderBytes;
        list->AddString(BlockText(item, kProviderBytes, 4, kNameBytes));
        // Entry i belongs to list row i + 1, as row 0 is "None". BuildBlock subtracts that 1
        // again.
        providerTypes_.push_back(item[0]);
    }

    // Zeroed first, so a block shorter than 540 bytes leaves zeros in the fields it lacks; a
    // longer one is cut by the min below.
    held_.assign(kBlockBytes, 0);
    const std::uint8_t* block = CurrentBlock(corvane::DVR_CFG_DDNS, &size);
    if (block != nullptr && size > 0) {
        std::memcpy(held_.data(), block, static_cast<std::size_t>(std::min(size, kBlockBytes)));
    }
    TakeFields();
    const std::uint32_t type = le::LoadU32(held_.data() + kTypeField);
    // The loop runs on after a match, so among items of the same type the last one is selected.
    for (int i = 0; i < count; ++i) {
        if (providerTypes_[static_cast<std::size_t>(i)] == type) {
            providerIndex_ = i + 1;
        }
    }
    if (providerIndex_ > count) {
        providerIndex_ = 0;
    }
    EnableFields();
    UpdateData(FALSE);
    // Has to follow UpdateData(FALSE), which sets the list selection that this call reads back to
    // lay out the rows.
    OnSelChangeServer();
}

void CDdnsConfig::OnSelChangeServer() {
    auto* list = static_cast<CComboBox*>(GetDlgItem(kServerList));
    const int choice = list->GetCurSel();
    // With no row selected GetCurSel returns a negative value, and there is no text to fetch.
    if (choice < 0) {
        return;
    }
    CString name;
    list->GetLBText(choice, name);
    const bool mailAccount = SameName(name, corvane::kDdnsMailAccountProvider);
    SetDlgItemLangText(this, kAccountLabel, mailAccount ? kEmailText : kUserText);
    GetDlgItem(kPasswordLabel)->ShowWindow(mailAccount ? SW_HIDE : SW_SHOW);
    GetDlgItem(kPasswordEdit)->ShowWindow(mailAccount ? SW_HIDE : SW_SHOW);
    // Without a password row the host-domain row takes its place.
    GetDlgItem(kDomainLabel)->MoveWindow(mailAccount ? rects_[0] : rects_[2]);
    GetDlgItem(kDomainEdit)->MoveWindow(mailAccount ? rects_[1] : rects_[3]);
    // The name overrides the flag TakeFields read from the block; BuildBlock later stores this
    // value.
    domainUsed_ = SameName(name, corvane::kDdnsNoDomainProvider) ? 0 : 1;
    GetDlgItem(kDomainEdit)->EnableWindow(domainUsed_ != 0 && ddnsOn_ != 0);
    RedrawWindow();
}

void CDdnsConfig::OnCheckEnable() {
    // Fetches the new state of the check box into ddnsOn_, which EnableFields tests.
    UpdateData(TRUE);
    EnableFields();
    UpdateWindow();
}

void CDdnsConfig::OnBtnDefault() {
    int size = 0;
    const std::uint8_t* block = DefaultBlock(corvane::DVR_CFG_DDNS, &size);
    if (block == nullptr || size <= 0) {
        return;
    }
    // Keeps the operator's provider choice: TakeFields does not set providerIndex_, so without
    // this read the UpdateData(FALSE) below would put an older row back.
    UpdateData(TRUE);
    held_.assign(kBlockBytes, 0);
    std::memcpy(held_.data(), block, static_cast<std::size_t>(std::min(size, kBlockBytes)));
    TakeFields();
    UpdateData(FALSE);
}

// Starts from held_, so bytes that no control covers go back as they came.
std::vector<std::uint8_t> CDdnsConfig::BuildBlock(bool whole) {
    UpdateData(TRUE);
    std::vector<std::uint8_t> block = held_;
    le::StoreU16(block.data() + kOnField, static_cast<std::uint16_t>(ddnsOn_));
    if (!whole && ddnsOn_ == 0) {
        return block;
    }
    // Each text field is zeroed before it is written, so the tail of a longer old text cannot
    // remain behind a shorter new one.
    std::fill(block.begin() + kDomainField, block.begin() + kDomainField + kDomainBytes, 0);
    PutBlockText(block, kDomainField, kDomainBytes, domain_);
    std::fill(block.begin() + kPasswordField, block.begin() + kPasswordField + kAccountBytes, 0);
    PutBlockText(block, kPasswordField, kAccountBytes, password_);
    le::StoreU32(block.data() + kDomainUsedField, static_cast<std::uint32_t>(domainUsed_));
    std::fill(block.begin() + kAccountField, block.begin() + kAccountField + kAccountBytes, 0);
    PutBlockText(block, kAccountField, kAccountBytes, account_);
    // "None" has no provider type: 0.
    const std::uint32_t type = providerIndex_ >= 1 && providerIndex_ <= ProviderCount()
                                   ? providerTypes_[static_cast<std::size_t>(providerIndex_ - 1)]
                                   : 0;
    le::StoreU32(block.data() + kTypeField, type);
    if (ddnsOn_ == 0) {
        domainUsed_ = 0;
    }
    // Row 2 stores 180 minutes. With no row selected (-1) the period from held_ stays.
    if (periodIndex_ >= 0 && periodIndex_ < 6) {
        le::StoreU16(block.data() + kPeriodField,
                     static_cast<std::uint16_t>(kPeriodMinutes[periodIndex_]));
    }
    return block;
}

bool CDdnsConfig::IsPageUnchanged() {
    // Built with whole false, so edits to the other fields do not count as a change while DDNS is
    // off.
    return IsBlockUnchanged(corvane::DVR_CFG_DDNS, BuildBlock(false));
}

int CDdnsConfig::SavePage() {
    std::vector<std::uint8_t> block = BuildBlock(true);
    if (ReportClosedSession()) {
        return 0;
    }
    const int result = ApplyBlock(corvane::DVR_CFG_DDNS, block);
    ShowSaveResult(result);
    WriteSaveLog(kLogTitle, result == kApplySaved);
    // The block carries the account password, and freeing a vector does not clear its memory.
    std::fill(block.begin(), block.end(), 0);
    return result == kApplySaved ? 1 : 0;
}

void CDdnsConfig::OnBtnApply() {
    SavePage();
}

void CDdnsConfig::OnChangeUser() {
    RunTextGuard(accountGuard_, account_);
}

void CDdnsConfig::OnChangePassword() {
    RunTextGuard(passwordGuard_, password_);
}

void CDdnsConfig::OnChangeDomain() {
    RunTextGuard(domainGuard_, domain_);
}

HBRUSH CDdnsConfig::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // A null window gets id 0, which matches none of the edits, so the IsWindowEnabled call below
    // is not reached with null.
    const int id = pWnd != nullptr ? pWnd->GetDlgCtrlID() : 0;
    if ((id == kAccountEdit || id == kPasswordEdit || id == kDomainEdit) &&
        !pWnd->IsWindowEnabled()) {
        pDC->SetTextColor(RGB(0, 0, 0));
        pDC->SetBkColor(kDisabledBackground);
        // The brush is a member because the system paints with it after this handler has returned.
        return disabledBrush_;
    }
    return CRecorderPage::OnCtlColor(pDC, pWnd, nCtlColor);
}
