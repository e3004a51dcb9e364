/*
 * Answers modal dialogs and message boxes from a queue filled beforehand, so that a test isn't
 * left waiting in one. While the script lives, its observer takes the front answer for each modal
 * run, logs the run, and clicks a button or runs the given steps. Mismatches are collected as
 * problems rather than thrown, and a window still showing afterwards is ended. The lock guards the
 * queue and the logs and is released before a window is touched.
 */
#include "winui/testkit/ModalScript.h"

#include "winui/Dialog.h"
#include "winui/User32.h"
#include "winui/testkit/Input.h"

namespace winui::test {

namespace {

// Ends a dialog still running, the way its Cancel would.
void ForceEnd(HWND hwnd) {
    if (!::IsWindow(hwnd)) {
        return;
    }
    if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandle(hwnd))) {
        dialog->EndDialog(IDCANCEL);
    } else {
        ::EndDialog(hwnd, IDCANCEL);
    }
}

bool StillRunning(HWND hwnd) {
    // A hidden window that isn't destroyed yet counts as finished.
    return ::IsWindow(hwnd) && ::IsWindowVisible(hwnd);
}

}  // namespace

ModalScript::ModalScript() {
    // The observer holds this object's address. It replaces the previous one, which the destructor
    // puts back, so nested scripts must be destroyed in reverse order.
    previous_ = winui::SetModalObserver([this](const ModalRun& run) { OnModal(run); });
}

ModalScript::~ModalScript() {
    winui::SetModalObserver(std::move(previous_));
}

// The result is the id of the button to click, such as IDOK; an empty textContains accepts any
// text.
ModalScript& ModalScript::AnswerBox(int result, const std::string& textContains) {
    std::lock_guard guard(lock_);
    Answer answer;
    answer.box = true;
    answer.result = result;
    answer.textContains = textContains;
    answers_.push_back(std::move(answer));
    return *this;
}

ModalScript& ModalScript::OnBox(std::function<void(HWND)> steps, const std::string& textContains) {
    std::lock_guard guard(lock_);
    Answer answer;
    answer.box = true;
    answer.textContains = textContains;
    answer.steps = std::move(steps);
    answers_.push_back(std::move(answer));
    return *this;
}

ModalScript& ModalScript::OnDialog(UINT templateId, std::function<void(HWND)> steps) {
    std::lock_guard guard(lock_);
    Answer answer;
    // A template id of 0 accepts any dialog.
    answer.templateId = templateId;
    answer.steps = std::move(steps);
    answers_.push_back(std::move(answer));
    return *this;
}

std::vector<ModalScript::Shown> ModalScript::History() const {
    std::lock_guard guard(lock_);
    return history_;
}

std::vector<std::string> ModalScript::Problems() const {
    std::lock_guard guard(lock_);
    return problems_;
}

size_t ModalScript::Pending() const {
    // A count above zero at the end of a test means that an expected modal never appeared.
    std::lock_guard guard(lock_);
    return answers_.size();
}

void ModalScript::Clear() {
    std::lock_guard guard(lock_);
    answers_.clear();
    history_.clear();
    problems_.clear();
}

void ModalScript::OnModal(const ModalRun& run) {
    Answer answer;
    bool have = false;
    {
        std::lock_guard guard(lock_);
        Shown shown;
        shown.messageBox = run.messageBox;
        shown.templateId = run.templateId;
        shown.caption = run.caption;
        shown.text = run.text;
        shown.boxType = run.boxType;
        if (!answers_.empty()) {
            // The answer is used up even if it turns out not to fit, so later answers stay in step
            // with later modals.
            answer = std::move(answers_.front());
            answers_.pop_front();
            have = true;
        }
        // True means that an answer was queued, even if the checks below find that it doesn't
        // match.
        shown.expected = have;
        history_.push_back(shown);
        std::string what = run.messageBox ? "message box \"" + run.text + "\""
                                          : "dialog " + std::to_string(run.templateId);
        if (!have) {
            problems_.push_back("unexpected " + what);
        } else if (answer.box != run.messageBox) {
            problems_.push_back("expected a " + std::string(answer.box ? "message box" : "dialog") +
                                ", got " + what);
            // An answer of the wrong kind can't be applied, so the window is ended as if
            // unexpected. A wrong text or template id is only recorded, and the answer is still
            // carried out.
            have = false;
        } else if (answer.box && !answer.textContains.empty() &&
                   run.text.find(answer.textContains) == std::string::npos) {
            problems_.push_back("message box \"" + run.text + "\" does not contain \"" +
                                answer.textContains + "\"");
        } else if (!answer.box && answer.templateId != 0 && answer.templateId != run.templateId) {
            problems_.push_back("expected dialog " + std::to_string(answer.templateId) + ", got " +
                                what);
        }
    }
    if (!have) {
        ForceEnd(run.hwnd);
        return;
    }
    if (answer.box && !answer.steps) {
        if (!Click(run.hwnd, answer.result)) {
            std::lock_guard guard(lock_);
            problems_.push_back("message box \"" + run.text + "\" has no button " +
                                std::to_string(answer.result));
        }
    } else if (answer.steps) {
        // Run without the lock, so the steps can queue answers or open another modal, which enters
        // OnModal again before this call returns.
        answer.steps(run.hwnd);
    }
    if (StillRunning(run.hwnd)) {
        {
            std::lock_guard guard(lock_);
            problems_.push_back((run.messageBox ? "message box \"" + run.text + "\""
                                                : "dialog " + std::to_string(run.templateId)) +
                                " was left open by the script");
        }
        ForceEnd(run.hwnd);
    }
}

}  // namespace winui::test
