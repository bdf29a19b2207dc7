#pragma once
// The program's name, version and contact lines, as the About box and the
// popup's hint show them. Both texts are built from the same constants so
// they cannot drift apart.

#include <string>

namespace app {

inline constexpr wchar_t AppVersion[] = L"2.0";
inline constexpr wchar_t ProgramName[] = L"Tunewell";
inline constexpr wchar_t MakerLine[] = L"Made by the Tunewell developers";
// Reserved example.org addresses: the project has no mailbox or site of its
// own, and these cannot be mistaken for somebody's real one.
inline constexpr wchar_t EmailLine[] = L"E-mail: tunewell@example.org";
inline constexpr wchar_t WebLine[] = L"Web: https://tunewell.example.org/";

// "Tunewell 2.0", the maker, an empty line, then the two contact lines. The
// message box breaks lines at a bare carriage return, so no line feeds.
std::wstring AboutText();

// The popup picture's hint: name, maker and the two contact lines, one to a
// line, separated by CR LF.
std::wstring PopupHintText();

} // namespace app
