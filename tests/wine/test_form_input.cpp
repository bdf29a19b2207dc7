// The form's input against real Win32: the wheel it takes while shown
// through a low-level mouse hook, wherever the cursor is; the start-up show's
// one-shot hide, with and without an activation; the tray menu brought to the
// foreground for the platform's notification-area rule.

#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/Menus.h"
#include "popup/StartupHide.h"
#include "popup/StartupHideTimer.h"
#include "tests/support/Pump.h"
#include "tests/support/WineOnly.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using twtest::PumpFor;
using twtest::PumpUntil;

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A window of "another program" under the cursor: where the system sends the
// wheel when nothing takes it.
class UnderCursorWindow {
public:
    UnderCursorWindow(int x, int y, int w, int h)
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TwUnderCursor";
        ::RegisterClassW(&wc);
        wnd_ = ::CreateWindowExW(WS_EX_TOPMOST, L"TwUnderCursor", L"under the cursor",
                                 WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                                 wc.hInstance, nullptr);
    }
    ~UnderCursorWindow() { ::DestroyWindow(wnd_); }
    UnderCursorWindow(const UnderCursorWindow&) = delete;
    UnderCursorWindow& operator=(const UnderCursorWindow&) = delete;
    HWND get() const noexcept { return wnd_; }

private:
    HWND wnd_ = nullptr;
};

// Input as a user's: SendInput from another thread, so that the system can
// call this thread's hook while it pumps.
void Inject(std::vector<INPUT> inputs)
{
    std::atomic<bool> done{false};
    std::thread sender([&] {
        ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); })) << "SendInput did not return";
    sender.join();
}

INPUT Wheel(DWORD flags, int distance)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    in.mi.mouseData = static_cast<DWORD>(distance);
    return in;
}

INPUT Key(WORD vk, bool up)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

class FormInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<fw::TApplication>();
        app->Initialize();
        auto* events = fw::TComponent::Create<fw::TApplicationEvents>(app.get());
        events->OnMessage = [this](MSG& msg, bool&) {
            if (msg.message == WM_MOUSEWHEEL || msg.message == WM_MOUSEHWHEEL)
                seen.push_back({msg.hwnd, msg.message, msg.wParam, msg.lParam});
        };
    }
    void TearDown() override { app.reset(); }

    int Count(HWND hwnd, UINT message) const
    {
        int n = 0;
        for (const Seen& s : seen)
            n += (s.hwnd == hwnd && s.message == message) ? 1 : 0;
        return n;
    }
    // One horizontal notch, which no hook takes: once the window under the
    // cursor has it, every event sent before it has been dealt with.
    void Settle(HWND under)
    {
        const int before = Count(under, WM_MOUSEHWHEEL);
        Inject({Wheel(MOUSEEVENTF_HWHEEL, 120)});
        EXPECT_TRUE(PumpUntil([&] { return Count(under, WM_MOUSEHWHEEL) == before + 1; }))
            << "the horizontal wheel did not reach the window under the cursor";
    }

    // Puts the cursor at (x, y) and waits until the system reports it there:
    // an event injected before the move has taken effect carries the old
    // position.
    static bool MoveCursor(int x, int y)
    {
        if (!::SetCursorPos(x, y))
            return false;
        return PumpUntil([&] {
            POINT p{};
            return ::GetCursorPos(&p) && p.x == x && p.y == y;
        });
    }

    std::unique_ptr<fw::TApplication> app;
    std::vector<Seen> seen;
};

