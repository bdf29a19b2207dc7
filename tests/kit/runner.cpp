// twrun: the runner of the Windows test kit, started by run-tests.cmd.
//
// Runs every component test program of its folder (*_tests.exe), then the
// whole-program driver twdrive.exe, each in a job object with a time-out and
// without crash dialogs; merges their reports into report.xml and writes
// summary.txt beside itself; exits 0 only when everything passed.
//
// The sound: on a machine with a playback device the driver steps that
// device; its level and mute are saved first, it stays muted during the run
// and both are put back at the end, also after a failure or an interruption.
// Without a device, or with /simulated, the simulated device is registered
// for this user alone under HKCU\Software\Classes\CLSID\{MMDeviceEnumerator},
// and exactly that key is deleted afterwards.

#include "audio/CoreAudioIds.h"
#include "framework/ComPtr.h"
#include "tests/fakeaudio/DefaultEndpoint.h"
#include "tests/fakeaudio/KernelHandles.h"
#include "tests/kit/KitReport.h"

#include <windows.h>
#include <endpointvolume.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using fakeaudio::OwnedHandle;
using fakeaudio::OwnedKey;

constexpr wchar_t ClassKey[] = L"Software\\Classes\\CLSID\\{BCDE0395-E52F-467C-8E3D-C4579291692E}";
constexpr wchar_t ServerKey[] =
    L"Software\\Classes\\CLSID\\{BCDE0395-E52F-467C-8E3D-C4579291692E}\\InprocServer32";
constexpr wchar_t SavedSoundFile[] = L"saved-sound.txt";
constexpr wchar_t StateFile[] = L"fakeaudio.state";
constexpr DWORD DefaultTimeoutSeconds = 600;

enum Exit : int { AllPassed = 0, SomeFailed = 1, NotRun = 2, Interrupted = 3 };

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size, nullptr,
                          nullptr);
    return out;
}

std::wstring Wide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size);
    return out;
}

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

bool FileExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool UnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

struct Options {
    bool Yes = false;
    bool Simulated = false;
    bool Keep = false;
    bool NoDriver = false;
    DWORD TimeoutSeconds = DefaultTimeoutSeconds;
    std::wstring Icon; // "X,Y", passed on to the driver
};

const wchar_t Usage[] =
    L"usage: run-tests.cmd [/yes] [/simulated] [/keep] [/timeout:SECONDS] [/icon:X,Y] [/nodriver]\r\n"
    L"  /yes          register the simulated playback device without asking\r\n"
    L"  /simulated    use the simulated playback device even where a real one exists\r\n"
    L"  /keep         leave the simulated device registered afterwards, for debugging\r\n"
    L"  /timeout:S    end a test program that runs longer than S seconds (default 600)\r\n"
    L"  /icon:X,Y     the icon's point, for a system that cannot report the icon's rectangle\r\n"
    L"  /nodriver     the component tests only\r\n";

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix)
{
    const std::size_t n = std::wcslen(prefix);
    return text.size() >= n && ::CompareStringOrdinal(text.c_str(), static_cast<int>(n), prefix,
                                                      static_cast<int>(n), TRUE) == CSTR_EQUAL;
}

bool ParseOptions(int argc, wchar_t** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        if (!arg.empty() && arg[0] == L'-')
            arg[0] = L'/';
        if (StartsWithNoCase(arg, L"/yes") && arg.size() == 4)
            options.Yes = true;
        else if (StartsWithNoCase(arg, L"/simulated") && arg.size() == 10)
            options.Simulated = true;
        else if (StartsWithNoCase(arg, L"/keep") && arg.size() == 5)
            options.Keep = true;
        else if (StartsWithNoCase(arg, L"/nodriver") && arg.size() == 9)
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
    return true;
}

// --- what the run has changed, undone once, by the main thread or the console's handler

class Changes {
public:
    Changes() { ::InitializeCriticalSection(&lock_); }
    ~Changes() { ::DeleteCriticalSection(&lock_); }
    Changes(const Changes&) = delete;
    Changes& operator=(const Changes&) = delete;

