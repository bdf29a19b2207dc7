#pragma once
// Display scale per monitor. The program declares per-monitor awareness, so
// every coordinate it sees is a physical pixel; what it draws it sizes from
// the DPI of the monitor it draws on. The calls that answer per monitor came
// with Windows 8.1 and 10 and are looked up at run time; where a system lacks
// them, its one system DPI answers for every monitor.

#include <windows.h>

namespace fw {

// Pixels per inch of a monitor (its effective DPI).
UINT DpiOfMonitor(HMONITOR monitor) noexcept;
// The monitor under the point, or the nearest one, with its rectangle and
// work area in screen pixels.
HMONITOR MonitorAt(POINT point, RECT* monitorRect, RECT* workArea) noexcept;
// The small-icon size (SM_CXSMICON) at a DPI, whatever the DPI the user
// signed in with.
int SmallIconSizeForDpi(UINT dpi) noexcept;
// The DPI of the monitor that holds the notification area: the taskbar's.
UINT NotificationAreaDpi() noexcept;

} // namespace fw
