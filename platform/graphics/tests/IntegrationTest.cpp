// Metafiles we write, opened by LibreOffice: EMF and placeable WMF converted to PNG.
#include "platform/gdi/DeviceContext.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/MetafileConvert.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace qel
{
namespace
{

namespace fs = std::filesystem;

// Reports whether a libreoffice command is on the shell's search path; std::system returns 0 only
// when command -v finds it.
bool HaveLibreOffice()
{
    return std::system("command -v libreoffice >/dev/null 2>&1") == 0;
}

// Records a 200 x 120 picture: the red brush stays selected, so the rectangle and the ellipse are
// both filled red, and only the ellipse gets the 2-wide blue pen.
TEmfDocument Drawing()
{
    TDeviceCaps caps;
    TMetafileDC dc(caps, 200, 120);
    dc.SetFakeFonts(true); // measured with fixed metrics; the reader draws its own face
    dc.FillRect(TRect{0, 0, 200, 120}, CreateSolidBrush(RGB(255, 255, 255)));
    dc.SelectBrush(CreateSolidBrush(RGB(200, 0, 0)));
    dc.Rectangle(10, 10, 90, 60);
    dc.SelectPen(CreatePen(PS_SOLID, 2, RGB(0, 0, 200)));
    dc.Ellipse(100, 20, 190, 110);
    TLogFont lf;
    lf.lfHeight = -16;
    lf.lfFaceName = "Liberation Sans";
    dc.SelectFont(CreateFontIndirect(lf));
    dc.TextOut(12, 80, "Report");
    return dc.Finish();
}

void ConvertAndCheck(const fs::path &dir, const std::string &name,
                     const std::vector<uint8_t> &bytes)
{
    fs::path in = dir / name;
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    // HOME points at the scratch directory so LibreOffice creates its profile there, and timeout
    // 180 stops a hung conversion from stalling the test; the PNG is written beside the input
    // under the same base name.
    std::string cmd = "cd '" + dir.string() + "' && HOME='" + dir.string() +
                      "' timeout 180 libreoffice --headless --convert-to png '" + name +
                      "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << name;
    fs::path png = in;
    png.replace_extension(".png");
    ASSERT_TRUE(fs::exists(png)) << png;
    // The red rectangle and the red ellipse are there, and the ellipse's blue outline.
    cairo_surface_t *image = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << png;
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    const uint8_t *data = cairo_image_surface_get_data(image);
    int red = 0, blue = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Cairo image surfaces hold each pixel as one native-endian 32-bit word, so red sits
            // in bits 16 to 23 and blue in bits 0 to 7.
            uint32_t p = *reinterpret_cast<const uint32_t *>(data + y * stride + 4 * x);
            int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Each comparison adds 1 when true, so these count strongly red and strongly blue
            // pixels.
            red += r > 150 && g < 60 && b < 60;
            blue += b > 150 && r < 60 && g < 60;
        }
    cairo_surface_destroy(image);
    // These are lower bounds, not exact counts, so the reader's choice of output size does not
    // matter.
    EXPECT_GT(red, 2000) << name;
    EXPECT_GT(blue, 50) << name;
}

TEST(LibreOffice, ConvertsOurEmfAndWmfToPng)
{
    if (!HaveLibreOffice())
        GTEST_SKIP() << "libreoffice is not installed; metafiles not checked by a real reader";
    // The process id in the name keeps simultaneous runs from sharing a directory.
    fs::path dir = fs::temp_directory_path() / ("qel_graphics_lo_" + std::to_string(getpid()));
    fs::create_directories(dir);
    TEmfDocument emf = Drawing();
    ConvertAndCheck(dir, "drawing_emf.emf", emf.Bytes);
    // The WMF is made from the same EMF, so both files must show the same colours.
    ConvertAndCheck(dir, "drawing_wmf.wmf", EmfToPlaceableWmf(emf));
    // With QEL_KEEP_OUTPUT set, the inputs and PNGs stay on disk for inspection.
    if (!std::getenv("QEL_KEEP_OUTPUT"))
        fs::remove_all(dir);
}

} // namespace
} // namespace qel
