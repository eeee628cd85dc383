// TZqExportFiles: the files of one export, written under temporary names and given their own
// names only when the export ends, so an export is whole or leaves nothing.
//
// Create makes a file's temporary in the folder of the file it will replace (symbolic links
// followed, so a link stays and the file it names gets the content), named
// "<stem>.<random>.tmp" after that file's name without its extension: whoever removes the
// partial output of an export as the files that begin with its stem removes these too. Commit
// syncs every temporary to disk, gives it the mode of the file it replaces (else the umask's)
// and renames it over its file, in the order they were made, the one file named last going
// last (the side files first, the named file last); when one can't take its name, the files
// renamed before it get their earlier content back (kept meanwhile under a second link). Discard
// removes every temporary not yet renamed and nothing else, so a file there before a failed or
// cancelled export stays byte for byte.
//
// Failures name the file the export was asked for, never the temporary, with the system's
// reason: EFCreateError when a file can't be made or renamed or its name (links followed) is
// something other than a regular file (a pipe, a device, a socket, a folder), EWriteError when a
// write or the sync falls short (a full disk). Ownership: the list owns the names; the caller owns
// the streams it gets and closes them before Commit (a stream left open is written no further). The
// destructor discards.
#pragma once

#include "platform/classes/Stream.h"
#include "platform/rtl/AnsiString.h"

#include <functional>
#include <memory>
#include <vector>

namespace qel
{

// Makes the file of a given name for writing (an export's files go through its driver).
using TZqFileCreator = std::function<std::unique_ptr<TStream>(const AnsiString &fileName)>;

class TZqExportFiles
{
public:
    TZqExportFiles() = default;
    ~TZqExportFiles();
    TZqExportFiles(const TZqExportFiles &) = delete;
    TZqExportFiles &operator=(const TZqExportFiles &) = delete;

    // A new empty file that Commit names fileName. Made again for the same name, the earlier
    // temporary goes and the new one takes its place in the order.
    std::unique_ptr<TStream> Create(const AnsiString &fileName);
    // Every temporary renamed to its file; lastName (when one of them) goes last. The list is
    // empty afterwards, also when it raises (the temporaries not renamed are removed).
    void Commit(const AnsiString &lastName = AnsiString());
    void Discard();
    bool Empty() const { return FFiles.empty(); }

private:
    struct TFile {
        AnsiString Name;    // as the export was asked for
        AnsiString Target;  // the file it replaces (symbolic links followed)
        AnsiString Temp;    // the new content
        AnsiString Earlier; // a second link to the replaced file while Commit runs
    };
    static AnsiString KeepEarlier(const TFile &f);
    std::vector<TFile> FFiles;
};

} // namespace qel
