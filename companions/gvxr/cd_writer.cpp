/*
 * Turns an argument vector into a CdWriterJob, prepares the job's sources and settings for the
 * recording layer, and translates that layer's status and error records into what the user sees.
 * The job is the shared state: CdWriter_ParseCommandLine fills it first, and
 * CdWriter_PrepareSource and CdWriter_SetupImage work from what it left. A parsing or source step
 * that fails returns false and leaves a string id and its argument in the job. The progress and
 * error translations do not use the job; progress keeps its running totals in counters that the
 * caller holds between reports.
 */
#include "companions/gvxr/cd_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/mfc/app.h"

namespace {

// Only a to z change, whatever the locale; bytes of accented characters pass through.
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The output is written only when all three numbers were read, so a malformed address leaves the
// job's earlier one in place.
bool read_address(const char* text, std::uint8_t out[3]) {
  unsigned short h = 0, t = 0, l = 0;
  if (std::sscanf(text, "%hu:%hu:%hu", &h, &t, &l) != 3) return false;
  // Each number is kept as one byte, as the address record holds them.
  out[0] = static_cast<std::uint8_t>(h);
  out[1] = static_cast<std::uint8_t>(t);
  out[2] = static_cast<std::uint8_t>(l);
  return true;
}

// Options begin with "/", as absolute paths do here: an argument is a path when a second "/"
// comes before any "=" (no option has one in its name).
bool is_option(const std::string& arg) {
  if (arg.empty() || arg[0] != '/') return false;
  // "/VOLUME=A/B" has its "=" at 7 and its second slash at 9, so it is an option; "/home/a=b" has
  // the slash at 5, before the "=", so it is a path.
  const std::size_t slash = arg.find('/', 1), equals = arg.find('=');
  return slash == std::string::npos || (equals != std::string::npos && equals < slash);
}

bool starts_with(const std::string& text, const char* head) {
  return text.compare(0, std::strlen(head), head) == 0;
}

// The options in the order they are tried; a prefix row takes every argument that begins with
// its letters and no earlier row took.
struct OptionRow {
  const char* text;
  bool prefix;
  int CdWriterJob::*flag;  // set to `value` (null: the row's own reading)
  int value;
};

// The first matching row wins, so a new prefix row must stand after the exact rows that begin with
// its letters. Rows with value 0 switch off a setting that the job has on by default. A row with a
// null flag is handled in read_option by its text; without a branch there it is accepted and does
// nothing.
const OptionRow kOptions[] = {
    {"/?", false, nullptr, 0},
    {"/ID", true, nullptr, 0},
    {"/BATCH", false, &CdWriterJob::progress, 0},
    {"/BEEP", false, &CdWriterJob::beep, 1},
    {"/CACHE", true, nullptr, 0},
    {"/DEDUP", false, &CdWriterJob::dedup, 1},
    {"/DELETE", false, &CdWriterJob::del, 1},
    {"/EJECT", false, &CdWriterJob::eject, 1},
    {"/ENUM", false, &CdWriterJob::enumerate, 1},
    {"/FULLPATH", false, &CdWriterJob::full_path, 1},
    {"/HASCDR", false, &CdWriterJob::probe_recorder, 1},
    {"/HASASPI", false, &CdWriterJob::probe_aspi, 1},
    {"/IMPORT", false, &CdWriterJob::import, 1},
    {"/JOLIET", false, &CdWriterJob::joliet, 1},
    {"/MODE2", false, &CdWriterJob::mode2, 1},
    {"/NOCONFIRM", false, nullptr, 0},
    {"/NODOS", false, &CdWriterJob::no_dos_names, 1},
    {"/NOFINALIZE", false, &CdWriterJob::finalize, 0},
    {"/NOUNDERRUN", false, &CdWriterJob::underrun, 0},
    {"/NOVERSION", false, &CdWriterJob::no_version, 1},
    {"/RECURSE", false, &CdWriterJob::recurse, 1},
    {"/SESSION", false, &CdWriterJob::session, 1},
    {"/ARCHIVE", false, &CdWriterJob::archive_only, 1},
    {"/HIDDEN", false, &CdWriterJob::hidden, 1},
    {"/SYSTEM", false, &CdWriterJob::system, 1},
    {"/TEST", false, &CdWriterJob::test, 1},
    {"/SPEED", true, nullptr, 0},
    {"/VERIFY", false, &CdWriterJob::verify, 1},
    {"/VOLUME", true, nullptr, 0},
};

// Returns false in every case, so that a caller can record the error and leave in one statement.
bool bad_command_line(CdWriterJob& job, const std::string& argument) {
  job.failure = kCdWriterStrBadCommandLine;
  job.failure_arg = argument;
  return false;
}

// The reading of a row without a flag of its own; false for a command-line error.
bool read_option(CdWriterJob& job, const OptionRow& row, const std::string& arg) {
  const std::string text(row.text);
  // A request for help leaves the parser by the same way as a command-line error, with "/?" as the
  // argument.
  if (text == "/?") return false;
  if (text == "/ID") {
    // "/ID=h:t:l"; anything else that begins with "/ID" is no address and is passed over.
    if (starts_with(arg, "/ID=") && read_address(arg.c_str() + 4, job.writer_address)) {
      job.writer_address_given = 1;
    }
    return true;
  }
  if (text == "/CACHE") {
    unsigned short n = 0;
    // Sizes from 1 to 32 are kept. Anything else, such as "/CACHE=64" or a bare "/CACHE", gives 0,
    // with which CdWriter_SetupImage sets no cache size; it is not an error.
    job.cache_size = std::sscanf(arg.c_str(), "/CACHE=%hu", &n) == 1 && n >= 1 && n <= 32 ? n : 0;
    return true;
  }
  if (text == "/SPEED") {
    unsigned short n = 0;
    // An option without a readable number gives 6, the code that CdWriter_SpeedCode also returns
    // for 12 and for unlisted speeds. Without the option the job keeps its own default, 2.
    job.speed_code = std::sscanf(arg.c_str(), "/SPEED=%hu", &n) == 1 ? CdWriter_SpeedCode(n) : 6;
    return true;
  }
  if (text == "/VOLUME") {
    // The whole rest of the argument is the name: an argument vector keeps a blank inside it.
    if (!starts_with(arg, "/VOLUME=")) return false;
    // The 8 is the length of "/VOLUME=". The name comes from the upper-cased argument, so
    // "/volume=My Disc" gives "MY DISC".
    const std::string name = arg.substr(8);
    if (name.empty() || name.size() > kCdWriterVolumeMax) return false;
    job.volume_name = name;
    return true;
  }
  return true;  // /NOCONFIRM
}

std::string file_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string marker_text(int number) {
  std::string format = AfxLoadString(kCdWriterStrMarker);
  char digits[8];
  // The number is padded to three digits: 7 becomes "007".
  std::snprintf(digits, sizeof digits, "%03d", number);
  // The marker's "%03d" is replaced, not used as a format: the path holds the user's own text.
  const std::size_t at = format.find("%03d");
  if (at != std::string::npos) format.replace(at, 4, digits);
  return format;
}

}  // namespace

