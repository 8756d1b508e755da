// Note streams: their bytes as an independent reader sees them, the code page on the way in and
// out, loads bounded by the caller's buffer whatever the stream holds, copies, and a read-only
// file left as it was.
#include "app/richtext/notes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/family_links.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/tests/support/read_only_fs.h"
#include "app/store/transaction.h"
#include "platform/storage/file_system.h"
#include "platform/win/child_process.h"
#include "platform/win/font.h"

namespace {

class NotesTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    StartDataLayer();
    path_ = Path("notes.gvx");
    file_ = DB_CreateDefault(path_.c_str());
    ASSERT_NE(file_, nullptr);
    id_ = Ind_Create(file_);
  }
  void TearDown() override {
    if (file_ != nullptr) DB_Close(file_);
    FamilyFileTest::TearDown();
  }
  FileId NoteId() { return Attch_GetObj(file_, Notes_IndAttachment(file_, id_), ATTCH_OBJ); }

  // The bytes of a root stream as python3-olefile reads them, in hex; "missing" when absent.
  std::string StreamBytes(const std::u16string& name) {
    const std::string out = path_ + ".bytes";
    const char* script = R"(
import sys, olefile
o = olefile.OleFileIO(sys.argv[1])
n = sys.argv[2]
open(sys.argv[3], "w").write(o.openstream(n).read().hex() if o.exists(n) else "missing")
)";
    const std::string narrow(name.begin(), name.end());
    const int rc = run_program_and_wait(
        "/usr/bin/python3", {"/usr/bin/python3", "-c", script, path_, narrow, out}, 60000);
    if (rc != 0) return "reader failed";
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string path_;
  FamilyFile* file_ = nullptr;
  std::uint32_t id_ = 0;
};

TEST_F(NotesTest, AStreamHoldsTwoBytesACharacterAndNothingElse) {
  Notes_SetIndText(file_, id_, u"abc");
  const FileId id = NoteId();
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Attch_GetType(file_, Notes_IndAttachment(file_, id_), ATTCH_TYPE), kAttchTypeNote);
  DB_Commit(file_);
  EXPECT_EQ(StreamBytes(ObjStore_StreamName(id)), "610062006300");
  // A shorter text over a longer one leaves the shorter length.
  Notes_SetIndText(file_, id_, u"abcdefgh");
  Notes_SetIndText(file_, id_, u"z");
  EXPECT_EQ(Notes_GetSize(file_, id), 2u);
  DB_Commit(file_);
  EXPECT_EQ(StreamBytes(ObjStore_StreamName(id)), "7a00");
}

TEST_F(NotesTest, TextsPassThroughTheCodePageBothWays) {
  // 233 is the same character in both; 0x80 is the euro sign, U+20AC, in the code page.
  char16_t wide[8];
  Text_NarrowToWide("\xE9\x80\r\n", wide);
  EXPECT_EQ(std::u16string(wide), u"\u00E9\u20AC\r\n");
  Notes_SetIndText(file_, id_, wide);
  DB_Commit(file_);
  EXPECT_EQ(StreamBytes(ObjStore_StreamName(NoteId())), "e900ac200d000a00");
  char16_t back[kNoteBufferUnits];
  EXPECT_EQ(Notes_GetIndText(file_, id_, back, kNoteBufferUnits), 4u);
  char narrow[8];
  Text_WideToNarrow(back, narrow);
  EXPECT_STREQ(narrow, "\xE9\x80\r\n");
}

