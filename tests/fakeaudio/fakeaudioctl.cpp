// fakeaudioctl: sets up and reads the simulated playback device of this Wine
// prefix while the program under test runs. Run without arguments for usage.

#include "audio/ComCheck.h"
#include "audio/CoreAudioIds.h"
#include "framework/ComPtr.h"
#include "tests/fakeaudio/DefaultEndpoint.h"
#include "tests/fakeaudio/FakeAudioState.h"
#include "tests/fakeaudio/KernelHandles.h"
#include "tests/support/StartMark.h"

#include <windows.h>
#include <endpointvolume.h>
#include <mmdeviceapi.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace fakeaudio;

// Where register keeps the prefix's own registration for unregister.
constexpr wchar_t SavedKey[] = L"Software\\TunewellFakeAudio";

const char Usage[] =
    "usage: fakeaudioctl COMMAND\n"
    "  reset [STEPCOUNT [CURRENT]]        new device state (51 0), no failure, empty log\n"
    "  set current N | set count N | set muted 0|1\n"
    "  set device N                       another device, with the ID number N, replaces the one\n"
    "                                     present (0 at reset), which can no longer be found\n"
    "  delay MS                           each step up or down takes MS ms from now on\n"
    "  fail MODE [HRESULT [DESCRIPTION...]]\n"
    "       MODE: create enumerator device activate null volume info up down gone\n"
    "  ok                                 no failure\n"
    "  get                                prints current=N count=M calls=K muted=0|1 busy=B\n"
    "                                     began=T0 ended=T1: B the steps under way, T0 and T1\n"
    "                                     the latest step's start and end (GetTickCount)\n"
    "  log                                one call per line\n"
    "  clearlog\n"
    "  register [DLL]                     default: fakeaudio.dll beside this program\n"
    "  unregister                         puts back the prefix's own enumerator\n"
    "  probe                              creates the enumerator as the program does\n";

std::wstring ClassKeyPath()
{
    return L"CLSID\\" + audio::ClassIdText(audio::CLSID_MMDeviceEnumerator);
}

bool ParseNumber(const wchar_t* text, std::uint32_t& value)
{
    wchar_t* end = nullptr;
    const unsigned long parsed = std::wcstoul(text, &end, 0);
    if (end == text || *end != L'\0')
        return false;
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

std::string Narrow(const wchar_t* text)
{
    std::string result;
    for (; *text; ++text)
        result += *text < 128 ? static_cast<char>(*text) : '?';
    return result;
}

bool ReadString(HKEY key, const wchar_t* name, std::wstring& value)
{
    DWORD bytes = 0;
    DWORD type = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ)
        return false;
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
        ERROR_SUCCESS)
        return false;
    value = buffer.data();
    return true;
}

bool WriteString(HKEY key, const wchar_t* name, const std::wstring& value)
{
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

std::wstring DefaultDllPath()
{
    std::array<wchar_t, MAX_PATH> buffer{};
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), MAX_PATH);
    std::wstring path(buffer.data(), length);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"fakeaudio.dll";
}

// Null when the key cannot be had.
OwnedKey CreateKey(HKEY root, const std::wstring& path)
{
    HKEY key = nullptr;
    if (::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return OwnedKey();
    return OwnedKey(key);
}

OwnedKey OpenKey(HKEY root, const std::wstring& path)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return OwnedKey();
    return OwnedKey(key);
}

int Register(const wchar_t* dll)
{
    std::array<wchar_t, MAX_PATH> full{};
    const std::wstring given = dll ? dll : DefaultDllPath();
    const DWORD length = ::GetFullPathNameW(given.c_str(), MAX_PATH, full.data(), nullptr);
    if (length == 0 || length >= MAX_PATH || ::GetFileAttributesW(full.data()) == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "fakeaudioctl: no such file: %s\n", Narrow(given.c_str()).c_str());
        return 2;
    }

    const std::wstring serverPath = ClassKeyPath() + L"\\InprocServer32";
    const OwnedKey saved = CreateKey(HKEY_CURRENT_USER, SavedKey);
    if (!saved)
        return 2;
    // The prefix's own registration is kept once, so that registering twice
    // does not remember the fake as the original.
    std::wstring value;
    if (!ReadString(saved.get(), L"Registered", value)) {
        if (const OwnedKey original = OpenKey(HKEY_CLASSES_ROOT, serverPath)) {
            if (ReadString(original.get(), nullptr, value))
                WriteString(saved.get(), L"PreviousServer", value);
            if (ReadString(original.get(), L"ThreadingModel", value))
                WriteString(saved.get(), L"PreviousThreadingModel", value);
        }
    }
    const OwnedKey server = CreateKey(HKEY_CLASSES_ROOT, serverPath);
    if (!server || !WriteString(server.get(), nullptr, full.data()) ||
        !WriteString(server.get(), L"ThreadingModel", L"Both") ||
        !WriteString(saved.get(), L"Registered", full.data())) {
        std::fprintf(stderr, "fakeaudioctl: cannot write the registry\n");
        return 2;
    }
    std::printf("registered %s\n", Narrow(full.data()).c_str());
    return 0;
}

