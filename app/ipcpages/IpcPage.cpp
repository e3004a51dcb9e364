/*
 * Gives the camera pages their common ground: colours and font, access to controls, camera calls
 * and requests to the frame. The flag paramRead_ ties much of it together: while it is false the
 * page is covered, OnShown is not run, and requests that write a block are refused. Camera calls
 * work on a copy of the caller's block, which is changed only once the wait succeeds. A page finds
 * its frame through its parent windows, and without one falls back on the program's own device
 * manager.
 */
#include "ipcpages/IpcPage.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "byteorder/LittleEndian.h"
#include "camnet/Halvo.h"
#include "controls/MessageBoxDlg.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "core/LangTable.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/IpcRecords.h"
#include "rcframe/RemoteConfigMessages.h"
#include "winui/ComboBox.h"
#include "winui/DC.h"
#include "winui/DateTimeCtrl.h"
#include "winui/Edit.h"
#include "winui/IPAddressCtrl.h"

namespace {

// The requests that write a block the page shows.
bool IsIpcBlockWrite(UINT message) {
    // SendToFrame holds back only the requests listed here while the page is unread. A new request
    // that writes a shown block must be added, or it would send values that were never read from
    // the camera.
    static constexpr UINT kWrites[] = {
        WM_IPC_SET_USER_AUTH,    WM_IPC_SET_ENCODE,
        WM_IPC_SET_NETWORK,      WM_IPC_SET_PTZ,
        WM_IPC_SET_RECORD,       WM_IPC_SET_TIME,
        WM_IPC_SET_OSD,          WM_IPC_SET_DEVICE_INFO,
        WM_IPC_SET_PPPOE,        WM_IPC_SET_DDNS,
        WM_IPC_SET_SMTP,         WM_IPC_SET_AUDIO,
        WM_IPC_SET_ISP,          WM_IPC_SET_CAPTURE,
        WM_IPC_SET_FTP,          WM_IPC_SET_COLOR_TO_BLACK,
        WM_IPC_SET_DOME_ISP,     WM_IPC_SET_IR_LIGHT,
        WM_IPC_SET_PTZ_ADVANCE,  WM_IPC_SET_UPNP,
        WM_IPC_SET_DAY_NIGHT,    WM_IPC_SET_SENSOR_ALARM,
        WM_IPC_SET_MOTION_ALARM, WM_IPC_SET_VIDEO_LOSS,
        WM_IPC_SET_ALARM_OUTPUT, WM_IPC_SET_RELAY_STATE,
        WM_IPC_SET_STORAGE,      WM_IPC_SET_SYSTEM,
    };
    for (UINT write : kWrites) {
        if (write == message) {
            return true;
        }
    }
    return false;
}

}  // namespace

// A parent that is not the frame is taken for the tab control, and the window two levels above it
// is returned without checking what it is. FindIpcFrame makes that check.
CWnd* FindIpcFrameWindow(const CWnd* page) {
    if (page == nullptr) {
        return nullptr;
    }
    CWnd* parent = page->GetParent();
    if (parent == nullptr || dynamic_cast<IIpcFrameCache*>(parent) != nullptr) {
        return parent;
    }
    CWnd* panel = parent->GetParent();
    return panel != nullptr ? panel->GetParent() : nullptr;
}

IIpcFrameCache* FindIpcFrame(const CWnd* page) {
    return dynamic_cast<IIpcFrameCache*>(FindIpcFrameWindow(page));
}

BEGIN_MESSAGE_MAP(CIpcPage, CDialog)
ON_WM_SHOWWINDOW()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CIpcPage::CIpcPage(UINT templateId, IpcLook look)
    : CDialog(templateId), templateId_(templateId), look_(look) {}

CIpcPage::~CIpcPage() = default;

std::string CIpcPage::Lang(int index) {
    return GetLangTable().GetLangText(index);
}

void CIpcPage::Box(int textId, int captionId) {
    // The dialog gets the caption first, the reverse of this method's own parameter order.
    CWarringDlg(CString(Lang(captionId).c_str()), CString(Lang(textId).c_str()), FALSE, nullptr)
        .DoModal();
}

