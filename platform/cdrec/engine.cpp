// The recording layer's engine: start and shut down, the recorder, the previous session, and the
// write of a new session (build the image, put it on the disc, verify it).
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/cdrec/cdrec.h"
#include "platform/cdrec/cdrec_internal.h"
#include "platform/le_bytes.h"
#include "platform/win/child_process.h"

// Turns a list of source files and folders into a new disc session and puts it on a disc. A write
// finds the session's start address, gathers the sources into a tree (on top of the previous
// session's when importing), lays it out and builds it in an image file, then copies that image
// into a file standing for a disc or hands it to a recording program. Verification reads the disc
// back against the same image. Device list, callback and cache size sit in one shared state object
// that the calls below read. Failures leave as exceptions, with descriptors and temporary files
// released by destructors.
extern char** environ;

namespace {

// The state shared by the public calls. Recorder pointers handed out point into devices, so
// replacing or clearing that list leaves them dangling.
struct Engine {
  bool started = false;
  std::vector<CdRecDevice> devices;
  CdRecProgress callback = nullptr;
  void* context = nullptr;
  unsigned cache_megabytes = 0;
} engine;

constexpr std::uint32_t kDefaultBuffer = 64 * 1024;
constexpr char kClosedMark[] = "GENVORA CLOSED DISC";

// Fills the record in argument order, at most eight values a list; places not given stay zero. It
// doesn't return, so callers need no code after it.
[[noreturn]] void raise(int main_code, int sub_code, std::initializer_list<std::uint32_t> main_args,
                        std::initializer_list<std::uint32_t> sub_args) {
  CdRecError record;
  record.main_code = main_code;
  record.sub_code = sub_code;
  std::copy_n(main_args.begin(), std::min<std::size_t>(8, main_args.size()), record.main_args);
  std::copy_n(sub_args.begin(), std::min<std::size_t>(8, sub_args.size()), record.sub_args);
  throw CdRecException(record);
}

[[noreturn]] void raise_device(const CdRecDevice& w, int sub_code,
                               std::initializer_list<std::uint32_t> sub_args = {}) {
  // Host, target and LUN go first because the device message prints its first three arguments as
  // the recorder's address.
  raise(kCdRecErrDevice, sub_code, {w.host, w.target, w.lun}, sub_args);
}

// Reports that belong to writing and verifying are held back in batch mode.
void report(const CdWriteSettings* write, int code, std::initializer_list<std::uint32_t> args) {
  if (engine.callback == nullptr) return;
  // With progress off, codes 25 to 27 and 32 to 37 are dropped while the others, such as 28, 30
  // and 2, still go out. A null write lets every code through.
  const bool writing = (code >= 25 && code <= 27) || (code >= 32 && code <= 37);
  if (writing && write != nullptr && !write->progress) return;
  CdRecStatus status;
  status.code = code;
  status.count = static_cast<int>(std::min<std::size_t>(4, args.size()));
  std::copy_n(args.begin(), status.count, status.args);
  engine.callback(status, engine.context);
}

std::uint32_t buffer_bytes() {
  // The cache size is capped at 32 where it is set, so the product is at most 33554432 and fits 32
  // bits.
  return engine.cache_megabytes != 0 ? engine.cache_megabytes * 1024u * 1024u : kDefaultBuffer;
}

// Succeeds only if all the sectors were read; reaching the end of the file early is a failure.
// Reading at explicit offsets leaves the descriptor's own position alone.
bool read_fd(int fd, std::uint32_t lba, std::uint32_t count, unsigned char* out) {
  const std::size_t want = static_cast<std::size_t>(count) * kIsoSector;
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n = ::pread(fd, out + got, want - got,
                              static_cast<off_t>(lba) * kIsoSector + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// Takes a byte offset, unlike read_fd, whose address is in sectors. Short writes are continued
// from where they stopped.
bool write_fd(int fd, const unsigned char* data, std::size_t size, off_t at) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// ---- The disc of the test seam ---------------------------------------------------------------

struct FileDisc {
  // The defaults describe an empty or missing disc file: blank, open, and with no session before
  // the next one.
  bool blank = true;
  bool closed = false;
  std::uint32_t end = 0;  // the address after the newest session
};

// Reads what write_file_superblock left at the front of the file. A file too short to hold sector
// 16 counts as blank.
FileDisc file_disc_state(int fd) {
  FileDisc disc;
  unsigned char s[kIsoSector];
  // sizeof takes in the terminating null, so the compared mark is the 19 letters and spaces plus a
  // zero byte.
  if (read_fd(fd, 0, 1, s)) disc.closed = std::memcmp(s, kClosedMark, sizeof kClosedMark) == 0;
  // ISO 9660 puts the primary volume descriptor at sector 16: type byte 1, then "CD001".
  if (!read_fd(fd, 16, 1, s) || s[0] != 1 || std::memcmp(s + 1, "CD001", 5) != 0) return disc;
  disc.blank = false;
  // Offset 80 holds the volume space size, which the front copy sets to the address just past the
  // newest session.
  disc.end = Le_Get32(s, 80);
  return disc;
}

// Rounds up to a multiple: for 32, 100 becomes 131 / 32 * 32 = 128, while 96 stays 96.
std::uint32_t align_up(std::uint32_t v, std::uint32_t to) { return (v + to - 1) / to * to; }

// ---- The recording program -------------------------------------------------------------------

// Runs args and returns its exit status (-1 when it could not start), its standard output in out.
int run_capture(const std::vector<std::string>& args, std::string* out) {
  int pipe_fds[2];
  // Both pipe ends close on exec; the copy that dup2 makes on descriptor 1 doesn't inherit that
  // flag, so the child keeps just its standard output.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which therefore must stay unchanged until the spawn
  // returns.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn doesn't search PATH, so args[0] has to be the program's path.
  const int rc = ::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    return -1;
  }
  char buf[4096];
  // End of file arrives once the write end has no holder left, which is why the parent closed its
  // own copy above; otherwise this loop would wait forever.
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Output past the limit is still read but dropped, because a child facing a full pipe would
    // block and not finish.
    if (out != nullptr && out->size() < 65536) out->append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit status and gives -1, like one that didn't start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Recorder {
  std::string program;
  bool xorriso = false;
};

// xorriso is preferred and wodim is the fallback. An empty program means neither was found;
// callers test for that before running anything.
Recorder find_recorder_program() {
  Recorder r;
  r.program = find_program("xorriso");
  r.xorriso = !r.program.empty();
  if (r.program.empty()) r.program = find_program("wodim");
  return r;
}

std::vector<std::string> recorder_head(const Recorder& r, const CdRecDevice& writer) {
  std::vector<std::string> args = {r.program};
  // xorriso takes cdrecord-style options only after "-as cdrecord"; wodim understands them
  // directly.
  if (r.xorriso) {
    args.push_back("-as");
    args.push_back("cdrecord");
  }
  args.push_back("dev=" + writer.node);
  return args;
}

// The next writable address of a real disc (0 for a blank one).
std::uint32_t real_disc_next_address(const CdRecDevice& writer) {
  const Recorder r = find_recorder_program();
  if (r.program.empty()) raise_device(writer, kCdRecErrNoRecorder);
  std::vector<std::string> args = recorder_head(r, writer);
  args.push_back("-msinfo");
  std::string out;
  // A failing run is taken as a disc without sessions, which gives address 0.
  if (run_capture(args, &out) != 0) return 0;
  unsigned long last = 0, next = 0;
  // The answer is a pair, last session start and next writable address: "0,11702" gives 11702. The
  // program's messages go to standard error, which run_capture discards, so they don't get in
  // front of the pair.
  if (std::sscanf(out.c_str(), "%lu,%lu", &last, &next) != 2 || next > 0xFFFFFFFFul) return 0;
  return static_cast<std::uint32_t>(next);
}

// The speed factor of a speed code (the inverse of the writer's speed table).
unsigned speed_factor(std::uint8_t code) {
  static const unsigned kFactors[16] = {1, 2, 4, 6, 8, 10, 12, 12, 16, 16, 20, 24, 32, 40, 40, 48};
  // The mask keeps the index inside the 16 entries: code 3 gives factor 6, and so does 19.
  return kFactors[code & 15];
}

// ---- Sources ---------------------------------------------------------------------------------

void date_of(const struct stat& st, std::uint8_t out[7]) {
  std::tm tm{};
  const std::time_t t = st.st_mtime;
  gmtime_r(&t, &tm);
  // The seven-byte date of an ISO 9660 directory record counts years from 1900, so 2024 is stored
  // as 124; years outside 1900 to 2155 are clamped.
  out[0] = static_cast<std::uint8_t>(std::clamp(tm.tm_year, 0, 255));
  out[1] = static_cast<std::uint8_t>(tm.tm_mon + 1);
  out[2] = static_cast<std::uint8_t>(tm.tm_mday);
  out[3] = static_cast<std::uint8_t>(tm.tm_hour);
  out[4] = static_cast<std::uint8_t>(tm.tm_min);
  out[5] = static_cast<std::uint8_t>(tm.tm_sec);
  // The last byte is the offset from GMT, zero because the time was broken down with gmtime_r.
  out[6] = 0;
}

// Trailing slashes are dropped first, so "/data/tree/" gives "tree"; a name without a slash comes
// back whole.
std::string base_name(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Puts entry into folder; a folder of the same name is merged, a file of the same name replaced.
void place(IsoEntry& folder, IsoEntry entry) {
  for (IsoEntry& child : folder.children) {
    if (!Iso_NameEquals(child.name, entry.name)) continue;
    if (child.folder && entry.folder) {
      // Merging goes down level by level through the same rules. The folder already there keeps
      // its own name and date.
      for (IsoEntry& sub : entry.children) place(child, std::move(sub));
      return;
    }
    // This also covers a file meeting a folder of the same name: the newcomer takes the whole
    // place.
    child = std::move(entry);
    return;
  }
  folder.children.push_back(std::move(entry));
}

// The reference returned points into folder's vector of children and is valid until that vector
// changes. The path walk in add_source keeps to this, as it only goes downward and adds to the
// folder it has just reached.
IsoEntry& folder_in(IsoEntry& folder, const std::string& name) {
  for (IsoEntry& child : folder.children) {
    if (child.folder && Iso_NameEquals(child.name, name)) return child;
  }
  IsoEntry made;
  made.name = name;
  made.folder = true;
  folder.children.push_back(std::move(made));
  return folder.children.back();
}

IsoEntry file_entry(const std::string& path, const std::string& name, const struct stat& st) {
  // A file's size has to fit the 32-bit field: 4294967295 bytes pass, one more is refused.
  if (st.st_size > 0xFFFFFFFFll) raise(kCdRecErrTooLarge, 0, {0, 0}, {});
  IsoEntry e;
  e.name = name;
  e.source = path;
  e.size = static_cast<std::uint32_t>(st.st_size);
  date_of(st, e.date);
  return e;
}

// Hidden files are those whose name begins with a dot. Files here carry no archive attribute
// of their own, so every file counts as one to archive; devices, pipes and sockets (the system's
// own files) have no place on a data disc and are always left out.
void add_folder(IsoEntry& into, const std::string& path, const CdWriterSource& s, int depth) {
  // The listing is read completely and closed before any subfolder is entered, so deep trees don't
  // hold a directory open at each level.
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr)
    raise(kCdRecErrSource, kCdRecErrRead, {}, {static_cast<std::uint32_t>(errno)});
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (name[0] == '.' && !s.hidden) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  // readdir gives no fixed order; sorting makes the tree the same from run to run.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string child = path + "/" + name;
    struct stat st;
    // An entry that vanished since the listing is skipped, not treated as a failure.
    if (::lstat(child.c_str(), &st) != 0) continue;
    // A link to a file is taken as that file, with st now describing the target. Dangling links
    // and links to folders are skipped, so a link can't lead the walk round in a circle.
    if (S_ISLNK(st.st_mode) && (::stat(child.c_str(), &st) != 0 || S_ISDIR(st.st_mode))) continue;
    if (S_ISREG(st.st_mode)) {
      place(into, file_entry(child, name, st));
    } else if (S_ISDIR(st.st_mode) && s.recurse && depth < 7) {
      // The source's own contents are at depth 0 and a subfolder is entered while depth is below
      // 7, so at most seven levels of folders below the source are taken. The subtree is filled
      // first and then placed, which merges it with an imported folder of the same name.
      IsoEntry sub;
      sub.name = name;
      sub.folder = true;
      date_of(st, sub.date);
      add_folder(sub, child, s, depth + 1);
      place(into, std::move(sub));
    }
  }
}

void add_source(IsoEntry& root, const CdWriterSource& s) {
  const std::string path = s.path != nullptr ? s.path : "";
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    raise(kCdRecErrSource, kCdRecErrNotFound, {}, {static_cast<std::uint32_t>(errno)});
  }
  IsoEntry* into = &root;
  if (s.full_path) {
    // The folders of the path, without the file's own name (a folder stands for itself).
    std::string rest = S_ISDIR(st.st_mode) ? path : path.substr(0, path.rfind('/') + 1);
    // Walks the path one part at a time, making folders as needed; empty parts from leading or
    // double slashes and "." are passed over. "/home/docs/a.txt" leaves "/home/docs/", so the file
    // lands in docs inside home. For a bare "a.txt" rfind finds nothing, npos + 1 wraps to 0, and
    // the file stays in the root.
    std::size_t at = 0;
    while (at < rest.size()) {
      const std::size_t slash = rest.find('/', at);
      const std::string part =
          rest.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
      if (!part.empty() && part != ".") into = &folder_in(*into, part);
      if (slash == std::string::npos) break;
      at = slash + 1;
    }
  }
  if (S_ISDIR(st.st_mode)) {
    // The folder's contents go straight into the target; without full_path the folder's own name
    // doesn't appear on the disc.
    add_folder(*into, path, s, 0);
  } else if (S_ISREG(st.st_mode)) {
    place(*into, file_entry(path, base_name(path), st));
  } else {
    raise(kCdRecErrSource, kCdRecErrNotFound, {}, {static_cast<std::uint32_t>(ENOENT)});
  }
}

