/*
 * Plays the device's end of a serial line on a thread of its own, and sets up the fixture that
 * points the program at it. Run sends the delayed answers that are due, polls the line and passes
 * each byte to Handle, which records it, changes the device's state and answers through Reply. One
 * mutex guards the state shared with the test's setters and getters. Handle and the helpers below
 * it run with that mutex already held, so they must not lock it again.
 */
#include "app/production/tests/support/disk_loader_sim.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/production/zkr_loader.h"
#include "platform/win/dialog.h"
#include "platform/win/drives.h"
#include "platform/win/ini_file.h"
#include "platform/win/message_box.h"

DiskLoaderSim::DiskLoaderSim(std::string drive_root, std::string drive_folder)
    : drive_root_(std::move(drive_root)), drive_folder_(std::move(drive_folder)) {
  // Started in the body, when all members are constructed, because Run uses the line, the mutex
  // and the queues at once.
  thread_ = std::thread([this] { Run(); });
}

DiskLoaderSim::~DiskLoaderSim() {
  // Run looks at the flag once a round and its poll waits at most 5 ms, so the join is short.
  // Answers still being held back are dropped.
  stop_ = true;
  thread_.join();
}

void DiskLoaderSim::AddDisk(const std::string& label,
                            const std::map<std::string, std::string>& files) {
  std::lock_guard<std::mutex> lock(mutex_);
  hopper_.push_back({label, files});
}

std::vector<std::string> DiskLoaderSim::Accepted() {
  std::lock_guard<std::mutex> lock(mutex_);
  return accepted_;
}

std::vector<std::string> DiskLoaderSim::Rejected() {
  std::lock_guard<std::mutex> lock(mutex_);
  return rejected_;
}

std::string DiskLoaderSim::Received() {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::string DiskLoaderSim::Take(std::size_t expected) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait releases the mutex, so Run can go on receiving. With expected 0 the condition holds
  // at once; after 5 s the caller gets whatever has come.
  heard_.wait_for(lock, std::chrono::seconds(5), [&] { return received_.size() >= expected; });
  std::string out;
  out.swap(received_);
  return out;
}

int DiskLoaderSim::Bells(int expected) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The count is not reset, so expected is the total since the device was made, not the bells
  // since the last call.
  heard_.wait_for(lock, std::chrono::seconds(5), [&] { return bells_ >= expected; });
  return bells_;
}

void DiskLoaderSim::SetSilent(bool silent) {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_ = silent;
}

void DiskLoaderSim::SetOffline(bool offline) {
  std::lock_guard<std::mutex> lock(mutex_);
  offline_ = offline;
}

void DiskLoaderSim::Jam(bool on_load) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (on_load) {
    jam_on_load_ = true;
  } else {
    jammed_ = true;
  }
}

void DiskLoaderSim::SetStuck(bool stuck) {
  std::lock_guard<std::mutex> lock(mutex_);
  stuck_ = stuck;
}

void DiskLoaderSim::QueueStatus(const std::vector<int>& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  statuses_.insert(statuses_.end(), bytes.begin(), bytes.end());
}

void DiskLoaderSim::SetIdentity(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  identity_ = text;
}

void DiskLoaderSim::SetReplyDelay(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  delay_ms_ = ms;
}

void DiskLoaderSim::PreloadDisk(const std::string& label) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the state changes: no file is copied and no volume label set. Unload therefore falls back
  // on loaded_ to name this disk.
  has_disk_ = true;
  loaded_ = label;
}

void DiskLoaderSim::Run() {
  while (!stop_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Stops at the first answer that is not due, so held answers leave in the order of their
      // commands even if the delay was shortened in between.
      while (!pending_.empty() && pending_.front().first <= std::chrono::steady_clock::now()) {
        const std::string& text = pending_.front().second;
        (void)!write(pty_.line(), text.data(), text.size());
        pending_.pop_front();
      }
    }
    pollfd p{pty_.line(), POLLIN, 0};
    // The mutex is free during the poll, which lets the test change the device. The 5 ms also
    // bound how late a delayed answer can go out.
    if (poll(&p, 1, 5) <= 0 || (p.revents & POLLIN) == 0) continue;
    char bytes[64];
    const ssize_t n = read(pty_.line(), bytes, sizeof bytes);
    if (n <= 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    for (ssize_t i = 0; i < n; ++i) Handle(bytes[i]);
  }
}

// Offline hides the flags. Otherwise they add up: a jam with a disk in the drive gives 0x18, and
// the last disk in the drive with an empty hopper gives 0x08, not 0x28.
int DiskLoaderSim::StatusByte() const {
  if (offline_) return 0x63;
  // Empty: nothing left to load, in the hopper or the drive (a disk in the drive is still to be
  // taken out into a bin).
  return (has_disk_ ? 0x08 : 0) | (jammed_ ? 0x10 : 0) | (hopper_.empty() && !has_disk_ ? 0x20 : 0);
}

