/*
 * Gathers facts about the machine, its folders, printer and screen as ready texts, starts the
 * tools of the Run list, and records a short usage group. The facts are read afresh on each call;
 * one that cannot be had becomes the string kStringCannotRead or an empty text, so that a failure
 * does not stop the rest. Display facts go through one replaceable function that serves both the
 * rows and the usage group. Listing the tools and starting one use the same filtered list, so
 * positions agree.
 */
#include "wrapper/system_info.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/usage/usage.h"
#include "platform/win/child_process.h"
#include "platform/win/dc.h"
#include "platform/win/display.h"
#include "platform/win/drives.h"
#include "platform/win/files.h"
#include "platform/win/folders.h"
#include "platform/win/ini_file.h"
#include "platform/win/message_box.h"
#include "platform/win/nls.h"
#include "platform/win/paint.h"
#include "wrapper/osprintf.h"
#include "wrapper/program_start.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kStringCannotRead = 16104;
constexpr unsigned kStringKilobytes = 16105;  // format of a size in KB
constexpr unsigned kStringOn = 16106;         // joins a printer to its network entry and port
constexpr unsigned kStringRunCaption = 16112;
constexpr unsigned kStringRunNoMemory = 16113;
constexpr unsigned kStringRunNotFound = 16114;
constexpr unsigned kStringRunFailed = 16115;

// How long a started tool is watched for a failure before it counts as started.
constexpr int kToolWatchMs = 2000;
// How much of /proc/cpuinfo is read: the first processor's lines come first.
constexpr std::size_t kCpuInfoLimit = 64 * 1024;

// The Run list. Each entry's text is a string of the string library; the program is always the
// desktop's opener, started with a fixed argument: no command comes from settings, and no tool
// of the other system (its control panel, command interpreter, clipboard viewer) has a stand-in.
struct RunTool {
  unsigned text_id;
  bool program_file;  // opens the program folder's file named by the entry's text, else the root
};
constexpr RunTool kRunTools[] = {{16099, false}, {16100, true}};

// Null means screen_facts answers. read_display looks at this on each call, so a change takes
// effect at once.
SysInfoDisplayFn display_facts = nullptr;

std::string load(unsigned id) { return String_Load(id); }

std::string kilobytes_text(std::uint64_t kb) {
  const std::string format = load(kStringKilobytes);
  return osprintf_string(format.c_str(), SysInfo_FormatThousands(kb));
}

// The free space of the file system holding the folder, or of the nearest folder above it that
// exists (the folder may not have been made yet); the current folder for an empty path.
std::string free_space_text(const char* folder) {
  std::string path = folder != nullptr && folder[0] != 0 ? folder : ".";
  // For /home/u/new/sub the tries are that path, /home/u/new, /home/u and so on until one answers.
  // Each pass shortens the path, so the loop ends.
  for (;;) {
    std::uint64_t free_bytes = 0;
    if (GetDiskFreeSpaceEx(path.c_str(), &free_bytes, nullptr, nullptr)) {
      return kilobytes_text(free_bytes / 1024);
    }
    const std::size_t cut = path.find_last_of("/\\");
    // A relative name without a separator and the root itself have no parent left to try.
    if (cut == std::string::npos || path.size() <= 1) return load(kStringCannotRead);
    // A cut at 0 keeps the leading slash, so /data goes on to the root and not to an empty path.
    path.resize(cut == 0 ? 1 : cut);
  }
}

std::string memory_text() {
  struct sysinfo facts;
  if (::sysinfo(&facts) != 0) return load(kStringCannotRead);
  // Widened to 64 bits before the multiplication, as the product can pass 32 bits: 4,194,304 units
  // of 4096 bytes are 17,179,869,184 bytes, shown as 16,777,216 KB.
  return kilobytes_text(static_cast<std::uint64_t>(facts.totalram) * facts.mem_unit / 1024);
}

