// twrun: the runner of the Windows test kit, started by run-tests.cmd.
//
// Looks for Tunewell's icon first (the driver in its icon-only mode), then
// runs every component test program of its folder (*_tests.exe), then the
// whole-program driver twdrive.exe, each in a job object with a time-out and
// without crash dialogs; merges their reports into report.xml and writes
// summary.txt beside itself; exits 0 only when everything passed.
//
// It changes one thing on the machine: the default playback device, which the
// driver steps, is muted for the run, and its level and mute are put back at
// the end. Before that, it records the device (Undo.h) and puts an undo into
// the user's RunOnce key, so that a run cut short by anything (Ctrl+C, closing
// the console, the session ending, a kill, a crash, a power cut) is undone by
// its own handlers, or else by the next run or the next sign-in. It never
// registers anything: without a playback device, the driver's checks that
// need sound are skipped.
//
// One run at a time on the machine (the device's volume belongs to the whole
// machine), and none while a Tunewell runs in the session (its hot keys would
// be taken): a run refused for either changes nothing.

#include "tests/fakeaudio/KernelHandles.h"
#include "tests/kit/HeldInput.h"
#include "tests/kit/KitReport.h"
#include "tests/kit/Undo.h"
#include "tests/support/Utf8.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using fakeaudio::OwnedHandle;
using twtest::Utf8;
using twtest::Wide;

constexpr DWORD DefaultTimeoutSeconds = 600;
constexpr wchar_t RunMutexName[] = L"Global\\TunewellTestKitRun";
constexpr wchar_t WindowClass[] = L"TunewellTestKitRunner";
constexpr DWORD StatusControlCExit = 0xC000013A;

enum Exit : int { AllPassed = 0, SomeFailed = 1, NotRun = 2, Interrupted = 3 };

// One line to the console (as wide text, so any path shows) or, redirected, as UTF-8.
void Say(const std::wstring& line)
{
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    const std::wstring text = line + L"\r\n";
    if (::GetConsoleMode(out, &mode)) {
        DWORD written = 0;
        ::WriteConsoleW(out, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr);
    } else {
        const std::string bytes = Utf8(line) + "\n";
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        std::fflush(stdout);
    }
}

std::string ReadFileText(const std::wstring& path)
{
    OwnedHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return std::string();
    }
    std::string text;
    std::array<char, 65536> buffer{};
    DWORD read = 0;
    while (::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) && read > 0)
        text.append(buffer.data(), read);
    return text;
}

bool WriteFileText(const std::wstring& path, const std::string& text)
{
    OwnedHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return false;
    }
    DWORD written = 0;
    return ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

bool UnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::wstring Hex(HRESULT result)
{
    std::array<wchar_t, 16> text{};
    std::swprintf(text.data(), text.size(), L"0x%08lX", static_cast<unsigned long>(result));
    return text.data();
}

struct Options {
    bool Help = false;
    bool Undo = false;
    bool NoDriver = false;
    DWORD TimeoutSeconds = DefaultTimeoutSeconds;
    std::wstring Icon; // "X,Y", passed on to the driver
};

const wchar_t Usage[] =
    L"usage: run-tests.cmd [/timeout:SECONDS] [/icon:X,Y] [/nodriver] | /undo\r\n"
    L"  /timeout:S    end a test program that runs longer than S seconds (default 600)\r\n"
    L"  /icon:X,Y     the point of Tunewell's icon on the screen, for a system that cannot report the\r\n"
    L"                icon's place (Wine); the checks that need the system's answer are then skipped\r\n"
    L"  /nodriver     the component tests only: no program is driven and the sound is not touched\r\n"
    L"  /undo         only put back the sound as it was before a run that was cut short, as the next\r\n"
    L"                sign-in would, and run nothing\r\n";

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix)
{
    const std::size_t n = std::wcslen(prefix);
    return text.size() >= n && ::CompareStringOrdinal(text.c_str(), static_cast<int>(n), prefix,
                                                      static_cast<int>(n), TRUE) == CSTR_EQUAL;
}

