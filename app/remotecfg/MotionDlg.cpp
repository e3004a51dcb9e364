#include "remotecfg/MotionDlg.h"

std::atomic<std::int32_t> g_bMotionPreview{0};
