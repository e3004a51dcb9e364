/*
 * Serves as a placeholder dialog page that logs requests as text instead of acting on them. The
 * constructor prepares a blank template, which Create uses when no dialog resource is found for
 * the requested id. The log grows in call order until ClearCalls empties it; the parameter block
 * is kept apart and survives that.
 */
#include "remotecfg/StubIpcPage.h"

#include "winui/WinUser.h"

CStubIpcPage::CStubIpcPage(IpcPageKind kind) : CDialog(IpcPageTemplateId(kind)), kind_(kind) {
    blank_.id = IpcPageTemplateId(kind);
    blank_.style = WS_CHILD | DS_SETFONT;
    blank_.cx = 300;
    blank_.cy = 250;
    blank_.hasFont = true;
}

BOOL CStubIpcPage::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    if (winui::LoadDialogTemplate(nIDTemplate) != nullptr) {
        return CDialog::Create(nIDTemplate, pParentWnd);
    }
    // The fallback takes its id from kind_ through blank_, not from nIDTemplate.
    return CreateIndirect(&blank_, pParentWnd);
}

void CStubIpcPage::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    // Replaces any earlier block with a copy, so the caller's buffer need not outlive the call.
    block_.assign(block, block + bytes);
    calls_.push_back("SetParamBlock(" + std::to_string(bytes) + ")");
}

void CStubIpcPage::FillStream(int stream) {
    // Logged under the FillControls name: stream 2 gives "FillControls(2)", while the plain call
    // has no parentheses.
    calls_.push_back("FillControls(" + std::to_string(stream) + ")");
}

void CStubIpcPage::SetDeviceType(std::int32_t code) {
    calls_.push_back("SetDeviceType(" + std::to_string(code) + ")");
}

void CStubIpcPage::SetDevice(std::int32_t deviceId, std::int32_t channel) {
    calls_.push_back("SetDevice(" + std::to_string(deviceId) + "," + std::to_string(channel) + ")");
}

void CStubIpcPage::SetDeviceId(std::int32_t deviceId) {
    calls_.push_back("SetDeviceId(" + std::to_string(deviceId) + ")");
}

int CStubIpcPage::StartLivePreview(std::int32_t deviceId, std::int32_t channel) {
    calls_.push_back("StartLivePreview(" + std::to_string(deviceId) + "," +
                     std::to_string(channel) + ")");
    // Reports the preview as opened although no stream is started; the interface default would be
    // 0.
    return 1;
}
