/*
 * Prepares tests of stored objects, which live as named streams or storages at the root of a
 * family file. The helpers make and read those elements directly through the storage interfaces,
 * while NoteAttachment ties a note's stream to an attachment record. No file is opened in advance:
 * a test calls Create itself, after changing any option it needs.
 */
#include "app/store/tests/support/object_fixture.h"

#include <cstring>

#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/block_types.h"
#include "app/store/paged_table.h"
#include "app/store/stg_ref.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"

namespace {
constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr const char* kOptions[] = {"Preallocate", "ChunkSize", "ChunksNum"};
}  // namespace

// Each unit is cut to one char, so the result is right only for plain ASCII names.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

void ObjectFileTest::SetUp() {
  FamilyFileTest::SetUp();
  PagedFile_Init();  // emptied again after the last test's PagedFile_FreeBuffers
  Ini_Initialize(nullptr);
  // These replace the smaller values the base SetUp has just stored, so they must come after it.
  SetOption("Preallocate", 8);
  SetOption("ChunkSize", 4);  // 4 * 128 bytes: 4 more names a chunk
  SetOption("ChunksNum", 2);
}

void ObjectFileTest::TearDown() {
  // Either file may be null, if the test never opened it. Both are closed before the buffers are
  // freed.
  for (FamilyFile* f : {file_, other_}) {
    if (f != nullptr) DB_Close(f);
  }
  file_ = other_ = nullptr;
  for (const char* key : kOptions) Ini_PutString(Label(401), key, nullptr);
  PagedFile_FreeBuffers();
  FamilyFileTest::TearDown();
}

void ObjectFileTest::SetOption(const char* key, int value) { Ini_PutInt(Label(401), key, value); }

FamilyFile* ObjectFileTest::Create(const std::string& name) {
  FamilyFile* f = DB_CreateDefault(Path(name).c_str());
  EXPECT_NE(f, nullptr);
  return f;
}

void ObjectFileTest::Reopen() {
  // The path is copied into a string before the close, because file_ cannot be asked for it
  // afterwards.
  const std::string path = DB_GetPath(file_);
  DB_Close(file_);
  file_ = DB_OpenPath(path.c_str(), nullptr);
  ASSERT_NE(file_, nullptr);
}

// Tries the name as a storage, then as a stream, and answers a marker in angle brackets when it is
// a storage or cannot be opened. A note longer than 4096 bytes comes back cut to that length.
std::string ObjectFileTest::Note(FamilyFile* f, FileId id) {
  const std::u16string name = ObjStore_StreamName(id);
  StgRef<IStorage> storage;
  if (SUCCEEDED(DB_GetRootStorage(f)->OpenStorage(name.c_str(), nullptr, kRW, nullptr, 0,
                                                  storage.out()))) {
    return "<storage>";
  }
  StgRef<IStream> stream;
  if (FAILED(DB_GetRootStorage(f)->OpenStream(name.c_str(), nullptr, kRW, 0, stream.out()))) {
    return "<none>";
  }
  std::string text(4096, '\0');
  ULONG got = 0;
  stream->Read(text.data(), ULONG(text.size()), &got);
  text.resize(got);
  return text;
}

void ObjectFileTest::WriteNote(FamilyFile* f, FileId id, const std::string& text) {
  const std::u16string name = ObjStore_StreamName(id);
  StgRef<IStream> stream;
  HRESULT hr = DB_GetRootStorage(f)->OpenStream(name.c_str(), nullptr, kRW, 0, stream.out());
  // Only a missing stream is created; other errors are kept in hr and fail the assertion below.
  if (hr == STG_E_FILENOTFOUND) {
    hr = DB_GetRootStorage(f)->CreateStream(name.c_str(), kRW, 0, 0, stream.out());
  }
  ASSERT_EQ(hr, S_OK);
  ULONG written = 0;
  ASSERT_EQ(stream->Write(text.data(), ULONG(text.size()), &written), S_OK);
  // Cuts off what a longer earlier text left behind: "hello" written over "goodbye" would
  // otherwise read "helloye".
  ASSERT_EQ(stream->SetSize(text.size()), S_OK);
}

void ObjectFileTest::MakeObject(FamilyFile* f, FileId id,
                                std::initializer_list<const char*> streams) {
  const std::u16string name = ObjStore_StreamName(id);
  // kRW does not include STGM_CREATE, so CreateStorage would fail on a name that already exists.
  // The result is ignored because the name may well be absent.
  DB_GetRootStorage(f)->DestroyElement(name.c_str());  // a pre-created name, if any
  StgRef<IStorage> storage;
  ASSERT_EQ(DB_GetRootStorage(f)->CreateStorage(name.c_str(), kRW, 0, 0, storage.out()), S_OK);
  for (const char* s : streams) {
    // The stream's name is the given text behind a character of code 3, and its content is the
    // text without that character.
    std::u16string stream_name(1, u'\3');
    for (const char* p = s; *p; ++p) stream_name += char16_t(*p);
    StgRef<IStream> stream;
    ASSERT_EQ(storage->CreateStream(stream_name.c_str(), kRW, 0, 0, stream.out()), S_OK);
    ULONG written = 0;
    stream->Write(s, ULONG(std::strlen(s)), &written);
  }
}

// The block is freed as soon as it is allocated, so the file's block data is worked on but no
// block stays in use.
void ObjectFileTest::TouchBlocks(FamilyFile* f) { Block_Free(f, Block_Alloc(f, 50, 1, 0)); }

std::vector<std::uint32_t> ObjectFileTest::Ring(FamilyFile* f, std::uint32_t n) {
  std::vector<std::uint32_t> out{n};
  // A ring leads back to where it began, so an attachment linked to itself gives just {n}. The cap
  // of 50 ends the walk if damaged links never return to n.
  for (std::uint32_t m = Attch_GetRingNext(f, n, ATTCH_OBJ_OTHER); m != n && out.size() < 50;
       m = Attch_GetRingNext(f, m, ATTCH_OBJ_OTHER)) {
    out.push_back(m);
  }
  return out;
}

std::uint32_t ObjectFileTest::NoteAttachment(FamilyFile* f, std::uint32_t owner,
                                             const std::string& text) {
  const std::uint32_t n = Attch_New(f, owner);
  Attch_SetIndOwner(f, n, ATTCH_IND_OWNER, owner);
  Attch_SetType(f, n, ATTCH_TYPE, kAttchTypeNote);
  const FileId id = ObjStore_NextFileId(f, kFileIdForNote);
  // The text is stored under the new id before the attachment is made to refer to it.
  WriteNote(f, id, text);
  Attch_SetObj(f, n, ATTCH_OBJ, id);
  return n;
}
