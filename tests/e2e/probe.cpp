// twprobe: a small console helper for the whole-program tests. It looks at
// another process's windows from the outside and prints plain lines that the
// shell tests can assert on. It never links against the program under test.
//
// Window handles are printed and accepted as hexadecimal "0x..." values.
// Texts are printed with \r, \n, \t and \\ escaped, so one value stays on one
// line. Numbers given on the command line may be decimal, 0x-hex or negative.
// Exit codes: 0 success, 1 "not found / condition not met", 2 usage error.
//
// Windows
//   list [PID]                      every top-level window: hwnd pid visible class "text"
//   find CLASS [TEXT] [--pid PID] [--exe NAME] [--visible] [--wait SECONDS]
//                                   first top-level window of that class ("-" for any
//                                   class) and exact text; prints its hwnd
//   pids NAME                       Windows process ids of the processes whose image is
//                                   NAME (e.g. tunewell.exe), one per line; exit 1 if none.
//                                   --pid always takes a Windows process id, which differs
//                                   from the Unix one the shell sees
//   --exe NAME (find, msgbox, press) only windows of processes whose image is NAME
//   gone HWND [--wait SECONDS]      exit 0 once the window no longer exists
//   children HWND                   child windows: hwnd id visible class "text" rect
//   info HWND                       key/value lines: hwnd class text pid tid visible
//                                   enabled iconic rect (L T R B) size (W H) client (W H)
//                                   style exstyle layered alpha colorkey lwa-flags
//                                   topmost toolwindow appwindow owner owner-class
//                                   parent foreground taskbar-button
//   region HWND [--mask [W H]]      region of the window: "type NULL|SIMPLE|COMPLEX|NONE",
//                                   "rects N", "rect L T R B" per rectangle (window
//                                   coordinates), "pixels N" (the whole region's area, also
//                                   what lies outside the window); --mask then prints W x H
//                                   rows of 0/1 (default: the window's size; all 1 when the
//                                   window has no region)
//   foreground                      hwnd, class, text and pid of the foreground window
//   setforeground HWND              SetForegroundWindow; prints its result
//   screen                          desktop size, work area, cursor, taskbar rect, and the
//                                   virtual screen (all monitors): "virtual L T R B"
//   cursor                          cursor position "X Y"
//
// Messages
//   post HWND MSG WPARAM LPARAM     PostMessage; MSG is a number or a name
//                                   (WM_CLOSE, WM_MOUSEWHEEL, WM_USER+1, ...)
//   postn N HWND MSG WPARAM LPARAM [WPARAM LPARAM]...
//                                   posts the message N times in a row, taking the
//                                   WPARAM LPARAM pairs in turn (a burst no run of
//                                   `post` can make); prints "posted K", K the number
//                                   that went (a full queue is waited out, up to 10 s)
//   send HWND MSG WPARAM LPARAM     SendMessageTimeout (10 s); prints "result N"
//   endsession HWND                 WM_QUERYENDSESSION, then WM_ENDSESSION(TRUE):
//                                   prints "queryendsession N" and "endsession N"
//   broadcast-taskbarcreated [PID]  posts the registered "TaskbarCreated" message to
//                                   every top-level window (of PID only, if given);
//                                   prints "message 0xN" and "posted N"
//
// Dialogs, menus, tooltips
//   msgbox [--pid PID] [--exe NAME] [--wait SECONDS]
//                                   first visible #32770 dialog: count (of the visible
//                                   dialogs that match), hwnd, pid, owner, owner-class, caption,
//                                   text (its static texts, one "text" line each),
//                                   icon error|warning|information|question|none|unknown,
//                                   one "button TEXT" line per button
//   press TEXT [--pid PID] [--exe NAME]
//                                   clicks the dialog button with that text ('&' ignored)
//   menu [--wait SECONDS]           visible pop-up menu (#32768): hwnd, pid, rect, and
//                                   "item N TEXT" lines when the menu can be read
//   tooltip [--wait SECONDS]        every visible tooltips_class32 window: "tooltip
//                                   hwnd pid L T R B text"; exit 1 if none
//
// Notification area
//   tray                            the taskbar: "taskbar HWND", "visible 0|1", "rect L T R B",
//                                   "slot-size N", "icons-area L T R B", "icons N" and one
//                                   "icon I L T R B" per icon seen, I = 0 the rightmost
//                                   (the first added); see TrayCommand for how
//   tray-delete HWND [ID]           NIM_DELETE for that owner window (ID, or 0..255);
//                                   prints "deleted ID" for each removal
//   stand-in-taskbar refuse|land|pass [SECONDS]
//                                   a taskbar that is not ready: a hidden top-most window of
//                                   the taskbar's class, which Shell_NotifyIconW finds before
//                                   the real one. It answers every request with failure
//                                   ("refuse"), or passes each on to the real taskbar and
//                                   answers an add with failure all the same ("land": an
//                                   add that timed out but went through), or passes each on
//                                   and answers as the taskbar did ("pass"). Prints "hwnd H",
//                                   then "notify add|modify|delete|other N T" per request, N
//                                   its answer, T the tick count in ms, "icon W H" for a
//                                   request that carries an icon, its size in pixels, with
//                                   "pixels W H AARRGGBB..." (rows top first) when the icon is
//                                   a 32-bit one, and "info-title TEXT", "info-text TEXT" and
//                                   "info-flags 0xN" for one that carries a notification
//                                   (NIF_INFO); ends when closed, killed or after SECONDS
//                                   (default 600). The other commands look past it
//   late-down-taskbar L T [SECONDS] a taskbar that reports presses as Windows 11's does: a
//                                   visible 24 x 24 top-most window at (L, T) of the taskbar's
//                                   class, which Shell_NotifyIconW finds before the real one.
//                                   It keeps the icons it is given (and passes nothing on) and
//                                   shows the latest as itself: a mouse move over it is
//                                   reported at once, but a press only at its release, its
//                                   down (or double-click) and up back to back. Prints "hwnd
//                                   H", "notify add|modify|delete|other OWNER ID" per request
//                                   and "report MSGNAME T" per callback, T the tick count in ms
//   late-down-flyout L T [SECONDS] [hidden]
//                                   the same icon in a stand-in of Windows 11's overflow
//                                   flyout: a 24 x 24 top-most window at (L, T) of the class
//                                   TopLevelWindowForOverflowXamlIsland shows it and reports
//                                   as late-down-taskbar does, while a hidden window of the
//                                   taskbar's class takes the requests (so the icon stays out
//                                   of Wine's taskbar and off every taskbar). "hidden": the
//                                   flyout window stays hidden, as a closed flyout is; it gets
//                                   no input then, and reports a mouse move whenever the
//                                   cursor comes into its place. Prints the same lines
//   demo-icon [SECONDS]             puts an icon of its own in the notification area with
//                                   a two-line tip and prints each callback it gets:
//                                   "callback MSGNAME"; a right click opens a menu (About,
//                                   Help, separator, Exit) and prints "menu ID" of the
//                                   choice (0: none); stops after SECONDS (default 600)
//
// Hot keys
//   hotkey-hold SPEC [SECONDS]      registers SPEC (e.g. alt+subtract) for this process,
//                                   prints "registered 1" or "registered 0 error N", then
//                                   keeps it (printing "hotkey ID" per press) until killed
//                                   or SECONDS have passed (default 600)
//   keys-down                       "down 0xVK" for each button or key GetAsyncKeyState
//                                   reports down (the system's state, whichever program
//                                   pressed it); nothing when none is
//   let-go                          sends the release of each button and key the test kit's
//                                   driver presses that GetAsyncKeyState reports down (as
//                                   tests/kit/HeldInput.h does); prints "let go N"
//   tryhotkeys [SPEC ...]           tries to register each SPEC (default alt+subtract
//                                   alt+add), prints "SPEC 1" or "SPEC 0", releases them
//   SPEC: modifiers alt, ctrl, shift, win, norepeat joined by '+' with one key:
//   subtract, add, multiply, divide, oem_plus, oem_minus, f1..f12, a letter or
//   digit, or a virtual-key number.
//
// Misc
//   run EXE [SECONDS]               starts EXE and waits for its end, at most SECONDS (default
//                                   30): prints "exit CODE" and "ms T", T the time from just
//                                   before the call that creates the process until its end.
//                                   Still running then: prints "running ms T", ends it, exit 1
//   window [SECONDS]                a plain visible window "TwProbeWindow" of another
//                                   program, brought to the front; prints its hwnd, then
//                                   "wheel DELTA" and "hotkey ID" lines for what it gets
//   mouse-window L T W H [SECONDS]  a visible window of another program that prints "move X Y
//                                   LAG T" per mouse move it gets, LAG the ms from the move's
//                                   time to its handling, T the tick count then, and "wheel
//                                   DELTA X Y T" per wheel notch
//   hold FILE [SECONDS]             holds FILE open with no sharing, as a program that shows it
//                                   would, behind a visible window "TwProbeHold" of its own:
//                                   prints "pid N" and "hwnd H", then keeps it until the window
//                                   is closed (WM_CLOSE), it is killed, or SECONDS (default 600)
//                                   have passed; "open failed ERROR" and exit 1 if it cannot
//   parent PID                      the process that started PID: "pid P image NAME", NAME "-"
//                                   once that process has ended
//   keepalive [SECONDS]             keeps a hidden window, and so the virtual desktop, until
//                                   killed or SECONDS (default 7200) have passed
//   crash                           ends in an unhandled access violation, as a test program
//                                   with a fault does
//   show-msgbox CAPTION TEXT [FLAGS]
//                                   MessageBoxW with those texts (\r, \n, \t unescaped) and
//                                   MB_ flags; prints "result ID" when it is closed
//   fmtmsg HRESULT                  the system's own message for that value (FormatMessageW
//                                   from the system's table, inserts ignored, default
//                                   language), escaped; exit 1 when the system has none
//   syscolor INDEX                  GetSysColor(INDEX) as RRGGBB (COLOR_BTNFACE is 15)
//   signin-runonce NAME [SECONDS]   what a sign-in does with the user's RunOnce value NAME:
//                                   starts its command line with CreateProcess and waits
//                                   for it (default 120 s); prints "exit N". The value is
//                                   left where it is. Exit 1 if there is none or it did not
//                                   start or end

