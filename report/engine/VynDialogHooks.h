// The engine's dialogs as services a GUI library installs.
//
// The engine links no GUI code. Its destination dialog and its print-status window live in the
// engine's GUI library, which installs them here at start-up (InstallVynDialogs of that
// library). Without an installation a run behaves as a program without a user does: no
// destination dialog (the page setup stands as it is) and no status window.
//
// The status window talks to the page it shows through TVynStatusSource, which the page
// implements: the page number and progress it reports, the two ways of stopping a run, and the
// status handler the window installs on the page (the page calls it with each TVynStatus and
// the window removes it when the run has finished).
#pragma once

#include "report/engine/VynPageSetup.h"

#include <functional>

namespace qel
{

// Status values a page reports: 0 output begun, 1 finished, 2 printing, 3 printing while output
// is suspended, 4 generating.
enum TVynStatus : uint8_t { vsBegun, vsFinished, vsPrinting, vsPrintingSuspended, vsGenerating };

class TVynStatusSource
{
public:
    virtual ~TVynStatusSource() = default;
    virtual int StatusPageNumber() const = 0;
    virtual double StatusPercentDone() const = 0;
    // The report is cancelled and the page stopped: nothing of the run is kept.
    virtual void CancelReport() = 0;
    // Only the page is stopped: the part already produced remains.
    virtual void StopReport() = 0;
    // Installs the handler the page calls with each status; an empty one removes it.
    virtual void SetStatusHandler(std::function<void(TVynStatus)> handler) = 0;
};

struct TVynDialogs {
    // Shows the destination dialog modally on a page setup it edits in place; true: run.
    std::function<bool(TVynPageSetup &)> Destination;
    // Makes and shows a print-status window for a run (the window belongs to the application
    // and frees itself when closed after the run finished).
    std::function<void(TVynStatusSource &)> ShowStatus;
};

// The installed dialogs (none by default).
const TVynDialogs &VynDialogs();
void SetVynDialogs(TVynDialogs dialogs);

} // namespace qel
