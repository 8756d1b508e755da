/*
 * Keeps the text notes of individuals and marriages in a family file and writes plain text to
 * outside files. A note is reached in three steps: the record's first attachment slot gives an
 * attachment, the attachment gives an object id, and the id gives the name of a stream of
 * little-endian UTF-16 without a terminator. The setters all end in set_note, which creates,
 * overwrites or deletes along that chain, while the getters walk it and end in Notes_Load. The
 * narrow-character versions convert at the edge and share the same wide path. Text longer than
 * kNoteMaxChars is cut, on reading as on writing.
 */
#include "app/richtext/notes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/huge_buf.h"
#include "app/store/wide_string.h"
#include "platform/le_bytes.h"
#include "platform/win/code_page.h"
#include "wrapper/error.h"

namespace {

// Releases a stream however the operation ends.
class StreamHolder {
 public:
  explicit StreamHolder(IStream* stream) : stream_(stream) {}
  ~StreamHolder() {
    if (stream_ != nullptr) stream_->Release();
  }
  // Two holders of one stream would release the same reference twice.
  StreamHolder(const StreamHolder&) = delete;
  StreamHolder& operator=(const StreamHolder&) = delete;
  IStream* get() const { return stream_; }

 private:
  // Owned, and may be null when the stream could not be opened.
  IStream* stream_;
};

// Runs a storage call until it succeeds; a failure goes to the family file's error reporting,
// which returns only when the user asks to retry.
template <typename Call>
void Retrying(FamilyFile* file, Call&& call) {
  // The whole call runs again on each turn, so it has to set its own starting position and not
  // rely on where the last attempt stopped.
  for (;;) {
    const HRESULT hr = call();
    if (SUCCEEDED(hr)) return;
    DB_ReportStorageError(file, hr, 1);
  }
}

// Counts 16-bit units, so a surrogate pair counts as two; null counts as empty text.
std::size_t WideLength(const char16_t* text) {
  std::size_t n = 0;
  while (text != nullptr && text[n] != 0) ++n;
  return n;
}

// Makes an attachment of the note type with a fresh object id, but neither its stream nor the link
// from the record: the caller puts the attachment in a slot and writes the text. Returns the id,
// and the attachment through the pointer.
FileId NewNote(FamilyFile* file, std::uint32_t owner, std::uint32_t* attachment) {
  *attachment = Attch_New(file, owner);
  // No block to be had: nothing is made, and the owner keeps its notes as they were.
  if (*attachment == 0) return 0;
  const FileId id = ObjStore_NextFileId(file, kFileIdForNote);
  Attch_SetObj(file, *attachment, ATTCH_OBJ, id);
  Attch_SetType(file, *attachment, ATTCH_TYPE, kAttchTypeNote);
  return id;
}

}  // namespace

// The size is in bytes: a note of 10 units gives 20. A zero id or an absent stream gives 0.
std::uint64_t Notes_GetSize(FamilyFile* file, FileId id) {
  if (id == 0) return 0;
  const std::u16string name = ObjStore_StreamName(id);
  const StreamHolder stream(Stream_Open(file, name.c_str()));
  return stream.get() != nullptr ? Stream_GetSize(file, stream.get()) : 0;
}

// Returns the units read, not counting the terminator.
std::uint32_t Notes_Load(FamilyFile* file, FileId id, char16_t* buffer, std::size_t capacity) {
  buffer[0] = 0;
  if (id == 0 || capacity == 0) return 0;
  char16_t name[kFileIdNameLength + 1];
  ObjStore_StreamNameInto(id, name);
  // The stream's own size is not trusted with the caller's buffer: a note longer than the
  // buffer, or than any note may be, is read only as far as both allow. The bytes land in the
  // buffer itself (the all-text search reads every note, and allocates nothing for it).
  const std::uint64_t chars = std::min<std::uint64_t>(capacity - 1, kNoteMaxChars);
  auto* bytes = reinterpret_cast<unsigned char*>(buffer);
  // One unit is kept back for the terminator: a capacity of 100 asks for at most 99 units, 198
  // bytes.
  const std::uint32_t read = Stream_ReadStart(file, name, bytes, std::uint32_t(chars * 2), nullptr);
  // An odd last byte is dropped: 7 bytes give 3 units.
  const std::uint32_t got = read / 2;
  // Little-endian pairs to characters in place: character i is read before it is written.
  for (std::uint32_t i = 0; i < got; ++i) buffer[i] = char16_t(Le_Get16(bytes, 2 * i));
  buffer[got] = 0;
  return got;
}

