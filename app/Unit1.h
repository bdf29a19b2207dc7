#pragma once
// The program's one form: the popup with the level meter, which owns every
// component. The run-time state lives beside it, in this unit.

#include "audio/VolumeState.h"
#include "audio/WaveVolume.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/Menus.h"
#include "framework/TrayIcon.h"
#include "input/TrayState.h"
#include "meter/RLed.h"

class TTunewellForm : public fw::TForm {
public:
    explicit TTunewellForm(fw::TComponent* owner);

    // Components, in declaration order.
    fw::TImage* Image1 = nullptr;
    meter::TRLed* RLed1 = nullptr;
    fw::TApplicationEvents* ApplicationEvents1 = nullptr;
    fw::TPopupMenu* TrayMenu = nullptr;
    fw::TMenuItem* About1 = nullptr;
    fw::TMenuItem* N1 = nullptr;
    fw::TMenuItem* Exit1 = nullptr;
    fw::TXPManifest* XPManifest1 = nullptr;
    fw::TMenuItem* Help1 = nullptr;
    fw::TTimer* Timer = nullptr;
    fw::TTrayIcon* TrayIcon = nullptr;

    // Event handlers, in declaration order.
    void FormCreate(fw::TObject* Sender);
    void TrayIcon1MouseMove(fw::TObject* Sender, fw::TShiftState Shift, int X, int Y);
    void FormActivate(fw::TObject* Sender);
    void TunewellMenu(fw::TObject* Sender);
    void Image1MouseMove(fw::TObject* Sender, fw::TShiftState Shift, int X, int Y);
    void FormShow(fw::TObject* Sender);
    void ApplicationEvents1Message(MSG& Msg, bool& Handled);
    void VolumeUp();
    void VolumeDown();
    void VolumeUp6();
    void VolumeDown6();
    void About1Click(fw::TObject* Sender);
    void Help1Click(fw::TObject* Sender);
    void TrayIconMouseDown(fw::TObject* Sender, fw::TMouseButton Button, fw::TShiftState Shift,
                           int X, int Y);
    void TrayIconMouseUp(fw::TObject* Sender, fw::TMouseButton Button, fw::TShiftState Shift,
                         int X, int Y);
    void TimerTimer(fw::TObject* Sender);
    void Exit1Click(fw::TObject* Sender);
    void TrayIconClick(fw::TObject* Sender);
    void FormIconPress(fw::TObject* Sender, std::uint8_t Button, int X, int Y);

    // One volume step on the active backend; may raise on the endpoint backend.
    void StepUp();
    void StepDown();
    // Opens the backend, reads the volume and sets the meter's range and position.
    // A test may stand in for the wave mapper's calls.
    void InitVolume(const audio::WaveOutApi& waveOut = audio::SystemWaveOut());
    // Places the popup just above the point, shows it, takes the wheel for it
    // and asks for the foreground.
    void ShowNear(int X, int Y);
    // Draws the popup at the whole multiple for a monitor of that DPI: the
    // picture, its region and the meter enlarged block for block. Nothing
    // changes when the multiple is the one drawn already.
    void ScaleTo(std::uint32_t dpi);

protected:
    const wchar_t* WindowClassName() const noexcept override { return L"TTunewellForm"; }
};

// The one form, set while it is created.
extern TTunewellForm* TunewellForm;

// When set, ShowNear calls it right after the popup has become visible and
// before the rest: a test's pause there, in which a notch comes just as the
// popup appears.
extern void (*ShowNearAfterShow)();

// The volume backend's state, released at the end of the process.
extern audio::VolumeState Volume;
// The tray icon's hover and hold.
extern input::TrayState Tray;

// The path of the help file: beside the program, whatever the current directory.
std::wstring HelpFilePath();
