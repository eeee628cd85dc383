// TMetafile: the class library's metafile picture, and TMetafileCanvas that records one.
//
// A metafile holds an enhanced metafile or a placeable Windows metafile, each parsed into its
// records (EInvalidGraphic on damage, the picture left as it was; also when its natural size
// is beyond the picture bound, PicturePixelLimit). Width and Height are the
// natural size in screen pixels (from the EMF frame or the placeable bounding box); Draw plays
// the records so that the picture fills the rectangle. Enhanced chooses what SaveToStream
// writes: the EMF, or a placeable WMF (converted when the content is the other kind).
//
// TMetafileCanvas is a canvas over a TMetafileDC: it records a new picture of the metafile's
// Width x Height (in the reference device's pixels) and, when destroyed (or on Finish), puts
// the recorded EMF into the metafile.
#pragma once

#include "platform/gdi/Canvas.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/MetafileDocument.h"

#include <memory>
#include <optional>

namespace qel
{

class TMetafile : public TGraphic
{
public:
    TMetafile();
    ~TMetafile() override;

    int Width() const override; // screen pixels
    int Height() const override;
    void SetWidth(int width) override; // the size a new recording gets
    void SetHeight(int height) override;
    bool Empty() const override { return !FEmf && !FWmf; }
    int MMWidth() const; // 0.01 mm
    int MMHeight() const;

    bool Enhanced() const { return FEnhanced; }
    void SetEnhanced(bool on) { FEnhanced = on; }

    const TEmfDocument *Emf() const { return FEmf ? &*FEmf : nullptr; }
    const TWmfDocument *Wmf() const { return FWmf ? &*FWmf : nullptr; }
    void SetEmf(TEmfDocument doc); // replaces the content (TMetafileCanvas uses it)
    void Clear();

    void Draw(TCanvas &canvas, const TRect &rect) override;
    void LoadFromStream(TStream &stream) override;
    void SaveToStream(TStream &stream) const override;

private:
    std::optional<TEmfDocument> FEmf;
    std::optional<TWmfDocument> FWmf;
    bool FEnhanced = true;
    int FWidth = 0, FHeight = 0; // size for a new recording when empty
};

class TMetafileCanvas : public TCanvas
{
public:
    // reference: the device whose resolution the picture is recorded at (null: the screen).
    TMetafileCanvas(TMetafile &metafile, const TDeviceContext *reference);
    ~TMetafileCanvas() override;

    void Finish(); // ends the recording into the metafile; drawing afterwards records nothing
    TMetafileDC &DC() { return *FDC; }

private:
    TMetafile &FMetafile;
    std::unique_ptr<TMetafileDC> FDC;
};

} // namespace qel