TEST_F(NotesTest, ALoadNeverWritesPastTheBufferHoweverLongTheStreamIs) {
  Notes_SetIndText(file_, id_, u"x");
  const FileId id = NoteId();
  // A stream longer than any note may be, as a damaged or foreign file can hold.
  IStream* stream = Stream_Open(file_, ObjStore_StreamName(id).c_str());
  ASSERT_NE(stream, nullptr);
  const std::vector<unsigned char> bytes(2 * 70000, 'q');
  ULONG written = 0;
  ASSERT_EQ(stream->Write(bytes.data(), ULONG(bytes.size()), &written), S_OK);
  stream->Release();
  EXPECT_EQ(Notes_GetSize(file_, id), 140000u);
  std::vector<char16_t> big(kNoteBufferUnits + 100, u'#');
  EXPECT_EQ(Notes_Load(file_, id, big.data(), kNoteBufferUnits), kNoteMaxChars);
  EXPECT_EQ(big[kNoteMaxChars], 0);
  EXPECT_EQ(big[kNoteMaxChars + 1], u'#');
  char16_t small[10];
  EXPECT_EQ(Notes_Load(file_, id, small, 10), 9u);
  EXPECT_EQ(small[9], 0);
  // No text, or no stream: empty.
  EXPECT_EQ(Notes_Load(file_, 0, small, 10), 0u);
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(Notes_Load(file_, id + 1000, small, 10), 0u);
  EXPECT_EQ(Notes_GetSize(file_, id + 1000), 0u);
}

TEST_F(NotesTest, ACopyIsANewAttachmentWithItsOwnStream) {
  Notes_SetIndText(file_, id_, u"Born at sea.");
  const std::uint32_t other = Ind_Create(file_);
  const std::uint32_t copy = Notes_Copy(file_, Notes_IndAttachment(file_, id_), other);
  ASSERT_NE(copy, 0u);
  EXPECT_NE(Attch_GetObj(file_, copy, ATTCH_OBJ), NoteId());
  char16_t text[32];
  EXPECT_EQ(Notes_Load(file_, Attch_GetObj(file_, copy, ATTCH_OBJ), text, 32), 12u);
  EXPECT_EQ(std::u16string(text), u"Born at sea.");
  // An attachment without text gives nothing.
  const std::uint32_t empty = Attch_New(file_, id_);
  EXPECT_EQ(Notes_Copy(file_, empty, other), 0u);
}

TEST_F(NotesTest, AReadOnlyFileKeepsItsNotes) {
  Notes_SetIndText(file_, id_, u"kept");
  const FileId id = NoteId();
  DB_Close(file_);
  ReadOnlyFileSystem refusing(path_, true);
  DB_SetFileSystem(&refusing);
  file_ = DB_OpenPath(path_.c_str(), nullptr);
  ASSERT_NE(file_, nullptr);
  ASSERT_TRUE(DB_IsReadOnly(file_));
  Notes_Save(file_, id, u"changed");
  char16_t text[16];
  Notes_Load(file_, id, text, 16);
  EXPECT_EQ(std::u16string(text), u"kept");
  DB_Close(file_);
  file_ = nullptr;
  DB_SetFileSystem(nullptr);
  EXPECT_EQ(StreamBytes(ObjStore_StreamName(id)), "6b00650070007400");
}

TEST_F(NotesTest, ATextFileGetsTheNoteWithoutATerminator) {
  const std::string out = Path("note.txt");
  Notes_WriteTextFile(out.c_str(), "line one\r\nline two");
  std::ifstream in(out, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "line one\r\nline two");
}

