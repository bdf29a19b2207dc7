#pragma once
// The volume backend's run-time state. The program keeps one instance beside its
// form; the backend functions take it by reference, so a test can make its own.

#include "framework/ComPtr.h"

#include <windows.h>
#include <endpointvolume.h>

#include <cstdint>

namespace audio {

struct VolumeState {
    // Fixed once at start-up (UseEndpointVolumeFromVersion): the endpoint backend
    // when true, the wave backend when false.
    bool UseEndpointVolume = false;
    // The default playback endpoint's volume control, obtained once at start-up
    // by OpenEndpointVolume. Null when it could not be had; the endpoint
    // functions then do nothing. Reset it before COM is uninitialised.
    fw::ComPtr<IAudioEndpointVolume> EndpointVolume;
    // The endpoint's step and number of steps (0 .. StepCount - 1) as last read.
    std::uint32_t CurrentStep = 0;
    std::uint32_t StepCount = 0;
    // The wave volume word: left channel in the low 16 bits, right in the high.
    // Read from the device only at start-up; every step starts from it.
    std::uint32_t WaveVolume = 0;
};

} // namespace audio