bool Is(const std::wstring& arg, const wchar_t* option)
{
    return arg.size() == std::wcslen(option) && StartsWithNoCase(arg, option);
}

bool ParseOptions(int argc, wchar_t** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        if (!arg.empty() && arg[0] == L'-')
            arg[0] = L'/';
        if (Is(arg, L"/?") || Is(arg, L"/help"))
            options.Help = true;
        else if (Is(arg, L"/undo"))
            options.Undo = true;
        else if (Is(arg, L"/nodriver"))
            options.NoDriver = true;
        else if (StartsWithNoCase(arg, L"/timeout:")) {
            wchar_t* end = nullptr;
            const unsigned long seconds = std::wcstoul(arg.c_str() + 9, &end, 10);
            if (!end || *end != L'\0' || seconds == 0 || seconds > 86400)
                return false;
            options.TimeoutSeconds = static_cast<DWORD>(seconds);
        } else if (StartsWithNoCase(arg, L"/icon:") && arg.size() > 6)
            options.Icon = arg.substr(6);
        else
            return false;
    }
    // /undo runs nothing else, so it takes nothing else.
    return !options.Undo || argc == 2;
}

std::wstring KitFolder()
{
    std::array<wchar_t, 32768> buffer{};
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    std::wstring path(buffer.data(), length);
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring ThisProgram()
{
    std::array<wchar_t, 32768> buffer{};
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    return std::wstring(buffer.data(), length);
}

std::wstring Number(unsigned long value) { return std::to_wstring(value); }

// --- one run at a time

// The run's claim on the machine, held until the process ends. A second run
// cannot have it: another run's claim (in this session or another user's)
// either is held or cannot even be opened.
class RunClaim {
public:
    // Waits up to `waitMs` for an earlier run to end.
    bool Take(DWORD waitMs)
    {
        mutex_.reset(::CreateMutexW(nullptr, FALSE, RunMutexName));
        if (!mutex_)
            return false;
        // Abandoned: a run that was killed; what it left is finished now.
        const DWORD waited = ::WaitForSingleObject(mutex_.get(), waitMs);
        owned_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        return owned_;
    }
    ~RunClaim()
    {
        if (owned_)
            ::ReleaseMutex(mutex_.get());
    }

private:
    fw::UniqueKernelHandle mutex_;
    bool owned_ = false;
};

// --- a Tunewell already running in this session

std::wstring ImageOf(DWORD pid)
{
    const OwnedHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    std::array<wchar_t, 32768> buffer{};
    DWORD length = static_cast<DWORD>(buffer.size());
    if (!process || !::QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &length))
        return std::wstring();
    return std::wstring(buffer.data(), length);
}

// A process of this session running tunewell.exe, or any process with
// Tunewell's application window (a copy under another name): empty if none.
std::wstring RunningTunewell()
{
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    OwnedHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE)
        snapshot.release();
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = snapshot && ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
        DWORD theirs = 0;
        if (::CompareStringOrdinal(entry.szExeFile, -1, L"tunewell.exe", -1, TRUE) == CSTR_EQUAL &&
            ::ProcessIdToSessionId(entry.th32ProcessID, &theirs) && theirs == session) {
            const std::wstring image = ImageOf(entry.th32ProcessID);
            return (image.empty() ? std::wstring(L"tunewell.exe") : image) + L", process " +
                   Number(entry.th32ProcessID);
        }
    }
    if (const HWND window = ::FindWindowW(L"TunewellApplication", nullptr)) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(window, &pid);
        const std::wstring image = ImageOf(pid);
        return (image.empty() ? std::wstring(L"a program") : image) + L", process " + Number(pid);
    }
    return std::wstring();
}

// --- what the run has changed, undone once, by whichever comes first: the
// main thread at the end, the console's handler, or the window at the end of
// the session

