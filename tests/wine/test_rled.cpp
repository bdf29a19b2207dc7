// TRLed against real GDI: the picture reaches the parent window's surface both
// from a setter (at once, before any message is handled) and from the parent's
// WM_PAINT; painting without a parent fails after the value is stored; and
// painting leaves no GDI object behind.

#include "framework/Controls.h"
#include "framework/Exception.h"
#include "framework/Graphics.h"
#include "framework/Handles.h"
#include "meter/MeterPicture.h"
#include "meter/RLed.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using meter::TRLed;

constexpr int kParentLeft = 120;
constexpr int kParentTop = 90;
constexpr int kParentWidth = 220;
constexpr int kParentHeight = 200;
constexpr COLORREF kClobber = RGB(255, 0, 255);

// A bare top-level window that hosts graphic controls: it paints them from
// WM_PAINT and counts its paints, so a test can tell a setter's own drawing
// from the platform's.
class TestParent : public fw::TWinControl {
public:
    TestParent() : fw::TWinControl(nullptr)
    {
        static const ATOM atom = RegisterClass();
        (void)atom;
        SetBounds(kParentLeft, kParentTop, kParentWidth, kParentHeight);
        wnd_.reset(::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, L"meter test",
                                     WS_POPUP | WS_VISIBLE, kParentLeft, kParentTop, kParentWidth,
                                     kParentHeight, nullptr, nullptr, ::GetModuleHandleW(nullptr), this));
    }

    ~TestParent() override
    {
        // The controls look at this parent while they go, so they go first.
        DestroyComponents();
    }

    HWND Handle() override { return wnd_.get(); }
    bool HandleAllocated() const noexcept override { return static_cast<bool>(wnd_); }

    int Paints = 0;

private:
    static constexpr const wchar_t* kClassName = L"TunewellMeterTestParent";

    static ATOM RegisterClass()
    {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &TestParent::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = kClassName;
        return ::RegisterClassExW(&wc);
    }

    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<TestParent*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
        if (self && msg == WM_PAINT) {
            fw::PaintDc dc(wnd);
            ++self->Paints;
            self->PaintControls(dc.get(), dc.dirty());
            return 0;
        }
        return ::DefWindowProcW(wnd, msg, wParam, lParam);
    }

    fw::UniqueWindow wnd_;
};

// Gives the test a look at what the meter keeps for itself.
class TestRLed : public TRLed {
public:
    using TRLed::TRLed;
    std::int32_t Count() const { return BarCount; }
    int Paints = 0;

protected:
    void Paint() override
    {
        ++Paints;
        TRLed::Paint();
    }
};

void PumpMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    fw::TGraphicControl::FreeDeviceContexts();
}

COLORREF Resolved(meter::TColor color)
{
    return color < 0 ? ::GetSysColor(static_cast<int>(color & 0xFF)) : static_cast<COLORREF>(color);
}

// The meter's inputs at its design size: its bounds over its pixel scale.
meter::MeterInputs InputsOf(const TRLed& led)
{
    const int k = led.PixelScale();
    return meter::MeterInputs{led.Width() / k, led.Height() / k, led.Orientation(), led.BarSize(),
                              led.MaxValue(), led.Position(), led.BreakPos(),    led.ColorLow(),
                              led.ColorHi(),  led.BackColor()};
}

std::string Hex(COLORREF color)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06lX", static_cast<unsigned long>(color));
    return text;
}

// Compares the control's rectangle on the parent's surface with the picture
// its current values make; reports the first pixel that differs.
::testing::AssertionResult ShowsPicture(HWND parent, const TRLed& led)
{
    // At a pixel scale k each design pixel is a k x k block of its colour.
    const meter::MeterPicture picture = meter::DrawMeter(InputsOf(led));
    const std::vector<meter::TColor> pixels = meter::RenderMeter(picture);
    const int k = led.PixelScale();
    fw::WindowDc dc(parent);
    for (int y = 0; y < led.Height(); ++y) {
        for (int x = 0; x < led.Width(); ++x) {
            const COLORREF want =
                Resolved(pixels[static_cast<std::size_t>((y / k) * picture.Width + x / k)]);
            const COLORREF got = ::GetPixel(dc.get(), led.Left() + x, led.Top() + y);
            if (got != want)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << Hex(got)
                                                     << ", expected " << Hex(want);
        }
    }
    return ::testing::AssertionSuccess();
}

