#pragma once
// The places where notification icons show now (IconPlaces.h), asked of the
// system: every top-level window of the shell's classes, whether it is
// visible, whether the desktop window manager cloaks it, and where it is.

#include "framework/IconPress.h"

#include <vector>

namespace fw {

// In screen pixels, physical ones in a process that is per-monitor DPI aware.
std::vector<PixelRect> IconPlacesNow();

} // namespace fw
