// twdrive: plays the user of tunewell.exe through the system's own input.
//
// Starts tunewell.exe (beside this program) against the default playback
// device, finds its notification icon, and drives it with SendInput alone:
// pointer moves, wheel notches, button presses and keys. It reads the
// device's volume step before and after each action and checks the outcome by
// polling with time-outs. Each check prints one line with what it measured,
// and lands as a test case in the GoogleTest-style XML report the runner
// merges; the report is written anew after every check, so a driver that is
// ended early leaves the checks it made.
//
//   twdrive [--exe PATH] [--icon X,Y] [--junit FILE] [--log FILE] [--device real|none] [--find-icon]
//
// --icon gives the icon's point for a system whose Shell_NotifyIconGetRect
// cannot answer (Wine's is a stub); the checks that need the icon's
// rectangle from the system are then skipped, with the reason. --device none:
// there is no playback device, so the program reports that at its start and
// the checks that need sound are skipped. --find-icon starts the program,
// looks for its icon, reports and ends it: the runner's first step.
//
// Ctrl+C, closing the console or the session's end: the buttons and keys the
// driver holds down are let go (tests/kit/HeldInput.h), the program is ended
// and the report holds the checks made so far.
//
// For the kit's own tests, TWDRIVE_HOLD_MS in the environment sets how long a
// button is held on the icon (default 1000), so that a test can end the
// driver during a hold.

#include "audio/CoreAudioIds.h"
#include "framework/ComPtr.h"
#include "framework/IconPress.h"
#include "framework/ShellPlaces.h"
#include "tests/fakeaudio/DefaultEndpoint.h"
#include "tests/fakeaudio/KernelHandles.h"
#include "tests/kit/HeldInput.h"
#include "tests/kit/KitReport.h"

#include <windows.h>
#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

namespace {

using fakeaudio::OwnedHandle;

struct Options {
    std::wstring Exe;
    std::wstring Junit;
    std::wstring Log;
    bool HasDevice = true;
    bool FindIconOnly = false;
    bool HasIcon = false;
    POINT Icon{};
};

FILE* LogFile = nullptr;

// Everything the console's handler shares with the main thread: the input
// sent and not yet released, the checks, and the program started.
class Shared {
public:
    Shared() { ::InitializeCriticalSection(&lock_); }
    ~Shared() { ::DeleteCriticalSection(&lock_); }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    template <typename F>
    auto Locked(F&& f)
    {
        ::EnterCriticalSection(&lock_);
        struct Leave {
            CRITICAL_SECTION* lock;
            ~Leave() { ::LeaveCriticalSection(lock); }
        } leave{&lock_};
        return f();
    }

private:
    CRITICAL_SECTION lock_{};
};

// Never destroyed: the console's handler may run while the process ends.
Shared& TheShared = *new Shared;
bool Stopping = false;               // no input goes out any more
std::vector<WORD> Pending;           // pressed and not yet released
HANDLE Program = nullptr;            // the tunewell.exe this driver started
std::wstring ReportPath;

void Line(const char* format, ...)
{
    std::array<char, 1024> text{};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    std::printf("%s\n", text.data());
    std::fflush(stdout);
    if (LogFile) {
        std::fprintf(LogFile, "%s\n", text.data());
        std::fflush(LogFile);
    }
}

// --- the report

struct Check {
    std::string Name;
    kit::Outcome Result;
    std::string Detail;
};

std::vector<Check> Checks;

void WriteReport(const std::wstring& path);

void Record(const char* name, kit::Outcome result, const std::string& detail)
{
    TheShared.Locked([&] {
        if (Stopping)
            return;
        Checks.push_back(Check{name, result, detail});
        const char* word =
            result == kit::Outcome::Passed ? "ok  " : result == kit::Outcome::Failed ? "FAIL" : "skip";
        Line("%s %s: %s", word, name, detail.c_str());
        WriteReport(ReportPath);
    });
}

std::string Format(const char* format, ...)
{
    std::array<char, 512> text{};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    return text.data();
}

void WriteReport(const std::wstring& path)
{
    if (path.empty())
        return;
    std::size_t failures = 0;
    std::size_t skipped = 0;
    for (const Check& c : Checks) {
        failures += c.Result == kit::Outcome::Failed ? 1 : 0;
        skipped += c.Result == kit::Outcome::Skipped ? 1 : 0;
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite name=\"Driver\" tests=\"" +
                      std::to_string(Checks.size()) + "\" failures=\"" + std::to_string(failures) +
                      "\" disabled=\"0\" skipped=\"" + std::to_string(skipped) + "\" errors=\"0\">\n";
    for (const Check& c : Checks) {
        xml += "    <testcase name=\"" + kit::EscapeXml(c.Name) + "\" classname=\"Driver\" status=\"run\" result=\"" +
               (c.Result == kit::Outcome::Skipped ? "skipped" : "completed") + "\">\n";
        if (c.Result == kit::Outcome::Failed)
            xml += "      <failure message=\"" + kit::EscapeXml(c.Detail) + "\" type=\"\"></failure>\n";
        else if (c.Result == kit::Outcome::Skipped)
            xml += "      <skipped message=\"" + kit::EscapeXml(c.Detail) + "\"/>\n";
        else
            xml += "      <system-out>" + kit::EscapeXml(c.Detail) + "</system-out>\n";
        xml += "    </testcase>\n";
    }
    xml += "  </testsuite>\n</testsuites>\n";
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file) {
        std::fwrite(xml.data(), 1, xml.size(), file);
        std::fclose(file);
    }
}

// --- waiting

bool PollUntil(double seconds, const std::function<bool()>& done)
{
    const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        if (done())
            return true;
        if (::GetTickCount64() >= end)
            return false;
        ::Sleep(25);
    }
}

