// Attachment records: fields by id, rings through duplication and deletion, objects deleted with
// the last attachment of their ring (through commit, undo, redo and reopen), owners' lists,
// clipboard slots, the version-18 upgrade and copies into another file.
#include "app/store/attachment.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/store/block.h"
#include "app/store/block_types.h"
#include "app/store/chain.h"
#include "app/store/family_file_internal.h"
#include "app/store/map_cache.h"
#include "app/store/module_hooks.h"
#include "app/store/tests/support/object_fixture.h"
#include "app/store/text_chain.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"

namespace {

class AttachmentTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    file_ = Create("attachments.gvx");
  }

  std::u16string Text(FamilyFile* f, std::uint32_t n, unsigned id) {
    char16_t text[200];
    return Line_Get(f, Attch_GetTextChain(f, n, id), static_cast<std::uint16_t>(id), text, 200);
  }
};

TEST_F(AttachmentTest, ANewAttachmentIsAloneWithItsDefaults) {
  const std::uint32_t n = Attch_New(file_, 7);
  EXPECT_TRUE(Attch_IsAttch(file_, n));
  EXPECT_EQ(Attch_GetRingNext(file_, n, ATTCH_OBJ_OTHER), n);
  EXPECT_EQ(Le_Get8(Block_Get(file_, n, 0), kAttchFlags), 0x50);
  EXPECT_EQ(Le_Get32(Block_Get(file_, n, 0), kBlockOwner), 0u);  // the owner only placed it
  EXPECT_EQ(Attch_GetDateOrigin(file_, n, ATTCH_DATE_ORIGIN), DateEmpty());
  EXPECT_EQ(Attch_GetObj(file_, n, ATTCH_OBJ), 0u);
  EXPECT_TRUE(Attch_TestFlag(file_, n, ATTCH_IN_SCRAPBOOK));
  EXPECT_TRUE(Attch_TestFlag(file_, n, ATTCH_SHOW_CAPTION));
  EXPECT_FALSE(Attch_HasDetails(file_, n));
  // Ids a function does not handle give its default.
  EXPECT_EQ(Attch_GetObjType(file_, n, ATTCH_TYPE), 9);
  EXPECT_EQ(Attch_GetDateOrigin(file_, n, ATTCH_TYPE), DateEmpty());
  EXPECT_EQ(Attch_GetLong(file_, n, ATTCH_TYPE), 0u);
  EXPECT_EQ(Attch_GetRingNext(file_, n, ATTCH_TYPE), 0u);
  EXPECT_FALSE(Attch_IsAttch(file_, Block_Alloc(file_, 50, 1, 0)));
  EXPECT_EQ(Raised([&] { Attch_GetType(file_, n + 1, ATTCH_TYPE); }), kErrDbBadRecord);
}

