#pragma once

// What the device tree page and the group tree page share: the tree with its item images and
// hidden recording marks, the table binding video windows to channel items, the requests to
// the live worker, the drag onto the video area and the page switch check. Each page names
// its channel images (not shown, shown, shown and recorded).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/BusTypes.h"
#include "core/LangTable.h"
#include "core/RegistryRecords.h"
#include "live/TreePageRules.h"
#include "winui/Dialog.h"
#include "winui/ImageList.h"
#include "winui/TreeCtrl.h"

class CDeviceManager;
class CMessageBus;

struct ChannelImages {
    int closed = 0;
    int shown = 0;
    int recorded = 0;
};

class CTreePage : public CDialog {
public:
    CTreePage(UINT templateId, UINT treeId, ChannelImages images, CWnd* parent);
    ~CTreePage() override;

    int IsRecording() const { return recordingCount_ > 0 ? 1 : 0; }
    int IsWindowRecording(std::int32_t window) const;
    int IsWindowBound(std::int32_t window) const;
    void SwapWindows(std::int32_t a, std::int32_t b);
    void BindWindow(std::int32_t window, std::int32_t channelKey);
    void UnbindWindow(std::int32_t window);
    // 0 recording stopped, 1 started, 2 not shown, 3 shown.
    void SetChannelRecordState(std::int32_t channelKey, std::int32_t state);
    void SetAudioWindow(std::int32_t window) { audioWindow_ = window; }
    void SetFullScreen(int on) { fullScreen_ = on; }
    void SetVideoArea(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void LayoutTree();
    // Closes every window that shows a stream and empties the window table.
    void CloseAllWindows();
    // The first item, depth first from the first root, whose item data is `data`.
    HTREEITEM FindItemByData(DWORD_PTR data) const;
    // Fills the tree anew; windows keep their channels and channels their recording marks.
    void RefreshTree();

    // What tests and the side panel read.
    CTreeCtrl& Tree() { return tree_; }
    HTREEITEM WindowItem(std::int32_t window) const;
    int ItemImage(HTREEITEM item) const;
    bool IsMarked(HTREEITEM item) const;
    std::int32_t RecordingCount() const { return recordingCount_; }
    std::int32_t StreamRadio() const { return streamRadio_; }
    std::int32_t AudioWindow() const { return audioWindow_; }
    bool Dragging() const { return dragging_ != 0; }

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* message) override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnDestroy();
    afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTreeBeginDrag(NMHDR* header, LRESULT* result);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT controlType);
    afx_msg void OnStreamMain();
    afx_msg void OnStreamSub();
    DECLARE_MESSAGE_MAP()