// Whether `held` stays true for the whole time.
bool HoldsFor(double seconds, const std::function<bool()>& held)
{
    const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    while (::GetTickCount64() < end) {
        if (!held())
            return false;
        ::Sleep(25);
    }
    return held();
}

// --- the device

class Device {
public:
    bool Open() { return SUCCEEDED(fakeaudio::OpenDefaultEndpointVolume(volume_)); }
    // The current step, or -1 when it cannot be read.
    int Step()
    {
        UINT current = 0;
        UINT count = 0;
        if (!volume_ || FAILED(volume_->GetVolumeStepInfo(&current, &count)))
            return -1;
        count_ = static_cast<int>(count);
        return static_cast<int>(current);
    }
    int Count() const { return count_; }
    // Setting up only, before the program starts: room to step both ways.
    void CentreSteps()
    {
        int step = Step();
        const int target = count_ / 2;
        for (int i = 0; i < count_ && step >= 0 && step < target; ++i, step = Step())
            volume_->VolumeStepUp(nullptr);
        for (int i = 0; i < count_ && step > target; ++i, step = Step())
            volume_->VolumeStepDown(nullptr);
    }

private:
    fw::ComPtr<IAudioEndpointVolume> volume_;
    int count_ = 0;
};

// --- input, through SendInput only

// The virtual key a press or release is of; 0 for moves and wheel notches.
WORD KeyOf(const INPUT& input, bool& down)
{
    if (input.type == INPUT_KEYBOARD) {
        down = (input.ki.dwFlags & KEYEVENTF_KEYUP) == 0;
        return input.ki.wVk;
    }
    const DWORD flags = input.mi.dwFlags;
    down = (flags & (MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_RIGHTDOWN)) != 0;
    if (flags & (MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP))
        return VK_LBUTTON;
    if (flags & (MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP))
        return VK_RBUTTON;
    return 0;
}

// Sent as one call, so a press and its release in the same call cannot be
// torn apart; what stays pressed afterwards is pending until released.
void SendInputs(std::vector<INPUT> inputs)
{
    TheShared.Locked([&] {
        if (inputs.empty() || Stopping)
            return;
        ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        for (const INPUT& input : inputs) {
            bool down = false;
            const WORD key = KeyOf(input, down);
            Pending.erase(std::remove(Pending.begin(), Pending.end(), key), Pending.end());
            if (key != 0 && down)
                Pending.push_back(key);
        }
    });
}

// Ctrl+C, Ctrl+Break, closing the console, the session's end: nothing more
// goes out, what is held is let go, the program goes, and the report keeps
// the checks made so far. The default handler then ends the process.
BOOL WINAPI OnConsoleEvent(DWORD)
{
    TheShared.Locked([] {
        if (Stopping)
            return;
        Stopping = true;
        const std::size_t released = kit::ReleaseThoseDown(Pending.data(), Pending.size());
        Pending.clear();
        if (Program)
            ::TerminateProcess(Program, 0xC000013A);
        Line("driver: interrupted; %u held button(s) or key(s) let go", static_cast<unsigned>(released));
        WriteReport(ReportPath);
    });
    return FALSE;
}

INPUT MouseInput(DWORD flags, LONG x = 0, LONG y = 0, DWORD data = 0)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = x;
    input.mi.dy = y;
    input.mi.mouseData = data;
    input.mi.dwFlags = flags;
    return input;
}

