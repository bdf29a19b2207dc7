#pragma once
// The single owner of a COM interface pointer: one reference, given back with
// Release when the owner goes. Move-only, so a reference is never released twice.

#include <utility>

namespace fw {

template <typename T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    // Takes over a reference the caller already holds; adds none.
    explicit ComPtr(T* p) noexcept : p_(p) {}
    ~ComPtr() { reset(); }

    ComPtr(ComPtr&& other) noexcept : p_(other.release()) {}
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // The out parameter of a call that hands back a new reference. Whatever was
    // held is released first, so reusing an owner never leaks.
    T** put() noexcept
    {
        reset();
        return &p_;
    }
    // The same for calls typed void** (QueryInterface, Activate).
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

    // Hands the reference to the caller, who now owes its Release.
    T* release() noexcept { return std::exchange(p_, nullptr); }
    void reset(T* p = nullptr) noexcept
    {
        if (T* old = std::exchange(p_, p))
            old->Release();
    }

private:
    T* p_ = nullptr;
};

} // namespace fw
