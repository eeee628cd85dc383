// TIcon: the class library's icon picture (.ico files).
//
// LoadFromStream keeps the file's bytes and decodes its largest DIB entry (EInvalidGraphic on
// damage, the icon left as it was). Draw stretches that entry into a rectangle, leaving the
// pixels its AND mask (or alpha) marks transparent alone. SaveToStream writes the bytes as
// loaded, or a one-entry 32-bit icon of pixels set with SetPixels.
#pragma once

#include "platform/gdi/Graphics.h"
#include "platform/gdi/PixelBuffer.h"

#include <vector>

namespace qel
{

class TIcon : public TGraphic
{
public:
    int Width() const override { return FPixels.Width; }
    int Height() const override { return FPixels.Height; }
    bool Empty() const override { return FPixels.Empty(); }

    const TPixelBuffer &Pixels() const { return FPixels; } // alpha 0 = transparent
    void SetPixels(const TPixelBuffer &pixels);

    void Draw(TCanvas &canvas, const TRect &rect) override;
    void LoadFromStream(TStream &stream) override;
    void SaveToStream(TStream &stream) const override;

private:
    std::vector<uint8_t> FData;
    TPixelBuffer FPixels;
};

} // namespace qel
