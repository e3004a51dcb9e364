#pragma once

// The search channel tree pane (tree control 1012).

#include <cstdint>

#include "winui/Dialog.h"

class CSearchSelChannel : public CDialog {
public:
    explicit CSearchSelChannel(CWnd* parent = nullptr);
    static constexpr UINT IDD = 436;

    void LayoutTree(std::int32_t extraHeight);
    void FillTree();
    std::int32_t GetCurrentDevice() { return currentDevice_; }
    std::int32_t GetCheckedChannels(std::int32_t* keys, std::int32_t capacity);
    void SetFullScreenFlag(int on);

    int TreeFills() const { return treeFills_; }

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    std::int32_t currentDevice_ = 0;
    int treeFills_ = 0;
};
