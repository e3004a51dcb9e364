#pragma once

// Answers to the modal boxes and dialogs a test expects, in the order they come up; records what
// came up. A box or dialog with no answer waiting is ended (IDCANCEL) and counted as a problem.

#include "winui/MessageBox.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace winui::test {

class ModalScript {
public:
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // The next modal shown is a message box, answered by clicking the button of this result.
    // When textContains is given, the box's text must contain it.
    ModalScript& AnswerBox(int result, const std::string& textContains = {});
    // The next modal shown is a message box that the steps drive and end.
    ModalScript& OnBox(std::function<void(HWND box)> steps, const std::string& textContains = {});
    // The next modal shown is the dialog of this template (0: any dialog). The steps drive it and
    // end it; a dialog still open after them is ended with IDCANCEL and counted as a problem.
    ModalScript& OnDialog(UINT templateId, std::function<void(HWND dialog)> steps);

    struct Shown {
        bool messageBox = false;
        UINT templateId = 0;
        std::string caption;
        std::string text;
        UINT boxType = 0;
        bool expected = false;
    };
    std::vector<Shown> History() const;
    // What went wrong: unexpected modals, texts that did not match, dialogs left open.
    std::vector<std::string> Problems() const;
    // Answers not used yet.
    size_t Pending() const;
    void Clear();

private:
    struct Answer {
        bool box = false;
        int result = 0;
        std::string textContains;
        UINT templateId = 0;
        std::function<void(HWND)> steps;
    };
    void OnModal(const ModalRun& run);

    mutable std::mutex lock_;  // guards the lists below
    std::deque<Answer> answers_;
    std::vector<Shown> history_;
    std::vector<std::string> problems_;
    ModalObserver previous_;
};

}  // namespace winui::test
