/*
 * Builds the three-page sample report the HTML tests export, and turns an export folder into one
 * text to compare with a stored golden file. FolderContents reads every regular file under the
 * folder, keyed by relative path. Snapshot joins those entries in key order. ExpectGolden compares
 * the result with the file under export/tests/golden, first writing it out when QEL_WRITE_GOLDEN
 * is set.
 */
#include "HtmlFixtures.h"

#include "platform/gdi/GdiConsts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qel::testing
{

std::vector<AnsiString> LatinTexts()
{
    return {"Sales Report", "Customer", "1,234.50"};
}

// texts needs at least three entries, since they are indexed without a check. Page 1 adds a shade
// and a two-line justified paragraph, page 2 a red italic underlined font and a bar code, and page
// 3 a dotted rule.
std::unique_ptr<TMemoryStream> HtmlSampleReport(const std::vector<AnsiString> &texts)
{
    return MakeReport(3, [&](TQelQelFile &doc, int page) {
        TFont title = MakeFont("Arial", 14);
        title.SetStyle({fsBold});
        TFont body = MakeFont("Arial", 10);
        TPen pen;
        TBrush brush;
        doc.SelectFont(title);
        doc.WriteTextAlign(TA_CENTER | TA_TOP);
        doc.WriteTextOut(408, 24, texts[0]);
        doc.SelectFont(body);
        doc.WriteTextAlign(TA_LEFT | TA_TOP);
        doc.WriteTextOut(40, 80, texts[1]);
        doc.WriteTextAlign(TA_RIGHT | TA_TOP);
        doc.WriteTextOut(400, 80, texts[2]);
        pen.SetWidth(2);
        pen.SetColor(clNavy);
        doc.SelectPen(pen);
        doc.WriteMoveTo(40, 100);
        doc.WriteLineTo(400, 100);
        brush.SetColor(clYellow);
        doc.SelectBrush(brush);
        doc.WriteRectangle(30, 70, 410, 130);
        if (page == 1) {
            doc.WriteShadeRect(Rect(40, 150, 120, 180), 2);
            doc.WriteTextAlign(TA_LEFT | TA_TOP);
            // Each call passes its own line's box and the whole paragraph's box. This first line
            // is not marked last, so it is spread to the full width.
            doc.WriteJustifiedText(Rect(40, 200, 400, 216), 40, 200, "A justified paragraph of",
                                   false, Rect(40, 200, 400, 232));
            doc.WriteJustifiedText(Rect(40, 216, 400, 232), 40, 216, "two lines.", true,
                                   Rect(40, 200, 400, 232));
        }
        if (page == 2) {
            TFont red = MakeFont("Times New Roman", 12);
            red.SetStyle({fsItalic, fsUnderline});
            red.SetColor(clRed);
            doc.SelectFont(red);
            doc.WriteTextAlign(TA_LEFT | TA_TOP);
            doc.WriteTextOut(40, 150, "Only on page 2");
            doc.WriteBarCode3of9(40, 180, 160, 40, 2, 5, false, false, "QEL123");
        }
        if (page == 3) {
            // Only the style changes; the pen keeps width 2 and navy.
            pen.SetStyle(psDot);
            doc.SelectPen(pen);
            doc.WriteMoveTo(420, 70);
            doc.WriteLineTo(420, 130);
        }
    });
}

// An absent file yields empty text, so a missing golden file fails as a difference rather than as
// an exception.
AnsiString ReadWholeFile(const AnsiString &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::map<std::string, std::string> FolderContents(const AnsiString &folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const auto &e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file())
            continue;
        const std::string rel = fs::relative(e.path(), folder).string();
        const std::string ext = e.path().extension().string();
        // Only these four extensions are read as text. Any other file is reduced to "(picture)" or
        // "(empty)" by its size, so binary bytes never enter a snapshot.
        if (ext == ".htm" || ext == ".html" || ext == ".css" || ext == ".js")
            files[rel] = ReadWholeFile(e.path().string());
        else
            files[rel] = e.file_size() > 0 ? "(picture)" : "(empty)";
    }
    return files;
}

std::string Snapshot(const std::map<std::string, std::string> &files)
{
    std::string s;
    for (const auto &[name, text] : files)
        s += "== " + name + " ==\n" + text + "\n";
    return s;
}

void ExpectGolden(const std::string &text, const char *name)
{
    // The text is written out before the comparison, but the comparison always reads the source
    // tree's golden folder. The write therefore makes the test pass only when the variable names
    // that folder.
    if (const char *out = std::getenv("QEL_WRITE_GOLDEN"))
        std::ofstream(std::string(out) + "/" + name, std::ios::binary) << text;
    EXPECT_EQ(text, ReadWholeFile(AnsiString(QEL_SOURCE_DIR) + "/export/tests/golden/" + name))
        << name;
}

} // namespace qel::testing
