#pragma once

// An IP camera's clock as the camera network library exchanges it.

#include <cstdint>

struct CameraTime {
    std::int32_t year;
    std::int32_t month;
    std::int32_t day;
    std::int32_t hour;
    std::int32_t minute;
    std::int32_t second;
};
static_assert(sizeof(CameraTime) == 24);
