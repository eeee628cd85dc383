// The fontconfig configurations fonts are matched in.
//
// Making fontconfig's usual configuration parses every file under /etc/fonts and reads the
// cache of every font folder on the machine: most of the processor time of a short program
// that draws a few lines of text. The faces the alias table (FontAlias.h) maps Windows names to
// (Liberation, AR PL Ming and Kai, Standard Symbols PS) live in a few folders, so a family found
// there is matched in a small configuration made of those folders alone, read from fontconfig's
// cache files without any configuration file. Any other family, and every family on a machine
// where those folders are missing, is matched in the usual configuration, made on first need.
//
// Both configurations are made once and live for the whole process (the matches made in them
// point into them). Safe to call from several threads.
#pragma once

#include <string>
#include <vector>

typedef struct _FcConfig FcConfig;

namespace qel
{

// The configuration to match a pattern naming these families in (best first): the small one
// when it holds every family named, else the usual one.
FcConfig *FontConfigFor(const std::vector<std::string> &families);

// The small configuration (nullptr when none of its folders holds a face) and the usual one.
FcConfig *SmallFontConfig();
FcConfig *SystemFontConfig();

} // namespace qel
