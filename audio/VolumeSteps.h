#pragma once
// The arithmetic and the decisions of one volume step, apart from the platform
// calls: the Win32 side reads the device, asks these what to do and does it.

#include <cstdint>
#include <optional>

namespace audio {

// The wave backend's step: 50 steps cover 65500 of a channel's 0..65535.
constexpr std::int32_t WaveStep = 1310;

// The meter's MaxValue on the wave backend: a full channel.
constexpr std::uint32_t WaveFullLevel = 0xFFFF;

// The wave volume word holds the left channel in its low 16 bits and the right
// channel in its high 16 bits.
constexpr std::uint32_t RightChannel(std::uint32_t waveVolume) { return waveVolume >> 16; }
constexpr std::uint32_t LeftChannel(std::uint32_t waveVolume) { return waveVolume & 0xFFFF; }

struct WaveStepResult {
    std::uint32_t WaveVolume; // the word to write to the device
    std::uint32_t Position;   // the meter's new position: the right channel
};

// One step up or down of the wave volume word. The right channel alone decides
// whether a full step fits; when it does not, both channels go to the end, so a
// balance between them is lost there. The left channel follows by the same step,
// clamped to its range.
WaveStepResult WaveVolumeUp(std::uint32_t waveVolume);
WaveStepResult WaveVolumeDown(std::uint32_t waveVolume);

// The endpoint backend's decisions, given the step info just read. A value means:
// make the platform step, then show that position; none means: do nothing.
//
// Up compares CurrentStep + 1 <= StepCount in 32-bit unsigned arithmetic. The
// endpoint never reports a step at or above its count, so up always steps, even
// at the top, where the meter is then filled to StepCount.
std::optional<std::uint32_t> EndpointUpPosition(std::uint32_t currentStep, std::uint32_t stepCount);
// Down steps from any step but the lowest.
std::optional<std::uint32_t> EndpointDownPosition(std::uint32_t currentStep);

} // namespace audio
