#pragma once
// The simulated playback device's COM objects: a class factory for the device
// enumerator, the enumerator, the default device and its volume control. They
// act as the shared state says (FakeAudioState.h) and log every call there.

#include <windows.h>

namespace fakeaudio {

// A new class factory for the device enumerator, queried for iid.
HRESULT CreateClassFactory(REFIID iid, void** object);

// Objects of this process not yet released, and server locks held: a test can
// see that nothing was leaked, and the DLL when it may be unloaded.
LONG LiveObjects();
LONG ServerLocks();

} // namespace fakeaudio
