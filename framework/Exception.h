#pragma once
// The one exception type of the program. Whatever escapes an event handler is
// caught by the component layer and shown to the user in the exception report.

#include <exception>
#include <string>

namespace fw {

class Exception : public std::exception {
public:
    explicit Exception(std::wstring message) : message_(std::move(message)) {}
    const std::wstring& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return "Tunewell exception"; }

private:
    std::wstring message_;
};

// The text the exception report shows: the message, with a full stop appended
// when its last character's code is above that of '.'.
std::wstring ReportText(const std::wstring& message);

} // namespace fw
