/*
 * Moves one alarm source's linkage between byte blocks owned by a host and the controls of a
 * scrolling form. SetLinkage keeps the block pointers and the source index, lays the form out for
 * the recorder and fills the controls; StoreLinkage writes the controls back through the same
 * pointers, so the host's arrays must stay in place until then. Both find the source's bytes
 * through TriggerItem and ChannelItem, which give null when the item does not fit its block. The
 * counts kept by the last fill, outputCount_ and channels_, decide which bits a store may replace.
 */
#include "recorderpages/alarm/DealAlarmChildDlg.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/LangTable.h"
#include "core/LittleEndian.h"
#include "recorderpages/RecorderPage.h"
#include "winui/Button.h"
#include "winui/DataExchange.h"
#include "winui/ScrollBar.h"

namespace {

enum : int {
    kBuzzerLabel = 1419,
    kBuzzerBox = 1420,
    kFullScreenLabel = 1421,
    kFullScreenList = 1422,
    kMailLabel = 1423,
    kMailBox = 1424,
    kUploadLabel = 1425,
    kUploadBox = 1426,
    kOutputLabel = 1427,
    kOutputGrid = 1428,
    kSnapshotLabel = 1429,
    kSnapshotGrid = 1430,
    kRecordLabel = 1431,
    kRecordGrid = 1432,
    kPtzLabel = 1433,
    kSingleOutputBox = 1479,
    kPtzList = 1481,
};

constexpr int kGridRowHeight = 24;

void Show(CWnd* parent, int id, bool show) {
    if (CWnd* control = parent->GetDlgItem(id); control != nullptr) {
        control->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
}

// Collects the groups' nibbles into a fixed array of eight. Entries past `groups` stay zero, and
// callers pass the same count to the merge helpers so that these zeros are not written. The array
// is returned by value: a pointer from data() on the result holds only until the end of the
// calling statement.
std::array<std::uint8_t, kAlarmGridMaxGroups> States(const CChannelCheck& grid, unsigned groups) {
    std::array<std::uint8_t, kAlarmGridMaxGroups> states{};
    for (unsigned g = 0; g < groups && g < kAlarmGridMaxGroups; ++g) {
        states[g] = grid.GetCheck(g);
    }
    return states;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDealAlarmChildDlg, CScrollingForm)
ON_WM_SHOWWINDOW()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDealAlarmChildDlg::CDealAlarmChildDlg() : CScrollingForm(IDD) {}

// The three boxes travel through members, while the lists and grids are only bound here and are
// filled and read directly. The single output box is absent because it is handled by id, with
// CheckDlgButton and IsDlgButtonChecked.
void CDealAlarmChildDlg::DoDataExchange(CDataExchange* pDX) {
    CScrollingForm::DoDataExchange(pDX);
    DDX_Check(pDX, kBuzzerBox, buzzer_);
    DDX_Check(pDX, kMailBox, mail_);
    DDX_Check(pDX, kUploadBox, upload_);
    DDX_Control(pDX, kFullScreenList, fullScreenList_);
    DDX_Control(pDX, kOutputGrid, outputGrid_);
    DDX_Control(pDX, kSnapshotGrid, snapshotGrid_);
    DDX_Control(pDX, kRecordGrid, recordGrid_);
    DDX_Control(pDX, kPtzList, ptzList_);
}

BOOL CDealAlarmChildDlg::OnInitDialog() {
    CScrollingForm::OnInitDialog();
    for (auto [label, text] : {std::pair{kBuzzerLabel, 689}, std::pair{kFullScreenLabel, 690},
                               std::pair{kMailLabel, 691}, std::pair{kUploadLabel, 692},
                               std::pair{kOutputLabel, 693}, std::pair{kRecordLabel, 695},
                               std::pair{kPtzLabel, 696}, std::pair{kSnapshotLabel, 694}}) {
        SetDlgItemLangText(this, label, text);
    }
    // The recorder keeps the upload flag, but this form offers no choice of it.
    Show(this, kUploadLabel, false);
    Show(this, kUploadBox, false);
    return TRUE;
}

void CDealAlarmChildDlg::ShowControlsForDeviceType(std::uint8_t code) {
    if (m_hWnd == nullptr) {
        return;
    }
    if (code == 104) {
        Show(this, kSnapshotLabel, false);
        Show(this, kSnapshotGrid, false);
        Show(this, kBuzzerLabel, true);
        Show(this, kBuzzerBox, true);
    } else if (code == 108 || code == 109 || code == 110) {
        Show(this, kBuzzerLabel, false);
        Show(this, kBuzzerBox, false);
    } else {
        for (int id : {kSnapshotLabel, kSnapshotGrid, kBuzzerLabel, kBuzzerBox}) {
            Show(this, id, true);
        }
    }
}

// Gives the 8 bytes of the shown source, or null when they do not lie fully inside the block.
// Source 2 starts at byte 16 and needs a block of at least 24 bytes. A negative source is refused
// before its wrapped offset is looked at.
std::uint8_t* CDealAlarmChildDlg::TriggerItem() const {
    const std::size_t offset = static_cast<std::size_t>(source_) * kAlarmTriggerBytes;
    if (blocks_.triggers == nullptr || source_ < 0 ||
        offset + kAlarmTriggerBytes > blocks_.triggerBytes) {
        return nullptr;
    }
    return blocks_.triggers + offset;
}

// The same bounds rule with 32-byte items: source 3 spans bytes 96 to 127, snapshot bits in the
// first 16 and record bits in the last 16.
std::uint8_t* CDealAlarmChildDlg::ChannelItem() const {
    const std::size_t offset = static_cast<std::size_t>(source_) * kAlarmChannelsBytes;
    if (blocks_.channels == nullptr || source_ < 0 ||
        offset + kAlarmChannelsBytes > blocks_.channelBytes) {
        return nullptr;
    }
    return blocks_.channels + offset;
}

void CDealAlarmChildDlg::SetLinkage(const AlarmLinkageBlocks& blocks, int source) {
    if (m_hWnd == nullptr) {
        return;
    }
    // Only the pointers are kept, not the bytes, so a later StoreLinkage writes straight into the
    // caller's arrays.
    blocks_ = blocks;
    source_ = source;
    // Without a frame the info stays zero, and the form is laid out for no channels and no
    // outputs.
    std::uint8_t info[kRemoteConfigDeviceInfoBytes] = {};
    if (frame_ != nullptr) {
        frame_->GetDeviceInfo(info);
    }
    const int channels = info[0] + info[10];
    const int outputs = info[3];
    // The layout has to come before the fills below: it sets the groups of the channel grids and,
    // on a new channel count, rebuilds the PTZ rows and the full-screen list that the values go
    // into.
    LayoutForChannels(channels);

    const unsigned outputGroups = LinkageGroups(outputs);
    // A single output has a box of its own, so the grid is set up from two outputs on. Six outputs
    // start two groups and so get 10 columns; four outputs fit one group and get 5.
    if (outputs >= 2) {
        outputGrid_.SetLayout(outputGroups, outputGroups == 1 ? 5 : 10);
    }
    Show(this, kOutputGrid, outputs >= 2);
    Show(this, kSingleOutputBox, outputs < 2);
    outputCount_ = outputs;

    if (const std::uint8_t* item = TriggerItem(); item != nullptr) {
        buzzer_ = item[kTriggerBuzzer];
        mail_ = item[kTriggerMail];
        upload_ = item[kTriggerUpload];
        const std::uint32_t mask = le::LoadU32(item + kTriggerOutputs);
        if (outputs == 1) {
            CheckDlgButton(kSingleOutputBox, (mask & 1u) != 0 ? BST_CHECKED : BST_UNCHECKED);
        } else if (outputs >= 2) {
            for (unsigned g = 0; g < outputGroups; ++g) {
                outputGrid_.SetCheck(g, OutputGroup(mask, g));
            }
        }
        const int fullScreen = item[kTriggerFullScreen];
        // Entry k of the list is channel k, and the last entry means none. With 16 channels the
        // list has 17 entries: byte 3 selects entry 3, 255 selects entry 16, and 20, a channel
        // this recorder lacks, leaves nothing selected.
        fullScreenList_.SetCurSel(fullScreen < kNoFullScreen
                                      ? (fullScreen < channels ? fullScreen : -1)
                                      : fullScreenList_.GetCount() - 1);
    }

    if (const std::uint8_t* item = ChannelItem(); item != nullptr) {
        const unsigned groups = LinkageGroups(channels);
        for (unsigned g = 0; g < groups; ++g) {
            snapshotGrid_.SetCheck(g, ChannelGroup(item, g));
            recordGrid_.SetCheck(g, ChannelGroup(item + kAlarmChannelHalfBytes, g));
        }
    }

    const bool ptz = blocks_.ptz != nullptr;
    Show(this, kPtzLabel, ptz);
    Show(this, kPtzList, ptz);
    if (ptz) {
        const int rows = static_cast<int>(ptzList_.GetRowCount());
        for (int c = 0; c < rows; ++c) {
            // The entries of one source lie together, one for each target channel. With 16
            // channels, source 2 and target 3 give (2 * 16 + 3) * 4 = 140.
            const std::size_t offset = PtzEntryOffset(source_, c, channels);
            // Two bytes of the entry are shown, so two must fit. A row whose entry lies past the
            // block shows zeros, and StoreLinkage skips it by the same test.
            const bool held = offset + 2 <= blocks_.ptzBytes;
            ptzList_.SetCellValue(c, 2, held ? blocks_.ptz[offset] : 0);
            ptzList_.SetCellValue(c, 3, held ? blocks_.ptz[offset + 1] : 0);
        }
        // A source does not move its own channel's camera.
        ptzList_.disabledRow = source_;
    }
    ScrollToTop();
    ptzList_.RepositionControls();
    // Buzzer, mail and upload reach their boxes only here; the other controls were set directly
    // above.
    UpdateData(FALSE);
    FocusUploadBox();
}

void CDealAlarmChildDlg::FocusUploadBox() {
    // The upload box takes the focus once for each linkage shown, never on a paint: focus given
    // while painting takes clicks and typing away from the control the user works in.
    if (CWnd* box = GetDlgItem(kUploadBox); box != nullptr) {
        box->SetFocus();
    }
}

void CDealAlarmChildDlg::StoreLinkage() {
    if (m_hWnd == nullptr) {
        return;
    }
    // Must come first: until this call buzzer_, mail_ and upload_ still hold the values of the
    // last fill or store.
    UpdateData(TRUE);
    std::uint8_t* item = TriggerItem();
    if (item != nullptr) {
        item[kTriggerBuzzer] = static_cast<std::uint8_t>(buzzer_);
        item[kTriggerMail] = static_cast<std::uint8_t>(mail_);
        item[kTriggerUpload] = static_cast<std::uint8_t>(upload_);
        // The old mask is loaded so that bits without a box survive. With no outputs neither
        // branch runs and the mask goes back as it was.
        std::uint32_t mask = le::LoadU32(item + kTriggerOutputs);
        if (outputCount_ == 1) {
            // Only bit 0 is replaced: 0x0A with the box checked becomes 0x0B.
            mask = (mask & ~1u) | (IsDlgButtonChecked(kSingleOutputBox) == BST_CHECKED ? 1u : 0u);
        } else if (outputCount_ >= 2) {
            const unsigned groups = LinkageGroups(outputCount_);
            // Six outputs make two groups, so bits 0 to 7 come from the grid and bits 8 to 31
            // stay.
            mask = MergeOutputGroups(mask, States(outputGrid_, groups).data(), groups);
        }
        le::StoreU32(item + kTriggerOutputs, mask);
        const int choice = fullScreenList_.GetCurSel();
        // The last entry and an empty selection both store 255; other entries store their own
        // index, which is the 0-based channel.
        item[kTriggerFullScreen] = choice < 0 || choice >= fullScreenList_.GetCount() - 1
                                       ? kNoFullScreen
                                       : static_cast<std::uint8_t>(choice);
    }
    if (std::uint8_t* channels = ChannelItem(); channels != nullptr) {
        // Uses the count of the last layout, so the groups match the grids. With 6 channels there
        // are two groups, and just the first byte of each half is rewritten.
        const unsigned groups = LinkageGroups(channels_);
        StoreChannelGroups(channels, States(snapshotGrid_, groups).data(), groups);
        StoreChannelGroups(channels + kAlarmChannelHalfBytes, States(recordGrid_, groups).data(),
                           groups);
    }
    if (blocks_.ptz != nullptr) {
        const int rows = static_cast<int>(ptzList_.GetRowCount());
        for (int r = 0; r < rows; ++r) {
            // channels_ must be the count the rows were filled with, as it sets the stride between
            // sources. The third and fourth byte of each entry are left alone.
            const std::size_t offset = PtzEntryOffset(source_, r, channels_);
            if (offset + 2 <= blocks_.ptzBytes) {
                blocks_.ptz[offset] = static_cast<std::uint8_t>(ptzList_.GetCellValue(r, 2));
                blocks_.ptz[offset + 1] = static_cast<std::uint8_t>(ptzList_.GetCellValue(r, 3));
            }
        }
    }
}

void CDealAlarmChildDlg::ShowDefaultLinkage(const AlarmLinkageBlocks& defaults) {
    // SetLinkage puts the default blocks into blocks_, so the host's pointers are saved around the
    // call. Without the restore the next store would write into the defaults.
    const AlarmLinkageBlocks held = blocks_;
    SetLinkage(defaults, source_);
    blocks_ = held;
}

void CDealAlarmChildDlg::LayoutForChannels(int channels) {
    CRect grid;
    // The grid's place is read from the window as it now stands, so the controls positioned from
    // it share the form's current scroll offset.
    recordGrid_.GetWindowRect(&grid);
    ScreenToClient(&grid);
    // Eight channels fill a row: 8 channels take one row, 9 take two, and 25 or more take four.
    // Twenty channels give three rows, a height of 72, and the controls below move with the new
    // bottom edge.
    const int rows = channels <= 8 ? 1 : channels <= 16 ? 2 : channels <= 24 ? 3 : 4;
    grid.bottom = grid.top + rows * kGridRowHeight;
    recordGrid_.MoveWindow(&grid);
    const int bottom = grid.bottom;
    auto moveTo = [&](int id, int y) {
        if (CWnd* control = GetDlgItem(id); control != nullptr) {
            control->SetWindowPos(nullptr, grid.left, y, 0, 0,
                                  SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    };
    moveTo(kPtzLabel, bottom + 30);
    moveTo(kPtzList, bottom + 60);
    moveTo(kSnapshotLabel, bottom + 303);
    snapshotGrid_.MoveWindow(grid.left, bottom + 333, grid.Width(), grid.Height());

    const unsigned groups = LinkageGroups(channels);
    const unsigned columns = channels <= 4 ? 5 : 10;
    recordGrid_.SetLayout(groups, columns);
    snapshotGrid_.SetLayout(groups, columns);

    // The positions above are set on every call, the lists only when the count changes. channels_
    // starts at 0, so a first call with no channels stops here as well.
    if (channels == channels_) {
        return;
    }
    channels_ = channels;
    // A negative count would wrap to a huge unsigned number, so it is raised to 0.
    if (ptzList_.InitList(static_cast<unsigned>(std::max(channels, 0)),
                          {Text(582), Text(686), Text(687)}) != 0) {
        FillPtzChoices();
    }
    // Channels 1 to n take indexes 0 to n - 1, and the entry for none must come last: both
    // SetLinkage and StoreLinkage recognise it by its position.
    fullScreenList_.ResetContent();
    for (int c = 1; c <= channels; ++c) {
        fullScreenList_.AddString(PageTextWithNumber(699, c).c_str());
    }
    fullScreenList_.AddString(Text(715).c_str());
}

// Hands the PTZ list its choices: four actions, presets 1 to 128, cruises 1 to 16 and a single
// numbered entry. LayoutForChannels calls this after it has rebuilt the rows.
void CDealAlarmChildDlg::FillPtzChoices() {
    std::vector<std::string> actions = {Text(697), Text(347), Text(359), Text(698)};
    std::vector<std::string> presets;
    for (int i = 1; i <= 128; ++i) {
        presets.push_back(PageTextWithNumber(700, i));
    }
    std::vector<std::string> cruises;
    for (int i = 1; i <= 16; ++i) {
        cruises.push_back(PageTextWithNumber(701, i));
    }
    ptzList_.SetChoices(actions, presets, cruises, {PageTextWithNumber(702, 1)});
}

void CDealAlarmChildDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
    CScrollingForm::OnShowWindow(bShow, nStatus);
    // Runs on hiding as well as showing, so the form starts from its top when it next appears.
    ScrollToTop();
}

void CDealAlarmChildDlg::OnDestroy() {
    CScrollingForm::OnDestroy();
    // WM_DESTROY reaches a window while its children still exist, so the list can still clear its
    // rows here.
    ptzList_.ClearRows();
}
