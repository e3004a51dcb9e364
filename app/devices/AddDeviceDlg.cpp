/*
 * Runs the dialog for adding or changing a device. OnInitDialog fills the controls from the
 * members, or with default texts in add use, while flags hold back the change handlers. After
 * that, an edited address is copied to the name, an edited user or password passes through
 * FilterField, and a search result can replace the type, channel count, name, address and port.
 * OnBtnOk checks the entries in a fixed order, stops at the first refusal with the dialog still
 * open, and hands the results back through the members before it closes with IDOK.
 */
#include "devices/AddDeviceDlg.h"

#include <cstdlib>

#include "camproto/CameraProtocol.h"
#include "controls/MessageBoxDlg.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "devices/DeviceSearch.h"
#include "mainwnd/services/MainWndServices.h"
#include "net/Address.h"
#include "winui/DC.h"

namespace {

constexpr int kMaxNameLength = 63;
constexpr int kMaxLoginLength = 32;

// The last good text of the user and of the password field, shared by every editor of the run.
CString& LastGoodUser() {
    static CString text;
    return text;
}
CString& LastGoodPassword() {
    static CString text;
    return text;
}

const char* const kChannelCounts[] = {"1", "4", "8", "16", "32"};

// A device is reached by a dotted IPv4 address or a host name. A text of digits and dots only
// is meant as an address and must be a whole one (four parts of 0-255); a host name is made of
// labels of letters, digits and hyphens.
bool IsDeviceAddress(const std::string& text) {
    if (text.find_first_not_of("0123456789.") == std::string::npos) {
        // The broadcast address is compared as text because its numeric value is the one that
        // conventionally signals a failed conversion, so the first test alone would reject it.
        return net::InetAddr(text.c_str()) != net::kAddressNone || text == "255.255.255.255";
    }
    std::size_t label = 0;
    // Runs one step past the end and treats that position as a dot, so the last label is checked
    // like the others. For "cam-1.lan" the dot at index 5 closes a label of length 5, and the step
    // at index 9 closes "lan" with length 3.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '.';
        if (c == '.') {
            // The empty label is tested first, which keeps text[i - 1] from being read at index 0.
            // It also refuses two dots in a row and a trailing dot. The last two tests look at the
            // final and the first character of the label, where a hyphen is not allowed.
            if (label == 0 || label > 63 || text[i - 1] == '-' || text[i - label] == '-') {
                return false;
            }
            label = 0;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-') {
            ++label;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CAddDeviceDlg, CMyDialog)
ON_BN_CLICKED(CAddDeviceDlg::kOkId, &CAddDeviceDlg::OnBtnOk)
ON_BN_CLICKED(CAddDeviceDlg::kCancelId, &CAddDeviceDlg::OnBtnCancel)
ON_BN_CLICKED(CAddDeviceDlg::kSearchId, &CAddDeviceDlg::OnBtnSearch)
ON_EN_CHANGE(CAddDeviceDlg::kAddressId, &CAddDeviceDlg::OnAddressChanged)
ON_EN_CHANGE(CAddDeviceDlg::kUserId, &CAddDeviceDlg::OnUserChanged)
ON_EN_CHANGE(CAddDeviceDlg::kPasswordId, &CAddDeviceDlg::OnPasswordChanged)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CAddDeviceDlg::CAddDeviceDlg(int use, CWnd* parent) : CMyDialog(IDD, parent), m_nUse(use) {}

// Sets a control from code without the address handler taking it for typing. The earlier flag
// value is put back rather than cleared, so a call made while filling_ is already set does not end
// that state early.
void CAddDeviceDlg::FillField(int id, const CString& text) {
    const bool was = filling_;
    filling_ = true;
    SetDlgItemText(id, text);
    filling_ = was;
}

BOOL CAddDeviceDlg::OnInitDialog() {
    // Setting an edit's text raises the same change notification as typing. The flag and both
    // guards stay set until every control has its first text; otherwise the address would
    // overwrite the name and half-filled logins would be filtered.
    filling_ = true;
    m_nUserGuard = 1;
    m_nPasswordGuard = 1;
    CMyDialog::OnInitDialog();
    SetWindowText(m_strCaption);
    m_btnSearch.SubclassDlgItem(kSearchId, this);
    m_btnOk.SubclassDlgItem(kOkId, this);
    m_btnCancel.SubclassDlgItem(kCancelId, this);
    // The search button is a box button with its own pair of images.
    SetUpBoxButton(m_btnSearch, 949);
    m_btnSearch.SetBitmaps(741, 0, 740, 0);
    SetUpBoxButton(m_btnOk, 288);
    SetUpBoxButton(m_btnCancel, 289);
    const struct {
        int id;
        int text;
    } labels[] = {{1106, 930}, {1105, 449}, {1109, 618}, {1111, 651},
                  {1070, 371}, {1116, 931}, {1545, 681}, {1117, 929}};
    for (const auto& label : labels) {
        SetDlgItemLangText(this, label.id, label.text);
    }
    m_editArea.SubclassDlgItem(kAreaId, this);
    m_editArea.SetWindowText(m_strAreaName);
    m_editArea.SetReadOnly(TRUE);
    m_cmbDeviceType.SubclassDlgItem(kDeviceTypeId, this);
    m_cmbDeviceType.AddString("DVR");
    m_cmbDeviceType.AddString("IPC");
    m_cmbDeviceType.SetCurSel(m_nDeviceType == 1 ? 1 : 0);
    m_cmbChannelCount.SubclassDlgItem(kChannelCountId, this);
    for (const char* count : kChannelCounts) {
        m_cmbChannelCount.AddString(count);
    }
    if (m_nUse == kModify) {
        m_btnSearch.ShowWindow(SW_HIDE);
        m_cmbDeviceType.EnableWindow(FALSE);
    }
    // A channel count in the members is the sign that they describe a device already, so its texts
    // are shown and the count is locked.
    if (!m_strChannelCount.IsEmpty()) {
        SetDlgItemText(kNameId, m_strName);
        SetDlgItemText(kAddressId, m_strAddress);
        SetDlgItemText(kPortId, m_strPort);
        SetDlgItemText(kUserId, m_strUser);
        SetDlgItemText(kPasswordId, m_strPassword);
        m_cmbChannelCount.EnableWindow(FALSE);
    }
    const int count = std::atoi(std::string(m_strChannelCount).c_str());
    // Maps the count to its index in kChannelCounts: 16 gives 3. Any other number, and an empty
    // text, which atoi reads as 0, selects the first entry.
    m_cmbChannelCount.SetCurSel(count == 4    ? 1
                                : count == 8  ? 2
                                : count == 16 ? 3
                                : count == 32 ? 4
                                              : 0);
    if (m_nUse == kAdd) {
        SetDlgItemText(kNameId, "192.168.1.10");
        SetDlgItemText(kAddressId, "192.168.1.10");
        SetDlgItemText(kPortId, "5000");
        SetDlgItemText(kUserId, "admin");
        SetDlgItemText(kPasswordId, "");
    }
    // These limits bound typing only, not text set from code, and five characters still admit a
    // port such as 99999. OnBtnOk therefore checks lengths and range itself.
    static_cast<CEdit*>(GetDlgItem(kAddressId))->LimitText(kMaxNameLength);
    static_cast<CEdit*>(GetDlgItem(kNameId))->LimitText(kMaxNameLength);
    static_cast<CEdit*>(GetDlgItem(kPortId))->LimitText(5);
    static_cast<CEdit*>(GetDlgItem(kUserId))->LimitText(kMaxLoginLength);
    static_cast<CEdit*>(GetDlgItem(kPasswordId))->LimitText(kMaxLoginLength);
    m_editArea.LimitText(kMaxLoginLength);
    readOnlyBrush_.CreateSolidBrush(RGB(236, 233, 216));
    // The guarded handlers copied nothing during the fill, so the members are brought in line with
    // the controls here; in add use they become "admin" and an empty password.
    GetDlgItemText(kUserId, m_strUser);
    GetDlgItemText(kPasswordId, m_strPassword);
    m_nUserGuard = 0;
    m_nPasswordGuard = 0;
    filling_ = false;
    return TRUE;
}

HBRUSH CAddDeviceDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    if (wnd != nullptr && wnd->GetDlgCtrlID() == kAreaId) {
        dc->SetTextColor(RGB(0, 0, 0));
        dc->SetBkColor(RGB(236, 233, 216));
        return static_cast<HBRUSH>(readOnlyBrush_.GetSafeHandle());
    }
    return CMyDialog::OnCtlColor(dc, wnd, controlType);
}

void CAddDeviceDlg::OnAddressChanged() {
    if (filling_) {
        return;
    }
    CString address;
    GetDlgItemText(kAddressId, address);
    // The name follows every edit of the address, replacing a name typed before it. A different
    // name has to be entered after the address.
    FillField(kNameId, address);
}

// Checks a login field after each change: printable ASCII is cut to the limit and remembered in
// lastGood, and anything else is replaced by lastGood after a warning. Each field has its own
// guard and its own lastGood.
void CAddDeviceDlg::FilterField(int editId, int& guard, CString& lastGood, int refusalText) {
    if (guard != 0) {
        return;
    }
    // The SetDlgItemText calls below raise the change notification again; the guard makes that
    // nested call return at once instead of recursing.
    guard = 1;
    CString text;
    GetDlgItemText(editId, text);
    auto* edit = static_cast<CEdit*>(GetDlgItem(editId));
    if (IMainWindowServices::IsPrintableAscii(std::string(text))) {
        if (text.GetLength() > kMaxLoginLength) {
            text = std::string(text).substr(0, kMaxLoginLength).c_str();
            SetDlgItemText(editId, text);
        }
        // Setting the text moves the caret, so it is put back at the end where typing continues.
        edit->SetSel(text.GetLength(), text.GetLength());
        lastGood = text;
        // Both members follow the controls during editing, not just on OK, so they can hold
        // changed texts even after a cancel.
        GetDlgItemText(kUserId, m_strUser);
        GetDlgItemText(kPasswordId, m_strPassword);
    } else {
        CWarringDlg(Text(714).c_str(), Text(refusalText).c_str(), FALSE, nullptr).DoModal();
        (editId == kUserId ? m_strUser : m_strPassword) = lastGood;
        SetDlgItemText(editId, lastGood);
        edit->SetSel(lastGood.GetLength(), lastGood.GetLength());
    }
    guard = 0;
}

void CAddDeviceDlg::OnUserChanged() {
    FilterField(kUserId, m_nUserGuard, LastGoodUser(), 979);
}

void CAddDeviceDlg::OnPasswordChanged() {
    FilterField(kPasswordId, m_nPasswordGuard, LastGoodPassword(), 980);
}

// Shows the numbered text, with its first "%d" replaced when argument is not negative, then moves
// the focus to the faulty control. A focusId of 0 leaves the focus alone. Closing or staying open
// is left to the caller, which has to return after it.
void CAddDeviceDlg::Refuse(int textIndex, int focusId, bool warning, int argument, int titleText) {
    std::string text = Text(textIndex);
    if (argument >= 0) {
        const std::size_t at = text.find("%d");
        if (at != std::string::npos) {
            text.replace(at, 2, std::to_string(argument));
        }
    }
    if (warning) {
        CWarringDlg(Text(titleText).c_str(), text.c_str(), FALSE, nullptr).DoModal();
    } else {
        CMessageBoxDlg(Text(titleText).c_str(), text.c_str(), nullptr).DoModal();
    }
    if (focusId != 0) {
        GetDlgItem(focusId)->SetFocus();
    }
}

void CAddDeviceDlg::OnBtnOk() {
    CString name;
    CString address;
    CString port;
    CString channels;
    GetDlgItemText(kNameId, name);
    GetDlgItemText(kAddressId, address);
    GetDlgItemText(kPortId, port);
    // Without a selection the index is negative and channels stays empty, which is refused further
    // down.
    if (m_cmbChannelCount.GetCurSel() >= 0) {
        m_cmbChannelCount.GetLBText(m_cmbChannelCount.GetCurSel(), channels);
    }
    GetDlgItemText(kUserId, m_strUser);
    GetDlgItemText(kPasswordId, m_strPassword);
    const std::string user(m_strUser);
    const std::string password(m_strPassword);
    if (address.IsEmpty() || address == "0.0.0.0") {
        Refuse(803, kAddressId);
        return;
    }
    if (!IsDeviceAddress(std::string(address))) {
        Refuse(1004, kAddressId);
        return;
    }
    if (name.IsEmpty()) {
        Refuse(804, kNameId);
        return;
    }
    if (name.GetLength() > kMaxNameLength) {
        Refuse(805, kNameId, false, kMaxNameLength);
        return;
    }
    if (port.IsEmpty()) {
        Refuse(806, kPortId);
        return;
    }
    const long portNumber = std::strtol(std::string(port).c_str(), nullptr, 10);
    // The range must hold before the cast to 16 bits in the address lookup below, where 65536
    // would wrap to 0 and be compared as another port.
    if (portNumber < 0 || portNumber > 65535) {
        Refuse(182, kPortId);
        return;
    }
    if (user.empty()) {
        Refuse(723, kUserId);
        return;
    }
    if (user.size() > static_cast<std::size_t>(kMaxLoginLength)) {
        Refuse(807, kUserId, false, kMaxLoginLength);
        return;
    }
    if (password.size() > static_cast<std::size_t>(kMaxLoginLength)) {
        Refuse(809, kPasswordId, true, kMaxLoginLength);
        return;
    }
    if (!IMainWindowServices::IsPrintableAscii(user)) {
        Refuse(979, 0, true);
        return;
    }
    if (!IMainWindowServices::IsPrintableAscii(password)) {
        Refuse(980, 0, true);
        return;
    }
    if (channels.IsEmpty()) {
        Refuse(810, kChannelCountId);
        return;
    }
    // In modify use the count cannot change, so the table has room for it already.
    if (m_nUse == kAdd &&
        std::atoi(std::string(channels).c_str()) > kTotalChannels - m_nChannelsInUse) {
        Refuse(811, kChannelCountId, false, -1, 719);
        return;
    }
    // Only a changed name is looked up, so a device that keeps its name is not refused because of
    // its own entry. The address and port test below follows the same rule.
    if (name != m_strName &&
        GetDeviceManager().DeviceNameExists(m_nRegionId, std::string(name).c_str())) {
        Refuse(812, kNameId);
        return;
    }
    // A changed port alone can also meet another device's address.
    if ((address != m_strAddress || port != m_strPort) &&
        GetDeviceManager().HostPortExists(std::string(address).c_str(),
                                          static_cast<std::uint16_t>(portNumber))) {
        Refuse(813, kAddressId);
        return;
    }
    m_strAddress = address;
    m_strPort = port;
    m_strName = name;
    m_strChannelCount = channels;
    m_bAccepted = 1;
    if (m_cmbDeviceType.GetCurSel() < 0) {
        Refuse(972, kDeviceTypeId);
        return;
    }
    // The stored type is the list index, 0 for "DVR" and 1 for "IPC", which is how OnInitDialog
    // selects it again.
    m_nDeviceType = m_cmbDeviceType.GetCurSel();
    EndDialog(IDOK);
}

void CAddDeviceDlg::OnBtnCancel() {
    EndDialog(IDCANCEL);
}

void CAddDeviceDlg::ApplySearchResult(const SearchResult& result) {
    const bool camera = result.kind == camproto::SEARCH_KIND_CAMERA || result.kind == 2;
    m_cmbDeviceType.SetCurSel(camera ? 1 : 0);
    const std::string count = std::to_string(result.channelCount);
    int entry = -1;
    for (int i = 0; i < 5; ++i) {
        // With start 0, rfind tests only the beginning of the entry. The first hit wins, so a
        // count of 1 finds "1" before "16"; the ascending order of the table matters here.
        if (std::string(kChannelCounts[i]).rfind(count, 0) == 0) {
            entry = i;
            break;
        }
    }
    // A count that fits no entry, such as 64, leaves -1. That clears the selection, and OnBtnOk
    // refuses until the user picks a count.
    m_cmbChannelCount.SetCurSel(entry);
    FillField(kNameId, (result.name.empty() ? result.address : result.name).c_str());
    // FillField keeps the address handler quiet; a plain set would replace the name found by the
    // search with the address.
    FillField(kAddressId, result.address.c_str());
    FillField(kPortId, result.dataPort.c_str());
}

void CAddDeviceDlg::OnBtnSearch() {
    CDeviceSearch search(this);
    // Leaving the search without OK keeps all fields as they were.
    if (search.DoModal() != IDOK) {
        return;
    }
    SearchResult result;
    result.address = std::string(search.m_strAddress);
    result.dataPort = std::string(search.m_strDataPort);
    result.name = std::string(search.m_strDeviceName);
    result.kind = static_cast<std::uint32_t>(search.m_nDeviceKind);
    result.channelCount = search.m_nChannelCount;
    ApplySearchResult(result);
}
