// Whether a file holds a face FreeType can open, found by reading the file in small pieces,
// never mapped whole: so it needs no room in the address space for the file, however large.
// fontconfig reads a folder's faces from files it maps; when it finds no face in a file, this
// tells a file that is no font (empty, unreadable, of no font format: skipped, as fontconfig
// skips it) from a font the address space had no room to map.
#pragma once

#include <string>

namespace qel
{

// Whether the file at path is a font of a format FreeType reads. No memory for FreeType's own
// small allocations raises std::bad_alloc.
bool HoldsAFace(const std::string &path);

} // namespace qel
