#include "framework/TrayIcon.h"

#include "framework/Forms.h"
#include "framework/ShellPlaces.h"

#include <cwchar>
#include <vector>

namespace fw {

namespace {
constexpr UINT kIconId = 1;

TShiftState KeyState() noexcept
{
    TShiftState state = 0;
    if (::GetKeyState(VK_SHIFT) < 0) state |= MK_SHIFT;
    if (::GetKeyState(VK_CONTROL) < 0) state |= MK_CONTROL;
    if (::GetKeyState(VK_MENU) < 0) state |= 0x20; // Alt has no MK_ flag of its own
    return state;
}

// Run elevated, the program hears the shell's announcement only if its
// window lets the message through from a less privileged sender. Windows 7
// brought the call; before it there is no such filter, and none to open.
void LetThrough(HWND wnd, UINT msg) noexcept
{
    using ChangeFilterFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    constexpr DWORD kAllow = 1; // MSGFLT_ALLOW
    const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    const auto change =
        user32 ? reinterpret_cast<ChangeFilterFn>(reinterpret_cast<void (*)()>(
                     ::GetProcAddress(user32, "ChangeWindowMessageFilterEx")))
               : nullptr;
    if (change && wnd && msg != 0)
        change(wnd, msg, kAllow, nullptr);
}
} // namespace

TTrayIcon::TTrayIcon(TComponent* owner) : TComponent(owner)
{
    // The shell announces a new taskbar with this broadcast; the icon is added again.
    taskbarCreated_ = ::RegisterWindowMessageW(L"TaskbarCreated");
    // A hidden top-level window, not a message-only one: only top-level windows
    // hear the broadcast. CS_DBLCLKS lets the shell report double-clicks.
    CreateWindowHandle(WindowClass, CS_DBLCLKS, WS_EX_TOOLWINDOW, WS_POPUP, L"", 0, 0, 0,
                       0, nullptr);
    LetThrough(WindowHandle(), taskbarCreated_);
    if (Application)
        hint_ = Application->Title();
}

TTrayIcon::~TTrayIcon()
{
    StopRetrying();
    // Also when no add was seen to work: one that timed out may have landed.
    if (visible_)
        Notify(NIM_DELETE);
    visible_ = false;
    // The handlers may belong to an owner already half destroyed (a form frees
    // its components after its derived part is gone): the window's last
    // messages call none of them.
    OnMouseMove = nullptr;
    OnMouseDown = nullptr;
    OnMouseUp = nullptr;
    OnClick = nullptr;
    OnDblClick = nullptr;
    OnRequest = nullptr;
    DestroyWindowHandle();
}

void TTrayIcon::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    if (visible)
        Add();
    else
        Remove();
}

void TTrayIcon::SetHint(const std::wstring& hint)
{
    if (hint == hint_)
        return;
    hint_ = hint;
    // An icon not yet in takes the new hint with its add.
    if (visible_ && added_)
        Notify(NIM_MODIFY);
}

void TTrayIcon::SetIcon(HICON icon)
{
    icon_.reset(icon);
    if (visible_ && added_ && !holdNotify_)
        Notify(NIM_MODIFY);
}

void TTrayIcon::RefreshIcon()
{
    if (OnRefreshIcon)
        OnRefreshIcon(this);
}

void TTrayIcon::TaskbarCreated() noexcept
{
    if (!visible_)
        return;
    // The icon at the size the new taskbar draws it, told with what follows.
    holdNotify_ = true;
    try {
        RefreshIcon();
    } catch (...) {
        // The icon keeps its old size; putting it back matters more.
    }
    holdNotify_ = false;
    // The broadcast also comes with the taskbar still holding the icon: on a
    // change of display scale or of monitors, or a remote-desktop connection.
    // An add is refused then; a modify puts the icon right.
    if (added_ && Notify(NIM_MODIFY))
        return;
    // A new taskbar starts empty.
    added_ = false;
    Add();
}

