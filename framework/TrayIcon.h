#pragma once
// The notification-area icon component.

#include "framework/Controls.h"
#include "framework/Dpi.h"
#include "framework/IconPress.h"
#include "framework/Window.h"

#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace fw {

// Mouse-button codes as the icon's events deliver them.
enum TMouseButton : std::uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

using TMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;

// How the icon reaches the notification area, and how it tries again when the
// shell would not take it. The program keeps these; a test puts a stand-in
// shell and shorter times here before the icon becomes visible.
struct TrayShell {
    // Notify and GetRect start as lambdas, not as the functions' addresses:
    // the type information of a function pointer that std::function keeps
    // would bring in the library's pointer, function and fundamental type
    // descriptions (1.5 KB), with one such member as with both.
    std::function<BOOL(DWORD action, NOTIFYICONDATAW* data)> Notify =
        [](DWORD action, NOTIFYICONDATAW* data) { return ::Shell_NotifyIconW(action, data); };
    // After a failed add, another try this often (ms)...
    UINT RetryInterval = 2000;
    // ...for this long (ms); after that only when the taskbar announces itself.
    DWORD RetryFor = 120000;
    // Where the taskbar shows the icon: Shell_NotifyIconGetRect where the
    // system has it, E_NOTIMPL where it has not.
    std::function<HRESULT(const NOTIFYICONIDENTIFIER* icon, RECT* place)> GetRect =
        [](const NOTIFYICONIDENTIFIER* icon, RECT* place) { return ShellIconRect(icon, place); };

    // The DPI of the monitor that holds the notification area, which sets the
    // size the taskbar draws the icon at. A plain function: nothing here needs
    // more, and a std::function would bring its handler and type description.
    UINT (*AreaDpi)() = &NotificationAreaDpi;

    static HRESULT ShellIconRect(const NOTIFYICONIDENTIFIER* icon, RECT* place) noexcept;
};

// The icon lives while Visible and the component exist. Mouse messages over it
// arrive on a hidden window of the component's own and become events; X and Y
// are the cursor's position when the message is handled. Visible is what the
// program asked for; whether the shell has the icon is Added.
class TTrayIcon : public TComponent, private Window {
public:
    static constexpr UINT CallbackMessage = WM_USER + 1;
    static constexpr std::size_t MaxTipLength = 127;
    // What the shell takes of a notification's title and text.
    static constexpr std::size_t MaxInfoTitleLength = 63;
    static constexpr std::size_t MaxInfoLength = 255;
    // The class of the hidden window: another process finds the icon by it.
    static constexpr wchar_t WindowClass[] = L"TunewellTrayIcon";
    // The timer of the tries after a failed add, on CallbackWindow.
    static constexpr UINT_PTR RetryTimerId = 1;

    explicit TTrayIcon(TComponent* owner);
    ~TTrayIcon() override;

    bool Visible() const noexcept { return visible_; }
    void SetVisible(bool visible);
    const std::wstring& Hint() const noexcept { return hint_; }
    void SetHint(const std::wstring& hint);
    // Takes ownership of the icon.
    void SetIcon(HICON icon);
    // Whether the shell has the icon, as its last answer to an add or a
    // modify said.
    bool Added() const noexcept { return added_; }

    TrayShell Shell;

    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    // The size the taskbar draws the icon at may have changed: a new taskbar,
    // a change of display scale or of monitors, the taskbar moved to another
    // monitor. The owner gives the icon at the new size with SetIcon, which
    // the shell then gets.
    TNotifyEvent OnRefreshIcon;

    // The hidden window that receives the icon's callbacks.
    HWND CallbackWindow() const noexcept { return WindowHandle(); }

    // A notification from the icon, with the icon's picture and without a
    // sound: a balloon, or a toast from Windows 10 on. An icon the shell has
    // not taken (a taskbar not ready at sign-in) is added first. Longer
    // texts are cut to what the shell takes. False when the shell did not
    // take it.
    bool ShowNotification(std::wstring_view title, std::wstring_view text) noexcept;

    // A message of the owner's own (registered by name, 0 for none) that
    // another process posts to the icon's window; OnRequest gets its wParam.
    // Let through from a less privileged sender, so that a copy started
    // normally reaches one running elevated.
    void SetRequestMessage(UINT msg) noexcept;
    std::function<void(TObject* sender, WPARAM wParam)> OnRequest;

    // Where a press lands on the icon, asked of the taskbar now: a call into
    // the taskbar's process, never to be made inside a low-level hook.
    IconArea Area() const;

private:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    struct Info {
        std::wstring_view Title;
        std::wstring_view Text;
    };
    bool Notify(DWORD action, const Info* info = nullptr) noexcept;
    bool TryAdd() noexcept;
    void Add() noexcept;
    void Retry() noexcept;
    void StopRetrying() noexcept;
    void Remove() noexcept;
    void MouseMessage(UINT mouseMsg);
    void TaskbarCreated() noexcept;
    void RefreshIcon();

    bool visible_ = false;
    bool added_ = false;
    // The last add failed; it may have landed all the same.
    bool addFailed_ = false;
    bool retrying_ = false;
    DWORD retryStart_ = 0;
    bool clickPending_ = false;
    // While set, SetIcon only keeps the icon: the caller tells the shell.
    bool holdNotify_ = false;
    // Where the cursor was when the latest mouse move over the icon was
    // handled.
    bool moved_ = false;
    PixelPoint lastMove_{0, 0};
    std::wstring hint_;
    UniqueIcon icon_;
    UINT taskbarCreated_ = 0;
    UINT requestMessage_ = 0;
};

} // namespace fw
