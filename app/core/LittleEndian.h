#pragma once

// The program's records use the shared little-endian reader and writer.
#include "byteorder/LittleEndian.h"
