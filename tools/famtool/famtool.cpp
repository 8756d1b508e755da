// famtool: the program's own code driven from the command line, with no window. See README.md
// beside this file for the commands, the dump's layout and the exit statuses.
//
// Every command runs inside one error frame whose filter keeps the program's message boxes shut:
// the first numbered error is remembered, its text goes to stderr and the command ends with
// status 2. The family files a command only reads are handed to the store through a file system
// that refuses to change them (read_only_files.h), so the store opens them read-only and no step
// of an open (an upgrade, a commit, a repair count) can touch their bytes.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/books/books_start.h"
#include "app/exchange/dosimport/dos_import.h"
#include "app/exchange/gedcom/ged_charset.h"
#include "app/exchange/gedcom/ged_context.h"
#include "app/exchange/gedcom/ged_export.h"
#include "app/exchange/gedcom/ged_file.h"
#include "app/exchange/gedcom/ged_import.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/exchange/paf/paf_import.h"
#include "app/names/master_source.h"
#include "app/records/data_start.h"
#include "app/records/field_text.h"
#include "app/records/ind_record.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/scrapbook/obj_module.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/scrapbook_start.h"
#include "app/sources/sources_start.h"
#include "app/store/block.h"
#include "app/store/check_run.h"
#include "app/store/family_file.h"
#include "app/store/part_file.h"
#include "platform/storage/file_system.h"
#include "platform/win/code_page.h"
#include "platform/win/display.h"
#include "platform/win/message_box.h"
#include "tools/famtool/command.h"
#include "tools/famtool/dump.h"
#include "tools/famtool/read_only_files.h"
#include "tools/famtool/render.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

using famtool::ErrorMessage;
using famtool::Exists;
using famtool::Fail;
using famtool::Failure;
using famtool::Guarded;
using famtool::KeepFirstError;
using famtool::kExitClean;
using famtool::kExitError;
using famtool::kExitFindings;
using famtool::RefuseExisting;
using famtool::Render;
using famtool::RequireReadableFile;

const char kUsage[] =
    "usage: famtool import IN OUT    (IN: a GEDCOM file, a PAF INDIV2.DAT or single file, or an\n"
    "                                 older DOS-format family file)\n"
    "       famtool export IN OUT.ged [--dest N] [--form N] [--charset NAME]\n"
    "       famtool dump IN [--all] [--journal]\n"
    "       famtool check IN [--repair]\n"
    "       famtool render IN OUT --view KIND [--ind N] [--generations G] [--format F]\n"
    "       famtool render IN OUT --book NAME [--ind N] [--generations G] [--format F]\n"
    "       famtool render IN OUT --sheet [--ind N]\n"
    "       famtool render --list\n";

// The modules started as the program starts them: the wrapper's settings, strings and locale,
// the data layer with the store, the GEDCOM fact table new files' labels come from, and the
// source tools. No window is ever shown: the display is the headless one, and a message box
// that some step would show has its text written to stderr and is answered with its cancelling
// button.
void StartModules() {
  display_set(make_headless_display());
  set_message_box_answerer([](HWND, LPCSTR text, LPCSTR, UINT type) {
    std::cerr << "famtool: " << ansi_to_utf8(text != nullptr ? text : "") << '\n';
    return message_box_cancel_answer(type);
  });
  FldValue_RegisterCallbacks();
  FunctionSet_Global_String(Fact_Name);
  if (!Error_Initialize()) Fail("the error handling could not be set up");
  Guarded("start-up", [] {
    Ini_Initialize(nullptr);
    String_Initialize();
    Locale_Initialize();
    Data_Start();
    Ged_InitModule();
    Sources_Start();
    Books_Start();
    // The GEDCOM import stores the pictures its OBJE lines name, as the program does.
    Scrapbook_Start();
    Obj_Initialize();
    Pic_InitCache();
  });
}

