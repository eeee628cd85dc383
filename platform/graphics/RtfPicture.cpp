/*
 * Decodes the bytes of an RTF picture group into a graphic and draws it into a box of a device
 * context. ParseRtfPicture walks the group's text once; it takes the kind from top-level control
 * words and the data from hex digit pairs or \bin runs. RtfPictureGraphic passes the bytes to the
 * DIB, JPEG, PNG or metafile loader. DrawRtfPicture stretches the result through a canvas between
 * SaveDC and RestoreDC. Decoding failures raised as standard exceptions end as a null graphic or a
 * false return.
 */
#include "platform/graphics/RtfPicture.h"

#include "platform/classes/Stream.h"
#include "platform/gdi/Canvas.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DibCodec.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileFormat.h"

#include <cairo.h>

#include <cctype>
#include <cstring>
#include <exception>

namespace qel
{

namespace
{

// Caps the bytes one group may contribute, hex or binary alike, at 64 MiB.
constexpr size_t kMaxPictureBytes = size_t(64) << 20;

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void PutU16(std::vector<uint8_t> &out, unsigned v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

uint16_t GetU16(const uint8_t *p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

// A Windows metafile as RTF holds it, given the placeable header the metafile class reads: its
// box is the metafile's own window extent.
std::vector<uint8_t> WithPlaceableHeader(const std::vector<uint8_t> &wmf)
{
    int w = 0, h = 0;
    if (wmf.size() >= 18) {
        // Records start after the standard header, whose size in words is its second word; each
        // record holds a 32-bit word count, then its function.
        size_t at = size_t(GetU16(wmf.data() + 2)) * 2; // header size in words
        while (at + 6 <= wmf.size()) {
            const uint32_t words = uint32_t(GetU16(wmf.data() + at)) |
                                   (uint32_t(GetU16(wmf.data() + at + 2)) << 16);
            const uint16_t function = GetU16(wmf.data() + at + 4);
            if (function == wmf::META_SETWINDOWEXT && at + 10 <= wmf.size()) {
                // SETWINDOWEXT stores its parameters height first, then width.
                h = int16_t(GetU16(wmf.data() + at + 6));
                w = int16_t(GetU16(wmf.data() + at + 8));
                break;
            }
            // A record shorter than its 3-word head, or the function-0 end record, stops the scan,
            // so each pass of the loop advances.
            if (words < 3 || function == 0)
                break;
            at += size_t(words) * 2;
        }
    }
    // When no usable extent is found, the box falls back to 1000 by 1000.
    if (w <= 0 || h <= 0)
        w = h = 1000;
    std::vector<uint8_t> out;
    PutU16(out, wmf::kPlaceableKey & 0xFFFF);
    PutU16(out, wmf::kPlaceableKey >> 16);
    PutU16(out, 0); // handle
    // The box's left and top are 0 here; its right and bottom, written next, are the extent.
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, unsigned(w));
    PutU16(out, unsigned(h));
    PutU16(out, 1440); // units per inch
    PutU16(out, 0);    // reserved
    PutU16(out, 0);
    uint16_t checksum = 0;
    // The checksum is the XOR of the ten words before it.
    for (size_t i = 0; i < 20; i += 2)
        checksum ^= GetU16(out.data() + i);
    PutU16(out, checksum);
    out.insert(out.end(), wmf.begin(), wmf.end());
    return out;
}

struct TPngReader {
    std::span<const uint8_t> Data;
    size_t At = 0;
};

cairo_status_t ReadPng(void *closure, unsigned char *data, unsigned int length)
{
    auto *r = static_cast<TPngReader *>(closure);
    // A read past the end fails the stream, so truncated PNG data gives an error surface and no
    // bitmap.
    if (r->At + length > r->Data.size())
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->Data.data() + r->At, length);
    r->At += length;
    return CAIRO_STATUS_SUCCESS;
}

std::unique_ptr<TBitmap> DecodePng(std::span<const uint8_t> data)
{
    TPngReader reader{data, 0};
    cairo_surface_t *surface = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
    std::unique_ptr<TBitmap> bitmap;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        const int w = cairo_image_surface_get_width(surface);
        const int h = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char *bytes = cairo_image_surface_get_data(surface);
        if (w > 0 && h > 0 && bytes) {
            // Premultiplied pixels laid over white, as a picture without transparency shows.
            TPixelBuffer pixels(w, h);
            for (int y = 0; y < h; ++y) {
                const uint32_t *row = reinterpret_cast<const uint32_t *>(bytes + y * stride);
                for (int x = 0; x < w; ++x) {
                    const uint32_t p = row[x];
                    const unsigned a = p >> 24;
                    auto over = [&](int shift) {
                        // Premultiplied channels plus the missing coverage as white: alpha 128
                        // with red stored as 64 gives 64 + 127 = 191.
                        return uint8_t(((p >> shift) & 0xFF) + (255 - a));
                    };
                    pixels.At(x, y) = MakeArgb(over(16), over(8), over(0));
                }
            }
            bitmap = std::make_unique<TBitmap>();
            bitmap->SetPixels(pixels);
        }
    }
    // Destroyed on failure too; cairo returns an error surface rather than null.
    cairo_surface_destroy(surface);
    return bitmap;
}

} // namespace

