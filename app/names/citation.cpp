/*
 * Reads, edits and stores the source citations of facts of individuals and marriages. A value's
 * citations form one list of 16-bit units in a chain; a CitationValue says where the chain's
 * number is kept. The list is loaded into one of the file's two work lists, changed there through
 * CitationUnits and written back. A load replaces what the work list held, so load, change and
 * store of a value belong together. Edits also keep the use counts of the master sources in step,
 * and citations of sources marked deleted go when they are counted or fetched, so reading can
 * change the file.
 */
#include "app/names/citation.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/names/citation_internal.h"
#include "app/names/master_source.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_types.h"
#include "app/records/fact_values.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/family_file_internal.h"
#include "app/store/text_chain.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"

namespace {

// Indexed by kScratchGeneral and kScratchDialog. Both are null until Citation_AllocBuffers has run
// and again after Citation_FreeBuffers.
CitationScratch* g_scratch[2] = {nullptr, nullptr};

// Counts units without the terminator; a null text counts as empty, so callers may leave out
// fields of a citation.
std::uint32_t TextLength(const char16_t* text) {
  std::uint32_t n = 0;
  if (text != nullptr) {
    while (text[n] != 0) ++n;
  }
  return n;
}

void SetEmpty(char16_t* out) {
  if (out != nullptr) out[0] = 0;
}

// The image chain's header: owner at 4, image count at 8.
constexpr std::uint32_t kImagesOwnerAt = 4;
constexpr std::uint32_t kImagesCountAt = 8;
// The two bytes of the count end at 10; a chain shorter than that has no count to read.
constexpr std::uint32_t kImagesHeader = 10;

// Joins with a comma and blank only between two parts that hold text, so an empty author or medium
// leaves no stray comma.
void AppendPart(std::u16string* out, const char16_t* part) {
  if (part[0] == 0) return;
  if (!out->empty()) out->append(u", ");
  out->append(part);
}

}  // namespace

// ---- Scratch sets and hooks.

void Citation_AllocBuffers() {
  for (CitationScratch*& set : g_scratch) {
    // A set that exists already is kept with its content, so a second call does not leak or clear
    // it.
    if (set == nullptr) {
      set = static_cast<CitationScratch*>(Far_Alloc(sizeof(CitationScratch), kErrHeapExhausted));
      CitationScratch_Clear(set);
    }
  }
}

void Citation_FreeBuffers() {
  for (CitationScratch*& set : g_scratch) {
    // Far_Free takes the address of a void pointer, hence the copy; the set is then nulled so that
    // Citation_AllocBuffers can make it anew.
    void* p = set;
    if (p != nullptr) Far_Free(&p);
    set = nullptr;
  }
}

// Gives null for a set number outside the two known ones, and for a known one while the buffers
// are not allocated.
CitationScratch* Citation_Scratch(int set) {
  return set == kScratchGeneral || set == kScratchDialog ? g_scratch[set] : nullptr;
}

void CitationScratch_Clear(CitationScratch* s) {
  if (s == nullptr) return;
  // Only the first unit of each text is cleared; what follows it is left over from earlier use and
  // must not be read.
  for (char16_t* field :
       {s->text, s->page, s->footnote, s->flag, s->title, s->author, s->pubfacts, s->medium,
        s->callnum, s->location, s->comments, s->quality, s->images_field}) {
    field[0] = 0;
  }
  s->source = 0;
  s->images = 0;
}

void Citation_ClearBuffers() { CitationScratch_Clear(g_scratch[kScratchGeneral]); }

// Gives the number of images in a citation's image chain. A hook, when set, answers instead;
// otherwise no chain, or one shorter than its header, counts as 0.
std::uint32_t SrcImages_Count(FamilyFile* file, std::uint32_t chain) {
  if (Data_Hooks().SrcImages_Count != nullptr) return Data_Hooks().SrcImages_Count(file, chain);
  if (chain == 0 || Chain_GetLength(file, chain) < kImagesHeader) return 0;
  unsigned char count[2];
  Chain_Read(file, chain, count, kImagesCountAt, 2);
  return Le_Get16(count, 0);
}

// Leaves the caller's chain number at 0 with or without the hook, so the freed chain cannot be
// used or freed again through it.
void SrcImages_Free(FamilyFile* file, std::uint32_t* chain) {
  if (*chain == 0) return;
  if (Data_Hooks().SrcImages_Free != nullptr) {
    Data_Hooks().SrcImages_Free(file, chain);
  } else {
    Chain_Free(file, chain);
  }
  *chain = 0;
}

// Rewrites the owner in the header when a citation moves to another source. The old source matters
// only to the hook.
void SrcImages_Put(FamilyFile* file, std::uint32_t* chain, std::uint32_t old_source,
                   std::uint32_t new_source) {
  if (*chain == 0) return;
  if (Data_Hooks().SrcImages_Put != nullptr) {
    Data_Hooks().SrcImages_Put(file, chain, old_source, new_source);
    return;
  }
  // A chain too short to hold the owner is left as it is. The present length is handed to
  // Chain_Write along with the four bytes, so the images behind the header are kept.
  const std::uint32_t length = Chain_GetLength(file, *chain);
  if (length < kImagesOwnerAt + 4) return;
  unsigned char owner[4];
  Le_Put32(owner, 0, new_source);
  Chain_Write(file, chain, owner, kImagesOwnerAt, 4, length, 0, 0);
}

void SrcImages_Copy(FamilyFile* file, FamilyFile* target, std::uint32_t* chain,
                    std::uint32_t* new_chain, std::uint32_t* new_owner) {
  *new_chain = 0;
  // Copying is left to the hook: without one the new chain stays 0, the copied citation has no
  // images and new_owner is not touched.
  if (*chain == 0) return;
  if (Data_Hooks().SrcImages_Copy != nullptr) {
    Data_Hooks().SrcImages_Copy(file, target, chain, new_chain, new_owner);
  }
}

