#include "audio/WaveVolume.h"

namespace audio {

namespace {

std::uint32_t Write(VolumeState& state, const WaveStepResult& step, const WaveOutApi& api)
{
    state.WaveVolume = step.WaveVolume;
    api.SetVolume(WaveMapperHandle(), static_cast<DWORD>(state.WaveVolume));
    return step.Position;
}

} // namespace

const WaveOutApi SystemWaveOut{&::waveOutGetVolume, &::waveOutSetVolume};

HWAVEOUT WaveMapperHandle()
{
    // WAVE_MAPPER is the 32-bit 0xFFFFFFFF; zero-extended, not sign-extended.
    return reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(WAVE_MAPPER));
}

std::uint32_t InitWaveVolume(VolumeState& state, const WaveOutApi& api)
{
    DWORD volume = state.WaveVolume;
    api.GetVolume(WaveMapperHandle(), &volume);
    state.WaveVolume = static_cast<std::uint32_t>(volume);
    return RightChannel(state.WaveVolume);
}

std::uint32_t WaveStepUp(VolumeState& state, const WaveOutApi& api)
{
    return Write(state, WaveVolumeUp(state.WaveVolume), api);
}

std::uint32_t WaveStepDown(VolumeState& state, const WaveOutApi& api)
{
    return Write(state, WaveVolumeDown(state.WaveVolume), api);
}

} // namespace audio
