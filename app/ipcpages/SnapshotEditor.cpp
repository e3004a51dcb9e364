/*
 * Runs the editing cycle of a page that draws areas over a camera snapshot. A timer or the query
 * button starts Load, which fetches picture and block and fills areas_; mouse messages then edit
 * the list, and Save reads the block again, merges the areas and writes it, after which a pause
 * leads back to Load. The picture control holds the visible result, and composite_ is a copy of it
 * that undoes a rubber band and serves repaints. RefreshComposite must therefore follow finished
 * drawing, and RestoreFromComposite must precede a new band.
 */
#include "ipcpages/SnapshotEditor.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "camnet/Halvo.h"
#include "winui/GdiPlus.h"

using namespace ipcpages;

namespace {

// Shared by the pages of this class. The values are read when a timer is set or a save ends, so a
// change leaves a timer already running as it is.
SnapshotEditorSettings g_settings;

// Shows the wait cursor for the life of the guard.
class WaitCursor {
public:
    // The target is held by reference and must outlive the guard. Load and Save close the guard's
    // scope before they open a failure box, so the box does not appear under a wait cursor.
    explicit WaitCursor(CCmdTarget& target) : target_(target) { target_.BeginWaitCursor(); }
    ~WaitCursor() { target_.EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    CCmdTarget& target_;
};

// A snapshot file of this user only (mode 0600), removed when the guard ends.
class SnapshotFile {
public:
    SnapshotFile() {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = folder != nullptr && *folder != '\0' ? folder : "/tmp";
        pattern += "/tamok-snapshot-XXXXXX";
        // mkstemp replaces the X characters in the string itself and creates the file, which is
        // why it gets the writable buffer and why pattern is the final name afterwards.
        const int fd = mkstemp(pattern.data());
        if (fd >= 0) {
            // The descriptor is not needed, since the download writes by path. On failure path_
            // stays empty, which Load treats as a failed picture.
            close(fd);
            path_ = pattern;
        }
    }
    ~SnapshotFile() {
        if (!path_.empty()) {
            std::remove(path_.c_str());
        }
    }
    SnapshotFile(const SnapshotFile&) = delete;
    SnapshotFile& operator=(const SnapshotFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

SnapshotEditorSettings GetSnapshotEditorSettings() {
    return g_settings;
}

void SetSnapshotEditorSettings(const SnapshotEditorSettings& settings) {
    g_settings = settings;
}

BEGIN_MESSAGE_MAP(CSnapshotAreaPage, CIpcPage)
ON_BN_CLICKED(CSnapshotAreaPage::kQueryButton, &CSnapshotAreaPage::OnBtnQuery)
ON_BN_CLICKED(CSnapshotAreaPage::kSaveButton, &CSnapshotAreaPage::OnBtnSave)
ON_BN_CLICKED(CSnapshotAreaPage::kClearSelectedButton, &CSnapshotAreaPage::OnBtnClearSelected)
ON_BN_CLICKED(CSnapshotAreaPage::kClearAllButton, &CSnapshotAreaPage::OnBtnClearAll)
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_SHOWWINDOW()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CSnapshotAreaPage::CSnapshotAreaPage(UINT templateId, int maximum, std::uint32_t paramId,
                                     std::size_t blockBytes)
    : CIpcPage(templateId, IpcLook::Grey),
      paramId_(paramId),
      blockBytes_(blockBytes),
      areas_(maximum) {}

// Defined here because the header only forward-declares Gdiplus::Bitmap, and destroying the
// unique_ptr to it needs the complete type.
CSnapshotAreaPage::~CSnapshotAreaPage() = default;

BOOL CSnapshotAreaPage::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(clearAllButton_, kClearAllButton, 60);
    SetUpButton(clearSelectedButton_, kClearSelectedButton, 61);
    SetUpButton(queryButton_, kQueryButton, 274);
    SetUpButton(saveButton_, kSaveButton, 297);
    SetLabels({{kChannelLabel, 585},
               {kEnableBox, 111},
               {kColourGroup, 56},
               {kRedButton, 57},
               {kGreenButton, 58},
               {kBlackButton, 59}});
    FillCombo(kChannelList, {"1"});
    SetComboSelection(kChannelList, 0);
    SetChecked(kRedButton, true);
    return TRUE;
}

void CSnapshotAreaPage::OnDestroy() {
    KillTimer(kLoadTimer);
    KillTimer(kReloadTimer);
    CIpcPage::OnDestroy();
}

void CSnapshotAreaPage::OnShowWindow(BOOL bShow, UINT nStatus) {
    CIpcPage::OnShowWindow(bShow, nStatus);
    if (bShow) {
        // The first attempt comes one interval after the page is shown. The timer goes on ticking
        // until Load stops it or the page is hidden.
        SetTimer(kLoadTimer, static_cast<UINT>(g_settings.loadTimerMs), nullptr);
        OnPageShown();
    } else {
        KillTimer(kLoadTimer);
        // Hidden, the page loads afresh when shown again.
        if (reloadPending_) {
            KillTimer(kReloadTimer);
            EndPause();
        }
    }
}

void CSnapshotAreaPage::OnTimer(UINT_PTR id) {
    if (id == kReloadTimer) {
        // Windows timers repeat, so this one is stopped by hand to fire once per pause.
        KillTimer(kReloadTimer);
        if (reloadPending_) {
            // The pause must end first: Load returns at once while reloadPending_ is set, and the
            // reload would be lost.
            EndPause();
            OnBtnQuery();
        }
        return;
    }
    // A tick while the box of an earlier one is open waits for the next.
    if (id == kLoadTimer && !boxOpen_) {
        Load(true);
    }
}

void CSnapshotAreaPage::OnBtnQuery() {
    Load(false);
}

CSize CSnapshotAreaPage::PictureSize() const {
    CRect client;
    if (CWnd* picture = Picture(); picture != nullptr) {
        picture->GetClientRect(&client);
    }
    return CSize(client.Width(), client.Height());
}

CRect CSnapshotAreaPage::PictureScreenRect() const {
    CRect rect;
    if (CWnd* picture = Picture(); picture != nullptr) {
        picture->GetWindowRect(&rect);
    }
    return rect;
}

void CSnapshotAreaPage::FailureBox(int textId) {
    // The window can still receive timer messages while the box is open; the flag keeps OnTimer
    // from starting another load and stacking a second box.
    boxOpen_ = true;
    Box(textId);
    boxOpen_ = false;
}

void CSnapshotAreaPage::ReloadAfterPause(int milliseconds) {
    if (milliseconds <= 0) {
        OnBtnQuery();
        return;
    }
    // The camera is still taking the block: nothing is drawn, saved or read meanwhile, and the
    // reload shows what it took. A timer, so that the window goes on answering.
    if (!reloadPending_) {
        // The save button stands for the whole group of edit controls. Its state is taken on the
        // first call alone, since a second call during the pause would find it disabled by the
        // first and EndPause would leave the page locked.
        const CWnd* save = GetDlgItem(kSaveButton);
        editEnabledBeforePause_ = save != nullptr && save->IsWindowEnabled();
    }
    reloadPending_ = true;
    EnableEditControls(false);
    // Setting a timer id that is already running restarts it, so a further write during the pause
    // begins the wait anew.
    SetTimer(kReloadTimer, static_cast<UINT>(milliseconds), nullptr);
}

void CSnapshotAreaPage::EndPause() {
    reloadPending_ = false;
    // Controls that were disabled before the pause stay so; a successful Load is what enables
    // them.
    if (editEnabledBeforePause_) {
        EnableEditControls(true);
    }
}

void CSnapshotAreaPage::Load(bool timerTick) {
    if (reloadPending_) {
        return;  // the reload after the pause comes
    }
    enum class Failed { Nothing, Picture, Block } failed = Failed::Nothing;
    {
        WaitCursor wait(*this);
        const CSize size = PictureSize();
        const std::int32_t handle = CameraHandle();
        // Both camera calls wait with the window usable, and so come before any drawing: the
        // picture is drawn straight onto its control, and a paint served between drawing and
        // keeping the composite would lose it. The file lives until the picture is decoded,
        // or until a download the operator gave up has ended.
        auto file = std::make_shared<SnapshotFile>();
        std::vector<std::uint8_t> block(blockBytes_, 0);
        // The conditions run in order and stop at the first failure: without a file name there is
        // no download, and without a picture the block is not requested. The lambda holds its own
        // reference to the file.
        if (file->Path().empty() || AwaitCamera(
                                        [handle, file] {
                                            return kx_net_downloadPicture(handle, 0, 0,
                                                                          file->Path().c_str());
                                        },
                                        -1) < 0) {
            failed = Failed::Picture;
        } else if (AwaitGetParam(handle, paramId_, block.data(), block.size()) < 0) {
            failed = Failed::Block;
        }
        // A failed block still shows the new picture, with an empty list, because the old areas
        // were drawn over the old one. A failed picture leaves picture and areas as they were.
        if (failed != Failed::Picture) {
            if (CWnd* picture = Picture(); picture != nullptr) {
                LoadPictureFile(file->Path(), *picture, size.cx, size.cy);
            }
            pictureLoaded_ = true;
            areas_.Reset();
        }
        if (failed == Failed::Nothing) {
            if (timerTick) {
                // Reached once both picture and block are in. After a block failure the timer goes
                // on, so a later tick tries again; a load from the query button leaves the timer
                // alone.
                KillTimer(kLoadTimer);
            }
            TakeAreas(block.data(), size.cx, size.cy);
            // Copies the control as TakeAreas left it, so the paint that Invalidate asks for puts
            // the same image back.
            RefreshComposite();
            EnableEditControls(true);
            Invalidate();
        } else if (failed == Failed::Picture && timerTick) {
            // No picture: one box per showing.
            KillTimer(kLoadTimer);
        }
    }
    if (failed != Failed::Nothing) {
        FailureBox(181);
    }
    if (failed == Failed::Block) {
        OnAreasReadFailed();
    }
}

bool CSnapshotAreaPage::Save() {
    std::vector<std::uint8_t> block(blockBytes_, 0);
    {
        WaitCursor wait(*this);
        const CSize size = PictureSize();
        const std::int32_t handle = CameraHandle();
        // The block is read afresh before the edit, so fields that PutAreas does not touch go back
        // with the camera's present values. If this read fails nothing is written.
        bool ok = AwaitGetParam(handle, paramId_, block.data(), block.size()) >= 0;
        if (ok) {
            PutAreas(block.data(), size.cx, size.cy);
            ok = AwaitSetParam(handle, paramId_, block.data(), block.size()) >= 0;
        }
        if (ok) {
            lastSaveWaitMs_ = SaveWaitMs();
        } else {
            // The emptied vector carries the failure out of the scope, past the end of the wait
            // cursor; a failed read and a failed write end in the same box.
            block.clear();
        }
    }
    if (block.empty()) {
        FailureBox(183);
        return false;
    }
    ReloadAfterPause(lastSaveWaitMs_);
    return true;
}

bool CSnapshotAreaPage::WriteBlock(const std::uint8_t* block) {
    WaitCursor wait(*this);
    // The length comes from blockBytes_, so the caller's buffer must hold at least that many
    // bytes.
    return AwaitSetParam(CameraHandle(), paramId_, block, blockBytes_) >= 0;
}

int CSnapshotAreaPage::SaveWaitMs() const {
    return g_settings.saveWaitMs;
}

void CSnapshotAreaPage::OnBtnSave() {
    Save();
}

void CSnapshotAreaPage::OnBtnClearSelected() {
    if (!pictureLoaded_) {
        return;
    }
    BeforeClearSelected();
    // The blended fill cannot be taken off the pixels again, so the picture is drawn anew and the
    // areas that remain are blended onto it.
    RenderSnapshot();
    const int removed = areas_.ClearSelected();
    if (areas_.Count() > 0) {
        DrawAreas(true);
        RefreshComposite();
    }
    if (SavesAfterClearing(removed)) {
        Save();
    }
}

void CSnapshotAreaPage::EnableEditControls(bool on) {
    EnableItems({kSaveButton, kClearAllButton, kClearSelectedButton, kQueryButton, kEnableBox,
                 kRedButton, kGreenButton, kBlackButton},
                on);
}

// ---- drawing ----

int CSnapshotAreaPage::LoadPictureFile(const std::string& file, CWnd& window, int width,
                                       int height) {
    // A picture that does not decode leaves nothing to draw, not the previous one.
    snapshot_.reset();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return -1;
    }
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    std::unique_ptr<Gdiplus::Bitmap> picture =
        Gdiplus::Bitmap::FromBytes(bytes.data(), bytes.size());
    if (picture == nullptr || picture->GetLastStatus() != Gdiplus::Ok) {
        return -1;
    }
    snapshot_ = std::move(picture);
    CClientDC dc(&window);
    Gdiplus::Graphics(dc.GetSafeHdc()).DrawImage(snapshot_.get(), 0, 0, width, height);
    return 0;
}

void CSnapshotAreaPage::RenderSnapshot() {
    CWnd* picture = Picture();
    if (picture == nullptr || snapshot_ == nullptr) {
        return;
    }
    const CSize size = PictureSize();
    CClientDC dc(picture);
    Gdiplus::Graphics(dc.GetSafeHdc()).DrawImage(snapshot_.get(), 0, 0, size.cx, size.cy);
}

void CSnapshotAreaPage::BlendArea(CDC& dc, const CRect& rect) {
    // The added 1 includes the right and bottom edges: 10 to 20 fills 11 pixels. A band dragged up
    // or left gives zero or less here and gets no fill.
    const int width = rect.Width() + 1;
    const int height = rect.Height() + 1;
    if (width <= 0 || height <= 0) {
        return;
    }
    CDC fill;
    fill.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, width, height);
    CBitmap* old = fill.SelectObject(&bitmap);
    fill.FillSolidRect(0, 0, width, height, colour_);
    // The constant alpha of 100 out of 255 gives the fill about 39 percent of the weight and the
    // picture the rest; the last 0 means no alpha per pixel.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 100, 0};
    dc.AlphaBlend(rect.left, rect.top, width, height, &fill, 0, 0, width, height, blend);
    // The bitmap is destroyed before the DC, being declared after it, and GDI does not delete a
    // bitmap that is still selected.
    fill.SelectObject(old);
}

void CSnapshotAreaPage::FrameArea(CDC& dc, const PixelRect& rect, COLORREF colour) {
    CBrush brush(colour);
    // FrameRect leaves out the right and bottom edges, so 1 is added to put the frame on the
    // outermost pixels that BlendArea fills.
    const CRect frame(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
    dc.FrameRect(&frame, &brush);
}

void CSnapshotAreaPage::DrawAreas(bool ownColours) {
    CWnd* picture = Picture();
    if (picture == nullptr) {
        return;
    }
    CClientDC dc(picture);
    const COLORREF current = colour_;
    for (int i = 0; i < areas_.Count(); ++i) {
        const SnapshotArea& area = areas_.At(i);
        // BlendArea takes its colour from colour_, so the member is switched for each area and put
        // back after the loop. The selected flag is not looked at, and drawing twice over the same
        // pixels would deepen the tint.
        colour_ = ownColours ? ColourRef(area.colour) : current;
        BlendArea(dc, CRect(area.rect.left, area.rect.top, area.rect.right, area.rect.bottom));
        FrameArea(dc, area.rect, colour_);
    }
    colour_ = current;
}

void CSnapshotAreaPage::RefreshComposite() {
    CWnd* picture = Picture();
    if (picture == nullptr) {
        return;
    }
    CClientDC dc(picture);
    const CSize size = PictureSize();
    if (composite_.GetSafeHdc() == nullptr || size.cx != compositeSize_.cx ||
        size.cy != compositeSize_.cy) {
        if (composite_.GetSafeHdc() != nullptr) {
            // The DC goes before its bitmap, because a bitmap still selected into a DC cannot be
            // deleted. The pair is rebuilt when the control's size changes.
            composite_.DeleteDC();
        }
        compositeBitmap_.DeleteObject();
        composite_.CreateCompatibleDC(&dc);
        compositeBitmap_.CreateCompatibleBitmap(&dc, size.cx, size.cy);
        composite_.SelectObject(&compositeBitmap_);
        compositeSize_ = size;
    }
    // Copies from the control's own pixels, so what has been drawn by now, a rubber band included,
    // becomes the image that later restores return to.
    composite_.BitBlt(0, 0, size.cx, size.cy, &dc, 0, 0, SRCCOPY);
}

void CSnapshotAreaPage::RestoreFromComposite() {
    CWnd* picture = Picture();
    if (picture == nullptr || composite_.GetSafeHdc() == nullptr) {
        return;
    }
    CClientDC dc(picture);
    dc.BitBlt(0, 0, compositeSize_.cx, compositeSize_.cy, &composite_, 0, 0, SRCCOPY);
}

void CSnapshotAreaPage::OnPaint() {
    // Constructing the paint DC validates the window's update region; without it Windows would
    // keep sending WM_PAINT. The drawing itself goes through the picture control's DC.
    CPaintDC paint(this);
    if (pictureLoaded_) {
        RenderSnapshot();
        // Covers the plain snapshot with the copy that holds the areas and selection frames.
        // Before the first composite exists this does nothing and the snapshot stays.
        RestoreFromComposite();
    }
}

COLORREF CSnapshotAreaPage::ColourRef(int colour) {
    const AreaRgb rgb = AreaColourRgb(colour);
    return RGB(rgb.red, rgb.green, rgb.blue);
}

int CSnapshotAreaPage::CheckedColour() const {
    if (Checked(kGreenButton)) {
        return kAreaGreen;
    }
    if (Checked(kBlackButton)) {
        return kAreaBlack;
    }
    return kAreaRed;
}

// ---- the mouse ----

LRESULT CSnapshotAreaPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE || message == WM_LBUTTONUP) {
        // The coordinates are signed 16-bit values: a low word of 0xFFFB is -5, not 65531. Screen
        // coordinates are used from here on, so that the handlers can compare with the control's
        // screen rectangle.
        CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        ClientToScreen(&point);
        if (message == WM_LBUTTONDOWN) {
            OnButtonDown(point);
        } else if (message == WM_MOUSEMOVE) {
            OnMouseMoveTo(point);
        } else {
            OnButtonUp(point);
        }
    }
    return CIpcPage::WindowProc(message, wParam, lParam);
}

