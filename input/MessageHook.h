#pragma once
// What the application's message hook does with a message it retrieves: the
// wheel and the two global hot keys each make one volume step.

#include <cstdint>

namespace input {

constexpr std::uint32_t kMouseWheelMessage = 0x020A; // WM_MOUSEWHEEL
constexpr std::uint32_t kHotKeyMessage = 0x0312;     // WM_HOTKEY

// The ids the hot keys are registered under (Alt+NumPad minus and plus), and
// released under on Exit.
constexpr int kHotKeyStepDownId = 0;
constexpr int kHotKeyStepUpId = 1;

enum class HookStep { None, StepUp, StepDown };

// wParam is taken at its full 64-bit width, as it arrives on 64-bit Windows.
HookStep HookStepFor(std::uint32_t message, std::uint64_t wParam);

} // namespace input
