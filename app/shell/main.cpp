// The gvx program's entry: fills the shell's table of the modules above it, and makes the command
// line the one text WinMain expects.
#include <string>

#include "app/exchange/ged_tags.h"
#include "app/familypage/date_calc.h"
#include "app/familypage/estimate/date_estimate.h"
#include "app/familypage/fast_field.h"
#include "app/familypage/fast_field_lists.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/winmain.h"
#include "app/sources/sources_start.h"
#include "platform/win/module.h"

namespace {

// The modules above the shell join here as they land: each view kind's creator, the per-view
// blocks of the frame record, the book layer's questions, the object layer's agreement and the
// file exchange. Entries left empty answer neutrally (a view kind without a creator shows no
// view; a file exchange that is missing says so with error 165).
ShellHooks program_hooks() {
  ShellHooks hooks;
  hooks.FastField_RegisterClass = FastField_RegisterClass;
  hooks.FastField_WriteChangedLists = FastField_WriteChangedLists;
  hooks.DateCalc_Run = DateCalc_Run;
  return hooks;
}

}  // namespace

int main(int argc, char** argv) {
  Shell_SetHooks(program_hooks());
  // The GEDCOM fact table, which every new family file's fact labels are made from.
  Ged_InitModule();
  // The fast-fill word lists load, save and copy with every family file.
  FastField_InitModule();
  // The lifespan rules the privacy pass asks whether someone may be living.
  DateEst_Start();
  // The master-source list, the source images and the footnotes the data layer asks for.
  Sources_Start();
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  const int code = WinMain(GetModuleHandle(nullptr), nullptr, command_line.c_str(), 1);
  DateEst_Stop();
  // Exit statuses are 8 bits: keep a failure visible even when its low byte is 0.
  return code == 0 ? 0 : ((code & 0xFF) != 0 ? (code & 0xFF) : 1);
}
