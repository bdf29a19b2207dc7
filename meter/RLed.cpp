#include "meter/RLed.h"

#include "meter/Acceptance.h"

#include <type_traits>

namespace meter {

static_assert(std::is_same<fw::TColor, TColor>::value,
              "the meter's picture and the framework share one colour representation");

TRLed::TRLed(fw::TComponent* owner) : fw::TGraphicControl(owner)
{
    SetBounds(Left(), Top(), 25, 152);
    FColorLow = fw::clLime;
    FColorHi = fw::clRed;
    FOrientation = trVertical;
    FMaxValue = 100;
    FBackColor = fw::clBlack;
    FBarSize = 5;
    FPosition = 0;
    FBreakPos = 35;
    CalcBarCount();
}

TRLed::~TRLed() = default;

bool TRLed::InPos(std::int32_t i) const noexcept
{
    return meter::InPos(i, BarCount, FPosition, FMaxValue);
}

fw::TColor TRLed::DimColor(fw::TColor color) const noexcept
{
    return meter::DimColor(color);
}

bool TRLed::InHiZone(std::int32_t i, std::uint8_t Break) const noexcept
{
    return meter::InHiZone(i, Break, BarCount);
}

void TRLed::CalcBarCount() noexcept
{
    BarCount = meter::CalcBarCount(DesignWidth(), DesignHeight(), FOrientation, FBarSize);
}

MeterInputs TRLed::Inputs() const noexcept
{
    return MeterInputs{DesignWidth(), DesignHeight(), FOrientation, FBarSize,  FMaxValue,
                       FPosition,     FBreakPos,      FColorLow,    FColorHi,  FBackColor};
}

void TRLed::SetColorLow(fw::TColor value)
{
    if (value == FColorLow)
        return;
    FColorLow = value;
    Paint();
}

void TRLed::SetColorHi(fw::TColor value)
{
    FColorHi = value;
    Paint();
}

void TRLed::SetOrientation(TTrackBarOrientation value)
{
    if (value == FOrientation)
        return;
    FOrientation = value;
    // A stored design already holds the size that goes with its orientation.
    if (!Loading())
        SetBounds(Left(), Top(), Height(), Width());
    Paint();
}

void TRLed::SetMaxValue(std::int32_t value)
{
    if (value == FMaxValue)
        return;
    // Position is left as it is: the volume code assigns it right after.
    FMaxValue = value;
    Paint();
}

void TRLed::SetBackColor(fw::TColor value)
{
    FBackColor = value;
    Paint();
}

void TRLed::SetBarSize(std::uint16_t value)
{
    if (!AcceptsBarSize(value, FBarSize, FOrientation, DesignWidth(), DesignHeight()))
        return;
    FBarSize = value;
    CalcBarCount();
    Paint();
}

void TRLed::SetPosition(std::int32_t value)
{
    if (!AcceptsPosition(value, FMaxValue))
        return;
    FPosition = value;
    Paint();
}

void TRLed::SetBreakPos(std::uint8_t value)
{
    if (!AcceptsBreakPos(value))
        return;
    FBreakPos = value;
    Paint();
}

void TRLed::SetPixelScale(std::int32_t value)
{
    if (value < 1 || value == FPixelScale)
        return;
    FPixelScale = value;
    CalcBarCount();
    Invalidate();
}

// The whole picture is built off screen and reaches the parent in one copy, so a
// repaint never shows a half-drawn strip.
void TRLed::Paint()
{
    const std::int32_t width = DesignWidth();
    const std::int32_t height = DesignHeight();
    const MeterPicture picture = DrawMeter(Inputs());

    fw::TBitmap bitmap;
    bitmap.SetWidth(width);
    bitmap.SetHeight(height);
    fw::TCanvas& offscreen = bitmap.Canvas();
    const RECT whole{0, 0, width, height};
    offscreen.Brush.Color = picture.BackColor;
    offscreen.FillRect(whole);
    CalcBarCount();
    for (const MeterSegment& segment : picture.Segments) {
        offscreen.Brush.Color = segment.Color;
        const RECT r{segment.Bounds.Left, segment.Bounds.Top, segment.Bounds.Right, segment.Bounds.Bottom};
        offscreen.FillRect(r);
    }
    if (FPixelScale == 1) {
        Canvas().CopyRect(whole, offscreen, whole);
        return;
    }
    // Enlarged block for block: COLORONCOLOR never blends neighbours.
    HDC dc = Canvas().Handle();
    const int oldMode = ::SetStretchBltMode(dc, COLORONCOLOR);
    const RECT enlarged{0, 0, width * FPixelScale, height * FPixelScale};
    Canvas().CopyRect(enlarged, offscreen, whole);
    ::SetStretchBltMode(dc, oldMode);
}

} // namespace meter
