// Contributing to the shared collection, with a stand-in submission builder and the real upload
// road to a stand-in uploader: from a privatized copy the real file is sent only after message 242
// was answered OK, and the hold on it comes back; the offer asks first. The uploader is answered
// over its private channel only, after the user agreed to build a submission for it; window
// messages that claim to come from it do nothing.
#include "app/program/internet/contribute.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_export.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/online/upload_request.h"
#include "app/program/frame/document.h"
#include "app/program/frame/privatize.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/internet/online_services.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/companion_channel.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/tests/support/test_files.h"

namespace fs = std::filesystem;

namespace {

struct Submission {
  std::string path;
  bool uploader_mode = false;
  bool living_date_private = false;
};
std::vector<Submission> submissions;
int submit_answer = 1;
bool submit_raises = false;

int stand_in_submit(HWND frame, FamilyFile* file, const char* path, bool uploader_mode, bool) {
  if (submit_raises) Error(527, 0);
  submissions.push_back(
      {path, uploader_mode, DateIsPrivate(Ind_GetFactDate(file, 1, IND_DATE_0)) != 0});
  if (submit_answer != 0) std::ofstream(Frame_SubmissionPath(frame)) << "submission";
  return submit_answer;
}

// What each request file the uploader was handed holds after its head: the upload's bytes
// end it, before the closing boundary line.
bool request_holds(const std::string& request, const std::string& bytes) {
  const std::string text = read_text_file(request);
  return text.rfind("POST ", 0) == 0 &&
         text.find("\r\n\r\n" + bytes + "\r\n--") != std::string::npos;
}

class ContributeTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    submissions.clear();
    submit_answer = 1;
    submit_raises = false;
    OnlineServiceHooks online;
    online.OmsSubmit_Run = stand_in_submit;
    Online_SetServiceHooks(online);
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
    Online_SetServiceHooks(OnlineServiceHooks{});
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
  int peer_ = -1;
  std::string uploader_log_;
};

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
  EXPECT_TRUE(submissions.empty());

  answers_ = {IDOK};
  Command(111);
  ASSERT_EQ(submissions.size(), 1u);
  EXPECT_EQ(submissions[0].path, path);
  EXPECT_FALSE(submissions[0].living_date_private);
  EXPECT_FALSE(submissions[0].uploader_mode);
  const std::vector<std::string> uploaded = Uploaded();
  ASSERT_EQ(uploaded.size(), 4u);
  EXPECT_EQ(uploaded[0], "--upload");
  EXPECT_EQ(uploaded[2], "0");
  EXPECT_TRUE(request_holds(uploaded[3], "submission"));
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
  EXPECT_TRUE(boxes_.empty());
  ASSERT_EQ(submissions.size(), 1u);
  EXPECT_EQ(submissions[0].path, path);
  // A submission that was not written is not sent.
  submit_answer = 0;
  Command(111);
  EXPECT_EQ(submissions.size(), 2u);
  const std::vector<std::string> first = Uploaded();
  ASSERT_EQ(first.size(), 4u);
  fs::remove(first[3]);
  EXPECT_TRUE(Uploaded(300).empty());
  // The offer: No does nothing, Yes contributes.
  submit_answer = 1;
  answers_ = {IDNO};
  Command(115);
  EXPECT_EQ(submissions.size(), 2u);
  answers_ = {IDYES};
  Command(115);
  EXPECT_EQ(submissions.size(), 3u);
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
  EXPECT_TRUE(submissions.empty());
  EXPECT_TRUE(boxes_.empty());

  Connect();
  EXPECT_EQ(Ask("QUERY 0"), "FREE 1");
  EXPECT_EQ(Ask("QUERY 1"), "BROWSER 1 0");
  // The user refuses: nothing is built.
  answers_ = {IDNO};
  EXPECT_EQ(Ask("SUBMIT"), "RESULT 0 ");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kAskSubmitForUploader));
  EXPECT_TRUE(submissions.empty());
  // The user agrees: built in uploader mode, sent as kind 2, and the request path goes back.
  answers_ = {IDYES};
  const std::string reply = Ask("SUBMIT");
  ASSERT_EQ(reply.rfind("RESULT 1 /", 0), 0u) << reply;
  const std::string request = reply.substr(9);
  EXPECT_TRUE(request_holds(request, "submission"));
  fs::remove(request);
  ASSERT_EQ(submissions.size(), 1u);
  EXPECT_TRUE(submissions[0].uploader_mode);
  // Nothing was started: the uploader that asked sends it.
  EXPECT_TRUE(Uploaded(300).empty());
  EXPECT_FALSE(fs::exists(Path("OMS.FBC")));
  // A failure while building is cleared and the uploader hears nothing.
  submit_raises = true;
  answers_ = {IDYES};
  EXPECT_EQ(Ask("SUBMIT"), "");
  EXPECT_EQ(ErrorGet(), 0);
  submit_raises = false;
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
  EXPECT_TRUE(submissions.empty());
  ::close(peer_);
}

// The submission hint names the number entered, Contribute answers 1 and Not Now 0, and the switch
// keeps it from coming back.
TEST_F(ContributeTest, TheSubmissionHintOffersToContributeAndCanBeTurnedOff) {
  const struct {
    bool dont_show;
    int button;
    int result;
  } cases[] = {{false, IDOK, 1}, {false, IDCANCEL, 0}, {true, IDCANCEL, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    Ini_PutString("Options", "OMSSubmitHint", nullptr);
    std::string text;
    bool answered = false;
    headless_set_idle_handler([&] {
      HWND dialog = GetActiveWindow();
      if (answered || dialog == nullptr || GetDlgItem(dialog, kHintDontShow) == nullptr) return;
      answered = true;
      char shown[512] = {};
      GetDlgItemText(dialog, kHintText, shown, sizeof shown);
      text = shown;
      if (c.dont_show) CheckDlgButton(dialog, kHintDontShow, BST_CHECKED);
      PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(c.button), 0);
    });
    EXPECT_EQ(OmsSubmit_HintDialog(frame_, 1, 300), c.result);
    headless_set_idle_handler(nullptr);
    EXPECT_NE(text.find("300 individuals"), std::string::npos) << text;
    EXPECT_EQ(Ini_GetBool("Options", "OMSSubmitHint", 1), c.dont_show ? 0 : 1);
  }
  Ini_PutString("Options", "OMSSubmitHint", nullptr);
}

}  // namespace
