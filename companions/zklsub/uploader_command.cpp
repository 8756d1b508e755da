// The uploader's command line, the service's replies read as text, the menu reply's settings and
// the run form.
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "companions/zklsub/uploader.h"
#include "wrapper/browser.h"
#include "wrapper/ini.h"

// Turns the program's arguments into an UploaderCommand, reads the service's replies and the proxy
// setting as text, stores menu items in the settings, and runs a child program. The parsers check
// their input before a caller gets a usable result, so the connection code can use an accepted
// origin, kind or status number directly. A menu reply passes from Uploader_ApplyMenuReply to
// Uploader_ApplyMenuBody, where each line must pass the key and item checks before it is written.
// Apart from those settings, no state is kept between calls.
extern char** environ;

namespace {

constexpr const char* kSectionMenu = "InternetMenu";
constexpr int kMaxKind = 43;
constexpr int kMenuTextRoom = 127;
constexpr int kMenuTargetRoom = 1915;
constexpr int kMenuCustomKeys = 26;
// Bits an item may carry only when the user wrote it: they make the menu start a program.
constexpr unsigned long kMenuLocalBits = 8 | 16;
const char* const kMenuFixedKeys[] = {"Online",  "Contribute", "Contact", "Find",
                                      "Publish", "Create",     "Photo"};
// The run form looks at its program this often while it waits.
constexpr int kRunPollMs = 100;

bool same_text(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Nine digits at most, so a later atoi cannot overflow an int (999999999 fits). Signs, blanks and
// an empty text are refused too.
bool digits_only(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool parse_origin(const std::string& origin, UploadService* service) {
  // Only an origin as the main program writes it: its scheme is never left out.
  if (strncasecmp(origin.c_str(), "https://", 8) != 0 && strncasecmp(origin.c_str(), "http://", 7))
    return false;
  return Upload_ParseService(origin, service);
}

// An http or https address with a host, without blanks, quotes or control characters.
bool is_plain_web_address(const std::string& text) {
  std::size_t host = 0;
  if (strncasecmp(text.c_str(), "https://", 8) == 0) {
    host = 8;
  } else if (strncasecmp(text.c_str(), "http://", 7) == 0) {
    host = 7;
  } else {
    return false;
  }
  if (text.size() <= host || text[host] == '/') return false;
  // The unsigned type matters: as signed chars, bytes from 0x80 up would be negative and fail the
  // blank test.
  for (unsigned char c : text) {
    if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'') return false;
  }
  return true;
}

bool is_menu_item_key(const std::string& key) {
  if (digits_only(key)) {
    const int n = std::atoi(key.c_str());
    // A leading zero is refused so that each item has one spelling: "7" passes, "07" and "27" do
    // not.
    return n >= 1 && n <= kMenuCustomKeys && key[0] != '0';
  }
  for (const char* fixed : kMenuFixedKeys) {
    if (same_text(key, fixed)) return true;
  }
  return false;
}

// An item definition as the menu will read it, made safe; false when its target may not be
// opened.
bool safe_menu_item(const std::string& value, std::string* safe) {
  std::string parts[3];
  std::size_t start = 0;
  // Splits at the first two bars only; the third part takes all the rest. When no bar is left,
  // start moves past the end and stops the loop, leaving the remaining parts empty.
  for (int i = 0; i < 3 && start <= value.size(); ++i) {
    const std::size_t bar = i < 2 ? value.find('|', start) : std::string::npos;
    parts[i] = value.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    start = bar == std::string::npos ? value.size() + 1 : bar + 1;
  }
  const std::string text = parts[0].substr(0, kMenuTextRoom);
  // The cut comes before the address check, so the text that is checked is the text that is
  // stored. An empty target is accepted.
  const std::string target = parts[1].substr(0, kMenuTargetRoom);
  if (!target.empty() && !is_plain_web_address(target)) return false;
  // Reading stops at the first character that is no digit, and a missing number gives 0. Flags 25
  // (16 + 8 + 1) are stored as 1.
  const unsigned long flags = std::strtoul(parts[2].substr(0, 10).c_str(), nullptr, 10);
  *safe = text + "|" + target + "|" + std::to_string(flags & ~kMenuLocalBits);
  return true;
}

}  // namespace

// The channel switch is taken out first, so the forms below can count their arguments without it.
// The rest is built in a separate command and copied out only on success; after a failure the
// caller finds job kNone, though the channel may be set.
bool Uploader_ParseCommand(const std::vector<std::string>& all, UploaderCommand* command) {
  *command = UploaderCommand{};
  std::vector<std::string> args;
  for (const std::string& arg : all) {
    if (arg.rfind("--channel=", 0) == 0 && digits_only(arg.substr(10))) {
      command->channel = std::atoi(arg.c_str() + 10);
    } else {
      args.push_back(arg);
    }
  }
  UploaderCommand parsed;
  parsed.channel = command->channel;
  if (args.empty()) return false;
  const std::string& job = args[0];
  if (job == "--upload" && args.size() == 4) {
    if (!parse_origin(args[1], &parsed.service) || !digits_only(args[2])) return false;
    parsed.kind = std::atoi(args[2].c_str());
    if (parsed.kind > kMaxKind || args[3].empty()) return false;
    parsed.file = args[3];
    parsed.job = UploaderCommand::kUpload;
  } else if (job == "--menu-query" && args.size() == 2) {
    if (!parse_origin(args[1], &parsed.service)) return false;
    parsed.kind = kUploadKindMenu;
    parsed.job = UploaderCommand::kMenuQuery;
  } else if (job == "--run" && args.size() >= 2) {
    std::size_t end = args.size();
    // Four arguments are the least that leave a program to run: "--run P --delete F" runs P and
    // deletes F. With three, "--delete" is itself taken as the program.
    if (args.size() >= 4 && args[args.size() - 2] == "--delete") {
      parsed.delete_file = args.back();
      end -= 2;
    }
    parsed.run.assign(args.begin() + 1, args.begin() + static_cast<std::ptrdiff_t>(end));
    if (parsed.run.empty() || parsed.run[0].empty()) return false;
    parsed.job = UploaderCommand::kRun;
  } else if (job == "--handoff" && args.size() == 2) {
    parsed.file = args[1];
    parsed.job = UploaderCommand::kHandOff;
  } else {
    return false;
  }
  *command = parsed;
  return true;
}

bool Uploader_ParseStatusLine(const std::string& line, UploaderStatus* status) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string::npos || blank == 0) return false;
  std::size_t end = blank + 1;
  // Takes nine digits at most, which keeps atoi in range; a tenth digit then fails the check for a
  // blank or line end below.
  while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])) &&
         end < blank + 10)
    ++end;
  if (end == blank + 1) return false;
  if (end < line.size() && line[end] != ' ' && line[end] != '\r' && line[end] != '\n') return false;
  status->status = std::atoi(line.substr(blank + 1, end - blank - 1).c_str());
  std::string text = end < line.size() && line[end] == ' ' ? line.substr(end + 1) : std::string();
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  status->text = text;
  return true;
}

