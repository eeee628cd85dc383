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

} // namespace qel
