// The volume backends against the simulated playback device, registered in this
// process in place of the system's device enumerator, and a stand-in for the
// wave mapper.

#include "audio/ComCheck.h"
#include "audio/CoreAudioIds.h"
#include "audio/EndpointVolume.h"
#include "audio/WaveVolume.h"
#include "framework/ComPtr.h"
#include "framework/Exception.h"
#include "tests/fakeaudio/FakeAudioObjects.h"
#include "tests/fakeaudio/FakeAudioState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace {

using fakeaudio::CallKind;
using fakeaudio::FailMode;
using fakeaudio::SharedState;

constexpr wchar_t EnumeratorClassId[] = L"{BCDE0395-E52F-467C-8E3D-C4579291692E}";
// A customer-defined result: no system has a message for it.
constexpr std::uint32_t Unknown = 0xA0001234;
constexpr std::uint32_t ElementNotFound = 0x80070490;
constexpr std::uint32_t DeviceInvalidated = 0x88890004;

std::string Utf8(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// What the user should read for a result without a description, worked out
// from this system's own message table, whose wording differs between systems.
std::wstring ExpectedResultText(std::uint32_t result)
{
    std::array<wchar_t, 1024> buffer{};
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                          result, 0, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
    std::wstring text(buffer.data(), length);
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.'))
        text.pop_back();
    if (text.empty()) {
        std::array<wchar_t, 32> number{};
        std::swprintf(number.data(), number.size(), L"OLE error %08X", result);
        text = number.data();
    }
    return text;
}

template <typename F>
std::optional<std::wstring> RaisedText(F&& f)
{
    try {
        f();
    } catch (const fw::Exception& e) {
        return e.Message();
    }
    return std::nullopt;
}

void Fail(FailMode mode, std::uint32_t result = 0, const std::wstring& description = L"")
{
    fakeaudio::WithState([&](SharedState& s) {
        fakeaudio::SetFailure(s, mode, result ? result : fakeaudio::DefaultFailResult(mode), description);
    });
}

void ResetDevice(std::uint32_t stepCount, std::uint32_t currentStep)
{
    fakeaudio::WithState([&](SharedState& s) { fakeaudio::Reset(s, stepCount, currentStep); });
}

std::uint32_t DeviceStep()
{
    return fakeaudio::WithState([](SharedState& s) { return s.CurrentStep; });
}

std::vector<fakeaudio::CallRecord> Calls()
{
    return fakeaudio::WithState([](SharedState& s) {
        return std::vector<fakeaudio::CallRecord>(s.Calls, s.Calls + std::min(s.CallCount, fakeaudio::MaxCalls));
    });
}

std::vector<CallKind> CallKinds()
{
    std::vector<CallKind> kinds;
    for (const auto& call : Calls())
        kinds.push_back(call.Kind);
    return kinds;
}

void ClearLog()
{
    fakeaudio::WithState([](SharedState& s) { s.CallCount = 0; });
}

class ComApartment {
public:
    ComApartment() : result_(::CoInitialize(nullptr)) {}
    ~ComApartment()
    {
        if (SUCCEEDED(result_))
            ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT result_;
};

class ClassRegistration {
public:
    explicit ClassRegistration(IUnknown* factory)
    {
        result_ = ::CoRegisterClassObject(audio::CLSID_MMDeviceEnumerator, factory, CLSCTX_INPROC_SERVER,
                                          REGCLS_MULTIPLEUSE, &cookie_);
    }
    ~ClassRegistration()
    {
        if (SUCCEEDED(result_))
            ::CoRevokeClassObject(cookie_);
    }
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;
    HRESULT result() const { return result_; }

private:
    HRESULT result_ = E_FAIL;
    DWORD cookie_ = 0;
};

fw::ComPtr<IUnknown> NewFactory()
{
    fw::ComPtr<IUnknown> factory;
    fakeaudio::CreateClassFactory(IID_IUnknown, factory.put_void());
    return factory;
}

// Each test gets a fresh simulated device, known to COM in this process only.
class FakeDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeaudio::UsePrivateState();
        ASSERT_EQ(registration_.result(), S_OK);
        ResetDevice(51, 10);
        baseline_ = fakeaudio::LiveObjects();
    }

    // Every object the backend made is released, but the one it keeps.
    void ExpectNoLeaks(const audio::VolumeState& state)
    {
        EXPECT_EQ(fakeaudio::LiveObjects(), baseline_ + (state.EndpointVolume ? 1 : 0));
    }

    audio::VolumeState Opened()
    {
        audio::VolumeState state;
        state.UseEndpointVolume = true;
        EXPECT_TRUE(audio::OpenEndpointVolume(state));
        ClearLog();
        return state;
    }

    ComApartment apartment_;
    fw::ComPtr<IUnknown> factory_ = NewFactory();
    ClassRegistration registration_{factory_.get()};
    LONG baseline_ = 0;
};