TEST_F(AttachmentTest, FieldsByIdKeepTheirBytes) {
  const std::uint32_t n = Attch_New(file_, 1);
  Attch_SetLong(file_, n, ATTCH_HEIGHT, 480);
  Attch_SetLong(file_, n, ATTCH_WIDTH, 640);
  Attch_SetLong(file_, n, ATTCH_CONTRAST, 0x1FF);
  Attch_SetType(file_, n, ATTCH_TYPE, 0x1203);
  Attch_SetObjType(file_, n, ATTCH_OBJ_TYPE, 4);
  Attch_SetObj(file_, n, ATTCH_OBJ, FileId_Make(2, 0x01020304));
  Attch_SetLong(file_, n, ATTCH_TYPE, 99);  // not its id: nothing changes
  const unsigned char* b = Block_Get(file_, n, 0);
  EXPECT_EQ(Le_Get32(b, 12), 480u);
  EXPECT_EQ(Le_Get32(b, 16), 640u);
  EXPECT_EQ(Le_Get8(b, 31), 0xFF);
  EXPECT_EQ(Le_Get16(b, 20), 3);  // the low 8 bits of the value
  EXPECT_EQ(Le_Get16(b, 28), 4);
  const unsigned char obj[6] = {2, 0, 4, 3, 2, 1};
  EXPECT_EQ(std::memcmp(b + 22, obj, 6), 0);
  // A two-part date keeps its second half at 32; a plain one reads the empty second half.
  const PackedDate two_part = make_date(0x07D00036u, 0x07D10009u);
  Attch_SetDateOrigin(file_, n, ATTCH_DATE_ORIGIN, two_part);
  EXPECT_EQ(Attch_GetDateOrigin(file_, n, ATTCH_DATE_ORIGIN), two_part);
  Attch_SetDateOrigin(file_, n, ATTCH_DATE_ORIGIN, make_date(0x07D00012u, 0x55u));
  EXPECT_EQ(Attch_GetDateOrigin(file_, n, ATTCH_DATE_ORIGIN), make_date(0x07D00012u, 0));
  EXPECT_TRUE(Attch_HasDetails(file_, n));
  // Owners: an individual, then a marriage; the other getter answers 0.
  Attch_SetIndOwner(file_, n, ATTCH_IND_OWNER, 12);
  EXPECT_EQ(Attch_GetIndOwner(file_, n, ATTCH_IND_OWNER), 12u);
  EXPECT_EQ(Attch_GetMrgOwner(file_, n, ATTCH_MRG_OWNER), 0u);
  Attch_SetMrgOwner(file_, n, ATTCH_MRG_OWNER, 900);
  EXPECT_EQ(Attch_GetIndOwner(file_, n, ATTCH_IND_OWNER), 0u);
  EXPECT_EQ(Attch_GetMrgOwner(file_, n, ATTCH_MRG_OWNER), 900u);
  // Owner-kind flags: set with 0 changes nothing, with a value replaces the kind.
  Attch_SetFlag(file_, n, ATTCH_STYLE_OWNER, 0);
  EXPECT_EQ(Attch_GetMrgOwner(file_, n, ATTCH_MRG_OWNER), 900u);
  Attch_SetFlag(file_, n, ATTCH_SOURCE_OWNER, 1);
  EXPECT_TRUE(Attch_TestFlag(file_, n, ATTCH_SOURCE_OWNER));
  EXPECT_FALSE(Attch_TestFlag(file_, n, ATTCH_CLIPBOARD_OWNER));
  Attch_SetFlag(file_, n, ATTCH_NOT_IN_SHOW, 3);
  Attch_SetFlag(file_, n, ATTCH_IN_SCRAPBOOK, 2);  // bit 0 of the value: clear
  EXPECT_EQ(Le_Get8(Block_Get(file_, n, 0), kAttchFlags), 0x64);
  // Texts: caption, category and description are parts of one chain.
  Attch_SetText(file_, n, ATTCH_DESCRIPTION, u"described");
  Attch_SetText(file_, n, ATTCH_CAPTION, u"caption");
  EXPECT_EQ(Text(file_, n, ATTCH_CAPTION), u"caption");
  EXPECT_EQ(Text(file_, n, ATTCH_CATEGORY), u"");
  EXPECT_EQ(Text(file_, n, ATTCH_DESCRIPTION), u"described");
  EXPECT_EQ(Block_GetOwner(file_, Attch_GetTextChain(file_, n, ATTCH_CAPTION), AUX_OWNER), n);
}

TEST_F(AttachmentTest, DeletingTheLastAttachmentOfARingDeletesItsObjectAtCommit) {
  const std::uint32_t a = NoteAttachment(file_, 1, "shared note");
  const FileId object = Attch_GetObj(file_, a, ATTCH_OBJ);
  Attch_SetText(file_, a, ATTCH_CAPTION, u"first");
  const std::uint32_t b = Attch_Duplicate(file_, a, 2);
  const std::uint32_t c = Attch_Duplicate(file_, b, 3);
  EXPECT_EQ(Ring(file_, a), (std::vector<std::uint32_t>{a, b, c}));
  EXPECT_EQ(Attch_GetObj(file_, c, ATTCH_OBJ), object);
  EXPECT_EQ(Text(file_, c, ATTCH_CAPTION), u"first");
  EXPECT_NE(Attch_GetTextChain(file_, c, ATTCH_CAPTION),
            Attch_GetTextChain(file_, a, ATTCH_CAPTION));
  EXPECT_EQ(Le_Get32(Block_Get(file_, c, 0), kBlockOwner), 0u);
  DB_Commit(file_);
  const std::uint32_t used = Block_GetUsed(file_);
  Attch_Delete(file_, b);  // the middle one: the ring closes over it, the object stays
  EXPECT_EQ(Ring(file_, a), (std::vector<std::uint32_t>{a, c}));
  EXPECT_EQ(Block_GetUsed(file_), used - 2);  // its block and its text
  Attch_Delete(file_, a);
  EXPECT_EQ(FidList_Count(file_, kFidPendingList), 0u);
  Attch_Delete(file_, c);
  EXPECT_EQ(FidList_Count(file_, kFidPendingList), 1u);
  EXPECT_EQ(Note(file_, object), "shared note");
  DB_Commit(file_);
  EXPECT_EQ(Note(file_, object), "");
  Attch_Delete(file_, 0);
}

