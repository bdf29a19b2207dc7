#pragma once
// The simulated playback device's state, shared by every process of one Wine
// prefix: the device DLL inside the program under test, fakeaudioctl beside it,
// and the test program itself. It lives in a file-backed mapping in %TEMP%, so it
// outlives each of them; a named mutex keeps each access whole.

#include <windows.h>

#include <cstdint>
#include <string_view>

namespace fakeaudio {

// What goes wrong, one failure at a time.
enum class FailMode : std::uint32_t {
    None,
    Create,         // the enumerator's class factory refuses with FailResult
    NoEnumerator,   // the created object lacks IMMDeviceEnumerator
    NoDevice,       // GetDefaultAudioEndpoint fails with FailResult
    Activate,       // IMMDevice::Activate fails with FailResult
    NullActivation, // Activate succeeds and gives a null object
    NoVolume,       // the activated object lacks IAudioEndpointVolume
    StepInfo,       // GetVolumeStepInfo fails with FailResult
    StepUp,         // VolumeStepUp fails with FailResult
    StepDown,       // VolumeStepDown fails with FailResult
    Gone,           // all three volume calls fail: the device went away
};

enum class CallKind : std::uint32_t {
    Create,
    GetDefaultAudioEndpoint,
    Activate,
    GetVolumeStepInfo,
    VolumeStepUp,
    VolumeStepDown,
};

// One call to the device. For the volume calls First and Second are the current
// step and the step count after the call; for GetDefaultAudioEndpoint the data
// flow and role asked for; for Activate the class context and 1 when the
// interface asked for was IAudioEndpointVolume with no activation parameters.
struct CallRecord {
    CallKind Kind;
    std::uint32_t First;
    std::uint32_t Second;
    std::uint32_t Result; // the HRESULT returned
};

constexpr std::uint32_t MaxCalls = 4096;
constexpr std::uint32_t DescriptionLength = 256;

struct SharedState {
    std::uint32_t Magic;
    std::uint32_t Size;
    std::uint32_t StepCount;
    std::uint32_t CurrentStep;
    FailMode Fail;
    std::uint32_t FailResult;
    wchar_t FailDescription[DescriptionLength]; // empty: the failure leaves no error info
    std::uint32_t Muted;                        // 1 while muted (SetMute)
    std::uint32_t StepDelayMs;                  // how long each step up or down takes
    std::uint32_t StepsUnderWay;                // steps begun and not yet done
    std::uint32_t StepBegan;                    // the latest step's start and end, in
    std::uint32_t StepEnded;                    // GetTickCount's milliseconds
    std::uint32_t Device;                       // the device present and default: its ID ends in
                                                // this number (another number: the one before
                                                // was unplugged and this one plugged in)
    std::uint32_t CallCount;                    // all calls; the log keeps the first MaxCalls
    CallRecord Calls[MaxCalls];
};

// The state a new prefix starts with: 51 steps, at step 0, nothing failing.
constexpr std::uint32_t DefaultStepCount = 51;

// Keeps the state inside this process from now on, reset to the defaults, so
// tests running side by side do not see each other's devices.
void UsePrivateState();

// The result a failure mode uses when none is given.
std::uint32_t DefaultFailResult(FailMode mode);

void Reset(SharedState& state, std::uint32_t stepCount, std::uint32_t currentStep);
void SetFailure(SharedState& state, FailMode mode, std::uint32_t result, std::wstring_view description);
void Log(SharedState& state, CallKind kind, std::uint32_t first, std::uint32_t second, HRESULT result);

// The names fakeaudioctl and its log use.
const char* FailModeName(FailMode mode);
bool FailModeFromName(std::string_view name, FailMode& mode);
const char* CallKindName(CallKind kind);

namespace detail {
class Lock {
public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    SharedState& state() const noexcept { return *state_; }

private:
    SharedState* state_;
};
} // namespace detail

// Runs f on the state with the lock held; returns what f returns.
template <typename F>
auto WithState(F&& f)
{
    const detail::Lock lock;
    return f(lock.state());
}

} // namespace fakeaudio