// Replaces the whole text of the stream named by the id, creating the stream at need. Null text is
// saved as an empty stream; a read-only file or a zero id changes nothing.
void Notes_Save(FamilyFile* file, FileId id, const char16_t* text) {
  if (DB_IsReadOnly(file) || id == 0) return;
  const std::size_t chars = std::min<std::size_t>(WideLength(text), kNoteMaxChars);
  std::vector<unsigned char> bytes(chars * 2);
  for (std::size_t i = 0; i < chars; ++i) Le_Put16(bytes.data(), 2 * i, text[i]);
  const std::u16string name = ObjStore_StreamName(id);
  IStream* opened = Stream_Open(file, name.c_str());
  if (opened == nullptr) opened = Stream_Create(file, name.c_str());
  StreamHolder stream(opened);
  Retrying(file, [&] {
    // The seek belongs inside the retried call: after a partial write the position is no longer at
    // the start.
    HRESULT hr = stream.get()->Seek(0, STREAM_SEEK_SET, nullptr);
    ULONG written = 0;
    if (SUCCEEDED(hr) && !bytes.empty()) {
      hr = stream.get()->Write(bytes.data(), ULONG(bytes.size()), &written);
      // A write can succeed and still store fewer bytes than asked; turned into a failure, it goes
      // through the same retry.
      if (SUCCEEDED(hr) && written != bytes.size()) hr = STG_E_MEDIUMFULL;
    }
    // Cuts off the tail of a longer earlier note: 10 bytes written over 40 would otherwise leave
    // 30 old ones behind the new text.
    if (SUCCEEDED(hr)) hr = stream.get()->SetSize(bytes.size());
    return hr;
  });
  // The stream lies outside the pages a commit follows: the file is changed all the same.
  DB_SetChanged(file);
}

// Copies the bytes as stored, without converting them, into a new attachment allocated beside the
// owner. The result is not yet in any record's slot; linking it is left to the caller. A source
// attachment without an object gives 0.
std::uint32_t Notes_Copy(FamilyFile* file, std::uint32_t source, std::uint32_t owner) {
  const FileId from = Attch_GetObj(file, source, ATTCH_OBJ);
  if (from == 0) return 0;
  std::uint32_t attachment = 0;
  const FileId to = NewNote(file, owner, &attachment);
  const std::u16string from_name = ObjStore_StreamName(from);
  const std::u16string to_name = ObjStore_StreamName(to);
  const StreamHolder in(Stream_Open(file, from_name.c_str()));
  if (in.get() == nullptr) return attachment;  // a note without its stream copies as empty
  IStream* opened = Stream_Open(file, to_name.c_str());
  if (opened == nullptr) opened = Stream_Create(file, to_name.c_str());
  const StreamHolder out(opened);
  const std::uint64_t size = Stream_GetSize(file, in.get());
  std::vector<unsigned char> bytes(std::size_t(std::min<std::uint64_t>(size, 2 * kNoteMaxChars)));
  ULONG read = 0, written = 0;
  HRESULT hr = in.get()->Seek(0, STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(hr) && !bytes.empty())
    hr = in.get()->Read(bytes.data(), ULONG(bytes.size()), &read);
  if (SUCCEEDED(hr)) hr = out.get()->Seek(0, STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(hr) && read != 0) hr = out.get()->Write(bytes.data(), read, &written);
  // The copy ends where the written bytes end, whatever the target stream held before.
  if (SUCCEEDED(hr)) hr = out.get()->SetSize(written);
  if (FAILED(hr)) DB_ReportStorageError(file, hr, 0);
  // Both counts are checked because a read or write may report success for fewer bytes than asked.
  if (read != bytes.size() || written != read) Error(kErrDbWriteFault, 0);
  return attachment;
}

void Text_NarrowToWide(const char* text, char16_t* wide) { WStr_FromNarrow(text, wide); }
void Text_WideToNarrow(const char16_t* wide, char* text) { WStr_ToNarrow(wide, text); }

