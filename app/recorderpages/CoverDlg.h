#pragma once

// The privacy-mask editor, a page of the remote configuration frame. Until the editor itself
// is built this holds what the frame hands it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "winui/Dialog.h"
#include "winui/DialogTemplate.h"
#include "winui/WinUser.h"

class CCoverDlg : public CDialog {
public:
    static constexpr UINT IDD = 675;

    CCoverDlg() : CDialog(IDD) {
        blank_.id = IDD;
        blank_.style = WS_CHILD | DS_SETFONT;
        blank_.cx = 400;
        blank_.cy = 300;
        blank_.hasFont = true;
    }
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) override {
        if (winui::LoadDialogTemplate(nIDTemplate) != nullptr) {
            return CDialog::Create(nIDTemplate, pParentWnd);
        }
        return CreateIndirect(&blank_, pParentWnd);
    }

    // Opens the live preview of a channel; non-zero when it started.
    int StartPreview(std::int32_t deviceId, std::int32_t channel) {
        previewDevice_ = deviceId;
        previewChannel_ = channel;
        return previewAnswer_ ? 1 : 0;
    }
    // Closes the live preview the editor opened and stops its timer.
    void StopPreview() { ++previewStops_; }
    // The channel's 68-byte privacy-mask item.
    void SetAreas(const std::uint8_t* block, std::size_t bytes) {
        areas_.assign(block, block + bytes);
    }
    // A packed bitmap (information header, then pixels) as the area editor's background.
    void SetPicture(const std::uint8_t*, std::size_t bytes) { pictureBytes_ = bytes; }

    int PreviewStops() const { return previewStops_; }
    void SetPreviewAnswer(bool answer) { previewAnswer_ = answer; }
    std::int32_t PreviewDevice() const { return previewDevice_; }
    std::int32_t PreviewChannel() const { return previewChannel_; }
    const std::vector<std::uint8_t>& Areas() const { return areas_; }
    std::size_t PictureBytes() const { return pictureBytes_; }

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    winui::DialogTemplate blank_;
    int previewStops_ = 0;
    bool previewAnswer_ = true;
    std::int32_t previewDevice_ = 0;
    std::int32_t previewChannel_ = -1;
    std::vector<std::uint8_t> areas_;
    std::size_t pictureBytes_ = 0;
};
