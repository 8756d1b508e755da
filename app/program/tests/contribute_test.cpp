// Contributing to the shared collection through the real submission writer and the real upload
// road to a stand-in uploader: the agreement and the contact dialog answered by a scripted user,
// the request the uploader is handed read by the upload road's independent parser and the
// submission in it restored by the backup's own restore. From a privatized copy the real file is
// sent only after message 242 was answered OK, and the hold on it comes back; the offer asks
// first. The uploader is answered over its private channel only, after the user agreed to build a
// submission for it; window messages that claim to come from it do nothing.
#include "app/program/internet/contribute.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/exchange/backup/backup.h"
#include "app/exchange/gedcom/ged_export.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/online/upload_request.h"
#include "app/program/frame/document.h"
#include "app/program/frame/privatize.h"
#include "app/program/tests/support/contributor.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/program/tests/support/upload_receiver.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "platform/net/tests/support/local_server.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/tests/support/removed_after.h"
#include "platform/win/window.h"
#include "wrapper/companion_channel.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/running_copies.h"
#include "wrapper/tests/support/test_files.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

const std::string kUploadServer = ZKLSUB_UPLOAD_SERVER;

// What the uploader would send: the request file as the independent parser reads it, the
// uploaded file's bytes and the names of the form's fields.
struct ParsedRequest {
  bool ok = false;
  std::vector<std::string> names;
  std::string file_bytes;
};

ParsedRequest parse_request(const std::string& request) {
  ParsedRequest parsed;
  const std::string command =
      std::string("/usr/bin/python3 ") + ONLINE_REQUEST_PARSER + " '" + request + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return parsed;
  std::string out;
  char buffer[4096];
  for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, got);
  }
  parsed.ok = ::pclose(pipe) == 0;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind, name, filename, value;
    words >> kind;
    if (kind != "PART") continue;
    words >> name >> filename >> value;
    parsed.names.push_back(name);
    if (name != "uploaded_file") continue;
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
      parsed.file_bytes += static_cast<char>(std::stoi(value.substr(i, 2), nullptr, 16));
    }
  }
  return parsed;
}

class ContributeTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    user_ = Contributor_Complete();
    Contributor_Start(&user_);
    // The uploader of the program folder is a stand-in that logs what it is given.
    fs::create_directories(dir_ / "programs");
    uploader_log_ = (dir_ / "uploader.log").string();
    write_stand_in_program((dir_ / "programs" / "zklsub").string(), uploader_log_, 0);
    upload_use_program_folder((dir_ / "programs").string());
    Ini_PutString("Online", "HostName", "upload.genvora.example");
    Ini_PutString("Online", "TermsOfService", "TRUE");
  }
  void TearDown() override {
    upload_use_program_folder("");
    Ini_PutString("Online", "HostName", nullptr);
    Ini_PutString("Online", "TermsOfService", nullptr);
    Uploader_Close();
    Contributor_Stop();
    FrameFixture::TearDown();
  }
  // Individual 1 was born lately and may be living.
  void MakeLivingFile(const std::string& path) {
    FamilyFile* file = DB_CreateDefault(path.c_str());
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < 3; ++i) {
      const std::uint32_t id = Fam_NewIndividual(file, 1);
      StoredName name{};
      Name_Parse(&name, ("Kin" + std::to_string(id) + " /Line/").c_str());
      Ind_SetName(file, id, IND_NAME, name.bytes);
      Ind_SetFactDate(file, id, IND_DATE_0, date_low(DateSet(1985 + i, 6, 1, kDateExact)), 0);
    }
    DB_Close(file);
  }
  // The uploader's end of the channel.
  void Connect() {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    Uploader_Adopt(frame_, fds[0]);
    peer_ = fds[1];
  }
  // Sends a line as the uploader, lets the frame's loop run, and answers what came back.
  std::string Ask(const std::string& line) {
    const std::string data = line + "\n";
    EXPECT_EQ(::send(peer_, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
    std::string reply;
    for (int round = 0; round < 40; ++round) {
      Pump();
      char buffer[512];
      const ssize_t got = ::recv(peer_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) {
        reply.append(buffer, static_cast<std::size_t>(got));
        if (reply.back() == '\n') break;
      }
      ::poll(nullptr, 0, 10);
    }
    if (!reply.empty() && reply.back() == '\n') reply.pop_back();
    return reply;
  }
  // The arguments the stand-in uploader was started with (empty when it did not start).
  std::vector<std::string> Uploaded(int wait_ms = 2000) {
    for (int waited = 0; waited < wait_ms && !fs::exists(uploader_log_); waited += 10) {
      ::poll(nullptr, 0, 10);
    }
    ::poll(nullptr, 0, 20);
    std::ifstream in(uploader_log_);
    std::vector<std::string> args;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) args.push_back(line);
    fs::remove(uploader_log_);
    return args;
  }
  // The family file restored from the submission the request carries, opened; null when the
  // request carries none.
  FamilyFile* RestoreFromRequest(const std::string& request) {
    const ParsedRequest parsed = parse_request(request);
    EXPECT_TRUE(parsed.ok);
    if (parsed.file_bytes.empty()) return nullptr;
    const std::string backup = Path("Received.FBC");
    std::ofstream(backup, std::ios::binary) << parsed.file_bytes;
    const std::string restored = Path("Received" + std::to_string(++received_) + ".gvx");
    if (!Backup_RestoreRun(frame_, restored.c_str(), backup.c_str())) return nullptr;
    return DB_OpenPath(restored.c_str(), nullptr);
  }
  // The number of contact dialogs the user has answered: one for each submission built.
  std::size_t Submissions() const {
    return static_cast<std::size_t>(std::count(user_.seen.begin(), user_.seen.end(), "contact"));
  }
  int peer_ = -1;
  int received_ = 0;
  std::string uploader_log_;
  Contributor user_;
};

