#pragma once
// An icon resource at a size of the program's choosing, made from the icon's
// own images by the program's own rule (IconImage.h) instead of the system
// loader's.

#include <windows.h>

namespace fw {

// The icon NAME of the module at SIZE x SIZE pixels; the caller owns it.
// Where the icon has no image to make it from, the system's loader makes it;
// nullptr if the module has no such icon. Raises std::bad_alloc when memory
// runs out on the way.
HICON LoadIconAtSize(HINSTANCE instance, const wchar_t* name, int size);

} // namespace fw
