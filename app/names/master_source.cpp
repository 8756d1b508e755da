/*
 * Keeps the file's master sources: blocks of type AUX_SRC that hold the head of a chain of text
 * fields, a use count and a deleted mark. A list ordered by title, then by record number, sits on
 * top, reached through an accessor that the data hooks supply or that is built by scanning the
 * blocks. List keys are made from the stored title, so a key has to come out before its title
 * changes or its block is freed, and go in after the title is written. Citations raise and lower
 * the use count, which decides when a source may be purged and when a deleted one is finally
 * freed.
 */
#include "app/names/master_source.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/names/name_key.h"
#include "app/names/prefs_locale.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_types.h"
#include "app/records/fact_values.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/text_chain.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"

namespace {

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Goes through MasterSource_Block, so a number that is not a master source is reported by
// DB_BadRecord.
std::uint32_t FieldChain(FamilyFile* file, std::uint32_t source) {
  return Le_Get32(MasterSource_Block(file, source, 0), kSrcFields);
}

// Part `code` of the field chain, whole.
std::u16string ReadPart(FamilyFile* file, std::uint32_t chain, FIELDCODE code) {
  // The extra unit is room for the terminator Line_Get is given space for; the resize takes it off
  // again. A part of 5 units makes a buffer of 6 and a string of 5, and an empty part gives an
  // empty string.
  std::u16string text(std::size_t(Line_GetLength(file, chain, code)) + 1, u'\0');
  Line_Get(file, chain, code, text.data(), text.size());
  text.resize(text.size() - 1);
  return text;
}

// Always terminates what it writes: 12 units into a capacity of 10 leave the first 9 and the
// terminator. A null or zero-sized buffer is left alone.
void CopyCut(const std::u16string& text, char16_t* out, std::size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  const std::size_t n = std::min(text.size(), capacity - 1);
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
}

// Keeps the low byte of each unit, one char out for one unit in, so a buffer one longer than the
// text holds it whole.
void Narrow(const std::u16string& text, char* out, std::size_t size) {
  if (size == 0) return;
  const std::size_t n = std::min(text.size(), size - 1);
  for (std::size_t i = 0; i < n; ++i) out[i] = char(text[i] & 0xFF);
  out[n] = 0;
}

// Writes one part of the source's field chain.
void WritePart(FamilyFile* file, std::uint32_t source, std::uint32_t owner, FIELDCODE code,
               const char16_t* text) {
  // Line_Set gets the chain head by address and may change it, as when the first part is written
  // to an empty chain. The block is fetched again afterwards, marked dirty, and only when the head
  // has to be stored anew.
  std::uint32_t chain = FieldChain(file, source);
  const std::uint32_t before = chain;
  Line_Set(file, owner, &chain, code, text != nullptr ? text : u"");
  if (chain != before) Le_Put32(MasterSource_Block(file, source, 1), kSrcFields, chain);
}

void WriteImages(FamilyFile* file, std::uint32_t source, std::uint32_t owner,
                 std::uint32_t images) {
  // The image chain's number is kept as text in a field part of its own. Citation_EncodeRef
  // returns the units it wrote, which is where the terminator goes.
  char16_t field[kCitationRefUnits + 1] = {};
  field[Citation_EncodeRef(images, field, true)] = 0;
  WritePart(file, source, owner, SRC_ATTCHCHAIN, field);
}

// A null array or a null entry counts as empty text, so writing it clears the part.
const char16_t* TextAt(const char16_t* const texts[kMasterSourceTexts], int i) {
  return texts != nullptr && texts[i] != nullptr ? texts[i] : u"";
}

// The list made from the records: every master-source block not marked deleted, in key order,
// for the life of one accessor.
class RecordSourceList : public MasterSourceTree {
 public:
  explicit RecordSourceList(FamilyFile* file) : file_(file) {
    // The records first, page by page, and only then their titles: reading a title may take
    // the frame of the page being walked.
    std::vector<std::uint32_t> sources;
    const std::uint32_t count = Block_GetCount(file);
    for (std::uint32_t page = 0; page < count; page += kBlocksPerPage) {
      // Block 0 is skipped, since 0 stands for no source throughout. The block pointer is fetched
      // for this same first number, so the two stay in step as the inner loop advances both.
      const std::uint32_t first = std::max<std::uint32_t>(page, 1);
      const unsigned char* block = Block_Get(file, first, 0);
      // The last page may be partly used: the walk stops at the block count and does not run on to
      // the page's end.
      const std::uint32_t end = std::min(page + kBlocksPerPage, count);
      for (std::uint32_t n = first; n < end; ++n, block += kBlockSize) {
        if (block[kBlockType] == AUX_SRC && Le_Get32(block, kSrcDeleted) == 0) {
          sources.push_back(n);
        }
      }
    }
    keys_.resize(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) MasterSource_Key(file, sources[i], &keys_[i]);
    // Every key here has a nonzero record, so equal titles fall back on record order and the sort
    // has no ties.
    std::sort(keys_.begin(), keys_.end(),
              [this](const MasterSourceKey& a, const MasterSourceKey& b) {
                return MasterSource_CompareKeys(file_, a, b) < 0;
              });
  }
  std::uint32_t Count() override { return std::uint32_t(keys_.size()); }
  // A position past the end gives 0, which callers read as no source.
  std::uint32_t At(std::uint32_t position) override {
    return position < keys_.size() ? keys_[position].record : 0;
  }
  // With insertion set, the result is the first place whose key is not less, which may equal
  // Count. Otherwise it is the first equal entry or -1; a key with record 0 matches on title alone
  // and so finds the first source of that title.
  std::int32_t Find(const MasterSourceKey& key, bool insertion) override {
    const auto at = LowerBound(key);
    if (insertion) return std::int32_t(at - keys_.begin());
    if (at == keys_.end() || MasterSource_CompareKeys(file_, *at, key) != 0) return -1;
    return std::int32_t(at - keys_.begin());
  }
  void Insert(const MasterSourceKey& key) override { keys_.insert(LowerBound(key), key); }
  // Title and record must both match. If the stored title was changed before the key was rebuilt,
  // the search lands elsewhere, nothing is erased and the result is false.
  bool Delete(const MasterSourceKey& key) override {
    for (auto at = LowerBound(key); at != keys_.end(); ++at) {
      if (MasterSource_CompareKeys(file_, *at, key) != 0) break;
      if (at->record == key.record) {
        keys_.erase(at);
        return true;
      }
    }
    return false;
  }

