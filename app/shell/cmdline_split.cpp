/*
 * Cuts a command line into switches and values in place, inside one static table. CmdLine_Split
 * copies the line, ends pieces by writing a null over the blank, colon or quote behind them, and
 * points the arguments into that copy. The two readers hand out those pointers, so the next split
 * changes the texts under them.
 */
#include "app/shell/cmdline_split.h"

#include <cstring>

#include "platform/win/message_box.h"
#include "wrapper/instance.h"

namespace {

struct SplitTable {
  char text[kCmdLineMaxLength + 1];
  int count;
  CmdLineArg args[kCmdLineMaxArgs];
};
SplitTable table;

}  // namespace

int CmdLine_Split(const char* line, bool quiet) {
  table.count = 0;
  if (line == nullptr) line = "";
  if (std::strlen(line) > static_cast<std::size_t>(kCmdLineMaxLength)) {
    if (!quiet) {
      MessageBox(nullptr, "Command line is too long", Gvx_GetAppName(),
                 MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
    }
    return 0;
  }
  std::strcpy(table.text, line);
  for (CmdLineArg& arg : table.args) arg = CmdLineArg{};
  char* at = table.text;
  while (table.count < kCmdLineMaxArgs) {
    while (*at == ' ') *at++ = '\0';
    if (*at == '\0') break;
    CmdLineArg& arg = table.args[table.count++];
    if (*at == '-' || *at == '/') {
      arg.name = ++at;
      while (*at != '\0' && *at != ' ' && *at != ':') ++at;
      // The blank loop of the next round writes the null that ends this name; "-a -b" gives two
      // names without values.
      if (*at == ' ') continue;
      if (*at == '\0') break;
      *at++ = '\0';
      if (*at == '\0') break;
    }
    if (*at == '"') {
      *at++ = '\0';
      arg.value = at;
      while (*at != '\0' && *at != '"') ++at;
      if (*at == '"') *at++ = '\0';
    } else {
      arg.value = at;
      while (*at != '\0' && *at != ' ') ++at;
      // Ended here, not by the next argument's blanks: the twentieth value holds no more.
      if (*at == ' ') *at++ = '\0';
    }
  }
  return 1;
}

int CmdLine_Count() { return table.count; }

const CmdLineArg* CmdLine_GetArg(int n) {
  if (n < 0 || n >= kCmdLineMaxArgs) return nullptr;
  return &table.args[n];
}
