#pragma once
// One Tunewell per session: the session's mutex says whether a copy runs. A
// second start asks that copy to make itself known and ends, before it takes
// anything (COM, hot keys, an icon, a window).

#include "app/AlreadyRunning.h"
#include "framework/Handles.h"

namespace fw {
class TTrayIcon;
}

namespace app {

// The names the copies meet by. A test passes names of its own, so that it
// never meets a Tunewell running on the same desktop.
struct InstanceNames {
    const wchar_t* Mutex = InstanceMutexName;
    const wchar_t* RequestEvent = ShowRequestEventName;
    const wchar_t* RequestMessage = ShowRequestMessageName;
};

class SessionInstance {
public:
    // Creates (or opens) the request event, then the mutex: a copy that finds
    // the mutex knows the event is there for as long as the first runs.
    explicit SessionInstance(const InstanceNames& names = InstanceNames{}) noexcept;

    bool First() const noexcept { return kind_ == StartKind::First; }

    // The second start's one task: sets the request event, then posts the
    // request to the first's icon window if it has one yet. Never waits for
    // the first, which may still be starting up, or hung.
    void AskFirstToShowItself() const noexcept;

    // The first: answers requests posted to the icon's window from now on,
    // and one that came while it was starting up.
    void AnswerRequests(fw::TTrayIcon& icon) noexcept;

private:
    // Whether the request event was set; resets it.
    bool TakeRequest() const noexcept;

    StartKind kind_ = StartKind::First;
    UINT requestMessage_ = 0;
    fw::UniqueKernelHandle request_;
    fw::UniqueKernelHandle mutex_;
};

// The notification that tells the user where the running copy's loudspeaker is.
void ShowAlreadyRunning(fw::TTrayIcon& icon) noexcept;

} // namespace app
