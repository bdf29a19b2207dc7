// fakeaudio.dll: the simulated playback device as an in-process COM server, for
// a Wine prefix where it is registered in place of the system's device
// enumerator (fakeaudioctl register).

#include "audio/CoreAudioIds.h"
#include "tests/fakeaudio/FakeAudioObjects.h"

#include <windows.h>

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classId, REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(classId, audio::CLSID_MMDeviceEnumerator))
        return CLASS_E_CLASSNOTAVAILABLE;
    return fakeaudio::CreateClassFactory(iid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    return fakeaudio::LiveObjects() == 0 && fakeaudio::ServerLocks() == 0 ? S_OK : S_FALSE;
}
