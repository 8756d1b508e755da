// gvxr's entry: the application object of the class layer, then the one job of the process.
#include <string>
#include <vector>

#include "companions/gvxr/cd_writer.h"
#include "companions/gvxr/cd_writer_dialogs.h"
#include "platform/mfc/app.h"

int main(int argc, char** argv) {
  static CWinApp app("Genvora");
  CdWriter_RegisterProgressBar();
  return CdWriter_Main(std::vector<std::string>(argv + 1, argv + argc));
}
