/*
 * Runs the real readers through the shell and brings back what they make. LibreOffice converts
 * inside the scratch folder, pdftoppm writes one page as a PPM that is parsed here, and cairo
 * loads a PNG. On failure both pixel readers return a 0 x 0 TPagePixels, so callers check the size
 * before comparing pixels.
 */
#include "Readers.h"

#include <cairo.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qel::testing
{

bool HaveCommand(const char *name)
{
    // command -v exits 0 only when the name resolves; its output is discarded, so only the exit
    // status decides.
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadText(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool LibreOfficeConvert(const TScratchFolder &dir, const std::string &target,
                        const std::string &files)
{
    // HOME points at the scratch folder so LibreOffice keeps its profile there; timeout ends a
    // hung conversion after 300 seconds, and that counts as a failure.
    const std::string cmd = "cd '" + dir.Path() + "' && HOME='" + dir.Path() +
                            "' timeout 300 libreoffice --headless --norestore --convert-to '" +
                            target + "' " + files + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

TPagePixels RenderPdfPage(const TScratchFolder &dir, const std::string &pdf, int dpi, int page)
{
    TPagePixels pixels;
    const std::string ppm = dir / "page";
    const std::string number = std::to_string(page);
    // -f and -l both name the same page, and -singlefile makes pdftoppm write ppm plus ".ppm" with
    // no page-number suffix.
    if (std::system(("pdftoppm -r " + std::to_string(dpi) + " -f " + number + " -l " + number +
                     " -singlefile '" + pdf + "' '" + ppm + "'")
                        .c_str()) != 0)
        return pixels;
    std::istringstream in(ReadText(ppm + ".ppm"));
    std::string magic;
    int max = 0;
    in >> magic >> pixels.Width >> pixels.Height >> max;
    // Skips the one whitespace byte after the maximum value, so the samples begin at the first
    // pixel.
    in.get();
    pixels.Rgb.assign(std::istreambuf_iterator<char>(in), {});
    // A magic other than P6, or a body of the wrong length, gives the empty page; for example, 816
    // x 1056 needs exactly 2585088 bytes.
    if (magic != "P6" || pixels.Rgb.size() != size_t(pixels.Width) * size_t(pixels.Height) * 3)
        pixels = {};
    return pixels;
}

TPagePixels PngPixels(const std::string &png)
{
    TPagePixels pixels;
    cairo_surface_t *surface = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        pixels.Width = cairo_image_surface_get_width(surface);
        pixels.Height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const uint8_t *data = cairo_image_surface_get_data(surface);
        pixels.Rgb.reserve(size_t(pixels.Width) * size_t(pixels.Height) * 3);
        for (int y = 0; y < pixels.Height; ++y)
            for (int x = 0; x < pixels.Width; ++x) {
                // Cairo stores each pixel as a native 32-bit word with red in bits 16 to 23; rows
                // are stride bytes apart, which may exceed width times 4.
                const uint32_t p = reinterpret_cast<const uint32_t *>(data + size_t(y) * stride)[x];
                pixels.Rgb += char(p >> 16 & 255);
                pixels.Rgb += char(p >> 8 & 255);
                pixels.Rgb += char(p & 255);
            }
    }
    // Cairo returns an error surface rather than null on failure, so the surface is destroyed on
    // both paths.
    cairo_surface_destroy(surface);
    return pixels;
}

} // namespace qel::testing