bool CIpcPage::Confirm(int textId, int captionId) {
    return CMessageBoxDlg(CString(Lang(captionId).c_str()), CString(Lang(textId).c_str()), nullptr)
               .DoModal() == IDOK;
}

BOOL CIpcPage::OnInitDialog() {
    CDialog::OnInitDialog();
    brush_.CreateSolidBrush(look_ == IpcLook::Dark ? kIpcDarkBrush : kIpcGreyBrush);
    font_.CreateFont(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS,
                     "幼圆");
    return TRUE;
}

void CIpcPage::CoverIfUnread() {
    // Before the window exists there is nothing to cover; paramRead_ keeps the state until the
    // page is shown.
    if (!paramRead_ && m_hWnd != nullptr) {
        cover_.Cover(*this, ParamErrorText());
    }
}

// Enter ends up here as IDOK. Unless the page asks for the dialog's default, it is swallowed, so
// that a key press does not close a page inside the frame.
void CIpcPage::OnOK() {
    if (KeepsDialogDefault()) {
        CDialog::OnOK();
    }
}

void CIpcPage::OnCancel() {
    if (KeepsDialogDefault()) {
        CDialog::OnCancel();
    }
}

void CIpcPage::SetUpButton(CButtonST& button, int id, int captionId, bool clockPair) {
    if (GetDlgItem(id) == nullptr) {
        return;
    }
    // Subclassing is done once; a later call finds the handle set and only renews caption and
    // pictures.
    if (button.m_hWnd == nullptr) {
        button.SubclassDlgItem(id, this);
    }
    SetUpBoxButton(button, captionId);
    if (clockPair) {
        button.SetBitmaps(667, 0, 666, 0);
    }
}

// Reaches direct children only. The controls keep the font's handle and not a copy, so font_ has
// to live as long as they use it.
void CIpcPage::ApplyPageFont() {
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr;
         child = child->GetNextWindow(GW_HWNDNEXT)) {
        child->SetFont(&font_);
    }
}

void CIpcPage::SetLabels(std::initializer_list<std::pair<int, int>> controlTexts) {
    for (const auto& [control, text] : controlTexts) {
        SetDlgItemLangText(this, control, text);
    }
}

CDeviceManager& CIpcPage::Manager() const {
    IIpcFrameCache* frame = FrameCache();
    return frame != nullptr ? frame->IpcDeviceManager() : GetDeviceManager();
}

std::int32_t CIpcPage::CurrentDevice() const {
    return Manager().GetCurrentDeviceId();
}

// A false return from AwaitDeviceCall yields `givenUp`, whatever `result` holds by then. Callers
// should pass a value the call itself does not return if they need to tell the two apart.
int CIpcPage::AwaitCamera(std::function<int()> call, int givenUp) {
    int result = givenUp;
    return AwaitDeviceCall<int>(std::move(call), &result) ? result : givenUp;
}

int CIpcPage::AwaitCamera(void* block, std::size_t bytes, std::function<int(std::uint8_t*)> call,
                          int givenUp) {
    auto* at = static_cast<std::uint8_t*>(block);
    // The call shares ownership of this copy, so the buffer stays valid for as long as the call is
    // held, even after this method has returned. Working on the caller's block directly would
    // leave a late call writing into memory that may be gone.
    auto copy = std::make_shared<std::vector<std::uint8_t>>(at, at + bytes);
    int result = givenUp;
    if (!AwaitDeviceCall<int>([copy, call = std::move(call)] { return call(copy->data()); },
                              &result)) {
        return givenUp;
    }
    // Copied back whenever the wait succeeds, also when the call's own result reports an error, so
    // callers must check the result before using the block.
    std::copy(copy->begin(), copy->end(), at);
    return result;
}

int CIpcPage::AwaitGetParam(std::int32_t handle, std::uint32_t paramId, void* block,
                            std::size_t bytes) {
    return AwaitCamera(
        block, bytes,
        [handle, paramId, bytes](std::uint8_t* copy) {
            return kx_net_getParam(handle, paramId, copy, static_cast<std::int32_t>(bytes));
        },
        -1);
}

