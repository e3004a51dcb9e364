#pragma once

// The program's boxes and the helpers that go with them, in one include.

#include "controls/MessageBoxDlg.h"
#include "controls/SplitPaneCount.h"
#include "controls/WaitDlg.h"
#include "controls/WarringDlg.h"
#include "core/CodePage.h"
