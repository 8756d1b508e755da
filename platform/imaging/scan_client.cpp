// Scanning through the scanning helper (see scan_sane.h and scan_wire.h): the helper started
// with an argument vector, its answer read in slices while the caller is asked whether to go on,
// and the helper ended in every road out, killed when it does not end in time.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/imaging/scan_sane.h"
#include "platform/imaging/scan_wire.h"
#include "platform/win/child_process.h"

extern char** environ;

namespace gvx::imaging {

namespace {

constexpr char kHelperName[] = "gvxscan";
// How long one wait for the helper lasts before the caller is asked again whether to go on.
constexpr int kSliceMs = 50;
// A driver that probes for longer than this for the device list is given up, whether or not
// anyone is there to cancel it.
constexpr int kListMs = 30000;
// A helper told to stop that has not ended by then is stuck in its driver.
constexpr int kCancelGraceMs = 2000;
// After its answer the helper ends SANE by itself within its own bound; this is the fence.
constexpr int kEndGraceMs = (kScanHelperEndSeconds + 1) * 1000;

long now_ms() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

enum class Wait { kOk, kCancelled, kEnded, kLate, kDamaged, kNoMemory };

// One run of the helper.
class Helper {
 public:
  Helper() = default;
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  ~Helper() { Stop(kCancelGraceMs, {}); }

  bool Start(const std::vector<std::string>& args, std::string* error);
  // Reads n bytes of the answer, asking keep_going (when given) about every slice and giving up
  // at deadline (a steady-clock time in ms; 0: none).
  Wait Read(void* into, std::size_t n, const std::function<bool()>& keep_going, long deadline);
  // Tells the helper to stop and waits for it to end, at most grace_ms (pump, when given, is
  // called meanwhile); then kills it.
  void Stop(int grace_ms, const std::function<bool()>& pump);
  // Why the helper is gone before its answer was whole.
  std::string EndedText();

 private:
  bool Reap();
  void CloseEnds();

