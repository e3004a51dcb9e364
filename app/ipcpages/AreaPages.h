#pragma once

// The pages that draw over a camera snapshot: the motion area (one area of the motion block,
// opened from the motion page's Set Area button, Back returns there) and the privacy masks
// (up to four masks, masking on or off, mask colours; domes write only the new masks).

#include <cstdint>

#include "ipcpages/SnapshotEditor.h"

class CIPCSetMotionDlg : public CSnapshotAreaPage {
public:
    static constexpr UINT IDD = 732;
    CIPCSetMotionDlg();

    void OnBtnClearAll() override;
    afx_msg void OnBtnBack();

protected:
    BOOL OnInitDialog() override;
    void TakeAreas(const std::uint8_t* block, int width, int height) override;
    void PutAreas(std::uint8_t* block, int width, int height) override;
    void OnAreasReadFailed() override;
    bool SavesAfterClearing(int) const override { return true; }
    DECLARE_MESSAGE_MAP()

private:
    CButtonST backButton_;
};

class CIPCOverlayDlg : public CSnapshotAreaPage {
public:
    static constexpr UINT IDD = 726;
    CIPCOverlayDlg();

    void OnBtnClearAll() override;
    afx_msg void OnColorRed();
    afx_msg void OnColorGreen();
    afx_msg void OnColorBlack();

    bool IsDome() const { return dome_; }
    int DrawnSinceLoad() const { return drawnSinceLoad_; }

protected:
    BOOL OnInitDialog() override;
    void OnPageShown() override;
    void TakeAreas(const std::uint8_t* block, int width, int height) override;
    void PutAreas(std::uint8_t* block, int width, int height) override;
    bool MayDraw() const override;
    void OnAreaDrawn() override { ++drawnSinceLoad_; }
    void BeforeClearSelected() override;
    bool SavesAfterClearing(int removed) const override { return removed > 0; }
    int SaveWaitMs() const override;
    DECLARE_MESSAGE_MAP()

private:
    void ChooseColour(int colour);

    bool dome_ = false;  // not a dome until the model is read
    int drawnSinceLoad_ = 0;
};
