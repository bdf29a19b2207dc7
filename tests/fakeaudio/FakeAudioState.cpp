#include "tests/fakeaudio/FakeAudioState.h"

#include "tests/fakeaudio/KernelHandles.h"

#include <algorithm>
#include <array>
#include <string>

namespace fakeaudio {

namespace {

constexpr std::uint32_t Magic = 0x41465754; // "TWFA"

struct Store {
    OwnedHandle mutex;
    OwnedHandle file;
    OwnedHandle mapping;
    OwnedView view;
    SharedState* state = nullptr;
};

Store& TheStore()
{
    static Store store;
    return store;
}

// TUNEWELL_FAKEAUDIO_STATE names another file, to keep runs apart in one prefix.
std::wstring StatePath()
{
    std::array<wchar_t, MAX_PATH> buffer{};
    DWORD length = ::GetEnvironmentVariableW(L"TUNEWELL_FAKEAUDIO_STATE", buffer.data(), MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        return std::wstring(buffer.data(), length);
    length = ::GetTempPathW(MAX_PATH, buffer.data());
    return std::wstring(buffer.data(), length < MAX_PATH ? length : 0) + L"TunewellFakeAudio.state";
}

bool Valid(const SharedState& state) { return state.Magic == Magic && state.Size == sizeof(SharedState); }

SharedState& PrivateState()
{
    static SharedState state{};
    return state;
}

SharedState* OpenFileState(Store& store)
{
    HANDLE file = ::CreateFileW(StatePath().c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    store.file.reset(file);
    // The mapping grows a new file to the block's size, filled with zeros.
    store.mapping.reset(::CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, sizeof(SharedState), nullptr));
    if (!store.mapping)
        return nullptr;
    store.view.reset(::MapViewOfFile(store.mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedState)));
    return static_cast<SharedState*>(store.view.get());
}

void ResetDefaults(SharedState& state) { Reset(state, DefaultStepCount, 0); }

} // namespace

namespace detail {

Lock::Lock()
{
    Store& store = TheStore();
    if (!store.mutex)
        store.mutex.reset(::CreateMutexW(nullptr, FALSE, L"Local\\TunewellFakeAudioLock"));
    // An owner that died while holding the lock leaves it abandoned, not held.
    ::WaitForSingleObject(store.mutex.get(), INFINITE);
    if (!store.state) {
        store.state = OpenFileState(store);
        if (!store.state)
            store.state = &PrivateState();
    }
    state_ = store.state;
    if (!Valid(*state_))
        ResetDefaults(*state_);
}

Lock::~Lock() { ::ReleaseMutex(TheStore().mutex.get()); }

} // namespace detail

void UsePrivateState()
{
    // Chosen before the first lock, so the shared file is never opened.
    TheStore().state = &PrivateState();
    WithState(ResetDefaults);
}

std::uint32_t DefaultFailResult(FailMode mode)
{
    switch (mode) {
    case FailMode::Create:
        return static_cast<std::uint32_t>(REGDB_E_CLASSNOTREG);
    case FailMode::NoDevice:
        return 0x80070490; // what Wine answers without a sound device: element not found
    case FailMode::Activate:
    case FailMode::StepInfo:
    case FailMode::StepUp:
    case FailMode::StepDown:
    case FailMode::Gone:
        return 0x88890004; // AUDCLNT_E_DEVICE_INVALIDATED
    default:
        return static_cast<std::uint32_t>(S_OK);
    }
}

void Reset(SharedState& state, std::uint32_t stepCount, std::uint32_t currentStep)
{
    state = SharedState{};
    state.Magic = Magic;
    state.Size = sizeof(SharedState);
    state.StepCount = stepCount;
    state.CurrentStep = currentStep;
}

void SetFailure(SharedState& state, FailMode mode, std::uint32_t result, std::wstring_view description)
{
    state.Fail = mode;
    state.FailResult = result;
    const std::size_t length = std::min<std::size_t>(description.size(), DescriptionLength - 1);
    std::copy_n(description.data(), length, state.FailDescription);
    state.FailDescription[length] = L'\0';
}

void Log(SharedState& state, CallKind kind, std::uint32_t first, std::uint32_t second, HRESULT result)
{
    if (state.CallCount < MaxCalls)
        state.Calls[state.CallCount] = CallRecord{kind, first, second, static_cast<std::uint32_t>(result)};
    ++state.CallCount;
}

namespace {

struct ModeName {
    FailMode mode;
    const char* name;
};

constexpr ModeName ModeNames[] = {
    {FailMode::None, "none"},         {FailMode::Create, "create"},
    {FailMode::NoEnumerator, "enumerator"}, {FailMode::NoDevice, "device"},
    {FailMode::Activate, "activate"}, {FailMode::NullActivation, "null"},
    {FailMode::NoVolume, "volume"},   {FailMode::StepInfo, "info"},
    {FailMode::StepUp, "up"},         {FailMode::StepDown, "down"},
    {FailMode::Gone, "gone"},
};

} // namespace

const char* FailModeName(FailMode mode)
{
    for (const ModeName& m : ModeNames)
        if (m.mode == mode)
            return m.name;
    return "?";
}

bool FailModeFromName(std::string_view name, FailMode& mode)
{
    for (const ModeName& m : ModeNames) {
        if (name == m.name) {
            mode = m.mode;
            return true;
        }
    }
    return false;
}

const char* CallKindName(CallKind kind)
{
    switch (kind) {
    case CallKind::Create: return "Create";
    case CallKind::GetDefaultAudioEndpoint: return "GetDefaultAudioEndpoint";
    case CallKind::Activate: return "Activate";
    case CallKind::GetVolumeStepInfo: return "GetVolumeStepInfo";
    case CallKind::VolumeStepUp: return "VolumeStepUp";
    case CallKind::VolumeStepDown: return "VolumeStepDown";
    }
    return "?";
}

} // namespace fakeaudio
