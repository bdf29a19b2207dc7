#pragma once
// A single move-only owner for the fake's kernel handles, views and registry keys.

#include <windows.h>

#include <utility>

namespace fakeaudio {

template <typename Handle, typename Closer>
class Owned {
public:
    Owned() noexcept = default;
    explicit Owned(Handle h) noexcept : h_(h) {}
    ~Owned() { reset(); }
    Owned(Owned&& other) noexcept : h_(std::exchange(other.h_, Handle{})) {}
    Owned& operator=(Owned&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.h_, Handle{}));
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    Handle get() const noexcept { return h_; }
    Handle* put() noexcept
    {
        reset();
        return &h_;
    }
    explicit operator bool() const noexcept { return h_ != Handle{}; }
    void reset(Handle h = Handle{}) noexcept
    {
        if (Handle old = std::exchange(h_, h))
            Closer{}(old);
    }

private:
    Handle h_{};
};

struct HandleCloser { void operator()(HANDLE h) const noexcept { ::CloseHandle(h); } };
struct ViewCloser { void operator()(void* view) const noexcept { ::UnmapViewOfFile(view); } };
struct KeyCloser { void operator()(HKEY key) const noexcept { ::RegCloseKey(key); } };

// CreateFileW's failure is INVALID_HANDLE_VALUE, not null: convert before owning.
using OwnedHandle = Owned<HANDLE, HandleCloser>;
using OwnedView = Owned<void*, ViewCloser>;
using OwnedKey = Owned<HKEY, KeyCloser>;

} // namespace fakeaudio
