// One Tunewell per session, against real Win32: the session's mutex between
// two starts, the request that travels from the second to the first (the
// event while the first has no window yet, the message once it has), and the
// notification the icon hands the shell for it. Each test meets by names of
// its own, never by the program's, so that a Tunewell running on the same
// desktop neither answers nor disturbs it.

#include "app/SessionInstance.h"
#include "framework/Forms.h"
#include "framework/TrayIcon.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using twtest::PumpFor;
using twtest::PumpUntil;

// Names no other test and no other process uses.
struct TestNames {
    std::wstring mutex;
    std::wstring event;
    std::wstring message;

    app::InstanceNames Get() const
    {
        app::InstanceNames names;
        names.Mutex = mutex.c_str();
        names.RequestEvent = event.c_str();
        names.RequestMessage = message.c_str();
        return names;
    }
};

TestNames FreshNames()
{
    static int count = 0;
    const std::wstring tail = std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(::GetTickCount()) + L"-" + std::to_wstring(++count);
    return {L"Local\\TunewellTestInstance-" + tail, L"Local\\TunewellTestRequest-" + tail,
            L"TunewellTestRequest-" + tail};
}

// A notification area that keeps what it was handed. It takes every request
// for the icon it has, and an add unless told to refuse it.
struct RecordingShell {
    bool refuseAdds = false;
    bool hasIcon = false;
    std::vector<std::string> calls;
    struct Info {
        std::wstring title;
        std::wstring text;
        DWORD flags;
        bool keepsTipAndCallback;
    };
    std::vector<Info> notifications;

    BOOL Notify(DWORD action, NOTIFYICONDATAW* data)
    {
        bool ok = hasIcon;
        if (action == NIM_ADD)
            ok = !hasIcon && !refuseAdds;
        if (ok)
            hasIcon = action != NIM_DELETE;
        calls.push_back(std::string(action == NIM_ADD      ? "add"
                                    : action == NIM_MODIFY ? "modify"
                                                           : "delete") +
                        (ok ? "+" : "-"));
        if (ok && action == NIM_MODIFY && (data->uFlags & NIF_INFO)) {
            const UINT kept = NIF_MESSAGE | NIF_ICON | NIF_TIP;
            notifications.push_back({data->szInfoTitle, data->szInfo, data->dwInfoFlags,
                                     (data->uFlags & kept) == kept &&
                                         data->uCallbackMessage == fw::TTrayIcon::CallbackMessage});
        }
        return ok ? TRUE : FALSE;
    }
};

class SessionInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_ = std::make_unique<fw::TApplication>();
        app_->Initialize();
        app_->SetTitle(L"Tunewell");
    }
    void TearDown() override
    {
        icon_.reset();
        app_.reset();
    }

    // The first copy's icon, in the stand-in notification area.
    fw::TTrayIcon& Icon()
    {
        if (!icon_) {
            icon_ = std::make_unique<fw::TTrayIcon>(nullptr);
            icon_->Shell.Notify = [this](DWORD action, NOTIFYICONDATAW* data) {
                return shell.Notify(action, data);
            };
            icon_->SetHint(L"Tunewell\rDouble click for menu.");
            icon_->SetVisible(true);
        }
        return *icon_;
    }

    RecordingShell shell;

private:
    std::unique_ptr<fw::TApplication> app_;
    std::unique_ptr<fw::TTrayIcon> icon_;
};

TEST_F(SessionInstance, TheFirstStartRunsAndEveryStartWhileItRunsDoesNot)
{
    const TestNames names = FreshNames();
    auto first = std::make_unique<app::SessionInstance>(names.Get());
    EXPECT_TRUE(first->First());
    {
        const app::SessionInstance second(names.Get());
        EXPECT_FALSE(second.First());
        const app::SessionInstance third(names.Get());
        EXPECT_FALSE(third.First());
    }
    // The mutex goes with the copy that made it: the next start is the first.
    first.reset();
    const app::SessionInstance next(names.Get());
    EXPECT_TRUE(next.First());
}

// A copy running elevated made the mutex with a security its own, which a
// start without elevation may not open: that start is told "access denied".
// Here a mutex that grants nobody anything stands in for it.
TEST_F(SessionInstance, AMutexThisStartMayNotOpenCountsAsRunning)
{
    const TestNames names = FreshNames();
    SECURITY_DESCRIPTOR closed{};
    ASSERT_TRUE(::InitializeSecurityDescriptor(&closed, SECURITY_DESCRIPTOR_REVISION));
    ACL emptyAcl{};
    ASSERT_TRUE(::InitializeAcl(&emptyAcl, sizeof emptyAcl, ACL_REVISION));
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&closed, TRUE, &emptyAcl, FALSE));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &closed, FALSE};
    const fw::UniqueKernelHandle elevated(::CreateMutexW(&attributes, FALSE, names.mutex.c_str()));
    ASSERT_TRUE(elevated);

    ::SetLastError(0);
    const fw::UniqueKernelHandle tried(::CreateMutexW(nullptr, FALSE, names.mutex.c_str()));
    if (tried || ::GetLastError() != ERROR_ACCESS_DENIED)
        GTEST_SKIP() << "this system opened a mutex whose security grants nothing (error "
                     << ::GetLastError() << "); the decision is tested natively";

    const app::SessionInstance start(names.Get());
    EXPECT_FALSE(start.First());
}

