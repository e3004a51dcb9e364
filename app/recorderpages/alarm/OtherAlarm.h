#pragma once

// COtherAlarm: what the recorder does on three exceptions (disk full, IP address conflict,
// network down), one small block each; the page shows one exception, chosen in the alarm
// type list, and saves only that one. Edits of a type are dropped when another type is
// chosen before Apply.

#include <array>
#include <cstdint>

#include "controls/ChannelCheck.h"
#include "recorderpages/RecorderPage.h"
#include "winui/ComboBox.h"

class COtherAlarm : public CRecorderPage {
public:
    static constexpr UINT IDD = 420;
    static constexpr int kTypes = 3;
    static constexpr std::size_t kItemBytes = 20;
    using Item = std::array<std::uint8_t, kItemBytes>;

    COtherAlarm();

    void LoadPage() override;
    bool IsPageUnchanged() override;
    int SavePage() override;
    // Shows an item of the type `configId` names.
    void FillControls(const Item& item, std::uint32_t configId);

    const Item& HeldItem(int type) const { return items_[static_cast<std::size_t>(type)]; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    UINT DefaultButtonId() const override { return 1429; }
    UINT ApplyButtonId() const override { return 1216; }
    bool HollowStatics() const override { return true; }

    afx_msg void OnAlarmTypeChanged();
    afx_msg void OnBtnDefault();
    afx_msg void OnBtnApply();
    DECLARE_MESSAGE_MAP()

private:
    int ShownType() const;
    // The controls into the held item of the shown type, as a save would write it.
    void ReadControls(bool forSave);
    static std::uint32_t ConfigId(int type);

    std::array<Item, kTypes> items_{};
    CComboBox typeList_;
    CComboBox diskList_;
    CChannelCheck outputGrid_;
    int outputs_ = 0;
    // The threshold last shown and the entry shown for it: a threshold the list does not
    // hold is kept until the operator chooses another entry.
    std::uint32_t filledThreshold_ = 0;
    int filledDiskChoice_ = -1;
};
