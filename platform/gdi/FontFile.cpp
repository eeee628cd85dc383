/*
 * Tells whether a file holds a FreeType-readable face without mapping it. HoldsAFace opens the
 * path read-only, turns away non-regular or empty files, then gives FreeType a stream whose reads
 * go through pread on that descriptor. The face and library are released before the result is
 * judged, and FreeType running out of memory becomes std::bad_alloc. TFile closes the descriptor
 * on every return, throws included.
 */
#include "platform/gdi/FontFile.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace qel
{

namespace
{

// FreeType's reading of a stream (a count of 0 only moves).
unsigned long ReadAt(FT_Stream stream, unsigned long offset, unsigned char *buffer,
                     unsigned long count)
{
    // A count of 0 is a seek: it fails (returns 1) only when offset lies past the stream's size.
    if (count == 0)
        return offset <= stream->size ? 0 : 1;
    const ssize_t n = ::pread(int(stream->descriptor.value), buffer, count, off_t(offset));
    // A failed read reports no bytes read.
    return n < 0 ? 0 : static_cast<unsigned long>(n);
}

struct TFile {
    // A failed open leaves Fd negative, which both the destructor and HoldsAFace check.
    explicit TFile(const std::string &path) : Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~TFile()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFile(const TFile &) = delete;
    TFile &operator=(const TFile &) = delete;

    const int Fd;
};

} // namespace

bool HoldsAFace(const std::string &path)
{
    const TFile file(path);
    struct stat st;
    if (file.Fd < 0 || ::fstat(file.Fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return false;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        throw std::bad_alloc();
    FT_StreamRec stream{};
    stream.size = static_cast<unsigned long>(st.st_size);
    stream.descriptor.value = file.Fd;
    stream.read = ReadAt;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream;
    FT_Face face = nullptr;
    // A negative index only asks whether the format is one FreeType reads.
    const FT_Error error = FT_Open_Face(library, &args, -1, &face);
    if (error == 0)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    // Raised only after the face and library are released, so nothing leaks.
    if (error == FT_Err_Out_Of_Memory)
        throw std::bad_alloc();
    return error == 0;
}

} // namespace qel
