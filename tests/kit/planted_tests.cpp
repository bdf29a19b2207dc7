// A component test program for the kit's own tests: one test passes, one
// fails on purpose, so a kit holding it must report the failure by name.
#include <gtest/gtest.h>

TEST(Planted, Passes) { EXPECT_EQ(2, 1 + 1); }

TEST(Planted, FailsOnPurpose) { EXPECT_EQ(3, 1 + 1) << "planted failure"; }
