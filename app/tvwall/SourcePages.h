#pragma once

// The TV wall's source trees: CPageChannel (regions, devices and their channels) and
// CPageGroup (channel groups). A channel dragged from the device tree is dropped on the wall
// (WM_TVWALL_DROP to the TV wall page); a group can be dragged, but its drop does nothing.

#include <cstdint>
#include <functional>
#include <map>

#include "winui/TreeCtrl.h"
#include "winui/WinUI.h"

// Builds the trees from the registry and runs their drags.
class CSourcePage : public CDialog {
public:
    enum class Kind { Region, Device, Channel, Group };

    CSourcePage(UINT templateId, int treeId, CWnd* pParent);
    ~CSourcePage() override;

    // The canvas's screen rectangle as it is when the drag runs.
    void SetDropRectSource(std::function<CRect()> source) { dropRect_ = std::move(source); }
    CTreeCtrl& Tree() { return tree_; }
    Kind KindOf(HTREEITEM item) const;
    bool IsDragging() const { return dragging_; }
    // The page and its tree grow by `height`.
    void Grow(int height);

    BOOL OnInitDialog() override;
    virtual void Rebuild() = 0;

protected:
    void OnOK() override {}
    void OnCancel() override;
    // Whether an entry of this kind may be dragged.
    virtual bool Draggable(Kind kind) const = 0;
    // The release of a drag, at a screen point.
    virtual void OnRelease(CPoint screen) = 0;
    HTREEITEM Append(const CString& text, Kind kind, DWORD_PTR data, HTREEITEM parent);
    void Clear();

    afx_msg void OnBeginDrag(NMHDR* notify, LRESULT* result);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

protected:
    CTreeCtrl tree_;
    int treeId_;
    std::map<HTREEITEM, Kind> kinds_;
    bool dragging_ = false;
    std::function<CRect()> dropRect_;
};

class CPageChannel : public CSourcePage {
public:
    static constexpr UINT IDD = 507;
    static constexpr int kTreeId = 1096;
    explicit CPageChannel(CWnd* pParent = nullptr) : CSourcePage(IDD, kTreeId, pParent) {}

    void Rebuild() override;
    // The item data of the selected entry: a channel key, a device or region id; 0 for none.
    std::int32_t GetSelectedData() const;

protected:
    bool Draggable(Kind kind) const override { return kind != Kind::Region; }
    void OnRelease(CPoint screen) override;
};

class CPageGroup : public CSourcePage {
public:
    static constexpr UINT IDD = 508;
    static constexpr int kTreeId = 1013;
    explicit CPageGroup(CWnd* pParent = nullptr) : CSourcePage(IDD, kTreeId, pParent) {}

    void Rebuild() override;

protected:
    bool Draggable(Kind kind) const override { return kind == Kind::Group; }
    // What a whole group on the wall should do is not settled: nothing happens.
    void OnRelease(CPoint) override {}
};
