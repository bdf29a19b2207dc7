#pragma once
// The keys and buttons as they are now, not as of the last message the
// thread took: what a low-level hook or a timer tick needs.

#include "framework/MouseKeys.h"

namespace fw {

// The physical state of the mouse buttons, Ctrl and Shift (GetAsyncKeyState).
PhysicalKeys AsyncKeys() noexcept;
// Whether the user swapped the left and right buttons (SM_SWAPBUTTON).
bool ButtonsSwapped() noexcept;

} // namespace fw
