// The form's input against real Win32: the wheel it takes while shown
// through a low-level mouse hook, within its zone and wherever the window
// under the cursor is, with the hook's own thread late or stalled; the
// start-up show's one-shot hide, with and without an activation; the tray
// menu brought to the foreground for the platform's notification-area rule.

#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/Menus.h"
#include "popup/StartupHide.h"
#include "popup/StartupHideTimer.h"
#include "tests/support/Pump.h"
#include "tests/support/WineOnly.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// Whether the predicate holds all through the time given, pumping meanwhile;
// false at the first time it does not.
template <typename Pred>
bool StaysFor(int ms, Pred pred)
{
    bool held = true;
    PumpUntil([&] { return !(held = pred()); }, ms);
    return held;
}

// What a test sets up it waits for, and makes sure it stays so: Wine brings
// the cursor and the keys in line with the X server's whenever X reports on
// them, and a report that was on its way (a window mapped under the pointer,
// a window taking the focus) can undo a move or a key made just before. So
// the state is made again until it has held for a while.
template <typename Make, typename Pred>
bool MakeAndKeep(Make make, Pred pred)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!make())
            return false;
        if (PumpUntil(pred, 2000) && StaysFor(300, pred))
            return true;
    }
    return false;
}

// Puts the cursor at (x, y), for as long as the test needs it there: an
// event injected before the move has taken effect carries the old position.
bool PlaceCursor(int x, int y)
{
    return MakeAndKeep([&] { return ::SetCursorPos(x, y) != FALSE; },
                       [&] {
                           POINT p{};
                           return ::GetCursorPos(&p) && p.x == x && p.y == y;
                       });
}

bool KeyDown(WORD vk)
{
    return (static_cast<unsigned short>(::GetAsyncKeyState(vk)) & 0x8000u) != 0;
}

// Presses a key or lets it go, and waits until the system has it so.
bool SetKey(WORD vk, bool down)
{
    return MakeAndKeep(
        [&] {
            Inject({Key(vk, !down)});
            return true;
        },
        [&] { return KeyDown(vk) == down; });
}

// A key the test holds, let go however the test ends.
class HeldKey {
public:
    explicit HeldKey(WORD vk) : vk_(vk), held_(SetKey(vk, true)) {}
    ~HeldKey() { SetKey(vk_, false); }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;
    bool held() const noexcept { return held_; }

private:
    WORD vk_;
    bool held_;
};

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

    std::unique_ptr<fw::TApplication> app;
    std::vector<Seen> seen;
};

// Where the tests put the cursor, and the hover's zone around it at 96 DPI:
// a squared distance of 300, some 17 pixels.
constexpr int kCursorX = 600;
constexpr int kCursorY = 400;
constexpr fw::WheelZone kHoverZone{{kCursorX, kCursorY}, 300};
// A zone that holds the whole of the window under the cursor, for the tests
// that are not about the zone.
constexpr fw::WheelZone kWideZone{{kCursorX, kCursorY}, 200 * 200};

// Each press on the icon's place that the form tells, as "BUTTON X,Y".
void RecordPresses(fw::TForm& form, std::vector<std::string>& presses)
{
    form.OnIconPress = [&presses](fw::TObject*, std::uint8_t button, int x, int y) {
        presses.push_back(std::to_string(button) + " " + std::to_string(x) + "," +
                          std::to_string(y));
    };
}

