#pragma once
// Turning failed COM results into the program's exception, with the texts the
// user reads in the error report.

#include "audio/OleErrorText.h"
#include "framework/ComPtr.h"
#include "framework/Exception.h"

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <string>

namespace audio {

// A class id as the registry and the error texts write it.
inline std::wstring ClassIdText(const GUID& id)
{
    return GuidText(static_cast<std::uint32_t>(id.Data1), id.Data2, id.Data3,
                    {id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                     id.Data4[7]});
}

// The system's message for a result, untrimmed; empty when the system has none.
std::wstring SystemMessage(HRESULT result);

// For a call whose object may leave a description in the thread's error
// information (GetErrorInfo): raises fw::Exception on failure, with that
// description, else the system's message, else "OLE error XXXXXXXX".
void CheckResult(HRESULT result);

// For CoCreateInstance: raises with "<text for the result>, ClassID: {...}".
void CheckCreation(HRESULT result, const GUID& classId);

// Raises "Interface not supported": an object lacks an interface we need.
[[noreturn]] void RaiseInterfaceNotSupported();

// The object's interface iid, or "Interface not supported" when it has none. A
// null object counts as lacking it: a server that hands back nothing with
// success must not be called through.
template <typename T>
fw::ComPtr<T> QueryInterfaceOrRaise(IUnknown* object, const IID& iid)
{
    fw::ComPtr<T> result;
    if (object == nullptr || FAILED(object->QueryInterface(iid, result.put_void())) || !result)
        RaiseInterfaceNotSupported();
    return result;
}

} // namespace audio
