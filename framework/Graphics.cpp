#include "framework/Graphics.h"

#include "framework/Exception.h"

namespace fw {

COLORREF ColorToRGB(TColor color) noexcept
{
    if (color < 0)
        return ::GetSysColor(static_cast<int>(color & 0xFF));
    return static_cast<COLORREF>(color);
}

HDC TCanvas::Handle()
{
    if (!dc_)
        CreateHandle();
    return dc_;
}

void TCanvas::FillRect(const RECT& rect)
{
    HDC dc = Handle();
    // A solid brush made for the call and freed after it: nothing stays selected.
    UniqueBrush brush(::CreateSolidBrush(ColorToRGB(Brush.Color)));
    ::FillRect(dc, &rect, brush.get());
}

void TCanvas::CopyRect(const RECT& destRect, TCanvas& source, const RECT& srcRect)
{
    HDC dest = Handle();
    HDC src = source.Handle();
    ::StretchBlt(dest, destRect.left, destRect.top, destRect.right - destRect.left,
                 destRect.bottom - destRect.top, src, srcRect.left, srcRect.top,
                 srcRect.right - srcRect.left, srcRect.bottom - srcRect.top, SRCCOPY);
}

void TCanvas::Draw(int x, int y, TBitmap& bitmap, bool transparent)
{
    HDC dest = Handle();
    HDC src = bitmap.Canvas().Handle();
    if (transparent) {
        ::GdiTransparentBlt(dest, x, y, bitmap.Width(), bitmap.Height(), src, 0, 0, bitmap.Width(),
                         bitmap.Height(), bitmap.TransparentColor());
    } else {
        ::BitBlt(dest, x, y, bitmap.Width(), bitmap.Height(), src, 0, 0, SRCCOPY);
    }
}

COLORREF TCanvas::Pixel(int x, int y)
{
    return ::GetPixel(Handle(), x, y);
}

TBitmap::TBitmap() : dc_(::CreateCompatibleDC(nullptr))
{
    canvas_.Bind(dc_.get());
}

TBitmap::~TBitmap()
{
    if (original_)
        ::SelectObject(dc_.get(), original_);
}

void TBitmap::SetWidth(int width)
{
    if (width != width_)
        Resize(width, height_);
}

void TBitmap::SetHeight(int height)
{
    if (height != height_)
        Resize(width_, height);
}

void TBitmap::Resize(int width, int height)
{
    UniqueBitmap bitmap;
    if (width > 0 && height > 0) {
        // The screen's own format: what a copy to a window needs no conversion for.
        WindowDc screen(nullptr);
        bitmap.reset(::CreateCompatibleBitmap(screen.get(), width, height));
        if (!bitmap)
            throw Exception(L"Out of system resources");
    }
    Select(std::move(bitmap), width, height);
}

void TBitmap::LoadFromResourceName(HINSTANCE instance, const wchar_t* name)
{
    UniqueBitmap bitmap(static_cast<HBITMAP>(
        ::LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (!bitmap)
        throw Exception(L"Bitmap image is not valid");
    BITMAP info{};
    ::GetObjectW(bitmap.get(), sizeof info, &info);
    Select(std::move(bitmap), info.bmWidth, info.bmHeight);
}

void TBitmap::AssignScaled(TBitmap& source, int k)
{
    const int width = source.Width() * k;
    const int height = source.Height() * k;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap)
        throw Exception(L"Out of system resources");
    Select(std::move(bitmap), width, height);
    // A whole multiple with COLORONCOLOR copies each source pixel into a
    // block of its own, whatever the scale.
    const int oldMode = ::SetStretchBltMode(dc_.get(), COLORONCOLOR);
    ::StretchBlt(dc_.get(), 0, 0, width, height, source.Canvas().Handle(), 0, 0, source.Width(),
                 source.Height(), SRCCOPY);
    ::SetStretchBltMode(dc_.get(), oldMode);
}

void TBitmap::Select(UniqueBitmap bitmap, int width, int height)
{
    // Put the DC's own bitmap back before the old one is freed.
    if (original_) {
        ::SelectObject(dc_.get(), original_);
        original_ = nullptr;
    }
    bitmap_ = std::move(bitmap);
    if (bitmap_)
        original_ = ::SelectObject(dc_.get(), bitmap_.get());
    // The size is kept even while one side is 0 and no bitmap exists yet.
    width_ = width;
    height_ = height;
}

COLORREF TBitmap::TransparentColor()
{
    if (!bitmap_)
        return 0;
    return ::GetPixel(dc_.get(), 0, height_ - 1);
}

} // namespace fw
