// Tunewell: the master volume from the notification area.

#include "app/Unit1.h"
#include "framework/Forms.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    fw::TApplication application;
    application.Initialize();
    application.HelpFile = L"";
    application.SetTitle(L"Tunewell");
    // The endpoint goes after the form and its components, before COM does.
    application.AddFinalizer([] { Volume.EndpointVolume.reset(); });
    application.CreateForm<TTunewellForm>();
    application.Run();
    application.Shutdown();
    return 0;
}
