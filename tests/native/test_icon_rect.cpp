#include "framework/IconPress.h"
#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using ScreenRect = fw::PixelRect;

constexpr std::int32_t Ok = 0;
constexpr std::int32_t False = 1;                                        // S_FALSE
constexpr std::int32_t NotImplemented = static_cast<std::int32_t>(0x80004001u); // E_NOTIMPL
constexpr std::int32_t Failed = static_cast<std::int32_t>(0x80004005u);         // E_FAIL

// A 1920 x 1080 screen with a 48-pixel taskbar at the bottom.
constexpr ScreenRect Taskbar{0, 1032, 1920, 1080};
// The overflow flyout, open above the taskbar's right end.
constexpr ScreenRect Flyout{1700, 900, 1860, 1024};
// A taskbar on a second monitor left of the primary one.
constexpr ScreenRect LeftTaskbar{-1280, 984, 0, 1024};

struct IconRectCase {
    const char* name;
    std::int32_t result;
    ScreenRect icon;
    std::vector<ScreenRect> areas;
    bool counts;
};

const IconRectCase kCases[] = {
    {"on the taskbar", Ok, {1800, 1040, 1824, 1064}, {Taskbar}, true},
    {"S_FALSE with a right place", False, {1800, 1040, 1824, 1064}, {Taskbar}, true},
    {"a failure whatever the place", Failed, {1800, 1040, 1824, 1064}, {Taskbar}, false},
    {"not implemented", NotImplemented, {0, 0, 0, 0}, {Taskbar}, false},
    {"empty rectangle on the taskbar", Ok, {1800, 1040, 1800, 1064}, {Taskbar}, false},
    {"upside-down rectangle", Ok, {1800, 1064, 1824, 1040}, {Taskbar}, false},
    {"the closed flyout's stale place above the taskbar", Ok, {1780, 940, 1804, 964}, {Taskbar}, false},
    {"in the open flyout", Ok, {1780, 940, 1804, 964}, {Taskbar, Flyout}, true},
    {"at the screen's corner", Ok, {0, 0, 24, 24}, {Taskbar}, false},
    {"down to the taskbar's last row", Ok, {1800, 1056, 1824, 1080}, {Taskbar}, true},
    {"reaching below the taskbar", Ok, {1800, 1060, 1824, 1081}, {Taskbar}, false},
    {"on a taskbar at negative coordinates", Ok, {-60, 992, -36, 1016}, {LeftTaskbar, Taskbar}, true},
    {"no area known", Ok, {1800, 1040, 1824, 1064}, {}, false},
};

class IconRectRule : public ::testing::TestWithParam<IconRectCase> {};

TEST_P(IconRectRule, Case)
{
    const IconRectCase& c = GetParam();
    EXPECT_EQ(c.counts, fw::IconRectCounts(c.result, c.icon, c.areas.data(), c.areas.size()));
}

INSTANTIATE_TEST_SUITE_P(IconRect, IconRectRule, ::testing::ValuesIn(kCases), twtest::ByCaseName());

} // namespace