TEST_F(FormInput, ShownFormTakesEachVerticalNotchWithinItsZoneAndNoneBeyond)
{
    auto* form = app->CreateForm<fw::TForm>();
    form->SetBounds(100, 100, 26, 163);
    UnderCursorWindow under(500, 300, 200, 200);
    ASSERT_TRUE(PlaceCursor(kCursorX, kCursorY)) << "the cursor did not stay at 600,400";
    form->Show();
    form->TakeWheel(kHoverZone);
    form->TakeWheel(kHoverZone); // one hook, however often it is asked for
    EXPECT_TRUE(form->TakesWheel());

    Inject({Wheel(MOUSEEVENTF_WHEEL, 120)});
    ASSERT_TRUE(PumpUntil([&] { return Count(form->Handle(), WM_MOUSEWHEEL) == 1; }))
        << "the notch did not come to the form";
    const Seen& up = seen.back();
    EXPECT_EQ(up.wParam, static_cast<WPARAM>(120u << 16)) << "distance +120, nothing held";
    EXPECT_EQ(static_cast<short>(LOWORD(up.lParam)), kCursorX);
    EXPECT_EQ(static_cast<short>(HIWORD(up.lParam)), kCursorY);

    // Shift held: its flag in the low word, read as the event came.
    {
        HeldKey shift(VK_SHIFT);
        ASSERT_TRUE(shift.held()) << "Shift did not stay down";
        Inject({Wheel(MOUSEEVENTF_WHEEL, -120)});
        ASSERT_TRUE(PumpUntil([&] { return Count(form->Handle(), WM_MOUSEWHEEL) == 2; }));
    }
    EXPECT_EQ(static_cast<short>(HIWORD(seen.back().wParam)), -120);
    EXPECT_EQ(LOWORD(seen.back().wParam), MK_SHIFT);

    // The edge of the zone, and just beyond it: the hover's own measure. A
    // notch beyond goes to the window under the cursor, the form still shown.
    const struct {
        int x, y;
        bool taken;
    } notches[] = {
        {kCursorX + 17, kCursorY, true},       // 289
        {kCursorX - 10, kCursorY + 14, true},  // 296
        {kCursorX + 18, kCursorY, false},      // 324
        {kCursorX + 12, kCursorY - 13, false}, // 313
        {kCursorX + 90, kCursorY + 80, false}, // far away, over the same window
    };
    int taken = 2;
    int passed = 0;
    for (const auto& n : notches) {
        SCOPED_TRACE(std::to_string(n.x - kCursorX) + "," + std::to_string(n.y - kCursorY));
        ASSERT_TRUE(PlaceCursor(n.x, n.y));
        Inject({Wheel(MOUSEEVENTF_WHEEL, 120)});
        (n.taken ? taken : passed) += 1;
        EXPECT_TRUE(PumpUntil([&] {
            return Count(form->Handle(), WM_MOUSEWHEEL) == taken &&
                   Count(under.get(), WM_MOUSEWHEEL) == passed;
        })) << (n.taken ? "a notch within the zone did not come to the form"
                        : "a notch beyond the zone did not reach the window under the cursor");
        if (n.taken) {
            EXPECT_EQ(static_cast<short>(LOWORD(seen.back().lParam)), n.x);
        }
    }
    EXPECT_TRUE(form->Visible());
    EXPECT_TRUE(form->TakesWheel());

    // The horizontal wheel is left to the window under the cursor, and the
    // vertical notches within the zone never reached it.
    ASSERT_TRUE(PlaceCursor(kCursorX, kCursorY));
    Settle(under.get());
    EXPECT_EQ(Count(form->Handle(), WM_MOUSEHWHEEL), 0);
    EXPECT_EQ(Count(under.get(), WM_MOUSEWHEEL), passed) << "a notch the form took went on";
    EXPECT_EQ(Count(form->Handle(), WM_MOUSEWHEEL), taken) << "one message per notch";
}

TEST_F(FormInput, HiddenOrDestroyedFormLeavesTheWheelToTheWindowUnderTheCursor)
{
    UnderCursorWindow under(500, 300, 200, 200);
    ASSERT_TRUE(PlaceCursor(kCursorX, kCursorY)) << "the cursor did not stay at 600,400";
    auto form = std::make_unique<fw::TForm>(app.get());
    form->SetBounds(100, 100, 26, 163);
    HWND formWnd = form->Handle();

    // Not shown: nothing to take the wheel for.
    form->TakeWheel(kWideZone);
    EXPECT_FALSE(form->TakesWheel());

    // Shown, then hidden: the hook goes with the hide.
    form->Show();
    form->TakeWheel(kWideZone);
    ASSERT_TRUE(form->TakesWheel());
    form->Hide();
    EXPECT_FALSE(form->TakesWheel());
    Inject({Wheel(MOUSEEVENTF_WHEEL, 120)});
    EXPECT_TRUE(PumpUntil([&] { return Count(under.get(), WM_MOUSEWHEEL) == 1; }))
        << "the notch after the hide did not reach the window under the cursor";

    // Shown again and taking the wheel, then destroyed without a hide.
    form->Show();
    form->TakeWheel(kWideZone);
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
    ASSERT_TRUE(PlaceCursor(kCursorX, kCursorY)) << "the cursor did not stay at 600,400";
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
    ASSERT_TRUE(PlaceCursor(kCursorX, kCursorY)) << "the cursor did not stay at 600,400";
    form->Show();
    form->TakeWheel(kWideZone);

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
    ASSERT_TRUE(PlaceCursor(kCursorX, kCursorY)) << "the cursor did not stay at 600,400";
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
    form->TakeWheel(kWideZone);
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
        form->TakeWheel(kWideZone);
        ASSERT_TRUE(form->TakesWheel());
        EXPECT_TRUE(notchTo(formWnd, taken)) << "installed again";
        h.hide();
        EXPECT_FALSE(form->TakesWheel());
        EXPECT_TRUE(notchTo(under.get(), passed)) << "a hook was left behind";
        EXPECT_EQ(form->WheelThreadId(), thread) << "a second thread";
    }

    // Destroyed while shown: the hook goes, and the thread ends with the form.
    form->Show();
    form->TakeWheel(kWideZone);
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
    form->TakeWheel(kWideZone);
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
    ASSERT_TRUE(PlaceCursor(kCursorX, kCursorY)) << "the cursor did not stay at 600,400";
    std::vector<std::string> presses;
    RecordPresses(*form, presses);
    int downs = 0;
    auto* events = fw::TComponent::Create<fw::TApplicationEvents>(app.get());
    events->OnMessage = [&](MSG& msg, bool&) {
        if (msg.hwnd == under.get() && (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN))
            ++downs;
    };
    form->Show();
    // The icon's place: the point of its latest mouse move, where the cursor rests.
    form->TakeWheel(kWideZone, {fw::IconAreaKind::MovePoint, {600, 400, 601, 401}});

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

