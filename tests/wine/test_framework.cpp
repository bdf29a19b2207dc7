// The component layer against real Win32: the loop and its hook, the exception
// report, the timer's Enabled rules, the tray icon's event table, show and hide,
// and a window's teardown.

#include "framework/Exception.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/Menus.h"
#include "framework/TrayIcon.h"
#include "tests/support/Pump.h"

#include <commctrl.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using twtest::PumpFor;
using twtest::PumpUntil;

struct ReportSeen {
    std::wstring caption;
    std::wstring text;
    HWND owner = nullptr;
    bool hasErrorIcon = false;
    int boxes = 0;
};

BOOL CALLBACK FindDialog(HWND wnd, LPARAM lParam)
{
    wchar_t cls[32]{};
    ::GetClassNameW(wnd, cls, 32);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(wnd, &pid);
    if (pid == ::GetCurrentProcessId() && std::wstring(cls) == L"#32770" && ::IsWindowVisible(wnd)) {
        *reinterpret_cast<HWND*>(lParam) = wnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindIconChild(HWND child, LPARAM lParam)
{
    auto* want = reinterpret_cast<std::pair<HICON, bool>*>(lParam);
    if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0)) == want->first)
        want->second = true;
    return TRUE;
}

// Whether the dialog's icon control shows this shared system icon: a message
// box of this process loads the same handle.
bool ShowsIcon(HWND dlg, HICON icon)
{
    std::pair<HICON, bool> want{icon, false};
    ::EnumChildWindows(dlg, &FindIconChild, reinterpret_cast<LPARAM>(&want));
    return want.second;
}

// Closes every message box of this process that appears while it runs, noting
// what each said.
class ReportWatcher {
public:
    ReportWatcher() : thread_([this] { Run(); }) {}
    ~ReportWatcher()
    {
        stop_ = true;
        thread_.join();
    }
    ReportSeen Seen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    void Run()
    {
        while (!stop_) {
            HWND dlg = nullptr;
            ::EnumWindows(&FindDialog, reinterpret_cast<LPARAM>(&dlg));
            if (dlg) {
                wchar_t buf[512]{};
                ReportSeen s = Seen();
                ::GetWindowTextW(dlg, buf, 512);
                s.caption = buf;
                ::GetDlgItemTextW(dlg, 0xFFFF, buf, 512);
                s.text = buf;
                s.owner = ::GetWindow(dlg, GW_OWNER);
                s.hasErrorIcon = ShowsIcon(dlg, ::LoadIconW(nullptr, IDI_ERROR));
                ++s.boxes;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    seen_ = s;
                }
                ::PostMessageW(dlg, WM_COMMAND, IDOK, 0);
                while (::IsWindow(dlg) && !stop_)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    ReportSeen seen_;
    std::thread thread_;
};

class Framework : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<fw::TApplication>();
        app->Initialize();
        app->SetTitle(L"Tunewell");
    }
    void TearDown() override { app.reset(); }

    std::unique_ptr<fw::TApplication> app;
};

TEST_F(Framework, TimerTicksOnlyWhileEnabled)
{
    auto* timer = fw::TComponent::Create<fw::TTimer>(app.get());
    int ticks = 0;
    timer->SetEnabled(false);
    timer->SetInterval(20);
    timer->SetOnTimer([&](fw::TObject*) { ++ticks; });
    PumpFor(150);
    EXPECT_EQ(ticks, 0) << "a disabled timer ticked";

    timer->SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 2; }));

    timer->SetEnabled(false);
    const int before = ticks;
    PumpFor(150);
    EXPECT_EQ(ticks, before) << "ticks went on after the timer was switched off";
}

TEST_F(Framework, TimerSwitchedOffInItsTickTicksOnce)
{
    auto* timer = fw::TComponent::Create<fw::TTimer>(app.get());
    int ticks = 0;
    timer->SetInterval(10);
    timer->SetOnTimer([&](fw::TObject*) {
        ++ticks;
        timer->SetEnabled(false);
    });
    EXPECT_TRUE(PumpUntil([&] { return ticks == 1; }));
    PumpFor(100);
    EXPECT_EQ(ticks, 1);
}

