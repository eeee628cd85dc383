// gdi_font_probe: draws one line of text in a font on a raster page, in a process of its own,
// so that the font tests can draw under a fontconfig configuration (FONTCONFIG_FILE) and a user
// of their choosing, as a program does from its start.
//
//   gdi_font_probe FACE CHARSET TEXT [ADDRESS_SPACE_MB]
//   gdi_font_probe --faces [ADDRESS_SPACE_MB]
//   gdi_font_probe --fontconfig-faces
//
// FACE is the logical font's face name and CHARSET its character set (decimal); TEXT is drawn
// at 24 pixels. With ADDRESS_SPACE_MB (a decimal number), the font is realized and a blank drawn
// first (its best face loaded), then the address space is bounded to what the process uses plus
// that many megabytes, and TEXT drawn: a face its characters take from the fallbacks is loaded
// under the bound.
//
// It prints the faces the usual configuration lists for FACE ("listed FILE", best first), then
// one line saying how the drawing went, and exits with its code:
//   0 "drawn face=FAMILY weight=W ink=PIXELS missing=CHARACTERS" (characters no face has)
//   1 "font error: MESSAGE"   (EFontError)
//   2 "out of memory"         (std::bad_alloc)
//   3 "no bound: REASON"      (the address space can't be bounded in this build)
//   4 "error: MESSAGE"        (anything else)
//
// --faces prints the fonts of the usual configuration as the programs make it ("face FILE#INDEX"
// in order, then "faces COUNT"), the address space bounded first with ADDRESS_SPACE_MB; it ends
// with the codes above. --fontconfig-faces prints, alike, the font set fontconfig builds itself
// for its usual configuration (FcConfigBuildFonts, which writes the cache of every folder it
// can't load one for).
#include "platform/gdi/FontAlias.h"
#include "platform/gdi/FontConfig.h"
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/FontError.h"
#include "platform/gdi/RasterDC.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <new>
#include <string>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_PROBE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QEL_PROBE_ASAN 1
#endif

namespace
{

using namespace qel;

void ListFaces(const std::string &family)
{
    const TFontConfig *config = SystemFontConfig();
    FcPattern *p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    if (FcFontSet *set = config->Sort(p)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8 *file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                std::printf("listed %s\n", reinterpret_cast<const char *>(file));
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(p);
}

// Bounds the address space to what is in use plus `megabytes`; false where it can't be done.
bool BoundAddressSpace(double megabytes)
{
#ifdef QEL_PROBE_ASAN
    (void)megabytes;
    return false;
#else
    ::malloc_trim(0); // the heap's free top goes: what follows takes new address space
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    const rlim_t bound =
        rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + rlim_t(megabytes * 1024 * 1024);
    const rlimit limit{bound, bound};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}

void PrintFaces(const FcFontSet *fonts)
{
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8 *file = nullptr;
        int index = 0;
        FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file);
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
        std::printf("face %s#%d\n", file ? reinterpret_cast<const char *>(file) : "", index);
    }
    std::printf("faces %d\n", fonts->nfont);
}

int ListConfiguration(long boundMegabytes)
{
    if (boundMegabytes > 0 && !BoundAddressSpace(boundMegabytes)) {
        std::printf("no bound: the address space is not bounded under AddressSanitizer\n");
        return 3;
    }
    PrintFaces(SystemFontConfig()->Fonts);
    return 0;
}

int ListFontconfigsOwn()
{
    FcConfig *config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        std::printf("error: fontconfig made no configuration\n");
        return 4;
    }
    PrintFaces(FcConfigGetFonts(config, FcSetSystem));
    FcConfigDestroy(config);
    return 0;
}

int Draw(const char *face, int charset, const std::string &text, double boundMegabytes)
{
    TRasterDeviceContext dc(40 * int(text.size()) + 40, 60);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectObject(CreateFont(-24, 0, 0, 0, FW_NORMAL, false, false, false, uint8_t(charset), 0, 0,
                               0, 0, face));
    if (boundMegabytes > 0) {
        dc.TextOut(10, 10, " ");
        if (!BoundAddressSpace(boundMegabytes)) {
            std::printf("no bound: the address space is not bounded under AddressSanitizer\n");
            return 3;
        }
    }
    dc.TextOut(10, 10, text);
    TTextMetric tm;
    dc.GetTextMetrics(tm);
    int missing = 0;
    for (const TFontChar &c : dc.CurrentFontInstance()->Layout(text))
        missing += c.Glyph == 0;
    int ink = 0;
    for (int y = 0; y < dc.Height(); ++y)
        for (int x = 0; x < dc.Width(); ++x)
            ink += dc.GetPixel(x, y) != RGB(255, 255, 255);
    std::printf("drawn face=%s weight=%d ink=%d missing=%d\n", dc.GetTextFace().c_str(),
                int(tm.tmWeight), ink, missing);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool faces = argc >= 2 && std::strcmp(argv[1], "--faces") == 0;
    const bool fontconfigs = argc == 2 && std::strcmp(argv[1], "--fontconfig-faces") == 0;
    if (!fontconfigs && (faces ? argc > 3 : argc < 4 || argc > 5)) {
        std::fprintf(stderr, "usage: gdi_font_probe FACE CHARSET TEXT [ADDRESS_SPACE_MB]\n"
                             "       gdi_font_probe --faces [ADDRESS_SPACE_MB]\n"
                             "       gdi_font_probe --fontconfig-faces\n");
        return 64;
    }
    int code = 4;
    try {
        if (fontconfigs) {
            code = ListFontconfigsOwn();
        } else if (faces) {
            code = ListConfiguration(argc == 3 ? std::atol(argv[2]) : 0);
        } else {
            ListFaces(FontAliasFor(argv[1]));
            code = Draw(argv[1], std::atoi(argv[2]), argv[3], argc == 5 ? std::atof(argv[4]) : 0);
        }
    } catch (const EFontError &e) {
        std::printf("font error: %s\n", e.Message().c_str());
        code = 1;
    } catch (const std::bad_alloc &) {
        std::printf("out of memory\n");
        code = 2;
    } catch (const std::exception &e) {
        std::printf("error: %s\n", e.what());
        code = 4;
    }
    std::fflush(stdout);
    return code;
}