void CSnapshotAreaPage::OnButtonDown(CPoint screen) {
    const CRect inside = PictureScreenRect();
    if (!pictureLoaded_ || reloadPending_ || !inside.PtInRect(screen)) {
        return;
    }
    pressPoint_ = screen;
    // Confines the cursor to the picture so that the drag ends inside it; OnButtonUp lifts this.
    ClipCursor(&inside);
    // Takes the picture before a band is on it, which is what each mouse move restores.
    RefreshComposite();
    buttonDown_ = true;
}

void CSnapshotAreaPage::OnMouseMoveTo(CPoint screen) {
    const CRect inside = PictureScreenRect();
    // With the list full or MayDraw() refusing, no band is drawn, so the release is handled as a
    // click even if the mouse moved.
    if (!buttonDown_ || !pictureLoaded_ || !inside.PtInRect(screen) || !areas_.CanDraw() ||
        !MayDraw()) {
        return;
    }
    currentPoint_ = screen;
    colour_ = ColourRef(CheckedColour());
    // Wipes the band of the previous move; without it the blended rectangles would pile up along
    // the drag.
    RestoreFromComposite();
    // Screen points become control pixels with the press point as left and top. With the control
    // at x 300, a press at 320 and the cursor at 350 give left 20 and right 50.
    band_ = {pressPoint_.x - inside.left, pressPoint_.y - inside.top, currentPoint_.x - inside.left,
             currentPoint_.y - inside.top};
    CWnd* picture = Picture();
    CClientDC dc(picture);
    BlendArea(dc, CRect(band_.left, band_.top, band_.right, band_.bottom));
    FrameArea(dc, band_, colour_);
    bandDrawn_ = true;
}