TEST_F(FormInput, ShownFormTakesEachVerticalNotchWhereverTheCursorIs)
{
    auto* form = app->CreateForm<fw::TForm>();
    form->SetBounds(100, 100, 26, 163);
    UnderCursorWindow under(500, 300, 200, 200);
    ASSERT_TRUE(MoveCursor(600, 400)) << "the cursor did not come to 600,400";
    form->Show();
    form->TakeWheel();
    form->TakeWheel(); // one hook, however often it is asked for
    EXPECT_TRUE(form->TakesWheel());

    Inject({Wheel(MOUSEEVENTF_WHEEL, 120)});
    ASSERT_TRUE(PumpUntil([&] { return Count(form->Handle(), WM_MOUSEWHEEL) == 1; }))
        << "the notch did not come to the form";
    const Seen& up = seen.back();
    EXPECT_EQ(up.wParam, static_cast<WPARAM>(120u << 16)) << "distance +120, nothing held";
    POINT cursor{};
    ::GetCursorPos(&cursor);
    EXPECT_EQ(static_cast<short>(LOWORD(up.lParam)), cursor.x);
    EXPECT_EQ(static_cast<short>(HIWORD(up.lParam)), cursor.y);

    // Shift held: its flag in the low word, read as the event came.
    Inject({Key(VK_SHIFT, false), Wheel(MOUSEEVENTF_WHEEL, -120), Key(VK_SHIFT, true)});
    ASSERT_TRUE(PumpUntil([&] { return Count(form->Handle(), WM_MOUSEWHEEL) == 2; }));
    EXPECT_EQ(static_cast<short>(HIWORD(seen.back().wParam)), -120);
    EXPECT_EQ(LOWORD(seen.back().wParam), MK_SHIFT);

    // The horizontal wheel is left to the window under the cursor, and the
    // vertical notches never reached it.
    Settle(under.get());
    EXPECT_EQ(Count(form->Handle(), WM_MOUSEHWHEEL), 0);
    EXPECT_EQ(Count(under.get(), WM_MOUSEWHEEL), 0) << "a notch the form took went on";
    EXPECT_EQ(Count(form->Handle(), WM_MOUSEWHEEL), 2) << "one message per notch";
}

TEST_F(FormInput, HiddenOrDestroyedFormLeavesTheWheelToTheWindowUnderTheCursor)
{
    UnderCursorWindow under(500, 300, 200, 200);
    ASSERT_TRUE(MoveCursor(600, 400)) << "the cursor did not come to 600,400";
    auto form = std::make_unique<fw::TForm>(app.get());
    form->SetBounds(100, 100, 26, 163);
    HWND formWnd = form->Handle();

    // Not shown: nothing to take the wheel for.
    form->TakeWheel();
    EXPECT_FALSE(form->TakesWheel());

    // Shown, then hidden: the hook goes with the hide.
    form->Show();
    form->TakeWheel();
    ASSERT_TRUE(form->TakesWheel());
    form->Hide();
    EXPECT_FALSE(form->TakesWheel());
    Inject({Wheel(MOUSEEVENTF_WHEEL, 120)});
    EXPECT_TRUE(PumpUntil([&] { return Count(under.get(), WM_MOUSEWHEEL) == 1; }))
        << "the notch after the hide did not reach the window under the cursor";

    // Shown again and taking the wheel, then destroyed without a hide.
    form->Show();
    form->TakeWheel();
    Inject({Wheel(MOUSEEVENTF_WHEEL, 120)});
    EXPECT_TRUE(PumpUntil([&] { return Count(formWnd, WM_MOUSEWHEEL) == 1; }));
    form.reset();
    Inject({Wheel(MOUSEEVENTF_WHEEL, -120)});
    EXPECT_TRUE(PumpUntil([&] { return Count(under.get(), WM_MOUSEWHEEL) == 2; }))
        << "the notch after the form's end did not reach the window under the cursor";
    EXPECT_EQ(Count(formWnd, WM_MOUSEWHEEL), 1);
}

TEST_F(FormInput, FormShownByTheFrameworkAloneTakesNoWheel)
{
    // The start-up show is the framework's Show, without TakeWheel.
    auto* form = app->CreateForm<fw::TForm>();
    form->SetBounds(-60, 114, 26, 163);
    UnderCursorWindow under(500, 300, 200, 200);
    ASSERT_TRUE(MoveCursor(600, 400)) << "the cursor did not come to 600,400";
    form->Show();
    EXPECT_FALSE(form->TakesWheel());
    Inject({Wheel(MOUSEEVENTF_WHEEL, 120)});
    EXPECT_TRUE(PumpUntil([&] { return Count(under.get(), WM_MOUSEWHEEL) == 1; }));
    EXPECT_EQ(Count(form->Handle(), WM_MOUSEWHEEL), 0);
}

// --- the hook's own thread ----------------------------------------------------