TEST_F(FakeDevice, OpensTheDefaultRenderEndpointForMultimedia)
{
    audio::VolumeState state;
    ASSERT_TRUE(audio::OpenEndpointVolume(state));
    ASSERT_TRUE(state.EndpointVolume);
    ExpectNoLeaks(state);

    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Kind, CallKind::Create);
    EXPECT_EQ(calls[1].Kind, CallKind::GetDefaultAudioEndpoint);
    EXPECT_EQ(calls[1].First, 0u) << "eRender";
    EXPECT_EQ(calls[1].Second, 1u) << "eMultimedia";
    EXPECT_EQ(calls[2].Kind, CallKind::Activate);
    EXPECT_EQ(calls[2].First, 7u) << "in-process server, handler and local server";
    EXPECT_EQ(calls[2].Second, 1u) << "IAudioEndpointVolume without activation parameters";

    audio::ReadVolumeStepInfo(state);
    EXPECT_EQ(state.CurrentStep, 10u);
    EXPECT_EQ(state.StepCount, 51u);

    state.EndpointVolume.reset();
    ExpectNoLeaks(state);
}

struct OpenFailure {
    const char* name;
    FailMode mode;
    std::uint32_t result;
    const wchar_t* description;
    std::wstring expected;
};

TEST_F(FakeDevice, AFailedOpenRaisesTheFailuresTextAndKeepsNothing)
{
    const OpenFailure cases[] = {
        {"class not registered", FailMode::Create, static_cast<std::uint32_t>(REGDB_E_CLASSNOTREG), L"",
         ExpectedResultText(static_cast<std::uint32_t>(REGDB_E_CLASSNOTREG)) + L", ClassID: " + EnumeratorClassId},
        {"creation without a system message", FailMode::Create, Unknown, L"",
         std::wstring(L"OLE error A0001234, ClassID: ") + EnumeratorClassId},
        {"creation ignores error info", FailMode::Create, ElementNotFound, L"Never shown",
         ExpectedResultText(ElementNotFound) + L", ClassID: " + EnumeratorClassId},
        {"no enumerator interface", FailMode::NoEnumerator, 0, L"", L"Interface not supported"},
        {"no device", FailMode::NoDevice, ElementNotFound, L"", ExpectedResultText(ElementNotFound)},
        {"no device, described", FailMode::NoDevice, ElementNotFound, L"No playback device. \r\n",
         L"No playback device"},
        {"no device, no message", FailMode::NoDevice, Unknown, L"", L"OLE error A0001234"},
        {"activation fails, described", FailMode::Activate, DeviceInvalidated, L"Device unplugged..",
         L"Device unplugged"},
        {"activation fails", FailMode::Activate, DeviceInvalidated, L"", ExpectedResultText(DeviceInvalidated)},
        {"no volume interface", FailMode::NoVolume, 0, L"", L"Interface not supported"},
    };
    ASSERT_EQ(::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Unknown, 0,
                               std::array<wchar_t, 64>{}.data(), 64, nullptr),
              0u)
        << "the system has a message for the result meant to have none";

    for (const OpenFailure& c : cases) {
        SCOPED_TRACE(c.name);
        Fail(c.mode, c.result, c.description);
        audio::VolumeState state;
        state.UseEndpointVolume = true;
        const auto raised = RaisedText([&] { audio::OpenEndpointVolume(state); });
        ASSERT_TRUE(raised.has_value());
        EXPECT_EQ(*raised, c.expected) << Utf8(*raised);
        EXPECT_FALSE(state.EndpointVolume);
        ExpectNoLeaks(state);
    }
}

