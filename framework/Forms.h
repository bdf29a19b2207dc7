#pragma once
// The application object, forms, the picture control and the message hook.

#include "framework/Controls.h"
#include "framework/WheelRoute.h"
#include "framework/Window.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fw {

class TForm;
class TApplicationEvents;

using TMessageEvent = std::function<void(MSG& msg, bool& handled)>;

// The application: COM for the thread, the hidden application window that owns
// every form (and so keeps them off the taskbar), the message loop with its
// hook, and the exception report.
class TApplication : public TComponent, private Window {
public:
    TApplication();
    ~TApplication() override;

    // Initialises COM on this thread and creates the application window.
    void Initialize();

    const std::wstring& Title() const noexcept { return title_; }
    void SetTitle(const std::wstring& title);
    std::wstring HelpFile;
    int HintPause = 500;
    int HintHidePause = 2500;
    bool ShowMainForm = true;

    TForm* MainForm() const noexcept { return mainForm_; }
    HWND Handle() const noexcept { return WindowHandle(); }

    // Creates a form owned by the application; the first one becomes the main form.
    template <typename T>
    T* CreateForm()
    {
        T* form = TComponent::Create<T>(this);
        if (!mainForm_)
            mainForm_ = form;
        return form;
    }

    // Shows the main form and runs the loop until Terminate; then shuts down.
    void Run();
    // Retrieves and handles one message; false once the quit message came.
    bool ProcessMessage();
    void Terminate() noexcept;
    bool Terminated() const noexcept { return terminated_; }

    // The exception report: a modal error box over the active form, or over the
    // application window before any form was active.
    void ShowException(const std::wstring& message) noexcept;

    // Work to do after the forms are destroyed and before COM is uninitialised.
    void AddFinalizer(std::function<void()> finalizer) { finalizers_.push_back(std::move(finalizer)); }
    // Destroys the forms, runs the finalizers and uninitialises COM; once only.
    void Shutdown() noexcept;

    // The form that last took the focus; it stays so while hidden.
    TForm* ActiveForm() const noexcept { return activeForm_; }
    void SetActiveForm(TForm* form) noexcept { activeForm_ = form; }

    void AddMessageHook(TApplicationEvents* events) { hooks_.push_back(events); }
    void RemoveMessageHook(TApplicationEvents* events) noexcept;

private:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Dispatch(MSG& msg);

    std::wstring title_;
    TForm* mainForm_ = nullptr;
    TForm* activeForm_ = nullptr;
    bool comInitialized_ = false;
    bool terminated_ = false;
    bool shutDown_ = false;
    std::vector<TApplicationEvents*> hooks_;
    std::vector<std::function<void()>> finalizers_;
};

extern TApplication* Application;

// Hooks the application's loop: OnMessage sees every retrieved message before
// it is translated and dispatched.
class TApplicationEvents : public TComponent {
public:
    explicit TApplicationEvents(TComponent* owner);
    ~TApplicationEvents() override;
    TMessageEvent OnMessage;
};

enum class TFormStyle { fsNormal, fsStayOnTop };

// The new DPI of a form's window.
using TDpiChangedEvent = std::function<void(TObject* sender, UINT dpi)>;

// A borderless top-level form owned by the application window.
class TForm : public TWinControl, private Window {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    HWND Handle() override;
    bool HandleAllocated() const noexcept override { return WindowHandle() != nullptr; }

    std::wstring Caption;
    TColor Color = clBtnFace;
    TFormStyle FormStyle = TFormStyle::fsNormal;
    bool AlphaBlend = false;
    BYTE AlphaBlendValue = 255;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnActivate;
    // The window landed on a monitor of another scale (WM_DPICHANGED). The
    // form keeps its place and size unless the handler changes them: the
    // system's suggested rectangle is not taken.
    TDpiChangedEvent OnDpiChanged;

    int ClientWidth() const noexcept { return Width(); }
    void SetClientWidth(int width) { SetWidth(width); }
    void SetBounds(int left, int top, int width, int height) override;

    bool Visible() const noexcept { return visible_; }
    void Show();
    // Hides the form; it takes the wheel no longer, from this moment on.
    void Hide();
    void Close();
    // While the form stays shown, every vertical wheel event within the zone
    // comes to it as a WM_MOUSEWHEEL, whatever window is under the cursor
    // (see WheelRoute), and a left or right press on the icon's place raises
    // OnIconPress; beyond the zone the wheel stays with the window under the
    // cursor. Its hide and its destruction end that. Nothing happens while
    // the form is hidden; a second call while it is shown only hands over the
    // zone and the icon's place.
    void TakeWheel(const WheelZone& zone, const IconArea& icon = IconArea{}) noexcept;
    // Shows the form taking the wheel as TakeWheel does, the hook in place
    // before the form becomes visible: a notch that comes as the form appears
    // is the form's.
    void ShowTakingWheel(const WheelZone& zone, const IconArea& icon = IconArea{});
    bool TakesWheel() const noexcept { return wheelRoute_.Taken(); }
    // A new place of the icon, while the form takes the wheel.
    void SetIconArea(const IconArea& icon) noexcept { wheelRoute_.SetIconArea(icon); }
    // The thread of the wheel's hook while it runs, 0 otherwise.
    DWORD WheelThreadId() const noexcept { return wheelRoute_.ThreadId(); }
    // What the hook's thread last reported, and whether it has caught up.
    WheelRoute::Status WheelStatus() const noexcept { return wheelRoute_.CurrentStatus(); }

    // A physical press on the icon seen while the form took the wheel: the
    // button code of the icon's events (0 left, 1 right) and the press's
    // screen point.
    std::function<void(TObject* sender, std::uint8_t button, int x, int y)> OnIconPress;

protected:
    // The window class name: the form's class name.
    virtual const wchar_t* WindowClassName() const noexcept { return L"TForm"; }
    // Runs OnCreate; an exception that escapes it is reported and creation goes on.
    void DoCreate() noexcept;

private:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void CreateHandle();
    void CreateHints(const MSG& firstMove);
    void ApplyHintDelays() noexcept;

    bool visible_ = false;
    WheelRoute wheelRoute_;
    HWND tooltip_ = nullptr;
    bool hintsCreated_ = false;
    // The window's DPI as the latest WM_DPICHANGED gave it; 0 before any.
    UINT dpi_ = 0;
};

// Draws a bitmap; when Transparent, without the pixels of the colour of its
// bottom-left pixel.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner) : TGraphicControl(owner) {}
    TBitmap Picture;
    bool Transparent = false;

protected:
    void Paint() override;
};

} // namespace fw

namespace fw {

// Marks that the program carries the visual-styles manifest; the manifest
// itself is a resource of the executable.
class TXPManifest : public TComponent {
public:
    explicit TXPManifest(TComponent* owner) noexcept : TComponent(owner) {}
};

} // namespace fw
