#include "tests/fakeaudio/FakeAudioObjects.h"

#include "audio/CoreAudioIds.h"
#include "framework/ComPtr.h"
#include "tests/fakeaudio/FakeAudioState.h"

#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <oleauto.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cwchar>
#include <string>

namespace fakeaudio {

namespace {

std::atomic<LONG> g_liveObjects{0};
std::atomic<LONG> g_serverLocks{0};

// Reference counting and QueryInterface for an object with one interface
// besides IUnknown.
template <typename Interface>
class Object : public Interface {
public:
    explicit Object(const IID& iid) noexcept : iid_(iid) { ++g_liveObjects; }
    virtual ~Object() { --g_liveObjects; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG refs = --refs_;
        if (refs == 0)
            delete this;
        return refs;
    }

private:
    std::atomic<ULONG> refs_{1};
    const IID& iid_;
};

// An object with no interface but IUnknown, for the modes where an interface
// is missing.
class Bare final : public Object<IUnknown> {
public:
    Bare() noexcept : Object(IID_IUnknown) {}
};

// Hands a new object's interface to the caller; the creation reference goes.
template <typename T>
HRESULT Give(T* created, REFIID iid, void** object)
{
    const fw::ComPtr<T> owner(created);
    return owner->QueryInterface(iid, object);
}

// Leaves the thread's error information as the failing call would: the
// configured description, or none at all.
HRESULT Fail(const SharedState& state)
{
    fw::ComPtr<ICreateErrorInfo> create;
    fw::ComPtr<IErrorInfo> info;
    if (state.FailDescription[0] != L'\0' && SUCCEEDED(::CreateErrorInfo(create.put()))) {
        create->SetDescription(const_cast<LPOLESTR>(state.FailDescription));
        create->QueryInterface(IID_IErrorInfo, info.put_void());
    }
    ::SetErrorInfo(0, info.get());
    return static_cast<HRESULT>(state.FailResult);
}

class EndpointVolume final : public Object<IAudioEndpointVolume> {
public:
    EndpointVolume() noexcept : Object(audio::IID_IAudioEndpointVolume) {}

    HRESULT STDMETHODCALLTYPE GetVolumeStepInfo(UINT* step, UINT* stepCount) override
    {
        return WithState([&](SharedState& state) {
            if (step == nullptr || stepCount == nullptr)
                return E_POINTER;
            HRESULT result = S_OK;
            if (state.Fail == FailMode::StepInfo || state.Fail == FailMode::Gone) {
                // A failing call owes nothing in its out parameters; garbage
                // there shows whether the caller takes them anyway.
                *step = 0xDEADBEEF;
                *stepCount = 0xDEADBEEF;
                result = Fail(state);
            } else {
                *step = state.CurrentStep;
                *stepCount = state.StepCount;
            }
            Log(state, CallKind::GetVolumeStepInfo, state.CurrentStep, state.StepCount, result);
            return result;
        });
    }

    // A slow device (a Bluetooth one reconnecting, an audio service starting
    // again): the step takes the set time, the lock not held meanwhile.
    static void TakeTheStepsTime()
    {
        const std::uint32_t delay = WithState([](SharedState& state) {
            ++state.StepsUnderWay;
            state.StepBegan = ::GetTickCount();
            return state.StepDelayMs;
        });
        if (delay > 0)
            ::Sleep(delay);
    }

    HRESULT STDMETHODCALLTYPE VolumeStepUp(LPCGUID) override
    {
        TakeTheStepsTime();
        return WithState([](SharedState& state) {
            --state.StepsUnderWay;
            state.StepEnded = ::GetTickCount();
            HRESULT result = S_OK;
            if (state.Fail == FailMode::StepUp || state.Fail == FailMode::Gone)
                result = Fail(state);
            else if (state.CurrentStep + 1 < state.StepCount)
                ++state.CurrentStep;
            Log(state, CallKind::VolumeStepUp, state.CurrentStep, state.StepCount, result);
            return result;
        });
    }

    HRESULT STDMETHODCALLTYPE VolumeStepDown(LPCGUID) override
    {
        TakeTheStepsTime();
        return WithState([](SharedState& state) {
            --state.StepsUnderWay;
            state.StepEnded = ::GetTickCount();
            HRESULT result = S_OK;
            if (state.Fail == FailMode::StepDown || state.Fail == FailMode::Gone)
                result = Fail(state);
            else if (state.CurrentStep > 0)
                --state.CurrentStep;
            Log(state, CallKind::VolumeStepDown, state.CurrentStep, state.StepCount, result);
            return result;
        });
    }

