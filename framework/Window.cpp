#include "framework/Window.h"

#include "framework/Exception.h"
#include "framework/Forms.h"

#include <new>

namespace fw {

HINSTANCE Instance() noexcept
{
    return ::GetModuleHandleW(nullptr);
}

HWND Window::CreateWindowHandle(const wchar_t* className, UINT classStyle, DWORD exStyle,
                                DWORD style, const wchar_t* title, int x, int y, int width,
                                int height, HWND owner)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (!::GetClassInfoExW(Instance(), className, &wc)) {
        wc = WNDCLASSEXW{};
        wc.cbSize = sizeof wc;
        wc.style = classStyle;
        wc.lpfnWndProc = &Window::Proc;
        wc.hInstance = Instance();
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = className;
        if (!::RegisterClassExW(&wc))
            throw Exception(L"Error creating window class");
    }
    HWND wnd = ::CreateWindowExW(exStyle, className, title, style, x, y, width, height, owner,
                                 nullptr, Instance(), this);
    if (!wnd)
        throw Exception(L"Error creating window");
    return wnd;
}

Window::~Window()
{
    // Only a window whose class never destroyed it gets here, its handlers
    // already gone: it is unbound first, so its last messages reach no one.
    if (HWND wnd = Detach())
        ::DestroyWindow(wnd);
}

void Window::DestroyWindowHandle() noexcept
{
    // The handle stays ours until WM_NCDESTROY gives it up, so every handler of
    // the teardown still reads it, and nothing asking for it makes a new window.
    if (wnd_)
        ::DestroyWindow(wnd_.get());
    // Still here only if the window could not be destroyed (another thread's,
    // say): it must not call into this object any more.
    Detach();
}

HWND Window::Detach() noexcept
{
    HWND wnd = wnd_.release();
    if (wnd)
        ::SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
    return wnd;
}

LRESULT Window::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(wnd_.get(), msg, wParam, lParam);
}

LRESULT CALLBACK Window::Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->wnd_.reset(wnd);
        ::SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Window*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (!self)
        return ::DefWindowProcW(wnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        // The handle dies with this message: the ownership ends here, so no one
        // destroys it twice.
        ::SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
        if (self->wnd_.get() == wnd)
            self->wnd_.release();
        return ::DefWindowProcW(wnd, msg, wParam, lParam);
    }
    try {
        return self->HandleMessage(msg, wParam, lParam);
    } catch (...) {
        // No exception may cross the system's frames: the handler is abandoned here.
        ReportCurrentException();
        return 0;
    }
}

void ReportCurrentException() noexcept
{
    std::wstring message;
    try {
        throw;
    } catch (const Exception& e) {
        message = e.Message();
    } catch (const std::bad_alloc&) {
        message = L"Out of memory";
    } catch (const std::exception& e) {
        const char* text = e.what();
        message.assign(text, text + std::char_traits<char>::length(text));
    } catch (...) {
        message = L"Unknown exception";
    }
    if (Application)
        Application->ShowException(message);
}

} // namespace fw
