#include "app/AlreadyRunning.h"

namespace app {

namespace {
// The system's error codes, without its headers.
constexpr std::uint32_t kAccessDenied = 5;   // ERROR_ACCESS_DENIED
constexpr std::uint32_t kAlreadyExists = 183; // ERROR_ALREADY_EXISTS
} // namespace

StartKind StartKindFor(bool gotHandle, std::uint32_t lastError) noexcept
{
    if (gotHandle)
        return lastError == kAlreadyExists ? StartKind::AlreadyRunning : StartKind::First;
    return lastError == kAccessDenied ? StartKind::AlreadyRunning : StartKind::First;
}

bool AnswersRequest(bool flagWasSet, bool senderSetFlag) noexcept
{
    return flagWasSet || !senderSetFlag;
}

} // namespace app