enum class Cause { None, CtrlC, ConsoleClosed, SessionEnd };

class Changes {
public:
    Changes() { ::InitializeCriticalSection(&lock_); }
    ~Changes() { ::DeleteCriticalSection(&lock_); }
    Changes(const Changes&) = delete;
    Changes& operator=(const Changes&) = delete;

    kit::UndoStore Store;

    // Records the device and the undo, then mutes it, unless the run was
    // interrupted first: an undo never comes before the change it undoes,
    // because both happen under the lock and nothing changes once undone.
    bool RecordAndMute(const kit::SoundRecord& sound, const std::wstring& runner, std::wstring& why)
    {
        bool ok = false;
        Locked([&] {
            if (Interrupted() || undone_) {
                why = L"interrupted";
                return;
            }
            if (!Store.Write(sound, runner, why))
                return;
            recorded_ = true;
            sound_ = sound;
            const HRESULT muted = kit::MuteDevice(sound.DeviceId);
            if (FAILED(muted))
                why = L"the playback device cannot be muted (" + Hex(muted) + L")";
            ok = SUCCEEDED(muted);
        });
        return ok;
    }

    void SetJob(HANDLE job)
    {
        Locked([&] { job_ = job; });
    }
    bool Interrupted() const { return ::InterlockedCompareExchange(&cause_, 0, 0) != 0; }
    Cause Why() const { return static_cast<Cause>(::InterlockedCompareExchange(&cause_, 0, 0)); }
    bool EndedByUs(HANDLE job) const
    {
        return Interrupted() && ::InterlockedCompareExchangePointer(&interruptedJob_, nullptr, nullptr) == job;
    }

    // From the console's handler or the session's end: ends the running
    // program, lets go of what it held down, then undoes.
    void Interrupt(Cause cause)
    {
        ::InterlockedCompareExchange(&cause_, static_cast<LONG>(cause), 0);
        Locked([&] {
            if (job_) {
                ::InterlockedExchangePointer(&interruptedJob_, job_);
                ::TerminateJobObject(job_, StatusControlCExit);
                ReleaseHeldInput();
            }
        });
        Undo();
    }

    // Buttons and keys an ended program left down.
    static void ReleaseHeldInput()
    {
        const std::size_t released = kit::ReleaseThoseDown(kit::DriverKeys, std::size(kit::DriverKeys));
        if (released > 0)
            Say(L"Let go of " + Number(static_cast<unsigned long>(released)) +
                L" button(s) or key(s) the ended program had held down.");
    }

    void Undo()
    {
        Locked([&] {
            if (!recorded_ || undone_)
                return;
            const HRESULT result = kit::ApplySound(sound_);
            if (SUCCEEDED(result)) {
                undone_ = true;
                Store.Remove(false);
                Say(L"The playback device's level and mute are back as they were.");
            } else {
                Say(L"Could not put the playback device's level and mute back (" + Hex(result) +
                    L"). The next run of the tests, or the next sign-in, puts them back.");
            }
        });
    }

    // Whether the sound is as it was (nothing changed, or put back).
    bool SoundIsBack()
    {
        bool back = false;
        Locked([&] { back = !recorded_ || undone_; });
        return back;
    }

private:
    template <typename F>
    void Locked(F&& f)
    {
        ::EnterCriticalSection(&lock_);
        f();
        ::LeaveCriticalSection(&lock_);
    }

    CRITICAL_SECTION lock_{};
    HANDLE job_ = nullptr;
    kit::SoundRecord sound_;
    bool recorded_ = false;
    bool undone_ = false;
    mutable volatile LONG cause_ = 0;
    mutable PVOID volatile interruptedJob_ = nullptr;
};

