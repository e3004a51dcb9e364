/*
 * Stands in for a recorder page by logging the frame's requests and returning preset answers. No
 * settings are loaded or saved: SavePage, PromptSaveIfChanged and LoadUser each log the call, then
 * return a member that a setter can change beforehand. Window creation uses the real dialog
 * resource when it is found and the blank template otherwise.
 */
#include "remotecfg/StubRecorderPage.h"

#include "winui/WinUser.h"

CStubRecorderPage::CStubRecorderPage(RecorderPageKind kind)
    : CDialog(RecorderPageTemplateId(kind)), kind_(kind) {
    blank_.id = RecorderPageTemplateId(kind);
    // WS_CHILD makes the blank page live inside its parent rather than as a window of its own.
    blank_.style = WS_CHILD | DS_SETFONT;
    blank_.cx = 400;
    blank_.cy = 300;
    blank_.hasFont = true;
}

BOOL CStubRecorderPage::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    if (winui::LoadDialogTemplate(nIDTemplate) != nullptr) {
        return CDialog::Create(nIDTemplate, pParentWnd);
    }
    return CreateIndirect(&blank_, pParentWnd);
}

bool CStubRecorderPage::PromptSaveIfChanged() {
    calls_.push_back("PromptSaveIfChanged");
    return promptAnswer_;
}

void CStubRecorderPage::SetDeviceType(std::uint8_t code) {
    // The code is promoted to int, so 65 is logged as "65" and not as the letter A.
    calls_.push_back("SetDeviceType(" + std::to_string(code) + ")");
}

void CStubRecorderPage::LoadStream(int stream) {
    // Logged as LoadPage with the stream number, so stream 1 reads "LoadPage(1)". It does not call
    // LoadPage, which would add a second entry.
    calls_.push_back("LoadPage(" + std::to_string(stream) + ")");
}

void CStubRecorderPage::SelectStream(int stream) {
    calls_.push_back("SelectStream(" + std::to_string(stream) + ")");
}

void CStubRecorderPage::SetRestoreFlag(int flag) {
    calls_.push_back("SetRestoreFlag(" + std::to_string(flag) + ")");
}

void CStubRecorderPage::SetRecorderTarget(std::int32_t deviceId, CWnd* devicePicker) {
    // Only the presence of the picker is logged; the pointer itself is not kept.
    calls_.push_back("SetRecorderTarget(" + std::to_string(deviceId) +
                     (devicePicker != nullptr ? ",picker)" : ",none)"));
}

void CStubRecorderPage::SetScheduleKind(int kind) {
    calls_.push_back("SetScheduleKind(" + std::to_string(kind) + ")");
}

void CStubRecorderPage::SetConfigFrame(CWnd* frame) {
    configFrame_ = frame;
    calls_.push_back("SetConfigFrame");
}

int CStubRecorderPage::SavePage() {
    calls_.push_back("SavePage");
    return saveAnswer_;
}

void CStubRecorderPage::SetEditMode(int mode) {
    calls_.push_back("SetEditMode(" + std::to_string(mode) + ")");
}

bool CStubRecorderPage::LoadUser(std::uint8_t*, int index) {
    // The table is neither read nor changed, and the index is logged without a range check.
    calls_.push_back("LoadUser(" + std::to_string(index) + ")");
    return loadUserAnswer_;
}
