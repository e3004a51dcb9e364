#include "remotecfg/MotionDlg.h"

#include "winui/WinUser.h"

std::atomic<std::int32_t> g_bMotionPreview{0};

CMotionDlg::CMotionDlg() : CDialog(IDD) {
    blank_.id = IDD;
    blank_.style = WS_CHILD | DS_SETFONT;
    blank_.cx = 400;
    blank_.cy = 300;
    blank_.hasFont = true;
}

BOOL CMotionDlg::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    if (winui::LoadDialogTemplate(nIDTemplate) != nullptr) {
        return CDialog::Create(nIDTemplate, pParentWnd);
    }
    return CreateIndirect(&blank_, pParentWnd);
}

bool CMotionDlg::StartPreview(std::int32_t deviceId, std::int32_t channel) {
    previewDevice_ = deviceId;
    previewChannel_ = channel;
    return previewAnswer_;
}

void CMotionDlg::SetAlarmValues(std::uint8_t enable, std::uint16_t delay) {
    alarmEnable_ = enable;
    alarmDelay_ = delay;
}

void CMotionDlg::LoadMotionItem(const std::array<std::uint32_t, kAreaRows>& rows,
                                const std::uint8_t* item) {
    rows_ = rows;
    item_.assign(item, item + kMotionItemBytes);
}

void CMotionDlg::ShowPicture(const std::uint8_t*, std::size_t bytes) {
    pictureBytes_ = bytes;
}
