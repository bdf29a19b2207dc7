#include "framework/Forms.h"

#include "framework/Dpi.h"
#include "framework/Exception.h"
#include "framework/Menus.h"

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>

namespace fw {

TApplication* Application = nullptr;

namespace {

// WM_DPICHANGED, for headers that predate Windows 8.1.
constexpr UINT kDpiChanged = 0x02E0;

// The pieces of `whole` that none of `covers` overlaps.
std::vector<RECT> Uncovered(const RECT& whole, const std::vector<RECT>& covers)
{
    std::vector<RECT> pieces{whole};
    for (const RECT& c : covers) {
        std::vector<RECT> next;
        for (const RECT& p : pieces) {
            RECT meet{};
            if (!::IntersectRect(&meet, &p, &c)) {
                next.push_back(p);
                continue;
            }
            if (p.top < meet.top) next.push_back(RECT{p.left, p.top, p.right, meet.top});
            if (meet.bottom < p.bottom) next.push_back(RECT{p.left, meet.bottom, p.right, p.bottom});
            if (p.left < meet.left) next.push_back(RECT{p.left, meet.top, meet.left, meet.bottom});
            if (meet.right < p.right) next.push_back(RECT{meet.right, meet.top, p.right, meet.bottom});
        }
        pieces.swap(next);
    }
    return pieces;
}

// The common controls (the hint window) from the system, loaded on first use;
// the program's manifest picks their visual-styles version.
bool LoadCommonControls() noexcept
{
    static const bool loaded = [] {
        HMODULE comctl = ::LoadLibraryW(L"comctl32.dll");
        if (!comctl)
            return false;
        using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
        auto init = reinterpret_cast<InitFn>(
            reinterpret_cast<void*>(::GetProcAddress(comctl, "InitCommonControlsEx")));
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
        return init && init(&icc);
    }();
    return loaded;
}

using SetLayeredWindowAttributesFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);

// Looked up at run time: a system without layered windows gets an opaque form.
SetLayeredWindowAttributesFn LayeredAttributesFunction() noexcept
{
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    if (!user32)
        return nullptr;
    return reinterpret_cast<SetLayeredWindowAttributesFn>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "SetLayeredWindowAttributes")));
}

} // namespace

// ---------------------------------------------------------------- TApplication

TApplication::TApplication() : TComponent(nullptr)
{
    Application = this;
}

TApplication::~TApplication()
{
    Shutdown();
    DestroyWindowHandle();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    comInitialized_ = SUCCEEDED(::CoInitialize(nullptr));
    // A tool window that is never shown: it owns the forms, so none of them gets
    // a taskbar button, and it receives the hot keys and the menu commands.
    CreateWindowHandle(L"TunewellApplication", 0, WS_EX_TOOLWINDOW,
                       WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, title_.c_str(), 0, 0,
                       0, 0, nullptr);
}

void TApplication::SetTitle(const std::wstring& title)
{
    title_ = title;
    if (Handle())
        ::SetWindowTextW(Handle(), title_.c_str());
}

void TApplication::Run()
{
    if (mainForm_ && ShowMainForm) {
        try {
            mainForm_->Show();
        } catch (...) {
            ReportCurrentException();
        }
    }
    while (ProcessMessage()) {
    }
}

bool TApplication::ProcessMessage()
{
    MSG msg{};
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
        terminated_ = true;
        return false;
    }
    Dispatch(msg);
    return true;
}

void TApplication::Dispatch(MSG& msg)
{
    bool handled = false;
    try {
        for (TApplicationEvents* hook : std::vector<TApplicationEvents*>(hooks_)) {
            if (hook->OnMessage)
                hook->OnMessage(msg, handled);
        }
    } catch (...) {
        // The message that raised is not dispatched.
        ReportCurrentException();
        TGraphicControl::FreeDeviceContexts();
        return;
    }
    if (!handled) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    TGraphicControl::FreeDeviceContexts();
}

void TApplication::Terminate() noexcept
{
    ::PostQuitMessage(0);
}

