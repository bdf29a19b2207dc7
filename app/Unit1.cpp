#include "app/Unit1.h"

#include "app/AboutText.h"
#include "audio/EndpointVolume.h"
#include "audio/WaveVolume.h"
#include "framework/AsyncKeys.h"
#include "framework/Dpi.h"
#include "framework/Exception.h"
#include "framework/IconResource.h"
#include "input/HotKeys.h"
#include "input/MessageHook.h"
#include "popup/DisplayScale.h"
#include "popup/Placement.h"
#include "popup/RegionFromPicture.h"
#include "popup/StartupHide.h"
#include "popup/StartupHideTimer.h"

#include <shellapi.h>

TTunewellForm* TunewellForm = nullptr;
void (*ShowNearAfterShow)() = nullptr;
audio::VolumeState Volume;
input::TrayState Tray;

namespace {

// The start-up show's one-shot hide.
popup::StartupHide StartupShow;

// The whole multiple the popup is drawn at now; 0 before the first.
std::int32_t PopupScale = 0;
// The tray icon's size in pixels now; 0 before the first.
int TrayIconSize = 0;

// The program's icon at the size the taskbar draws it: the small-icon size at
// the DPI of the notification area's monitor, made at exactly that size from
// the icon's own image of that size or reduced from a larger one, never
// enlarged from a smaller one.
HICON LoadTrayIcon(int size)
{
    return fw::LoadIconAtSize(fw::Instance(), L"MAINICON", size);
}

void RefreshTrayIcon(fw::TTrayIcon& icon, bool always)
{
    const int size = fw::SmallIconSizeForDpi(icon.Shell.AreaDpi());
    if (size == TrayIconSize && !always)
        return;
    TrayIconSize = size;
    icon.SetIcon(LoadTrayIcon(size));
}

void CALLBACK HideTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    try {
        if (TunewellForm)
            popup::ApplyStartupHideStep(*TunewellForm, StartupShow.TimerFired(), &HideTimerProc);
    } catch (...) {
        fw::ReportCurrentException();
    }
}

void StartHideTimer()
{
    popup::ApplyStartupHideStep(*TunewellForm, StartupShow.Activated(), &HideTimerProc);
}

// What the tray's state machine needs of the form and the platform.
class FormTrayPort final : public input::TrayPort {
public:
    explicit FormTrayPort(TTunewellForm& form) noexcept : form_(form) {}

    input::ScreenPoint CursorPos() override
    {
        POINT p{};
        ::GetCursorPos(&p);
        return {p.x, p.y};
    }
    bool PopupVisible() override { return form_.Visible(); }
    void ShowNear(std::int32_t X, std::int32_t Y) override { form_.ShowNear(X, Y); }
    void HidePopup() override { form_.Hide(); }
    void ForegroundPopup() override { ::SetForegroundWindow(form_.Handle()); }
    void StepUp() override { form_.StepUp(); }
    void StepDown() override { form_.StepDown(); }
    void PopupTrayMenu(std::int32_t X, std::int32_t Y) override { form_.TrayMenu->Popup(X, Y); }
    void SetTimerEnabled(bool enabled) override { form_.Timer->SetEnabled(enabled); }
    // The buttons as the mouse has them, whatever the swap.
    fw::PhysicalKeys ButtonsDown() override { return fw::AsyncKeys(); }
    bool ButtonsSwapped() override { return fw::ButtonsSwapped(); }
    std::uint32_t CursorDpi() override
    {
        POINT p{};
        ::GetCursorPos(&p);
        return fw::DpiOfMonitor(fw::MonitorAt(p, nullptr, nullptr));
    }

private:
    TTunewellForm& form_;
};

} // namespace