TEST_F(Framework, ExceptionInHandlerShowsOneReportAndTheLoopGoesOn)
{
    ReportWatcher watcher;
    auto* timer = fw::TComponent::Create<fw::TTimer>(app.get());
    int ticks = 0;
    timer->SetInterval(10);
    timer->SetOnTimer([&](fw::TObject*) {
        ++ticks;
        if (ticks == 1)
            throw fw::Exception(L"Element not found");
        timer->SetEnabled(false);
    });
    EXPECT_TRUE(PumpUntil([&] { return ticks == 2; }, 10000)) << "the loop stopped after the report";
    const ReportSeen seen = watcher.Seen();
    EXPECT_EQ(seen.boxes, 1);
    EXPECT_EQ(seen.text, L"Element not found.");
    EXPECT_EQ(seen.caption, L"Tunewell");
    EXPECT_EQ(seen.owner, app->Handle()) << "before any form was active, the application window owns it";
    EXPECT_TRUE(seen.hasErrorIcon);
}

TEST_F(Framework, HookSeesMessagesBeforeDispatchAndARaisingHookStopsTheMessage)
{
    auto* events = fw::TComponent::Create<fw::TApplicationEvents>(app.get());
    std::vector<UINT> seen;
    events->OnMessage = [&](MSG& msg, bool& handled) {
        if (msg.message == WM_APP + 7) {
            seen.push_back(msg.message);
            EXPECT_FALSE(handled);
            if (msg.wParam == 1)
                throw fw::Exception(L"stop");
        }
    };
    ReportWatcher watcher;
    // A thread message is dispatched to no window, so the hook is what sees it.
    ::PostMessageW(nullptr, WM_APP + 7, 0, 0);
    ::PostMessageW(nullptr, WM_APP + 7, 1, 0);
    EXPECT_TRUE(PumpUntil([&] { return seen.size() == 2 && watcher.Seen().boxes == 1; }, 10000));
    EXPECT_EQ(watcher.Seen().text, L"stop.");
}

TEST_F(Framework, CloseToTheApplicationWindowEndsTheLoop)
{
    auto* form = app->CreateForm<fw::TForm>();
    form->SetBounds(-100, 0, 20, 20);
    ::PostMessageW(app->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return app->Terminated(); }));
}

TEST_F(Framework, ShowRunsOnShowOnceAndHidingAHiddenFormDoesNothing)
{
    auto* form = app->CreateForm<fw::TForm>();
    form->SetBounds(-100, 0, 20, 20);
    int shows = 0;
    form->OnShow = [&](fw::TObject*) {
        EXPECT_FALSE(::IsWindowVisible(form->Handle())) << "OnShow must run before the window shows";
        ++shows;
    };
    form->Hide();
    EXPECT_FALSE(form->Visible());
    form->Show();
    form->Show();
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(::IsWindowVisible(form->Handle()));
    form->Hide();
    form->Hide();
    EXPECT_FALSE(::IsWindowVisible(form->Handle()));
    EXPECT_EQ(::GetWindow(form->Handle(), GW_OWNER), app->Handle());
}

TEST_F(Framework, TrayIconTurnsCallbacksIntoEvents)
{
    auto* icon = fw::TComponent::Create<fw::TTrayIcon>(app.get());
    std::vector<std::string> events;
    icon->OnMouseMove = [&](fw::TObject*, fw::TShiftState, int, int) { events.push_back("move"); };
    icon->OnMouseDown = [&](fw::TObject*, fw::TMouseButton b, fw::TShiftState, int, int) {
        events.push_back("down" + std::to_string(b));
    };
    icon->OnMouseUp = [&](fw::TObject*, fw::TMouseButton b, fw::TShiftState, int, int) {
        events.push_back("up" + std::to_string(b));
    };
    icon->OnClick = [&](fw::TObject*) { events.push_back("click"); };
    icon->OnDblClick = [&](fw::TObject*) { events.push_back("dbl"); };

    struct Case {
        const char* name;
        std::vector<UINT> messages;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"move", {WM_MOUSEMOVE}, {"move"}},
        {"left click", {WM_LBUTTONDOWN, WM_LBUTTONUP}, {"down0", "click", "up0"}},
        // The second press of a double-click comes as the double-click message.
        {"left double-click", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
         {"down0", "click", "up0", "dbl", "up0"}},
        {"right double-click", {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK}, {"down1", "up1", "dbl"}},
        {"middle double-click", {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}, {"down2", "up2", "dbl"}},
        {"release without a press", {WM_LBUTTONUP}, {"up0"}},
        {"no mouse message", {WM_KEYDOWN, WM_CONTEXTMENU}, {}},
    };
    // One icon for all cases: each test here is a process start under Wine.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        for (UINT m : c.messages)
            ::SendMessageW(icon->CallbackWindow(), fw::TTrayIcon::CallbackMessage, 1, m);
        EXPECT_EQ(events, c.expected);
    }
}

