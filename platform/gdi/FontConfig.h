// The font configurations fonts are matched in.
//
// Making fontconfig's usual configuration parses every file under /etc/fonts and reads the
// cache of every font folder on the machine: most of the processor time of a short program
// that draws a few lines of text. The faces the alias table (FontAlias.h) maps Windows names to
// (Liberation, AR PL Ming and Kai, Standard Symbols PS) live in a few folders, so a family found
// there is matched in a small configuration made of those folders alone, read from fontconfig's
// cache files without any configuration file. Any other family, and every family on a machine
// where those folders are missing, is matched in the usual configuration, made on first need.
//
// fontconfig never builds a font set in our processes: building one writes the cache of every
// folder whose cache it can't load (missing, out of date, or not mapped for want of memory), and
// a program stopped or short of memory midway would leave other programs a cache that lists
// fewer faces, or none. Here each folder's cache is only read; a folder without a usable cache
// is read from its font files into memory, and nothing is written. So the fonts of a
// configuration are the same whatever earlier programs did, and no program here changes what
// the machine's other programs find.
//
// Both configurations are made once and live for the whole process (the matches made in them
// point into them). Safe to call from several threads. fontconfig does not survive a failed
// allocation: making a configuration, and matching in one, first makes sure the address space
// has room for what fontconfig will allocate, and raises std::bad_alloc when it has not.
#pragma once

#include <string>
#include <vector>

typedef struct _FcConfig FcConfig;
typedef struct _FcFontSet FcFontSet;
typedef struct _FcPattern FcPattern;

namespace qel
{

// A configuration's substitution rules and its fonts (the faces of its folders its selection
// rules accept).
struct TFontConfig {
    FcConfig *Config = nullptr; // fontconfig's configuration; it holds no fonts of its own
    FcFontSet *Fonts = nullptr;

    // Every face for pattern p, best first, as FcFontSort gives them untrimmed (a face that can't
    // be loaded gives way to the next, which may add no characters): p is completed in place
    // with the configuration's and fontconfig's default substitutions first. The caller owns the
    // set (FcFontSetDestroy); nullptr when none.
    FcFontSet *Sort(FcPattern *p) const;
    // Whether a face of this family is in the fonts.
    bool Holds(const std::string &family) const;
};

// Raises std::bad_alloc when the address space has no room for the most a match in a
// configuration allocates: fontconfig does not survive a failed allocation. Sort and Holds call
// it first; a caller calls it before building its pattern.
void EnsureRoomToMatch();

// The configuration to match a pattern naming these families in (best first): the small one
// when it holds every family named, else the usual one.
const TFontConfig *FontConfigFor(const std::vector<std::string> &families);

// The small configuration (nullptr when none of its folders holds a face) and the usual one.
const TFontConfig *SmallFontConfig();
const TFontConfig *SystemFontConfig();

} // namespace qel
