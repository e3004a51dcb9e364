/*
 * Lists the access points the camera finds, sends the chosen one with its password back to the
 * camera, and edits the wireless switch, DHCP switch and addresses of the network parameter block.
 * OnBtnSearch fills records_ and count_, and FillApList mirrors them row for row, so OnApSelected
 * and OnBtnConnect can use a list row as a record number. The network block takes a separate path:
 * OnBtnQuery gets it through the frame into network_, FillControls shows it, and OnBtnSave sends
 * an edited copy straight to the camera. Both of those buttons pass a successful result on to the
 * frame's cache.
 */
#include "ipcpages/WifiPage.h"

#include <algorithm>
#include <cstring>

#include "camnet/Halvo.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/IpcRecords.h"
#include "winui/ComboBox.h"
#include "winui/DataExchange.h"

using namespace ipcpages;

namespace {

constexpr int kList = 1980;
constexpr int kSearchButton = 1982;
constexpr int kConnectButton = 1934;
constexpr int kQueryButton = 1972;
constexpr int kSaveButton = 1049;
constexpr int kKeyFormatList = 1994;
constexpr int kKeyList = 1981;
constexpr int kPasswordEdit = 1072;
constexpr int kEnableCheck = 1349;
constexpr int kDhcpCheck = 1983;
// The order matters: control i is paired with the address at kAddresses + 4 * i, so 1985, at index
// 2, stands for bytes 64 to 67.
constexpr int kAddressControls[] = {1824, 1984, 1985, 1986};

// Access point record.
constexpr std::size_t kName = 0;
constexpr std::size_t kNameBytes = 64;
constexpr std::size_t kSignal = 64;
constexpr std::size_t kConnected = 68;
constexpr std::size_t kSecurity = 72;
constexpr std::size_t kKeyFormat = 84;
// Counted from 1, with 0 for no key chosen, while the list's index counts from 0.
constexpr std::size_t kKeyNumber = 88;
constexpr std::size_t kPassword = 92;
constexpr std::size_t kPasswordBytes = 96;
// Network parameter block.
constexpr std::size_t kDhcp = 54;
constexpr std::size_t kEnabled = 55;
constexpr std::size_t kAddresses = 56;  // four addresses of four bytes

}  // namespace

BEGIN_MESSAGE_MAP(CIPCWifiDlg, CIpcPage)
ON_BN_CLICKED(kSearchButton, &CIPCWifiDlg::OnBtnSearch)
ON_BN_CLICKED(kConnectButton, &CIPCWifiDlg::OnBtnConnect)
ON_BN_CLICKED(kQueryButton, &CIPCWifiDlg::OnBtnQuery)
ON_BN_CLICKED(kSaveButton, &CIPCWifiDlg::OnBtnSave)
ON_BN_CLICKED(kEnableCheck, &CIPCWifiDlg::OnEnableClicked)
ON_BN_CLICKED(kDhcpCheck, &CIPCWifiDlg::OnDhcpClicked)
ON_NOTIFY(LVN_ITEMCHANGED, kList, &CIPCWifiDlg::OnListItemChanged)
END_MESSAGE_MAP()

CIPCWifiDlg::CIPCWifiDlg()
    : CIpcPage(IDD, IpcLook::Grey),
      records_(static_cast<std::size_t>(kMaxAccessPoints) * kWifiApBytes, 0) {}

void CIPCWifiDlg::DoDataExchange(CDataExchange* pDX) {
    CIpcPage::DoDataExchange(pDX);
    DDX_Control(pDX, kList, list_);
}

// OnBtnConnect turns these texts back into codes, so a changed text has to be changed there as
// well. A code other than 0 or 1 reads as WEP and is sent back as 2.
std::string CIPCWifiDlg::SecurityText(std::int32_t security) {
    switch (security) {
        case 0:
            return Lang(1033);
        case 1:
            return "WPA-PSK/WPA2-PSK";
        default:
            return "WEP";
    }
}