// Builds the footnote of a value's nth citation: fetches the citation, adds the fields of its
// master source and formats both. The fetch goes through the general work list and drops a
// citation whose source is marked deleted, so composing can replace that list and change the file.
void Citation_ComposeText(FamilyFile* file, std::uint32_t record, int marriage, FIELDCODE code,
                          std::uint32_t n, std::uint32_t value_index, unsigned format,
                          char16_t* out, std::size_t capacity) {
  if (capacity == 0) return;
  out[0] = 0;
  // Shared by all calls, so it is cleared first; without that, a citation with no source would
  // show the title and author of the one before.
  static CitationScratch scratch;
  CitationScratch_Clear(&scratch);
  std::uint32_t source = 0;
  std::uint32_t images = 0;
  if (marriage) {
    Citation_GetNthMrg(file, record, code, n, &source, scratch.text, scratch.page, scratch.footnote,
                       scratch.flag, value_index, &images, kCitationListGeneral);
  } else {
    Citation_GetNthInd(file, record, code, n, &source, scratch.text, scratch.page, scratch.footnote,
                       scratch.flag, value_index, &images, kCitationListGeneral);
  }
  // The output was emptied at the start, so a missing citation, or one with neither source, text
  // nor page, gives "".
  if (source == 0 && scratch.text[0] == 0 && scratch.page[0] == 0) return;
  if (source != 0) MasterSource_GetFieldsInto(file, source, &scratch);
  const unsigned flags = format | (scratch.text[0] != 0 ? kFootnoteWithText : 0u);
  Citation_FormatFootnote(scratch, flags, out, capacity);
}

// Joins author, title, publication facts, medium and page, then the text when the flag asks for
// it. With author "Smith", title "History" and page "p. 5" the result is "Smith, History, p. 5"; a
// capacity of 10 cuts it to "Smith, Hi", leaving the last unit for the terminator.
void Citation_FormatFootnote(const CitationScratch& fields, unsigned flags, char16_t* out,
                             std::size_t capacity) {
  if (capacity == 0) return;
  if (Data_Hooks().Citation_FormatFootnote != nullptr) {
    Data_Hooks().Citation_FormatFootnote(fields, flags, out, capacity);
    return;
  }
  std::u16string text;
  for (const char16_t* part :
       {fields.author, fields.title, fields.pubfacts, fields.medium, fields.page}) {
    AppendPart(&text, part);
  }
  if ((flags & kFootnoteWithText) != 0) AppendPart(&text, fields.text);
  const std::size_t n = std::min(text.size(), capacity - 1);
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
}

// ---- Reference form.

int Citation_EncodeRef(std::uint32_t value, char16_t* units, bool empty_for_zero) {
  // Writes nothing for a zero reference when asked to, which leaves the field empty; otherwise
  // zero takes the full number of units like other values.
  if (value == 0 && empty_for_zero) return 0;
  for (int i = 0; i < int(kCitationRefUnits); ++i) {
    // Each byte, lowest first, becomes one unit with a half in each of its two bytes, and both get
    // the bit 0x10. Byte 0xAB gives 0x1B1A. The extra bits keep even a zero byte from becoming a 0
    // unit, which would end the field early.
    const unsigned b = (value >> (8 * i)) & 0xFF;
    units[i] = char16_t(((0x10u | (b & 0x0F)) << 8) | (0x10u | (b >> 4)));
  }
  return int(kCitationRefUnits);
}

// Undoes Citation_EncodeRef by taking the low four bits of each half: 0x1B1A gives 0xAB again. A
// short field leaves the higher bytes 0, and an empty one gives 0.
std::uint32_t Citation_DecodeRef(const char16_t* units, std::size_t length) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < std::min<std::size_t>(length, kCitationRefUnits); ++i) {
    const unsigned u = units[i];
    value |= std::uint32_t(((u & 0x0F) << 4) | ((u >> 8) & 0x0F)) << (8 * i);
  }
  return value;
}

// While this count is 0 no citation has to be checked for a deleted source, and the functions
// below take a shorter way.
std::uint32_t Citation_DeletedSourceCount(FamilyFile* file) {
  return Le_Get32(DB_Image(file), kGdDeletedSources);
}

// ---- Units.

std::uint16_t CitationUnits::at(std::uint32_t i) const { return Le_Get16(bytes_, 2 * i); }
void CitationUnits::set(std::uint32_t i, std::uint16_t unit) { Le_Put16(bytes_, 2 * i, unit); }

// Counts citations by their terminators and rounds up, because the last one may lack some. With
// six fields to a citation, 7 zero units make 2 citations; 12 make 2 as well, or 3 when more units
// follow the twelfth.
std::uint32_t CitationUnits::Count() const {
  std::uint32_t zeros = 0;
  for (std::uint32_t i = 0; i < size(); ++i) zeros += at(i) == 0 ? 1 : 0;
  // Units after the last whole citation begin one more (a list without a 0 unit is one).
  const bool open_tail = zeros % kCitationFields == 0 && size() != 0 && at(size() - 1) != 0;
  return (zeros + kCitationFields - 1) / kCitationFields + (open_tail ? 1 : 0);
}

// Finds citation n, counted from 1, by walking over the terminators of those before it. The span
// includes the citation's own terminators, as far as they are there. Number 0 and numbers past the
// last give a span that does not exist.
CitationUnits::Span CitationUnits::Citation(std::uint32_t n) const {
  Span span;
  if (n == 0) return span;
  std::uint32_t i = 0;
  for (std::uint32_t zeros = 0; zeros < (n - 1) * kCitationFields; ++i) {
    if (i >= size()) return span;
    zeros += at(i) == 0 ? 1 : 0;
  }
  if (i >= size()) return span;
  span.begin = i;
  for (int zeros = 0; i < size() && zeros < kCitationFields; ++i) zeros += at(i) == 0 ? 1 : 0;
  span.end = i;
  span.exists = true;
  return span;
}

// Finds field k, counted from 0, inside a citation; the span leaves out the terminator. An empty
// field whose terminator is there exists with begin equal to end, while one cut off at the end of
// the list does not exist.
CitationUnits::Span CitationUnits::Field(const Span& citation, int k) const {
  Span span;
  std::uint32_t i = citation.begin;
  for (int zeros = 0; zeros < k; ++i) {
    if (i >= citation.end) return span;
    zeros += at(i) == 0 ? 1 : 0;
  }
  if (i >= citation.end) return span;
  span.begin = i;
  while (i < citation.end && at(i) != 0) ++i;
  span.end = i;
  span.exists = true;
  return span;
}

