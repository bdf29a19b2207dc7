/*
 * Keeps the wave mapper's volume word in a VolumeState: InitWaveVolume reads it once, then each
 * step computes the next word with the VolumeSteps arithmetic, stores it and writes it through a
 * WaveOutApi whose system pair is resolved once from winmm.dll.
 */
#include "audio/WaveVolume.h"

#include <string>

namespace audio {

namespace {

// The word is stored before the write, and SetVolume's result is ignored, so the next step starts
// from it either way.
std::uint32_t Write(VolumeState& state, const WaveStepResult& step, const WaveOutApi& api)
{
    state.WaveVolume = step.WaveVolume;
    api.SetVolume(WaveMapperHandle(), static_cast<DWORD>(state.WaveVolume));
    return step.Position;
}

// Used when winmm or an export is missing, so a call fails instead of going through a null
// pointer.
MMRESULT WINAPI NoGetVolume(HWAVEOUT, LPDWORD) { return MMSYSERR_NODRIVER; }
MMRESULT WINAPI NoSetVolume(HWAVEOUT, DWORD) { return MMSYSERR_NODRIVER; }

template <typename Fn>
Fn Lookup(HMODULE module, const char* name, Fn fallback)
{
    FARPROC proc = module ? ::GetProcAddress(module, name) : nullptr;
    return proc ? reinterpret_cast<Fn>(reinterpret_cast<void*>(proc)) : fallback;
}

} // namespace

const WaveOutApi& SystemWaveOut()
{
    static const WaveOutApi api = [] {
        wchar_t dir[MAX_PATH]{};
        const UINT n = ::GetSystemDirectoryW(dir, MAX_PATH);
        HMODULE winmm = nullptr;
        // GetSystemDirectoryW returns at least MAX_PATH when the buffer is too small; then nothing
        // is loaded.
        if (n > 0 && n < MAX_PATH)
            winmm = ::LoadLibraryW((std::wstring(dir, n) + L"\\winmm.dll").c_str());
        return WaveOutApi{Lookup(winmm, "waveOutGetVolume", &NoGetVolume),
                          Lookup(winmm, "waveOutSetVolume", &NoSetVolume)};
    }();
    return api;
}

HWAVEOUT WaveMapperHandle()
{
    // WAVE_MAPPER is the 32-bit 0xFFFFFFFF; zero-extended, not sign-extended.
    return reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(WAVE_MAPPER));
}

std::uint32_t InitWaveVolume(VolumeState& state, const WaveOutApi& api)
{
    // Seeded from state, so a read that fails without writing, as the fallback does, leaves the
    // word unchanged.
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
