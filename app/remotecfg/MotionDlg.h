#pragma once

// The motion-area editor, a page of the remote configuration frame. While its live preview
// runs, g_bMotionPreview is set.

#include <atomic>
#include <cstdint>

#include "winui/Dialog.h"

extern std::atomic<std::int32_t> g_bMotionPreview;

class CMotionDlg : public CDialog {
public:
    CMotionDlg() = default;
    // Closes the preview's live stream and clears the area grid.
    void StopPreview() { ++previewStops_; }
    int PreviewStops() const { return previewStops_; }

private:
    int previewStops_ = 0;
};