// Tells how many 0 units the last citation lacks. They have to be added before another citation
// follows, or the new one's first fields would be read as the rest of the old one.
std::uint32_t CitationUnits::MissingTerminators() const {
  if (size() == 0) return 0;
  const Span last = Citation(Count());
  std::uint32_t zeros = 0;
  for (std::uint32_t i = last.begin; i < last.end; ++i) zeros += at(i) == 0 ? 1 : 0;
  return kCitationFields - std::min<std::uint32_t>(zeros, kCitationFields);
}

// Replaces the units from begin up to end by count units from source, or by zeros when source is
// null, and moves the tail to fit. Positions and sizes are in units, hence the doubling for bytes.
// Replacing units 4 to 10 of a list of 20 by 3 units leaves 17. A list that would grow past max is
// refused before a byte is moved.
bool CitationUnits::Splice(std::uint32_t begin, std::uint32_t end, const unsigned char* source,
                           std::uint32_t count, std::uint32_t max) {
  const std::uint32_t old_size = size();
  const std::uint32_t new_size = old_size - (end - begin) + count;
  if (new_size > max) return false;
  // Old and new place of the tail can overlap, so this has to be memmove, and it has to run before
  // the new units are written over the old place.
  std::memmove(bytes_ + 2 * (begin + count), bytes_ + 2 * end, 2 * std::size_t(old_size - end));
  if (source != nullptr) {
    std::memcpy(bytes_ + 2 * begin, source, 2 * std::size_t(count));
  } else {
    std::memset(bytes_ + 2 * begin, 0, 2 * std::size_t(count));
  }
  *units_ = new_size;
  return true;
}

void CitationUnits::RemoveCitation(std::uint32_t n) {
  const Span c = Citation(n);
  if (!c.exists) return;
  // A last citation leaves the one before it without its final terminator.
  const std::uint32_t begin = c.end >= size() && c.begin > 0 ? c.begin - 1 : c.begin;
  Splice(begin, c.end, nullptr, 0);
}

// Adds a citation at the end: opens room for the padding and the new units in one step,
// zero-filled, then encodes into the part behind the padding. A list that would grow too long is
// refused unchanged.
bool CitationUnits::Append(const CitationIn& in) {
  // The padding of a short last citation goes in only with the citation it makes room for.
  const std::uint32_t padding = MissingTerminators();
  const std::uint32_t size = in.Units();
  // Added up in 64 bits, so that very long texts cannot wrap the sum and pass the check.
  if (std::uint64_t(this->size()) + padding + size > kCitationMaxUnits) return false;
  const std::uint32_t at = this->size() + padding;
  Splice(this->size(), this->size(), nullptr, padding + size);
  in.Encode(bytes_ + 2 * std::size_t(at));
  return true;
}

// Changes a reference in place. A zero images reference becomes an empty field and a zero source
// keeps its units, as in CitationIn::Encode. The list can change length, so spans taken earlier no
// longer hold.
void CitationUnits::SetRef(std::uint32_t n, int k, std::uint32_t value) {
  const Span field = Field(Citation(n), k);
  if (!field.exists) return;
  char16_t units[kCitationRefUnits];
  const int count = Citation_EncodeRef(value, units, k == kFieldImages);
  unsigned char bytes[2 * kCitationRefUnits];
  for (int i = 0; i < count; ++i) Le_Put16(bytes, 2 * std::size_t(i), units[i]);
  Splice(field.begin, field.end, bytes, std::uint32_t(count), kCitationListBytes);
}

// The capacity counts units with the terminator; a longer field is cut. A field that does not
// exist gives "", so nothing of an earlier citation stays in the caller's buffer.
void CitationUnits::CopyText(const Span& span, char16_t* out, std::size_t capacity) const {
  if (out == nullptr || capacity == 0) return;
  const std::size_t n =
      span.exists ? std::min<std::size_t>(span.end - span.begin, capacity - 1) : 0;
  for (std::size_t i = 0; i < n; ++i) out[i] = char16_t(at(span.begin + std::uint32_t(i)));
  out[n] = 0;
}

std::uint32_t CitationUnits::DecodeRef(const Span& span) const {
  if (!span.exists) return 0;
  char16_t units[kCitationRefUnits];
  const std::uint32_t n = std::min<std::uint32_t>(span.end - span.begin, kCitationRefUnits);
  for (std::uint32_t i = 0; i < n; ++i) units[i] = char16_t(at(span.begin + i));
  return Citation_DecodeRef(units, n);
}

// Must give exactly the number of units Encode writes, since callers open that much room in the
// list beforehand. Page "p.5" with a source and no images takes 3 units, plus kCitationRefUnits,
// plus one terminator for each field.
std::uint32_t CitationIn::Units() const {
  return TextLength(footnote) + TextLength(text) + TextLength(page) + TextLength(flag) +
         kCitationRefUnits + (images != 0 ? kCitationRefUnits : 0) + kCitationFields;
}

// Writes the fields in their stored order, footnote, text, page, flag, source and images, each
// followed by a 0 unit. The caller provides the room; nothing is checked here.
void CitationIn::Encode(unsigned char* out) const {
  std::uint32_t at = 0;
  auto put = [&](const char16_t* field, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length; ++i) Le_Put16(out, 2 * at++, field[i]);
    Le_Put16(out, 2 * at++, 0);
  };
  for (const char16_t* field : {footnote, text, page, flag}) put(field, TextLength(field));
  char16_t ref[kCitationRefUnits];
  // The reference is encoded while the arguments are worked out, so ref is filled before put reads
  // it, and it can serve again for the images.
  put(ref, std::uint32_t(Citation_EncodeRef(source, ref, false)));
  put(ref, std::uint32_t(Citation_EncodeRef(images, ref, true)));
}

