#pragma once

// Helpers shared by the files that implement the CORVANE_* calls; not part of the SDK.

#include <memory>

#include "corvane/Corvane.h"
#include "corvane/RecorderProtocol.h"

namespace corvane {

class RecorderSession;

// Sets the calling thread's error for CORVANE_GetLastError.
void SetLastError(int error);
// The session of (deviceHandle, loginId), or null with the error set.
std::shared_ptr<RecorderSession> FindLogin(int deviceHandle, int loginId);
// A received frame header as the frame callbacks get it.
CORVANE::_corvane_frame_info FrameInfoFrom(const RecFrameHeader& frame);

}  // namespace corvane
