// twstopwatch: the benchmark's clock inside the Wine prefix. It starts
// programs and times how long their windows take, posts bursts of messages
// and times how long the program under test takes to turn them into steps of
// the simulated playback device, times a window shown from a notification
// icon's callback, and measures what the device itself costs.
// Each command prints plain "key value" lines for scripts/bench.sh.
//
//   start EXE CLASS... [--cwd DIR]
//       starts EXE and waits until the new process has a top-level window of
//       every CLASS, then until it first waits for input; prints "pid N"
//       (Windows process id), "windows-ms T" and "idle-ms T", both counted
//       from the call that creates the process. The program keeps running.
//   steps N HWND MSG WPARAM LPARAM [--calls K]
//       posts the message N times and waits until the simulated device has
//       seen K calls (default 2: the step's read and the step) per message;
//       prints "messages N", "ms T" and "per-message-us T".
//   cycles N TRAY FORM APP
//       N show-and-hide cycles of the popup FORM: a mouse move reported by the
//       notification icon (TRAY's callback) shows it next to the cursor, a
//       mouse move over its meter hides it. One hot key to APP goes last;
//       the device seeing its step tells that every cycle before it is done.
//       Prints "cycles N", "ms T" and "per-cycle-us T".
//   latency N ICON CLASS
//       the time from a notification icon's mouse-move callback to the window
//       it shows being on the screen and painted. ICON is the icon's window
//       (callback WM_USER+1), CLASS the class of the window its program shows,
//       looked for in ICON's process. N times, with that window hidden and the
//       program idle, posts the callback and times until the window is visible
//       ("shown"), then until its paint has been handled ("painted"): the
//       window has no update region left, so BeginPaint has taken it, and a
//       message sent to it after that has come back, so the handler of that
//       WM_PAINT has returned. A mouse move posted to the window hides it
//       again. One show before the N, not timed, lets the program make or
//       load what its first show needs. Prints "shows N", "shown-all-us" and
//       "painted-all-us" with every show's value in microseconds, then
//       "shown-us" and "painted-us" each with the median, the least and the
//       greatest.
//   device N
//       the device's own cost: N steps as the program makes them (a read of
//       the step info, then one step up or down, alternately), in this
//       process through COM, in ten batches; prints "steps N", "wall-us T"
//       (the median batch's, so that a stall of the machine counts once at
//       most) and "cpu-us T" (over all batches), per step.
//
// Window handles may be given as 0x... hexadecimal; MSG as a number or
// WM_HOTKEY, WM_MOUSEWHEEL, WM_MOUSEMOVE, WM_USER+N.

#include "audio/CoreAudioIds.h"
#include "framework/ComPtr.h"
#include "tests/fakeaudio/DefaultEndpoint.h"
#include "tests/fakeaudio/FakeAudioState.h"

#include <windows.h>
#include <endpointvolume.h>
#include <mmdeviceapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr UINT kTrayCallback = WM_USER + 1;
// A point on the popup's meter, in the popup's client coordinates (inside the
// floor's plain window too).
constexpr int kMeterX = 13;
constexpr int kMeterY = 100;

int Usage()
{
    std::fputs("usage: twstopwatch start|steps|cycles|latency|device ...; see bench/stopwatch.cpp\n", stderr);
    return 2;
}

class Clock {
public:
    Clock() noexcept
    {
        ::QueryPerformanceFrequency(&frequency_);
        ::QueryPerformanceCounter(&start_);
    }
    double Ms() const noexcept
    {
        LARGE_INTEGER now{};
        ::QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - start_.QuadPart) * 1000.0 /
               static_cast<double>(frequency_.QuadPart);
    }

private:
    LARGE_INTEGER frequency_{};
    LARGE_INTEGER start_{};
};

bool ParseNumber(const wchar_t* text, long long& value)
{
    if (!text || !*text)
        return false;
    wchar_t* end = nullptr;
    const bool negative = text[0] == L'-';
    const unsigned long long magnitude = std::wcstoull(negative ? text + 1 : text, &end, 0);
    if (!end || *end)
        return false;
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

bool ParseHwnd(const wchar_t* text, HWND& hwnd)
{
    long long value = 0;
    if (!ParseNumber(text, value))
        return false;
    hwnd = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(value));
    return ::IsWindow(hwnd) != FALSE;
}

