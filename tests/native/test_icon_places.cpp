// Where notification icons show: which windows of the shell count as places
// for the icon, and what the program and the kit's driver then make of the
// shell's rectangle and of the latest mouse move's point.

#include "framework/IconPlaces.h"
#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using fw::IconAreaKind;
using fw::IconPlaceKind;
using fw::PixelPoint;
using fw::PixelRect;

// --- the classes ------------------------------------------------------------------

struct KindCase {
    const char* name;
    const wchar_t* className;
    IconPlaceKind kind;
};

const KindCase kKindCases[] = {
    {"the main taskbar", L"Shell_TrayWnd", IconPlaceKind::Taskbar},
    {"a taskbar on another monitor", L"Shell_SecondaryTrayWnd", IconPlaceKind::Taskbar},
    {"Windows 10's overflow flyout", L"NotifyIconOverflowWindow", IconPlaceKind::Flyout},
    {"Windows 11's overflow flyout", L"TopLevelWindowForOverflowXamlIsland", IconPlaceKind::Flyout},
    {"the notification area inside the taskbar is no top-level window", L"TrayNotifyWnd",
     IconPlaceKind::None},
    {"a class name differing in case", L"shell_traywnd", IconPlaceKind::None},
    {"a longer name that begins like one", L"Shell_TrayWndX", IconPlaceKind::None},
    {"a shorter one", L"Shell_Tray", IconPlaceKind::None},
    {"no name", L"", IconPlaceKind::None},
};

class PlaceKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(PlaceKindTest, Case)
{
    EXPECT_EQ(fw::IconPlaceKindOf(GetParam().className), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(IconPlaces, PlaceKindTest, ::testing::ValuesIn(kKindCases),
                         twtest::ByCaseName());

// --- the places and the icon ------------------------------------------------------

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);
constexpr std::int32_t kNotImpl = static_cast<std::int32_t>(0x80004001u);

// A 1920 x 1080 primary display with its 48-pixel taskbar at the bottom, and
// a monitor to its left with a taskbar of its own.
constexpr PixelRect kTaskbar{0, 1032, 1920, 1080};
constexpr PixelRect kSecondary{-1920, 1032, 0, 1080};
// Windows 10's flyout and Windows 11's, each opened above the taskbar's right end.
constexpr PixelRect kFlyout10{1700, 900, 1860, 1024};
constexpr PixelRect kFlyout11{1560, 780, 1860, 1020};
// An icon inside either flyout.
constexpr PixelRect kInFlyout{1780, 940, 1804, 964};
constexpr PixelPoint kInFlyoutPoint{1790, 950};

struct Window {
    const wchar_t* className;
    bool visible;
    bool cloaked;
    PixelRect rect;
};

const Window kMain{L"Shell_TrayWnd", true, false, kTaskbar};
const Window kOther{L"Shell_SecondaryTrayWnd", true, false, kSecondary};

struct PlaceCase {
    const char* name;
    std::vector<Window> windows;
    std::int32_t result;
    PixelRect rect;
    bool moved;
    PixelPoint lastMove;
    IconAreaKind kind;
};

const PlaceCase kPlaceCases[] = {
    {"in Windows 10's open flyout: the shell's rectangle",
     {kMain, {L"NotifyIconOverflowWindow", true, false, kFlyout10}}, kOk, kInFlyout, false, {},
     IconAreaKind::Rect},
    {"in Windows 10's closed flyout: the shell's stale rectangle is none",
     {kMain, {L"NotifyIconOverflowWindow", false, false, kFlyout10}}, kOk, kInFlyout, false, {},
     IconAreaKind::None},
    {"in Windows 10's closed flyout, a move seen there before it closed: none",
     {kMain, {L"NotifyIconOverflowWindow", false, false, kFlyout10}}, kOk, kInFlyout, true,
     kInFlyoutPoint, IconAreaKind::None},
    {"in Windows 11's open flyout: the shell's rectangle",
     {kMain, {L"TopLevelWindowForOverflowXamlIsland", true, false, kFlyout11}}, kOk, kInFlyout,
     false, {}, IconAreaKind::Rect},
    {"in Windows 11's open flyout, the shell's rectangle elsewhere: the move's point",
     {kMain, {L"TopLevelWindowForOverflowXamlIsland", true, false, kFlyout11}}, kOk,
     {1800, 1100, 1824, 1124}, true, kInFlyoutPoint, IconAreaKind::MovePoint},
    {"in Windows 11's open flyout, the shell failing: the move's point",
     {kMain, {L"TopLevelWindowForOverflowXamlIsland", true, false, kFlyout11}}, kFail, {}, true,
     kInFlyoutPoint, IconAreaKind::MovePoint},
    {"in Windows 11's open flyout under Wine's E_NOTIMPL: the move's point",
     {kMain, {L"TopLevelWindowForOverflowXamlIsland", true, false, kFlyout11}}, kNotImpl, {},
     true, kInFlyoutPoint, IconAreaKind::MovePoint},
    {"in Windows 11's flyout, cloaked: none",
     {kMain, {L"TopLevelWindowForOverflowXamlIsland", true, true, kFlyout11}}, kOk, kInFlyout,
     true, kInFlyoutPoint, IconAreaKind::None},
    {"in Windows 11's hidden flyout: none",
     {kMain, {L"TopLevelWindowForOverflowXamlIsland", false, false, kFlyout11}}, kOk, kInFlyout,
     true, kInFlyoutPoint, IconAreaKind::None},
    {"Windows 11's flyout open with no size: none",
     {kMain, {L"TopLevelWindowForOverflowXamlIsland", true, false, {1860, 1020, 1860, 1020}}},
     kNotImpl, {}, true, kInFlyoutPoint, IconAreaKind::None},
    {"on the taskbar of the monitor to the left: the shell's rectangle", {kOther, kMain}, kOk,
     {-60, 1044, -36, 1068}, false, {}, IconAreaKind::Rect},
    {"on a hidden taskbar of the monitor to the left: none",
     {kMain, {L"Shell_SecondaryTrayWnd", false, false, kSecondary}}, kOk, {-60, 1044, -36, 1068},
     true, {-50, 1050}, IconAreaKind::None},
    {"on a cloaked taskbar: none", {{L"Shell_TrayWnd", true, true, kTaskbar}}, kOk,
     {1800, 1044, 1824, 1068}, false, {}, IconAreaKind::None},
    {"half on the taskbar: none", {kMain}, kOk, {1800, 1020, 1824, 1044}, false, {},
     IconAreaKind::None},
    {"half on the taskbar, the latest move on it: the move's point", {kMain}, kOk,
     {1800, 1020, 1824, 1044}, true, {1810, 1040}, IconAreaKind::MovePoint},
    {"half on the open flyout, half above it: none",
     {kMain, {L"NotifyIconOverflowWindow", true, false, kFlyout10}}, kOk, {1780, 890, 1804, 914},
     false, {}, IconAreaKind::None},
    {"across the open flyout's lower edge onto the taskbar: none",
     {kMain, {L"NotifyIconOverflowWindow", true, false, {1700, 900, 1860, 1032}}}, kOk,
     {1800, 1020, 1824, 1044}, false, {}, IconAreaKind::None},
    {"in a window of another class where a flyout would be: none",
     {kMain, {L"TwProbeWindow", true, false, kFlyout11}}, kOk, kInFlyout, true, kInFlyoutPoint,
     IconAreaKind::None},
};

class PlaceRuleTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceRuleTest, Case)
{
    const PlaceCase& c = GetParam();
    // The places among the windows, as the program and the driver gather them.
    std::vector<PixelRect> places;
    for (const Window& w : c.windows) {
        const fw::ShellWindow window{fw::IconPlaceKindOf(w.className), w.visible, w.cloaked, w.rect};
        if (fw::IsIconPlace(window))
            places.push_back(window.Rect);
    }
    const fw::IconArea area = fw::IconAreaFrom(c.result, c.rect, places.data(), places.size(),
                                               c.moved ? &c.lastMove : nullptr);
    EXPECT_EQ(area.Kind, c.kind);
    if (c.kind == IconAreaKind::MovePoint) {
        EXPECT_EQ(area.Rect.Left, c.lastMove.X);
        EXPECT_EQ(area.Rect.Top, c.lastMove.Y);
        EXPECT_EQ(area.Rect.Right, c.lastMove.X + 1);
        EXPECT_EQ(area.Rect.Bottom, c.lastMove.Y + 1);
    }
    // The driver's rule for the shell's rectangle is the same.
    EXPECT_EQ(fw::IconRectCounts(c.result, c.rect, places.data(), places.size()),
              c.kind == IconAreaKind::Rect);
}

INSTANTIATE_TEST_SUITE_P(IconPlaces, PlaceRuleTest, ::testing::ValuesIn(kPlaceCases),
                         twtest::ByCaseName());

} // namespace