TEST_F(FakeDevice, AFailedOpenLeavesAVolumeControlHeldBeforeAlone)
{
    audio::VolumeState state = Opened();
    IAudioEndpointVolume* const held = state.EndpointVolume.get();
    for (FailMode mode : {FailMode::NoDevice, FailMode::NoVolume}) {
        SCOPED_TRACE(mode == FailMode::NoDevice ? "no device" : "no volume interface");
        Fail(mode);
        EXPECT_TRUE(RaisedText([&] { audio::OpenEndpointVolume(state); }).has_value());
        EXPECT_EQ(state.EndpointVolume.get(), held);
        ExpectNoLeaks(state);
    }
}

TEST_F(FakeDevice, AnActivationGivingNothingOpensNothingWithoutAnError)
{
    Fail(FailMode::NullActivation);
    audio::VolumeState state;
    state.UseEndpointVolume = true;
    bool opened = true;
    EXPECT_FALSE(RaisedText([&] { opened = audio::OpenEndpointVolume(state); }).has_value());
    EXPECT_FALSE(opened);
    EXPECT_FALSE(state.EndpointVolume);
    ExpectNoLeaks(state);

    // Without a volume control every endpoint operation is a quiet no-op.
    ClearLog();
    EXPECT_FALSE(RaisedText([&] {
                     audio::ReadVolumeStepInfo(state);
                     EXPECT_EQ(audio::EndpointStepUp(state), std::nullopt);
                     EXPECT_EQ(audio::EndpointStepDown(state), std::nullopt);
                 }).has_value());
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(state.CurrentStep, 0u);
    EXPECT_EQ(state.StepCount, 0u);
}

enum class Direction { Up, Down };

std::optional<std::uint32_t> Step(audio::VolumeState& state, Direction direction)
{
    return direction == Direction::Up ? audio::EndpointStepUp(state) : audio::EndpointStepDown(state);
}

struct StepCase {
    const char* name;
    std::uint32_t stepCount;
    std::uint32_t currentStep;
    Direction direction;
    std::optional<std::uint32_t> position;
    std::vector<CallKind> calls;
    std::uint32_t deviceStepAfter;
};

TEST_F(FakeDevice, StepsReadTheDeviceThenStepAndTellTheMeter)
{
    const StepCase cases[] = {
        {"up from the middle", 51, 10, Direction::Up, 11u,
         {CallKind::GetVolumeStepInfo, CallKind::VolumeStepUp}, 11},
        {"down from the middle", 51, 10, Direction::Down, 9u,
         {CallKind::GetVolumeStepInfo, CallKind::VolumeStepDown}, 9},
        {"up at the top still steps and fills the meter", 51, 50, Direction::Up, 51u,
         {CallKind::GetVolumeStepInfo, CallKind::VolumeStepUp}, 50},
        {"down at step 0 calls nothing", 51, 0, Direction::Down, std::nullopt, {CallKind::GetVolumeStepInfo}, 0},
        {"down from step 1", 51, 1, Direction::Down, 0u,
         {CallKind::GetVolumeStepInfo, CallKind::VolumeStepDown}, 0},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        audio::VolumeState state = Opened();
        ResetDevice(c.stepCount, c.currentStep);
        EXPECT_EQ(Step(state, c.direction), c.position);
        EXPECT_EQ(CallKinds(), c.calls);
        EXPECT_EQ(DeviceStep(), c.deviceStepAfter);
        EXPECT_EQ(state.CurrentStep, c.currentStep) << "the step read before the platform step";
        EXPECT_EQ(state.StepCount, c.stepCount);
    }
}

