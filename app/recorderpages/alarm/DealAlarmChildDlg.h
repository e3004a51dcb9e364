#pragma once

// CDealAlarmChildDlg: the alarm linkage form. It edits, in place, the linkage of one alarm
// source inside blocks its host owns: buzzer, full-screen channel, mail, alarm outputs,
// channels to record and to snapshot, and the PTZ action of every channel. The form is taller
// than the area its hosts give it and scrolls its own contents. Edits live in the controls
// until StoreLinkage, which a host runs before it shows another source, copies, compares or
// saves.

#include <cstdint>

#include "controls/ChannelCheck.h"
#include "rcframe/IRemoteConfigFrame.h"
#include "recorderpages/ScrollingForm.h"
#include "recorderpages/alarm/AlarmLinkage.h"
#include "recorderpages/alarm/TriggerList.h"
#include "winui/ComboBox.h"

class CDealAlarmChildDlg : public CScrollingForm {
public:
    static constexpr UINT IDD = 414;

    CDealAlarmChildDlg();

    void SetConfigFrame(IRemoteConfigFrame* frame) { frame_ = frame; }
    // Codes 104 hide the snapshot rows, 108-110 the buzzer; hidden fields pass through.
    void ShowControlsForDeviceType(std::uint8_t code);
    // Lays the form out for the recorder and shows the linkage of `source` (0-based).
    void SetLinkage(const AlarmLinkageBlocks& blocks, int source);
    // Gives the focus to the upload box, as each fill does.
    void FocusUploadBox();
    // Writes the controls back into the shown source's items.
    void StoreLinkage();
    // Shows the shown source's linkage from the default blocks; the next store writes it
    // into the host's blocks.
    void ShowDefaultLinkage(const AlarmLinkageBlocks& defaults);
    void LayoutForChannels(int channels);
    void FillPtzChoices();

    int Source() const { return source_; }
    CTriggerList& PtzList() { return ptzList_; }
    CChannelCheck& OutputGrid() { return outputGrid_; }
    CChannelCheck& RecordGrid() { return recordGrid_; }
    CChannelCheck& SnapshotGrid() { return snapshotGrid_; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    std::uint8_t* TriggerItem() const;
    std::uint8_t* ChannelItem() const;
    int outputCount_ = 0;
    int channels_ = 0;
    int buzzer_ = 0;
    int mail_ = 0;
    int upload_ = 0;
    IRemoteConfigFrame* frame_ = nullptr;
    int source_ = 0;
    AlarmLinkageBlocks blocks_;
    CChannelCheck outputGrid_;
    CChannelCheck snapshotGrid_;
    CChannelCheck recordGrid_;
    CComboBox fullScreenList_;
    CTriggerList ptzList_;
};
