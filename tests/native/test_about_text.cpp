#include "app/AboutText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> Split(const std::wstring& text, const std::wstring& separator)
{
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::wstring::npos)
            return lines;
        start = end + separator.size();
    }
}

TEST(AboutText, ExactText)
{
    EXPECT_EQ(app::AboutText(), L"Tunewell 2.0\rMade by the Tunewell developers\r\r"
                               L"E-mail: tunewell@example.org\r"
                               L"Web: https://tunewell.example.org/");
}

TEST(AboutText, FiveLinesBrokenByCarriageReturnsOnly)
{
    const std::wstring text = app::AboutText();
    EXPECT_EQ(text.find(L'\n'), std::wstring::npos);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), L'\r');

    const std::vector<std::wstring> lines = Split(text, L"\r");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], std::wstring(L"Tunewell ") + app::AppVersion);
    EXPECT_EQ(lines[1], app::MakerLine);
    EXPECT_EQ(lines[2], L"");
    EXPECT_EQ(lines[3], app::EmailLine);
    EXPECT_EQ(lines[4], app::WebLine);
}

TEST(AboutText, PopupHintHasTheSameLinesWithoutVersion)
{
    EXPECT_EQ(app::PopupHintText(), L"Tunewell\r\nMade by the Tunewell developers\r\n"
                                   L"E-mail: tunewell@example.org\r\n"
                                   L"Web: https://tunewell.example.org/");

    const std::vector<std::wstring> hint = Split(app::PopupHintText(), L"\r\n");
    const std::vector<std::wstring> about = Split(app::AboutText(), L"\r");
    ASSERT_EQ(hint.size(), 4u);
    ASSERT_EQ(about.size(), 5u);
    EXPECT_EQ(hint[0], app::ProgramName);
    EXPECT_EQ(hint[1], about[1]);
    EXPECT_EQ(hint[2], about[3]);
    EXPECT_EQ(hint[3], about[4]);
    for (const std::wstring& line : hint)
        EXPECT_EQ(line.find_first_of(L"\r\n"), std::wstring::npos);
}

} // namespace
