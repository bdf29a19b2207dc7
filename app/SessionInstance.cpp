#include "app/SessionInstance.h"

#include "framework/TrayIcon.h"

namespace app {

SessionInstance::SessionInstance(const InstanceNames& names) noexcept
    : requestMessage_(::RegisterWindowMessageW(names.RequestMessage))
{
    // Auto-reset: taking a request clears it in the same step.
    request_.reset(::CreateEventW(nullptr, FALSE, FALSE, names.RequestEvent));
    // Creating is atomic: of two starts at once, exactly one makes the mutex.
    ::SetLastError(0);
    mutex_.reset(::CreateMutexW(nullptr, FALSE, names.Mutex));
    kind_ = StartKindFor(static_cast<bool>(mutex_), ::GetLastError());
}

void SessionInstance::AskFirstToShowItself() const noexcept
{
    // The event first: a first copy that has no window yet looks at it once
    // its icon is in. A copy running elevated keeps its event from this one.
    const bool flagSet = request_ && ::SetEvent(request_.get());
    // Posted, never sent: a first copy that is busy or hung answers when it
    // can, and this start ends now either way. Finding a window asks it
    // nothing, so a hung owner cannot hold that up either. Every window of
    // the class gets it: one that does not know the message (a test's icon)
    // passes it over.
    if (!requestMessage_)
        return;
    for (HWND icon = nullptr;
         (icon = ::FindWindowExW(nullptr, icon, fw::TTrayIcon::WindowClass, nullptr)) != nullptr;)
        ::PostMessageW(icon, requestMessage_, flagSet ? 1 : 0, 0);
}

bool SessionInstance::TakeRequest() const noexcept
{
    return request_ && ::WaitForSingleObject(request_.get(), 0) == WAIT_OBJECT_0;
}

void SessionInstance::AnswerRequests(fw::TTrayIcon& icon) noexcept
{
    icon.OnRequest = [this, &icon](fw::TObject*, WPARAM senderSetFlag) {
        if (AnswersRequest(TakeRequest(), senderSetFlag != 0))
            ShowAlreadyRunning(icon);
    };
    if (requestMessage_)
        icon.SetRequestMessage(requestMessage_);
    // A start while this one was starting up found no window to post to.
    if (TakeRequest())
        ShowAlreadyRunning(icon);
}

void ShowAlreadyRunning(fw::TTrayIcon& icon) noexcept
{
    icon.ShowNotification(AlreadyRunningTitle, AlreadyRunningText);
}

} // namespace app