// Set once the run may change something. Never destroyed: a handler may still
// be running while the process ends.
Changes* TheChanges = nullptr;
// Set by the main thread once summary.txt and report.xml are written, so that
// a handler that must return before the process ends waits for them.
fw::UniqueKernelHandle ReportWritten;

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (!TheChanges)
        return FALSE;
    const bool ctrlC = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    Say(L"Interrupted: ending the running test and undoing the run's changes.");
    TheChanges->Interrupt(ctrlC ? Cause::CtrlC : Cause::ConsoleClosed);
    if (ctrlC)
        return TRUE; // the main thread writes the report and ends
    // Closing the console ends the process after this returns: the report first.
    ::WaitForSingleObject(ReportWritten.get(), 4000);
    return FALSE;
}

// A console program's handler is not called when the session ends; a window,
// even a hidden one, hears WM_QUERYENDSESSION and WM_ENDSESSION.
LRESULT CALLBACK SessionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // The process may be ended as soon as this returns.
        if (wParam && TheChanges) {
            Say(L"The session is ending: ending the running test and undoing the run's changes.");
            TheChanges->Interrupt(Cause::SessionEnd);
            ::WaitForSingleObject(ReportWritten.get(), 4000);
        }
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

DWORD WINAPI SessionWindowThread(void* ready)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = &SessionWindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = WindowClass;
    ::RegisterClassW(&wc);
    // Top-level, never shown: a message-only window hears no session's end.
    const fw::UniqueWindow window(::CreateWindowExW(WS_EX_TOOLWINDOW, WindowClass, L"Tunewell tests", WS_POPUP, 0,
                                                    0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr));
    ::SetEvent(static_cast<HANDLE>(ready));
    MSG message{};
    while (window && ::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);
    return 0;
}

class SessionWindow {
public:
    SessionWindow()
    {
        const fw::UniqueKernelHandle ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        thread_.reset(::CreateThread(nullptr, 0, &SessionWindowThread, ready.get(), 0, &threadId_));
        if (thread_)
            ::WaitForSingleObject(ready.get(), 10000);
    }
    ~SessionWindow()
    {
        if (!thread_)
            return;
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        ::WaitForSingleObject(thread_.get(), 5000);
    }
    SessionWindow(const SessionWindow&) = delete;
    SessionWindow& operator=(const SessionWindow&) = delete;

private:
    fw::UniqueKernelHandle thread_;
    DWORD threadId_ = 0;
};

// --- running one program

struct RunResult {
    bool Started = false;
    bool TimedOut = false;
    bool Interrupted = false; // ended by the run's interruption
    DWORD ExitCode = 0;
    DWORD Seconds = 0;
};

RunResult RunProgram(const std::wstring& kit, std::wstring commandLine,
                     const std::wstring& logPath, DWORD timeoutSeconds, bool toConsole)
{
    RunResult result;
    if (TheChanges->Interrupted()) {
        result.Interrupted = true;
        return result;
    }
    OwnedHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job)
        return result;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    ::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));

    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    OwnedHandle log;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (!toConsole) {
        log.reset(::CreateFileW(logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0,
                                nullptr));
        if (log.get() == INVALID_HANDLE_VALUE) {
            log.release();
            return result;
        }
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = log.get();
        startup.hStdError = log.get();
    }
    PROCESS_INFORMATION process{};
    const ULONGLONG started = ::GetTickCount64();
    if (!::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                          kit.c_str(), &startup, &process))
        return result;
    const OwnedHandle processHandle(process.hProcess);
    const OwnedHandle thread(process.hThread);
    ::AssignProcessToJobObject(job.get(), process.hProcess);
    TheChanges->SetJob(job.get());
    result.Started = true;
    // Interrupted between the start and here: the handler found no job to end.
    if (TheChanges->Interrupted())
        ::TerminateJobObject(job.get(), StatusControlCExit);
    else
        ::ResumeThread(process.hThread);
    if (::WaitForSingleObject(process.hProcess, timeoutSeconds * 1000) == WAIT_TIMEOUT) {
        result.TimedOut = true;
        ::TerminateJobObject(job.get(), 1);
        ::WaitForSingleObject(process.hProcess, 10000);
    }
    TheChanges->SetJob(nullptr);
    ::GetExitCodeProcess(process.hProcess, &result.ExitCode);
    result.Interrupted = TheChanges->EndedByUs(job.get()) || result.ExitCode == StatusControlCExit;
    // Whatever the program left running (the driver's tunewell.exe after a
    // failed check) goes with it.
    ::TerminateJobObject(job.get(), 1);
    // A program that did not end by itself (ended at its time-out, or
    // crashed) may have left a button or a key down.
    if (result.TimedOut || result.Interrupted || (result.ExitCode != 0 && result.ExitCode != 1))
        Changes::ReleaseHeldInput();
    result.Seconds = static_cast<DWORD>((::GetTickCount64() - started) / 1000);
    return result;
}

