// Creating, opening and closing family files: the header a new file carries, the streams an
// independent reader finds, the data that survives a close, and the numbered errors of files
// that cannot be created or opened.
#include "app/store/family_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "app/store/block_compressed.h"
#include "app/store/general_db.h"
#include "app/store/page_pool.h"
#include "app/store/store_start.h"
#include "app/store/tests/support/block_file_writer.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "platform/win/message_box.h"
#include "wrapper/ini.h"
#include "platform/win/files.h"
#include "wrapper/files.h"
#include "wrapper/temp_files.h"

namespace {

namespace fs = std::filesystem;

const char* kKeptListing =
    "AUX.DB 0\nBIRTH.NDX 0\nF800000000000.FIN 0\nGENERAL.DB 6716\nIND.DB 0\nNAME.NDX 0\nSOURCE.NDX "
    "0";

// Rewrites bytes of the GENERAL.DB stream of a closed family file.
void PatchGeneral(const std::string& path, std::uint32_t offset, const void* bytes, std::size_t n) {
  ChangeGeneralStream(path, [&](IStream* s) {
    ULONG put = 0;
    ASSERT_EQ(s->Seek(offset, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(s->Write(bytes, static_cast<ULONG>(n), &put), S_OK);
  });
}

void PatchWord(const std::string& path, std::uint32_t offset, std::uint16_t value) {
  unsigned char b[2];
  Le_Put16(b, 0, value);
  PatchGeneral(path, offset, b, 2);
}

using FamilyFileCreate = FamilyFileTest;

TEST_F(FamilyFileCreate, NewFileCarriesTheCurrentHeader) {
  FamilyFile* file = DB_CreateDefault(Path("new.gvx").c_str());
  ASSERT_NE(file, nullptr);
  const unsigned char* g = DB_Image(file);
  EXPECT_EQ(DB_GetVersion(file), 36);
  EXPECT_EQ(DB_GetHeaderWord4(file), 11);
  EXPECT_EQ(DB_GeneralSize(file), 6716u);
  EXPECT_EQ(DB_GetFormatFlags(file), 0x20000u);
  EXPECT_EQ(Le_Get16(g, kGdBanner.offset), 'G');
  EXPECT_EQ(Le_Get16(g, kGdBanner.offset + 2 * 77), '.');
  EXPECT_EQ(Le_Get16(g, kGdBanner.offset + 2 * 78), 0);
  EXPECT_EQ(Le_Get16(g, kGdObjectIdWrap.offset), 0);
  EXPECT_EQ(Le_Get32(g, kGdObjectIdSequence.offset), 1u);
  // The saved copy of the object id counter follows the counter.
  EXPECT_EQ(0, std::memcmp(g + kGdObjectIdSaved.offset, g + kGdObjectId.offset, 6));
  for (std::uint32_t at = kGdIndLimit.offset; at < kGdNameIndexHeader.offset; at += 4) {
    EXPECT_EQ(Le_Get32(g, at), 0u) << at;
  }
  EXPECT_EQ(DB_GetMode(file), kModeClean);
  EXPECT_FALSE(DB_IsReadOnly(file));
  for (int kind = 0; kind < kStreamKinds; ++kind) EXPECT_NE(DB_GetStream(file, kind), nullptr);
  DB_Close(file);
}

// Every new file also holds the object storage's reserved names (one, as the fixture sets it).
TEST_F(FamilyFileCreate, IndependentReaderSeesTheScratchStreamsOnlyWhileOpen) {
  const std::string path = Path("listing.gvx");
  FamilyFile* file = DB_CreateDefault(path.c_str());
  // The creation is committed: a reader of the file on disk finds every stream, the scratch
  // ones included.
  EXPECT_EQ(IndependentListing(path),
            "AUX.DB 0\nBIRTH.NDX 0\nEXTRA.DB 0\nF800000000000.FIN 0\nGENERAL.DB 6716\nIND.DB "
            "0\nNAME.NDX 0\n"
            "SOURCE.NDX 0\nSPILLINDEX.B 0\nSPILLLIST.DB 0");
  DB_Close(file);
  EXPECT_EQ(IndependentListing(path), kKeptListing);
}

TEST_F(FamilyFileCreate, PagesOfEveryKeptStreamSurviveCloseAndOpen) {
  const std::string path = Path("data.gvx");
  FamilyFile* file = DB_CreateDefault(path.c_str());
  const std::uint32_t kinds[] = {kPageInd, kPageAux, kPageNameIndex, kPageBirthIndex,
                                 kPageSourceIndex};
  for (std::uint32_t kind : kinds) {
    for (std::uint32_t page = 0; page < 5; ++page) {
      WritePage(file, kind, page, static_cast<std::uint8_t>(10 + kind * 5 + page));
    }
  }
  EXPECT_EQ(DB_GetMode(file), kModeChanged);
  DB_Close(file);
  EXPECT_EQ(IndependentListing(path),
            "AUX.DB 20480\nBIRTH.NDX 20480\nF800000000000.FIN 0\nGENERAL.DB 6716\nIND.DB "
            "20480\nNAME.NDX 20480\n"
            "SOURCE.NDX 20480");
  int version = 0;
  file = DB_OpenPath(path.c_str(), &version);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(version, 36);
  for (std::uint32_t kind : kinds) {
    for (std::uint32_t page = 0; page < 5; ++page) {
      EXPECT_EQ(ReadPage(file, kind, page), 10 + int(kind) * 5 + int(page)) << kind << "/" << page;
    }
  }
  EXPECT_EQ(ReadPage(file, kPageInd, 9), 0);  // past the end: a zero page
  DB_Close(file);
}

TEST_F(FamilyFileCreate, ContextChangesAreStoredOnceTheFileIsMarkedChanged) {
  const std::string path = Path("context.gvx");
  FamilyFile* file = DB_CreateDefault(path.c_str());
  Le_Put32(DB_Image(file), kGdBlockCount.offset, 4096);
  Le_Put32(DB_GetJournalHead(file), 0, 77);
  DB_SetChanged(file);
  EXPECT_TRUE(DB_IsChanged(file));
  DB_Close(file);
  file = DB_OpenPath(path.c_str(), nullptr);
  EXPECT_EQ(Le_Get32(DB_Image(file), kGdBlockCount.offset), 4096u);
  EXPECT_EQ(Le_Get32(DB_GetJournalHead(file), 0), 77u);
  EXPECT_EQ(DB_GetOpenedVersion(file), 36);
  DB_Close(file);
}

TEST_F(FamilyFileCreate, AnExistingFileIsNeverReplaced) {
  const std::string path = Path("taken.gvx");
  { std::ofstream(path) << "someone else's file"; }
  EXPECT_EQ(Raised([&] { DB_CreateDefault(path.c_str()); }), kErrDbExists);
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "someone else's file");
  EXPECT_TRUE(Cache_Check(0));
}

TEST_F(FamilyFileCreate, CloseOfNullIsIgnored) { DB_Close(nullptr); }

using FamilyFileOpen = FamilyFileTest;

TEST_F(FamilyFileOpen, FilesThatAreNoFamilyFilesGiveTheirErrors) {
  const std::string plain = Path("plain.txt");
  { std::ofstream(plain) << std::string(2000, 'x'); }
  const std::string other_class = Path("other.cfb");
  {
    IStorage* root = nullptr;
    ASSERT_EQ(
        StgCreateDocfile(other_class.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root),
        S_OK);
    root->SetClass({0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}});
    root->Commit(STGC_OVERWRITE);
    root->Release();
  }
  struct Case {
    std::string path;
    ErrorCode code;
  } cases[] = {
      {Path("missing.gvx"), kErrDbFileNotFound},
      {Path("nofolder/missing.gvx"), kErrDbFileNotFound},
      {plain, kErrDbNotFamilyFile},
      {other_class, kErrDbNotFamilyFile},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Raised([&] { DB_OpenPath(c.path.c_str(), nullptr); }), c.code) << c.path;
  }
  // Nothing of the failed opens stays in the pool.
  EXPECT_TRUE(Cache_Check(0));
  FamilyFile* probe = DB_CreateDefault(Path("probe.gvx").c_str());
  int rows = 0;
  for (int pos = -1; Cache_NextRowOfKind(probe, kPageGeneral, &pos, nullptr);) ++rows;
  EXPECT_EQ(rows, 3);
  DB_Close(probe);
}

