#include "app/AboutText.h"

namespace app {

std::wstring AboutText()
{
    return std::wstring(ProgramName) + L" " + AppVersion + L"\r" + MakerLine + L"\r\r" + EmailLine
           + L"\r" + WebLine;
}

std::wstring PopupHintText()
{
    return std::wstring(ProgramName) + L"\r\n" + MakerLine + L"\r\n" + EmailLine + L"\r\n"
           + WebLine;
}

} // namespace app
