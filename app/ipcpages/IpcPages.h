#pragma once

// The camera pages built so far, as the tabbed camera panel takes them: the page of a kind,
// or null where the panel keeps its stand-in.

#include <memory>

#include "rcframe/IpcPage.h"

std::unique_ptr<IIpcPage> MakeIpcPanelPage(IpcPageKind kind);
// The frame's own OSD page object, never shown: it keeps the camera's type and the last
// block written.
std::unique_ptr<IIpcPage> MakeIpcFrameOsdPage();
