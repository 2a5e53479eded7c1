// Debian's pxlib, whose header declares its C functions without extern "C".
#pragma once

extern "C" {
#include <paradox.h>
}