// A family file opened for reading only, closed (without writing) when it goes.
class ReadOnlyFamilyFile {
 public:
  explicit ReadOnlyFamilyFile(const std::string& path)
      : path_(path), guard_(DB_FileSystem(), path), previous_(DB_FileSystem()) {
    RequireReadableFile(path);
    DB_SetFileSystem(&guard_);
    try {
      Guarded(path, [&] { file_ = DB_OpenPath(path.c_str(), nullptr); });
      if (file_ == nullptr) Fail(path + ": not opened");
    } catch (...) {
      RestoreFileSystem();
      throw;
    }
  }
  ~ReadOnlyFamilyFile() {
    if (file_ != nullptr) {
      ErrorFrame frame(KeepFirstError, reinterpret_cast<std::intptr_t>(&close_error_));
      frame.Run([&] { DB_Close(file_); });
      ErrorClear();
    }
    RestoreFileSystem();
  }
  ReadOnlyFamilyFile(const ReadOnlyFamilyFile&) = delete;
  ReadOnlyFamilyFile& operator=(const ReadOnlyFamilyFile&) = delete;

  FamilyFile* get() const { return file_; }

 private:
  void RestoreFileSystem() {
    DB_SetFileSystem(previous_ == gvx::storage::PosixFileSystem() ? nullptr : previous_);
  }

  std::string path_;
  ReadOnlyFiles guard_;
  gvx::storage::FileSystem* previous_;
  FamilyFile* file_ = nullptr;
  ErrorCode close_error_ = 0;
};

int Dump(const std::vector<std::string>& args) {
  bool all = false;
  bool journal = false;
  std::string path;
  for (const std::string& arg : args) {
    if (arg == "--all") {
      all = true;
    } else if (arg == "--journal") {
      journal = true;
    } else if (path.empty() && arg.rfind("--", 0) != 0) {
      path = arg;
    } else {
      Fail("dump: unexpected argument '" + arg + "'\n" + kUsage);
    }
  }
  if (path.empty()) Fail(std::string("dump: no family file given\n") + kUsage);
  ReadOnlyFamilyFile file(path);
  // The whole text is made before any of it is written: a file that fails half-way gives no
  // output that could pass for a dump.
  std::ostringstream text;
  Guarded(path, [&] { Famtool_Dump(file.get(), all, text, journal); });
  std::cout << text.str();
  std::cout.flush();
  if (!std::cout) Fail("dump: the output could not be written");
  return kExitClean;
}

// A new empty file in the program's temporary folder for the checker's log.
std::string NewLog() {
  char path[kMaxPath] = {};
  if (File_GetTempFileName(0, "FTC", 0, path) == 0 || path[0] == 0) {
    Fail("check: no temporary file for the checker's log");
  }
  return path;
}

// Prints a log's lines (the checker's 8-bit text) and removes the log.
void PrintLog(const std::string& log) {
  std::ifstream in(log, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::cout << ansi_to_utf8(line) << '\n';
  }
  in.close();
  std::remove(log.c_str());
}

// One run without repair on an open file: 1 when clean, its findings printed.
int CheckOnce(FamilyFile* file, const std::string& path) {
  const std::string log = NewLog();
  int clean = 0;
  Guarded(path, [&] { clean = Check_OpenLog(file, log.c_str()); });
  PrintLog(log);
  return clean;
}

int Check(const std::vector<std::string>& args) {
  bool repair = false;
  std::string path;
  for (const std::string& arg : args) {
    if (arg == "--repair") {
      repair = true;
    } else if (path.empty() && arg.rfind("--", 0) != 0) {
      path = arg;
    } else {
      Fail("check: unexpected argument '" + arg + "'\n" + kUsage);
    }
  }
  if (path.empty()) Fail(std::string("check: no family file given\n") + kUsage);
  if (!repair) {
    ReadOnlyFamilyFile file(path);
    return CheckOnce(file.get(), path) != 0 ? kExitClean : kExitFindings;
  }

  // Repair writes to the file: it is opened as the program opens it.
  RequireReadableFile(path);
  FamilyFile* file = nullptr;
  Guarded(path, [&] { file = DB_OpenPath(path.c_str(), nullptr); });
  if (file == nullptr) Fail(path + ": not opened");
  if (DB_IsReadOnly(file)) {
    Guarded(path, [&] { DB_Close(file); });
    Fail(path + ": the file refuses writes and cannot be repaired");
  }
  int clean = 0;
  try {
    const std::string log = NewLog();
    int repaired = 0;
    Guarded(path, [&] { repaired = Check_FixWithLog(file, log.c_str()); });
    std::cout << "repair:\n";
    PrintLog(log);
    if (repaired == 0) Fail(path + ": the repair did not run to its end");
    std::cout << "after repair:\n";
    clean = CheckOnce(file, path);
  } catch (...) {
    ErrorFrame frame(KeepFirstError, 0);
    frame.Run([&] { DB_Close(file); });
    ErrorClear();
    throw;
  }
  Guarded(path, [&] { DB_Close(file); });
  return clean != 0 ? kExitClean : kExitFindings;
}

