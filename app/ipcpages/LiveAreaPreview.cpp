/*
 * Keeps one channel's picture source and a capture timer going for an area editor. Start opens or
 * reuses the stream and sets the timer, Tick asks the frame for a picture, Pause ends the timer
 * alone and Stop ends both.
 */
#include "ipcpages/LiveAreaPreview.h"

#include "rcframe/RemoteConfigMessages.h"

bool CLiveAreaPreview::Start(CWnd& owner, CDeviceManager& manager, std::int32_t deviceId,
                             std::int32_t channel, UINT_PTR timerId, UINT periodMs) {
    const bool same = Running() && manager_ == &manager && preview_->DeviceId() == deviceId &&
                      preview_->Channel() == channel;
    if (!same) {
        Stop(owner);
        // The preview object is tied to its manager, so it is rebuilt for another manager and
        // reused for another device or channel.
        if (preview_ == nullptr || manager_ != &manager) {
            preview_ = std::make_unique<CChannelPreview>(nullptr, &manager);
            manager_ = &manager;
        }
        if (!preview_->Start(deviceId, channel)) {
            return false;
        }
    }
    // Also reached for an unchanged target, which is how the timer comes back after Pause.
    if (!timerRunning_ && owner.m_hWnd != nullptr) {
        owner.SetTimer(timerId, periodMs, nullptr);
        timerId_ = timerId;
        timerRunning_ = true;
    }
    return true;
}

void CLiveAreaPreview::Pause(CWnd& owner) {
    if (timerRunning_) {
        if (owner.m_hWnd != nullptr) {
            owner.KillTimer(timerId_);
        }
        timerRunning_ = false;
    }
}

void CLiveAreaPreview::Stop(CWnd& owner) {
    Pause(owner);
    if (preview_ != nullptr) {
        preview_->Stop();
    }
}

void CLiveAreaPreview::Tick(CWnd* frame, std::int32_t captureChannel, LPARAM requester) {
    if (frame == nullptr || ticking_ || !Running()) {
        return;
    }
    // SendMessage returns after the frame has handled the request, so the array on the stack stays
    // valid, and the flag turns away a tick that arrives meanwhile.
    ticking_ = true;
    const std::int32_t request[2] = {preview_->DeviceId(), captureChannel};
    frame->SendMessage(WM_RC_CAPTURE_PICTURE, reinterpret_cast<WPARAM>(request), requester);
    ticking_ = false;
}