// The first copy still starting up: a request that found no window, and one
// posted to its icon's window before it answers requests, are each answered
// once, at the end of its start-up.
TEST_F(SessionInstance, ARequestWhileTheFirstStartsUpIsAnsweredOnceItsIconIsIn)
{
    for (const bool windowYet : {false, true}) {
        SCOPED_TRACE(windowYet ? "the icon's window made, no answers yet" : "no window yet");
        shell.notifications.clear();
        const TestNames names = FreshNames();
        app::SessionInstance first(names.Get());
        ASSERT_TRUE(first.First());
        std::unique_ptr<fw::TTrayIcon> icon;
        auto makeIcon = [&] {
            icon = std::make_unique<fw::TTrayIcon>(nullptr);
            icon->Shell.Notify = [this](DWORD action, NOTIFYICONDATAW* data) {
                return shell.Notify(action, data);
            };
            icon->SetVisible(true);
        };
        if (windowYet)
            makeIcon();
        {
            const app::SessionInstance second(names.Get());
            second.AskFirstToShowItself();
        }
        if (!windowYet)
            makeIcon();
        first.AnswerRequests(*icon);
        ASSERT_EQ(shell.notifications.size(), 1u) << "no notification at the end of start-up";
        EXPECT_EQ(shell.notifications[0].title, app::AlreadyRunningTitle);
        EXPECT_EQ(shell.notifications[0].text, app::AlreadyRunningText);
        // The request's message, if it found the window, comes after: it is
        // not answered twice.
        PumpFor(200);
        EXPECT_EQ(shell.notifications.size(), 1u);
    }
}

TEST_F(SessionInstance, EachRequestToTheRunningCopyShowsOneNotification)
{
    const TestNames names = FreshNames();
    app::SessionInstance first(names.Get());
    ASSERT_TRUE(first.First());
    fw::TTrayIcon& icon = Icon();
    first.AnswerRequests(icon);
    ASSERT_TRUE(shell.notifications.empty()) << "a notification with no request";

    // The event and the message of one request: one notification.
    for (std::size_t n = 1; n <= 2; ++n) {
        SCOPED_TRACE("request " + std::to_string(n));
        {
            const app::SessionInstance second(names.Get());
            ASSERT_FALSE(second.First());
            second.AskFirstToShowItself();
        }
        EXPECT_TRUE(PumpUntil([&] { return shell.notifications.size() >= n; }))
            << "the running copy did not answer";
        PumpFor(200);
        ASSERT_EQ(shell.notifications.size(), n);
        EXPECT_EQ(shell.notifications.back().title, app::AlreadyRunningTitle);
        EXPECT_EQ(shell.notifications.back().text, app::AlreadyRunningText);
    }

    // A sender that could not set the event (the event of a copy running
    // elevated is closed to it) says so in the message: answered all the same.
    ::PostMessageW(icon.CallbackWindow(), ::RegisterWindowMessageW(names.message.c_str()), 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return shell.notifications.size() == 3; }));
}

TEST_F(SessionInstance, TheIconHandsTheShellItsNotificationWithTipAndCallbackKept)
{
    struct Case {
        const char* name;
        bool refuseFirstAdd;
        bool visible;
        std::wstring title;
        std::wstring text;
        bool shown;
        std::vector<std::string> calls;
        std::wstring expectedTitle;
        std::wstring expectedText;
    };
    const std::wstring longTitle(80, L'T');
    const std::wstring longText(300, L'x');
    const std::vector<Case> cases = {
        {"the icon in: one modify", false, true, L"Title", L"Text", true, {"add+", "modify+"},
         L"Title", L"Text"},
        // At sign-in the taskbar may not have taken the icon yet.
        {"the icon not in yet: added first", true, true, L"Title", L"Text", true,
         {"add-", "modify-", "add+", "modify+"}, L"Title", L"Text"},
        {"longer texts: cut to what the shell takes", false, true, longTitle, longText, true,
         {"add+", "modify+"}, longTitle.substr(0, 63), longText.substr(0, 255)},
        {"no icon shown: nothing", false, false, L"Title", L"Text", false, {}, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingShell recorded;
        recorded.refuseAdds = c.refuseFirstAdd;
        fw::TTrayIcon icon(nullptr);
        icon.Shell.Notify = [&](DWORD action, NOTIFYICONDATAW* data) {
            const BOOL ok = recorded.Notify(action, data);
            recorded.refuseAdds = false;
            return ok;
        };
        icon.SetHint(L"Tunewell\rDouble click for menu.");
        icon.SetVisible(c.visible);
        EXPECT_EQ(icon.ShowNotification(c.title, c.text), c.shown);
        EXPECT_EQ(recorded.calls, c.calls);
        if (!c.shown) {
            EXPECT_TRUE(recorded.notifications.empty());
            continue;
        }
        ASSERT_EQ(recorded.notifications.size(), 1u);
        const RecordingShell::Info& info = recorded.notifications[0];
        EXPECT_EQ(info.title, c.expectedTitle);
        EXPECT_EQ(info.text, c.expectedText);
        EXPECT_EQ(info.flags, static_cast<DWORD>(NIIF_USER | NIIF_NOSOUND));
        EXPECT_TRUE(info.keepsTipAndCallback) << "the modify dropped the tip or the callback";
    }
}

} // namespace
