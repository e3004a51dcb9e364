#include "tvwall/TvWallConfig.h"

CTvWallConfig::CTvWallConfig(CWnd* parent) : CDialog(IDD, parent) {}

void CTvWallConfig::LayoutControls(std::int32_t, std::int32_t) {}
