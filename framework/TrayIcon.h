#pragma once
// The notification-area icon component.

#include "framework/Controls.h"
#include "framework/Window.h"

#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <string>

namespace fw {

// Mouse-button codes as the icon's events deliver them.
enum TMouseButton : std::uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

using TMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;

// The icon lives while Visible and the component exist. Mouse messages over it
// arrive on a hidden window of the component's own and become events; X and Y
// are the cursor's position when the message is handled.
class TTrayIcon : public TComponent, private Window {
public:
    static constexpr UINT CallbackMessage = WM_USER + 1;
    static constexpr std::size_t MaxTipLength = 127;

    explicit TTrayIcon(TComponent* owner);
    ~TTrayIcon() override;

    bool Visible() const noexcept { return visible_; }
    void SetVisible(bool visible);
    const std::wstring& Hint() const noexcept { return hint_; }
    void SetHint(const std::wstring& hint);
    // Takes ownership of the icon.
    void SetIcon(HICON icon);

    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

    // The hidden window that receives the icon's callbacks.
    HWND CallbackWindow() const noexcept { return WindowHandle(); }

private:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Notify(DWORD action) noexcept;
    void MouseMessage(UINT mouseMsg);

    bool visible_ = false;
    bool clickPending_ = false;
    std::wstring hint_;
    UniqueIcon icon_;
    UINT taskbarCreated_ = 0;
};

} // namespace fw
