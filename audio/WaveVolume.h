#pragma once
// The wave backend: the wave mapper's volume word, moved in fixed steps. Nothing
// is checked and nothing raises: a failed read leaves the word at 0, a failed
// write goes unnoticed and the word moves on as if it had worked.
//
// The form's use:
//   start-up:  meter MaxValue := WaveFullLevel, Position := InitWaveVolume(state);
//   each step: meter Position := WaveStepUp(state) (or WaveStepDown).

#include "audio/VolumeState.h"
#include "audio/VolumeSteps.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

namespace audio {

// The two winmm calls the backend makes, replaceable so that a test can stand in
// for a device; the program always uses SystemWaveOut().
struct WaveOutApi {
    MMRESULT(WINAPI* GetVolume)(HWAVEOUT device, LPDWORD volume);
    MMRESULT(WINAPI* SetVolume)(HWAVEOUT device, DWORD volume);
};

// waveOutGetVolume and waveOutSetVolume.
// winmm.dll is loaded from the system directory on first use, never from beside
// the program; without it both calls fail, which the backend ignores.
const WaveOutApi& SystemWaveOut();

// The wave mapper's id, passed where the calls take a device handle.
HWAVEOUT WaveMapperHandle();

// Reads the word from the device into state.WaveVolume; returns the meter's
// position, the right channel.
std::uint32_t InitWaveVolume(VolumeState& state, const WaveOutApi& api = SystemWaveOut());

// One step from state.WaveVolume as the program last wrote it (a change made
// elsewhere since is overwritten); writes the word and returns the meter's
// position.
std::uint32_t WaveStepUp(VolumeState& state, const WaveOutApi& api = SystemWaveOut());
std::uint32_t WaveStepDown(VolumeState& state, const WaveOutApi& api = SystemWaveOut());

} // namespace audio
