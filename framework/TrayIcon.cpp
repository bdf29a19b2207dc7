#include "framework/TrayIcon.h"

#include "framework/Forms.h"

#include <cwchar>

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
} // namespace

TTrayIcon::TTrayIcon(TComponent* owner) : TComponent(owner)
{
    // The shell announces a new taskbar with this broadcast; the icon is added again.
    taskbarCreated_ = ::RegisterWindowMessageW(L"TaskbarCreated");
    // A hidden top-level window, not a message-only one: only top-level windows
    // hear the broadcast. CS_DBLCLKS lets the shell report double-clicks.
    CreateWindowHandle(L"TunewellTrayIcon", CS_DBLCLKS, WS_EX_TOOLWINDOW, WS_POPUP, L"", 0, 0, 0,
                       0, nullptr);
    if (Application)
        hint_ = Application->Title();
}

TTrayIcon::~TTrayIcon()
{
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
    DestroyWindowHandle();
}

void TTrayIcon::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    Notify(visible ? NIM_ADD : NIM_DELETE);
}

void TTrayIcon::SetHint(const std::wstring& hint)
{
    if (hint == hint_)
        return;
    hint_ = hint;
    if (visible_)
        Notify(NIM_MODIFY);
}

void TTrayIcon::SetIcon(HICON icon)
{
    icon_.reset(icon);
    if (visible_)
        Notify(NIM_MODIFY);
}

void TTrayIcon::Notify(DWORD action) noexcept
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
    // A failed add is passed over: the icon comes back when the taskbar announces itself.
    ::Shell_NotifyIconW(action, &data);
}

void TTrayIcon::MouseMessage(UINT mouseMsg)
{
    POINT p{};
    ::GetCursorPos(&p);
    const TShiftState shift = KeyState();
    switch (mouseMsg) {
    case WM_MOUSEMOVE:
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

LRESULT TTrayIcon::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == CallbackMessage) {
        MouseMessage(static_cast<UINT>(lParam));
        return 0;
    }
    if (msg == taskbarCreated_ && taskbarCreated_ != 0) {
        if (visible_)
            Notify(NIM_ADD);
        return 0;
    }
    switch (msg) {
    case WM_QUERYENDSESSION:
        return 1;
    case WM_ENDSESSION:
        if (wParam && visible_) {
            Notify(NIM_DELETE);
            visible_ = false;
        }
        return 0;
    default:
        break;
    }
    return Window::HandleMessage(msg, wParam, lParam);
}

} // namespace fw