void TApplication::ShowException(const std::wstring& message) noexcept
{
    HWND owner = (activeForm_ && activeForm_->HandleAllocated()) ? activeForm_->Handle() : Handle();
    const std::wstring text = ReportText(message);
    ::MessageBoxW(owner, text.c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
}

void TApplication::Shutdown() noexcept
{
    if (shutDown_)
        return;
    shutDown_ = true;
    activeForm_ = nullptr;
    mainForm_ = nullptr;
    DestroyComponents();
    for (auto& finalizer : finalizers_)
        finalizer();
    finalizers_.clear();
    if (comInitialized_) {
        comInitialized_ = false;
        ::CoUninitialize();
    }
}

void TApplication::RemoveMessageHook(TApplicationEvents* events) noexcept
{
    hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), events), hooks_.end());
}

LRESULT TApplication::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CLOSE:
        // Closing the application closes the main form, which ends the program.
        if (mainForm_)
            mainForm_->Close();
        return 0;
    case WM_ENDSESSION:
        if (wParam) {
            // The session ends: the system may end the process once this returns,
            // so the orderly shutdown happens here and now.
            Shutdown();
            ::ExitProcess(0);
        }
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == 0 && lParam == 0 && TPopupMenu::DispatchCommand(LOWORD(wParam)))
            return 0;
        break;
    default:
        break;
    }
    return Window::HandleMessage(msg, wParam, lParam);
}

TApplicationEvents::TApplicationEvents(TComponent* owner) : TComponent(owner)
{
    if (Application)
        Application->AddMessageHook(this);
}

TApplicationEvents::~TApplicationEvents()
{
    if (Application)
        Application->RemoveMessageHook(this);
}

// ---------------------------------------------------------------- TForm

TForm::TForm(TComponent* owner) : TWinControl(owner) {}

TForm::~TForm()
{
    // No wheel is posted to a window on its way out, and the hook's thread
    // ends with the form, on every way out of the program.
    wheelRoute_.End();
    // The handlers belong to the derived form, gone by now: the window's last
    // messages must call none of them.
    OnCreate = nullptr;
    OnIconPress = nullptr;
    OnShow = nullptr;
    OnActivate = nullptr;
    // The controls go first: they still speak to this form while they are freed.
    DestroyComponents();
    if (tooltip_)
        ::DestroyWindow(tooltip_);
    if (Application && Application->ActiveForm() == this)
        Application->SetActiveForm(nullptr);
    DestroyWindowHandle();
}

HWND TForm::Handle()
{
    if (!HandleAllocated())
        CreateHandle();
    return WindowHandle();
}