int CIpcPage::AwaitSetParam(std::int32_t handle, std::uint32_t paramId, const void* block,
                            std::size_t bytes) {
    const auto* at = static_cast<const std::uint8_t*>(block);
    // AwaitCamera writes its copy back when done. This extra buffer takes that write, so the
    // caller's const block stays as it was.
    std::vector<std::uint8_t> sent(at, at + bytes);
    return AwaitCamera(
        sent.data(), sent.size(),
        [handle, paramId, bytes](std::uint8_t* copy) {
            return kx_net_setParam(handle, paramId, copy, static_cast<std::int32_t>(bytes));
        },
        -1);
}

std::int32_t CIpcPage::CameraHandle() const {
    CDeviceManager& manager = Manager();
    return manager.GetLoginId(manager.GetCurrentDeviceId());
}

void CIpcPage::ParamErrorBox() {
    CWarringDlg(CString(Lang(714).c_str()), CString(ParamErrorText()), FALSE, nullptr).DoModal();
}

// Lifting the cover does not fill the controls; OnShown runs only from OnShowWindow. Without a
// window just the flag is kept, and the cover follows at the next show.
void CIpcPage::SetParamRead(bool read) {
    paramRead_ = read;
    if (read) {
        cover_.Lift();
    } else if (m_hWnd != nullptr) {
        cover_.Cover(*this, ParamErrorText());
    }
}

LRESULT CIpcPage::SendToFrame(UINT message, void* record, WPARAM wParam) const {
    // Stops an unread page from overwriting the camera's settings with whatever its controls hold.
    // Requests without a record, and those outside the write list, still pass. The result is 0,
    // the same as when there is no frame.
    if (!paramRead_ && record != nullptr && IsIpcBlockWrite(message)) {
        ParamErrorBox();
        return 0;
    }
    CWnd* frame = FrameWindow();
    if (frame == nullptr || frame->m_hWnd == nullptr) {
        return 0;
    }
    // SendMessage returns only after the frame has handled the request, so `record` may be a local
    // of the caller.
    return frame->SendMessage(message, wParam, reinterpret_cast<LPARAM>(record));
}

std::string CIpcPage::ItemText(int id) const {
    CString text;
    GetDlgItemText(id, text);
    return text.Str();
}

// Fields are written in order as they are checked. If the third is empty, the first two are
// already in `record` when this returns false, so a caller that must keep the old values should
// pass a copy.
bool CIpcPage::WriteRequiredTexts(std::uint8_t* record,
                                  std::initializer_list<RequiredText> fields) {
    for (const RequiredText& field : fields) {
        const std::string text = ItemText(field.editId);
        if (text.empty()) {
            Box(field.emptyText);
            return false;
        }
        ipcpages::WriteTextField(record + field.offset, field.bytes, text);
    }
    return true;
}

void CIpcPage::SetItemText(int id, const std::string& text) {
    SetDlgItemText(id, text.c_str());
}

bool CIpcPage::Checked(int id) const {
    // A box in the indeterminate state counts as not checked.
    return IsDlgButtonChecked(id) == BST_CHECKED;
}

void CIpcPage::SetChecked(int id, bool checked) {
    CheckDlgButton(id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void CIpcPage::EnableItems(std::initializer_list<int> ids, bool enable) {
    for (int id : ids) {
        if (CWnd* item = GetDlgItem(id); item != nullptr) {
            item->EnableWindow(enable ? TRUE : FALSE);
        }
    }
}

void CIpcPage::LimitEdit(int id, int characters) {
    // The cast is not checked, so the id must belong to an edit control; a missing control is
    // skipped. The address and combo box helpers below rely on the same rule.
    if (auto* edit = static_cast<CEdit*>(GetDlgItem(id)); edit != nullptr) {
        edit->LimitText(characters);
    }
}

// The first field of the address sits in the top byte. A missing control gives 0, the same as an
// address of zeros.
std::uint32_t CIpcPage::AddressValue(int id) const {
    DWORD value = 0;
    if (auto* control = static_cast<CIPAddressCtrl*>(GetDlgItem(id)); control != nullptr) {
        control->GetAddress(value);
    }
    return value;
}

void CIpcPage::SetAddressValue(int id, std::uint32_t value) {
    if (auto* control = static_cast<CIPAddressCtrl*>(GetDlgItem(id)); control != nullptr) {
        control->SetAddress(value);
    }
}

int CIpcPage::ComboSelection(int id) const {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
    // -1 stands both for a missing list and for a list with nothing selected, so check it before
    // using it as an index.
    return combo != nullptr ? combo->GetCurSel() : -1;
}

void CIpcPage::SetComboSelection(int id, int index) {
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(id)); combo != nullptr) {
        combo->SetCurSel(index);
    }
}