TEST_F(FakeDevice, EachStepStartsFromTheDevicesCurrentStep)
{
    audio::VolumeState state = Opened();
    EXPECT_EQ(audio::EndpointStepUp(state), 11u);
    fakeaudio::WithState([](SharedState& s) { s.CurrentStep = 30; }); // another program moved it
    EXPECT_EQ(audio::EndpointStepUp(state), 31u);
    EXPECT_EQ(audio::EndpointStepDown(state), 30u);
}

struct StepFailure {
    const char* name;
    FailMode mode;
    Direction direction;
    const wchar_t* description;
    std::wstring expected;
};

TEST_F(FakeDevice, AFailedStepRaisesAndChangesNeitherVolumeNorControl)
{
    const StepFailure cases[] = {
        {"reading fails, described", FailMode::StepInfo, Direction::Up, L"The device went away.",
         L"The device went away"},
        {"reading fails", FailMode::StepInfo, Direction::Down, L"", ExpectedResultText(DeviceInvalidated)},
        {"stepping up fails, described", FailMode::StepUp, Direction::Up, L"Cannot step\r\n", L"Cannot step"},
        {"stepping up fails", FailMode::StepUp, Direction::Up, L"", ExpectedResultText(DeviceInvalidated)},
        {"stepping down fails", FailMode::StepDown, Direction::Down, L"", ExpectedResultText(DeviceInvalidated)},
        {"the device is gone", FailMode::Gone, Direction::Down, L" . ", ExpectedResultText(DeviceInvalidated)},
    };
    for (const StepFailure& c : cases) {
        SCOPED_TRACE(c.name);
        audio::VolumeState state = Opened();
        ResetDevice(51, 10);
        audio::ReadVolumeStepInfo(state);
        IAudioEndpointVolume* const held = state.EndpointVolume.get();

        Fail(c.mode, DeviceInvalidated, c.description);
        std::optional<std::uint32_t> position;
        const auto raised = RaisedText([&] { position = Step(state, c.direction); });
        ASSERT_TRUE(raised.has_value());
        EXPECT_EQ(*raised, c.expected) << Utf8(*raised);
        EXPECT_EQ(position, std::nullopt);
        EXPECT_EQ(DeviceStep(), 10u);
        EXPECT_EQ(state.CurrentStep, 10u) << "nothing taken from a failed read";
        EXPECT_EQ(state.StepCount, 51u);
        EXPECT_EQ(state.EndpointVolume.get(), held);

        // The same control serves the next step once the device answers again.
        Fail(FailMode::None);
        EXPECT_EQ(Step(state, c.direction), c.direction == Direction::Up ? 11u : 9u);
    }
}

TEST(ResultCheck, OnlyFailuresRaise)
{
    EXPECT_FALSE(RaisedText([] { audio::CheckResult(S_OK); }).has_value());
    EXPECT_FALSE(RaisedText([] { audio::CheckResult(S_FALSE); }).has_value());
    EXPECT_FALSE(RaisedText([] { audio::CheckCreation(S_FALSE, audio::CLSID_MMDeviceEnumerator); }).has_value());
    EXPECT_EQ(RaisedText([] { audio::CheckResult(E_OUTOFMEMORY); }),
              ExpectedResultText(static_cast<std::uint32_t>(E_OUTOFMEMORY)));
}

