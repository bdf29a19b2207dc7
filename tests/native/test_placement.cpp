#include "popup/Placement.h"
#include "popup/DisplayScale.h"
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

struct MonitorCase {
    const char* name;
    std::int32_t x, y;
    popup::ScreenRect monitor, workArea;
    std::uint32_t dpi;
    popup::PopupPosition expected;
};

const MonitorCase kMonitorCases[] = {
    // The primary display at 96 gives what the rule always gave.
    {"primary, bottom bar, plain", 1800, 1060, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96,
     {1784, 882}},
    {"primary, bottom bar, right edge", 1915, 1060, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96,
     {1890, 882}},
    {"primary, left bar, over the bar", 20, 900, {0, 0, 1920, 1080}, {60, 0, 1920, 1080}, 96,
     {65, 722}},
    {"primary, top bar", 1800, 20, {0, 0, 1920, 1080}, {0, 40, 1920, 1080}, 96, {1784, 45}},
    // A monitor left of the primary one: negative coordinates.
    {"left monitor, bottom bar", -120, 1060, {-1920, 0, 0, 1080}, {-1920, 0, 0, 1040}, 96,
     {-136, 882}},
    {"left monitor, right edge", -5, 1060, {-1920, 0, 0, 1080}, {-1920, 0, 0, 1040}, 96,
     {-30, 882}},
    {"left monitor, left edge", -1910, 1060, {-1920, 0, 0, 1080}, {-1920, 0, 0, 1040}, 96,
     {-1915, 882}},
    // A monitor above the primary one, its taskbar at the top.
    {"monitor above, top bar", 1800, -1060, {0, -1080, 1920, 0}, {0, -1040, 1920, 0}, 96,
     {1784, -1035}},
    // The taskbar on a second monitor right of the primary one.
    {"second monitor, bottom bar", 3700, 1060, {1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}, 96,
     {3684, 882}},
    {"second monitor, left bar", 1935, 900, {1920, 0, 3840, 1080}, {1980, 0, 3840, 1080}, 96,
     {1985, 722}},
    {"second monitor, left bar, right edge", 3830, 900, {1920, 0, 3840, 1080},
     {1980, 0, 3840, 1080}, 96, {3750, 722}},
    // A second monitor lower than the primary, its work area starting at
    // (1920, 120) below a top bar: the top steps in from the bar.
    {"second monitor, top bar, work area not at 0", 2500, 120, {1920, 80, 3200, 1104},
     {1920, 120, 3200, 1104}, 96, {2484, 125}},
    // At 2x (150 %): 52 x 326, anchored on column 32, 23 above the cursor.
    {"150 %, bottom bar, plain", 2700, 1580, {0, 0, 2880, 1620}, {0, 0, 2880, 1560}, 144,
     {2668, 1231}},
    {"150 %, right-edge clamp at 2x", 2870, 1580, {0, 0, 2880, 1620}, {0, 0, 2880, 1560}, 144,
     {2822, 1231}},
    {"150 %, left edge", 10, 1580, {0, 0, 2880, 1620}, {0, 0, 2880, 1560}, 144, {8, 1231}},
    {"150 %, left bar", 30, 1300, {0, 0, 2880, 1620}, {90, 0, 2880, 1620}, 144, {98, 951}},
    {"150 %, top bar, too high", 2700, 30, {0, 0, 2880, 1620}, {0, 60, 2880, 1620}, 144,
     {2668, 68}},
    {"200 %, second monitor left of the primary, right-edge clamp", -3, 2100,
     {-3840, 0, 0, 2160}, {-3840, 0, 0, 2080}, 192, {-60, 1744}},
    {"125 % is 1x with margins at 1.25", 1500, 1030, {0, 0, 1536, 1080}, {0, 0, 1536, 1040}, 120,
     {1484, 848}},
};

class PlaceOnMonitor : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(PlaceOnMonitor, Case)
{
    const MonitorCase& c = GetParam();
    EXPECT_EQ(popup::PlaceOnMonitor(c.x, c.y, c.monitor, c.workArea, popup::MetricsForDpi(c.dpi)),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Placement, PlaceOnMonitor, ::testing::ValuesIn(kMonitorCases),
                         twtest::ByCaseName());

} // namespace
