#pragma once

// CRecorderPage: what every recorder configuration page shares. A page shows blocks of the
// frame's configuration cache, builds new blocks from its controls, and writes them back
// through the frame; the frame owns the page, creates its window on first use and calls
// LoadPage at every switch to it. The base gives the page look, the closed-session box, the
// save log row, the hide prompt and the text guard of printable-ASCII edits.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "controls/ButtonST.h"
#include "controls/UnreadCover.h"
#include "core/LangTable.h"
#include "rcframe/IRemoteConfigFrame.h"
#include "rcframe/RecorderPage.h"
#include "winui/Dialog.h"
#include "winui/Font.h"
#include "winui/GdiObject.h"

// Page colours.
inline constexpr COLORREF kPageBackground = RGB(34, 39, 59);
inline constexpr COLORREF kPageText = RGB(255, 255, 255);

class CRecorderPage : public CDialog, public IRecorderPage {
public:
    explicit CRecorderPage(UINT templateId);
    ~CRecorderPage() override;
    CRecorderPage(const CRecorderPage&) = delete;
    CRecorderPage& operator=(const CRecorderPage&) = delete;

    UINT TemplateId() const { return templateId_; }
    CDialog& PageWindow() override { return *this; }

    // Takes the page's blocks from the frame's cache and shows them.
    void LoadPage() override = 0;
    // True when every block built from the controls equals the cached block.
    virtual bool IsPageUnchanged() { return true; }
    // Builds, checks and applies the page's blocks, shows the result and logs the save; 1
    // when at least one block was saved.
    int SavePage() override = 0;
    // Asks about unsaved changes (UI string 733) and saves on OK; true when the frame may
    // go on.
    bool PromptSaveIfChanged() override;

    // The operation-log text of a save: "Remote Config[<title>]: " and whether it saved.
    static std::string SaveLogText(int titleIndex, bool saved);
    // A page button in the Default and Apply look with other bitmaps and caption.
    static void StylePageButton(CButtonST& button, UINT hotBitmap, UINT normalBitmap,
                                int captionIndex);
    // The last text a guarded edit accepted, kept for the whole program run; one per key.
    static std::string& LastAcceptedText(const std::string& guardKey);

    // One guarded edit: printable ASCII only, at most `limit` characters.
    struct TextGuard {
        int editId = 0;
        int limit = 0;
        int messageIndex = 0;  // the warning's UI string
        std::string key;       // names the last accepted text
        bool busy = false;
    };
    // Runs a guarded edit's change notification in any dialog; `member` is the edit's
    // exchanged text.
    static void RunTextGuard(CDialog& dialog, TextGuard& guard, CString& member);

protected:
    // The page look: brush, font and the Default and Apply buttons (ids 0 for none).
    BOOL OnInitDialog() override;
    void OnCancel() override {}
    // Which of the page's buttons are Default and Apply; 0 where the page has none.
    virtual UINT DefaultButtonId() const { return 1188; }
    virtual UINT ApplyButtonId() const { return 1189; }
    // Whether hiding a changed page asks to save it.
    virtual bool PromptsOnHide() const { return true; }
    // Static texts drawn with a hollow brush instead of the page brush.
    virtual bool HollowStatics() const { return false; }

    IRemoteConfigFrame* Frame() const { return FindRemoteConfigFrame(this); }
    // The cached block. While a block the page asked for is not cached (the recorder did
    // not give it), the page is covered by UI string 547 "Data error!": nothing it shows
    // passes for the recorder's settings, and leaving it asks nothing.
    const std::uint8_t* CurrentBlock(std::uint32_t configId, int* size) const;
    bool MissesBlocks() const { return !missingBlocks_.empty(); }
    const std::uint8_t* DefaultBlock(std::uint32_t configId, int* size) const;
    // A copy of the cached block; empty when it is not cached.
    std::vector<std::uint8_t> CopyCurrent(std::uint32_t configId) const;
    bool IsBlockUnchanged(std::uint32_t configId, const std::vector<std::uint8_t>& block) const;
    // One of kApply*; kApplyNoEntry without a frame.
    int ApplyBlock(std::uint32_t configId, std::vector<std::uint8_t>& block);
    // When the frame has closed its session: the reconnect box, and true (save nothing).
    bool ReportClosedSession() const;
    static void WriteSaveLog(int titleIndex, bool saved);

    void SetLabels(std::initializer_list<std::pair<int, int>> controlTexts);
    // Runs a guarded edit's change notification; `member` is the edit's exchanged text.
    void RunTextGuard(TextGuard& guard, CString& member);

    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

    const UINT templateId_;
    CBrush pageBrush_;
    CFont* pageFont_ = nullptr;
    CButtonST defaultButton_;
    CButtonST applyButton_;

private:
    void CoverIfMissing() const;

    mutable std::set<std::uint32_t> missingBlocks_;
    mutable CUnreadCover cover_;
};

// The zero-terminated text of a block's field of `bytes` bytes; what lies past the block's
// `size` is not read.
CString BlockText(const std::uint8_t* block, int size, int offset, int bytes);
// A text into a block's field, cut to leave the field's terminating zero.
void PutBlockText(std::vector<std::uint8_t>& block, int offset, int bytes, const CString& text);
// UI string `index` with `value` in place of its first "%d"; the table's text is never used
// as a format.
std::string PageTextWithNumber(int index, int value);
