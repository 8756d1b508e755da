// Starting the user's own programs (the web browser, the desktop's opener of files and
// addresses): with an argument vector, never through a shell, in a session of their own so
// that they outlive this program. Unlike the companion programs of platform/win/child_process.h
// they are not waited for: the start is watched for a short, bounded time only, to tell a
// program that failed at once from one that handed its work on or is still running.
#pragma once

#include <string>
#include <vector>

struct ProgramStart {
  enum Outcome {
    kNotStarted,  // the program could not be started (`error` holds the system's errno)
    kFailed,      // it ended within the watch with a failure
    kDone,        // it ended within the watch with success
    kRunning,     // it still runs (`pid`)
  };
  Outcome outcome = kNotStarted;
  int pid = 0;
  int error = 0;
};

// Starts path with args (args[0] is the name the program sees; empty args pass the path) and
// watches it for at most watch_ms. Its standard input and output are /dev/null: it is a program
// of the user's, not a part of this one.
ProgramStart start_program(const std::string& path, const std::vector<std::string>& args,
                           int watch_ms);
// Whether a program this process started and saw running still runs; collects it when it ended.
bool program_still_running(int pid);
// Asks a program this process started, and that still runs, to end (SIGTERM).
void program_ask_to_end(int pid);
