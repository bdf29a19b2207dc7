#include "meter/Extended.h"

#include <limits>

namespace meter {

namespace {

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
constexpr std::int64_t kIntegerIndefinite = std::numeric_limits<std::int64_t>::min();

// |v| without the overflow of negating INT64_MIN.
std::uint64_t Magnitude(std::int64_t v) noexcept
{
    return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

int BitLength(std::uint64_t v) noexcept
{
    int n = 0;
    for (; v != 0; v >>= 1)
        ++n;
    return n;
}

// The full 128-bit product, from 32-bit halves: no compiler's wide type needed.
void Multiply64(std::uint64_t a, std::uint64_t b, std::uint64_t& hi, std::uint64_t& lo) noexcept
{
    const std::uint64_t mask = 0xFFFFFFFFu;
    const std::uint64_t a0 = a & mask, a1 = a >> 32;
    const std::uint64_t b0 = b & mask, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t mid = (p00 >> 32) + (p01 & mask) + (p10 & mask);
    lo = (mid << 32) | (p00 & mask);
    hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
}

// Ties to even: the half bit rounds up when anything follows it or when the
// kept part is odd.
bool RoundsUp(std::uint64_t kept, bool half, bool sticky) noexcept
{
    return half && (sticky || (kept & 1) != 0);
}

} // namespace

Extended Extended::Divide(std::int64_t numerator, std::int64_t denominator) noexcept
{
    const std::uint64_t a = Magnitude(numerator);
    const std::uint64_t b = Magnitude(denominator);
    const bool negative = (numerator < 0) != (denominator < 0);
    if (a == 0 || b == 0)
        return Extended();

    // Long division, one quotient bit at a time, until 64 significant bits and
    // the half bit are known; the remainder tells whether anything follows.
    std::uint64_t significand = a / b;
    std::uint64_t remainder = a % b;
    int exponent = 0;
    auto nextBit = [&]() noexcept -> std::uint64_t {
        // Doubling the remainder could overflow; comparing with what is left
        // of the divisor cannot.
        if (remainder >= b - remainder) {
            remainder -= b - remainder;
            return 1;
        }
        remainder += remainder;
        return 0;
    };
    while ((significand & kTopBit) == 0) {
        significand = (significand << 1) | nextBit();
        --exponent;
    }
    const bool half = nextBit() != 0;
    if (RoundsUp(significand, half, remainder != 0)) {
        ++significand;
        if (significand == 0) {
            significand = kTopBit;
            ++exponent;
        }
    }
    return Extended(negative, significand, exponent);
}

Extended Extended::Times(std::int64_t factor) const noexcept
{
    const std::uint64_t f = Magnitude(factor);
    if (significand_ == 0 || f == 0)
        return Extended();
    const bool negative = negative_ != (factor < 0);

    std::uint64_t hi = 0, lo = 0;
    Multiply64(significand_, f, hi, lo);
    if (hi == 0) // factor 1
        return Extended(negative, lo, exponent_);

    // Keep the top 64 bits of hi:lo; the n bits of lo below them are dropped.
    const int n = BitLength(hi);
    std::uint64_t significand = 0;
    bool half = false;
    bool sticky = false;
    if (n == 64) {
        significand = hi;
        half = (lo & kTopBit) != 0;
        sticky = (lo & ~kTopBit) != 0;
    } else {
        significand = (hi << (64 - n)) | (lo >> n);
        half = ((lo >> (n - 1)) & 1) != 0;
        sticky = (lo & ((std::uint64_t{1} << (n - 1)) - 1)) != 0;
    }
    int exponent = exponent_ + n;
    if (RoundsUp(significand, half, sticky)) {
        ++significand;
        if (significand == 0) {
            significand = kTopBit;
            ++exponent;
        }
    }
    return Extended(negative, significand, exponent);
}

std::int64_t Extended::Nearest() const noexcept
{
    if (significand_ == 0)
        return 0;
    std::uint64_t magnitude = 0;
    if (exponent_ > 0) {
        return kIntegerIndefinite; // at least 2^64
    } else if (exponent_ == 0) {
        magnitude = significand_;
    } else if (exponent_ < -64) {
        magnitude = 0; // below one half
    } else if (exponent_ == -64) {
        // In [0.5, 1): exactly one half goes to the even 0.
        magnitude = (significand_ & ~kTopBit) != 0 ? 1 : 0;
    } else {
        const int shift = -exponent_;
        magnitude = significand_ >> shift;
        const bool half = ((significand_ >> (shift - 1)) & 1) != 0;
        const bool sticky = (significand_ & ((std::uint64_t{1} << (shift - 1)) - 1)) != 0;
        if (RoundsUp(magnitude, half, sticky))
            ++magnitude;
    }
    if (negative_) {
        if (magnitude == kTopBit)
            return std::numeric_limits<std::int64_t>::min();
        if (magnitude > kTopBit)
            return kIntegerIndefinite;
        return -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude >= kTopBit)
        return kIntegerIndefinite;
    return static_cast<std::int64_t>(magnitude);
}

} // namespace meter
