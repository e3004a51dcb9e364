#pragma once

// The main window's video area: the pictures' window, transparent to the mouse, so that
// clicks, drags and double clicks on the windows of the split reach the main window, which
// hit-tests them against the layout.

#include <functional>

#include "ddraw/winui/VideoAreaPresenter.h"

class CVideoAreaWnd : public CVideoAreaPresenter {
public:
    // Drawn over the pictures at every paint: the windows' marks.
    std::function<void(CDC& dc)> paintOver;
    // Called when new pictures arrive.
    std::function<void()> picturesChanged;

protected:
    void PaintOver(CDC& dc) override {
        if (paintOver) {
            paintOver(dc);
        }
    }
    void PicturesChanged() override {
        if (picturesChanged) {
            picturesChanged();
        }
    }
    afx_msg LRESULT OnNcHitTest(CPoint point);
    DECLARE_MESSAGE_MAP()
};
