/*
 * Fills the preset list for the selected channel and moves the camera to the chosen row.
 * RefreshPresets takes the selected port, then either lists plain numbers for a camera or reads
 * and parses a recorder's block, and hands its list, button and block changes to Apply. The goto
 * handler works from the row's text, so both kinds of list share one path, while setup works on
 * the stored block itself.
 */
#include "live/PresetPage.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/DeviceManager.h"
#include "corvane/DvrConfig.h"
#include "live/LiveColours.h"
#include "live/PTZPage.h"
#include "live/PtzLists.h"
#include "live/SetPreset.h"
#include "mainwnd/services/MainWndServices.h"
#include "mainwnd/services/UserRights.h"
#include "winui/GuiThread.h"
#include "winui/MessageBox.h"

BEGIN_MESSAGE_MAP(CPresetPage, CPtzListPage)
ON_BN_CLICKED(CPresetPage::kSetupButton, &CPresetPage::OnSetup)
ON_BN_CLICKED(CPresetPage::kGotoButton, &CPresetPage::OnGoto)
END_MESSAGE_MAP()

CPresetPage::CPresetPage(const PtzContext& context, CWnd* parent)
    : CPtzListPage(IDD, context, parent) {}

BOOL CPresetPage::OnInitDialog() {
    CDialog::OnInitDialog();
    list_.SubclassDlgItem(kList, this);
    SetUpPtzList(list_, 347);
    const PtzButtonLook buttons[] = {{kSetupButton, 203, 202, 0, 862},
                                     {1038, 203, 202, 0, 862},
                                     {1039, 205, 204, 0, 406},
                                     {kGotoButton, 443, 442, RGB(0xCC, 0xCC, 0xCC), 861}};
    SetUpButtons(buttons_, buttons, 4);
    buttons_[1].ShowWindow(SW_HIDE);
    buttons_[2].ShowWindow(SW_HIDE);
    return TRUE;
}

// Stored numbers start at 0 and rows at 1: item number 4 shows as " 5", and OnGoto turns that text
// back into 4. The listed pointers lead into block_, so it must not be replaced during the loop.
void CPresetPage::FillFromBlock() {
    list_.DeleteAllItems();
    for (const PtzPresetItem* item : ListedPresets(block_)) {
        char number[16];
        std::snprintf(number, sizeof(number), "%2d", item->number + 1);
        AddPtzListRow(list_, number, item->name);
    }
    SelectPtzListRow(list_, 0);
}

void CPresetPage::RefreshPresets() {
    _display_port port{};
    if (!TakeSelectedChannel(port, [&] {
            block_ = PtzPresetBlock{};
            list_.DeleteAllItems();
        })) {
        return;
    }
    const auto device = static_cast<std::int32_t>(port.deviceId);
    // A non-zero kind has no block to read: its rows are only numbers, and setup is hidden because
    // it edits a recorder's block.
    if (PtzDeviceKind(context_, device) != 0) {
        const int count = PtzPresetCount(IsDomeCamera(context_, device));
        Apply([&] {
            list_.DeleteAllItems();
            for (int i = 1; i <= count; ++i) {
                AddPtzListRow(list_, std::to_string(i), "Preset");
            }
            SelectPtzListRow(list_, 0);
            buttons_[0].ShowWindow(SW_HIDE);
        });
        return;
    }
    std::vector<std::uint8_t> bytes(kPresetBlockBytes, 0);
    const int read =
        context_.manager->GetDvrConfig(device, corvane::DVR_CFG_PTZ_PRESETS, port.channel,
                                       bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0);
    PtzPresetBlock block;
    // The sign is tested before the cast, since a negative result would become a huge size and
    // pass the parser's length check.
    const bool parsed =
        read >= 1 && ParsePresetBlock(bytes.data(), static_cast<std::size_t>(read), block);
    // Parsing went into a local block so that block_ changes only in here. A failed read leaves an
    // empty list and an empty block, not the previous channel's presets.
    Apply([&] {
        buttons_[0].ShowWindow(SW_SHOW);
        block_ = parsed ? block : PtzPresetBlock{};
        list_.DeleteAllItems();
        if (parsed) {
            FillFromBlock();
        }
    });
}

void CPresetPage::OnGoto() {
    if (PtzRequestsRefused()) {
        return;
    }
    if (!context_.hasRight || !context_.hasRight(USER_RIGHT_PTZ)) {
        AfxMessageBox(PtzText(964), MB_OK);
        return;
    }
    _display_port port{};
    if (!GetSelectedPort(port) || port.stream == 0) {
        ShowPtzPrompt(775, GetParent());
        return;
    }
    const int row = SelectedPtzListRow(list_);
    if (row < 0) {
        return;  // nothing chosen: no preset to move to
    }
    if (CWnd* sheet = GetParent()) {
        sheet->PostMessage(WM_SHEET_REFRESH_PTZ_PAGE, 0, 0);
    }
    // Read the row before the request goes out, because the refresh posted above may rebuild the
    // list later.
    const int number = std::atoi(list_.GetItemText(row, 1)) - 1;
    const std::int32_t reply =
        context_.SendPtz(static_cast<std::int32_t>(port.deviceId), port.channel, 16, number, 0);
    if (reply == 0) {
        context_.Log(LOG_OP_PTZ, PtzText(861).Str() + " " + PtzText(347).Str());
    } else {
        ShowPtzReply(reply, GetParent());
    }
}

void CPresetPage::OnSetup() {
    if (PtzRequestsRefused()) {
        return;
    }
    if (!context_.hasRight || !context_.hasRight(USER_RIGHT_PTZ)) {
        AfxMessageBox(PtzText(964), MB_OK);
        return;
    }
    _display_port port{};
    if (!GetSelectedPort(port) || port.stream == 0) {
        ShowPtzPrompt(775, GetParent());
        return;
    }
    CSetPreset setup(context_, AfxGetMainWnd());
    // The dialog gets a pointer to block_, not a copy, so the list can be rebuilt afterwards
    // without reading the device again.
    setup.SetPresetBlock(lastDevice_, lastChannel_, &block_);
    if (setup.DoModal() == IDOK && setup.Written()) {
        FillFromBlock();
        context_.Log(LOG_OP_PTZ, PtzText(912).Str());
    }
}
