#include "platform/graphics/ShownPicture.h"

#include "platform/gdi/RasterDC.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qel
{

namespace
{

// A top-down 32-bit picture of width x height whose pixels are their own numbers.
struct TNumberedPicture {
    std::vector<uint32_t> Pixels;
    TBitmapInfo Info;
    TNumberedPicture(int width, int height) : Pixels(size_t(width) * size_t(height))
    {
        for (size_t k = 0; k < Pixels.size(); ++k)
            Pixels[k] = uint32_t(k);
        Info.bmiHeader.biWidth = width;
        Info.bmiHeader.biHeight = -height;
        Info.bmiHeader.biBitCount = 32;
        Info.bmiHeader.biCompression = BI_RGB;
    }
};

} // namespace

TShownSamples ShownSamples(const TRect &dest, int xSrc, int srcTop, int wSrc, int hSrc, int width,
                           int height, const TRect &shown, int stretchMode)
{
    TRasterDeviceContext device(shown.Right, shown.Bottom);
    device.SelectClipRect(&shown);
    device.SetStretchBltMode(stretchMode);
    // A picture of one row or one column maps device pixels to picture columns or rows exactly
    // as the whole picture does: the mapping is the source and destination rectangles', the same
    // for every row and column; the one row or column stands for all the others.
    auto draw = [&](const TNumberedPicture &picture) {
        device.StretchDIBits(dest.Left, dest.Top, dest.Width(), dest.Height(), xSrc, srcTop, wSrc,
                             hSrc, reinterpret_cast<const uint8_t *>(picture.Pixels.data()),
                             picture.Pixels.size() * 4, picture.Info, DIB_RGB_COLORS, SRCCOPY);
    };
    auto numbers = [](const TPixelBuffer &read, int most) {
        std::vector<int> out(read.Pixels.size());
        for (size_t k = 0; k < out.size(); ++k)
            out[k] = std::min(int(read.Pixels[k] & 0xFFFFFF), most);
        return out;
    };
    TShownSamples samples;
    TPixelBuffer read;
    draw(TNumberedPicture(width, 1));
    device.ReadPixels(TRect{shown.Left, shown.Top, shown.Right, shown.Top + 1}, read);
    samples.Columns = numbers(read, width - 1);
    draw(TNumberedPicture(1, height));
    device.ReadPixels(TRect{shown.Left, shown.Top, shown.Left + 1, shown.Bottom}, read);
    samples.Rows = numbers(read, height - 1);
    return samples;
}

std::vector<int> StretchedSamples(int from, int to, bool vertical, bool plainBottomUp)
{
    std::vector<int> samples(size_t(std::max(to, 0)));
    if (from <= 0 || to <= 0)
        return samples;
    if (from == to) {
        for (int k = 0; k < to; ++k)
            samples[size_t(k)] = k;
        return samples;
    }
    constexpr int DeviceMost = 32767; // the longest row a device draws
    if (from > DeviceMost || to > DeviceMost) {
        for (int k = 0; k < to; ++k)
            samples[size_t(k)] = int(std::min<int64_t>((2 * int64_t(k) + 1) * from / (2 * int64_t(to)),
                                                       from - 1));
        return samples;
    }
    // The numbers as the picture's pixels, one row (or column) of them; stored bottom row
    // first, a column's first row holds the last number.
    TNumberedPicture picture(vertical ? 1 : from, vertical ? from : 1);
    if (plainBottomUp) {
        picture.Info.bmiHeader.biHeight = -picture.Info.bmiHeader.biHeight;
        if (vertical)
            std::reverse(picture.Pixels.begin(), picture.Pixels.end());
    }
    const int w = vertical ? 1 : to, h = vertical ? to : 1;
    TRasterDeviceContext device(w, h);
    device.SetStretchBltMode(COLORONCOLOR);
    device.StretchDIBits(0, 0, w, h, 0, 0, picture.Info.Width(), picture.Info.Height(),
                         reinterpret_cast<const uint8_t *>(picture.Pixels.data()),
                         picture.Pixels.size() * 4, picture.Info, DIB_RGB_COLORS, SRCCOPY);
    TPixelBuffer read;
    device.ReadPixels(TRect{0, 0, w, h}, read);
    for (size_t k = 0; k < samples.size() && k < read.Pixels.size(); ++k)
        samples[k] = std::min(int(read.Pixels[k] & 0xFFFFFF), from - 1);
    return samples;
}

TPixelBuffer SampleShownPart(const TRect &dest, int xSrc, int srcTop, int wSrc, int hSrc,
                             const TBitmapInfo &info, const uint8_t *bits, size_t bitsSize,
                             const TRect &shown, int stretchMode)
{
    // The device's pixels from its origin to the far corner of what shows, clipped to what
    // shows: the picture is drawn at the very device pixels, and over the very part, the page
    // draws it at and over (the device places its samples by the part it fills).
    TRasterDeviceContext device(shown.Right, shown.Bottom);
    device.SelectClipRect(&shown);
    device.SetStretchBltMode(stretchMode);
    const TBitmapInfoHeader &h = info.bmiHeader;
    if (h.biBitCount == 32 && h.biCompression == BI_RGB) {
        // Plain rows are drawn where they lie, as the page draws them.
        const int ySrc = info.TopDown() ? srcTop : info.Height() - srcTop - hSrc;
        device.StretchDIBits(dest.Left, dest.Top, dest.Width(), dest.Height(), xSrc, ySrc, wSrc,
                             hSrc, bits, bitsSize, info, DIB_RGB_COLORS, SRCCOPY);
    } else {
        // The source rows the rows shown sample (and the smoothing filter's margin), whole, are
        // decoded and handed to the device as the picture they belong to, each at its own
        // place: the device maps the very same source coordinates to the very same pixels as for
        // the whole picture, and reads no row outside them.
        const double sy = double(hSrc) / dest.Height();
        const double margin = 2 * std::ceil(sy) + 2;
        const int64_t width = info.Width(), height = info.Height();
        auto sourceRow = [&](int y, double away) {
            return std::clamp<int64_t>(int64_t(std::floor(srcTop + (y - dest.Top) * sy + away)), 0,
                                       height);
        };
        const int64_t top = sourceRow(shown.Top, -margin);
        const int64_t bottom = std::max(sourceRow(shown.Bottom, margin + 1), top);
        const TPixelBuffer rows =
            DecodeDibPart(info, bits, bitsSize, TRect{0, int(top), int(width), int(bottom)});
        if (!rows.Empty()) {
            TBitmapInfo whole;
            whole.bmiHeader.biWidth = int(width);
            whole.bmiHeader.biHeight = -int(height);
            whole.bmiHeader.biBitCount = 32;
            whole.bmiHeader.biCompression = BI_RGB;
            // Where row 0 would lie: an address only, never read through.
            const auto *first = reinterpret_cast<const uint8_t *>(
                reinterpret_cast<uintptr_t>(rows.Pixels.data()) - uintptr_t(top * width * 4));
            device.StretchDIBits(dest.Left, dest.Top, dest.Width(), dest.Height(), xSrc, srcTop,
                                 wSrc, hSrc, first, size_t(width * height * 4), whole,
                                 DIB_RGB_COLORS, SRCCOPY);
        }
    }
    TPixelBuffer out;
    device.ReadPixels(shown, out);
    return out;
}

} // namespace qel
