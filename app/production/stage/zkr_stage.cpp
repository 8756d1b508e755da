#include "app/production/stage/zkr_stage.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/books/books_start.h"
#include "app/exchange/backup/backup.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/online/oms_submit_packed.h"
#include "app/production/stage/zkr_all.h"
#include "app/production/stage/zkr_autoload.h"
#include "app/production/stage/zkr_entry.h"
#include "app/production/stage/zkr_index.h"
#include "app/shell/cmdline_split.h"
#include "app/production/stage/zkr_munge.h"
#include "app/production/zkr_guards.h"
#include "app/production/zkr_stage_log.h"
#include "app/production/zkr_error.h"
#include "app/production/zkr_files.h"
#include "app/production/zkr_folders.h"
#include "app/production/zkr_strings.h"
#include "app/records/data_start.h"
#include "app/records/field_text.h"
#include "app/records/keywords.h"
#include "app/sources/sources_start.h"
#include "platform/win/module.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/temp_files.h"

namespace {

struct StageName {
  const char* name;
  ZkrStage stage;
};
constexpr StageName kStageNames[] = {
    {"LOAD", kZkrStageLoad},   {"IN", kZkrStageIn},           {"MUNGE", kZkrStageMunge},
    {"INDEX", kZkrStageIndex}, {"ZKRALL", kZkrStageAll},      {"OMSCONV", kZkrStageOmsConv},
    {"SKELTREEOUT", kZkrStageSkelTreeOut}};

const char* stage_name(ZkrStage stage) {
  for (const StageName& s : kStageNames) {
    if (s.stage == stage) return s.name;
  }
  return "?";
}

bool starts_with(const std::string& word, const char* prefix) {
  return strncasecmp(word.c_str(), prefix, std::strlen(prefix)) == 0;
}

// What the start-up of the stage took, released in reverse.
struct StageStart {
  bool strings = false;
  bool files = false;
  bool dialogs = false;
  bool locale = false;
};
StageStart started;

// The value of a split argument ("-key:value" or "/key:value"), or the argument itself when it
// has no key.
std::string argument_value(const std::string& arg) {
  if (!arg.empty() && (arg[0] == '-' || arg[0] == '/')) {
    const std::size_t colon = arg.find(':');
    const std::size_t slash = arg.find('/', 1);
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) {
      std::string value = arg.substr(colon + 1);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return value;
    }
  }
  return arg;
}

int unpack(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr, "zkrstage: error %d: OMSCONV needs the packed file's path\n",
                 kZkrExitCannotRun);
    return kZkrExitCannotRun;
  }
  const std::string packed = argument_value(args[0]);
  const std::string target = Zkr_PathWithExtension(packed, "GVX");
  const ZkrError result = OmsSubmit_UnpackFile(target.c_str(), packed.c_str(), nullptr);
  if (result != kZkrNone) {
    std::fprintf(stderr, "zkrstage: error %d (%s): %s cannot be unpacked\n",
                 static_cast<int>(result), Zkr_ErrorName(result), packed.c_str());
  }
  return result;
}

// The IN stage: data entry of the loaded disks, or with -I the disk information loop. The exit
// code is the pending error, else the class that ended the entry run (the intake guard's refusal
// 1); the operator's Exit (STACK_EMPTY) is no failure.
constexpr unsigned kZkrTextInLog = 9627;  // the IN stage's log, beside its summary

