#pragma once
// TRLed: a windowless LED level meter that shows an integer value against a
// maximum as a strip of equal segments, lit ones in full colour, the rest at half
// intensity, with a high zone in ColorHi beyond BreakPos percent of the strip.

#include "framework/Controls.h"
#include "meter/MeterPicture.h"

#include <cstdint>

namespace meter {

class TRLed : public fw::TGraphicControl {
public:
    explicit TRLed(fw::TComponent* owner);
    ~TRLed() override;

    // Whether segment i is lit; segments are numbered 1 to BarCount from the end
    // that lights last (the top of a vertical strip, the right of a horizontal one).
    bool InPos(std::int32_t i) const noexcept;

    // Properties. Every value a setter takes is painted at once, before the
    // setter returns; a value it does not take changes nothing.
    fw::TColor ColorLow() const noexcept { return FColorLow; }
    void SetColorLow(fw::TColor value);
    fw::TColor ColorHi() const noexcept { return FColorHi; }
    void SetColorHi(fw::TColor value);
    TTrackBarOrientation Orientation() const noexcept { return FOrientation; }
    void SetOrientation(TTrackBarOrientation value);
    std::int32_t MaxValue() const noexcept { return FMaxValue; }
    void SetMaxValue(std::int32_t value);
    fw::TColor BackColor() const noexcept { return FBackColor; }
    void SetBackColor(fw::TColor value);
    std::uint16_t BarSize() const noexcept { return FBarSize; }
    void SetBarSize(std::uint16_t value);
    std::int32_t Position() const noexcept { return FPosition; }
    void SetPosition(std::int32_t value);
    std::uint8_t BreakPos() const noexcept { return FBreakPos; }
    void SetBreakPos(std::uint8_t value);
    // Whole pixels per design pixel: the meter is worked out at its bounds
    // divided by this and drawn enlarged, each pixel a block of PixelScale x
    // PixelScale, so a finer display shows the same meter, sharp. 1 by default.
    std::int32_t PixelScale() const noexcept { return FPixelScale; }
    void SetPixelScale(std::int32_t value);

protected:
    void Paint() override;

private:
    fw::TColor DimColor(fw::TColor color) const noexcept;
    bool InHiZone(std::int32_t i, std::uint8_t Break) const noexcept;
    void CalcBarCount() noexcept;
    MeterInputs Inputs() const noexcept;
    // The bounds in design pixels.
    std::int32_t DesignWidth() const noexcept { return Width() / FPixelScale; }
    std::int32_t DesignHeight() const noexcept { return Height() / FPixelScale; }

    fw::TColor FColorLow = 0;
    fw::TColor FColorHi = 0;
    TTrackBarOrientation FOrientation = trVertical;
    std::int32_t FMaxValue = 0;
    fw::TColor FBackColor = 0;
    std::uint16_t FBarSize = 0;
    std::int32_t FPosition = 0;
    std::uint8_t FBreakPos = 0;
    std::int32_t FPixelScale = 1;

protected:
    // Segments along the strip; brought up to date at construction, when a
    // BarSize is taken and at the start of every paint, so a plain resize is
    // seen by the next paint.
    std::int32_t BarCount = 0;
};

} // namespace meter