void TForm::CreateHandle()
{
    const DWORD exStyle = AlphaBlend ? WS_EX_LAYERED : 0;
    HWND owner = Application ? Application->Handle() : nullptr;
    HWND wnd = CreateWindowHandle(WindowClassName(), 0, exStyle, WS_POPUP | WS_CLIPSIBLINGS,
                                  Caption.c_str(), Left(), Top(), Width(), Height(), owner);
    if (AlphaBlend) {
        if (auto setAttributes = LayeredAttributesFunction())
            setAttributes(wnd, 0, AlphaBlendValue, LWA_ALPHA);
    }
    if (FormStyle == TFormStyle::fsStayOnTop)
        ::SetWindowPos(wnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    const bool same = left == Left() && top == Top() && width == Width() && height == Height();
    TControl::SetBounds(left, top, width, height);
    if (!same && HandleAllocated())
        ::SetWindowPos(WindowHandle(), nullptr, left, top, width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show()
{
    HWND wnd = Handle();
    if (!visible_) {
        visible_ = true;
        ApplyHintDelays();
        if (OnShow)
            OnShow(this);
        ::ShowWindow(wnd, SW_SHOWNORMAL);
    }
    ::SetWindowPos(wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TForm::Hide()
{
    // Every hide passes here, whoever asks for it: the wheel goes back to the
    // window under the cursor at once, and a hidden program has no hook to
    // wake it once the hook's thread has come round to removing it.
    wheelRoute_.Release();
    if (!visible_)
        return;
    visible_ = false;
    if (HandleAllocated())
        ::ShowWindow(WindowHandle(), SW_HIDE);
}

void TForm::TakeWheel(const WheelZone& zone, const IconArea& icon) noexcept
{
    if (visible_ && HandleAllocated())
        wheelRoute_.Take(WindowHandle(), zone, icon);
}

void TForm::ShowTakingWheel(const WheelZone& zone, const IconArea& icon)
{
    wheelRoute_.Take(Handle(), zone, icon);
    Show();
}

void TForm::Close()
{
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else
        Hide();
}

void TForm::DoCreate() noexcept
{
    try {
        if (OnCreate)
            OnCreate(this);
    } catch (...) {
        ReportCurrentException();
    }
}

// The hints of the child controls, each over the part of it that no later
// control covers. The common controls are loaded only now, when the mouse
// first moves over the form: a program that is never pointed at never pays
// for them.
void TForm::CreateHints(const MSG& firstMove)
{
    hintsCreated_ = true;
    std::vector<std::pair<TControl*, RECT>> tools;
    const auto& controls = Controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        TControl* control = controls[i];
        const bool show = control->ParentShowHint ? false : control->ShowHint;
        if (!show || control->Hint.empty())
            continue;
        std::vector<RECT> covers;
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            covers.push_back(controls[j]->BoundsRect());
        for (const RECT& piece : Uncovered(control->BoundsRect(), covers))
            tools.emplace_back(control, piece);
    }
    if (tools.empty() || !LoadCommonControls())
        return;
    HWND wnd = WindowHandle();
    tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, wnd, nullptr,
                                 Instance(), nullptr);
    if (!tooltip_)
        return;
    // Lets the hint break its lines at CR LF. The width is in physical
    // pixels, so it grows with the scale, or the text would wrap earlier the
    // larger the system draws it.
    const UINT dpi =
        dpi_ ? dpi_ : DpiOfMonitor(::MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST));
    ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, ::MulDiv(400, static_cast<int>(dpi), 96));
    UINT id = 1;
    for (auto& tool : tools) {
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        info.uFlags = TTF_SUBCLASS;
        info.hwnd = wnd;
        info.uId = id++;
        info.rect = tool.second;
        info.lpszText = const_cast<wchar_t*>(tool.first->Hint.c_str());
        ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
    ApplyHintDelays();
    // The move that brought the hints here starts the wait for the first one.
    MSG relay = firstMove;
    ::SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
}

void TForm::ApplyHintDelays() noexcept
{
    if (!tooltip_ || !Application)
        return;
    ::SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(Application->HintPause, 0));
    ::SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(Application->HintHidePause, 0));
}

LRESULT TForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND wnd = WindowHandle();
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT client{};
        ::GetClientRect(wnd, &client);
        UniqueBrush brush(::CreateSolidBrush(ColorToRGB(Color)));
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, brush.get());
        return 1;
    }
    case WM_PAINT: {
        PaintDc dc(wnd);
        PaintControls(dc.get(), dc.dirty());
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!hintsCreated_)
            CreateHints(MSG{wnd, msg, wParam, lParam, static_cast<DWORD>(::GetMessageTime()), {}});
        const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (TControl* control = ControlAtPos(p))
            control->MouseMove(static_cast<TShiftState>(wParam), p.x - control->Left(),
                               p.y - control->Top());
        return 0;
    }
    case WM_SETFOCUS:
        // Activation is raised once per form taking over as the focused form; a
        // hidden form keeps that standing.
        if (Application && Application->ActiveForm() != this) {
            Application->SetActiveForm(this);
            if (OnActivate)
                OnActivate(this);
        }
        return 0;
    case WM_CLOSE:
        Close();
        return 0;
    case kDpiChanged:
        dpi_ = LOWORD(wParam);
        if (OnDpiChanged)
            OnDpiChanged(this, LOWORD(wParam));
        // The hint areas follow the controls' bounds again at the next move.
        if (tooltip_) {
            ::DestroyWindow(tooltip_);
            tooltip_ = nullptr;
        }
        hintsCreated_ = false;
        return 0;
    case WheelRoute::PressMessage:
        // Also after a hide: the press was taken while the form was shown.
        if (OnIconPress)
            OnIconPress(this, static_cast<std::uint8_t>(wParam),
                        static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 0;
    default:
        break;
    }
    return Window::HandleMessage(msg, wParam, lParam);
}

// ---------------------------------------------------------------- TImage

void TImage::Paint()
{
    if (Picture.Width() > 0 && Picture.Height() > 0)
        Canvas().Draw(0, 0, Picture, Transparent);
}

} // namespace fw