TEST_F(FamilyFileOpen, BannerDigitsMayDifferButNothingElse) {
  const std::string path = Path("banner.gvx");
  DB_Close(DB_CreateDefault(path.c_str()));
  const std::size_t year = std::strchr(kBanner, '1') - kBanner;
  PatchWord(path, kGdBanner.offset + 2 * std::uint32_t(year), '2');  // "2999"
  FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
  ASSERT_NE(file, nullptr);
  DB_Close(file);
  PatchWord(path, kGdBanner.offset, 'g');
  EXPECT_EQ(Raised([&] { DB_OpenPath(path.c_str(), nullptr); }), kErrDbBanner);
}

TEST_F(FamilyFileOpen, ReservedWordMustBeZero) {
  const std::string path = Path("reserved.gvx");
  DB_Close(DB_CreateDefault(path.c_str()));
  PatchWord(path, kGdReserved614.offset, 1);
  EXPECT_EQ(Raised([&] { DB_OpenPath(path.c_str(), nullptr); }), kErrDbReserved);
}

// The secondary scratch files and their name reservations in the temporary folder: a scratch
// file's extension repeats the three letters its name begins with, and its reservation has the
// same name with the extension TMP.
std::set<std::string> ScratchFiles() {
  char folder[kMaxPath];
  File_TempDirPath(folder, 0);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name[name.size() - 4] == '.' &&
        name.compare(name.size() - 3, 3, name, 0, 3) == 0) {
      names.insert(entry.path().string());
      fs::path reservation = entry.path();
      if (fs::exists(reservation.replace_extension("TMP"))) names.insert(reservation.string());
    }
  }
  return names;
}

