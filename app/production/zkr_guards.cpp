/*
 * Decides whether a load or an intake may start, and writes the summary lines of the stages. The
 * checks test marker files in the production root, ask the user where a marker was left behind,
 * and answer 0 to go on or 1 to stop. Their work runs inside Zkr_Run, so a raised class ends in
 * guards_verdict, which shows it and stops the stage. The summaries share the time texts and the
 * append step, and hand their class back to the caller without a message. Parsing of submission
 * names and numbered extensions stands apart and touches no file.
 */
#include "app/production/zkr_guards.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/production/zkr_files.h"
#include "app/production/zkr_folders.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_submission.h"
#include "app/production/zkr_text.h"
#include "app/production/zkr_utilities.h"
#include "app/store/check_tables.h"
#include "platform/win/message_box.h"

namespace {

constexpr const char* kGuardsCaption = "Zorvane";
// The guards show their boxes without an owner window; MB_TASKMODAL is what then blocks the other
// windows of the thread until the box is answered.
constexpr UINT kRefusal = MB_OK | MB_TASKMODAL | MB_ICONSTOP;
constexpr UINT kWarning = MB_OK | MB_TASKMODAL | MB_ICONEXCLAMATION;
constexpr UINT kQuestion = MB_OKCANCEL | MB_TASKMODAL | MB_ICONEXCLAMATION;

std::tm guards_local(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

// The members stand in the order in which the summary formats take them: start first, then the
// present.
struct SummaryTimes {
  char start_date[kZkrShortTextSize];
  char start_time[kZkrShortTextSize];
  char date[kZkrShortTextSize];
  char time[kZkrShortTextSize];
};

// The clock is read once for both present texts, so a line written around midnight cannot join the
// old date to the new time.
SummaryTimes guards_times(const ZkrStageLog* log) {
  SummaryTimes times{};
  const std::tm now = guards_local(std::time(nullptr));
  const std::tm started = guards_local(log->start);
  Zkr_DateText(&started, times.start_date);
  Zkr_TimeText(&started, times.start_time);
  Zkr_DateText(&now, times.date);
  Zkr_TimeText(&now, times.time);
  return times;
}

// Appends the line to the summary file; a class of severity 1 or more is raised.
void guards_append(const std::string& path, const char* line) {
  // The append reports by its return value, so the class is turned into a raise for the Zkr_Run
  // around the summary. A class of severity 0 is dropped and the summary counts as written.
  const ZkrError result = ZkrStageLog_Append(path.c_str(), line);
  if (Zkr_ErrorSeverity(result) >= 1) Zkr_Error(result, __FILE__, __LINE__);
}

// There may be no record at all here, so the reference is set with null and not with a path.
[[noreturn]] void guards_no_log() {
  Zkr_SetErrorText(kZkrLogWrite, nullptr);
  Zkr_Error(kZkrLogWrite, __FILE__, __LINE__);
}

std::string guards_summary_file(const std::string& folder, const char* name) {
  return folder + name + Zkr_String(kZkrTextSummaryExtension);
}

// Load and merge summaries share one line: both dates and times, then count4 down to count1.
ZkrError guards_counts_summary(ZkrStageLog* log, unsigned format_id, bool beside_log,
                               const char* name) {
  return Zkr_Run(kZkrLogWrite, nullptr, [&] {
    if (log == nullptr || log->path[0] == '\0') guards_no_log();
    const SummaryTimes t = guards_times(log);
    char format[kZkrStringSize];
    Zkr_LoadString(format_id, format, sizeof format);
    char line[kZkrLogLineSize];
    // The loaded text serves as the format, so it must take four strings and then four unsigned
    // longs in this order. The casts match the counters to the long conversions whatever their own
    // width is.
    std::snprintf(line, sizeof line, format, t.start_date, t.start_time, t.date, t.time,
                  static_cast<unsigned long>(log->count4), static_cast<unsigned long>(log->count3),
                  static_cast<unsigned long>(log->count2), static_cast<unsigned long>(log->count1));
    std::string folder;
    if (beside_log) {
      // parent_path drops the slash, which is put back for joining the name. A log path without a
      // folder gives an empty string; adding a slash to that would move the summary to the file
      // system's root.
      folder = std::filesystem::path(log->path).parent_path().string();
      if (!folder.empty()) folder += '/';
    } else {
      folder = ZkrFolder_Group2(kZkrNoGroup);
    }
    guards_append(guards_summary_file(folder, name), line);
  });
}

std::string guards_root_file(unsigned text_id) { return ZkrFolder_Root() + Zkr_String(text_id); }

// The first eight characters of the file, opened exclusively; false when it cannot be opened or
// holds fewer.
bool guards_read_number(const std::string& path, char* digits) {
  // digits needs kZkrSequenceDigits + 1 bytes, as a NUL is set behind whatever was read. When the
  // file cannot be opened, digits is left untouched, so it may be used only after true.
  const int fd = Zkr_OpenRetry(path.c_str(), kZkrOpenRead | kZkrOpenExclusive, kZkrRetryPause);
  if (fd < 0) return false;
  std::size_t got = 0;
  while (got < kZkrSequenceDigits) {
    // read may deliver fewer bytes than asked for, so the loop goes on until eight are there, the
    // file ends or an error comes.
    const ssize_t n = read(fd, digits + got, kZkrSequenceDigits - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  Zkr_CloseRetry(fd, kZkrRetryPause);
  digits[got] = '\0';
  return got == kZkrSequenceDigits;
}

// The number must be the whole name or be followed by a dot: for 00001234 both "00001234" and
// "00001234.GVX" match, but "000012345.GVX" does not.
bool guards_is_number_file(const std::string& name, const std::string& number) {
  if (name.compare(0, number.size(), number) != 0) return false;
  return name.size() == number.size() || name[number.size()] == '.';
}

// Moves every file of the number from the folder into the problem folder. A file that cannot be
// moved is kept where it is (never deleted without its copy), and its path is returned in failed.
void guards_move_number_files(const std::string& folder, const std::string& number,
                              const std::string& problems, std::string* failed) {
  std::error_code error;
  // The names are collected before anything is moved, because changing a folder while iterating
  // over it leaves open which entries the iterator still delivers. A folder that cannot be opened
  // sets the error code and gives no names.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!entry.is_regular_file(error)) continue;
    const std::string name = entry.path().filename().string();
    if (guards_is_number_file(name, number)) names.push_back(name);
  }
  for (const std::string& name : names) {
    const std::string source = folder + name;
    const std::string target = problems + name;
    // The target comes first in this call, the source second.
    if (Zkr_MoveFile(target.c_str(), source.c_str()) == kZkrNone) continue;
    // Only the first failure is kept for the message; the remaining files are still tried.
    if (failed->empty()) *failed = source;
  }
}

// A guard that failed itself stops the stage after saying why.
int guards_verdict(ZkrError failed, int result) {
  if (failed == kZkrNone) return result;
  char text[kZkrTextSize];
  MessageBox(nullptr, Zkr_ErrorText(failed, text), kGuardsCaption, kRefusal);
  return 1;
}

}  // namespace

// The counters grow even when the record has no file, so LOG_WRITE from here does not mean that
// the numbers were lost.
ZkrError ZkrStageLog_AddCounts(ZkrStageLog* log, std::uint32_t n1, std::uint32_t n2,
                               std::uint32_t n3, std::uint32_t n4) {
  if (log == nullptr) return kZkrLogWrite;
  log->count1 += n1;
  log->count2 += n2;
  log->count3 += n3;
  log->count4 += n4;
  return log->path[0] == '\0' ? kZkrLogWrite : kZkrNone;
}

ZkrError ZkrStageLog_LoadSummary(ZkrStageLog* log, int /*failure*/) {
  return guards_counts_summary(log, kZkrTextLoadSummary, false, "ZKRLOAD");
}

ZkrError ZkrStageLog_MungeSummary(ZkrStageLog* log) {
  return guards_counts_summary(log, kZkrTextMungeSummary, true, "ZKRMUNGE");
}

// This line carries only count2 and count1, followed by the text for the kind of intake, so its
// format takes six values and ends with a string, unlike that of the load and merge lines.
ZkrError ZkrStageLog_InSummary(ZkrStageLog* log, bool disk_information) {
  return Zkr_Run(kZkrLogWrite, nullptr, [&] {
    if (log == nullptr || log->path[0] == '\0') guards_no_log();
    const SummaryTimes t = guards_times(log);
    char format[kZkrStringSize];
    Zkr_LoadString(kZkrTextInSummary, format, sizeof format);
    char mode[kZkrStringSize];
    Zkr_LoadString(disk_information ? kZkrTextInDiskInfo : kZkrTextInEntry, mode, sizeof mode);
    char line[kZkrLogLineSize];
    std::snprintf(line, sizeof line, format, t.start_date, t.start_time, t.date, t.time,
                  static_cast<unsigned long>(log->count2), static_cast<unsigned long>(log->count1),
                  mode);
    guards_append(guards_summary_file(ZkrFolder_Group2(kZkrNoGroup), "ZKRIN"), line);
  });
}

// Stopping is the starting value, so the missing sequence file needs no assignment of its own.
// Later steps switch result to 0 and back as the decision changes, which makes the place of each
// return matter.
int ZkrLoad_CheckSequence() {
  int result = 1;
  const ZkrError failed = Zkr_Run(kZkrSeqBad, nullptr, [&] {
    const std::string sequence = guards_root_file(kZkrTextSequenceFile);
    const std::string marker = guards_root_file(kZkrTextLoadMarker);
    if (!Zkr_Exists(sequence.c_str())) {
      MessageBox(nullptr,
                 "There is no SEQUENCE.DAT file in the root directory.\n"
                 "Contact the supervisor or call Tech Support for help",
                 kGuardsCaption, kRefusal);
      return;
    }
    // From here a quiet return lets the load go on: when there is no marker, when either number
    // cannot be read in full, or when the sequence has not passed the marker.
    result = 0;
    if (!Zkr_Exists(marker.c_str())) return;
    char marker_digits[kZkrSequenceDigits + 1];
    char sequence_digits[kZkrSequenceDigits + 1];
    if (!guards_read_number(marker, marker_digits) ||
        !guards_read_number(sequence, sequence_digits)) {
      return;
    }
    const long first = std::strtol(marker_digits, nullptr, 10);
    // The sequence file is read as the next number to give out, so the last one used is one less.
    // Marker 00000120 with sequence 00000122 gives 120 to 121, two numbers to deal with. Sequence
    // 00000120 gives 119, which is below the marker, and nothing is asked. Base 10 keeps the
    // leading zeros from being read as octal.
    const long last = std::strtol(sequence_digits, nullptr, 10) - 1;
    if (last < first) return;
    char text[kZkrTextSize];
    // Back to stopping before the questions, so that a Cancel or a failed move ends the stage.
    result = 1;
    // The difference is one less than the count of numbers: 120 to 121 is 1 and is offered, 120 to
    // 122 is 2 and is refused.
    if (last - first >= 2) {
      std::snprintf(text, sizeof text,
                    "It seems the last ZKRLoad process was not properly terminated.\n"
                    "The gap between %s - %s is too big."
                    "\nCheck the files or call Tech Support for help",
                    marker_digits, sequence_digits);
      MessageBox(nullptr, text, kGuardsCaption, kRefusal);
      return;
    }
    char last_text[kZkrShortTextSize];
    std::snprintf(last_text, sizeof last_text, Zkr_String(kZkrTextNumber), last);
    std::snprintf(text, sizeof text,
                  "It seems the last ZKRLoad process was not properly terminated.\n"
                  "The files with the sequence %s - %s may be bad.",
                  marker_digits, last_text);
    MessageBox(nullptr, text, kGuardsCaption, kWarning);
    const int answer = MessageBox(
        nullptr,
        "If you want to delete all related files then continue the process, click OK button.\n"
        "If you want to check those files, click Cancel button.",
        kGuardsCaption, kQuestion);
    MessageBox(nullptr, "CAUTION: All related disks may need to be reprocessed.", kGuardsCaption,
               kWarning);
    if (answer != IDOK) return;
    const std::string problems = ZkrFolder_Sub4();
    std::string kept;
    for (long n = first; n <= last; ++n) {
      char number[kZkrShortTextSize];
      std::snprintf(number, sizeof number, Zkr_String(kZkrTextNumber), n);
      // The group folders are worked out for each number, since two neighbours can lie in
      // different groups: 499 belongs to group 0 and 500 to group 500.
      for (const std::string& folder : {ZkrFolder_Group3(n), ZkrFolder_Group2(n), ZkrFolder_Sub1()}) {
        guards_move_number_files(folder, number, problems, &kept);
      }
    }
    if (!kept.empty()) {
      // The marker stays: the next load finds the same numbers and asks again.
      std::snprintf(text, sizeof text,
                    "Can't move %s\nto %s.\nCheck the files or call Tech Support for help",
                    kept.c_str(), problems.c_str());
      MessageBox(nullptr, text, kGuardsCaption, kRefusal);
      return;
    }
    // The marker goes last, once all the moves have succeeded. If it cannot be deleted, the raise
    // skips the 0 below and guards_verdict stops the load.
    const ZkrError deleted = Zkr_DeleteFile(marker.c_str());
    if (deleted != kZkrNone) Zkr_Error(deleted, __FILE__, __LINE__);
    result = 0;
  });
  return guards_verdict(failed, result);
}

// The path is filled in before the markers are tested, so the caller gets it even when the answer
// is 1. It stays empty only when building the marker names raises.
int ZkrIn_CheckRunning(char* marker_path) {
  marker_path[0] = '\0';
  int result = 1;
  const ZkrError failed = Zkr_Run(kZkrFileCreate, nullptr, [&] {
    const std::string daily = guards_root_file(kZkrTextDailyMarker);
    const std::string marker = guards_root_file(kZkrTextIntakeMarker);
    std::snprintf(marker_path, kZkrPathSize, "%s", marker.c_str());
    if (Zkr_Exists(daily.c_str())) {
      MessageBox(nullptr,
                 "It seems ZKRDaily is processing or ZKRDaily was not successfully done.\n"
                 "It is strongly recommended\n"
                 "Do NOT processing ZKRDaily and ZKRIn at the same time.\n"
                 "Call Tech Support for help",
                 kGuardsCaption, kRefusal);
      return;
    }
    if (Zkr_Exists(marker.c_str())) {
      const int answer =
          MessageBox(nullptr,
                     "It seems ZKRIn is processing or ZKRIn was not properly terminated.\n"
                     "If you still want to process ZKRIn, click OK button.\n"
                     "If you want to check then process, click Cancel button.",
                     kGuardsCaption, kQuestion);
      // On OK the stage runs under the marker that is already there; it is not created again.
      result = answer == IDOK ? 0 : 1;
      return;
    }
    // O_EXCL makes test and creation one step. If another intake creates the marker after the
    // existence test above, this open fails and the stage stops instead of sharing the marker.
    const int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      char text[kZkrTextSize];
      std::snprintf(text, sizeof text, "Can't create %s", Zkr_String(kZkrTextIntakeMarker));
      MessageBox(nullptr, text, kGuardsCaption, kRefusal);
      return;
    }
    // The marker is left empty, since its presence alone is what the next check looks at.
    close(fd);
    result = 0;
  });
  return guards_verdict(failed, result);
}

namespace {

// The cast matters because isdigit is undefined for negative values, which a plain char above 127
// can be. A NUL is no digit and ends the test.
bool guards_digits(const char* text, int count) {
  for (int i = 0; i < count; ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) return false;
  }
  return true;
}

int guards_two(const char* text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

}  // namespace

// The length is settled before any digit is read, so the fixed positions below lie inside the
// name. For example, "F9803150042" gives 15 March 1998 and number 42, while "F9803157" gives the
// same date and number 0; the 7 is only tested for being a digit. Both out arguments are written
// after the last test, so a refused name leaves them as they were.
bool Zkr_ParseSubmissionName(const char* name, std::uint16_t* number, PackedDate* date) {
  if (name == nullptr || name[0] != 'F') return false;
  const std::size_t length = std::strlen(name);
  const bool short_form = length == 8;
  if (length != 11 && !short_form) return false;
  if (!guards_digits(name + 1, short_form ? 7 : 10)) return false;
  const int year = guards_two(name + 1);
  const int month = guards_two(name + 3);
  const int day = guards_two(name + 5);
  // Four digits reach at most 9999, which fits the 16-bit number. Zero is kept for the short form,
  // so a long name ending in 0000 is refused below.
  const int value = short_form ? 0 : guards_two(name + 7) * 100 + guards_two(name + 9);
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  if (value == 0 && !short_form) return false;
  // Year 69 becomes 2069 and year 70 becomes 1970.
  const int full_year = year < 70 ? 2000 + year : 1900 + year;
  const PackedDate packed = DateSet(static_cast<std::uint16_t>(full_year),
                                    static_cast<std::uint16_t>(month),
                                    static_cast<std::uint16_t>(day), kDateExact);
  if (!Date_IsPlausible(date_low(packed), date_high(packed))) return false;
  if (number != nullptr) *number = static_cast<std::uint16_t>(value);
  if (date != nullptr) *date = packed;
  return true;
}

// Output is bounded to 8 bytes with the NUL, so part 1 of a longer extension is cut to seven
// characters. Later parts keep one letter: part 12 of ".TXT" is ".T12".
char* Zkr_NumberedExt(const char* extension, int part, char* output) {
  constexpr std::size_t kOutput = 8;
  if (part == 1) {
    std::snprintf(output, kOutput, "%s", extension);
    return output;
  }
  const char* p = extension;
  while (*p == '.') ++p;
  std::snprintf(output, kOutput, ".%c%02d", *p, part);
  return output;
}
