#include "platform/gdi/FontConfig.h"
#include "platform/gdi/FontFile.h"
#include "platform/gdi/FontSelection.h"
#include "platform/rtl/AddressRoom.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <dirent.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <sys/stat.h>

namespace qel
{

namespace
{

// fontconfig does not survive a failed allocation (it goes on with the null pointer and ends by
// a signal), so it is called only when the address space has room for the most it allocates,
// with a margin; else std::bad_alloc. Here making the usual configuration (its files parsed,
// its folders' caches read) takes about 0.6 MB, the small one about 0.15 MB; matching a pattern
// (substitution and the untrimmed sort of some 150 faces) or listing a family some tens of KB.
constexpr size_t kMakeRoom = size_t(4) << 20;
constexpr size_t kMatchRoom = size_t(1) << 20;

// The folders of the faces the alias table names (Debian's packages fonts-liberation2,
// fonts-arphic-uming, fonts-arphic-ukai and fonts-urw-base35; of the last only the symbol
// face), and the cache folders fontconfig reads.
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

void Add(FcFontSet *fonts, FcPattern *font)
{
    if (!FcFontSetAdd(fonts, font)) {
        FcPatternDestroy(font);
        throw std::bad_alloc();
    }
}

// Reads the fonts of folder dir from its cache file, read-only, into fonts and its subfolders
// into subdirs; false when it has no cache that can be used.
bool ReadCache(FcConfig *config, const std::string &dir, FcFontSet *fonts,
               std::vector<std::string> &subdirs)
{
    FcCache *cache =
        FcDirCacheLoad(reinterpret_cast<const FcChar8 *>(dir.c_str()), config, nullptr);
    if (cache == nullptr)
        return false;
    std::unique_ptr<FcCache, void (*)(FcCache *)> unload(cache, FcDirCacheUnload);
    // The fonts point into the cache's mapping and keep it while they live.
    std::unique_ptr<FcFontSet, void (*)(FcFontSet *)> set(FcCacheCopySet(cache), FcFontSetDestroy);
    if (set == nullptr)
        throw std::bad_alloc();
    for (int i = 0; i < set->nfont; ++i) {
        FcPatternReference(set->fonts[i]);
        Add(fonts, set->fonts[i]);
    }
    for (int i = 0, n = FcCacheNumSubdir(cache); i < n; ++i)
        subdirs.emplace_back(reinterpret_cast<const char *>(FcCacheSubdir(cache, i)));
    return true;
}

// Reads the fonts of folder dir from its font files into memory, as fontconfig scans a folder
// (names in order, the configuration's scan rules applied to each face), and writes nothing.
void ScanFolder(FcConfig *config, const std::string &dir, FcFontSet *fonts,
                std::vector<std::string> &subdirs)
{
    std::vector<std::string> names;
    if (DIR *d = ::opendir(dir.c_str()); d != nullptr) {
        while (const dirent *e = ::readdir(d))
            if (e->d_name[0] != '.')
                names.emplace_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        const std::string path = dir + "/" + name;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            subdirs.push_back(path);
            continue;
        }
        const int first = fonts->nfont;
        int count = 0;
        if (FcFreeTypeQueryAll(reinterpret_cast<const FcChar8 *>(path.c_str()), unsigned(-1),
                               nullptr, &count, fonts) == 0 &&
            HoldsAFace(path))
            // A font of which no face was read: no room to map the file (a memory bound) must
            // not pass for a folder without the face. Any other file is skipped, as fontconfig
            // skips it.
            EnsureAddressRoom(size_t(st.st_size));
        for (int i = first; i < fonts->nfont; ++i)
            FcConfigSubstitute(config, fonts->fonts[i], FcMatchScan);
    }
}

// The fonts of config's folders and of their subfolders (each once, in fontconfig's order) that
// selection takes.
FcFontSet *ReadFonts(FcConfig *config, const TFontSelection &selection)
{
    std::vector<std::string> dirs;
    if (FcStrList *list = FcConfigGetFontDirs(config); list != nullptr) {
        while (const FcChar8 *dir = FcStrListNext(list))
            dirs.emplace_back(reinterpret_cast<const char *>(dir));
        FcStrListDone(list);
    }
    std::set<std::string> seen(dirs.begin(), dirs.end());
    std::unique_ptr<FcFontSet, void (*)(FcFontSet *)> all(FcFontSetCreate(), FcFontSetDestroy);
    std::unique_ptr<FcFontSet, void (*)(FcFontSet *)> folder(nullptr, FcFontSetDestroy);
    if (all == nullptr)
        throw std::bad_alloc();
    for (size_t i = 0; i < dirs.size(); ++i) {
        folder.reset(FcFontSetCreate());
        if (folder == nullptr)
            throw std::bad_alloc();
        std::vector<std::string> subdirs;
        if (!ReadCache(config, dirs[i], folder.get(), subdirs))
            ScanFolder(config, dirs[i], folder.get(), subdirs);
        for (int f = 0; f < folder->nfont; ++f) {
            FcChar8 *file = nullptr;
            if (FcPatternGetString(folder->fonts[f], FC_FILE, 0, &file) == FcResultMatch &&
                !selection.TakesPath(reinterpret_cast<const char *>(file)))
                continue;
            FcPatternReference(folder->fonts[f]);
            Add(all.get(), folder->fonts[f]);
        }
        for (std::string &subdir : subdirs)
            if (selection.TakesPath(subdir.c_str()) && seen.insert(subdir).second)
                dirs.push_back(std::move(subdir));
    }
    FcFontSet *fonts = all.release();
    try {
        selection.SelectByPattern(config, fonts);
    } catch (...) {
        FcFontSetDestroy(fonts);
        throw;
    }
    return fonts;
}

// The configuration config (owned) with the fonts of its folders its selection rules take, read
// from configurationText or else from the files config was read from. No memory raises
// std::bad_alloc.
TFontConfig *Make(FcConfig *config, const char *configurationText)
{
    if (config == nullptr)
        throw std::bad_alloc();
    try {
        TFontSelection selection;
        if (configurationText != nullptr)
            selection.AddRules(configurationText);
        else
            selection.AddRulesOfFiles(config);
        return new TFontConfig{config, ReadFonts(config, selection)};
    } catch (...) {
        FcConfigDestroy(config);
        throw;
    }
}

TFontConfig *MakeSmall()
{
    EnsureAddressRoom(kMakeRoom);
    FcConfig *config = FcConfigCreate();
    if (config != nullptr &&
        !FcConfigParseAndLoadFromMemory(
            config, reinterpret_cast<const FcChar8 *>(kSmallConfiguration), FcFalse)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    TFontConfig *made = Make(config, kSmallConfiguration);
    if (made->Fonts->nfont == 0) {
        FcFontSetDestroy(made->Fonts);
        FcConfigDestroy(made->Config);
        delete made;
        return nullptr;
    }
    return made;
}

} // namespace

void EnsureRoomToMatch()
{
    EnsureAddressRoom(kMatchRoom);
}

FcFontSet *TFontConfig::Sort(FcPattern *p) const
{
    EnsureRoomToMatch();
    FcConfigSubstitute(Config, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcFontSet *sets[] = {Fonts};
    FcResult result;
    FcFontSet *sorted = FcFontSetSort(Config, sets, 1, p, FcFalse, nullptr, &result);
    // Over faces the sort answers nothing only when it had no room.
    if (sorted == nullptr && Fonts->nfont > 0)
        throw std::bad_alloc();
    return sorted;
}

bool TFontConfig::Holds(const std::string &family) const
{
    EnsureRoomToMatch();
    FcPattern *p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    FcObjectSet *os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *sets[] = {Fonts};
    FcFontSet *found = FcFontSetList(Config, sets, 1, p, os);
    bool holds = found != nullptr && found->nfont > 0;
    if (found != nullptr)
        FcFontSetDestroy(found);
    FcObjectSetDestroy(os);
    FcPatternDestroy(p);
    return holds;
}

const TFontConfig *SmallFontConfig()
{
    static const TFontConfig *const config = MakeSmall(); // immortal: matches point into it
    return config;
}

const TFontConfig *SystemFontConfig()
{
    // fontconfig's usual configuration files, without fontconfig's own font set (and without
    // making it the current configuration, which other libraries in the process may use).
    static const TFontConfig *const config = [] {
        EnsureAddressRoom(kMakeRoom);
        return Make(FcInitLoadConfig(), nullptr);
    }();
    return config;
}

const TFontConfig *FontConfigFor(const std::vector<std::string> &families)
{
    const TFontConfig *small = SmallFontConfig();
    if (small == nullptr)
        return SystemFontConfig();
    static std::mutex mutex;
    static auto &held = *new std::map<std::string, bool>(); // family -> in the small set
    std::lock_guard lock(mutex);
    for (const std::string &family : families) {
        auto it = held.find(family);
        if (it == held.end())
            it = held.emplace(family, small->Holds(family)).first;
        if (!it->second)
            return SystemFontConfig();
    }
    return small;
}

} // namespace qel
