#pragma once

// CCodeConfig: how the recorder encodes each channel's record stream (DVR_CFG_ENCODE_SCHEDULE)
// or network stream (DVR_CFG_ENCODE_NETWORK): resolution, frame rate, VBR or CBR, quality and
// bit rates, each chosen among what the recorder's capability blocks and the video standard
// allow. The frame chooses the stream by the menu entry it came from.

#include <cstdint>
#include <vector>

#include "recorderpages/PerChannelPage.h"
#include "winui/ComboBox.h"

class CCodeConfig : public CPerChannelPage {
public:
    static constexpr UINT IDD = 396;
    static constexpr int kItemBytes = 16;
    static constexpr int kScheduleStream = 1467;
    static constexpr int kAlarmStream = 1468;
    static constexpr int kNetworkStream = 1469;

    CCodeConfig();

    // The stream shown last (the record stream the first time).
    void LoadPage() override { LoadStream(stream_ == kNetworkStream ? 1 : 0); }
    // Copies the blocks and shows channel 1 of the network stream (nonzero) or the record
    // stream.
    void LoadStream(int network) override;
    void SelectStream(int network) override;
    void SetDeviceType(std::uint8_t deviceTypeCode) override { deviceType_ = deviceTypeCode; }
    bool IsPageUnchanged() override;
    int SavePage() override;

    int Stream() const { return stream_; }
    std::uint32_t VideoStandard() const { return videoStandard_; }
    // The page's copy of a stream's block.
    const std::vector<std::uint8_t>& Copy(int stream) const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void StoreControls(int button) override;
    void FillControls() override { FillControlsFrom(Copy(stream_)); }
    void CopyChannel(int from, int to) override;

    afx_msg void OnResolutionChanged();
    afx_msg void OnEncodeModeChanged();
    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::uint8_t>& MutableCopy(int stream);
    void FillChoiceLists();
    void FillFrameRates();
    void FillControlsFrom(const std::vector<std::uint8_t>& items);
    // The first `channels` items of a copy, or all it holds when fewer.
    std::vector<std::uint8_t> Items(const std::vector<std::uint8_t>& copy) const;

    std::vector<std::uint8_t> schedule_;
    std::vector<std::uint8_t> alarm_;
    std::vector<std::uint8_t> network_;
    std::uint8_t recordCaps_[16] = {};
    std::uint8_t networkCaps_[16] = {};
    int channels_ = 16;
    int stream_ = kScheduleStream;
    std::uint32_t videoStandard_ = 0;
    std::uint8_t deviceType_ = 0;
    CComboBox resolutionList_;
    CComboBox frameRateList_;
    CComboBox modeList_;
    CComboBox qualityList_;
    CComboBox maxRateList_;
    CComboBox minRateList_;
};