void CSnapshotAreaPage::OnButtonUp(CPoint screen) {
    if (!pictureLoaded_) {
        return;
    }
    // Comes before the tests on the release point, so that a release outside the picture frees the
    // cursor too.
    ClipCursor(nullptr);
    const CRect picture = PictureScreenRect();
    const bool inside = picture.PtInRect(screen) != FALSE;
    // No band since the press means a click. The frames it returns are drawn straight over the
    // present picture, without a new render.
    if (!bandDrawn_ && buttonDown_ && inside) {
        CClientDC dc(Picture());
        for (const AreaFrame& frame :
             areas_.Click(screen.x - picture.left, screen.y - picture.top)) {
            const SnapshotArea& area = areas_.At(frame.index);
            const COLORREF colour =
                frame.selectionColour
                    ? RGB(kSelectedFrameRgb.red, kSelectedFrameRgb.green, kSelectedFrameRgb.blue)
                    : ColourRef(area.colour);
            FrameArea(dc, area.rect, colour);
        }
    }
    const bool moved = band_.left != band_.right || band_.top != band_.bottom;
    if (moved && inside && bandDrawn_ && buttonDown_) {
        // Too small, up or left, or no room: the band goes.
        if (areas_.AddDragged(band_, CheckedColour())) {
            OnAreaDrawn();
        } else {
            RestoreFromComposite();
        }
        bandDrawn_ = false;
    }
    buttonDown_ = false;
    // Keeps the outcome, be it selection frames, a new area or the restored picture, for the next
    // paint and the next drag.
    RefreshComposite();
}