    HRESULT STDMETHODCALLTYPE GetChannelCount(UINT* count) override
    {
        if (count == nullptr)
            return E_POINTER;
        *count = 2;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(float* level) override
    {
        if (level == nullptr)
            return E_POINTER;
        *level = WithState([](SharedState& state) {
            return state.StepCount > 1
                ? static_cast<float>(state.CurrentStep) / static_cast<float>(state.StepCount - 1)
                : 0.0f;
        });
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetMute(BOOL* mute) override
    {
        if (mute == nullptr)
            return E_POINTER;
        *mute = WithState([](SharedState& state) { return state.Muted != 0 ? TRUE : FALSE; });
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE RegisterControlChangeNotify(IAudioEndpointVolumeCallback*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnregisterControlChangeNotify(IAudioEndpointVolumeCallback*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevel(float, LPCGUID) override { return E_NOTIMPL; }
    // The nearest step to the level, as a device with that many steps sets it.
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(float level, LPCGUID) override
    {
        if (!(level >= 0.0f && level <= 1.0f))
            return E_INVALIDARG;
        WithState([&](SharedState& state) {
            if (state.StepCount > 1)
                state.CurrentStep = static_cast<std::uint32_t>(
                    static_cast<float>(state.StepCount - 1) * level + 0.5f);
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevel(float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevel(UINT, float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevelScalar(UINT, float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevel(UINT, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevelScalar(UINT, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMute(BOOL mute, LPCGUID) override
    {
        WithState([&](SharedState& state) { state.Muted = mute ? 1 : 0; });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVolumeRange(float*, float*, float*) override { return E_NOTIMPL; }
};

// The endpoint ID of the device with that number, in the form Windows gives
// its devices' IDs, so that a tool can find it again by it (the test kit puts
// its sound back so).
std::wstring DeviceId(std::uint32_t number)
{
    wchar_t id[64] = {};
    std::swprintf(id, sizeof id / sizeof id[0], L"{0.0.0.00000000}.{8e0f7a54-3b1d-4c2e-9f65-%012llx}",
                  0x547576650000ULL + number);
    return id;
}

// One device: the one present when it was handed out.
class Device final : public Object<IMMDevice> {
public:
    explicit Device(std::uint32_t number) : Object(audio::IID_IMMDevice), id_(DeviceId(number)) {}

    HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD context, PROPVARIANT* parameters, void** object) override
    {
        return WithState([&](SharedState& state) {
            const bool asked = IsEqualIID(iid, audio::IID_IAudioEndpointVolume) && parameters == nullptr;
            HRESULT result = S_OK;
            if (object == nullptr)
                result = E_POINTER;
            else if (state.Fail == FailMode::Activate) {
                *object = nullptr;
                result = Fail(state);
            } else if (state.Fail == FailMode::NullActivation)
                *object = nullptr;
            else if (state.Fail == FailMode::NoVolume)
                *object = static_cast<IUnknown*>(new Bare);
            else if (IsEqualIID(iid, audio::IID_IAudioEndpointVolume))
                result = Give(new EndpointVolume, iid, object);
            else {
                *object = nullptr;
                result = E_NOINTERFACE;
            }
            Log(state, CallKind::Activate, context, asked ? 1 : 0, result);
            return result;
        });
    }

    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) override
    {
        if (id == nullptr)
            return E_POINTER;
        *id = static_cast<LPWSTR>(::CoTaskMemAlloc((id_.size() + 1) * sizeof(wchar_t)));
        if (*id == nullptr)
            return E_OUTOFMEMORY;
        std::copy(id_.c_str(), id_.c_str() + id_.size() + 1, *id);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetState(DWORD* deviceState) override
    {
        if (deviceState == nullptr)
            return E_POINTER;
        *deviceState = DEVICE_STATE_ACTIVE;
        return S_OK;
    }

private:
    const std::wstring id_;
};

class Enumerator final : public Object<IMMDeviceEnumerator> {
public:
    Enumerator() noexcept : Object(audio::IID_IMMDeviceEnumerator) {}

    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole role, IMMDevice** device) override
    {
        return WithState([&](SharedState& state) {
            HRESULT result = S_OK;
            if (device == nullptr)
                result = E_POINTER;
            else if (state.Fail == FailMode::NoDevice) {
                *device = nullptr;
                result = Fail(state);
            } else
                *device = new Device(state.Device);
            Log(state, CallKind::GetDefaultAudioEndpoint, static_cast<std::uint32_t>(flow),
                static_cast<std::uint32_t>(role), result);
            return result;
        });
    }

    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow, DWORD, IMMDeviceCollection**) override { return E_NOTIMPL; }
    // The device present, by its ID; one unplugged is not found.
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR id, IMMDevice** device) override
    {
        if (id == nullptr || device == nullptr)
            return E_POINTER;
        *device = nullptr;
        return WithState([&](SharedState& state) {
            if (state.Fail == FailMode::NoDevice)
                return Fail(state);
            if (DeviceId(state.Device) != id)
                return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
            *device = new Device(state.Device);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient*) override { return E_NOTIMPL; }
};

class ClassFactory final : public Object<IClassFactory> {
public:
    ClassFactory() noexcept : Object(IID_IClassFactory) {}

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        return WithState([&](SharedState& state) {
            HRESULT result = S_OK;
            if (state.Fail == FailMode::Create)
                result = static_cast<HRESULT>(state.FailResult);
            else if (state.Fail == FailMode::NoEnumerator)
                result = Give(new Bare, iid, object);
            else
                result = Give(new Enumerator, iid, object);
            Log(state, CallKind::Create, 0, 0, result);
            return result;
        });
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            ++g_serverLocks;
        else
            --g_serverLocks;
        return S_OK;
    }
};

} // namespace

HRESULT CreateClassFactory(REFIID iid, void** object)
{
    return Give(new ClassFactory, iid, object);
}

LONG LiveObjects() { return g_liveObjects; }
LONG ServerLocks() { return g_serverLocks; }

} // namespace fakeaudio
