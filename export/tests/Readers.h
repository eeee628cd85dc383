// The real readers the writers' tests open what they write with: LibreOffice converts files,
// poppler's pdftoppm renders a PDF page, and a page's pixels come back from the PPM or PNG they
// make. Each call starts its reader once; nothing is kept between calls.
#pragma once

#include "ReportFixtures.h"

#include <cstdint>
#include <string>

namespace qel::testing
{

// Whether a command is on the path.
bool HaveCommand(const char *name);
// A file's bytes; empty when it can't be read.
std::string ReadText(const std::string &name);

// Converts files (names in dir, separated by blanks) with LibreOffice in one start, its profile
// in dir; false when it failed.
bool LibreOfficeConvert(const TScratchFolder &dir, const std::string &target,
                        const std::string &files);

// A page's pixels, 0xRRGGBB row by row; empty (0 x 0) when it could not be read.
struct TPagePixels {
    int Width = 0, Height = 0;
    std::string Rgb;
    uint32_t At(int x, int y) const
    {
        const size_t i = (size_t(y) * size_t(Width) + size_t(x)) * 3;
        return uint32_t(uint8_t(Rgb[i])) << 16 | uint32_t(uint8_t(Rgb[i + 1])) << 8 |
               uint8_t(Rgb[i + 2]);
    }
};

// A page of a PDF rendered by pdftoppm at dpi (96: the report's own pixels), through a file in
// dir.
TPagePixels RenderPdfPage(const TScratchFolder &dir, const std::string &pdf, int dpi = 96,
                          int page = 1);
// The pixels of a PNG file (a browser's screenshot).
TPagePixels PngPixels(const std::string &png);

} // namespace qel::testing
