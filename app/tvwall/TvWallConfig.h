#pragma once

// The TV wall page.

#include <cstdint>

#include "winui/Dialog.h"

class CTvWallConfig : public CDialog {
public:
    explicit CTvWallConfig(CWnd* parent = nullptr);
    static constexpr UINT IDD = 481;

    void LayoutControls(std::int32_t extraWidth, std::int32_t extraHeight);
    void RefreshTrees() { ++treeRefreshes_; }
    int TreeRefreshes() const { return treeRefreshes_; }

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    int treeRefreshes_ = 0;
};
