#include "platform/gdi/FontConfig.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>

namespace qel
{

namespace
{

// The folders of the faces the alias table names (Debian's packages fonts-liberation2,
// fonts-arphic-uming, fonts-arphic-ukai and fonts-urw-base35; of the last only the symbol
// face), and the cache folders fontconfig itself reads and writes.
constexpr const char *kSmallConfiguration = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/liberation2</dir>
  <dir>/usr/share/fonts/truetype/arphic</dir>
  <dir>/usr/share/fonts/opentype/urw-base35</dir>
  <selectfont>
    <acceptfont><glob>/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS*</glob></acceptfont>
    <rejectfont><glob>/usr/share/fonts/opentype/urw-base35/*</glob></rejectfont>
  </selectfont>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
</fontconfig>
)";

FcConfig *MakeSmall()
{
    FcConfig *config = FcConfigCreate();
    if (config == nullptr)
        return nullptr;
    FcFontSet *fonts = nullptr;
    if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(kSmallConfiguration),
                                       FcFalse) &&
        FcConfigBuildFonts(config))
        fonts = FcConfigGetFonts(config, FcSetSystem);
    if (fonts == nullptr || fonts->nfont == 0) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

bool Holds(FcConfig *config, const std::string &family)
{
    FcPattern *p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    FcObjectSet *os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *found = FcFontList(config, p, os);
    bool holds = found != nullptr && found->nfont > 0;
    if (found != nullptr)
        FcFontSetDestroy(found);
    FcObjectSetDestroy(os);
    FcPatternDestroy(p);
    return holds;
}

} // namespace

FcConfig *SmallFontConfig()
{
    static FcConfig *const config = MakeSmall(); // immortal: matches point into it
    return config;
}

FcConfig *SystemFontConfig()
{
    static FcConfig *const config = [] {
        FcInit();
        return FcConfigReference(nullptr); // immortal, as fontconfig's own current configuration
    }();
    return config;
}

FcConfig *FontConfigFor(const std::vector<std::string> &families)
{
    FcConfig *small = SmallFontConfig();
    if (small == nullptr)
        return SystemFontConfig();
    static std::mutex mutex;
    static auto &held = *new std::map<std::string, bool>(); // family -> in the small set
    std::lock_guard lock(mutex);
    for (const std::string &family : families) {
        auto it = held.find(family);
        if (it == held.end())
            it = held.emplace(family, Holds(small, family)).first;
        if (!it->second)
            return SystemFontConfig();
    }
    return small;
}

} // namespace qel