// The request carries a submission file that restores to a family file of `people`.
void expect_submission(ContributeTest* test, FamilyFile* restored, std::uint32_t people) {
  (void)test;
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(Ind_InUseCount(restored), people);
  DB_Close(restored);
}

TEST_F(ContributeTest, FromAPrivatizedCopyTheRealFileGoesOnlyAfterOk) {
  const std::string path = Path("Kin.gvx");
  MakeLivingFile(path);
  OpenFile(path);
  answers_ = {IDYES, IDOK};
  ASSERT_TRUE(Choose(331));
  ASSERT_NE(Prefs_GetFlag4000(State().current.file), 0);
  boxes_.clear();

  answers_ = {IDCANCEL};
  Command(111);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kMsgContributeRealFile));
  EXPECT_EQ(Submissions(), 0u);

  answers_ = {IDOK};
  Command(111);
  EXPECT_EQ(user_.seen, (std::vector<std::string>{"agreement", "contact"}));
  const std::vector<std::string> uploaded = Uploaded();
  ASSERT_EQ(uploaded.size(), 4u);
  EXPECT_EQ(uploaded[0], "--upload");
  EXPECT_EQ(uploaded[2], "0");
  // What the service receives is the real file: the birth dates of the living are not hidden.
  FamilyFile* received = RestoreFromRequest(uploaded[3]);
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(Ind_InUseCount(received), 3u);
  EXPECT_EQ(DateIsPrivate(Ind_GetFactDate(received, 1, IND_DATE_0)), 0);
  DB_Close(received);
  fs::remove(uploaded[3]);
  EXPECT_FALSE(fs::exists(Path("OMS.FBC")));
  // The copy is still shown and the real file held again.
  EXPECT_NE(Prefs_GetFlag4000(State().current.file), 0);
  EXPECT_TRUE(Frame_HoldsFile());
  EXPECT_TRUE(File_IsInUse(path.c_str()));
}