std::set<std::string> MadeSince(const std::set<std::string>& before) {
  std::set<std::string> made;
  for (const std::string& name : ScratchFiles()) {
    if (before.count(name) == 0) made.insert(name);
  }
  return made;
}

// Readers of a family file each borrow scratch streams from a file of their own in the
// temporary folder. Readers opened by one program in the same second start their search for a
// free name at the same number: none may take, replace or remove another's.
TEST_F(FamilyFileOpen, ReadersOpenAtOnceKeepScratchFilesOfTheirOwn) {
  const std::string path = Path("readers.gvx");
  DB_Close(DB_CreateDefault(path.c_str()));
  const std::set<std::string> before = ScratchFiles();
  std::vector<FamilyFile*> readers;
  for (int n = 0; n < 4; ++n) {
    readers.push_back(DB_OpenReadOnly(path.c_str(), nullptr));
    ASSERT_NE(readers.back(), nullptr);
  }
  // A scratch file and its reservation each.
  const std::set<std::string> made = MadeSince(before);
  EXPECT_EQ(made.size(), 8u);
  // Each reader's close removes its own scratch file and no other.
  for (std::size_t n = readers.size(); n-- > 1;) DB_Close(readers[n]);
  std::size_t left = 0;
  for (const std::string& name : made) left += fs::exists(name) ? 1 : 0;
  EXPECT_EQ(left, 2u);
  DB_Close(readers[0]);
  for (const std::string& name : made) EXPECT_FALSE(fs::exists(name)) << name;
}

// A reader in another process: it opens the file read-only, says so on `ready`, and closes the
// file and ends when `go` is closed; with `killed` it is killed once the file is open.
pid_t StartReader(const std::string& path, bool killed, int* ready_read, int* go_write) {
  int ready[2], go[2];
  if (::pipe(ready) != 0 || ::pipe(go) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    ::close(go[1]);
    FamilyFile* reader = DB_OpenReadOnly(path.c_str(), nullptr);
    if (killed) ::raise(SIGKILL);
    char byte = reader != nullptr ? 1 : 0;
    if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
    while (::read(go[0], &byte, 1) > 0) {
    }
    if (reader != nullptr) DB_Close(reader);
    ::_exit(reader != nullptr ? 0 : 1);
  }
  ::close(ready[1]);
  ::close(go[0]);
  *ready_read = ready[0];
  *go_write = go[1];
  return pid;
}