// The codes are not consecutive (7, 9 and 14 are not used), so they cannot be computed from the
// speed.
std::uint16_t CdWriter_SpeedCode(std::uint16_t n) {
  switch (n) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 4:
      return 2;
    case 6:
      return 3;
    case 8:
      return 4;
    case 10:
      return 5;
    case 12:
      return 6;
    case 16:
      return 8;
    case 20:
      return 10;
    case 24:
      return 11;
    case 32:
      return 12;
    case 40:
      return 13;
    case 48:
      return 15;
    default:
      return 6;
  }
}

bool CdWriter_ParseCommandLine(CdWriterJob& job, const std::vector<std::string>& args) {
  // The environment is read before the arguments, so a valid "/ID=" option replaces its address.
  if (const char* env = std::getenv("CDWRITER_ID")) {
    if (read_address(env, job.writer_address)) job.writer_address_given = 1;
  }
  int positional = 0;
  for (const std::string& given : args) {
    if (given.size() > kCdWriterArgMax) return bad_command_line(job, given.substr(0, 40) + "...");
    // Options are matched on the upper-cased copy; paths are stored from the argument as given,
    // because case counts in file names.
    const std::string arg = upper(given);
    if (!is_option(arg)) {
      ++positional;
      if (positional == 1) {
        job.source_path = given;
      } else if (positional == 2 && given.size() <= kCdWriterImageMax) {
        job.image_path = given;
      } else {
        return bad_command_line(job, given);
      }
      continue;
    }
    const OptionRow* row = nullptr;
    for (const OptionRow& r : kOptions) {
      // An exact row needs the whole argument: "/TESTX" matches no row and is an error, while
      // "/SPEEDX" is taken by the "/SPEED" prefix.
      if (r.prefix ? starts_with(arg, r.text) : arg == r.text) {
        row = &r;
        break;
      }
    }
    if (row == nullptr) return bad_command_line(job, given);
    if (row->flag != nullptr) {
      job.*(row->flag) = row->value;
    } else if (!read_option(job, *row, arg)) {
      return bad_command_line(job, given);
    }
  }
  // Only the device list and the two hardware probes can run without a source.
  if (job.source_path.empty() && !job.enumerate && !job.probe_recorder && !job.probe_aspi) {
    return bad_command_line(job, "");
  }
  return true;
}