 private:
  // Must use the same comparison as the constructor's sort, or the binary search would miss
  // entries.
  std::vector<MasterSourceKey>::iterator LowerBound(const MasterSourceKey& key) {
    return std::lower_bound(keys_.begin(), keys_.end(), key,
                            [this](const MasterSourceKey& a, const MasterSourceKey& b) {
                              return MasterSource_CompareKeys(file_, a, b) < 0;
                            });
  }

  FamilyFile* file_;
  // Holds copies of the titles taken when the accessor was opened. Writing a title to the record
  // does not change them; Delete and Insert do.
  std::vector<MasterSourceKey> keys_;
};

// Reads the title back from the record, so the fields must be written first.
void InsertKey(MasterSourceTree* tree, FamilyFile* file, std::uint32_t source) {
  MasterSourceKey key;
  MasterSource_Key(file, source, &key);
  tree->Insert(key);
}

// Rebuilds the key from the stored title, so it must run while that title and the block are still
// in place.
void DeleteKey(MasterSourceTree* tree, FamilyFile* file, std::uint32_t source) {
  MasterSourceKey key;
  MasterSource_Key(file, source, &key);
  tree->Delete(key);
}

// Rewrites the title of a source in the list: out by its present key, in by the new one.
void Retitle(FamilyFile* file, MasterSourceTree* tree, std::uint32_t source, std::uint32_t owner,
             const char16_t* title) {
  // Must come before the write: once the new title is stored, the old key can no longer be made
  // from the record.
  DeleteKey(tree, file, source);
  WritePart(file, source, owner, SRC_TITLE, title);
  InsertKey(tree, file, source);
}

// Adds a use for a positive delta and takes one away otherwise; the size of delta does not matter.
// A number that is not a master source is ignored.
void ChangeUses(FamilyFile* file, std::uint32_t source, int delta) {
  if (!MasterSource_IsRecord(file, source)) return;
  unsigned char* block = MasterSource_Block(file, source, 1);
  const std::uint32_t uses = Le_Get32(block, kSrcUses);
  if (delta > 0) {
    // The count stops at its highest value, since wrapping to 0 would make a cited source look
    // unused.
    if (uses != 0xFFFFFFFFu) Le_Put32(block, kSrcUses, uses + 1);
    return;
  }
  // A release at 0 changes nothing, so the count cannot wrap round to its highest value.
  if (uses == 0) return;
  Le_Put32(block, kSrcUses, uses - 1);
  // Going from 1 to 0 on a source marked deleted is the one case that continues to the freeing
  // below.
  if (uses != 1 || Le_Get32(block, kSrcDeleted) == 0) return;
  // A source marked deleted lived on only for its citations: it goes with the last one, and
  // its fields and images with it.
  std::uint32_t images = MasterSource_ImageChain(file, source);
  // Both heads are read before anything is freed: the image reference is itself a part of the
  // field chain, and the chain's head lies in the block. No key is taken out, because the list
  // made from the records leaves marked sources out.
  std::uint32_t chain = FieldChain(file, source);
  SrcImages_Free(file, &images);
  Chain_FreeIfAny(file, &chain);
  Block_Free(file, source);
  // The file header counts the sources marked deleted; this one is gone, so the count drops, but
  // not below 0.
  unsigned char* header = DB_Image(file);
  const std::uint32_t marked = Le_Get32(header, kGdDeletedSources);
  if (marked != 0) Le_Put32(header, kGdDeletedSources, marked - 1);
}

// The fact codes whose citations a source may be named by: the fixed facts, then the
// user-defined ones of the list.
std::vector<FIELDCODE> IndFactCodes(FamilyFile* file) {
  // Three named facts and the fifteen from IND_DATE_0 to IND_DATE_0 + 14 make 18 fixed codes. A
  // custom fact is represented by the code of its date part, and one that yields code 0 is left
  // out.
  std::vector<FIELDCODE> codes = {IND_NAME, IND_DEATH_CAUSE, IND_MEDICAL};
  for (int n = 0; n <= 14; ++n) codes.push_back(FIELDCODE(IND_DATE_0 + n));
  for (unsigned k = 0; k < Fact_CustomIndCount(file); ++k) {
    if (const FIELDCODE code = Fact_CustomIndAt(file, k, kValueDate)) codes.push_back(code);
  }
  return codes;
}

// The marriage counterpart of IndFactCodes: three fixed date codes, then the date codes of the
// custom marriage facts.
std::vector<FIELDCODE> MrgFactCodes(FamilyFile* file) {
  std::vector<FIELDCODE> codes = {MRG_DATE_0, MRG_DATE_1, MRG_DATE_2};
  for (unsigned k = 0; k < Fact_CustomMrgCount(file); ++k) {
    if (const FIELDCODE code = Fact_CustomMrgAt(file, k, kValueDate)) codes.push_back(code);
  }
  return codes;
}

// The citation operations of one kind of record.
struct CitedRecord {
  // Tells DeleteCitationsOf which argument of Fact_ValueCount takes the id; the other one is
  // passed as 0.
  bool marriage;
  std::uint32_t (*count)(FamilyFile*, std::uint32_t, FIELDCODE, std::uint32_t, int);
  void (*get)(FamilyFile*, std::uint32_t, FIELDCODE, std::uint32_t, std::uint32_t*, char16_t*,
              char16_t*, char16_t*, char16_t*, std::uint32_t, std::uint32_t*, int);
  void (*remove)(FamilyFile*, std::uint32_t, FIELDCODE, std::uint32_t, std::uint32_t, int);
  int (*is_empty)(FamilyFile*, std::uint32_t, FIELDCODE, std::uint32_t);
  void (*remove_value)(FamilyFile*, std::uint32_t, FIELDCODE, std::uint32_t);
};
constexpr CitedRecord kCitedInd = {false,
                                   Citation_CountInd,
                                   Citation_GetNthInd,
                                   Citation_DeleteNthInd,
                                   FactRef_IndIsEmpty,
                                   Fact_IndDeleteValue};
constexpr CitedRecord kCitedMrg = {true,
                                   Citation_CountMrg,
                                   Citation_GetNthMrg,
                                   Citation_DeleteNthMrg,
                                   FactRef_MrgIsEmpty,
                                   Fact_MrgDeleteValue};

// Removes the citations of one source from the listed facts of one person or marriage. The table
// in kind supplies the matching calls, so both sorts of record share this walk.
void DeleteCitationsOf(FamilyFile* file, const CitedRecord& kind, std::uint32_t id,
                       const std::vector<FIELDCODE>& codes, std::uint32_t source) {
  for (const FIELDCODE code : codes) {
    // Citations hang on their own part of the fact, so its code is derived from the date code; the
    // fact's own code is still the one used to count, test and remove values.
    const FIELDCODE citations = Field_FactPart(file, code, kValueCitationList);
    // A built-in fact whose first value is empty does not count it, yet its further values
    // keep their numbers from 1: look one further.
    const std::uint32_t values =
        Fact_ValueCount(file, kind.marriage ? 0 : id, kind.marriage ? id : 0, code) +
        (Field_IsCustom(file, code) ? 0 : 1);
    // Runs from the last value to the first, 2, 1, 0 for three values, so removing a value cannot
    // shift the numbers of those still to be visited.
    for (std::uint32_t index = values; index-- > 0;) {
      bool deleted = false;
      // Citations are numbered from 1 and also taken from the last down, so a removal leaves the
      // lower numbers valid. With a count of 0 the loop does not run.
      for (std::uint32_t n = kind.count(file, id, citations, index, 0); n >= 1; --n) {
        std::uint32_t named = 0;
        // Only the source number is wanted, so the text outputs are passed as null.
        kind.get(file, id, citations, n, &named, nullptr, nullptr, nullptr, nullptr, index, nullptr,
                 0);
        if (named != source) continue;
        kind.remove(file, id, citations, n, index, 0);
        deleted = true;
      }
      // A custom value that held nothing but the removed citations goes with them. Values that
      // lost no citation here are kept even if empty, and so are the values of built-in facts.
      if (deleted && Field_IsCustom(file, code) && kind.is_empty(file, id, code, index)) {
        kind.remove_value(file, id, code, index);
      }
    }
  }
}

}  // namespace

