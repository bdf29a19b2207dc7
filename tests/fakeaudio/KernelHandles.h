#pragma once
// Owners for the kernel handles, views and registry keys the fake uses.

#include "framework/Handles.h"

#include <windows.h>

namespace fakeaudio {

struct HandleCloser { void operator()(HANDLE h) const noexcept { ::CloseHandle(h); } };
struct ViewCloser { void operator()(void* view) const noexcept { ::UnmapViewOfFile(view); } };
struct KeyCloser { void operator()(HKEY key) const noexcept { ::RegCloseKey(key); } };

// CreateFileW fails with INVALID_HANDLE_VALUE, not null: test before owning.
using OwnedHandle = fw::UniqueHandle<HANDLE, HandleCloser>;
using OwnedView = fw::UniqueHandle<void*, ViewCloser>;
using OwnedKey = fw::UniqueHandle<HKEY, KeyCloser>;

} // namespace fakeaudio
