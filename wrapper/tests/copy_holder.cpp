// A stand-in for a copy of gvx in the running-copies tests: takes a copy slot as gvx's start-up
// does and writes what it saw to a status file, one line per event. A copy that got a slot
// serves show requests until the stop file appears (at most 30 seconds); a third copy asks a
// running copy to show itself and ends with exit code 2. In "crash" mode the copy dies without
// any clean-up right after taking its slot. A copy given a family file answers with it when
// another copy asks which file it has open.
//
//   copy_holder <status file> <stop file> hold|crash [<open family file>]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "wrapper/error.h"
#include "wrapper/running_copies.h"
#include "wrapper/string_res.h"

namespace {

const char* status_path = nullptr;

void status(const std::string& line) {
  const int fd = ::open(status_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string text = line + "\n";
  (void)::write(fd, text.data(), text.size());
  ::close(fd);
}

void on_show() { status("shown"); }

const char* open_file = nullptr;
std::string answer_open_file() { return open_file != nullptr ? open_file : ""; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) return 64;
  status_path = argv[1];
  if (argc == 5) open_file = argv[4];
  const char* stop_path = argv[2];
  const bool crash = std::strcmp(argv[3], "crash") == 0;
  ErrorFrame frame;
  if (frame.Run([] { String_Initialize(); }) != 0) return 65;

  const int others = wCreateMutex();
  const int running = wCheckNumGvxRunning();
  if (others == 2) {
    const bool shown = RunningCopies_ShowRunningCopy(5000);
    status("create=2 check=" + std::to_string(running) + " asked=" + (shown ? "yes" : "no"));
    return 2;
  }
  status("create=" + std::to_string(others) + " check=" + std::to_string(running));
  if (crash) ::raise(SIGKILL);

  RunningCopies_SetShowHandler(on_show);
  RunningCopies_SetOpenFileSource(answer_open_file);
  for (int i = 0; i < 600; ++i) {
    pollfd p{RunningCopies_ListenHandle(), POLLIN, 0};
    ::poll(&p, 1, 50);
    RunningCopies_ServeRequests();
    if (::access(stop_path, F_OK) == 0) {
      status("check=" + std::to_string(wCheckNumGvxRunning()));
      return 0;
    }
  }
  return 3;
}