INPUT KeyInput(WORD key, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

POINT Pointer()
{
    POINT at{};
    ::GetCursorPos(&at);
    return at;
}

bool PointerAt(POINT p)
{
    const POINT at = Pointer();
    return at.x == p.x && at.y == p.y;
}

// The pointer put at P with SetCursorPos, not with input: for where Wine's
// cursor and the display's pointer part (see MoveTo).
void PlaceAt(POINT p)
{
    TheShared.Locked([&] {
        if (Stopping)
            return;
        // Wine moves the display's pointer only when its own cursor changes
        // place, and after a move that went back its cursor may already be at
        // P: a pixel aside first.
        const bool leftmost = p.x <= ::GetSystemMetrics(SM_XVIRTUALSCREEN);
        ::SetCursorPos(leftmost ? p.x + 1 : p.x - 1, p.y);
        ::SetCursorPos(p.x, p.y);
    });
}

// A move counts once the pointer has stayed at its target this long: longer
// than the 100 ms after which Wine takes the cursor's place from the display
// again (see MoveTo).
constexpr double SettleSeconds = 0.3;

bool UnderWine();

// A move with SendInput, in absolute coordinates over the whole virtual
// desktop (0..65535), made once the pointer stays where it was sent.
//
// Under Wine, while a program has a low-level mouse hook in (Tunewell has one
// while its popup shows), such a move reaches Wine's own cursor only after the
// hook has seen it, and the display's pointer is left where it was: from
// 100 ms after the move on, GetCursorPos answers with the display's pointer,
// the old place, in every program, and a program that looks then sees the
// pointer jump back. No Windows does that. So under Wine, the moment the move
// has reached the cursor, PlaceAt brings the display's pointer there too.
// Wine does not always follow that either: a pointer found back where it was,
// or a pixel aside where PlaceAt's first call left it, is placed again, with
// a note, three tries in all. A move that never arrives, or goes on
// elsewhere, is only noted: that the pointer cannot be moved is for the
// checks to find.
void MoveTo(POINT p)
{
    const POINT before = Pointer();
    const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = std::max(::GetSystemMetrics(SM_CXVIRTUALSCREEN), 2);
    const int height = std::max(::GetSystemMetrics(SM_CYVIRTUALSCREEN), 2);
    const LONG x = static_cast<LONG>(((p.x - left) * 65535LL + (width - 1) / 2) / (width - 1));
    const LONG y = static_cast<LONG>(((p.y - top) * 65535LL + (height - 1) / 2) / (height - 1));
    SendInputs({MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK, x, y)});
    // Looked at often: the display's pointer is to follow well within 100 ms.
    const ULONGLONG end = ::GetTickCount64() + 5000;
    while (!PointerAt(p)) {
        if (::GetTickCount64() >= end) {
            const POINT at = Pointer();
            Line("note: the pointer sent to %ld,%ld is at %ld,%ld 5 s later", p.x, p.y, at.x, at.y);
            return;
        }
        ::Sleep(1);
    }
    if (UnderWine())
        PlaceAt(p);
    auto there = [&] { return PointerAt(p); };
    for (int attempt = 1;; ++attempt) {
        if (HoldsFor(SettleSeconds, there))
            return;
        // Back where it was, or left a pixel aside by PlaceAt's step.
        const POINT at = Pointer();
        const bool back = (at.x == before.x && at.y == before.y) || (std::abs(at.x - p.x) == 1 && at.y == p.y);
        if (!back) {
            Line("note: the pointer sent to %ld,%ld went on to %ld,%ld", p.x, p.y, at.x, at.y);
            return;
        }
        if (attempt == 3) {
            Line("note: the pointer sent to %ld,%ld went back to %ld,%ld three times", p.x, p.y, at.x, at.y);
            return;
        }
        Line("note: the pointer sent to %ld,%ld went back to %ld,%ld; put there with SetCursorPos (try %d of 3)",
             p.x, p.y, at.x, at.y, attempt);
        PlaceAt(p);
        if (!PollUntil(5.0, there))
            return;
    }
}

void Wheel(int notches)
{
    std::vector<INPUT> inputs;
    for (int i = 0; i < (notches < 0 ? -notches : notches); ++i)
        inputs.push_back(MouseInput(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(notches < 0 ? -WHEEL_DELTA : WHEEL_DELTA)));
    SendInputs(inputs);
}

void Keys(std::initializer_list<WORD> down)
{
    std::vector<INPUT> inputs;
    for (WORD key : down)
        inputs.push_back(KeyInput(key, false));
    for (auto it = down.end(); it != down.begin();)
        inputs.push_back(KeyInput(*--it, true));
    SendInputs(inputs);
}

void DoubleClick()
{
    SendInputs({MouseInput(MOUSEEVENTF_LEFTDOWN), MouseInput(MOUSEEVENTF_LEFTUP)});
    ::Sleep(60);
    SendInputs({MouseInput(MOUSEEVENTF_LEFTDOWN), MouseInput(MOUSEEVENTF_LEFTUP)});
}

