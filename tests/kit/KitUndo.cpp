#include "tests/kit/KitUndo.h"

#include <cwchar>
#include <vector>

namespace kit {

namespace {

constexpr wchar_t Heading[] = L"Tunewell test kit undo 1";

std::vector<std::wstring_view> Lines(std::wstring_view text)
{
    std::vector<std::wstring_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find(L'\n');
        std::wstring_view line = text.substr(0, end);
        if (!line.empty() && line.back() == L'\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::wstring_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The rest of `line` after "key ", or false when there is none.
bool Field(std::wstring_view line, std::wstring_view key, std::wstring_view& value)
{
    if (line.size() <= key.size() + 1 || line.substr(0, key.size()) != key || line[key.size()] != L' ')
        return false;
    value = line.substr(key.size() + 1);
    return true;
}

} // namespace

std::wstring FormatRecord(const SoundRecord& record)
{
    // Nine significant digits give every float back exactly.
    wchar_t level[32] = {};
    std::swprintf(level, sizeof level / sizeof level[0], L"%.9g", static_cast<double>(record.Level));
    return std::wstring(Heading) + L"\r\ndevice " + record.DeviceId + L"\r\nlevel " + level + L"\r\nmuted " +
           (record.Muted ? L"1" : L"0") + L"\r\n";
}

bool ParseRecord(std::wstring_view text, SoundRecord& record)
{
    const std::vector<std::wstring_view> lines = Lines(text);
    std::wstring_view device;
    std::wstring_view level;
    std::wstring_view muted;
    if (lines.size() != 4 || lines[0] != Heading || !Field(lines[1], L"device", device) ||
        !Field(lines[2], L"level", level) || !Field(lines[3], L"muted", muted))
        return false;
    if (muted != L"0" && muted != L"1")
        return false;
    const std::wstring levelText(level);
    wchar_t* end = nullptr;
    const float parsed = std::wcstof(levelText.c_str(), &end);
    if (end == levelText.c_str() || *end != L'\0' || !(parsed >= 0.0f && parsed <= 1.0f))
        return false;
    record.DeviceId = std::wstring(device);
    record.Level = parsed;
    record.Muted = muted == L"1";
    return true;
}

std::wstring UndoCommand(std::wstring_view cmdExe, std::wstring_view parent, std::wstring_view folder,
                         std::wstring_view program)
{
    for (const std::wstring_view part : {cmdExe, parent, folder, program})
        if (part.empty() || part.find(L'"') != std::wstring_view::npos)
            return std::wstring();
    // The two names go into the command unquoted.
    for (const std::wstring_view name : {folder, program})
        if (name.find_first_of(L" \\/&|<>^%") != std::wstring_view::npos)
            return std::wstring();
    // /s: cmd takes what lies between the first and the last quote as the
    // command, quotes inside it and all. /d: no AutoRun command of the user's
    // runs first.
    const std::wstring inFolder = std::wstring(folder) + L"\\" + std::wstring(program);
    std::wstring command = L"\"" + std::wstring(cmdExe) + L"\" /d /s /c \"cd /d \"" + std::wstring(parent) +
                           L"\" && " + inFolder + L" /undo && del /f /q " + inFolder + L" && rd " +
                           std::wstring(folder) + L"\"";
    return command.size() <= MaxRunOnceCommand ? command : std::wstring();
}

} // namespace kit
