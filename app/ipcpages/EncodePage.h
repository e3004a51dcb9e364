#pragma once

// CIPCEncodeCfgDlg: the encoding of the camera's three streams (tab 0 of the camera panel),
// one stream at a time, from the capability and encoding blocks the host reads for it. Save
// writes the whole encoding block through the frame, with the shown stream changed.

#include <array>
#include <cstdint>
#include <string>

#include "ipcpages/IpcPage.h"

namespace ipcpages {

inline constexpr std::size_t kEncodeCapsBytes = FindIpcConfig(IPC_CFG_GET_ENCODE_CAPS)->bytes;
inline constexpr std::size_t kEncodeBytes = FindIpcConfig(IPC_CFG_GET_ENCODE)->bytes;
inline constexpr int kEncodeStreams = 3;
inline constexpr int kResolutionSlots = 10;

// One stream's 56 bytes of the encoding block, from offset 40 + 56 × stream.
struct IpcEncodeStream {
    static constexpr std::size_t kBytes = 56;
    std::int32_t encodeType = 0;  // 96 H.264, 1002 MJPEG, 1005 H.264 baseline
    std::int32_t frameRate = 0;
    std::int32_t resolutionCode = 0;
    std::uint16_t height = 0;
    std::uint16_t width = 0;
    std::int32_t bitRateType = 0;  // 0 constant, 1 variable
    std::uint32_t bitRate = 0;     // bit/s
    std::int32_t frameInterval = 0;

    // Only the fields above; the stream's other bytes stay as they are in the block.
    static IpcEncodeStream Load(const std::uint8_t* encodeBlock, int stream);
    void Store(std::uint8_t* encodeBlock, int stream) const;
};

// What the host hands the page: the capability block, then the encoding block.
struct IpcEncodeBlocks {
    std::array<std::uint8_t, kEncodeCapsBytes> caps{};
    std::array<std::uint8_t, kEncodeBytes> encode{};
};
static_assert(sizeof(IpcEncodeBlocks) == 652);

struct SizePair {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

}  // namespace ipcpages

class CIPCEncodeCfgDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 679;
    CIPCEncodeCfgDlg();

    // The list entry of a size pair: empty for a pair with a zero value, "Unknown" for a size
    // no row names.
    static std::string ResolutionLabel(std::int32_t width, std::int32_t height);
    // The resolution code written beside a size.
    static std::int32_t ResolutionCode(std::int32_t width, std::int32_t height);
    // The labels of a stream's ten slots (empty where the slot is empty).
    static std::array<std::string, ipcpages::kResolutionSlots> BuildResolutionList(
        const std::uint8_t* capsBlock, int stream);
    static ipcpages::SizePair CapsPair(const std::uint8_t* capsBlock, int stream, int slot);
    // The list entry a stored size selects: the first label containing "w*h", or -1.
    static int ResolutionChoice(const std::array<std::string, ipcpages::kResolutionSlots>& labels,
                                std::int32_t width, std::int32_t height);
    // The bit rate proposed when a resolution is chosen, in kbit/s.
    static int ProposedBitRate(std::int32_t modelCode);

    void SetDeviceType(std::int32_t modelCode) override { modelCode_ = modelCode; }
    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    void FillControls() override { FillStream(currentStream_); }
    void FillStream(int stream) override;
    void OnBtnSave();
    void OnBtnQuery();

    int CurrentStream() const { return currentStream_; }
    const ipcpages::IpcEncodeBlocks& Blocks() const { return blocks_; }

protected:
    BOOL OnInitDialog() override;
    void OnShown() override;
    afx_msg void OnStreamChanged();
    afx_msg void OnResolutionChanged();
    DECLARE_MESSAGE_MAP()

private:
    void RebuildResolutionList(int stream);

    std::int32_t modelCode_ = 0;
    ipcpages::IpcEncodeBlocks blocks_{};
    // The slot behind each list entry, in list order.
    std::array<int, ipcpages::kResolutionSlots> entrySlots_{};
    int entryCount_ = 0;
    int currentStream_ = 0;
    CButtonST queryButton_;
    CButtonST saveButton_;
};
