// twsetup: the installer's helper. tunewell.nsi unpacks it into its plug-in
// folder and runs it for what takes the system's interfaces rather than a few
// NSIS lines: whom the installer runs as, what Settings recorded for the
// sign-in entry, whether a folder can be written, closing what holds the help
// file, and starting Tunewell without elevation. The decisions are in
// SetupRules.cpp, tested natively; this is the thin part that asks Windows.
//
//   twsetup --out FILE COMMAND ARGS...
//
//   token                     0: a standard token; 1: elevated, as the user signed in to
//                             this session (the owner of its shell, Explorer); 2:
//                             elevated, as another account. FILE: the token's account,
//                             then the signed-in user's (empty if none)
//   startup-approved NAME     what Settings recorded for the sign-in entry NAME:
//                             0 nothing, 1 on, 2 off
//   writable FOLDER           0: files can be written there (the folders it lacks are
//                             made for the test and removed again); 1: not, FILE: why
//   close-help FILE SECONDS   closes what holds the help file FILE: the help viewer's
//                             windows showing it, and the programs the Restart Manager
//                             names; 0 once nothing holds it, 3 when something still
//                             does after SECONDS (FILE: what, one a line)
//   start PROGRAM FOLDER      starts PROGRAM in FOLDER through the desktop's shell, so
//                             that it runs with the shell's token, never elevated;
//                             0, or 1 (FILE: why)
//
// Anything else that fails: 100, FILE says why. FILE is UTF-16 (NSIS reads it
// with FileReadUTF16LE), since names and the system's messages need not be
// ASCII. The program has no window and no console: the installer runs it
// with ExecWait.
//
// Built twice: twsetup.exe ships in the installer; twsetup-seam.exe, built
// with TW_SETUP_SEAM, lets the tests under Wine stand in for what Wine cannot
// show (see Seam below), and goes only into the tests' installer.

#include "framework/ComPtr.h"
#include "framework/DllSearch.h"
#include "framework/Handles.h"
#include "installer/SetupRules.h"

#include <exdisp.h>
#include <restartmanager.h>
#include <shldisp.h>
#include <shlobj.h>
#include <shellapi.h>
#include <windows.h>
#include <winternl.h>
#include <wtsapi32.h>

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

// shellapi.h's macro would rename IShellDispatch2's method of that name.
#undef ShellExecute

