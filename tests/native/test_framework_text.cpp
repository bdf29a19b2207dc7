#include "framework/Exception.h"
#include "framework/MenuText.h"
#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ReportCase {
    const char* name;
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
    ::testing::Values(ReportCase{"a letter takes a stop", L"Element not found", L"Element not found."},
                      ReportCase{"a stop is not doubled", L"Done.", L"Done."},
                      ReportCase{"question mark is above the stop", L"What?", L"What?."},
                      ReportCase{"exclamation mark is below the stop", L"Maybe!", L"Maybe!"},
                      ReportCase{"dash is just below the stop", L"Dash-", L"Dash-"},
                      ReportCase{"slash is just above the stop", L"Slash/", L"Slash/."},
                      ReportCase{"a digit takes a stop", L"Code 5", L"Code 5."},
                      ReportCase{"closing parenthesis is below the stop", L"(paren)", L"(paren)"},
                      ReportCase{"opening parenthesis is below the stop", L":(", L":("},
                      ReportCase{"an empty message stays empty", L"", L""}),
    twtest::ByCaseName());

// A test runner or a log reads a std::exception's what(): it carries the message.
TEST(Exception, WhatCarriesTheMessageInUtf8)
{
    EXPECT_STREQ(fw::Exception(L"Element not found").what(), "Element not found");
    EXPECT_STREQ(fw::Exception(L"Ger\u00E4t, 5 \u20AC, \U0001F50A").what(),
                 "Ger\xC3\xA4t, 5 \xE2\x82\xAC, \xF0\x9F\x94\x8A");
    EXPECT_STREQ(fw::Exception(L"").what(), "");
    // A surrogate without its partner is no character.
    EXPECT_STREQ(fw::Exception(std::wstring(1, wchar_t(0xD800)) + L"x").what(), "\xEF\xBF\xBDx");
    const fw::Exception e(L"kept");
    EXPECT_EQ(e.Message(), L"kept");
}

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
