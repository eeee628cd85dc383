// Writes a report file of one page on which one RLE8 picture of 8192 x 4096 pixels without
// pixel data (1.1 KB, every pixel colour 0) is drawn COUNT times through a bitmap record, each
// 23 pixels left of and 11 above the one before, from the page's top-left corner: at its own
// size, or drawn into WIDTH x HEIGHT pixels. What many pictures running past the page cost each
// writer (library_convert_peak.sh).
//
// usage: picture_report OUT.qel [COUNT [WIDTH HEIGHT]]   (COUNT: default 300)
#include "platform/classes/BinaryIO.h"
#include "platform/gdi/Dib.h"
#include "report/format/QelQelFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace qel;

namespace
{

// The .bmp file: a 40-byte header, 256 colours and the RLE8 data "end of bitmap".
std::string EmptyRle8Picture(int width, int height)
{
    const std::string rle("\0\1", 2);
    TBitmapInfo info;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = 8;
    info.bmiHeader.biCompression = BI_RLE8;
    info.bmiHeader.biSizeImage = uint32_t(rle.size());
    for (unsigned i = 0; i < 256; ++i)
        info.bmiColors.push_back(TRgbQuad{uint8_t(i * 13), uint8_t(i * 7), uint8_t(i), 0});
    const std::vector<uint8_t> header = BitmapInfoBytes(info);
    uint8_t fileHeader[BITMAPFILEHEADER_BYTES] = {};
    PutI16(fileHeader, int16_t(BITMAP_FILE_TYPE));
    PutI32(fileHeader + 2, int32_t(sizeof fileHeader + header.size() + rle.size()));
    PutI32(fileHeader + 10, int32_t(sizeof fileHeader + header.size()));
    std::string file(reinterpret_cast<const char *>(fileHeader), sizeof fileHeader);
    file.append(header.begin(), header.end());
    return file + rle;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: picture_report OUT.qel [COUNT [WIDTH HEIGHT]]\n");
        return 2;
    }
    const int count = argc > 2 ? std::atoi(argv[2]) : 300;
    const int width = argc > 4 ? std::atoi(argv[3]) : 0, height = argc > 4 ? std::atoi(argv[4]) : 0;
    const std::string picture = EmptyRle8Picture(8192, 4096);
    TQelQelFile doc;
    doc.SetPixelsPerInchX(96);
    doc.SetPixelsPerInchY(96);
    doc.Description = "Pictures at their own size";
    doc.BeginDoc();
    for (int i = 0; i < count; ++i) {
        if (width > 0 && height > 0)
            doc.WriteStretchBitmap(
                TRect{-23 * i, -11 * i, -23 * i + width - 1, -11 * i + height - 1}, picture);
        else
            doc.WriteDrawBitmap(-23 * i, -11 * i, picture);
    }
    doc.EndDoc();
    doc.SaveToFile(argv[1]);
    return 0;
}
