#include "framework/Dpi.h"

namespace fw {

namespace {

// The system's one DPI: what a system without per-monitor answers reports.
UINT SystemDpi() noexcept
{
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96u;
}

template <typename Fn>
Fn Lookup(HMODULE module, const char* name) noexcept
{
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)))
                  : nullptr;
}

} // namespace

UINT DpiOfMonitor(HMONITOR monitor) noexcept
{
    // shcore (Windows 8.1) is loaded on the first question and kept.
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const GetDpiForMonitorFn getDpiForMonitor =
        Lookup<GetDpiForMonitorFn>(::LoadLibraryW(L"shcore.dll"), "GetDpiForMonitor");
    constexpr int kEffectiveDpi = 0; // MDT_EFFECTIVE_DPI
    UINT x = 0;
    UINT y = 0;
    if (monitor && getDpiForMonitor && SUCCEEDED(getDpiForMonitor(monitor, kEffectiveDpi, &x, &y)) &&
        x != 0)
        return x;
    return SystemDpi();
}

HMONITOR MonitorAt(POINT point, RECT* monitorRect, RECT* workArea) noexcept
{
    HMONITOR monitor = ::MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!monitor || !::GetMonitorInfoW(monitor, &info)) {
        // No monitor to ask: the primary display as the metrics describe it.
        info.rcMonitor = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
        info.rcWork = info.rcMonitor;
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
    }
    // The primary display's work area as SPI_GETWORKAREA reports it: the same
    // rectangle on Windows, and on a system that keeps a work area set by a
    // program apart from its monitor's, the one that program asked for.
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
    if (monitorRect)
        *monitorRect = info.rcMonitor;
    if (workArea)
        *workArea = info.rcWork;
    return monitor;
}

int SmallIconSizeForDpi(UINT dpi) noexcept
{
    // Windows 10 1607. GetSystemMetrics answers for the DPI the user signed in
    // with, which need not be the taskbar monitor's.
    using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
    static const GetSystemMetricsForDpiFn forDpi = Lookup<GetSystemMetricsForDpiFn>(
        ::GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi");
    if (forDpi) {
        const int size = forDpi(SM_CXSMICON, dpi);
        if (size > 0)
            return size;
    }
    return ::MulDiv(::GetSystemMetrics(SM_CXSMICON), static_cast<int>(dpi),
                    static_cast<int>(SystemDpi()));
}

UINT NotificationAreaDpi() noexcept
{
    // The notification area is on the taskbar; without one, the primary display.
    HWND taskbar = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    HMONITOR monitor = taskbar ? ::MonitorFromWindow(taskbar, MONITOR_DEFAULTTOPRIMARY)
                               : ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    return DpiOfMonitor(monitor);
}

} // namespace fw