// The accessor from the hook takes precedence. Without one, each call scans the file and sorts
// anew, so work that needs several steps on the list should keep one accessor. Changes made to
// such a list last as long as the accessor; the next one is read from the records again.
std::unique_ptr<MasterSourceTree> MasterSource_OpenTree(FamilyFile* file) {
  if (Data_Hooks().SrcTree_Open != nullptr) return Data_Hooks().SrcTree_Open(file);
  return std::make_unique<RecordSourceList>(file);
}

// The range is tested first, so the block's type is not asked for a number outside the file.
bool MasterSource_IsRecord(FamilyFile* file, std::uint32_t source) {
  return source != 0 && source < Block_GetCount(file) &&
         Block_GetFieldCode(file, source, AUX_FIELDCODE) == AUX_SRC;
}

unsigned char* MasterSource_Block(FamilyFile* file, std::uint32_t source, int mark_dirty) {
  if (!MasterSource_IsRecord(file, source)) DB_BadRecord(file, source, 1);
  return Block_Get(file, source, mark_dirty);
}

// A number that is not a master source gives false, the same as a source that is not marked.
bool MasterSource_IsMarkedDeleted(FamilyFile* file, std::uint32_t source) {
  return MasterSource_IsRecord(file, source) &&
         Le_Get32(Block_Get(file, source, 0), kSrcDeleted) != 0;
}

