/*
 * Queues one scripted answer for a box that opens later, with both public functions passing their
 * template and text control ids to the shared Answer. They must be called before the code that
 * opens the box, because that code blocks until the box ends.
 */
#include "controls/testing/BoxAnswers.h"

#include "winui/WinUI.h"
#include "winui/testkit/Input.h"

#include <gtest/gtest.h>

namespace controls::test {

namespace {

constexpr UINT kWarningTemplate = 441;
constexpr int kWarningText = 1495;
constexpr UINT kMessageBoxTemplate = 440;
constexpr int kMessageBoxText = 1803;

void Answer(winui::test::ModalScript& script, UINT templateId, int textId, int result,
            const std::string& textContains) {
    // The handler runs after Answer has returned, so it captures by value.
    script.OnDialog(templateId, [=](HWND box) {
        const std::string text = winui::test::Text(box, textId);
        // An empty textContains is found in every text. A mismatch is only recorded, so the box is
        // still ended and the test does not hang on it.
        EXPECT_NE(text.find(textContains), std::string::npos)
            << "box " << templateId << " says \"" << text << "\", expected \"" << textContains
            << "\"";
        HWND button = ::GetDlgItem(box, result);
        if (button != nullptr && ::IsWindowVisible(button)) {
            winui::test::Click(box, result);
        } else if (result == IDCANCEL) {
            winui::test::PressKey(box, VK_ESCAPE);
        } else {
            // This branch ends nothing: the box stays open after the failure is recorded.
            ADD_FAILURE() << "box " << templateId << " has no button " << result;
        }
    });
}

}  // namespace

void AnswerWarning(winui::test::ModalScript& script, int result, const std::string& textContains) {
    Answer(script, kWarningTemplate, kWarningText, result, textContains);
}

void AnswerMessageBox(winui::test::ModalScript& script, int result,
                      const std::string& textContains) {
    Answer(script, kMessageBoxTemplate, kMessageBoxText, result, textContains);
}

}  // namespace controls::test