    std::wstring Kit;
    bool Keep = false;

    void MarkRegistered()
    {
        Locked([&] { registered_ = true; });
    }
    void MarkSoundSaved()
    {
        Locked([&] { soundSaved_ = true; });
    }
    void SetJob(HANDLE job)
    {
        Locked([&] { job_ = job; });
    }
    bool Interrupted() const { return ::InterlockedCompareExchange(&interrupted_, 0, 0) != 0; }

    // From the console's handler: ends the running program, then undoes.
    void Interrupt()
    {
        ::InterlockedExchange(&interrupted_, 1);
        Locked([&] {
            if (job_)
                ::TerminateJobObject(job_, 0xC000013A); // STATUS_CONTROL_C_EXIT
        });
        Undo();
    }

    void Undo();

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
    bool registered_ = false;
    bool soundSaved_ = false;
    mutable volatile LONG interrupted_ = 0;
};

Changes* TheChanges = nullptr;

// --- the simulated device's registration

std::wstring RegisteredServer()
{
    HKEY raw = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, ServerKey, 0, KEY_READ, &raw) != ERROR_SUCCESS)
        return std::wstring();
    const OwnedKey key(raw);
    std::array<wchar_t, MAX_PATH * 2> value{};
    DWORD bytes = static_cast<DWORD>((value.size() - 1) * sizeof(wchar_t));
    DWORD type = 0;
    if (::RegQueryValueExW(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::wstring(L"?");
    return value.data();
}

bool ClassKeyExists()
{
    HKEY raw = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, ClassKey, 0, KEY_READ, &raw) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(raw);
    return true;
}