  pid_t pid_ = -1;
  int cancel_ = -1;  // the helper's standard input: closing it cancels
  int answer_ = -1;
  int status_ = 0;
  bool reaped_ = false;
};

// A descriptor moved out of the way of the helper's fixed ones (0-3), so that putting the
// helper's ends in place cannot overwrite one with the other.
int high_copy(int fd) {
  const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  ::close(fd);
  return high;
}

bool Helper::Start(const std::vector<std::string>& args, std::string* error) {
  const std::string path = find_program(kHelperName);
  if (path.empty()) {
    if (error != nullptr) *error = "the scanning helper gvxscan is not installed";
    return false;
  }
  int cancel[2] = {-1, -1}, answer[2] = {-1, -1};
  if (::pipe2(cancel, O_CLOEXEC) != 0) {
    if (error != nullptr) *error = "the scanning helper could not be started";
    return false;
  }
  if (::pipe2(answer, O_CLOEXEC) != 0) {
    ::close(cancel[0]);
    ::close(cancel[1]);
    if (error != nullptr) *error = "the scanning helper could not be started";
    return false;
  }
  const int child_in = high_copy(cancel[0]);
  const int child_out = high_copy(answer[1]);
  cancel_ = cancel[1];
  answer_ = answer[0];

  posix_spawn_file_actions_t files;
  ::posix_spawn_file_actions_init(&files);
  ::posix_spawn_file_actions_adddup2(&files, child_in, STDIN_FILENO);
  ::posix_spawn_file_actions_adddup2(&files, child_out, kScanHelperAnswerFd);
  // Drivers may print; nothing of theirs may pass for an answer.
  ::posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // Nothing else of this process (files, the display's connection) reaches the drivers.
  ::posix_spawn_file_actions_addclosefrom_np(&files, kScanHelperAnswerFd + 1);
  // The helper's own bound on its ending is an alarm: no signal it needs stays blocked or
  // ignored from here.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGALRM, SIGTERM, SIGPIPE, SIGINT, SIGHUP}) sigaddset(&defaults, s);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &files, &attributes, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&files);
  ::posix_spawnattr_destroy(&attributes);
  ::close(child_in);
  ::close(child_out);
  if (spawned != 0) {
    CloseEnds();
    if (error != nullptr) *error = "the scanning helper could not be started";
    return false;
  }
  pid_ = pid;
  ::fcntl(answer_, F_SETFL, ::fcntl(answer_, F_GETFL) | O_NONBLOCK);
  return true;
}

bool Helper::Reap() {
  if (reaped_ || pid_ <= 0) return true;
  const pid_t done = ::waitpid(pid_, &status_, WNOHANG);
  if (done == pid_ || (done < 0 && errno != EINTR)) reaped_ = true;
  return reaped_;
}

void Helper::CloseEnds() {
  if (cancel_ >= 0) ::close(cancel_);
  if (answer_ >= 0) ::close(answer_);
  cancel_ = answer_ = -1;
}

Wait Helper::Read(void* into, std::size_t n, const std::function<bool()>& keep_going,
                  long deadline) {
  auto* at = static_cast<unsigned char*>(into);
  long asked = now_ms();
  while (n > 0) {
    const ssize_t got = ::read(answer_, at, n);
    if (got > 0) {
      at += got;
      n -= static_cast<std::size_t>(got);
      // A long answer still lets the window answer and the user stop.
      if (keep_going && now_ms() - asked >= kSliceMs) {
        asked = now_ms();
        if (!keep_going()) return Wait::kCancelled;
      }
      continue;
    }
    if (got == 0) return Wait::kEnded;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return Wait::kEnded;
    // Nothing there: a helper that has ended has said all it will (read once more, since it
    // may have written its last bytes just before it ended).
    if (reaped_) return Wait::kEnded;
    if (Reap()) continue;
    if (keep_going) {
      asked = now_ms();
      if (!keep_going()) return Wait::kCancelled;
    }
    if (deadline > 0 && now_ms() >= deadline) return Wait::kLate;
    pollfd p{answer_, POLLIN, 0};
    (void)::poll(&p, 1, kSliceMs);
  }
  return Wait::kOk;
}

void Helper::Stop(int grace_ms, const std::function<bool()>& pump) {
  if (pid_ <= 0) {
    CloseEnds();
    return;
  }
  CloseEnds();
  const long deadline = now_ms() + grace_ms;
  while (!Reap()) {
    if (now_ms() >= deadline) {
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
      reaped_ = true;
      break;
    }
    if (pump) (void)pump();
    (void)::poll(nullptr, 0, 10);
  }
  pid_ = -1;
}

std::string Helper::EndedText() {
  if (!reaped_) Stop(kCancelGraceMs, {});
  if (WIFSIGNALED(status_))
    return "the scanner's driver failed (signal " + std::to_string(WTERMSIG(status_)) + ")";
  return "the scanner's driver ended without an answer";
}

void say(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

// The helper's whole answer: its head and, for a page, the page.
Wait read_answer(Helper& helper, const std::function<bool()>& keep_going, long deadline,
                 ScanAnswer* answer, Image* page) {
  unsigned char prefix[kScanWirePrefix];
  Wait w = helper.Read(prefix, sizeof prefix, keep_going, deadline);
  if (w != Wait::kOk) return w;
  const std::size_t length = ScanWire_HeadLength(prefix);
  if (length == 0) return Wait::kDamaged;
  std::vector<unsigned char> head(length);
  w = helper.Read(head.data(), head.size(), keep_going, deadline);
  if (w != Wait::kOk) return w;
  if (!ScanWire_ReadHead(head.data(), head.size(), answer)) return Wait::kDamaged;
  if (!answer->has_page()) return Wait::kOk;
  if (page == nullptr) return Wait::kDamaged;
  const Status made = Image_Allocate(*page, answer->width, answer->height);
  if (made != Status::kOk) return made == Status::kNoMemory ? Wait::kNoMemory : Wait::kDamaged;
  w = helper.Read(page->pixels.data(), page->pixels.size() * sizeof(std::uint32_t), keep_going,
                  deadline);
  if (w != Wait::kOk) return w;
  ScanWire_TakePixels(page->pixels.data(), page->pixels.size());
  page->bits = static_cast<std::uint8_t>(answer->bits);
  if (page->bits == 1) page->palette = {0xFF000000, 0xFFFFFFFF};
  if (page->bits == 8) {
    page->palette.resize(256);
    for (std::uint32_t i = 0; i < 256; ++i) page->palette[i] = Argb(255, i, i, i);
  }
  return Wait::kOk;
}

// What a helper that did not answer in full means to the caller.
ScanStatus failed(Wait w, Helper& helper, std::string* error) {
  switch (w) {
    case Wait::kLate:
      say(error, "the scanner's driver did not answer");
      return ScanStatus::kFailed;
    case Wait::kDamaged:
      say(error, "the scanner's driver gave a damaged answer");
      return ScanStatus::kFailed;
    case Wait::kNoMemory:
      return ScanStatus::kNoMemory;
    case Wait::kCancelled:
      return ScanStatus::kCancelled;
    default:
      say(error, helper.EndedText());
      return ScanStatus::kFailed;
  }
}

}  // namespace

ScanStatus Scan_ListDevicesWhile(const std::function<bool()>& keep_going,
                                 std::vector<ScanDevice>* devices, std::string* error) {
  if (devices != nullptr) devices->clear();
  Helper helper;
  if (!helper.Start({kHelperName, "--list"}, error)) return ScanStatus::kFailed;
  ScanAnswer answer;
  const Wait w = read_answer(helper, keep_going, now_ms() + kListMs, &answer, nullptr);
  if (w != Wait::kOk) {
    const ScanStatus status = failed(w, helper, error);
    // A driver stuck in its probe cannot hear the cancel: the helper is ended all the same.
    helper.Stop(kCancelGraceMs, {});
    return status;
  }
  helper.Stop(kEndGraceMs, keep_going);
  if (answer.devices.empty()) say(error, answer.error);
  if (devices != nullptr) *devices = std::move(answer.devices);
  return ScanStatus::kOk;
}

std::vector<ScanDevice> Scan_ListDevices(std::string* error) {
  std::vector<ScanDevice> devices;
  Scan_ListDevicesWhile({}, &devices, error);
  return devices;
}

ScanStatus Scan_AcquirePage(const std::string& device, const ScanOptions& options, Image* out,
                            const std::function<bool()>& keep_going, std::string* error) {
  if (out == nullptr) return ScanStatus::kFailed;
  *out = Image{};
  std::vector<std::string> args = {kHelperName, "--acquire", device};
  for (const auto& [name, value] : options) args.push_back(name + "=" + value);
  Helper helper;
  if (!helper.Start(args, error)) return ScanStatus::kFailed;
  ScanAnswer answer;
  Image page;
  Wait w = read_answer(helper, keep_going, 0, &answer, &page);
  // A page that is not there is no page, whatever the helper says.
  if (w == Wait::kOk && answer.status == ScanStatus::kOk && !answer.has_page()) w = Wait::kDamaged;
  if (w != Wait::kOk) {
    const ScanStatus status = failed(w, helper, error);
    helper.Stop(kCancelGraceMs, {});
    return status;
  }
  // The window keeps answering while the driver ends.
  helper.Stop(kEndGraceMs, keep_going);
  if (answer.status != ScanStatus::kOk) {
    say(error, answer.error);
    return answer.status;
  }
  *out = std::move(page);
  return ScanStatus::kOk;
}

}  // namespace gvx::imaging