TRtfPictureData ParseRtfPicture(ByteView group)
{
    TRtfPictureData out;
    // Depth 1 is the picture group's own brace. Deeper groups are skipped, and closing back to 0
    // ends the scan.
    int depth = 0;
    int half = -1; // a first hexadecimal digit waiting for its second
    for (size_t i = 0; i < group.size(); ++i) {
        const char c = group[i];
        if (c == '{') {
            ++depth;
            continue;
        }
        if (c == '}') {
            if (--depth <= 0)
                break;
            continue;
        }
        if (c == '\\') {
            size_t j = i + 1;
            while (j < group.size() && std::isalpha(static_cast<unsigned char>(group[j])))
                ++j;
            const ByteView word = group.substr(i + 1, j - i - 1);
            size_t k = j;
            if (k < group.size() && group[k] == '-')
                ++k;
            while (k < group.size() && std::isdigit(static_cast<unsigned char>(group[k])))
                ++k;
            const ByteView number = group.substr(j, k - j);
            if (k < group.size() && group[k] == ' ')
                ++k; // the delimiter belongs to the word
            // The loop's increment lands on the first character after the word, its parameter and
            // its delimiter.
            i = k - 1;
            if (word.empty()) {
                ++i; // a control symbol such as \*
                continue;
            }
            if (depth > 1)
                continue; // words of nested destinations (\*\blipuid ...) are not ours
            if (word == "dibitmap")
                out.Kind = rpDib;
            else if (word == "jpegblip")
                out.Kind = rpJpeg;
            else if (word == "pngblip")
                out.Kind = rpPng;
            else if (word == "emfblip")
                out.Kind = rpEmf;
            else if (word == "wmetafile")
                out.Kind = rpWmf;
            else if (word == "bin") {
                size_t n = 0;
                for (char d : number)
                    n = n * 10 + size_t(d - '0');
                // The count is bounded by the bytes left in the group and by the room left under
                // the cap, so an overstated \binN copies only what exists.
                n = std::min({n, group.size() - k, kMaxPictureBytes - out.Data.size()});
                out.Data.insert(out.Data.end(), group.begin() + ptrdiff_t(k),
                                group.begin() + ptrdiff_t(k + n));
                // The raw bytes are jumped over, so braces and backslashes inside them are never
                // parsed.
                i = k + n - 1;
            }
            continue;
        }
        if (depth > 1)
            continue;
        const int v = HexValue(c);
        if (v < 0)
            continue; // blanks and line breaks between the digits
        // Digits pair up across blanks; once the cap is reached, further digits add nothing.
        if (half < 0) {
            half = v;
        } else if (out.Data.size() < kMaxPictureBytes) {
            out.Data.push_back(uint8_t(half * 16 + v));
            half = -1;
        }
    }
    return out;
}

std::unique_ptr<TGraphic> RtfPictureGraphic(ByteView group)
{
    TRtfPictureData picture = ParseRtfPicture(group);
    if (picture.Kind == rpUnknown || picture.Data.empty())
        return nullptr;
    try {
        switch (picture.Kind) {
        case rpDib: {
            const TPackedDib packed = ReadPackedDib(picture.Data);
            auto bitmap = std::make_unique<TBitmap>();
            bitmap->SetPixels(DecodePackedDib(picture.Data, packed));
            return bitmap;
        }
        case rpJpeg: {
            auto jpeg = std::make_unique<TJPEGImage>();
            // The parsed bytes are moved into the stream, not copied.
            TMemoryStream s(std::move(picture.Data));
            jpeg->LoadFromStream(s);
            return jpeg;
        }
        case rpPng:
            return DecodePng(picture.Data);
        case rpEmf:
        case rpWmf: {
            auto metafile = std::make_unique<TMetafile>();
            // Only the WMF branch adds a placeable header; the metafile class reads that header
            // for the picture's box.
            TMemoryStream s(picture.Kind == rpWmf ? WithPlaceableHeader(picture.Data)
                                                  : std::move(picture.Data));
            metafile->LoadFromStream(s);
            return metafile;
        }
        case rpUnknown:
            break;
        }
    } catch (const std::exception &) {
        return nullptr; // a damaged picture keeps its box empty
    }
    return nullptr;
}

bool DrawRtfPicture(TDeviceContext &dc, const TRect &box, ByteView group)
{
    std::unique_ptr<TGraphic> graphic = RtfPictureGraphic(group);
    // An empty or inverted box draws nothing and returns false before dc is touched.
    if (!graphic || graphic->Empty() || box.Right <= box.Left || box.Bottom <= box.Top)
        return false;
    // Whatever the canvas selects or changes in dc is undone by RestoreDC, on the success path and
    // the failure path alike.
    const int saved = dc.SaveDC();
    try {
        TCanvas canvas;
        canvas.SetHandle(&dc);
        canvas.StretchDraw(box, *graphic);
        // The canvas borrows dc only for this draw and is detached before it goes out of scope.
        canvas.SetHandle(nullptr);
    } catch (const std::exception &) {
        dc.RestoreDC(saved);
        return false;
    }
    dc.RestoreDC(saved);
    return true;
}

} // namespace qel