namespace {

constexpr int kFailed = 100;
constexpr wchar_t kHelpViewerClass[] = L"HH Parent";

// --- the answer file --------------------------------------------------------------

std::wstring g_outFile;
std::wstring g_answer;

void Say(const std::wstring& line)
{
    if (!g_answer.empty())
        g_answer += L"\r\n";
    g_answer += line;
}

void WriteAnswer()
{
    if (g_outFile.empty())
        return;
    fw::UniqueKernelHandle file(::CreateFileW(g_outFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return;
    }
    DWORD written = 0;
    ::WriteFile(file.get(), g_answer.data(), static_cast<DWORD>(g_answer.size() * sizeof(wchar_t)), &written,
                nullptr);
}

// A number in decimal; the C runtime's formatting would double the helper's size.
std::wstring Decimal(unsigned long value)
{
    std::wstring digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

std::wstring SystemMessage(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length ? std::wstring(text, length) : L"error " + Decimal(error);
    ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
        message.pop_back();
    return message;
}

// --- the system's DLLs -------------------------------------------------------------

template <typename Function>
Function SystemFunction(const wchar_t* dll, const char* name)
{
    HMODULE module = ::GetModuleHandleW(dll);
    if (!module)
        module = ::LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

// --- the seam ------------------------------------------------------------------------

// Wine gives every process one token, elevated, of the one user signed in,
// and its Restart Manager names no program holding a file. The tests' build
// of this helper lets the environment stand in for both:
//   TUNEWELL_SEAM_TOKEN    standard | elevated | elevated-other: the token read
//   TUNEWELL_SEAM_HOLDERS  process ids, separated by commas: the programs the
//                          Restart Manager names as holding the file
// The installer that ships has a helper built without them.
std::optional<std::wstring> SeamValue([[maybe_unused]] const wchar_t* name)
{
#ifdef TW_SETUP_SEAM
    wchar_t value[512] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, value, 512);
    if (length > 0 && length < 512)
        return std::wstring(value, length);
#endif
    return std::nullopt;
}

std::vector<DWORD> SeamHolders()
{
    std::vector<DWORD> pids;
    const auto seam = SeamValue(L"TUNEWELL_SEAM_HOLDERS");
    for (std::size_t start = 0; seam && start < seam->size();) {
        const std::size_t comma = std::min(seam->find(L',', start), seam->size());
        pids.push_back(static_cast<DWORD>(std::wcstoul(seam->substr(start, comma - start).c_str(), nullptr, 10)));
        start = comma + 1;
    }
    return pids;
}

// --- token ---------------------------------------------------------------------------

std::vector<BYTE> TokenUser(HANDLE token)
{
    DWORD size = 0;
    ::GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !::GetTokenInformation(token, ::TokenUser, buffer.data(), size, &size))
        return {};
    return buffer;
}

std::wstring AccountName(PSID sid)
{
    wchar_t name[256] = {};
    wchar_t domain[256] = {};
    DWORD nameLength = 256;
    DWORD domainLength = 256;
    SID_NAME_USE use{};
    if (!::LookupAccountSidW(nullptr, sid, name, &nameLength, domain, &domainLength, &use))
        return L"(an account Windows cannot name)";
    return domainLength ? std::wstring(domain) + L"\\" + name : std::wstring(name);
}

// The user signed in to this session, as Windows names it; empty when no one
// is (a service's session).
std::wstring SessionUser()
{
    using QueryFn = BOOL(WINAPI*)(HANDLE, DWORD, WTS_INFO_CLASS, LPWSTR*, DWORD*);
    using FreeFn = void(WINAPI*)(PVOID);
    const auto query = SystemFunction<QueryFn>(L"wtsapi32.dll", "WTSQuerySessionInformationW");
    const auto free = SystemFunction<FreeFn>(L"wtsapi32.dll", "WTSFreeMemory");
    if (!query || !free)
        return {};
    auto field = [&](WTS_INFO_CLASS what) {
        wchar_t* text = nullptr;
        DWORD bytes = 0;
        std::wstring value;
        if (query(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, what, &text, &bytes) && text)
            value = text;
        if (text)
            free(text);
        return value;
    };
    const std::wstring user = field(WTSUserName);
    if (user.empty())
        return {};
    const std::wstring domain = field(WTSDomainName);
    return domain.empty() ? user : domain + L"\\" + user;
}

bool IsAccount(PSID sid, const std::wstring& account)
{
    if (account.empty())
        return false;
    BYTE other[SECURITY_MAX_SID_SIZE] = {};
    DWORD otherSize = sizeof other;
    wchar_t domain[256] = {};
    DWORD domainLength = 256;
    SID_NAME_USE use{};
    return ::LookupAccountNameW(nullptr, account.c_str(), other, &otherSize, domain, &domainLength, &use) &&
           ::EqualSid(sid, other);
}

// The owner of the session's shell, Explorer, and its account's name.
installer::ShellOwner ShellOwnerOf(PSID sid, std::wstring& name)
{
    const HWND shell = ::GetShellWindow();
    DWORD pid = 0;
    if (!shell || !::GetWindowThreadProcessId(shell, &pid) || !pid)
        return installer::ShellOwner::NoShell;
    fw::UniqueKernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    HANDLE raw = nullptr;
    if (!process || !::OpenProcessToken(process.get(), TOKEN_QUERY, &raw))
        return installer::ShellOwner::Unreadable;
    fw::UniqueKernelHandle token(raw);
    std::vector<BYTE> user = TokenUser(token.get());
    if (user.empty())
        return installer::ShellOwner::Unreadable;
    const PSID owner = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    name = AccountName(owner);
    return ::EqualSid(sid, owner) ? installer::ShellOwner::SameAccount : installer::ShellOwner::OtherAccount;
}

int TokenCommand()
{
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) {
        Say(L"Cannot read the installer's token: " + SystemMessage(::GetLastError()));
        return kFailed;
    }
    fw::UniqueKernelHandle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    std::vector<BYTE> user = TokenUser(token.get());
    if (user.empty() || !::GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size)) {
        Say(L"Cannot read the installer's token: " + SystemMessage(::GetLastError()));
        return kFailed;
    }
    const PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    bool elevated = elevation.TokenIsElevated != 0;
    std::wstring account = AccountName(sid);
    std::wstring session;
    const installer::ShellOwner shell = ShellOwnerOf(sid, session);
    if (session.empty())
        session = SessionUser();
    bool same = installer::IsSignedInUser(shell, shell == installer::ShellOwner::NoShell && IsAccount(sid, session));
    if (const auto seam = SeamValue(L"TUNEWELL_SEAM_TOKEN")) {
        elevated = *seam != L"standard";
        if (*seam == L"elevated-other") {
            account = L"SEAM\\Administrator";
            same = false;
        }
    }
    Say(account);
    Say(session);
    switch (installer::TokenOf(elevated, same)) {
    case installer::Token::Standard: return 0;
    case installer::Token::ElevatedAsSessionUser: return 1;
    case installer::Token::ElevatedAsAnotherAccount: return 2;
    }
    return kFailed;
}

