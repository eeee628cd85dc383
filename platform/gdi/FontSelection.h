// The font selection rules of fontconfig configuration files (<selectfont>): which faces of a
// configuration's folders it takes. fontconfig applies them only to font sets it builds itself;
// FontConfig.cpp builds its own sets and applies them here, as fontconfig does: a face whose
// file (or a folder whose path) matches an accepting glob, or that matches an accepting
// pattern, is taken; else one matching a rejecting glob or pattern is not; else it is.
#pragma once

#include <string>
#include <vector>

typedef struct _FcConfig FcConfig;
typedef struct _FcFontSet FcFontSet;
typedef struct _FcPattern FcPattern;

namespace qel
{

class TFontSelection
{
public:
    TFontSelection() = default;
    ~TFontSelection();
    TFontSelection(const TFontSelection &) = delete;
    TFontSelection &operator=(const TFontSelection &) = delete;

    // Adds the <selectfont> rules of a configuration file's text; text that is no well-formed
    // configuration adds none (fontconfig has read it already and said so).
    void AddRules(const std::string &configurationText);
    // Adds the rules of every file config was read from (FcConfigFileInfoIter).
    void AddRulesOfFiles(FcConfig *config);

    // Whether the rules' globs take a face's file or a folder at path.
    bool TakesPath(const char *path) const;
    // Removes from fonts the faces the rules' patterns don't take; matching is fontconfig's
    // (FcFontSetList), in config.
    void SelectByPattern(FcConfig *config, FcFontSet *&fonts) const;

private:
    std::vector<std::string> FAcceptGlobs, FRejectGlobs;
    std::vector<FcPattern *> FAcceptPatterns, FRejectPatterns; // owned
};

} // namespace qel