BOOL CIPCWifiDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(searchButton_, kSearchButton, 1009, true);
    SetUpButton(connectButton_, kConnectButton, 1010);
    SetUpButton(queryButton_, kQueryButton, 274);
    SetUpButton(saveButton_, kSaveButton, 98);
    SetLabels({{1988, 1006},
               {1989, 1007},
               {1070, 371},
               {1990, 1008},
               {1349, 211},
               {1301, 259},
               {1305, 609},
               {1991, 1011},
               {1992, 622}});
    FillCombo(kKeyFormatList, {"ASCII", Lang(1017)});
    FillCombo(kKeyList, {"1", "2", "3", "4"});
    SetComboSelection(kKeyFormatList, 0);
    SetComboSelection(kKeyList, 0);

    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    CRect rect;
    list_.GetClientRect(&rect);
    const int quarter = rect.Width() / 4;
    // Windows keeps the first column left-aligned, so an empty one of zero width lets the four
    // visible columns be centred. Texts therefore start at column 1.
    list_.InsertColumn(0, "", LVCFMT_CENTER, 0);
    // The 40 pixels added here are taken from the next column: a width of 400 gives 140, 60, 100
    // and 100.
    list_.InsertColumn(1, Lang(1012).c_str(), LVCFMT_CENTER, quarter + 40);
    list_.InsertColumn(2, Lang(1013).c_str(), LVCFMT_CENTER, quarter - 40);
    list_.InsertColumn(3, Lang(1014).c_str(), LVCFMT_CENTER, quarter);
    list_.InsertColumn(4, Lang(1015).c_str(), LVCFMT_CENTER, quarter);
    list_.SkinScrollBars();

    FillControls();
    SetItemText(kPasswordEdit, "");
    // 95 characters leave one byte of the 96-byte field for a terminating zero.
    LimitEdit(kPasswordEdit, static_cast<int>(kPasswordBytes - 1));
    ApplyPageFont();
    return TRUE;
}

void CIPCWifiDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    const bool enabled = network_[kEnabled] != 0;
    SetChecked(kEnableCheck, enabled);
    for (int id : kAddressControls) {
        EnableItems({id}, enabled);
    }
    EnableItems({kDhcpCheck}, enabled);
    const bool dhcp = network_[kDhcp] != 0;
    SetChecked(kDhcpCheck, dhcp);
    for (int id : kAddressControls) {
        EnableItems({id}, !dhcp);
    }
    for (int i = 0; i < 4; ++i) {
        // Goes by way of address text, the form in which OnBtnSave reads the controls back.
        SetAddressValue(
            kAddressControls[i],
            AddressTextToValue(AddressBytesToText(network_.data() + kAddresses + 4 * i)));
    }
}

// Refilling from network_ drops edits that were not saved. The list is emptied, but records_ and
// count_ keep the last search.
void CIPCWifiDlg::OnShown() {
    FillControls();
    list_.DeleteAllItems();
    SetItemText(kPasswordEdit, "");
}

// Changes the controls alone; the check itself is read when OnBtnSave builds its block.
void CIPCWifiDlg::OnEnableClicked() {
    const bool enabled = Checked(kEnableCheck);
    for (int id : kAddressControls) {
        EnableItems({id}, enabled);
    }
    EnableItems({kDhcpCheck}, enabled);
}

void CIPCWifiDlg::OnDhcpClicked() {
    const bool dhcp = Checked(kDhcpCheck);
    for (int id : kAddressControls) {
        EnableItems({id}, !dhcp);
    }
}

