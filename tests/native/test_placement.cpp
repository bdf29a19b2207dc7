#include "popup/Placement.h"
#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

namespace popup {
// Lets a failed comparison print the two positions.
std::ostream& operator<<(std::ostream& out, const PopupPosition& p)
{
    return out << '(' << p.Left << ", " << p.Top << ')';
}
} // namespace popup

namespace {

constexpr std::int32_t kPopupHeight = 163;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

struct PlacementCase {
    const char* name;
    std::int32_t x, y, height;
    std::int32_t screenWidth, screenHeight, workWidth, workHeight;
    popup::PopupPosition expected;
};

// A 1920 x 1080 primary display; the work area is given as its size.
const PlacementCase kCases[] = {
    // Taskbar at the bottom, 40 high: work area (0, 0, 1920, 1040).
    {"bottom bar, plain", 1800, 1060, kPopupHeight, 1920, 1080, 1920, 1040, {1784, 882}},
    {"bottom bar, right edge", 1915, 1060, kPopupHeight, 1920, 1080, 1920, 1040, {1890, 882}},
    {"bottom bar, left edge", 20, 1060, kPopupHeight, 1920, 1080, 1920, 1040, {5, 882}},
    {"Left 10 stays", 26, 1060, kPopupHeight, 1920, 1080, 1920, 1040, {10, 882}},
    {"Left 9 is replaced", 25, 1060, kPopupHeight, 1920, 1080, 1920, 1040, {5, 882}},
    {"Left 1890 stays", 1906, 1060, kPopupHeight, 1920, 1080, 1920, 1040, {1890, 882}},
    {"Left 1891 is pulled back", 1907, 1060, kPopupHeight, 1920, 1080, 1920, 1040, {1890, 882}},
    {"Top 0 stays", 1800, 178, kPopupHeight, 1920, 1080, 1920, 1040, {1784, 0}},
    {"Top -1 is replaced", 1800, 177, kPopupHeight, 1920, 1080, 1920, 1040, {1784, 45}},
    // Taskbar at the top, 40 high: work area (0, 40, 1920, 1080).
    {"top bar", 1800, 20, kPopupHeight, 1920, 1080, 1920, 1040, {1784, 45}},
    // Taskbar at the left, 60 wide: work area (60, 0, 1920, 1080).
    {"left bar, over the bar", 20, 900, kPopupHeight, 1920, 1080, 1860, 1080, {65, 722}},
    {"left bar, no step applies", 40, 900, kPopupHeight, 1920, 1080, 1860, 1080, {24, 722}},
    // Taskbar at the right, 60 wide: work area (0, 0, 1860, 1080).
    {"right bar", 1890, 900, kPopupHeight, 1920, 1080, 1860, 1080, {1830, 722}},
    {"no bar, top-left corner", 0, 0, kPopupHeight, 1920, 1080, 1920, 1080, {5, 5}},
    // The right-hand limit is applied to what the left-hand fix produced.
    {"left fix then right limit", 0, 900, kPopupHeight, 1920, 1080, 20, 1080, {-10, 722}},
    {"another height", 500, 500, 100, 1920, 1080, 1920, 1040, {484, 385}},
    // Out-of-range input wraps as 32-bit arithmetic does, without overflow.
    {"wrapping at the minimum", kMin, kMin, kPopupHeight, 1920, 1080, 1920, 1040,
     {1890, 2147483470}},
};

class PlaceNear : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlaceNear, Case)
{
    const PlacementCase& c = GetParam();
    EXPECT_EQ(popup::PlaceNear(c.x, c.y, c.height, c.screenWidth, c.screenHeight, c.workWidth,
                            c.workHeight),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Placement, PlaceNear, ::testing::ValuesIn(kCases), twtest::ByCaseName());

} // namespace
