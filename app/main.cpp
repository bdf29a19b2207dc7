// Tunewell: the master volume from the notification area.

#include "app/SessionInstance.h"
#include "app/Unit1.h"
#include "framework/DllSearch.h"
#include "framework/Forms.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // The program's own imports were resolved before this runs.
    fw::LimitDllSearchToSystem32();
    // One Tunewell per session. Started again (the loudspeaker may be hidden
    // in the overflow flyout), the program takes nothing: it asks the
    // running copy to show where it is, and ends.
    app::SessionInstance instance;
    if (!instance.First()) {
        instance.AskFirstToShowItself();
        return 0;
    }
    fw::TApplication application;
    application.Initialize();
    application.HelpFile = L"";
    application.SetTitle(L"Tunewell");
    // The endpoint goes after the form and its components, before COM does.
    application.AddFinalizer([] { Volume.EndpointVolume.reset(); });
    TTunewellForm* form = application.CreateForm<TTunewellForm>();
    instance.AnswerRequests(*form->TrayIcon);
    application.Run();
    application.Shutdown();
    return 0;
}
