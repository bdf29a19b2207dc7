/*
 * Builds the error texts the user reads from plain values, with no platform calls. An object's
 * description is preferred, then the system's message, then a hex fallback.
 */
#include "audio/OleErrorText.h"

namespace audio {

namespace {

constexpr wchar_t HexDigits[] = L"0123456789ABCDEF";

void AppendHex(std::wstring& text, std::uint32_t value, int digits)
{
    // Most significant digit first: the value 0x1A with 2 digits shifts by 4, then by 0, giving
    // "1A".
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text += HexDigits[(value >> shift) & 0xF];
}

} // namespace

std::wstring TrimMessage(std::wstring_view text)
{
    std::size_t length = text.size();
    // Example: "Not found.\r\n" trims to "Not found". A text of only dots and blanks trims to
    // empty, which the callers treat as no message.
    while (length > 0 && (text[length - 1] < 33 || text[length - 1] == L'.'))
        --length;
    return std::wstring(text.substr(0, length));
}

std::wstring ResultText(std::uint32_t result, std::wstring_view systemMessage)
{
    std::wstring text = TrimMessage(systemMessage);
    if (text.empty()) {
        text = L"OLE error ";
        AppendHex(text, result, 8);
    }
    return text;
}

std::wstring DescribedResultText(std::uint32_t result, std::wstring_view description,
                                 std::wstring_view systemMessage)
{
    std::wstring text = TrimMessage(description);
    if (text.empty())
        text = ResultText(result, systemMessage);
    return text;
}

std::wstring CreationFailureText(std::wstring_view resultText, std::wstring_view classId)
{
    std::wstring text(resultText);
    text += L", ClassID: ";
    text += classId;
    return text;
}

std::wstring GuidText(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3,
                      const std::array<std::uint8_t, 8>& data4)
{
    std::wstring text = L"{";
    AppendHex(text, data1, 8);
    text += L'-';
    AppendHex(text, data2, 4);
    text += L'-';
    AppendHex(text, data3, 4);
    text += L'-';
    // The last eight bytes are written as two bytes, a dash, then six bytes, as the registry
    // writes them.
    AppendHex(text, data4[0], 2);
    AppendHex(text, data4[1], 2);
    text += L'-';
    for (std::size_t i = 2; i < data4.size(); ++i)
        AppendHex(text, data4[i], 2);
    text += L'}';
    return text;
}

} // namespace audio
