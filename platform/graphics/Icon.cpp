/*
 * Keeps an icon as its file bytes, which SaveToStream writes back, and its decoded pixels, which
 * Draw uses; the two are replaced together. SetPixels and LoadFromStream build both new values
 * before assigning either, so an encoder or decoder that raises leaves the icon unchanged.
 */
#include "platform/graphics/Icon.h"

#include "platform/classes/Stream.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/IconCodec.h"

namespace qel
{

void TIcon::SetPixels(const TPixelBuffer &pixels)
{
    std::vector<uint8_t> data = EncodeIcon(pixels);
    FPixels = pixels;
    FData = std::move(data);
    Changed();
}

void TIcon::Draw(TCanvas &canvas, const TRect &rect)
{
    if (!Empty() && canvas.Handle())
        DrawPixelBuffer(*canvas.Handle(), rect, FPixels, true);
}

void TIcon::LoadFromStream(TStream &stream)
{
    std::vector<uint8_t> bytes = ReadRest(stream);
    TIconDirectory dir = ParseIconDirectory(bytes);
    TPixelBuffer pixels = DecodeIconEntry(bytes, dir.Entries[BestIconEntry(dir)]);
    FData = std::move(bytes);
    FPixels = std::move(pixels);
    Changed();
}

void TIcon::SaveToStream(TStream &stream) const
{
    if (!FData.empty())
        stream.WriteBuffer(FData.data(), int64_t(FData.size()));
}

} // namespace qel
