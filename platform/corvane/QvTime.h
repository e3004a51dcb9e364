#pragma once

#include <cstdint>

#include "corvane/Corvane.h"

namespace corvane {

// The SDK's date-time record and the protocol's recorder seconds (the recorder's wall clock
// counted as if it were UTC: no zone and no daylight saving on either side).

// False for a field out of range (second or minute above 59, hour above 23, day outside
// 1-31, month above 11) or a time outside 1970-2106. Byte 3 is not read. A day past the
// month's end runs into the next month.
bool QvTimeToSeconds(const CORVANE::_qv_time_& time, std::uint32_t* seconds);
CORVANE::_qv_time_ QvTimeFromSeconds(std::uint32_t seconds);

}  // namespace corvane
