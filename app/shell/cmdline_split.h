// The split argument table: a command line cut into at most 20 arguments, each a switch name
// (the text after a leading '-' or '/') and a value ("-key:value", "/key", a plain value; a value
// may stand in double quotes and then holds blanks). The main program does not split its own
// line; the production stages read their parameters from this table.
#pragma once

struct CmdLineArg {
  const char* name = nullptr;   // none for a plain argument
  const char* value = nullptr;  // none for a switch without ":"
};

constexpr int kCmdLineMaxArgs = 20;
constexpr int kCmdLineMaxLength = 1024;

// Splits the line into the table; 0 (and an empty table) for a line longer than 1024
// characters, which is reported in a message box unless quiet is set.
int CmdLine_Split(const char* line, bool quiet);
// The arguments of the last split (0 to 20).
int CmdLine_Count();
// Argument n (from 0; the caller keeps n below the count). The texts live until the next split.
const CmdLineArg* CmdLine_GetArg(int n);
