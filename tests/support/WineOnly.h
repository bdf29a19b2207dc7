#pragma once
// A test that holds only under Wine, because it counts on something Wine does
// and Windows need not (Wine activates every window it shows, and keeps a
// work area set by one process to that process). On Windows it is skipped,
// and the reason lands in the report.

#include <windows.h>

#include <gtest/gtest.h>

namespace twtest {

inline bool UnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace twtest

// At the start of the test's body.
#define TW_ONLY_UNDER_WINE(reason)                                                                 \
    do {                                                                                           \
        if (!::twtest::UnderWine())                                                                \
            GTEST_SKIP() << "holds only under Wine: " << (reason);                                 \
    } while (0)