// A note attachment deleted in a step comes back with its object on undo, goes again on redo,
// and its object goes at the commit; what was committed before survives a reopen.
TEST_F(AttachmentTest, ADeletionSurvivesUndoRedoCommitAndReopen) {
  const std::uint32_t kept = NoteAttachment(file_, 1, "kept");
  const std::uint32_t gone = NoteAttachment(file_, 2, "deleted");
  const FileId kept_object = Attch_GetObj(file_, kept, ATTCH_OBJ);
  const FileId gone_object = Attch_GetObj(file_, gone, ATTCH_OBJ);
  DB_Commit(file_);
  Attch_Delete(file_, gone);
  Txn_Undo(file_);
  EXPECT_TRUE(Attch_IsAttch(file_, gone));
  EXPECT_EQ(Attch_GetObj(file_, gone, ATTCH_OBJ), gone_object);
  Txn_Redo(file_);
  EXPECT_FALSE(Attch_IsAttch(file_, gone));
  DB_Commit(file_);
  EXPECT_EQ(Note(file_, gone_object), "");
  Reopen();
  EXPECT_TRUE(Attch_IsAttch(file_, kept));
  EXPECT_EQ(Note(file_, kept_object), "kept");
  EXPECT_EQ(Attch_GetIndOwner(file_, kept, ATTCH_IND_OWNER), 1u);
  // The freed FILEID serves the next note.
  EXPECT_EQ(ObjStore_NextFileId(file_, kFileIdForNote), gone_object);
}

TEST_F(AttachmentTest, AnOwnersListIsDeletedLastFirstAndAForeignEntryStopsIt) {
  const std::uint32_t note = NoteAttachment(file_, 5, "note");
  const std::uint32_t picture = NoteAttachment(file_, 5, "picture");
  const std::uint32_t foreign = NoteAttachment(file_, 6, "someone else's");
  std::uint32_t list = 0;
  auto put = [&](std::uint32_t position, std::uint32_t n) {
    unsigned char entry[4];
    Le_Put32(entry, 0, n);
    const std::uint32_t length = std::max(Chain_GetLength(file_, list), position * 4);
    Chain_Write(file_, &list, entry, (position - 1) * 4, 4, length, IND_ATTCHS, 5);
  };
  put(1, note);
  put(2, picture);  // a preferred entry repeats a scrapbook entry and is passed over
  put(10, picture);
  put(11, foreign);
  EXPECT_EQ(Raised([&] { Attch_DeleteOwned(file_, list, 5, 0); }), kErrDbBadRecord);
  EXPECT_TRUE(Attch_IsAttch(file_, foreign));  // nothing of it went
  put(11, 0);
  Attch_DeleteOwned(file_, list, 5, 0);
  EXPECT_FALSE(Attch_IsAttch(file_, note));
  EXPECT_FALSE(Attch_IsAttch(file_, picture));
  EXPECT_TRUE(Attch_IsAttch(file_, foreign));
}

TEST_F(AttachmentTest, TheClipboardSlotsDropTheOlderAttachment) {
  const std::uint32_t a = NoteAttachment(file_, 0, "a");
  const std::uint32_t b = NoteAttachment(file_, 0, "b");
  const std::uint32_t c = NoteAttachment(file_, 0, "c");
  Attch_PushClipSlot(file_, a);
  EXPECT_EQ(Attch_ClipSlot(file_), a);
  EXPECT_EQ(Attch_CountClipSlots(file_), 1);
  Attch_PushClipSlot(file_, b);
  EXPECT_EQ(Attch_CountClipSlots(file_), 2);
  Attch_PushClipSlot(file_, c);  // a leaves both slots: nothing would delete it later
  EXPECT_FALSE(Attch_IsAttch(file_, a));
  EXPECT_EQ(Le_Get32(DB_Image(file_), kGdClipOlder.offset), b);
  DB_Commit(file_);  // the commit deletes the older slot's attachment
  EXPECT_FALSE(Attch_IsAttch(file_, b));
  EXPECT_EQ(Attch_CountClipSlots(file_), 1);
  // An open with a clipboard attachment moves it to the older slot, and the open's own commit
  // deletes it: a clipboard does not outlive the session.
  Reopen();
  EXPECT_EQ(Attch_CountClipSlots(file_), 0);
  EXPECT_FALSE(Attch_IsAttch(file_, c));
}

