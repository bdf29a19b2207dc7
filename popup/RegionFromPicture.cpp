#include "popup/RegionFromPicture.h"

#include "popup/KeyColourRuns.h"

namespace popup {

fw::UniqueRegion RegionFromPicture(fw::TBitmap& picture)
{
    const int width = picture.Width();
    const int height = picture.Height();
    fw::UniqueRegion region(::CreateRectRgn(0, 0, width, height));
    if (width == 0 || height == 0)
        return region;

    HDC dc = picture.Canvas().Handle();
    const auto runs = KeyColourRuns(
        width, height,
        [dc](std::int32_t x, std::int32_t y) {
            return static_cast<std::uint32_t>(::GetPixel(dc, x, y));
        },
        KeyColour);
    // One subtraction per run, not per pixel.
    for (const KeyRun& run : runs) {
        fw::UniqueRegion rect(::CreateRectRgn(run.Left, run.Top, run.Right, run.Bottom));
        ::CombineRgn(region.get(), region.get(), rect.get(), RGN_DIFF);
    }
    return region;
}

} // namespace popup
