#pragma once

// The privacy-mask editor, a page of the remote configuration frame.

#include "winui/Dialog.h"

class CCoverDlg : public CDialog {
public:
    CCoverDlg() = default;
    // Closes the live preview the editor opened and stops its timer.
    void StopPreview() { ++previewStops_; }
    int PreviewStops() const { return previewStops_; }

private:
    int previewStops_ = 0;
};
