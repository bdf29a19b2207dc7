#pragma once
// The meter's fractional arithmetic: the 80-bit extended format (a 64-bit
// significand), every result rounded to nearest with ties to even.
//
// The results at ties depend on exactly that precision, and no compiler setting
// gives it everywhere: MSVC's long double has 53 bits, and a DLL loaded into the
// process may change the x87 precision control under us. So the rounding is done
// here in integers and comes out the same on every compiler and FPU setting.

#include <cstdint>

namespace meter {

class Extended {
public:
    // Zero.
    constexpr Extended() noexcept = default;

    // The quotient numerator / denominator, rounded to 64 significant bits.
    // Callers rule out a zero denominator first; it would give 0 here.
    static Extended Divide(std::int64_t numerator, std::int64_t denominator) noexcept;

    // This value times factor, rounded to 64 significant bits.
    Extended Times(std::int64_t factor) const noexcept;

    // The nearest 64-bit integer, ties to the even one. Values beyond the
    // 64-bit range give the x87's "integer indefinite", INT64_MIN.
    std::int64_t Nearest() const noexcept;

    bool IsZero() const noexcept { return significand_ == 0; }
    bool Negative() const noexcept { return negative_; }
    // The value is Significand() * 2^Exponent(); a non-zero significand has its
    // top bit set.
    std::uint64_t Significand() const noexcept { return significand_; }
    int Exponent() const noexcept { return exponent_; }

private:
    Extended(bool negative, std::uint64_t significand, int exponent) noexcept
        : negative_(negative), significand_(significand), exponent_(exponent) {}

    bool negative_ = false;
    std::uint64_t significand_ = 0;
    int exponent_ = 0;
};

} // namespace meter
