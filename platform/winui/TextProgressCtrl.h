#pragma once

// CTextProgressCtrl: a progress bar that draws a text over itself, by default the percent
// ("%d%%" of the position within the range). The text has one colour over the filled and the
// empty part; the bar fills smoothly or in steps.

#include <string>

#include "winui/ProgressCtrl.h"

class CTextProgressCtrl : public CProgressCtrl {
public:
    static constexpr COLORREF kDefaultBar = RGB(0, 128, 255);
    static constexpr COLORREF kDefaultBackground = RGB(255, 255, 255);
    static constexpr COLORREF kDefaultText = RGB(0, 0, 0);

    // A printf format taking one int, the percent of the position.
    void SetTextFormat(const std::string& format) { format_ = format; }
    void SetTextColour(COLORREF colour) { text_ = colour; }
    void SetBarColour(COLORREF colour) { bar_ = colour; }
    void SetBackgroundColour(COLORREF colour) { background_ = colour; }
    // Stepped bars fill whole blocks only.
    void SetSmooth(bool smooth) { smooth_ = smooth; }

    // The percent of the position within the range (0 for an empty range).
    int Percent() const;
    // The text drawn now.
    std::string Text() const;
    // The width of the filled part for a client width.
    int FilledWidth(int clientWidth) const;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    std::string format_ = "%d%%";
    COLORREF text_ = kDefaultText;
    COLORREF bar_ = kDefaultBar;
    COLORREF background_ = kDefaultBackground;
    bool smooth_ = true;
};
