// The disk loader against a simulated device on a pseudo-terminal: finding and identifying it,
// the status byte's bits, disks through the drive into the bins, jams, a disk left in the drive,
// a device that never answers, and manual mode on a named drive.
#include "app/production/zkr_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/production/tests/support/disk_loader_sim.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_utilities.h"
#include "platform/win/dialog.h"
#include "platform/win/drives.h"
#include "platform/win/message_box.h"

namespace {

// The prompts' owner: never shown, as the test's answerer takes every box.
HWND const kOwner = reinterpret_cast<HWND>(std::uintptr_t{0x1000});

class DiskLoaderDevice : public DiskLoaderTest {
 protected:
  std::string Text(unsigned id) { return Zkr_String(id); }
  int Count(unsigned id) {
    int n = 0;
    for (const std::string& b : boxes_) n += b == Text(id);
    return n;
  }
  DiskLoader loader_{};
};

TEST_F(DiskLoaderDevice, OpeningFindsTheLoaderIdentifiesItAndClearsIt) {
  ASSERT_EQ(DiskLoader_Open(&loader_, 'A', nullptr), kLoaderDone);  // A: is no drive here
  EXPECT_FALSE(DiskLoader_IsManual(&loader_));
  EXPECT_EQ(DiskLoader_Drive(&loader_), 'D');  // the removable drive
  EXPECT_STREQ(loader_.caption, "Zorvane Disk Loader");
  EXPECT_EQ(sim_->Take(), "\x1bVSC");
  EXPECT_TRUE(boxes_.empty());

  // Every command sets the port's timeouts: by default a 512 ms interval and 1 ms a byte.
  zkr_loader_set_timing(-1, nullptr);
  ASSERT_EQ(DiskLoader_Signal(&loader_), kLoaderDone);
  COMMTIMEOUTS set{};
  ASSERT_TRUE(GetCommTimeouts(loader_.port, &set));
  EXPECT_EQ(set.ReadIntervalTimeout, 512u);
  EXPECT_EQ(set.ReadTotalTimeoutMultiplier, 1u);
  EXPECT_EQ(set.ReadTotalTimeoutConstant, 0u);
  EXPECT_EQ(set.WriteTotalTimeoutMultiplier, 1u);
  EXPECT_EQ(set.WriteTotalTimeoutConstant, 0u);

  EXPECT_EQ(DiskLoader_Close(&loader_), kLoaderDone);
  EXPECT_EQ(DiskLoader_Close(&loader_), kLoaderOffline);
  // The port is free again for the next open.
  zkr_loader_set_timing(0, &kSimTimeouts);
  EXPECT_EQ(DiskLoader_Open(&loader_, 'A', nullptr), kLoaderDone);
  EXPECT_EQ(DiskLoader_Close(&loader_), kLoaderDone);
}

TEST_F(DiskLoaderDevice, TheStatusByteGivesTheResult) {
  ASSERT_EQ(DiskLoader_Open(&loader_, 'A', nullptr), kLoaderDone);
  struct Case {
    int byte;
    bool strict;
    int result;
    int present;
    int loaded;
  };
  const Case cases[] = {
      {0x63, false, kLoaderOffline, 0, -1},  // offline leaves disk loaded as it was
      {0x28, false, kLoaderEmpty, 1, 1},    {0x88, false, kLoaderFailure, 1, 1},
      {0x08, false, kLoaderDone, 1, 1},     {0x00, false, kLoaderDone, 1, 0},
      {0x00, true, kLoaderFailure, 1, 0},   {0x07, false, kLoaderDone, 1, 0},
      {0x40, false, kLoaderSequence, 1, 0}, {0x60, false, kLoaderEmpty, 1, 0},
      {0x10, false, kLoaderJammed, 1, 0},
  };
  for (const Case& c : cases) {
    loader_.disk_loaded = 7;
    sim_->Take();
    sim_->QueueStatus({c.byte});
    EXPECT_EQ(DiskLoader_Status(&loader_, c.strict), c.result) << std::hex << c.byte;
    EXPECT_EQ(loader_.disk_present, c.present) << std::hex << c.byte;
    EXPECT_EQ(loader_.disk_loaded, c.loaded < 0 ? 7 : c.loaded) << std::hex << c.byte;
    // A jam without an owner to ask is cleared at once.
    EXPECT_EQ(sim_->Take(), c.byte == 0x10 ? "SC" : "S") << std::hex << c.byte;
  }
  sim_->QueueStatus({0x63});
  EXPECT_EQ(DiskLoader_Check(&loader_), kLoaderOffline);
  EXPECT_EQ(DiskLoader_Close(&loader_), kLoaderDone);
}

TEST_F(DiskLoaderDevice, DisksGoThroughTheDriveIntoTheirBins) {
  sim_->AddDisk("F00001L0001", {{"TREE.GED", "0 HEAD\r\n"}});
  sim_->AddDisk("F00002L0002", {{"OTHER.GED", "0 HEAD\r\n"}});
  ASSERT_EQ(DiskLoader_Open(&loader_, 'A', kOwner), kLoaderDone);
  sim_->Take();

  // Nothing loaded: nothing to take out, and no move is sent.
  EXPECT_EQ(DiskLoader_Accept(&loader_), kLoaderSequence);
  EXPECT_EQ(DiskLoader_Reject(&loader_), kLoaderSequence);
  EXPECT_EQ(sim_->Take(), "SS");

  ASSERT_EQ(DiskLoader_Load(&loader_), kLoaderDone);
  EXPECT_EQ(loader_.disk_loaded, 1);
  EXPECT_TRUE(std::filesystem::exists(drive_ + "/TREE.GED"));
  char label[512];
  ASSERT_EQ(Zkr_GetVolumeLabel('D', label), kZkrNone);
  EXPECT_STREQ(label, "F00001L0001");
  EXPECT_EQ(DiskLoader_Load(&loader_), kLoaderSequence);  // one is in the drive already
  EXPECT_EQ(DiskLoader_Accept(&loader_), kLoaderDone);
  EXPECT_EQ(loader_.disk_loaded, 0);

  ASSERT_EQ(DiskLoader_Load(&loader_), kLoaderDone);
  EXPECT_EQ(DiskLoader_Reject(&loader_), kLoaderDone);
  // The hopper is empty now.
  EXPECT_EQ(DiskLoader_Load(&loader_), kLoaderEmpty);
  EXPECT_EQ(sim_->Take(), "SISSASISRS");
  EXPECT_EQ(sim_->Accepted(), std::vector<std::string>{"F00001L0001"});
  EXPECT_EQ(sim_->Rejected(), std::vector<std::string>{"F00002L0002"});

  // The bell is rung without waiting for an answer.
  EXPECT_EQ(DiskLoader_Signal(&loader_), kLoaderDone);
  EXPECT_EQ(DiskLoader_Close(&loader_), kLoaderDone);
  EXPECT_EQ(sim_->Bells(1), 1);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(DiskLoaderDevice, AJamIsPutToTheOperatorAndCleared) {
  sim_->AddDisk("F00001L0001", {{"TREE.GED", "x"}});
  sim_->AddDisk("F00002L0002", {{"TREE.GED", "x"}});
  ASSERT_EQ(DiskLoader_Open(&loader_, 'A', kOwner), kLoaderDone);
  sim_->Take();

  // Retry: the jam is cleared with "C", and the load still reports the jam.
  sim_->Jam(true);
  EXPECT_EQ(DiskLoader_Load(&loader_), kLoaderJammed);
  EXPECT_EQ(sim_->Take(), "SISC");
  EXPECT_EQ(Count(kZkrTextLoaderJammed), 1);
  EXPECT_EQ(DiskLoader_Load(&loader_), kLoaderDone);  // cleared: the next load works
  EXPECT_EQ(DiskLoader_Accept(&loader_), kLoaderDone);
  sim_->Take();

  // Cancel: no clear is sent.
  answer_ = [](const std::string&, unsigned) { return IDCANCEL; };
  sim_->Jam(false);
  EXPECT_EQ(DiskLoader_Check(&loader_), kLoaderJammed);
  EXPECT_EQ(sim_->Take(), "S");

  // A jam that clearing cannot free answers "E" to "C".
  sim_->SetStuck(true);
  EXPECT_EQ(DiskLoader_Move(&loader_, 'C'), kLoaderJammed);
  // Only the moves are commands of DiskLoader_Move.
  EXPECT_EQ(DiskLoader_Move(&loader_, 'S'), kLoaderFailure);
  EXPECT_EQ(DiskLoader_Move(&loader_, '\0'), kLoaderFailure);
  EXPECT_EQ(sim_->Take(), "C");
  EXPECT_EQ(DiskLoader_Close(&loader_), kLoaderDone);
}

TEST_F(DiskLoaderDevice, ADiskLeftInTheDriveIsClearedAtOpen) {
  // Retry: cleared, then the open goes on.
  sim_->AddDisk("F00001L0001", {{"TREE.GED", "x"}});
  sim_->PreloadDisk("LEFT");
  EXPECT_EQ(DiskLoader_Open(&loader_, 'A', kOwner), kLoaderDone);
  EXPECT_EQ(Count(kZkrTextLoaderDiskLoaded), 1);
  EXPECT_EQ(sim_->Take(), "\x1bVSCSC");
  EXPECT_EQ(sim_->Rejected(), std::vector<std::string>{"LEFT"});
  EXPECT_EQ(DiskLoader_Close(&loader_), kLoaderDone);

  // Cancel: the open fails and leaves no port behind.
  boxes_.clear();
  sim_->PreloadDisk("LEFT");
  answer_ = [](const std::string&, unsigned) { return IDCANCEL; };
  EXPECT_EQ(DiskLoader_Open(&loader_, 'A', kOwner), kLoaderFailure);
  EXPECT_EQ(loader_.port, INVALID_HANDLE_VALUE);
  EXPECT_EQ(DiskLoader_Close(&loader_), kLoaderFailure);

  // Nobody to ask: one clear is tried; a disk that stays ends the open.
  sim_->Take();
  boxes_.clear();
  sim_->QueueStatus({0x08, 0x08});
  EXPECT_EQ(DiskLoader_Open(&loader_, 'A', nullptr), kLoaderFailure);
  EXPECT_EQ(sim_->Take(), "\x1bVSCS");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(DiskLoaderDevice, NoLoaderIsFoundWhenNoneAnswersAsItShould) {
  const COMMTIMEOUTS at_once{MAXDWORD, 0, 0, 1, 0};
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* received;
  };
  const Case cases[] = {
      // Twenty empty reads of a silent device: no answer.
      {"silent",
       [&] {
         sim_->SetSilent(true);
         zkr_loader_set_timing(0, &at_once);
       },
       "\x1b"},
      {"another device",
       [&] {
         sim_->SetSilent(false);
         zkr_loader_set_timing(0, &kSimTimeouts);
         sim_->SetIdentity("MODEM READY");
       },
       "\x1b"},
      // Without a removable drive to feed, the port is given up before a byte is sent.
      {"no drive",
       [&] {
         sim_->SetIdentity("ZDL AUTOLOADER 100");
         drives_clear_media_folders();
       },
       ""},
  };
  for (const Case& c : cases) {
    c.arrange();
    boxes_.clear();
    sim_->Take();
    EXPECT_EQ(DiskLoader_Open(&loader_, 'A', nullptr), kLoaderFailure) << c.what;
    // The silent device gives no answer to wait for: its byte may arrive after the open failed.
    EXPECT_EQ(sim_->Take(std::strlen(c.received)), c.received) << c.what;
    // Shown even without an owner.
    EXPECT_EQ(boxes_, std::vector<std::string>{Text(kZkrTextLoaderNotFound)}) << c.what;
    EXPECT_EQ(loader_.port, INVALID_HANDLE_VALUE) << c.what;
  }
}

// The answer is looked for twenty times, a pause apart: a late answer within them is taken, one
// later still fails the command.
TEST_F(DiskLoaderDevice, TheAnswerIsAwaitedForTwentyPauses) {
  ASSERT_EQ(DiskLoader_Open(&loader_, 'A', nullptr), kLoaderDone);
  const COMMTIMEOUTS at_once{MAXDWORD, 0, 0, 1, 0};
  zkr_loader_set_timing(20, &at_once);  // twenty reads over 400 ms at least
  sim_->SetReplyDelay(100);
  sim_->QueueStatus({0x08});
  EXPECT_EQ(DiskLoader_Status(&loader_, false), kLoaderDone);
  EXPECT_EQ(loader_.disk_loaded, 1);
  sim_->SetReplyDelay(2000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(DiskLoader_Status(&loader_, false), kLoaderFailure);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
  EXPECT_EQ(DiskLoader_Close(&loader_), kLoaderDone);
}

TEST_F(DiskLoaderDevice, AnAnswerThatStopsFailsTheCommand) {
  sim_->AddDisk("F00001L0001", {{"TREE.GED", "x"}});
  ASSERT_EQ(DiskLoader_Open(&loader_, 'A', kOwner), kLoaderDone);
  const COMMTIMEOUTS at_once{MAXDWORD, 0, 0, 1, 0};
  zkr_loader_set_timing(0, &at_once);
  sim_->SetSilent(true);
  EXPECT_EQ(DiskLoader_Load(&loader_), kLoaderFailure);
  EXPECT_EQ(DiskLoader_Check(&loader_), kLoaderFailure);
  EXPECT_EQ(DiskLoader_Close(&loader_), kLoaderDone);
  // A closed loader has no port: every command fails.
  EXPECT_EQ(DiskLoader_Status(&loader_, false), kLoaderFailure);
  EXPECT_EQ(DiskLoader_Move(&loader_, 'I'), kLoaderFailure);
}

// The operator feeds a named drive: the loader asks and looks, and never touches a port.
TEST_F(DiskLoaderDevice, ManualModeOnANamedDrive) {
  const unsigned beeps = message_beep_count();
  ASSERT_EQ(DiskLoader_Open(&loader_, 'd', kOwner), kLoaderDone);
  EXPECT_TRUE(DiskLoader_IsManual(&loader_));
  EXPECT_EQ(DiskLoader_Drive(&loader_), 'D');
  EXPECT_EQ(loader_.disk_present, 1);

  // An empty drive cannot be read.
  EXPECT_EQ(DiskLoader_Load(&loader_), kLoaderEmpty);
  char unreadable[kZkrStringSize];
  std::snprintf(unreadable, sizeof unreadable, Zkr_String(kZkrTextLoaderUnreadable), 'D');
  EXPECT_EQ(boxes_, (std::vector<std::string>{Text(kZkrTextLoaderInsert), unreadable}));

  std::ofstream(drive_ + "/README") << "x";
  boxes_.clear();
  EXPECT_EQ(DiskLoader_Load(&loader_), kLoaderDone);
  EXPECT_EQ(DiskLoader_Load(&loader_), kLoaderSequence);
  EXPECT_EQ(DiskLoader_Accept(&loader_), kLoaderDone);
  EXPECT_EQ(DiskLoader_Accept(&loader_), kLoaderSequence);
  EXPECT_EQ(DiskLoader_Load(&loader_), kLoaderDone);
  EXPECT_EQ(DiskLoader_Reject(&loader_), kLoaderDone);
  EXPECT_EQ(boxes_,
            (std::vector<std::string>{Text(kZkrTextLoaderInsert), Text(kZkrTextLoaderInsert),
                                      Text(kZkrTextLoaderRejectManual)}));
  // Cancel at the prompt ends the stack.
  answer_ = [](const std::string&, unsigned) { return IDCANCEL; };
  EXPECT_EQ(DiskLoader_Load(&loader_), kLoaderEmpty);

  EXPECT_EQ(DiskLoader_Signal(&loader_), kLoaderDone);
  EXPECT_EQ(message_beep_count(), beeps + 1);
  EXPECT_EQ(DiskLoader_Check(&loader_), kLoaderDone);
  EXPECT_EQ(DiskLoader_Close(&loader_), kLoaderDone);
  EXPECT_EQ(DiskLoader_Close(&loader_), kLoaderOffline);
  EXPECT_EQ(sim_->Received(), "");
}

}  // namespace