// The hook's view of the user's button swap: swapped for the test's scope,
// the machine's own setting untouched. These tests run on users' machines
// too, where a run cut short would leave a swapped mouse behind.
class SwappedButtons {
public:
    SwappedButtons() { fw::WheelRoute::SetButtonsSwappedSource([]() noexcept { return true; }); }
    ~SwappedButtons() { fw::WheelRoute::SetButtonsSwappedSource(nullptr); }
    SwappedButtons(const SwappedButtons&) = delete;
    SwappedButtons& operator=(const SwappedButtons&) = delete;
};

// The left mouse button held for the scope, let go however the test ends.
class HeldLeftButton {
public:
    HeldLeftButton()
        : held_(MakeAndKeep(
              [] {
                  if (!KeyDown(VK_LBUTTON))
                      Inject({Button(MOUSEEVENTF_LEFTDOWN)});
                  return true;
              },
              [] { return KeyDown(VK_LBUTTON); }))
    {
    }
    ~HeldLeftButton()
    {
        MakeAndKeep(
            [] {
                if (KeyDown(VK_LBUTTON))
                    Inject({Button(MOUSEEVENTF_LEFTUP)});
                return true;
            },
            [] { return !KeyDown(VK_LBUTTON); });
    }
    HeldLeftButton(const HeldLeftButton&) = delete;
    HeldLeftButton& operator=(const HeldLeftButton&) = delete;
    bool held() const noexcept { return held_; }

private:
    bool held_;
};

TEST_F(FormInput, HookTellsPressesAndFlagsAsTheUserSwappedTheButtons)
{
    auto* form = app->CreateForm<fw::TForm>();
    form->SetBounds(100, 100, 26, 163);
    UnderCursorWindow under(500, 300, 200, 200);
    ASSERT_TRUE(PlaceCursor(kCursorX, kCursorY)) << "the cursor did not stay at 600,400";
    std::vector<std::string> presses;
    RecordPresses(*form, presses);
    SwappedButtons leftHanded;
    form->ShowTakingWheel(kWideZone, {fw::IconAreaKind::MovePoint, {600, 400, 601, 401}});
    ASSERT_TRUE(form->TakesWheel());

    // For a left hand the physical left button is the secondary one: a hold
    // on the icon with it steps down, with the physical right one up.
    InjectUnpumped({Button(MOUSEEVENTF_LEFTDOWN), Button(MOUSEEVENTF_LEFTUP)});
    EXPECT_TRUE(PumpUntil([&] { return presses.size() == 1; })) << "the press was not told";
    InjectUnpumped({Button(MOUSEEVENTF_RIGHTDOWN), Button(MOUSEEVENTF_RIGHTUP)});
    EXPECT_TRUE(PumpUntil([&] { return presses.size() == 2; })) << "the press was not told";
    const std::vector<std::string> expected = {"1 600,400", "0 600,400"};
    EXPECT_EQ(presses, expected);

    // A notch with the physical left button held carries the secondary
    // button's flag. The icon is elsewhere meanwhile, so the held press is
    // nobody's.
    form->SetIconArea({fw::IconAreaKind::MovePoint, {10, 10, 11, 11}});
    {
        HeldLeftButton left;
        ASSERT_TRUE(left.held()) << "the left button did not stay down";
        Inject({Wheel(MOUSEEVENTF_WHEEL, 120)});
        ASSERT_TRUE(PumpUntil([&] { return Count(form->Handle(), WM_MOUSEWHEEL) == 1; }))
            << "the notch did not come to the form";
    }
    EXPECT_EQ(LOWORD(seen.back().wParam), MK_RBUTTON);
    EXPECT_EQ(presses, expected);
}

