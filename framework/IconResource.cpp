#include "framework/IconResource.h"

#include "framework/Handles.h"
#include "framework/IconImage.h"

#include <cstring>

namespace fw {

namespace {

struct ResourceBytes {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
};

// A resource's bytes, mapped with the module for as long as it is loaded.
ResourceBytes FindBytes(HINSTANCE instance, const wchar_t* name, const wchar_t* type) noexcept
{
    HRSRC found = ::FindResourceW(instance, name, type);
    HGLOBAL loaded = found ? ::LoadResource(instance, found) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data)
        return {};
    return {static_cast<const std::uint8_t*>(data), ::SizeofResource(instance, found)};
}

// An icon of the image's pixels: a 32-bit colour bitmap with its alpha and
// the mask beside it, both copied by the system into the icon.
HICON IconFromPixels(const ArgbImage& image) noexcept
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.Width;
    info.bmiHeader.biHeight = -image.Height; // rows top first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap colour(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!colour || !bits)
        return nullptr;
    // 0xAARRGGBB in memory is B, G, R, A: the DIB's own order.
    std::memcpy(bits, image.Pixels.data(), image.Pixels.size() * sizeof image.Pixels[0]);
    const std::vector<std::uint8_t> maskBits = TransparencyMask(image);
    UniqueBitmap mask(::CreateBitmap(image.Width, image.Height, 1, 1, maskBits.data()));
    if (!mask)
        return nullptr;
    ICONINFO icon{};
    icon.fIcon = TRUE;
    icon.hbmMask = mask.get();
    icon.hbmColor = colour.get();
    return ::CreateIconIndirect(&icon);
}

HICON MadeAtSize(HINSTANCE instance, const wchar_t* name, int size)
{
    const ResourceBytes group = FindBytes(instance, name, RT_GROUP_ICON);
    const std::vector<IconDirEntry> entries = ParseIconDirectory(group.Data, group.Size);
    const IconChoice choice = ChooseIconImage(entries.data(), entries.size(), size);
    if (choice.Use == IconUse::None)
        return nullptr;
    const ResourceBytes image =
        FindBytes(instance, MAKEINTRESOURCEW(entries[choice.Index].Id), RT_ICON);
    if (!image.Data)
        return nullptr;
    if (choice.Use == IconUse::AsIs) {
        // The system builds it from the image's own bits, mask and all, at
        // the image's own size: nothing is scaled.
        return ::CreateIconFromResourceEx(const_cast<BYTE*>(image.Data),
                                          static_cast<DWORD>(image.Size), TRUE, 0x00030000, size,
                                          size, LR_DEFAULTCOLOR);
    }
    ArgbImage pixels;
    if (!DecodeIconImage(image.Data, image.Size, pixels))
        return nullptr;
    return IconFromPixels(ScaleByAreaAverage(pixels, size, size));
}

} // namespace

HICON LoadIconAtSize(HINSTANCE instance, const wchar_t* name, int size)
{
    HICON icon = MadeAtSize(instance, name, size);
    return icon ? icon
                : static_cast<HICON>(::LoadImageW(instance, name, IMAGE_ICON, size, size, 0));
}

} // namespace fw