void CIPCWifiDlg::OnBtnSearch() {
    ButtonGuard guard(*this, {kSearchButton, kConnectButton, kQueryButton, kSaveButton});
    // The search writes elsewhere first, so records_ changes only once a result with at least one
    // access point is in.
    std::vector<WifiApRecord> scratch(kMaxAccessPoints);
    const int found = AwaitCamera(
        scratch.data(), scratch.size() * sizeof(WifiApRecord),
        [handle = CameraHandle()](std::uint8_t* bytes) {
            return kx_net_searchWirelessDevice(handle, reinterpret_cast<WifiApRecord*>(bytes));
        },
        -1);
    // Bounds the count by the room in both scratch and records_, whatever number the library
    // reports.
    count_ = std::min(found, kMaxAccessPoints);
    if (count_ == 0) {
        list_.DeleteAllItems();
        Box(766);
    } else if (count_ < 0) {
        Box(181);
    } else {
        // Relies on WifiApRecord being exactly kWifiApBytes long; otherwise Record(i) would not
        // land on the start of record i.
        std::memcpy(records_.data(), scratch.data(),
                    static_cast<std::size_t>(count_) * kWifiApBytes);
        FillApList();
    }
}

void CIPCWifiDlg::FillApList() {
    list_.DeleteAllItems();
    for (int i = 0; i < count_; ++i) {
        const std::uint8_t* record = Record(i);
        // Inserting at i keeps rows and records in step. Sorting the list would make OnBtnConnect
        // send a different record from the one picked.
        list_.InsertItem(i, "");
        list_.SetItemText(i, 1, ReadTextField(record + kName, kNameBytes).c_str());
        list_.SetItemText(i, 2, std::to_string(LoadI32(record + kSignal)).c_str());
        list_.SetItemText(i, 3, SecurityText(LoadI32(record + kSecurity)).c_str());
        list_.SetItemText(i, 4, Lang(LoadI32(record + kConnected) == 1 ? 1010 : 1048).c_str());
    }
}

// Searching from -1 starts at the top, so this is the first selected row, or -1 without one.
int CIPCWifiDlg::SelectedRow() const {
    return list_.GetNextItem(-1, LVNI_SELECTED);
}

void CIPCWifiDlg::OnListItemChanged(NMHDR*, LRESULT* result) {
    *result = 0;
    // The notification also comes when a row loses its selection, so the current row is asked from
    // the list and not taken from the header.
    OnApSelected();
}

void CIPCWifiDlg::OnApSelected() {
    const int row = SelectedRow();
    // count_ alone is not enough: OnShown empties the list without resetting it, and the row is
    // then -1.
    if (row < 0 || row >= count_) {
        return;
    }
    EnableItems({kKeyFormatList, kKeyList}, false);
    EnableItems({kPasswordEdit}, LoadI32(Record(row) + kSecurity) != 0);
    const std::string name = list_.GetItemText(row, 1).Str();
    // Goes by name over the records, not by row: where several share the name, the last one with
    // security 2 decides what the key lists show.
    for (int i = 0; i < count_; ++i) {
        const std::uint8_t* record = Record(i);
        if (ReadTextField(record + kName, kNameBytes) != name || LoadI32(record + kSecurity) != 2) {
            continue;
        }
        EnableItems({kKeyFormatList, kKeyList}, true);
        SetComboSelection(kKeyFormatList, LoadI32(record + kKeyFormat));
        const std::int32_t key = LoadI32(record + kKeyNumber);
        // Key 3 selects index 2; 0 or less falls back to the first entry.
        SetComboSelection(kKeyList, key <= 0 ? 0 : key - 1);
    }
}

