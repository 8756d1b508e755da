// libFuzzer target over a submitted backup volume: the bytes are one volume file, recognised,
// summarised and expanded as a single backup. With the first byte odd the header's signature and
// size word are made valid first, so that the rest of the header and the data are reached. No
// read or write may leave its buffers, and an expansion that succeeds gives exactly the size
// its header names.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/exchange/backup/backup.h"
#include "app/production/zkr_multivolume.h"
#include "app/production/zkr_strings.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = [] {
    ErrorFrame frame;
    frame.Run([] {
      String_Initialize();
      ZkrStringLib_Load();
    });
    ErrorClear();
    mfbc_set_settle_pause(0);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("backup_volume_fuzz_" + std::to_string(getpid())))
                                 .string();
    std::filesystem::create_directories(path);
    return path + "/";
  }();
  if (size == 0 || size > (1u << 20)) return 0;
  std::vector<unsigned char> bytes(data + 1, data + size);
  if ((data[0] & 1) != 0 && bytes.size() >= kBackupHeaderSize) {
    std::memset(bytes.data(), 0, kBackupHeaderSizeField);
    std::snprintf(reinterpret_cast<char*>(bytes.data()), kBackupHeaderSizeField, "%s",
                  String_Load(kStringBackupSignature));
    Le_Put16(bytes.data(), kBackupHeaderSizeField, kBackupHeaderSize);
  }
  const std::string volume = folder + "SUB.FBC";
  const std::string output = folder + "SUB.GVX";
  if (std::FILE* f = std::fopen(volume.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  } else {
    return 0;
  }
  std::int16_t number = 0;
  bool has_total = false;
  Mfbc_IsVolume(volume.c_str(), &number, &has_total);
  MfbcVolumeInfo info;
  if (Mfbc_ReadVolumeInfo(volume.c_str(), &info) == kZkrNone) {
    if (std::strlen(info.file_name) >= sizeof info.file_name) __builtin_trap();
  }
  if (Mfbc_Expand(output.c_str(), volume.c_str(), 1) == kZkrNone) {
    if (std::filesystem::file_size(output) != Le_Get32(bytes.data(), kBackupFamilySize)) {
      __builtin_trap();
    }
  } else if (std::filesystem::exists(output)) {
    __builtin_trap();  // a failed expansion leaves nothing
  }
  std::filesystem::remove(output);
  return 0;
}