// The plain-text forms: a record without notes given an empty text keeps nothing; a record
// with pictures gets its note in entry 1 beside them; an emptied note loses its attachment and
// its font; characters pass through the code page (the euro sign and the OE ligature are 0x80
// and 0x8C there, not the low bytes of their 16-bit codes).
TEST_F(NotesTest, PlainTextNotesAreMadeAndRemovedAsTheirTextComesAndGoes) {
  const std::uint32_t before = Ind_GetAttachCount(file_, id_);
  Notes_SetIndText(file_, id_, "", true);
  EXPECT_EQ(Notes_IndAttachment(file_, id_), 0u);
  EXPECT_EQ(Ind_GetAttachCount(file_, id_), before);

  const std::uint32_t picture = Attch_New(file_, id_);
  const std::uint32_t other = Attch_New(file_, id_);
  Ind_SetAttach(file_, id_, IND_ATTCHS, 10, picture);
  Ind_SetAttach(file_, id_, IND_ATTCHS, 11, other);
  Notes_SetIndText(file_, id_,
                   "Paid 5 \x80 to the \x8C"
                   "uvre.",
                   false);
  const std::uint32_t note = Notes_IndAttachment(file_, id_);
  ASSERT_NE(note, 0u);
  EXPECT_EQ(Attch_GetType(file_, note, ATTCH_TYPE), kAttchTypeNote);
  EXPECT_EQ(Ind_GetAttach(file_, id_, IND_ATTCHS, 10), picture);
  EXPECT_EQ(Ind_GetAttach(file_, id_, IND_ATTCHS, 11), other);
  char16_t wide[64];
  Notes_GetIndText(file_, id_, wide, 64);
  EXPECT_EQ(std::u16string(wide), u"Paid 5 \u20ac to the \u0152uvre.");
  std::vector<char> text(kNoteBufferUnits);
  EXPECT_EQ(Notes_GetIndText(file_, id_, text.data()), 22u);
  EXPECT_STREQ(text.data(),
               "Paid 5 \x80 to the \x8C"
               "uvre.");

  // The note's font and another entry of its format, then the text emptied.
  const StyleSet notes = Style_GetSet(file_, 7);
  LOGFONT font{};
  font.lfHeight = 14;
  constexpr StyleKey kNoteFont = 0x2FFC;
  Style_SetFont(file_, notes, 0, note, kNoteFont, &font);
  Style_SetValue(file_, notes, 0, note, StyleKey_Make(3, 0x7FC), 2, 0);
  Style_SetValue(file_, notes, 0, note + 1, StyleKey_Make(3, 0x7FC), 5, 0);
  // A scope without entries of its own reads the set's defaults.
  const std::uint32_t default_font = Style_GetValue(file_, notes, 0, 0, kNoteFont);
  const std::uint32_t default_entry = Style_GetValue(file_, notes, 0, 0, StyleKey_Make(3, 0x7FC));
  ASSERT_NE(Style_GetValue(file_, notes, 0, note, kNoteFont), default_font);
  ASSERT_EQ(Style_GetValue(file_, notes, 0, note, StyleKey_Make(3, 0x7FC)), 2u);
  Notes_SetIndText(file_, id_, "", true);
  EXPECT_EQ(Notes_IndAttachment(file_, id_), 0u);
  EXPECT_FALSE(Attch_IsAttch(file_, note));
  EXPECT_EQ(Style_GetValue(file_, notes, 0, note, kNoteFont), default_font);
  EXPECT_EQ(Style_GetValue(file_, notes, 0, note, StyleKey_Make(3, 0x7FC)), default_entry);
  // Another attachment's format stays.
  EXPECT_EQ(Style_GetValue(file_, notes, 0, note + 1, StyleKey_Make(3, 0x7FC)), 5u);
  EXPECT_EQ(Ind_GetAttach(file_, id_, IND_ATTCHS, 10), picture);
  EXPECT_EQ(Notes_GetIndText(file_, id_, text.data()), 0u);
  EXPECT_STREQ(text.data(), "");
}

TEST_F(NotesTest, AMarriageNoteHangsOnTheMarriage) {
  const std::uint32_t marriage = Fam_NewMarriage(file_);
  Notes_SetMrgText(file_, id_, marriage, "Wed in June.", true);
  const std::uint32_t note = Notes_MrgAttachment(file_, marriage);
  ASSERT_NE(note, 0u);
  EXPECT_EQ(Notes_IndAttachment(file_, id_), 0u);
  std::vector<char> text(kNoteBufferUnits);
  EXPECT_EQ(Notes_GetMrgText(file_, marriage, text.data()), 12u);
  EXPECT_STREQ(text.data(), "Wed in June.");
  Notes_SetMrgText(file_, id_, marriage, "", true);
  EXPECT_EQ(Notes_MrgAttachment(file_, marriage), 0u);
  EXPECT_FALSE(Attch_IsAttch(file_, note));
}

}  // namespace