int Uploader_StatusResult(int status) {
  if (status == 498 || status == 499) return kUploaderHandled;
  if (status == 500) return kUploaderUnknownError;
  return kUploaderSuccess;
}

std::string Uploader_ReplyAddress(const std::string& text) {
  const std::size_t at = text.find("http");
  if (at == std::string::npos) return {};
  const std::string address = text.substr(at);
  return is_plain_web_address(address) ? address : std::string();
}

bool Uploader_ProxySetting(std::string* host, int* port) {
  const std::string setting = Ini_GetString("Online", "Proxy", "");
  if (setting.empty()) return false;
  const std::size_t colon = setting.rfind(':');
  *host = setting.substr(0, colon);
  *port = 80;
  if (colon != std::string::npos) {
    const std::string number = setting.substr(colon + 1);
    if (!digits_only(number)) return false;
    *port = std::atoi(number.c_str());
  }
  if (host->empty() || *port < 1 || *port > 65535) return false;
  for (unsigned char c : *host) {
    if (c <= 0x20 || c >= 0x7F || c == '/' || c == '@') return false;
  }
  return true;
}

bool Uploader_InsertProxyHost(std::string* piece, const std::string& prefix) {
  const std::size_t slash = piece->find('/');
  if (slash == std::string::npos || slash == 0 || (*piece)[slash - 1] != ' ') return false;
  piece->insert(slash, prefix);
  return true;
}

bool Uploader_ApplyMenuBody(const std::string& body) {
  bool changed = false;
  std::size_t at = 0;
  while (at < body.size()) {
    std::size_t end = body.find('\n', at);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t tab1 = line.find('\t');
    // Passes a missing first tab on as npos; searching from npos + 1 would wrap round to the start
    // of the line.
    const std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) continue;
    const std::string section = line.substr(0, tab1);
    const std::string key = line.substr(tab1 + 1, tab2 - tab1 - 1);
    const std::string value = line.substr(tab2 + 1);
    std::string safe;
    if (!same_text(section, kSectionMenu) || !is_menu_item_key(key) ||
        !safe_menu_item(value, &safe)) {
      continue;
    }
    const std::string current = Ini_GetString(kSectionMenu, key.c_str(), "");
    // Compares with the cleaned definition, since that is what was stored, so the same reply
    // arriving again does not mark the menu as new.
    if (same_text(current, safe)) continue;
    Ini_PutString(kSectionMenu, key.c_str(), safe.c_str());
    changed = true;
  }
  if (changed) Ini_PutString(kSectionMenu, "InternetMenuNew", "True");
  return changed;
}

int Uploader_ApplyMenuReply(const std::string& reply) {
  if (reply.size() >= kUploaderReplyMax) return kUploaderResponseError;
  const std::size_t head_end = reply.find("\r\n\r\n");
  if (head_end == std::string::npos) return kUploaderMenuDone;
  Uploader_ApplyMenuBody(reply.substr(head_end + 4));
  return kUploaderMenuDone;
}

bool Uploader_RunCommand(const std::vector<std::string>& program, const std::string& delete_file) {
  std::vector<char*> argv;
  std::vector<std::string> words = program;
  // The pointers lead into the local copy, because posix_spawn wants writable strings; words must
  // not change after this.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // No shell and no PATH search is involved: the first word must be a path, and the arguments
  // arrive exactly as given.
  const bool started =
      !words.empty() && ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
  if (started) {
    int status = 0;
    // WNOHANG gives 0 while the program runs, which leaves time to serve the windows. The process
    // id or an error ends the loop; the program's own exit status is not passed on.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      Uploader_PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(kRunPollMs));
    }
  }
  if (!delete_file.empty()) {
    // Only the file: a folder or a device of the same name is never removed.
    struct stat st {};
    if (::lstat(delete_file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      ::unlink(delete_file.c_str());
    }
  }
  return started;
}
