// Tunewell: the master volume from the notification area.

#include "app/SessionInstance.h"
#include "app/Unit1.h"
#include "framework/Forms.h"

namespace {

// DLLs loaded from here on come from System32 only, never from beside the
// program or the current directory, where somebody may have planted one of
// the same name. Looked up by name: Windows 7 has the call only with update
// KB2533623. Without it the current directory at least leaves the search.
// The program's own imports were resolved before this runs.
void LimitDllSearchToSystem32()
{
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const auto setDefault = kernel ? reinterpret_cast<SetDefaultDllDirectoriesFn>(
                                         reinterpret_cast<void (*)()>(
                                             ::GetProcAddress(kernel, "SetDefaultDllDirectories")))
                                   : nullptr;
    if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
        ::SetDllDirectoryW(L"");
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    LimitDllSearchToSystem32();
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