void DiskLoaderSim::Reply(const std::string& text) {
  if (silent_) return;
  // Once the delay is back at 0, an answer is written directly and can overtake those still
  // waiting in pending_.
  if (delay_ms_ > 0) {
    pending_.emplace_back(std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms_),
                          text);
    return;
  }
  (void)!write(pty_.line(), text.data(), text.size());
}

void DiskLoaderSim::Load() {
  Disk disk = hopper_.front();
  hopper_.pop_front();
  for (const auto& [name, bytes] : disk.files) {
    // The temporary stream closes at the end of the statement, so each file is complete before "I"
    // is answered.
    std::ofstream(drive_folder_ + "/" + name, std::ios::binary) << bytes;
  }
  SetVolumeLabel(drive_root_.c_str(), disk.label.c_str());
  has_disk_ = true;
  loaded_ = disk.label;
}

void DiskLoaderSim::Unload(std::vector<std::string>* bin) {
  std::error_code ignored;
  // With the error code, a folder that cannot be opened counts as empty instead of throwing on the
  // device's thread.
  for (const auto& entry : std::filesystem::directory_iterator(drive_folder_, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
  // The disk goes into the bin with the label it has now.
  char label[64] = "";
  GetVolumeInformation(drive_root_.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr,
                       0);
  SetVolumeLabel(drive_root_.c_str(), "");
  // An empty label falls back on the one the disk was loaded with, as for a preloaded disk that
  // never got a volume label.
  bin->push_back(has_disk_ && label[0] == '\0' ? loaded_ : label);
  has_disk_ = false;
  loaded_.clear();
}

void DiskLoaderSim::Handle(char command) {
  // Recorded even when the device is silent or refuses the command. A waiter woken here gets the
  // mutex only after Run has handled all the bytes it read, so it sees their effects too.
  received_ += command;
  heard_.notify_all();
  switch (command) {
    case 27:
      Reply(identity_ + "\r\n");
      break;
    case 'V':
      Reply("V1.07\r\n");
      break;
    case 'S': {
      int status = StatusByte();
      // A queued byte replaces the real status for one answer; 8 is sent as "08".
      if (!statuses_.empty()) {
        status = statuses_.front();
        statuses_.pop_front();
      }
      char text[16];
      std::snprintf(text, sizeof text, "%02X\r\n", status);
      Reply(text);
      break;
    }
    case 'C':
      if (jammed_ && stuck_) {
        Reply("E\r\n");
        break;
      }
      // Succeeds with nothing to clear as well; a disk still in the drive counts as rejected.
      jammed_ = false;
      if (has_disk_) Unload(&rejected_);
      Reply("X\r\n");
      break;
    case 'I':
      // Tested first, so the planned jam happens even with an empty hopper or a disk already in
      // the drive.
      if (jam_on_load_) {
        jam_on_load_ = false;
        jammed_ = true;
        Reply("J\r\n");
      } else if (offline_ || jammed_ || has_disk_ || hopper_.empty()) {
        Reply("N\r\n");
      } else {
        Load();
        Reply("X\r\n");
      }
      break;
    case 'A':
    case 'R':
      if (!has_disk_ || offline_ || jammed_) {
        Reply("N\r\n");
      } else {
        Unload(command == 'A' ? &accepted_ : &rejected_);
        Reply("X\r\n");
      }
      break;
    case 'B':
      ++bells_;
      break;
    default:
      Reply("?\r\n");
      break;
  }
}

void DiskLoaderTest::SetUp() {
  ProductionTest::SetUp();
  drive_ = Path("drive");
  std::filesystem::create_directories(drive_);
  drives_use_mount_table("/dev/root / ext4 rw 0 0\n");
  drives_use_media_folder(drive_, -1);
  // Made before the WIN.INI entries because COM1 needs the name of its pseudo-terminal.
  sim_ = std::make_unique<DiskLoaderSim>("D:\\", drive_);
  WritePrivateProfileString("SerialPorts", "COM1", sim_->device().c_str(), "WIN.INI");
  for (const char* port : {"COM2", "COM3", "COM4"}) {
    WritePrivateProfileString("SerialPorts", port, (Path("no-device-") + port).c_str(), "WIN.INI");
  }
  zkr_loader_set_timing(0, &kSimTimeouts);
  set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT type) {
    boxes_.push_back(text);
    if (answer_) {
      // A 0 from answer_ means no choice and falls through to the default button.
      const int answer = answer_(text, type);
      if (answer != 0) return answer;
    }
    // The type also carries icon and default-button bits, so the button set is masked out before
    // it is compared.
    const UINT kind = type & MB_TYPEMASK;
    if (kind == MB_RETRYCANCEL) return IDRETRY;
    return IDOK;
  });
}

void DiskLoaderTest::TearDown() {
  set_message_box_answerer(nullptr);
  zkr_loader_set_timing(-1, nullptr);
  // Joins the device's thread while the drive's folder still exists; the base fixture deletes it
  // afterwards.
  sim_.reset();
  WritePrivateProfileString("SerialPorts", nullptr, nullptr, "WIN.INI");
  drives_clear_media_folders();
  drives_use_mount_table("");
  ProductionTest::TearDown();
}