// Input from another thread without pumping this one: the hook lives on a
// thread of its own, which takes the event while this thread does nothing.
void InjectUnpumped(std::vector<INPUT> inputs)
{
    std::thread sender([&] {
        ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    });
    sender.join();
}

INPUT Button(DWORD flags)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    return in;
}

bool ThreadEnded(DWORD id)
{
    HANDLE thread = ::OpenThread(SYNCHRONIZE, FALSE, id);
    if (!thread)
        return true;
    const bool ended = ::WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    ::CloseHandle(thread);
    return ended;
}

TEST_F(FormInput, NotchTakenWhileShownStepsEvenWhenTheHideComesFirst)
{
    auto* form = app->CreateForm<fw::TForm>();
    form->SetBounds(100, 100, 26, 163);
    UnderCursorWindow under(500, 300, 200, 200);
    ASSERT_TRUE(::SetCursorPos(600, 400));
    form->Show();
    form->TakeWheel();

    // Taken while shown, and the hide handled before the posted message.
    InjectUnpumped({Wheel(MOUSEEVENTF_WHEEL, 120)});
    form->Hide();
    EXPECT_FALSE(form->TakesWheel());
    EXPECT_TRUE(PumpUntil([&] { return Count(form->Handle(), WM_MOUSEWHEEL) == 1; }))
        << "a notch taken while the form was shown was lost to the hide";

    // After the hide: the notch is the window's under the cursor.
    InjectUnpumped({Wheel(MOUSEEVENTF_WHEEL, -120)});
    EXPECT_TRUE(PumpUntil([&] { return Count(under.get(), WM_MOUSEWHEEL) == 1; }))
        << "the notch after the hide did not reach the window under the cursor";
    EXPECT_EQ(Count(form->Handle(), WM_MOUSEWHEEL), 1) << "a notch after the hide came to the form";
}

TEST_F(FormInput, HookThreadStartsOnceAndEndsWithTheForm)
{
    UnderCursorWindow under(500, 300, 200, 200);
    ASSERT_TRUE(::SetCursorPos(600, 400));
    auto form = std::make_unique<fw::TForm>(app.get());
    form->SetBounds(100, 100, 26, 163);
    HWND formWnd = form->Handle();
    EXPECT_EQ(form->WheelThreadId(), 0u) << "a thread before the wheel was ever taken";

    int taken = 0;
    int passed = 0;
    auto notchTo = [&](HWND where, int& count) {
        InjectUnpumped({Wheel(MOUSEEVENTF_WHEEL, 120)});
        ++count;
        return PumpUntil([&] { return Count(where, WM_MOUSEWHEEL) == count; });
    };

    form->Show();
    form->TakeWheel();
    const DWORD thread = form->WheelThreadId();
    ASSERT_NE(thread, 0u);
    EXPECT_NE(thread, ::GetCurrentThreadId());
    EXPECT_TRUE(notchTo(formWnd, taken)) << "installed";

    // Each way of hiding takes the hook away; the thread stays for the next show.
    const struct {
        const char* name;
        std::function<void()> hide;
    } hides[] = {
        {"Hide", [&] { form->Hide(); }},
        {"Close of a form that is not the main one", [&] { form->Close(); }},
        {"WM_CLOSE", [&] { ::SendMessageW(formWnd, WM_CLOSE, 0, 0); }},
    };
    for (const auto& h : hides) {
        SCOPED_TRACE(h.name);
        form->Show();
        form->TakeWheel();
        ASSERT_TRUE(form->TakesWheel());
        EXPECT_TRUE(notchTo(formWnd, taken)) << "installed again";
        h.hide();
        EXPECT_FALSE(form->TakesWheel());
        EXPECT_TRUE(notchTo(under.get(), passed)) << "a hook was left behind";
        EXPECT_EQ(form->WheelThreadId(), thread) << "a second thread";
    }

    // Destroyed while shown: the hook goes, and the thread ends with the form.
    form->Show();
    form->TakeWheel();
    EXPECT_TRUE(notchTo(formWnd, taken));
    form.reset();
    EXPECT_TRUE(ThreadEnded(thread)) << "the hook's thread outlived the form";
    EXPECT_TRUE(notchTo(under.get(), passed)) << "a hook was left behind";
    EXPECT_EQ(Count(formWnd, WM_MOUSEWHEEL), taken);
}

