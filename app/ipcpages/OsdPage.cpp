/*
 * Edits the date, time and text that a camera draws over its picture, and opens the cover popup
 * for the same camera. SetParamBlock stores the block, FillControls shows it, and OnBtnSave checks
 * the controls and sends a changed copy to the frame window, leaving block_ as it was. The device
 * type has to be set before filling or saving, because it decides the position's unit and limits.
 * The popup is created on first use, kept for later clicks, and gets its live pictures through
 * this page.
 */
#include "ipcpages/OsdPage.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "byteorder/LittleEndian.h"
#include "camproto/CameraProtocol.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "corvane/IpcConfig.h"
#include "ipcpages/CoverSetPage.h"
#include "ipcpages/IpcPageHelpers.h"
#include "ipcpages/IpcRecords.h"
#include "ipcpages/OsdPosition.h"
#include "winui/ComboBox.h"

using namespace ipcpages;

namespace {

constexpr std::size_t kTimeOn = 8;
constexpr std::size_t kFormatCode = 24;
constexpr std::size_t kTextOn = 27;
constexpr std::size_t kTextX = 28;
constexpr std::size_t kTextY = 32;
constexpr std::size_t kText = 36;
constexpr std::size_t kTextBytes = 41;

// Hidden in the template; enabled and disabled with the time or the text all the same.
constexpr int kTimeColourList = 1828;
constexpr int kTextColourList = 1832;
constexpr int kTimeXEdit = 1802;
constexpr int kTimeYEdit = 1803;

// A format's index here is also its stored code, so the order must not change: the last entry,
// DD/MM/YYYY, is saved as 5.
constexpr const char* kFormats[kOsdTimeFormats] = {
    "YYYY-MM-DD hh:mm:ss", "MM-DD-YYYY hh:mm:ss", "YYYY/MM/DD hh:mm:ss",
    "MM/DD/YYYY hh:mm:ss", "DD-MM-YYYY hh:mm:ss", "DD/MM/YYYY hh:mm:ss",
};

// A coordinate as the save reads it: the number at the start of the text, 0 without one.
long Coordinate(const std::string& text) {
    // Clamping to the 32-bit range means the later cast to std::int32_t in the save cannot change
    // the value.
    return std::clamp<long>(TextToInt(text), INT32_MIN, INT32_MAX);
}

}  // namespace

BEGIN_MESSAGE_MAP(CIPCOsdCfgDlg, CIpcPage)
ON_BN_CLICKED(CIPCOsdCfgDlg::kSaveButton, &CIPCOsdCfgDlg::OnBtnSave)
ON_BN_CLICKED(CIPCOsdCfgDlg::kQueryButton, &CIPCOsdCfgDlg::OnBtnQuery)
ON_BN_CLICKED(CIPCOsdCfgDlg::kCoverButton, &CIPCOsdCfgDlg::OnBtnCover)
ON_BN_CLICKED(CIPCOsdCfgDlg::kTimeCheck, &CIPCOsdCfgDlg::OnTimeClicked)
ON_BN_CLICKED(CIPCOsdCfgDlg::kTextCheck, &CIPCOsdCfgDlg::OnTextClicked)
END_MESSAGE_MAP()

CIPCOsdCfgDlg::CIPCOsdCfgDlg() : CIpcPage(IDD, IpcLook::Dark) {}

CIPCOsdCfgDlg::~CIPCOsdCfgDlg() {
    // Destroys the popup's window while its object is still whole; the unique_ptr deletes the
    // object only after this body has run.
    if (cover_ != nullptr && cover_->m_hWnd != nullptr) {
        cover_->DestroyWindow();
    }
}

// Only the cover button uses these two values, to read the cover block and to start the preview;
// the save does not need them.
void CIPCOsdCfgDlg::SetDevice(std::int32_t deviceId, std::int32_t channel) {
    deviceId_ = deviceId;
    channel_ = channel;
}

