#pragma once
// The one exception type of the program. Whatever escapes an event handler is
// caught by the component layer and shown to the user in the exception report.

#include <exception>
#include <string>
#include <vector>

namespace fw {

class Exception : public std::exception {
public:
    explicit Exception(std::wstring message) : message_(std::move(message)), what_(Utf8(message_)) {}
    const std::wstring& Message() const noexcept { return message_; }
    // The message in UTF-8, for whoever reads a std::exception: a test runner
    // or a log prints every character of it.
    const char* what() const noexcept override { return what_.data(); }

private:
    // Ends in a null character. Not a std::string: the program would take in
    // the library's whole narrow string code (22 KB) for this one text.
    static std::vector<char> Utf8(const std::wstring& text);

    std::wstring message_;
    std::vector<char> what_;
};

// The text the exception report shows: the message, with a full stop appended
// when its last character's code is above that of '.'.
std::wstring ReportText(const std::wstring& message);

} // namespace fw
