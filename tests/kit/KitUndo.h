#pragma once
// What a run of the test kit must put back, and how it gets put back when the
// run cannot do it itself. Before it changes the playback device, the runner
// writes a record of it (its endpoint ID, level and mute) into a folder of its
// own under the user's local application data, with a copy of itself beside
// it, and a RunOnce entry whose command has that copy undo the record at the
// next sign-in, then removes the copy and the folder. Pure text work, so that
// the record's form and the command's limits are tested natively.

#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

struct SoundRecord {
    std::wstring DeviceId; // IMMDevice::GetId: the device is found again by it
    float Level = 0.0f;    // the master volume, 0..1
    bool Muted = false;
};

// A few lines of text; ParseRecord reads back exactly what FormatRecord wrote,
// the level to the last bit.
std::wstring FormatRecord(const SoundRecord& record);
// False for anything else: an empty or cut-short file, another version's
// record, a level outside 0..1, a device ID with a line break in it.
bool ParseRecord(std::wstring_view text, SoundRecord& record);

// The RunOnce value: a name that starts with '!' is deleted only after its
// command has run, so an undo cut short at sign-in is tried again at the next.
constexpr wchar_t RunOnceValueName[] = L"!TunewellTestKitUndo";
// Windows runs a RunOnce command of at most this many characters.
constexpr std::size_t MaxRunOnceCommand = 260;

// The command the next sign-in runs: in `parent` (the local application
// data), `folder`\`program` /undo, and only when it succeeded, that program
// and then the folder removed (rd without /s: nothing else that may have come
// into the folder goes with it). cmd.exe runs it, so that the program has
// ended before its file is deleted. `folder` and `program` are plain names
// (no spaces, separators or characters cmd would read). Empty when any part
// is empty or holds a quote, a name is not plain, or the command would be
// longer than MaxRunOnceCommand.
std::wstring UndoCommand(std::wstring_view cmdExe, std::wstring_view parent, std::wstring_view folder,
                         std::wstring_view program);

} // namespace kit
