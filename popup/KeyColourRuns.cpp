#include "popup/KeyColourRuns.h"

std::vector<KeyRun> KeyColourRuns(std::int32_t width, std::int32_t height,
                                  const PixelAccessor& pixel, std::uint32_t key)
{
    std::vector<KeyRun> runs;
    if (width <= 0 || height <= 0)
        return runs;

    for (std::int32_t y = 0; y < height; ++y) {
        // Pixel 0 opens the row with an empty run and is then counted in the
        // walk like every other pixel, so len is always the run's exact length.
        std::uint32_t prev = pixel(0, y);
        std::int32_t len = 0;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t c = pixel(x, y);
            if (c == prev) {
                ++len;
                continue;
            }
            if (prev == key)
                runs.push_back(KeyRun{x - len, y, x, y + 1});
            prev = c;
            len = 1;
        }
        if (prev == key)
            runs.push_back(KeyRun{width - len, y, width, y + 1});
    }
    return runs;
}
