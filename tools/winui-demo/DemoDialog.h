#pragma once

// The demo's dialog: a template, a timer, a modal box and a worker thread that reports to the
// dialog through SendMessage.

#include "winui/WinUI.h"

#include <atomic>
#include <string>
#include <thread>

class CDemoDialog : public CDialog {
public:
    // With a screenshot path the dialog runs on its own: starts the worker, saves the screen
    // halfway ("<name>-progress.png"), lets the worker ask a box, saves the screen while the box
    // is up, then ends.
    explicit CDemoDialog(std::string screenshotPath);
    ~CDemoDialog() override;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnStartWorker();
    afx_msg void OnShowBox();
    afx_msg LRESULT OnWorkerProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWorkerDone(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void StartWorker();
    void StopWorker();
    void WorkerLoop();  // runs on the worker thread

    std::string screenshotPath_;
    int ticks_ = 0;
    int ticksAtBox_ = -1;
    std::thread worker_;
    std::atomic<bool> workerRunning_{false};
    std::atomic<bool> stopWorker_{false};
    std::atomic<bool> boxUp_{false};
    CFont chineseFont_;
};
