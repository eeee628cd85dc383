// Saving a file the way a report file is saved, for the report document and for whoever writes
// a report file in another wrapping (the browser control's compressed ".qez").
//
// The content is written beside the target under a temporary name and renamed over it only when
// complete, so a failed save leaves the target as it was and no half-written file under its
// name. A symbolic link is written through: the link stays and the file it names gets the new
// content. The file takes the mode of the file it replaces, else the one the umask gives a new
// file. Failures of the file system raise EFCreateError or EWriteError naming fileName (never
// the temporary file); what the writer itself raises passes unchanged.
#pragma once

#include "platform/rtl/AnsiString.h"

#include <functional>

namespace qel
{

class TStream;

void SaveFileAtomically(const AnsiString &fileName, const std::function<void(TStream &out)> &write);

// The file a save to fileName writes: fileName itself, or the file its symbolic links lead to.
AnsiString SaveTarget(const AnsiString &fileName);

// Gives temp, a file written for target, the mode a save leaves: the mode of the file target
// is, else the one the umask gives a new file (a temporary file is made private).
void GiveSavedFileMode(const AnsiString &temp, const AnsiString &target);

} // namespace qel
