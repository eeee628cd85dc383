// The page-image writers: one picture file per exported page.
//
//   TZqQelExportGIF   a GIF image (at most 256 colours, or black and white when Monochrome)
//   TZqQelExportJPEG  a JPEG image (Quality, ProgressiveEncoding, Grayscale)
//   TZqQelExportBMP   a .bmp image in PixelFormat (black and white when Monochrome)
//   TZqQelExportEMF   the page's enhanced metafile
//   TZqQelExportWMF   the page as a placeable Windows metafile
//
// The raster writers render the page's metafile into a bitmap of PixelFormat first, so a format
// of fewer colours than the screen gives the page in those colours. Everything else (pages,
// files, background, scaling) is TZqQelExportGraphic's.
#pragma once

#include "export/ExportGraphic.h"
#include "platform/graphics/PixelFormat.h"

namespace qel
{

class TZqQelExportGIF : public TZqQelExportGraphic
{
public:
    explicit TZqQelExportGIF(TComponent *owner = nullptr);
    bool Monochrome = false;
    TPixelFormat PixelFormat = pf24bit;
    int ExecuteSetupDialog() override;

protected:
    void EncodePage(TMetafile &page, TStream &output) override;
};

class TZqQelExportJPEG : public TZqQelExportGraphic
{
public:
    explicit TZqQelExportJPEG(TComponent *owner = nullptr);
    bool Grayscale = false;
    TPixelFormat PixelFormat = pf24bit;
    bool ProgressiveEncoding = true;
    int Quality = 100; // 1..100
    int ExecuteSetupDialog() override;

protected:
    void EncodePage(TMetafile &page, TStream &output) override;
};

class TZqQelExportBMP : public TZqQelExportGraphic
{
public:
    explicit TZqQelExportBMP(TComponent *owner = nullptr);
    bool Monochrome = false;
    TPixelFormat PixelFormat = pf24bit;
    int ExecuteSetupDialog() override;

protected:
    void EncodePage(TMetafile &page, TStream &output) override;
};

class TZqQelExportEMF : public TZqQelExportGraphic
{
public:
    explicit TZqQelExportEMF(TComponent *owner = nullptr);
    int ExecuteSetupDialog() override;

protected:
    void EncodePage(TMetafile &page, TStream &output) override;
};

class TZqQelExportWMF : public TZqQelExportGraphic
{
public:
    explicit TZqQelExportWMF(TComponent *owner = nullptr);
    int ExecuteSetupDialog() override;

protected:
    void EncodePage(TMetafile &page, TStream &output) override;
};

} // namespace qel
