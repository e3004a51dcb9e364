/*
 * Shows a serial parameter block in combo boxes and sends the choices back to the frame.
 * FillControls reads block_, which SetParamBlock or a successful query has filled; OnBtnSave lays
 * the selections over a copy of block_ and sends that copy. Some fields are matched by list index
 * and others by text, so both the order and the spelling of the entries matter to what is stored.
 * A double-click on a cruise line reads the cruise block from the current device and opens a
 * dialog for that row.
 */
#include "ipcpages/PtzPage.h"

#include <algorithm>
#include <cstring>

#include "core/DeviceManager.h"
#include "ipcpages/CruiseDialogs.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/IpcRecords.h"
#include "winui/ComboBox.h"

using namespace ipcpages;

namespace {

constexpr int kAddressList = 1250;
constexpr int kProtocolList = 1734;
constexpr int kBaudList = 1252;
constexpr int kParityList = 1251;
constexpr int kDataBitsList = 1254;
constexpr int kStopBitsList = 1253;
constexpr int kSaveButton = 1685;
constexpr int kQueryButton = 1726;

constexpr std::size_t kBaud = 8;
constexpr std::size_t kDataBits = 12;
constexpr std::size_t kStopBits = 16;
constexpr std::size_t kParity = 20;
constexpr std::size_t kAddress = 44;
constexpr std::size_t kProtocol = 48;
constexpr std::size_t kProtocolBytes = 36;

constexpr const char* kBauds[] = {"600",   "1200",  "2400",  "4800",  "9600",
                                  "19200", "38400", "57600", "115200"};
constexpr const char* kDataBitTexts[] = {"5", "6", "7", "8"};
// Parity entries in list order and the value each stores.
constexpr std::int32_t kParityValues[] = {-1, 1, 0};

CComboBox* Combo(CWnd& page, int id) {
    return static_cast<CComboBox*>(page.GetDlgItem(id));
}

// The entry whose text equals `text`, case included; none when there is no such entry.
void SelectExact(CWnd& page, int id, const std::string& text) {
    CComboBox* combo = Combo(page, id);
    if (combo == nullptr) {
        return;
    }
    // Windows' own combo search ignores case and accepts a prefix, so a search for "pelco-d" could
    // stop at "PELCO-D(ZT)", which is added earlier. Comparing whole strings keeps the two apart.
    // Without a match `found` stays -1, and SetCurSel(-1) clears the selection.
    int found = -1;
    for (int i = 0; i < combo->GetCount() && found < 0; ++i) {
        CString entry;
        combo->GetLBText(i, entry);
        if (entry.Str() == text) {
            found = i;
        }
    }
    combo->SetCurSel(found);
}

// Gives an empty string when the control is missing or nothing is selected, so GetLBText is not
// called with a negative index.
std::string SelectedText(CWnd& page, int id) {
    CComboBox* combo = Combo(page, id);
    if (combo == nullptr || combo->GetCurSel() < 0) {
        return {};
    }
    CString text;
    combo->GetLBText(combo->GetCurSel(), text);
    return text.Str();
}

}  // namespace

BEGIN_MESSAGE_MAP(CIPCPTZCfgDlg, CIpcPage)
ON_BN_CLICKED(kSaveButton, &CIPCPTZCfgDlg::OnBtnSave)
ON_BN_CLICKED(kQueryButton, &CIPCPTZCfgDlg::OnBtnQuery)
ON_NOTIFY(NM_DBLCLK, CIPCPTZCfgDlg::kCruiseList, &CIPCPTZCfgDlg::OnCruiseDblClk)
END_MESSAGE_MAP()

CIPCPTZCfgDlg::CIPCPTZCfgDlg() : CIpcPage(IDD, IpcLook::Dark) {}

void CIPCPTZCfgDlg::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    block_.fill(0);
    std::memcpy(block_.data(), block, std::min(bytes, block_.size()));
}

// The lists must be filled before FillControls can show a block, since it selects existing entries
// by index or by text.
BOOL CIPCPTZCfgDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(saveButton_, kSaveButton, 297);
    SetUpButton(queryButton_, kQueryButton, 274);
    SetLabels({{1732, 250}, {1733, 645}, {1735, 644}, {1736, 251}, {1737, 252}, {1738, 253}});
    if (CComboBox* address = Combo(*this, kAddressList); address != nullptr) {
        address->ResetContent();
        // Starts at 0, so an entry's index is the address itself, and loading and saving can use
        // the index directly. The stop bit list works the same way.
        for (int i = 0; i <= 255; ++i) {
            address->AddString(std::to_string(i).c_str());
        }
    }
    if (CComboBox* protocols = Combo(*this, kProtocolList); protocols != nullptr) {
        protocols->ResetContent();
        for (const char* name : kPtzProtocols) {
            protocols->AddString(name);
        }
    }
    if (CComboBox* bauds = Combo(*this, kBaudList); bauds != nullptr) {
        bauds->ResetContent();
        for (const char* baud : kBauds) {
            bauds->AddString(baud);
        }
    }
    FillCombo(kParityList, {Lang(715), Lang(247), Lang(248)});
    FillCombo(kDataBitsList, {"5", "6", "7", "8"});
    FillCombo(kStopBitsList, {"0", "1", "2"});
    cruiseList_.SubclassDlgItem(kCruiseList, this);
    cruiseList_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // Windows does not centre the text of the leftmost column. An empty column 0 of zero width
    // takes that place, so the two visible columns can be centred; FillControls therefore writes
    // its texts to columns 1 and 2.
    cruiseList_.InsertColumn(0, "", LVCFMT_CENTER, 0);
    cruiseList_.InsertColumn(1, Lang(341).c_str(), LVCFMT_CENTER, 55);
    cruiseList_.InsertColumn(2, Lang(344).c_str(), LVCFMT_CENTER, 395);
    ApplyPageFont();
    return TRUE;
}

void CIPCPTZCfgDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    SetComboSelection(kAddressList, LoadI32(block_.data() + kAddress));
    SelectExact(*this, kProtocolList, ReadTextField(block_.data() + kProtocol, kProtocolBytes));
    SelectExact(*this, kBaudList, std::to_string(LoadI32(block_.data() + kBaud)));
    const std::int32_t parity = LoadI32(block_.data() + kParity);
    // Both -1 and 255 select the first entry, which kParityValues saves as -1, so a block received
    // with 255 goes back with -1. A value other than these, 0 and 1 leaves the list's selection as
    // it was.
    if (parity == -1 || parity == 255) {
        SetComboSelection(kParityList, 0);
    } else if (parity == 0) {
        SetComboSelection(kParityList, 2);
    } else if (parity == 1) {
        SetComboSelection(kParityList, 1);
    }
    SelectExact(*this, kDataBitsList, std::to_string(LoadI32(block_.data() + kDataBits)));
    SetComboSelection(kStopBitsList, LoadI32(block_.data() + kStopBits));
    cruiseList_.DeleteAllItems();
    for (int i = 0; i < kCruiseLines; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d", i);
        const std::string name = "Cruise point:" + std::to_string(i);
        cruiseList_.InsertItem(i, "");
        cruiseList_.SetItemText(i, 1, number);
        cruiseList_.SetItemText(i, 2, name.c_str());
    }
}

void CIPCPTZCfgDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kSaveButton, kQueryButton});
    // The selections go into a copy, so this method does not itself alter block_.
    IpcPtzSerialBlock record = block_;
    StoreI32(record.data() + kAddress, ComboSelection(kAddressList));
    WriteTextField(record.data() + kProtocol, kProtocolBytes, SelectedText(*this, kProtocolList));
    // Baud rate and data bits are stored as the number in the entry's text, not as its index: the
    // entry "9600" is saved as 9600.
    StoreI32(record.data() + kBaud,
             static_cast<std::int32_t>(TextToInt(SelectedText(*this, kBaudList))));
    // With no parity selected, the field keeps the value copied from block_. The range test also
    // keeps the index inside the three-entry table.
    if (const int parity = ComboSelection(kParityList); parity >= 0 && parity < 3) {
        StoreI32(record.data() + kParity, kParityValues[parity]);
    }
    StoreI32(record.data() + kDataBits,
             static_cast<std::int32_t>(TextToInt(SelectedText(*this, kDataBitsList))));
    StoreI32(record.data() + kStopBits, ComboSelection(kStopBitsList));
    SendToFrame(WM_IPC_SET_PTZ, record.data());
}

void CIPCPTZCfgDlg::OnBtnQuery() {
    ButtonGuard guard(*this, {kSaveButton, kQueryButton});
    // Asked of the parent: in the panel that is the tab control, which does not answer.
    std::array<std::uint8_t, 4 + kParamPtzBytes> record{};
    if (CWnd* parent = GetParent(); parent != nullptr) {
        parent->SendMessage(WM_IPC_GET_PTZ, 0, reinterpret_cast<LPARAM>(record.data()));
    }
    // The answer flag comes first in this record and the block follows at byte 4. The record
    // starts out zeroed, so an unanswered request reads as a failure and leaves block_ and the
    // controls as they were.
    if (LoadI32(record.data()) == 0) {
        Box(181);
        return;
    }
    std::memcpy(block_.data(), record.data() + 4, kParamPtzBytes);
    FillControls();
}

void CIPCPTZCfgDlg::OnCruiseDblClk(NMHDR* header, LRESULT* result) {
    *result = 0;
    CruiseBlock block{};
    CDeviceManager& manager = Manager();
    const std::int32_t device = CurrentDevice();
    // The cruise block is read anew on each double-click. cruise_ is replaced only after a
    // successful read, so a failed one opens no dialog and keeps the earlier copy.
    if (manager.GetIpcConfig(device, IPC_CFG_GET_CRUISE, block.data(),
                             static_cast<std::uint32_t>(block.size())) <= 0) {
        return;
    }
    cruise_ = block;
    const int row = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
    // A double-click on an empty part of the list arrives with iItem -1. Valid rows equal the line
    // numbers that FillControls wrote, counted from 0.
    if (row < 0 || row >= kCruiseLines) {
        return;
    }
    cruiseRow_ = row;
    CIPCCruiseOptDlg dialog(this, cruise_, row, manager, device);
    dialog.DoModal();
}