// ---- Keys.

void MasterSource_ClearKey(MasterSourceKey* key) {
  key->title[0] = 0;
  key->record = 0;
}

// Only the first kSourceKeyTitleUnits units of the title take part in ordering and finding, so
// longer titles that agree that far count as equal titles. A null title makes an empty key.
void MasterSource_TitleKey(const char16_t* title, std::uint32_t record, MasterSourceKey* key) {
  std::size_t n = 0;
  while (title != nullptr && n < kSourceKeyTitleUnits && title[n] != 0) {
    key->title[n] = title[n];
    ++n;
  }
  key->title[n] = 0;
  key->record = record;
}

void MasterSource_Key(FamilyFile* file, std::uint32_t source, MasterSourceKey* key) {
  const std::u16string title = ReadPart(file, FieldChain(file, source), SRC_TITLE);
  MasterSource_TitleKey(title.c_str(), source, key);
}

// The file's preference chooses between the locale comparison and the plain name comparison.
// Changing it can change the order, so keys sorted under one setting cannot be searched under the
// other.
int MasterSource_CompareTitles(FamilyFile* file, const char* a, const char* b) {
  return Sign(Prefs_GetLocaleSort(file) != 0 ? DB_CompareText(a, b, file)
                                             : NameKey_CompareText(a, b));
}

