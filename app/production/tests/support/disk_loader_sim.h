// A disk loader on the other end of a pseudo-terminal, for the tests of the loader and the disk
// stack. It answers the one-byte commands as the device does: ESC and "V" with its
// identification and version, "S" with its status byte in hexadecimal, "I" by putting the top
// disk of its hopper into the drive (the disk's files copied into the drive's media folder and
// its label set), "A" and "R" by taking the disk out into the accept or the reject bin, "C" by
// clearing a jam or a disk left in the drive, "B" by ringing (no answer). A test can make it
// silent, offline, jammed, or answer "S" with bytes of its choice.
//
// DiskLoaderTest sets the scene: a mount table with only the root file system, so that the
// media folder is drive D: and drives A: and B: are free; COM1 on the pseudo-terminal and COM2
// to COM4 on devices that do not exist; message boxes answered and recorded; the loader's reply
// wait shortened.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/production/tests/support/production_test.h"
#include "platform/win/comm.h"
#include "platform/win/tests/support/pseudo_terminal.h"

class DiskLoaderSim {
 public:
  // drive_root: the drive as the program names it ("D:\"), drive_folder: its media folder.
  DiskLoaderSim(std::string drive_root, std::string drive_folder);
  ~DiskLoaderSim();
  DiskLoaderSim(const DiskLoaderSim&) = delete;
  DiskLoaderSim& operator=(const DiskLoaderSim&) = delete;

  const std::string& device() const { return pty_.device(); }

  // Puts a disk at the bottom of the hopper: its label and its files (name -> bytes).
  void AddDisk(const std::string& label, const std::map<std::string, std::string>& files);
  // The labels of the disks taken out into each bin (as the disks had them then), in the order
  // they went.
  std::vector<std::string> Accepted();
  std::vector<std::string> Rejected();
  // Every command byte received so far; Take empties the record. Take waits (at most 5 s) until
  // there are `expected` bytes: a command without an answer (a bell, a command to a silent
  // device) may still be on its way when the program has gone on.
  std::string Received();
  std::string Take(std::size_t expected = 0);
  // The bells rung, once there are the expected number (at most 5 s later): a bell has no
  // answer to wait for.
  int Bells(int expected);

  void SetSilent(bool silent);
  void SetOffline(bool offline);
  // Jams the device now; with on_load, the next "I" jams it instead of loading.
  void Jam(bool on_load);
  // A jam that "C" cannot clear (it answers "E").
  void SetStuck(bool stuck);
  // The next answers to "S", in order, before the device's own status again.
  void QueueStatus(const std::vector<int>& bytes);
  // The answer to ESC (the identification).
  void SetIdentity(const std::string& text);
  // Answers sent this long (ms) after the command; 0: at once.
  void SetReplyDelay(int ms);
  // A disk in the drive as the device starts.
  void PreloadDisk(const std::string& label);

 private:
  void Run();
  void Handle(char command);
  void Reply(const std::string& text);
  void Load();
  void Unload(std::vector<std::string>* bin);
  int StatusByte() const;

  struct Disk {
    std::string label;
    std::map<std::string, std::string> files;
  };

  PseudoTerminal pty_;
  std::string drive_root_;
  std::string drive_folder_;
  std::mutex mutex_;
  std::condition_variable heard_;  // a command byte received
  std::deque<Disk> hopper_;
  std::string loaded_;  // the label of the disk in the drive
  bool has_disk_ = false;
  bool silent_ = false;
  bool offline_ = false;
  bool jammed_ = false;
  bool jam_on_load_ = false;
  bool stuck_ = false;
  std::deque<int> statuses_;
  int delay_ms_ = 0;
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> pending_;
  std::string identity_ = "ZDL AUTOLOADER 100";
  std::string received_;
  std::vector<std::string> accepted_;
  std::vector<std::string> rejected_;
  int bells_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class DiskLoaderTest : public ProductionTest {
 protected:
  // No pause before a read, and a read that waits up to 3 s for the first byte of an answer and
  // ends 10 ms after its last (the device sends an answer in one piece): an answer costs no more
  // than its own time.
  static constexpr COMMTIMEOUTS kSimTimeouts{10, 0, 3000, 1, 0};

  void SetUp() override;
  void TearDown() override;

  // The texts of the message boxes shown, in order; answer_ picks each box's button (null:
  // the box's own default: Retry, OK).
  std::vector<std::string> boxes_;
  std::function<int(const std::string& text, unsigned type)> answer_;
  std::string drive_;  // the media folder that is drive D:
  std::unique_ptr<DiskLoaderSim> sim_;
};