#include "tests/kit/HeldInput.h"
#include "tests/support/StartMark.h"
#include "tests/support/Utf8.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <fcntl.h>
#include <io.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Output

using twtest::Utf8;

std::string Escaped(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text) {
        switch (c) {
        case L'\r': out += L"\\r"; break;
        case L'\n': out += L"\\n"; break;
        case L'\t': out += L"\\t"; break;
        case L'\\': out += L"\\\\"; break;
        default: out += c; break;
        }
    }
    return Utf8(out);
}

void Line(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string Hex(HWND hwnd)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(hwnd)));
    return buffer;
}

// ---------------------------------------------------------------------------
// Input

bool ParseNumber(const wchar_t* text, long long& value)
{
    if (!text || !*text) return false;
    wchar_t* end = nullptr;
    const bool negative = text[0] == L'-';
    const unsigned long long magnitude = std::wcstoull(negative ? text + 1 : text, &end, 0);
    if (!end || *end) return false;
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

HWND ParseHwnd(const wchar_t* text)
{
    long long value = 0;
    if (!ParseNumber(text, value)) return nullptr;
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(value));
}

std::wstring ClassOf(HWND hwnd)
{
    wchar_t buffer[256] = {};
    GetClassNameW(hwnd, buffer, 256);
    return buffer;
}

// The text of a window of another process: WM_GETTEXT with a time limit, so a
// hung target cannot hang the probe.
std::wstring TextOf(HWND hwnd)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        length = 0;
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1024, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, buffer.size(),
                             reinterpret_cast<LPARAM>(buffer.data()), SMTO_ABORTIFHUNG, 5000,
                             &copied))
        return {};
    return std::wstring(buffer.data());
}

DWORD PidOf(HWND hwnd)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    return pid;
}

// Options that several commands share: --pid, --wait, --visible, --mask.
struct Options {
    std::vector<std::wstring> positional;
    DWORD pid = 0;
    std::wstring exe;
    double wait = 0;
    bool visible = false;
    bool mask = false;
    bool ok = true;
};

Options ParseOptions(int argc, wchar_t** argv, int first)
{
    Options options;
    for (int i = first; i < argc; ++i) {
        const std::wstring arg = argv[i];
        long long value = 0;
        if (arg == L"--pid" && i + 1 < argc && ParseNumber(argv[i + 1], value)) {
            options.pid = static_cast<DWORD>(value);
            ++i;
        } else if (arg == L"--exe" && i + 1 < argc) {
            options.exe = argv[++i];
        } else if (arg == L"--wait" && i + 1 < argc) {
            options.wait = std::wcstod(argv[++i], nullptr);
        } else if (arg == L"--visible") {
            options.visible = true;
        } else if (arg == L"--mask") {
            options.mask = true;
        } else if (arg.size() > 1 && arg[0] == L'-' && arg[1] == L'-') {
            std::fprintf(stderr, "unknown option %s\n", Utf8(arg).c_str());
            options.ok = false;
        } else {
            options.positional.push_back(arg);
        }
    }
    return options;
}

// Windows process ids of the running processes whose image is NAME (e.g.
// tunewell.exe). The shell knows its children by their Unix process ids, which
// Wine does not tell; the image name is the bridge.
std::vector<DWORD> ProcessesNamed(const std::wstring& name)
{
    std::vector<DWORD> pids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return pids;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        const wchar_t* base = entry.szExeFile;
        for (const wchar_t* c = entry.szExeFile; *c; ++c)
            if (*c == L'\\' || *c == L'/') base = c + 1;
        if (_wcsicmp(base, name.c_str()) == 0) pids.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return pids;
}

// Whether a window's process passes the --pid and --exe filters.
bool ProcessMatches(const Options& options, DWORD pid)
{
    if (options.pid && pid != options.pid) return false;
    if (!options.exe.empty()) {
        for (DWORD candidate : ProcessesNamed(options.exe))
            if (candidate == pid) return true;
        return false;
    }
    return true;
}

// Calls attempt until it succeeds or the wait (in seconds) has passed.
template <typename Attempt>
bool Poll(double seconds, Attempt attempt)
{
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000.0);
    for (;;) {
        if (attempt()) return true;
        if (GetTickCount64() >= deadline) return false;
        Sleep(50);
    }
}

