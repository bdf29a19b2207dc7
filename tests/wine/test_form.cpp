// The program's own form against real Win32: where ShowNear puts the popup
// when the taskbar takes the left or the top of the screen, and what the
// meter shows when the program starts with a volume above step 100, the
// times of the icon's tries after a refused add, and the icon at the scale of
// the notification area, also when that changes while the program runs.

#include "app/Unit1.h"
#include "audio/CoreAudioIds.h"
#include "audio/WaveVolume.h"
#include "framework/ComPtr.h"
#include "framework/Forms.h"
#include "framework/Handles.h"
#include "framework/IconImage.h"
#include "framework/IconResource.h"
#include "input/HotKeys.h"
#include "tests/fakeaudio/FakeAudioObjects.h"
#include "tests/fakeaudio/FakeAudioState.h"
#include "tests/support/Pump.h"
#include "tests/support/WineOnly.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

void PumpMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// How many of the meter's 33 segments are lit, read off the popup's own
// surface: segment a (1 at the top) covers rows 28 + 4a - 2 and - 1 of the
// window, lit in lime or red, unlit in their dark halves.
int LitSegments(HWND popup)
{
    HDC dc = ::GetDC(popup);
    int lit = 0;
    for (int a = 1; a <= 33; ++a) {
        const COLORREF c = ::GetPixel(dc, 12, 28 + 4 * a - 2);
        if (c == RGB(0, 255, 0) || c == RGB(255, 0, 0))
            ++lit;
    }
    ::ReleaseDC(popup, dc);
    return lit;
}

// The program as its entry point makes it, with the simulated playback device
// in this process in place of the system's, at step 150 of 200.
class TunewellFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeaudio::UsePrivateState();
        fakeaudio::WithState([](fakeaudio::SharedState& s) { fakeaudio::Reset(s, 200, 150); });
        app_ = std::make_unique<fw::TApplication>();
        app_->Initialize();
        app_->SetTitle(L"Tunewell");
        fakeaudio::CreateClassFactory(IID_IUnknown, factory_.put_void());
        ASSERT_EQ(::CoRegisterClassObject(audio::CLSID_MMDeviceEnumerator, factory_.get(),
                                          CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_),
                  S_OK);
        // As the program's entry point: the endpoint goes before COM does.
        app_->AddFinalizer([this] {
            Volume.EndpointVolume.reset();
            ::CoRevokeClassObject(cookie_);
            factory_.reset();
        });
        form_ = app_->CreateForm<TTunewellForm>();
        PumpMessages();
    }

    void TearDown() override
    {
        input::UnregisterHotKeys(app_->Handle());
        app_.reset();
        TunewellForm = nullptr;
        Volume = audio::VolumeState{};
        Tray = input::TrayState{};
        // Opening the endpoint initialises COM once more, for good; this
        // process runs other tests after this one.
        if (::CoInitialize(nullptr) == S_FALSE)
            ::CoUninitialize();
        ::CoUninitialize();
    }

    std::unique_ptr<fw::TApplication> app_;
    fw::ComPtr<IUnknown> factory_;
    DWORD cookie_ = 0;
    TTunewellForm* form_ = nullptr;
};

// The icon the program ships with tries again every 2 s for two minutes after
// a refused add: the tests of the tries shorten both, so the program's own
// values are read here.
TEST_F(TunewellFormTest, IconTriesAgainEveryTwoSecondsForTwoMinutes)
{
    ASSERT_NE(form_->TrayIcon, nullptr);
    EXPECT_EQ(form_->TrayIcon->Shell.RetryInterval, 2000u);
    EXPECT_EQ(form_->TrayIcon->Shell.RetryFor, 120000u);
}