// Paints the control's rectangle a colour the meter never uses, straight on
// the parent's surface and without invalidating anything.
void Clobber(HWND parent, const TRLed& led)
{
    fw::WindowDc dc(parent);
    fw::UniqueBrush brush(::CreateSolidBrush(kClobber));
    const RECT r = led.BoundsRect();
    ::FillRect(dc.get(), &r, brush.get());
    ASSERT_EQ(::GetPixel(dc.get(), led.Left() + 5, led.Top() + 5), kClobber);
}

// GDI objects held by the process. Windows counts them; Wine's GetGuiResources
// is a stub that answers 0, but Wine takes a bare handle-table index as a
// handle, so there the table is walked instead.
unsigned GdiObjectCount()
{
    const DWORD counted = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    if (counted != 0)
        return counted;
    unsigned live = 0;
    for (std::uintptr_t index = 1; index < 0x10000; ++index)
        if (::GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0)
            ++live;
    return live;
}

// One parent window for all these tests: Wine takes a while to take a
// top-level window off an X display with no window manager.
class RLedOnWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        parent = new TestParent();
        ::UpdateWindow(parent->Handle());
        PumpMessages();
    }

    static void TearDownTestSuite()
    {
        delete parent;
        parent = nullptr;
        PumpMessages();
    }

    void SetUp() override
    {
        ASSERT_TRUE(parent->HandleAllocated());
        led = MakeMeter(L"RLed1", 12);
        led->Paints = 0;
    }

    void TearDown() override
    {
        fw::TGraphicControl::FreeDeviceContexts();
        meters.clear();
        PumpMessages();
    }

    // The popup's meter at the given left edge, on the parent.
    TestRLed* MakeMeter(const wchar_t* name, int left)
    {
        meters.push_back(std::make_unique<TestRLed>(nullptr));
        TestRLed* m = meters.back().get();
        m->Name = name;
        m->SetBounds(left, 30, 26, 134);
        m->SetParent(parent);
        m->SetBarSize(4);
        PumpMessages();
        return m;
    }

    static HWND Window() { return parent->Handle(); }

    static TestParent* parent;
    std::vector<std::unique_ptr<TestRLed>> meters;
    TestRLed* led = nullptr;
};

TestParent* RLedOnWindow::parent = nullptr;

TEST_F(RLedOnWindow, SetterRepaintsBeforeAnyMessage)
{
    struct Step {
        std::int32_t maxValue, position;
    };
    const Step steps[] = {{100, 50}, {100, 100}, {100, 0}, {65535, 32768}, {7, 3}};
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.position << " of " << s.maxValue);
        led->SetMaxValue(s.maxValue);
        PumpMessages();
        Clobber(Window(), *led);
        const int platformPaints = parent->Paints;
        led->SetPosition(s.position);
        EXPECT_EQ(parent->Paints, platformPaints);
        EXPECT_TRUE(ShowsPicture(Window(), *led));
        fw::TGraphicControl::FreeDeviceContexts();
    }
}

TEST_F(RLedOnWindow, ParentPaintDrawsTheSamePicture)
{
    led->SetPosition(50);
    fw::TGraphicControl::FreeDeviceContexts();
    Clobber(Window(), *led);
    const int platformPaints = parent->Paints;
    const RECT r = led->BoundsRect();
    ::InvalidateRect(Window(), &r, FALSE);
    ::UpdateWindow(Window());
    EXPECT_EQ(parent->Paints, platformPaints + 1);
    EXPECT_EQ(led->Paints, 2);
    EXPECT_TRUE(ShowsPicture(Window(), *led));
}