TEST_F(FormInput, ApplicationShutdownEndsTheHookThreadOfAShownForm)
{
    // The path of WM_ENDSESSION, which ends the process right after it.
    auto* form = app->CreateForm<fw::TForm>();
    form->SetBounds(100, 100, 26, 163);
    form->Show();
    form->TakeWheel();
    const DWORD thread = form->WheelThreadId();
    ASSERT_NE(thread, 0u);
    app->Shutdown();
    EXPECT_TRUE(ThreadEnded(thread)) << "the hook's thread outlived the shutdown";
}

TEST_F(FormInput, PressOnTheIconsPlaceIsToldAndGoesOn)
{
    auto* form = app->CreateForm<fw::TForm>();
    form->SetBounds(100, 100, 26, 163);
    UnderCursorWindow under(500, 300, 200, 200);
    ASSERT_TRUE(::SetCursorPos(600, 400));
    std::vector<std::string> presses;
    form->OnIconPress = [&](fw::TObject*, std::uint8_t button, int x, int y) {
        presses.push_back(std::to_string(button) + " " + std::to_string(x) + "," +
                          std::to_string(y));
    };
    int downs = 0;
    auto* events = fw::TComponent::Create<fw::TApplicationEvents>(app.get());
    events->OnMessage = [&](MSG& msg, bool&) {
        if (msg.hwnd == under.get() && (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN))
            ++downs;
    };
    form->Show();
    // The icon's place: the point of its latest mouse move, where the cursor rests.
    form->TakeWheel({fw::IconAreaKind::MovePoint, {600, 400, 601, 401}});

    InjectUnpumped({Button(MOUSEEVENTF_LEFTDOWN), Button(MOUSEEVENTF_LEFTUP)});
    EXPECT_TRUE(PumpUntil([&] { return presses.size() == 1 && downs == 1; }))
        << "the press on the icon was not told, or did not go on";
    InjectUnpumped({Button(MOUSEEVENTF_RIGHTDOWN), Button(MOUSEEVENTF_RIGHTUP)});
    EXPECT_TRUE(PumpUntil([&] { return presses.size() == 2 && downs == 2; }));

    // The icon somewhere else now: a press here is another's.
    form->SetIconArea({fw::IconAreaKind::MovePoint, {601, 400, 602, 401}});
    InjectUnpumped({Button(MOUSEEVENTF_LEFTDOWN), Button(MOUSEEVENTF_LEFTUP)});
    EXPECT_TRUE(PumpUntil([&] { return downs == 3; }));
    // Hidden: no hook, nothing told.
    form->SetIconArea({fw::IconAreaKind::MovePoint, {600, 400, 601, 401}});
    form->Hide();
    InjectUnpumped({Button(MOUSEEVENTF_LEFTDOWN), Button(MOUSEEVENTF_LEFTUP)});
    EXPECT_TRUE(PumpUntil([&] { return downs == 4; }));
    const std::vector<std::string> expected = {"0 600,400", "1 600,400"};
    EXPECT_EQ(presses, expected);
}

// --- the start-up hide ---------------------------------------------------------

// The timer procedure finds the form and its state here, as the program's
// finds them in its unit.
fw::TForm* startupForm = nullptr;
popup::StartupHide* startupState = nullptr;

void CALLBACK StartupTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    popup::ApplyStartupHideStep(*startupForm, startupState->TimerFired(), &StartupTimerProc);
}

class StartupShow : public FormInput {
protected:
    void SetUp() override
    {
        FormInput::SetUp();
        form = app->CreateForm<fw::TForm>();
        form->SetBounds(-60, 114, 26, 163);
        startupForm = form;
        startupState = &state;
        form->OnShow = [this](fw::TObject*) {
            popup::ApplyStartupHideStep(*form, state.Shown(), &StartupTimerProc);
        };
        form->OnActivate = [this](fw::TObject*) {
            ++activations;
            popup::ApplyStartupHideStep(*form, state.Activated(), &StartupTimerProc);
        };
    }
    void TearDown() override
    {
        FormInput::TearDown();
        startupForm = nullptr;
        startupState = nullptr;
    }
    bool Hidden() { return !form->Visible() && !::IsWindowVisible(form->Handle()); }