TTunewellForm::TTunewellForm(fw::TComponent* owner) : fw::TForm(owner)
{
    using namespace std::placeholders;
    TunewellForm = this;
    // A new form starts at its design size, with no icon loaded yet.
    PopupScale = 0;
    TrayIconSize = 0;
    SetLoading(true);

    // The stored design.
    Name = L"TunewellForm";
    Caption = L"TunewellForm";
    SetBounds(192, 114, 115, 163);
    Color = fw::clBtnFace;
    FormStyle = fw::TFormStyle::fsStayOnTop;
    AlphaBlend = true;
    AlphaBlendValue = 180;
    OnCreate = [this](fw::TObject* s) { FormCreate(s); };
    OnActivate = [this](fw::TObject* s) { FormActivate(s); };
    OnShow = [this](fw::TObject* s) { FormShow(s); };
    OnDpiChanged = [this](fw::TObject*, UINT dpi) { ScaleTo(dpi); };
    OnIconPress = [this](fw::TObject* s, std::uint8_t b, int x, int y) { FormIconPress(s, b, x, y); };

    Image1 = Create<fw::TImage>(this);
    Image1->Name = L"Image1";
    Image1->SetParent(this);
    Image1->SetBounds(0, 0, 115, 163);
    Image1->Picture.LoadFromResourceName(fw::Instance(), L"BACKGROUND");
    Image1->Transparent = true;
    Image1->ParentShowHint = false;
    Image1->ShowHint = true;
    Image1->Hint = app::PopupHintText();

    RLed1 = Create<meter::TRLed>(this);
    RLed1->Name = L"RLed1";
    RLed1->SetLoading(true);
    RLed1->SetParent(this);
    RLed1->SetBounds(0, 28, 26, 134);
    RLed1->SetColorLow(fw::clLime);
    RLed1->SetColorHi(fw::clRed);
    RLed1->SetMaxValue(100);
    RLed1->SetBackColor(fw::clBlack);
    RLed1->SetBarSize(4);
    RLed1->SetPosition(0);
    RLed1->SetBreakPos(35);
    RLed1->OnMouseMove = [this](fw::TObject* s, fw::TShiftState sh, int x, int y) {
        Image1MouseMove(s, sh, x, y);
    };
    RLed1->SetLoading(false);

    ApplicationEvents1 = Create<fw::TApplicationEvents>(this);
    ApplicationEvents1->Name = L"ApplicationEvents1";
    ApplicationEvents1->OnMessage = [this](MSG& m, bool& h) { ApplicationEvents1Message(m, h); };

    TrayMenu = Create<fw::TPopupMenu>(this);
    TrayMenu->Name = L"TrayMenu";
    About1 = Create<fw::TMenuItem>(this);
    About1->Name = L"About1";
    About1->Caption = L"About";
    About1->OnClick = [this](fw::TObject* s) { About1Click(s); };
    Help1 = Create<fw::TMenuItem>(this);
    Help1->Name = L"Help1";
    Help1->Caption = L"Help";
    Help1->OnClick = [this](fw::TObject* s) { Help1Click(s); };
    N1 = Create<fw::TMenuItem>(this);
    N1->Name = L"N1";
    N1->Caption = L"-";
    Exit1 = Create<fw::TMenuItem>(this);
    Exit1->Name = L"Exit1";
    Exit1->Caption = L"Exit";
    Exit1->OnClick = [this](fw::TObject* s) { Exit1Click(s); };
    TrayMenu->Add(About1);
    TrayMenu->Add(Help1);
    TrayMenu->Add(N1);
    TrayMenu->Add(Exit1);

    XPManifest1 = Create<fw::TXPManifest>(this);
    XPManifest1->Name = L"XPManifest1";

    // Enabled from creation: the first tick finds nothing to do and stops it.
    Timer = Create<fw::TTimer>(this);
    Timer->Name = L"Timer";
    Timer->SetInterval(80);
    Timer->SetOnTimer([this](fw::TObject* s) { TimerTimer(s); });

    TrayIcon = Create<fw::TTrayIcon>(this);
    TrayIcon->Name = L"TrayIcon";
    RefreshTrayIcon(*TrayIcon, true);
    TrayIcon->OnRefreshIcon = [this](fw::TObject*) { RefreshTrayIcon(*TrayIcon, false); };
    TrayIcon->OnClick = [this](fw::TObject* s) { TrayIconClick(s); };
    TrayIcon->OnDblClick = [this](fw::TObject* s) { TunewellMenu(s); };
    TrayIcon->OnMouseMove = [this](fw::TObject* s, fw::TShiftState sh, int x, int y) {
        TrayIcon1MouseMove(s, sh, x, y);
    };
    TrayIcon->OnMouseUp = [this](fw::TObject* s, fw::TMouseButton b, fw::TShiftState sh, int x,
                                 int y) { TrayIconMouseUp(s, b, sh, x, y); };
    TrayIcon->OnMouseDown = [this](fw::TObject* s, fw::TMouseButton b, fw::TShiftState sh, int x,
                                   int y) { TrayIconMouseDown(s, b, sh, x, y); };
    TrayIcon->SetVisible(true);

    SetLoading(false);
    DoCreate();
}