TEST_F(Framework, TrayIconAnswersTheEndOfTheSession)
{
    auto* icon = fw::TComponent::Create<fw::TTrayIcon>(app.get());
    EXPECT_EQ(::SendMessageW(icon->CallbackWindow(), WM_QUERYENDSESSION, 0, 0), 1);
}

// A notification area that is not ready: it refuses the first adds. With
// landsAnyway a refused add is taken all the same, as a shell too busy to
// answer in time may take it; it then refuses every add of that icon as one it
// has, and only a modify finds it.
// The width of an icon's image, 0 for none.
int IconWidth(HICON icon)
{
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon, &info))
        return 0;
    BITMAP bitmap{};
    ::GetObjectW(info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

// An icon of one colour, size x size.
HICON SolidIcon(int size)
{
    const std::vector<BYTE> andBits(static_cast<std::size_t>(size * size / 8 + 32), 0x00);
    const std::vector<BYTE> xorBits(static_cast<std::size_t>(size * size / 8 + 32), 0xFF);
    return ::CreateIcon(nullptr, size, size, 1, 1, andBits.data(), xorBits.data());
}

struct StandInShell {
    int refusals = 0;
    bool landsAnyway = false;
    bool hasIcon = false;
    std::wstring tip;
    std::vector<std::string> calls;
    // The width of the icon each add or modify the shell took carried.
    std::vector<int> iconSizes;
    std::vector<DWORD> ticks; // when each call came

    BOOL Notify(DWORD action, NOTIFYICONDATAW* data)
    {
        ticks.push_back(::GetTickCount());
        bool ok = false;
        if (action == NIM_ADD && refusals > 0) {
            --refusals;
            hasIcon = hasIcon || landsAnyway;
        } else if (action == NIM_ADD) {
            ok = !hasIcon;
            hasIcon = true;
        } else if (action == NIM_MODIFY) {
            ok = hasIcon;
        } else if (action == NIM_DELETE) {
            ok = hasIcon;
            hasIcon = false;
        }
        if (ok && action != NIM_DELETE && (data->uFlags & NIF_TIP))
            tip = data->szTip;
        if (ok && action != NIM_DELETE && (data->uFlags & NIF_ICON))
            iconSizes.push_back(IconWidth(data->hIcon));
        const char* name = action == NIM_ADD ? "add" : action == NIM_MODIFY ? "modify" : "delete";
        calls.push_back(std::string(name) + (ok ? "+" : "-"));
        return ok ? TRUE : FALSE;
    }
};

// An icon talking to the stand-in, trying again every 30 ms.
std::unique_ptr<fw::TTrayIcon> IconFor(StandInShell& shell)
{
    auto icon = std::make_unique<fw::TTrayIcon>(nullptr);
    icon->Shell.Notify = [&shell](DWORD action, NOTIFYICONDATAW* data) {
        return shell.Notify(action, data);
    };
    icon->Shell.RetryInterval = 30;
    return icon;
}

// Whether the icon's retry timer runs; it does not afterwards.
bool RetryTimerRuns(const fw::TTrayIcon& icon)
{
    return ::KillTimer(icon.CallbackWindow(), fw::TTrayIcon::RetryTimerId) != FALSE;
}

TEST_F(Framework, TrayIconTriesAgainUntilTheShellHasIt)
{
    struct Case {
        const char* name;
        int refusals;
        bool landsAnyway;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"taken at once", 0, false, {"add+"}},
        // After a failed add a modify goes first, in case the add landed.
        {"refused twice, then taken", 2, false, {"add-", "modify-", "add-", "modify-", "add+"}},
        {"a refused add that landed is found by a modify", 1, true, {"add-", "modify+"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInShell shell;
        shell.refusals = c.refusals;
        shell.landsAnyway = c.landsAnyway;
        auto icon = IconFor(shell);
        // A hint set while the icon is out goes in with the add.
        icon->SetHint(L"Tunewell\rDouble click for menu.");
        icon->SetVisible(true);
        EXPECT_TRUE(PumpUntil([&] { return icon->Added(); })) << "the icon never went in";
        PumpFor(300); // ten intervals: no further try
        EXPECT_EQ(shell.calls, c.expected);
        EXPECT_EQ(shell.tip, L"Tunewell\rDouble click for menu.");
        EXPECT_FALSE(RetryTimerRuns(*icon)) << "the timer runs on with the icon in";
        icon.reset();
        ASSERT_FALSE(shell.calls.empty());
        EXPECT_EQ(shell.calls.back(), "delete+");
    }
}

TEST_F(Framework, TrayIconGivesUpTryingAndWaitsForTheTaskbar)
{
    StandInShell shell;
    shell.refusals = 1 << 30;
    auto icon = IconFor(shell);
    icon->Shell.RetryFor = 300;
    icon->SetVisible(true);
    // The tries stop once their time is up; after that nothing wakes the program.
    std::size_t tries = 0;
    EXPECT_TRUE(PumpUntil([&] {
        const std::size_t before = shell.calls.size();
        PumpFor(200);
        tries = shell.calls.size();
        return tries == before;
    }, 10000)) << "the tries went on";
    ASSERT_GE(tries, 3u) << "no try after the first add";
    // They go on for the whole time given, not for a part of it.
    EXPECT_GE(shell.ticks[tries - 1] - shell.ticks[0], 300u) << "the tries stopped early";
    EXPECT_FALSE(icon->Added());
    EXPECT_FALSE(RetryTimerRuns(*icon));

    // A new taskbar announces itself: the icon goes in.
    shell.refusals = 0;
    ::SendMessageW(icon->CallbackWindow(), ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(icon->Added());
    ASSERT_GE(shell.calls.size(), tries);
    const std::vector<std::string> after(shell.calls.begin() + static_cast<std::ptrdiff_t>(tries),
                                         shell.calls.end());
    EXPECT_EQ(after, (std::vector<std::string>{"modify-", "add+"}));
    EXPECT_FALSE(RetryTimerRuns(*icon));
}

TEST_F(Framework, TaskbarCreatedWithTheIconInModifiesItFirstAtTheNewSize)
{
    struct Case {
        const char* name;
        bool shellKeptIcon;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        // A change of scale or of monitors: the taskbar still has the icon.
        {"the icon still in: one modify", true, {"modify+"}},
        // Explorer restarted: the new taskbar starts empty.
        {"a new, empty taskbar: the modify fails, an add follows", false, {"modify-", "add+"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInShell shell;
        auto icon = IconFor(shell);
        int size = 16;
        icon->SetIcon(SolidIcon(size));
        icon->OnRefreshIcon = [&](fw::TObject*) { icon->SetIcon(SolidIcon(size)); };
        icon->SetVisible(true);
        ASSERT_TRUE(icon->Added());
        ASSERT_EQ(shell.calls, (std::vector<std::string>{"add+"}));

        shell.hasIcon = c.shellKeptIcon;
        size = 24;
        ::SendMessageW(icon->CallbackWindow(), ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
        const std::vector<std::string> after(shell.calls.begin() + 1, shell.calls.end());
        EXPECT_EQ(after, c.expected);
        EXPECT_TRUE(icon->Added());
        EXPECT_EQ(shell.iconSizes, (std::vector<int>{16, 24})) << "the icon was not reloaded";
        EXPECT_EQ(shell.tip, L"Tunewell");
        EXPECT_FALSE(RetryTimerRuns(*icon));
    }
}

TEST_F(Framework, AChangeOfMonitorsOrScaleReloadsTheIconInPlace)
{
    StandInShell shell;
    auto icon = IconFor(shell);
    int size = 16;
    icon->SetIcon(SolidIcon(size));
    icon->OnRefreshIcon = [&](fw::TObject*) { icon->SetIcon(SolidIcon(size)); };
    icon->SetVisible(true);
    ASSERT_TRUE(icon->Added());

    size = 32;
    ::SendMessageW(icon->CallbackWindow(), WM_DISPLAYCHANGE, 32, MAKELPARAM(2560, 1600));
    size = 24;
    RECT suggested{0, 0, 1, 1};
    ::SendMessageW(icon->CallbackWindow(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(144, 144),
                   reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"add+", "modify+", "modify+"}));
    EXPECT_EQ(shell.iconSizes, (std::vector<int>{16, 32, 24}));
}

TEST_F(Framework, MenuCommandRunsTheItemsClick)
{
    auto* menu = fw::TComponent::Create<fw::TPopupMenu>(app.get());
    auto* item = fw::TComponent::Create<fw::TMenuItem>(app.get());
    item->Caption = L"About";
    menu->Add(item);
    int clicks = 0;
    item->OnClick = [&](fw::TObject* sender) {
        EXPECT_EQ(sender, item);
        ++clicks;
    };
    ::SendMessageW(app->Handle(), WM_COMMAND, item->Command(), 0);
    EXPECT_EQ(clicks, 1);
}

} // namespace

namespace {

HWND FindTooltipOf(HWND owner)
{
    struct Search {
        HWND owner;
        HWND found;
    } search{owner, nullptr};
    ::EnumWindows(
        [](HWND wnd, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            wchar_t cls[64]{};
            ::GetClassNameW(wnd, cls, 64);
            if (std::wstring(cls) == TOOLTIPS_CLASSW && ::GetWindow(wnd, GW_OWNER) == s->owner) {
                s->found = wnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class PlainControl : public fw::TGraphicControl {
public:
    using fw::TGraphicControl::TGraphicControl;

protected:
    void Paint() override {}
};

// Puts the form at (200, 200) and fills it with a 60 x 100 image that shows
// a two-line hint of its own.
fw::TImage* FillWithHintedImage(fw::TForm* form)
{
    form->SetBounds(200, 200, 60, 100);
    auto* image = fw::TComponent::Create<fw::TImage>(form);
    image->SetParent(form);
    image->SetBounds(0, 0, 60, 100);
    image->ParentShowHint = false;
    image->ShowHint = true;
    image->Hint = L"Tunewell\r\nsecond line";
    return image;
}

// Whether the cursor is at (x, y) within 5 s of the move.
bool MoveCursorTo(int x, int y)
{
    ::SetCursorPos(x, y);
    return PumpUntil([x, y] {
        POINT p{};
        return ::GetCursorPos(&p) && p.x == x && p.y == y;
    }, 5000);
}

TEST_F(Framework, HintShowsOverTheUncoveredPartOfItsControlWithTheApplicationsDelays)
{
    app->HintPause = 500;
    app->HintHidePause = 10000;
    auto* form = app->CreateForm<fw::TForm>();
    auto* image = FillWithHintedImage(form);
    // A control over the lower part, with no hint of its own.
    auto* cover = fw::TComponent::Create<PlainControl>(form);
    cover->SetParent(form);
    cover->SetBounds(0, 30, 60, 70);
    // The mouse away from the form, wherever an earlier test left it.
    ASSERT_TRUE(MoveCursorTo(20, 20));
    form->Show();
    PumpFor(100);
    EXPECT_EQ(FindTooltipOf(form->Handle()), nullptr)
        << "the hint window is made when the mouse first comes, not before";

    ::SetCursorPos(210, 210);
    HWND tip = nullptr;
    EXPECT_TRUE(PumpUntil([&] {
        tip = FindTooltipOf(form->Handle());
        return tip && ::IsWindowVisible(tip);
    }, 5000)) << "no hint after resting on the image";
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(::SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
    EXPECT_EQ(::SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 10000);

    // The hint's tools cover the image's rows 0..29 only: the covered part shows none.
    const int tools = static_cast<int>(::SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0));
    ASSERT_GE(tools, 1);
    for (int i = 0; i < tools; ++i) {
        wchar_t text[128]{};
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        info.lpszText = text;
        ASSERT_TRUE(::SendMessageW(tip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&info)));
        EXPECT_EQ(std::wstring(text), image->Hint);
        RECT cover_rect = cover->BoundsRect();
        RECT meet{};
        EXPECT_FALSE(::IntersectRect(&meet, &info.rect, &cover_rect)) << "a hint tool lies over the cover";
    }

}

// The hint's lines break at CR LF only within its maximum width, which is in
// physical pixels: it grows with the window's scale, so that the text, drawn
// larger by the system, wraps where it did at 100 %.
TEST_F(Framework, HintsMaximumWidthGrowsWithTheWindowsScale)
{
    auto* form = app->CreateForm<fw::TForm>();
    FillWithHintedImage(form);
    form->Show();
    // The hint window is made anew at the first mouse move after a change of
    // scale: the pointer comes onto the form from outside each time.
    auto maxWidthAfterAMove = [&] {
        MoveCursorTo(20, 20);
        ::SetCursorPos(210, 210);
        HWND tip = nullptr;
        PumpUntil([&] { return (tip = FindTooltipOf(form->Handle())) != nullptr; }, 5000);
        return tip ? static_cast<int>(::SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0)) : -1;
    };
    HMONITOR monitor = ::MonitorFromWindow(form->Handle(), MONITOR_DEFAULTTONEAREST);
    UINT x = 96;
    UINT y = 96;
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    const auto getDpi = reinterpret_cast<GetDpiForMonitorFn>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::LoadLibraryW(L"shcore.dll"), "GetDpiForMonitor")));
    if (!getDpi || FAILED(getDpi(monitor, 0, &x, &y)))
        x = 96;
    EXPECT_EQ(maxWidthAfterAMove(), ::MulDiv(400, static_cast<int>(x), 96))
        << "at the monitor's own scale, " << x << " DPI";
    for (const UINT dpi : {144u, 192u, 120u}) {
        SCOPED_TRACE(dpi);
        RECT suggested{200, 200, 260, 300};
        ::SendMessageW(form->Handle(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi),
                       reinterpret_cast<LPARAM>(&suggested));
        EXPECT_EQ(FindTooltipOf(form->Handle()), nullptr) << "the old hint window lives on";
        EXPECT_EQ(maxWidthAfterAMove(), ::MulDiv(400, static_cast<int>(dpi), 96));
    }
}

} // namespace

namespace {

class Recorder : public fw::TComponent {
public:
    Recorder(fw::TComponent* owner, std::vector<std::string>& log) : fw::TComponent(owner), log_(log) {}
    ~Recorder() override { log_.push_back("component freed"); }

private:
    std::vector<std::string>& log_;
};

// Whether COM is initialised on this thread: a further CoInitialize says S_FALSE.
bool ComInitialised()
{
    const HRESULT hr = ::CoInitialize(nullptr);
    if (SUCCEEDED(hr))
        ::CoUninitialize();
    return hr == S_FALSE;
}

TEST(Shutdown, ComponentsThenFinalizersThenCom)
{
    std::vector<std::string> log;
    {
        fw::TApplication app;
        app.Initialize();
        ASSERT_TRUE(ComInitialised()) << "Initialize sets up COM for the thread";
        fw::TComponent::Create<Recorder>(&app, log);
        app.AddFinalizer([&] {
            log.push_back(ComInitialised() ? "finalizer with COM" : "finalizer without COM");
        });
        app.Shutdown();
        EXPECT_FALSE(ComInitialised()) << "COM still initialised after the shutdown";
        app.Shutdown(); // a second shutdown does nothing
    }
    EXPECT_EQ(log, (std::vector<std::string>{"component freed", "finalizer with COM"}));
}

} // namespace

namespace {

// A hook on this thread for the test's length, calling back with the hook's
// code and parameters. One of each kind at a time.
template <int Kind>
class ThreadHook {
public:
    explicit ThreadHook(std::function<void(int code, WPARAM wParam, LPARAM lParam)> seen)
        : seen_(std::move(seen))
    {
        current_ = this;
        hook_ = ::SetWindowsHookExW(Kind, &Proc, nullptr, ::GetCurrentThreadId());
    }
    ~ThreadHook()
    {
        if (hook_)
            ::UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    ThreadHook(const ThreadHook&) = delete;
    ThreadHook& operator=(const ThreadHook&) = delete;
    bool Installed() const noexcept { return hook_ != nullptr; }

private:
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code >= 0 && current_)
            current_->seen_(code, wParam, lParam);
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline ThreadHook* current_ = nullptr;
    std::function<void(int, WPARAM, LPARAM)> seen_;
    HHOOK hook_ = nullptr;
};

struct TeardownSeen {
    int destroys = 0;
    HWND handle = nullptr;
    bool isWindow = false;
};

// A window of the base itself whose WM_DESTROY handler reads its own handle,
// destroyed from its destructor as every component destroys its window.
class TeardownWindow : public fw::Window {
public:
    explicit TeardownWindow(TeardownSeen& seen) : seen_(seen)
    {
        CreateWindowHandle(L"TunewellTeardownTest", 0, WS_EX_TOOLWINDOW, WS_POPUP, L"", 0, 0, 0, 0,
                           nullptr);
    }
    ~TeardownWindow() override { DestroyWindowHandle(); }
    using fw::Window::DestroyWindowHandle;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_DESTROY) {
            ++seen_.destroys;
            seen_.handle = WindowHandle();
            seen_.isWindow = ::IsWindow(WindowHandle()) != FALSE;
        }
        return fw::Window::HandleMessage(msg, wParam, lParam);
    }

private:
    TeardownSeen& seen_;
};

// One whose class never destroys it: the base does.
class LeftWindow : public fw::Window {
public:
    LeftWindow()
    {
        CreateWindowHandle(L"TunewellTeardownTest", 0, WS_EX_TOOLWINDOW, WS_POPUP, L"", 0, 0, 0, 0,
                           nullptr);
    }
};

TEST_F(Framework, AWindowReadsItsOwnHandleWhileItIsDestroyed)
{
    int created = 0;
    ThreadHook<WH_CBT> creations([&](int code, WPARAM, LPARAM) {
        if (code == HCBT_CREATEWND)
            ++created;
    });
    ASSERT_TRUE(creations.Installed());

    TeardownSeen seen;
    auto window = std::make_unique<TeardownWindow>(seen);
    const HWND wnd = window->WindowHandle();
    ASSERT_TRUE(::IsWindow(wnd));
    created = 0;
    window.reset();
    EXPECT_EQ(seen.destroys, 1);
    EXPECT_EQ(seen.handle, wnd) << "WM_DESTROY saw another handle than its window's";
    EXPECT_TRUE(seen.isWindow);
    EXPECT_FALSE(::IsWindow(wnd));
    EXPECT_EQ(created, 0) << "a window was made during the teardown";

    // Destroyed before its destructor: WM_NCDESTROY ends the ownership, and
    // the destructor finds nothing left to do.
    TeardownSeen early;
    {
        TeardownWindow other(early);
        const HWND otherWnd = other.WindowHandle();
        other.DestroyWindowHandle();
        EXPECT_EQ(early.handle, otherWnd);
        EXPECT_EQ(other.WindowHandle(), nullptr);
        EXPECT_FALSE(::IsWindow(otherWnd));
    }
    EXPECT_EQ(early.destroys, 1);

    HWND left = nullptr;
    {
        LeftWindow leftWindow;
        left = leftWindow.WindowHandle();
        ASSERT_TRUE(::IsWindow(left));
    }
    EXPECT_FALSE(::IsWindow(left)) << "the base left its window behind";
}

// Handle() makes the form's window when there is none: asked for during the
// teardown, it must give the window being destroyed, not a new one.
TEST_F(Framework, AFormAskedForItsHandleWhileItIsDestroyedMakesNoNewWindow)
{
    auto form = std::make_unique<fw::TForm>(nullptr);
    form->SetBounds(-100, 0, 20, 20);
    fw::TForm* const raw = form.get();
    const HWND wnd = form->Handle();

    int asked = 0;
    HWND answered = nullptr;
    // Sees each sent message before the window does.
    ThreadHook<WH_CALLWNDPROC> sent([&](int, WPARAM, LPARAM lParam) {
        const auto& message = *reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (message.hwnd == wnd && message.message == WM_DESTROY) {
            ++asked;
            answered = raw->Handle();
        }
    });
    int created = 0;
    ThreadHook<WH_CBT> creations([&](int code, WPARAM, LPARAM) {
        if (code == HCBT_CREATEWND)
            ++created;
    });
    ASSERT_TRUE(sent.Installed());
    ASSERT_TRUE(creations.Installed());

    form.reset();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(answered, wnd);
    EXPECT_EQ(created, 0) << "a window was made while the form was destroyed";
    EXPECT_FALSE(::IsWindow(wnd));
}

// The 16-bit wchar_t of Windows: a character beyond the first 65536 comes as
// a surrogate pair, one UTF-8 sequence in what().
TEST(Exception, WhatCarriesTheMessageInUtf8)
{
    EXPECT_STREQ(fw::Exception(L"Ger\u00E4t \U0001F50A").what(), "Ger\xC3\xA4t \xF0\x9F\x94\x8A");
    EXPECT_STREQ(fw::Exception(std::wstring(1, wchar_t(0xD83D))).what(), "\xEF\xBF\xBD");
    EXPECT_STREQ(fw::Exception(std::wstring(1, wchar_t(0xDD0A)) + L"x").what(), "\xEF\xBF\xBDx");
}

} // namespace
