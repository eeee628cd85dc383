// Memory of recording pictures into a metafile and saving it: the pixels are held once by the
// metafile, growing it never copies them, and saving it as a Windows metafile streams them.
// One recording or save per test: the sanitizer keeps freed memory resident for a while.
#include "platform/classes/Stream.h"
#include "platform/graphics/ByteBlock.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/MetafileConvert.h"
#include "platform/rtl/tests/PeakMemory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace qel
{
namespace
{

namespace fs = std::filesystem;

constexpr int kSide = 2048;                              // pixels a side
constexpr int64_t kPicture = int64_t(kSide) * kSide * 4; // 16 MB of 32-bit pixels
constexpr int kPictures = 5;

// A picture of kSide x kSide 32-bit pixels, every byte written (resident before measuring).
std::vector<uint8_t> Pixels()
{
    std::vector<uint8_t> bits(static_cast<size_t>(kPicture));
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = uint8_t(i * 7);
    return bits;
}

// Records the pictures drawn small, with a line between them (records after a large one).
TEmfDocument Record(const std::vector<uint8_t> &bits)
{
    TDeviceCaps caps;
    caps.LogPixelsX = caps.LogPixelsY = 96;
    TMetafileDC dc(caps, 400, 400);
    TBitmapInfo info;
    info.bmiHeader.biWidth = kSide;
    info.bmiHeader.biHeight = -kSide;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    for (int i = 0; i < kPictures; ++i) {
        dc.StretchDIBits(10 + i * 100, 10, 80, 80, 0, 0, kSide, kSide, bits.data(), bits.size(),
                         info, DIB_RGB_COLORS, SRCCOPY);
        dc.MoveToEx(0, 0);
        dc.LineTo(100, 100);
    }
    return dc.Finish();
}

TEST(MetafileMemory, RecordingPicturesHoldsTheirPixelsOnce)
{
    const std::vector<uint8_t> bits = Pixels();
    test::TPeakMemory peak;
    TEmfDocument doc = Record(bits);
    const int64_t growth = peak.Growth();
    ASSERT_GT(doc.Bytes.size(), size_t(kPicture * kPictures));
    // The metafile's bytes and a little more (the sanitizer's checks cost some); a vector
    // growing by doubling held what it had copied next to the copy (8 pictures for 5).
    EXPECT_LT(growth, kPicture * kPictures * 13 / 10) << growth;
}

TEST(MetafileMemory, SavingAsWindowsMetafileStreamsThePixels)
{
    TMetafile metafile;
    metafile.SetEmf(Record(Pixels()));
    metafile.SetEnhanced(false);
    const fs::path file =
        fs::temp_directory_path() / ("qel-metafile-memory-" + std::to_string(getpid()) + ".wmf");
    int64_t growth = 0;
    {
        TFileStream out(file.string(), fmCreate);
        test::TPeakMemory peak;
        metafile.SaveToStream(out);
        growth = peak.Growth();
    }
    const auto size = fs::file_size(file);
    fs::remove(file);
    EXPECT_GT(size, uint64_t(kPicture * kPictures));
    // Not even one picture's pixels are held (the file would be five): they go from the
    // metafile to the file.
    EXPECT_LT(growth, kPicture) << growth;
}

TEST(MetafileMemory, StreamedWindowsMetafileIsTheConvertedOne)
{
    std::vector<uint8_t> bits(64 * 64 * 4);
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = uint8_t(i * 13);
    TDeviceCaps caps;
    caps.LogPixelsX = caps.LogPixelsY = 96;
    TMetafileDC dc(caps, 200, 100);
    TBitmapInfo info;
    info.bmiHeader.biWidth = 64;
    info.bmiHeader.biHeight = 63; // a bottom-up picture of an odd height: padded records
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    dc.StretchDIBits(5, 5, 50, 50, 0, 0, 64, 63, bits.data(), bits.size(), info, DIB_RGB_COLORS,
                     SRCCOPY);
    dc.Rectangle(1, 1, 20, 20);
    TEmfDocument doc = dc.Finish();
    const std::vector<uint8_t> converted = EmfToPlaceableWmf(doc);

    TMemoryStream out;
    WriteEmfAsPlaceableWmf(doc, out);
    EXPECT_EQ(out.Bytes(), converted);
    EXPECT_TRUE(LooksLikePlaceableWmf(converted));
    EXPECT_NO_THROW(ParseWmf(converted));
}

TEST(ByteBlock, GrowsPastTheMappingSizeKeepingItsBytes)
{
    TByteBlock block;
    std::vector<uint8_t> expected;
    for (size_t i = 0; expected.size() < 3 * TByteBlock::kMappedBytes; ++i) {
        const uint8_t chunk[3] = {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16)};
        block.Append(chunk, 3);
        expected.insert(expected.end(), chunk, chunk + 3);
    }
    block.AppendFill(5, 0xAB);
    block.push_back(1);
    expected.insert(expected.end(), 5, 0xAB);
    expected.push_back(1);
    EXPECT_EQ(std::vector<uint8_t>(block), expected);

    TByteBlock copy(block);
    EXPECT_TRUE(copy == block);
    TByteBlock moved(std::move(block));
    EXPECT_TRUE(moved == copy);
    EXPECT_TRUE(block.empty());
    block = moved; // a moved-from block takes a copy again
    EXPECT_TRUE(block == moved);
}

TEST(ByteBlock, AdoptsAVectorAndGrowsFromIt)
{
    std::vector<uint8_t> bytes{1, 2, 3};
    const uint8_t *held = bytes.data();
    TByteBlock block(std::move(bytes));
    EXPECT_EQ(block.data(), held); // adopted, not copied
    block.push_back(4);
    EXPECT_EQ(std::vector<uint8_t>(block), (std::vector<uint8_t>{1, 2, 3, 4}));
}

} // namespace
} // namespace qel
