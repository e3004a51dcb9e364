#pragma once

// The patrol page of the PTZ sheet: the patrol lines of the selected window's channel, run and
// stop of the chosen line, and for recorders adding, editing and deleting lines (cameras edit
// their eight fixed lines).

#include <atomic>
#include <cstdint>
#include <functional>

#include "controls/ButtonST.h"
#include "controls/MyLsitCtrl.h"
#include "live/PtzBlocks.h"
#include "live/PtzContext.h"
#include "live/PtzListPage.h"

class CCruisePage : public CPtzListPage {
public:
    static constexpr UINT IDD = 212;
    enum : int {
        kList = 1040,
        kRunButton = 1041,
        kStopButton = 1030,
        kAddButton = 1037,
        kModifyButton = 1038,
        kDeleteButton = 1039,
    };

    explicit CCruisePage(const PtzContext& context, CWnd* parent = nullptr);

    // On the sheet's refresh thread: reads the channel's lines unless the page holds them
    // already, then refills the list on the UI thread.
    void RefreshCruises();

    const PtzCruiseBlock& Block() const { return block_; }
    const IpcCruiseBlock& CameraBlock() const { return cameraBlock_; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnRun();
    afx_msg void OnStop();
    afx_msg void OnAdd();
    afx_msg void OnModify();
    afx_msg void OnDelete();
    DECLARE_MESSAGE_MAP()

private:
    // The rights and stream tests every command makes first; false when it refused.
    bool CommandAllowed(_display_port& port);
    void FillList();
    void MarkListedLines();
    void RunOrStop(std::int32_t code, int logText);

    CButtonST buttons_[5];
    PtzCruiseBlock block_;          // UI thread only
    IpcCruiseBlock cameraBlock_{};  // UI thread only
    int editorMode_ = 0;
};
