// The standard library's own errors as the executable raises them: these tests
// link app/RuntimeFailures.cpp as the program does. The message is what the
// exception report shows, with its numbers filled in under the Windows
// calling convention.

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The text of what the call throws; fails the test if it throws nothing or
// the library's own std::logic_error, which would mean its throwing functions
// were linked after all.
template <typename Call>
std::string ThrownText(Call call)
{
    try {
        call();
    } catch (const std::logic_error& e) {
        ADD_FAILURE() << "the library's own std::logic_error: " << e.what();
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
    ADD_FAILURE() << "nothing thrown";
    return {};
}

TEST(RuntimeFailures, LibraryErrorsKeepTheLibrarysMessages)
{
    const std::wstring text = L"abc";
    EXPECT_EQ("basic_string::substr: __pos (which is 5) > this->size() (which is 3)",
              ThrownText([&] { (void)text.substr(5); }));
    const std::vector<int> empty;
    EXPECT_EQ("vector::_M_range_check: __n (which is 2) >= this->size() (which is 0)",
              ThrownText([&] { (void)empty.at(2); }));
    std::vector<int> growing;
    EXPECT_EQ("vector::reserve", ThrownText([&] { growing.reserve(growing.max_size() + 1); }));
    EXPECT_EQ("basic_string: construction from null is not valid",
              ThrownText([] { std::wstring none(static_cast<const wchar_t*>(nullptr)); }));
}

} // namespace
