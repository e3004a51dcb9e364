/*
 * Holds the two tree pages of the side panel and passes the main window's calls on to them.
 * OnInitDialog creates both pages and the tab buttons once; after that a tab switch changes
 * activePage_ (0 for the device page, 1 for the group page), the visibility and the button
 * bitmaps, and closes the windows of the page being left. Calls about windows, recording and audio
 * go through Active(), display settings go to both pages, and talk, device and group calls go to
 * one fixed page.
 */
#include "live/Mysheet.h"

#include "controls/MessageBoxDlg.h"
#include "core/DeviceManager.h"
#include "core/LangTable.h"
#include "mainwnd/services/MainWndServices.h"

namespace {

constexpr UINT kTabBitmap = 644;
constexpr UINT kTabBitmapHot = 645;
constexpr COLORREF kButtonTransparent = RGB(0, 0, 0);

}  // namespace

BEGIN_MESSAGE_MAP(CMysheet, CDialog)
ON_WM_CTLCOLOR()
ON_COMMAND(CMysheet::kListButton, &CMysheet::OnListTab)
ON_COMMAND(CMysheet::kGroupButton, &CMysheet::OnGroupTab)
END_MESSAGE_MAP()

CMysheet::CMysheet(CWnd* parent) : CDialog(IDD, parent), devicePage_(this), groupPage_(this) {}

BOOL CMysheet::OnInitDialog() {
    CDialog::OnInitDialog();
    background_.CreateSolidBrush(RGB(255, 255, 255));
    devicePage_.Create(CListPage::IDD, this);
    groupPage_.Create(CGroupPage::IDD, this);
    // 1033 is the language id of US English, which gets Arial; other languages get a font with the
    // GB2312 character set.
    if (GetLangTable().GetLangId() == 1033) {
        captionFont_.CreateFont(16, 0, 0, 0, 560, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS,
                                "Arial");
    } else {
        captionFont_.CreateFont(13, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, GB2312_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS,
                                "宋体");
    }
    CRect client;
    GetClientRect(&client);
    const DWORD style = WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON;
    listButton_.Create(
        GetLangTable().GetLangText(349).c_str(), style,
        CRect(client.left, client.top, client.left + kTabWidth, client.top + kTabHeight), this,
        kListButton);
    // The group tab takes the width the list tab leaves: in a panel 240 wide the tabs are 114 and
    // 126 wide.
    groupButton_.Create(
        GetLangTable().GetLangText(350).c_str(), style,
        CRect(client.left + kTabWidth, client.top, client.right, client.top + kTabHeight), this,
        kGroupButton);
    for (CButtonST* button : {&listButton_, &groupButton_}) {
        button->ShowWindow(SW_SHOW);
        button->SetBitmaps(kTabBitmapHot, kButtonTransparent, kTabBitmap, kButtonTransparent);
        button->SetFont(&captionFont_);
        button->DrawTransparent(FALSE);
        button->SetShowText(TRUE);
        button->SetAlign(3);
        button->SetColor(CButtonST::kTextHot, RGB(255, 255, 255));
        button->SetColor(CButtonST::kTextNormal, RGB(255, 255, 255));
        button->DrawBorder(FALSE);
    }
    activePage_ = 0;
    return TRUE;
}

HBRUSH CMysheet::OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType) {
    CDialog::OnCtlColor(dc, wnd, controlType);
    return background_;
}

