// The program's registration with the desktop, kept for this user alone: a desktop entry that
// opens the program's own kinds of file and the MIME types of those kinds (family file, backup,
// compact backup, GVQ file), in the user's XDG data folder. GEDCOM files are listed among the
// types the program opens but the program never makes itself their default. Nothing
// system-wide is touched, and a file is written only when it is missing or says something else.
#pragma once

#include <string>

// The user's XDG data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share; empty when neither is known.
std::string AppReg_DataHome();
// Writes what is missing or stale under data_home for the program at `program`; the number of
// files written, or -1 when one could not be written.
int AppReg_Register(const std::string& data_home, const std::string& program);
// Start-up: the registration of the running program in the user's data folder. 0 when all is
// in place, 1 when a file could not be written, 3 when the program's path is unknown.
int AppReg_Cleanup();
// The running program's own path into buffer (260 characters); 1, or 0 when it is unknown or
// does not fit.
int AppReg_GetAppPath(char* buffer);
