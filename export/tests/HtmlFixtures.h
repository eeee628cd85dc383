// Reports and helpers shared by the HTML writer's tests.
#pragma once

#include "ReportFixtures.h"

#include "export/HtmlExport.h"

#include <map>
#include <string>

namespace qel::testing
{

// Three pages of text in several fonts, a box, rules, a shade, a justified paragraph and a
// bar code; page 2 has a font no other page has. texts[0..2] are the title, a label and a value.
std::unique_ptr<TMemoryStream> HtmlSampleReport(const std::vector<AnsiString> &texts);
std::vector<AnsiString> LatinTexts();

// A writer with no dialog and no progress window, its errors kept.
struct TQuietHtml : TZqQelExportHTML {
    std::vector<AnsiString> Errors;
    TQuietHtml()
    {
        ShowSetupDialog = false;
        ShowProgress = false;
        OnError = [this](TQelExportFilter &, const AnsiString &m) { Errors.push_back(m); };
    }
};

AnsiString ReadWholeFile(const AnsiString &name);
// Every file below folder by its relative path; pictures as their size only.
std::map<std::string, std::string> FolderContents(const AnsiString &folder);
// The contents as one text: "== name ==" and the text of every file.
std::string Snapshot(const std::map<std::string, std::string> &files);
// Compares text with the golden file (rewritten when QEL_WRITE_GOLDEN names a folder).
void ExpectGolden(const std::string &text, const char *name);

} // namespace qel::testing
