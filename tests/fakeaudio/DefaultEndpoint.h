// The default playback device's volume, opened the way the program opens it,
// for the tools that talk to the simulated device from outside the program.
#pragma once

#include "audio/CoreAudioIds.h"
#include "framework/ComPtr.h"

#include <windows.h>
#include <endpointvolume.h>
#include <mmdeviceapi.h>

namespace fakeaudio {

// S_OK with `volume` set, or the first failing call's result.
inline HRESULT OpenDefaultEndpointVolume(fw::ComPtr<IAudioEndpointVolume>& volume)
{
    fw::ComPtr<IMMDeviceEnumerator> enumerator;
    fw::ComPtr<IMMDevice> device;
    HRESULT result = ::CoCreateInstance(audio::CLSID_MMDeviceEnumerator, nullptr,
                                        CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                        audio::IID_IMMDeviceEnumerator, enumerator.put_void());
    if (SUCCEEDED(result))
        result = enumerator->GetDefaultAudioEndpoint(eRender, eMultimedia, device.put());
    if (SUCCEEDED(result))
        result = device->Activate(audio::IID_IAudioEndpointVolume, CLSCTX_ALL, nullptr, volume.put_void());
    if (SUCCEEDED(result) && !volume)
        result = E_POINTER;
    return result;
}

} // namespace fakeaudio
