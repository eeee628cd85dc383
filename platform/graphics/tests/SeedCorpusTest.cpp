// Writes the fuzz targets' seed corpora from the sample pictures when QEL_WRITE_CORPUS names
// the corpus folder (platform/graphics/tests/corpus); otherwise does nothing.
#include "platform/graphics/tests/SamplePictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qel
{
namespace
{

// Creates the folder and any missing parents, then writes the bytes in binary, replacing any file
// of that name.
void Write(const std::filesystem::path &dir, const std::string &name, const test::TBytes &b)
{
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
}

TEST(SeedCorpus, Write)
{
    const char *root = std::getenv("QEL_WRITE_CORPUS");
    // Without the variable the test is skipped, so ordinary runs write nothing.
    if (!root)
        GTEST_SKIP() << "set QEL_WRITE_CORPUS to the corpus folder to write the seeds";
    std::filesystem::path r(root);
    // Listed in enum order, so names[k] is the file name for sample kind k; each new kind needs a
    // name here too.
    const char *names[] = {"1bit",    "4bit",  "8bit",   "555",  "565",  "24bit", "32bit",
                           "topdown", "core8", "core24", "rle8", "rle4", "v5"};
    // The loop relies on the kinds running without gaps from sb1Bit to sbV5Bitfields32.
    for (int k = test::sb1Bit; k <= test::sbV5Bitfields32; ++k)
        Write(r / "fuzz_bitmap", std::string(names[k]) + ".bmp",
              test::SampleBmp(test::TSampleBitmap(k)));
    Write(r / "fuzz_jpeg", "sample.jpg", test::SampleJpeg());
    Write(r / "fuzz_icon", "sample.ico", test::SampleIcon());
    Write(r / "fuzz_metafile", "sample.emf", test::SampleEmf());
    Write(r / "fuzz_metafile", "sample.wmf", test::SampleWmf());
}

} // namespace
} // namespace qel