TEST_F(AttachmentTest, TheVersion18UpgradeSplitsTheOldTypeWord) {
  struct Case {
    std::uint16_t old_word;
    std::uint16_t type;
    std::uint8_t kind;
  } cases[] = {{0x0006, 2, kAttchOwnerIndividual},
               {0x0002, 2, kAttchOwnerMarriage},
               {0x0007, 3, kAttchOwnerIndividual},
               {0x0001, 1, kAttchOwnerMarriage}};
  std::vector<std::uint32_t> blocks;
  for (const Case& c : cases) {
    const std::uint32_t n = Attch_New(file_, 1);
    unsigned char* b = Block_Get(file_, n, 1);
    Le_Put16(b, kAttchObjType, c.old_word);
    Le_Put8(b, kAttchFlags, 0x50 | 0x0F);
    blocks.push_back(n);
  }
  Attch_UpgradeAll(file_);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const unsigned char* b = Block_Get(file_, blocks[i], 0);
    EXPECT_EQ(Le_Get16(b, kAttchType), cases[i].type) << i;
    EXPECT_EQ(Le_Get8(b, kAttchFlags), 0x50 | cases[i].kind) << i;
    EXPECT_EQ(Le_Get16(b, kAttchObjType), 0) << i;
  }
}

// Copies into another file: two attachments sharing a picture give one copy of the picture with
// both new attachments on its ring; a note is copied as a stream of its own; dates may be
// reduced to single dates.
TEST_F(AttachmentTest, CopiesShareOneObjectCopyOnOneRing) {
  other_ = Create("target.gvx");
  const FileId picture = ObjStore_NextFileId(file_, kFileIdForStorage);
  ObjStore_NextFileId(file_, kFileIdForExtra);
  MakeObject(file_, picture, {"OBJDATA.DB"});
  const std::uint32_t a = Attch_New(file_, 1);
  Attch_SetType(file_, a, ATTCH_TYPE, 1);
  Attch_SetObj(file_, a, ATTCH_OBJ, picture);
  Attch_SetText(file_, a, ATTCH_CAPTION, u"the house");
  Attch_SetDateOrigin(file_, a, ATTCH_DATE_ORIGIN, make_date(0x07D00036u, 0x07D10009u));
  const std::uint32_t b = Attch_Duplicate(file_, a, 2);
  const std::uint32_t note = NoteAttachment(file_, 3, "a note to copy");
  HookOverride sharers(
      Store_Hooks().CopyRec_CountObjectSharers, [](FamilyFile* f, std::uint32_t n, unsigned) {
        return static_cast<std::uint32_t>(Attch_GetType(f, n, ATTCH_TYPE) == 1 ? 1 : 0);
      });
  CopyRec_BeginObjects(file_);
  MapCache_Begin();
  const std::uint32_t a2 = Attch_CopyIntoFile(file_, a, other_, 0, 0);
  const std::uint32_t b2 = Attch_New(other_, 0);
  CopyRec_CopyAttachment(file_, b, other_, b2, 0, 1);
  const std::uint32_t note2 = Attch_CopyIntoFile(file_, note, other_, 0, 0);
  EXPECT_EQ(MapCache_GetKind(b, kMapCacheAttachments), b2);
  MapCache_End();
  CopyRec_EndObjects(file_);
  const FileId picture2 = Attch_GetObj(other_, a2, ATTCH_OBJ);
  EXPECT_NE(picture2, 0u);
  EXPECT_EQ(Attch_GetObj(other_, b2, ATTCH_OBJ), picture2);
  EXPECT_EQ(Ring(other_, a2), (std::vector<std::uint32_t>{a2, b2}));
  EXPECT_EQ(Note(other_, picture2), "<storage>");
  EXPECT_EQ(Text(other_, b2, ATTCH_CAPTION), u"the house");
  EXPECT_EQ(Block_GetOwner(other_, Attch_GetTextChain(other_, b2, ATTCH_CAPTION), AUX_OWNER), b2);
  EXPECT_EQ(Attch_GetDateOrigin(other_, a2, ATTCH_DATE_ORIGIN),
            make_date(0x07D00036u, 0x07D10009u));
  EXPECT_EQ(date_high(Attch_GetDateOrigin(other_, b2, ATTCH_DATE_ORIGIN)), 0u);  // reduced
  const FileId note_copy = Attch_GetObj(other_, note2, ATTCH_OBJ);
  EXPECT_EQ(Ring(other_, note2), (std::vector<std::uint32_t>{note2}));
  EXPECT_EQ(Note(other_, note_copy), "a note to copy");
  // The target file keeps them.
  DB_Commit(other_);
  const std::string path = DB_GetPath(other_);
  DB_Close(other_);
  other_ = DB_OpenPath(path.c_str(), nullptr);
  EXPECT_EQ(Ring(other_, a2), (std::vector<std::uint32_t>{a2, b2}));
  EXPECT_EQ(Note(other_, note_copy), "a note to copy");
}

}  // namespace
