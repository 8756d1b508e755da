// A SANE backend for the tests ("gvxstall"): one grey device whose page never comes. A blocking
// read waits three seconds and gives nothing; a read without blocking gives nothing at once, and
// its select descriptor never becomes readable. Opened by the name "hangs", its read never comes
// back at all (a driver stuck in the kernel; the file "hanging" in SANE_CONFIG_DIR says it is
// there); by "dies", its read ends the process (a driver that crashes). While the file
// "list-hangs" is in SANE_CONFIG_DIR, asking for its devices never comes back (a driver that
// probes for ever; the file "listing" says it is there). Loaded by SANE's dll
// backend from LD_LIBRARY_PATH, named in the test's private dll.conf.
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

SANE_Device device{"gvxstall:0", "Genvora", "stalling scanner", "flatbed scanner"};
const SANE_Device* devices[] = {&device, nullptr};
SANE_Option_Descriptor count_option{
    SANE_NAME_NUM_OPTIONS, SANE_TITLE_NUM_OPTIONS, SANE_DESC_NUM_OPTIONS,
    SANE_TYPE_INT,         SANE_UNIT_NONE,         sizeof(SANE_Word),
    SANE_CAP_SOFT_DETECT,  SANE_CONSTRAINT_NONE,   {nullptr}};
int handle_token = 0;
int pipe_ends[2] = {-1, -1};
bool non_blocking = false;
enum class Fault { kNone, kHangs, kDies } fault = Fault::kNone;

void close_pipe() {
  for (int& fd : pipe_ends) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

}  // namespace

extern "C" {

SANE_Status sane_gvxstall_init(SANE_Int* version, SANE_Auth_Callback) {
  if (version != nullptr) *version = SANE_VERSION_CODE(1, 0, 0);
  return SANE_STATUS_GOOD;
}

void sane_gvxstall_exit() { close_pipe(); }

SANE_Status sane_gvxstall_get_devices(const SANE_Device*** list, SANE_Bool) {
  if (const char* folder = std::getenv("SANE_CONFIG_DIR"); folder != nullptr) {
    if (FILE* f = std::fopen((std::string(folder) + "/list-hangs").c_str(), "r")) {
      std::fclose(f);
      if (FILE* g = std::fopen((std::string(folder) + "/listing").c_str(), "w")) std::fclose(g);
      for (;;) ::pause();
    }
  }
  *list = devices;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_gvxstall_open(SANE_String_Const name, SANE_Handle* handle) {
  fault = name == nullptr                   ? Fault::kNone
          : std::strcmp(name, "hangs") == 0 ? Fault::kHangs
          : std::strcmp(name, "dies") == 0  ? Fault::kDies
                                            : Fault::kNone;
  *handle = &handle_token;
  return SANE_STATUS_GOOD;
}

void sane_gvxstall_close(SANE_Handle) { close_pipe(); }

const SANE_Option_Descriptor* sane_gvxstall_get_option_descriptor(SANE_Handle, SANE_Int n) {
  return n == 0 ? &count_option : nullptr;
}

SANE_Status sane_gvxstall_control_option(SANE_Handle, SANE_Int n, SANE_Action action, void* value,
                                         SANE_Int* info) {
  if (info != nullptr) *info = 0;
  if (n != 0 || action != SANE_ACTION_GET_VALUE) return SANE_STATUS_INVAL;
  *static_cast<SANE_Word*>(value) = 1;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_gvxstall_get_parameters(SANE_Handle, SANE_Parameters* p) {
  p->format = SANE_FRAME_GRAY;
  p->last_frame = SANE_TRUE;
  p->bytes_per_line = 16;
  p->pixels_per_line = 16;
  p->lines = 8;
  p->depth = 8;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_gvxstall_start(SANE_Handle) {
  close_pipe();
  non_blocking = false;
  return pipe(pipe_ends) == 0 ? SANE_STATUS_GOOD : SANE_STATUS_IO_ERROR;
}

SANE_Status sane_gvxstall_read(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int* length) {
  *length = 0;
  if (fault == Fault::kDies) ::kill(::getpid(), SIGKILL);
  if (fault == Fault::kHangs) {
    // Says where it is (a file in SANE's configuration folder), and never comes back.
    if (const char* folder = std::getenv("SANE_CONFIG_DIR"); folder != nullptr) {
      if (FILE* f = std::fopen((std::string(folder) + "/hanging").c_str(), "w")) std::fclose(f);
    }
    for (;;) ::pause();
  }
  if (!non_blocking) std::this_thread::sleep_for(std::chrono::seconds(3));
  return SANE_STATUS_GOOD;
}

void sane_gvxstall_cancel(SANE_Handle) { close_pipe(); }

SANE_Status sane_gvxstall_set_io_mode(SANE_Handle, SANE_Bool mode) {
  non_blocking = mode == SANE_TRUE;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_gvxstall_get_select_fd(SANE_Handle, SANE_Int* fd) {
  *fd = pipe_ends[0];
  return pipe_ends[0] >= 0 ? SANE_STATUS_GOOD : SANE_STATUS_INVAL;
}

}  // extern "C"