// Sizes the hidden page too, so a tab switch needs no layout of its own. With a client area 600
// high, the pages start at 20 and are 580 high. The casts give the list one element type, which
// pointers to two different page classes would not.
void CMysheet::LayoutPages(std::int32_t, std::int32_t) {
    CRect client;
    GetClientRect(&client);
    for (CTreePage* page :
         {static_cast<CTreePage*>(&devicePage_), static_cast<CTreePage*>(&groupPage_)}) {
        if (page->m_hWnd == nullptr) {
            continue;
        }
        page->SetWindowPos(nullptr, client.left, client.top + kTabHeight, client.Width(),
                           client.Height() - kTabHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        page->LayoutTree();
    }
}

// Asks only when the page being left is recording. After OK the recording is stopped through the
// main window, before the caller changes pages.
bool CMysheet::StopRecordingOf(CTreePage& leaving) {
    if (leaving.IsRecording() == 0) {
        return true;
    }
    CMessageBoxDlg box(GetLangTable().GetLangText(714).c_str(),
                       GetLangTable().GetLangText(942).c_str(), nullptr);
    if (box.DoModal() != IDOK) {
        return false;
    }
    if (IMainWindowServices* services = GetMainWindowServices()) {
        services->StopAllRecording();
    }
    return true;
}

void CMysheet::OnGroupTab() {
    if (activePage_ == 1) {
        return;
    }
    // The group page is asked only once the recording question is settled. If either says no, the
    // handler ends with the buttons, activePage_ and the visible page unchanged. OnListTab mirrors
    // these steps.
    if (!StopRecordingOf(devicePage_) || groupPage_.CanActivate() == 0) {
        return;
    }
    groupButton_.SetBitmaps(kTabBitmapHot, kButtonTransparent);
    listButton_.SetBitmaps(kTabBitmapHot, kButtonTransparent, kTabBitmap, kButtonTransparent);
    // Changes before the old page closes its windows, so a call that comes back through Active()
    // during the closing reaches the group page.
    activePage_ = 1;
    groupPage_.ShowWindow(SW_SHOW);
    devicePage_.ShowWindow(SW_HIDE);
    devicePage_.CloseAllWindows();
}

void CMysheet::OnListTab() {
    if (activePage_ == 0) {
        return;
    }
    if (!StopRecordingOf(groupPage_) || devicePage_.CanActivate() == 0) {
        return;
    }
    listButton_.SetBitmaps(kTabBitmapHot, kButtonTransparent);
    groupButton_.SetBitmaps(kTabBitmapHot, kButtonTransparent, kTabBitmap, kButtonTransparent);
    activePage_ = 0;
    devicePage_.ShowWindow(SW_SHOW);
    groupPage_.ShowWindow(SW_HIDE);
    groupPage_.CloseAllWindows();
}

// The casts are needed because the conditional operator finds no common type for the two page
// classes.
CTreePage& CMysheet::Active() {
    return activePage_ == 0 ? static_cast<CTreePage&>(devicePage_)
                            : static_cast<CTreePage&>(groupPage_);
}

int CMysheet::IsRecording() {
    return Active().IsRecording();
}

int CMysheet::IsWindowRecording(std::int32_t window) {
    return Active().IsWindowRecording(window);
}

int CMysheet::IsWindowBound(std::int32_t window) {
    return Active().IsWindowBound(window);
}

void CMysheet::SwapWindows(std::int32_t a, std::int32_t b) {
    Active().SwapWindows(a, b);
}

void CMysheet::BindWindow(std::int32_t window, std::int32_t channelKey) {
    Active().BindWindow(window, channelKey);
}

void CMysheet::UnbindWindow(std::int32_t window) {
    Active().UnbindWindow(window);
}

void CMysheet::SetChannelRecordState(std::int32_t channelKey, std::int32_t state) {
    Active().SetChannelRecordState(channelKey, state);
}

void CMysheet::SetAudioWindow(std::int32_t window) {
    Active().SetAudioWindow(window);
}

// Both pages are told, so the hidden one has the current state when its tab is chosen.
void CMysheet::SetFullScreen(int on) {
    devicePage_.SetFullScreen(on);
    groupPage_.SetFullScreen(on);
}

void CMysheet::SetVideoArea(std::int32_t left, std::int32_t top, std::int32_t right,
                            std::int32_t bottom) {
    devicePage_.SetVideoArea(left, top, right, bottom);
    groupPage_.SetVideoArea(left, top, right, bottom);
}

int CMysheet::IsDeviceShown(std::int32_t id) {
    return devicePage_.IsDeviceShown(id);
}

int CMysheet::IsGroupShown(std::int32_t groupId) {
    return groupPage_.IsGroupShown(groupId);
}

void CMysheet::StopTalk() {
    devicePage_.StopTalk();
}

void CMysheet::ResetGroupPreview() {
    groupPage_.ResetGroupPreview();
}

// A page whose window does not exist yet has no tree control to fill and is skipped.
void CMysheet::RefreshTrees() {
    if (devicePage_.m_hWnd != nullptr) {
        devicePage_.RefreshTree();
    }
    if (groupPage_.m_hWnd != nullptr) {
        groupPage_.RefreshTree();
    }
}

// The data of a window's item is its channel key. Windows without an item are left out rather than
// given 0, so the map's size is the number of bound windows.
std::map<std::int32_t, std::int32_t> CMysheet::Bindings() {
    std::map<std::int32_t, std::int32_t> bindings;
    CTreePage& page = Active();
    for (std::int32_t w = 0; w < kTreeWindows; ++w) {
        if (HTREEITEM item = page.WindowItem(w)) {
            bindings[w] = static_cast<std::int32_t>(page.Tree().GetItemData(item));
        }
    }
    return bindings;
}

// The result is a set, so a channel recorded in two windows counts once.
std::set<std::int32_t> CMysheet::RecordedKeys() {
    std::set<std::int32_t> keys;
    CTreePage& page = Active();
    for (std::int32_t w = 0; w < kTreeWindows; ++w) {
        HTREEITEM item = page.WindowItem(w);
        if (item != nullptr && page.IsMarked(item)) {
            keys.insert(static_cast<std::int32_t>(page.Tree().GetItemData(item)));
        }
    }
    return keys;
}

// The item must come from the device page's tree, whichever tab is in front, since its data is
// read there.
std::int32_t CMysheet::DeviceOfItem(HTREEITEM item) {
    if (item == nullptr || devicePage_.m_hWnd == nullptr) {
        return 0;
    }
    const auto id = static_cast<std::int32_t>(devicePage_.Tree().GetItemData(item));
    return GetDeviceManager().GetNodeType(id) == TREE_NODE_DEVICE ? id : 0;
}
