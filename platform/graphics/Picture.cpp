/*
 * Turns picture bytes into a graphic object chosen by their content, and keeps one such graphic in
 * TPicture. DetectPictureKind sniffs the leading bytes, and LoadPicture builds the matching class
 * and hands it the whole data as a memory stream. Every TPicture load or copy goes through
 * LoadPicture and then SetGraphic, which fires OnChange. A load that raises leaves the held
 * graphic untouched, because SetGraphic runs only after LoadPicture has returned.
 */
#include "platform/graphics/Picture.h"

#include "platform/classes/BinaryIO.h"
#include "platform/classes/Stream.h"
#include "platform/gdi/Dib.h"
#include "platform/graphics/GraphicsError.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileDocument.h"
#include "platform/graphics/MetafileFormat.h"
#include "platform/rtl/Files.h"

namespace qel
{

TPictureKind DetectPictureKind(std::span<const uint8_t> d)
{
    // Order matters: the icon test is the weakest (a zero word, then 1 or 2), so the more specific
    // signatures are tried before it.
    if (d.size() >= 2 && GetU16(d.data()) == BITMAP_FILE_TYPE)
        return pkBitmap;
    // The size check keeps the signature read inside the data.
    if (d.size() >= 44 && GetU32(d.data()) == emf::EMR_HEADER &&
        GetU32(d.data() + emf::kSignatureOffset) == emf::kSignature)
        return pkEnhancedMetafile;
    if (d.size() >= 4 && GetU32(d.data()) == wmf::kPlaceableKey)
        return pkWindowsMetafile;
    if (d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
        return pkJPEG;
    if (d.size() >= 6 && GetU16(d.data()) == 0 &&
        (GetU16(d.data() + 2) == 1 || GetU16(d.data() + 2) == 2))
        return pkIcon;
    return pkUnknown;
}

std::unique_ptr<TGraphic> LoadPicture(std::span<const uint8_t> data)
{
    std::unique_ptr<TGraphic> graphic;
    switch (DetectPictureKind(data)) {
    case pkBitmap:
        graphic = std::make_unique<TBitmap>();
        break;
    case pkEnhancedMetafile:
    case pkWindowsMetafile:
        graphic = std::make_unique<TMetafile>();
        break;
    case pkIcon:
        graphic = std::make_unique<TIcon>();
        break;
    case pkJPEG:
        graphic = std::make_unique<TJPEGImage>();
        break;
    case pkUnknown:
        RaiseInvalidGraphic("picture", "unknown picture format");
    }
    // The graphic reads from its own copy of the bytes, so data need not outlive the call.
    TMemoryStream stream(std::vector<uint8_t>(data.begin(), data.end()));
    graphic->LoadFromStream(stream);
    return graphic;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic)
{
    FGraphic = std::move(graphic);
    Changed();
}

TBitmap &TPicture::Bitmap()
{
    if (auto *bitmap = dynamic_cast<TBitmap *>(FGraphic.get()))
        return *bitmap;
    // Replacing a non-bitmap graphic discards it and notifies OnChange, even though the new bitmap
    // is empty.
    FGraphic = std::make_unique<TBitmap>();
    Changed();
    return static_cast<TBitmap &>(*FGraphic);
}

void TPicture::Assign(const TPicture &source)
{
    if (&source == this)
        return;
    if (source.Empty()) {
        SetGraphic(nullptr);
        return;
    }
    // Saving and reloading gives an independent graphic, whose kind is chosen again from its
    // bytes.
    TMemoryStream copy;
    source.SaveToStream(copy);
    SetGraphic(LoadPicture(copy.Bytes()));
}

void TPicture::LoadFromStream(TStream &stream)
{
    std::vector<uint8_t> bytes = ReadRest(stream);
    SetGraphic(LoadPicture(bytes));
}

void TPicture::LoadFromFile(const AnsiString &fileName)
{
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(file);
}

void TPicture::SaveToStream(TStream &stream) const
{
    if (FGraphic)
        FGraphic->SaveToStream(stream);
}

void TPicture::SaveToFile(const AnsiString &fileName) const
{
    TFileStream file(fileName, fmCreate);
    try {
        SaveToStream(file);
    } catch (...) {
        if (FileExists(fileName))
            DeleteFile(fileName); // no cut-short file is left as if saved
        throw;
    }
}

} // namespace qel