// --- startup-approved ---------------------------------------------------------------------

int StartupApprovedCommand(const std::wstring& name)
{
    constexpr wchar_t key[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
    std::vector<unsigned char> data(64);
    DWORD size = static_cast<DWORD>(data.size());
    LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), RRF_RT_ANY, nullptr, data.data(), &size);
    if (status == ERROR_MORE_DATA) {
        data.resize(size);
        status = ::RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), RRF_RT_ANY, nullptr, data.data(), &size);
    }
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        Say(L"Cannot read what Settings recorded: " + SystemMessage(static_cast<DWORD>(status)));
        return kFailed;
    }
    switch (installer::StartupRecordOf(status == ERROR_SUCCESS, data.data(), status == ERROR_SUCCESS ? size : 0)) {
    case installer::StartupRecord::None: return 0;
    case installer::StartupRecord::On: return 1;
    case installer::StartupRecord::Off: return 2;
    }
    return kFailed;
}

// --- writable ------------------------------------------------------------------------------

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int WritableCommand(const std::wstring& folder)
{
    const auto toCreate = installer::FoldersToCreate(folder, IsFolder);
    if (!toCreate) {
        Say(folder + L" is not a full path on a drive or share that exists.");
        return 1;
    }
    // The folders made for the test go again, innermost first, whatever the answer.
    std::vector<std::wstring> made;
    auto removeMade = [&] {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            ::RemoveDirectoryW(it->c_str());
    };
    for (const std::wstring& each : *toCreate) {
        if (!::CreateDirectoryW(each.c_str(), nullptr)) {
            const DWORD error = ::GetLastError();
            removeMade();
            Say(L"Cannot create the folder " + each + L": " + SystemMessage(error));
            return 1;
        }
        made.push_back(each);
    }
    const std::wstring probe = installer::NormalPath(folder) + L"\\~twsetup-" +
                               Decimal(::GetCurrentProcessId()) + L".tmp";
    HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    const DWORD error = ::GetLastError();
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    removeMade();
    if (file == INVALID_HANDLE_VALUE) {
        Say(L"Cannot write into " + installer::NormalPath(folder) + L": " + SystemMessage(error));
        return 1;
    }
    return 0;
}

// --- close-help ------------------------------------------------------------------------------

// A path as the file system knows it, long names and all, for comparing.
std::wstring CanonicalPath(const std::wstring& path)
{
    std::wstring full(32768, L'\0');
    DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length == 0 || length >= full.size())
        return installer::NormalPath(path);
    full.resize(length);
    std::wstring longer(32768, L'\0');
    length = ::GetLongPathNameW(full.c_str(), &longer[0], static_cast<DWORD>(longer.size()));
    if (length > 0 && length < longer.size()) {
        longer.resize(length);
        full = longer;
    }
    return installer::NormalPath(full);
}

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

