#pragma once
// Colours, canvases and off-screen bitmaps over GDI.

#include "framework/Handles.h"

#include <cstdint>
#include <string>

namespace fw {

// 0x00BBGGRR; with the top bit set, a reference to the system colour whose
// index is the low byte.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x00000000;
constexpr TColor clLime = 0x0000FF00;
constexpr TColor clRed = 0x000000FF;
constexpr TColor clSilver = 0x00C0C0C0;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clBtnFace = static_cast<TColor>(0x80000000u | COLOR_BTNFACE);
constexpr TColor clWindowText = static_cast<TColor>(0x80000000u | COLOR_WINDOWTEXT);

// The colour GDI draws for a TColor, system colours resolved.
COLORREF ColorToRGB(TColor color) noexcept;

struct TBrush {
    TColor Color = clWhite;
};

class TBitmap;

// Drawing surface over a DC. Subclasses decide where the DC comes from.
class TCanvas {
public:
    TCanvas() = default;
    virtual ~TCanvas() = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TBrush Brush;

    // The DC; a canvas that draws on demand acquires it here.
    HDC Handle();
    bool HandleAllocated() const noexcept { return dc_ != nullptr; }

    // Fills the half-open rectangle with the brush colour.
    void FillRect(const RECT& rect);
    // Copies source's srcRect onto destRect of this canvas.
    void CopyRect(const RECT& destRect, TCanvas& source, const RECT& srcRect);
    // Draws the bitmap at (x, y); when transparent, without its pixels of the
    // bitmap's transparent colour.
    void Draw(int x, int y, TBitmap& bitmap, bool transparent);
    COLORREF Pixel(int x, int y);

protected:
    virtual void CreateHandle() {}
    void SetHandle(HDC dc) noexcept { dc_ = dc; }

private:
    HDC dc_ = nullptr;
};

// A device-dependent off-screen bitmap with its own canvas, or a DIB loaded
// from the program's resources.
class TBitmap {
public:
    TBitmap();
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    void SetWidth(int width);
    void SetHeight(int height);

    // Loads a bitmap resource as a DIB section, so its pixels read back exactly.
    void LoadFromResourceName(HINSTANCE instance, const wchar_t* name);
    // Becomes source enlarged k times, each pixel a k x k block of its colour
    // (nearest neighbour, never blended), also as a DIB section.
    void AssignScaled(TBitmap& source, int k);

    TCanvas& Canvas() noexcept { return canvas_; }
    HBITMAP Handle() const noexcept { return bitmap_.get(); }
    // The colour drawn as transparent: the bottom-left pixel's.
    COLORREF TransparentColor();

private:
    class BitmapCanvas : public TCanvas {
    public:
        void Bind(HDC dc) noexcept { SetHandle(dc); }
    };

    void Resize(int width, int height);
    void Select(UniqueBitmap bitmap, int width, int height);

    UniqueDc dc_;
    UniqueBitmap bitmap_;
    HGDIOBJ original_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    BitmapCanvas canvas_;
};

} // namespace fw