// What an import made: the records of each kind, then the header's source program, the problems
// logged and the log's path.
void PrintImported(FamilyFile* file, const char* program, std::int32_t problems, const char* log,
                   std::ostream& out) {
  std::uint32_t individuals = 0, families = 0, notes = 0;
  for (std::uint32_t id = 1, limit = Ind_Limit(file); id < limit; ++id) {
    if (!Ind_IsLive(file, id)) continue;
    ++individuals;
    if (Notes_IndAttachment(file, id) != 0) ++notes;
  }
  for (std::uint32_t n = 1, blocks = Block_GetCount(file); n < blocks; ++n) {
    if (Block_IsFree(file, n) || !Rec_IsMarriage(file, n)) continue;
    ++families;
    if (Notes_MrgAttachment(file, n) != 0) ++notes;
  }
  out << "individuals " << individuals << "\nfamilies " << families << "\nsources "
      << MasterSource_Count(file) << "\nnotes " << notes << "\nprogram " << ansi_to_utf8(program)
      << "\nproblems " << problems << "\nlog " << log << '\n';
}

// A new family file OUT filled from IN: a GEDCOM file, a PAF database (recognised as gvx's open
// command recognises it, its log beside OUT) or, when `dos`, an older DOS-format family file (its
// user texts become the user information, as the data-CD tools store theirs). No dialog opens:
// the file's own stored options are used and every tag is taken. An import that fails, or finds
// nothing to import, leaves neither OUT nor a log it began behind.
int Import(const std::string& in, const std::string& out, bool dos) {
  bool paf_multi = false, paf = false;
  if (!dos) {
    Guarded(in, [&] {
      paf_multi = Paf_IsMultiFile(in.c_str());
      paf = paf_multi || Paf_IsSingleFile(in.c_str());
    });
  }
  char log[kGedLogPathMax] = {};
  if (paf) {
    std::snprintf(log, sizeof log, "%s",
                  std::filesystem::path(out).replace_extension("LST").string().c_str());
  } else if (!dos) {
    Guarded(in, [&] { GedLog_Path(in.c_str(), out.c_str(), log, sizeof log); });
  }
  // The file is made under a name of its own beside OUT and takes OUT's name only when whole:
  // an import cut short leaves no OUT (nor a journal of it) that a new try would be refused by.
  PartFile part(out, log);
  FamilyFile* file = nullptr;
  Guarded(out, [&] { file = part.Create(); });
  if (file == nullptr) Fail(out + ": not created");
  char program[kGedProgramChars + 1] = {};
  std::int32_t problems = 0;
  struct FreeDosTables {
    bool dos;
    ~FreeDosTables() {
      if (dos) DosImport_FreeTables();
    }
  } free_dos_tables{dos};
  Guarded(in, [&] {
    if (dos) {
      DosImport_Run(in.c_str());
      DosImport_BuildFile(nullptr, nullptr, file, 0, in.c_str());
      DosImport_StoreSubmitter(file, 15);
    } else if (paf) {
      char path[kMaxPath] = {};
      std::snprintf(path, sizeof path, "%s", in.c_str());
      std::int32_t first = 0, second = 0;
      if (paf_multi) {
        Paf_ImportMulti(nullptr, nullptr, file, path, out.c_str(), 0, &first, &second);
      } else {
        Paf_ImportSingle(nullptr, nullptr, file, path, out.c_str(), 0, &first, &second);
      }
      problems = first + second;
    } else {
      Ged_Import(nullptr, nullptr, file, out.c_str(), in.c_str(), 0, program, &problems);
    }
  });
  if (Ind_Limit(file) <= 1) Fail(in + ": " + ErrorMessage(kErrGedNothingToImport));
  std::ostringstream text;
  Guarded(out, [&] { PrintImported(file, program, problems, log, text); });
  Guarded(out, [&] { part.Close(); });
  if (!part.Link()) {
    Fail(out + ": " + std::string(std::strerror(errno)) + "; famtool never replaces a file");
  }
  std::cout << text.str();
  std::cout.flush();
  return kExitClean;
}