TEST_F(RLedOnWindow, OtherSettingsReachTheSurface)
{
    led->SetColorLow(fw::clBtnFace);
    led->SetBackColor(fw::clSilver);
    led->SetBreakPos(50);
    led->SetPosition(70);
    EXPECT_TRUE(ShowsPicture(Window(), *led));
    fw::TGraphicControl::FreeDeviceContexts();

    led->SetOrientation(meter::trHorizontal);
    PumpMessages();
    ASSERT_EQ(led->Width(), 134);
    ASSERT_EQ(led->Height(), 26);
    Clobber(Window(), *led);
    led->SetPosition(40);
    EXPECT_TRUE(ShowsPicture(Window(), *led));
}

// On a finer display the meter is the design's, each pixel a sharp block:
// the same segments, none more, none blended.
TEST_F(RLedOnWindow, PixelScaleDrawsEachDesignPixelAsABlock)
{
    led->SetBounds(12, 30, 26 * 2, 80 * 2);
    led->SetPixelScale(2);
    EXPECT_EQ(led->Count(), (80 - 2) / 4) << "the segments of the design's height";
    Clobber(Window(), *led);
    led->SetPosition(60);
    EXPECT_TRUE(ShowsPicture(Window(), *led));
    fw::TGraphicControl::FreeDeviceContexts();

    // The parent's paint draws it the same way.
    Clobber(Window(), *led);
    const RECT r = led->BoundsRect();
    ::InvalidateRect(Window(), &r, FALSE);
    ::UpdateWindow(Window());
    EXPECT_TRUE(ShowsPicture(Window(), *led));
}

// The swap and the paint after it happen within one message, after a paint
// of the old shape in the same message.
TEST_F(RLedOnWindow, OrientationRepaintsTheNewShapeAtOnce)
{
    led->SetPosition(50);
    Clobber(Window(), *led);
    led->SetOrientation(meter::trHorizontal);
    ASSERT_EQ(led->Width(), 134);
    EXPECT_TRUE(ShowsPicture(Window(), *led));
}

struct AcceptanceCase {
    const char* name;
    std::function<void(TestRLed&)> arrange;
    std::function<void(TestRLed&)> assign;
    int paints;                              // 1: taken, 0: ignored
    std::function<bool(const TestRLed&)> holds; // what is stored afterwards
};

