// TPicture: a holder of one picture of any kind, loaded by its content.
//
// DetectPictureKind looks at the first bytes: "BM" bitmap, EMF header record, placeable WMF key,
// icon directory, JPEG start-of-image. LoadPicture makes the matching picture and loads it;
// unknown or damaged data raises EInvalidGraphic. TPicture owns its graphic; loading a new one
// replaces it only when the load succeeded.
#pragma once

#include "platform/gdi/Graphics.h"
#include "platform/graphics/Bitmap.h"

#include <functional>
#include <memory>
#include <span>

namespace qel
{

enum TPictureKind { pkUnknown, pkBitmap, pkEnhancedMetafile, pkWindowsMetafile, pkIcon, pkJPEG };

TPictureKind DetectPictureKind(std::span<const uint8_t> data);

// A loaded picture of the kind the bytes hold.
std::unique_ptr<TGraphic> LoadPicture(std::span<const uint8_t> data);

class TPicture
{
public:
    TPicture();
    ~TPicture();
    TPicture(const TPicture &) = delete;
    TPicture &operator=(const TPicture &) = delete;

    TGraphic *Graphic() const { return FGraphic.get(); }
    void SetGraphic(std::unique_ptr<TGraphic> graphic);
    TBitmap &Bitmap(); // the graphic when it is a bitmap; otherwise replaces it by an empty one
    int Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int Height() const { return FGraphic ? FGraphic->Height() : 0; }
    bool Empty() const { return !FGraphic || FGraphic->Empty(); }

    void Assign(const TPicture &source); // a copy of the source's picture (none: empty)
    void LoadFromStream(TStream &stream);
    void LoadFromFile(const AnsiString &fileName);
    void SaveToStream(TStream &stream) const;
    void SaveToFile(const AnsiString &fileName) const;

    std::function<void(TPicture &sender)> OnChange;

private:
    void Changed()
    {
        if (OnChange)
            OnChange(*this);
    }
    std::unique_ptr<TGraphic> FGraphic;
};

} // namespace qel
