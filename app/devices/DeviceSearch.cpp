/*
 * Runs one LAN search on a worker thread and lists what it finds, with the list's cells serving as
 * the store for the details. Opening the dialog starts the thread, which fills records_, found_
 * and listed_ and then posts WM_SEARCH_DONE. The handler joins the thread before it reads them, so
 * they need no lock. Selecting a row copies its cells into the public members, which stay readable
 * after the dialog ends. OK, Cancel, the window's destruction and the destructor go through
 * StopSearch, so the thread does not outlive the object it works on.
 */
#include "devices/DeviceSearch.h"

#include <cstring>

#include "core/LangTable.h"
#include "winui/CommCtrl.h"
#include "winui/IPAddressCtrl.h"
#include "winui/ListCtrl.h"

namespace {

// A text field of a record, read within its width.
std::string Field(const char* text, std::size_t width) {
    // A field that fills its whole width has no closing zero; strnlen stops at the width, so the
    // read does not run on into the next field.
    return std::string(text, strnlen(text, width));
}

void ShowAddress(CWnd* dialog, int id, const std::string& text) {
    std::uint32_t value = 0;
    unsigned parts[4] = {};
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]) == 4) {
        value = (parts[0] & 0xFF) << 24 | (parts[1] & 0xFF) << 16 | (parts[2] & 0xFF) << 8 |
                (parts[3] & 0xFF);
    }
    if (CWnd* control = dialog->GetDlgItem(id)) {
        control->SendMessage(IPM_SETADDRESS, 0, static_cast<LPARAM>(value));
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CDeviceSearch, CMyDialog)
ON_MESSAGE(CDeviceSearch::WM_SEARCH_DONE, &CDeviceSearch::OnSearchDone)
ON_NOTIFY(LVN_ITEMCHANGED, CDeviceSearch::kListId, &CDeviceSearch::OnItemChanged)
ON_NOTIFY(NM_DBLCLK, CDeviceSearch::kListId, &CDeviceSearch::OnListDblClick)
ON_WM_DESTROY()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CDeviceSearch::CDeviceSearch(CWnd* parent)
    : CMyDialog(IDD, parent),
      records_(static_cast<std::size_t>(kMaxRecords) * camproto::kDeviceSearchRecordBytes, 0) {}

CDeviceSearch::~CDeviceSearch() {
    // Destroying a std::thread that is still joinable ends the program, so the thread has to be
    // joined here if no earlier path did it.
    StopSearch();
}

