/*
 * Runs the real backup writer for tests without an operator. For a set, a folder plays the
 * removable drive and a message box hook plays the person changing disks: each prompt for the next
 * disk moves the finished volume out of the folder. The hook and the media folder are in place for
 * one run only and are cleared before BackupSets_Set returns.
 */
#include "app/production/tests/support/backup_sets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/exchange/backup/backup.h"
#include "app/production/zkr_multivolume.h"
#include "app/records/tests/support/data_layer.h"
#include "bench/family_gen.h"
#include "platform/win/drives.h"
#include "platform/win/message_box.h"
#include "platform/win/module.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

namespace fs = std::filesystem;

void BackupSets_Start() {
  SetInstance(GetModuleHandle(nullptr));
  StartDataLayer();
  FamilyGen_Init();
  Backup_InitModule();
}

void BackupSets_MakeFamilyFile(const std::string& path, unsigned n, unsigned seed) {
  MakeFamilyFile(path, n, seed);
}

bool BackupSets_Single(const std::string& source, const std::string& target,
                       const std::string& name) {
  const std::string& named = name.empty() ? source : name;
  return Backup_Run(nullptr, named.c_str(), 300, 11, 0, 36, source.c_str(), target.c_str());
}

std::vector<std::string> BackupSets_Set(const std::string& source, const std::string& first,
                                        long disk_bytes, const std::string& name) {
  const std::string& named = name.empty() ? source : name;
  const std::string drive = (fs::path(first).parent_path() / "drive").string();
  fs::create_directories(drive);
  drives_use_media_folder(drive, disk_bytes);
  const std::string on_disk = drive + "/" + fs::path(first).filename().string();
  std::vector<std::string> volumes;
  // Takes the disk out: its volume goes beside the first under its volume file name.
  auto eject = [&] {
    char path[kZkrPathSize];
    // The volumes already taken out give the number: the first call names volume 1, the next
    // volume 2.
    Mfbc_VolumePath(first.c_str(), static_cast<int>(volumes.size()) + 1, path);
    // The move also empties the drive, so the writer can use the same file name for the next
    // volume.
    fs::rename(on_disk, path);
    volumes.push_back(path);
  };
  set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR, UINT type) {
    // The prompt is recognised by its whole text, formatted with each disk number in turn.
    // Counting starts at 2 because the first disk is already in; any other box gets its cancel
    // answer.
    for (int n = 2; n < 100; ++n) {
      char prompt[1024];
      std::snprintf(prompt, sizeof prompt, String_Load(kMsgBackupInsertDisk), n);
      if (text == std::string(prompt)) {
        eject();
        return IDOK;
      }
    }
    return message_box_cancel_answer(type);
  });
  const bool done =
      Backup_Run(nullptr, named.c_str(), 300, 11, 0, 36, source.c_str(), on_disk.c_str());
  // The hook refers to this function's locals, so it must not outlive the call.
  set_message_box_answerer(nullptr);
  EXPECT_TRUE(done);
  // No prompt follows the last volume, so it is taken out here. After a failed run it stays in the
  // drive folder, and only the volumes moved earlier are returned.
  if (done) eject();
  drives_clear_media_folders();
  return volumes;
}

std::vector<unsigned char> BackupSets_Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BackupSets_Write(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}