// --- the program's windows

struct Found {
    DWORD Pid;
    const wchar_t* ClassName;
    bool VisibleOnly;
    HWND Window;
};

BOOL CALLBACK FindOne(HWND window, LPARAM param)
{
    Found& found = *reinterpret_cast<Found*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    std::array<wchar_t, 64> name{};
    ::GetClassNameW(window, name.data(), static_cast<int>(name.size()));
    if (pid == found.Pid && std::wcscmp(name.data(), found.ClassName) == 0 &&
        (!found.VisibleOnly || ::IsWindowVisible(window))) {
        found.Window = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindWindowOf(DWORD pid, const wchar_t* className, bool visibleOnly = false)
{
    Found found{pid, className, visibleOnly, nullptr};
    ::EnumWindows(&FindOne, reinterpret_cast<LPARAM>(&found));
    return found.Window;
}

bool RectOf(HWND window, RECT& rect) { return window && ::GetWindowRect(window, &rect); }

fw::PixelRect ScreenRectOf(const RECT& r)
{
    return fw::PixelRect{static_cast<std::int32_t>(r.left), static_cast<std::int32_t>(r.top),
                         static_cast<std::int32_t>(r.right), static_cast<std::int32_t>(r.bottom)};
}

// --- the icon's place

using GetRectFunction = HRESULT(WINAPI*)(const NOTIFYICONIDENTIFIER*, RECT*);

// The icon's rectangle as the system reports it, if that answer counts.
bool QueryIconRect(HWND owner, RECT& rect, HRESULT& result)
{
    const auto getRect = reinterpret_cast<GetRectFunction>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"shell32.dll"), "Shell_NotifyIconGetRect")));
    result = E_NOTIMPL;
    if (!getRect)
        return false;
    NOTIFYICONIDENTIFIER id{};
    id.cbSize = sizeof(id);
    id.hWnd = owner;
    id.uID = 1;
    rect = RECT{};
    result = getRect(&id, &rect);
    // Where the program itself looks for its icon: each taskbar, and the
    // overflow flyout while it is open.
    const std::vector<fw::PixelRect> places = fw::IconPlacesNow();
    return fw::IconRectCounts(static_cast<std::int32_t>(result), ScreenRectOf(rect), places.data(),
                              places.size());
}

// Opens the overflow flyout with a click on its button (Windows 10: the
// notification area's button; Windows 11: the taskbar's chevron).
bool OpenOverflow()
{
    const HWND bar = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    const HWND notify = bar ? ::FindWindowExW(bar, nullptr, L"TrayNotifyWnd", nullptr) : nullptr;
    const HWND button = notify ? ::FindWindowExW(notify, nullptr, L"Button", nullptr) : nullptr;
    RECT r{};
    if (!RectOf(button, r) || !::IsWindowVisible(button))
        return false;
    MoveTo(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    SendInputs({MouseInput(MOUSEEVENTF_LEFTDOWN), MouseInput(MOUSEEVENTF_LEFTUP)});
    return PollUntil(3.0, [] {
        const HWND flyout = ::FindWindowW(L"NotifyIconOverflowWindow", nullptr);
        return flyout && ::IsWindowVisible(flyout);
    });
}

bool HotKeysFree()
{
    const bool minus = ::RegisterHotKey(nullptr, 0x7001, MOD_ALT, VK_SUBTRACT) != FALSE;
    const bool plus = ::RegisterHotKey(nullptr, 0x7002, MOD_ALT, VK_ADD) != FALSE;
    if (minus)
        ::UnregisterHotKey(nullptr, 0x7001);
    if (plus)
        ::UnregisterHotKey(nullptr, 0x7002);
    return minus && plus;
}

bool ParseOptions(int argc, wchar_t** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        const bool more = i + 1 < argc;
        if (arg == L"--exe" && more)
            options.Exe = argv[++i];
        else if (arg == L"--junit" && more)
            options.Junit = argv[++i];
        else if (arg == L"--log" && more)
            options.Log = argv[++i];
        else if (arg == L"--device" && more) {
            const std::wstring device = argv[++i];
            if (device != L"real" && device != L"none")
                return false;
            options.HasDevice = device == L"real";
        } else if (arg == L"--find-icon")
            options.FindIconOnly = true;
        else if (arg == L"--icon" && more) {
            long x = 0;
            long y = 0;
            if (std::swscanf(argv[++i], L"%ld,%ld", &x, &y) != 2)
                return false;
            options.HasIcon = true;
            options.Icon = POINT{x, y};
        } else
            return false;
    }
    return true;
}