std::string InterruptedWhy(Cause cause)
{
    switch (cause) {
    case Cause::SessionEnd: return "the session was ending";
    case Cause::ConsoleClosed: return "the console was closed";
    default: return "Ctrl+C";
    }
}

// What a program's run comes to when its own report does not say it all.
kit::ProgramReport Verdict(kit::ProgramReport report, const std::string& name, const RunResult& run, DWORD timeout)
{
    if (run.Interrupted && !run.Started)
        return kit::FailedProgram(name, "not run: interrupted before it started");
    if (!run.Started)
        return kit::FailedProgram(name, "could not be started");
    if (run.Interrupted) {
        // The cases it finished stay; the program is reported as cut short.
        // Ended by the run's interruption, or by a Ctrl+C of its own.
        const std::string cause = TheChanges->Interrupted() ? InterruptedWhy(TheChanges->Why()) : "Ctrl+C";
        const std::string why = "interrupted (" + cause + ") after " + std::to_string(run.Seconds) + " s";
        const kit::ProgramReport cut = kit::FailedProgram(name, why);
        report.Suites.insert(report.Suites.end(), cut.Suites.begin(), cut.Suites.end());
        report.Cases.insert(report.Cases.end(), cut.Cases.begin(), cut.Cases.end());
        return report;
    }
    if (run.TimedOut) {
        const std::string why = "timed out: ended after " + std::to_string(run.Seconds) + " s (time-out " +
                                std::to_string(timeout) + " s)";
        const kit::ProgramReport cut = kit::FailedProgram(name, why);
        report.Suites.insert(report.Suites.end(), cut.Suites.begin(), cut.Suites.end());
        report.Cases.insert(report.Cases.end(), cut.Cases.begin(), cut.Cases.end());
        return report;
    }
    if (report.Cases.empty())
        return kit::FailedProgram(name, "ended with exit code " + std::to_string(run.ExitCode) + " and no report");
    if (run.ExitCode != 0 && kit::FailedCount({report}) == 0)
        return kit::FailedProgram(name, "ended with exit code " + std::to_string(run.ExitCode) +
                                            " though its tests passed");
    return report;
}

