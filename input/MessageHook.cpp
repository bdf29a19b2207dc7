#include "input/MessageHook.h"

namespace input {

HookStep HookStepFor(std::uint32_t message, std::uint64_t wParam)
{
    // Both rules look at the low 32 bits only. That is all a 32-bit build
    // ever receives, so both builds decide alike whatever the upper half holds.
    const auto low = static_cast<std::uint32_t>(wParam);

    if (message == kMouseWheelMessage) {
        // The signed wheel distance sits in the high word and the button and
        // Ctrl/Shift flags in the low word, so the 32 bits read as one signed
        // integer take the distance's sign; a zero distance counts as up only
        // when some flag is set. The test is written on the unsigned bits to
        // avoid an implementation-defined conversion to int32_t.
        const bool positive = low != 0 && (low & 0x80000000u) == 0;
        return positive ? HookStep::StepUp : HookStep::StepDown;
    }
    if (message == kHotKeyMessage) {
        // The hot-key id is the int given to RegisterHotKey. 64-bit Windows
        // widens it into wParam (the system's own negative ids arrive sign
        // extended), so the upper half carries no part of the id and does not
        // count: only an id of exactly 1 steps up, every other id steps down.
        return low == static_cast<std::uint32_t>(kHotKeyStepUpId) ? HookStep::StepUp
                                                                  : HookStep::StepDown;
    }
    return HookStep::None;
}

} // namespace input