bool ParseMessage(const std::wstring& text, UINT& message)
{
    long long value = 0;
    if (ParseNumber(text.c_str(), value)) {
        message = static_cast<UINT>(value);
        return true;
    }
    struct Named {
        const wchar_t* name;
        UINT value;
    };
    static const Named names[] = {{L"WM_HOTKEY", WM_HOTKEY},
                                  {L"WM_MOUSEWHEEL", WM_MOUSEWHEEL},
                                  {L"WM_MOUSEMOVE", WM_MOUSEMOVE},
                                  {L"WM_USER", WM_USER}};
    const size_t plus = text.find(L'+');
    const std::wstring name = text.substr(0, plus);
    long long offset = 0;
    if (plus != std::wstring::npos && !ParseNumber(text.c_str() + plus + 1, offset))
        return false;
    for (const Named& entry : names) {
        if (_wcsicmp(entry.name, name.c_str()) == 0) {
            message = entry.value + static_cast<UINT>(offset);
            return true;
        }
    }
    return false;
}

// Posts, waiting out a full queue (Windows takes 10,000 posted messages per
// queue) instead of dropping the message.
bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    for (int attempt = 0; attempt < 10000; ++attempt) {
        if (::PostMessageW(hwnd, message, wParam, lParam))
            return true;
        if (!::IsWindow(hwnd))
            return false;
        ::Sleep(1);
    }
    return false;
}

std::uint32_t DeviceCalls()
{
    return fakeaudio::WithState([](fakeaudio::SharedState& state) { return state.CallCount; });
}

// Waits until the device has seen `target` calls in all; false once it has
// seen none for `stallMs`.
bool WaitForDeviceCalls(std::uint32_t target, ULONGLONG stallMs = 60000)
{
    std::uint32_t last = DeviceCalls();
    ULONGLONG lastProgress = ::GetTickCount64();
    while (last < target) {
        ::Sleep(1);
        const std::uint32_t now = DeviceCalls();
        if (now != last) {
            last = now;
            lastProgress = ::GetTickCount64();
        } else if (::GetTickCount64() - lastProgress > stallMs) {
            std::fprintf(stderr, "the device stopped at %u calls of %u\n", now, target);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------

struct ClassSearch {
    DWORD pid;
    std::set<std::wstring> missing;
};

BOOL CALLBACK StrikeFoundClass(HWND hwnd, LPARAM param)
{
    auto& search = *reinterpret_cast<ClassSearch*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid != search.pid)
        return TRUE;
    wchar_t name[256] = {};
    ::GetClassNameW(hwnd, name, 256);
    search.missing.erase(name);
    return TRUE;
}

int StartCommand(int argc, wchar_t** argv)
{
    if (argc < 4)
        return Usage();
    std::wstring exe = argv[2];
    std::wstring cwd;
    std::set<std::wstring> classes;
    for (int i = 3; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--cwd") == 0 && i + 1 < argc)
            cwd = argv[++i];
        else
            classes.insert(argv[i]);
    }
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const Clock clock;
    if (!::CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                          cwd.empty() ? nullptr : cwd.c_str(), &startup, &process)) {
        std::fprintf(stderr, "cannot start the program: error %lu\n", ::GetLastError());
        return 1;
    }
    std::printf("pid %lu\n", process.dwProcessId);
    std::fflush(stdout);

    double windowsMs = -1;
    while (clock.Ms() < 60000) {
        ClassSearch search{process.dwProcessId, classes};
        ::EnumWindows(&StrikeFoundClass, reinterpret_cast<LPARAM>(&search));
        if (search.missing.empty()) {
            windowsMs = clock.Ms();
            break;
        }
        if (::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0)
            break;
        ::Sleep(1);
    }
    const DWORD idle = ::WaitForInputIdle(process.hProcess, 60000);
    const double idleMs = clock.Ms();
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    if (windowsMs < 0) {
        std::fprintf(stderr, "the program's windows did not appear\n");
        return 1;
    }
    std::printf("windows-ms %.1f\n", windowsMs);
    if (idle == 0)
        std::printf("idle-ms %.1f\n", idleMs);
    else
        std::printf("idle-ms none\n");
    return 0;
}

int StepsCommand(int argc, wchar_t** argv)
{
    if (argc < 7)
        return Usage();
    long long count = 0;
    HWND hwnd = nullptr;
    UINT message = 0;
    long long wParam = 0;
    long long lParam = 0;
    long long callsPer = 2;
    if (!ParseNumber(argv[2], count) || count <= 0 || !ParseHwnd(argv[3], hwnd) ||
        !ParseMessage(argv[4], message) || !ParseNumber(argv[5], wParam) ||
        !ParseNumber(argv[6], lParam))
        return Usage();
    if (argc == 9 && std::wcscmp(argv[7], L"--calls") == 0) {
        if (!ParseNumber(argv[8], callsPer) || callsPer <= 0)
            return Usage();
    } else if (argc != 7) {
        return Usage();
    }
    const std::uint32_t target = DeviceCalls() + static_cast<std::uint32_t>(count * callsPer);
    const Clock clock;
    for (long long i = 0; i < count; ++i) {
        if (!Post(hwnd, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam))) {
            std::fprintf(stderr, "posting failed after %lld messages\n", i);
            return 1;
        }
    }
    if (!WaitForDeviceCalls(target))
        return 1;
    const double ms = clock.Ms();
    std::printf("messages %lld\nms %.1f\nper-message-us %.1f\n", count, ms,
                ms * 1000.0 / static_cast<double>(count));
    return 0;
}

