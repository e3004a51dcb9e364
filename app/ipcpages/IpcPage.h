#pragma once

// CIpcPage: what every camera configuration page shares. A page keeps copies of camera
// blocks, shows them in its controls (FillControls, also whenever it is shown), checks what
// the operator typed and writes blocks back by one of three roads: a request to the frame,
// the camera network library with the camera's login id, or the device manager's camera
// configuration calls.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "controls/ButtonST.h"
#include "controls/UnreadCover.h"
#include "ipcpages/IpcFrameCache.h"
#include "rcframe/IpcPage.h"
#include "winui/Dialog.h"
#include "winui/Font.h"
#include "winui/GdiObject.h"

class CDeviceManager;

enum class IpcLook {
    Dark,  // the tabbed panel's pages: brush 0x3B2722, white static text
    Grey,  // the menu page and pages only the frame hosts: brush 0xB4B4B4, black text
};

inline constexpr COLORREF kIpcDarkBrush = RGB(34, 39, 59);
inline constexpr COLORREF kIpcGreyBrush = RGB(180, 180, 180);

class CIpcPage : public CDialog, public IIpcPage {
public:
    CIpcPage(UINT templateId, IpcLook look);
    ~CIpcPage() override;
    CIpcPage(const CIpcPage&) = delete;
    CIpcPage& operator=(const CIpcPage&) = delete;

    CDialog& PageWindow() override { return *this; }
    void SetParamBlock(const std::uint8_t*, std::size_t) override {}
    // A page whose blocks were not read is covered by "Get param error!" and refuses every
    // block write to the frame until a read succeeds.
    void SetParamRead(bool read) override;
    bool ParamRead() const { return paramRead_; }
    UINT TemplateId() const { return templateId_; }
    IpcLook Look() const { return look_; }
    // The box of a camera's blocks that could not be read; the frame shows it too.
    static void ParamErrorBox();

    // Disables buttons for the life of the guard and enables them again on every way out.
    class ButtonGuard {
    public:
        ButtonGuard(CWnd& page, std::initializer_list<int> ids);
        ~ButtonGuard();
        ButtonGuard(const ButtonGuard&) = delete;
        ButtonGuard& operator=(const ButtonGuard&) = delete;

    private:
        CWnd& page_;
        std::vector<int> ids_;
    };

    // The result and warning box: caption and text of the string table, OK only, no parent.
    static void Box(int textId, int captionId = 714);
    // The question box before a save; true for OK.
    static bool Confirm(int textId, int captionId = 714);
    static std::string Lang(int index);

protected:
    BOOL OnInitDialog() override;
    // Enter and Esc change nothing unless the page keeps the dialog default, under which
    // they end the dialog and so hide the page.
    virtual bool KeepsDialogDefault() const { return false; }
    void OnOK() override;
    void OnCancel() override;
    // Covers a page whose blocks were not read (its window made or shown since).
    void CoverIfUnread();
    // What showing the page does: FillControls unless the page says otherwise.
    virtual void OnShown() { FillControls(); }
    // What hiding the page does.
    virtual void OnHidden() {}

    // An image button over control `id`: 316/315 (or 667/666) with the caption string.
    void SetUpButton(CButtonST& button, int id, int captionId, bool clockPair = false);
    // The page font on every child, in window order.
    void ApplyPageFont();
    void SetLabels(std::initializer_list<std::pair<int, int>> controlTexts);

    CWnd* FrameWindow() const { return FindIpcFrameWindow(this); }
    IIpcFrameCache* FrameCache() const { return FindIpcFrame(this); }
    CDeviceManager& Manager() const;
    std::int32_t CurrentDevice() const;
    // The camera network library's session handle of the current device.
    std::int32_t CameraHandle() const;
    // A camera call run on a thread of its own while the window stays usable: its result, or
    // `givenUp` when the operator gave up waiting (or another wait is outstanding). `call`
    // must own what it touches.
    static int AwaitCamera(std::function<int()> call, int givenUp);
    // The same for a call on a copy of the `bytes` bytes at `block`: the copy comes back into
    // `block` once the call ran, never after the operator gave up.
    static int AwaitCamera(void* block, std::size_t bytes, std::function<int(std::uint8_t*)> call,
                           int givenUp);
    // A parameter block read or written that way: the library's result, -1 when given up.
    static int AwaitGetParam(std::int32_t handle, std::uint32_t paramId, void* block,
                             std::size_t bytes);
    static int AwaitSetParam(std::int32_t handle, std::uint32_t paramId, const void* block,
                             std::size_t bytes);
    // Road 1: the synchronous send to the frame; lParam is the record's address. A block
    // write of a page whose blocks were not read is not sent: the page says so, result 0.
    LRESULT SendToFrame(UINT message, void* record, WPARAM wParam = 0) const;
    // The text of a page whose blocks were not read.
    static const char* ParamErrorText() { return "Get param error!"; }

    // Control helpers.
    std::string ItemText(int id) const;
    void SetItemText(int id, const std::string& text);
    // A text a save must not leave empty: edit `editId` into the record's field.
    struct RequiredText {
        int editId;
        std::size_t offset;
        std::size_t bytes;
        int emptyText;  // the box shown when the edit is empty
    };
    // Writes each field in order; false after the box of the first empty edit.
    bool WriteRequiredTexts(std::uint8_t* record, std::initializer_list<RequiredText> fields);
    bool Checked(int id) const;
    void SetChecked(int id, bool checked);
    void EnableItems(std::initializer_list<int> ids, bool enable);
    void LimitEdit(int id, int characters);
    std::uint32_t AddressValue(int id) const;
    void SetAddressValue(int id, std::uint32_t value);
    int ComboSelection(int id) const;
    void SetComboSelection(int id, int index);
    void FillCombo(int id, std::initializer_list<std::string> entries);
    // An arming entry of the alarm blocks (i32 armed, then four u16 hour and minute pairs
    // from byte 4): shown in its box and four time pickers, and the pickers' times read back.
    void ShowArmingEntry(const std::uint8_t* entry, int armCheckId, const int (&pickerIds)[4]);
    void ReadArmingTimes(std::uint8_t* entry, const int (&pickerIds)[4]) const;

    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

protected:
    const UINT templateId_;
    const IpcLook look_;
    CBrush brush_;
    CFont font_;

private:
    bool paramRead_ = true;
    CUnreadCover cover_;
};