void CIPCWifiDlg::OnBtnConnect() {
    const int row = SelectedRow();
    if (count_ < 1 || row < 0 || row >= count_) {
        return;
    }
    ButtonGuard guard(*this, {kSearchButton, kConnectButton, kQueryButton, kSaveButton});
    // Works on a copy that starts as the stored record, so fields without a control are sent as
    // found, and a missing password or a failed send leaves records_ as it was.
    std::array<std::uint8_t, kWifiApBytes> record{};
    std::memcpy(record.data(), Record(row), record.size());
    // Read before the list's text can overwrite the field; the password check below goes by this
    // value.
    const std::int32_t security = LoadI32(record.data() + kSecurity);

    WriteTextField(record.data() + kName, kNameBytes, list_.GetItemText(row, 1).Str());
    StoreI32(record.data() + kSignal,
             static_cast<std::int32_t>(TextToInt(list_.GetItemText(row, 2).Str())));
    const std::string shownSecurity = list_.GetItemText(row, 3).Str();
    // The list holds text in the interface language, hence both spellings. A text that matches
    // none of the three leaves the copied code in place.
    if (shownSecurity == "自动" || shownSecurity == "Auto") {
        StoreI32(record.data() + kSecurity, 0);
    } else if (shownSecurity == "WPA-PSK/WPA2-PSK") {
        StoreI32(record.data() + kSecurity, 1);
    } else if (shownSecurity == "WEP") {
        StoreI32(record.data() + kSecurity, 2);
    }
    const std::string state = list_.GetItemText(row, 4).Str();
    if (state == "连接" || state == "Connect") {
        StoreI32(record.data() + kConnected, 1);
    } else if (state == "未连接" || state == "Not connect") {
        StoreI32(record.data() + kConnected, 0);
    }
    const int format = ComboSelection(kKeyFormatList);
    // Without a valid selection the record keeps its own key format, whereas the key number below
    // becomes 0.
    if (format == 0 || format == 1) {
        StoreI32(record.data() + kKeyFormat, format);
    }
    const int key = ComboSelection(kKeyList);
    StoreI32(record.data() + kKeyNumber, key >= 0 && key <= 3 ? key + 1 : 0);

    const std::string password = ItemText(kPasswordEdit);
    // Only security 0 may go without a password. Nothing has been sent at this point, so returning
    // leaves the camera as it was.
    if (security != 0 && password.empty()) {
        Box(1049);
        return;
    }
    WriteTextField(record.data() + kPassword, kPasswordBytes, password);
    if (AwaitSetParam(CameraHandle(), IPC_PARAM_WIFI, record.data(), record.size()) < 0) {
        Box(1022);
        return;
    }
    StoreI32(records_.data() + static_cast<std::size_t>(row) * kWifiApBytes + kConnected, 1);
}

void CIPCWifiDlg::OnBtnQuery() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    IpcNetworkRequest request{};
    // The frame fills the local request during the call, as the flag is read straight afterwards.
    // A zero flag leaves network_ and the controls alone.
    SendToFrame(WM_IPC_GET_NETWORK, &request);
    if (request.Flag() != 0) {
        std::memcpy(network_.data(), request.block, network_.size());
        FillControls();
        if (IIpcFrameCache* frame = FrameCache(); frame != nullptr) {
            frame->SetIpcNetworkParam(network_.data());
        }
    } else {
        Box(181);
    }
}

void CIPCWifiDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    // Only bytes 54 to 71 are replaced from the controls; the others go back as network_ holds
    // them, so it needs to hold the camera's own block by now.
    std::array<std::uint8_t, kParamNetworkBytes> block = network_;
    block[kEnabled] = Checked(kEnableCheck) ? 1 : 0;
    block[kDhcp] = Checked(kDhcpCheck) ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        const auto bytes = AddressTextToBytes(ItemText(kAddressControls[i]));
        std::memcpy(block.data() + kAddresses + 4 * i, bytes.data(), bytes.size());
    }
    // Written as the 96-byte parameter block it is; the frame's network request would write
    // the 1412-byte configuration block from it.
    const bool saved =
        AwaitSetParam(CameraHandle(), IPC_PARAM_NETWORK, block.data(), block.size()) >= 0;
    // The frame's cache is updated only after the camera took the block, so a failed save does not
    // leave it with values that were not accepted.
    if (saved) {
        if (IIpcFrameCache* frame = FrameCache(); frame != nullptr) {
            frame->SetIpcNetworkParam(block.data());
        }
    }
    Box(saved ? 548 : 183);
}
