#pragma once

// The cruise route dialogs of the camera PTZ page: CIPCCruiseOptDlg lists one line's points
// and adds or deletes single points on the camera (reading the lines back after each change);
// CIPCAddCruisePointDlg asks for the new point. Both talk to the camera through the device
// manager they are given.

#include <array>
#include <cstdint>

#include "controls/MyLsitCtrl.h"
#include "ipcpages/IpcPage.h"

class CDeviceManager;

namespace ipcpages {
inline constexpr int kCruiseLines = 5;
inline constexpr int kCruisePointsPerLine = 32;
inline constexpr std::size_t kCruiseLineOffset = 12;
inline constexpr std::size_t kCruiseLineBytes = 132;
inline constexpr std::int32_t kCruiseAddPoint = 24;
inline constexpr std::int32_t kCruiseDeletePoint = 25;
using CruiseBlock = std::array<std::uint8_t, kCfgCruiseBytes>;
// The request that adds or deletes one point of a line.
using IpcCruisePointRequest = std::array<std::uint8_t, kCfgCruisePointBytes>;

// Point i of line k in the cruise block: index, preset, dwell time, speed.
inline std::uint8_t* CruisePoint(CruiseBlock& block, int line, int point) {
    return block.data() + kCruiseLineOffset + kCruiseLineBytes * line + 4 + 4 * point;
}
inline std::uint8_t& CruiseCount(CruiseBlock& block, int line) {
    return block[kCruiseLineOffset + kCruiseLineBytes * line];
}
}  // namespace ipcpages

class CIPCCruiseOptDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 757;
    static constexpr int kLineList = 2292;
    static constexpr int kPointList = 2289;
    static constexpr int kAddButton = 2290;
    static constexpr int kDeleteButton = 1653;
    static constexpr int kCloseButton = 2293;

    CIPCCruiseOptDlg(CWnd* owner, const ipcpages::CruiseBlock& block, int line,
                     CDeviceManager& manager, std::int32_t deviceId);

    void SetParamBlock(const std::uint8_t*, std::size_t) override {}
    void FillControls() override {}
    void FillPointList();
    int Line() const { return line_; }

protected:
    BOOL OnInitDialog() override;
    bool KeepsDialogDefault() const override { return true; }
    void OnShown() override {}
    afx_msg void OnLineChange();
    afx_msg void OnAddPoint();
    afx_msg void OnDeletePoint();
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    void WritePoint(std::int32_t operation, const std::uint8_t point[4]);

    ipcpages::CruiseBlock block_;
    int line_;
    CDeviceManager& manager_;
    std::int32_t deviceId_;
    CMyLsitCtrl points_;
    CButtonST addButton_;
    CButtonST deleteButton_;
    CButtonST closeButton_;
};

class CIPCAddCruisePointDlg : public CIpcPage {
public:
    static constexpr UINT IDD = 758;
    static constexpr int kPresetList = 2299;
    static constexpr int kTimeBox = 1251;
    static constexpr int kSpeedList = 1250;
    static constexpr int kOkButton = 2298;
    static constexpr int kCloseButton = 2294;

    CIPCAddCruisePointDlg(CWnd* owner, const ipcpages::CruiseBlock& block, int line);

    void SetParamBlock(const std::uint8_t*, std::size_t) override {}
    void FillControls() override {}
    // Index, preset, dwell time, speed.
    const std::array<std::uint8_t, 4>& Point() const { return point_; }

protected:
    BOOL OnInitDialog() override;
    bool KeepsDialogDefault() const override { return true; }
    void OnShown() override {}
    afx_msg void OnBtnOk();
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    ipcpages::CruiseBlock block_;
    int line_;
    std::array<std::uint8_t, 4> point_{};
    CButtonST okButton_;
    CButtonST closeButton_;
};
