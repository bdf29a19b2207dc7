#include "popup/DisplayScale.h"

namespace popup {

namespace {

// A 32-bit value of a 64-bit result that real displays keep far inside the
// range; a wild one is held at the range's end rather than wrapped.
std::int32_t Clamp32(std::int64_t v) noexcept
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

} // namespace

std::int32_t ScaleFromDpi(std::uint32_t dpi) noexcept
{
    // floor(dpi / 96 + 1/2) = floor((2 dpi + 96) / 192).
    const std::uint64_t k = (2 * static_cast<std::uint64_t>(dpi) + kDesignDpi) / (2 * kDesignDpi);
    return k < 1 ? 1 : Clamp32(static_cast<std::int64_t>(k));
}

std::int32_t ScaledByDpi(std::int32_t length, std::uint32_t dpi) noexcept
{
    const std::int64_t magnitude = length < 0 ? -static_cast<std::int64_t>(length) : length;
    const std::int64_t scaled =
        (magnitude * static_cast<std::int64_t>(dpi) * 2 + kDesignDpi) / (2 * kDesignDpi);
    return Clamp32(length < 0 ? -scaled : scaled);
}

std::uint64_t ScaledSquaredLimit(std::uint64_t limit, std::uint32_t dpi) noexcept
{
    // S * 96^2 > R, with S a whole squared distance and R = limit * dpi^2,
    // holds exactly when S > R div 96^2: the remainder is below 96^2. R
    // saturates only for limits no screen comes near.
    const std::uint64_t dpi2 = static_cast<std::uint64_t>(dpi) * dpi;
    const std::uint64_t r = dpi2 != 0 && limit > UINT64_MAX / dpi2 ? UINT64_MAX : limit * dpi2;
    return r / (static_cast<std::uint64_t>(kDesignDpi) * kDesignDpi);
}

bool BeyondScaledLimit(std::uint64_t dx, std::uint64_t dy, std::uint64_t limit,
                       std::uint32_t dpi) noexcept
{
    // dx^2 + dy^2 > limit * (dpi / 96)^2, decided against the right side's
    // floor: the left side is whole.
    const std::uint64_t q = ScaledSquaredLimit(limit, dpi);
    // dx and dy are below 2^32, so each square fits; their sum may not, so it
    // is never formed.
    const std::uint64_t dx2 = dx * dx;
    const std::uint64_t dy2 = dy * dy;
    return dx2 > q || dy2 > q - dx2;
}

PopupMetrics MetricsForDpi(std::uint32_t dpi) noexcept
{
    const std::int32_t k = ScaleFromDpi(dpi);
    PopupMetrics m{};
    m.Dpi = dpi;
    m.K = k;
    m.Width = kPopupWidth * k;
    m.Height = kPopupHeight * k;
    m.AnchorColumn = 16 * k;
    m.Gap = ScaledByDpi(15, dpi);
    m.LeftLimit = ScaledByDpi(10, dpi);
    m.Margin = ScaledByDpi(5, dpi);
    m.RightClamp = kPopupWidth * k + ScaledByDpi(4, dpi);
    m.StartupGap = ScaledByDpi(4, dpi);
    return m;
}

std::int32_t StartupLeft(std::int32_t virtualScreenLeft, const PopupMetrics& metrics) noexcept
{
    // The window's right edge a gap short of the leftmost monitor's left edge,
    // however wide the window is at its scale. The gap is the one placement
    // keeps at the work area's right end, so a window of twice the design
    // width still starts at today's -60 at 150 % and 200 %.
    const std::int64_t beyond =
        static_cast<std::int64_t>(virtualScreenLeft) - metrics.Width - metrics.StartupGap;
    return beyond < -60 ? Clamp32(beyond) : -60;
}

} // namespace popup