// Parts count from 0. For "Laser,DRV,LPT1" and n = 2 the commas at 5 and 9 are passed and the part
// starts at 10; with no further comma it runs to the end. Too few commas give an empty text.
std::string field(const std::string& list, int n) {
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) {
    start = list.find(',', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  return list.substr(start, list.find(',', start) - start);
}

std::string printer_text(const SysInfoInit& init) {
  std::string name = init.printer_name != nullptr ? init.printer_name : "";
  std::string driver = init.printer_driver != nullptr ? init.printer_driver : "";
  std::string port = init.printer_port != nullptr ? init.printer_port : "";
  // Unless driver and port both came separately, the name is read as one list of the form
  // name,driver,port, and its parts replace all three.
  if (driver.empty() || port.empty()) {
    const std::string all = name;
    name = field(all, 0);
    driver = field(all, 1);
    port = field(all, 2);
  }
  std::string text = name;
  if (!driver.empty()) text += " (" + driver + ")";
  if (!port.empty()) {
    // A port listed in the "Network" section shows that entry first and then the port itself, each
    // after the joining string. Without a port there is nothing to look up.
    char network[256] = "";
    GetProfileString("Network", port.c_str(), "", network, sizeof network);
    if (network[0] != 0) text += load(kStringOn) + network;
    text += load(kStringOn) + port;
  }
  return text;
}

// The processor as the usage record names it: only the three kinds it knows.
std::string processor_kind() {
  utsname names;
  if (::uname(&names) != 0) return "";
  const std::string machine = names.machine;
  if (machine == "i386") return "386";
  if (machine == "i486") return "486";
  // A 64-bit x86 machine counts as the highest kind here. Others, such as aarch64, give an empty
  // text, which AQSysInfo leaves out of the record.
  if (machine == "i586" || machine == "i686" || machine == "x86_64") return "Pentium";
  return "";
}

// The processor's own name when the system gives one, else its kind.
std::string processor_text() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  std::size_t read = 0;
  // The limit is tested before each line, so the line that crosses it is still read whole.
  while (read < kCpuInfoLimit && std::getline(in, line)) {
    read += line.size() + 1;
    if (line.rfind("model name", 0) != 0) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) break;
    std::string name = line.substr(colon + 1, 128);
    // A value of blanks only is erased completely, because the search then answers npos; the loop
    // goes on to the next processor's line.
    name.erase(0, name.find_first_not_of(" \t"));
    if (!name.empty()) return name;
  }
  return processor_kind();
}

// The screen as the display backend and a screen context see it.
bool screen_facts(SysInfoDisplay* facts) {
  // The null window gives a context for the whole screen. It has to be held until the last
  // GetDeviceCaps call and released after it.
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return false;
  facts->driver = display().name();
  const char* x_display = std::getenv("DISPLAY");
  facts->description = facts->driver == "headless" || x_display == nullptr
                           ? std::string("offscreen surfaces")
                           : std::string("X display ") + x_display;
  facts->planes = GetDeviceCaps(dc, PLANES);
  facts->bits_per_pixel = GetDeviceCaps(dc, BITSPIXEL);
  facts->palette_size =
      (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) ? GetDeviceCaps(dc, SIZEPALETTE) : 0;
  facts->width = GetDeviceCaps(dc, HORZRES);
  facts->height = GetDeviceCaps(dc, VERTRES);
  ReleaseDC(nullptr, dc);
  return true;
}

bool read_display(SysInfoDisplay* facts) {
  const SysInfoDisplayFn fn = display_facts != nullptr ? display_facts : screen_facts;
  // A source that answers true but gives a zero or negative size counts as unreadable too.
  return fn(facts) && facts->width > 0 && facts->height > 0;
}

std::string resolution_text(const SysInfoDisplay& facts) {
  return osprintf_string("%d x %d", facts.width, facts.height);
}

std::string color_text(const SysInfoDisplay& facts) {
  return osprintf_string("%lu", static_cast<long long>(SysInfo_ColorCount(
                                    facts.planes, facts.bits_per_pixel, facts.palette_size)));
}

