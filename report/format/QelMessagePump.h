// The process's message pump as the report code sees it: a long job (printing a document) lets
// the program handle its pending messages between steps, so that a status window's buttons
// work while it runs.
//
// A program with a user interface installs its application's "process pending messages" with
// SetQelMessagePump; in a program without a user nothing is installed and QelProcessMessages
// does nothing. Called on the program's one thread only.
#pragma once

#include <functional>

namespace qel
{

using TQelMessagePump = std::function<void()>;

// Installs the pump (an empty function removes it); returns the previous one.
TQelMessagePump SetQelMessagePump(TQelMessagePump pump);
// Handles the pending messages through the installed pump; nothing without one.
void QelProcessMessages();

// A pump that frees forms which asked for their release must not free them while a report run
// is going: a report's own handler (an after-print handler closing its form) may have asked, and
// the run still uses what that form owns. A program with forms installs the hold beside its pump;
// QelHoldReleases(true) and (false) bracket a run (they nest), and what was released meanwhile is
// freed by the first pump after the run.
using TQelReleaseHold = std::function<void(bool hold)>;
// Installs the hold (an empty function removes it); returns the previous one.
TQelReleaseHold SetQelReleaseHold(TQelReleaseHold hold);
void QelHoldReleases(bool hold);

} // namespace qel
