#pragma once

// The motion-area editor, a page of the remote configuration frame. While its live preview
// runs, g_bMotionPreview is set. Until the editor itself is built this holds what the frame
// hands it.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "winui/Dialog.h"
#include "winui/DialogTemplate.h"

extern std::atomic<std::int32_t> g_bMotionPreview;

class CMotionDlg : public CDialog {
public:
    static constexpr UINT IDD = 676;
    static constexpr int kAreaRows = 15;
    static constexpr std::size_t kMotionItemBytes = 2056;

    CMotionDlg();
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) override;

    // Opens the live preview of a channel for drawing; false when it could not.
    bool StartPreview(std::int32_t deviceId, std::int32_t channel);
    // Closes the preview's live stream and clears the area grid.
    void StopPreview() { ++previewStops_; }
    void SetAlarmValues(std::uint8_t enable, std::uint16_t delay);
    // The channel's 15 row masks (22 columns each) and its whole DVR_CFG_MOTION item.
    void LoadMotionItem(const std::array<std::uint32_t, kAreaRows>& rows, const std::uint8_t* item);
    // A packed bitmap (information header, then pixels) as the grid's background.
    void ShowPicture(const std::uint8_t* bitmap, std::size_t bytes);

    int PreviewStops() const { return previewStops_; }
    // What the frame handed over last.
    void SetPreviewAnswer(bool answer) { previewAnswer_ = answer; }
    std::int32_t PreviewDevice() const { return previewDevice_; }
    std::int32_t PreviewChannel() const { return previewChannel_; }
    std::uint8_t AlarmEnable() const { return alarmEnable_; }
    std::uint16_t AlarmDelay() const { return alarmDelay_; }
    const std::array<std::uint32_t, kAreaRows>& AreaRows() const { return rows_; }
    const std::vector<std::uint8_t>& Item() const { return item_; }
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
    std::uint8_t alarmEnable_ = 0;
    std::uint16_t alarmDelay_ = 0;
    std::array<std::uint32_t, kAreaRows> rows_{};
    std::vector<std::uint8_t> item_;
    std::size_t pictureBytes_ = 0;
};
