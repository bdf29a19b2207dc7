#pragma once
// Single owners for the Win32 handles the program uses. Each is move-only, so a
// handle can never be released twice; release() marks the places where ownership
// passes to the system (a region handed to SetWindowRgn, for one).

#include <windows.h>

#include <utility>

namespace fw {

template <typename Handle, typename Closer>
class UniqueHandle {
public:
    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle h) noexcept : h_(h) {}
    ~UniqueHandle() { reset(); }

    UniqueHandle(UniqueHandle&& other) noexcept : h_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Handle get() const noexcept { return h_; }
    explicit operator bool() const noexcept { return h_ != Handle{}; }

    Handle release() noexcept { return std::exchange(h_, Handle{}); }
    void reset(Handle h = Handle{}) noexcept
    {
        Handle old = std::exchange(h_, h);
        if (old != Handle{})
            Closer{}(old);
    }

private:
    Handle h_{};
};

struct GdiObjectCloser { void operator()(HGDIOBJ h) const noexcept { ::DeleteObject(h); } };
struct DcCloser { void operator()(HDC h) const noexcept { ::DeleteDC(h); } };
struct MenuCloser { void operator()(HMENU h) const noexcept { ::DestroyMenu(h); } };
struct IconCloser { void operator()(HICON h) const noexcept { ::DestroyIcon(h); } };
struct WindowCloser { void operator()(HWND h) const noexcept { ::DestroyWindow(h); } };
// The result is not looked at: the system may have removed the hook already
// (a low-level hook that keeps timing out), and the handle is gone either way.
struct HookCloser { void operator()(HHOOK h) const noexcept { ::UnhookWindowsHookEx(h); } };
struct KernelCloser { void operator()(HANDLE h) const noexcept { ::CloseHandle(h); } };

using UniqueRegion = UniqueHandle<HRGN, GdiObjectCloser>;
using UniqueBitmap = UniqueHandle<HBITMAP, GdiObjectCloser>;
using UniqueBrush = UniqueHandle<HBRUSH, GdiObjectCloser>;
using UniqueDc = UniqueHandle<HDC, DcCloser>;
using UniqueMenu = UniqueHandle<HMENU, MenuCloser>;
using UniqueIcon = UniqueHandle<HICON, IconCloser>;
using UniqueWindow = UniqueHandle<HWND, WindowCloser>;
using UniqueHook = UniqueHandle<HHOOK, HookCloser>;
// A thread or an event; never INVALID_HANDLE_VALUE's kind of handle.
using UniqueKernelHandle = UniqueHandle<HANDLE, KernelCloser>;

// The scope guards below mark their constructors [[nodiscard]]: a guard made
// without a name, `SelectGuard(dc, pen);`, would undo itself at once, so it
// fails the build instead.

// A DC borrowed from a window with GetDC, given back with ReleaseDC.
class WindowDc {
public:
    [[nodiscard]] explicit WindowDc(HWND wnd) noexcept : wnd_(wnd), dc_(::GetDC(wnd)) {}
    ~WindowDc() { if (dc_) ::ReleaseDC(wnd_, dc_); }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const noexcept { return dc_; }

private:
    HWND wnd_;
    HDC dc_;
};

// BeginPaint/EndPaint as a scope.
class PaintDc {
public:
    [[nodiscard]] explicit PaintDc(HWND wnd) noexcept : wnd_(wnd) { dc_ = ::BeginPaint(wnd, &ps_); }
    ~PaintDc() { ::EndPaint(wnd_, &ps_); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    HDC get() const noexcept { return dc_; }
    const RECT& dirty() const noexcept { return ps_.rcPaint; }

private:
    HWND wnd_;
    PAINTSTRUCT ps_{};
    HDC dc_;
};

// Keeps an object selected into a DC for the scope, then puts the old one back.
class SelectGuard {
public:
    [[nodiscard]] SelectGuard(HDC dc, HGDIOBJ obj) noexcept : dc_(dc), old_(::SelectObject(dc, obj)) {}
    ~SelectGuard() { if (old_) ::SelectObject(dc_, old_); }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// Saves a DC's state (origin, clipping) for the scope.
class SavedDcState {
public:
    [[nodiscard]] explicit SavedDcState(HDC dc) noexcept : dc_(dc), id_(::SaveDC(dc)) {}
    ~SavedDcState() { if (id_) ::RestoreDC(dc_, id_); }
    SavedDcState(const SavedDcState&) = delete;
    SavedDcState& operator=(const SavedDcState&) = delete;

private:
    HDC dc_;
    int id_;
};

} // namespace fw
