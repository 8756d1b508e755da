// Running copies of the program. At most two copies of gvx run at once; a third brings a running
// copy's main window forward and stops.
//
// Each copy holds one of two slots: an exclusive lock (flock) on a slot file in the user's
// runtime folder, $XDG_RUNTIME_DIR/genvora, or, when that is not set, a folder "genvora-<uid>"
// of the system's temporary folder; the folder is private to the user (mode 0700). The slot
// files are named after strings 91019 and 91020. The system drops a lock when its process ends,
// however it ends, so a copy that crashed never keeps a slot.
//
// Beside its lock file a copy listens on a Unix socket ("<slot name>.sock") for a request of
// another copy to show its main window, or to name the family file it has open. Requests wait in
// the socket until the copy serves them (RunningCopies_ServeRequests) on its user-interface thread:
// the shell calls it when the socket is readable or from a timer, and installs the handler that
// brings the main window forward.
#pragma once

#include <string>

// Takes a free slot and keeps it (and its socket) until the process ends. Returns how many slots
// other copies held: 0 for the first copy, 1 when one other runs, 2 when two run (no slot is
// taken then). A runtime folder that cannot be made private counts as no other copy.
int wCreateMutex();
// How many slots are held, this copy's own included: for a copy that called wCreateMutex, 1 means
// it is the only copy.
int wCheckNumGvxRunning();

// The folder of the slots; empty when it cannot be made private to the user.
std::string RunningCopies_Folder();

using ShowRequestHandler = void (*)();
// Installs the handler called for each request to show the main window (null: none).
ShowRequestHandler RunningCopies_SetShowHandler(ShowRequestHandler handler);
// The descriptor of this copy's socket, for a wait that watches it; −1 while no slot is held.
int RunningCopies_ListenHandle();
// Answers the requests waiting on this copy's socket and calls the show handler for each.
// Never blocks for more than a moment (a client that sends nothing is dropped). Returns the
// number of show requests answered.
int RunningCopies_ServeRequests();
// Asks a running copy (slot 1 first, then slot 2) to show its main window; true when one
// answered within timeout_ms.
bool RunningCopies_ShowRunningCopy(int timeout_ms);

// What this copy answers when another asks which family file it has open (empty: none).
using OpenFileSource = std::string (*)();
void RunningCopies_SetOpenFileSource(OpenFileSource source);
// The family file the other running copy has open, asked of that copy; empty when it has none,
// no other copy runs, or none answered within timeout_ms.
std::string RunningCopies_OtherCopyFile(int timeout_ms);

// The uploader started by the desktop asks for the running copy's private channel ("handoff"):
// a connection of a process of this user alone is answered "ok" and given, still open, to the
// handler, which owns it from then on. Without a handler, or for another user's process, the
// connection is closed unanswered.
using HandOffHandler = void (*)(int fd);
void RunningCopies_SetHandOffHandler(HandOffHandler handler);
// The uploader's side: connects to a running copy (slot 1 first, then slot 2) and asks for the
// channel; the connected descriptor (non-blocking), or -1 when no copy answered within timeout_ms.
int RunningCopies_ConnectHandOff(int timeout_ms);

// Test seam: gives up this copy's slot and socket, as when the process ends.
void running_copies_release();