int Unregister()
{
    const std::wstring classPath = ClassKeyPath();
    std::wstring value;
    {
        const OwnedKey saved = OpenKey(HKEY_CURRENT_USER, SavedKey);
        if (saved && ReadString(saved.get(), L"PreviousServer", value)) {
            const OwnedKey server = CreateKey(HKEY_CLASSES_ROOT, classPath + L"\\InprocServer32");
            if (!server)
                return 2;
            WriteString(server.get(), nullptr, value);
            if (ReadString(saved.get(), L"PreviousThreadingModel", value))
                WriteString(server.get(), L"ThreadingModel", value);
            else
                ::RegDeleteValueW(server.get(), L"ThreadingModel");
        } else {
            ::RegDeleteTreeW(HKEY_CLASSES_ROOT, classPath.c_str());
        }
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, SavedKey);
    std::printf("unregistered\n");
    return 0;
}

// What the program under test does at start-up, step by step, so that a broken
// registration shows here rather than as a puzzling failure there.
int Probe()
{
    ::CoInitialize(nullptr);
    int code = 2;
    {
        fw::ComPtr<IAudioEndpointVolume> volume;
        HRESULT result = fakeaudio::OpenDefaultEndpointVolume(volume);
        UINT current = 0;
        UINT count = 0;
        if (SUCCEEDED(result) && volume)
            result = volume->GetVolumeStepInfo(&current, &count);
        if (SUCCEEDED(result) && volume) {
            std::printf("current=%u count=%u\n", current, count);
            code = 0;
        } else {
            std::printf("failed 0x%08lX\n", static_cast<unsigned long>(result));
        }
    }
    ::CoUninitialize();
    return code;
}

int UsageError()
{
    std::fputs(Usage, stderr);
    return 1;
}

int Run(int argc, wchar_t** argv)
{
    if (argc < 2)
        return UsageError();
    const std::wstring_view command = argv[1];
    std::uint32_t a = 0;
    std::uint32_t b = 0;

    if (command == L"reset" && argc <= 4) {
        a = DefaultStepCount;
        if ((argc > 2 && !ParseNumber(argv[2], a)) || (argc > 3 && !ParseNumber(argv[3], b)))
            return UsageError();
        WithState([&](SharedState& state) { Reset(state, a, b); });
        return 0;
    }
    if (command == L"set" && argc == 4 && ParseNumber(argv[3], a)) {
        const std::wstring_view what = argv[2];
        if (what != L"current" && what != L"count" && what != L"muted" && what != L"device")
            return UsageError();
        WithState([&](SharedState& state) {
            (what == L"current" ? state.CurrentStep
             : what == L"count" ? state.StepCount
             : what == L"muted" ? state.Muted
                                : state.Device) = a;
        });
        return 0;
    }
    if (command == L"delay" && argc == 3 && ParseNumber(argv[2], a)) {
        WithState([&](SharedState& state) { state.StepDelayMs = a; });
        return 0;
    }
    if (command == L"fail" && argc >= 3) {
        FailMode mode = FailMode::None;
        if (!FailModeFromName(Narrow(argv[2]), mode))
            return UsageError();
        a = DefaultFailResult(mode);
        if (argc > 3 && !ParseNumber(argv[3], a))
            return UsageError();
        std::wstring description;
        for (int i = 4; i < argc; ++i)
            description += (i > 4 ? L" " : L"") + std::wstring(argv[i]);
        WithState([&](SharedState& state) { SetFailure(state, mode, a, description); });
        return 0;
    }
    if (command == L"ok" && argc == 2) {
        WithState([](SharedState& state) { SetFailure(state, FailMode::None, 0, L""); });
        return 0;
    }
    if (command == L"get" && argc == 2) {
        WithState([](SharedState& state) {
            std::printf("current=%u count=%u calls=%u muted=%u busy=%u began=%u ended=%u\n",
                        state.CurrentStep, state.StepCount, state.CallCount, state.Muted,
                        state.StepsUnderWay, state.StepBegan, state.StepEnded);
        });
        return 0;
    }
    if (command == L"log" && argc == 2) {
        WithState([](SharedState& state) {
            const std::uint32_t shown = state.CallCount < MaxCalls ? state.CallCount : MaxCalls;
            for (std::uint32_t i = 0; i < shown; ++i) {
                const CallRecord& call = state.Calls[i];
                std::printf("%s", CallKindName(call.Kind));
                switch (call.Kind) {
                case CallKind::Create: break;
                case CallKind::VolumeStepUp:
                case CallKind::VolumeStepDown: std::printf(" %u", call.First); break;
                default: std::printf(" %u %u", call.First, call.Second); break;
                }
                if (static_cast<HRESULT>(call.Result) < 0)
                    std::printf(" failed 0x%08X", call.Result);
                std::printf("\n");
            }
        });
        return 0;
    }
    if (command == L"clearlog" && argc == 2) {
        WithState([](SharedState& state) { state.CallCount = 0; });
        return 0;
    }
    if (command == L"register" && argc <= 3)
        return Register(argc == 3 ? argv[2] : nullptr);
    if (command == L"unregister" && argc == 2)
        return Unregister();
    if (command == L"probe" && argc == 2)
        return Probe();

    return UsageError();
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    twtest::MarkStarted();
    const int code = Run(argc, argv);
    std::fflush(stdout);
    return code;
}
