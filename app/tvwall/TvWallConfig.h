#pragma once

// CTvWallConfig: the video-wall function's page. It keeps the decoders of this run in a tree
// (each logged in, with its four outputs), places outputs as windows on the wall canvas and
// takes channels dropped on those windows. Nothing of it is stored.

#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "controls/ButtonST.h"
#include "controls/TabSheet.h"
#include "corvane/CorvaneDecoder.h"
#include "tvwall/SourcePages.h"
#include "tvwall/TvWallChildConfig.h"
#include "tvwall/TvWallPtz.h"
#include "winui/ImageList.h"
#include "winui/TreeCtrl.h"
#include "winui/WinUI.h"

namespace corvane {
class CallCancel;
}

class CTvWallConfig : public CDialog {
public:
    static constexpr UINT IDD = 481;
    static constexpr int kTreeId = 1530;
    static constexpr int kAddId = 1504;
    static constexpr int kModifyId = 1505;
    static constexpr int kDeleteId = 1506;
    static constexpr int kCanvasAreaId = 1534;
    static constexpr int kSheetId = 1531;
    static constexpr int kBelowCanvasId = 1536;
    static constexpr UINT kMenu = 506;
    static constexpr int kDecoderPopup = 1;
    static constexpr UINT kAddCommand = 32928;
    static constexpr UINT kModifyCommand = 32929;
    static constexpr UINT kDeleteCommand = 32930;
    static constexpr UINT kRemoteCommand = 32931;
    static constexpr COLORREF kBrushColour = RGB(0x21, 0x21, 0x29);  // 0x292121

    explicit CTvWallConfig(CWnd* parent = nullptr);
    ~CTvWallConfig() override;

    void LayoutControls(std::int32_t extraWidth, std::int32_t extraHeight);
    // Builds both source trees again from the registry.
    void RefreshTrees();
    int TreeRefreshes() const { return treeRefreshes_; }

    // Logs the decoder out and removes its entry and its windows.
    void RemoveDecoderEntry(HTREEITEM decoder);
    // This computer's adapter MAC, zero when none is found.
    static std::array<std::uint8_t, 6> GetLocalMac();

    CTreeCtrl& DecoderTree() { return tree_; }
    CTvWallChildConfig& Canvas() { return canvas_; }
    CPageChannel& DevicePage() { return channelPage_; }
    CPageGroup& GroupPage() { return groupPage_; }
    CTabSheet& Sheet() { return sheet_; }
    CTvWallPtz& Ptz() { return ptz_; }
    // The name the decoder reported for an output at login; empty when none.
    CString SourceName(HTREEITEM output) const;

    BOOL OnInitDialog() override;

protected:
    void OnOK() override {}
    void OnCancel() override;
    afx_msg void OnAddDecoder();
    afx_msg void OnModifyDecoder();
    afx_msg void OnDeleteDecoder();
    afx_msg void OnRemoteConfig();
    afx_msg void OnDecoderTreeRClick(NMHDR* notify, LRESULT* result);
    afx_msg void OnBeginDragOutput(NMHDR* notify, LRESULT* result);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg LRESULT OnWallWindowClosed(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnChannelDropped(WPARAM wParam, LPARAM lParam);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    // Logs in with the form's values: the handle (0 or below: failed) and the output states.
    long LoginWithForm(CString* name, CORVANE::_net_login* login);
    HTREEITEM SelectedDecoder() const;
    void NameSources(HTREEITEM decoder, const CORVANE::_net_login& login);
    // Logs a session out on a thread of its own, not waited for; cancelled with the page.
    void LogOutLater(long handle);
    void DropOutput(CPoint screen);
    CRect CanvasScreenRect();

    CTvWallChildConfig canvas_;
    CTabSheet sheet_;
    CPageChannel channelPage_;
    CPageGroup groupPage_;
    CTvWallPtz ptz_;
    CTreeCtrl tree_;
    CButtonST addButton_;
    CButtonST modifyButton_;
    CButtonST deleteButton_;
    CButtonST playButton_;
    CButtonST stopButton_;
    CImageList images_;
    std::map<HTREEITEM, CString> sourceNames_;
    bool dragging_ = false;
    HTREEITEM dragged_ = nullptr;
    CBrush brush_;
    int treeRefreshes_ = 0;
    std::shared_ptr<corvane::CallCancel> lateLogouts_;
};