TEST_F(FormInput, ShowTakingWheelHasTheHookInBeforeTheFormIsVisible)
{
    auto* form = app->CreateForm<fw::TForm>();
    form->SetBounds(100, 100, 26, 163);
    // The on-show event comes just before the window is displayed.
    int shows = 0;
    bool takenAtShow = false;
    form->OnShow = [&](fw::TObject*) {
        ++shows;
        takenAtShow = form->TakesWheel() && !::IsWindowVisible(form->Handle());
    };
    form->ShowTakingWheel(kWideZone);
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(takenAtShow) << "the form was shown before the hook was in";
    EXPECT_TRUE(::IsWindowVisible(form->Handle()));
    EXPECT_TRUE(form->TakesWheel());
}

TEST_F(FormInput, HookThreadRunsAboveEveryNormalThread)
{
    auto* form = app->CreateForm<fw::TForm>();
    form->SetBounds(100, 100, 26, 163);
    form->ShowTakingWheel(kWideZone);
    fw::UniqueKernelHandle thread(
        ::OpenThread(THREAD_QUERY_INFORMATION, FALSE, form->WheelThreadId()));
    ASSERT_TRUE(thread);
    EXPECT_EQ(::GetThreadPriority(thread.get()), THREAD_PRIORITY_HIGHEST);
}

// A hook thread the system does not run for a while (paging, a machine
// waking from sleep), for the scope or until Resume. The thread is stopped
// for certain once the constructor returns: reading its context waits for
// that.
class StalledThread {
public:
    explicit StalledThread(DWORD id)
        : thread_(::OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | SYNCHRONIZE, FALSE, id))
    {
        if (!thread_ || ::SuspendThread(thread_.get()) == static_cast<DWORD>(-1))
            return;
        stalled_ = true;
        CONTEXT context{};
        context.ContextFlags = CONTEXT_CONTROL;
        ::GetThreadContext(thread_.get(), &context);
    }
    ~StalledThread() { Resume(); }
    StalledThread(const StalledThread&) = delete;
    StalledThread& operator=(const StalledThread&) = delete;

    bool stalled() const noexcept { return stalled_; }
    HANDLE handle() const noexcept { return thread_.get(); }
    void Resume() noexcept
    {
        if (stalled_)
            ::ResumeThread(thread_.get());
        stalled_ = false;
    }

private:
    fw::UniqueKernelHandle thread_;
    bool stalled_ = false;
};

TEST_F(FormInput, HookThreadStalledAcrossAShowAndAHideLeavesNoHookAndSwallowsNothing)
{
    auto* form = app->CreateForm<fw::TForm>();
    form->SetBounds(100, 100, 26, 163);
    UnderCursorWindow under(500, 300, 200, 200);
    ASSERT_TRUE(PlaceCursor(kCursorX, kCursorY)) << "the cursor did not stay at 600,400";
    HWND formWnd = form->Handle();
    auto notchTo = [&](HWND where, int count) {
        InjectUnpumped({Wheel(MOUSEEVENTF_WHEEL, 120)});
        return PumpUntil([&] { return Count(where, WM_MOUSEWHEEL) == count; });
    };

    // The thread started, then asleep with the form hidden, hook removed.
    form->ShowTakingWheel(kWideZone);
    ASSERT_TRUE(form->TakesWheel());
    form->Hide();
    ASSERT_TRUE(PumpUntil([&] {
        const auto status = form->WheelStatus();
        return status.InLine && !status.HookIn;
    })) << "the hook's thread did not remove the hook";

    {
        StalledThread stall(form->WheelThreadId());
        ASSERT_TRUE(stall.stalled());
        // A show the thread cannot take the wheel for: it shows all the same,
        // once it has waited for the thread a while.
        form->ShowTakingWheel(kWideZone);
        EXPECT_TRUE(::IsWindowVisible(formWnd));
        EXPECT_FALSE(form->TakesWheel()) << "the wheel taken by a stalled thread";
        form->Hide();
        EXPECT_TRUE(notchTo(under.get(), 1)) << "a notch after the hide did not reach the window under the cursor";
    }

    // Resumed, the thread catches up with the hide: no hook goes in.
    ASSERT_TRUE(PumpUntil([&] { return form->WheelStatus().InLine; }))
        << "the hook's thread did not catch up after it resumed";
    EXPECT_FALSE(form->WheelStatus().HookIn) << "a hook was left behind";
    EXPECT_TRUE(notchTo(under.get(), 2)) << "a notch after the hide was swallowed";
    EXPECT_EQ(Count(formWnd, WM_MOUSEWHEEL), 0) << "a notch after the hide came to the form";

    // And the next show takes the wheel as ever.
    form->ShowTakingWheel(kWideZone);
    EXPECT_TRUE(form->TakesWheel());
    EXPECT_TRUE(notchTo(formWnd, 1));
}