std::vector<HWND> TopLevelWindows()
{
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::vector<HWND> ChildWindows(HWND parent)
{
    std::vector<HWND> windows;
    EnumChildWindows(
        parent,
        [](HWND hwnd, LPARAM param) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

struct NamedValue {
    const wchar_t* name;
    long long value;
};

const NamedValue kMessages[] = {
    {L"WM_NULL", WM_NULL},
    {L"WM_CLOSE", WM_CLOSE},
    {L"WM_QUIT", WM_QUIT},
    {L"WM_QUERYENDSESSION", WM_QUERYENDSESSION},
    {L"WM_ENDSESSION", WM_ENDSESSION},
    {L"WM_TIMER", WM_TIMER},
    {L"WM_HOTKEY", WM_HOTKEY},
    {L"WM_COMMAND", WM_COMMAND},
    {L"WM_SYSCOMMAND", WM_SYSCOMMAND},
    {L"WM_MOUSEMOVE", WM_MOUSEMOVE},
    {L"WM_LBUTTONDOWN", WM_LBUTTONDOWN},
    {L"WM_LBUTTONUP", WM_LBUTTONUP},
    {L"WM_LBUTTONDBLCLK", WM_LBUTTONDBLCLK},
    {L"WM_RBUTTONDOWN", WM_RBUTTONDOWN},
    {L"WM_RBUTTONUP", WM_RBUTTONUP},
    {L"WM_RBUTTONDBLCLK", WM_RBUTTONDBLCLK},
    {L"WM_MBUTTONDOWN", WM_MBUTTONDOWN},
    {L"WM_MBUTTONUP", WM_MBUTTONUP},
    {L"WM_MOUSEWHEEL", WM_MOUSEWHEEL},
    {L"WM_KEYDOWN", WM_KEYDOWN},
    {L"WM_KEYUP", WM_KEYUP},
    {L"WM_ACTIVATE", WM_ACTIVATE},
    {L"WM_SHOWWINDOW", WM_SHOWWINDOW},
    {L"WM_USER", WM_USER},
    {L"WM_APP", WM_APP},
};

bool ParseMessage(const std::wstring& text, UINT& message)
{
    long long value = 0;
    if (ParseNumber(text.c_str(), value)) {
        message = static_cast<UINT>(value);
        return true;
    }
    std::wstring name = text;
    long long offset = 0;
    const size_t plus = name.find(L'+');
    if (plus != std::wstring::npos) {
        if (!ParseNumber(name.c_str() + plus + 1, offset)) return false;
        name.resize(plus);
    }
    for (const NamedValue& entry : kMessages) {
        if (_wcsicmp(entry.name, name.c_str()) == 0) {
            message = static_cast<UINT>(entry.value + offset);
            return true;
        }
    }
    return false;
}

int Usage()
{
    std::fprintf(stderr, "usage: twprobe COMMAND [ARGS]; the commands are listed at the top of "
                         "tests/e2e/probe.cpp\n");
    return 2;
}

// ---------------------------------------------------------------------------
// Windows

int ListCommand(const Options& options)
{
    long long pid = 0;
    if (!options.positional.empty()) ParseNumber(options.positional[0].c_str(), pid);
    for (HWND hwnd : TopLevelWindows()) {
        if (pid && PidOf(hwnd) != static_cast<DWORD>(pid)) continue;
        Line("%s %lu %d %s \"%s\"", Hex(hwnd).c_str(), PidOf(hwnd), IsWindowVisible(hwnd) ? 1 : 0,
             Utf8(ClassOf(hwnd)).c_str(), Escaped(TextOf(hwnd)).c_str());
    }
    return 0;
}

int PidsCommand(const Options& options)
{
    if (options.positional.empty()) return Usage();
    const std::vector<DWORD> pids = ProcessesNamed(options.positional[0]);
    for (DWORD pid : pids) Line("%lu", pid);
    return pids.empty() ? 1 : 0;
}

int FindCommand(const Options& options)
{
    if (options.positional.empty()) return Usage();
    const std::wstring& className = options.positional[0];
    const bool anyClass = className == L"-";
    const bool byText = options.positional.size() > 1;
    HWND found = nullptr;
    Poll(options.wait, [&] {
        for (HWND hwnd : TopLevelWindows()) {
            if (!anyClass && _wcsicmp(ClassOf(hwnd).c_str(), className.c_str()) != 0) continue;
            if (!ProcessMatches(options, PidOf(hwnd))) continue;
            if (options.visible && !IsWindowVisible(hwnd)) continue;
            if (byText && TextOf(hwnd) != options.positional[1]) continue;
            found = hwnd;
            return true;
        }
        return false;
    });
    if (!found) return 1;
    Line("%s", Hex(found).c_str());
    return 0;
}

int GoneCommand(const Options& options)
{
    if (options.positional.empty()) return Usage();
    HWND hwnd = ParseHwnd(options.positional[0].c_str());
    return Poll(options.wait, [&] { return !IsWindow(hwnd); }) ? 0 : 1;
}

int ChildrenCommand(const Options& options)
{
    if (options.positional.empty()) return Usage();
    HWND parent = ParseHwnd(options.positional[0].c_str());
    if (!IsWindow(parent)) return 1;
    for (HWND hwnd : ChildWindows(parent)) {
        RECT rect{};
        GetWindowRect(hwnd, &rect);
        Line("%s %ld %d %s \"%s\" %ld %ld %ld %ld", Hex(hwnd).c_str(),
             static_cast<long>(GetDlgCtrlID(hwnd)), IsWindowVisible(hwnd) ? 1 : 0,
             Utf8(ClassOf(hwnd)).c_str(), Escaped(TextOf(hwnd)).c_str(), rect.left, rect.top,
             rect.right, rect.bottom);
    }
    return 0;
}

// Whether the shell shows a taskbar button for a top-level window, by the
// documented rule: visible, and either WS_EX_APPWINDOW or unowned without
// WS_EX_TOOLWINDOW.
bool HasTaskbarButton(HWND hwnd)
{
    if (!IsWindowVisible(hwnd) || (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD))
        return false;
    const LONG exstyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
    if (exstyle & WS_EX_APPWINDOW) return true;
    return !GetWindow(hwnd, GW_OWNER) && !(exstyle & WS_EX_TOOLWINDOW);
}

int InfoCommand(const Options& options)
{
    if (options.positional.empty()) return Usage();
    HWND hwnd = ParseHwnd(options.positional[0].c_str());
    if (!IsWindow(hwnd)) {
        Line("exists 0");
        return 1;
    }
    DWORD pid = 0;
    const DWORD tid = GetWindowThreadProcessId(hwnd, &pid);
    RECT rect{};
    RECT client{};
    GetWindowRect(hwnd, &rect);
    GetClientRect(hwnd, &client);
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    const LONG exstyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
    HWND owner = GetWindow(hwnd, GW_OWNER);
    HWND parent = GetAncestor(hwnd, GA_PARENT);

    Line("exists 1");
    Line("hwnd %s", Hex(hwnd).c_str());
    Line("class %s", Utf8(ClassOf(hwnd)).c_str());
    Line("text %s", Escaped(TextOf(hwnd)).c_str());
    Line("pid %lu", pid);
    Line("tid %lu", tid);
    Line("visible %d", IsWindowVisible(hwnd) ? 1 : 0);
    Line("enabled %d", IsWindowEnabled(hwnd) ? 1 : 0);
    Line("iconic %d", IsIconic(hwnd) ? 1 : 0);
    Line("rect %ld %ld %ld %ld", rect.left, rect.top, rect.right, rect.bottom);
    Line("size %ld %ld", rect.right - rect.left, rect.bottom - rect.top);
    Line("client %ld %ld", client.right - client.left, client.bottom - client.top);
    Line("style 0x%08lx", static_cast<unsigned long>(style));
    Line("exstyle 0x%08lx", static_cast<unsigned long>(exstyle));
    Line("popup %d", (style & WS_POPUP) ? 1 : 0);
    Line("layered %d", (exstyle & WS_EX_LAYERED) ? 1 : 0);
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    if ((exstyle & WS_EX_LAYERED) && GetLayeredWindowAttributes(hwnd, &key, &alpha, &flags)) {
        Line("alpha %u", (flags & LWA_ALPHA) ? static_cast<unsigned>(alpha) : 255u);
        if (flags & LWA_COLORKEY)
            Line("colorkey 0x%06lx", static_cast<unsigned long>(key));
        else
            Line("colorkey none");
        Line("lwa-flags %lu", flags);
    } else {
        Line("alpha none");
        Line("colorkey none");
        Line("lwa-flags none");
    }
    Line("topmost %d", (exstyle & WS_EX_TOPMOST) ? 1 : 0);
    Line("toolwindow %d", (exstyle & WS_EX_TOOLWINDOW) ? 1 : 0);
    Line("appwindow %d", (exstyle & WS_EX_APPWINDOW) ? 1 : 0);
    Line("owner %s", Hex(owner).c_str());
    Line("owner-class %s", owner ? Utf8(ClassOf(owner)).c_str() : "-");
    Line("parent %s", Hex(parent == GetDesktopWindow() ? nullptr : parent).c_str());
    Line("foreground %d", GetForegroundWindow() == hwnd ? 1 : 0);
    Line("taskbar-button %d", HasTaskbarButton(hwnd) ? 1 : 0);
    return 0;
}

int RegionCommand(const Options& options)
{
    if (options.positional.empty()) return Usage();
    HWND hwnd = ParseHwnd(options.positional[0].c_str());
    if (!IsWindow(hwnd)) return 1;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const int type = GetWindowRgn(hwnd, region);
    switch (type) {
    case NULLREGION: Line("type NULL"); break;
    case SIMPLEREGION: Line("type SIMPLE"); break;
    case COMPLEXREGION: Line("type COMPLEX"); break;
    default: Line("type NONE"); break;
    }
    long long pixels = 0;
    if (type == SIMPLEREGION || type == COMPLEXREGION) {
        const DWORD size = GetRegionData(region, 0, nullptr);
        std::vector<BYTE> bytes(size);
        RGNDATA* data = reinterpret_cast<RGNDATA*>(bytes.data());
        if (size && GetRegionData(region, size, data)) {
            const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
            Line("rects %lu", data->rdh.nCount);
            for (DWORD i = 0; i < data->rdh.nCount; ++i) {
                const RECT& r = rects[i];
                Line("rect %ld %ld %ld %ld", r.left, r.top, r.right, r.bottom);
                pixels += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
            }
        }
    } else {
        Line("rects 0");
    }
    Line("pixels %lld", pixels);
    if (options.mask) {
        RECT rect{};
        GetWindowRect(hwnd, &rect);
        long long width = rect.right - rect.left;
        long long height = rect.bottom - rect.top;
        if (options.positional.size() >= 3) {
            ParseNumber(options.positional[1].c_str(), width);
            ParseNumber(options.positional[2].c_str(), height);
        }
        const bool whole = type != SIMPLEREGION && type != COMPLEXREGION;
        for (long long y = 0; y < height; ++y) {
            std::string row;
            for (long long x = 0; x < width; ++x)
                row += (whole || PtInRegion(region, static_cast<int>(x), static_cast<int>(y))) ? '1'
                                                                                               : '0';
            Line("%s", row.c_str());
        }
    }
    DeleteObject(region);
    return 0;
}

int ForegroundCommand()
{
    HWND hwnd = GetForegroundWindow();
    Line("hwnd %s", Hex(hwnd).c_str());
    Line("class %s", hwnd ? Utf8(ClassOf(hwnd)).c_str() : "-");
    Line("text %s", hwnd ? Escaped(TextOf(hwnd)).c_str() : "");
    Line("pid %lu", hwnd ? PidOf(hwnd) : 0ul);
    return hwnd ? 0 : 1;
}

int SetForegroundCommand(const Options& options)
{
    if (options.positional.empty()) return Usage();
    HWND hwnd = ParseHwnd(options.positional[0].c_str());
    const BOOL result = SetForegroundWindow(hwnd);
    Line("result %d", result ? 1 : 0);
    return result ? 0 : 1;
}

// The window text of stand-in-taskbar's window.
constexpr const wchar_t* kStandInTaskbarText = L"TwProbeStandInTaskbar";

// The real taskbar, past any stand-in.
HWND FindTaskbar()
{
    HWND taskbar = nullptr;
    while ((taskbar = FindWindowExW(nullptr, taskbar, L"Shell_TrayWnd", nullptr)) != nullptr) {
        wchar_t text[64] = {};
        GetWindowTextW(taskbar, text, 64);
        if (std::wcscmp(text, kStandInTaskbarText) != 0) return taskbar;
    }
    return nullptr;
}

RECT TaskbarRect(HWND& taskbar)
{
    RECT rect{};
    taskbar = FindTaskbar();
    if (taskbar) GetWindowRect(taskbar, &rect);
    return rect;
}

int ScreenCommand()
{
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    POINT cursor{};
    GetCursorPos(&cursor);
    HWND taskbar = nullptr;
    const RECT bar = TaskbarRect(taskbar);
    Line("desktop %ld %ld", desktop.right - desktop.left, desktop.bottom - desktop.top);
    Line("metrics %d %d", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    Line("workarea %ld %ld %ld %ld", work.left, work.top, work.right, work.bottom);
    Line("cursor %ld %ld", cursor.x, cursor.y);
    Line("taskbar %s %d %ld %ld %ld %ld", Hex(taskbar).c_str(),
         taskbar && IsWindowVisible(taskbar) ? 1 : 0, bar.left, bar.top, bar.right, bar.bottom);
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    Line("virtual %d %d %d %d", left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
         top + GetSystemMetrics(SM_CYVIRTUALSCREEN));
    return 0;
}

int CursorCommand()
{
    POINT cursor{};
    GetCursorPos(&cursor);
    Line("%ld %ld", cursor.x, cursor.y);
    return 0;
}

// ---------------------------------------------------------------------------
// Messages

bool ParseMessageArgs(const Options& options, HWND& hwnd, UINT& message, WPARAM& wparam,
                      LPARAM& lparam)
{
    if (options.positional.size() < 2) return false;
    hwnd = ParseHwnd(options.positional[0].c_str());
    if (!ParseMessage(options.positional[1], message)) return false;
    long long w = 0;
    long long l = 0;
    if (options.positional.size() > 2 && !ParseNumber(options.positional[2].c_str(), w)) return false;
    if (options.positional.size() > 3 && !ParseNumber(options.positional[3].c_str(), l)) return false;
    wparam = static_cast<WPARAM>(w);
    lparam = static_cast<LPARAM>(l);
    return true;
}

int PostCommand(const Options& options)
{
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    if (!ParseMessageArgs(options, hwnd, message, wparam, lparam)) return Usage();
    const BOOL posted = PostMessageW(hwnd, message, wparam, lparam);
    Line("posted %d", posted ? 1 : 0);
    return posted ? 0 : 1;
}

int PostNCommand(const Options& options)
{
    const std::vector<std::wstring>& args = options.positional;
    long long count = 0;
    UINT message = 0;
    if (args.size() < 5 || (args.size() - 3) % 2 != 0 || !ParseNumber(args[0].c_str(), count) ||
        count < 0 || !ParseMessage(args[2], message))
        return Usage();
    HWND hwnd = ParseHwnd(args[1].c_str());
    std::vector<std::pair<WPARAM, LPARAM>> pairs;
    for (size_t i = 3; i + 1 < args.size(); i += 2) {
        long long w = 0;
        long long l = 0;
        if (!ParseNumber(args[i].c_str(), w) || !ParseNumber(args[i + 1].c_str(), l)) return Usage();
        pairs.emplace_back(static_cast<WPARAM>(w), static_cast<LPARAM>(l));
    }
    long long posted = 0;
    for (; posted < count; ++posted) {
        const auto& pair = pairs[static_cast<size_t>(posted) % pairs.size()];
        // Windows takes 10,000 posted messages per queue: wait for room.
        if (!Poll(10.0, [&] { return PostMessageW(hwnd, message, pair.first, pair.second) != FALSE; }))
            break;
    }
    Line("posted %lld", posted);
    return posted == count ? 0 : 1;
}

int SendCommand(const Options& options)
{
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    if (!ParseMessageArgs(options, hwnd, message, wparam, lparam)) return Usage();
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(hwnd, message, wparam, lparam, SMTO_NORMAL, 10000, &result)) {
        Line("failed %lu", GetLastError());
        return 1;
    }
    Line("result %lld", static_cast<long long>(static_cast<LONG_PTR>(result)));
    return 0;
}

int EndSessionCommand(const Options& options)
{
    if (options.positional.empty()) return Usage();
    HWND hwnd = ParseHwnd(options.positional[0].c_str());
    DWORD_PTR query = 0;
    if (!SendMessageTimeoutW(hwnd, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 10000, &query)) {
        Line("queryendsession failed %lu", GetLastError());
        return 1;
    }
    Line("queryendsession %lld", static_cast<long long>(query));
    DWORD_PTR end = 0;
    if (!SendMessageTimeoutW(hwnd, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 10000, &end)) {
        Line("endsession failed %lu", GetLastError());
        return 1;
    }
    Line("endsession %lld", static_cast<long long>(end));
    return 0;
}

int BroadcastTaskbarCreatedCommand(const Options& options)
{
    long long pid = 0;
    if (!options.positional.empty()) ParseNumber(options.positional[0].c_str(), pid);
    const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    Line("message 0x%x", message);
    int posted = 0;
    for (HWND hwnd : TopLevelWindows()) {
        if (pid && PidOf(hwnd) != static_cast<DWORD>(pid)) continue;
        if (PostMessageW(hwnd, message, 0, 0)) ++posted;
    }
    Line("posted %d", posted);
    return posted ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Dialogs, menus, tooltips

HWND FindDialog(const Options& options)
{
    for (HWND hwnd : TopLevelWindows()) {
        if (!IsWindowVisible(hwnd) || ClassOf(hwnd) != L"#32770") continue;
        if (!ProcessMatches(options, PidOf(hwnd))) continue;
        return hwnd;
    }
    return nullptr;
}

bool IsIconStatic(HWND hwnd)
{
    return _wcsicmp(ClassOf(hwnd).c_str(), L"Static") == 0 &&
           (GetWindowLongW(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

// Reads a rectangle of the screen as 32-bit BGRX pixels.
std::vector<DWORD> CaptureScreen(const RECT& rect)
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    std::vector<DWORD> pixels;
    if (width <= 0 || height <= 0) return pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
        GdiFlush();
        const DWORD* source = static_cast<const DWORD*>(bits);
        pixels.assign(source, source + static_cast<size_t>(width) * static_cast<size_t>(height));
        SelectObject(memory, old);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Draws a standard icon at its natural size over a background colour.
std::vector<DWORD> RenderIcon(HICON icon, int width, int height, DWORD background)
{
    std::vector<DWORD> pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        DWORD* target = static_cast<DWORD*>(bits);
        for (int i = 0; i < width * height; ++i) target[i] = background;
        DrawIconEx(memory, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
        GdiFlush();
        pixels.assign(target, target + static_cast<size_t>(width) * static_cast<size_t>(height));
        SelectObject(memory, old);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Tells which standard icon a dialog's icon control shows, by drawing each
// standard icon the same way and comparing with the pixels on the screen.
// Icon handles of another process cannot be read here, so the screen is the
// only common ground; the dialog must be uncovered.
const char* IconKind(HWND control)
{
    DWORD_PTR icon = 0;
    SendMessageTimeoutW(control, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 5000, &icon);
    if (!icon || !IsWindowVisible(control)) return "none";
    RECT rect{};
    GetWindowRect(control, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const std::vector<DWORD> shown = CaptureScreen(rect);
    if (shown.empty()) return "unknown";
    struct Candidate {
        const char* name;
        LPCWSTR id;
    };
    const Candidate candidates[] = {
        {"error", IDI_HAND},
        {"warning", IDI_EXCLAMATION},
        {"information", IDI_ASTERISK},
        {"question", IDI_QUESTION},
        {"application", IDI_APPLICATION},
    };
    const char* best = "unknown";
    size_t bestMismatch = shown.size() / 20 + 1; // at most 5% of the pixels may differ
    for (const Candidate& candidate : candidates) {
        HICON standard = LoadIconW(nullptr, candidate.id);
        if (!standard) continue;
        const std::vector<DWORD> drawn = RenderIcon(standard, width, height, shown[0] & 0xFFFFFFu);
        size_t mismatch = 0;
        for (size_t i = 0; i < shown.size() && i < drawn.size(); ++i) {
            for (int shift = 0; shift < 24; shift += 8) {
                const int a = static_cast<int>((shown[i] >> shift) & 0xFFu);
                const int b = static_cast<int>((drawn[i] >> shift) & 0xFFu);
                if (std::abs(a - b) > 40) {
                    ++mismatch;
                    break;
                }
            }
        }
        if (mismatch < bestMismatch) {
            bestMismatch = mismatch;
            best = candidate.name;
        }
    }
    return best;
}

std::wstring WithoutAmpersands(const std::wstring& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&') {
            if (i + 1 < text.size() && text[i + 1] == L'&') out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

int MsgBoxCommand(const Options& options)
{
    HWND dialog = nullptr;
    Poll(options.wait, [&] { return (dialog = FindDialog(options)) != nullptr; });
    if (!dialog) return 1;
    int count = 0;
    for (HWND hwnd : TopLevelWindows())
        if (IsWindowVisible(hwnd) && ClassOf(hwnd) == L"#32770" && ProcessMatches(options, PidOf(hwnd)))
            ++count;
    Line("count %d", count);
    Line("hwnd %s", Hex(dialog).c_str());
    Line("pid %lu", PidOf(dialog));
    HWND owner = GetWindow(dialog, GW_OWNER);
    Line("owner %s", Hex(owner).c_str());
    Line("owner-class %s", owner ? Utf8(ClassOf(owner)).c_str() : "-");
    Line("caption %s", Escaped(TextOf(dialog)).c_str());
    const char* icon = "none";
    std::vector<std::wstring> buttons;
    for (HWND child : ChildWindows(dialog)) {
        const std::wstring cls = ClassOf(child);
        if (IsIconStatic(child)) {
            // A dialog that has just appeared may not be painted yet.
            Poll(3.0, [&] { return std::string(icon = IconKind(child)) != "unknown"; });
        } else if (_wcsicmp(cls.c_str(), L"Static") == 0) {
            const std::wstring text = TextOf(child);
            if (!text.empty() && IsWindowVisible(child)) Line("text %s", Escaped(text).c_str());
        } else if (_wcsicmp(cls.c_str(), L"Button") == 0 && IsWindowVisible(child)) {
            buttons.push_back(WithoutAmpersands(TextOf(child)));
        }
    }
    Line("icon %s", icon);
    for (const std::wstring& button : buttons) Line("button %s", Escaped(button).c_str());
    return 0;
}

int PressCommand(const Options& options)
{
    if (options.positional.empty()) return Usage();
    HWND dialog = FindDialog(options);
    if (!dialog) {
        Line("no dialog");
        return 1;
    }
    for (HWND child : ChildWindows(dialog)) {
        if (_wcsicmp(ClassOf(child).c_str(), L"Button") != 0 || !IsWindowVisible(child)) continue;
        if (WithoutAmpersands(TextOf(child)) != WithoutAmpersands(options.positional[0])) continue;
        // A posted command is what a click on the button sends its dialog; it
        // does not depend on which window is active.
        const int id = GetDlgCtrlID(child);
        const BOOL posted = PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                                         reinterpret_cast<LPARAM>(child));
        Line("pressed %d", id);
        return posted ? 0 : 1;
    }
    Line("no button");
    return 1;
}

int MenuCommand(const Options& options)
{
    HWND menu = nullptr;
    Poll(options.wait, [&] {
        for (HWND hwnd : TopLevelWindows()) {
            if (IsWindowVisible(hwnd) && ClassOf(hwnd) == L"#32768") {
                menu = hwnd;
                return true;
            }
        }
        return false;
    });
    if (!menu) return 1;
    RECT rect{};
    GetWindowRect(menu, &rect);
    Line("hwnd %s", Hex(menu).c_str());
    Line("pid %lu", PidOf(menu));
    Line("rect %ld %ld %ld %ld", rect.left, rect.top, rect.right, rect.bottom);
    DWORD_PTR handle = 0;
    SendMessageTimeoutW(menu, MN_GETHMENU, 0, 0, SMTO_ABORTIFHUNG, 5000, &handle);
    HMENU hmenu = reinterpret_cast<HMENU>(handle);
    const int count = hmenu ? GetMenuItemCount(hmenu) : -1;
    Line("items %d", count);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        GetMenuStringW(hmenu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        RECT item{};
        GetMenuItemRect(nullptr, hmenu, static_cast<UINT>(i), &item);
        Line("item %d %ld %ld %ld %ld %s", i, item.left, item.top, item.right, item.bottom,
             Escaped(text).c_str());
    }
    return 0;
}

int TooltipCommand(const Options& options)
{
    bool any = false;
    Poll(options.wait, [&] {
        for (HWND hwnd : TopLevelWindows()) {
            if (!IsWindowVisible(hwnd) || _wcsicmp(ClassOf(hwnd).c_str(), L"tooltips_class32") != 0)
                continue;
            RECT rect{};
            GetWindowRect(hwnd, &rect);
            Line("tooltip %s %lu %ld %ld %ld %ld %s", Hex(hwnd).c_str(), PidOf(hwnd), rect.left,
                 rect.top, rect.right, rect.bottom, Escaped(TextOf(hwnd)).c_str());
            any = true;
        }
        return any;
    });
    return any ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Notification area

// Wine's explorer draws the notification icons inside its taskbar window
// (class Shell_TrayWnd, along the bottom of the virtual desktop, shown only
// while at least one icon exists) from the right end leftwards, each in a
// square slot of the small-icon size plus a border of 2 pixels on every side;
// the icon added first is the rightmost. The icons are no windows of their
// own, so the occupied slots are found on the screen: a slot whose pixels are
// not all the bar's background holds an icon. Windows has a TrayNotifyWnd
// child holding the icons; its rectangle is used as the area when present.
int TrayCommand()
{
    HWND taskbar = nullptr;
    const RECT bar = TaskbarRect(taskbar);
    if (!taskbar) {
        Line("taskbar none");
        return 1;
    }
    const int slot = GetSystemMetrics(SM_CXSMICON) + 4;
    Line("taskbar %s", Hex(taskbar).c_str());
    Line("visible %d", IsWindowVisible(taskbar) ? 1 : 0);
    Line("rect %ld %ld %ld %ld", bar.left, bar.top, bar.right, bar.bottom);
    Line("slot-size %d", slot);
    HWND notify = FindWindowExW(taskbar, nullptr, L"TrayNotifyWnd", nullptr);
    RECT area = bar;
    if (notify) {
        GetWindowRect(notify, &area);
    } else {
        // The right part of the bar, right of the start and task buttons.
        LONG buttonsEnd = bar.left;
        for (HWND child : ChildWindows(taskbar)) {
            if (!IsWindowVisible(child)) continue;
            RECT rect{};
            GetWindowRect(child, &rect);
            if (rect.right > buttonsEnd) buttonsEnd = rect.right;
        }
        area.left = buttonsEnd;
    }
    Line("icons-area %ld %ld %ld %ld", area.left, area.top, area.right, area.bottom);
    if (!IsWindowVisible(taskbar)) {
        Line("icons 0");
        return 0;
    }
    const std::vector<DWORD> pixels = CaptureScreen(bar);
    const LONG width = bar.right - bar.left;
    const LONG height = bar.bottom - bar.top;
    const LONG top = ((height - slot) / 2);
    std::vector<RECT> icons;
    for (LONG right = width; right - slot >= area.left - bar.left && !pixels.empty(); right -= slot) {
        const LONG left = right - slot;
        const DWORD background = pixels[static_cast<size_t>(top * width + left)] & 0xFFFFFFu;
        bool drawn = false;
        for (LONG y = top + 2; y < top + slot - 2 && y < height && !drawn; ++y)
            for (LONG x = left + 2; x < right - 2 && !drawn; ++x)
                drawn = (pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFFu) != background;
        if (!drawn) break;
        icons.push_back(RECT{bar.left + left, bar.top + top, bar.left + right, bar.top + top + slot});
    }
    Line("icons %u", static_cast<unsigned>(icons.size()));
    for (size_t i = 0; i < icons.size(); ++i)
        Line("icon %u %ld %ld %ld %ld", static_cast<unsigned>(i), icons[i].left, icons[i].top,
             icons[i].right, icons[i].bottom);
    return 0;
}

int TrayDeleteCommand(const Options& options)
{
    if (options.positional.empty()) return Usage();
    HWND owner = ParseHwnd(options.positional[0].c_str());
    long long first = 0;
    long long last = 255;
    if (options.positional.size() > 1) {
        if (!ParseNumber(options.positional[1].c_str(), first)) return Usage();
        last = first;
    }
    int deleted = 0;
    for (long long id = first; id <= last; ++id) {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = owner;
        data.uID = static_cast<UINT>(id);
        if (Shell_NotifyIconW(NIM_DELETE, &data)) {
            Line("deleted %lld", id);
            ++deleted;
        }
    }
    return deleted ? 0 : 1;
}

const UINT kDemoCallback = WM_APP + 7;

const char* MouseMessageName(UINT message)
{
    switch (message) {
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "WM_LBUTTONDBLCLK";
    case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP: return "WM_RBUTTONUP";
    case WM_RBUTTONDBLCLK: return "WM_RBUTTONDBLCLK";
    case WM_MBUTTONDOWN: return "WM_MBUTTONDOWN";
    case WM_MBUTTONUP: return "WM_MBUTTONUP";
    case WM_CONTEXTMENU: return "WM_CONTEXTMENU";
    default: return nullptr;
    }
}

LRESULT CALLBACK ProbeWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case kDemoCallback: {
        const UINT mouse = static_cast<UINT>(lparam);
        const char* name = MouseMessageName(mouse);
        if (name)
            Line("callback %s", name);
        else
            Line("callback 0x%x", mouse);
        if (mouse == WM_RBUTTONUP) {
            // A menu like a tray program's, for checking the menu reader.
            HMENU menu = CreatePopupMenu();
            AppendMenuW(menu, MF_STRING, 1, L"&About");
            AppendMenuW(menu, MF_STRING, 2, L"&Help");
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(menu, MF_STRING, 3, L"E&xit");
            POINT cursor{};
            GetCursorPos(&cursor);
            SetForegroundWindow(hwnd);
            const BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, cursor.x,
                                               cursor.y, 0, hwnd, nullptr);
            Line("menu %d", static_cast<int>(chosen));
            DestroyMenu(menu);
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        Line("wheel %d", static_cast<int>(static_cast<short>(HIWORD(wparam))));
        return 0;
    case WM_HOTKEY:
        Line("hotkey %d", static_cast<int>(wparam));
        return 0;
    case WM_TIMER:
        PostQuitMessage(0);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

HWND CreateProbeWindow(const wchar_t* title, DWORD style, int x, int y, int width, int height)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ProbeWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"TwProbeWindow";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, L"TwProbeWindow", title, style, x, y, width, height, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
}

UINT Seconds(const Options& options, size_t index, UINT fallback)
{
    long long seconds = fallback;
    if (options.positional.size() > index) ParseNumber(options.positional[index].c_str(), seconds);
    if (seconds <= 0) seconds = fallback;
    return static_cast<UINT>(seconds);
}

// The thread's messages until its window procedures end it: each ends it at
// the timer set here, SECONDS on, or once its window is closed.
void RunLoop(HWND hwnd, UINT seconds)
{
    SetTimer(hwnd, 1, seconds * 1000u, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_HOTKEY && !message.hwnd)
            Line("hotkey %d", static_cast<int>(message.wParam));
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

int DemoIconCommand(const Options& options)
{
    HWND hwnd = CreateProbeWindow(L"TwProbeTray", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd;
    data.uID = 1;
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.uCallbackMessage = kDemoCallback;
    data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wcscpy_s(data.szTip, L"Probe\rsecond line");
    const BOOL added = Shell_NotifyIconW(NIM_ADD, &data);
    Line("hwnd %s", Hex(hwnd).c_str());
    Line("added %d", added ? 1 : 0);
    RunLoop(hwnd, Seconds(options, 0, 600));
    Shell_NotifyIconW(NIM_DELETE, &data);
    DestroyWindow(hwnd);
    return added ? 0 : 1;
}

HWND g_realTaskbar = nullptr;
bool g_landAdds = false;
bool g_passAll = false;

// The size of the icon a request carries. Wine's shell sends the icon's
// pixels, not its handle: its request is a fixed block (the owner window, id,
// flags, callback message, tip, state, balloon texts, time-out, balloon
// flags and guid, 944 bytes) followed by the image's width, height, planes
// and bits per pixel, then the bits.
bool RequestIconSize(const COPYDATASTRUCT* data, UINT& width, UINT& height)
{
    constexpr std::size_t kFlags = 8;
    constexpr std::size_t kSize = 944;
    if (!data || !data->lpData || data->cbData < kSize + 16) return false;
    const auto* bytes = static_cast<const BYTE*>(data->lpData);
    UINT flags = 0;
    std::memcpy(&flags, bytes + kFlags, sizeof flags);
    if (!(flags & NIF_ICON)) return false;
    std::memcpy(&width, bytes + kSize, sizeof width);
    std::memcpy(&height, bytes + kSize + 4, sizeof height);
    return true;
}

// The notification a request carries, from the same fixed block: the text
// (256 characters) at 280, the title (64) at 796 and the flags at 924.
void PrintRequestInfo(const COPYDATASTRUCT* data)
{
    constexpr std::size_t kFlags = 8, kText = 280, kTitle = 796, kInfoFlags = 924, kSize = 944;
    if (!data || !data->lpData || data->cbData < kSize) return;
    const auto* bytes = static_cast<const BYTE*>(data->lpData);
    UINT flags = 0;
    std::memcpy(&flags, bytes + kFlags, sizeof flags);
    if (!(flags & NIF_INFO)) return;
    auto text = [&](std::size_t at, std::size_t most) {
        std::wstring out(most, L'\0');
        std::memcpy(&out[0], bytes + at, most * sizeof(wchar_t));
        out.resize(std::wcslen(out.c_str()));
        return out;
    };
    DWORD infoFlags = 0;
    std::memcpy(&infoFlags, bytes + kInfoFlags, sizeof infoFlags);
    Line("info-title %s", Escaped(text(kTitle, 64)).c_str());
    Line("info-text %s", Escaped(text(kText, 256)).c_str());
    Line("info-flags 0x%lx", static_cast<unsigned long>(infoFlags));
}

// The pixels of a 32-bit icon a request carries, "AARRGGBB" each, rows top
// first. After the image's size come the mask's bits (one bit a pixel,
// rounded up to whole 16-bit words), then the colour's as GetBitmapBits gives
// them: rows top first, blue, green, red, alpha.
std::string RequestIconPixels(const COPYDATASTRUCT* data, UINT width, UINT height)
{
    constexpr std::size_t kSize = 944;
    const auto* bytes = static_cast<const BYTE*>(data->lpData);
    UINT planes = 0, bpp = 0;
    std::memcpy(&planes, bytes + kSize + 8, sizeof planes);
    std::memcpy(&bpp, bytes + kSize + 12, sizeof bpp);
    const std::size_t count = static_cast<std::size_t>(width) * height;
    const std::size_t mask = (count + 15) / 16 * 2;
    const std::size_t colour = kSize + 16 + mask;
    if (planes != 1 || bpp != 32 || data->cbData < colour + 4 * count) return {};
    std::string text;
    char one[12];
    for (std::size_t i = 0; i < count; ++i) {
        const BYTE* p = bytes + colour + 4 * i;
        std::snprintf(one, sizeof one, " %02X%02X%02X%02X", p[3], p[2], p[1], p[0]);
        text += one;
    }
    return text;
}

LRESULT CALLBACK StandInTaskbarProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        const ULONG_PTR action = data ? data->dwData : ~ULONG_PTR{0};
        LRESULT answer = FALSE;
        if ((g_landAdds || g_passAll) && g_realTaskbar) {
            answer = SendMessageW(g_realTaskbar, WM_COPYDATA, wparam, lparam);
            if (action == NIM_ADD && g_landAdds) answer = FALSE;
        }
        UINT width = 0, height = 0;
        if (action != NIM_DELETE && RequestIconSize(data, width, height)) {
            Line("icon %u %u", width, height);
            const std::string pixels = RequestIconPixels(data, width, height);
            if (!pixels.empty()) Line("pixels %u %u%s", width, height, pixels.c_str());
        }
        if (action != NIM_DELETE) PrintRequestInfo(data);
        const char* name = action == NIM_ADD      ? "add"
                           : action == NIM_MODIFY ? "modify"
                           : action == NIM_DELETE ? "delete"
                                                  : "other";
        Line("notify %s %d %lu", name, answer ? 1 : 0, GetTickCount());
        return answer;
    }
    case WM_TIMER:
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

int StandInTaskbarCommand(const Options& options)
{
    if (options.positional.empty()) return Usage();
    const std::wstring mode = options.positional[0];
    if (mode != L"refuse" && mode != L"land" && mode != L"pass") return Usage();
    g_landAdds = mode == L"land";
    g_passAll = mode == L"pass";
    g_realTaskbar = FindTaskbar();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = StandInTaskbarProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"Shell_TrayWnd";
    RegisterClassW(&windowClass);
    // Top-most, so that it comes before the real taskbar in the z-order that
    // FindWindow walks.
    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"Shell_TrayWnd",
                                kStandInTaskbarText, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
    if (!hwnd) {
        Line("failed %lu", GetLastError());
        return 1;
    }
    Line("hwnd %s", Hex(hwnd).c_str());
    RunLoop(hwnd, Seconds(options, 1, 600));
    return 0;
}

// A taskbar that holds back an icon's button-down callback until the release.
struct LateDownTaskbar {
    HWND owner = nullptr;
    UINT id = 0;
    UINT callback = 0;
    UINT pending = 0; // the press's report, sent at the release
};
LateDownTaskbar g_lateDown;
// The window that shows the icon: the late-down taskbar itself, or the flyout.
HWND g_lateDownShown = nullptr;

void Report(UINT mouse)
{
    if (!g_lateDown.owner || !g_lateDown.callback) return;
    PostMessageW(g_lateDown.owner, g_lateDown.callback, g_lateDown.id, mouse);
    const char* name = MouseMessageName(mouse);
    if (mouse != WM_MOUSEMOVE) Line("report %s %lu", name ? name : "?", GetTickCount());
}

constexpr UINT_PTR kMoveTimer = 2;
// A hidden flyout gets no mouse messages: this timer looks for the cursor.
constexpr UINT_PTR kPollTimer = 3;
bool g_cursorInside = false;

void ReportMoveOnceThere(HWND hwnd)
{
    POINT cursor{};
    RECT place{};
    GetCursorPos(&cursor);
    GetWindowRect(hwnd, &place);
    if (PtInRect(&place, cursor)) {
        KillTimer(hwnd, kMoveTimer);
        Report(WM_MOUSEMOVE);
    } else {
        SetTimer(hwnd, kMoveTimer, 10, nullptr);
    }
}

LRESULT CALLBACK LateDownTaskbarProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_COPYDATA: {
        // The shell's request: the action in dwData; the icon's owner window
        // (32 bits), id, flags and callback message lead the data.
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        if (!data || !data->lpData || data->cbData < 16) return FALSE;
        const auto* fields = static_cast<const UINT*>(data->lpData);
        const HWND owner = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(fields[0]));
        const char* name = "other";
        if (data->dwData == NIM_ADD || data->dwData == NIM_MODIFY) {
            name = data->dwData == NIM_ADD ? "add" : "modify";
            g_lateDown.owner = owner;
            g_lateDown.id = fields[1];
            if (fields[2] & NIF_MESSAGE) g_lateDown.callback = fields[3];
            InvalidateRect(g_lateDownShown, nullptr, TRUE);
        } else if (data->dwData == NIM_DELETE) {
            name = "delete";
            if (owner == g_lateDown.owner) g_lateDown = LateDownTaskbar{};
            InvalidateRect(g_lateDownShown, nullptr, TRUE);
        }
        Line("notify %s %s %u", name, Hex(owner).c_str(), fields[1]);
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        HBRUSH brush = CreateSolidBrush(g_lateDown.owner ? RGB(40, 90, 200) : RGB(60, 60, 60));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_MOUSEMOVE:
        // Wine can deliver the move before the cursor's position has caught
        // up with it; a taskbar reports the move with the cursor on the icon.
        ReportMoveOnceThere(hwnd);
        return 0;
    case WM_LBUTTONDOWN: g_lateDown.pending = WM_LBUTTONDOWN; return 0;
    case WM_RBUTTONDOWN: g_lateDown.pending = WM_RBUTTONDOWN; return 0;
    case WM_MBUTTONDOWN: g_lateDown.pending = WM_MBUTTONDOWN; return 0;
    case WM_LBUTTONDBLCLK: g_lateDown.pending = WM_LBUTTONDBLCLK; return 0;
    case WM_RBUTTONDBLCLK: g_lateDown.pending = WM_RBUTTONDBLCLK; return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (g_lateDown.pending) Report(g_lateDown.pending);
        g_lateDown.pending = 0;
        Report(message);
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_TIMER:
        if (wparam == kMoveTimer) {
            ReportMoveOnceThere(hwnd);
            return 0;
        }
        if (wparam == kPollTimer) {
            POINT cursor{};
            RECT place{};
            GetCursorPos(&cursor);
            GetWindowRect(hwnd, &place);
            const bool inside = PtInRect(&place, cursor) != FALSE;
            if (inside && !g_cursorInside) Report(WM_MOUSEMOVE);
            g_cursorInside = inside;
            return 0;
        }
        DestroyWindow(hwnd);
        return 0;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

// The class of a late-down stand-in's windows, registered under `name`.
void RegisterLateDownClass(const wchar_t* name)
{
    WNDCLASSW windowClass{};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = LateDownTaskbarProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = name;
    RegisterClassW(&windowClass);
}

// The stand-in's place, L T, from the first two arguments.
bool ParseCorner(const Options& options, int& left, int& top)
{
    long long l = 0, t = 0;
    if (options.positional.size() < 2 || !ParseNumber(options.positional[0].c_str(), l) ||
        !ParseNumber(options.positional[1].c_str(), t))
        return false;
    left = static_cast<int>(l);
    top = static_cast<int>(t);
    return true;
}

int LateDownTaskbarCommand(const Options& options)
{
    int left = 0, top = 0;
    if (!ParseCorner(options, left, top)) return Usage();
    RegisterLateDownClass(L"Shell_TrayWnd");
    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                L"Shell_TrayWnd", kStandInTaskbarText, WS_POPUP | WS_VISIBLE,
                                left, top, 24, 24, nullptr, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
    if (!hwnd) {
        Line("failed %lu", GetLastError());
        return 1;
    }
    g_lateDownShown = hwnd;
    Line("hwnd %s", Hex(hwnd).c_str());
    RunLoop(hwnd, Seconds(options, 2, 600));
    return 0;
}

int LateDownFlyoutCommand(const Options& options)
{
    int left = 0, top = 0;
    if (!ParseCorner(options, left, top)) return Usage();
    const bool hidden = options.positional.size() > 3 && options.positional[3] == L"hidden";
    RegisterLateDownClass(L"TopLevelWindowForOverflowXamlIsland");
    RegisterLateDownClass(L"Shell_TrayWnd");
    // Hidden and top-most: Shell_NotifyIconW finds it before Wine's taskbar,
    // and it is no place where an icon shows.
    HWND requests = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"Shell_TrayWnd",
                                    kStandInTaskbarText, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
    HWND flyout = CreateWindowExW(
        WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"TopLevelWindowForOverflowXamlIsland",
        L"TwProbeStandInFlyout", WS_POPUP | (hidden ? 0 : WS_VISIBLE), left, top, 24, 24, nullptr,
        nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!requests || !flyout) {
        Line("failed %lu", GetLastError());
        return 1;
    }
    g_lateDownShown = flyout;
    Line("hwnd %s", Hex(requests).c_str());
    Line("flyout %s", Hex(flyout).c_str());
    if (hidden) SetTimer(flyout, kPollTimer, 10, nullptr);
    RunLoop(requests, Seconds(options, 2, 600));
    return 0;
}

// ---------------------------------------------------------------------------
// Hot keys

bool ParseHotKey(const std::wstring& spec, UINT& modifiers, UINT& key)
{
    struct Key {
        const wchar_t* name;
        UINT vk;
    };
    static const Key keys[] = {
        {L"subtract", VK_SUBTRACT}, {L"add", VK_ADD},           {L"multiply", VK_MULTIPLY},
        {L"divide", VK_DIVIDE},     {L"oem_plus", VK_OEM_PLUS}, {L"oem_minus", VK_OEM_MINUS},
        {L"space", VK_SPACE},       {L"return", VK_RETURN},     {L"escape", VK_ESCAPE},
    };
    modifiers = 0;
    key = 0;
    size_t start = 0;
    while (start <= spec.size()) {
        size_t end = spec.find(L'+', start);
        if (end == std::wstring::npos) end = spec.size();
        const std::wstring part = spec.substr(start, end - start);
        start = end + 1;
        if (_wcsicmp(part.c_str(), L"alt") == 0) {
            modifiers |= MOD_ALT;
        } else if (_wcsicmp(part.c_str(), L"ctrl") == 0) {
            modifiers |= MOD_CONTROL;
        } else if (_wcsicmp(part.c_str(), L"shift") == 0) {
            modifiers |= MOD_SHIFT;
        } else if (_wcsicmp(part.c_str(), L"win") == 0) {
            modifiers |= MOD_WIN;
        } else if (_wcsicmp(part.c_str(), L"norepeat") == 0) {
            modifiers |= 0x4000; // MOD_NOREPEAT
        } else {
            bool known = false;
            for (const Key& entry : keys) {
                if (_wcsicmp(part.c_str(), entry.name) == 0) {
                    key = entry.vk;
                    known = true;
                }
            }
            long long number = 0;
            if (known) {
            } else if ((part[0] == L'f' || part[0] == L'F') && part.size() > 1 &&
                       ParseNumber(part.c_str() + 1, number) && number >= 1 && number <= 24) {
                key = static_cast<UINT>(VK_F1 + number - 1);
            } else if (part.size() == 1 && iswalnum(part[0])) {
                key = static_cast<UINT>(towupper(part[0]));
            } else if (ParseNumber(part.c_str(), number)) {
                key = static_cast<UINT>(number);
            } else {
                return false;
            }
        }
    }
    return key != 0;
}

int HotKeyHoldCommand(const Options& options)
{
    if (options.positional.empty()) return Usage();
    UINT modifiers = 0;
    UINT key = 0;
    if (!ParseHotKey(options.positional[0], modifiers, key)) return Usage();
    HWND hwnd = CreateProbeWindow(L"TwProbeHotKey", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    const BOOL registered = RegisterHotKey(hwnd, 1, modifiers, key);
    if (registered)
        Line("registered 1");
    else
        Line("registered 0 error %lu", GetLastError());
    RunLoop(hwnd, Seconds(options, 1, 600));
    if (registered) UnregisterHotKey(hwnd, 1);
    DestroyWindow(hwnd);
    return registered ? 0 : 1;
}

int TryHotKeysCommand(const Options& options)
{
    std::vector<std::wstring> specs = options.positional;
    if (specs.empty()) specs = {L"alt+subtract", L"alt+add"};
    std::vector<int> registered;
    int id = 1;
    bool all = true;
    for (const std::wstring& spec : specs) {
        UINT modifiers = 0;
        UINT key = 0;
        if (!ParseHotKey(spec, modifiers, key)) return Usage();
        const BOOL ok = RegisterHotKey(nullptr, id, modifiers, key);
        Line("%s %d", Utf8(spec).c_str(), ok ? 1 : 0);
        if (ok)
            registered.push_back(id);
        else
            all = false;
        ++id;
    }
    for (int held : registered) UnregisterHotKey(nullptr, held);
    return all ? 0 : 1;
}

int KeysDownCommand()
{
    for (int key = 1; key < 255; ++key)
        if (GetAsyncKeyState(key) & 0x8000) Line("down 0x%02X", key);
    return 0;
}

int LetGoCommand()
{
    const size_t released = kit::ReleaseThoseDown(kit::DriverKeys, sizeof kit::DriverKeys / sizeof kit::DriverKeys[0]);
    Line("let go %u", static_cast<unsigned>(released));
    return 0;
}

// ---------------------------------------------------------------------------
// Misc

int WindowCommand(const Options& options)
{
    HWND hwnd = CreateProbeWindow(L"TwProbeWindow", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 200,
                                  400, 300);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    Line("hwnd %s", Hex(hwnd).c_str());
    RunLoop(hwnd, Seconds(options, 0, 600));
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    return 0;
}

LRESULT CALLBACK MouseWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_MOUSEMOVE: {
        // The message's time is the move's, set when the input came in.
        const DWORD lag = GetTickCount() - static_cast<DWORD>(GetMessageTime());
        POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        ClientToScreen(hwnd, &at);
        Line("move %ld %ld %lu %lu", at.x, at.y, lag, GetTickCount());
        return 0;
    }
    case WM_MOUSEWHEEL:
        // The point is already the screen's.
        Line("wheel %d %d %d %lu", static_cast<int>(static_cast<short>(HIWORD(wparam))),
             static_cast<int>(static_cast<short>(LOWORD(lparam))),
             static_cast<int>(static_cast<short>(HIWORD(lparam))), GetTickCount());
        return 0;
    case WM_TIMER:
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

int MouseWindowCommand(const Options& options)
{
    long long box[4] = {};
    if (options.positional.size() < 4) return Usage();
    for (int i = 0; i < 4; ++i)
        if (!ParseNumber(options.positional[i].c_str(), box[i])) return Usage();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = MouseWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"TwProbeMouseWindow";
    RegisterClassW(&windowClass);
    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"TwProbeMouseWindow",
                                L"TwProbeMouseWindow", WS_POPUP | WS_VISIBLE,
                                static_cast<int>(box[0]), static_cast<int>(box[1]),
                                static_cast<int>(box[2]), static_cast<int>(box[3]), nullptr,
                                nullptr, windowClass.hInstance, nullptr);
    Line("hwnd %s", Hex(hwnd).c_str());
    RunLoop(hwnd, Seconds(options, 4, 600));
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    return 0;
}

int KeepAliveCommand(const Options& options)
{
    // A hidden window makes this process a user of the desktop, so the
    // virtual desktop and its taskbar stay up between the programs tested.
    HWND hwnd = CreateProbeWindow(L"TwProbeKeepAlive", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    Line("hwnd %s", Hex(hwnd).c_str());
    RunLoop(hwnd, Seconds(options, 0, 7200));
    DestroyWindow(hwnd);
    return 0;
}

int HoldCommand(const Options& options)
{
    if (options.positional.empty()) return Usage();
    HANDLE file = CreateFileW(options.positional[0].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Line("open failed %lu", GetLastError());
        return 1;
    }
    HWND hwnd = CreateProbeWindow(L"TwProbeHold", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 100, 300, 200);
    Line("pid %lu", GetCurrentProcessId());
    Line("hwnd %s", Hex(hwnd).c_str());
    RunLoop(hwnd, Seconds(options, 1, 600));
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    CloseHandle(file);
    return 0;
}

int ParentCommand(const Options& options)
{
    long long pid = 0;
    if (options.positional.empty() || !ParseNumber(options.positional[0].c_str(), pid)) return Usage();
    DWORD parent = 0;
    bool found = false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 1;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == static_cast<DWORD>(pid)) {
            parent = entry.th32ParentProcessID;
            found = true;
        }
    }
    std::wstring image = L"-";
    for (BOOL more = Process32FirstW(snapshot, &entry); found && more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == parent) image = entry.szExeFile;
    }
    CloseHandle(snapshot);
    if (!found) return 1;
    Line("pid %lu image %s", parent, Escaped(image).c_str());
    return 0;
}

std::wstring Unescaped(const std::wstring& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case L'r': out += L'\r'; break;
        case L'n': out += L'\n'; break;
        case L't': out += L'\t'; break;
        default: out += text[i]; break;
        }
    }
    return out;
}

int FmtMsgCommand(const Options& options)
{
    long long value = 0;
    if (options.positional.empty() || !ParseNumber(options.positional[0].c_str(), value))
        return Usage();
    wchar_t buffer[2048] = {};
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(value), 0, buffer, 2048, nullptr);
    if (!length) return 1;
    Line("%s", Escaped(std::wstring(buffer, length)).c_str());
    return 0;
}

int SysColorCommand(const Options& options)
{
    long long index = 0;
    if (options.positional.empty() || !ParseNumber(options.positional[0].c_str(), index))
        return Usage();
    const COLORREF color = GetSysColor(static_cast<int>(index));
    Line("%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
    return 0;
}

int ShowMsgBoxCommand(const Options& options)
{
    if (options.positional.size() < 2) return Usage();
    long long flags = MB_OK;
    if (options.positional.size() > 2 && !ParseNumber(options.positional[2].c_str(), flags))
        return Usage();
    const int result = MessageBoxW(nullptr, Unescaped(options.positional[1]).c_str(),
                                   Unescaped(options.positional[0]).c_str(), static_cast<UINT>(flags));
    Line("result %d", result);
    return 0;
}

int SigninRunOnceCommand(const Options& options)
{
    if (options.positional.empty()) return Usage();
    const double seconds = options.positional.size() > 1 ? std::wcstod(options.positional[1].c_str(), nullptr) : 120;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 1;
    std::vector<wchar_t> command(4096, L'\0');
    DWORD bytes = static_cast<DWORD>((command.size() - 1) * sizeof(wchar_t));
    DWORD type = 0;
    const LSTATUS read = RegQueryValueExW(key, options.positional[0].c_str(), nullptr, &type,
                                          reinterpret_cast<BYTE*>(command.data()), &bytes);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return 1;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return 1;
    CloseHandle(process.hThread);
    const bool ended = WaitForSingleObject(process.hProcess, static_cast<DWORD>(seconds * 1000)) == WAIT_OBJECT_0;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    if (!ended) return 1;
    Line("exit %lu", code);
    return 0;
}

int RunCommand(const Options& options)
{
    if (options.positional.empty()) return Usage();
    std::wstring commandLine = L"\"" + options.positional[0] + L"\"";
    const UINT seconds = Seconds(options, 1, 30);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    LARGE_INTEGER frequency{}, start{}, end{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        Line("failed %lu", GetLastError());
        return 1;
    }
    CloseHandle(process.hThread);
    const DWORD waited = WaitForSingleObject(process.hProcess, seconds * 1000u);
    QueryPerformanceCounter(&end);
    const long long ms = (end.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart;
    if (waited != WAIT_OBJECT_0) {
        Line("running ms %lld", ms);
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hProcess);
        return 1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    Line("exit %lu", code);
    Line("ms %lld", ms);
    return 0;
}

[[noreturn]] int CrashCommand()
{
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    std::abort();
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    twtest::MarkStarted();
    // Plain "\n" line ends whatever the C runtime's text mode would make of them.
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc < 2) return Usage();
    const std::wstring command = argv[1];
    const Options options = ParseOptions(argc, argv, 2);
    if (!options.ok) return Usage();

    if (command == L"list") return ListCommand(options);
    if (command == L"find") return FindCommand(options);
    if (command == L"pids") return PidsCommand(options);
    if (command == L"gone") return GoneCommand(options);
    if (command == L"children") return ChildrenCommand(options);
    if (command == L"info") return InfoCommand(options);
    if (command == L"region") return RegionCommand(options);
    if (command == L"foreground") return ForegroundCommand();
    if (command == L"setforeground") return SetForegroundCommand(options);
    if (command == L"screen") return ScreenCommand();
    if (command == L"cursor") return CursorCommand();
    if (command == L"post") return PostCommand(options);
    if (command == L"postn") return PostNCommand(options);
    if (command == L"send") return SendCommand(options);
    if (command == L"endsession") return EndSessionCommand(options);
    if (command == L"broadcast-taskbarcreated") return BroadcastTaskbarCreatedCommand(options);
    if (command == L"msgbox") return MsgBoxCommand(options);
    if (command == L"press") return PressCommand(options);
    if (command == L"menu") return MenuCommand(options);
    if (command == L"tooltip") return TooltipCommand(options);
    if (command == L"tray") return TrayCommand();
    if (command == L"tray-delete") return TrayDeleteCommand(options);
    if (command == L"stand-in-taskbar") return StandInTaskbarCommand(options);
    if (command == L"demo-icon") return DemoIconCommand(options);
    if (command == L"late-down-taskbar") return LateDownTaskbarCommand(options);
    if (command == L"late-down-flyout") return LateDownFlyoutCommand(options);
    if (command == L"mouse-window") return MouseWindowCommand(options);
    if (command == L"hotkey-hold") return HotKeyHoldCommand(options);
    if (command == L"tryhotkeys") return TryHotKeysCommand(options);
    if (command == L"keys-down") return KeysDownCommand();
    if (command == L"let-go") return LetGoCommand();
    if (command == L"window") return WindowCommand(options);
    if (command == L"keepalive") return KeepAliveCommand(options);
    if (command == L"hold") return HoldCommand(options);
    if (command == L"parent") return ParentCommand(options);
    if (command == L"show-msgbox") return ShowMsgBoxCommand(options);
    if (command == L"fmtmsg") return FmtMsgCommand(options);
    if (command == L"syscolor") return SysColorCommand(options);
    if (command == L"signin-runonce") return SigninRunOnceCommand(options);
    if (command == L"run") return RunCommand(options);
    if (command == L"crash") return CrashCommand();
    return Usage();
}