// Reads the references and whether any of the four text fields holds something, without copying
// the texts. This is enough to decide whether a citation should stay. One that does not exist
// reads as no source, no images and no text.
CitationRead Citation_ReadAt(const CitationUnits& list, std::uint32_t n) {
  CitationRead read;
  const CitationUnits::Span c = list.Citation(n);
  if (!c.exists) return read;
  read.source = list.DecodeRef(list.Field(c, kFieldSource));
  read.images = list.DecodeRef(list.Field(c, kFieldImages));
  for (int k : {kFieldFootnote, kFieldText, kFieldPage, kFieldFlag}) {
    const CitationUnits::Span f = list.Field(c, k);
    read.has_text = read.has_text || (f.exists && f.end > f.begin);
  }
  return read;
}

// Copies the texts into strings of their own, uncut, so the result outlasts the next load of the
// work list.
CitationCopy Citation_CopyAt(const CitationUnits& units, std::uint32_t n) {
  CitationCopy copy;
  const CitationUnits::Span c = units.Citation(n);
  auto text = [&](int k) {
    const CitationUnits::Span f = units.Field(c, k);
    std::u16string out;
    for (std::uint32_t i = f.begin; f.exists && i < f.end; ++i)
      out.push_back(char16_t(units.at(i)));
    return out;
  };
  copy.source = units.DecodeRef(units.Field(c, kFieldSource));
  copy.images = units.DecodeRef(units.Field(c, kFieldImages));
  copy.text = text(kFieldText);
  copy.page = text(kFieldPage);
  copy.footnote = text(kFieldFootnote);
  copy.flag = text(kFieldFlag);
  return copy;
}

// ---- Work lists.

CitationUnits Citation_WorkList(FamilyFile* file, int list) {
  FamilyFileRuntime* rt = Runtime(file);
  const int i = list == kCitationListDialog ? 1 : 0;
  if (rt->work[i] == nullptr) Error(kErrHeapExhausted, 0);
  return CitationUnits(rt->work[i], &rt->work_counters[i][0]);
}

// Replaces the content of a work list by a chain and notes the length in units in the first
// counter and the chain's number in the second.
void Citation_LoadChain(FamilyFile* file, std::uint32_t chain, int list) {
  CitationUnits units = Citation_WorkList(file, list);
  const std::uint32_t length = Chain_GetLength(file, chain);
  if (length > kCitationListBytes) DB_BadRecord(file, chain, 1);
  // A unit is two bytes, so a lone last byte is left out: a chain of 7 bytes loads as 3 units.
  const std::uint32_t even = length & ~1u;
  if (even != 0) Chain_Read(file, chain, units.bytes(), 0, even);
  Runtime(file)->work_counters[list == kCitationListDialog ? 1 : 0][0] = even / 2;
  Runtime(file)->work_counters[list == kCitationListDialog ? 1 : 0][1] = chain;
}

const unsigned char* Citation_ListBytes(FamilyFile* file, int list) {
  return Citation_WorkList(file, list).bytes();
}
std::uint32_t Citation_ListUnits(FamilyFile* file, int list) {
  return Citation_WorkList(file, list).size();
}
std::uint32_t Citation_CountInList(FamilyFile* file, int list) {
  return Citation_WorkList(file, list).Count();
}
std::uint32_t Citation_NthInList(FamilyFile* file, std::uint32_t n, int list) {
  return Citation_ReadAt(Citation_WorkList(file, list), n).source;
}

// Reads citation n of what the work list holds now, so the right value has to be loaded first.
// Outputs passed as null are skipped. A citation that does not exist gives empty texts and zero
// references.
void Citation_ParseNth(FamilyFile* file, std::uint32_t n, std::uint32_t* source, char16_t* text,
                       char16_t* page, char16_t* footnote, char16_t* flag, std::uint32_t* images,
                       int list) {
  const CitationUnits units = Citation_WorkList(file, list);
  const CitationUnits::Span c = units.Citation(n);
  units.CopyText(units.Field(c, kFieldText), text, kCitationTextUnits);
  units.CopyText(units.Field(c, kFieldPage), page, kCitationPageUnits);
  units.CopyText(units.Field(c, kFieldFootnote), footnote, kCitationFootnoteUnits);
  units.CopyText(units.Field(c, kFieldFlag), flag, kCitationFlagUnits);
  if (source != nullptr) *source = units.DecodeRef(units.Field(c, kFieldSource));
  if (images != nullptr) *images = units.DecodeRef(units.Field(c, kFieldImages));
}

// Works on the list as loaded. A reference alone does not count: the image chain must hold at
// least one image.
bool Citation_HasAttachment(FamilyFile* file, std::uint32_t n, int list) {
  std::uint32_t images = 0;
  Citation_ParseNth(file, n, nullptr, nullptr, nullptr, nullptr, nullptr, &images, list);
  return SrcImages_Count(file, images) != 0;
}

// ---- Where a value's list lives.

namespace {

// A fixed place for a chain number in an individual's record: the group of the block and the byte
// offset in it. Group 0 means there is none.
struct Slot {
  unsigned group = 0;
  std::uint32_t at = 0;
};

Slot IndSlot(FIELDCODE citation) {
  if (citation == IND_SOURCE_0) return {IND_GROUP_D, kGroupDBirthSource};
  if (citation == IND_SOURCE_1) return {IND_GROUP_D, kGroupDDeathSource};
  // These codes run in sequence with four bytes each, so IND_SOURCE_4 lies 8 bytes behind
  // IND_SOURCE_2.
  if (citation >= IND_SOURCE_2 && citation <= IND_SOURCE_14) {
    return {IND_GROUP_C, kGroupCSources + 4 * std::uint32_t(citation - IND_SOURCE_2)};
  }
  if (citation == IND_DEATH_CAUSE_SOURCE) return {IND_GROUP_D, kGroupDDeathCauseSource};
  if (citation == IND_MEDICAL_SOURCE) return {IND_GROUP_D, kGroupDMedicalSource};
  if (citation == IND_NAME_SOURCE) return {IND_GROUP_B, kGroupBNameSource};
  return {};
}

bool IsMrgSlot(FIELDCODE citation) { return citation >= MRG_SOURCE_0 && citation <= MRG_SOURCE_2; }

}  // namespace

