// libHalvo.so: the exports come whole from the core (Exports.cpp); this unit only names the
// shared library's own source.
#include "camnet/Halvo.h"
