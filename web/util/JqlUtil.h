// Program utilities both web programs share: where the running program lies, unique names for
// generated files, a file's modification time and the character count of a double-byte text.
//
// Dates are TDateTime values: days since 1899-12-30 with the time of day as the fraction, in
// UTC, so a file's age is Now() - FileDateTime(name) without any time-zone or daylight-saving
// step. Nothing here keeps state.
#pragma once

#include "platform/rtl/AnsiString.h"

#include <functional>

namespace qel
{

using TDateTime = double;

// The running program's full path, and its folder with a trailing "/".
AnsiString ModuleFileName();
AnsiString ModulePath();

// 32 upper-case hexadecimal digits of a new GUID.
AnsiString NewGuidName();
// "WBX" and the first 8 digits of a new NewGuidName (11 characters).
AnsiString NewShortName();

// Creates an empty file folder/(newName() + ext) exclusively (never opening one that is there)
// and answers its name without folder. A name already taken is skipped for a fresh one; after
// `tries` collisions, or on any other failure, raises EFCreateError.
AnsiString CreateUniqueFile(const AnsiString &folder, const std::function<AnsiString()> &newName,
                            const AnsiString &ext, int tries = 16);

// The current time and a file's last modification time, in UTC; 0 when the file does not
// exist or its time cannot be read.
TDateTime NowUTC();
TDateTime FileDateTime(const AnsiString &fileName);

// A message for a client: the server's folders taken out of it. programFolder (with its
// trailing "/") goes, so a file of the web folder reads as the client names it ("QelMeta/X.pdf");
// the temporary folder reads as "the temporary folder".
AnsiString ClientMessage(const AnsiString &message, const AnsiString &programFolder);

// Characters of an ANSI text: a lead byte and the byte after it count as one; a lead byte in
// the last position counts as one.
int MbcsLength(ByteView s);

} // namespace qel
