#include "platform/gdi/FontSelection.h"

#include <expat.h>
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <fnmatch.h>
#include <fstream>
#include <iterator>
#include <new>
#include <set>
#include <utility>

namespace qel
{

namespace
{

// What the reader of a configuration file's <selectfont> elements holds while it reads.
struct TReader {
    TReader(std::vector<std::string> &acceptGlobs, std::vector<std::string> &rejectGlobs,
            std::vector<FcPattern *> &acceptPatterns, std::vector<FcPattern *> &rejectPatterns)
        : AcceptGlobs(acceptGlobs), RejectGlobs(rejectGlobs), AcceptPatterns(acceptPatterns),
          RejectPatterns(rejectPatterns)
    {
    }

    std::vector<std::string> &AcceptGlobs, &RejectGlobs;
    std::vector<FcPattern *> &AcceptPatterns, &RejectPatterns;
    int InSelect = 0;   // depth of <selectfont>
    int Accepting = -1; // inside <acceptfont> (1) or <rejectfont> (0), else -1
    FcPattern *Pattern = nullptr;
    std::string Element;   // the patelt's name, or "" outside a patelt
    std::string ValueKind; // the value element being read ("string", "int", ...)
    std::string Text;

    void AddValue()
    {
        FcValue v{};
        const std::string &k = ValueKind;
        const FcChar8 *text = reinterpret_cast<const FcChar8 *>(Text.c_str());
        int constant = 0;
        if (k == "string") {
            v.type = FcTypeString;
            v.u.s = text;
        } else if (k == "int" || (k == "const" && FcNameConstant(text, &constant))) {
            v.type = FcTypeInteger;
            v.u.i = k == "int" ? std::atoi(Text.c_str()) : constant;
        } else if (k == "double") {
            v.type = FcTypeDouble;
            v.u.d = std::strtod(Text.c_str(), nullptr);
        } else if (k == "bool") {
            v.type = FcTypeBool;
            v.u.b = Text == "true" || Text == "1" || Text == "yes" ? FcTrue : FcFalse;
        } else {
            return; // a kind no rule of a face takes (matrix, charset and the like)
        }
        FcPatternAdd(Pattern, Element.c_str(), v, FcTrue);
    }

    static void Start(void *data, const XML_Char *name, const XML_Char **attributes)
    {
        auto &r = *static_cast<TReader *>(data);
        const std::string n = name;
        r.Text.clear();
        if (n == "selectfont")
            ++r.InSelect;
        else if (r.InSelect == 0)
            return;
        else if (n == "acceptfont" || n == "rejectfont")
            r.Accepting = n == "acceptfont";
        else if (n == "pattern" && r.Accepting >= 0 && r.Pattern == nullptr)
            r.Pattern = FcPatternCreate();
        else if (n == "patelt" && r.Pattern != nullptr) {
            r.Element.clear();
            for (const XML_Char **a = attributes; *a != nullptr; a += 2)
                if (std::strcmp(a[0], "name") == 0)
                    r.Element = a[1];
        } else if (!r.Element.empty())
            r.ValueKind = n;
    }

    static void End(void *data, const XML_Char *name)
    {
        auto &r = *static_cast<TReader *>(data);
        const std::string n = name;
        if (n == "selectfont") {
            if (r.InSelect > 0)
                --r.InSelect;
        } else if (r.InSelect == 0) {
        } else if (n == "acceptfont" || n == "rejectfont") {
            r.Accepting = -1;
        } else if (n == "glob" && r.Accepting >= 0) {
            (r.Accepting ? r.AcceptGlobs : r.RejectGlobs).push_back(r.Text);
        } else if (n == "pattern" && r.Pattern != nullptr) {
            (r.Accepting ? r.AcceptPatterns : r.RejectPatterns).push_back(r.Pattern);
            r.Pattern = nullptr;
        } else if (n == "patelt") {
            r.Element.clear();
        } else if (!r.Element.empty() && n == r.ValueKind) {
            r.AddValue();
            r.ValueKind.clear();
        }
        r.Text.clear();
    }

    static void Characters(void *data, const XML_Char *s, int length)
    {
        static_cast<TReader *>(data)->Text.append(s, size_t(length));
    }
};

bool MatchesAny(const std::vector<std::string> &globs, const char *path)
{
    for (const std::string &glob : globs)
        if (::fnmatch(glob.c_str(), path, 0) == 0)
            return true;
    return false;
}

// The faces of fonts that one of patterns matches, by file and index.
std::set<std::pair<std::string, int>> Matching(FcConfig *config, FcFontSet *fonts,
                                               const std::vector<FcPattern *> &patterns)
{
    std::set<std::pair<std::string, int>> out;
    FcObjectSet *os = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    if (os == nullptr)
        throw std::bad_alloc();
    for (FcPattern *p : patterns) {
        FcFontSet *found = FcFontSetList(config, &fonts, 1, p, os);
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

TFontSelection::~TFontSelection()
{
    for (FcPattern *p : FAcceptPatterns)
        FcPatternDestroy(p);
    for (FcPattern *p : FRejectPatterns)
        FcPatternDestroy(p);
}

void TFontSelection::AddRules(const std::string &configurationText)
{
    TReader reader(FAcceptGlobs, FRejectGlobs, FAcceptPatterns, FRejectPatterns);
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr)
        throw std::bad_alloc();
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, TReader::Start, TReader::End);
    XML_SetCharacterDataHandler(parser, TReader::Characters);
    XML_Parse(parser, configurationText.data(), int(configurationText.size()), 1);
    XML_ParserFree(parser);
    if (reader.Pattern != nullptr)
        FcPatternDestroy(reader.Pattern);
}

void TFontSelection::AddRulesOfFiles(FcConfig *config)
{
    FcConfigFileInfoIter it;
    FcConfigFileInfoIterInit(config, &it);
    do {
        FcChar8 *name = nullptr, *description = nullptr;
        FcBool enabled = FcFalse;
        if (!FcConfigFileInfoIterGet(config, &it, &name, &description, &enabled))
            continue;
        if (enabled) {
            std::ifstream in(reinterpret_cast<const char *>(name), std::ios::binary);
            AddRules(
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        FcStrFree(name);
        FcStrFree(description);
    } while (FcConfigFileInfoIterNext(config, &it));
}

bool TFontSelection::TakesPath(const char *path) const
{
    return MatchesAny(FAcceptGlobs, path) || !MatchesAny(FRejectGlobs, path);
}

void TFontSelection::SelectByPattern(FcConfig *config, FcFontSet *&fonts) const
{
    if (FRejectPatterns.empty() || fonts->nfont == 0)
        return;
    const auto rejected = Matching(config, fonts, FRejectPatterns);
    if (rejected.empty())
        return;
    const auto accepted = Matching(config, fonts, FAcceptPatterns);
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
