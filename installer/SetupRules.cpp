#include "installer/SetupRules.h"

#include <algorithm>
#include <initializer_list>

namespace installer {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring_view TrimBlanks(std::wstring_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (FoldAscii(text[i]) != FoldAscii(prefix[i]))
            return false;
    }
    return true;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

// The first word of `text`, taken off it: up to the closing quote when it
// starts with one, else up to the next blank.
std::wstring_view TakeWord(std::wstring_view& text)
{
    std::wstring_view word;
    if (!text.empty() && text.front() == L'"') {
        const std::size_t close = text.find(L'"', 1);
        word = text.substr(1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1);
        text.remove_prefix(close == std::wstring_view::npos ? text.size() : close + 1);
    } else {
        std::size_t end = 0;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        word = text.substr(0, end);
        text.remove_prefix(end);
    }
    text = TrimBlanks(text);
    return word;
}

bool IsSlash(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDrivePath(std::wstring_view path)
{
    return path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
           path[1] == L':' && IsSlash(path[2]);
}

// How much of a normal full path is its root: "C:\" or "\\server\share".
std::size_t RootLength(const std::wstring& path)
{
    if (IsDrivePath(path))
        return 3;
    const std::size_t server = path.find(L'\\', 2);
    if (server == std::wstring::npos)
        return path.size();
    const std::size_t share = path.find(L'\\', server + 1);
    return share == std::wstring::npos ? path.size() : share;
}

} // namespace

bool IsFullPath(std::wstring_view path)
{
    return IsDrivePath(path) || (path.size() > 2 && IsSlash(path[0]) && IsSlash(path[1]) && !IsSlash(path[2]));
}

std::wstring NormalPath(std::wstring_view path)
{
    std::wstring out;
    out.reserve(path.size());
    for (wchar_t c : path) {
        if (c == L'/')
            c = L'\\';
        // The first two backslashes of a network path stay.
        if (c == L'\\' && out.size() > 1 && out.back() == L'\\')
            continue;
        out += c;
    }
    const bool driveRoot = out.size() == 3 && out[1] == L':';
    while (out.size() > 2 && out.back() == L'\\' && !driveRoot)
        out.pop_back();
    return out;
}

std::optional<std::wstring> ParentFolder(std::wstring_view path)
{
    if (!IsFullPath(path))
        return std::nullopt;
    const std::wstring normal = NormalPath(path);
    const std::size_t root = RootLength(normal);
    if (normal.size() <= root)
        return std::nullopt;
    const std::size_t last = normal.rfind(L'\\');
    // The drive's root keeps its backslash: "C:" alone is a drive's current folder.
    return normal.substr(0, std::max(last, root));
}

std::optional<std::vector<std::wstring>> FoldersToCreate(std::wstring_view folder, const FolderExists& exists)
{
    if (!IsFullPath(folder))
        return std::nullopt;
    std::vector<std::wstring> missing;
    std::optional<std::wstring> current = NormalPath(folder);
    while (current && !exists(*current)) {
        missing.push_back(*current);
        current = ParentFolder(*current);
    }
    if (!current)
        return std::nullopt;
    std::reverse(missing.begin(), missing.end());
    return missing;
}

std::optional<std::wstring> HelpFileOfViewer(std::wstring_view commandLine)
{
    std::wstring_view rest = TrimBlanks(commandLine);
    TakeWord(rest); // the viewer itself
    // hh.exe's own switches come before the file; these two take a word more.
    while (!rest.empty() && rest.front() == L'-') {
        const std::wstring_view option = TakeWord(rest);
        if (EqualNoCase(option, L"-mapid") || EqualNoCase(option, L"-decompile"))
            TakeWord(rest);
    }
    std::wstring_view file = rest;
    if (!file.empty() && file.front() == L'"')
        file = TakeWord(rest);
    for (const std::wstring_view scheme : {L"mk:@MSITStore:", L"ms-its:", L"its:"}) {
        if (StartsWithNoCase(file, scheme)) {
            file.remove_prefix(scheme.size());
            break;
        }
    }
    // "::/page.htm" names a page inside the file, ">name" a window type.
    file = file.substr(0, file.find(L"::"));
    file = TrimBlanks(file.substr(0, file.find(L'>')));
    if (file.size() >= 2 && file.front() == L'"' && file.back() == L'"')
        file = file.substr(1, file.size() - 2);
    if (!IsFullPath(file))
        return std::nullopt;
    return NormalPath(file);
}

StartupRecord StartupRecordOf(bool present, const unsigned char* data, std::size_t size)
{
    if (!present)
        return StartupRecord::None;
    if (size == 0 || data == nullptr)
        return StartupRecord::On;
    return (data[0] & 1u) != 0 ? StartupRecord::Off : StartupRecord::On;
}

Token TokenOf(bool elevated, bool sameAccount)
{
    if (!elevated)
        return Token::Standard;
    return sameAccount ? Token::ElevatedAsSessionUser : Token::ElevatedAsAnotherAccount;
}

bool IsSignedInUser(ShellOwner shell, bool sameSessionUserName)
{
    switch (shell) {
    case ShellOwner::NoShell: return sameSessionUserName;
    case ShellOwner::SameAccount: return true;
    case ShellOwner::Unreadable:
    case ShellOwner::OtherAccount: return false;
    }
    return false;
}

} // namespace installer