namespace {
// Copies at most `most` characters and the terminator.
void CopyCut(wchar_t* to, std::wstring_view from, std::size_t most) noexcept
{
    const std::size_t n = from.size() < most ? from.size() : most;
    std::wmemcpy(to, from.data(), n);
    to[n] = L'\0';
}
} // namespace

bool TTrayIcon::Notify(DWORD action, const Info* info) noexcept
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = WindowHandle();
    data.uID = kIconId;
    if (action != NIM_DELETE) {
        data.uFlags = NIF_MESSAGE | NIF_ICON;
        data.uCallbackMessage = CallbackMessage;
        data.hIcon = icon_.get();
        if (!hint_.empty()) {
            data.uFlags |= NIF_TIP;
            const std::size_t n = hint_.size() < MaxTipLength ? hint_.size() : MaxTipLength;
            std::wmemcpy(data.szTip, hint_.c_str(), n);
            data.szTip[n] = L'\0';
        }
    }
    if (info) {
        data.uFlags |= NIF_INFO;
        CopyCut(data.szInfoTitle, info->Title, MaxInfoTitleLength);
        CopyCut(data.szInfo, info->Text, MaxInfoLength);
        // The icon's own picture says which icon to look for; no sound, as
        // the user is looking already.
        data.dwInfoFlags = NIIF_USER | NIIF_NOSOUND;
    }
    return Shell.Notify(action, &data) != FALSE;
}

bool TTrayIcon::TryAdd() noexcept
{
    // A busy shell can take an add after the call has given up on it, and then
    // refuses every further add of the same icon: after a failed add, a modify
    // that goes through says the icon is in.
    if (addFailed_ && Notify(NIM_MODIFY)) {
        added_ = true;
    } else {
        added_ = Notify(NIM_ADD);
    }
    addFailed_ = !added_;
    return added_;
}

void TTrayIcon::Add() noexcept
{
    StopRetrying();
    if (TryAdd())
        return;
    // At sign-in the taskbar may not be ready yet, and nothing else would
    // bring the icon before the next "TaskbarCreated".
    if (::SetTimer(WindowHandle(), RetryTimerId, Shell.RetryInterval, nullptr)) {
        retrying_ = true;
        retryStart_ = ::GetTickCount();
    }
}

void TTrayIcon::Retry() noexcept
{
    // The difference of two tick counts is right across their wrap.
    if (!visible_ || TryAdd() || ::GetTickCount() - retryStart_ >= Shell.RetryFor)
        StopRetrying();
}

void TTrayIcon::StopRetrying() noexcept
{
    // Once the icon is in, nothing wakes the program.
    if (retrying_)
        ::KillTimer(WindowHandle(), RetryTimerId);
    retrying_ = false;
}

bool TTrayIcon::ShowNotification(std::wstring_view title, std::wstring_view text) noexcept
{
    if (!visible_)
        return false;
    // The notification comes from the icon: without it in, nothing shows.
    if (!added_)
        Add();
    const Info info{title, text};
    return added_ && Notify(NIM_MODIFY, &info);
}

void TTrayIcon::SetRequestMessage(UINT msg) noexcept
{
    requestMessage_ = msg;
    LetThrough(WindowHandle(), msg);
}

void TTrayIcon::Remove() noexcept
{
    StopRetrying();
    Notify(NIM_DELETE);
    added_ = false;
    addFailed_ = false;
}