// Whether the per-user key is one this kit makes: its server is a fakeaudio.dll.
bool IsKitRegistration(const std::wstring& server)
{
    const std::wstring name = L"\\fakeaudio.dll";
    return server.size() >= name.size() &&
           ::CompareStringOrdinal(server.c_str() + server.size() - name.size(), static_cast<int>(name.size()),
                                  name.c_str(), static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

bool DeleteRegistration() { return ::RegDeleteTreeW(HKEY_CURRENT_USER, ClassKey) == ERROR_SUCCESS; }

bool Register(const std::wstring& dll)
{
    HKEY raw = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, ServerKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const OwnedKey key(raw);
    const wchar_t model[] = L"Both";
    return ::RegSetValueExW(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                            static_cast<DWORD>((dll.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS &&
           ::RegSetValueExW(key.get(), L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model),
                            sizeof(model)) == ERROR_SUCCESS;
}

// --- the real device's level and mute

class ComApartment {
public:
    ComApartment() : ok_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ~ComApartment()
    {
        if (ok_)
            ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool ok_;
};

bool HasPlaybackDevice()
{
    const ComApartment com;
    fw::ComPtr<IAudioEndpointVolume> volume;
    return SUCCEEDED(fakeaudio::OpenDefaultEndpointVolume(volume));
}

struct Sound {
    float Level = 0;
    BOOL Muted = FALSE;
};

bool ReadSound(Sound& sound)
{
    const ComApartment com;
    fw::ComPtr<IAudioEndpointVolume> volume;
    return SUCCEEDED(fakeaudio::OpenDefaultEndpointVolume(volume)) &&
           SUCCEEDED(volume->GetMasterVolumeLevelScalar(&sound.Level)) && SUCCEEDED(volume->GetMute(&sound.Muted));
}

bool SetSound(float level, BOOL muted)
{
    const ComApartment com;
    fw::ComPtr<IAudioEndpointVolume> volume;
    return SUCCEEDED(fakeaudio::OpenDefaultEndpointVolume(volume)) &&
           SUCCEEDED(volume->SetMasterVolumeLevelScalar(level, nullptr)) &&
           SUCCEEDED(volume->SetMute(muted, nullptr));
}

// The saved level and mute live in a file of the kit's folder until they are
// back, so a run that was ended without its clean-up puts them back next time.
bool ReadSavedSound(const std::wstring& kit, Sound& sound)
{
    const std::string text = ReadFileText(kit + SavedSoundFile);
    unsigned long permille = 0;
    int muted = 0;
    if (std::sscanf(text.c_str(), "level %lu mute %d", &permille, &muted) != 2 || permille > 1000)
        return false;
    sound.Level = static_cast<float>(permille) / 1000.0f;
    sound.Muted = muted ? TRUE : FALSE;
    return true;
}

bool RestoreSavedSound(const std::wstring& kit)
{
    Sound sound;
    if (!ReadSavedSound(kit, sound))
        return false;
    if (!SetSound(sound.Level, sound.Muted))
        return false;
    ::DeleteFileW((kit + SavedSoundFile).c_str());
    return true;
}

void Changes::Undo()
{
    Locked([&] {
        if (registered_) {
            registered_ = false;
            if (Keep) {
                Say(L"The simulated playback device stays registered (/keep). To remove it: run run-tests.cmd "
                    L"again, or");
                Say(L"  reg delete \"HKCU\\" + std::wstring(ClassKey) + L"\" /f");
            } else if (DeleteRegistration() || !ClassKeyExists()) {
                Say(L"The simulated playback device is unregistered.");
            } else {
                Say(L"Could not delete HKCU\\" + std::wstring(ClassKey) + L"; delete it with reg delete.");
            }
        }
        if (soundSaved_) {
            soundSaved_ = false;
            if (RestoreSavedSound(Kit))
                Say(L"The playback device's level and mute are back as they were.");
            else
                Say(L"Could not put the playback device's level back; it is in " + Kit + SavedSoundFile);
        }
    });
}

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (!TheChanges)
        return FALSE;
    Say(L"Interrupted: ending the running test and undoing the run's changes.");
    TheChanges->Interrupt();
    // Ctrl+C and Ctrl+Break: the main thread writes the report and ends.
    // Closing, sign-out and shutdown end the process after this returns.
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

// --- running one program

struct RunResult {
    bool Started = false;
    bool TimedOut = false;
    DWORD ExitCode = 0;
    DWORD Seconds = 0;
};

RunResult RunProgram(const std::wstring& kit, std::wstring commandLine, const std::wstring& logPath,
                     DWORD timeoutSeconds, bool toConsole)
{
    RunResult result;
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
    const DWORD started = ::GetTickCount();
    if (!::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                          kit.c_str(), &startup, &process))
        return result;
    const OwnedHandle processHandle(process.hProcess);
    const OwnedHandle thread(process.hThread);
    ::AssignProcessToJobObject(job.get(), process.hProcess);
    TheChanges->SetJob(job.get());
    result.Started = true;
    ::ResumeThread(process.hThread);
    if (::WaitForSingleObject(process.hProcess, timeoutSeconds * 1000) == WAIT_TIMEOUT) {
        result.TimedOut = true;
        ::TerminateJobObject(job.get(), 1);
        ::WaitForSingleObject(process.hProcess, 10000);
    }
    // Whatever the program left running (the driver's tunewell.exe after a
    // failed check) goes with it.
    ::TerminateJobObject(job.get(), 1);
    TheChanges->SetJob(nullptr);
    ::GetExitCodeProcess(process.hProcess, &result.ExitCode);
    result.Seconds = (::GetTickCount() - started) / 1000;
    return result;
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

std::wstring KitFolder()
{
    std::array<wchar_t, 32768> buffer{};
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    std::wstring path(buffer.data(), length);
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring Number(unsigned long value) { return std::to_wstring(value); }

bool AskYes()
{
    Say(L"Register the simulated playback device now? Type y and Enter to go on, anything else to stop.");
    std::array<char, 16> answer{};
    if (!std::fgets(answer.data(), static_cast<int>(answer.size()), stdin))
        return false;
    return answer[0] == 'y' || answer[0] == 'Y';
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
        const OwnedKey key(raw);
        std::array<wchar_t, 64> build{};
        DWORD bytes = static_cast<DWORD>((build.size() - 1) * sizeof(wchar_t));
        if (::RegQueryValueExW(key.get(), L"CurrentBuildNumber", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(build.data()), &bytes) == ERROR_SUCCESS)
            name += L" build " + std::wstring(build.data());
    }
    return name;
}

int Run(int argc, wchar_t** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        Say(Usage);
        return NotRun;
    }
    // No crash dialog and no "insert a disk" box, here or in any program
    // started from here: a crashing test fails at once.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);

    Changes changes;
    TheChanges = &changes;
    changes.Kit = KitFolder();
    changes.Keep = options.Keep;
    const std::wstring& kit = changes.Kit;
    ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);

    Say(L"Tunewell tests, from " + kit + L", on " + SystemName());
    Say(L"");
    Say(L"The tests move the mouse and press keys. Please do not touch the mouse or the keyboard until they");
    Say(L"are done, a few minutes. Ctrl+C stops them and undoes their changes.");
    Say(L"");

    // What an earlier run that was cut short left behind.
    if (FileExists(kit + SavedSoundFile)) {
        Say(RestoreSavedSound(kit) ? L"An earlier run was interrupted: the playback device's level is back."
                                   : L"An earlier run was interrupted and its saved level cannot be put back.");
    }
    const std::wstring stale = RegisteredServer();
    if (!stale.empty() && IsKitRegistration(stale)) {
        if (DeleteRegistration())
            Say(L"Removed the simulated playback device left registered by an earlier run (" + stale + L").");
    }

    const bool simulated = options.Simulated || !HasPlaybackDevice();
    if (simulated) {
        if (ClassKeyExists()) {
            Say(L"HKCU\\" + std::wstring(ClassKey) + L" exists and is not this kit's: it is left alone, and the "
                L"simulated device cannot be used.");
            return NotRun;
        }
        Say(options.Simulated ? L"Using the simulated playback device (/simulated)."
                              : L"There is no playback device: using the simulated one.");
        Say(L"It is registered for you alone under HKCU\\" + std::wstring(ClassKey) + L" and");
        Say(L"removed at the end. While it is registered, every program of yours that opens the sound system");
        Say(L"(the taskbar's volume control, browsers, meeting programs) loads it instead of the real device and");
        Say(L"keeps it until that program ends.");
        if (!options.Yes && !AskYes()) {
            Say(L"Nothing was changed.");
            return NotRun;
        }
        const std::wstring state = kit + StateFile;
        ::DeleteFileW(state.c_str());
        ::SetEnvironmentVariableW(L"TUNEWELL_FAKEAUDIO_STATE", state.c_str());
        changes.MarkRegistered();
        if (!Register(kit + L"fakeaudio.dll")) {
            Say(L"Could not write HKCU\\" + std::wstring(ServerKey));
            changes.Undo();
            return NotRun;
        }
    } else {
        Sound sound;
        if (!ReadSound(sound)) {
            Say(L"The playback device's level cannot be read, so it could not be put back: nothing is run. "
                L"Use /simulated.");
            return NotRun;
        }
        const std::string saved = "level " + std::to_string(static_cast<unsigned long>(sound.Level * 1000.0f + 0.5f)) +
                                  " mute " + std::to_string(sound.Muted ? 1 : 0) + "\n";
        if (!WriteFileText(kit + SavedSoundFile, saved)) {
            Say(L"Cannot write " + kit + SavedSoundFile + L": nothing is run.");
            return NotRun;
        }
        changes.MarkSoundSaved();
        SetSound(sound.Level, TRUE);
        Say(L"Using the playback device, muted during the run; its level (" +
            Number(static_cast<unsigned long>(sound.Level * 100.0f + 0.5f)) + L" %) and mute come back at the end.");
    }
    Say(L"");

    const std::wstring logs = kit + L"logs\\";
    ::CreateDirectoryW(logs.c_str(), nullptr);
    std::vector<kit::ProgramReport> reports;
    const DWORD timeout = options.TimeoutSeconds;

    std::vector<std::wstring> programs = TestPrograms(kit);
    if (programs.empty())
        reports.push_back(kit::FailedProgram("component tests", "no *_tests.exe in the kit"));
    for (const std::wstring& program : programs) {
        if (changes.Interrupted())
            break;
        const std::wstring base = program.substr(0, program.size() - 4);
        const std::wstring xml = logs + base + L".xml";
        ::DeleteFileW(xml.c_str());
        Say(L"running " + program + L" ...");
        const RunResult run = RunProgram(kit, L"\"" + kit + program + L"\" \"--gtest_output=xml:" + xml + L"\"",
                                         logs + base + L".log", timeout, false);
        kit::ProgramReport report = kit::ParseReport(ReadFileText(xml));
        const std::string name = Utf8(program);
        if (!run.Started)
            report = kit::FailedProgram(name, "could not be started");
        else if (run.TimedOut)
            report = kit::FailedProgram(name, "timed out after " + std::to_string(timeout) + " s and was ended");
        else if (report.Cases.empty())
            report = kit::FailedProgram(name, "ended with exit code " + std::to_string(run.ExitCode) +
                                                  " and no report");
        else if (run.ExitCode != 0 && kit::FailedCount({report}) == 0)
            report = kit::FailedProgram(name, "ended with exit code " + std::to_string(run.ExitCode) +
                                                  " though its tests passed");
        Say(L"  " + program + L": " + Wide(kit::Totals({report})) + L" in " + Number(run.Seconds) + L" s");
        for (const kit::CaseResult& c : report.Cases)
            if (c.Result == kit::Outcome::Failed)
                Say(L"  FAILED " + Wide(c.Name) + L": " + Wide(c.Message));
        reports.push_back(report);
    }

    if (!options.NoDriver && !changes.Interrupted()) {
        const std::wstring xml = logs + L"twdrive.xml";
        ::DeleteFileW(xml.c_str());
        std::wstring command = L"\"" + kit + L"twdrive.exe\" --junit \"" + xml + L"\" --log \"" + logs +
                               L"twdrive.log\" --device " + (simulated ? L"simulated" : L"real");
        if (!options.Icon.empty())
            command += L" --icon " + options.Icon;
        Say(L"running twdrive.exe (the whole program, driven as a user) ...");
        const RunResult run = RunProgram(kit, command, std::wstring(), timeout, true);
        kit::ProgramReport report = kit::ParseReport(ReadFileText(xml));
        if (!run.Started)
            report = kit::FailedProgram("twdrive.exe", "could not be started");
        else if (run.TimedOut)
            report = kit::FailedProgram("twdrive.exe", "timed out after " + std::to_string(timeout) +
                                                           " s and was ended");
        else if (report.Cases.empty())
            report = kit::FailedProgram("twdrive.exe", "ended with exit code " + std::to_string(run.ExitCode) +
                                                           " and no report");
        Say(L"  twdrive.exe: " + Wide(kit::Totals({report})) + L" in " + Number(run.Seconds) + L" s");
        reports.push_back(report);
    }

    const bool interrupted = changes.Interrupted();
    if (interrupted)
        reports.push_back(kit::FailedProgram("run-tests", "interrupted before the end"));
    changes.Undo();

    std::string summary = "Tunewell tests on " + Utf8(SystemName()) + ", playback device: " +
                          (simulated ? "simulated" : "real, muted during the run") + "\r\n";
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

    Say(L"");
    for (const kit::ProgramReport& report : reports)
        for (const kit::CaseResult& c : report.Cases)
            if (c.Result == kit::Outcome::Failed)
                Say(L"FAILED " + Wide(c.Name) + L": " + Wide(c.Message));
    Say(Wide(totals));
    Say(L"Report: " + kit + L"report.xml, summary: " + kit + L"summary.txt, logs: " + logs);
    TheChanges = nullptr;
    if (interrupted)
        return Interrupted;
    return kit::FailedCount(reports) == 0 ? AllPassed : SomeFailed;
}

} // namespace

int wmain(int argc, wchar_t** argv) { return Run(argc, argv); }
