#pragma once

// The recorder pages built so far, handed to the remote configuration frame in place of its
// stand-ins. Called once, before the frame's window is created.

#include "rcframe/RecorderPage.h"

void InstallRecorderPages(IRecorderPageHost& host);