TEST_F(ContributeTest, TheOpenFileGoesWithoutAQuestionAndTheOfferAsksFirst) {
  const std::string path = Path("Plain.gvx");
  MakeLivingFile(path);
  OpenFile(path);
  boxes_.clear();
  Command(116);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  ASSERT_EQ(Submissions(), 1u);
  const std::vector<std::string> first = Uploaded();
  ASSERT_EQ(first.size(), 4u);
  const ParsedRequest parsed = parse_request(first[3]);
  ASSERT_TRUE(parsed.ok);
  // The contact entries travel as the request's fields.
  EXPECT_NE(std::find(parsed.names.begin(), parsed.names.end(), "uploaded_file"),
            parsed.names.end());
  expect_submission(this, RestoreFromRequest(first[3]), 3);
  fs::remove(first[3]);
  EXPECT_FALSE(fs::exists(Path("OMS.FBC")));
  // A submission that was not written (the agreement declined) is not sent.
  user_.agree = false;
  Command(111);
  EXPECT_EQ(Submissions(), 1u);
  EXPECT_TRUE(Uploaded(300).empty());
  // The offer: No does nothing, Yes contributes.
  user_.agree = true;
  answers_ = {IDNO};
  Command(115);
  EXPECT_EQ(Submissions(), 1u);
  answers_ = {IDYES};
  Command(115);
  EXPECT_EQ(Submissions(), 2u);
  EXPECT_TRUE(Says(boxes_.back(), kAskOfferContribute));
  const std::vector<std::string> offered = Uploaded();
  ASSERT_EQ(offered.size(), 4u);
  fs::remove(offered[3]);
}

TEST_F(ContributeTest, TheUploaderIsAnsweredOverItsChannelOnly) {
  const std::string path = Path("Up.gvx");
  MakeLivingFile(path);
  OpenFile(path);
  // Window messages that claim to come from the uploader are not obeyed.
  EXPECT_EQ(SendMessage(frame_, 0x3000, reinterpret_cast<WPARAM>(frame_), 0), 0);
  SendMessage(frame_, 0x3001, reinterpret_cast<WPARAM>(frame_), 0);
  Pump();
  EXPECT_EQ(Submissions(), 0u);
  EXPECT_TRUE(boxes_.empty());

  Connect();
  EXPECT_EQ(Ask("QUERY 0"), "FREE 1");
  EXPECT_EQ(Ask("QUERY 1"), "BROWSER 1 0");
  // The user refuses: nothing is built.
  answers_ = {IDNO};
  EXPECT_EQ(Ask("SUBMIT"), "RESULT 0 ");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kAskSubmitForUploader));
  EXPECT_EQ(Submissions(), 0u);
  // The user agrees: built, sent as kind 2, and the request path goes back.
  answers_ = {IDYES};
  const std::string reply = Ask("SUBMIT");
  ASSERT_EQ(reply.rfind("RESULT 1 /", 0), 0u) << reply;
  const std::string request = reply.substr(9);
  expect_submission(this, RestoreFromRequest(request), 3);
  fs::remove(request);
  ASSERT_EQ(Submissions(), 1u);
  // Nothing was started: the uploader that asked sends it.
  EXPECT_TRUE(Uploaded(300).empty());
  EXPECT_FALSE(fs::exists(Path("OMS.FBC")));
  // Unknown lines are ignored; the channel stays.
  EXPECT_EQ(Ask("RUN /bin/sh"), "");
  EXPECT_TRUE(Uploader_IsConnected());
  // The uploader's end goes: so does the conversation.
  ::close(peer_);
  for (int round = 0; round < 20 && Uploader_IsConnected(); ++round) {
    Pump();
    ::poll(nullptr, 0, 10);
  }
  EXPECT_FALSE(Uploader_IsConnected());
}