void CIPCOsdCfgDlg::SetParamBlock(const std::uint8_t* block, std::size_t bytes) {
    // A null block leaves all zeros, which FillControls shows as time and text off, position 0, 0
    // and an empty text.
    block_.fill(0);
    if (block != nullptr) {
        std::memcpy(block_.data(), block, std::min(bytes, block_.size()));
    }
}

BOOL CIPCOsdCfgDlg::OnInitDialog() {
    CIpcPage::OnInitDialog();
    SetUpButton(saveButton_, kSaveButton, 297);
    SetUpButton(queryButton_, kQueryButton, 274);
    SetUpButton(coverButton_, kCoverButton, 1124);
    if (CWnd* query = GetDlgItem(kQueryButton); query != nullptr) {
        query->ShowWindow(SW_HIDE);
    }
    SetLabels({{1718, 324},
               {kTimeCheck, 211},
               {kTextCheck, 211},
               {1830, 148},
               {1834, 148},
               {1827, 147},
               {1831, 147}});
    for (int list : {kTimeColourList, kTextColourList}) {
        FillCombo(list, {Lang(145), Lang(146)});
    }
    if (auto* formats = static_cast<CComboBox*>(GetDlgItem(kFormatList)); formats != nullptr) {
        formats->ResetContent();
        for (const char* format : kFormats) {
            formats->AddString(format);
        }
        formats->SetCurSel(0);
    }
    // The same limit of 40 that OnBtnSave checks again before it writes the text.
    LimitEdit(kTextEdit, static_cast<int>(kOsdTextCharacters));
    ApplyPageFont();
    return TRUE;
}

void CIPCOsdCfgDlg::EnableTime(bool enable) {
    EnableItems({kFormatList, kTimeColourList, kTimeXEdit, kTimeYEdit}, enable);
}

void CIPCOsdCfgDlg::EnableText(bool enable) {
    EnableItems({kXEdit, kYEdit, kTextEdit, kTextColourList}, enable);
}

void CIPCOsdCfgDlg::FillControls() {
    if (m_hWnd == nullptr) {
        return;
    }
    // Domes take the position in percent and other cameras in pixels, so the labels follow the
    // model.
    const bool dome = camproto::IsDomeModelCode(static_cast<std::uint32_t>(deviceType_));
    for (int label : {kTimePositionLabel, kTextPositionLabel}) {
        SetItemText(label, Lang(dome ? 1063 : 149));
    }
    const bool timeOn = le::LoadU32(block_.data() + kTimeOn) != 0;
    SetChecked(kTimeCheck, timeOn);
    EnableTime(timeOn);
    SetComboSelection(kFormatList, OsdFormatIndex(block_[kFormatCode]));
    // This switch is a single byte, unlike the 32-bit time switch: a four-byte read at offset 27
    // would run into the X coordinate at 28.
    const bool textOn = block_[kTextOn] != 0;
    SetChecked(kTextCheck, textOn);
    EnableText(textOn);
    SetItemText(kXEdit, std::to_string(LoadI32(block_.data() + kTextX)));
    SetItemText(kYEdit, std::to_string(LoadI32(block_.data() + kTextY)));
    SetItemText(kTextEdit, ReadTextField(block_.data() + kText, kTextBytes));
}

void CIPCOsdCfgDlg::OnTimeClicked() {
    EnableTime(Checked(kTimeCheck));
}

void CIPCOsdCfgDlg::OnTextClicked() {
    EnableText(Checked(kTextCheck));
}

// The language string serves as the printf format, so texts 1061 and 1062 must take exactly one
// int; that is why the long is cast. A result longer than the buffer is cut at 99 characters.
void CIPCOsdCfgDlg::LimitBox(int textId, long limit) {
    char text[100];
    std::snprintf(text, sizeof text, Lang(textId).c_str(), static_cast<int>(limit));
    CWarringDlg(Lang(714).c_str(), text, FALSE, nullptr).DoModal();
}

