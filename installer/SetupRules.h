#pragma once
// The decisions of the installer's helper (twsetup.exe) that need no Windows
// API: which file a help viewer was started on, what Settings recorded for a
// sign-in entry, whose token the installer runs with, and the folders a path
// still lacks. The helper reads the system; these decide from what it read.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

// The help file that the help viewer's command line opens, as written there:
//   "C:\Windows\hh.exe" [-mapid N] [mk:@MSITStore:|ms-its:|its:]FILE[::/page.htm][>window]
// FILE may be quoted or not: Windows' own association for .chm files passes it
// unquoted, spaces and all, and hh.exe takes the rest of its line. Nothing
// when the line names no file, or one that is not a full path (a relative one
// depends on the viewer's working directory, which is not known).
std::optional<std::wstring> HelpFileOfViewer(std::wstring_view commandLine);

// A path written the one way: forward slashes as backslashes, runs of
// backslashes as one (but for the two that start a network path), no
// backslash at the end but for a drive's root ("C:\"). Letter case is left
// alone: the caller compares the way the file system does.
std::wstring NormalPath(std::wstring_view path);

// "C:\..." or "\\server\share\...".
bool IsFullPath(std::wstring_view path);

// The folder that holds `path`; nothing for a drive's root ("C:\") or a
// network share's ("\\server\share"), and for what is not a full path.
std::optional<std::wstring> ParentFolder(std::wstring_view path);

// The folders to create for `folder` to exist, outermost first; empty when it
// exists. `exists` answers for one folder. Nothing when the path is not a full
// one or even its root is missing: no folder can be made there.
using FolderExists = std::function<bool(const std::wstring&)>;
std::optional<std::vector<std::wstring>> FoldersToCreate(std::wstring_view folder,
                                                         const FolderExists& exists);

// What Settings > Apps > Startup (and the Task Manager's Startup tab) recorded
// for a sign-in entry under StartupApproved\Run. The value's first byte is
// even while the entry is on (02, 06) and odd once the user switched it off
// (03, 07, followed by the time of the change).
enum class StartupRecord { None, On, Off };
StartupRecord StartupRecordOf(bool present, const unsigned char* data, std::size_t size);

// Whom the installer runs as. A per-user installation belongs to the user
// signed in to the session; an elevated token of another account (a standard
// user who typed an administrator's password) would put it into that
// account's profile.
enum class Token { Standard, ElevatedAsSessionUser, ElevatedAsAnotherAccount };
// `sameAccount`: the token's account is the one signed in to the session; not
// so when the session's user could not be told (no one is signed in to it, as
// for a service's session).
Token TokenOf(bool elevated, bool sameAccount);

// Who the signed-in user is, told by the owner of the session's shell
// (Explorer's process): its user is the one signed in, compared by SID, with
// no name to look up. Without a shell (Explorer not running) the session's
// user name is all there is. A shell whose owner this token may not read
// belongs to another account: the signed-in user can always read their own.
enum class ShellOwner { NoShell, Unreadable, SameAccount, OtherAccount };
bool IsSignedInUser(ShellOwner shell, bool sameSessionUserName);

} // namespace installer