// File > Contribute with the real uploader: the submission arrives at the local web service as
// the form's uploaded file of kind 0, and what the service received restores, by the backup's
// own restore, to the family file that was sent; nothing else follows and no OMS.FBC is left.
TEST_F(ContributeTest, FileContributeSendsTheSubmissionToTheService) {
  UploadReceiver service(dir_.string(), true);
  const std::string path = Path("Sent.gvx");
  MakeLivingFile(path);
  OpenFile(path);
  boxes_.clear();
  Command(111);
  EXPECT_EQ(user_.seen, (std::vector<std::string>{"agreement", "contact"}));
  const std::vector<ReceivedUpload> got = service.Receive(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(service.NothingCame(500));
  EXPECT_EQ(got[0].fields.at("FILE_TYPE"), Publish_TypeTag(0));
  ASSERT_GT(fs::file_size(got[0].saved), 0u);
  const std::string restored = Path("Arrived.gvx");
  ASSERT_TRUE(Backup_RestoreRun(frame_, restored.c_str(), got[0].saved.c_str()));
  FamilyFile* arrived = DB_OpenPath(restored.c_str(), nullptr);
  ASSERT_NE(arrived, nullptr);
  EXPECT_EQ(Ind_InUseCount(arrived), 3u);
  for (std::uint32_t id = 1; id <= 3; ++id) {
    StoredName name{};
    Ind_GetName(arrived, id, IND_NAME, name.bytes);
    char text[kNamePartSize] = {};
    EXPECT_NE(std::string(Name_GetText(&name, text)).find("Kin" + std::to_string(id)),
              std::string::npos)
        << text;
  }
  DB_Close(arrived);
  EXPECT_FALSE(fs::exists(Path("OMS.FBC")));
}

// The GEDCOM submission: the export goes to the uploader as kind 1, with the whole GEDCOM in the
// request as Python's e-mail parser reads it, and the export itself is gone afterwards.
TEST_F(ContributeTest, TheGedcomSubmissionSendsTheExportAsKindOne) {
  const std::string path = Path("Ged.gvx");
  MakeLivingFile(path);
  OpenFile(path);
  ASSERT_TRUE(Ged_ExportAndSubmit(frame_, State().current.file, 0));
  const std::vector<std::string> uploaded = Uploaded();
  ASSERT_EQ(uploaded.size(), 4u);
  EXPECT_EQ(uploaded[1], "https://upload.genvora.example");
  EXPECT_EQ(uploaded[2], "1");
  const std::string command =
      std::string("/usr/bin/python3 ") + ONLINE_REQUEST_PARSER + " '" + uploaded[3] + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string parsed;
  char buffer[4096];
  for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    parsed.append(buffer, got);
  }
  ASSERT_EQ(::pclose(pipe), 0) << parsed;
  std::istringstream lines(parsed);
  std::string line;
  std::vector<std::string> names;
  std::string gedcom_hex;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind, name, filename, value;
    words >> kind;
    if (kind == "REQUEST") {
      EXPECT_EQ(line, "REQUEST POST /cgi-bin/varnoupload.cgi HTTP/1.0");
    }
    if (kind == "LENGTH") {
      long declared = 0, actual = -1;
      words >> declared >> actual;
      EXPECT_EQ(declared, actual);
    }
    if (kind != "PART") continue;
    words >> name >> filename >> value;
    names.push_back(name);
    if (name == "uploaded_file") gedcom_hex = value;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"uid", "ver", "FILE_TYPE", "uploaded_file"}));
  std::string gedcom;
  for (std::size_t i = 0; i + 1 < gedcom_hex.size(); i += 2) {
    gedcom += static_cast<char>(std::stoi(gedcom_hex.substr(i, 2), nullptr, 16));
  }
  EXPECT_EQ(gedcom.rfind("0 HEAD", 0), 0u) << gedcom.substr(0, 80);
  std::size_t people = 0;
  for (std::size_t at = gedcom.find("@ INDI"); at != std::string::npos;
       at = gedcom.find("@ INDI", at + 1)) {
    ++people;
  }
  EXPECT_EQ(people, 3u) << gedcom;
  EXPECT_NE(gedcom.find("0 TRLR"), std::string::npos);
  fs::remove(uploaded[3]);
}

TEST_F(ContributeTest, WithoutAFamilyFileTheFrameIsNotFree) {
  Connect();
  EXPECT_EQ(Ask("QUERY 0"), "FREE 0");
  EXPECT_EQ(Ask("SUBMIT"), "RESULT 0 ");
  EXPECT_EQ(Submissions(), 0u);
  ::close(peer_);
}