// Works out where a value's list is kept, without reading the list. A null record, or a fact with
// no place for citations, ends up without a home; such a value reads as having no chain, and
// storing it does nothing.
CitationValue Citation_Value(FamilyFile* file, CitationRecord kind, std::uint32_t id,
                             FIELDCODE code, std::uint32_t index) {
  CitationValue v;
  v.file = file;
  v.kind = kind;
  v.id = id;
  v.index = index;
  if (id == 0) return v;
  v.code = Field_FactPart(file, code, kValueCitationList);
  // The fixed slots have room for the first value of a standard fact. A further value, such as a
  // second birth at index 1, and the values of custom facts keep their chain number with the fact
  // reference.
  v.in_factref = index > 0 || Field_IsCustom(file, v.code);
  if (v.in_factref) {
    v.home = v.code != 0;
  } else if (kind == CitationRecord::kIndividual) {
    v.home = IndSlot(v.code).group != 0;
  } else {
    v.home = IsMrgSlot(v.code);
  }
  return v;
}

std::uint32_t Citation_ValueChain(const CitationValue& v) {
  if (!v.home) return 0;
  const bool ind = v.kind == CitationRecord::kIndividual;
  if (v.in_factref) {
    return ind ? FactRef_GetIndCitations(v.file, v.id, v.code, v.index)
               : FactRef_GetMrgCitations(v.file, v.id, v.code, v.index);
  }
  if (ind) {
    const Slot slot = IndSlot(v.code);
    return Ind_GroupWord(v.file, v.id, slot.group, slot.at);
  }
  return Mrg_GetCitationRef(v.file, v.id, v.code);
}

// The caller has made sure that the value has a home; it is not checked again here.
void Citation_SetValueChain(const CitationValue& v, std::uint32_t chain) {
  const bool ind = v.kind == CitationRecord::kIndividual;
  if (v.in_factref) {
    if (ind) {
      FactRef_SetIndCitations(v.file, v.id, v.code, chain, v.index);
    } else {
      FactRef_SetMrgCitations(v.file, v.id, v.code, chain, v.index);
    }
  } else if (ind) {
    const Slot slot = IndSlot(v.code);
    // A chain number creates the group block when it is missing. Clearing makes no block: it
    // zeroes the slot of an existing one and then lets the group be trimmed, as it may hold
    // nothing else now.
    if (chain != 0) {
      Le_Put32(Ind_GroupBlockCreate(v.file, v.id, slot.group), slot.at, chain);
    } else if (unsigned char* block = Ind_GroupBlock(v.file, v.id, slot.group, 1)) {
      Le_Put32(block, slot.at, 0);
      Ind_TrimGroup(v.file, v.id, slot.group);
    }
  } else {
    Mrg_SetCitationRef(v.file, v.id, v.code, chain);
  }
}

void Citation_LoadValue(const CitationValue& v, int list) {
  Citation_LoadChain(v.file, Citation_ValueChain(v), list);
}

// Writes the work list out as the value's chain. It takes whatever the list holds, so the same
// value must have been the last one loaded into it.
void Citation_StoreValue(const CitationValue& v, int list) {
  if (!v.home) return;
  const CitationUnits units = Citation_WorkList(v.file, list);
  const std::uint32_t chain = Citation_ValueChain(v);
  // Nothing in the list and no chain yet: no write is needed, and an empty chain is not made.
  if (units.size() == 0 && chain == 0) return;
  std::uint32_t updated = chain;
  const std::uint32_t bytes = 2 * units.size();
  // A chain that grows keeps one type in every block: the one its first block has (a list an
  // import or a copy typed by its fact), else the type of its home.
  const FIELDCODE type = chain != 0 ? FIELDCODE(Le_Get8(Block_Get(v.file, chain, 0), kBlockType))
                         : v.in_factref ? FIELDCODE(FACTREF_OTHER)
                                        : v.code;
  Chain_Write(v.file, &updated, units.bytes(), 0, bytes, bytes, type, v.id);
  // Writing can give the chain another number, for instance when it is new; the record is touched
  // only then.
  if (updated != chain) Citation_SetValueChain(v, updated);
  Runtime(v.file)->work_counters[list == kCitationListDialog ? 1 : 0][1] = updated;
}

std::uint32_t Citation_ChainOfIndFact(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                                      std::uint32_t index) {
  return Citation_ValueChain(Citation_Value(file, CitationRecord::kIndividual, id, code, index));
}
std::uint32_t Citation_ChainOfMrgFact(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                                      std::uint32_t index) {
  return Citation_ValueChain(Citation_Value(file, CitationRecord::kMarriage, mrg, code, index));
}

// Gives the address of the chain number inside the group block, which is created when missing.
// This covers the fixed slots only: a null id or a fact without such a slot gives null. The
// address points into a block, so use it before other calls that fetch blocks.
unsigned char* Citation_SlotOfIndFact(FamilyFile* file, std::uint32_t id, FIELDCODE code) {
  if (id == 0) return nullptr;
  const Slot slot = IndSlot(Field_FactPart(file, code, kValueCitationList));
  if (slot.group == 0) return nullptr;
  return Ind_GroupBlockCreate(file, id, slot.group) + slot.at;
}

unsigned char* Citation_SlotOfMrgFact(FamilyFile* file, std::uint32_t mrg, FIELDCODE code) {
  const FIELDCODE citation = Field_FactPart(file, code, kValueCitationList);
  if (mrg == 0 || !IsMrgSlot(citation)) return nullptr;
  std::uint32_t m = Mrg_GetGroupRef(file, mrg, MRG_GROUP_M);
  const std::uint32_t before = m;
  unsigned char* block = Block_GetOrCreate9(file, mrg, &m, MRG_GROUP_M);
  // A new group block must be entered in the marriage record or it could not be found again. The
  // block is then fetched anew, because the address from before that change may no longer hold.
  if (m != before) {
    Mrg_SetGroupRef(file, mrg, MRG_GROUP_M, m);
    block = Block_Get(file, m, 1);
  }
  return block + kGroupMSources + 4 * std::uint32_t(citation - MRG_SOURCE_0);
}