// Record 0 in either key means any record. A title with record 0 equals the same title with record
// 12, while records 7 and 12 under one title give -1.
int MasterSource_CompareKeys(FamilyFile* file, const MasterSourceKey& a, const MasterSourceKey& b) {
  char narrow_a[kSourceKeyTitleUnits + 1];
  char narrow_b[kSourceKeyTitleUnits + 1];
  Narrow(a.title, narrow_a, sizeof narrow_a);
  Narrow(b.title, narrow_b, sizeof narrow_b);
  const int titles = MasterSource_CompareTitles(file, narrow_a, narrow_b);
  if (titles != 0 || a.record == 0 || b.record == 0) return titles;
  return a.record < b.record ? -1 : a.record > b.record ? 1 : 0;
}

// ---- The list.

std::uint32_t MasterSource_Count(FamilyFile* file) { return MasterSource_OpenTree(file)->Count(); }

std::uint32_t MasterSource_At(FamilyFile* file, std::uint32_t position) {
  return MasterSource_OpenTree(file)->At(position);
}

// The caller gets a snapshot ended by a 0 entry and frees it with Huge_Free. The extra entry also
// means that an empty list still allocates one element.
std::uint32_t* MasterSource_All(FamilyFile* file) {
  const std::unique_ptr<MasterSourceTree> tree = MasterSource_OpenTree(file);
  const std::uint32_t count = tree->Count();
  auto* all = static_cast<std::uint32_t*>(
      Huge_Alloc((std::size_t(count) + 1) * sizeof(std::uint32_t), kErrHeapExhausted));
  for (std::uint32_t i = 0; i < count; ++i) all[i] = tree->At(i);
  all[count] = 0;
  return all;
}

// Record 0 in the key makes this a search by title alone, whichever source bears it; a negative
// result means no such title.
std::int32_t MasterSource_FindTitlePos(FamilyFile* file, const char16_t* title) {
  MasterSourceKey key;
  MasterSource_TitleKey(title, 0, &key);
  return MasterSource_OpenTree(file)->Find(key, false);
}

// Gives the place a source of this title would take, ahead of those already bearing it, because
// the key has record 0.
std::int32_t MasterSource_InsertPos(FamilyFile* file, const char16_t* title) {
  MasterSourceKey key;
  MasterSource_TitleKey(title, 0, &key);
  return MasterSource_OpenTree(file)->Find(key, true);
}

std::int32_t MasterSource_IndexOf(FamilyFile* file, std::uint32_t source) {
  MasterSourceKey key;
  MasterSource_Key(file, source, &key);
  const std::unique_ptr<MasterSourceTree> tree = MasterSource_OpenTree(file);
  // Titles that compare equal sit side by side in record order: walk them to this one.
  std::int32_t at = tree->Find(key, true);
  // Compares record numbers, so the source is recognised even when the search stopped short of it
  // among equal titles.
  while (at >= 0 && std::uint32_t(at) < tree->Count() && tree->At(std::uint32_t(at)) != source) {
    MasterSourceKey next;
    MasterSource_Key(file, tree->At(std::uint32_t(at)), &next);
    // An entry that sorts after the wanted key means the source's place has been passed, so it is
    // not in the list.
    if (MasterSource_CompareKeys(file, next, key) > 0) return -1;
    ++at;
  }
  // Running off the end leaves the position equal to Count, which is reported as -1.
  return at >= 0 && std::uint32_t(at) < tree->Count() ? at : -1;
}

