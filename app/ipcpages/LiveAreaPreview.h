#pragma once

// The live picture behind a camera area editor (the video alarm grid, the privacy cover
// rectangles): the channel's stream through the live worker (CChannelPreview: a channel the
// video area shows is used as it is, otherwise a stream of its own that binds no window),
// and a timer whose ticks ask the configuration frame for the channel's latest picture.
//
// One preview per editor. Start on a target that already runs keeps it, so showing a page
// twice opens one stream; Stop closes only what Start opened.

#include <cstdint>
#include <memory>

#include "core/ChannelPreview.h"
#include "winui/Wnd.h"

class CDeviceManager;

class CLiveAreaPreview {
public:
    CLiveAreaPreview() = default;
    CLiveAreaPreview(const CLiveAreaPreview&) = delete;
    CLiveAreaPreview& operator=(const CLiveAreaPreview&) = delete;

    // True when pictures can be captured; the timer then runs on `owner` (when it has a
    // window). A failed start leaves nothing open and no timer.
    bool Start(CWnd& owner, CDeviceManager& manager, std::int32_t deviceId, std::int32_t channel,
               UINT_PTR timerId, UINT periodMs);
    // Stops the timer only; the stream stays for the next showing.
    void Pause(CWnd& owner);
    // Stops the timer and closes the stream Start opened, if it opened one.
    void Stop(CWnd& owner);
    // One tick: the capture request {device, channel} to `frame` with the requester code.
    // A tick that comes while an earlier one is still inside the frame does nothing.
    void Tick(CWnd* frame, std::int32_t captureChannel, LPARAM requester);

    bool Running() const { return preview_ != nullptr && preview_->Running(); }
    bool TimerRunning() const { return timerRunning_; }
    bool OwnsStream() const { return preview_ != nullptr && preview_->OwnsStream(); }
    std::int32_t DeviceId() const { return preview_ != nullptr ? preview_->DeviceId() : 0; }
    std::int32_t Channel() const { return preview_ != nullptr ? preview_->Channel() : -1; }

private:
    std::unique_ptr<CChannelPreview> preview_;
    CDeviceManager* manager_ = nullptr;
    UINT_PTR timerId_ = 0;
    bool timerRunning_ = false;
    bool ticking_ = false;
};
