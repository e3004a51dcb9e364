#pragma once

// CSnapshotAreaPage: the page under the motion area and privacy mask pages. It fetches a
// camera snapshot, shows it stretched over the picture control, reads the camera's areas
// from one parameter block, lets the operator draw, select and remove rectangles with the
// mouse and writes the block back. The rules of the areas are in SnapshotAreas.h; this class
// draws them and talks to the camera (camera network library, UI thread only).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/ButtonST.h"
#include "ipcpages/IpcPage.h"
#include "ipcpages/SnapshotAreas.h"
#include "winui/DC.h"

namespace Gdiplus {
class Bitmap;
}

// The editor's waits; tests shorten them. The operator is not offered them.
struct SnapshotEditorSettings {
    int loadTimerMs = 1000;  // between load attempts while the page is shown
    int saveWaitMs = 2000;   // after a successful write, before the reload
};
SnapshotEditorSettings GetSnapshotEditorSettings();
void SetSnapshotEditorSettings(const SnapshotEditorSettings& settings);

class CSnapshotAreaPage : public CIpcPage {
public:
    static constexpr int kPicture = 1937;
    static constexpr int kClearAllButton = 1653;
    static constexpr int kClearSelectedButton = 1654;
    static constexpr int kQueryButton = 1655;
    static constexpr int kSaveButton = 1656;
    static constexpr int kBackButton = 1657;
    static constexpr int kChannelLabel = 1934;
    static constexpr int kChannelList = 1935;
    static constexpr int kEnableBox = 1936;
    static constexpr int kColourGroup = 1827;
    static constexpr int kRedButton = 1938;
    static constexpr int kGreenButton = 1939;
    static constexpr int kBlackButton = 1940;
    static constexpr UINT_PTR kLoadTimer = 0;
    static constexpr UINT_PTR kReloadTimer = 1;

    ~CSnapshotAreaPage() override;

    void FillControls() override {}

    const ipcpages::CSnapshotAreaList& Areas() const { return areas_; }
    bool PictureLoaded() const { return pictureLoaded_; }
    // The wait after the last successful save, in milliseconds (0 before any).
    int LastSaveWaitMs() const { return lastSaveWaitMs_; }
    // True from a successful write until the reload after its wait: the camera is taking the
    // block, and the page's editing is held.
    bool ReloadPending() const { return reloadPending_; }
    // The picture control's client size.
    CSize PictureSize() const;

    afx_msg void OnBtnQuery();
    afx_msg void OnBtnSave();
    afx_msg void OnBtnClearSelected();
    afx_msg virtual void OnBtnClearAll() = 0;

protected:
    CSnapshotAreaPage(UINT templateId, int maximum, std::uint32_t paramId, std::size_t blockBytes);

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnPaint();
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

protected:
    // What differs between the pages.
    // A block read: take its areas (the list was reset before).
    virtual void TakeAreas(const std::uint8_t* block, int width, int height) = 0;
    // A save: write the areas and the page's own fields into the block just read.
    virtual void PutAreas(std::uint8_t* block, int width, int height) = 0;
    virtual void OnAreasReadFailed() {}
    virtual bool MayDraw() const { return true; }
    virtual void OnAreaDrawn() {}
    // Clear selected: before the list is compacted; whether to save after `removed` went.
    virtual void BeforeClearSelected() {}
    virtual bool SavesAfterClearing(int removed) const = 0;
    virtual int SaveWaitMs() const;
    // The page was shown (the load timer runs already).
    virtual void OnPageShown() {}

    // Load: snapshot, picture, block; `timerTick` stops the timer once the block is read.
    void Load(bool timerTick);
    // Save: read, edit and write the block; then the wait and a reload. False on failure.
    bool Save();
    // After a successful write: editing is held for `milliseconds` (the window goes on), then
    // the block is read again. At once when 0.
    void ReloadAfterPause(int milliseconds);
    // Writes `block` as the page's block; false after a failed write.
    bool WriteBlock(const std::uint8_t* block);
    void EnableEditControls(bool on);
    // The box of a failure; a timer tick opens none while one is open.
    void FailureBox(int textId);

    // Drawing on the picture control.
    // The file into memory, decoded, rendered stretched to width x height at (0, 0) of
    // `window`; 0, or -1 when it cannot be read or decoded (nothing drawn then).
    int LoadPictureFile(const std::string& file, CWnd& window, int width, int height);
    // The kept snapshot again (nothing before one decoded).
    void RenderSnapshot();
    // The current colour at constant alpha 100 over (rect width + 1) x (rect height + 1).
    void BlendArea(CDC& dc, const CRect& rect);
    void FrameArea(CDC& dc, const ipcpages::PixelRect& rect, COLORREF colour);
    // Blends and frames every area in its own colour, or in the current colour.
    void DrawAreas(bool ownColours);
    void RefreshComposite();
    void RestoreFromComposite();
    // The colour index and RGB of the checked radio button (red when none is).
    int CheckedColour() const;
    static COLORREF ColourRef(int colour);

    std::uint32_t paramId_;
    std::size_t blockBytes_;
    ipcpages::CSnapshotAreaList areas_;
    COLORREF colour_ = RGB(255, 0, 0);

    CButtonST clearAllButton_;
    CButtonST clearSelectedButton_;
    CButtonST queryButton_;
    CButtonST saveButton_;

private:
    CWnd* Picture() const { return GetDlgItem(kPicture); }
    CRect PictureScreenRect() const;
    void OnButtonDown(CPoint screen);
    void OnMouseMoveTo(CPoint screen);
    void OnButtonUp(CPoint screen);
    // Ends a held reload: the controls as they were before it.
    void EndPause();

    bool pictureLoaded_ = false;
    bool boxOpen_ = false;
    int lastSaveWaitMs_ = 0;
    bool reloadPending_ = false;
    bool editEnabledBeforePause_ = false;
    std::unique_ptr<Gdiplus::Bitmap> snapshot_;
    CDC composite_;
    CBitmap compositeBitmap_;
    CSize compositeSize_;
    // The drag: press and current points (screen), the band relative to the control.
    CPoint pressPoint_;
    CPoint currentPoint_;
    ipcpages::PixelRect band_;
    bool buttonDown_ = false;
    bool bandDrawn_ = false;
};
