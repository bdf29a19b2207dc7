/*
 * Works out the next volume level for each backend without touching a device; the endpoint callers
 * make the platform step only when a position comes back.
 */
#include "audio/VolumeSteps.h"

namespace audio {

namespace {

constexpr std::uint32_t Step = static_cast<std::uint32_t>(WaveStep);

// Packs the two channels back into the wave word, with left in the low 16 bits.
constexpr std::uint32_t Word(std::uint32_t left, std::uint32_t right) { return (right << 16) | left; }

} // namespace

WaveStepResult WaveVolumeUp(std::uint32_t waveVolume)
{
    std::uint32_t right = RightChannel(waveVolume);
    std::uint32_t left = LeftChannel(waveVolume);
    // The right channel drives both the decision and the meter. When it is less than one step
    // below full, both channels snap to full, even if left was lower.
    if (right <= WaveFullLevel - Step) {
        right += Step;
        left = left <= WaveFullLevel - Step ? left + Step : WaveFullLevel;
    } else {
        right = WaveFullLevel;
        left = WaveFullLevel;
    }
    return {Word(left, right), right};
}

WaveStepResult WaveVolumeDown(std::uint32_t waveVolume)
{
    std::uint32_t right = RightChannel(waveVolume);
    std::uint32_t left = LeftChannel(waveVolume);
    // Stepping down works the same way: right at or below one step sends both channels to 0, and
    // left is clamped so it never goes below 0.
    if (right > Step) {
        right -= Step;
        left = left >= Step ? left - Step : 0;
    } else {
        right = 0;
        left = 0;
    }
    return {Word(left, right), right};
}

std::optional<std::uint32_t> EndpointUpPosition(std::uint32_t currentStep, std::uint32_t stepCount)
{
    // Kept in 32 bits on purpose: a reported step of 0xFFFFFFFF wraps to 0 and
    // still steps, with the meter at 0.
    const std::uint32_t next = currentStep + 1;
    if (next <= stepCount)
        return next;
    return std::nullopt;
}

std::optional<std::uint32_t> EndpointDownPosition(std::uint32_t currentStep)
{
    if (currentStep >= 1)
        return currentStep - 1;
    return std::nullopt;
}

} // namespace audio
