#include "platform/gdi/FontSelection.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace qel
{

namespace
{

// Whether path matches glob as fontconfig matches them (FcStrGlobMatch), to its letter: a '*'
// followed by more of the glob matches no empty rest of path (so "a**" does not match "a").
bool GlobMatches(const char *glob, const char *path)
{
    for (char c; (c = *glob++) != 0;) {
        if (c == '*') {
            if (*glob == 0)
                return true;
            // With no '*' after it, what follows matches the end of path or nothing.
            if (std::strchr(glob, '*') == nullptr) {
                const size_t rest = std::strlen(path), tail = std::strlen(glob);
                if (rest < tail)
                    return false;
                path += rest - tail;
            }
            for (; *path != 0; ++path)
                if (GlobMatches(glob, path))
                    return true;
            return false;
        }
        if (*path == 0 || (c != '?' && *path != c))
            return false;
        ++path;
    }
    return *path == 0;
}

bool MatchesAny(const std::vector<std::string> &globs, const char *path)
{
    for (const std::string &glob : globs)
        if (GlobMatches(glob.c_str(), path))
            return true;
    return false;
}

// The faces of fonts that one of patterns matches, by file and index.
std::set<std::pair<std::string, int>> Matching(FcConfig *config, FcFontSet *fonts,
                                               const std::vector<TPatternPtr> &patterns)
{
    std::set<std::pair<std::string, int>> out;
    FcObjectSet *os = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    if (os == nullptr)
        throw std::bad_alloc();
    for (const TPatternPtr &p : patterns) {
        FcFontSet *found = FcFontSetList(config, &fonts, 1, p.get(), os);
        if (found == nullptr) {
            FcObjectSetDestroy(os);
            throw std::bad_alloc();
        }
        for (int i = 0; i < found->nfont; ++i) {
            FcChar8 *file = nullptr;
            int index = 0;
            FcPatternGetString(found->fonts[i], FC_FILE, 0, &file);
            FcPatternGetInteger(found->fonts[i], FC_INDEX, 0, &index);
            out.emplace(file ? reinterpret_cast<const char *>(file) : "", index);
        }
        FcFontSetDestroy(found);
    }
    FcObjectSetDestroy(os);
    return out;
}

} // namespace

void TFontSelection::AddRules(const std::string &configurationText)
{
    ReadSelectionRules(configurationText, FRules);
}

void TFontSelection::AddRulesOfFiles(FcConfig *config)
{
    // Every file fontconfig loaded, those it stopped reading at an error too (their rules up to
    // it apply), and none it only scanned.
    std::unique_ptr<FcStrList, void (*)(FcStrList *)> files(FcConfigGetConfigFiles(config),
                                                            FcStrListDone);
    if (files == nullptr)
        throw std::bad_alloc();
    while (const FcChar8 *file = FcStrListNext(files.get())) {
        const char *name = reinterpret_cast<const char *>(file);
        struct stat st;
        if (::stat(name, &st) != 0 || !S_ISREG(st.st_mode))
            continue; // a folder of files, each listed too
        std::ifstream in(name, std::ios::binary);
        AddRules(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
}

bool TFontSelection::TakesPath(const char *path) const
{
    return MatchesAny(FRules.AcceptGlobs, path) || !MatchesAny(FRules.RejectGlobs, path);
}

void TFontSelection::SelectByPattern(FcConfig *config, FcFontSet *&fonts) const
{
    if (FRules.RejectPatterns.empty() || fonts->nfont == 0)
        return;
    const auto rejected = Matching(config, fonts, FRules.RejectPatterns);
    if (rejected.empty())
        return;
    const auto accepted = Matching(config, fonts, FRules.AcceptPatterns);
    FcFontSet *kept = FcFontSetCreate();
    if (kept == nullptr)
        throw std::bad_alloc();
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8 *file = nullptr;
        int index = 0;
        FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file);
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
        const std::pair<std::string, int> key(file ? reinterpret_cast<const char *>(file) : "",
                                              index);
        if (rejected.count(key) != 0 && accepted.count(key) == 0)
            continue;
        FcPatternReference(fonts->fonts[i]);
        if (!FcFontSetAdd(kept, fonts->fonts[i])) {
            FcPatternDestroy(fonts->fonts[i]);
            FcFontSetDestroy(kept);
            throw std::bad_alloc();
        }
    }
    FcFontSetDestroy(fonts);
    fonts = kept;
}

} // namespace qel