// Load and store come in pairs: a store must name the same value and list as the load before it,
// or one fact's citations are written over those of another.
void Citation_LoadIndList(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t index,
                          int list) {
  Citation_LoadValue(Citation_Value(file, CitationRecord::kIndividual, id, code, index), list);
}
void Citation_LoadMrgList(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t index,
                          int list) {
  Citation_LoadValue(Citation_Value(file, CitationRecord::kMarriage, mrg, code, index), list);
}
void Citation_StoreIndList(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t index,
                           int list) {
  Citation_StoreValue(Citation_Value(file, CitationRecord::kIndividual, id, code, index), list);
}
void Citation_StoreMrgList(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t index,
                           int list) {
  Citation_StoreValue(Citation_Value(file, CitationRecord::kMarriage, mrg, code, index), list);
}

// ---- A value's citations.

namespace {

// Removes citation n of the loaded list with its images.
void RemoveWithImages(FamilyFile* file, CitationUnits* units, std::uint32_t n) {
  // The images reference stands in the citation itself, so it is read and its chain freed before
  // the units go; afterwards nothing would lead to that chain.
  std::uint32_t images = Citation_ReadAt(*units, n).images;
  SrcImages_Free(file, &images);
  units->RemoveCitation(n);
}

// A citation without a source cannot be marked, so source 0 is not looked up.
bool Marked(FamilyFile* file, std::uint32_t source) {
  return source != 0 && MasterSource_IsMarkedDeleted(file, source);
}

// Marriages commit in undone and redone modes before they change the file during a count.
void CommitIfUndone(const CitationValue& v) {
  const std::uint32_t mode = DB_GetMode(v.file);
  if (v.kind == CitationRecord::kMarriage && (mode == kModeUndone || mode == kModeRedone)) {
    DB_Commit(v.file);
  }
}

}  // namespace

// Counts a value's citations and first removes those that no longer say anything: the ones whose
// source is marked deleted, and the ones with neither source nor text. The list stays loaded for
// the caller.
std::uint32_t Citation_CountValue(const CitationValue& v, int list) {
  Citation_LoadValue(v, list);
  CitationUnits units = Citation_WorkList(v.file, list);
  std::uint32_t count = units.Count();
  const std::uint32_t mode = DB_GetMode(v.file);
  if (Citation_DeletedSourceCount(v.file) == 0 || count == 0) return count;
  // For an individual in another mode nothing is removed, so the count can still include citations
  // of deleted sources.
  if (v.kind == CitationRecord::kIndividual && mode != kModeClean && mode != kModeChanged) {
    return count;
  }
  bool removed = false;
  // Goes from the last to the first, because removing a citation moves the later ones down by one;
  // the numbers still to come stay right.
  for (std::uint32_t n = count; n >= 1; --n) {
    CitationRead read = Citation_ReadAt(units, n);
    if (Marked(v.file, read.source)) {
      CommitIfUndone(v);
      MasterSource_ReleaseUse(v.file, read.source);
      // Emptying the record makes the test below remove the citation even when it has a text of
      // its own.
      read = CitationRead{};
    }
    if (read.source == 0 && !read.has_text) {
      RemoveWithImages(v.file, &units, n);
      removed = true;
    }
  }
  if (!removed) return count;
  CommitIfUndone(v);
  Citation_StoreValue(v, list);
  // The mode was read before the removal, so a file that was clean on entry is committed here and
  // the clean-up does not remain as an open change.
  if (mode == kModeClean) DB_Commit(v.file);
  // Counted anew through the same view, whose length followed the removals.
  return units.Count();
}

// Adds a citation behind the value's others. The source's use is counted after the list is stored,
// so a refused citation leaves both the file and the count alone.
bool Citation_AppendValue(const CitationValue& v, const CitationIn& in, int list) {
  if (!v.home) return false;
  Citation_LoadValue(v, list);
  CitationUnits units = Citation_WorkList(v.file, list);
  if (!units.Append(in)) return false;
  Citation_StoreValue(v, list);
  MasterSource_AddUse(v.file, in.source);
  return true;
}

namespace {

CitationValue Ind(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t index) {
  return Citation_Value(file, CitationRecord::kIndividual, id, code, index);
}
CitationValue Mrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t index) {
  return Citation_Value(file, CitationRecord::kMarriage, mrg, code, index);
}

// Tells whether a value has a citation worth showing without removing any. With no deleted sources
// in the file an existing chain is enough; otherwise it takes a citation with a live source or
// with text. That second way replaces the general work list.
bool AnyValue(const CitationValue& v) {
  const std::uint32_t chain = Citation_ValueChain(v);
  if (Citation_DeletedSourceCount(v.file) == 0) return chain != 0;
  Citation_LoadChain(v.file, chain, kCitationListGeneral);
  const CitationUnits units = Citation_WorkList(v.file, kCitationListGeneral);
  for (std::uint32_t n = units.Count(); n >= 1; --n) {
    const CitationRead read = Citation_ReadAt(units, n);
    const bool live = MasterSource_IsRecord(v.file, read.source) && !Marked(v.file, read.source);
    if (live || read.has_text) return true;
  }
  return false;
}

// Loads the value and drops citation n when it names a source marked deleted; true when it did.
bool DropIfMarked(const CitationValue& v, std::uint32_t n, int list) {
  // The load comes before the early returns because callers go on to read citation n from the work
  // list when nothing was dropped.
  Citation_LoadValue(v, list);
  if (Citation_DeletedSourceCount(v.file) == 0) return false;
  CitationUnits units = Citation_WorkList(v.file, list);
  const std::uint32_t named = Citation_ReadAt(units, n).source;
  if (!Marked(v.file, named)) return false;
  MasterSource_ReleaseUse(v.file, named);
  RemoveWithImages(v.file, &units, n);
  Citation_StoreValue(v, list);
  return true;
}

