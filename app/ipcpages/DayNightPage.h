#pragma once

// CIPCDayToNightCfgDlg: how the camera switches between its day and night pictures (tab 14 of
// the camera panel). The switching mode is applied at once by its own image item write; the
// detection settings and switching times are written by Save through the frame.

#include <array>
#include <cstdint>

#include "ipcpages/IpcPage.h"

namespace ipcpages {

inline constexpr std::size_t kDayNightBytes = FindIpcConfig(IPC_CFG_GET_DAY_NIGHT)->bytes;
inline constexpr std::size_t kImageBytes = FindIpcConfig(IPC_CFG_GET_IMAGE)->bytes;
inline constexpr std::size_t kImageItemBytes = FindIpcConfig(IPC_CFG_SET_IMAGE_ITEM)->bytes;
inline constexpr std::uint32_t kImageItemDayNight = 0x80000;
inline constexpr std::size_t kImageDayNightOffset = 56;

// What the host hands the page: the day/night block, then the image block.
struct IpcDayNightBlocks {
    std::array<std::uint8_t, kDayNightBytes> dayNight{};
    std::array<std::uint8_t, kImageBytes> image{};
};
static_assert(sizeof(IpcDayNightBlocks) == 136);

// Which controls a detection mode enables.
enum class Enable { Off, On, Unchanged };
struct DetectionRule {
    Enable sensitivity;
    Enable photoresistor;
    bool times;
};
// The rule of a detection mode entry (-1: no choice).
DetectionRule DetectionRuleOf(int mode);
// The image item block that applies a switching mode.
std::array<std::uint8_t, kImageItemBytes> DayNightItem(std::int32_t mode);

}  // namespace ipcpages

class CIPCDayToNightCfgDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 755;
    CIPCDayToNightCfgDlg();

    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    void FillControls() override;
    void OnBtnSave();
    const ipcpages::IpcDayNightBlocks& Blocks() const { return blocks_; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnSwitchModeChanged();
    afx_msg void OnDetectionModeChanged();
    DECLARE_MESSAGE_MAP()

private:
    void ApplyDetectionRule();

    ipcpages::IpcDayNightBlocks blocks_{};
    CButtonST saveButton_;
};
