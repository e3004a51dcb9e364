#pragma once

// The video area: a window that shows its DirectDraw frame buffer. Drawing threads change
// the buffer and ask for a repaint; the presenter only notes the changed rectangle and posts
// one message to the GUI thread, whose WM_PAINT copies the buffer onto the window; the GUI
// thread shows new pictures at most once a display period, all ports at once. While the
// window is attached, its client rectangle on the screen is kept in the DirectDraw table;
// a destroyed window is forgotten there.
//
// A window becomes a video area by being created through Create, or by being subclassed
// (SubclassWindow, SubclassDlgItem) as a control of a dialog template. The DirectDraw
// window handle of the area is its HWND.

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "ddraw/Window.h"
#include "winui/Wnd.h"

class QTimer;

class CVideoAreaPresenter : public CWnd, public ddraw::Presenter {
public:
    CVideoAreaPresenter();
    ~CVideoAreaPresenter() override;

    // A child window of parent as the video area.
    BOOL Create(const RECT& rect, CWnd* parent, UINT id, DWORD style = WS_CHILD | WS_VISIBLE);

    // The DirectDraw handle of the window (null while none is attached).
    ddraw::WindowHandle Handle() const { return ddraw::WindowHandle(m_hWnd); }

    // Puts where the client area now stands on the screen into the DirectDraw table, when it
    // changed. The window's own moves and paints do it; a child hears nothing when an
    // ancestor moves, so the owner of a moved ancestor calls it. GUI thread.
    void SyncGeometry();

    // Called on the drawing threads (any thread): notes the rectangle, posts at most one
    // repaint message until the GUI thread has taken it. Never paints and never waits for
    // the GUI thread.
    void RequestRepaint(ddraw::WindowHandle window, const ddraw::RECT& clientRect) override;

    // Paints what changed now, without waiting for the posted message: for waits of the GUI
    // thread that serve no posted messages (winui::WaitOnGuiThread's repaint hook).
    // GUI thread.
    void RepaintNow();
    static void RepaintAllNow();

protected:
    void PreSubclassWindow() override;
    // Draws over the pictures at the end of every paint (marks an owner keeps over them).
    virtual void PaintOver(CDC&) {}
    // New pictures were drawn and their rectangle invalidated (GUI thread).
    virtual void PicturesChanged() {}

    afx_msg int OnCreate(LPCREATESTRUCT createStruct);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnWindowPosChanged(WINDOWPOS* position);
    afx_msg LRESULT OnRepaintRequested(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void Register();
    void Unregister();
    // Takes the changed rectangle and invalidates it; true when there was one. With
    // stayPosted the drawing threads go on posting nothing until the message is given back.
    bool InvalidatePending(bool stayPosted = false);
    void StartPacer(std::chrono::steady_clock::duration wait);

    HWND registered_ = nullptr;  // GUI thread: the window known to DirectDraw through us
    // GUI thread: when new pictures were last invalidated, and the timer that waits out the
    // rest of a display period.
    std::chrono::steady_clock::time_point lastShown_{};
    std::unique_ptr<QTimer> pacer_;
    RECT synced_{0, 0, 0, 0};  // GUI thread: the screen rectangle last put in the table

    std::mutex pendingLock_;  // guards pending_ and posted_
    // Client rectangles changed since the last repaint, each kept apart (a repaint copies only
    // what changed, not the box around the ports that did); past kMaxPending, their union.
    std::vector<ddraw::RECT> pending_;
    std::vector<ddraw::RECT> taken_;  // GUI thread: the rectangles being invalidated
    bool posted_ = false;             // a repaint message is on its way, or the pacer will look
};

// Sets the DirectDraw display mode to the size of the screen the windows are on; at
// start-up, before any surface exists (a change of mode loses every surface). False
// without a screen.
bool SetVideoDisplayModeFromScreen();
