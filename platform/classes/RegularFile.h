// Paths that come from a person or a page name regular files only: a pipe, a device or a folder
// could keep a reader waiting for ever or never end, and saving over one would not make a file.
#pragma once

#include "platform/classes/Stream.h"

namespace qel
{

// Raises when fileName names something other than a regular file: EFOpenError for reading
// (fmOpenRead and the other open modes), EFCreateError for fmCreate, naming the file (or
// shownName, the name a person gave, when fileName is where a link of theirs leads). A missing
// file passes (opening or creating it reports what is wrong).
void RequireRegularFile(const AnsiString &fileName, TFileMode mode,
                        const AnsiString &shownName = AnsiString());

} // namespace qel
