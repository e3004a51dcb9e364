#pragma once

// The selected window of the video area: the port that PTZ control, the colour page, the
// snapshot buttons and the window menu act on. The UI thread writes it on a click and the
// live worker's thread when a split layout changes; pages read it on the UI thread.
// It sits with the core services because the live worker, below the main window, moves it.

#include <atomic>
#include <cstdint>

class CSelectedWindow {
public:
    // Sets nothing: the index is 0 until start-up resets it.
    CSelectedWindow() = default;
    ~CSelectedWindow() = default;
    CSelectedWindow(const CSelectedWindow&) = delete;
    CSelectedWindow& operator=(const CSelectedWindow&) = delete;

    // A port index of the video area (0-131), -1 when none is selected.
    std::int32_t GetIndex() const { return index_.load(std::memory_order_relaxed); }
    // Stores the index unchecked.
    CSelectedWindow& SetIndex(std::int32_t index) {
        index_.store(index, std::memory_order_relaxed);
        return *this;
    }
    // No window selected.
    bool Reset() {
        SetIndex(kNone);
        return true;
    }
    // Called at application exit; the instance needs no release.
    void Release();

    static constexpr std::int32_t kNone = -1;

private:
    // One 32-bit value without a lock: a reader sees either the old or the new index.
    std::atomic<std::int32_t> index_{0};
};

// The process-wide instance, built on first use.
inline CSelectedWindow& GetSelectedWindow() {
    static CSelectedWindow instance;
    return instance;
}