void GetNth(const CitationValue& v, std::uint32_t n, std::uint32_t* source, char16_t* text,
            char16_t* page, char16_t* footnote, char16_t* flag, std::uint32_t* images, int list) {
  // After a drop the next citation has moved up to number n. The outputs are emptied instead of
  // returning that one, so a caller stepping through numbers does not take it for the one it asked
  // for.
  if (DropIfMarked(v, n, list)) {
    for (char16_t* out : {text, page, footnote, flag}) SetEmpty(out);
    if (source != nullptr) *source = 0;
    if (images != nullptr) *images = 0;
    return;
  }
  Citation_ParseNth(v.file, n, source, text, page, footnote, flag, images, list);
}

// Tells beforehand whether a new citation would fit. The new fields are reckoned at twice their
// units plus 12: with 20 field units the list must hold fewer than kCitationMaxUnits - 52. The sum
// is signed, so a limit below 0 simply refuses. The value is loaded into the work list on the way.
bool Fits(const CitationValue& v, const CitationIn& in, int list) {
  Citation_LoadValue(v, list);
  const std::uint32_t units = Citation_WorkList(v.file, list).size();
  return std::int64_t(units) < std::int64_t(kCitationMaxUnits) - (2 * in.FieldUnits() + 12);
}

std::uint32_t OldLength(const CitationUnits& units, std::uint32_t n) {
  const CitationUnits::Span c = units.Citation(n);
  if (!c.exists) return 0;
  // A last citation stored without its full terminators counts one unit more, so that it compares
  // fairly with Units, which includes them.
  const bool short_last = c.end >= units.size() && units.MissingTerminators() != 0;
  return c.end - c.begin + (short_last ? 1 : 0);
}

bool FitsReplace(const CitationValue& v, std::uint32_t n, const CitationIn& in, int list) {
  Citation_LoadValue(v, list);
  const CitationUnits units = Citation_WorkList(v.file, list);
  const std::int64_t fresh = in.Units();
  const std::int64_t old = OldLength(units, n);
  // A citation no longer than the old one fits whatever the list's length. Otherwise the rest of
  // the list has to leave room: with 100 units, 30 of them old and 50 new, 71 must be less than
  // kCitationMaxUnits - 50.
  return fresh <= old || std::int64_t(units.size()) + 1 - old < kCitationMaxUnits - fresh;
}

// The name, birth and death facts and the three marriage facts lose a value that holds nothing
// but its one citation.
bool DeletesValue(const CitationValue& v, FIELDCODE code) {
  const FIELDCODE date = Field_FactPart(v.file, code, kValueDate);
  const bool ind = v.kind == CitationRecord::kIndividual;
  const bool fixed_fact = ind ? date == IND_NAME || date == IND_DATE_0 || date == IND_DATE_1
                              : date >= MRG_DATE_0 && date <= MRG_DATE_2;
  if (!fixed_fact) return false;
  const FactValue value = ind ? FactValue_ReadInd(v.file, v.id, code, v.index)
                              : FactValue_ReadMrg(v.file, v.id, code, v.index);
  const bool no_line = value.line == 0 || Line_GetLength(v.file, value.line, FACTREF_OTHER) == 0;
  const bool no_date = ind && date == IND_NAME ? Ind_NameStoredSize(value.name) == 0
                                               : value.date_low == kEmptyDateWord;
  // The count stands last since it can remove citations and store the list; it runs only when line
  // and date, or the name, are empty. It also replaces the general work list.
  return no_line && no_date && Citation_CountValue(v, kCitationListGeneral) == 1;
}

void DeleteNth(const CitationValue& v, FIELDCODE code, std::uint32_t n, int list) {
  if (!v.home) return;
  // Without its only citation such a value would be empty, so the whole value is deleted and no
  // list is stored.
  if (DeletesValue(v, code)) {
    if (v.kind == CitationRecord::kIndividual) {
      Fact_IndDeleteValue(v.file, v.id, code, v.index);
    } else {
      Fact_MrgDeleteValue(v.file, v.id, code, v.index);
    }
    return;
  }
  // Loaded after DeletesValue, which may have changed the stored list or put another one into the
  // work list.
  Citation_LoadValue(v, list);
  CitationUnits units = Citation_WorkList(v.file, list);
  if (!units.Citation(n).exists) return;
  // Noted before the removal, since number n then names the next citation or none.
  const std::uint32_t source = Citation_ReadAt(units, n).source;
  RemoveWithImages(v.file, &units, n);
  Citation_StoreValue(v, list);
  MasterSource_ReleaseUse(v.file, source);
}

CitationIn In(std::uint32_t source, const char16_t* text, const char16_t* page,
              const char16_t* footnote, const char16_t* flag, std::uint32_t images) {
  return CitationIn{source, text, page, footnote, flag, images};
}

}  // namespace

CitationCopy Citation_GetValue(const CitationValue& v, std::uint32_t n, int list) {
  if (DropIfMarked(v, n, list)) return CitationCopy{};
  return Citation_CopyAt(Citation_WorkList(v.file, list), n);
}

// Counts first, so that citations due for removal are gone and the numbers 1 to count hold during
// the loop. The results are copies and do not depend on the work list.
std::vector<CitationCopy> Citation_GetAll(const CitationValue& v, int list) {
  std::vector<CitationCopy> all;
  const std::uint32_t count = Citation_CountValue(v, list);
  for (std::uint32_t n = 1; n <= count; ++n) all.push_back(Citation_GetValue(v, n, list));
  return all;
}

// Puts a new citation in the place of number n, so the order of the others stays. The old units
// are exchanged for a zero-filled gap of the new size and the citation is encoded into it; if that
// does not fit, the stored list is unchanged.
bool Citation_ReplaceValue(const CitationValue& v, std::uint32_t n, const CitationIn& in,
                           int list) {
  if (!v.home) return false;
  Citation_LoadValue(v, list);
  CitationUnits units = Citation_WorkList(v.file, list);
  const CitationUnits::Span c = units.Citation(n);
  if (!c.exists) return false;
  const std::uint32_t old_source = Citation_ReadAt(units, n).source;
  const std::uint32_t size = in.Units();
  if (size > kCitationMaxUnits || !units.Splice(c.begin, c.end, nullptr, size)) return false;
  in.Encode(units.bytes() + 2 * std::size_t(c.begin));
  // With the same source the use count is already right. With another one the use moves over, and
  // the images get the new source as their owner.
  if (in.source != old_source) {
    MasterSource_ReleaseUse(v.file, old_source);
    MasterSource_AddUse(v.file, in.source);
    std::uint32_t images = in.images;
    SrcImages_Put(v.file, &images, old_source, in.source);
  }
  Citation_StoreValue(v, list);
  return true;
}

