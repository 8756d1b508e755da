// libFuzzer target over the service's replies: the first line read as a status line (and a 498
// text's address), the whole input as a menu query's reply applied to a private GVX.INI. Whatever
// the bytes, the reply ends with a result, an address is only ever a plain web address, and no
// setting outside the menu's items is written.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "companions/zklsub/uploader.h"
#include "wrapper/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The settings' folder of the run, gone when the run ends.
  static const struct Home {
    std::string path =
        std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") +
        "/zklsub_fuzz_" + std::to_string(::getpid());
    Home() {
      ::setenv("GENVORA_HOME", path.c_str(), 1);
      Ini_Initialize(nullptr);
    }
    ~Home() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } home;
  const std::string reply(reinterpret_cast<const char*>(data), size);
  UploaderStatus status;
  if (Uploader_ParseStatusLine(reply.substr(0, reply.find('\n')), &status)) {
    const int result = Uploader_StatusResult(status.status);
    if (result != kUploaderSuccess && result != kUploaderHandled && result != kUploaderUnknownError)
      std::abort();
    const std::string address = Uploader_ReplyAddress(status.text);
    if (address.find_first_of(" \t\r\n\"'") != std::string::npos) std::abort();
  }
  const int result = Uploader_ApplyMenuReply(reply);
  if (result != kUploaderMenuDone && result != kUploaderResponseError) std::abort();
  if (Ini_GetString("Online", "HostName", "")[0] != 0) std::abort();
  if (Ini_GetString("Options", "OnlineUploadCommandLine", "")[0] != 0) std::abort();
  return 0;
}
