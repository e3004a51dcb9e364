#pragma once

// CIPCSensorAlarmCfg: the camera's sensor (probe) alarm input: type and name, arming times
// (two periods for each weekday and for every day), clear time and what it triggers. The
// panel reads the 256-byte block on each selection of its tab; the frame writes it.

#include <array>

#include "ipcpages/IpcPage.h"

namespace ipcpages {
inline constexpr std::size_t kCfgSensorAlarmBytes = 256;
inline constexpr std::size_t kIpcSensorArmingEntryBytes = 20;  // i32 enable, 4 x (u16 h, u16 m)
inline constexpr int kSensorArmingEntries = 8;                 // Sunday to Saturday, every day
}  // namespace ipcpages

class CIPCSensorAlarmCfg : public CIpcPage {
public:
    static constexpr UINT IDD = 756;
    static constexpr int kSaveButton = 2282;
    static constexpr int kDayList = 2273;
    static constexpr int kArmCheck = 2274;
    static constexpr int kPickers[4] = {1808, 1809, 1810, 1811};
    CIPCSensorAlarmCfg();

    void SetParamBlock(const std::uint8_t* block, std::size_t bytes) override;
    void FillControls() override;
    void OnBtnSave();
    using IpcSensorAlarmBlock = std::array<std::uint8_t, ipcpages::kCfgSensorAlarmBytes>;
    const IpcSensorAlarmBlock& Received() const { return received_; }
    const IpcSensorAlarmBlock& Working() const { return working_; }

protected:
    BOOL OnInitDialog() override;
    // Filled by the panel on each selection of the tab, not on every show.
    void OnShown() override {}
    afx_msg void OnDayChanged();
    afx_msg void OnArmClicked();
    afx_msg void OnPickerChanged(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void ShowEntry(const std::uint8_t* entry);
    void ReadEntry(std::uint8_t* entry) const;
    int ShownEntry() const;

    IpcSensorAlarmBlock received_{};
    IpcSensorAlarmBlock working_{};
    CButtonST saveButton_;
};