    fw::TForm* form = nullptr;
    popup::StartupHide state;
    int activations = 0;
};

TEST_F(StartupShow, ActivatedStartHidesAfterItsActivation)
{
    TW_ONLY_UNDER_WINE("it counts on the shown form being activated, which Windows grants only to the "
                       "foreground process");
    form->Show();
    EXPECT_TRUE(PumpUntil([&] { return activations == 1; })) << "Wine activates the shown window";
    EXPECT_TRUE(PumpUntil([&] { return Hidden(); })) << "the start-up show stayed";
    EXPECT_TRUE(state.Over());
}

// Windows may leave a program started at sign-in inactive; Wine activates
// every window it shows. The framework raises the activation event only for a
// form that is not already the application's active one, so marking the form
// active before its show withholds the event, as an inactive start would.
TEST_F(StartupShow, StartWithoutActivationHidesAndTheFirstHoverShowStays)
{
    app->SetActiveForm(form);
    form->Show();
    EXPECT_EQ(activations, 0);
    EXPECT_TRUE(PumpUntil([&] { return Hidden(); })) << "the start-up show stayed without an activation";

    // The first hover's show is the first activation; it must not hide again.
    app->SetActiveForm(nullptr);
    form->SetBounds(400, 300, 26, 163);
    form->Show();
    EXPECT_TRUE(PumpUntil([&] { return activations == 1; })) << "no activation with the hover's show";
    PumpFor(500); // ten times the delay
    EXPECT_TRUE(form->Visible());
    EXPECT_TRUE(::IsWindowVisible(form->Handle())) << "the hover's show was hidden";
}

// --- the tray menu ---------------------------------------------------------------

BOOL CALLBACK FindMenuWindow(HWND wnd, LPARAM lParam)
{
    wchar_t cls[16]{};
    ::GetClassNameW(wnd, cls, 16);
    if (std::wstring(cls) == L"#32768" && ::IsWindowVisible(wnd)) {
        *reinterpret_cast<HWND*>(lParam) = wnd;
        return FALSE;
    }
    return TRUE;
}

TEST_F(FormInput, MenuOwnerIsInFrontWhileOpenAndGetsAWmNullAfter)
{
    TW_ONLY_UNDER_WINE("it counts on the shown form coming to the front, which Windows grants only to "
                       "the foreground process");
    auto* form = app->CreateForm<fw::TForm>();
    form->SetBounds(100, 100, 26, 163);
    form->Show();
    ASSERT_EQ(::GetForegroundWindow(), form->Handle());
    auto* menu = fw::TComponent::Create<fw::TPopupMenu>(app.get());
    auto* item = fw::TComponent::Create<fw::TMenuItem>(app.get());
    item->Caption = L"About";
    menu->Add(item);

    // While the menu is open its own loop runs; a timer of this thread looks
    // at the foreground window then and closes the menu.
    HWND inFront = nullptr;
    bool closed = false;
    auto* timer = fw::TComponent::Create<fw::TTimer>(app.get());
    timer->SetInterval(100);
    timer->SetOnTimer([&](fw::TObject*) {
        HWND shown = nullptr;
        ::EnumWindows(&FindMenuWindow, reinterpret_cast<LPARAM>(&shown));
        if (!shown || closed)
            return;
        inFront = ::GetForegroundWindow();
        closed = true;
        ::EndMenu();
    });
    std::vector<HWND> nulls;
    auto* events = fw::TComponent::Create<fw::TApplicationEvents>(app.get());
    events->OnMessage = [&](MSG& msg, bool&) {
        if (msg.message == WM_NULL)
            nulls.push_back(msg.hwnd);
    };
    menu->Popup(200, 200);
    timer->SetEnabled(false);
    EXPECT_TRUE(closed) << "the menu did not open";
    EXPECT_EQ(inFront, app->Handle()) << "the menu's owner was not the foreground window";
    ASSERT_TRUE(PumpUntil([&] { return !nulls.empty(); }, 2000)) << "no WM_NULL after the menu";
    EXPECT_EQ(nulls.front(), app->Handle());
}

} // namespace
