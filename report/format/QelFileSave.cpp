#include "report/format/QelFileSave.h"

#include "platform/classes/RegularFile.h"
#include "platform/classes/Stream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "report/format/QelConsts.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace qel
{

AnsiString SaveTarget(const AnsiString &fileName)
{
    AnsiString target = fileName;
    // As many links as the system itself follows; a longer chain is a loop.
    for (int links = 0; links < 40; ++links) {
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return target;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), buffer, sizeof buffer - 1);
        if (n <= 0)
            return target;
        const AnsiString link(buffer, static_cast<size_t>(n));
        target = link[0] == '/' ? link : ExtractFilePath(target) + link;
    }
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(ELOOP));
}

namespace
{

// The file being written: a write that falls short says so at once, naming the file the user
// chose, with the system's reason.
class TSaveStream : public TFileStream
{
public:
    TSaveStream(const AnsiString &temp, const AnsiString &fileName)
        : TFileStream(temp, fmCreate), FName(fileName)
    {
    }
    int64_t Write(const void *buffer, int64_t count) override
    {
        const int64_t done = TFileStream::Write(buffer, count);
        if (done != count)
            throw EWriteError("Cannot write \"" + FName + "\" to disk. " + std::strerror(errno));
        return done;
    }

private:
    AnsiString FName;
};

void Replace(AnsiString &text, const AnsiString &from, const AnsiString &to)
{
    for (size_t at = text.find(from); at != AnsiString::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

void GiveSavedFileMode(const AnsiString &temp, const AnsiString &target)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st;
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~mask);
    ::chmod(temp.c_str(), mode);
}

void SaveFileAtomically(const AnsiString &fileName, const std::function<void(TStream &out)> &write)
{
    const AnsiString target = SaveTarget(fileName);
    RequireRegularFile(target, fmCreate);
    const AnsiString folder = ExtractFilePath(target);
    // The temporary name begins with the target's (unless that would make it too long): whoever
    // removes a target's partial output (a web request stopped halfway) removes it too.
    const AnsiString name = ExtractFileName(target);
    AnsiString temp = (folder.empty() ? AnsiString("./") : folder) +
                      (name.size() <= 200 ? name + "." : AnsiString(QelTempPrefix)) + "XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    ::close(fd);
    try {
        try {
            TSaveStream file(temp, fileName);
            write(file);
            if (SyncSavedFiles())
                file.Flush(); // on disk before it takes the final name
        } catch (const EStreamError &e) {
            // The file stream names the temporary file; the user knows the file they chose.
            if (e.Message().find(temp) == AnsiString::npos)
                throw;
            AnsiString message = e.Message();
            Replace(message, temp, fileName);
            throw EWriteError(message);
        }
        GiveSavedFileMode(temp, target);
        if (!RenameFile(temp, target))
            throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    } catch (...) {
        DeleteFile(temp);
        throw;
    }
}

} // namespace qel
