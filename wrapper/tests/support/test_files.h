// Helpers of the wrapper's tests: a fresh set of settings, whole files, and stand-in programs.
#pragma once

#include <string>

// Starts each test from nothing: the test's config folder without GVX.INI, WIN.INI and the
// registry file, then the INI and string layers started.
void use_fresh_settings();

// The whole text of a file; empty when it cannot be read.
std::string read_text_file(const std::string& path);

// Writes an executable shell script at path that stands in for a program: it writes the number
// of its arguments and then each argument, one a line, to the log (replacing it), and ends with
// the status, after `exec sleep pause_seconds` when that is above 0 (a program that keeps
// running). Returns the path.
std::string write_stand_in_program(const std::string& path, const std::string& log, int status,
                                   int pause_seconds = 0);
