// What the recorder pages ask of the frame: password change, configuration file transfer,
// pictures, the area editors, the alarm schedule and linkage popups and the user editor.

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/WaitDlg.h"
#include "controls/WarringDlg.h"
#include "core/DeviceManager.h"
#include "core/GuiWait.h"
#include "core/LangTable.h"
#include "corvane/DvrConfig.h"
#include "decode/Decode.h"
#include "rcframe/RemoteConfigMessages.h"
#include "remotecfg/RemoteConfigTitle.h"
#include "winui/GuiThread.h"

namespace {

constexpr std::uint32_t kUsersConfigId = 0x701;  // DVR_CFG_USERS
constexpr int kPasswordRecordBytes = 72;
constexpr unsigned long kPictureBufferBytes = 8294400;
constexpr std::size_t kBitmapFileHeaderBytes = 14;
constexpr std::size_t kMotionItemBytes = CMotionDlg::kMotionItemBytes;
constexpr std::size_t kCoverItemBytes = 68;

// Requesters of a picture.
enum : int {
    kPictureForMotionEditor = 0,
    kPictureForCoverEditor = 1,
    kPictureForCameraAlarmPage = 2,
    kPictureForCameraCoverPopup = 3,
};

}  // namespace

LRESULT CRemoteConfigTitle::OnModifyPassword(WPARAM, LPARAM lParam) {
    if (lParam == 0) {
        return 0;
    }
    // Asked with the window usable; given up, it is a failed change. The record holds
    // passwords: its copy is cleared as soon as the call has ended.
    auto record = std::make_shared<std::array<std::uint8_t, kPasswordRecordBytes>>();
    std::memcpy(record->data(), reinterpret_cast<const void*>(lParam), record->size());
    CDeviceManager* manager = &Manager();
    const std::int32_t device = sessionDeviceId_;
    int result = -1;
    if (!AwaitDeviceCall<int>(
            [manager, device, record] {
                const int answer =
                    manager->ModifyPassword(device, kUsersConfigId, -1, record->data(),
                                            static_cast<std::uint32_t>(record->size()));
                record->fill(0);
                return answer;
            },
            &result)) {
        result = -1;
    }
    if (result == 0) {
        ShowWarningMsg(284, FALSE);
        ShowPage(RecorderPageKind::EditAccount);
        HidePage(RecorderPageKind::AccountConfig);
    } else if (result == 13) {
        ShowWarningMsg(285, FALSE);
    } else {
        ShowWarningMsg(283, FALSE);
    }
    return 0;
}

LRESULT CRemoteConfigTitle::OnConfigFile(WPARAM wParam, LPARAM lParam) {
    std::string path = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
    if (path.empty()) {
        return 0;
    }
    auto wait = std::make_unique<CWaitDlg>(this);
    if (wait->Create(CWaitDlg::IDD, this)) {
        wait->CenterWindow();
        wait->ShowWindow(SW_SHOW);
        SetDlgItemLangText(wait.get(), CWaitDlg::kTextId, 833);
        wait->UpdateWindow();
    }
    auto hideWait = [&] {
        if (wait->m_hWnd != nullptr) {
            wait->ShowWindow(SW_HIDE);
        }
    };
    // Both transfers run with the window usable; given up, a transfer has failed.
    CDeviceManager* manager = &Manager();
    const std::int32_t device = sessionDeviceId_;
    if (wParam != 0) {
        // Read into a file of its own beside the target, which takes its place once read: a
        // read given up and answered late never replaces the operator's file.
        auto part = std::make_shared<std::string>(path + ".XXXXXX");
        const int fd = mkstemp(part->data());
        int ok = 0;
        if (fd >= 0) {
            close(fd);
            if (!AwaitDeviceCall<int>(
                    [manager, device, part] {
                        return manager->GetConfigFile(device, part->c_str());
                    },
                    &ok, [part](const int&) { std::remove(part->c_str()); })) {
                ok = 0;
            } else {
                if (ok != 0 && std::rename(part->c_str(), path.c_str()) != 0) {
                    ok = 0;
                }
                if (ok == 0) {
                    std::remove(part->c_str());
                }
            }
        }
        hideWait();
        if (ok != 0) {
            ShowWarningMsg(275, FALSE);
        } else {
            // Where it failed: the recorder's read or this file.
            const std::string text = GetLangTable().GetLangText(276) + "\n" + path;
            ShowWarningText(text.c_str());
        }
    } else {
        int ok = 0;
        if (!AwaitDeviceCall<int>(
                [manager, device, path] { return manager->SetConfigFile(device, path.c_str()); },
                &ok)) {
            ok = 0;
        }
        hideWait();
        ShowWarningMsg(ok != 0 ? 277 : 278, FALSE);
    }
    if (wait->m_hWnd != nullptr) {
        wait->DestroyWindow();
    }
    return 0;
}

