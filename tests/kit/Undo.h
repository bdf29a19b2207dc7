#pragma once
// The runner's one change to the machine, the playback device's level and
// mute, and what puts it back when the run cannot: a record of the device
// (its endpoint ID, level and mute) in a folder of the user's local
// application data, a copy of the runner beside it, and a RunOnce entry that
// has the copy undo the record at the next sign-in. All three are written
// before the device is touched, so that a kill, a crash or a power cut at any
// later moment still finds them; the kit's own folder may be gone by then.

#include "tests/kit/KitUndo.h"

#include <windows.h>

#include <string>

namespace kit {

// The default playback device's ID, level and mute: S_OK, or the first
// failing call's result. `found` tells a machine without a default playback
// device from one whose device cannot be read.
HRESULT ReadDefaultSound(SoundRecord& sound, bool& found);
// Puts the recorded level and mute back on the device with the recorded ID,
// whichever device is the default by now.
HRESULT ApplySound(const SoundRecord& sound);
// Mutes the device with that ID.
HRESULT MuteDevice(const std::wstring& deviceId);

class UndoStore {
public:
    UndoStore();

    const std::wstring& Folder() const { return folder_; }
    const std::wstring& RecordPath() const { return record_; }

    bool HasRecord() const;
    // False when there is none or it cannot be read as one.
    bool Read(SoundRecord& sound) const;

    // The record (flushed to the disk), `runner` copied beside it, then the
    // RunOnce entry. On failure, whatever was written is removed again and
    // `why` says what failed.
    bool Write(const SoundRecord& sound, const std::wstring& runner, std::wstring& why);
    // The RunOnce entry and the record; with `keepCopy` false the copy and the
    // folder too. The copy that runs from the RunOnce entry keeps itself: the
    // entry's command deletes it once it has ended.
    void Remove(bool keepCopy);

private:
    std::wstring parent_; // the user's local application data
    std::wstring folder_; // ...\TunewellTestKit\ (with the separator)
    std::wstring record_;
    std::wstring copy_;
};

} // namespace kit