bool CdWriter_FindOnDisc(const IsoEntry& root, const std::string& path) {
  const std::string marker = AfxLoadString(kCdWriterStrRoot) + "/";
  // The search starts behind the marker, or at the path's start when there is none:
  // "/t/b-root/home/a.fbc" is looked up as "home/a.fbc".
  std::size_t at = path.find(marker);
  at = at == std::string::npos ? 0 : at + marker.size();
  while (at < path.size() && path[at] == '/') ++at;  // the system's root stands for the drive
  const IsoEntry* folder = &root;
  // Each pass takes one part of the path. A part followed by a slash must be a folder, which the
  // next pass searches; the last part must be a file.
  for (;;) {
    const std::size_t slash = path.find('/', at);
    const std::string part =
        path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (slash == std::string::npos) {
      // A path that ends in a slash, or has nothing left after the leading slashes, counts as
      // found once its folders were.
      if (part.empty()) return true;
      const IsoEntry* file = Iso_FindChild(*folder, part);
      return file != nullptr && !file->folder;
    }
    const IsoEntry* sub = Iso_FindChild(*folder, part);
    if (sub == nullptr || !sub->folder) return false;
    folder = sub;
    at = slash + 1;
  }
}

// Appends to the job's source texts, so the caller clears them first; after a failure the lines
// read so far are still there.
bool CdWriter_ReadListFile(CdWriterJob& job, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    job.failure = kCdWriterStrListUnreadable;
    job.failure_arg = path;
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    // The file is read in binary, so a line ended by CR LF still has its CR here, which would
    // become part of the file name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kCdWriterListLineMax) {
      job.failure = kCdWriterStrListLine;
      job.failure_arg = path;
      return false;
    }
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    // Tested before the line is added: 100 names fit and the next one fails the job. Blank lines
    // were skipped above and do not count.
    if (static_cast<int>(job.source_texts.size()) >= kCdWriterSourcesMax) {
      job.failure = kCdWriterStrListTooLong;
      job.failure_arg = path;
      return false;
    }
    job.source_texts.push_back(line);
  }
  if (job.source_texts.empty()) {
    job.failure = kCdWriterStrListEmpty;
    job.failure_arg = path;
    return false;
  }
  return true;
}