int CyclesCommand(int argc, wchar_t** argv)
{
    long long count = 0;
    HWND tray = nullptr;
    HWND form = nullptr;
    HWND app = nullptr;
    if (argc != 6 || !ParseNumber(argv[2], count) || count <= 0 || !ParseHwnd(argv[3], tray) ||
        !ParseHwnd(argv[4], form) || !ParseHwnd(argv[5], app))
        return Usage();
    const std::uint32_t target = DeviceCalls() + 2;
    const Clock clock;
    for (long long i = 0; i < count; ++i) {
        if (!Post(tray, kTrayCallback, 0, WM_MOUSEMOVE) ||
            !Post(form, WM_MOUSEMOVE, 0, MAKELPARAM(kMeterX, kMeterY))) {
            std::fprintf(stderr, "posting failed after %lld cycles\n", i);
            return 1;
        }
    }
    // The cycles before the hot key make no device calls: allow each of them a
    // generous 50 ms before giving up.
    const ULONGLONG stallMs = 60000 + static_cast<ULONGLONG>(count) * 50;
    if (!Post(app, WM_HOTKEY, 1, MAKELPARAM(MOD_ALT, VK_ADD)) || !WaitForDeviceCalls(target, stallMs))
        return 1;
    const double ms = clock.Ms();
    std::printf("cycles %lld\nms %.1f\nper-cycle-us %.1f\n", count, ms,
                ms * 1000.0 / static_cast<double>(count));
    return 0;
}

// A message sent to the window and back: the program's thread has come to a
// point where it takes sent messages, at the latest its next GetMessage.
bool RoundTrip(HWND hwnd)
{
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
}

struct WindowSearch {
    DWORD pid;
    const wchar_t* className;
    HWND found;
};

BOOL CALLBACK FindClassInProcess(HWND hwnd, LPARAM param)
{
    auto& search = *reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    wchar_t name[256] = {};
    if (pid != search.pid || !::GetClassNameW(hwnd, name, 256) || std::wcscmp(name, search.className) != 0)
        return TRUE;
    search.found = hwnd;
    return FALSE;
}

// Posts the icon's mouse move and waits for WINDOW to be shown and painted:
// SHOWN_US and PAINTED_US, counted from the post. With no WINDOW yet, it is
// looked for by class first.
bool ShowFromIcon(HWND icon, const wchar_t* className, HWND& window, double& shownUs, double& paintedUs)
{
    constexpr double kLimitMs = 10000;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(icon, &pid);
    const Clock clock;
    if (!Post(icon, kTrayCallback, 0, WM_MOUSEMOVE))
        return false;
    while (!window || !::IsWindowVisible(window)) {
        if (clock.Ms() > kLimitMs)
            return false;
        if (!window) {
            WindowSearch search{pid, className, nullptr};
            ::EnumWindows(&FindClassInProcess, reinterpret_cast<LPARAM>(&search));
            window = search.found;
        }
        ::SwitchToThread();
    }
    shownUs = clock.Ms() * 1000.0;
    for (;;) {
        if (!RoundTrip(window) || clock.Ms() > kLimitMs)
            return false;
        if (!::GetUpdateRect(window, nullptr, FALSE))
            break;
        ::SwitchToThread();
    }
    if (!RoundTrip(window))
        return false;
    paintedUs = clock.Ms() * 1000.0;
    return true;
}

