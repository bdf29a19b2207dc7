#pragma once
// The endpoint backend: the default playback device's volume steps through the
// Core Audio interfaces. Every function runs on the user-interface thread, which
// is a single-threaded COM apartment. Failures raise fw::Exception with the text
// the error report shows; the caller does not catch.
//
// The form's use:
//   start-up:  state.UseEndpointVolume = UseEndpointVolumeFromVersion();
//              if (!OpenEndpointVolume(state)) show ":(" and stop here;
//              ReadVolumeStepInfo(state);
//              meter MaxValue := state.StepCount, Position := state.CurrentStep.
//   each step: if (auto p = EndpointStepUp(state)) meter Position := *p;
//   shutdown:  state.EndpointVolume.reset() before COM is uninitialised.

#include "audio/VolumeState.h"

#include <cstdint>
#include <optional>

namespace audio {

// True from major version 6 on, where Core Audio exists; earlier systems use the
// wave backend. The version is the one GetVersionExW reports to this process.
bool UseEndpointVolumeFromVersion();

// Opens the default render endpoint for the multimedia role and stores its volume
// control in state.EndpointVolume. Returns whether it holds one: a device whose
// activation gives no object leaves it null without an error. Raises on any
// failed call; every intermediate object is released on every path, and
// EndpointVolume is written only when the last step succeeds.
bool OpenEndpointVolume(VolumeState& state);

// Reads CurrentStep and StepCount from the endpoint. Raises on failure and then
// leaves both as they were. Does nothing without an endpoint.
void ReadVolumeStepInfo(VolumeState& state);

// One step up or down: reads the step info, decides, makes the platform step.
// Returns the meter's new position, or nothing when no step was made (down at
// step 0, or no endpoint). Raises when a call fails; the meter must then stay.
std::optional<std::uint32_t> EndpointStepUp(VolumeState& state);
std::optional<std::uint32_t> EndpointStepDown(VolumeState& state);

} // namespace audio
