// The engine's GUI library: installs its destination dialog and print-status window into the
// engine's dialog hooks (VynDialogHooks.h).
//
// A program with a user calls InstallVynDialogs() once at start-up, after the application is
// initialized; the cancel question of the status window then goes through the dialog service
// as a message box. RemoveVynDialogs() takes them out again (a run then has no user).
#pragma once

namespace qel
{

void InstallVynDialogs();
void RemoveVynDialogs();

} // namespace qel
