// libFuzzer target over the search engine's scan of damaged records. A small family file is
// made once (people with names and aliases, dates, places, an address, medical texts, reference
// numbers, citations, notes, pictures, marriages with their facts and children); each input is a
// list of patches written into its IND.DB and AUX.DB:
//   one byte: the stream (low bit: IND.DB or AUX.DB), two bytes: the offset (little-endian,
//   wrapped into the stream), one byte: the length n, then n bytes.
// The damaged file is opened from an in-memory file system and every searchable field is
// searched with every operator its value kind takes. A damaged record must end as no match (or
// the open fail with a numbered error); nothing may crash, hang, leak or read or write outside
// its buffers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/stored_name.h"
#include "app/records/data_start.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/sources/find/search.h"
#include "app/sources/sources_start.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/tests/support/stream_patches.h"
#include "platform/storage/file_system.h"
#include "platform/storage/storage.h"
#include "platform/win/message_box.h"
#include "wrapper/date_parse.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/locale.h"

namespace {

using namespace gvx::storage;

constexpr const char* kSeedPath = "/fuzz/seed.gvx";
constexpr const char* kPath = "/fuzz/family.gvx";
// Fuzz_PatchStreams gets the length of this table as a literal 2, so a stream added here is not
// patched until that argument is raised too.
constexpr const char16_t* kStreams[] = {u"IND.DB", u"AUX.DB"};

void Name(FamilyFile* file, std::uint32_t id, unsigned code, const char* text) {
  StoredName name{};
  Name_Parse(&name, text);
  Ind_SetName(file, id, code, name.bytes);
}

// Builds six people whose details vary with i, so that the seed holds several forms of each
// record. For i = 0 the person is John Goldsmith with an alias and the date "bef 3 Mar 1851"; for
// i = 1 it is Anna Smith, with no alias and the bare year "1850". Whatever is not stored here has
// no record of its own for a patch to damage.
void Fill(FamilyFile* file) {
  // Only the first text is given; the remaining elements of the array are null pointers.
  const char16_t* texts[kMasterSourceTexts] = {u"Parish register"};
  const std::uint32_t source = MasterSource_CreateWithFields(file, 0, texts, 0);
  std::uint32_t previous = 0;
  for (int i = 0; i < 6; ++i) {
    const std::uint32_t id = Fam_NewIndividual(file, 1 + i % 2);
    Name(file, id, IND_NAME, i % 2 ? "Anna Smith" : "John Goldsmith");
    if (i % 3 == 0) Name(file, id, IND_AKA, "Johnny Smithson");
    const PackedDate d = DateFromString(file, i % 2 ? "1850" : "bef 3 Mar 1851", 0, 0, nullptr);
    Ind_SetFactDate(file, id, IND_DATE_0, date_low(d), date_high(d));
    Ind_SetFactLine(file, id, IND_LINE_0, u"A long place name\rwith a carriage return, Yorkshire");
    Ind_SetFactLine(file, id, IND_CITY, u"Leeds");
    Ind_SetFactLine(file, id, IND_EMAIL, u"someone@example.org");
    Ind_SetFactLine(file, id, IND_DEATH_CAUSE, u"fever");
    // The values run from 170 to 175, so the bound of 170 used in SearchEverything falls exactly
    // on the first person's number and below the others'.
    Ind_SetHeightWeight(file, id, IND_HEIGHT, 170.0f + float(i));
    Ind_SetRefNum(file, id, IND_REF_NUM, u"R-1");
    Citation_SetInd(file, id, IND_DATE_0, source, u"entry", u"p. 3", nullptr, nullptr, 0, 0,
                    kCitationListGeneral);
    Notes_SetIndText(file, id, u"A note\r\nover two lines.");
    const std::uint32_t a = Attch_New(file, id);
    Attch_SetIndOwner(file, a, ATTCH_IND_OWNER, id);
    Attch_SetType(file, a, ATTCH_TYPE, 3);
    Attch_SetObjType(file, a, ATTCH_OBJ_TYPE, 3);
    Attch_SetText(file, a, ATTCH_CAPTION, u"The farm");
    Ind_SetAttach(file, id, IND_ATTCHS, kAttachFirstScrapbook, a);
    // The same attachment is entered a second time under another index, so two entries of one
    // person lead to one object.
    Ind_SetAttach(file, id, IND_ATTCHS, 4, a);
    // The first person has no predecessor, so six people give five marriages. They form a chain:
    // the person made at i = 1 is attached to the marriage with i = 0 and then to the one with i =
    // 2.
    if (previous != 0) {
      const std::uint32_t m = Fam_NewMarriage(file);
      Fam_AttachSpouse(file, previous, m, 1, 1);
      Fam_AttachSpouse(file, id, m, 0, 1);
      Mrg_SetFactDate(file, m, MRG_DATE_0, date_low(d), date_high(d));
      Mrg_SetFactLine(file, m, MRG_LINE_0, u"St Mary's");
      Notes_SetMrgText(file, m, u"Married in the spring.");
    }
    previous = id;
  }
}

// Holds the bytes of the finished seed file for the life of the process. They stay empty until
// StartOnce has filled them, so StartOnce must run first.
const std::string& Seed() {
  static std::string seed;
  return seed;
}

// libFuzzer calls the target many times in one process, so the set-up and the seed are made on the
// first call only. The static pointer doubles as the mark that this has been done.
FileSystem* StartOnce() {
  static std::unique_ptr<FileSystem> seed_fs;
  if (seed_fs != nullptr) return seed_fs.get();
  Error_Initialize();
  // Message boxes are answered in code because no user is there: OK/Cancel boxes get OK, so the
  // work goes on, and the others get their cancel answer.
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT type) {
    return (type & MB_TYPEMASK) == MB_OKCANCEL ? IDOK : message_box_cancel_answer(type);
  });
  Ini_Initialize(nullptr);
  Data_Start();
  Sources_Start();
  Locale_Initialize();
  seed_fs = NewMemoryFileSystem();
  DB_SetFileSystem(seed_fs.get());
  FamilyFile* file = DB_CreateDefault(kSeedPath);
  Fill(file);
  // The file is closed before its bytes are read back, so the copy is taken from a finished file
  // and not from one still open for changes.
  DB_Close(file);
  std::unique_ptr<File> f;
  seed_fs->Open(kSeedPath, OpenAccess::kRead, OpenDisposition::kOpenExisting, &f);
  std::uint64_t size = 0;
  f->Size(&size);
  // The cast is allowed because the string itself is not const; only the reference Seed returns
  // is. This is the one place that writes to it.
  std::string& bytes = const_cast<std::string&>(Seed());
  bytes.resize(size);
  std::size_t got = 0;
  f->ReadAt(0, bytes.data(), bytes.size(), &got);
  DB_SetFileSystem(nullptr);
  return seed_fs.get();
}