std::vector<std::wstring> TestPrograms(const std::wstring& kit)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((kit + L"*_tests.exe").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        names.push_back(found.cFileName);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// Each run starts with an empty logs folder and no reports of an earlier one,
// so that what the user sends back is this run's alone.
void ClearEarlierResults(const std::wstring& kit, const std::wstring& logs)
{
    ::DeleteFileW((kit + L"summary.txt").c_str());
    ::DeleteFileW((kit + L"report.xml").c_str());
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((logs + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ::DeleteFileW((logs + found.cFileName).c_str());
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::CreateDirectoryW(logs.c_str(), nullptr);
}

std::wstring SystemName()
{
    if (UnderWine()) {
        using WineVersion = const char*(__cdecl*)();
        const auto version = reinterpret_cast<WineVersion>(
            reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
        return L"Wine " + Wide(version ? version() : "?");
    }
    // The build number from the registry: GetVersionEx answers for the manifest.
    HKEY raw = nullptr;
    std::wstring name = L"Windows";
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ,
                        &raw) == ERROR_SUCCESS) {
        const fakeaudio::OwnedKey key(raw);
        std::array<wchar_t, 64> build{};
        DWORD bytes = static_cast<DWORD>((build.size() - 1) * sizeof(wchar_t));
        if (::RegQueryValueExW(key.get(), L"CurrentBuildNumber", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(build.data()), &bytes) == ERROR_SUCCESS)
            name += L" build " + std::wstring(build.data());
    }
    return name;
}

// An earlier run's record: put back, or false (and said why) if it cannot be.
bool FinishEarlierUndo(kit::UndoStore& store)
{
    if (!store.HasRecord()) {
        // A RunOnce entry or a copy left without a record has nothing to undo.
        store.Remove(false);
        return true;
    }
    kit::SoundRecord sound;
    if (!store.Read(sound)) {
        // Cut short while it was being written, before anything was changed.
        Say(L"Removed the unreadable record " + store.RecordPath() + L" of an earlier run that was cut short.");
        store.Remove(false);
        return true;
    }
    const HRESULT result = kit::ApplySound(sound);
    if (FAILED(result)) {
        Say(L"An earlier run was cut short, and the playback device it muted cannot be found or set now (" +
            Hex(result) + L"):");
        Say(L"  " + sound.DeviceId);
        Say(L"Connect that device and run the tests again, or, if it is gone for good, delete " + store.Folder() +
            L".");
        return false;
    }
    store.Remove(false);
    Say(L"An earlier run was cut short: the playback device's level and mute are back as they were before it.");
    return true;
}

// The RunOnce entry's command, or the user's: the undo alone, once no run is
// going on (a run in progress puts back what it changed itself).
int UndoOnly()
{
    Say(L"Tunewell tests: putting back the sound as it was before a run that was cut short.");
    // A run going on puts back what it changed itself; its record must not
    // be undone under it.
    RunClaim claim;
    if (!claim.Take(60000)) {
        Say(L"A run of the tests is going on: nothing was changed. The next run puts the sound back.");
        return SomeFailed;
    }
    kit::UndoStore store;
    if (!store.HasRecord()) {
        store.Remove(true);
        Say(L"Nothing to put back.");
        return AllPassed;
    }
    kit::SoundRecord sound;
    if (!store.Read(sound)) {
        store.Remove(true);
        Say(L"Removed an unreadable record; nothing had been changed.");
        return AllPassed;
    }
    const HRESULT result = kit::ApplySound(sound);
    if (FAILED(result)) {
        Say(L"The playback device cannot be found or set now (" + Hex(result) + L"): " + sound.DeviceId);
        Say(L"The record stays in " + store.Folder() + L"; the next run of the tests tries again.");
        return SomeFailed;
    }
    store.Remove(true);
    Say(L"The playback device's level and mute are back as they were.");
    return AllPassed;
}

int Run(int argc, wchar_t** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        Say(Usage);
        return NotRun;
    }
    if (options.Help) {
        Say(Usage);
        return AllPassed;
    }
    // No crash dialog and no "insert a disk" box, here or in any program
    // started from here: a crashing test fails at once.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    if (options.Undo)
        return UndoOnly();

    const std::wstring kit = KitFolder();
    Say(L"Tunewell tests, from " + kit + L", on " + SystemName());
    Say(L"");

    // Refused runs change nothing: no undo of an earlier run, no logs cleared.
    RunClaim claim;
    if (!claim.Take(0)) {
        Say(L"Another run of the Tunewell tests is going on on this machine (perhaps in another user's session).");
        Say(L"Wait until it has ended, then run the tests again. Nothing was changed.");
        return NotRun;
    }
    const std::wstring tunewell = RunningTunewell();
    if (!tunewell.empty()) {
        Say(L"Tunewell is running (" + tunewell + L"): its hot keys and icon would be in the tests' way.");
        Say(L"Exit it first (double-click its icon, then Exit), then run the tests again. Nothing was changed.");
        return NotRun;
    }

    ReportWritten.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    TheChanges = new Changes;
    Changes& changes = *TheChanges;
    ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
    const SessionWindow sessionWindow;

    Say(L"The tests move the mouse and press keys. Please do not touch the mouse or the keyboard until they");
    Say(L"are done, a few minutes. Ctrl+C stops them and undoes their changes.");
    Say(L"");

    if (!FinishEarlierUndo(changes.Store))
        return NotRun;

    // The sound: the default playback device, read before anything changes.
    // A device that is there but cannot be read could not be put back, and
    // even the checks that need no sound may step it: then nothing is run.
    kit::SoundRecord sound;
    bool hasDevice = false;
    const HRESULT readSound = kit::ReadDefaultSound(sound, hasDevice);
    if (!hasDevice) {
        Say(L"There is no playback device (" + Hex(readSound) + L"): the driver's checks that need sound are "
            L"skipped.");
    } else if (FAILED(readSound) && !options.NoDriver) {
        Say(L"The playback device's level and mute cannot be read (" + Hex(readSound) +
            L"), so they could not be put back after the driver's steps. Nothing was changed; /nodriver runs "
            L"the component tests alone.");
        return NotRun;
    }

    const std::wstring logs = kit + L"logs\\";
    ClearEarlierResults(kit, logs);
    std::vector<kit::ProgramReport> reports;
    const DWORD timeout = options.TimeoutSeconds;
    const std::wstring device = hasDevice ? L"real" : L"none";
    const std::wstring iconOption = options.Icon.empty() ? std::wstring() : L" --icon " + options.Icon;

    // The icon first: hidden where the driver cannot find it, it would stop
    // the run after minutes of component tests.
    bool iconFound = true;
    if (!options.NoDriver) {
        const std::wstring xml = logs + L"icon.xml";
        Say(L"looking for Tunewell's icon ...");
        const std::wstring command = L"\"" + kit + L"twdrive.exe\" --find-icon --junit \"" + xml + L"\" --log \"" +
                                     logs + L"icon.log\" --device " + device + iconOption;
        const RunResult run = RunProgram(kit, command, std::wstring(), timeout, true);
        kit::ProgramReport report = kit::ParseReport(ReadFileText(xml));
        iconFound = run.Started && !run.TimedOut && !run.Interrupted && run.ExitCode == 0 &&
                    kit::FailedCount({report}) == 0;
        if (!iconFound) {
            reports.push_back(Verdict(report, "twdrive.exe", run, timeout));
            Say(L"The icon check failed: the tests stop here (see the reason above).");
        }
    }

    bool soundReady = !hasDevice || options.NoDriver;
    if (iconFound && hasDevice && !options.NoDriver && !changes.Interrupted()) {
        std::wstring why;
        soundReady = changes.RecordAndMute(sound, ThisProgram(), why);
        if (soundReady) {
            Say(L"Using the playback device, muted during the run; its level (" +
                Number(static_cast<unsigned long>(sound.Level * 100.0f + 0.5f)) + L" %) and mute (" +
                (sound.Muted ? L"on" : L"off") + L") come back at the end.");
            Say(L"Until then they are recorded in " + changes.Store.Folder() +
                L", and the next sign-in puts them back if this run is cut short.");
        } else if (!changes.Interrupted()) {
            reports.push_back(kit::FailedProgram("run-tests", "the sound was not touched, so the driver was not "
                                                              "run: " + Utf8(why)));
            Say(L"The driver is not run: " + why);
        }
    }
    Say(L"");

    if (iconFound) {
        std::vector<std::wstring> programs = TestPrograms(kit);
        if (programs.empty())
            reports.push_back(kit::FailedProgram("component tests", "no *_tests.exe in the kit"));
        for (const std::wstring& program : programs) {
            if (changes.Interrupted())
                break;
            const std::wstring base = program.substr(0, program.size() - 4);
            const std::wstring xml = logs + base + L".xml";
            Say(L"running " + program + L" ...");
            const RunResult run = RunProgram(kit, L"\"" + kit + program + L"\" \"--gtest_output=xml:" + xml + L"\"",
                                             logs + base + L".log", timeout, false);
            const kit::ProgramReport report = Verdict(kit::ParseReport(ReadFileText(xml)), Utf8(program), run,
                                                      timeout);
            Say(L"  " + program + L": " + Wide(kit::Totals({report})) + L" in " + Number(run.Seconds) + L" s");
            for (const kit::CaseResult& c : report.Cases)
                if (c.Result == kit::Outcome::Failed)
                    Say(L"  FAILED " + Wide(c.Name) + L": " + Wide(c.Message));
            reports.push_back(report);
        }
    }

    if (iconFound && soundReady && !options.NoDriver && !changes.Interrupted()) {
        const std::wstring xml = logs + L"twdrive.xml";
        const std::wstring command = L"\"" + kit + L"twdrive.exe\" --junit \"" + xml + L"\" --log \"" + logs +
                                     L"twdrive.log\" --device " + device + iconOption;
        Say(L"running twdrive.exe (the whole program, driven as a user) ...");
        const RunResult run = RunProgram(kit, command, std::wstring(), timeout, true);
        const kit::ProgramReport report = Verdict(kit::ParseReport(ReadFileText(xml)), "twdrive.exe", run, timeout);
        Say(L"  twdrive.exe: " + Wide(kit::Totals({report})) + L" in " + Number(run.Seconds) + L" s");
        reports.push_back(report);
    }

    const bool interrupted = changes.Interrupted();
    if (interrupted)
        reports.push_back(kit::FailedProgram("run-tests", "interrupted before the end (" +
                                                              InterruptedWhy(changes.Why()) + ")"));
    changes.Undo();
    if (!changes.SoundIsBack())
        reports.push_back(kit::FailedProgram("run-tests", "the playback device's level and mute could not be put "
                                                          "back; the next run or sign-in puts them back"));

    const char* deviceUse = options.NoDriver ? "left alone (/nodriver)"
                            : hasDevice      ? "real, muted during the run"
                                             : "none, the checks that need sound skipped";
    std::string summary = "Tunewell tests on " + Utf8(SystemName()) + ", playback device: " + deviceUse + "\r\n";
    for (const kit::ProgramReport& report : reports)
        for (const kit::CaseResult& c : report.Cases) {
            const char* word = c.Result == kit::Outcome::Passed   ? "PASSED  "
                               : c.Result == kit::Outcome::Failed ? "FAILED  "
                                                                  : "SKIPPED ";
            summary += word + c.Name + (c.Message.empty() ? std::string() : ": " + c.Message) + "\r\n";
        }
    const std::string totals = kit::Totals(reports);
    summary += totals + "\r\n";
    WriteFileText(kit + L"summary.txt", summary);
    WriteFileText(kit + L"report.xml", kit::MergeReports(reports));
    ::SetEvent(ReportWritten.get());

    Say(L"");
    for (const kit::ProgramReport& report : reports)
        for (const kit::CaseResult& c : report.Cases)
            if (c.Result == kit::Outcome::Failed)
                Say(L"FAILED " + Wide(c.Name) + L": " + Wide(c.Message));
    Say(Wide(totals));
    Say(L"Report: " + kit + L"report.xml, summary: " + kit + L"summary.txt, logs: " + logs);
    if (interrupted)
        return Interrupted;
    return kit::FailedCount(reports) == 0 ? AllPassed : SomeFailed;
}

} // namespace

int wmain(int argc, wchar_t** argv) { return Run(argc, argv); }