// ---- Writing ---------------------------------------------------------------------------------

struct TempImage {
  std::string path;
  // The path is set just for files made by mkstemp, so an image file the caller named is kept.
  ~TempImage() {
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// A named image is created or emptied. Otherwise a temporary file is made in TMPDIR, or in /tmp
// when that is unset or empty, and temp takes charge of removing it.
int open_image(const char* image_path, TempImage& temp) {
  if (image_path != nullptr && *image_path != 0) {
    return ::open(image_path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/gvxr-XXXXXX";
  // mkstemp writes the final name over the X characters in pattern, so the path is taken from
  // there afterwards.
  const int fd = ::mkstemp(pattern.data());
  if (fd >= 0) temp.path = pattern;
  return fd;
}

// Copies sectors of the image to the disc at `at`, reporting track progress.
void copy_to_disc(const CdRecDevice& w, int image, int disc, std::uint32_t at,
                  std::uint32_t sectors, const CdWriteSettings& write) {
  // The buffer size in whole sectors, at least one: 64 KiB of 2048-byte sectors is 32 a round.
  const std::uint32_t chunk = std::max<std::uint32_t>(1, buffer_bytes() / kIsoSector);
  std::vector<unsigned char> buf(static_cast<std::size_t>(chunk) * kIsoSector);
  report(&write, 25, {1, sectors});
  for (std::uint32_t done = 0; done < sectors;) {
    // The last round takes what is left: 100 sectors in chunks of 32 go as 32, 32, 32 and 4.
    const std::uint32_t n = std::min(chunk, sectors - done);
    // read_fd reports an early end of file and a system error alike, so a fixed EIO is given
    // instead of errno, which may not have been set.
    if (!read_fd(image, done, n, buf.data())) raise(kCdRecErrImage, kCdRecErrRead, {}, {EIO});
    if (!write_fd(disc, buf.data(), static_cast<std::size_t>(n) * kIsoSector,
                  static_cast<off_t>(at + done) * kIsoSector)) {
      raise_device(w, kCdRecErrWrite, {static_cast<std::uint32_t>(errno)});
    }
    done += n;
    // Code 26 carries the sectors of this round, not the running total; a listener adds them up
    // against the total sent with code 25.
    report(&write, 26, {1, n});
  }
  report(&write, 27, {1});
}

// Compares image and disc chunk by chunk and stops at the first difference. The image counts from
// sector 0 while the disc counts from at, the address the session was written to.
void verify(const CdRecDevice& w, int image, int disc, std::uint32_t at, std::uint32_t sectors,
            const CdWriteSettings& write) {
  const std::uint32_t chunk = std::max<std::uint32_t>(1, buffer_bytes() / kIsoSector);
  std::vector<unsigned char> a(static_cast<std::size_t>(chunk) * kIsoSector), b(a.size());
  report(&write, 35, {sectors});
  for (std::uint32_t done = 0; done < sectors;) {
    const std::uint32_t n = std::min(chunk, sectors - done);
    if (!read_fd(image, done, n, a.data())) raise(kCdRecErrImage, kCdRecErrRead, {}, {EIO});
    if (!read_fd(disc, at + done, n, b.data())) raise_device(w, kCdRecErrRead, {EIO});
    if (std::memcmp(a.data(), b.data(), static_cast<std::size_t>(n) * kIsoSector) != 0) {
      std::uint32_t i = 0;
      // Needs no bound, since the chunks are known to differ somewhere.
      while (std::memcmp(a.data() + i * kIsoSector, b.data() + i * kIsoSector, kIsoSector) == 0)
        ++i;
      // The sector reported is an address on the disc: with at 32, done 64 and i 5 it is 101.
      raise_device(w, kCdRecErrVerify, {at + done + i});
    }
    done += n;
    report(&write, 36, {n});
  }
  report(&write, 37, {});
}

// The newest session's descriptors, copied to the front of a growable file with the volume
// space reaching its end, so that a reader of the file from its start sees the newest tree.
void write_file_superblock(const CdRecDevice& w, int image, int disc, std::uint32_t end,
                           bool closed) {
  // The block covers exactly the 32 sectors reserved at the front, and sessions start at 32 or
  // later, so writing it whole touches no session data.
  std::vector<unsigned char> head(kCdRecFileAlign * kIsoSector, 0);
  // Sectors 16 to 18 of the image hold its volume descriptors; they go to the same place at the
  // front.
  if (!read_fd(image, 16, 3, head.data() + 16 * kIsoSector)) {
    raise(kCdRecErrImage, kCdRecErrRead, {}, {EIO});
  }
  for (int i = 16; i < 19; ++i) {
    unsigned char* s = head.data() + i * kIsoSector;
    // Types 1 and 2 are the primary and supplementary (Joliet) descriptors. Others, such as the
    // terminator, have no volume size and are copied unchanged.
    if ((s[0] == 1 || s[0] == 2) && std::memcmp(s + 1, "CD001", 5) == 0) {
      // ISO 9660 stores this number twice, little-endian at 80 and big-endian at 84. For
      // 0x00012345 the loop writes 00 01 23 45.
      Le_Put32(s, 80, end);
      for (int k = 0; k < 4; ++k) s[84 + k] = static_cast<unsigned char>(end >> (24 - 8 * k));
    }
  }
  // Sector 0 is otherwise zero. With the mark there, file_disc_state reports the disc closed and
  // the next CdRec_Write refuses it.
  if (closed) std::memcpy(head.data(), kClosedMark, sizeof kClosedMark);
  if (!write_fd(disc, head.data(), head.size(), 0)) {
    raise_device(w, kCdRecErrWrite, {static_cast<std::uint32_t>(errno)});
  }
}

}  // namespace

void CdRec_Start(std::uint32_t /*largest_transfer*/) {
  // Searching again replaces the whole list, so recorder pointers from before this call must not
  // be used after it.
  engine.devices = cdrec_find_devices();
  engine.started = true;
}

// Callback and cache size are reset along with the devices and have to be set again after a new
// start.
void CdRec_Shutdown() { engine = Engine{}; }

CdRecDevice* CdRec_FindRecorder(const std::uint8_t* address) {
  for (CdRecDevice& d : engine.devices) {
    if (!cdrec_is_recorder(d)) continue;
    if (address == nullptr ||
        (d.host == address[0] && d.target == address[1] && d.lun == address[2])) {
      // The pointer belongs to the engine's list; the caller doesn't free it. With a null address
      // the first recorder in list order wins.
      return &d;
    }
  }
  return nullptr;
}

int CdRec_ListDevices(std::uint32_t mask, CdRecDevice* out, int room) {
  int n = 0;
  for (const CdRecDevice& d : engine.devices) {
    if (n >= room) break;
    // Each device type has the mask bit of its number, so a CD-ROM, type 5, answers to 0x20. Bit
    // 31 means recorder, which is why type 31 is kept out of the shift. A recorder matching both
    // ways is still listed once.
    const bool wanted = ((mask & kCdRecClassRecorder) != 0 && cdrec_is_recorder(d)) ||
                        (d.type < 31 && (mask & (1u << d.type)) != 0);
    if (wanted) out[n++] = d;
  }
  return n;
}

std::unique_ptr<IsoSessionInfo> CdRec_ReadPreviousSession(CdRecDevice* writer, bool joliet) {
  // Codes 40 and 42 go out even when there is no writer or it can't be opened, so a listener sees
  // the pair. With a null settings pointer they aren't held back.
  report(nullptr, 40, {});
  std::unique_ptr<IsoSessionInfo> result;
  if (writer != nullptr) {
    const bool file = !writer->disc_file.empty();
    const int fd = ::open(file ? writer->disc_file.c_str() : writer->node.c_str(),
                          O_RDONLY | O_CLOEXEC | (file ? 0 : O_NONBLOCK));
    if (fd >= 0) {
      // A file's front sectors already describe its newest session, so reading starts at 0; a real
      // disc is read from its last session's start.
      const std::uint32_t start = file ? 0 : cdrec_last_session_start(*writer);
      const auto reader = [fd](std::uint32_t lba, std::uint32_t count, unsigned char* out) {
        return read_fd(fd, lba, count, out);
      };
      auto info = std::make_unique<IsoSessionInfo>(Iso_ReadSession(reader, start, joliet));
      ::close(fd);
      if (info->found) result = std::move(info);
    }
  }
  report(nullptr, 42, {});
  return result;
}

void CdRec_SetProgressCallback(CdRecProgress callback, void* context) {
  engine.callback = callback;
  engine.context = context;
}

// The cap keeps the byte count in buffer_bytes within range and bounds the memory that copying and
// verifying take, verifying using two buffers of this size.
void CdRec_SetCacheSize(unsigned megabytes) { engine.cache_megabytes = std::min(megabytes, 32u); }

std::vector<std::string> cdrec_recorder_args(const CdRecDevice& writer, const std::string& image,
                                             const CdWriteSettings& write) {
  const Recorder r = find_recorder_program();
  // An empty vector tells CdRec_Write that no program is installed; it must not reach run_capture,
  // which uses args[0].
  if (r.program.empty()) return {};
  std::vector<std::string> args = recorder_head(r, writer);
  // The code is turned into a factor first: code 3 gives "speed=6".
  args.push_back("speed=" + std::to_string(speed_factor(write.speed)));
  args.push_back("-tao");
  // "-multi" leaves the disc open for another session, "-nofix" leaves the session itself unfixed,
  // and "-dummy" runs with the laser off.
  if (write.session) args.push_back("-multi");
  if (!write.finalize) args.push_back("-nofix");
  if (write.test) args.push_back("-dummy");
  if (!r.xorriso && write.underrun) args.push_back("driveropts=burnfree");
  args.push_back(write.mode2 ? "-xa" : "-data");
  // The image comes last, because in cdrecord syntax track options apply to the track files after
  // them.
  args.push_back(image);
  return args;
}

void CdRec_Write(CdRecDevice* writer, const CdWriterSource* sources, int count,
                 const char* image_path, const CdImageSettings& image, const CdWriteSettings& write,
                 bool import) {
  if (writer == nullptr) raise(kCdRecErrDevice, kCdRecErrNotWritable, {}, {});
  const CdRecDevice& w = *writer;
  const bool file = !w.disc_file.empty();
  report(&write, 28, {});

  // Where the session goes, and whether the disc takes one.
  int disc = -1;
  std::uint32_t start = 0;
  if (file) {
    // A test run opens the file read-only and doesn't create it, so it can't alter the disc.
    disc =
        ::open(w.disc_file.c_str(), (write.test ? O_RDONLY : O_RDWR | O_CREAT) | O_CLOEXEC, 0644);
    // A disc file that doesn't exist yet is stood in for by /dev/null, which reads as empty and so
    // counts as blank.
    if (disc < 0 && write.test && errno == ENOENT) disc = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (disc < 0) raise_device(w, kCdRecErrNotWritable);
    // One writer a disc, as a drive takes one burn at a time: a second waits its turn.
    ::flock(disc, LOCK_EX);
    // The state has to be read after the lock is held; read earlier, it could miss a session that
    // another writer was just adding and give the same start to both.
    const FileDisc state = file_disc_state(disc);
    if (state.closed) {
      ::close(disc);
      // The descriptor is closed by hand above because disc_closer doesn't exist yet at this
      // point.
      raise_device(w, kCdRecErrNotWritable);
    }
    // A blank file starts its first session at 32, after the reserved front; one whose newest
    // session ends at 5000 gets the next at 5024.
    start = state.blank ? kCdRecFileAlign : align_up(state.end, kCdRecFileAlign);
  } else {
    start = real_disc_next_address(w);
  }
  // From here on, returning or throwing closes the disc, which also releases the lock, so the lock
  // covers the whole build, copy and verify.
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } disc_closer{disc};

  std::unique_ptr<IsoSessionInfo> previous;
  if (import) previous = CdRec_ReadPreviousSession(writer, image.joliet != 0);
  report(&write, 0, {});
  // The imported tree is the base and the sources go on top, so a new file replaces an old one of
  // the same name while the other old entries stay.
  IsoEntry root = previous != nullptr ? std::move(previous->root) : IsoEntry{};
  root.folder = true;
  for (int i = 0; i < count; ++i) add_source(root, sources[i]);

  IsoBuildOptions options;
  options.volume_id = image.volume_name;
  options.joliet = image.joliet != 0;
  options.no_version = image.no_version != 0;
  options.volume_space_absolute = !file;
  options.buffer_bytes = buffer_bytes();
  // The layout depends on where the session will lie on the disc, so start has to be settled
  // before this step.
  const IsoLayout layout = Iso_Layout(root, start, options);
  // Zero stands for an unknown capacity: on a real drive the size check is skipped.
  const std::uint64_t capacity = file ? w.disc_sectors : 0;
  // Adding in 64 bits keeps a large start plus a large session from wrapping round to a small sum.
  if (capacity != 0 && std::uint64_t{start} + layout.sectors > capacity) {
    // The two arguments fill the message's needed and free sectors: capacity 1000 with start 32
    // leaves 968, and a start past the end leaves 0.
    raise(kCdRecErrTooLarge, 0,
          {layout.sectors, static_cast<std::uint32_t>(capacity > start ? capacity - start : 0)},
          {});
  }

  // Declared before image_closer, so it is destroyed after it: the image is closed first and a
  // temporary one then deleted, also when an exception leaves the function.
  TempImage temp;
  const int image_fd = open_image(image_path, temp);
  if (image_fd < 0) raise(kCdRecErrImage, kCdRecErrWrite, {}, {static_cast<std::uint32_t>(errno)});
  struct Closer image_closer {
    image_fd
  };
  std::uint64_t written = 0;
  report(&write, 32, {layout.sectors});
  const IsoBuildError built = Iso_Write(
      root, layout, options,
      [&](const unsigned char* data, std::uint32_t sectors) {
        const std::size_t bytes = static_cast<std::size_t>(sectors) * kIsoSector;
        // The image file starts at byte 0 whatever the session's start is; written counts bytes
        // and gives the next offset.
        if (!write_fd(image_fd, data, bytes, static_cast<off_t>(written))) return false;
        written += bytes;
        report(&write, 33, {sectors});
        return true;
      },
      nullptr);
  if (built.kind == IsoBuildError::kSourceUnreadable) {
    raise(kCdRecErrSource, kCdRecErrRead, {}, {static_cast<std::uint32_t>(built.error)});
  }
  if (built.kind == IsoBuildError::kSinkFailed) {
    raise(kCdRecErrImage, kCdRecErrWrite, {}, {static_cast<std::uint32_t>(errno)});
  }
  report(&write, 34, {});

  if (write.test) return;  // a test write leaves the disc as it was
  if (file) {
    // The order protects the disc file: the session's data is copied and synced before the front
    // sectors are changed. If the run stops in between, the front still describes the earlier
    // state.
    copy_to_disc(w, image_fd, disc, start, layout.sectors, write);
    report(&write, 30, {});
    if (::fsync(disc) != 0) raise_device(w, kCdRecErrWrite, {static_cast<std::uint32_t>(errno)});
    report(&write, 31, {});
    report(&write, 2, {});
    // Without the session setting the disc is closed here and takes no further sessions.
    write_file_superblock(w, image_fd, disc, start + layout.sectors, !write.session);
    if (::fsync(disc) != 0) raise_device(w, kCdRecErrWrite, {static_cast<std::uint32_t>(errno)});
    report(&write, 3, {});
  } else {
    ::fsync(image_fd);
    // temp.path is empty just when the caller named an image, so image_path isn't null where it is
    // used.
    const std::string image_name = temp.path.empty() ? image_path : temp.path;
    const std::vector<std::string> args = cdrec_recorder_args(w, image_name, write);
    if (args.empty()) raise_device(w, kCdRecErrNoRecorder);
    report(&write, 25, {1, layout.sectors});
    // Blocks until the recording program has ended; its output is drained and dropped.
    const int rc = run_capture(args, nullptr);
    if (rc != 0) raise_device(w, kCdRecErrRecorderFailed, {static_cast<std::uint32_t>(rc)});
    // The program's run gives no steps in between, so the closing codes are sent together once it
    // has succeeded.
    report(&write, 27, {1});
    report(&write, 30, {});
    report(&write, 31, {});
    report(&write, 2, {});
    report(&write, 3, {});
    // The node is opened after the recording program has ended, and disc_closer takes over the new
    // descriptor.
    disc = ::open(w.node.c_str(), O_RDONLY | O_CLOEXEC);
    disc_closer.fd = disc;
    // A node that can't be opened matters just when the disc is to be read back; without verify
    // the write has already succeeded.
    if (disc < 0 && write.verify)
      raise_device(w, kCdRecErrRead, {static_cast<std::uint32_t>(errno)});
  }
  if (write.verify) verify(w, image_fd, disc, start, layout.sectors, write);
}

// Main codes and sub-codes share one switch, as their numbers don't overlap. The texts are
// constants the caller doesn't free, and the order of their placeholders must match the argument
// order at the raising calls.
const char* CdRec_MessageText(int code) {
  switch (code) {
    case kCdRecErrStart:
      return "The CD-recording layer could not start (-100)";
    case kCdRecErrDevice:
      return "The CD recorder %lu:%lu:%lu could not carry out a command (-105)";
    case kCdRecErrSource:
      return "A file to back up could not be read (-110)";
    case kCdRecErrImage:
      return "The disc image file could not be written (-115)";
    case kCdRecErrTooLarge:
      return "The backup needs %lu sectors but the CD has only %lu free (-128)";
    case kCdRecErrIllegal:
      return "The recorder refused a command as illegal (-42)";
    case kCdRecErrNotWritable:
      return "The disc is not writable (-301)";
    case kCdRecErrNoRecorder:
      return "No CD-recording program (xorriso or wodim) is installed (-20)";
    case kCdRecErrRecorderFailed:
      return "The CD-recording program ended with code %lu (-21)";
    case kCdRecErrRead:
      return "Reading failed with system error %lu (-30)";
    case kCdRecErrWrite:
      return "Writing failed with system error %lu (-31)";
    case kCdRecErrVerify:
      return "The disc differs from the image at sector %lu (-32)";
    case kCdRecErrNotFound:
      return "No such file or folder, system error %lu (-33)";
    default:
      return "Unknown CD-recording error";
  }
}

std::string CdRec_FormatMessage(int code, const std::uint32_t args[8]) {
  // The texts are the layer's own; each "%lu" takes the next argument, nothing else is a format.
  const std::string text = CdRec_MessageText(code);
  std::string out;
  int next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // For code -128 with arguments 500 and 300 the text becomes "The backup needs 500 sectors but
    // the CD has only 300 free (-128)". The bound on next keeps reads inside the eight arguments.
    if (text.compare(i, 3, "%lu") == 0 && next < 8) {
      out += std::to_string(args[next++]);
      // Together with the loop's own step this passes the three characters of the placeholder.
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}