std::uint32_t MasterSource_FindByTitle(FamilyFile* file, const char16_t* title) {
  MasterSourceKey key;
  MasterSource_TitleKey(title, 0, &key);
  // One accessor: the find leaves its cursor on the entry, which the read then takes at once.
  const std::unique_ptr<MasterSourceTree> tree = MasterSource_OpenTree(file);
  const std::int32_t at = tree->Find(key, false);
  return at < 0 ? 0 : tree->At(std::uint32_t(at));
}

// ---- Records and fields.

std::uint32_t MasterSource_Create(FamilyFile* file, std::uint32_t owner) {
  const std::uint32_t source = Block_Alloc(file, AUX_SRC, owner, kRecordClassMasterSource);
  unsigned char* block = Block_Get(file, source, 1);
  // The three fields are set before the key is made, because InsertKey reads the title through the
  // chain head. The new source therefore enters the list with an empty title.
  Le_Put32(block, kSrcFields, 0);
  Le_Put32(block, kSrcUses, 0);
  Le_Put32(block, kSrcDeleted, 0);
  InsertKey(MasterSource_OpenTree(file).get(), file, source);
  return source;
}

std::uint32_t MasterSource_CreateWithFields(FamilyFile* file, std::uint32_t owner,
                                            const char16_t* const texts[kMasterSourceTexts],
                                            std::uint32_t images) {
  const char16_t* title = TextAt(texts, kSourceTitle);
  // Refuses an empty title and one already in the list by returning 0, before any block is
  // allocated.
  if (title[0] == 0 || MasterSource_FindTitlePos(file, title) >= 0) return 0;
  const std::uint32_t source = Block_Alloc(file, AUX_SRC, owner, kRecordClassMasterSource);
  for (int i = 0; i < kMasterSourceTexts; ++i) {
    WritePart(file, source, owner, kMasterSourceTextCodes[i], TextAt(texts, i));
  }
  WriteImages(file, source, owner, images);
  // Comes after the fields are written, so that the key carries the real title.
  InsertKey(MasterSource_OpenTree(file).get(), file, source);
  return source;
}

void MasterSource_SetFields(FamilyFile* file, std::uint32_t source, std::uint32_t owner,
                            const char16_t* const texts[kMasterSourceTexts], std::uint32_t images) {
  // The title goes through Retitle to keep the list in order; the loop below starts past it
  // because the other texts have no bearing on the source's place.
  Retitle(file, MasterSource_OpenTree(file).get(), source, owner, TextAt(texts, kSourceTitle));
  for (int i = kSourceTitle + 1; i < kMasterSourceTexts; ++i) {
    WritePart(file, source, owner, kMasterSourceTextCodes[i], TextAt(texts, i));
  }
  WriteImages(file, source, owner, images);
}

// Source 0 reads as a source with no fields and no images. A null entry in texts skips that field,
// and images may be null too.
void MasterSource_GetFields(FamilyFile* file, std::uint32_t source,
                            char16_t* const texts[kMasterSourceTexts], std::uint32_t* images) {
  const std::uint32_t chain = source != 0 ? FieldChain(file, source) : 0;
  for (int i = 0; i < kMasterSourceTexts; ++i) {
    if (texts[i] == nullptr) continue;
    // A part that fits goes straight into the caller's buffer (the footnotes of a whole file are
    // composed without allocating); a longer one is read whole and cut.
    const FIELDCODE code = kMasterSourceTextCodes[i];
    // Strictly less, to leave room for the terminator: 9 units fit a buffer of 10, while a part of
    // 10 takes the other path and is cut to 9.
    if (std::size_t(Line_GetLength(file, chain, code)) < kMasterSourceTextUnits[i]) {
      Line_Get(file, chain, code, texts[i], kMasterSourceTextUnits[i]);
    } else {
      CopyCut(ReadPart(file, chain, code), texts[i], kMasterSourceTextUnits[i]);
    }
  }
  if (images != nullptr) *images = source != 0 ? MasterSource_ImageChain(file, source) : 0;
}

