// Companion programs: found by name and run with an argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

// The program `name` beside the running executable, else on $PATH; empty when there is none.
std::string find_program(const std::string& name);

// Runs the program with these arguments (argv[0] is the path) and waits at most timeout_ms for
// it to end. Returns its exit status, -1 when it could not start or did not exit normally, or -2
// when it ran too long (it is then killed).
int run_program_and_wait(const std::string& path, const std::vector<std::string>& args,
                         int timeout_ms);