const AcceptanceCase kAcceptanceCases[] = {
    {"Position up to MaxValue", nullptr, [](TestRLed& m) { m.SetPosition(100); }, 1,
     [](const TestRLed& m) { return m.Position() == 100; }},
    {"Position above MaxValue", nullptr, [](TestRLed& m) { m.SetPosition(101); }, 0,
     [](const TestRLed& m) { return m.Position() == 0; }},
    {"negative Position", nullptr, [](TestRLed& m) { m.SetPosition(-5); }, 1,
     [](const TestRLed& m) { return m.Position() == -5; }},
    {"same Position repaints", nullptr, [](TestRLed& m) { m.SetPosition(0); }, 1, nullptr},
    {"BreakPos 100", nullptr, [](TestRLed& m) { m.SetBreakPos(100); }, 1,
     [](const TestRLed& m) { return m.BreakPos() == 100; }},
    {"BreakPos 101", nullptr, [](TestRLed& m) { m.SetBreakPos(101); }, 0,
     [](const TestRLed& m) { return m.BreakPos() == 35; }},
    {"same BreakPos repaints", nullptr, [](TestRLed& m) { m.SetBreakPos(35); }, 1, nullptr},
    {"same ColorHi repaints", nullptr, [](TestRLed& m) { m.SetColorHi(fw::clRed); }, 1, nullptr},
    {"same BackColor repaints", nullptr, [](TestRLed& m) { m.SetBackColor(fw::clBlack); }, 1, nullptr},
    {"same ColorLow does nothing", nullptr, [](TestRLed& m) { m.SetColorLow(fw::clLime); }, 0, nullptr},
    {"new ColorLow", nullptr, [](TestRLed& m) { m.SetColorLow(fw::clSilver); }, 1,
     [](const TestRLed& m) { return m.ColorLow() == fw::clSilver; }},
    {"same MaxValue does nothing", nullptr, [](TestRLed& m) { m.SetMaxValue(100); }, 0, nullptr},
    {"lower MaxValue leaves Position", [](TestRLed& m) { m.SetPosition(80); },
     [](TestRLed& m) { m.SetMaxValue(50); }, 1,
     [](const TestRLed& m) { return m.MaxValue() == 50 && m.Position() == 80; }},
    {"MaxValue 0 paints an unlit meter", [](TestRLed& m) { m.SetPosition(80); },
     [](TestRLed& m) { m.SetMaxValue(0); }, 1, [](const TestRLed& m) { return m.MaxValue() == 0; }},
    {"same Orientation does nothing", nullptr, [](TestRLed& m) { m.SetOrientation(meter::trVertical); }, 0,
     [](const TestRLed& m) { return m.Width() == 26 && m.Height() == 134; }},
    {"Orientation swaps the size", nullptr, [](TestRLed& m) { m.SetOrientation(meter::trHorizontal); }, 1,
     [](const TestRLed& m) {
         return m.Orientation() == meter::trHorizontal && m.Width() == 134 && m.Height() == 26 &&
                m.Count() == 33;
     }},
    {"Orientation while loading keeps the size", [](TestRLed& m) { m.SetLoading(true); },
     [](TestRLed& m) { m.SetOrientation(meter::trHorizontal); }, 1,
     [](const TestRLed& m) { return m.Width() == 26 && m.Height() == 134 && m.Count() == 6; }},
    {"BarSize below Height - 4", nullptr, [](TestRLed& m) { m.SetBarSize(129); }, 1,
     [](const TestRLed& m) { return m.BarSize() == 129 && m.Count() == 1; }},
    {"BarSize at Height - 4", nullptr, [](TestRLed& m) { m.SetBarSize(130); }, 0,
     [](const TestRLed& m) { return m.BarSize() == 4; }},
    {"same BarSize, vertical", nullptr, [](TestRLed& m) { m.SetBarSize(4); }, 0, nullptr},
    {"BarSize 3 recounts", nullptr, [](TestRLed& m) { m.SetBarSize(3); }, 1,
     [](const TestRLed& m) { return m.Count() == 44; }},
    {"BarSize 0 is refused", nullptr, [](TestRLed& m) { m.SetBarSize(0); }, 0,
     [](const TestRLed& m) { return m.BarSize() == 4 && m.Count() == 33; }},
    {"same BarSize, horizontal", [](TestRLed& m) { m.SetOrientation(meter::trHorizontal); },
     [](TestRLed& m) { m.SetBarSize(4); }, 1, [](const TestRLed& m) { return m.BarSize() == 4; }},
    {"BarSize at Width - 4, horizontal", [](TestRLed& m) { m.SetOrientation(meter::trHorizontal); },
     [](TestRLed& m) { m.SetBarSize(130); }, 0, [](const TestRLed& m) { return m.BarSize() == 4; }},
};

TEST_F(RLedOnWindow, SettersTakeWhatTheyAccept)
{
    for (const AcceptanceCase& c : kAcceptanceCases) {
        SCOPED_TRACE(c.name);
        TestRLed& m = *MakeMeter(L"Acceptance", 60);
        if (c.arrange)
            c.arrange(m);
        fw::TGraphicControl::FreeDeviceContexts();
        m.Paints = 0;
        c.assign(m);
        EXPECT_EQ(m.Paints, c.paints);
        if (c.holds) {
            EXPECT_TRUE(c.holds(m));
        }
        if (c.paints != 0) {
            EXPECT_TRUE(ShowsPicture(Window(), m));
        }
        fw::TGraphicControl::FreeDeviceContexts();
        meters.pop_back();
    }
}

TEST(RLed, ConstructorSetsDefaultsWithoutPainting)
{
    // Painting here would need a parent, and there is none.
    std::unique_ptr<TestRLed> led;
    ASSERT_NO_THROW(led = std::make_unique<TestRLed>(nullptr));
    EXPECT_EQ(led->Width(), 25);
    EXPECT_EQ(led->Height(), 152);
    EXPECT_EQ(led->ColorLow(), fw::clLime);
    EXPECT_EQ(led->ColorHi(), fw::clRed);
    EXPECT_EQ(led->Orientation(), meter::trVertical);
    EXPECT_EQ(led->MaxValue(), 100);
    EXPECT_EQ(led->BackColor(), fw::clBlack);
    EXPECT_EQ(led->BarSize(), 5);
    EXPECT_EQ(led->Position(), 0);
    EXPECT_EQ(led->BreakPos(), 35);
    EXPECT_EQ(led->Count(), 30);
    EXPECT_EQ(led->Paints, 0);
}