void MasterSource_GetFieldsInto(FamilyFile* file, std::uint32_t source, CitationScratch* s) {
  // The buffers must stand in the same order as kMasterSourceTextCodes, since GetFields pairs the
  // two by index.
  char16_t* const texts[kMasterSourceTexts] = {s->title,   s->author,   s->pubfacts, s->medium,
                                               s->callnum, s->location, s->comments, s->quality};
  MasterSource_GetFields(file, source, texts, nullptr);
}

void MasterSource_GetTitle(FamilyFile* file, std::uint32_t source, char* out, std::size_t size) {
  MasterSource_GetField(file, source, SRC_TITLE, out, size);
}

// The text is cut twice: to one unit under kCitationFootnoteUnits, then to what size allows.
// Source 0 gives an empty string.
void MasterSource_GetField(FamilyFile* file, std::uint32_t source, FIELDCODE code, char* out,
                           std::size_t size) {
  std::u16string text = source != 0 ? ReadPart(file, FieldChain(file, source), code) : u"";
  if (text.size() >= kCitationFootnoteUnits) text.resize(kCitationFootnoteUnits - 1);
  Narrow(text, out, size);
}

void MasterSource_CopyField(FamilyFile* file, std::uint32_t from, std::uint32_t to,
                            FIELDCODE code) {
  const std::u16string text = ReadPart(file, FieldChain(file, from), code);
  // A title is the source's place in the list: it moves with it.
  if (code == SRC_TITLE) {
    Retitle(file, MasterSource_OpenTree(file).get(), to, 0, text.c_str());
  } else {
    WritePart(file, to, 0, code, text.c_str());
  }
}

// Returns 0 for equal fields, otherwise the difference of the first units that differ, with the
// end of a text counting as 0. For "Census 1880" and "Census 1900" common is 8 and the result -1.
// The comparison is exact, without the locale rules the list uses.
int MasterSource_FieldsEqual(FamilyFile* file, std::uint32_t a, std::uint32_t b, FIELDCODE code,
                             std::uint32_t* common) {
  const std::u16string x = ReadPart(file, FieldChain(file, a), code);
  const std::u16string y = ReadPart(file, FieldChain(file, b), code);
  std::size_t i = 0;
  while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
  if (common != nullptr) *common = std::uint32_t(i);
  const int ux = i < x.size() ? x[i] : 0;
  const int uy = i < y.size() ? y[i] : 0;
  return ux - uy;
}

std::uint32_t MasterSource_Rename(FamilyFile* file, std::uint32_t owner, const char16_t* old_title,
                                  const char16_t* new_title) {
  const std::unique_ptr<MasterSourceTree> tree = MasterSource_OpenTree(file);
  MasterSourceKey key;
  MasterSource_TitleKey(old_title, 0, &key);
  const std::int32_t at = tree->Find(key, false);
  if (at < 0) return 0;
  // The record number is taken before Retitle, which may move the entry to another position. If
  // several sources share the old title, the one found is renamed and the others keep theirs.
  const std::uint32_t source = tree->At(std::uint32_t(at));
  Retitle(file, tree.get(), source, owner, new_title);
  return source;
}

std::uint32_t MasterSource_ImageChain(FamilyFile* file, std::uint32_t source) {
  const std::u16string field = ReadPart(file, FieldChain(file, source), SRC_ATTCHCHAIN);
  return Citation_DecodeRef(field.c_str(), field.size());
}

// Moves the images only when the receiving source has none; otherwise both sources stay as they
// are.
void MasterSource_MergeImages(FamilyFile* file, std::uint32_t from, std::uint32_t to) {
  std::uint32_t images = MasterSource_ImageChain(file, from);
  if (images == 0 || MasterSource_ImageChain(file, to) != 0) return;
  SrcImages_Put(file, &images, from, to);
  WriteImages(file, to, Block_GetOwner(file, to, AUX_OWNER), images);
  // Clearing the old reference leaves the chain with one owner. If both sources named it, removing
  // the old one would free images the other still uses.
  WriteImages(file, from, Block_GetOwner(file, from, AUX_OWNER), 0);
}