bool CdWriter_PrepareSource(CdWriterJob& job) {
  // The name as given is kept apart, because the numbering, the cut at the root folder and the
  // final store to source_path all change the working one.
  const std::string argument = job.source_path;
  std::string working = argument;
  try {
    std::unique_ptr<IsoSessionInfo> previous = CdRec_ReadPreviousSession(job.writer, true);
    // A session whose root is empty counts as none, which also switches the import off further
    // down.
    job.previous_session_found = previous != nullptr && !previous->root.children.empty();
    if (job.dedup) {
      std::size_t insert_at = std::string::npos;
      // Looks from the end for the place of the number: before the last dot, or at the end when a
      // slash comes first. "/b/tree.fbc" gets it at 7, before ".fbc"; "/b.d/tree" gets it at the
      // end, so a dot in a folder's name is not taken. A name with neither is not numbered.
      for (std::size_t i = working.size(); i-- > 0;) {
        if (working[i] == '.') {
          insert_at = i;
          break;
        }
        if (working[i] == '/') {
          insert_at = working.size();
          break;
        }
      }
      if (insert_at != std::string::npos) {
        const auto name_for = [&](int n) {
          std::string name = working;
          name.insert(insert_at, marker_text(n));
          return name;
        };
        int number = 1;
        if (job.previous_session_found) {
          // Takes the first number whose name is not on the disc. Numbers 1 to 997 are looked up;
          // if all are taken, the loop ends with 998, which is used without a lookup.
          for (number = 1; number < 998; ++number) {
            if (!CdWriter_FindOnDisc(previous->root, name_for(number))) break;
          }
        }
        const std::string renamed = name_for(number);
        // A source that cannot be renamed keeps its name: the backup is then written under it
        // rather than naming a file that is not there.
        if (std::rename(working.c_str(), renamed.c_str()) == 0) working = renamed;
      }
    }
  } catch (const CdRecException&) {
    // The disc could not be read: the backup goes on under its own name.
    working = argument;
  }
  job.final_source_path = working;

  const std::string root = AfxLoadString(kCdWriterStrRoot);
  const std::size_t at = working.find(root);
  if (at != std::string::npos) {
    // With the root string in the path, the whole folder is the source: "/t/b-root/home/a.fbc"
    // gives "home/a.fbc" as the name on the disc and "/t/b-root" as the source. The size test
    // keeps substr from throwing when the path ends with the root itself.
    job.name_on_disc =
        at + root.size() < working.size() ? working.substr(at + root.size() + 1) : "";
    working.resize(at + root.size());
    job.recurse = 1;
    // Taken from the argument, since the working path may carry a number and has just been cut to
    // the root folder. "tree.fbc" becomes "tree.gvx".
    std::string family = file_name_of(argument);
    if (family.size() >= 4 && (family.compare(family.size() - 4, 4, ".FBC") == 0 ||
                               family.compare(family.size() - 4, 4, ".fbc") == 0)) {
      family.replace(family.size() - 4, 4, ".gvx");
    }
    job.family_file_name = family;
  } else {
    // The name the backup has on the disc is the one it was numbered to.
    job.name_on_disc = file_name_of(working);
    job.family_file_name = argument;
  }
  if (!job.previous_session_found) job.import = 0;

  job.source_texts.clear();
  // A leading "@" names a list file whose lines become the sources; source_path then keeps the
  // argument as it was given.
  if (!working.empty() && working[0] == '@') {
    if (!CdWriter_ReadListFile(job, working.substr(1))) return false;
  } else {
    job.source_path = working;
    job.source_texts.push_back(working);
  }
  // Each source points into the text of the same index, so the sources are filled only when the
  // list is complete. Adding to or changing source_texts afterwards can leave the paths dangling.
  job.sources.assign(job.source_texts.size(), CdWriterSource{});
  for (std::size_t i = 0; i < job.sources.size(); ++i) {
    CdWriterSource& s = job.sources[i];
    s.path = job.source_texts[i].data();
    s.full_path = job.full_path;
    s.joliet = job.joliet;
    s.recurse = job.recurse;
    s.hidden = job.hidden;
    s.system = job.system;
    s.archive_only = job.archive_only;
  }
  return true;
}

std::string CdWriter_ListDevices() {
  CdRecDevice devices[32];
  std::string text;
  // Reads the array that both queries share, so it must run after the first query and before the
  // second one overwrites it. The devices are listed from last to first.
  const auto lines = [&](int n) {
    for (int i = n - 1; i >= 0; --i) {
      const CdRecDevice& d = devices[i];
      char line[160];
      std::snprintf(line, sizeof line, "  HA #%u - SCSI ID #%u - %-8s %-16s %-4s (%u:%u:%u)\r\n",
                    d.host, d.target, d.vendor, d.product, d.revision, d.host, d.target, d.lun);
      text += line;
    }
  };
  int n = CdRec_ListDevices(kCdRecClassRecorder, devices, 32);
  text += n == 0 ? "No CD-Recording device found...\r\n"
                 : (n == 1 ? "CD-Recorder found...\r\n" : "CD-Recorders found...\r\n");
  lines(n);
  n = CdRec_ListDevices(kCdRecClassAll, devices, 32);
  text += n == 0 ? "\r\nNo ASPI device found...\r\n"
                 : (n == 1 ? "\r\nASPI device found...\r\n" : "\r\nASPI devices found...\r\n");
  lines(n);
  return text;
}

