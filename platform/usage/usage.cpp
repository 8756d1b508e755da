/*
 * Appends usage groups and their items to a text log, opening and closing the file for each line.
 * The path and the open-group flag are shared by all calls: usage_record_to sets the first and
 * clears the second, and only a group line that was fully written sets the flag. Items are refused
 * until then. Events and features are a group start followed by one item.
 */
#include "platform/usage/usage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

constexpr off_t kLogLimit = 1 << 20;

std::string log_path;  // empty: recording is off
bool group_open = false;

std::string clean(const char* text) {
  std::string out = text != nullptr ? text : "";
  for (char& c : out) {
    // The cast keeps bytes from 0x80 up, such as UTF-8 text, from comparing as negative and being
    // blanked where char is signed.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return out;
}

// Creates the log for its owner only when it is missing, and fails if the path's last part is a
// symbolic link.
bool append(const std::string& line) {
  const int fd =
      ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  return written;
}

}  // namespace

int Aq_record_group_start(const char* group) {
  // Cleared first, so that after a failed start, items are refused instead of landing under the
  // previous group.
  group_open = false;
  if (log_path.empty()) return 0;
  struct stat st;
  // Size is checked only here, not for items, so a group is not split by a move and the log may
  // grow past the limit.
  if (::lstat(log_path.c_str(), &st) == 0 && st.st_size >= kLogLimit) {
    ::rename(log_path.c_str(), (log_path + ".1").c_str());
  }
  const time_t now = ::time(nullptr);
  tm local;
  char stamp[32] = "";
  if (::localtime_r(&now, &local) != nullptr) {
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  }
  group_open = append(std::string(stamp) + "\t" + clean(group) + "\n");
  return group_open ? 1 : 0;
}

int Aq_record_group_add(const char* item, const char* value) {
  if (log_path.empty() || !group_open) return 0;
  return append("\t" + clean(item) + "\t" + clean(value) + "\n") ? 1 : 0;
}

int Aq_record_event(const char* category, const char* name) {
  if (Aq_record_group_start(category) == 0) return 0;
  return Aq_record_group_add("event", name);
}

int Aq_record_feature(const char* name) {
  if (Aq_record_group_start("feature") == 0) return 0;
  return Aq_record_group_add("name", name);
}

void usage_record_to(const char* path) {
  log_path = path != nullptr ? path : "";
  group_open = false;
}

bool usage_recording() { return !log_path.empty(); }
