// The names the tables' cases run under: two sentences that differ must not
// come out as one name, and every name must be one GoogleTest takes.

#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

namespace {

TEST(CaseName, WordsJoinInCamelCase)
{
    EXPECT_EQ(twtest::CaseName("hover ends during a hold, then the hold ends"),
              "HoverEndsDuringAHoldThenTheHoldEnds");
    EXPECT_EQ(twtest::CaseName("the event's point"), "TheEventsPoint");
    EXPECT_EQ(twtest::CaseName("1-pixel segments, horizontal"), "1PixelSegmentsHorizontal");
    EXPECT_EQ(twtest::CaseName("WM_MOUSEHWHEEL"), "WM_MOUSEHWHEEL");
    EXPECT_EQ(twtest::CaseName("hot key 1 (Alt+NumPad plus)"), "HotKey1AltNumPadPlus");
}

TEST(CaseName, NumbersStayApartAndKeepTheirSigns)
{
    EXPECT_EQ(twtest::CaseName("-1/3 is symmetric"), "Minus1_3IsSymmetric");
    EXPECT_EQ(twtest::CaseName("1/-3 is symmetric"), "1Minus3IsSymmetric");
    EXPECT_EQ(twtest::CaseName("2.5 to even 2"), "2_5ToEven2");
    EXPECT_EQ(twtest::CaseName("left hold: (20,0) and (-16,-12) (400) step"),
              "LeftHold20_0AndMinus16Minus12_400Step");
    EXPECT_EQ(twtest::CaseName("fine wheel +30"), "FineWheelPlus30");
    EXPECT_EQ(twtest::CaseName("hot key 0x1'0000'0000"), "HotKey0x100000000");
    EXPECT_EQ(twtest::CaseName("vertical, below Height - 4"), "VerticalBelowHeight4");
}

TEST(CaseName, LeavesOutWhatGoogleTestRefuses)
{
    EXPECT_EQ(twtest::CaseName("__a_ b_ ü?"), "AB");
    EXPECT_EQ(twtest::CaseName(":("), "");
}

} // namespace
