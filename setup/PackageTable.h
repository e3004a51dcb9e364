#pragma once

// Which installer package fits the running system: one row per system version, looked up once.

#include "winui/SysInfo.h"

#include <string>

namespace setup {

struct PackageChoice {
    std::string label;    // written into the dialog's hidden version button
    std::string package;  // the package's path under the launcher's folder; "" for none
};

PackageChoice ChoosePackage(const OSVERSIONINFOW& version);

}  // namespace setup
