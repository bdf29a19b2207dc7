#include "audio/OleErrorText.h"
#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct TrimCase {
    const char* name;
    std::wstring input;
    std::wstring expected;
};

std::vector<TrimCase> TrimCases()
{
    return {
        {"system message ending", L"Element not found.\r\n", L"Element not found"},
        {"nothing to trim", L"Out of memory", L"Out of memory"},
        {"stops and blanks mixed", L"Device gone . .\t. \r\n", L"Device gone"},
        {"an embedded NUL and code 32 go", std::wstring(L"Gone\0 ", 6), L"Gone"},
        {"code 33 stays", L"Gone!", L"Gone!"},
        {"inner full stops and blanks stay", L"v1.2 is gone.", L"v1.2 is gone"},
        {"leading blanks stay", L"  x.", L"  x"},
        {"only stops and blanks", L". .\r\n", L""},
        {"empty", L"", L""},
    };
}

class TrimsTrailingBlanksControlsAndFullStops : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimsTrailingBlanksControlsAndFullStops, Case)
{
    const TrimCase& c = GetParam();
    EXPECT_EQ(audio::TrimMessage(c.input), c.expected);
}

INSTANTIATE_TEST_SUITE_P(OleErrorText, TrimsTrailingBlanksControlsAndFullStops, ::testing::ValuesIn(TrimCases()),
                         twtest::ByCaseName());

struct ResultCase {
    const char* name;
    std::uint32_t result;
    std::wstring description;
    std::wstring systemMessage;
    std::wstring expected;
};

std::vector<ResultCase> ResultCases()
{
    return {
        {"system message trimmed", 0x80070490, L"", L"Element not found.\r\n", L"Element not found"},
        {"no system message", 0x88890004, L"", L"", L"OLE error 88890004"},
        {"hex is upper case and eight digits", 0x0000ABCD, L"", L"", L"OLE error 0000ABCD"},
        {"a system message of only stops", 0x80004005, L"", L" .\r\n", L"OLE error 80004005"},
        {"description wins", 0x80070490, L"The device went away.", L"Element not found.\r\n",
         L"The device went away"},
        {"a blank description is no description", 0x80070490, L" \r\n", L"Element not found.",
         L"Element not found"},
        {"blank description and no message", 0x8007000E, L".", L"", L"OLE error 8007000E"},
    };
}

class ChoosesDescriptionThenSystemMessageThenNumber : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ChoosesDescriptionThenSystemMessageThenNumber, Case)
{
    const ResultCase& c = GetParam();
    EXPECT_EQ(audio::DescribedResultText(c.result, c.description, c.systemMessage), c.expected);
    if (c.description.empty()) {
        EXPECT_EQ(audio::ResultText(c.result, c.systemMessage), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(OleErrorText, ChoosesDescriptionThenSystemMessageThenNumber,
                         ::testing::ValuesIn(ResultCases()), twtest::ByCaseName());

TEST(OleErrorText, NamesTheClassThatCouldNotBeCreated)
{
    const std::wstring classId =
        audio::GuidText(0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E});
    EXPECT_EQ(classId, L"{BCDE0395-E52F-467C-8E3D-C4579291692E}");
    EXPECT_EQ(audio::GuidText(0x1, 0x2, 0x3, {0, 0, 0, 0, 0, 0, 0, 0xA}),
              L"{00000001-0002-0003-0000-00000000000A}");

    EXPECT_EQ(audio::CreationFailureText(L"Class not registered", classId),
              L"Class not registered, ClassID: {BCDE0395-E52F-467C-8E3D-C4579291692E}");
}

} // namespace
