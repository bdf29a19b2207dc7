#pragma once
// Where a program of Tunewell's loads DLLs from: tunewell.exe and the
// installer's helper call this first.

#include <windows.h>

namespace fw {

// DLLs loaded from here on come from System32 only, never from beside the
// program or the current directory, where somebody may have planted one of
// the same name. Looked up by name: Windows 7 has the call only with update
// KB2533623. Without it the current directory at least leaves the search.
inline void LimitDllSearchToSystem32() noexcept
{
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const auto setDefault = kernel ? reinterpret_cast<SetDefaultDllDirectoriesFn>(
                                         reinterpret_cast<void (*)()>(
                                             ::GetProcAddress(kernel, "SetDefaultDllDirectories")))
                                   : nullptr;
    if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
        ::SetDllDirectoryW(L"");
}

} // namespace fw
