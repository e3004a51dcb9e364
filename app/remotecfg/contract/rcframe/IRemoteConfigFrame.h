#pragma once

// What a configuration page may ask of the remote configuration frame that hosts it. The
// frame implements this interface; a page finds it through its parent window and never
// includes the frame's own headers.

#include <cstdint>

#include "rcframe/RecorderPage.h"
#include "winui/Wnd.h"

// ApplyConfig results.
enum : int {
    kApplyUnchanged = 0,  // equal to the cached block: nothing sent
    kApplyNoEntry = 1,    // not cached, or a block longer than the cached one: nothing sent
    kApplyRefused = 2,    // the recorder refused the block or could not be reached
    kApplySaved = 3,      // accepted; the cache holds the block now
};

// Byte size of the recorder's device information record handed out by GetDeviceInfo.
inline constexpr int kRemoteConfigDeviceInfoBytes = 296;

class IRemoteConfigFrame {
public:
    // The cached current block of `configId` and its byte size; null and 0 when not cached.
    // The cache owns the block: copy from it, never free it or keep it past a session.
    virtual const std::uint8_t* GetCurrentConfig(std::uint32_t configId, int* size) const = 0;
    // The same for the recorder's factory defaults.
    virtual const std::uint8_t* GetDefaultConfig(std::uint32_t configId, int* size) const = 0;
    // True when the first `length` bytes of `data` equal the cached current block.
    virtual bool IsConfigUnchanged(std::uint32_t configId, const void* data, int length) const = 0;
    // Sends a changed block to the session's recorder and caches it; one of kApply*. The
    // item size is carried by every caller and not used.
    virtual int ApplyConfig(std::uint32_t configId, void* data, int length, int itemSize) = 0;
    // True while no recorder configuration session is open: before the first, and once the
    // frame has closed it (pages then show UI string 956 and send nothing).
    virtual bool IsSessionClosed() const = 0;
    // Copies the session recorder's device information into a buffer of
    // kRemoteConfigDeviceInfoBytes (zeros when it cannot be had); returns the buffer.
    virtual std::uint8_t* GetDeviceInfo(std::uint8_t* info) = 0;
    // Hides the breadcrumb and every page; 0 when the main-output page refused to be left.
    virtual int HideAllPages() = 0;
    // The page object of a kind the frame holds (the alarm-handling popup for the sensor
    // page, for one); null from a frame that holds none.
    virtual IRecorderPage* FindRecorderPage(RecorderPageKind /*kind*/) { return nullptr; }
    // The frame's device picker pane (the upgrade page lists devices in it); may be null.
    virtual CWnd* GetDevicePicker() { return nullptr; }

    virtual ~IRemoteConfigFrame() = default;
};

// The frame hosting `page`, or null when its parent is not one.
inline IRemoteConfigFrame* FindRemoteConfigFrame(const CWnd* page) {
    return page != nullptr ? dynamic_cast<IRemoteConfigFrame*>(page->GetParent()) : nullptr;
}