// The note is the attachment at position 1 of the record's list; set_slot writes the same
// position, and the two must stay in step.
std::uint32_t Notes_IndAttachment(FamilyFile* file, std::uint32_t individual) {
  return Ind_GetAttach(file, individual, IND_ATTCHS, 1);
}
std::uint32_t Notes_MrgAttachment(FamilyFile* file, std::uint32_t marriage) {
  return Mrg_GetAttach(file, marriage, MRG_ATTCHS, 1);
}

std::uint32_t Notes_GetIndText(FamilyFile* file, std::uint32_t individual, char16_t* buffer,
                               std::size_t capacity) {
  const std::uint32_t a = Notes_IndAttachment(file, individual);
  if (a == 0) {
    if (capacity != 0) buffer[0] = 0;
    return 0;
  }
  return Notes_Load(file, Attch_GetObj(file, a, ATTCH_OBJ), buffer, capacity);
}
std::uint32_t Notes_GetMrgText(FamilyFile* file, std::uint32_t marriage, char16_t* buffer,
                               std::size_t capacity) {
  const std::uint32_t a = Notes_MrgAttachment(file, marriage);
  if (a == 0) {
    if (capacity != 0) buffer[0] = 0;
    return 0;
  }
  return Notes_Load(file, Attch_GetObj(file, a, ATTCH_OBJ), buffer, capacity);
}

namespace {

constexpr int kNotesStyleSet = 7;
// The sub-index of the note's text format entries (its font is item 5 of it, key 0x2FFC).
constexpr std::uint32_t kNoteFormatIndex = 0x7FC;

// Filter for Style_RemoveIf; the context points to the attachment number. Comparing the sub-index
// and not the whole key catches every item of the format: the font's key 0x2FFC is 5 * 0x800 +
// 0x7FC.
int is_note_format(std::uint32_t kind, std::uint32_t id, std::uint32_t key_word, void* context) {
  const auto attachment = *static_cast<const std::uint32_t*>(context);
  return kind == 0 && id == attachment && StyleKey_SubIndex(key_word) == kNoteFormatIndex ? 1 : 0;
}

// Where a note hangs: an individual's or a marriage's list.
struct NoteOwner {
  bool marriage;
  std::uint32_t record;
  // The record whose block a new attachment is allocated beside.
  std::uint32_t beside;
};

std::uint32_t owner_attachment(FamilyFile* file, const NoteOwner& o) {
  return o.marriage ? Notes_MrgAttachment(file, o.record) : Notes_IndAttachment(file, o.record);
}

void set_slot(FamilyFile* file, const NoteOwner& o, std::uint32_t attachment) {
  if (o.marriage) {
    Mrg_SetAttach(file, o.record, MRG_ATTCHS, 1, attachment);
  } else {
    Ind_SetAttach(file, o.record, IND_ATTCHS, 1, attachment);
  }
}

// Empty or null text deletes the note with its attachment, and does nothing if there was none.
// Other text goes into the existing object, or into a new attachment or object where one is
// lacking.
void set_note(FamilyFile* file, const NoteOwner& o, const char16_t* text, bool keep_for_undo) {
  std::uint32_t a = owner_attachment(file, o);
  FileId id = a != 0 ? Attch_GetObj(file, a, ATTCH_OBJ) : 0;
  // The copy has to be taken before anything changes, since saving overwrites this same stream.
  if (keep_for_undo && id != 0) ObjStore_CopyToTemp(file, id);
  if (text == nullptr || text[0] == 0) {
    if (a == 0) return;
    Attch_Delete(file, a);
    set_slot(file, o, 0);
    // Format entries are keyed by the attachment number, so they would outlive the attachment if
    // not removed here.
    Notes_RemoveFormat(file, a);
    return;
  }
  if (a == 0) {
    id = NewNote(file, o.beside, &a);
    if (a == 0) return;
    // The link runs both ways: the attachment names its owner here, and the record's slot names
    // the attachment below.
    if (o.marriage) {
      Attch_SetMrgOwner(file, a, ATTCH_MRG_OWNER, o.record);
    } else {
      Attch_SetIndOwner(file, a, ATTCH_IND_OWNER, o.record);
    }
    set_slot(file, o, a);
  } else if (id == 0) {
    // An attachment that has no object yet is kept and given one, so its slot and owner stay as
    // they are.
    id = ObjStore_NextFileId(file, kFileIdForNote);
    Attch_SetObj(file, a, ATTCH_OBJ, id);
  }
  Notes_Save(file, id, text);
}

// The text is cut in bytes before the conversion, and the wide buffer has one unit for each byte
// plus the terminator.
void set_narrow(FamilyFile* file, const NoteOwner& o, const char* text, bool keep_for_undo) {
  const std::size_t length =
      text != nullptr ? std::min<std::size_t>(std::strlen(text), kNoteMaxChars) : 0;
  const std::string cut(text != nullptr ? text : "", length);
  std::vector<char16_t> wide(length + 1, u'\0');
  Text_NarrowToWide(cut.c_str(), wide.data());
  set_note(file, o, wide.data(), keep_for_undo);
}

// No capacity is passed for the narrow text, so the caller's buffer must hold the longest note
// once converted. The result counts wide units, which in a multi-byte code page can differ from
// the bytes written.
std::uint32_t get_narrow(FamilyFile* file, std::uint32_t attachment, char* text) {
  text[0] = 0;
  if (attachment == 0) return 0;
  std::vector<char16_t> wide(kNoteBufferUnits, u'\0');
  const std::uint32_t n =
      Notes_Load(file, Attch_GetObj(file, attachment, ATTCH_OBJ), wide.data(), wide.size());
  Text_WideToNarrow(wide.data(), text);
  return n;
}

}  // namespace

