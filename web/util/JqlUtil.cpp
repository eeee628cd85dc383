/*
 * Implements the program-location helpers, GUID-based file names, exclusive file creation, the UTC
 * clock and file times as TDateTime, multibyte character counting and the removal of server
 * folders from client messages. Both the clock and file times go through FromTimespec, which turns
 * seconds since the Unix epoch into days from the TDateTime origin.
 */
#include "web/util/JqlUtil.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Guid.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel
{

namespace
{

constexpr double UnixEpochDays = 25569.0; // 1970-01-01 as a TDateTime

TDateTime FromTimespec(const timespec &ts)
{
    // Example: tv_sec 86400 and tv_nsec 0 give 25569 + 1 = 25570, one day after the epoch.
    return UnixEpochDays + (double(ts.tv_sec) + double(ts.tv_nsec) / 1e9) / 86400.0;
}

} // namespace

AnsiString ModuleFileName()
{
    return ProgramFileName();
}

AnsiString ModulePath()
{
    return ProgramFolder();
}

AnsiString NewGuidName()
{
    return GuidToHex32(NewGuid());
}

AnsiString NewShortName()
{
    return "WBX" + NewGuidName().substr(0, 8);
}

AnsiString CreateUniqueFile(const AnsiString &folder, const std::function<AnsiString()> &newName,
                            const AnsiString &ext, int tries)
{
    AnsiString dir = IncludeTrailingPathDelimiter(folder);
    for (int i = 0; i < tries; ++i) {
        AnsiString name = newName() + ext;
        // With O_CREAT, O_EXCL fails with EEXIST when the name exists. That case loops for a fresh
        // name, and any other errno raises at once.
        int fd = ::open((dir + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        0644);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            throw EFCreateError("Cannot create file \"" + dir + name + "\". " + std::strerror(errno));
    }
    throw EFCreateError("No free file name in \"" + dir + "\"");
}

TDateTime NowUTC()
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return FromTimespec(ts);
}

TDateTime FileDateTime(const AnsiString &fileName)
{
    struct stat st{};
    // A missing or unreadable file answers 0, which is the TDateTime origin itself.
    if (::stat(fileName.c_str(), &st) != 0)
        return 0;
    return FromTimespec(st.st_mtim);
}

int MbcsLength(ByteView s)
{
    int count = 0;
    for (size_t i = 0; i < s.size(); i += CharLength(s, i))
        ++count;
    return count;
}

namespace
{

void ReplaceAll(AnsiString &text, const AnsiString &what, const AnsiString &with)
{
    if (what.empty())
        return;
    // The search resumes past the inserted text, so a `with` that contains `what` is never
    // replaced again.
    for (size_t at = text.find(what); at != AnsiString::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

AnsiString ClientMessage(const AnsiString &message, const AnsiString &programFolder)
{
    AnsiString text = message;
    ReplaceAll(text, IncludeTrailingPathDelimiter(programFolder), "");
    AnsiString temp = TempFolder();
    // Trailing slashes are trimmed so that the quoted form matches the bare folder. The size check
    // keeps a lone "/".
    while (temp.size() > 1 && temp.back() == '/')
        temp.pop_back();
    ReplaceAll(text, "\"" + temp + "\"", "the temporary folder");
    ReplaceAll(text, IncludeTrailingPathDelimiter(temp), "");
    return text;
}

} // namespace qel
