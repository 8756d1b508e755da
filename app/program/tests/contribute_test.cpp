// Contributing to the shared collection, with stand-in online services: from a privatized copy
// the real file is sent only after message 242 was answered OK, and the hold on it comes back;
// the offer asks first. The uploader is answered over its private channel only, after the user
// agreed to build a submission for it; window messages that claim to come from it do nothing.
#include "app/program/internet/contribute.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/names/prefs.h"
#include "app/names/stored_name.h"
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

namespace fs = std::filesystem;

namespace {

struct Submission {
  std::string path;
  bool uploader_mode = false;
  bool living_date_private = false;
};
std::vector<Submission> submissions;
std::vector<std::string> sent;
int submit_answer = 1;
bool submit_raises = false;

int stand_in_submit(HWND frame, FamilyFile* file, const char* path, bool uploader_mode, bool) {
  if (submit_raises) Error(527, 0);
  submissions.push_back(
      {path, uploader_mode, DateIsPrivate(Ind_GetFactDate(file, 1, IND_DATE_0)) != 0});
  if (submit_answer != 0) std::ofstream(Frame_SubmissionPath(frame)) << "submission";
  return submit_answer;
}

int stand_in_send(const char* file, HWND, const char*, int kind, std::string* request) {
  sent.push_back(std::string(file) + " kind " + std::to_string(kind) + " exists " +
                 (fs::exists(file) ? "1" : "0"));
  if (request != nullptr) *request = "/tmp/request.fbc";
  return kUploadRequestReady;
}

class ContributeTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    submissions.clear();
    sent.clear();
    submit_answer = 1;
    submit_raises = false;
    OnlineServiceHooks online;
    online.OmsSubmit_Run = stand_in_submit;
    online.Upload_SendFile = stand_in_send;
    Online_SetServiceHooks(online);
  }
  void TearDown() override {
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
  int peer_ = -1;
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
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], Path("OMS.FBC") + " kind 0 exists 1");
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
  EXPECT_EQ(sent.size(), 1u);
  // The offer: No does nothing, Yes contributes.
  submit_answer = 1;
  answers_ = {IDNO};
  Command(115);
  EXPECT_EQ(submissions.size(), 2u);
  answers_ = {IDYES};
  Command(115);
  EXPECT_EQ(submissions.size(), 3u);
  EXPECT_TRUE(Says(boxes_.back(), kAskOfferContribute));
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
  EXPECT_EQ(Ask("SUBMIT"), "RESULT 1 /tmp/request.fbc");
  ASSERT_EQ(submissions.size(), 1u);
  EXPECT_TRUE(submissions[0].uploader_mode);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], Path("OMS.FBC") + " kind 2 exists 1");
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
