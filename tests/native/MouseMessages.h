#pragma once
// The mouse messages the native tables feed to the hook's decisions, by their
// Win32 values (WM_...), without <windows.h>.

#include <cstdint>

namespace twtest {

constexpr std::uint32_t kMouseMove = 0x0200;
constexpr std::uint32_t kLButtonDown = 0x0201;
constexpr std::uint32_t kLButtonUp = 0x0202;
constexpr std::uint32_t kLButtonDblClk = 0x0203;
constexpr std::uint32_t kRButtonDown = 0x0204;
constexpr std::uint32_t kMButtonDown = 0x0207;
constexpr std::uint32_t kWheel = 0x020A;
constexpr std::uint32_t kXButtonDown = 0x020B;

} // namespace twtest
