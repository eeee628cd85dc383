// The font selection rules of fontconfig configuration files (<acceptfont> and <rejectfont>):
// which faces of a configuration's folders it takes. fontconfig applies them only to font sets
// it builds itself; FontConfig.cpp builds its own sets and applies them here as fontconfig does.
// A subfolder is taken unless its path matches a rejecting glob and no accepting glob. A face is
// taken unless its file matches a rejecting glob and no accepting glob, or the face matches a
// rejecting pattern and no accepting pattern: the two tests are apart, so an accepting glob
// keeps no face a rejecting pattern matches, nor an accepting pattern one a rejecting glob
// matches. Globs are fontconfig's: '*' stands for any characters, '/' too, '?' for one, and
// every other character for itself.
#pragma once

#include "platform/gdi/FontSelectionReader.h"

#include <string>

typedef struct _FcConfig FcConfig;
typedef struct _FcFontSet FcFontSet;

namespace qel
{

class TFontSelection
{
public:
    // Adds the rules of a configuration file's text, read as fontconfig reads it (see
    // FontSelectionReader.h).
    void AddRules(const std::string &configurationText);
    // Adds the rules of every file config was read from (FcConfigGetConfigFiles).
    void AddRulesOfFiles(FcConfig *config);

    // Whether the rules' globs take a face's file or a folder at path.
    bool TakesPath(const char *path) const;
    // Removes from fonts the faces the rules' patterns don't take; matching is fontconfig's
    // (FcFontSetList), in config.
    void SelectByPattern(FcConfig *config, FcFontSet *&fonts) const;

private:
    TSelectionRules FRules;
};

} // namespace qel
