// LoadGraphicFromStream over a table of small pictures of every kind, with and without the
// database header, and damaged or foreign data.
#include "report/format/QelGraphicLoader.h"

#include "platform/classes/Stream.h"
#include "platform/gdi/RasterDC.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/graphics/Metafile.h"
#include "report/format/QelUtil.h"
#include "report/format/tests/DrawFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace qel
{
namespace
{

using namespace qel::test;

// kNone means either no graphic or a graphic of a class not listed.
enum TKind { kNone, kBitmap, kJpeg, kMetafile, kIcon };

// Each cast is tried in turn, and the first one that matches gives the kind.
TKind KindOf(const TGraphic *g)
{
    if (!g)
        return kNone;
    if (dynamic_cast<const TBitmap *>(g))
        return kBitmap;
    if (dynamic_cast<const TJPEGImage *>(g))
        return kJpeg;
    if (dynamic_cast<const TMetafile *>(g))
        return kMetafile;
    if (dynamic_cast<const TIcon *>(g))
        return kIcon;
    return kNone;
}

uint32_t Split16(int x, int y)
{
    return SplitPixel(16, x, y);
}

// A fixed seed makes the bytes the same on every run, so failures can be repeated.
Bytes Garbage(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto &v : b)
        v = uint8_t(rng());
    return b;
}

struct TCase {
    std::string Name;
    Bytes Data;
    TKind Kind;
    int Width, Height;
};

std::vector<TCase> Cases()
{
    const std::vector<uint32_t> four = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // Columns 0 to 7 take palette entry 1 (red) and columns 8 to 15 entry 3 (blue), matching
    // Split16 apart from its green top row.
    auto index = [](int x, int) { return x < 8 ? 1 : 3; };
    std::vector<TCase> pictures = {
        {"bmp 24", Bmp24(16, 8, Split16), kBitmap, 16, 8},
        {"bmp 32 bit fields", Bmp32BitFields(16, 8, Split16), kBitmap, 16, 8},
        {"bmp 8", BmpIndexed(16, 8, 8, four, index), kBitmap, 16, 8},
        {"bmp 4", BmpIndexed(16, 8, 4, four, index), kBitmap, 16, 8},
        {"bmp 1", BmpIndexed(16, 8, 1, {0, 0xFFFFFF}, [](int x, int) { return x % 2; }), kBitmap,
         16, 8},
        {"bmp core 24", BmpCore24(16, 8, Split16), kBitmap, 16, 8},
        {"bmp core 8", BmpIndexed(16, 8, 8, four, index, true), kBitmap, 16, 8},
        {"bmp rle8", BmpRle8(16, 8, four, [](int y) { return y % 4; }), kBitmap, 16, 8},
        {"jpeg", Jpeg(16, 8, Split16), kJpeg, 16, 8},
        {"placeable wmf", PlaceableWmf(40, 20), kMetafile, 40, 20},
        {"emf", Emf(40, 20), kMetafile, 40, 20},
        {"icon", Icon(16, 16, Split16), kIcon, 16, 16},
    };
    // Each picture is expected to load both bare and behind a correct database header, with the
    // same kind and size.
    std::vector<TCase> cases = pictures;
    for (const TCase &p : pictures)
        cases.push_back({p.Name + " in a database field", WithDatabaseHeader(p.Data), p.Kind,
                         p.Width, p.Height});

    Bytes jpeg = Jpeg(16, 8, Split16);
    Bytes bmp = Bmp24(16, 8, Split16);
    std::vector<TCase> bad = {
        {"empty", {}, kNone, 0, 0},
        {"garbage", Garbage(300, 1), kNone, 0, 0},
        {"short garbage", Garbage(3, 2), kNone, 0, 0},
        // A header whose size field disagrees is not a header: read from offset 0, nothing fits.
        {"bmp behind a wrong size field", WithDatabaseHeader(bmp, 1), kNone, 0, 0},
        {"jpeg behind a wrong size field", WithDatabaseHeader(jpeg, -1), kNone, 0, 0},
        {"database header alone", WithDatabaseHeader({}), kNone, 0, 0},
        {"bmp cut in half", Bytes(bmp.begin(), bmp.begin() + ptrdiff_t(bmp.size() / 2)), kNone, 0,
         0},
        {"BM and garbage",
         [] {
             Bytes b = Garbage(200, 3);
             b[0] = 'B';
             b[1] = 'M';
             b[2] = 0x77; // not an icon either
             b[3] = 0x77;
             return b;
         }(),
         kNone, 0, 0},
        {"jpeg cut before its scans end", Bytes(jpeg.begin(), jpeg.end() - 60), kNone, 0, 0},
        {"placeable wmf with a wrong checksum", PlaceableWmf(40, 20, false), kNone, 0, 0},
        {"emf signature only",
         [] {
             Bytes b = Emf(40, 20);
             // 60 bytes keeps the signature at offset 40 but cuts the header short of its 108
             // bytes.
             b.resize(60);
             return b;
         }(),
         kNone, 0, 0},
    };
    cases.insert(cases.end(), bad.begin(), bad.end());
    return cases;
}

TEST(QelGraphicLoader, PicturesOfEveryKind)
{
    for (const TCase &c : Cases()) {
        SCOPED_TRACE(c.Name);
        TMemoryStream s(c.Data);
        std::unique_ptr<TGraphic> g = LoadGraphicFromStream(s);
        // ASSERT stops this run at the first wrong kind, since the checks below depend on it.
        ASSERT_EQ(KindOf(g.get()), c.Kind);
        if (!g)
            continue;
        EXPECT_EQ(g->Width(), c.Width);
        EXPECT_EQ(g->Height(), c.Height);

        // Drawn through the shared routine, each picture covers its rectangle.
        TRasterDeviceContext dc(c.Width + 4, c.Height + 4);
        dc.Clear(RGB(0xFF, 0xFF, 0xFF));
        StretchDrawGraphic(dc, TRect{2, 2, 2 + c.Width, 2 + c.Height}, *g);
        // Corners outside the target rectangle stay white, so the picture was not drawn beyond it.
        EXPECT_EQ(Rgb(dc, 0, 0), 0xFFFFFFu);
        EXPECT_EQ(Rgb(dc, c.Width + 3, c.Height + 3), 0xFFFFFFu);
        if (c.Kind == kBitmap || c.Kind == kJpeg || c.Kind == kIcon) {
            // find(...) == 0 is a prefix test, so the database-field variants take the same
            // branch; "bmp core 8" is not caught by "bmp 8".
            if (c.Name.find("bmp 8") == 0 || c.Name.find("bmp 4") == 0 ||
                c.Name.find("bmp core 8") == 0) {
                // Palette pictures must give exact colours at (3, 4) in red and (12, 4) in blue,
                // below the green top row.
                EXPECT_EQ(Rgb(dc, 2 + 3, 2 + 4), 0xFF0000u);
                EXPECT_EQ(Rgb(dc, 2 + 12, 2 + 4), 0x0000FFu);
            } else if (c.Name.find("bmp 1") != 0 && c.Name.find("bmp rle8") != 0) {
                // Red left, blue right (JPEG within its loss).
                uint32_t left = Rgb(dc, 2 + 3, 2 + 4), right = Rgb(dc, 2 + 12, 2 + 4);
                EXPECT_GT(left >> 16, 0xE0u) << std::hex << left;
                EXPECT_LT(left & 0xFF, 0x20u) << std::hex << left;
                EXPECT_GT(right & 0xFF, 0xE0u) << std::hex << right;
                EXPECT_LT(right >> 16, 0x20u) << std::hex << right;
            }
        } else {
            // The metafiles hold a rectangle: its outline is drawn.
            int dark = 0;
            for (int y = 0; y < dc.Height(); ++y)
                for (int x = 0; x < dc.Width(); ++x)
                    dark += Rgb(dc, x, y) == 0;
            EXPECT_GT(dark, 0);
        }
    }
}

TEST(QelGraphicLoader, FailedKindsPutTheStreamBack)
{
    // A JPEG that is not one: every kind is tried from the same place and nothing is kept.
    Bytes data = WithDatabaseHeader(Garbage(64, 9));
    TMemoryStream s(data);
    EXPECT_EQ(LoadGraphicFromStream(s), nullptr);
    // 8 is the length of the database header; after every kind fails, the stream stands just past
    // that header.
    EXPECT_EQ(s.Position(), 8);
}

} // namespace
} // namespace qel
