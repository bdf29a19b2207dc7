// Each case of a table runs as its own test, named after the sentence that
// describes it, so ctest lists it and a failure says which case it was.
//
//   class Percentage : public ::testing::TestWithParam<PercentageCase> {};
//   TEST_P(Percentage, Case) { const PercentageCase& c = GetParam(); ... }
//   INSTANTIATE_TEST_SUITE_P(MeterArithmetic, Percentage,
//                            ::testing::ValuesIn(kPercentageCases), twtest::ByCaseName());
//
// runs "23 of 40" as MeterArithmetic/Percentage.Case/23Of40. GoogleTest stops
// at start-up, naming the table, if two cases of one table come out the same.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace twtest {

// The sentence in CamelCase, with what GoogleTest cannot take in a name left
// out: "hover ends at 18 px" is HoverEndsAt18Px. So that different sentences
// stay different names, a sign before a number is spelled out ("-1/3" is
// Minus1_3), numbers that only punctuation separated are kept apart with '_'
// ("(20,0)" is 20_0, "2.5" is 2_5), an apostrophe joins ("0x1'0000" is 0x10000)
// and an underscore between two letters or digits stays (WM_KEYDOWN).
inline std::string CaseName(std::string_view sentence)
{
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto isAlnum = [&](char c) {
        return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    auto at = [&](std::size_t i) { return i < sentence.size() ? sentence[i] : '\0'; };

    std::string name;
    bool wordStart = true; // the next letter begins a word
    bool apart = false;    // something left out since the last character kept
    for (std::size_t i = 0; i < sentence.size(); ++i) {
        const char c = sentence[i];
        const char before = i > 0 ? sentence[i - 1] : '\0';
        if (isAlnum(c)) {
            if (apart && isDigit(c) && !name.empty() && isDigit(name.back()))
                name += '_';
            name += (wordStart && c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            wordStart = false;
            apart = false;
        } else if (c == '\'') {
            // Joins: "event's" and digit groups read as one word.
        } else if (c == '_' && isAlnum(before) && isAlnum(at(i + 1))) {
            name += '_';
            apart = false;
        } else if ((c == '-' || c == '+') && isDigit(at(i + 1)) && !isAlnum(before)) {
            name += c == '-' ? "Minus" : "Plus";
            wordStart = false;
            apart = false;
        } else {
            wordStart = true;
            apart = true;
        }
    }
    return name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for tables whose cases carry
// their sentence in `name`.
struct ByCaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return CaseName(info.param.name);
    }
};

} // namespace twtest
