#pragma once
// The buttons and keys the kit's driver presses, and the releases for those
// an ended driver left down. A press and its release are separate calls of
// SendInput around a hold, so a driver that is ended between them (Ctrl+C,
// a time-out, the session ending) leaves the button logically down, and the
// user's next move drags or selects. A release is sent only for a button or
// key that GetAsyncKeyState reports down: a release of one that is up goes
// all the same to whatever window is under the cursor.

#include <windows.h>

#include <cstddef>

namespace kit {

// Every button and key the driver presses, mouse buttons first.
constexpr WORD DriverKeys[] = {VK_LBUTTON, VK_RBUTTON, VK_MENU,  VK_ADD,
                               VK_SUBTRACT, VK_ESCAPE, VK_UP, VK_RETURN};

inline bool IsDown(WORD key) { return (::GetAsyncKeyState(key) & 0x8000) != 0; }

// The release of a button (by its virtual key) or of a key.
inline INPUT ReleaseOf(WORD key)
{
    INPUT input{};
    if (key == VK_LBUTTON || key == VK_RBUTTON) {
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = key == VK_LBUTTON ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP;
    } else {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = KEYEVENTF_KEYUP;
    }
    return input;
}

// Releases each of the keys that is down now; returns how many it released.
inline std::size_t ReleaseThoseDown(const WORD* keys, std::size_t count)
{
    std::size_t released = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!IsDown(keys[i]))
            continue;
        INPUT input = ReleaseOf(keys[i]);
        released += ::SendInput(1, &input, sizeof(INPUT));
    }
    return released;
}

} // namespace kit