// A mouse move over the window hides it; waits until it has, and until the
// program is back in its message loop.
bool HideAgain(HWND icon, HWND window)
{
    if (!Post(window, WM_MOUSEMOVE, 0, MAKELPARAM(kMeterX, kMeterY)))
        return false;
    const Clock clock;
    while (::IsWindowVisible(window)) {
        if (clock.Ms() > 10000)
            return false;
        ::Sleep(1);
    }
    // Whatever the hide set going (a timer, a repaint below) settles first.
    ::Sleep(50);
    return RoundTrip(icon) && RoundTrip(window);
}

int LatencyCommand(int argc, wchar_t** argv)
{
    long long count = 0;
    HWND icon = nullptr;
    if (argc != 5 || !ParseNumber(argv[2], count) || count <= 0 || !ParseHwnd(argv[3], icon))
        return Usage();
    const wchar_t* className = argv[4];
    HWND window = nullptr;
    double shownUs = 0;
    double paintedUs = 0;
    if (!ShowFromIcon(icon, className, window, shownUs, paintedUs) || !HideAgain(icon, window)) {
        std::fprintf(stderr, "the first show from the icon did not come through\n");
        return 1;
    }
    std::vector<double> shown;
    std::vector<double> painted;
    for (long long i = 0; i < count; ++i) {
        if (!ShowFromIcon(icon, className, window, shownUs, paintedUs) || !HideAgain(icon, window)) {
            std::fprintf(stderr, "show %lld from the icon did not come through\n", i + 1);
            return 1;
        }
        shown.push_back(shownUs);
        painted.push_back(paintedUs);
    }
    std::printf("shows %lld\n", count);
    const auto all = [](const char* key, const std::vector<double>& values) {
        std::printf("%s", key);
        for (double value : values)
            std::printf(" %.0f", value);
        std::printf("\n");
    };
    all("shown-all-us", shown);
    all("painted-all-us", painted);
    const auto summary = [](const char* key, std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        std::printf("%s %.0f %.0f %.0f\n", key, median, values.front(), values.back());
    };
    summary("shown-us", shown);
    summary("painted-us", painted);
    return 0;
}

double ThreadCpuMs()
{
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& t) {
        return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) / 10000.0;
}

int DeviceCommand(int argc, wchar_t** argv)
{
    long long count = 0;
    if (argc != 3 || !ParseNumber(argv[2], count) || count <= 0)
        return Usage();
    ::CoInitialize(nullptr);
    int code = 1;
    {
        fw::ComPtr<IAudioEndpointVolume> volume;
        HRESULT result = fakeaudio::OpenDefaultEndpointVolume(volume);
        if (SUCCEEDED(result) && volume) {
            constexpr int kBatches = 10;
            const long long perBatch = (count + kBatches - 1) / kBatches;
            std::vector<double> batchUs;
            const double cpuStart = ThreadCpuMs();
            for (int batch = 0; batch < kBatches && SUCCEEDED(result); ++batch) {
                const Clock clock;
                for (long long i = 0; i < perBatch && SUCCEEDED(result); ++i) {
                    UINT step = 0;
                    UINT steps = 0;
                    result = volume->GetVolumeStepInfo(&step, &steps);
                    if (SUCCEEDED(result))
                        result = (i % 2 == 0) ? volume->VolumeStepUp(nullptr) : volume->VolumeStepDown(nullptr);
                }
                batchUs.push_back(clock.Ms() * 1000.0 / static_cast<double>(perBatch));
            }
            const double cpuMs = ThreadCpuMs() - cpuStart;
            if (SUCCEEDED(result)) {
                std::sort(batchUs.begin(), batchUs.end());
                const double n = static_cast<double>(perBatch * kBatches);
                std::printf("steps %lld\nwall-us %.2f\ncpu-us %.2f\n", perBatch * kBatches,
                            batchUs[batchUs.size() / 2], cpuMs * 1000.0 / n);
                code = 0;
            }
        }
        if (code != 0)
            std::fprintf(stderr, "the device failed: 0x%08lX\n", static_cast<unsigned long>(result));
    }
    ::CoUninitialize();
    return code;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc < 2)
        return Usage();
    const std::wstring command = argv[1];
    int code = 2;
    if (command == L"start")
        code = StartCommand(argc, argv);
    else if (command == L"steps")
        code = StepsCommand(argc, argv);
    else if (command == L"cycles")
        code = CyclesCommand(argc, argv);
    else if (command == L"latency")
        code = LatencyCommand(argc, argv);
    else if (command == L"device")
        code = DeviceCommand(argc, argv);
    else
        return Usage();
    std::fflush(stdout);
    return code;
}