// An entry whose string is empty is left out and the later ones move up: without text 16099, index
// 0 is the entry of 16100. An index is therefore a position in this list, not in kRunTools.
std::vector<RunTool> run_tools() {
  std::vector<RunTool> tools;
  for (const RunTool& tool : kRunTools) {
    if (!load(tool.text_id).empty()) tools.push_back(tool);
  }
  return tools;
}

// The file of the program folder an entry names; empty when there is none or the text is more
// than a plain file name.
std::string program_file(const std::string& name) {
  // Only a plain name goes on to the lookup: "notes.txt" passes, while "../notes.txt", ".notes"
  // and "sub/notes.txt" give an empty text.
  if (name.empty() || name.front() == '.' || name.find_first_of("/\\") != std::string::npos) {
    return "";
  }
  return find_data_file(name);
}

// Answers 0, the failure result of SysInfo_RunEntry, so that the caller can return it directly.
int run_warning(HWND owner, unsigned text_id) {
  const std::string caption = load(kStringRunCaption);
  const std::string text = load(text_id);
  MessageBox(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  return 0;
}

}  // namespace

SysInfoDisplayFn SysInfo_SetDisplayFacts(SysInfoDisplayFn fn) {
  // Null puts screen_facts back.
  display_facts = fn;
  return fn;
}

int SysInfo_GetTempDir(char* buffer, WORD length) {
  char path[kMaxPath] = "";
  GetTempPath(sizeof path, path);
  if (buffer == nullptr || length == 0) return 0;
  // The text is cut to fit and still ends with a zero: "/tmp/" in a buffer of 5 becomes "/tmp",
  // and the answer is 4, the length kept.
  std::snprintf(buffer, length, "%s", path);
  return static_cast<int>(std::strlen(buffer));
}

unsigned long SysInfo_ColorCount(int planes, int bits_per_pixel, int palette_size) {
  constexpr unsigned long kTrueColor = 16777216;
  // Raising planes to at least 0 keeps the shift count from going negative. One plane with 8 bits
  // gives b = 8 and 256 colours; 32 bits are past the limit and give 16,777,216.
  const int b = std::max(std::max(planes, 0), bits_per_pixel);
  unsigned long colors = b < 25 && b >= 0 ? 1UL << b : kTrueColor;
  // The sign is tested first, as a negative size cast to unsigned long would beat the other count.
  if (palette_size > 0 && static_cast<unsigned long>(palette_size) > colors) colors = palette_size;
  return colors == 0 ? kTrueColor : colors;
}

unsigned long SysInfo_GetNumColors(HDC dc) {
  const bool palette = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
  return SysInfo_ColorCount(GetDeviceCaps(dc, PLANES), GetDeviceCaps(dc, BITSPIXEL),
                            palette ? GetDeviceCaps(dc, SIZEPALETTE) : 0);
}

