// Object storage: FILEID names, reserved names and chunks, FILEIDs handed out and reused,
// objects through commit, undo, redo and reopen, note copies for undo, copies between files and
// the upgrade of older names.
#include "app/store/object_store.h"

#include <gtest/gtest.h>

#include <string>

#include "app/store/block.h"
#include "app/store/family_file_internal.h"
#include "app/store/paged_table.h"
#include "app/store/stg_ref.h"
#include "app/store/tests/support/object_fixture.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"

namespace {

// Child streams and storages of a compound file have to be opened with exclusive sharing, so a
// second open of the same element fails while the first reference lives. The tests below therefore
// release their references before the store touches the same names.
constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

using ObjectStoreTest = ObjectFileTest;

// Each row is taken both ways, since the two spellings order their digits differently. After the
// leading F the display name has four digits of wrap count, then eight of sequence number; the
// stored name has the sequence number first. Wrap 1, sequence 0 is displayed as F 0001 00000000
// and stored as F 00000000 8000.
TEST(FileIdNames, StoredNamesPutTheLowBitsFirstAndConvertBack) {
  struct Case {
    std::uint16_t wrap;
    std::uint32_t sequence;
    const char16_t* stored;
    const char* display;
  } cases[] = {
      {0, 1, u"F800000000000.FIN", "F000000000001.FIN"},
      {0, 2, u"F400000000000.FIN", "F000000000002.FIN"},
      {0, 3, u"FC00000000000.FIN", "F000000000003.FIN"},
      {0, 5, u"F600000000000.FIN", "F000000000005.FIN"},
      {0, 6, u"FA00000000000.FIN", "F000000000006.FIN"},
      {0, 0xFFFFFFFF, u"FFFFFFFFF0000.FIN", "F0000FFFFFFFF.FIN"},
      {1, 0, u"F000000008000.FIN", "F000100000000.FIN"},
      {0xFFFF, 0xFFFFFFFF, u"FFFFFFFFFFFFF.FIN", "FFFFFFFFFFFFF.FIN"},
  };
  for (const Case& c : cases) {
    const FileId id = FileId_Make(c.wrap, c.sequence);
    EXPECT_EQ(ObjStore_StreamName(id), c.stored) << c.display;
    EXPECT_EQ(FileId_DisplayName(id), c.display);
    FileId back = 0;
    ASSERT_TRUE(FileId_FromStreamName(c.stored, &back)) << c.display;
    EXPECT_EQ(back, id) << c.display;
    // Widens the plain characters one by one; 17 is the F, twelve hex digits and the four
    // characters of .FIN.
    const std::u16string display(c.display, c.display + 17);
    ASSERT_TRUE(FileId_FromDisplayName(display.c_str(), &back));
    EXPECT_EQ(back, id);
  }
  FileId id = 0;
  EXPECT_TRUE(FileId_FromStreamName(u"F800000000000.fin", &id));  // the suffix in any case
  // In turn: a digit short, a digit too many, a wrong suffix, a wrong first letter, a digit that
  // is not hex, the number zero (which is no object), and two streams of the root that are not
  // objects.
  for (const char16_t* other :
       {u"F80000000000.FIN", u"F8000000000000.FIN", u"F800000000000.FIX", u"G800000000000.FIN",
        u"F80000000000G.FIN", u"F000000000000.FIN", u"CHUNK00000", u"IND.DB"}) {
    EXPECT_FALSE(FileId_FromStreamName(other, &id)) << Narrow(other);
  }
  EXPECT_EQ(ObjStore_StreamName(0), u"");
}

// A FILEID is a 48-bit number whose upper 16 bits are the wrap count. When the sequence number
// overflows, the wrap count goes up by one and the sequence starts again at 0.
TEST(FileIdNames, OrderAndSuccessionGoByWrapCountFirst) {
  const FileId a = FileId_Make(0, 0xFFFFFFFF);
  const FileId b = FileId_Next(a);
  EXPECT_EQ(b, FileId_Make(1, 0));
  EXPECT_TRUE(FileId_NotAfter(a, b));
  EXPECT_FALSE(FileId_NotAfter(b, a));
  EXPECT_TRUE(FileId_NotAfter(FileId_Make(0, 7), FileId_Make(0, 7)));
  // By stored value the sequence number lies above the wrap count; the order must not.
  EXPECT_FALSE(FileId_NotAfter(FileId_Make(1, 1), FileId_Make(0, 2)));
  // The five steps are (1,0), (1,1), (1,2), (1,3) and (1,4): the distance counts across the
  // overflow.
  EXPECT_EQ(FileId_Distance(a, FileId_Make(1, 4)), 5u);
  // The very last FILEID has no successor; the result is 0, which callers must not take for an
  // object.
  EXPECT_EQ(FileId_Next(FileId_Make(0xFFFF, 0xFFFFFFFF)), 0u);
  unsigned char bytes[6];
  FileId_Store(bytes, FileId_Make(0x1234, 0x89ABCDEF));
  // Six bytes in the file: the wrap count first, then the sequence number, each with its low byte
  // first.
  const unsigned char expected[6] = {0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89};
  EXPECT_EQ(std::memcmp(bytes, expected, 6), 0);
  EXPECT_EQ(FileId_Load(bytes), FileId_Make(0x1234, 0x89ABCDEF));
}

TEST_F(ObjectStoreTest, ANewFileReservesNamesAndChunksThatAnIndependentReaderLists) {
  // With the three settings removed the store falls back on its built-in sizes: 400 names and 5
  // chunks of 51200 bytes. At 128 bytes a name, each chunk is room for another 400.
  for (const char* key : {"Preallocate", "ChunkSize", "ChunksNum"}) {
    Ini_PutString(Label(401), key, nullptr);
  }
  file_ = Create("new.gvx");
  const unsigned char* g = DB_Image(file_);
  // The counter holds the next FILEID to hand out, not the last one, so a new file starts at 1.
  EXPECT_EQ(ObjStore_Counter(file_), FileId_Make(0, 1));
  EXPECT_EQ(ObjStore_SavedCounter(file_), FileId_Make(0, 1));
  EXPECT_EQ(ObjStore_Limit(file_), FileId_Make(0, 400));
  EXPECT_EQ(Le_Get16(g, kGdObjectChunkCount.offset), 5);
  // The path is copied before the close, because the file object it comes from is gone afterwards
  // and the listing needs the closed file on disk.
  const std::string path = DB_GetPath(file_);
  DB_Close(file_);
  file_ = nullptr;
  const std::string listing = IndependentListing(path);
  ASSERT_FALSE(listing.empty());
  for (const char* line : {"F800000000000.FIN 0", "F400000000000.FIN 0", "FC00000000000.FIN 0",
                           "F600000000000.FIN 0", "CHUNK00000 51200", "CHUNK00004 51200"}) {
    // The newline is part of the search, so a size must match to its last digit.
    EXPECT_NE(listing.find(std::string(line) + "\n"), std::string::npos) << line;
  }
  // Chunks are numbered from 0, so five of them end at CHUNK00004.
  EXPECT_EQ(listing.find("CHUNK00005"), std::string::npos);
  int names = 0;
  // Moving one character on after each hit keeps the search from finding the same name again.
  for (std::size_t at = 0; (at = listing.find(".FIN 0", at)) != std::string::npos; ++at) ++names;
  EXPECT_EQ(names, 400);
}

TEST_F(ObjectStoreTest, FileIdsComeInSuccessionAndStorageRequestsFreeTheirName) {
  file_ = Create("ids.gvx");
  EXPECT_EQ(ObjStore_NextFileId(file_, kFileIdForNote), FileId_Make(0, 1));
  EXPECT_EQ(Note(file_, FileId_Make(0, 1)), "");  // the empty name stays for the note
  // A compound file cannot hold a stream and a storage under one name, so the pre-created stream
  // has to go before the caller can create a storage there. FILEIDs for extras lose their stream
  // too.
  EXPECT_EQ(ObjStore_NextFileId(file_, kFileIdForStorage), FileId_Make(0, 2));
  EXPECT_EQ(Note(file_, FileId_Make(0, 2)), "<none>");
  EXPECT_EQ(ObjStore_NextFileId(file_, kFileIdForExtra), FileId_Make(0, 3));
  EXPECT_EQ(Note(file_, FileId_Make(0, 3)), "<none>");
  // A name someone else holds is passed over.
  WriteNote(file_, FileId_Make(0, 4), "taken");
  MakeObject(file_, FileId_Make(0, 5), {});
  // The counter stood at 4. Number 4 holds text and 5 is a storage, so both are skipped, 6 is
  // handed out and the counter moves to 7.
  EXPECT_EQ(ObjStore_NextFileId(file_, kFileIdForNote), FileId_Make(0, 6));
  EXPECT_EQ(ObjStore_Counter(file_), FileId_Make(0, 7));
}

// The fixture's small sizes make each stage reachable: 8 names reserved at creation and two chunks
// worth 4 names each, so the limit goes 8, 12, 16 and then 24.
TEST_F(ObjectStoreTest, PastTheLimitAChunkIsTakenThenNamesArePreallocated) {
  file_ = Create("chunks.gvx");
  ASSERT_EQ(ObjStore_Limit(file_), FileId_Make(0, 8));
  // Uses up FILEIDs 1 to 8. The limit is itself still usable; only the request for 9 goes past it.
  for (std::uint32_t s = 1; s <= 8; ++s) ObjStore_NextFileId(file_, kFileIdForNote);
  // Each chunk of 4 * 128 bytes gives room for 4 names.
  EXPECT_EQ(ObjStore_NextFileId(file_, kFileIdForNote), FileId_Make(0, 9));
  EXPECT_EQ(ObjStore_Limit(file_), FileId_Make(0, 12));
  for (std::uint32_t s = 10; s <= 12; ++s) ObjStore_NextFileId(file_, kFileIdForNote);
  EXPECT_EQ(ObjStore_NextFileId(file_, kFileIdForNote), FileId_Make(0, 13));
  EXPECT_EQ(ObjStore_Limit(file_), FileId_Make(0, 16));
  // Both chunks are used up: the next step pre-allocates and fills the chunks again.
  for (std::uint32_t s = 14; s <= 16; ++s) ObjStore_NextFileId(file_, kFileIdForNote);
  EXPECT_EQ(ObjStore_NextFileId(file_, kFileIdForNote), FileId_Make(0, 17));
  // Pre-allocation adds the full 8 names again, 16 + 8, where a chunk adds only 4.
  EXPECT_EQ(ObjStore_Limit(file_), FileId_Make(0, 24));
  // This succeeds only because the chunks were filled again; it moves the limit from 24 to 28, so
  // name 28 must now exist.
  EXPECT_TRUE(ObjStore_TakeChunk(file_));
  EXPECT_EQ(Note(file_, FileId_Make(0, 28)), "");
}

TEST_F(ObjectStoreTest, ADeletedNoteIsEmptiedAtCommitAndItsFileIdReusedByTheNextNote) {
  file_ = Create("reuse.gvx");
  const FileId note = ObjStore_NextFileId(file_, kFileIdForNote);
  WriteNote(file_, note, "a note");
  DB_Commit(file_);
  // The delete is only noted here. The text stays readable until the commit, which empties the
  // stream and puts the FILEID on the reuse list.
  ObjStore_Delete(file_, note);
  EXPECT_EQ(Note(file_, note), "a note");  // until the commit
  DB_Commit(file_);
  EXPECT_EQ(Note(file_, note), "");
  EXPECT_EQ(FidList_Count(file_, kFidReuseList), 1u);
  // The storage request comes first to show that it leaves the reuse list alone: it takes 2 from
  // the counter, while the next note request gets the freed 1.
  EXPECT_EQ(ObjStore_NextFileId(file_, kFileIdForStorage), FileId_Make(0, 2));
  EXPECT_EQ(ObjStore_NextFileId(file_, kFileIdForNote), note);
  EXPECT_EQ(FidList_Count(file_, kFidReuseList), 0u);
  EXPECT_EQ(Le_Get32(DB_Image(file_), kGdObjectReused.offset), 1u);
}

TEST_F(ObjectStoreTest, ADestroyedObjectFreesItsExtraFileIds) {
  file_ = Create("destroy.gvx");
  const FileId object = ObjStore_NextFileId(file_, kFileIdForStorage);
  // FILEIDs 2 and 3 are taken as extras of object 1. Only the object is named in the delete below,
  // yet the commit has to free all three.
  ObjStore_NextFileId(file_, kFileIdForExtra);
  ObjStore_NextFileId(file_, kFileIdForExtra);
  MakeObject(file_, object, {"OBJSITE.DB", "IMAGE.DB"});
  DB_Commit(file_);
  ObjStore_Delete(file_, object);
  DB_Commit(file_);
  for (std::uint32_t s = 1; s <= 3; ++s) EXPECT_EQ(Note(file_, FileId_Make(0, s)), "") << s;
  EXPECT_EQ(FidList_Count(file_, kFidReuseList), 3u);
  // The reuse list is a stack: the last extra comes back first.
  EXPECT_EQ(FidList_Entry(file_, kFidReuseList, 0), FileId_Make(0, 3));
}

// Objects made in a step live through undo and redo, are kept by the commit and by a reopen,
// and an undone step's objects are destroyed by the commit that drops the step.
TEST_F(ObjectStoreTest, ObjectsSurviveCommitUndoRedoAndReopen) {
  file_ = Create("life.gvx");
  DB_Commit(file_);
  TouchBlocks(file_);
  const FileId note = ObjStore_NextFileId(file_, kFileIdForNote);
  WriteNote(file_, note, "kept note");
  const FileId object = ObjStore_NextFileId(file_, kFileIdForStorage);
  MakeObject(file_, object, {"OBJDATA.DB"});
  // Undo does not destroy what the step made in the storage. The objects must still be there, or a
  // redo would bring back references to nothing.
  Txn_Undo(file_);
  EXPECT_EQ(Note(file_, note), "kept note");
  Txn_Redo(file_);
  EXPECT_EQ(DB_GetMode(file_), kModeRedone);
  DB_Commit(file_);
  // The note took 1 and the object 2, so the saved counter names 3 as the next.
  EXPECT_EQ(ObjStore_SavedCounter(file_), FileId_Make(0, 3));
  Reopen();
  EXPECT_EQ(Note(file_, note), "kept note");
  EXPECT_EQ(Note(file_, object), "<storage>");
  EXPECT_EQ(ObjStore_Counter(file_), FileId_Make(0, 3));
  const std::string path = DB_GetPath(file_);
  DB_Close(file_);
  file_ = nullptr;
  const std::string listing = IndependentListing(path);
  // The note is nine bytes long. The slash in the next check shows that the object is listed as a
  // storage with something in it.
  EXPECT_NE(listing.find(Narrow(ObjStore_StreamName(note)) + " 9\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find(Narrow(ObjStore_StreamName(object)) + "/"), std::string::npos);
}

// The undone step takes FILEIDs from both sources: 1 from the reuse list and 2 from the counter.
// The commit after the undo has to clear both objects and put both sources back.
TEST_F(ObjectStoreTest, CommittingAnUndoneStepDestroysItsObjectsAndSetsTheCounterBack) {
  file_ = Create("undo.gvx");
  const FileId old_note = ObjStore_NextFileId(file_, kFileIdForNote);
  WriteNote(file_, old_note, "old");
  DB_Commit(file_);
  ObjStore_Delete(file_, old_note);
  DB_Commit(file_);  // old_note's FILEID is on the reuse list now
  TouchBlocks(file_);
  const FileId reused = ObjStore_NextFileId(file_, kFileIdForNote);
  ASSERT_EQ(reused, old_note);
  WriteNote(file_, reused, "written in the undone step");
  const FileId fresh = ObjStore_NextFileId(file_, kFileIdForStorage);
  MakeObject(file_, fresh, {"OBJSITE.DB"});
  Txn_Undo(file_);
  DB_Commit(file_);
  EXPECT_EQ(Note(file_, reused), "");
  EXPECT_EQ(Note(file_, fresh), "");  // back to a pre-created name
  // The step had moved the counter to 3; number 2 must be handed out again.
  EXPECT_EQ(ObjStore_Counter(file_), FileId_Make(0, 2));
  EXPECT_EQ(FidList_Count(file_, kFidReuseList), 1u);  // the pop went with the step
  Reopen();
  EXPECT_EQ(Note(file_, fresh), "");
  // Asked after the reopen, so the reuse list is read from the file and not from memory.
  EXPECT_EQ(ObjStore_NextFileId(file_, kFileIdForNote), old_note);
}

TEST_F(ObjectStoreTest, ARewrittenNoteComesBackOnUndoAndGoesAgainOnRedo) {
  file_ = Create("rewrite.gvx");
  const FileId a = ObjStore_NextFileId(file_, kFileIdForNote);
  const FileId b = ObjStore_NextFileId(file_, kFileIdForNote);
  WriteNote(file_, a, "first text of a");
  WriteNote(file_, b, "first text of b");
  DB_Commit(file_);
  TouchBlocks(file_);
  // The copy has to come before the write, as it saves the text the stream holds at that moment.
  // Undo takes the old text from this copy.
  ObjStore_CopyToTemp(file_, a);
  WriteNote(file_, a, "second");
  ObjStore_CopyToTemp(file_, b);
  WriteNote(file_, b, "b again");
  ObjStore_CopyToTemp(file_, a);  // a twice in one step: its oldest text is what undo brings
  WriteNote(file_, a, "third");
  Txn_Undo(file_);
  EXPECT_EQ(Note(file_, a), "first text of a");
  EXPECT_EQ(Note(file_, b), "first text of b");
  // Redo brings the last text of the step, "third" and not "second", so undo must have kept the
  // text it replaced.
  Txn_Redo(file_);
  EXPECT_EQ(Note(file_, a), "third");
  EXPECT_EQ(Note(file_, b), "b again");
  Txn_Undo(file_);
  EXPECT_EQ(Note(file_, a), "first text of a");
  // Copied because the commit clears the pointer; the string is needed afterwards to see that the
  // temporary file was deleted as well.
  const std::string temp = Runtime(file_)->object_temp_path;
  DB_Commit(file_);
  EXPECT_EQ(Runtime(file_)->object_temp_path, nullptr);
  EXPECT_FALSE(File_Exists(temp.c_str()));
  Reopen();
  EXPECT_EQ(Note(file_, a), "first text of a");
}

TEST_F(ObjectStoreTest, CopiesGoUnderNewFileIdsOfTheTarget) {
  file_ = Create("source.gvx");
  other_ = Create("target.gvx");
  const FileId note = ObjStore_NextFileId(file_, kFileIdForNote);
  const FileId object = ObjStore_NextFileId(file_, kFileIdForStorage);
  WriteNote(file_, note, "copied note");
  MakeObject(file_, object, {"OBJSITE.DB", "OBJDATA.DB", "IMAGE.DB"});
  // Source and target counters now differ: the note is 1 in the source, and its copy must become 2
  // in the target.
  ObjStore_NextFileId(other_, kFileIdForNote);  // the target has handed out one already
  // FILEID 0 stands for no object. It copies to 0 and uses up no number, as the next copy still
  // gets 2.
  EXPECT_EQ(ObjStore_CopyObject(file_, 0, other_, 0), 0u);
  const FileId note_copy = ObjStore_CopyObject(file_, note, other_, 0);
  EXPECT_EQ(note_copy, FileId_Make(0, 2));
  EXPECT_EQ(Note(other_, note_copy), "copied note");
  const FileId object_copy = ObjStore_CopyObject(file_, object, other_, 1);
  EXPECT_EQ(object_copy, FileId_Make(0, 3));
  // The object's copy is 3 and its extras are 4, 5 and 6, which leaves the counter at 7.
  EXPECT_EQ(ObjStore_Counter(other_), FileId_Make(0, 7));  // three extras follow it
  EXPECT_EQ(Note(other_, FileId_Make(0, 4)), "<none>");
  DB_Commit(other_);
  const std::string path = DB_GetPath(other_);
  DB_Close(other_);
  other_ = nullptr;
  const std::string listing = IndependentListing(path);
  EXPECT_NE(listing.find(Narrow(ObjStore_StreamName(object_copy)) + "/"), std::string::npos)
      << listing;
}

TEST_F(ObjectStoreTest, OlderDisplayNamesBecomeStoredNames) {
  file_ = Create("old.gvx");
  IStorage* root = DB_GetRootStorage(file_);
  // What a file before version 24 holds: objects under their display names.
  for (const char16_t* name : {u"F000000000002.FIN", u"F000000000005.FIN"}) {
    // The reference is released at the end of each pass, so the stream is closed before the
    // upgrade gets to it.
    StgRef<IStream> stream;
    ASSERT_EQ(root->CreateStream(name, kRW, 0, 0, stream.out()), S_OK);
    ULONG written = 0;
    stream->Write("x", 1, &written);
  }
  {
    StgRef<IStorage> storage;
    ASSERT_EQ(root->CreateStorage(u"F000000000003.FIN", kRW, 0, 0, storage.out()), S_OK);
    StgRef<IStream> side;
    ASSERT_EQ(storage->CreateStream(u"OBJSITE.DB", kRW, 0, 0, side.out()), S_OK);
  }
  // Beyond the counter: not an object of this file.
  StgRef<IStream> stray;
  ASSERT_EQ(root->CreateStream(u"F000000000009.FIN", kRW, 0, 0, stray.out()), S_OK);
  // Released by hand because this reference was not given a scope of its own.
  stray.Reset();
  // Removes the stored names 1 to 8 that creating the file reserved, so the root looks like that
  // of an old file and the upgrade finds no stream in its way. Names that do not exist are passed
  // over by ignoring the result.
  for (FileId id = FileId_Make(0, 1); id != FileId_Make(0, 9); id = FileId_Next(id)) {
    root->DestroyElement(ObjStore_StreamName(id).c_str());
  }
  unsigned char* g = DB_Image(file_);
  // The header says 8 was reached, which puts the stray 9 outside the range. Version 22 makes the
  // file count as one from before the change of names; the current version is put back after the
  // upgrade.
  FileId_Store(g + kGdObjectId.offset, FileId_Make(0, 8));
  Le_Put16(g, kGdVersion.offset, 22);
  ObjStore_UpgradeNames(file_);
  Le_Put16(g, kGdVersion.offset, 36);
  EXPECT_EQ(Note(file_, FileId_Make(0, 2)), "x");
  EXPECT_EQ(Note(file_, FileId_Make(0, 5)), "x");
  EXPECT_EQ(Note(file_, FileId_Make(0, 3)), "<storage>");
  StgRef<IStorage> storage;
  ASSERT_EQ(root->OpenStorage(ObjStore_StreamName(FileId_Make(0, 3)).c_str(), nullptr, kRW, nullptr,
                              0, storage.out()),
            S_OK);
  StgRef<IStream> side;
  // The streams inside an object are renamed too, with character 3 put in front. The escape ends
  // before the O, which is not an octal digit.
  EXPECT_EQ(storage->OpenStream(u"\3OBJSITE.DB", nullptr, kRW, 0, side.out()), S_OK);
  // The counter goes back from 8 to 6, just after 5, the highest object found.
  EXPECT_EQ(ObjStore_Counter(file_), FileId_Make(0, 6));
  EXPECT_EQ(Le_Get16(g, kGdObjectChunkCount.offset), 2);
  // The names after the highest object are pre-created again.
  EXPECT_EQ(ObjStore_Limit(file_), FileId_Make(0, 13));
  EXPECT_EQ(Note(file_, FileId_Make(0, 6)), "");
}

TEST_F(ObjectStoreTest, FileIdListsAreStacksOfSixEntryBlocksAndDamageIsReported) {
  file_ = Create("lists.gvx");
  // Thirteen entries fill two blocks of six and leave one in a third. New blocks go in at the
  // head, so the last number pushed is entry 0.
  for (std::uint32_t s = 1; s <= 13; ++s) FidList_Push(file_, kFidPendingList, FileId_Make(0, s));
  EXPECT_EQ(FidList_Count(file_, kFidPendingList), 13u);
  EXPECT_EQ(FidList_Entry(file_, kFidPendingList, 0), FileId_Make(0, 13));
  EXPECT_EQ(FidList_Entry(file_, kFidPendingList, 12), FileId_Make(0, 1));
  // An index past the end gives 0, which is never a listed FILEID.
  EXPECT_EQ(FidList_Entry(file_, kFidPendingList, 13), 0u);
  // The constant that names a list is also the offset in the header image where the number of its
  // head block is kept.
  const std::uint32_t head = Le_Get32(DB_Image(file_), kFidPendingList);
  EXPECT_EQ(Le_Get8(Block_Get(file_, head, 0), kFidListCount), 1);
  EXPECT_EQ(FidList_Pop(file_, kFidPendingList), FileId_Make(0, 13));
  EXPECT_TRUE(Block_IsFree(file_, head));  // a head left empty goes
  EXPECT_EQ(FidList_Pop(file_, kFidPendingList), FileId_Make(0, 12));
  // After the second pop the head is the block that held 7 to 12, now with five entries.
  const std::uint32_t full = Le_Get32(DB_Image(file_), kFidPendingList);
  // A block has room for six, so a count of 7 must be reported before the pop reads an entry
  // beyond them.
  Le_Put8(Block_Get(file_, full, 1), kFidListCount, 7);
  EXPECT_EQ(Raised([&] { FidList_Pop(file_, kFidPendingList); }), kErrDbBadRecord);
  // The true count goes back first, so that the next error can come only from the link.
  Le_Put8(Block_Get(file_, full, 1), kFidListCount, 5);
  Le_Put32(Block_Get(file_, full, 1), kFidListNext, full);  // a list that runs in a circle
  EXPECT_EQ(Raised([&] { FidList_Count(file_, kFidPendingList); }), kErrDbBadRecord);
  // Breaks the circle, so the list has an end again when the file is closed. The block with
  // entries 1 to 6 is no longer linked.
  Le_Put32(Block_Get(file_, full, 1), kFidListNext, 0);
}

}  // namespace
