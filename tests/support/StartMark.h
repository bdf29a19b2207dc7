// For the test tools that the shell tests run under Wine: when the variable
// TW_STARTED names a file, the tool makes it before anything else. The tests
// can then tell a run that answered "no" from a process that ended before it
// ever got here, and start only the latter once more.
#pragma once

#include <windows.h>

namespace twtest {

inline void MarkStarted()
{
    constexpr DWORD capacity = MAX_PATH * 2;
    wchar_t path[capacity] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"TW_STARTED", path, capacity);
    if (length == 0 || length >= capacity)
        return;
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
}

} // namespace twtest