std::string SysInfo_FormatThousands(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Working from the right keeps the positions still to come valid: 1234567 gets commas at 4 and
  // then at 1. Three digits start at 0 and get none.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

// Each row carries its control number and the dialog places the text by it, so the order here may
// change freely.
std::vector<SysInfoRow> SysInfo_Rows(const SysInfoInit& init) {
  const auto text = [](const char* t) { return std::string(t != nullptr ? t : ""); };
  std::vector<SysInfoRow> rows;
  rows.push_back({kSysInfoVersion, text(init.version)});
  rows.push_back({kSysInfoProgramFolder, text(init.program_folder)});
  rows.push_back({kSysInfoSaveFolder, text(init.save_folder)});
  rows.push_back({kSysInfoSaveFree, free_space_text(init.save_folder)});
  char temp[kMaxPath];
  SysInfo_GetTempDir(temp, sizeof temp);
  rows.push_back({kSysInfoTempFolder, temp});
  rows.push_back({kSysInfoTempFree, free_space_text(temp)});
  rows.push_back({kSysInfoMemory, memory_text()});

  utsname names;
  // One call serves both platform rows, so they succeed or fail together.
  const bool named = ::uname(&names) == 0;
  rows.push_back({kSysInfoPlatform, named ? std::string(names.sysname) + " " + names.machine
                                          : load(kStringCannotRead)});
  rows.push_back({kSysInfoPlatformVersion, named ? names.release : load(kStringCannotRead)});
  rows.push_back({kSysInfoConfigFolder, config_folder()});
  rows.push_back({kSysInfoPrinter, printer_text(init)});

  SysInfoDisplay display;
  if (read_display(&display)) {
    rows.push_back({kSysInfoVideoDriver, display.driver});
    rows.push_back({kSysInfoVideoDescription, display.description});
    rows.push_back({kSysInfoColors, color_text(display)});
    rows.push_back({kSysInfoResolution, resolution_text(display)});
  } else {
    // The four display controls get a row on failure as well, so the set of rows stays the same.
    for (int control :
         {kSysInfoVideoDriver, kSysInfoVideoDescription, kSysInfoColors, kSysInfoResolution}) {
      rows.push_back({control, load(kStringCannotRead)});
    }
  }

  char language[128] = "";
  GetLocaleInfo(GetUserDefaultLCID(), LOCALE_SLANGUAGE, language, sizeof language);
  rows.push_back({kSysInfoLanguage, language});
  char country[128] = "";
  GetProfileString("intl", "sCountry", "", country, sizeof country);
  rows.push_back({kSysInfoCountry, country});
  rows.push_back({kSysInfoProcessor, processor_text()});
  return rows;
}

std::vector<std::string> SysInfo_RunEntries() {
  std::vector<std::string> entries;
  for (const RunTool& tool : run_tools()) entries.push_back(load(tool.text_id));
  return entries;
}

int SysInfo_RunEntry(HWND owner, int index) {
  const std::vector<RunTool> tools = run_tools();
  if (index < 0 || index >= static_cast<int>(tools.size())) return 0;
  const RunTool& tool = tools[static_cast<std::size_t>(index)];
  // A name that is refused or has no file leaves the target empty, which is reported below as not
  // found.
  const std::string target = tool.program_file ? program_file(load(tool.text_id)) : "/";
  const std::string opener = find_program("xdg-open");
  if (target.empty() || opener.empty()) return run_warning(owner, kStringRunNotFound);
  const ProgramStart start = start_program(opener, {"xdg-open", target}, kToolWatchMs);
  switch (start.outcome) {
    // An opener that has finished and one still running when the watch time ends both count as
    // started.
    case ProgramStart::kDone:
    case ProgramStart::kRunning:
      return 1;
    case ProgramStart::kNotStarted:
      // EAGAIN goes with ENOMEM because process creation gives it when a limit on processes is
      // reached.
      if (start.error == ENOMEM || start.error == EAGAIN) {
        return run_warning(owner, kStringRunNoMemory);
      }
      return run_warning(owner, start.error == ENOENT || start.error == ENOTDIR ? kStringRunNotFound
                                                                                : kStringRunFailed);
    case ProgramStart::kFailed:
      break;
  }
  return run_warning(owner, kStringRunFailed);
}

int AQSysInfo() {
  if (!usage_recording()) return 0;
  Aq_record_group_start("System Info");
  char device[256] = "";
  const std::string missing = load(kStringCannotRead);
  // The missing text is the lookup's default, so a printer item is recorded even when no device is
  // set.
  GetProfileString("windows", "device", missing.c_str(), device, sizeof device);
  Aq_record_group_add("Printer Driver", device);
  SysInfoDisplay display;
  // The colour and resolution items are left out when the screen cannot be read, whereas the
  // dialog's rows then carry the missing text.
  if (read_display(&display)) {
    Aq_record_group_add("Num Colors", color_text(display).c_str());
    Aq_record_group_add("Display Resolution", resolution_text(display).c_str());
  }
  const std::string processor = processor_kind();
  if (!processor.empty()) Aq_record_group_add("Processor", processor.c_str());
  return 1;
}
