// The sample report run by the banded engine: the form TMemoReport read from its stored
// definition ("Rbio.dfm" beside the program) with its three handlers bound by name, run against
// the biolife table of the database beside the program into a report file.
//
// InstallSampleEngine registers the form's and the engine's classes and installs the factory of
// SampleReport.h; qelweb calls it once at start-up. A run creates the form, points its table at
// the program folder, sets the file destination without prompt and a one-message status hook,
// runs the report and frees the form after the run has returned (its after-print handler only
// asks for that). Messages the engine reports during the run are kept: when there are any (a
// table or database that cannot be read, above all) the run has failed, its report file is
// removed and Run raises an Exception with the first of them, the cause; so it does when no
// report file results.
#pragma once

#include "platform/classes/ClassInfo.h"
#include "platform/classes/Component.h"
#include "report/engine/VynFont.h"
#include "web/generate/SampleReport.h"

namespace qel
{

class TVynBand;
class TVynReport;

enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };

class TMemoReport : public TComponent
{
    QEL_CLASS_INFO()
public:
    using TComponent::TComponent;
    AnsiString Caption;
    int PixelsPerInch = 96;
    TVynFontProperty &FontProperty() { return FFont; }
    std::function<void(TObject *sender, TCloseAction &action)> OnClose;

    //----- the form's handlers, bound by name from the definition
    void TVynBand4PrintWhen(TVynBand *band, bool &result);
    void rmemoAfterPrint(TVynReport *report);
    void FormClose(TObject *sender, TCloseAction &action);

    // Closes the form: OnClose decides; caFree asks for the form to be freed later.
    void Close();
    bool FreeRequested = false;

private:
    TVynFontProperty FFont;
};

void InstallSampleEngine();

} // namespace qel