TEST(ComPtrOwnership, HoldsExactlyOneReference)
{
    const LONG before = fakeaudio::LiveObjects();
    fw::ComPtr<IClassFactory> a;
    ASSERT_EQ(fakeaudio::CreateClassFactory(IID_IClassFactory, a.put_void()), S_OK);
    EXPECT_EQ(fakeaudio::LiveObjects(), before + 1);

    fw::ComPtr<IClassFactory> b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    EXPECT_EQ(fakeaudio::LiveObjects(), before + 1);

    ASSERT_EQ(fakeaudio::CreateClassFactory(IID_IClassFactory, a.put_void()), S_OK);
    EXPECT_EQ(fakeaudio::LiveObjects(), before + 2);
    a = std::move(b); // the object a held goes
    EXPECT_EQ(fakeaudio::LiveObjects(), before + 1);

    ASSERT_EQ(fakeaudio::CreateClassFactory(IID_IClassFactory, a.put_void()), S_OK);
    EXPECT_EQ(fakeaudio::LiveObjects(), before + 1) << "put() released what was held";

    IClassFactory* raw = a.release();
    EXPECT_FALSE(a);
    EXPECT_EQ(fakeaudio::LiveObjects(), before + 1);
    a.reset(raw);
    a.reset();
    EXPECT_EQ(fakeaudio::LiveObjects(), before);
}

TEST(BackendChoice, FollowsTheMajorVersion)
{
    // GetVersion packs the same major version into its low byte.
    const DWORD version = ::GetVersion();
    EXPECT_EQ(audio::UseEndpointVolumeFromVersion(), (version & 0xFF) >= 6);
}

// A wave mapper that remembers what it was given.
struct WaveDevice {
    HWAVEOUT lastHandle = nullptr;
    DWORD volume = 0;
    MMRESULT answer = MMSYSERR_NOERROR;
    int writes = 0;
};
WaveDevice g_wave;

MMRESULT WINAPI StandInGetVolume(HWAVEOUT device, LPDWORD volume)
{
    g_wave.lastHandle = device;
    if (g_wave.answer == MMSYSERR_NOERROR)
        *volume = g_wave.volume;
    return g_wave.answer;
}

MMRESULT WINAPI StandInSetVolume(HWAVEOUT device, DWORD volume)
{
    g_wave.lastHandle = device;
    ++g_wave.writes;
    if (g_wave.answer == MMSYSERR_NOERROR)
        g_wave.volume = volume;
    return g_wave.answer;
}

const audio::WaveOutApi StandIn{&StandInGetVolume, &StandInSetVolume};

class WaveBackend : public ::testing::Test {
protected:
    void SetUp() override { g_wave = WaveDevice{}; }
    audio::VolumeState state_;
};

TEST_F(WaveBackend, ReadsTheMapperOnceAndStepsFromWhatItWrote)
{
    g_wave.volume = 0x7000'1000; // right 0x7000, left 0x1000
    EXPECT_EQ(audio::InitWaveVolume(state_, StandIn), 0x7000u);
    EXPECT_EQ(g_wave.lastHandle, reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(0xFFFFFFFFu)));
    EXPECT_EQ(state_.WaveVolume, 0x7000'1000u);

    EXPECT_EQ(audio::WaveStepUp(state_, StandIn), 0x7000u + 1310);
    EXPECT_EQ(g_wave.volume, ((0x7000u + 1310) << 16) | (0x1000u + 1310));
    EXPECT_EQ(g_wave.lastHandle, reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(0xFFFFFFFFu)));

    g_wave.volume = 0; // another program silences the device
    EXPECT_EQ(audio::WaveStepDown(state_, StandIn), 0x7000u);
    EXPECT_EQ(g_wave.volume, 0x7000'1000u) << "the step starts from the last word written";
}

TEST_F(WaveBackend, AFailingMapperIsNotNoticed)
{
    g_wave.volume = 0x1234'5678;
    g_wave.answer = MMSYSERR_INVALHANDLE;
    EXPECT_EQ(audio::InitWaveVolume(state_, StandIn), 0u);
    EXPECT_EQ(state_.WaveVolume, 0u);

    EXPECT_EQ(audio::WaveStepUp(state_, StandIn), 1310u);
    EXPECT_EQ(audio::WaveStepUp(state_, StandIn), 2620u);
    EXPECT_EQ(state_.WaveVolume, (2620u << 16) | 2620u) << "the word moves on as if written";
    EXPECT_EQ(g_wave.writes, 2);
}

} // namespace