LRESULT CRemoteConfigTitle::OnCapturePicture(WPARAM wParam, LPARAM lParam) {
    const int requester = static_cast<int>(lParam);
    std::int32_t device = sessionDeviceId_;
    std::int32_t channel = keptChannel_;
    if (requester == kPictureForCameraAlarmPage || requester == kPictureForCameraCoverPopup) {
        // A camera page names its own camera; the session and the editors' channel stay.
        if (wParam == 0) {
            return -1;
        }
        const auto* target = reinterpret_cast<const std::int32_t*>(wParam);
        device = target[0];
        channel = target[1];
    }
    if (channel < 0 || channel > 512) {
        return -1;
    }
    // The editors ask on a short timer on this thread: the last decoded picture, at once, so
    // that a device gone silent leaves the window usable.
    std::vector<unsigned char> buffer(kPictureBufferBytes);
    unsigned long size = 0;
    if (Marlo_CaptureLatestPicture(size, device, static_cast<unsigned long>(channel), buffer.data(),
                                   kPictureBufferBytes) == 0 ||
        size <= kBitmapFileHeaderBytes || size > kPictureBufferBytes) {
        return 0;
    }
    // The picture past the bitmap file header, with its own size.
    const std::uint8_t* picture = buffer.data() + kBitmapFileHeaderBytes;
    const std::size_t pictureBytes = size - kBitmapFileHeaderBytes;
    switch (requester) {
        case kPictureForMotionEditor:
            motion_.ShowPicture(picture, pictureBytes);
            break;
        case kPictureForCameraAlarmPage:
            ipcWindow_.Page(IpcPageKind::VideoAlarm).OnLiveFrame(picture, pictureBytes);
            break;
        case kPictureForCameraCoverPopup:
            // The panel's OSD page hands it to the cover popup it owns.
            ipcWindow_.Page(IpcPageKind::Osd).OnLiveFrame(picture, pictureBytes);
            break;
        default:
            if (cover_.m_hWnd != nullptr) {
                cover_.SetPicture(picture, pictureBytes);
            }
            break;
    }
    return 0;
}

