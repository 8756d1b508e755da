// Embedded objects on the user's road: Picture/Object > Insert Object chosen from the real menu,
// the file dialog given a WAV clip, the object stored in the current individual's scrapbook in
// the standard object form (read back from the closed family file by python3-olefile), and the
// clip's play verb run through the frame's own message loop into a WAV-writing sink (the
// samples compared by Python's wave module).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "app/program/frame/file_commands.h"
#include "app/program/frame/object_commands.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/ind_links.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/obj_site.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "platform/win/common_dialog.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/messages.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"

namespace {

std::string ShellOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  return out;
}

// A WAV clip of 1,200 samples made by Python's wave module.
int WriteClip(const std::string& clip) {
  return std::system(("/usr/bin/python3 -c \"import sys, wave, struct\n"
                      "w = wave.open(sys.argv[1], 'wb'); w.setnchannels(1); "
                      "w.setsampwidth(2); w.setframerate(8000)\n"
                      "w.writeframes(b''.join(struct.pack('<h', (i * 7919) % 60001 - 30000) "
                      "for i in range(1200))); w.close()\" '" +
                      clip + "'")
                         .c_str());
}

class ObjectRoadTest : public FrameFixture {};

TEST_F(ObjectRoadTest, InsertObjectStoresTheClipAndItsVerbPlaysIt) {
  const std::string family = Path("clips.gvx"), clip = Path("voice.wav"),
                    played = Path("played.wav");
  ASSERT_EQ(WriteClip(clip), 0);
  MakeFile(family, 2);
  OpenFile(family);
  Frame_SetSelection(frame_, 1, 0);
  Ini_PutString("Options", "MediaAudioSink", ("wav:" + played).c_str());
  Ini_PutString("Options", "MediaVideoSink", "none");

  // The user chooses the command and gives the dialog the clip.
  bool typed = false;
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    if (typed || dialog == nullptr || dialog == frame_) return;
    typed = true;
    SetDlgItemText(dialog, edt1, clip.c_str());
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  ASSERT_TRUE(Choose(kCmdInsertObject));
  headless_set_idle_handler(nullptr);
  EXPECT_TRUE(typed);
  FamilyFile* file = State().current.file;
  const std::uint32_t attachment = Ind_GetAttach(file, 1, IND_ATTCHS, kAttachFirstScrapbook);
  ASSERT_NE(attachment, 0u);
  EXPECT_EQ(Attch_GetType(file, attachment, ATTCH_TYPE), 1);
  EXPECT_EQ(Attch_GetIndOwner(file, attachment, ATTCH_IND_OWNER), 1u);
  const FileId id = Attch_GetObj(file, attachment, ATTCH_OBJ);

  // Its play verb, with the frame's loop taking up the end of the clip.
  Attch_DoVerb(file, attachment, nullptr, frame_, nullptr, 0, 0, 0);
  ObjSite* site = ObjSite_Find(file, id);
  ASSERT_NE(site, nullptr);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (site->open && std::chrono::steady_clock::now() < give_up) Pump();
  EXPECT_FALSE(site->open);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(ShellOutput("/usr/bin/python3 -c \"import sys, wave\n"
                        "a = wave.open(sys.argv[1]); b = wave.open(sys.argv[2])\n"
                        "print(a.readframes(10**6) == b.readframes(10**6))\" '" +
                        clip + "' '" + played + "'"),
            "True\n");
  Ini_PutString("Options", "MediaAudioSink", nullptr);
  Ini_PutString("Options", "MediaVideoSink", nullptr);

  // Closed, the file holds the object's streams where an independent reader finds them.
  Frame_CloseFile(frame_, true);
  const std::string listing = ShellOutput(
      "/usr/bin/python3 -c \"import olefile, sys, struct\n"
      "f = olefile.OleFileIO(sys.argv[1]); clip = open(sys.argv[2], 'rb').read()\n"
      "for e in f.listdir(streams=True, storages=False):\n"
      "  if e[-1] == '\\x01CompObj':\n"
      "    c = f.openstream(e).read(); n = struct.unpack('<I', c[28:32])[0]\n"
      "    d = f.openstream(e[:-1] + ['\\x01Ole10Native']).read()\n"
      "    print(c[32:32 + n - 1].decode(), struct.unpack('<I', d[:4])[0] == len(clip), "
      "d[4:] == clip, f.exists('/'.join(e[:-1] + ['\\x01Ole'])))\" '" +
      family + "' '" + clip + "'");
  EXPECT_EQ(listing, "Media Clip True True True\n");
}

// The session's end asks the frame, which lets the embedded objects go without asking: the clip
// playing in its site is closed, and the frame agrees to end.
TEST_F(ObjectRoadTest, TheSessionsEndClosesAnObjectThatIsOpen) {
  const std::string family = Path("session.gvx"), clip = Path("long.wav");
  ASSERT_EQ(WriteClip(clip), 0);
  MakeFile(family, 1);
  OpenFile(family);
  Ini_PutString("Options", "MediaAudioSink", ("wav:" + Path("played.wav")).c_str());
  Ini_PutString("Options", "MediaVideoSink", "none");
  FamilyFile* file = State().current.file;
  const std::uint32_t attachment = Obj_InsertObjectDialog(file, 0, nullptr, clip.c_str());
  ASSERT_NE(attachment, 0u);
  const FileId id = Attch_GetObj(file, attachment, ATTCH_OBJ);
  Attch_DoVerb(file, attachment, nullptr, frame_, nullptr, 0, 0, 0);
  ASSERT_NE(ObjSite_Find(file, id), nullptr);
  ASSERT_TRUE(ObjSite_Find(file, id)->open);
  EXPECT_EQ(SendMessage(frame_, WM_QUERYENDSESSION, 0, 0), 1);
  // The notices of the closed site, which the frame's loop takes up.
  Pump();
  const ObjSite* site = ObjSite_Find(file, id);
  EXPECT_TRUE(site == nullptr || !site->open);
  EXPECT_TRUE(boxes_.empty()) << "nothing was asked";
  Ini_PutString("Options", "MediaAudioSink", nullptr);
  Ini_PutString("Options", "MediaVideoSink", nullptr);
}

TEST_F(ObjectRoadTest, InsertObjectDoesNothingOnAReadOnlyFileOrWithoutAChoice) {
  const std::string family = Path("plain.gvx");
  MakeFile(family, 1);
  OpenFile(family);
  Frame_SetSelection(frame_, 1, 0);
  // Cancel in the dialog.
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    if (dialog != nullptr && dialog != frame_) PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  Command(kCmdInsertObject);
  headless_set_idle_handler(nullptr);
  EXPECT_EQ(Ind_GetAttach(State().current.file, 1, IND_ATTCHS, kAttachFirstScrapbook), 0u);
  Frame_CloseFile(frame_, true);
  OpenFile(family, true);
  EXPECT_EQ(Frame_InsertObject(frame_, State(), Path("any.wav").c_str()), 0u);
}

}  // namespace
