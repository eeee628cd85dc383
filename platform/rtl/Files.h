// Files, folders and the running program.
//
// Paths are byte strings as the file system takes them. Nothing here changes the process's
// current folder.
#pragma once

#include "platform/rtl/AnsiString.h"

namespace qel
{

// Creates a new empty file named <dir>/<prefix>XXXXXX with mkstemp and returns its path.
// dir defaults to $TMPDIR, else /tmp. Raises EFCreateError when it cannot.
AnsiString CreateTempFile(const AnsiString &prefix, const AnsiString &dir = AnsiString());
AnsiString TempFolder();
// Opens a new temporary file that has no name in dir (default TempFolder()): O_TMPFILE where the
// file system offers it, else made as <dir>/<prefix>XXXXXX and unlinked at once. The file goes
// with its last descriptor, however the process ends. Answers the descriptor (read and write,
// close-on-exec), which the caller owns; raises EFCreateError naming the folder and the reason.
int OpenUnnamedTempFile(const AnsiString &prefix, const AnsiString &dir = AnsiString());

bool FileExists(const AnsiString &path);
bool DirectoryExists(const AnsiString &path);
bool DeleteFile(const AnsiString &path); // false when it was not there or not removed
bool RenameFile(const AnsiString &from, const AnsiString &to); // replaces `to` atomically
bool ForceDirectories(const AnsiString &path);
int64_t FileSize(const AnsiString &path); // -1 when missing

// Whether a file saved whole under a temporary name is synced to disk before it takes its final
// name, so that a crash leaves the earlier file or the whole new one (report files, exports):
// on, unless the program turns it off. The web programs do: their files are working files that
// the next request reads moments later and the cleaner removes within minutes, and a sync would
// make every request wait for the disk.
void SetSyncSavedFiles(bool sync);
bool SyncSavedFiles();

// Path pieces, with '/' as separator: "dir/" of "dir/name.ext", "name.ext", ".ext".
AnsiString ExtractFilePath(const AnsiString &path);
AnsiString ExtractFileName(const AnsiString &path);
AnsiString ExtractFileExt(const AnsiString &path);
// ExtractFileExt in lower case (ASCII letters), for telling file types apart: ".qez" of "A.QEZ".
AnsiString LowerFileExt(const AnsiString &path);
AnsiString ChangeFileExt(const AnsiString &path, const AnsiString &ext);
AnsiString IncludeTrailingPathDelimiter(const AnsiString &path);

// The running program's own path (from /proc/self/exe) and its folder with a trailing '/'.
AnsiString ProgramFileName();
AnsiString ProgramFolder();

} // namespace qel