LRESULT CRemoteConfigTitle::OnShowMotionEditor(WPARAM wParam, LPARAM lParam) {
    // An editor opened while another request waits for a device (its page's button is not
    // held by that wait) would start a second preview under the first one's start.
    if (winui::OperatorWaitOutstanding()) {
        return 0;
    }
    keptChannel_ = static_cast<int>(wParam);
    if (lParam != 0) {
        const auto* record = reinterpret_cast<const std::uint8_t*>(lParam);
        std::uint16_t delay = static_cast<std::uint16_t>(record[2] | (record[3] << 8));
        motion_.SetAlarmValues(record[0], delay);
    }
    if (motion_.m_hWnd == nullptr) {
        if (!motion_.Create(CMotionDlg::IDD, this)) {
            return 0;
        }
        motion_.SetWindowPos(nullptr, pageOrigin_.x, pageOrigin_.y, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!OpenAreaEditor(0)) {
        motion_.SendMessage(WM_CLOSE, 0, 0);
        return 0;
    }
    motion_.ShowWindow(SW_SHOW);
    for (RecorderPageKind kind :
         {RecorderPageKind::ImportExport, RecorderPageKind::AlarmSchedule,
          RecorderPageKind::DealAlarm, RecorderPageKind::SensorAlarm, RecorderPageKind::MotionAlarm,
          RecorderPageKind::VideoLoss, RecorderPageKind::OtherAlarm}) {
        HidePage(kind);
    }
    HideWindow(menu_);
    return 0;
}

LRESULT CRemoteConfigTitle::OnShowCoverEditor(WPARAM wParam, LPARAM) {
    if (winui::OperatorWaitOutstanding()) {
        return 0;  // as for the motion editor
    }
    keptChannel_ = static_cast<int>(wParam);
    if (cover_.m_hWnd == nullptr) {
        if (!cover_.Create(CCoverDlg::IDD, this)) {
            return 0;
        }
        cover_.SetWindowPos(nullptr, pageOrigin_.x, pageOrigin_.y, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!OpenAreaEditor(1)) {
        cover_.SendMessage(WM_CLOSE, 0, 0);
        return 0;
    }
    cover_.ShowWindow(SW_SHOW);
    HidePage(RecorderPageKind::CoverSetup);
    return 0;
}

bool CRemoteConfigTitle::OpenAreaEditor(int kind) {
    bool started = kind == 0 ? motion_.StartPreview(sessionDeviceId_, keptChannel_)
                             : cover_.StartPreview(sessionDeviceId_, keptChannel_) != 0;
    if (!started) {
        // Back to the page the editor was opened from, without the switch's hiding.
        RecorderPageKind page =
            kind == 0 ? RecorderPageKind::MotionAlarm : RecorderPageKind::CoverSetup;
        ShowPage(page);
        if (kind == 0) {
            category_ = 5;
            pageIndex_ = 2;
            SetCrumbs(5, 426, 425);
        } else {
            category_ = 2;
            pageIndex_ = 5;
            SetCrumbs(2, 577, 346);
        }
        return false;
    }
    // The channel's block straight from the recorder, not from the cache.
    std::uint32_t id = kind == 0 ? corvane::DVR_CFG_MOTION : corvane::DVR_CFG_PRIVACY_MASK;
    std::size_t itemBytes = kind == 0 ? kMotionItemBytes : kCoverItemBytes;
    // Read with the window usable; a read given up loads nothing, as a failed one.
    auto item = std::make_shared<std::vector<std::uint8_t>>(itemBytes);
    CDeviceManager* manager = &Manager();
    const std::int32_t device = sessionDeviceId_;
    const std::int32_t channel = keptChannel_;
    int read = 0;
    if (!AwaitDeviceCall<int>(
            [manager, device, id, channel, item] {
                return manager->GetDvrConfig(device, id, channel, item->data(),
                                             static_cast<std::uint32_t>(item->size()), 0);
            },
            &read)) {
        read = 0;
    }
    if (read > 0) {
        if (kind == 0) {
            motion_.LoadMotionItem(motion_item::UnpackRows(item->data()), item->data());
        } else if (cover_.m_hWnd != nullptr) {
            cover_.SetAreas(item->data(), item->size());
        }
    }
    return true;
}

LRESULT CRemoteConfigTitle::OnSaveMotionArea(WPARAM, LPARAM lParam) {
    if (lParam == 0) {
        return 0;
    }
    const auto* item = reinterpret_cast<const std::uint8_t*>(lParam);
    // Written on a thread of its own with the window usable; given up, it is a failed save.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(item, item + kMotionItemBytes);
    CDeviceManager* manager = &Manager();
    const std::int32_t device = sessionDeviceId_;
    const std::int32_t channel = keptChannel_;
    int ok = 0;
    if (!AwaitDeviceCall<int>(
            [manager, device, channel, bytes] {
                return manager->SetDvrConfig(device, corvane::DVR_CFG_MOTION, channel,
                                             bytes->data(),
                                             static_cast<std::uint32_t>(bytes->size()));
            },
            &ok)) {
        ok = 0;
    }
    if (ok != 0) {
        // So that a later Apply of the motion page does not write the old area back.
        cache_.StoreItem(corvane::DVR_CFG_MOTION,
                         static_cast<std::size_t>(channel) * kMotionItemBytes, bytes->data(),
                         kMotionItemBytes);
        ShowPromptMsg(548);
    } else {
        ShowWarningMsg(549, FALSE);
    }
    return 0;
}

LRESULT CRemoteConfigTitle::OnMotionEditorBack(WPARAM, LPARAM) {
    Page(RecorderPageKind::MotionAlarm).SetRestoreFlag(1);
    ShowMotionAlarmPage();
    return 0;
}

LRESULT CRemoteConfigTitle::OnShowAlarmSchedule(WPARAM, LPARAM lParam) {
    HideAllPages();
    ShowBreadcrumb(true);
    if (!EnsurePageWindow(RecorderPageKind::AlarmSchedule,
                          CPoint(pageOrigin_.x - 30, pageOrigin_.y))) {
        return 0;
    }
    IRecorderPage& schedule = Page(RecorderPageKind::AlarmSchedule);
    if (lParam >= 0 && lParam <= 2) {
        schedule.SetScheduleKind(static_cast<int>(lParam));
    }
    schedule.LoadPage();
    schedule.PageWindow().ShowWindow(SW_SHOW);
    return 0;
}

void CRemoteConfigTitle::OnShowLinkage() {
    HidePage(RecorderPageKind::ImportExport);
    HidePage(RecorderPageKind::AlarmSchedule);
    HideEditors();
    Page(RecorderPageKind::DealAlarm).SetDeviceType(deviceTypeCode_);
    ShowPage(RecorderPageKind::DealAlarm);
    HideWindow(menu_);
    for (RecorderPageKind kind : {RecorderPageKind::SensorAlarm, RecorderPageKind::MotionAlarm,
                                  RecorderPageKind::VideoLoss, RecorderPageKind::OtherAlarm}) {
        HidePage(kind);
    }
}

LRESULT CRemoteConfigTitle::OnLinkageBack(WPARAM wParam, LPARAM) {
    if (wParam == 0) {
        if (motion_.m_hWnd != nullptr) {
            motion_.StopPreview();
            motion_.ShowWindow(SW_HIDE);
        }
        // Every recorder gets its sensor page back, the one the popup was opened from.
        ShowPage(RecorderPageKind::SensorAlarm);
        for (RecorderPageKind kind :
             {RecorderPageKind::DealAlarm, RecorderPageKind::MotionAlarm,
              RecorderPageKind::ImportExport, RecorderPageKind::AlarmSchedule,
              RecorderPageKind::VideoLoss, RecorderPageKind::OtherAlarm}) {
            HidePage(kind);
        }
    } else if (wParam == 1) {
        ShowPage(RecorderPageKind::MotionAlarm);
        for (RecorderPageKind kind :
             {RecorderPageKind::DealAlarm, RecorderPageKind::VideoLoss,
              RecorderPageKind::OtherAlarm, RecorderPageKind::SensorAlarm}) {
            HidePage(kind);
        }
    }
    return 1;
}

LRESULT CRemoteConfigTitle::OnAddUserMessage(WPARAM wParam, LPARAM lParam) {
    return OnEditUser(wParam, lParam, true);
}

LRESULT CRemoteConfigTitle::OnModifyUserMessage(WPARAM wParam, LPARAM lParam) {
    return OnEditUser(wParam, lParam, false);
}

LRESULT CRemoteConfigTitle::OnEditUser(WPARAM wParam, LPARAM lParam, bool add) {
    if (!EnsurePageWindow(RecorderPageKind::EditAccountForm,
                          CPoint(pageOrigin_.x - 30, pageOrigin_.y))) {
        return 0;
    }
    IRecorderPage& editor = Page(RecorderPageKind::EditAccountForm);
    editor.SetEditMode(add ? 1 : 0);
    if (!editor.LoadUser(reinterpret_cast<std::uint8_t*>(wParam), static_cast<int>(lParam))) {
        return 0;
    }
    editor.PageWindow().ShowWindow(SW_SHOW);
    if (motion_.m_hWnd != nullptr) {
        motion_.StopPreview();
        motion_.ShowWindow(SW_HIDE);
    }
    HideWindow(menu_);
    for (RecorderPageKind kind : {RecorderPageKind::EditAccount, RecorderPageKind::ImportExport,
                                  RecorderPageKind::AlarmSchedule}) {
        HidePage(kind);
    }
    return 1;
}

void CRemoteConfigTitle::OnUserEditorOk() {
    IRecorderPage& users = Page(RecorderPageKind::EditAccount);
    // A save that failed has said why; the editor stays with what the operator typed.
    if (users.SavePage() != 1) {
        return;
    }
    users.FillUserList();
    ShowPage(RecorderPageKind::EditAccount);
    HidePage(RecorderPageKind::EditAccountForm);
}

LRESULT CRemoteConfigTitle::OnNetworkSaved(WPARAM, LPARAM) {
    if (menu_.m_hWnd != nullptr) {
        menu_.ShowWindow(SW_SHOW);
    }
    HidePage(RecorderPageKind::NetworkBasic);
    // The page that sent this would otherwise stay over the menu page.
    HidePage(RecorderPageKind::NetworkAdvance);
    return 1;
}
