/*
 * Refuses a path that names something other than a regular file before it is opened. A missing
 * file passes, so that opening or creating it reports its own error.
 */
#include "platform/classes/RegularFile.h"

#include "platform/rtl/Exceptions.h"

#include <sys/stat.h>

namespace qel
{

void RequireRegularFile(const AnsiString &fileName, TFileMode mode, const AnsiString &shownName)
{
    struct stat st;
    if (::stat(fileName.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return;
    const AnsiString &name = shownName.empty() ? fileName : shownName;
    if (mode == fmCreate)
        throw EFCreateError("Cannot create file \"" + name + "\". It is not a regular file");
    throw EFOpenError("Cannot open file \"" + name + "\". It is not a regular file");
}

} // namespace qel
