/*
 * Passes decoded pictures on for drawing and keeps a list of sources whose next picture someone
 * awaits. A watch is added unmarked, marked by the decode threads when a matching picture arrives,
 * and removed once its mark is taken or the watch is ended. One lock guards the list, and an
 * atomic copy of its size must be stored again after each change of length, because the picture
 * path trusts it to skip the lock.
 */
#include "mainwnd/DecodedPictureSink.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "display/Display.h"

namespace {

struct Watch {
    long deviceId = 0;
    unsigned short channel = 0;
    bool fresh = false;
};

std::mutex g_watchLock;        // guards g_watches
std::vector<Watch> g_watches;  // few: the windows that show a lost connection
// Read without the lock on every picture: nothing watched costs no lock.
std::atomic<std::size_t> g_watchCount{0};

}  // namespace

void OnDecodedPicture(long deviceId, unsigned short channel, long stream, decode_frameInfo frame,
                      void* /*user*/) {
    // Drawing comes before the lock is taken, so a busy watch list cannot hold up the picture.
    DISPLAY_VideoOut(static_cast<unsigned long>(deviceId), channel,
                     static_cast<unsigned short>(stream), frame.data, frame.dataLength);
    // A picture that races with a new watch may still read 0 here and go unnoted; a later one
    // marks it.
    if (g_watchCount.load(std::memory_order_acquire) == 0) {
        return;
    }
    std::lock_guard lock(g_watchLock);
    for (Watch& watch : g_watches) {
        if (watch.deviceId == deviceId && watch.channel == channel) {
            watch.fresh = true;
        }
    }
}

int RegisterDecodedPictureSink(void* dialog) {
    return DECODE_SetDecDataCallback(&OnDecodedPicture, dialog);
}

void WatchForFreshPictures(long deviceId, unsigned short channel) {
    std::lock_guard lock(g_watchLock);
    const bool watched = std::any_of(g_watches.begin(), g_watches.end(), [&](const Watch& w) {
        return w.deviceId == deviceId && w.channel == channel;
    });
    if (!watched) {
        g_watches.push_back(Watch{deviceId, channel, false});
        g_watchCount.store(g_watches.size(), std::memory_order_release);
    }
}

bool TakeFreshPictures(long deviceId, unsigned short channel) {
    std::lock_guard lock(g_watchLock);
    const auto found = std::find_if(g_watches.begin(), g_watches.end(), [&](const Watch& w) {
        return w.deviceId == deviceId && w.channel == channel;
    });
    // An unmarked watch stays in the list, so the caller can simply ask again later.
    if (found == g_watches.end() || !found->fresh) {
        return false;
    }
    // Taking the mark removes the entry, so a second call returns false until the source is
    // watched again.
    g_watches.erase(found);
    g_watchCount.store(g_watches.size(), std::memory_order_release);
    return true;
}

void EndFreshPictureWatch(long deviceId, unsigned short channel) {
    std::lock_guard lock(g_watchLock);
    std::erase_if(g_watches,
                  [&](const Watch& w) { return w.deviceId == deviceId && w.channel == channel; });
    g_watchCount.store(g_watches.size(), std::memory_order_release);
}

void ForgetFreshPictureWatches() {
    std::lock_guard lock(g_watchLock);
    g_watches.clear();
    g_watchCount.store(0, std::memory_order_release);
}