std::wstring Beside(const wchar_t* name)
{
    std::array<wchar_t, 32768> buffer{};
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    std::wstring path(buffer.data(), length);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

using kit::Outcome;

bool UnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// What the user reads when the icon cannot be found: how to pin it, and the
// way round for a system that cannot say where it is.
std::string HiddenIconAdvice()
{
    if (UnderWine())
        return "Wine's Shell_NotifyIconGetRect is a stub that cannot report where any icon is (it answers "
               "0x80004001), so the icon cannot be found under Wine: give its point on the screen with "
               "run-tests.cmd /icon:X,Y.";
    return "Tunewell's icon is hidden in the notification area's overflow (the ^ beside the clock). Pin it: "
           "Windows 11: Settings > Personalization > Taskbar > Other system tray icons > Tunewell on; "
           "Windows 10: drag it from the overflow onto the taskbar. Then run the tests again; or give the "
           "icon's point on the screen with run-tests.cmd /icon:X,Y.";
}

// Without a playback device the program says so in a message box at its
// start and goes on once it is closed: its OK button is clicked, as a user
// would. Empty when no message came.
std::string CloseStartupMessage(DWORD pid, const std::function<bool()>& running)
{
    HWND box = nullptr;
    if (!PollUntil(30.0, [&] { return (box = FindWindowOf(pid, L"#32770", true)) != nullptr || !running(); }) ||
        !box)
        return std::string();
    std::array<wchar_t, 512> text{};
    HWND child = nullptr;
    std::string said;
    while ((child = ::FindWindowExW(box, child, L"Static", nullptr)) != nullptr) {
        if (::GetWindowTextW(child, text.data(), static_cast<int>(text.size())) > 0) {
            for (const wchar_t* c = text.data(); *c; ++c)
                said += *c == L'\r' || *c == L'\n' ? ' ' : *c < 128 ? static_cast<char>(*c) : '?';
        }
    }
    // A click lost on a busy machine is made again.
    auto gone = [&] { return !::IsWindow(box) || !::IsWindowVisible(box); };
    for (int attempt = 0; attempt < 3 && !gone(); ++attempt) {
        const HWND ok = ::FindWindowExW(box, nullptr, L"Button", nullptr);
        RECT r{};
        if (ok && ::GetWindowRect(ok, &r)) {
            MoveTo(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            SendInputs({MouseInput(MOUSEEVENTF_LEFTDOWN), MouseInput(MOUSEEVENTF_LEFTUP)});
        }
        PollUntil(10.0, gone);
    }
    if (!gone())
        said += " (the message stayed open after three clicks on its button)";
    return said.empty() ? std::string("(a message without text)") : said;
}

// Ends the program as Exit would (its icon leaves the notification area),
// else by force.
void EndProgram(DWORD pid, HANDLE program)
{
    if (const HWND application = FindWindowOf(pid, L"TunewellApplication"))
        ::PostMessageW(application, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(program, 10000) == WAIT_TIMEOUT)
        ::TerminateProcess(program, 1);
}

DWORD HoldMilliseconds()
{
    std::array<wchar_t, 16> text{};
    const DWORD length = ::GetEnvironmentVariableW(L"TWDRIVE_HOLD_MS", text.data(), static_cast<DWORD>(text.size()));
    const unsigned long ms = length > 0 && length < text.size() ? std::wcstoul(text.data(), nullptr, 10) : 0;
    return ms >= 1000 ? static_cast<DWORD>(ms) : 1000;
}

constexpr char NoSound[] = "no playback device: needs sound";

// The checks, in the order a user would go: each needs the one before it to
// have left the program where it expects it.
int Drive(const Options& options)
{
    Device device;
    if (options.HasDevice && (!device.Open() || device.Step() < 0)) {
        Record("DeviceCanBeRead", Outcome::Failed, "the default playback device's volume steps cannot be read");
        return 1;
    }
    if (options.HasDevice && !options.FindIconOnly) {
        device.CentreSteps();
        Line("device: %d steps, at step %d", device.Count(), device.Step());
    } else if (!options.HasDevice) {
        Line("device: none");
    }
    if (!HotKeysFree())
        Line("note: Alt+NumPad plus or minus is taken by another program (is Tunewell running already?)");

    // The pointer away from the notification area first: an icon that
    // appears under a resting pointer counts as hovered, and its popup would
    // stay up. The middle of the primary monitor's work area holds no icon.
    RECT work{};
    if (::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
        MoveTo(POINT{(work.left + work.right) / 2, (work.top + work.bottom) / 2});

    std::wstring command = L"\"" + options.Exe + L"\"";
    std::wstring folder = options.Exe.substr(0, options.Exe.find_last_of(L"\\/") + 1);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
        Record("ProgramStarts", Outcome::Failed, Format("CreateProcess failed with error %lu", ::GetLastError()));
        return 1;
    }
    const OwnedHandle program(process.hProcess);
    const OwnedHandle thread(process.hThread);
    const DWORD pid = process.dwProcessId;
    TheShared.Locked([&] { Program = program.get(); });
    struct Forget {
        ~Forget() { TheShared.Locked([] { Program = nullptr; }); }
    } forget;
    auto running = [&] { return ::WaitForSingleObject(program.get(), 0) == WAIT_TIMEOUT; };
    if (!options.HasDevice) {
        const std::string message = CloseStartupMessage(pid, running);
        Record("StartupTellsOfTheMissingDevice", message.empty() ? Outcome::Failed : Outcome::Passed,
               message.empty() ? std::string("no message within 30 s of the start") : message);
    }

    HWND form = nullptr;
    HWND trayWindow = nullptr;
    const bool up = PollUntil(30.0, [&] {
        form = FindWindowOf(pid, L"TTunewellForm");
        trayWindow = FindWindowOf(pid, L"TunewellTrayIcon");
        return (form && trayWindow) || !running();
    }) && running();
    auto visible = [&] { return ::IsWindowVisible(form) != FALSE; };
    if (!up || !PollUntil(20.0, [&] { return !visible(); })) {
        RECT popup{};
        RectOf(form, popup);
        Record("ProgramStarts", Outcome::Failed,
               up ? Format("the popup stayed up after the start, at %ld %ld %ld %ld%s", popup.left, popup.top,
                           popup.right, popup.bottom,
                           FindWindowOf(pid, L"#32770", true) ? ", a message of the program open" : "")
                  : std::string("the program's windows did not appear"));
        ::TerminateProcess(program.get(), 1);
        return 1;
    }
    Record("ProgramStarts", Outcome::Passed, Format("process %lu, windows up, popup hidden", pid));

    // The icon: where the system says it is, or where the command line says.
    RECT iconRect{};
    HRESULT answer = E_NOTIMPL;
    bool fromSystem = QueryIconRect(trayWindow, iconRect, answer);
    PollUntil(fromSystem ? 0.0 : 5.0, [&] { return fromSystem = QueryIconRect(trayWindow, iconRect, answer); });
    if (!fromSystem && !options.HasIcon && OpenOverflow())
        fromSystem = QueryIconRect(trayWindow, iconRect, answer);
    POINT icon{};
    if (fromSystem) {
        icon = POINT{(iconRect.left + iconRect.right) / 2, (iconRect.top + iconRect.bottom) / 2};
        Record("IconFound", Outcome::Passed,
               Format("Shell_NotifyIconGetRect 0x%08lX: %ld %ld %ld %ld", static_cast<unsigned long>(answer),
                      iconRect.left, iconRect.top, iconRect.right, iconRect.bottom));
    } else if (options.HasIcon) {
        icon = options.Icon;
        Record("IconFound", Outcome::Skipped,
               Format("Shell_NotifyIconGetRect answered 0x%08lX; the icon's point %ld,%ld comes from the command "
                      "line", static_cast<unsigned long>(answer), icon.x, icon.y));
    } else {
        Record("IconFound", Outcome::Failed, HiddenIconAdvice());
        ::TerminateProcess(program.get(), 1);
        return 1;
    }
    if (options.FindIconOnly) {
        EndProgram(pid, program.get());
        return 0;
    }

    const POINT above{icon.x, icon.y - 200};
    const POINT away{icon.x - 250, icon.y - 250};
    auto hover = [&] {
        MoveTo(above);
        MoveTo(icon);
        return PollUntil(10.0, visible);
    };
    auto steps = [&](int expected, double seconds) {
        return PollUntil(seconds, [&] { return device.Step() == expected; }) &&
               HoldsFor(0.5, [&] { return device.Step() == expected; });
    };
    // The wheel on the icon: NOTCHES turned the moment a hover has shown the
    // popup (a fresh one when FRESH, or when the popup is gone), as a quick
    // hand turns it, then the device at the step they make, for half a
    // second. Under Wine a late report of where the pointer was before can
    // still move the cursor off the icon, and the popup goes with it, which no
    // user's system does: a try that finds the pointer off the icon or the
    // popup gone, and no step as expected, says nothing about the wheel and
    // is made again, three tries in all, with a note.
    auto restingOnIcon = [&] { return visible() && PointerAt(icon); };
    auto notchesOnIcon = [&](int notches, bool fresh, int& before) {
        for (int attempt = 1;; ++attempt) {
            if (fresh || !visible()) {
                MoveTo(away);
                PollUntil(5.0, [&] { return !visible(); });
                hover();
            }
            before = device.Step();
            Wheel(notches);
            bool disturbed = false;
            auto made = [&] {
                disturbed = disturbed || !restingOnIcon();
                return device.Step() == before + notches;
            };
            const bool ok = PollUntil(10.0, made) && HoldsFor(0.5, made);
            if (ok || !disturbed || attempt == 3)
                return ok;
            Line("note: the pointer left the icon or the popup went while %d notch(es) were measured "
                 "(try %d of 3)", notches < 0 ? -notches : notches, attempt);
            fresh = true;
        }
    };

    // Resting on the icon shows the popup above it.
    {
        const bool shown = hover();
        const POINT at = Pointer();
        RECT popup{};
        RectOf(form, popup);
        const bool placed = popup.bottom <= icon.y && popup.left <= icon.x + 32 && popup.right >= icon.x - 32;
        Record("HoverShowsThePopupAboveTheIcon", shown && placed ? Outcome::Passed : Outcome::Failed,
               shown ? Format("popup at %ld %ld %ld %ld, pointer at %ld %ld", popup.left, popup.top, popup.right,
                              popup.bottom, icon.x, icon.y)
                     : Format("no popup within 10 s, pointer at %ld %ld", at.x, at.y));
    }

    // One notch the moment a new hover has shown the popup: the wheel is
    // taken before the popup appears. Then a burst of ten, the pointer still
    // on the icon.
    if (!options.HasDevice) {
        for (const char* name : {"OneNotchMakesOneStep", "TenNotchesMakeTenSteps", "LeftHoldStepsUp",
                                 "RightHoldStepsDown"})
            Record(name, Outcome::Skipped, NoSound);
    }
    if (options.HasDevice) {
        int before = 0;
        const bool ok = notchesOnIcon(1, true, before);
        Record("OneNotchMakesOneStep", ok ? Outcome::Passed : Outcome::Failed,
               Format("step %d -> %d", before, device.Step()));
    }
    if (options.HasDevice) {
        int before = 0;
        const bool ok = notchesOnIcon(-10, false, before);
        Record("TenNotchesMakeTenSteps", ok ? Outcome::Passed : Outcome::Failed,
               Format("step %d -> %d", before, device.Step()));
    }

    // A held button: steps while held, up with the left, down with the right.
    const DWORD holdMs = HoldMilliseconds();
    for (const bool left : {true, false}) {
        if (!options.HasDevice)
            break;
        if (!visible())
            hover();
        const int before = device.Step();
        SendInputs({MouseInput(left ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN)});
        Line("holding the %s button for %lu ms", left ? "left" : "right", holdMs);
        ::Sleep(holdMs);
        const int held = device.Step();
        SendInputs({MouseInput(left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP)});
        ::Sleep(300);
        const int released = device.Step();
        const bool stopped = HoldsFor(0.5, [&] { return device.Step() == released; });
        const int moved = left ? held - before : before - held;
        const bool ok = moved >= 3 && stopped && (left ? released >= held : released <= held);
        Record(left ? "LeftHoldStepsUp" : "RightHoldStepsDown", ok ? Outcome::Passed : Outcome::Failed,
               Format("step %d -> %d after %lu ms held, %d after the release%s", before, held, holdMs, released,
                      stopped ? "" : ", still stepping"));
    }

    // Moving away hides the popup, and a notch then makes no step.
    {
        if (!visible())
            hover();
        MoveTo(away);
        const bool hidden = PollUntil(5.0, [&] { return !visible(); });
        const POINT at = Pointer();
        RECT popup{};
        RectOf(form, popup);
        Record("MovingAwayHidesThePopup", hidden ? Outcome::Passed : Outcome::Failed,
               hidden ? std::string("hidden")
                      : Format("still shown 5 s after the pointer left, pointer at %ld %ld, popup at %ld %ld %ld %ld",
                               at.x, at.y, popup.left, popup.top, popup.right, popup.bottom));
        if (options.HasDevice) {
            const int before = device.Step();
            Wheel(1);
            const bool still = HoldsFor(1.0, [&] { return device.Step() == before; });
            Record("NotchWithThePopupHiddenMakesNoStep", still ? Outcome::Passed : Outcome::Failed,
                   Format("step %d -> %d", before, device.Step()));
        } else {
            Record("NotchWithThePopupHiddenMakesNoStep", Outcome::Skipped, NoSound);
        }
    }

    // The hot keys, with the popup hidden.
    if (!options.HasDevice) {
        Record("AltNumPadPlusStepsUp", Outcome::Skipped, NoSound);
        Record("AltNumPadMinusStepsDown", Outcome::Skipped, NoSound);
    } else {
        const bool hidden = !visible();
        const int before = device.Step();
        Keys({VK_MENU, VK_ADD});
        const bool plus = steps(before + 1, 5.0);
        const int middle = device.Step();
        Keys({VK_MENU, VK_SUBTRACT});
        const bool minus = steps(middle - 1, 5.0);
        Record("AltNumPadPlusStepsUp", plus && hidden ? Outcome::Passed : Outcome::Failed,
               Format("step %d -> %d%s", before, middle, hidden ? ", popup hidden" : ", but the popup was shown"));
        Record("AltNumPadMinusStepsDown", minus && hidden ? Outcome::Passed : Outcome::Failed,
               Format("step %d -> %d", middle, device.Step()));
    }

    // The menu: a double-click opens it, Escape closes it, and it opens again.
    auto menuShown = [&] { return FindWindowOf(pid, L"#32768", true) != nullptr; };
    {
        MoveTo(above);
        MoveTo(icon);
        DoubleClick();
        const bool opened = PollUntil(5.0, menuShown);
        Keys({VK_ESCAPE});
        const bool closed = opened && PollUntil(5.0, [&] { return !menuShown(); });
        MoveTo(above);
        MoveTo(icon);
        if (visible())
            ::Sleep(200);
        DoubleClick();
        const bool again = closed && PollUntil(5.0, menuShown);
        Record("DoubleClickOpensTheMenu", opened ? Outcome::Passed : Outcome::Failed,
               opened ? "menu shown" : "no menu within 5 s of a double-click");
        Record("EscapeClosesTheMenu", closed ? Outcome::Passed : Outcome::Failed,
               closed ? "menu closed" : "the menu stayed");
        Record("SecondDoubleClickOpensTheMenuAgain", again ? Outcome::Passed : Outcome::Failed,
               again ? "menu shown again" : "no menu the second time");
    }

    // Exit, the menu's last item: the process ends with code 0, the icon
    // leaves the notification area and both hot keys are free again.
    {
        if (menuShown()) {
            Keys({VK_UP});
            ::Sleep(100);
            Keys({VK_RETURN});
        }
        const bool ended = PollUntil(10.0, [&] { return !running(); });
        DWORD code = STILL_ACTIVE;
        ::GetExitCodeProcess(program.get(), &code);
        Record("ExitEndsWithCodeZero", ended && code == 0 ? Outcome::Passed : Outcome::Failed,
               ended ? Format("exit code %lu", code) : std::string("still running 10 s after Exit"));
        if (!ended)
            ::TerminateProcess(program.get(), 1);
        if (fromSystem) {
            RECT after{};
            HRESULT result = S_OK;
            const bool gone = PollUntil(5.0, [&] { return !QueryIconRect(trayWindow, after, result); });
            Record("ExitRemovesTheIcon", gone ? Outcome::Passed : Outcome::Failed,
                   Format("Shell_NotifyIconGetRect answers 0x%08lX", static_cast<unsigned long>(result)));
        } else {
            Record("ExitRemovesTheIcon", Outcome::Skipped,
                   "needs Shell_NotifyIconGetRect, which cannot answer on this system");
        }
        const bool free = PollUntil(5.0, HotKeysFree);
        Record("ExitFreesBothHotKeys", free ? Outcome::Passed : Outcome::Failed,
               free ? "Alt+NumPad plus and minus register again" : "a hot key is still taken");
    }
    return 0;
}

int Run(int argc, wchar_t** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs("usage: twdrive [--exe PATH] [--icon X,Y] [--junit FILE] [--log FILE] [--device real|none] "
                   "[--find-icon]\n",
                   stderr);
        return 2;
    }
    if (options.Exe.empty())
        options.Exe = Beside(L"tunewell.exe");
    if (!options.Log.empty())
        LogFile = _wfopen(options.Log.c_str(), L"w");
    ReportPath = options.Junit;
    ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);

    // Per-monitor aware, so that the icon's rectangle, the cursor and
    // SendInput's absolute coordinates are all in physical pixels.
    using SetAwareness = BOOL(WINAPI*)(HANDLE);
    const auto setAwareness = reinterpret_cast<SetAwareness>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    if (setAwareness)
        setAwareness(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4))); // PER_MONITOR_AWARE_V2

    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int drove = Drive(options);
    ::CoUninitialize();
    return TheShared.Locked([&] {
        WriteReport(ReportPath);
        std::size_t failed = 0;
        for (const Check& c : Checks)
            failed += c.Result == Outcome::Failed ? 1 : 0;
        Line("driver: %u checks, %u failed", static_cast<unsigned>(Checks.size()), static_cast<unsigned>(failed));
        // The handler may still write to it until the process ends.
        if (LogFile)
            std::fflush(LogFile);
        return drove != 0 || failed != 0 ? 1 : 0;
    });
}

} // namespace

int wmain(int argc, wchar_t** argv) { return Run(argc, argv); }