// An icon's pixels, 0xAARRGGBB with rows top first, as its colour bitmap
// holds them; its width in WIDTH.
std::vector<std::uint32_t> IconPixels(HICON icon, int& width)
{
    width = 0;
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon, &info))
        return {};
    const fw::UniqueBitmap colour(info.hbmColor);
    const fw::UniqueBitmap mask(info.hbmMask);
    BITMAP bitmap{};
    if (!colour || !::GetObjectW(colour.get(), sizeof bitmap, &bitmap))
        return {};
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = bitmap.bmWidth;
    header.bmiHeader.biHeight = -bitmap.bmHeight;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(bitmap.bmWidth) *
                                      static_cast<std::size_t>(bitmap.bmHeight));
    HDC screen = ::GetDC(nullptr);
    const int rows = ::GetDIBits(screen, colour.get(), 0, static_cast<UINT>(bitmap.bmHeight),
                                 pixels.data(), &header, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    if (rows != bitmap.bmHeight)
        return {};
    width = bitmap.bmWidth;
    return pixels;
}

// The program's icon's FROM-pixel 32-bit image, read from its resource and
// brought to SIZE by the program's own reduction.
std::vector<std::uint32_t> ReducedFrom(int from, int size)
{
    auto bytes = [](const wchar_t* name, const wchar_t* type) {
        HRSRC found = ::FindResourceW(fw::Instance(), name, type);
        HGLOBAL loaded = found ? ::LoadResource(fw::Instance(), found) : nullptr;
        const auto* data = static_cast<const std::uint8_t*>(loaded ? ::LockResource(loaded) : nullptr);
        return std::vector<std::uint8_t>(data, data ? data + ::SizeofResource(fw::Instance(), found) : data);
    };
    const std::vector<std::uint8_t> group = bytes(L"MAINICON", RT_GROUP_ICON);
    for (const fw::IconDirEntry& e : fw::ParseIconDirectory(group.data(), group.size())) {
        if (e.Width != from || e.BitCount != 32)
            continue;
        const std::vector<std::uint8_t> image = bytes(MAKEINTRESOURCEW(e.Id), RT_ICON);
        fw::ArgbImage decoded;
        if (!fw::DecodeIconImage(image.data(), image.size(), decoded))
            return {};
        return fw::ScaleByAreaAverage(decoded, size, size).Pixels;
    }
    return {};
}

// The sizes the taskbar draws the icon at, from 100 % to 400 %: each from the
// program's own image of that size, or reduced from the next larger one, and
// above the largest the largest enlarged; what the system holds in the icon
// is exactly what the program's reduction made.
TEST(TrayIconImage, EachSizeIsItsOwnImageOrTheNextLargerOneReduced)
{
    struct Case {
        const char* name;
        int size;
        int from;
    };
    const Case cases[] = {
        {"100 %: its own 16-pixel image", 16, 16}, {"125 %: the 32-pixel image reduced", 20, 32},
        {"150 %: the 32-pixel image reduced", 24, 32}, {"175 %", 28, 32},
        {"200 %: its own 32-pixel image", 32, 32}, {"225 %", 36, 48},
        {"250 %: the 48-pixel image reduced", 40, 48}, {"300 %: its own", 48, 48},
        {"350 %: the 48-pixel image enlarged", 56, 48}, {"400 %", 64, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fw::UniqueIcon icon(fw::LoadIconAtSize(fw::Instance(), L"MAINICON", c.size));
        ASSERT_TRUE(icon);
        int width = 0;
        const std::vector<std::uint32_t> pixels = IconPixels(icon.get(), width);
        EXPECT_EQ(width, c.size);
        const std::vector<std::uint32_t> expected = ReducedFrom(c.from, c.size);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.size * c.size));
        EXPECT_TRUE(pixels == expected) << "the icon's pixels are not the program's reduction";
    }
}

// The notification area's DPI as the next test makes the icon see it.
UINT areaDpi = 96;

