// The hand-off: the desktop opened a submission file of the web service with the uploader, and
// the uploader asks the running gvx to prepare the collection submission, then sends it.
//
// The uploader speaks to gvx only over a private channel: the one gvx gave it at start
// (--channel=N), or the connection the running copy's socket hands over to a process of the
// same user. gvx answers the lines of app/program/internet/contribute.h; the request file it
// names must be one of its request files in the user's private temporary folder, and it is sent
// only to the service of the user's own host setting.
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "companions/zklsub/uploader.h"
#include "platform/net/net_module.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"
#include "wrapper/companion_channel.h"
#include "wrapper/files.h"
#include "wrapper/online_ids.h"
#include "wrapper/running_copies.h"
#include "wrapper/upload_kinds.h"

namespace {

constexpr int kHandOffKind = 2;
constexpr int kAskWaitMs = 2000;
constexpr int kAnswerWaitMs = 10000;
constexpr int kPollSliceMs = 50;

int submission_wait_ms = 10 * 60 * 1000;

long handoff_now_ms() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// The next line from gvx within wait_ms, the uploader's windows kept alive meanwhile; false when
// the channel closed or the time passed.
bool next_line(CompanionChannel* channel, std::vector<std::string>* queue, int wait_ms,
               std::string* line) {
  const long deadline = handoff_now_ms() + wait_ms;
  for (;;) {
    if (!queue->empty()) {
      *line = queue->front();
      queue->erase(queue->begin());
      return true;
    }
    const bool open = CompanionChannel_Read(channel, queue);
    if (!queue->empty()) continue;
    if (!open) return false;
    const long left = deadline - handoff_now_ms();
    if (left <= 0) return false;
    pollfd p{channel->fd, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(std::min<long>(left, kPollSliceMs)));
    Uploader_PumpMessages();
  }
}

// Sends the line and waits for an answer beginning with `word`; other lines are ignored.
bool ask(CompanionChannel* channel, std::vector<std::string>* queue, const std::string& line,
         const std::string& word, int wait_ms, std::string* answer) {
  if (!CompanionChannel_Send(channel, line)) return false;
  const long deadline = handoff_now_ms() + wait_ms;
  for (;;) {
    const long left = deadline - handoff_now_ms();
    if (left <= 0 || !next_line(channel, queue, static_cast<int>(left), answer)) return false;
    if (answer->rfind(word + " ", 0) == 0) return true;
  }
}

bool readable_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

int fail(unsigned text) {
  Uploader_MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  return 0;
}

}  // namespace

void uploader_set_submission_wait_ms(int ms) { submission_wait_ms = ms; }

bool Uploader_IsRequestFile(const std::string& path) {
  namespace fs = std::filesystem;
  char folder[kMaxPath] = {};
  File_TempDirPath(folder, 0);
  std::error_code ec;
  const fs::path own = fs::canonical(folder, ec);
  if (ec || path.empty() || path[0] != '/') return false;
  const fs::path given(path);
  const std::string name = given.filename().string();
  if (name.size() < 8 || strncasecmp(name.c_str(), "GVX", 3) != 0 ||
      strcasecmp(name.c_str() + name.size() - 4, ".TMP") != 0) {
    return false;
  }
  const fs::path parent = fs::canonical(given.parent_path(), ec);
  if (ec || parent != own) return false;
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

int Uploader_HandOff(NetTransfer* transfer, const UploaderCommand& command) {
  if (!readable_file(command.file)) return fail(kUploaderBadFile);
  CompanionChannel channel;
  channel.fd = command.channel >= 0 ? command.channel : RunningCopies_ConnectHandOff(kAskWaitMs);
  if (channel.fd < 0) return fail(kUploaderTextNotRunning);
  const int flags = ::fcntl(channel.fd, F_GETFL, 0);
  if (flags < 0) return fail(kUploaderTextNotRunning);
  ::fcntl(channel.fd, F_SETFL, flags | O_NONBLOCK);
  std::vector<std::string> queue;
  std::string answer;

  // Is gvx free to take the request? Text 1 with Retry and Cancel while it is not.
  for (;;) {
    if (!ask(&channel, &queue, "QUERY 0", "FREE", kAnswerWaitMs, &answer)) {
      CompanionChannel_Close(&channel);
      return fail(kUploaderTextHandOffFailed);
    }
    if (answer != "FREE 0") break;
    if (transfer != nullptr && transfer->window != nullptr) BringWindowToTop(transfer->window);
    if (Uploader_MessageBox(kUploaderTextNotReady, MB_RETRYCANCEL | MB_ICONEXCLAMATION) !=
        IDRETRY) {
      CompanionChannel_Send(&channel, "CLOSE");
      CompanionChannel_Close(&channel);
      return 0;
    }
  }
  ask(&channel, &queue, "QUERY 1", "BROWSER", kAnswerWaitMs, &answer);

  // The submission: gvx asks its user, builds it and names the request file. It always answers,
  // but a gvx that hangs is not waited for longer than the time limit.
  int ran = 0;
  if (ask(&channel, &queue, "SUBMIT", "RESULT", submission_wait_ms, &answer)) {
    const std::size_t blank = answer.find(' ', 7);
    const std::string code = answer.substr(7, blank == std::string::npos ? blank : blank - 7);
    const std::string path = blank == std::string::npos ? std::string() : answer.substr(blank + 1);
    UploaderCommand upload;
    upload.job = UploaderCommand::kUpload;
    upload.kind = kHandOffKind;
    upload.file = path;
    if (code == "1" && Uploader_IsRequestFile(path) &&
        Upload_ParseService(Online_HostName(), &upload.service)) {
      // The hand-off never shows the upload's result: the service's page does.
      Uploader_Run(transfer, upload);
      ran = 1;
    }
  }
  if (ran == 0) Uploader_MessageBox(kUploaderTextHandOffFailed, MB_OK | MB_ICONEXCLAMATION);
  CompanionChannel_Send(&channel, "CLOSE");
  CompanionChannel_Close(&channel);
  return ran;
}
