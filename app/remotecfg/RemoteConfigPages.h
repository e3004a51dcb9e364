#pragma once

// The recorder pages the frame hosts itself (motion alarms, main monitor, live display and
// audio, configuration files), handed to the frame in place of its stand-ins; called once,
// before the frame's window is created, after InstallRecorderPages.

#include "rcframe/RecorderPage.h"

void InstallRemoteConfigPages(IRecorderPageHost& host);