// import: the checks of its arguments, then the import of what the probe finds IN to be: an
// older DOS-format family file, or else GEDCOM.
int ImportCommand(const std::vector<std::string>& args) {
  if (args.size() != 2) Fail(std::string("import: two files are needed\n") + kUsage);
  RequireReadableFile(args[0]);
  RefuseExisting(args[1]);
  int dos = 0;
  Guarded(args[0], [&] { dos = DosImport_Open(args[0].c_str()); });
  return Import(args[0], args[1], dos != 0);
}

// export: family file IN written as GEDCOM with the fixed options of the program's own
// destination (GEDCOM 5.5, abbreviated tags, no indent, ANSI), or the destination, form and
// character set given. The family file is opened read-only and never changed.
int Export(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  GedExportOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--dest" || arg == "--form" || arg == "--charset") {
      if (i + 1 >= args.size()) Fail("export: " + arg + " needs a value\n" + kUsage);
      const std::string value = args[++i];
      if (arg == "--charset") {
        options.charset = Ged_CharSetOfText(value.c_str());
        if (options.charset < 0) Fail("export: unknown character set '" + value + "'");
        continue;
      }
      const int number =
          value.size() == 1 && value[0] >= '0' && value[0] <= '4' ? value[0] - '0' : -1;
      if (number < 0 || (arg == "--form" && number > 1)) {
        Fail("export: " + arg + " takes " + (arg == "--form" ? "0 or 1" : "0 to 4"));
      }
      (arg == "--dest" ? options.destination : options.form) = number;
    } else if (arg.rfind("--", 0) != 0) {
      files.push_back(arg);
    } else {
      Fail("export: unexpected argument '" + arg + "'\n" + kUsage);
    }
  }
  if (files.size() != 2) Fail(std::string("export: two files are needed\n") + kUsage);
  const std::string& out = files[1];
  RefuseExisting(out);
  ReadOnlyFamilyFile file(files[0]);
  Guarded(out, [&] { Ged_ExportWith(nullptr, file.get(), out.c_str(), options); });
  return kExitClean;
}

int Run(int argc, char** argv) {
  if (argc < 2) Fail(std::string("no command given\n") + kUsage);
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command != "import" && command != "export" && command != "dump" && command != "check" &&
      command != "render") {
    Fail("unknown command '" + command + "'\n" + kUsage);
  }
  StartModules();
  if (command == "import") return ImportCommand(args);
  if (command == "export") return Export(args);
  if (command == "dump") return Dump(args);
  if (command == "render") return Render(args);
  return Check(args);
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away (famtool dump IN | head) makes the write fail, which is reported,
  // instead of ending the process by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  // A file that reaches the size limit (a full disk, a quota) fails its write, which is reported,
  // instead of ending the process by a signal.
  std::signal(SIGXFSZ, SIG_IGN);
  int status = kExitError;
  try {
    status = Run(argc, argv);
  } catch (const Failure& failure) {
    std::cerr << "famtool: " << failure.message;
    if (failure.message.empty() || failure.message.back() != '\n') std::cerr << '\n';
    status = kExitError;
  } catch (const std::exception& e) {
    std::cerr << "famtool: " << e.what() << '\n';
    status = kExitError;
  }
  return status;
}
