/*
 * Gives configuration pages their access to the frame's cached blocks, their common look and their
 * questions about unsaved changes. CurrentBlock notes in missingBlocks_ which requested blocks
 * could not be had; while that set is not empty the page is covered, and neither
 * PromptSaveIfChanged nor OnShowWindow asks anything. Derived pages supply IsPageUnchanged and
 * SavePage, which both prompts call. RunTextGuard works apart from the blocks: it puts an edit
 * back to its last accepted text when a change brings in characters it refuses.
 */
#include "recorderpages/RecorderPage.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "controls/MessageBoxes.h"
#include "core/LangTable.h"
#include "core/OperationLog.h"
#include "mainwnd/services/MainWndServices.h"
#include "winui/DC.h"
#include "winui/Edit.h"

namespace {

constexpr UINT kButtonHotBitmap = 710;
constexpr UINT kButtonBitmap = 711;
constexpr int kDefaultCaption = 478;
constexpr int kApplyCaption = 479;
constexpr int kPromptTitle = 714;
constexpr int kReconnectText = 956;
constexpr int kAskSaveText = 733;
constexpr int kRemoteConfigText = 447;
constexpr int kSavedText = 548;
constexpr int kSaveFailedText = 549;
constexpr int kDataErrorText = 547;

}  // namespace

CString BlockText(const std::uint8_t* block, int size, int offset, int bytes) {
    if (block == nullptr || offset >= size) {
        return CString();
    }
    const char* text = reinterpret_cast<const char*>(block + offset);
    // The search for the end stops at the field or at the block, whichever comes first: for a
    // 32-byte field at offset 16 of a 20-byte block at most 4 bytes are read. The temporary string
    // supplies the terminator that a full field lacks.
    return CString(
        std::string(text, strnlen(text, static_cast<std::size_t>(std::min(bytes, size - offset))))
            .c_str());
}

void PutBlockText(std::vector<std::uint8_t>& block, int offset, int bytes, const CString& text) {
    const std::string value = text.Str();
    // Copies the characters but no terminator, so the text ends correctly only where the next byte
    // is already zero. The block must already reach offset + bytes; a 40-character text in a
    // 32-byte field is cut to 31.
    std::memcpy(block.data() + offset, value.data(),
                std::min(value.size(), static_cast<std::size_t>(bytes - 1)));
}

std::string PageTextWithNumber(int index, int value) {
    std::string text = Text(index);
    // A text without "%d" comes back unchanged; "%d s" with 30 gives "30 s".
    if (const std::size_t at = text.find("%d"); at != std::string::npos) {
        text.replace(at, 2, std::to_string(value));
    }
    return text;
}

BEGIN_MESSAGE_MAP(CRecorderPage, CDialog)
ON_WM_SHOWWINDOW()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CRecorderPage::CRecorderPage(UINT templateId)
    : CDialog(templateId, nullptr), templateId_(templateId), pageFont_(new CFont) {}

CRecorderPage::~CRecorderPage() {
    // The window goes before the font, because its children still use the font and SetFont does
    // not hand over ownership.
    if (m_hWnd != nullptr) {
        DestroyWindow();
    }
    delete pageFont_;
}

BOOL CRecorderPage::OnInitDialog() {
    CDialog::OnInitDialog();
    pageBrush_.CreateSolidBrush(kPageBackground);
    // A page may answer 0, or name an id its template does not have; both cases leave the button
    // object without a window.
    if (UINT id = DefaultButtonId(); id != 0 && GetDlgItem(static_cast<int>(id)) != nullptr) {
        defaultButton_.SubclassDlgItem(id, this);
        StylePageButton(defaultButton_, kButtonHotBitmap, kButtonBitmap, kDefaultCaption);
    }
    if (UINT id = ApplyButtonId(); id != 0 && GetDlgItem(static_cast<int>(id)) != nullptr) {
        applyButton_.SubclassDlgItem(id, this);
        StylePageButton(applyButton_, kButtonHotBitmap, kButtonBitmap, kApplyCaption);
    }
    pageFont_->CreateFont(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "幼圆");
    // Reaches the direct children that exist now. Controls a derived page creates after this call
    // do not get the font here.
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr;
         child = child->GetWindow(GW_HWNDNEXT)) {
        child->SetFont(pageFont_, FALSE);
    }
    return TRUE;
}