// Every searchable field with every operator of its value kind.
void SearchEverything(FamilyFile* file) {
  // Stops at the first zero or after 100 matches, so a damaged record that keeps the search
  // finding something cannot hold up the run.
  const auto scan = [] {
    for (int n = 0; n < 100 && Search_FindNext() != 0; ++n) {
    }
  };
  const PackedDate date = DateFromString(file, "1850", 0, 0, nullptr);
  std::vector<unsigned> fields = {IND_NAME,
                                  IND_AKA,
                                  IND_SEX,
                                  IND_DEATH_CAUSE,
                                  IND_MEDICAL,
                                  IND_HEIGHT,
                                  IND_WEIGHT,
                                  IND_REF_NUM,
                                  IND_IMPORT_STATUS,
                                  IND_IN_TREES_REPORTS_1,
                                  IND_IN_CALENDAR,
                                  IND_IN_BOOKS,
                                  IND_IN_TREES_REPORTS_2,
                                  SRCH_DATES_ALL,
                                  SRCH_TEXT_ALL,
                                  SRCH_NO_CHILDREN_OR_PARENTS,
                                  SRCH_PARENTAGE,
                                  SRCH_PREF_TREE_1,
                                  SRCH_PREF_HP,
                                  ATTCH_CAPTION,
                                  ATTCH_CATEGORY,
                                  ATTCH_DESCRIPTION,
                                  ATTCH_OBJ_TYPE,
                                  ATTCH_DATE_ORIGIN,
                                  ATTCH_OBJ,
                                  ATTCH_IN_SCRAPBOOK,
                                  ATTCH_NOT_IN_SHOW,
                                  ATTCH_SHOW_CAPTION,
                                  MRG_STATUS,
                                  MRG_KIND,
                                  MRG_REF_NUM,
                                  IND_NAME_SOURCE,
                                  IND_DEATH_CAUSE_SOURCE,
                                  2048,
                                  2049,
                                  2050};
  // These loops rely on the codes between each pair of bounds being consecutive. A searchable
  // field whose code lies outside them has to be added to the list above.
  for (unsigned c = IND_DATE_0; c <= IND_SOURCE_14; ++c) fields.push_back(c);
  for (unsigned c = IND_STREET_1; c <= IND_PHONE; ++c) fields.push_back(c);
  for (unsigned c = MRG_DATE_0; c <= MRG_SOURCE_2; ++c) fields.push_back(c);
  fields.push_back(IND_EMAIL);
  for (unsigned field : fields) {
    for (unsigned op = 0; op <= kSearchOpContains; ++op) {
      Search_Begin(file);
      switch (Field_GetValueType(file, field)) {
        case kValueDate:
          Search_SetDate(file, field, op, date, kSearchOpAtMost, date);
          break;
        case kValueMeasure:
          Search_SetNumber(file, field, op, 170, kSearchOpBefore, 180);
          break;
        case kValueTextLine:
        case kValueCitationList:
        case kValueRefNumber:
        case kValueObject:
        case kValuePersonalName:
          // Text kinds start at kSearchOpEmpty. The continue leaves the switch and goes to the
          // next operator, so neither the scan nor the direct calls below run without a criterion.
          if (op < kSearchOpEmpty) continue;
          Search_SetText(file, field, op, "smith r");
          break;
        case kValueNone:
          Search_SetNoValue(field);
          break;
        default:
          if (op > kSearchOpNot) continue;
          // Yes/no fields and choice lists share this one setter. The value 1 is within range for
          // them all: it is a yes for a flag and a valid index even in the dialogs' shortest
          // lists, which have three entries.
          Search_SetSex(field, op, 1);
          break;
      }
      scan();
      // These entry points are called directly with fixed record numbers, while the criterion of
      // this pass is still set, so they run whether or not the scan found anything.
      Search_FirstMatchingMarriage(2);
      Search_MatchRecord(1, IND_NAME);
      Search_MatchScrapbookObject(file, 1, 0, kAttachFirstScrapbook);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FileSystem* seed_fs = StartOnce();
  (void)seed_fs;
  // Each input gets its own file system, so nothing written while handling one input can affect
  // the next, and a failing input can be repeated alone.
  auto fs = NewMemoryFileSystem();
  if (!Fuzz_PatchStreams(fs.get(), kPath, Seed(), kStreams, 2, data, size)) return 0;
  DB_SetFileSystem(fs.get());
  // Declared outside the lambda so its value survives an error: null if the open failed, set if a
  // search failed, in which case the file must still be closed.
  FamilyFile* file = nullptr;
  ErrorFrame frame;
  frame.Run([&] {
    file = DB_OpenPath(kPath, nullptr);
    SearchEverything(file);
  });
  ErrorClear();
  if (file != nullptr) {
    // Closing a damaged file may raise an error as well, so it runs in a frame of its own after
    // the first error has been cleared.
    ErrorFrame close;
    close.Run([&] { DB_Close(file); });
    ErrorClear();
  }
  // The engine holds a plain pointer to fs, which is destroyed on return, so the pointer is reset
  // first.
  DB_SetFileSystem(nullptr);
  return 0;
}