int run_intake(const ZkrStageSwitches& switches) {
  if (!Zkr_StartStage()) return kZkrExitCannotRun;
  if (ZkrFolder_CheckAll(nullptr) == 0) {
    Zkr_EndStage();
    return kZkrExitCannotRun;
  }
  int failure = 0;
  if (switches.disk_info) {
    while (ZkrEntry_DiskInfo(nullptr, switches.path.c_str(), switches.folder_source) != 0) {
    }
  } else {
    ZkrStageLog* log = ZkrStageLog_Global();
    ZkrStageLog_Open(log, "ZKRIN");
    // No step gives the intake's log a file, and a log without one keeps none of its lines nor
    // its summary: it gets its own file beside its summary file, as the LOAD stage's does.
    ZkrStageLog_SetPath(log, (ZkrFolder_Group2(kZkrNoGroup) + Zkr_String(kZkrTextInLog)).c_str());
    ZkrStageLog_Write(log, kZkrLogStart, 0);
    char marker[kZkrPathSize] = "";
    failure = ZkrIn_CheckRunning(marker);
    if (failure == 0) {
      bool killed = false;
      failure = ZkrEntry_Run(nullptr, switches.path.c_str(), switches.folder_source, log, &killed);
      Zkr_DeleteFile(marker);
    }
    if (failure == 0) ZkrStageLog_Write(log, kZkrLogEnd, 0);
    ZkrStageLog_InSummary(log, false);
    ZkrStageLog_Clear(log);
  }
  const ErrorCode pending = ErrorGet();
  Zkr_EndStage();
  if (pending != 0) return static_cast<int>(pending);
  return failure == kZkrStackEmpty ? 0 : failure;
}

}  // namespace

bool Zkr_StartStage() {
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    SetInstance(GetModuleHandle(nullptr));
    // The keyword tables' callbacks before the locale loads the tables through them.
    FldValue_RegisterCallbacks();
    FunctionSet_Global_String(Fact_Name);
    Ini_Initialize(nullptr);
    ZkrStringLib_Load();
    started.strings = true;
    String_Initialize();
    File_Initialize();
    started.files = true;
    MsgBox_Initialize();
    GvxDlg_Initialize();
    started.dialogs = true;
    Locale_Initialize();
    started.locale = true;
    // The data layer as the program starts it: the stages open, check, rebuild and write family
    // files (submitted backups among them), and a new file takes its fact labels from the GEDCOM
    // fact table.
    Data_Start();
    Backup_InitModule();
    Ged_InitModule();
    Sources_Start();
    Books_Start();
  });
  if (code == 0) return true;
  Zkr_EndStage();
  return false;
}

void Zkr_EndStage() {
  if (started.locale) Locale_Uninitialize();
  if (started.files) File_Uninitialize();
  if (started.dialogs) GvxDlg_Uninitialize();
  if (started.strings) {
    ZkrStringLib_Free();
    String_Uninitialize();
  }
  started = StageStart{};
}

ZkrStage Zkr_StageFromName(const char* name) {
  if (name == nullptr) return kZkrStageNone;
  for (const StageName& s : kStageNames) {
    if (strcasecmp(name, s.name) == 0) return s.stage;
  }
  return kZkrStageNone;
}

ZkrStageSwitches Zkr_ParseStageSwitches(ZkrStage stage, const char* line) {
  ZkrStageSwitches switches;
  std::string text = line != nullptr ? line : "";
  std::size_t at = 0;
  for (;;) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size()) break;
    const std::size_t end = text.find(' ', at);
    const std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end;
    if (stage == kZkrStageLoad || stage == kZkrStageIn) {
      if (starts_with(word, "-P") && word.size() > 2) {
        // A drive letter, or an absolute path of this system's own.
        if (std::isalpha(static_cast<unsigned char>(word[2])) || word[2] == '/') {
          switches.path = word.substr(2);
        }
        continue;
      }
      if (starts_with(word, "-S")) {
        switches.folder_source = true;
        continue;
      }
      if (stage == kZkrStageIn && starts_with(word, "-I")) {
        switches.disk_info = true;
        continue;
      }
    } else if (stage == kZkrStageMunge) {
      if (starts_with(word, "-T")) {
        switches.options |= 1;
        continue;
      }
    } else if (stage == kZkrStageIndex) {
      if (starts_with(word, "-NC")) {
        switches.options |= kZkrIndexSkipPacking;
        continue;
      }
      if (starts_with(word, "-D")) {
        switches.options |= kZkrIndexDeleteFamilyFiles;
        continue;
      }
    }
    break;
  }
  return switches;
}

