/*
 * Raises fw::Exception for failed results. It gathers the thread's error description and the
 * system's message, and leaves the choice of wording to the text functions. A successful result
 * returns at once without touching either source.
 */
#include "audio/ComCheck.h"

#include <oleauto.h>

#include <array>
#include <cstdint>
#include <utility>

namespace audio {

namespace {

class Bstr {
public:
    Bstr() noexcept = default;
    ~Bstr() { ::SysFreeString(s_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    // Frees any string still held before handing out the slot, so an out-parameter call never
    // leaks an earlier one.
    BSTR* put() noexcept
    {
        ::SysFreeString(std::exchange(s_, nullptr));
        return &s_;
    }
    std::wstring_view view() const noexcept
    {
        return s_ ? std::wstring_view(s_, ::SysStringLen(s_)) : std::wstring_view();
    }

private:
    BSTR s_ = nullptr;
};

// Reinterprets the bits, so a failure such as 0x8007000E prints as unsigned hex.
std::uint32_t ResultBits(HRESULT result) { return static_cast<std::uint32_t>(result); }

// Takes the description the failing object left for this thread; GetErrorInfo
// also clears it, so a later failure cannot show a stale one.
std::wstring TakeErrorDescription()
{
    fw::ComPtr<IErrorInfo> info;
    if (::GetErrorInfo(0, info.put()) != S_OK || !info)
        return {};
    Bstr description;
    if (FAILED(info->GetDescription(description.put())))
        return {};
    return std::wstring(description.view());
}

} // namespace

std::wstring SystemMessage(HRESULT result)
{
    std::array<wchar_t, 1024> buffer{};
    // Language id 0 lets the system choose the language. On failure FormatMessageW returns 0, and
    // the message is then empty.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                          static_cast<DWORD>(result), 0, buffer.data(),
                                          static_cast<DWORD>(buffer.size()), nullptr);
    return std::wstring(buffer.data(), length);
}

void CheckResult(HRESULT result)
{
    if (SUCCEEDED(result))
        return;
    const std::wstring description = TakeErrorDescription();
    throw fw::Exception(DescribedResultText(ResultBits(result), description, SystemMessage(result)));
}

void CheckCreation(HRESULT result, const GUID& classId)
{
    if (SUCCEEDED(result))
        return;
    // Creation failures ignore the thread's error information; only the result and the class id
    // are reported.
    throw fw::Exception(
        CreationFailureText(ResultText(ResultBits(result), SystemMessage(result)), ClassIdText(classId)));
}

void RaiseInterfaceNotSupported()
{
    throw fw::Exception(std::wstring(InterfaceNotSupportedText));
}

} // namespace audio
