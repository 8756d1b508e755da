#include "wrapper/tests/support/test_files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win/folders.h"
#include "platform/win/tests/support/test_home.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

void use_fresh_settings() {
  use_test_home();
  for (const char* name : {"GVX.INI", "WIN.INI", "registry.reg"}) {
    std::filesystem::remove(config_folder() + "/" + name);
  }
  ini_reset();
  Ini_Initialize(nullptr);
  String_Initialize();
}

std::string read_text_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string write_stand_in_program(const std::string& path, const std::string& log, int status,
                                   int pause_seconds) {
  // The log is written whole under another name and then renamed, so that a test that reads
  // it as soon as it appears reads all of it (by its full name: a test may empty PATH).
  std::ofstream script(path);
  script << "#!/bin/sh\nprintf '%s\\n' \"$#\" > '" << log << ".part'\n"
         << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log << ".part'; done\n"
         << "/bin/mv -f '" << log << ".part' '" << log << "'\n";
  if (pause_seconds > 0) script << "exec sleep " << pause_seconds << "\n";
  script << "exit " << status << "\n";
  script.close();
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}