struct UnparentedCase {
    const char* name;
    std::function<void(TRLed&)> assign;
    std::function<bool(const TRLed&)> stored;
};

const UnparentedCase kUnparentedCases[] = {
    {"ColorLow", [](TRLed& m) { m.SetColorLow(fw::clSilver); },
     [](const TRLed& m) { return m.ColorLow() == fw::clSilver; }},
    {"ColorHi", [](TRLed& m) { m.SetColorHi(fw::clSilver); },
     [](const TRLed& m) { return m.ColorHi() == fw::clSilver; }},
    {"Orientation", [](TRLed& m) { m.SetOrientation(meter::trHorizontal); },
     [](const TRLed& m) { return m.Orientation() == meter::trHorizontal && m.Width() == 152; }},
    {"MaxValue", [](TRLed& m) { m.SetMaxValue(7); }, [](const TRLed& m) { return m.MaxValue() == 7; }},
    {"BackColor", [](TRLed& m) { m.SetBackColor(fw::clSilver); },
     [](const TRLed& m) { return m.BackColor() == fw::clSilver; }},
    {"BarSize", [](TRLed& m) { m.SetBarSize(3); }, [](const TRLed& m) { return m.BarSize() == 3; }},
    {"Position", [](TRLed& m) { m.SetPosition(42); }, [](const TRLed& m) { return m.Position() == 42; }},
    {"BreakPos", [](TRLed& m) { m.SetBreakPos(60); }, [](const TRLed& m) { return m.BreakPos() == 60; }},
};

TEST(RLed, PaintWithoutParentFailsAfterStoring)
{
    for (const UnparentedCase& c : kUnparentedCases) {
        SCOPED_TRACE(c.name);
        TRLed led(nullptr);
        led.Name = L"RLed7";
        try {
            c.assign(led);
            ADD_FAILURE() << "no exception";
        } catch (const fw::Exception& e) {
            EXPECT_EQ(e.Message(), L"Control 'RLed7' has no parent window");
        }
        EXPECT_TRUE(c.stored(led));
    }
}

TEST(RLed, IgnoredValueDoesNotPaint)
{
    TRLed led(nullptr);
    EXPECT_NO_THROW(led.SetPosition(101));
    EXPECT_NO_THROW(led.SetBreakPos(101));
    EXPECT_NO_THROW(led.SetMaxValue(100));
    EXPECT_EQ(led.Position(), 0);
}

TEST_F(RLedOnWindow, ThousandPaintsLeaveNoGdiObject)
{
    // The counter must see a single object come and go, or the check below
    // proves nothing.
    const unsigned idle = GdiObjectCount();
    {
        fw::UniqueBrush probe(::CreateSolidBrush(RGB(1, 2, 3)));
        ASSERT_EQ(GdiObjectCount(), idle + 1);
    }
    ASSERT_EQ(GdiObjectCount(), idle);

    // The first paints may create what GDI keeps for good (stock bitmaps and
    // the like); count from after them.
    led->SetPosition(1);
    fw::TGraphicControl::FreeDeviceContexts();
    TRLed orphan(nullptr);
    EXPECT_THROW(orphan.SetPosition(1), fw::Exception);
    const unsigned before = GdiObjectCount();

    for (int i = 0; i < 1000; ++i) {
        led->SetPosition(i % 101);
        fw::TGraphicControl::FreeDeviceContexts();
    }
    EXPECT_EQ(GdiObjectCount(), before);

    // The failing paint gives back its bitmap too.
    for (int i = 0; i < 1000; ++i)
        EXPECT_THROW(orphan.SetPosition(i % 101), fw::Exception);
    EXPECT_EQ(GdiObjectCount(), before);
    EXPECT_EQ(led->Paints, 1001);
}

} // namespace
