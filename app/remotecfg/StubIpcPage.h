#pragma once

// The stand-in for an IP-camera page whose class is not built yet: an empty child page of
// that page's dialog id that keeps what the window hands it.

#include <string>
#include <vector>

#include "rcframe/IpcPage.h"
#include "winui/DialogTemplate.h"

class CStubIpcPage : public CDialog, public IIpcPage {
public:
    explicit CStubIpcPage(IpcPageKind kind);
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) override;

    CDialog& PageWindow() override { return *this; }
    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    void FillControls() override { calls_.push_back("FillControls"); }
    void FillStream(int stream) override;
    void SetDeviceType(std::int32_t code) override;
    void SetDevice(std::int32_t deviceId, std::int32_t channel) override;
    void SetDeviceId(std::int32_t deviceId) override;
    int StartLivePreview(std::int32_t deviceId, std::int32_t channel) override;

    IpcPageKind Kind() const { return kind_; }
    const std::vector<std::uint8_t>& Block() const { return block_; }
    const std::vector<std::string>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    IpcPageKind kind_;
    winui::DialogTemplate blank_;
    std::vector<std::uint8_t> block_;
    std::vector<std::string> calls_;
};
