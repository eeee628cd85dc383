// Windows face names and the installed faces that stand for them.
//
// Report files name fonts as Windows knows them (Arial, 細明體, ...). The alias table maps such a
// name (UTF-8, compared without case) to the fontconfig family that replaces it; names not in
// the table go to fontconfig unchanged and fontconfig's own substitution applies.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qel
{

// The family that stands for a Windows face name, or the name itself when there is no alias.
std::string FontAliasFor(std::string_view utf8Face);

// Adds or replaces an alias (for settings and tests).
void AddFontAlias(std::string_view utf8Face, std::string_view family);

// The whole table, for diagnostics: pairs of (Windows name, family).
std::vector<std::pair<std::string, std::string>> FontAliases();

} // namespace qel
