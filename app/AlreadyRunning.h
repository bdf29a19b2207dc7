#pragma once
// One Tunewell per session. A second start finds the session's mutex taken,
// asks the running copy to make itself known and ends; the running copy then
// shows a notification from its icon. What each side decides, apart from the
// platform.

#include <cstdint>

namespace app {

// The names the copies of the program meet by, unique to it. Local: one
// Tunewell per session; another user's session has a namespace of its own.
inline constexpr wchar_t InstanceMutexName[] =
    L"Local\\Tunewell-D5F0BB48-A04F-4BB7-BE14-69239B54E795";
// An event the second start sets while the first may still be starting up,
// before the first has a window to post to.
inline constexpr wchar_t ShowRequestEventName[] =
    L"Local\\Tunewell-D5F0BB48-A04F-4BB7-BE14-69239B54E795-Show";
// The window message the second start posts to the first's icon window.
inline constexpr wchar_t ShowRequestMessageName[] =
    L"Tunewell-D5F0BB48-A04F-4BB7-BE14-69239B54E795-Show";

// The words of the notification, as the user reads them when the loudspeaker
// is nowhere to be seen. The system takes at most 63 characters of title and
// 255 of text.
inline constexpr wchar_t AlreadyRunningTitle[] = L"Tunewell is already running";
inline constexpr wchar_t AlreadyRunningText[] =
    L"Its loudspeaker is in the notification area by the clock, or behind the ^ "
    L"(Show hidden icons) there. Rest the pointer on it to see the volume; "
    L"Alt + NumPad plus or minus changes it from anywhere.";

enum class StartKind {
    First,          // the program runs
    AlreadyRunning, // it asks the running copy to show itself, and ends
};

// What a start is, from its attempt to create the session's mutex: whether a
// handle came back, and the thread's last error after the call.
//  - a new mutex: the first;
//  - one that existed (ERROR_ALREADY_EXISTS): another copy runs;
//  - no handle, ERROR_ACCESS_DENIED: a copy runs elevated, and its mutex is
//    closed to this one;
//  - no handle for any other reason: the program runs. Two loudspeakers are
//    better than none.
StartKind StartKindFor(bool gotHandle, std::uint32_t lastError) noexcept;

// Whether the running copy shows its notification for a request message.
// flagWasSet: the request event was set, and this copy has just reset it.
// senderSetFlag: the sender says it set the event too (the message's wParam).
// A sender that set the event was answered already if the event is clear
// again: at start-up, or for an earlier request. One that could not set it
// (a copy running elevated keeps the event from it) is answered now.
bool AnswersRequest(bool flagWasSet, bool senderSetFlag) noexcept;

} // namespace app