std::uint32_t MasterSource_ImageCount(FamilyFile* file, std::uint32_t source) {
  return source != 0 ? SrcImages_Count(file, MasterSource_ImageChain(file, source)) : 0;
}
bool MasterSource_HasImages(FamilyFile* file, std::uint32_t source) {
  return MasterSource_ImageCount(file, source) != 0;
}

// ---- Use counts.

std::uint32_t MasterSource_UseCount(FamilyFile* file, std::uint32_t source) {
  if (!MasterSource_IsRecord(file, source)) return 0;
  return Le_Get32(MasterSource_Block(file, source, 1), kSrcUses);
}
// Fetches the block without marking it dirty, so a mere look at the count causes no write.
std::uint32_t MasterSource_PeekUseCount(FamilyFile* file, std::uint32_t source) {
  if (!MasterSource_IsRecord(file, source)) return 0;
  return Le_Get32(MasterSource_Block(file, source, 0), kSrcUses);
}
void MasterSource_AddUse(FamilyFile* file, std::uint32_t source) { ChangeUses(file, source, 1); }
void MasterSource_ReleaseUse(FamilyFile* file, std::uint32_t source) {
  ChangeUses(file, source, -1);
}

// ---- Removal.

bool MasterSource_Remove(FamilyFile* file, std::uint32_t source) {
  if (!MasterSource_IsRecord(file, source)) return false;
  if (MasterSource_PeekUseCount(file, source) != 0) {
    // Walks the whole file for citations of this source, which lowers its use count; the tests
    // after it decide whether the source may go.
    MasterSource_DeleteCitations(file, source);
    // A citation the walk could not reach still names the source: it stays, and can be found.
    if (!MasterSource_IsRecord(file, source)) return true;  // marked deleted: gone with its uses
    if (MasterSource_PeekUseCount(file, source) != 0) return false;
  }
  // Read first because the reference lies in the field chain. The key has to come out next, while
  // the title can still be read, and only then are chain, images and block freed.
  std::uint32_t images = MasterSource_ImageChain(file, source);
  DeleteKey(MasterSource_OpenTree(file).get(), file, source);
  std::uint32_t chain = FieldChain(file, source);
  Chain_FreeIfAny(file, &chain);
  SrcImages_Free(file, &images);
  Block_Free(file, source);
  return true;
}

std::uint32_t MasterSource_PurgeUnused(FamilyFile* file) {
  // Works from a snapshot, since each removal shifts the positions in the list itself.
  std::uint32_t* all = MasterSource_All(file);
  std::uint32_t count = 0;
  while (all[count] != 0) ++count;
  std::uint32_t removed = 0;
  for (std::uint32_t i = count; i-- > 0;) {
    // The use count is tested first because Remove would otherwise strip the citations of a source
    // still in use.
    if (MasterSource_PeekUseCount(file, all[i]) == 0 && MasterSource_Remove(file, all[i])) {
      ++removed;
    }
  }
  void* p = all;
  Huge_Free(&p);
  return removed;
}

void MasterSource_DeleteCitations(FamilyFile* file, std::uint32_t source) {
  // The code lists depend on the file and not on the person, so they are built once for the whole
  // walk.
  const std::vector<FIELDCODE> ind_codes = IndFactCodes(file);
  const std::vector<FIELDCODE> mrg_codes = MrgFactCodes(file);
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t id = 1; id < limit; ++id) {
    if (!Ind_IsLive(file, id)) continue;
    DeleteCitationsOf(file, kCitedInd, id, ind_codes, source);
    // Marriages are reached through their people and numbered from 1. One that is linked from two
    // people is visited twice, and the second visit finds the removed citations already gone.
    const std::uint32_t marriages = Ind_CountMarriages(file, id);
    for (std::uint32_t k = 1; k <= marriages; ++k) {
      const std::uint32_t mrg = Ind_GetLink(file, id, IND_MARRIAGES, k);
      if (mrg != 0) DeleteCitationsOf(file, kCitedMrg, mrg, mrg_codes, source);
    }
  }
}