int Zkr_RunStage(ZkrStage stage, const std::string& line, const std::vector<std::string>& args) {
  if (Error_Initialize() == 0) return kZkrExitNoErrorLayer;
  if (stage == kZkrStageIn) {
    const int result = run_intake(Zkr_ParseStageSwitches(stage, line.c_str()));
    Error_Close();
    return result;
  }
  if (stage == kZkrStageOmsConv) {
    const int result = unpack(args);
    Error_Close();
    return result;
  }
  if (stage == kZkrStageLoad) {
    const ZkrStageSwitches switches = Zkr_ParseStageSwitches(stage, line.c_str());
    if (!Zkr_StartStage()) {
      Error_Close();
      return kZkrExitCannotRun;
    }
    SetGlobalWnd(nullptr);
    const int loaded = ZkrLoad_Stage(switches.path.c_str(), switches.folder_source);
    const ErrorCode pending = ErrorGet();
    Zkr_EndStage();
    Error_Close();
    if (loaded < 0) return kZkrExitCannotRun;
    return static_cast<int>(pending);
  }
  if (stage != kZkrStageIndex && stage != kZkrStageMunge && stage != kZkrStageAll) {
    if (stage == kZkrStageNone) {
      std::fprintf(stderr, "zkrstage: error %d: no such stage\n", kZkrExitCannotRun);
    } else {
      std::fprintf(stderr, "zkrstage: error %d: the stage %s is not available in this program\n",
                   kZkrExitCannotRun, stage_name(stage));
    }
    Error_Close();
    return kZkrExitCannotRun;
  }
  const ZkrStageSwitches switches = Zkr_ParseStageSwitches(stage, line.c_str());
  if (!Zkr_StartStage()) {
    Error_Close();
    return kZkrExitCannotRun;
  }
  int done = 0;
  if (stage == kZkrStageAll) {
    // ZKRALL: its parameters from the split line; its outcome is in OUT.INI and the run log.
    CmdLine_Split(line.c_str(), false);
    ZkrStageLog* log = ZkrStageLog_Global();
    ZkrStageLog_Open(log, "ZKRALL");
    ZkrStageLog_Write(log, kZkrLogStart, 0);
    const ZkrError ended = ZkrAll_Process();
    if (ended == kZkrNone) ZkrStageLog_Write(log, kZkrLogEnd, 0);
    ZkrStageLog_LoadSummary(log, ended);
    ZkrStageLog_Clear(log);
    ZkrRunLog_Close(ZkrRunLog_Global());
    done = 1;
  } else if (stage == kZkrStageIndex) {
    done = ZkrIndex_Stage(nullptr, switches.options);
  } else {
    // MUNGE: its own stage log around the run, the start and end lines and the summary.
    ZkrStageLog* log = ZkrStageLog_Global();
    ZkrStageLog_Open(log, "ZKRMUNGE");
    ZkrStageLog_Write(log, kZkrLogStart, 0);
    std::int32_t cancelled = 0;
    done = ZkrMunge_Stage(nullptr, switches.options, &cancelled, log);
    if (cancelled != 0) done = 0;
    if (done != 0) ZkrStageLog_Write(log, kZkrLogEnd, 0);
    ZkrStageLog_MungeSummary(log);
    ZkrStageLog_Clear(log);
  }
  const ErrorCode pending = ErrorGet();
  Zkr_EndStage();
  Error_Close();
  // The stage shows its own failures and leaves nothing pending; a volume that was not indexed
  // or processed (stopped, failed or never started) must not exit as a success.
  if (pending == 0 && done == 0) return kZkrExitNotIndexed;
  return static_cast<int>(pending);
}

int Zkr_StageMain(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr, "usage: zkrstage STAGE [switches...]\n");
    return kZkrExitCannotRun;
  }
  const ZkrStage stage = Zkr_StageFromName(args[0].c_str());
  // The words again as one line; a word with blanks keeps them behind double quotes, so that the
  // split of the all-stages run gives it back whole.
  std::string line;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string word = args[i];
    if (word.find(' ') != std::string::npos && word.find('"') == std::string::npos) {
      const std::size_t colon = word.find(':');
      const bool keyed = !word.empty() && (word[0] == '-' || word[0] == '/') && colon != std::string::npos;
      word = keyed ? word.substr(0, colon + 1) + "\"" + word.substr(colon + 1) + "\""
                   : "\"" + word + "\"";
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return Zkr_RunStage(stage, line, std::vector<std::string>(args.begin() + 1, args.end()));
}