TEST_F(FormInput, HookCalledAfterTheHideBeforeItsThreadRemovedItSwallowsNothing)
{
    TW_ONLY_UNDER_WINE("it counts on SendInput waiting for the low-level hook's answer, which Wine's "
                       "does and Windows' need not");
    auto* form = app->CreateForm<fw::TForm>();
    form->SetBounds(100, 100, 26, 163);
    UnderCursorWindow under(500, 300, 200, 200);
    ASSERT_TRUE(PlaceCursor(kCursorX, kCursorY)) << "the cursor did not stay at 600,400";
    form->ShowTakingWheel(kWideZone);
    ASSERT_TRUE(form->TakesWheel());

    // The hook is in and its thread stalled when the hide comes: the thread
    // cannot remove the hook, and the next notch waits for the hook. Once the
    // thread runs again, the notch comes before the removal.
    StalledThread stall(form->WheelThreadId());
    ASSERT_TRUE(stall.stalled());
    form->Hide();
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        std::vector<INPUT> notch{Wheel(MOUSEEVENTF_WHEEL, 120)};
        ::SendInput(1, notch.data(), sizeof(INPUT));
        sent = true;
    });
    const bool waited = StaysFor(200, [&] { return !sent.load(); });
    stall.Resume();
    sender.join();
    EXPECT_TRUE(waited) << "the notch did not wait for the hook";
    EXPECT_TRUE(PumpUntil([&] { return Count(under.get(), WM_MOUSEWHEEL) == 1; }))
        << "the hook swallowed a notch after the hide";
    EXPECT_EQ(Count(form->Handle(), WM_MOUSEWHEEL), 0) << "a notch after the hide came to the form";
    EXPECT_TRUE(PumpUntil([&] {
        const auto status = form->WheelStatus();
        return status.InLine && !status.HookIn;
    })) << "the hook was not removed";
}

TEST_F(FormInput, FormIsGoneOnlyOnceItsHookThreadHasEnded)
{
    auto form = std::make_unique<fw::TForm>(app.get());
    form->SetBounds(100, 100, 26, 163);
    form->ShowTakingWheel(kWideZone);
    ASSERT_NE(form->WheelThreadId(), 0u);
    // Hidden and the hook out first: no mouse event of the machine waits for
    // the stalled thread.
    form->Hide();
    ASSERT_TRUE(PumpUntil([&] {
        const auto status = form->WheelStatus();
        return status.InLine && !status.HookIn;
    })) << "the hook's thread did not remove the hook";

    // The thread cannot end while it is stalled: a form that did not wait for
    // it would be gone with the thread still there. The stall ends after a
    // second, so that a form that waits returns then.
    StalledThread stall(form->WheelThreadId());
    ASSERT_TRUE(stall.stalled());
    std::atomic<bool> gone{false};
    std::thread waker([&] {
        for (int i = 0; i < 100 && !gone; ++i)
            ::Sleep(10);
        stall.Resume();
    });
    form.reset();
    const bool ended = ::WaitForSingleObject(stall.handle(), 0) == WAIT_OBJECT_0;
    gone = true;
    waker.join();
    EXPECT_TRUE(ended) << "the form was gone before its hook's thread had ended";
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
