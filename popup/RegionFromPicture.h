#pragma once
// The popup's outline: its background picture without the key colour.

#include "framework/Graphics.h"

namespace popup {

// The region of the picture's pixels that are not the key colour, in the
// picture's coordinates. The caller owns it until it hands it to SetWindowRgn.
fw::UniqueRegion RegionFromPicture(fw::TBitmap& picture);

} // namespace popup
