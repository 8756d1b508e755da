// libFuzzer target over the typed values of the find dialogs: the input, cut at its first NUL
// and at 80 characters, is typed as a date, as a height and as a weight, and as the text of a
// name, a place and the all-text search. Every value is either refused with its message or
// sets a criterion; nothing may crash, hang, leak or read or write outside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/records/data_start.h"
#include "app/records/field_codes.h"
#include "app/sources/find/find_values.h"
#include "app/sources/find/search.h"
#include "app/store/family_file.h"
#include "platform/storage/file_system.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/locale.h"

namespace {

FamilyFile* StartOnce() {
  static FamilyFile* file = [] {
    Error_Initialize();
    set_message_box_answerer(
        [](HWND, LPCSTR, LPCSTR, UINT type) { return message_box_cancel_answer(type); });
    Ini_Initialize(nullptr);
    Data_Start();
    Locale_Initialize();
    static auto fs = gvx::storage::NewMemoryFileSystem();
    DB_SetFileSystem(fs.get());
    FamilyFile* made = DB_CreateDefault("/fuzz/values.gvx");
    // Closed at the end of the run, so that the leak check sees only what the values leave.
    std::atexit([] { DB_Close(StartOnce()); });
    return made;
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FamilyFile* file = StartOnce();
  std::string typed(reinterpret_cast<const char*>(data), size);
  typed = typed.substr(0, std::min<std::size_t>(typed.find('\0'), kFindTextChars));
  SearchContext context;
  context.file = file;
  context.kind = size % 2 == 0 ? kFindKindIndividual : kFindKindObject;
  for (unsigned field : {IND_DATE_0, IND_HEIGHT, IND_WEIGHT, IND_NAME, IND_LINE_0, SRCH_TEXT_ALL}) {
    context.criteria = SearchCriteria{};
    context.criteria.fieldCode = field;
    char* value = field == IND_NAME ? context.criteria.nameText : context.criteria.text;
    const std::size_t room = field == IND_NAME ? kFindNameChars : kFindTextChars;
    std::memcpy(value, typed.data(), std::min(room, typed.size()));
    ErrorFrame frame;
    frame.Run([&] { FindDlg_BuildCriterion(&context); });
    ErrorClear();
  }
  return 0;
}