void TTrayIcon::MouseMessage(UINT mouseMsg)
{
    POINT p{};
    ::GetCursorPos(&p);
    const TShiftState shift = KeyState();
    switch (mouseMsg) {
    case WM_MOUSEMOVE:
        // A press without a move after this one lands here. The point the
        // callback was posted with would be the better one, taken when the
        // taskbar saw the move; but Wine, where this point stands in for
        // the icon's place at every press, posts with a position that can
        // trail the cursor by a whole move, and its cursor is right by the
        // time the callback is handled. Where the cursor rests, as it does
        // for a press, the two agree.
        lastMove_ = {p.x, p.y};
        moved_ = true;
        if (OnMouseMove) OnMouseMove(this, shift, p.x, p.y);
        break;
    case WM_LBUTTONDOWN:
        if (OnMouseDown) OnMouseDown(this, mbLeft, shift | MK_LBUTTON, p.x, p.y);
        clickPending_ = true;
        break;
    case WM_LBUTTONUP:
        if (clickPending_) {
            clickPending_ = false;
            if (OnClick) OnClick(this);
        }
        if (OnMouseUp) OnMouseUp(this, mbLeft, shift | MK_LBUTTON, p.x, p.y);
        break;
    case WM_RBUTTONDOWN:
        if (OnMouseDown) OnMouseDown(this, mbRight, shift | MK_RBUTTON, p.x, p.y);
        break;
    case WM_RBUTTONUP:
        if (OnMouseUp) OnMouseUp(this, mbRight, shift | MK_RBUTTON, p.x, p.y);
        break;
    case WM_MBUTTONDOWN:
        if (OnMouseDown) OnMouseDown(this, mbMiddle, shift | MK_MBUTTON, p.x, p.y);
        break;
    case WM_MBUTTONUP:
        if (OnMouseUp) OnMouseUp(this, mbMiddle, shift | MK_MBUTTON, p.x, p.y);
        break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        if (OnDblClick) OnDblClick(this);
        break;
    default:
        break;
    }
}

HRESULT TrayShell::ShellIconRect(const NOTIFYICONIDENTIFIER* icon, RECT* place) noexcept
{
    // Windows 7 brought the call.
    using GetRectFn = HRESULT(WINAPI*)(const NOTIFYICONIDENTIFIER*, RECT*);
    const HMODULE shell32 = ::GetModuleHandleW(L"shell32.dll");
    const auto getRect =
        shell32 ? reinterpret_cast<GetRectFn>(reinterpret_cast<void (*)()>(
                      ::GetProcAddress(shell32, "Shell_NotifyIconGetRect")))
                : nullptr;
    return getRect ? getRect(icon, place) : E_NOTIMPL;
}

IconArea TTrayIcon::Area() const
{
    NOTIFYICONIDENTIFIER icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = WindowHandle();
    icon.uID = kIconId;
    RECT place{};
    const HRESULT result = Shell.GetRect ? Shell.GetRect(&icon, &place) : E_NOTIMPL;
    const std::vector<PixelRect> places = IconPlacesNow();
    return IconAreaFrom(static_cast<std::int32_t>(result),
                        {place.left, place.top, place.right, place.bottom}, places.data(),
                        places.size(), moved_ ? &lastMove_ : nullptr);
}

LRESULT TTrayIcon::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == CallbackMessage) {
        MouseMessage(static_cast<UINT>(lParam));
        return 0;
    }
    if (msg == taskbarCreated_ && taskbarCreated_ != 0) {
        TaskbarCreated();
        return 0;
    }
    if (msg == requestMessage_ && requestMessage_ != 0) {
        if (OnRequest)
            OnRequest(this, wParam);
        return 0;
    }
    switch (msg) {
    case WM_SETTINGCHANGE:
        // The work area changes when the taskbar moves, also to a monitor of
        // another scale (Windows 10 lets it go to any monitor). This hidden
        // window never moves, so no WM_DPICHANGED tells it of that.
        if (wParam != SPI_SETWORKAREA)
            break;
        RefreshIcon();
        return 0;
    case WM_DISPLAYCHANGE:
    case 0x02E0: // WM_DPICHANGED
        // Monitors or their scale changed; the taskbar may draw the icon at
        // another size now. The hidden window itself has nothing to resize.
        RefreshIcon();
        return 0;
    case WM_TIMER:
        if (wParam == RetryTimerId) {
            Retry();
            return 0;
        }
        break;
    case WM_QUERYENDSESSION:
        return 1;
    case WM_ENDSESSION:
        if (wParam && visible_) {
            Remove();
            visible_ = false;
        }
        return 0;
    default:
        break;
    }
    return Window::HandleMessage(msg, wParam, lParam);
}

} // namespace fw