// While the program runs, the notification area changes its scale: the
// taskbar moves to a monitor of another scale (a new work area), the display
// settings change, a new taskbar comes, or the window's own scale changes.
// Each time the icon is made again at the new size and the shell is told.
TEST_F(TunewellFormTest, IconIsMadeAgainAtTheNotificationAreasNewScale)
{
    fw::TTrayIcon& icon = *form_->TrayIcon;
    HWND callbacks = icon.CallbackWindow();
    areaDpi = 96;
    const auto realDpi = icon.Shell.AreaDpi;
    icon.Shell.AreaDpi = [] { return areaDpi; };
    // What the shell is told, passed on to it all the same.
    std::vector<std::string> told;
    std::vector<std::uint32_t> lastPixels;
    auto real = icon.Shell.Notify;
    icon.Shell.Notify = [&, real](DWORD action, NOTIFYICONDATAW* data) {
        if (action != NIM_DELETE && (data->uFlags & NIF_ICON)) {
            int width = 0;
            lastPixels = IconPixels(data->hIcon, width);
            told.push_back((action == NIM_MODIFY ? "modify " : "add ") + std::to_string(width));
        }
        return real(action, data);
    };
    // From 100 %, whatever scale the machine runs at.
    ::SendMessageW(callbacks, WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 800));
    told.clear();

    enum class Trigger { WorkArea, OtherSetting, DisplayChange, NewTaskbar, OwnDpi };
    struct Case {
        const char* name;
        UINT dpi;
        Trigger trigger;
        std::vector<std::string> expected;
        int from; // the image the icon is made from
    };
    const std::vector<Case> cases = {
        {"the taskbar moved to a monitor at 150 %", 144, Trigger::WorkArea, {"modify 24"}, 32},
        {"the work area changed again at 150 %: the icon stays", 144, Trigger::WorkArea, {}, 0},
        {"another setting changed, the area at 125 %: nothing yet", 120, Trigger::OtherSetting, {}, 0},
        {"the display settings changed to 125 %", 120, Trigger::DisplayChange, {"modify 20"}, 32},
        {"a new taskbar at 200 %", 192, Trigger::NewTaskbar, {"modify 32"}, 0},
        {"the window's own scale changed, the area at 250 %", 240, Trigger::OwnDpi, {"modify 40"}, 48},
        {"the taskbar moved back to a monitor at 100 %", 96, Trigger::WorkArea, {"modify 16"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        areaDpi = c.dpi;
        told.clear();
        lastPixels.clear();
        switch (c.trigger) {
        case Trigger::WorkArea:
            ::SendMessageW(callbacks, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
            break;
        case Trigger::OtherSetting:
            ::SendMessageW(callbacks, WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0);
            break;
        case Trigger::DisplayChange:
            ::SendMessageW(callbacks, WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 800));
            break;
        case Trigger::NewTaskbar:
            ::SendMessageW(callbacks, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
            break;
        case Trigger::OwnDpi: {
            RECT suggested{0, 0, 1, 1};
            ::SendMessageW(callbacks, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(c.dpi, c.dpi),
                           reinterpret_cast<LPARAM>(&suggested));
            break;
        }
        }
        EXPECT_EQ(told, c.expected);
        if (c.from != 0 && !c.expected.empty()) {
            const int size = std::stoi(c.expected.back().substr(7));
            EXPECT_TRUE(lastPixels == ReducedFrom(c.from, size))
                << "the icon handed over is not the " << c.from << "-pixel image reduced";
        }
    }
    icon.Shell.Notify = real;
    icon.Shell.AreaDpi = realDpi;
}

// Puts the work area back however the test ends.
class WorkAreaRestorer {
public:
    WorkAreaRestorer() { ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &saved_, 0); }
    ~WorkAreaRestorer() { ::SystemParametersInfoW(SPI_SETWORKAREA, 0, &saved_, 0); }
    WorkAreaRestorer(const WorkAreaRestorer&) = delete;
    WorkAreaRestorer& operator=(const WorkAreaRestorer&) = delete;

private:
    RECT saved_{};
};

TEST_F(TunewellFormTest, ShowNearKeepsClearOfATaskbarAtTheLeftOrTheTop)
{
    TW_ONLY_UNDER_WINE("it sets the work area, which on Windows changes it for the whole desktop");
    // Wine keeps a work area set here for this process alone.
    WorkAreaRestorer restorer;
    const int W = ::GetSystemMetrics(SM_CXSCREEN);
    const int H = ::GetSystemMetrics(SM_CYSCREEN);
    ASSERT_GE(W, 640);
    ASSERT_GE(H, 480);

    struct Case {
        const char* name;
        RECT work;
        POINT cursor;
        POINT expected; // the popup's left and top
    };
    // The popup goes 16 pixels left of the cursor and 178 above it; off the
    // left edge it goes 5 pixels right of a bar at the left (60 wide), off
    // the top 5 pixels below a bar at the top (40 high), and its left edge
    // stays 30 pixels inside the work area's width.
    const Case cases[] = {
        {"bar at the left, cursor over it", {60, 0, W, H}, {20, H - 100}, {65, H - 278}},
        {"bar at the left, cursor right of it", {60, 0, W, H}, {100, H - 100}, {84, H - 278}},
        {"bar at the left, cursor at the right edge", {60, 0, W, H}, {W - 20, 300}, {W - 90, 122}},
        {"bar at the top, cursor over it", {0, 40, W, H}, {W - 100, 20}, {W - 116, 45}},
        {"bar at the top, cursor in its corner", {0, 40, W, H}, {5, 20}, {5, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT work = c.work;
        ASSERT_TRUE(::SystemParametersInfoW(SPI_SETWORKAREA, 0, &work, 0));
        RECT seen{};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &seen, 0);
        ASSERT_TRUE(::EqualRect(&seen, &work)) << "the work area did not take";

        form_->ShowNear(c.cursor.x, c.cursor.y);
        RECT placed{};
        ::GetWindowRect(form_->Handle(), &placed);
        EXPECT_EQ(placed.left, c.expected.x);
        EXPECT_EQ(placed.top, c.expected.y);
        EXPECT_TRUE(::IsWindowVisible(form_->Handle()));
        form_->Hide();
        PumpMessages();
    }
}

// The meter's range must be set before its position: a position above the
// stored range of 100 would be refused and the meter left empty.
TEST_F(TunewellFormTest, MeterShowsTheVolumeAboveStep100FromTheStart)
{
    EXPECT_EQ(form_->RLed1->MaxValue(), 200);
    EXPECT_EQ(form_->RLed1->Position(), 150);
    form_->ShowNear(400, 400);
    PumpMessages();
    EXPECT_EQ(LitSegments(form_->Handle()), 25) << "step 150 of 200";
    form_->Hide();
}

MMRESULT WINAPI HalfRightGetVolume(HWAVEOUT, LPDWORD volume)
{
    *volume = 0x8000'0000; // right channel 0x8000, left silent
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI NoSetVolume(HWAVEOUT, DWORD) { return MMSYSERR_NOERROR; }

TEST_F(TunewellFormTest, WaveMeterShowsTheRightChannelFromTheStart)
{
    // The wave backend's start-up on the meter as stored: range 100, position 0.
    form_->RLed1->SetPosition(0);
    form_->RLed1->SetMaxValue(100);
    Volume.UseEndpointVolume = false;
    const audio::WaveOutApi halfRight{&HalfRightGetVolume, &NoSetVolume};
    form_->InitVolume(halfRight);
    EXPECT_EQ(form_->RLed1->MaxValue(), 65535);
    EXPECT_EQ(form_->RLed1->Position(), 0x8000);
    form_->ShowNear(400, 400);
    PumpMessages();
    EXPECT_EQ(LitSegments(form_->Handle()), 16) << "0x8000 of 65535: 50 per cent, 16.5 to even";
    form_->Hide();
}

// The window's region as rows of 0 and 1, width x height.
std::vector<std::string> RegionMask(HWND wnd, int width, int height)
{
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    const int kind = ::GetWindowRgn(wnd, region);
    std::vector<std::string> rows(static_cast<std::size_t>(height), std::string(width, '0'));
    for (int y = 0; kind != ERROR && y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (::PtInRegion(region, x, y))
                rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '1';
    ::DeleteObject(region);
    return rows;
}

SIZE WindowSize(HWND wnd)
{
    RECT r{};
    ::GetWindowRect(wnd, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// What the system sends when the popup lands on a monitor of another scale,
// with the rectangle it suggests (which the popup does not take).
void SendDpiChanged(HWND wnd, UINT dpi)
{
    RECT suggested{300, 200, 300 + 26 * static_cast<LONG>(dpi) / 96,
                   200 + 163 * static_cast<LONG>(dpi) / 96};
    ::SendMessageW(wnd, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&suggested));
}

TEST_F(TunewellFormTest, AnotherScaleRedrawsThePopupAtItsWholeMultipleWhereItIs)
{
    HWND popup = form_->Handle();
    ASSERT_EQ(WindowSize(popup).cx, 26);
    ASSERT_EQ(WindowSize(popup).cy, 163);
    const std::vector<std::string> design = RegionMask(popup, 26, 163);
    fw::TBitmap picture;
    picture.LoadFromResourceName(fw::Instance(), L"BACKGROUND");

    form_->ShowNear(400, 400);
    RECT placed{};
    ::GetWindowRect(popup, &placed);

    struct Case {
        const char* name;
        UINT dpi;
        int k;
    };
    const Case cases[] = {
        {"150 %: 2x", 144, 2},
        {"200 %: still 2x, the placed size stays", 192, 2},
        {"250 %: 3x", 240, 3},
        {"125 %: back to 1x", 120, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendDpiChanged(popup, c.dpi);
        PumpMessages();
        const SIZE size = WindowSize(popup);
        EXPECT_EQ(size.cx, 26 * c.k);
        EXPECT_EQ(size.cy, 163 * c.k);
        RECT now{};
        ::GetWindowRect(popup, &now);
        EXPECT_EQ(now.left, placed.left) << "the suggested rectangle was taken";
        EXPECT_EQ(now.top, placed.top);

        // The region: each design pixel a k x k block.
        const std::vector<std::string> mask = RegionMask(popup, 26 * c.k, 163 * c.k);
        int wrong = 0;
        for (int y = 0; y < 163 * c.k; ++y)
            for (int x = 0; x < 26 * c.k; ++x)
                wrong += mask[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] !=
                         design[static_cast<std::size_t>(y / c.k)][static_cast<std::size_t>(x / c.k)];
        EXPECT_EQ(wrong, 0) << "pixels of the region that are not their design pixel's";

        // The picture the region and the glyph come from: the design's pixels,
        // enlarged without blending.
        fw::TBitmap& scaled = form_->Image1->Picture;
        ASSERT_EQ(scaled.Width(), 27 * c.k);
        ASSERT_EQ(scaled.Height(), 166 * c.k);
        wrong = 0;
        for (int y = 0; y < scaled.Height(); ++y)
            for (int x = 0; x < scaled.Width(); ++x)
                wrong += scaled.Canvas().Pixel(x, y) != picture.Canvas().Pixel(x / c.k, y / c.k);
        EXPECT_EQ(wrong, 0) << "pixels of the picture that are not their design pixel's";
        EXPECT_EQ(form_->RLed1->PixelScale(), c.k);
        EXPECT_EQ(form_->RLed1->Height(), 134 * c.k);
    }
    form_->Hide();
}

// --- a notch as the popup appears ---------------------------------------------

// A window of another program under the cursor, where the wheel goes when
// nothing takes it: on a thread of its own, so that its messages never pass
// the program's loop. It counts the notches it gets.
class OtherProgramsWindow {
public:
    OtherProgramsWindow(int x, int y, int w, int h)
    {
        thread_ = std::thread([this, x, y, w, h] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"TwOtherProgramsWindow";
            ::RegisterClassW(&wc);
            HWND wnd = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, wc.lpszClassName,
                                         L"another program", WS_POPUP | WS_VISIBLE, x, y, w, h,
                                         nullptr, nullptr, wc.hInstance, nullptr);
            ::SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            wnd_ = wnd;
            MSG msg;
            while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
                ::DispatchMessageW(&msg);
        });
        while (!wnd_.load())
            ::Sleep(1);
    }
    ~OtherProgramsWindow()
    {
        ::PostMessageW(wnd_.load(), WM_CLOSE, 0, 0);
        thread_.join();
    }
    OtherProgramsWindow(const OtherProgramsWindow&) = delete;
    OtherProgramsWindow& operator=(const OtherProgramsWindow&) = delete;

    int Notches() const noexcept { return notches_.load(); }

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<OtherProgramsWindow*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
        if (msg == WM_MOUSEWHEEL && self) {
            ++self->notches_;
            return 0;
        }
        if (msg == WM_CLOSE) {
            ::DestroyWindow(wnd);
            return 0;
        }
        if (msg == WM_DESTROY)
            ::PostQuitMessage(0);
        return ::DefWindowProcW(wnd, msg, wParam, lParam);
    }

    std::thread thread_;
    std::atomic<HWND> wnd_{nullptr};
    std::atomic<int> notches_{0};
};

// What the pause between the show and the rest of ShowNear saw.
struct NotchAtShow {
    const OtherProgramsWindow* under = nullptr;
    bool visible = false;
    bool dealtWith = false;
} notchAtShow;

// As a quick hand: one notch the moment the popup is visible. The pause lasts
// until the system has dealt with it: a wheel message the hook posted to the
// popup, or the notch the window under the cursor got.
void NotchAsThePopupAppears()
{
    notchAtShow.visible = TunewellForm && ::IsWindowVisible(TunewellForm->Handle());
    std::thread hand([] {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = MOUSEEVENTF_WHEEL;
        in.mi.mouseData = static_cast<DWORD>(WHEEL_DELTA);
        ::SendInput(1, &in, sizeof in);
    });
    hand.join();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    MSG msg;
    while (!(notchAtShow.dealtWith =
                 notchAtShow.under->Notches() > 0 ||
                 ::PeekMessageW(&msg, nullptr, WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_NOREMOVE) != FALSE) &&
           std::chrono::steady_clock::now() < end)
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
}

// The icon's mouse move shows the popup; a notch that comes just as the popup
// has become visible, before ShowNear is through, is a step: the wheel was
// taken before the show.
TEST_F(TunewellFormTest, NotchAsThePopupAppearsMakesItsStep)
{
    const POINT at{600, 500};
    ASSERT_TRUE(twtest::PumpUntil([&] {
        ::SetCursorPos(at.x, at.y);
        POINT p{};
        return ::GetCursorPos(&p) && p.x == at.x && p.y == at.y;
    })) << "the cursor did not come to 600,500";
    // Below the popup's place, which ends 15 pixels above the cursor.
    OtherProgramsWindow under(at.x - 40, at.y - 10, 80, 40);

    notchAtShow = NotchAtShow{&under};
    ShowNearAfterShow = &NotchAsThePopupAppears;
    form_->TrayIcon1MouseMove(nullptr, fw::TShiftState{}, at.x, at.y);
    ShowNearAfterShow = nullptr;
    EXPECT_TRUE(notchAtShow.visible) << "the pause came before the popup was visible";
    EXPECT_TRUE(notchAtShow.dealtWith) << "the notch was never dealt with";

    auto current = [] {
        std::uint32_t step = 0;
        fakeaudio::WithState([&](fakeaudio::SharedState& s) { step = s.CurrentStep; });
        return step;
    };
    EXPECT_TRUE(twtest::PumpUntil([&] { return current() == 151; }))
        << "the notch made no step; the device is at " << current();
    EXPECT_EQ(under.Notches(), 0) << "the notch went to the window under the cursor";
    form_->Hide();
}
} // namespace