// A run killed while it read a file leaves its scratch file and reservation behind; the next
// start of the store removes them, but never those of readers running now, in this process or
// another.
TEST_F(FamilyFileOpen, AStartRemovesTheScratchFilesOfKilledReadersOnly) {
  // A temporary folder of the test's own: other programs' starts clean the shared one.
  Ini_PutString("Options", "TempDirectory", Path("temp").c_str());
  File_Initialize();
  struct SharedFolderAgain {
    ~SharedFolderAgain() {
      Ini_PutString("Options", "TempDirectory", "");
      File_Initialize();
    }
  } shared_folder_again;
  const std::string path = Path("killed.gvx");
  DB_Close(DB_CreateDefault(path.c_str()));
  const std::set<std::string> before = ScratchFiles();
  int ready = -1, go = -1;
  const pid_t dead = StartReader(path, true, &ready, &go);
  ASSERT_GT(dead, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(dead, &status, 0), dead);
  ASSERT_TRUE(WIFSIGNALED(status));
  ::close(ready);
  ::close(go);
  const std::set<std::string> left_by_dead = MadeSince(before);
  ASSERT_EQ(left_by_dead.size(), 2u);

  const std::set<std::string> before_live = ScratchFiles();
  const pid_t live = StartReader(path, false, &ready, &go);
  ASSERT_GT(live, 0);
  char opened = 0;
  ASSERT_EQ(::read(ready, &opened, 1), 1);
  ASSERT_EQ(opened, 1);
  FamilyFile* here = DB_OpenReadOnly(path.c_str(), nullptr);
  ASSERT_NE(here, nullptr);
  const std::set<std::string> held = MadeSince(before_live);
  EXPECT_EQ(held.size(), 4u);

  Store_Start();
  for (const std::string& name : left_by_dead) EXPECT_FALSE(fs::exists(name)) << name;
  for (const std::string& name : held) EXPECT_TRUE(fs::exists(name)) << name;

  // The readers still work with what they kept, and their own closes remove it.
  EXPECT_NO_FATAL_FAILURE(DB_Close(here));
  ::close(go);
  ASSERT_EQ(::waitpid(live, &status, 0), live);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(ready);
  for (const std::string& name : held) EXPECT_FALSE(fs::exists(name)) << name;
}

TEST_F(FamilyFileOpen, AFileOpenForWritingIsNotOpenedTwice) {
  const std::string path = Path("twice.gvx");
  FamilyFile* file = DB_CreateDefault(path.c_str());
  EXPECT_EQ(Raised([&] { DB_OpenPath(path.c_str(), nullptr); }), kErrDbInUse);
  DB_Close(file);
}

TEST_F(FamilyFileOpen, OpenResetsThePreferenceFlagsEveryOpenClears) {
  const std::string path = Path("prefs.gvx");
  FamilyFile* file = DB_CreateDefault(path.c_str());
  unsigned char* prefs = DB_GetPrefs(file);
  Le_Put16(prefs, kPrefWord156, 0xC001);
  prefs[kPrefByte113] = 0xFF;
  prefs[kPrefByte114] = 5;
  prefs[kPrefByte115] = 6;
  DB_SetChanged(file);
  DB_Close(file);
  file = DB_OpenPath(path.c_str(), nullptr);
  prefs = DB_GetPrefs(file);
  EXPECT_EQ(Le_Get16(prefs, kPrefWord156), 0x0001);
  EXPECT_EQ(prefs[kPrefByte113], 1);
  EXPECT_EQ(prefs[kPrefByte114], 0);
  EXPECT_EQ(prefs[kPrefByte115], 0);
  DB_Close(file);
}

// The last report format (word 116) follows the stored report format code (word 118) at every
// open, not only in the upgrade of older files.
TEST_F(FamilyFileOpen, OpenDerivesTheReportFormatFromItsStoredCode) {
  const struct {
    std::uint16_t code, format;
  } cases[] = {{32, 41}, {33, 42}, {34, 43}, {0, 41}, {35, 41}};
  const std::string path = Path("report_format.gvx");
  FamilyFile* file = DB_CreateDefault(path.c_str());
  DB_Close(file);
  for (const auto& c : cases) {
    file = DB_OpenPath(path.c_str(), nullptr);
    Le_Put16(DB_GetPrefs(file), kPrefWord118, c.code);
    Le_Put16(DB_GetPrefs(file), kPrefWord116, 7);
    DB_SetChanged(file);
    DB_Close(file);
    file = DB_OpenPath(path.c_str(), nullptr);
    EXPECT_EQ(Le_Get16(DB_GetPrefs(file), kPrefWord116), c.format) << "code " << c.code;
    DB_Close(file);
  }
}