void CdWriter_SetupImage(CdWriterJob& job) {
  if (job.volume_name.empty()) job.volume_name = "GVQ_Backup";
  // Both settings are reset first, so a second call carries nothing over from an earlier one.
  job.image = CdImageSettings{};
  job.image.joliet = job.joliet;
  job.image.no_version = job.no_version;
  job.image.no_dos_names = job.no_dos_names;
  std::snprintf(job.image.volume_name, sizeof job.image.volume_name, "%s", job.volume_name.c_str());
  job.write = CdWriteSettings{};
  job.write.speed = static_cast<std::uint8_t>(job.speed_code);
  job.write.finalize = job.finalize;
  job.write.mode2 = job.mode2;
  job.write.reserve = job.reserve;
  job.write.session = job.session;
  job.write.underrun = job.underrun;
  job.write.test = job.test;
  job.write.verify = job.verify;
  job.write.beep = job.beep;
  job.write.zero = 0;
  job.write.progress = job.progress;
  // 0 means that no valid size was asked for, and the recording layer's own setting stays.
  if (job.cache_size != 0) CdRec_SetCacheSize(job.cache_size);
}

CdWriterProgressStep CdWriter_ProgressStep(CdWriterCounters& c, const CdRecStatus& status) {
  // An argument the report does not carry reads as 0.
  const auto arg = [&](int i) { return i < status.count ? status.args[i] : 0u; };
  // Maps the finished part to a stretch of the bar: with 50 of 200 done, share(15, 40) gives 15 +
  // 40 * 50 / 200 = 25. The product is taken in 64 bits because the counts are 32-bit; the minimum
  // keeps the bar inside its stretch, and a total of 0 gives the start.
  const auto share = [&](int from, int span) {
    return c.total == 0 ? from
                        : from + static_cast<int>(static_cast<std::uint64_t>(span) *
                                                  std::min(c.done, c.total) / c.total);
  };
  switch (status.code) {
    case 0:
      return {5, -1, false};
    case 2:
      return {8, 65, true};
    case 3:
      return {0, 70, true};
    case 25:
      // Codes 25, 32 and 35 each begin a count and reset the counters; 26, 33 and 36 add to it.
      // The caller must therefore pass the same counters for the whole run. The total is the
      // second argument here but the first one for 32 and 35.
      c.total = arg(1);
      c.done = 0;
      return {7, 15, true};
    case 26:
      c.done += arg(1);
      return {0, share(15, 40), true};
    case 27:
      return {0, 55, true};
    case 28:
      return {10, 5, true};
    case 29:
      return {0, 15, true};
    case 30:
      return {11, 55, true};
    case 31:
      return {0, 65, true};
    case 32:
      c.total = arg(0);
      c.done = 0;
      return {6, 15, true};
    case 33:
      c.done += arg(0);
      return {0, share(15, 40), true};
    case 34:
      return {0, 55, true};
    case 35:
      c.total = arg(0);
      c.done = 0;
      return {12, 70, true};
    case 36:
      c.done += arg(0);
      return {0, share(70, 30), true};
    case 37:
      return {0, 100, true};
    case 40:
      return {9, 0, true};
    case 42:
      return {0, 5, true};
    // An unlisted code leaves the text and the bar as they are and asks for no repaint.
    default:
      return {0, -1, false};
  }
}

CdWriterErrorText CdWriter_ErrorText(const CdRecError& record) {
  CdWriterErrorText out;
  if (record.main_code == kCdRecErrDevice && record.sub_code == kCdRecErrNotWritable) {
    out.title = AfxLoadString(kCdWriterStrNotWritableTitle);
    out.text = AfxLoadString(kCdWriterStrNotWritableText);
    return out;
  }
  if (record.main_code == kCdRecErrDevice && record.sub_code == kCdRecErrIllegal) {
    // Title and text stay empty here; the caller has to test drive_dialog before it shows a
    // message box.
    out.drive_dialog = true;
    return out;
  }
  out.title = CdRec_FormatMessage(record.main_code, record.main_args);
  if (record.main_code != kCdRecErrTooLarge) {
    // The last word of a main text is its code, which means nothing to the user.
    const std::size_t blank = out.title.rfind(' ');
    // Cuts at the last blank: "Write failed E12" becomes "Write failed". A text whose only blank
    // is its first character is kept whole, as cutting there would leave nothing.
    if (blank != std::string::npos && blank >= 1) out.title.resize(blank);
  }
  if (record.sub_code != 0) {
    out.text = CdRec_FormatMessage(record.sub_code, record.sub_args);
    // Drops the closing bracketed part and the one character before it: "Bad block (03)" has its
    // bracket at 10 and is cut to 9 characters, "Bad block".
    const std::size_t open = out.text.rfind('(');
    if (open != std::string::npos && open >= 1) out.text.resize(open - 1);
  }
  return out;
}
