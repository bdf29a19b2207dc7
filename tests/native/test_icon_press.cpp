#include "framework/IconPress.h"
#include "tests/native/CaseName.h"
#include "tests/native/MouseMessages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using fw::IconArea;
using fw::IconAreaKind;
using fw::PixelPoint;
using fw::PixelRect;
using fw::PressHold;

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kFalse = 1; // S_FALSE
constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);
// E_NOTIMPL, the answer of a shell that cannot tell where its icons are (Wine).
constexpr std::int32_t kNotImpl = static_cast<std::int32_t>(0x80004001u);

// A 1920 x 1080 screen with a 48-pixel taskbar at the bottom and a second
// one on a monitor to the left, at 150 % (the hook's physical pixels).
const std::vector<PixelRect> kTaskbars = {{0, 1032, 1920, 1080}, {-1920, 1032, 0, 1080}};
// A 24-pixel icon: 16 pixels at 150 %.
constexpr PixelRect kIcon{1800, 1044, 1824, 1068};

// --- where the icon is ----------------------------------------------------------

struct AreaCase {
    const char* name;
    std::int32_t result;
    PixelRect rect;
    bool moved;
    PixelPoint lastMove;
    IconAreaKind kind;
    PixelRect expected;
};

const AreaCase kAreaCases[] = {
    {"S_OK with the icon on the taskbar", kOk, kIcon, true, {1, 1}, IconAreaKind::Rect, kIcon},
    {"S_FALSE with a right rectangle counts", kFalse, kIcon, false, {}, IconAreaKind::Rect, kIcon},
    {"on the taskbar of the monitor to the left", kOk, {-30, 1044, -6, 1068}, false, {},
     IconAreaKind::Rect, {-30, 1044, -6, 1068}},
    {"an empty rectangle is none, and the latest move's point stands in", kOk,
     {1800, 1044, 1800, 1068}, true, {1800, 1050}, IconAreaKind::MovePoint,
     {1800, 1050, 1801, 1051}},
    {"an empty rectangle before any move: none", kOk, {1800, 1044, 1800, 1068}, false, {},
     IconAreaKind::None, {}},
    {"an upside-down rectangle is none", kOk, {1824, 1068, 1800, 1044}, false, {},
     IconAreaKind::None, {}},
    {"in the closed overflow flyout, above the taskbar: none", kOk, {1800, 980, 1824, 1004}, true,
     {1810, 990}, IconAreaKind::None, {}},
    {"half over the taskbar's top edge: none", kOk, {1800, 1020, 1824, 1044}, false, {},
     IconAreaKind::None, {}},
    {"a failure other than E_NOTIMPL after a move: the move's point", kFail, kIcon, true,
     {1810, 1050}, IconAreaKind::MovePoint, {1810, 1050, 1811, 1051}},
    {"a failure other than E_NOTIMPL before any move: none", kFail, kIcon, false, {},
     IconAreaKind::None, {}},
    {"a rectangle off every taskbar, the move's point on one: the point", kOk,
     {1800, 980, 1824, 1004}, true, {1810, 1050}, IconAreaKind::MovePoint,
     {1810, 1050, 1811, 1051}},
    {"E_NOTIMPL after a move: the move's point", kNotImpl, {}, true, {1810, 1050},
     IconAreaKind::MovePoint, {1810, 1050, 1811, 1051}},
    {"E_NOTIMPL before any move: none", kNotImpl, {}, false, {}, IconAreaKind::None, {}},
    {"E_NOTIMPL with the move's point off every taskbar: none", kNotImpl, {}, true, {220, 180},
     IconAreaKind::None, {}},
    {"E_NOTIMPL with the move's point on the left monitor's taskbar", kNotImpl, {}, true,
     {-5, 1079}, IconAreaKind::MovePoint, {-5, 1079, -4, 1080}},
};

class IconAreaTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(IconAreaTest, Case)
{
    const AreaCase& c = GetParam();
    const IconArea area = fw::IconAreaFrom(c.result, c.rect, kTaskbars.data(), kTaskbars.size(),
                                           c.moved ? &c.lastMove : nullptr);
    EXPECT_EQ(area.Kind, c.kind);
    if (c.kind != IconAreaKind::None) {
        EXPECT_EQ(area.Rect.Left, c.expected.Left);
        EXPECT_EQ(area.Rect.Top, c.expected.Top);
        EXPECT_EQ(area.Rect.Right, c.expected.Right);
        EXPECT_EQ(area.Rect.Bottom, c.expected.Bottom);
    }
    EXPECT_EQ(fw::IconRectCounts(c.result, c.rect, kTaskbars.data(), kTaskbars.size()),
              c.kind == IconAreaKind::Rect);
}

