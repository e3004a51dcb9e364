#pragma once

// Answers to the program's own boxes for window tests: a CWarringDlg (template 441) or a
// CMessageBoxDlg (template 440) is expected through the ModalScript, its text checked, and it
// is ended by its result the way the operator would end it.

#include "winui/testkit/ModalScript.h"

#include <string>

namespace controls::test {

// The next modal is a warning box whose text (static 1495) contains textContains. IDOK clicks
// OK; IDCANCEL clicks Cancel when it shows, else presses Esc.
void AnswerWarning(winui::test::ModalScript& script, int result,
                   const std::string& textContains = {});
// The next modal is a question box whose text (edit 1803) contains textContains; IDOK clicks
// OK, IDCANCEL clicks Cancel.
void AnswerMessageBox(winui::test::ModalScript& script, int result,
                      const std::string& textContains = {});

}  // namespace controls::test
