// twfloor: the least a notification-area utility can be, for the benchmark to
// measure beside tunewell.exe. A hidden window, one icon in the notification
// area and a message loop, nothing else: what remains of Tunewell's figures
// once the floor's are taken away is what Tunewell itself costs. Built with
// the same compiler, flags and static runtime as tunewell.exe.
//
// Built a second time as twfloor-libs.exe (TW_FLOOR_WITH_LIBRARIES), it also
// links the system libraries that tunewell.exe links and makes the call that
// Tunewell's start-up makes into them before its first window: COM for the
// thread. The difference between the two floors
// is what those libraries cost under the platform; the rest is Tunewell's own.
//
// WM_CLOSE to its window removes the icon and ends it with exit code 0.
//
// A mouse move over its icon shows a plain window above the cursor, the size
// of Tunewell's popup, and a mouse move over that window hides it: the floor
// of the time from the icon's callback to a window on the screen.

#include <windows.h>
#include <shellapi.h>

#ifdef TW_FLOOR_WITH_LIBRARIES
#include <objbase.h>
#include <oleauto.h>
#endif

namespace {

constexpr wchar_t kClassName[] = L"TunewellFloor";
constexpr wchar_t kPlainClassName[] = L"TunewellFloorPlain";
constexpr UINT kCallbackMessage = WM_USER + 1;
constexpr UINT kIconId = 1;
constexpr int kPlainWidth = 26;
constexpr int kPlainHeight = 163;

NOTIFYICONDATAW IconData(HWND window)
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = kIconId;
    return data;
}

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEMOVE) {
        ShowWindow(window, SW_HIDE);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Made at the first hover, so that until then the floor has its one window.
void ShowPlainWindow(HWND owner)
{
    static HWND plain = nullptr;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!plain) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = PlainProc;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kPlainClassName;
        RegisterClassExW(&windowClass);
        plain = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPlainClassName, L"Plain",
                                WS_POPUP, 0, 0, kPlainWidth, kPlainHeight, owner, nullptr,
                                instance, nullptr);
        if (!plain)
            return;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    SetWindowPos(plain, HWND_TOPMOST, cursor.x - kPlainWidth / 2, cursor.y - kPlainHeight - 8, 0,
                 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

LRESULT CALLBACK FloorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kCallbackMessage:
        if (LOWORD(lParam) == WM_MOUSEMOVE)
            ShowPlainWindow(window);
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY: {
        NOTIFYICONDATAW data = IconData(window);
        Shell_NotifyIconW(NIM_DELETE, &data);
        PostQuitMessage(0);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

#ifdef TW_FLOOR_WITH_LIBRARIES
// Referenced, never called, so that the linker keeps the imports Tunewell has
// for its error texts and its drawing. (The common controls and winmm it loads
// only when they are first needed.)
using AnyFunction = void (*)();
volatile AnyFunction g_keptImports[] = {
    reinterpret_cast<AnyFunction>(&SysFreeString),
    reinterpret_cast<AnyFunction>(&GdiTransparentBlt),
};

void UseLibraries()
{
    // A read of the volatile table keeps it, and the imports with it, however
    // much the compiler and the linker discard.
    (void)g_keptImports[0];
    (void)CoInitialize(nullptr);
}
#endif

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
#ifdef TW_FLOOR_WITH_LIBRARIES
    UseLibraries();
#endif
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = FloorProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassExW(&windowClass))
        return 1;
    // Never shown, like Tunewell's application window.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"Floor", WS_POPUP, 0, 0, 0, 0,
                                  nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;

    NOTIFYICONDATAW data = IconData(window);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    lstrcpynW(data.szTip, L"Floor", ARRAYSIZE(data.szTip));
    Shell_NotifyIconW(NIM_ADD, &data);

    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
