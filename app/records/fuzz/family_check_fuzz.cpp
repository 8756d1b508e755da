// libFuzzer target over opening, walking and checking a damaged family file. A damaged compound
// file is the storage fuzzer's business; here the damage goes into the data streams of a small
// real family file (family.gvx beside this file), so that the record layer and the file checker
// are reached. The input is a list of patches:
//   one byte: the stream (its low bits pick IND.DB, AUX.DB, NAME.NDX or BIRTH.NDX), two bytes:
//   the offset in it (little-endian, wrapped into the stream), one byte: the length n, then n
//   bytes written there.
// The file is then opened from an in-memory file system, every individual is read through the
// record layer, and the file checker runs over it without repair. Any damage may fail the open
// or stop the checker with a numbered error; nothing may crash, hang, leak or read or write
// outside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/records/data_start.h"
#include "app/records/fact_map.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/records/record_check.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/check_run.h"
#include "app/store/family_file.h"
#include "app/store/module_hooks.h"
#include "app/store/object_store.h"
#include "app/store/paged_table.h"
#include "app/store/tests/support/stream_patches.h"
#include "platform/storage/file_system.h"
#include "platform/storage/storage.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

namespace {

using namespace gvx::storage;

constexpr const char* kPath = "/fuzz/family.gvx";
constexpr const char16_t* kStreams[] = {u"IND.DB", u"AUX.DB", u"NAME.NDX", u"BIRTH.NDX"};

const std::string& Seed() {
  static const std::string seed = [] {
    std::ifstream in(GVX_FAMILY_SEED, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }();
  return seed;
}

void StartOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  Error_Initialize();
  // Every box is answered as a user who goes on with a file that was not closed properly and
  // cancels every error.
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT type) {
    return (type & MB_TYPEMASK) == MB_OKCANCEL ? IDOK : message_box_cancel_answer(type);
  });
  Ini_Initialize(nullptr);
  Data_Start();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StartOnce();
  if (Seed().empty()) __builtin_trap();  // the seed family file is missing
  auto fs = NewMemoryFileSystem();
  if (!Fuzz_PatchStreams(fs.get(), kPath, Seed(), kStreams, 4, data, size)) return 0;
  DB_SetFileSystem(fs.get());
  FamilyFile* file = nullptr;
  ErrorFrame frame;
  frame.Run([&] {
    file = DB_OpenPath(kPath, nullptr);
    // Every individual through the record layer, then the checker without repair.
    const std::uint32_t limit = Ind_Limit(file);
    unsigned char name[kStoredNameSize];
    for (std::uint32_t id = 1; id < limit && id < 5000; ++id) {
      if (!Ind_IsLive(file, id)) continue;
      Ind_GetName(file, id, IND_NAME, name);
      Ind_GetFactDate(file, id, IND_DATE_0);
      Ind_GetFactLine(file, id, IND_LINE_0);
    }
    Check_OpenLog(file, nullptr);
  });
  ErrorClear();
  if (file != nullptr) {
    ErrorFrame close;
    close.Run([&] { DB_Close(file); });
    ErrorClear();
  }
  DB_SetFileSystem(nullptr);
  return 0;
}
