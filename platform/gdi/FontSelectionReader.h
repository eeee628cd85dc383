// Reads the font selection rules (<acceptfont> and <rejectfont>: globs and patterns) of a
// fontconfig configuration file's text as fontconfig 2.14's own reader takes them, so that the
// rules the programs apply are the ones fontconfig applies for every other program: the text is
// read up to where fontconfig stops (its first NUL, its first XML error), every value element a
// pattern can hold is read as fontconfig reads it (an <int> by strtol in any base, a <bool> by its
// first letters, <charset>, <langset>, <range>, <const>, ...), and an element fontconfig can't
// take leaves the pattern as fontconfig leaves it (fontconfig reads values through a stack, and a
// value no pattern element takes, a matrix or an expression, ends the element's values).
// fontconfig exports neither its rules nor its test of them, so the reader is ours.
#pragma once

#include <memory>
#include <string>
#include <vector>

typedef struct _FcPattern FcPattern;

namespace qel
{

struct TPatternRelease {
    void operator()(FcPattern *p) const;
};
using TPatternPtr = std::unique_ptr<FcPattern, TPatternRelease>;

// The rules of a configuration's files: globs of file and folder paths, and patterns of faces.
struct TSelectionRules {
    std::vector<std::string> AcceptGlobs, RejectGlobs;
    std::vector<TPatternPtr> AcceptPatterns, RejectPatterns;
};

// Adds the rules of a configuration file's text to rules. No memory raises std::bad_alloc.
void ReadSelectionRules(const std::string &configurationText, TSelectionRules &rules);

} // namespace qel
