#include "ReportFixtures.h"

#include "platform/rtl/Files.h"

#include <dirent.h>
#include <string>
#include <unistd.h>

namespace qel::testing
{

TFont MakeFont(const char *face, int points)
{
    TFont font;
    font.SetName(face);
    font.SetSize(points);
    return font;
}

std::unique_ptr<TMemoryStream> MakeReport(int pages, const TPageDrawer &draw,
                                          const std::function<void(TQelQelFile &)> &setup)
{
    TQelQelFile doc;
    doc.SetPixelsPerInchX(96);
    doc.SetPixelsPerInchY(96);
    doc.Description = "Export test report";
    if (setup)
        setup(doc);
    doc.BeginDoc();
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            doc.NewPage();
        draw(doc, page);
    }
    doc.EndDoc();
    auto stream = std::make_unique<TMemoryStream>();
    doc.SaveToStream(*stream);
    stream->SetPosition(0);
    return stream;
}

std::unique_ptr<TMemoryStream> NumberedReport(int pages)
{
    return MakeReport(pages, [](TQelQelFile &doc, int page) {
        if (page == 1)
            doc.SelectFont(MakeFont("Arial", 12));
        doc.WriteTextOut(10, 10, "page " + std::to_string(page));
    });
}

TScratchFolder::TScratchFolder()
{
    AnsiString pattern = IncludeTrailingPathDelimiter(TempFolder()) + "qel_export_XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw EInOutError("No scratch folder");
    FPath = IncludeTrailingPathDelimiter(pattern);
}

namespace
{

template <class F> void EachFile(const AnsiString &folder, F f)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent *e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            f(name);
    }
    ::closedir(dir);
}

} // namespace

TScratchFolder::~TScratchFolder()
{
    EachFile(FPath, [&](const std::string &name) { ::unlink((FPath + name).c_str()); });
    ::rmdir(FPath.c_str());
}

int TScratchFolder::FileCount() const
{
    int n = 0;
    EachFile(FPath, [&](const std::string &) { ++n; });
    return n;
}

} // namespace qel::testing