// The running copy's socket for the uploader the desktop starts: the test is the running gvx,
// with its own runtime folder, and serves the socket as the message loop does.
class HandOffTest : public ContributeTest {
 protected:
  void SetUp() override {
    ContributeTest::SetUp();
    // The refusal of another user's process must be the program's, not the file system's: the
    // runtime folder is one every user may pass through, in the system's shared temporary folder
    // (the test's own may be private to this user).
    char made[] = "/tmp/gvx_handoff_XXXXXX";
    ASSERT_NE(::mkdtemp(made), nullptr);
    ::chmod(made, 0755);
    runtime_folder_.emplace(made);
    runtime_ = made;
    // The runtime folder CTest gave the process comes back afterwards: the tests after this one
    // must not find theirs gone.
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    given_runtime_ = given != nullptr ? std::optional<std::string>(given) : std::nullopt;
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    // A slot an earlier test of this process took lies in another runtime folder.
    running_copies_release();
    ASSERT_EQ(wCreateMutex(), 0);
    RunningCopies_SetHandOffHandler(Uploader_AdoptFromDesktop);
  }
  void TearDown() override {
    RunningCopies_SetHandOffHandler(nullptr);
    running_copies_release();
    if (given_runtime_) {
      ::setenv("XDG_RUNTIME_DIR", given_runtime_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    ContributeTest::TearDown();
  }
  std::optional<std::string> given_runtime_;
  std::optional<RemovedAfter> runtime_folder_;
  // Serves the socket and the frame until the process ends; its exit status (-1: it did not).
  int ServeUntilEnded(int pid, int wait_ms = 60000) {
    for (int waited = 0; waited < wait_ms; waited += 10) {
      RunningCopies_ServeRequests();
      Pump();
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      ::poll(nullptr, 0, 10);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  std::string SocketPath() const {
    for (const auto& entry : fs::directory_iterator(RunningCopies_Folder())) {
      if (entry.path().extension() == ".sock") return entry.path().string();
    }
    return {};
  }
  std::string runtime_;
};

TEST_F(HandOffTest, TheDesktopsUploaderSendsTheSubmissionTheUserAgreedTo) {
  LocalServer server(kUploadServer, {});
  Ini_PutString("Online", "HostName",
                ("http://127.0.0.1:" + std::to_string(server.port())).c_str());
  const std::string path = Path("Hand.gvx");
  MakeLivingFile(path);
  OpenFile(path);
  const std::string downloaded = Path("Submit.zkls");
  std::ofstream(downloaded) << "submission\n";
  answers_ = {IDYES};
  std::vector<std::string> words = {ZKLSUB_PROGRAM, "--handoff", downloaded};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  EXPECT_EQ(ServeUntilEnded(pid), 0);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Says(boxes_[0], kAskSubmitForUploader));
  EXPECT_EQ(Submissions(), 1u);
  ASSERT_FALSE(server.WaitForFile("request-1").empty());
  expect_submission(this, RestoreFromRequest(server.out_dir() + "/request-1"), 3);
  EXPECT_FALSE(fs::exists(server.out_dir() + "/request-2"));
}

TEST_F(HandOffTest, AProcessOfAnotherUserGetsNoChannel) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs a start as root";
  // The folder and socket are opened to everyone, so that only the peer's user can refuse it.
  const std::string socket_path = SocketPath();
  ASSERT_FALSE(socket_path.empty());
  ::chmod(RunningCopies_Folder().c_str(), 0711);
  ::chmod(socket_path.c_str(), 0777);
  auto ask_as = [&](uid_t uid) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (uid != 0 && (::setgid(65534) != 0 || ::setuid(uid) != 0)) ::_exit(3);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(4);
      (void)!::write(fd, "handoff\n", 8);
      pollfd p{fd, POLLIN, 0};
      char answer[4] = {};
      const bool answered = ::poll(&p, 1, 3000) > 0 && ::read(fd, answer, 3) == 3;
      ::_exit(answered && std::strcmp(answer, "ok\n") == 0 ? 1 : 0);
    }
    return ServeUntilEnded(pid, 10000);
  };
  EXPECT_EQ(ask_as(65534), 0);
  EXPECT_FALSE(Uploader_IsConnected());
  EXPECT_EQ(ask_as(0), 1) << "this user's process is answered";
  for (int round = 0; round < 20 && Uploader_IsConnected(); ++round) Pump();
}

}  // namespace
