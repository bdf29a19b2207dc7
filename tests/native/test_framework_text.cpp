#include "framework/Exception.h"
#include "framework/MenuText.h"

#include <gtest/gtest.h>

namespace {

struct ReportCase {
    const wchar_t* message;
    const wchar_t* shown;
};

class ReportTextTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportTextTest, AppendsFullStopOnlyAfterCharactersAboveIt)
{
    EXPECT_EQ(fw::ReportText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    FullStopRule, ReportTextTest,
    ::testing::Values(ReportCase{L"Element not found", L"Element not found."},
                      ReportCase{L"Done.", L"Done."},
                      ReportCase{L"What?", L"What?."},       // '?' is above '.'
                      ReportCase{L"Maybe!", L"Maybe!"},      // '!' is below '.'
                      ReportCase{L"Dash-", L"Dash-"},        // '-' is just below '.'
                      ReportCase{L"Slash/", L"Slash/."},     // '/' is just above '.'
                      ReportCase{L"Code 5", L"Code 5."},
                      ReportCase{L"(paren)", L"(paren)"},
                      ReportCase{L":(", L":("},              // '(' is below '.'
                      ReportCase{L"", L""}));

TEST(AutoHotKeys, TrayMenuGetsFirstFreeLetters)
{
    const auto shown = fw::AutoHotKeys({L"About", L"Help", L"-", L"Exit"});
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"&About", L"&Help", L"-", L"&Exit"}));
}

TEST(AutoHotKeys, TakenLettersMoveOnAndKeysAlreadyGivenAreKept)
{
    const auto shown = fw::AutoHotKeys({L"Save", L"Save as", L"E&xit", L"x"});
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"&Save", L"S&ave as", L"E&xit", L"x"}));
}

} // namespace
