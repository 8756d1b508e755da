// The signals that ask a program to end (SIGTERM at a logout or from a service manager, SIGHUP
// when its terminal goes, SIGINT from Ctrl+C) as a descriptor the message loop can watch. The
// handler only writes the signal's number to a pipe; the program reads it on its own thread and
// ends as its own Exit command does. A second request that arrives while the first still waits
// unread ends the process the default way, so that a program that no longer runs its loop can
// still be stopped.
#pragma once

// Installs the handlers of SIGTERM, SIGHUP and SIGINT; answers the descriptor that becomes
// readable when one arrives, or -1 when the pipe could not be made. Installing again answers the
// same descriptor.
int EndSignals_Install();
// The number of the next signal that waits, 0 when none does. Never blocks.
int EndSignals_Take();
// The default handlers again, and the pipe closed.
void EndSignals_Uninstall();
