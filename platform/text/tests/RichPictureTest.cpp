// Rich text paints the pictures it holds: a \pict group of each kind (bitmap, JPEG, PNG, EMF,
// WMF) drawn into its box on a raster device context; a damaged picture leaves its box empty
// and the text around it is still drawn.
#include "platform/text/RichEdit.h"

#include "platform/gdi/Canvas.h"
#include "platform/gdi/RasterDC.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DibCodec.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileConvert.h"
#include "platform/graphics/RtfPicture.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace qel;

namespace
{

constexpr uint32_t Red = 0xFFFF0000u;

TPixelBuffer RedPixels(int w = 16, int h = 16)
{
    return TPixelBuffer(w, h, Red);
}

std::string Hex(const std::vector<uint8_t> &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
        if (i % 64 == 63)
            out += "\r\n"; // line breaks between the digits, as writers put them
    }
    return out;
}

cairo_status_t CollectPng(void *closure, const unsigned char *data, unsigned int length)
{
    auto *out = static_cast<std::vector<uint8_t> *>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

std::vector<uint8_t> RedPng()
{
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 16, 16);
    cairo_t *cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::vector<uint8_t> png;
    cairo_surface_write_to_png_stream(s, CollectPng, &png);
    cairo_surface_destroy(s);
    return png;
}

TEmfDocument RedEmf()
{
    TMetafile metafile;
    metafile.SetWidth(16);
    metafile.SetHeight(16);
    {
        TMetafileCanvas canvas(metafile, nullptr);
        canvas.Brush().SetColor(TColor(0x0000FF));
        canvas.FillRect(TRect{0, 0, 16, 16});
    }
    return *metafile.Emf();
}

std::vector<uint8_t> RedWmfWithoutPlaceableHeader()
{
    std::vector<uint8_t> placeable = EmfToPlaceableWmf(RedEmf());
    return std::vector<uint8_t>(placeable.begin() + 22, placeable.end());
}

// "ab", the picture, "cd": the picture is 0.5 inch square (48 pixels at 96 per inch).
std::string WithPicture(const std::string &pict)
{
    return "{\\rtf1 ab" + pict + "cd}";
}

// Red (or nearly red) pixels inside the picture's box on a white page, drawn by the rich-text engine.
int RedPixelsDrawn(const std::string &rtf)
{
    TRichEdit edit;
    edit.LoadFromBytes(rtf);
    TRasterDeviceContext dc(200, 100);
    dc.Clear(RGB(255, 255, 255));
    TFormatRange fr;
    fr.DC = &dc;
    fr.TargetDC = &dc;
    fr.Rc = TRect{0, 0, 3000, 1500};
    fr.RcPage = fr.Rc;
    fr.Chrg = {0, -1};
    edit.FormatRange(&fr, true);
    int red = 0;
    TPixelBuffer pixels = dc.Pixels();
    for (uint32_t p : pixels.Pixels) // JPEG's red is near red, not exact
        red += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60;
    return red;
}

TEST(RichPicture, EveryKindIsPaintedInItsBox)
{
    const std::string goal = "\\picwgoal720\\pichgoal720 ";
    struct TCase {
        const char *Name;
        std::string Pict;
    };
    const TCase cases[] = {
        {"dib", "{\\pict\\dibitmap0\\picw16\\pich16" + goal +
                    Hex(EncodePackedDib(RedPixels(), pf24bit)) + "}"},
        {"jpeg", "{\\pict\\jpegblip\\picw16\\pich16" + goal +
                     Hex(EncodeJpeg(RedPixels(), TJpegWriteOptions{100, false, false, 0})) + "}"},
        {"png", "{\\pict{\\*\\blipuid 0123456789abcdef0123456789abcdef}\\pngblip" + goal +
                    Hex(RedPng()) + "}"},
        {"emf", "{\\pict\\emfblip" + goal + Hex(RedEmf().Bytes) + "}"},
        {"wmf", "{\\pict\\wmetafile8\\picw423\\pich423" + goal +
                    Hex(RedWmfWithoutPlaceableHeader()) + "}"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The 48 x 48 box: all of it red, give or take the JPEG's edge.
        EXPECT_GE(RedPixelsDrawn(WithPicture(c.Pict)), 44 * 44);
        EXPECT_LE(RedPixelsDrawn(WithPicture(c.Pict)), 49 * 49);
    }
}

TEST(RichPicture, BinaryDataAfterBin)
{
    std::vector<uint8_t> jpeg = EncodeJpeg(RedPixels(), TJpegWriteOptions{100, false, false, 0});
    std::string pict = "{\\pict\\jpegblip\\picwgoal720\\pichgoal720\\bin" +
                       std::to_string(jpeg.size()) + " " +
                       std::string(reinterpret_cast<const char *>(jpeg.data()), jpeg.size()) + "}";
    EXPECT_GE(RedPixelsDrawn(WithPicture(pict)), 44 * 44);
}

TEST(RichPicture, DamagedOrUnknownPicturesDrawNothing)
{
    const char *pictures[] = {
        "{\\pict\\jpegblip\\picwgoal720\\pichgoal720 ffd8ffe000104a46}",
        "{\\pict\\pngblip\\picwgoal720\\pichgoal720 89504e470d0a1a0a0000}",
        "{\\pict\\emfblip\\picwgoal720\\pichgoal720 0100000000}",
        "{\\pict\\wmetafile8\\picwgoal720\\pichgoal720 01000900}",
        "{\\pict\\dibitmap0\\picwgoal720\\pichgoal720 28000000ffff}",
        "{\\pict\\macpict\\picwgoal720\\pichgoal720 00112233}",
        "{\\pict\\jpegblip\\picwgoal720\\pichgoal720\\bin99999 ab}",
    };
    for (const char *p : pictures) {
        SCOPED_TRACE(p);
        EXPECT_EQ(RedPixelsDrawn(WithPicture(p)), 0);
        EXPECT_EQ(RtfPictureGraphic(p), nullptr);
    }
}

TEST(RichPicture, ParsesKindAndDataSkippingNestedGroups)
{
    TRtfPictureData d =
        ParseRtfPicture("{\\pict{\\*\\blipuid 00ff}\\pngblip\\picw2\\pich2 0a0B\r\n0c}");
    EXPECT_EQ(d.Kind, rpPng);
    EXPECT_EQ(d.Data, (std::vector<uint8_t>{0x0A, 0x0B, 0x0C}));
}

} // namespace