protected:
    // The page's own parts of initialisation, drag and drop.
    virtual std::vector<UINT> IconIds() const = 0;
    virtual void FillTree() = 0;
    virtual bool CanDrag(int image) const = 0;
    // The drop of the tree's selected item on window `window`.
    virtual void Drop(std::int32_t window) = 0;

    // The live worker's requests; each answer is released at once.
    std::int32_t SendLive(std::int32_t type, const void* data, std::size_t length,
                          std::vector<std::uint8_t>* reply = nullptr);
    std::int32_t OpenLive(std::int32_t key, std::int32_t streamKind, std::int32_t window);
    void CloseLive(std::int32_t key);
    // The stream kind of the channel's open stream (0 main, 1 sub).
    std::int32_t QueryStreamKind(std::int32_t key);
    // "The device is not connected!" for 1, "Invalid Parameter!" for 2, nothing for others.
    void ShowOpenFailure(std::int32_t reply) const;
    // Switches the channel shown in `window` to stream `kind`; the open's reply. When that
    // open fails the old stream is opened again, and when that fails too the window counts as
    // closed.
    std::int32_t ReopenStream(HTREEITEM channel, std::int32_t window, std::int32_t kind);
    void PostLiveAudio(std::int32_t deviceId, std::int32_t channel);
    // A record item for a channel; the folder fields stay empty without folders.
    static LiveRecordItem RecordItem(std::int32_t deviceId, std::int32_t channel, std::int32_t key,
                                     const char* deviceName, const std::string& folder,
                                     std::int32_t packMinutes);

    // The main window the pages talk to.
    static void PostMain(UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT SendMain(UINT message, WPARAM wParam, LPARAM lParam);
    static void LogRow(std::int32_t minorType, const std::string& text);
    // "a[b] c[d]: e" and "a[b]: e".
    static std::string ChannelRow(int kind, const std::string& parent, int channelKind,
                                  const std::string& channel, int action);
    static std::string ItemRow(int kind, const std::string& item, int action);
    // Whether the current user holds the right; the refusal has been shown when not.
    static bool HasRight(std::int32_t right, int refusalText);

    // The commands both pages share. Closes the stream of `window` and frees it;
    // `postClosed` tells the main window which window closed.
    void CloseWindowStream(std::int32_t window, bool postClosed);
    // Stops the local recording of the channel in `window`, then closes it; false when the
    // recorder of the stop refused (the warning has been shown) and the window keeps it.
    bool EmptyWindow(std::int32_t window, bool postClosed);
    // Empties, once asked about recorded ones, every window whose channel item `picks`, in
    // window order; false on Cancel or at the first window that keeps its channel.
    bool EmptyWindowsWhere(const std::function<bool(HTREEITEM)>& picks, bool postClosed);
    // The open command on a channel already shown closes it; whether it was shown.
    bool CloseIfShown(HTREEITEM channel);
    // "Recording, to stop recording?" when `window` shows a recorded channel; false on Cancel.
    bool ConfirmEmptyingRecorded(std::int32_t window);
    // Main or sub stream (0, 1) for the selected channel's window.
    void SwitchStream(std::int32_t kind);
    // Every window showing a channel below `node` to stream `kind`; whether any switched.
    bool SwitchStreamsUnder(HTREEITEM node, std::int32_t kind);
    // The channel menu of a channel item with image `image`, at the cursor.
    void ShowChannelMenu(CMenu& menu, int image);
    static void SetMenuText(CMenu* popup, UINT id, int text);
    static void EnableMenuCommand(CMenu* popup, UINT id, bool on);
    // "device[905] channel[582]: action" of a channel item and its parent's text.
    std::string ChannelLogRow(HTREEITEM channel, int action) const;

    HTREEITEM InsertChannel(const char* text, HTREEITEM parent, std::int32_t key);
    // Every item goes in through here, so that lookups by item data need no walk of the tree.
    HTREEITEM InsertDataItem(const char* text, int image, HTREEITEM parent, DWORD_PTR data);
    // Deletes every item.
    void ClearTree();
    void SetImage(HTREEITEM item, int image);
    void SetMark(HTREEITEM item, bool on);
    std::int32_t WindowOf(HTREEITEM item) const;
    std::int32_t ItemData(HTREEITEM item) const {
        return static_cast<std::int32_t>(tree_.GetItemData(item));
    }
    // The item under the cursor when it is on an icon, label or state icon.
    HTREEITEM ItemAtCursor();
    void ShowPopup(CMenu& popup);

    // Before the tree is rebuilt: the key of each window's channel and of its recorded one.
    void SaveBindings();
    // After a channel item was inserted: it takes the binding and mark saved for it.
    void RestoreBinding(HTREEITEM item, std::int32_t key);
    // The switch check of the side panel: `question` asked when some port shows a stream.
    bool CanActivateWith(int question, bool resetGroupPreview);
    // "Recording, to stop recording?" when one of these windows shows a recorded channel;
    // false on Cancel.
    bool AskBeforeEmptying(const std::vector<std::int32_t>& windows, CWnd* parent);

    CDeviceManager* registry_ = nullptr;
    CMessageBus* bus_ = nullptr;
    const UINT treeId_;
    const ChannelImages images_;
    CTreeCtrl tree_;
    std::unique_ptr<CImageList> imageList_;
    HBITMAP scrollBitmap_ = nullptr;
    std::array<HTREEITEM, kWindowTableSize> windows_{};
    std::int32_t recordingCount_ = 0;
    std::int32_t streamRadio_ = -1;
    std::int32_t audioWindow_ = -1;
    std::int32_t fullScreen_ = 0;
    std::int32_t dragging_ = 0;
    CRect videoArea_;

private:
    // Item data -> the first item inserted with it, which is the first in depth-first order
    // (a page inserts its items parents first, in tree order).
    std::unordered_map<DWORD_PTR, HTREEITEM> itemIndex_;
    std::array<std::int32_t, kTreeWindows> savedKeys_{};
    std::array<std::int32_t, kTreeWindows> savedRecorded_{};
};