BOOL CDeviceSearch::OnInitDialog() {
    CMyDialog::OnInitDialog();
    SetWindowText(Text(949).c_str());
    const struct {
        int id;
        int text;
    } labels[] = {{1105, 449}, {1106, 930}, {1303, 609}, {1305, 610}, {1317, 618}, {1432, 641}};
    for (const auto& label : labels) {
        SetDlgItemLangText(this, label.id, label.text);
    }
    // These three address controls only show the selected device; SelectRow fills them.
    for (int id : {1302, 1304, 1306}) {
        GetDlgItem(id)->EnableWindow(FALSE);
    }
    m_btnOk.SubclassDlgItem(IDOK, this);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    for (CButtonST* button : {&m_btnOk, &m_btnCancel}) {
        // The template's captions, in white over the box button images.
        button->SetBitmaps(316, 0, 315, 0);
        button->SetShowText(TRUE);
        button->SetAlign(3);
        button->SetColor(CButtonST::kTextNormal, RGB(255, 255, 255));
        button->SetColor(CButtonST::kTextHot, RGB(255, 255, 255));
        button->DrawBorder(FALSE);
        button->DrawTransparent();
    }
    m_list.SubclassDlgItem(kListId, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    CRect rect;
    m_list.GetWindowRect(&rect);
    const int sixth = rect.Width() / 6;
    // The column order is shared with ListRecords and SelectRow. Only columns 1 to 3 (number,
    // kind, address) have a width; the zero-width ones carry data that SelectRow reads back. With
    // a list 600 wide the visible ones get 100, 200 and 295.
    const struct {
        int text;
        int width;
    } columns[] = {{-1, 0},  {341, sixth}, {681, sixth * 2}, {930, sixth * 3 - 5},
                   {449, 0}, {609, 0},     {610, 0},         {618, 0},
                   {641, 0}, {-1, 0},      {-1, 0}};
    int index = 0;
    for (const auto& column : columns) {
        m_list.InsertColumn(index++, column.text < 0 ? "" : Text(column.text).c_str(),
                            LVCFMT_CENTER, column.width);
    }
    m_list.SkinScrollBars();
    SetDlgItemLangText(this, kStatusId, 833);
    // Started last, when the list and buttons are ready for OnSearchDone.
    StartSearchThread();
    return TRUE;
}

void CDeviceSearch::StartSearchThread() {
    m_btnOk.EnableWindow(FALSE);
    m_btnCancel.EnableWindow(FALSE);
    searching_ = true;
    // The window handle is copied here on the UI thread, so the worker does not read m_hWnd.
    searchThread_ = std::thread([this, window = m_hWnd] { SearchAndList(window); });
}

// Runs on the worker thread and touches no control. A count of zero or less leaves listed_ as it
// is.
void CDeviceSearch::SearchAndList(HWND window) {
    const int count = BroadcastDeviceSearch(records_.data(), kMaxRecords, &stop_);
    found_ = count;
    if (count > 0) {
        listed_ = SortAndDropRepeats(records_.data(), count);
    }
    // After a stop nobody needs the message: StopSearch is waiting for this thread.
    if (!stop_.Stopped()) {
        ::PostMessage(window, WM_SEARCH_DONE, 0, 0);
    }
}

// The stop is signalled before the join, otherwise the join would last as long as the whole
// search. Repeated calls do no harm, since a joined thread is no longer joinable; OnOK, OnDestroy
// and the destructor may each call it in turn.
void CDeviceSearch::StopSearch() {
    if (searchThread_.joinable()) {
        stop_.Stop();
        searchThread_.join();
    }
    searching_ = false;
}

LRESULT CDeviceSearch::OnSearchDone(WPARAM, LPARAM) {
    // The thread may already be joined if its message was posted just before a stop. The join also
    // makes its writes to found_ and listed_ visible here.
    if (searchThread_.joinable()) {
        searchThread_.join();
    }
    searching_ = false;
    // A negative count lists nothing and leaves the searching text in place; zero still counts as
    // a finished search.
    if (found_ >= 0) {
        ListRecords();
        SetDlgItemLangText(this, kStatusId, 954);
    }
    m_btnOk.EnableWindow(TRUE);
    m_btnCancel.EnableWindow(TRUE);
    return 0;
}

void CDeviceSearch::ListRecords() {
    for (const camproto::DeviceSearchRecord& record : listed_) {
        const int row = m_list.InsertItem(m_nRowCount, "");
        char number[16];
        std::snprintf(number, sizeof(number), "%2d", m_nRowCount + 1);
        const std::string cells[] = {
            number,
            record.kind == camproto::SEARCH_KIND_RECORDER ? "DVR" : "IPC",
            Field(record.ip, sizeof(record.ip)),
            Field(record.name, sizeof(record.name)),
            Field(record.mask, sizeof(record.mask)),
            Field(record.gateway, sizeof(record.gateway)),
            std::to_string(record.dataPort),
            Field(record.mac, sizeof(record.mac)),
            std::to_string(static_cast<std::int32_t>(record.kind)),
            std::to_string(SearchChannelCount(record.kind, record.modelCode))};
        // Column 0 stays blank, so cell n of the array lands in column n + 1; the address, cell 2,
        // is in column 3.
        int column = 1;
        for (const std::string& cell : cells) {
            m_list.SetItemText(row, column++, cell.c_str());
        }
        ++m_nRowCount;
    }
    if (m_nRowCount > 0) {
        m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // Fills the details directly, without depending on the notification from the state change.
        SelectRow(0);
    }
}

void CDeviceSearch::SelectRow(int row) {
    m_strAddress = m_list.GetItemText(row, 3);
    m_strDeviceName = m_list.GetItemText(row, 4);
    m_strMask = m_list.GetItemText(row, 5);
    m_strGateway = m_list.GetItemText(row, 6);
    m_strDataPort = m_list.GetItemText(row, 7);
    m_strMac = m_list.GetItemText(row, 8);
    // The kind was written as a signed number. strtoul also takes a minus sign and wraps, so "-1"
    // comes back as -1 after the cast.
    m_nDeviceKind = static_cast<std::int32_t>(
        std::strtoul(std::string(m_list.GetItemText(row, 9)).c_str(), nullptr, 10));
    m_nChannelCount = std::atoi(std::string(m_list.GetItemText(row, 10)).c_str());
    ShowAddress(this, 1302, std::string(m_strAddress));
    ShowAddress(this, 1304, std::string(m_strMask));
    ShowAddress(this, 1306, std::string(m_strGateway));
    SetDlgItemText(1104, m_strDeviceName);
    SetDlgItemText(1318, m_strDataPort);
    SetDlgItemText(1319, m_strMac);
}

void CDeviceSearch::OnItemChanged(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // Acts only when a real row becomes selected and did not hold the focus before; an index of -1
    // means the change applies to the whole list.
    if (change->iItem >= 0 && (change->uNewState & LVIS_SELECTED) != 0 &&
        (change->uOldState & LVIS_FOCUSED) == 0) {
        SelectRow(change->iItem);
    }
}

void CDeviceSearch::OnListDblClick(NMHDR*, LRESULT* result) {
    *result = 0;
    OnOK();
}

void CDeviceSearch::OnOK() {
    StopSearch();
    EndDialog(IDOK);
}

void CDeviceSearch::OnCancel() {
    StopSearch();
    EndDialog(IDCANCEL);
}

void CDeviceSearch::OnClose() {
    OnCancel();
}

BOOL CDeviceSearch::PreTranslateMessage(MSG* message) {
    // Cancel is disabled while the search runs, so Esc is handled here, and TRUE keeps it from
    // being processed further. Afterwards it takes the normal way through the base class.
    if (searching_ && message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE) {
        OnCancel();
        return TRUE;
    }
    return CMyDialog::PreTranslateMessage(message);
}

void CDeviceSearch::OnDestroy() {
    // Catches a window destroyed without OnOK or OnCancel.
    StopSearch();
    CMyDialog::OnDestroy();
}
