#include "audio/EndpointVolume.h"

#include "audio/ComCheck.h"
#include "audio/CoreAudioIds.h"
#include "audio/VolumeSteps.h"

#include <mmdeviceapi.h>

namespace audio {

bool UseEndpointVolumeFromVersion()
{
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // Deprecated in newer SDKs in favour of the version helpers, which answer
    // "at least" questions only; the major version is exactly what decides here.
#if defined(_MSC_VER)
#pragma warning(push)
#pragma warning(disable : 4996)
#endif
    ::GetVersionExW(&info);
#if defined(_MSC_VER)
#pragma warning(pop)
#endif
    return info.dwMajorVersion >= 6;
}

bool OpenEndpointVolume(VolumeState& state)
{
    // COM is already set up for this thread; the call only adds a count that is
    // never balanced, so its result does not matter.
    (void)::CoInitialize(nullptr);

    fw::ComPtr<IUnknown> created;
    CheckCreation(::CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                     IID_IUnknown, created.put_void()),
                  CLSID_MMDeviceEnumerator);
    const auto enumerator = QueryInterfaceOrRaise<IMMDeviceEnumerator>(created.get(), IID_IMMDeviceEnumerator);

    fw::ComPtr<IMMDevice> device;
    CheckResult(enumerator->GetDefaultAudioEndpoint(eRender, eMultimedia, device.put()));
    if (!device)
        RaiseInterfaceNotSupported();

    fw::ComPtr<IUnknown> activated;
    CheckResult(device->Activate(IID_IAudioEndpointVolume,
                                 CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER, nullptr,
                                 activated.put_void()));

    // A device that activates to nothing is no error: the caller tells the user.
    state.EndpointVolume = activated
        ? QueryInterfaceOrRaise<IAudioEndpointVolume>(activated.get(), IID_IAudioEndpointVolume)
        : fw::ComPtr<IAudioEndpointVolume>();
    return static_cast<bool>(state.EndpointVolume);
}

void ReadVolumeStepInfo(VolumeState& state)
{
    if (!state.EndpointVolume)
        return;
    UINT currentStep = 0;
    UINT stepCount = 0;
    CheckResult(state.EndpointVolume->GetVolumeStepInfo(&currentStep, &stepCount));
    state.CurrentStep = currentStep;
    state.StepCount = stepCount;
}

std::optional<std::uint32_t> EndpointStepUp(VolumeState& state)
{
    if (!state.EndpointVolume)
        return std::nullopt;
    ReadVolumeStepInfo(state);
    const auto position = EndpointUpPosition(state.CurrentStep, state.StepCount);
    if (position)
        CheckResult(state.EndpointVolume->VolumeStepUp(nullptr));
    return position;
}

std::optional<std::uint32_t> EndpointStepDown(VolumeState& state)
{
    if (!state.EndpointVolume)
        return std::nullopt;
    ReadVolumeStepInfo(state);
    const auto position = EndpointDownPosition(state.CurrentStep);
    if (position)
        CheckResult(state.EndpointVolume->VolumeStepDown(nullptr));
    return position;
}

} // namespace audio
