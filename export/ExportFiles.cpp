#include "export/ExportFiles.h"

#include "platform/classes/RegularFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "report/format/QelFileSave.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel
{

namespace
{

constexpr char TempSuffix[] = ".tmp";

AnsiString CannotCreate(const AnsiString &name, int error)
{
    return "Cannot create file \"" + name + "\". " + std::strerror(error);
}

AnsiString CannotWrite(const AnsiString &name, int error)
{
    return "Cannot write \"" + name + "\" to disk. " + std::strerror(error);
}

// A file of the export: a write that falls short says so at once, naming the file the export
// was asked for, with the system's reason.
class TExportFileStream : public TFileStream
{
public:
    TExportFileStream(const AnsiString &temp, const AnsiString &name)
        : TFileStream(temp, fmOpenReadWrite), FName(name)
    {
    }
    int64_t Write(const void *buffer, int64_t count) override
    {
        errno = 0;
        const int64_t done = TFileStream::Write(buffer, count);
        if (done != count)
            throw EWriteError(CannotWrite(FName, errno != 0 ? errno : ENOSPC));
        return done;
    }

private:
    AnsiString FName;
};

// "<folder><stem>.XXXXXX.tmp", the stem cut where the whole name would pass the system's limit.
AnsiString TempTemplate(const AnsiString &target)
{
    const AnsiString folder = ExtractFilePath(target);
    AnsiString stem = ChangeFileExt(ExtractFileName(target), "");
    const size_t room = NAME_MAX - (sizeof ".XXXXXX" - 1) - (sizeof TempSuffix - 1);
    if (stem.size() > room)
        stem.resize(room);
    return (folder.empty() ? AnsiString("./") : folder) + stem + ".XXXXXX" + TempSuffix;
}

void SyncFile(const AnsiString &temp, const AnsiString &name)
{
    const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EWriteError(CannotWrite(name, errno));
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0)
        throw EWriteError(CannotWrite(name, error));
}

} // namespace

TZqExportFiles::~TZqExportFiles()
{
    Discard();
}

std::unique_ptr<TStream> TZqExportFiles::Create(const AnsiString &fileName)
{
    const AnsiString target = SaveTarget(fileName);
    // A pipe, a device, a socket or a folder there is refused as the viewer's save refuses it:
    // renaming over it would silently put a file in its place.
    RequireRegularFile(target, fmCreate, fileName);
    AnsiString temp = TempTemplate(target);
    const int fd = ::mkstemps(temp.data(), int(sizeof TempSuffix - 1));
    if (fd < 0)
        throw EFCreateError(CannotCreate(fileName, errno));
    ::close(fd);
    // The file exists now: it goes again when anything after fails (memory included). What can
    // fail comes first; taking the list's room made ahead, the entry moves in without failing.
    std::unique_ptr<TStream> stream;
    try {
        TFile file{fileName, target, temp, AnsiString()};
        if (FFiles.size() == FFiles.capacity())
            FFiles.reserve(std::max<size_t>(8, FFiles.size() * 2));
        stream = std::make_unique<TExportFileStream>(temp, fileName);
        auto same = std::find_if(FFiles.begin(), FFiles.end(),
                                 [&](const TFile &f) { return f.Target == target; });
        if (same != FFiles.end()) {
            DeleteFile(same->Temp);
            FFiles.erase(same);
        }
        FFiles.push_back(std::move(file));
    } catch (...) {
        DeleteFile(temp);
        throw;
    }
    return stream;
}

void TZqExportFiles::Commit(const AnsiString &lastName)
{
    std::stable_partition(FFiles.begin(), FFiles.end(),
                          [&](const TFile &f) { return f.Name != lastName; });
    size_t renamed = 0;
    try {
        // Everything on disk, and every file to be replaced kept under a second name, before
        // any file takes its name: a rename that fails puts back the ones before it.
        for (TFile &f : FFiles) {
            if (SyncSavedFiles())
                SyncFile(f.Temp, f.Name);
            f.Earlier = KeepEarlier(f);
        }
        for (; renamed < FFiles.size(); ++renamed) {
            const TFile &f = FFiles[renamed];
            GiveSavedFileMode(f.Temp, f.Target);
            if (!RenameFile(f.Temp, f.Target))
                throw EFCreateError(CannotCreate(f.Name, errno));
        }
    } catch (...) {
        for (size_t i = renamed; i-- > 0;) {
            const TFile &f = FFiles[i];
            if (f.Earlier.empty())
                DeleteFile(f.Target);
            else
                RenameFile(f.Earlier, f.Target);
        }
        FFiles.erase(FFiles.begin(), FFiles.begin() + std::ptrdiff_t(renamed));
        Discard();
        throw;
    }
    for (const TFile &f : FFiles)
        if (!f.Earlier.empty())
            DeleteFile(f.Earlier);
    FFiles.clear();
}

AnsiString TZqExportFiles::KeepEarlier(const TFile &f)
{
    struct stat st{};
    if (::lstat(f.Target.c_str(), &st) != 0)
        return AnsiString(); // nothing to replace
    if (S_ISDIR(st.st_mode))
        throw EFCreateError(CannotCreate(f.Name, EISDIR));
    // A second link to the file, under a name of the same kind as the temporaries.
    for (int attempt = 0; attempt < 8; ++attempt) {
        AnsiString name = TempTemplate(f.Target);
        const int fd = ::mkstemps(name.data(), int(sizeof TempSuffix - 1));
        if (fd < 0)
            break;
        ::close(fd);
        DeleteFile(name);
        if (::link(f.Target.c_str(), name.c_str()) == 0)
            return name;
        if (errno != EEXIST)
            break;
    }
    return AnsiString(); // a file system without links: replaced without a way back
}

void TZqExportFiles::Discard()
{
    for (const TFile &f : FFiles) {
        DeleteFile(f.Temp);
        if (!f.Earlier.empty())
            DeleteFile(f.Earlier);
    }
    FFiles.clear();
}

} // namespace qel