INSTANTIATE_TEST_SUITE_P(IconPress, IconAreaTest, ::testing::ValuesIn(kAreaCases),
                         twtest::ByCaseName());

TEST(IconPress, NoTaskbarNoRectangle)
{
    EXPECT_FALSE(fw::IconRectCounts(kOk, kIcon, nullptr, 0));
}

// --- which hold a press starts ---------------------------------------------------

using namespace twtest; // the mouse messages

const IconArea kRectArea{IconAreaKind::Rect, kIcon};
const IconArea kMovePoint{IconAreaKind::MovePoint, {1810, 1050, 1811, 1051}};
const IconArea kNowhere{};

struct HoldCase {
    const char* name;
    std::uint32_t message;
    PixelPoint point;
    bool swapped;
    bool hookIn;
    IconArea area;
    PressHold expected;
};

const HoldCase kHoldCases[] = {
    {"left press on the icon", kLButtonDown, {1810, 1050}, false, true, kRectArea, PressHold::Left},
    {"right press on the icon", kRButtonDown, {1810, 1050}, false, true, kRectArea,
     PressHold::Right},
    {"left press on its top-left pixel", kLButtonDown, {1800, 1044}, false, true, kRectArea,
     PressHold::Left},
    {"left press just past its right edge: a neighbouring icon", kLButtonDown, {1824, 1050}, false,
     true, kRectArea, PressHold::None},
    {"left press just below it", kLButtonDown, {1810, 1068}, false, true, kRectArea,
     PressHold::None},
    {"left press off the icon", kLButtonDown, {900, 500}, false, true, kRectArea, PressHold::None},
    {"middle press on the icon", kMButtonDown, {1810, 1050}, false, true, kRectArea,
     PressHold::None},
    {"x button press on the icon", kXButtonDown, {1810, 1050}, false, true, kRectArea,
     PressHold::None},
    {"swapped: the physical left is the right", kLButtonDown, {1810, 1050}, true, true, kRectArea,
     PressHold::Right},
    {"swapped: the physical right is the left", kRButtonDown, {1810, 1050}, true, true, kRectArea,
     PressHold::Left},
    {"release on the icon", kLButtonUp, {1810, 1050}, false, true, kRectArea, PressHold::None},
    {"double-click message on the icon", kLButtonDblClk, {1810, 1050}, false, true, kRectArea,
     PressHold::None},
    {"move on the icon", kMouseMove, {1810, 1050}, false, true, kRectArea, PressHold::None},
    {"wheel on the icon", kWheel, {1810, 1050}, false, true, kRectArea, PressHold::None},
    {"popup hidden: no hook, no hold", kLButtonDown, {1810, 1050}, false, false, kRectArea,
     PressHold::None},
    {"icon nowhere known", kLButtonDown, {1810, 1050}, false, true, kNowhere, PressHold::None},
    {"exactly on the latest move's point", kLButtonDown, {1810, 1050}, false, true, kMovePoint,
     PressHold::Left},
    {"one pixel right of the latest move's point", kLButtonDown, {1811, 1050}, false, true,
     kMovePoint, PressHold::None},
    {"one pixel above the latest move's point", kRButtonDown, {1810, 1049}, false, true,
     kMovePoint, PressHold::None},
    // The shell's rectangle and the hook's point in one space: 16 logical
    // pixels at 150 % are 24 physical ones, and a press on the icon's
    // physical bottom-right pixel is on it.
    {"150 %: the 24-pixel icon's bottom-right pixel", kLButtonDown, {1823, 1067}, false, true,
     kRectArea, PressHold::Left},
};

class PressHoldTest : public ::testing::TestWithParam<HoldCase> {};

TEST_P(PressHoldTest, Case)
{
    const HoldCase& c = GetParam();
    EXPECT_EQ(fw::PressHoldFor(c.message, c.point, c.swapped, c.hookIn, c.area), c.expected);
}

INSTANTIATE_TEST_SUITE_P(IconPress, PressHoldTest, ::testing::ValuesIn(kHoldCases),
                         twtest::ByCaseName());

} // namespace