std::uint32_t Citation_CountInd(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                                std::uint32_t index, int list) {
  return Citation_CountValue(Ind(file, id, code, index), list);
}
std::uint32_t Citation_CountMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                                std::uint32_t index, int list) {
  return Citation_CountValue(Mrg(file, mrg, code, index), list);
}

bool Citation_AnyInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t index) {
  return AnyValue(Ind(file, id, code, index));
}
bool Citation_AnyMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t index) {
  return AnyValue(Mrg(file, mrg, code, index));
}

// These forms hand the citation out through the caller's buffers, cut to the sizes set for each
// field. They also drop it, and give empty results, when its source is marked deleted.
void Citation_GetNthInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n,
                        std::uint32_t* source, char16_t* text, char16_t* page, char16_t* footnote,
                        char16_t* flag, std::uint32_t index, std::uint32_t* images, int list) {
  GetNth(Ind(file, id, code, index), n, source, text, page, footnote, flag, images, list);
}
void Citation_GetNthMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t n,
                        std::uint32_t* source, char16_t* text, char16_t* page, char16_t* footnote,
                        char16_t* flag, std::uint32_t index, std::uint32_t* images, int list) {
  GetNth(Mrg(file, mrg, code, index), n, source, text, page, footnote, flag, images, list);
}

// False means that the fact has no place for citations or that the list has no room; nothing is
// stored then.
bool Citation_SetInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t source,
                     const char16_t* text, const char16_t* page, const char16_t* footnote,
                     const char16_t* flag, std::uint32_t index, std::uint32_t images, int list) {
  return Citation_AppendValue(Ind(file, id, code, index),
                              In(source, text, page, footnote, flag, images), list);
}
bool Citation_SetMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t source,
                     const char16_t* text, const char16_t* page, const char16_t* footnote,
                     const char16_t* flag, std::uint32_t index, std::uint32_t images, int list) {
  return Citation_AppendValue(Mrg(file, mrg, code, index),
                              In(source, text, page, footnote, flag, images), list);
}

bool Citation_FitsInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t source,
                      const char16_t* text, const char16_t* page, const char16_t* footnote,
                      const char16_t* flag, std::uint32_t index, std::uint32_t images, int list) {
  return Fits(Ind(file, id, code, index), In(source, text, page, footnote, flag, images), list);
}
bool Citation_FitsMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t source,
                      const char16_t* text, const char16_t* page, const char16_t* footnote,
                      const char16_t* flag, std::uint32_t index, std::uint32_t images, int list) {
  return Fits(Mrg(file, mrg, code, index), In(source, text, page, footnote, flag, images), list);
}

bool Citation_FitsReplaceInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n,
                             std::uint32_t source, const char16_t* text, const char16_t* page,
                             const char16_t* footnote, const char16_t* flag, std::uint32_t index,
                             std::uint32_t images, int list) {
  return FitsReplace(Ind(file, id, code, index), n, In(source, text, page, footnote, flag, images),
                     list);
}
bool Citation_FitsReplaceMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t n,
                             std::uint32_t source, const char16_t* text, const char16_t* page,
                             const char16_t* footnote, const char16_t* flag, std::uint32_t index,
                             std::uint32_t images, int list) {
  return FitsReplace(Mrg(file, mrg, code, index), n, In(source, text, page, footnote, flag, images),
                     list);
}

bool Citation_ReplaceInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n,
                         std::uint32_t source, const char16_t* text, const char16_t* page,
                         const char16_t* footnote, const char16_t* flag, std::uint32_t index,
                         std::uint32_t images, int list) {
  return Citation_ReplaceValue(Ind(file, id, code, index), n,
                               In(source, text, page, footnote, flag, images), list);
}
bool Citation_ReplaceMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t n,
                         std::uint32_t source, const char16_t* text, const char16_t* page,
                         const char16_t* footnote, const char16_t* flag, std::uint32_t index,
                         std::uint32_t images, int list) {
  return Citation_ReplaceValue(Mrg(file, mrg, code, index), n,
                               In(source, text, page, footnote, flag, images), list);
}

// The fact code is passed beside the value because the value itself has only the code of the
// citation list, while the check for an otherwise empty value starts from the fact.
void Citation_DeleteNthInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n,
                           std::uint32_t index, int list) {
  DeleteNth(Ind(file, id, code, index), code, n, list);
}
void Citation_DeleteNthMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t n,
                           std::uint32_t index, int list) {
  DeleteNth(Mrg(file, mrg, code, index), code, n, list);
}

// Frees a whole list with what hangs on it: each citation gives back its use of the source and its
// images go. The caller's reference ends as 0, but a record that holds its own copy of the number
// has to be cleared separately.
void Citation_FreeChain(FamilyFile* file, std::uint32_t* reference) {
  if (*reference == 0) return;
  Citation_LoadChain(file, *reference, kCitationListGeneral);
  const CitationUnits units = Citation_WorkList(file, kCitationListGeneral);
  // Read them all first: the calls below may load other lists into the work list.
  std::vector<CitationRead> reads;
  for (std::uint32_t n = 1; n <= units.Count(); ++n) reads.push_back(Citation_ReadAt(units, n));
  for (CitationRead& read : reads) {
    MasterSource_ReleaseUse(file, read.source);
    SrcImages_Free(file, &read.images);
  }
  Chain_Free(file, reference);
  *reference = 0;
  // The general list was loaded from the chain just freed, so it must not go on naming it.
  Runtime(file)->work_counters[0][1] = 0;
}