void CIPCOsdCfgDlg::OnBtnSave() {
    ButtonGuard guard(*this, {kQueryButton, kSaveButton});
    // Starting from a copy keeps the bytes this page has no control for, and a refusal further
    // down leaves the stored block unchanged.
    Block block = block_;
    le::StoreU32(block.data() + kTimeOn, Checked(kTimeCheck) ? 1 : 0);
    block[kTextOn] = Checked(kTextCheck) ? 1 : 0;
    const auto model = static_cast<std::uint32_t>(deviceType_);
    const OsdLimits limits = OsdPositionLimits(model);
    const long x = Coordinate(ItemText(kXEdit));
    const long y = Coordinate(ItemText(kYEdit));
    // Nothing is sent when a coordinate is refused. On a camera that is not a dome, X = 1281 stops
    // here and the box names 1280.
    switch (CheckOsdPosition(x, y, model)) {
        case OsdPositionFault::kX:
            LimitBox(1061, limits.x);
            return;
        case OsdPositionFault::kY:
            LimitBox(1062, limits.y);
            return;
        case OsdPositionFault::kNone:
            break;
    }
    StoreI32(block.data() + kTextX, static_cast<std::int32_t>(x));
    // With nothing selected this saves 255, so a stored code the list does not know, such as 9, is
    // not sent back as 9.
    block[kFormatCode] = OsdFormatCode(ComboSelection(kFormatList));
    StoreI32(block.data() + kTextY, static_cast<std::int32_t>(y));
    const std::string text = ItemText(kTextEdit);
    // Counts characters, not bytes, so a text that passes can still be longer than its field.
    if (CharacterCount(text) > kOsdTextCharacters) {
        Box(144);
        return;
    }
    // The field holds 40 bytes and its zero: a text of wide characters is cut where one starts.
    WriteTextField(block.data() + kText, kTextBytes, text, false);
    SendToFrame(WM_IPC_SET_OSD, block.data());
}

// Reads the camera's cover areas afresh on each click, then places the popup over this page and
// hands it the target, the areas and the preview before showing it.
void CIPCOsdCfgDlg::OnBtnCover() {
    CDeviceManager& manager = Manager();
    std::uint8_t block[kCfgCoverBytes] = {};
    // The block's first four bytes carry its own size when it is passed to the read.
    le::StoreU32(block, static_cast<std::uint32_t>(kCfgCoverBytes));
    // A failed read leaves the empty block: the popup shows no rectangle.
    if (manager.GetIpcConfig(deviceId_, corvane::IPC_CFG_GET_COVER, block, sizeof block) <= 0) {
        // Clears whatever a failed read may have written, and the size set above with it.
        std::memset(block, 0, sizeof block);
    }
    const CoverAreaBlock areas = CoverAreasOfBlock(block);
    if (cover_ == nullptr) {
        cover_ = std::make_unique<CIPCCoverSetDlg>();
    }
    // If the window cannot be created the object stays, so the next click tries Create again.
    if (cover_->m_hWnd == nullptr && !cover_->Create(CIPCCoverSetDlg::IDD, this)) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    cover_->FitClient(client.Size());
    CPoint origin(0, 0);
    ClientToScreen(&origin);
    // FitClient has dealt with the size, so this call only moves the popup, to the screen position
    // of the page's top left corner.
    cover_->SetWindowPos(nullptr, origin.x, origin.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The editor's owner value is the camera's model code, which never asks for one area.
    cover_->SetTarget(this, deviceId_, channel_, deviceType_);
    cover_->SetAreas(areas);
    cover_->StartPreview(deviceId_, channel_);
    cover_->ShowWindow(SW_SHOW);
}

void CIPCOsdCfgDlg::OnLiveFrame(const std::uint8_t* bitmap, std::size_t bytes) {
    // Pictures that arrive before the cover button was first used are dropped.
    if (cover_ != nullptr) {
        cover_->OnLiveFrame(bitmap, bytes);
    }
}

void CIPCOsdCfgDlg::OnHidden() {
    // Only hides the popup; its window and object remain for the next click on the cover button.
    if (cover_ != nullptr && cover_->m_hWnd != nullptr && cover_->IsWindowVisible()) {
        cover_->ShowWindow(SW_HIDE);
    }
}