void CIpcPage::FillCombo(int id, std::initializer_list<std::string> entries) {
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(id)); combo != nullptr) {
        // Emptying the list also drops its selection, so the caller has to choose an entry
        // afterwards.
        combo->ResetContent();
        for (const std::string& entry : entries) {
            combo->AddString(entry.c_str());
        }
    }
}

void CIpcPage::OnShowWindow(BOOL bShow, UINT nStatus) {
    CDialog::OnShowWindow(bShow, nStatus);
    if (bShow) {
        // A page not read shows nothing of its kept blocks; what the page shows of its own
        // is covered again.
        if (paramRead_) {
            OnShown();
        } else {
            CoverIfUnread();
        }
    } else {
        // Runs for unread pages too, so OnHidden may come without an OnShown before it.
        OnHidden();
    }
}

HBRUSH CIpcPage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    if (nCtlColor == CTLCOLOR_DLG) {
        return static_cast<HBRUSH>(brush_.m_hObject);
    }
    // Labels get the page's own brush, so that with the transparent text background they blend
    // into the dialog. The brush stays the page's property and must outlive the painting.
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(look_ == IpcLook::Dark ? RGB(255, 255, 255) : RGB(0, 0, 0));
        return static_cast<HBRUSH>(brush_.m_hObject);
    }
    return brush;
}

// Disables the buttons for the guard's lifetime. It keeps a reference, so the page object must
// outlive it.
CIpcPage::ButtonGuard::ButtonGuard(CWnd& page, std::initializer_list<int> ids)
    : page_(page), ids_(ids) {
    for (int id : ids_) {
        if (CWnd* button = page_.GetDlgItem(id); button != nullptr) {
            button->EnableWindow(FALSE);
        }
    }
}

CIpcPage::ButtonGuard::~ButtonGuard() {
    // The window may be destroyed while the guard is alive; then there are no buttons left to
    // enable. Otherwise the listed buttons are enabled whatever their state was before the guard.
    if (page_.m_hWnd == nullptr) {
        return;
    }
    for (int id : ids_) {
        if (CWnd* button = page_.GetDlgItem(id); button != nullptr) {
            button->EnableWindow(TRUE);
        }
    }
}

// An entry is 20 bytes: a 4-byte flag, then four pairs of 16-bit hour and minute. For i = 2 the
// hour is at 4 + 2 * 4 = 12 and the minute at 14.
void CIpcPage::ShowArmingEntry(const std::uint8_t* entry, int armCheckId,
                               const int (&pickerIds)[4]) {
    SetChecked(armCheckId, ipcpages::LoadI32(entry) != 0);
    SYSTEMTIME time{};
    // The picker needs a complete, valid date along with the time, so today's fills the fields the
    // entry does not store.
    GetLocalTime(&time);
    time.wSecond = 0;
    time.wMilliseconds = 0;
    for (int i = 0; i < 4; ++i) {
        auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(pickerIds[i]));
        if (picker == nullptr) {
            continue;
        }
        time.wHour = le::LoadU16(entry + 4 + i * 4);
        time.wMinute = le::LoadU16(entry + 6 + i * 4);
        picker->SetTime(&time);  // an hour or minute out of range leaves the picker as it was
    }
}

// Leaves the arming flag in the first four bytes alone; the caller stores it. A missing picker, or
// one without a valid time, keeps the pair already in the entry.
void CIpcPage::ReadArmingTimes(std::uint8_t* entry, const int (&pickerIds)[4]) const {
    for (int i = 0; i < 4; ++i) {
        auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(pickerIds[i]));
        SYSTEMTIME time{};
        if (picker == nullptr || picker->GetTime(&time) != GDT_VALID) {
            continue;
        }
        le::StoreU16(entry + 4 + i * 4, time.wHour);
        le::StoreU16(entry + 6 + i * 4, time.wMinute);
    }
}