void TTunewellForm::FormCreate(fw::TObject*)
{
    Volume.UseEndpointVolume = audio::UseEndpointVolumeFromVersion();
    fw::Application->HintHidePause = 10000;
    fw::Application->HintPause = 500;
    // The start-up show: off every monitor, drawn for the primary display.
    const UINT dpi = fw::DpiOfMonitor(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
    SetLeft(popup::StartupLeft(::GetSystemMetrics(SM_XVIRTUALSCREEN), popup::MetricsForDpi(dpi)));
    ScaleTo(dpi);
    input::RegisterHotKeys(fw::Application->Handle());
    TrayIcon->SetHint(L"Tunewell\rDouble click for menu.");
    InitVolume();
}

void TTunewellForm::InitVolume(const audio::WaveOutApi& waveOut)
{
    if (Volume.UseEndpointVolume) {
        if (!audio::OpenEndpointVolume(Volume)) {
            // No volume control: the meter keeps its stored values and the steps
            // do nothing.
            ::MessageBoxW(fw::Application->Handle(), L":(", fw::Application->Title().c_str(),
                          MB_OK);
            return;
        }
        audio::ReadVolumeStepInfo(Volume);
        RLed1->SetMaxValue(static_cast<std::int32_t>(Volume.StepCount));
        RLed1->SetPosition(static_cast<std::int32_t>(Volume.CurrentStep));
    } else {
        RLed1->SetMaxValue(static_cast<std::int32_t>(audio::WaveFullLevel));
        RLed1->SetPosition(static_cast<std::int32_t>(audio::InitWaveVolume(Volume, waveOut)));
    }
}

void TTunewellForm::StepUp()
{
    if (Volume.UseEndpointVolume)
        VolumeUp6();
    else
        VolumeUp();
}

void TTunewellForm::StepDown()
{
    if (Volume.UseEndpointVolume)
        VolumeDown6();
    else
        VolumeDown();
}

void TTunewellForm::VolumeUp()
{
    RLed1->SetPosition(static_cast<std::int32_t>(audio::WaveStepUp(Volume)));
}

void TTunewellForm::VolumeDown()
{
    RLed1->SetPosition(static_cast<std::int32_t>(audio::WaveStepDown(Volume)));
}

void TTunewellForm::VolumeUp6()
{
    if (auto position = audio::EndpointStepUp(Volume))
        RLed1->SetPosition(static_cast<std::int32_t>(*position));
}

void TTunewellForm::VolumeDown6()
{
    if (auto position = audio::EndpointStepDown(Volume))
        RLed1->SetPosition(static_cast<std::int32_t>(*position));
}

void TTunewellForm::ApplicationEvents1Message(MSG& Msg, bool&)
{
    switch (input::HookStepFor(Msg.message, static_cast<std::uint64_t>(Msg.wParam))) {
    case input::HookStep::StepUp:
        StepUp();
        break;
    case input::HookStep::StepDown:
        StepDown();
        break;
    case input::HookStep::None:
        break;
    }
}

void TTunewellForm::ScaleTo(std::uint32_t dpi)
{
    const popup::PopupMetrics m = popup::MetricsForDpi(dpi);
    if (m.K == PopupScale)
        return; // drawn at this multiple already: the placed size stays
    const bool first = PopupScale == 0;
    PopupScale = m.K;
    if (!first || m.K != 1) {
        // The picture, its region and the meter at K times the design, each
        // design pixel a K x K block.
        if (m.K == 1) {
            Image1->Picture.LoadFromResourceName(fw::Instance(), L"BACKGROUND");
        } else {
            fw::TBitmap design;
            design.LoadFromResourceName(fw::Instance(), L"BACKGROUND");
            Image1->Picture.AssignScaled(design, m.K);
        }
        Image1->SetBounds(0, 0, popup::kPictureWidth * m.K, popup::kPopupHeight * m.K);
        RLed1->SetBounds(0, popup::kMeterTop * m.K, popup::kMeterWidth * m.K,
                         popup::kMeterHeight * m.K);
        RLed1->SetPixelScale(m.K);
    }
    SetBounds(Left(), Top(), m.Width, m.Height);
    {
        fw::UniqueRegion region = popup::RegionFromPicture(Image1->Picture);
        // The system owns the region from here on.
        ::SetWindowRgn(Handle(), region.release(), TRUE);
    }
    if (!first)
        ::InvalidateRect(Handle(), nullptr, TRUE);
}

void TTunewellForm::ShowNear(int X, int Y)
{
    // The monitor under the cursor, and its scale, before the window shows:
    // the window is placed once, at its final size.
    RECT monitor{};
    RECT work{};
    const HMONITOR where = fw::MonitorAt(POINT{X, Y}, &monitor, &work);
    const UINT dpi = fw::DpiOfMonitor(where);
    ScaleTo(dpi);
    const popup::PopupPosition at = popup::PlaceOnMonitor(
        X, Y, popup::ScreenRect{monitor.left, monitor.top, monitor.right, monitor.bottom},
        popup::ScreenRect{work.left, work.top, work.right, work.bottom}, popup::MetricsForDpi(dpi));
    SetLeft(at.Left);
    SetTop(at.Top);
    // The wheel comes to the popup while it is up, wherever the system would
    // send it: under the cursor (Windows 10 and later) that is the taskbar.
    // It is the popup's as far from where the hover began as the hover
    // itself reaches, by the tick's own measure at the scale of the monitor
    // where it began; a notch beyond goes to the window under the cursor,
    // even while a slow step holds up the tick that will hide the popup. A press on the icon meanwhile starts the hold at
    // once, whenever the taskbar gets round to reporting it. The hook is in
    // before the popup shows, so a notch that comes as it appears is a step.
    const input::ScreenPoint origin = Tray.HoverActive ? Tray.HoverOrigin : input::ScreenPoint{X, Y};
    const UINT originDpi =
        fw::DpiOfMonitor(fw::MonitorAt(POINT{origin.X, origin.Y}, nullptr, nullptr));
    const fw::WheelZone zone{{origin.X, origin.Y},
                             popup::ScaledSquaredLimit(popup::kHoverLimit, originDpi)};
    ShowTakingWheel(zone, TrayIcon->Area());
    if (ShowNearAfterShow)
        ShowNearAfterShow();
    // In front where the system allows it. A hover is input to the taskbar,
    // not to this program, so the request is often refused; the wheel does
    // not depend on it, and a refusal goes unremarked.
    if (::GetForegroundWindow() != Handle())
        ::SetForegroundWindow(Handle());
}

void TTunewellForm::FormShow(fw::TObject*)
{
    // Keeps the program off the taskbar at every show.
    ::ShowWindow(fw::Application->Handle(), SW_HIDE);
    // The start-up show hides itself even when Windows never activates it,
    // as it may not for a program started at sign-in.
    popup::ApplyStartupHideStep(*this, StartupShow.Shown(), &HideTimerProc);
}

void TTunewellForm::FormActivate(fw::TObject*)
{
    StartHideTimer();
}

void TTunewellForm::Image1MouseMove(fw::TObject*, fw::TShiftState, int, int)
{
    Hide();
}

void TTunewellForm::TrayIcon1MouseMove(fw::TObject*, fw::TShiftState, int X, int Y)
{
    FormTrayPort port(*this);
    const bool hooked = TakesWheel();
    input::TrayIcon1MouseMove(Tray, port, X, Y);
    // The icon may have moved on the taskbar since the hook last heard, and
    // without the shell's rectangle the hook goes by this move's point.
    if (hooked)
        SetIconArea(TrayIcon->Area());
}

void TTunewellForm::TrayIconMouseDown(fw::TObject*, fw::TMouseButton Button, fw::TShiftState, int,
                                      int)
{
    FormTrayPort port(*this);
    input::TrayIconMouseDown(Tray, port, static_cast<input::MouseButton>(Button));
}

void TTunewellForm::TrayIconMouseUp(fw::TObject*, fw::TMouseButton Button, fw::TShiftState, int,
                                    int)
{
    input::TrayIconMouseUp(Tray, static_cast<input::MouseButton>(Button));
}

void TTunewellForm::FormIconPress(fw::TObject*, std::uint8_t Button, int, int)
{
    FormTrayPort port(*this);
    input::TrayIconPhysicalPress(Tray, port, static_cast<input::MouseButton>(Button));
}

void TTunewellForm::TrayIconClick(fw::TObject*)
{
    FormTrayPort port(*this);
    input::TrayIconClick(port);
}

void TTunewellForm::TunewellMenu(fw::TObject*)
{
    FormTrayPort port(*this);
    input::TunewellMenu(Tray, port);
}

void TTunewellForm::TimerTimer(fw::TObject*)
{
    FormTrayPort port(*this);
    input::TimerTimer(Tray, port);
}

void TTunewellForm::About1Click(fw::TObject*)
{
    if (About1->Tag == 1)
        return; // a box is open already
    Hide();
    About1->Tag = 1;
    const std::wstring text = app::AboutText();
    ::MessageBoxW(Handle(), text.c_str(), L"About", MB_ICONINFORMATION);
    About1->Tag = 0;
}

std::wstring HelpFilePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return L"TWHelp.chm";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    path.erase(slash == std::wstring::npos ? 0 : slash + 1);
    return path + L"TWHelp.chm";
}

void TTunewellForm::Help1Click(fw::TObject*)
{
    Hide();
    // The help beside the program, never a file of the same name in whatever
    // directory happens to be current.
    const std::wstring path = HelpFilePath();
    ::ShellExecuteW(Handle(), L"open", path.c_str(), L"", L"", SW_SHOWNORMAL);
}

void TTunewellForm::Exit1Click(fw::TObject*)
{
    input::UnregisterHotKeys(fw::Application->Handle());
    Close();
}