void Notes_SetIndText(FamilyFile* file, std::uint32_t individual, const char16_t* text) {
  set_note(file, {false, individual, individual}, text, false);
}
void Notes_SetMrgText(FamilyFile* file, std::uint32_t marriage, const char16_t* text) {
  set_note(file, {true, marriage, marriage}, text, false);
}

std::uint32_t Notes_GetIndText(FamilyFile* file, std::uint32_t individual, char* text) {
  return get_narrow(file, Notes_IndAttachment(file, individual), text);
}
std::uint32_t Notes_GetMrgText(FamilyFile* file, std::uint32_t marriage, char* text) {
  return get_narrow(file, Notes_MrgAttachment(file, marriage), text);
}
void Notes_SetIndText(FamilyFile* file, std::uint32_t individual, const char* text,
                      bool keep_for_undo) {
  set_narrow(file, {false, individual, individual}, text, keep_for_undo);
}
void Notes_SetMrgText(FamilyFile* file, std::uint32_t owner, std::uint32_t marriage,
                      const char* text, bool keep_for_undo) {
  // The owner decides only where a new attachment is allocated. With owner 12 and marriage 3 the
  // note hangs on marriage 3 but its block lies beside 12; with owner 0 it lies beside 3.
  set_narrow(file, {true, marriage, owner != 0 ? owner : marriage}, text, keep_for_undo);
}

void Notes_RemoveFormat(FamilyFile* file, std::uint32_t attachment) {
  // The filter gets the address of this parameter, which is valid only until the function returns.
  Style_RemoveIf(file, Style_GetSet(file, kNotesStyleSet), is_note_format, &attachment);
}

void Notes_WriteTextFile(const char* path, const char* text) {
  std::string oem(text != nullptr ? text : "");
  if (oem.size() > kNoteMaxChars) oem.resize(kNoteMaxChars);
  // The OEM character set of this system is its ANSI code page: the bytes pass through it.
  oem = wide_to_ansi(ansi_to_wide(oem));
  // Binary mode keeps line ends exactly as they are in the text.
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) Error(kErrDbWriteFault, 0);
  const std::size_t written = oem.empty() ? 0 : std::fwrite(oem.data(), 1, oem.size(), out);
  // errno is taken before fclose, which may overwrite it.
  const int failure = written != oem.size() ? errno : 0;
  // Buffered bytes may reach the disk only at the close, so a full write count alone does not
  // prove success.
  const bool closed = std::fclose(out) == 0;
  if (written != oem.size() || !closed) Error(failure == ENOSPC ? kErrDiskFull : kErrWriteShort, 0);
}