// The command line of another process of this user. Windows 8.1 and later
// give it for the asking; otherwise (and under Wine) it is read from the
// process's parameters block, which its PEB points at.
std::optional<std::wstring> CommandLineOf(DWORD pid)
{
    fw::UniqueKernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (!process)
        return std::nullopt;
    using QueryFn = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    const auto query = SystemFunction<QueryFn>(L"ntdll.dll", "NtQueryInformationProcess");
    if (!query)
        return std::nullopt;

    constexpr auto kCommandLineInformation = static_cast<PROCESSINFOCLASS>(60);
    std::vector<BYTE> buffer(4096);
    ULONG needed = 0;
    NTSTATUS status = query(process.get(), kCommandLineInformation, buffer.data(),
                            static_cast<ULONG>(buffer.size()), &needed);
    if (status != 0 && needed > buffer.size()) {
        buffer.resize(needed);
        status = query(process.get(), kCommandLineInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                       &needed);
    }
    if (status == 0) {
        const auto* line = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
        return std::wstring(line->Buffer, line->Length / sizeof(wchar_t));
    }

    PROCESS_BASIC_INFORMATION basic{};
    if (query(process.get(), ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0 || !basic.PebBaseAddress)
        return std::nullopt;
    auto read = [&](const void* address, void* into, std::size_t size) {
        SIZE_T got = 0;
        return ::ReadProcessMemory(process.get(), address, into, size, &got) && got == size;
    };
    PRTL_USER_PROCESS_PARAMETERS parameters = nullptr;
    UNICODE_STRING line{};
    if (!read(reinterpret_cast<const BYTE*>(basic.PebBaseAddress) + offsetof(PEB, ProcessParameters), &parameters,
              sizeof parameters) ||
        !parameters ||
        !read(reinterpret_cast<const BYTE*>(parameters) + offsetof(RTL_USER_PROCESS_PARAMETERS, CommandLine), &line,
              sizeof line) ||
        !line.Buffer)
        return std::nullopt;
    std::wstring text(line.Length / sizeof(wchar_t), L'\0');
    if (!text.empty() && !read(line.Buffer, &text[0], text.size() * sizeof(wchar_t)))
        return std::nullopt;
    return text;
}

// A program holding the help file, and whether it was asked to close.
struct Holder {
    DWORD pid = 0;
    std::wstring name;
    bool asked = false;
};

std::wstring ImageName(HANDLE process)
{
    wchar_t path[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    if (!::QueryFullProcessImageNameW(process, 0, path, &length))
        return L"a program";
    const std::wstring full(path, length);
    return full.substr(full.find_last_of(L'\\') + 1);
}

struct WindowsOf {
    DWORD pid;
    std::vector<HWND> windows;
};

// The windows a user would close: visible, top-level, owned by no other.
std::vector<HWND> MainWindowsOf(DWORD pid)
{
    WindowsOf found{pid, {}};
    ::EnumWindows(
        [](HWND wnd, LPARAM context) -> BOOL {
            auto& of = *reinterpret_cast<WindowsOf*>(context);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(wnd, &owner);
            if (owner == of.pid && ::IsWindowVisible(wnd) && !::GetWindow(wnd, GW_OWNER))
                of.windows.push_back(wnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

// The help viewer's windows that show `file`: each is asked to close.
void CloseViewersOf(const std::wstring& file, std::vector<Holder>& holders)
{
    struct Search {
        std::vector<HWND> viewers;
    } search;
    ::EnumWindows(
        [](HWND wnd, LPARAM context) -> BOOL {
            wchar_t name[64] = {};
            if (::GetClassNameW(wnd, name, 64) && std::wstring(name) == kHelpViewerClass)
                reinterpret_cast<Search*>(context)->viewers.push_back(wnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    for (HWND viewer : search.viewers) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(viewer, &pid);
        const auto line = CommandLineOf(pid);
        const auto shown = line ? installer::HelpFileOfViewer(*line) : std::nullopt;
        if (!shown || !SamePath(CanonicalPath(*shown), file))
            continue;
        ::PostMessageW(viewer, WM_CLOSE, 0, 0);
        holders.push_back({pid, L"the help viewer (hh.exe)", true});
    }
}

struct Listed {
    RM_UNIQUE_PROCESS process{};
    std::wstring name;
    RM_APP_TYPE type = RmUnknownApp;
};

// The programs the Restart Manager names as holding `file`. It needs no
// administrator rights for the user's own programs.
std::vector<Listed> RestartManagerList(const std::wstring& file)
{
    using StartFn = DWORD(WINAPI*)(DWORD*, DWORD, WCHAR*);
    using RegisterFn = DWORD(WINAPI*)(DWORD, UINT, LPCWSTR*, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*);
    using ListFn = DWORD(WINAPI*)(DWORD, UINT*, UINT*, RM_PROCESS_INFO*, LPDWORD);
    using EndFn = DWORD(WINAPI*)(DWORD);
    const auto start = SystemFunction<StartFn>(L"rstrtmgr.dll", "RmStartSession");
    const auto add = SystemFunction<RegisterFn>(L"rstrtmgr.dll", "RmRegisterResources");
    const auto list = SystemFunction<ListFn>(L"rstrtmgr.dll", "RmGetList");
    const auto end = SystemFunction<EndFn>(L"rstrtmgr.dll", "RmEndSession");
    std::vector<Listed> listed;
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (!start || !add || !list || !end || start(&session, 0, key) != ERROR_SUCCESS)
        return listed;
    LPCWSTR files[] = {file.c_str()};
    std::vector<RM_PROCESS_INFO> info;
    if (add(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        // The list may grow between the two calls; then it is asked for again.
        for (int attempt = 0; attempt < 5; ++attempt) {
            UINT needed = 0;
            UINT count = static_cast<UINT>(info.size());
            DWORD reasons = 0;
            const DWORD result = list(session, &needed, &count, info.data(), &reasons);
            if (result == ERROR_MORE_DATA) {
                info.resize(needed);
                continue;
            }
            info.resize(result == ERROR_SUCCESS ? count : 0);
            break;
        }
    }
    end(session);
    for (const RM_PROCESS_INFO& each : info)
        listed.push_back({each.Process, each.strAppName, each.ApplicationType});
    for (const DWORD pid : SeamHolders()) {
        Listed seamed;
        seamed.process.dwProcessId = pid;
        seamed.type = RmMainWindow;
        fw::UniqueKernelHandle process(
            ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, seamed.process.dwProcessId));
        FILETIME exited{}, kernel{}, user{};
        if (!process ||
            !::GetProcessTimes(process.get(), &seamed.process.ProcessStartTime, &exited, &kernel, &user))
            continue;
        seamed.name = ImageName(process.get());
        listed.push_back(seamed);
    }
    return listed;
}

// Asks the programs the Restart Manager named to close, the way the user
// would: WM_CLOSE to their main windows. Only programs with windows of their
// own; never Explorer, a service or a console, whose windows are not the
// user's to close here.
void CloseListed(const std::wstring& file, std::vector<Holder>& holders)
{
    for (const Listed& each : RestartManagerList(file)) {
        const DWORD pid = each.process.dwProcessId;
        if (pid == ::GetCurrentProcessId())
            continue;
        bool known = false;
        for (const Holder& holder : holders)
            known = known || holder.pid == pid;
        if (known)
            continue;
        std::wstring name = each.name.empty() ? L"a program" : each.name;
        // The id must still be the process the list named, not a later one.
        fw::UniqueKernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        FILETIME started{}, exited{}, kernel{}, user{};
        if (!process || !::GetProcessTimes(process.get(), &started, &exited, &kernel, &user) ||
            ::CompareFileTime(&started, &each.process.ProcessStartTime) != 0)
            continue;
        bool asked = false;
        if (each.type == RmMainWindow || each.type == RmOtherWindow) {
            for (HWND wnd : MainWindowsOf(pid))
                asked = ::PostMessageW(wnd, WM_CLOSE, 0, 0) || asked;
        }
        holders.push_back({pid, name, asked});
    }
}

bool FileHeld(const std::wstring& file)
{
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        return false;
    }
    // Anything but a sharing conflict (a missing file, a read-only one) is
    // for the installer's own checked write or delete to report.
    const DWORD error = ::GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool Running(DWORD pid)
{
    fw::UniqueKernelHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    return process && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

int CloseHelpCommand(const std::wstring& file, const std::wstring& seconds)
{
    const std::wstring path = CanonicalPath(file);
    const ULONGLONG deadline = ::GetTickCount64() + 1000ull * std::wcstoul(seconds.c_str(), nullptr, 10);
    std::vector<Holder> holders;
    CloseViewersOf(path, holders);
    CloseListed(path, holders);
    // Done once the file is free and the programs asked to close have ended:
    // one that still runs keeps its current folder, which may be the
    // installation's, from being removed. At the time limit a free file is
    // enough.
    auto closing = [&] {
        for (const Holder& holder : holders) {
            if (holder.asked && Running(holder.pid))
                return true;
        }
        return false;
    };
    for (;;) {
        const bool held = FileHeld(path);
        if (!held && !closing())
            return 0;
        if (::GetTickCount64() >= deadline) {
            if (!held)
                return 0;
            break;
        }
        ::Sleep(100);
    }
    bool named = false;
    for (const Holder& holder : holders) {
        if (Running(holder.pid)) {
            Say(holder.name);
            named = true;
        }
    }
    if (!named)
        Say(L"a program Setup cannot name");
    return 3;
}

// --- start ------------------------------------------------------------------------------------

// A BSTR and the VARIANT that carries it, freed together.
class Text {
public:
    explicit Text(const std::wstring& text) : bstr_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {
        variant_.vt = VT_BSTR;
        variant_.bstrVal = bstr_;
    }
    ~Text() { ::SysFreeString(bstr_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    BSTR bstr() const { return bstr_; }
    const VARIANT& variant() const { return variant_; }

private:
    BSTR bstr_;
    VARIANT variant_{};
};

// The desktop's own shell starts the program: it then runs with the token
// of the desktop, the signed-in user's, and not with this elevated one.
HRESULT StartThroughShell(const std::wstring& program, const std::wstring& folder)
{
    fw::ComPtr<IShellWindows> windows;
    HRESULT hr = ::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                    windows.put_void());
    if (FAILED(hr))
        return hr;
    VARIANT desktop{};
    desktop.vt = VT_I4;
    desktop.lVal = CSIDL_DESKTOP;
    VARIANT none{};
    long wnd = 0;
    fw::ComPtr<IDispatch> dispatch;
    hr = windows->FindWindowSW(&desktop, &none, SWC_DESKTOP, &wnd, SWFO_NEEDDISPATCH, dispatch.put());
    if (hr != S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    fw::ComPtr<IServiceProvider> services;
    if (FAILED(hr = dispatch->QueryInterface(IID_IServiceProvider, services.put_void())))
        return hr;
    fw::ComPtr<IShellBrowser> browser;
    if (FAILED(hr = services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.put_void())))
        return hr;
    fw::ComPtr<IShellView> view;
    if (FAILED(hr = browser->QueryActiveShellView(view.put())))
        return hr;
    fw::ComPtr<IDispatch> background;
    if (FAILED(hr = view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.put_void())))
        return hr;
    fw::ComPtr<IShellFolderViewDual> folderView;
    if (FAILED(hr = background->QueryInterface(IID_IShellFolderViewDual, folderView.put_void())))
        return hr;
    fw::ComPtr<IDispatch> application;
    if (FAILED(hr = folderView->get_Application(application.put())))
        return hr;
    fw::ComPtr<IShellDispatch2> shell;
    if (FAILED(hr = application->QueryInterface(IID_IShellDispatch2, shell.put_void())))
        return hr;
    const Text file(program);
    const Text arguments(L"");
    const Text directory(folder);
    const Text verb(L"open");
    VARIANT show{};
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    return shell->ShellExecute(file.bstr(), arguments.variant(), directory.variant(), verb.variant(), show);
}

int StartCommand(const std::wstring& program, const std::wstring& folder)
{
    const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const HRESULT hr = StartThroughShell(program, folder);
    if (SUCCEEDED(init))
        ::CoUninitialize();
    if (FAILED(hr)) {
        Say(L"The desktop's shell did not start " + program + L": " + SystemMessage(static_cast<DWORD>(hr)));
        return 1;
    }
    return 0;
}

// --- the commands ---------------------------------------------------------------------------

int Run(const std::vector<std::wstring>& args)
{
    const std::wstring command = args.empty() ? L"" : args[0];
    const std::size_t count = args.size();
    if (command == L"token" && count == 1)
        return TokenCommand();
    if (command == L"startup-approved" && count == 2)
        return StartupApprovedCommand(args[1]);
    if (command == L"writable" && count == 2)
        return WritableCommand(args[1]);
    if (command == L"close-help" && count == 3)
        return CloseHelpCommand(args[1], args[2]);
    if (command == L"start" && count == 3)
        return StartCommand(args[1], args[2]);
    Say(L"twsetup: unknown command or wrong arguments: " + command);
    return kFailed;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // The imports of this program are all known DLLs, which never come from
    // the plug-in folder; the others are loaded by name (SystemFunction).
    fw::LimitDllSearchToSystem32();
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::vector<std::wstring> args;
    for (int i = 1; argv && i < argc; ++i)
        args.emplace_back(argv[i]);
    ::LocalFree(argv);
    if (args.size() >= 2 && args[0] == L"--out") {
        g_outFile = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    const int code = Run(args);
    WriteAnswer();
    return code;
}
