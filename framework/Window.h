#pragma once
// The one window base: a class registered once per name, `this` bound at
// WM_NCCREATE so no message is lost, every message through one virtual, and any
// exception that escapes a handler turned into the exception report.

#include "framework/Handles.h"

namespace fw {

class Window {
public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The window, from WM_NCCREATE through WM_NCDESTROY: its own handlers read
    // the real handle while it is torn down.
    HWND WindowHandle() const noexcept { return wnd_.get(); }

protected:
    // Creates the window; the class is registered on first use.
    HWND CreateWindowHandle(const wchar_t* className, UINT classStyle, DWORD exStyle, DWORD style,
                            const wchar_t* title, int x, int y, int width, int height, HWND owner);
    // Destroys the window. Call it from the destructor of the class whose
    // handlers should see the teardown: by the time a base destructor runs, the
    // overrides of the classes above it are gone.
    void DestroyWindowHandle() noexcept;

    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Unbinds the window from this object, so no later message reaches it.
    HWND Detach() noexcept;

    UniqueWindow wnd_;
};

// Shows whatever is in flight as the exception report. Call only from a catch block.
void ReportCurrentException() noexcept;

HINSTANCE Instance() noexcept;

} // namespace fw