// A block-compressed family file (a data file of imploded segments and its index, made by tools
// outside the program) opens read-only, with its pages, and nothing is written to it.
TEST_F(FamilyFileOpen, ABlockCompressedFileOpensReadOnlyWithItsPages) {
  const std::string plain = Path("plain.gvx");
  FamilyFile* file = DB_CreateDefault(plain.c_str());
  WritePage(file, kPageInd, 0, 42);
  WritePage(file, kPageAux, 20, 43);
  DB_Close(file);

  gvx::storage::FileSystem* fs = gvx::storage::PosixFileSystem();
  const std::string packed = Path("packed.gvx");
  const std::string index = LockLayer_IndexPath(fs, packed.c_str());
  WriteBlockCompressed(fs, packed, index, ReadWholeFile(fs, plain));
  const Bytes data_before = ReadWholeFile(fs, packed);
  const Bytes index_before = ReadWholeFile(fs, index);

  Ini_Initialize(nullptr);
  Ini_PutBool("Options", "FileIsBlockCompressed", 1);
  int version = 0;
  file = DB_OpenPath(packed.c_str(), &version);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(version, 36);
  EXPECT_TRUE(DB_IsReadOnly(file));
  EXPECT_EQ(ReadPage(file, kPageInd, 0), 42);
  EXPECT_EQ(ReadPage(file, kPageAux, 20), 43);
  DB_Close(file);
  Ini_PutBool("Options", "FileIsBlockCompressed", 0);

  EXPECT_EQ(ReadWholeFile(fs, packed), data_before);
  EXPECT_EQ(ReadWholeFile(fs, index), index_before);

  // Without its index file the layer cannot be had: 541.
  std::remove(index.c_str());
  Ini_PutBool("Options", "FileIsBlockCompressed", 1);
  EXPECT_EQ(Raised([&] { DB_OpenPath(packed.c_str(), &version); }), kErrDbBlockLayer);
  Ini_PutBool("Options", "FileIsBlockCompressed", 0);
}

TEST_F(FamilyFileOpen, StorageResultsMapToTheirErrors) {
  struct Case {
    HRESULT result;
    ErrorCode code;
    bool offers_retry;
  } cases[] = {
      {STG_E_INVALIDPARAMETER, kErrDbInternal, false},
      {STG_E_FILENOTFOUND, kErrDbNotFound, false},
      {STG_E_PATHNOTFOUND, kErrDbNotFound, true},
      {STG_E_ACCESSDENIED, kErrDbAccessDenied, true},
      {STG_E_LOCKVIOLATION, kErrDbInUse, false},
      {STG_E_FILEALREADYEXISTS, kErrDbStorage, true},
      {STG_E_MEDIUMFULL, kErrDbMediumFull, true},
      {STG_E_READFAULT, kErrDbReadFault, true},
      {STG_E_WRITEFAULT, kErrDbWriteFault, true},
      {STG_E_INVALIDHEADER, kErrDbNotFamilyFile, true},
      {STG_E_INVALIDNAME, kErrDbStorage, true},
      {MK_E_INVALIDEXTENSION, kErrDbBadExtension, false},
      {S_OK, kErrDbStorage, true},  // a short transfer
      {STG_E_DOCFILECORRUPT, kErrDbStorage, true},
  };
  FamilyFile* file = DB_CreateDefault(Path("map.gvx").c_str());
  UINT box_type = 0;
  set_message_box_answerer([&](HWND, LPCSTR, LPCSTR, UINT type) {
    box_type = type;
    return message_box_cancel_answer(type);
  });
  for (const Case& c : cases) {
    for (FamilyFile* context : {file, static_cast<FamilyFile*>(nullptr)}) {
      box_type = 0;
      EXPECT_EQ(Raised([&] { DB_ReportStorageError(context, c.result, 1); }), c.code)
          << std::hex << c.result;
      EXPECT_EQ((box_type & MB_TYPEMASK) == MB_RETRYCANCEL, c.offers_retry) << std::hex << c.result;
    }
  }
  DB_Close(file);
  // While a file is being created or opened, "not found" and "exists" name the file itself.
  EXPECT_EQ(Raised([&] { DB_CreateDefault(Path("nofolder/new.gvx").c_str()); }),
            kErrDbPathNotFound);
  EXPECT_EQ(Raised([&] { DB_CreateDefault(Path("map.gvx").c_str()); }), kErrDbExists);
}

}  // namespace