void CRecorderPage::StylePageButton(CButtonST& button, UINT hotBitmap, UINT normalBitmap,
                                    int captionIndex) {
    button.SetBitmaps(hotBitmap, 0, normalBitmap, 0);
    button.SetShowText(TRUE);
    button.SetAlign(3);
    button.SetColor(CButtonST::kTextNormal, kPageText);
    button.SetColor(CButtonST::kTextHot, kPageText);
    button.DrawTransparent();
    button.DrawBorder(FALSE);
    button.SetWindowText(Text(captionIndex).c_str());
}

void CRecorderPage::SetLabels(std::initializer_list<std::pair<int, int>> controlTexts) {
    for (const auto& [control, text] : controlTexts) {
        SetDlgItemLangText(this, control, text);
    }
}

const std::uint8_t* CRecorderPage::CurrentBlock(std::uint32_t configId, int* size) const {
    *size = 0;
    const IRemoteConfigFrame* frame = Frame();
    if (frame == nullptr) {
        return nullptr;
    }
    const std::uint8_t* block = frame->GetCurrentConfig(configId, size);
    // An empty block counts as missing even if its pointer is not null, so callers have to test
    // the size too. If A is missing and B is cached, the set holds A and the page stays covered; a
    // later request that finds A empties the set and lifts the cover.
    if (block != nullptr && *size > 0) {
        missingBlocks_.erase(configId);
    } else {
        missingBlocks_.insert(configId);
    }
    CoverIfMissing();
    return block;
}

void CRecorderPage::CoverIfMissing() const {
    if (missingBlocks_.empty()) {
        cover_.Lift();
    } else if (m_hWnd != nullptr) {
        cover_.Cover(const_cast<CRecorderPage&>(*this), Text(kDataErrorText));
    }
}

const std::uint8_t* CRecorderPage::DefaultBlock(std::uint32_t configId, int* size) const {
    *size = 0;
    const IRemoteConfigFrame* frame = Frame();
    // A missing default is not recorded in missingBlocks_, so it does not cover the page.
    return frame != nullptr ? frame->GetDefaultConfig(configId, size) : nullptr;
}

std::vector<std::uint8_t> CRecorderPage::CopyCurrent(std::uint32_t configId) const {
    int size = 0;
    const std::uint8_t* block = CurrentBlock(configId, &size);
    return block != nullptr && size > 0 ? std::vector<std::uint8_t>(block, block + size)
                                        : std::vector<std::uint8_t>{};
}

bool CRecorderPage::IsBlockUnchanged(std::uint32_t configId,
                                     const std::vector<std::uint8_t>& block) const {
    const IRemoteConfigFrame* frame = Frame();
    // Without a frame the answer is false, so the block counts as changed.
    return frame != nullptr &&
           frame->IsConfigUnchanged(configId, block.data(), static_cast<int>(block.size()));
}

int CRecorderPage::ApplyBlock(std::uint32_t configId, std::vector<std::uint8_t>& block) {
    IRemoteConfigFrame* frame = Frame();
    if (frame == nullptr) {
        return kApplyNoEntry;
    }
    return frame->ApplyConfig(configId, block.data(), static_cast<int>(block.size()),
                              static_cast<int>(block.size()));
}

bool CRecorderPage::ReportClosedSession() const {
    const IRemoteConfigFrame* frame = Frame();
    // Without a frame this is false as well; the caller then goes on to ApplyBlock, which answers
    // kApplyNoEntry.
    if (frame == nullptr || !frame->IsSessionClosed()) {
        return false;
    }
    CWarringDlg box(Text(kPromptTitle).c_str(), Text(kReconnectText).c_str(), FALSE);
    box.DoModal();
    return true;
}

