#pragma once
// The texts of the errors the endpoint backend raises. The Win32 side fetches the
// system's message and the object's error description; these decide what the
// user reads.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace audio {

// What "Interface not supported" errors say when an object lacks an interface.
inline constexpr std::wstring_view InterfaceNotSupportedText = L"Interface not supported";

// Drops trailing characters with a code below 33 (blanks, line breaks, NULs) and
// trailing full stops, in any mix: system messages end in ".\r\n", and the error
// report adds its own full stop.
std::wstring TrimMessage(std::wstring_view text);

// The text for a failure result: the system's message for it, trimmed. When the
// system has no message, or only one that trims to nothing, an empty report would
// tell the user nothing, so the result is shown as "OLE error 8007000E".
std::wstring ResultText(std::uint32_t result, std::wstring_view systemMessage);

// The text for a failed call whose object may have left a description in the
// thread's error information: that description, trimmed, when it says anything;
// otherwise the text for the result.
std::wstring DescribedResultText(std::uint32_t result, std::wstring_view description,
                                 std::wstring_view systemMessage);

// The text when a class cannot be created: "<result text>, ClassID: <class id>".
std::wstring CreationFailureText(std::wstring_view resultText, std::wstring_view classId);

// A class id as the registry writes it: "{BCDE0395-E52F-467C-8E3D-C4579291692E}".
std::wstring GuidText(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3,
                      const std::array<std::uint8_t, 8>& data4);

} // namespace audio