std::string CRecorderPage::SaveLogText(int titleIndex, bool saved) {
    return Text(kRemoteConfigText) + "[" + Text(titleIndex) +
           "]: " + Text(saved ? kSavedText : kSaveFailedText);
}

void CRecorderPage::WriteSaveLog(int titleIndex, bool saved) {
    WriteOperationLog({LOG_MAJOR_OPERATION, LOG_OP_REMOTE_CONFIG, SaveLogText(titleIndex, saved)});
}

bool CRecorderPage::PromptSaveIfChanged() {
    // The missing blocks are tested first, since controls that were never filled would look like
    // changes. The result is true on every path: neither a refusal nor a failed save holds the
    // frame back.
    if (MissesBlocks() || IsPageUnchanged()) {
        return true;
    }
    if (ShowWarningMsg(kAskSaveText, TRUE) == IDOK) {
        SavePage();
    }
    return true;
}

void CRecorderPage::OnShowWindow(BOOL bShow, UINT nStatus) {
    CDialog::OnShowWindow(bShow, nStatus);
    if (bShow) {
        // What the page's own load showed of itself is covered again.
        if (MissesBlocks()) {
            CoverIfMissing();
        }
        return;
    }
    // PromptsOnHide silences only this question; PromptSaveIfChanged does not look at it.
    if (!PromptsOnHide() || MissesBlocks()) {
        return;
    }
    if (!IsPageUnchanged() && ShowWarningMsg(kAskSaveText, TRUE) == IDOK) {
        SavePage();
    }
}

HBRUSH CRecorderPage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_DLG) {
        return pageBrush_;
    }
    // Windows sends this code for read-only and disabled edits too, so they get the same text
    // colour and brush.
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(kPageText);
        if (HollowStatics()) {
            // The null brush paints nothing, so what lies behind the text stays visible. As a
            // stock object it needs no deletion.
            return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        }
        return pageBrush_;
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

std::string& CRecorderPage::LastAcceptedText(const std::string& guardKey) {
    static std::map<std::string, std::string> texts;
    // The first use of a key creates an empty text, so a refusal before any acceptance empties the
    // edit. References into a std::map stay valid when other keys are added.
    return texts[guardKey];
}

void CRecorderPage::RunTextGuard(TextGuard& guard, CString& member) {
    RunTextGuard(*this, guard, member);
}

void CRecorderPage::RunTextGuard(CDialog& dialog, TextGuard& guard, CString& member) {
    // Setting the edit's text raises its change notification again; the flag stops that nested
    // call from running the guard inside itself.
    if (guard.busy) {
        return;
    }
    guard.busy = true;
    CString text;
    dialog.GetDlgItemText(guard.editId, text);
    auto* edit = static_cast<CEdit*>(dialog.GetDlgItem(guard.editId));
    std::string& lastAccepted = LastAcceptedText(guard.key);
    if (IMainWindowServices::IsPrintableAscii(text.Str())) {
        std::string accepted = text.Str();
        // With a limit of 8, an 11-character text is cut to its first 8 and written back. Setting
        // the text moves the caret to the start, hence the SetSel that follows.
        if (static_cast<int>(accepted.size()) > guard.limit) {
            accepted.resize(static_cast<std::size_t>(guard.limit));
            dialog.SetDlgItemText(guard.editId, accepted.c_str());
        }
        if (edit != nullptr) {
            edit->SetSel(static_cast<int>(accepted.size()), static_cast<int>(accepted.size()));
        }
        lastAccepted = accepted;
        // Cleared before the exchange, which here only reads the controls into their members.
        guard.busy = false;
        dialog.UpdateData(TRUE);
        return;
    }
    CWarringDlg box(Text(kPromptTitle).c_str(), Text(guard.messageIndex).c_str(), FALSE);
    box.DoModal();
    // The member must hold the old text before UpdateData(FALSE), which writes the members to the
    // controls; the refused text would otherwise stay in the edit.
    member = lastAccepted.c_str();
    guard.busy = false;
    dialog.UpdateData(FALSE);
    if (edit != nullptr) {
        const int end = static_cast<int>(lastAccepted.size());
        edit->SetSel(end, end);
    }
}
