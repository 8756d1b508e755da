// The passes over the family file: each reads the texts of one kind of record, says where each
// comes from, scans it, and writes a replaced text back to exactly the item it came from.
//
// Every text is scanned in a buffer of its item's storage limit; a stored text already longer
// than the item's nominal limit is scanned in a buffer of its own length, so that reading it
// never cuts it and only a replacement that grows it can be refused (message 3194).
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/books/book_list.h"
#include "app/books/book_print.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/kithseek/ks_todo.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/replace/srch_rpl.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/wide_string.h"
#include "app/views/boxes/box_positions.h"
#include "platform/le_bytes.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

// Strings put in front of the item's name in the location line, which the message for an overlong
// result also shows; kStringAnd instead joins the two names of a couple.
constexpr unsigned kLocFact = 3200;
constexpr unsigned kLocFactText = 3201;
constexpr unsigned kLocAddress = 3202;
constexpr unsigned kLocMedical = 3203;
constexpr unsigned kLocNameTitle = 3204;
constexpr unsigned kLocAttachment = 3205;
constexpr unsigned kLocMrgFact = 3206;
constexpr unsigned kLocCitation = 3207;
constexpr unsigned kLocNotes = 3209;
constexpr unsigned kLocMrgNotes = 3210;
constexpr unsigned kStringAnd = 3211;
constexpr unsigned kLocSource = 3212;
constexpr unsigned kLocTodo = 3213;
constexpr unsigned kLocBook = 3214;
constexpr unsigned kLocViewTitle = 3216;
constexpr unsigned kLocViewFootnote = 3217;
constexpr unsigned kLocFamGroup = 3218;

constexpr std::uint32_t kFieldTitle = 280;
constexpr std::uint32_t kFieldCauseOfDeath = 53;
constexpr std::uint32_t kFieldMedical = 55;
constexpr std::uint32_t kFieldEmail = 209;
constexpr std::uint32_t kFieldEnd = 337;
// pass_attachments starts at this slot, and searched_with_owner must start at the same one, or the
// two would disagree on which captions have been searched.
constexpr std::uint32_t kFirstObjectSlot = 10;
constexpr std::uint32_t kCaption = 104;
constexpr std::uint32_t kCategory = 105;
constexpr std::uint32_t kDescription = 106;
constexpr int kViewStyleSets = 54;
constexpr int kFamGroupSet = 4;
constexpr StyleKey kViewTitleKey = 0x4000;
constexpr StyleKey kViewFootnoteKey = 0xA800;
// The order is tied to the item kinds: key k is scanned as item 31 + k, so 0x24800 is item 31 and
// 0x27000 is item 36.
constexpr StyleKey kFamGroupKeys[] = {0x24800, 0x25000, 0x25800, 0x26000, 0x26800, 0x27000};
// Texts whose reader cuts them to the caller's buffer are read into one this large; a text that
// fills it may have been cut and is left alone, since writing it back would lose its end.
constexpr std::size_t kWholeTextRead = 8192;
// Limits handed to scan count the terminator: 512 leaves room for 511 characters of a note, and 15
// for 14 characters of a category.
constexpr std::uint32_t kTodoNoteLimit = 512;
constexpr std::uint32_t kTodoCategoryLimit = 15;
constexpr std::size_t kBookTitleSize = 129;
constexpr std::size_t kCaptionSize = 256;

// The base list of the individuals' fields, ended by the list end.
constexpr std::uint32_t kIndBaseList[] = {1,
                                          2,
                                          kFieldTitle,
                                          59,
                                          60,
                                          61,
                                          62,
                                          63,
                                          64,
                                          65,
                                          kFieldEmail,
                                          8,
                                          9,
                                          10,
                                          11,
                                          12,
                                          13,
                                          14,
                                          15,
                                          16,
                                          17,
                                          18,
                                          19,
                                          20,
                                          21,
                                          22,
                                          kFieldCauseOfDeath,
                                          kFieldMedical,
                                          FIELDCODE_LAST};

// One citation as read, kept whole because Citation_ReplaceInd and Citation_ReplaceMrg take all
// its parts at once. write_citation changes one text in place and sends the rest along, so a text
// already replaced is still there when the page or footnote is written next. The flag and the
// images are carried but not searched.
struct CitationItem {
  std::uint32_t source = 0;
  std::uint32_t images = 0;
  std::u16string text, page, footnote, flag;
};
// One master source as read. MasterSource_SetFields takes the full set of texts, so even the
// medium, which is not searched, has to be kept here for the write.
struct SourceItem {
  std::uint32_t source = 0;
  std::uint32_t images = 0;
  std::u16string texts[kMasterSourceTexts];
};

// What the current item's write-back needs beyond the state (one run at a time).
CitationItem* g_citation = nullptr;
SourceItem* g_source = nullptr;
// The style passes set the set and the key before each scan, and a write goes to whatever they
// hold at that moment. Book items use only the key and take the place of the set from
// state->record.
std::uint32_t g_style_set = 0;
StyleKey g_style_key = 0;

bool replacing_all(const SrchRplState* state) { return state->action == kSrchRplReplaceAll; }

// Scans a copy of the text in a buffer of the item's limit (or of the text's own length when
// it is longer); the new text, when one was written, is in *out.
int scan(SrchRplState* state, int item, const std::string& text, std::uint32_t limit) {
  // The item kind tells the writers which text to store: 0 to 2 and 6 to 8 are citation texts, 3
  // to 5 and 9 to 11 attachment texts, 12 to 18 sources, 19 to 26 books, 27 and 28 view texts, 29
  // and 30 to-do items, 31 to 36 family group texts. Facts and notes use 0 as well, so a writer is
  // chosen by pass_kind first.
  state->item_kind = item;
  if (text.empty()) return 0;
  // A text of 50 characters with a limit of 81 gets 81 bytes and can grow to 80 characters. One of
  // 100 characters gets 101 bytes: a result of 100 or fewer is accepted, one of 101 is refused.
  const std::uint32_t room =
      std::max<std::uint32_t>(limit, static_cast<std::uint32_t>(text.size()) + 1);
  std::vector<char> buffer(room, 0);
  std::memcpy(buffer.data(), text.data(), text.size());
  return SrchRpl_ScanText(state, buffer.data(), room);
}

// A text that just fits and one that was cut look alike, so both are dropped: with 8192 bytes a
// text of 8190 characters is kept and one of 8191 comes back empty. scan skips an empty string,
// which leaves the item alone.
std::string whole(const std::vector<char>& buffer) {
  const std::size_t length = std::strlen(buffer.data());
  return length + 1 >= buffer.size() ? std::string() : std::string(buffer.data(), length);
}

// A 16-bit text read into a buffer of `units` that fills it may have been cut by the reader: it
// is left alone (empty), since writing it back would lose its end.
std::string narrow_whole(const std::u16string& text, std::size_t units);

// The buffer has one byte for each 16-bit unit plus the terminator, so WStr_ToNarrow must not
// write more than one byte per unit.
std::string narrow(const std::u16string& text) {
  std::vector<char> out(text.size() + 1, 0);
  WStr_ToNarrow(text.c_str(), out.data());
  return out.data();
}

std::string narrow_whole(const std::u16string& text, std::size_t units) {
  return text.size() + 1 >= units ? std::string() : narrow(text);
}

std::u16string widen(const char* text) {
  std::vector<char16_t> out(std::strlen(text) + 1, 0);
  WStr_FromNarrow(text, out.data());
  return out.data();
}

// Stops at the first zero unit. The zero fill behind the text is left out, so size() is the real
// text length that narrow_whole compares with the buffer size.
std::u16string wide_buffer(const std::vector<char16_t>& buffer) { return buffer.data(); }

// Shows the part of the progress range that belongs to one record, counted from 0. Record 9 of 90
// with a share of 45 runs from base + 4 (405 / 90, rounded down) to base + 5 (450 / 90). With many
// records both ends often round to the same number, so the end is then raised by 1 before both are
// cut to 100.
void tick(SrchRplState* state, std::uint32_t record, std::uint32_t count, unsigned share) {
  if (count == 0) return;
  const std::uint32_t from = state->progress_base + record * share / count;
  std::uint32_t to = state->progress_base + (record + 1) * share / count;
  if (to <= from) to = from + 1;
  WaitBox_SetRange(static_cast<int>(std::min<std::uint32_t>(from, 100)),
                   static_cast<int>(std::min<std::uint32_t>(to, 100)));
  WaitBox_Update();
}

// Trailing spaces go first, so length no longer includes them when the rest is moved: "  ab " is
// cut to length 4, then 3 bytes, "ab" and its terminator, move down by 2. A text of nothing but
// spaces ends up empty. Tabs and line breaks stay.
void trim(char* text) {
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') text[--length] = 0;
  std::size_t start = 0;
  while (text[start] == ' ') ++start;
  if (start > 0) std::memmove(text, text + start, length - start + 1);
}

// A text a view set only inherits from another of the searched sets is that set's, searched
// there: written back here it would become a copy of its own.
std::string own_view_text(FamilyFile* file, int n, StyleKey key) {
  const StyleSet set = Style_GetSet(file, n);
  std::vector<char> text(kWholeTextRead, 0);
  Style_GetString(file, set, 0, 0, key, text.data(), text.size());
  const unsigned char* loaded = Style_LoadSet(file, set, 1, nullptr);
  // A set that cannot be loaded counts as having no parent, and its text is then searched under
  // the set itself.
  const StyleSet parent = loaded != nullptr ? Le_Get32(loaded, kStyleParent) : 0;
  if (parent != 0 && parent != set) {
    // Only a parent among the sets that SrchRpl_PassViewTexts visits matters. With a parent
    // outside them the text is searched here, as that pass would not reach it otherwise.
    for (int k = 1; k <= kViewStyleSets; ++k) {
      if (k == n || Style_GetSet(file, k) != parent) continue;
      std::vector<char> inherited(kWholeTextRead, 0);
      Style_GetString(file, parent, 0, 0, key, inherited.data(), inherited.size());
      // Equal text is taken as inherited text. Both are read at this moment, so a parent changed
      // earlier in the run is compared in its new state.
      if (std::strcmp(inherited.data(), text.data()) == 0) return {};
      break;
    }
  }
  return whole(text);
}

std::string ind_name(FamilyFile* file, std::uint32_t id) {
  return Ind_GetFactText(file, id, IND_NAME, 0);
}

// The order of the tests matters: the special codes must be caught before the last two lines,
// which divide up all the codes that remain. Code 60 gives kLocAddress, 8 gives kLocFact and 12
// gives kLocFactText.
unsigned fact_location(std::uint32_t code) {
  if (code == IND_AKA || code == kFieldTitle) return kLocNameTitle;
  if (code == kFieldCauseOfDeath || code == kFieldMedical) return kLocMedical;
  if ((code >= 59 && code <= 65) || code == kFieldEmail) return kLocAddress;
  if (code <= 9 || (code >= 23 && code <= 24)) return kLocFact;
  return kLocFactText;
}

// The fact, citation, attachment and notes steps of one individual or marriage.
int pass_fact(SrchRplState* state, const std::string& name, bool marriage, std::uint32_t code,
              std::uint16_t value) {
  FamilyFile* file = state->file;
  // Kinds 0 to 3 are the fact, citation, attachment and notes steps of an individual, 4 to 7 the
  // same steps of a marriage. SrchRpl_ApplyReplacement picks the writer by this number.
  state->pass_kind = marriage ? 4 : 0;
  state->field = static_cast<std::int32_t>(code);
  state->value_index = value;
  const unsigned location =
      marriage ? ((code == 86 || code == 89) ? kLocFact : kLocMrgFact) : fact_location(code);
  SrchRpl_SetLocation(state, name.c_str(), location);
  const FIELDCODE line = Field_FactPart(file, code, kValueTextLine);
  // The text line is scanned when the fact has one as a separate part. An answer of 0 or of the
  // same code is taken as no such part, and the field itself is scanned.
  const FIELDCODE scanned = line != code && line != 0 ? line : code;
  const std::uint32_t record = marriage ? state->marriage : state->individual;
  const std::string text = marriage ? Mrg_GetFactText(file, record, scanned, value)
                                    : Ind_GetFactText(file, record, scanned, value);
  // write_field stores to state->field, so the field must name the scanned part while the scan
  // runs. The fact's own code comes back afterwards, whatever the result.
  state->field = static_cast<std::int32_t>(scanned);
  const int result = scan(state, 0, text, SrchRpl_FieldMax(scanned));
  state->field = static_cast<std::int32_t>(code);
  return result;
}

// Scans the text, page and footnote of every citation of one fact value, in that order, until an
// answer is not 0. A fact type without a citation list of its own has nothing to scan and returns
// 0.
int pass_citations(SrchRplState* state, const std::string& name, bool marriage, std::uint32_t code,
                   std::uint16_t value) {
  FamilyFile* file = state->file;
  const FIELDCODE cite = Field_FactPart(file, code, kValueCitationList);
  if (cite == code || cite == 0) return 0;
  const std::uint32_t record = marriage ? state->marriage : state->individual;
  const std::uint32_t count = marriage ? Citation_CountMrg(file, record, cite, value, 0)
                                       : Citation_CountInd(file, record, cite, value, 0);
  SrchRpl_SetLocation(state, name.c_str(), kLocCitation);
  for (std::uint32_t n = 1; n <= count; ++n) {
    std::vector<char16_t> text(kCitationTextUnits), page(kCitationPageUnits),
        footnote(kCitationFootnoteUnits), flag(kCitationFlagUnits);
    CitationItem item;
    if (marriage) {
      Citation_GetNthMrg(file, record, cite, n, &item.source, text.data(), page.data(),
                         footnote.data(), flag.data(), value, &item.images, 0);
    } else {
      Citation_GetNthInd(file, record, cite, n, &item.source, text.data(), page.data(),
                         footnote.data(), flag.data(), value, &item.images, 0);
    }
    item.text = wide_buffer(text);
    item.page = wide_buffer(page);
    item.footnote = wide_buffer(footnote);
    item.flag = wide_buffer(flag);
    state->pass_kind = marriage ? 5 : 1;
    // The write needs the code of the citation list and not that of the fact; it is put back
    // before the function returns or takes the next citation.
    state->field = static_cast<std::int32_t>(cite);
    state->value_index = value;
    state->citation_number = static_cast<std::uint16_t>(n);
    g_citation = &item;
    // The three texts are items 0, 1 and 2 for an individual and 6, 7 and 8 for a marriage;
    // write_citation takes the offset off again.
    const int base = marriage ? 6 : 0;
    int result = scan(state, base, narrow_whole(item.text, kCitationTextUnits), kCitationTextUnits);
    if (result == 0) {
      result =
          scan(state, base + 1, narrow_whole(item.page, kCitationPageUnits), kCitationPageUnits);
    }
    if (result == 0) {
      result = scan(state, base + 2, narrow_whole(item.footnote, kCitationFootnoteUnits),
                    kCitationFootnoteUnits);
    }
    g_citation = nullptr;
    state->field = static_cast<std::int32_t>(code);
    if (result != 0) return result;
  }
  return 0;
}

// Walks the slots from 10 up to and including the count, and passes over those that hold 0. Each
// attachment offers its caption, category and description, and state->attachment names the record
// that a replacement is written to.
int pass_attachments(SrchRplState* state, const std::string& name, bool marriage) {
  FamilyFile* file = state->file;
  const std::uint32_t record = marriage ? state->marriage : state->individual;
  const std::uint32_t count =
      marriage ? Mrg_GetAttachCount(file, record) : Ind_GetAttachCount(file, record);
  SrchRpl_SetLocation(state, name.c_str(), kLocAttachment);
  state->pass_kind = marriage ? 6 : 2;
  const int base = marriage ? 9 : 3;
  for (std::uint32_t slot = kFirstObjectSlot; slot <= count; ++slot) {
    const std::uint32_t attachment = marriage ? Mrg_GetAttach(file, record, MRG_ATTCHS, slot)
                                              : Ind_GetAttach(file, record, IND_ATTCHS, slot);
    if (attachment == 0) continue;
    state->attachment = attachment;
    const std::uint32_t codes[3] = {kCaption, kCategory, kDescription};
    // The limits belong to the codes by position. The item kind base + k carries the same
    // position, from which SrchRpl_ApplyReplacement finds the code again.
    const std::uint32_t limits[3] = {256, 81, 255};
    for (int k = 0; k < 3; ++k) {
      const int result =
          scan(state, base + k, Rec_GetFieldText(file, attachment, codes[k]), limits[k]);
      if (result != 0) return result;
    }
  }
  state->attachment = 0;
  return 0;
}

int pass_notes(SrchRplState* state, const std::string& name, bool marriage) {
  FamilyFile* file = state->file;
  const std::uint32_t record = marriage ? state->marriage : state->individual;
  // The notes the notes window holds are its own to search.
  if (marriage ? std::int32_t(record) == state->editor_marriage
               : std::int32_t(record) == state->editor_individual) {
    return 0;
  }
  std::vector<char> notes(kNoteBufferUnits, 0);
  if (marriage) {
    Notes_GetMrgText(file, record, notes.data());
  } else {
    Notes_GetIndText(file, record, notes.data());
  }
  if (notes[0] == 0) return 0;
  state->pass_kind = marriage ? 7 : 3;
  SrchRpl_SetLocation(state, name.c_str(), marriage ? kLocMrgNotes : kLocNotes);
  // The buffer already has the full size for notes, so it goes straight to SrchRpl_ScanText. That
  // bypasses scan, and the item kind has to be set here.
  state->item_kind = 0;
  return SrchRpl_ScanText(state, notes.data(), kNoteBufferUnits);
}

// Takes one record through all its steps: for each value of each fact type the fact and then its
// citations, and after them, once, the attachments and the notes. An answer other than 0 is
// returned at once, and the calling pass hands it on in the same way.
int pass_record(SrchRplState* state, const std::string& name, bool marriage,
                const std::uint32_t* fields, std::uint32_t count) {
  FamilyFile* file = state->file;
  const std::uint32_t record = marriage ? state->marriage : state->individual;
  for (std::uint32_t f = 0; f < count; ++f) {
    const std::uint32_t code = fields[f];
    // End codes inside the counted list name no field. They are passed over rather than ending the
    // loop, as the count alone limits it.
    if (code == kFieldEnd || code == FIELDCODE_LAST) continue;
    const std::uint16_t values =
        marriage ? Fact_ValueCount(file, 0, record, code) : Fact_ValueCount(file, record, 0, code);
    // The last value of a fact is offered first.
    for (std::uint16_t v = values; v-- > 0;) {
      // The loop counts down, so the values still to come have lower indexes than one that
      // write_field deletes after its text was emptied.
      int result = pass_fact(state, name, marriage, code, v);
      if (result == 0) result = pass_citations(state, name, marriage, code, v);
      if (result != 0) return result;
    }
  }
  const int result = pass_attachments(state, name, marriage);
  if (result != 0) return result;
  return pass_notes(state, name, marriage);
}

// A fact-type list freed on every way out.
class TypeList {
 public:
  // Individuals start from kIndBaseList, marriages from a list that holds nothing but the end
  // code. The call also fills count_, and the list belongs to this object until it is destroyed.
  TypeList(FamilyFile* file, bool marriage) {
    const std::uint32_t none[] = {FIELDCODE_LAST};
    codes_ = Fact_BuildSortedTypeList(file, marriage ? 0 : 1, marriage ? 1 : 0, 0, 3,
                                      marriage ? none : kIndBaseList, &count_, 1);
  }
  ~TypeList() {
    // Huge_Free takes the address of an untyped pointer, so it gets that of a local copy.
    void* codes = codes_;
    if (codes != nullptr) Huge_Free(&codes);
  }
  // A copy would hold the same pointer, and the list would be freed twice.
  TypeList(const TypeList&) = delete;
  TypeList& operator=(const TypeList&) = delete;
  const std::uint32_t* codes() const { return codes_; }
  std::uint32_t count() const { return count_; }

 private:
  std::uint32_t* codes_ = nullptr;
  std::uint32_t count_ = 0;
};

// Puts a record number of the state back to 0 however the pass ends.
struct ClearOnExit {
  // Points into the state, which must therefore outlive this guard. Without the reset the last
  // record number would still be set when the next pass starts.
  std::int32_t* slot;
  ~ClearOnExit() { *slot = 0; }
};

// Always returns false, so a writer can refuse with a single return, after which
// SrchRpl_ApplyReplacement restores the old text. During Replace all no box interrupts the run;
// state->skipped records that an item was left as it was.
bool refuse(SrchRplState* state, unsigned message, HWND owner) {
  if (replacing_all(state)) {
    state->skipped = 1;
  } else {
    MessageBox(owner, String_Load(message), kSrchRplCaption, MB_OK | MB_ICONEXCLAMATION);
  }
  return false;
}

// Writes a field of an individual or a marriage; false when nothing was written.
bool write_field(SrchRplState* state) {
  FamilyFile* file = state->file;
  const bool marriage = state->pass_kind == 4;
  const std::uint32_t code = static_cast<std::uint32_t>(state->field);
  // Only this copy is trimmed. Trimming state->text would shift its characters and make the scan
  // position wrong for the next match. Copying one byte less than the size keeps the final zero as
  // terminator.
  char text[kFactEntryTextSize] = "";
  std::strncpy(text, state->text, sizeof text - 1);
  trim(text);
  const FieldValueType type = Field_GetValueType(file, code);
  if (!marriage && type == kValuePersonalName) {
    if (text[0] == 0) return refuse(state, kMsgSrchRplEmptyName, state->parent);
    // After one OK the question is not asked again with this state. Cancel leaves the name as it
    // was, and during Replace all it also sets kSrchRplClose, which SrchRpl_ScanText tests after
    // the replacement.
    if (state->names_confirmed == 0) {
      if (MessageBox(state->parent, String_Load(kMsgSrchRplConfirmNames), kSrchRplCaption,
                     MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
        if (replacing_all(state)) state->action = kSrchRplClose;
        return false;
      }
      state->names_confirmed = 1;
    }
  }
  const std::uint32_t record = marriage ? state->marriage : state->individual;
  // If "Farmer" is all that a fact holds and it is replaced by nothing, the value is deleted. With
  // a date of "1850" or a citation the value stays, and only its text is emptied by the call
  // further down.
  if (text[0] == 0 && (marriage || Field_IsIndFactPart(file, code))) {
    // An emptied part of a fact that has no date and no citations takes the value with it.
    const FIELDCODE date = Field_FactPart(file, code, kValueDate);
    const FIELDCODE cite = Field_FactPart(file, code, kValueCitationList);
    const std::string date_text = marriage
                                      ? Mrg_GetFactText(file, record, date, state->value_index)
                                      : Ind_GetFactText(file, record, date, state->value_index);
    const bool cited =
        cite != code &&
        (marriage ? Citation_CountMrg(file, record, cite, state->value_index, 0)
                  : Citation_CountInd(file, record, cite, state->value_index, 0)) > 0;
    // When Field_FactPart gives back the code itself, there is no separate date to judge by, and
    // nothing is deleted here.
    if (date != code && date_text.empty() && !cited) {
      if (marriage) {
        Fact_MrgDeleteValue(file, record, date, state->value_index);
      } else {
        Fact_IndDeleteValue(file, record, date, state->value_index);
      }
      return true;
    }
  }
  const int interactive = replacing_all(state) ? 0 : 1;
  const int accepted = marriage ? Mrg_SetFieldFromText(file, record, code, state->value_index, text,
                                                       state->dialog, interactive)
                                : Ind_SetFieldFromText(file, record, code, state->value_index, text,
                                                       state->dialog, interactive);
  // An answer of 0 counts as a refusal: the replacement is not counted and the caller puts the old
  // text back.
  return accepted != 0;
}

// Puts the new text into the citation held by g_citation and writes all of that citation back
// under its number. The trimmed copy goes into the item, while state->text keeps its spaces for
// the scan.
bool write_citation(SrchRplState* state) {
  CitationItem* item = g_citation;
  if (item == nullptr) return false;
  char text[kCitationFootnoteUnits] = "";
  std::strncpy(text, state->text, sizeof text - 1);
  trim(text);
  // For a marriage item 7 gives 7 - 6 = 1, the page; the kinds 0 to 2 of an individual are used as
  // they are.
  const int k = state->pass_kind == 5 ? state->item_kind - 6 : state->item_kind;
  std::u16string& field = k == 0 ? item->text : (k == 1 ? item->page : item->footnote);
  field = widen(text);
  FamilyFile* file = state->file;
  const FIELDCODE cite = static_cast<FIELDCODE>(state->field);
  if (state->pass_kind == 5) {
    return Citation_ReplaceMrg(file, state->marriage, cite, state->citation_number, item->source,
                               item->text.c_str(), item->page.c_str(), item->footnote.c_str(),
                               item->flag.c_str(), state->value_index, item->images, 0);
  }
  return Citation_ReplaceInd(file, state->individual, cite, state->citation_number, item->source,
                             item->text.c_str(), item->page.c_str(), item->footnote.c_str(),
                             item->flag.c_str(), state->value_index, item->images, 0);
}

// Marriage notes are stored through the husband, or through the wife when there is no husband. The
// text is not trimmed, and the answer is true in both cases, so a notes replacement is always
// counted.
bool write_notes(SrchRplState* state) {
  FamilyFile* file = state->file;
  if (state->pass_kind == 7) {
    std::uint32_t owner = Mrg_GetHusband(file, state->marriage);
    if (owner == 0) owner = Mrg_GetWife(file, state->marriage);
    Notes_SetMrgText(file, owner, state->marriage, state->text, true);
  } else {
    Notes_SetIndText(file, state->individual, state->text, true);
  }
  return true;
}

// Changes one text of the source held by g_source and writes the full set back, together with its
// images. Texts replaced earlier in the same source are still in the item and go along unchanged.
bool write_source(SrchRplState* state) {
  SourceItem* item = g_source;
  if (item == nullptr) return false;
  char text[kSourceCommentsUnits] = "";
  std::strncpy(text, state->text, sizeof text - 1);
  trim(text);
  const int k = state->item_kind - 12;
  // An empty title is refused before the item is touched, so the item still agrees with the stored
  // source when its other texts are written.
  if (k == 0 && text[0] == 0) return refuse(state, kMsgSrchRplEmptySourceTitle, state->parent);
  // Items 12 to 18 are the texts without the medium (position 3).
  const int field = k < kSourceMedium ? k : k + 1;
  // The new text must be in place before the pointers are collected, since the assignment can move
  // the string's characters to other memory.
  item->texts[field] = widen(text);
  const char16_t* texts[kMasterSourceTexts];
  for (int i = 0; i < kMasterSourceTexts; ++i) texts[i] = item->texts[i].c_str();
  MasterSource_SetFields(state->file, item->source, 0, texts, item->images);
  return true;
}

// Stores a text found by the books pass, chosen by item kind. The copy in text holds at most 128
// characters, enough for titles and item names; the caption and the view texts are taken from
// state->text again, because they may be longer.
bool write_book(SrchRplState* state) {
  FamilyFile* file = state->file;
  char text[kBookTitleSize] = "";
  std::strncpy(text, state->text, sizeof text - 1);
  switch (state->item_kind) {
    case 19: {
      if (text[0] == 0) return refuse(state, kMsgSrchRplEmptyBookTitle, state->parent);
      const std::uint32_t other = Book_FindByTitle(file, text);
      // Finding the same book again, as with an unchanged title, is no conflict; only another book
      // with the new title blocks it.
      if (other != 0 && other != state->book_index) {
        return refuse(state, kMsgSrchRplTitleUsed, state->parent);
      }
      Book_SetTitle(file, state->book, text);
      return true;
    }
    case 20:
      Book_SetText2(file, state->book, text);
      return true;
    case 21: {
      char caption[kCaptionSize] = "";
      std::strncpy(caption, state->text, sizeof caption - 1);
      trim(caption);
      return Rec_SetFieldFromText(file, state->attachment, kCaption, caption, state->dialog,
                                  replacing_all(state) ? 0 : 1) != 0;
    }
    case 22:
      trim(text);
      Book_SetItemName(file, state->book, state->book_item, text);
      return true;
    case 24:
      Book_SetItemName(file, state->book, state->book_item, text);
      return true;
    case 23:
    case 25:
      // The passes 10 and 12 write to g_style_set, but a book item keeps these texts under its own
      // record.
      Style_SetString(file, state->record, 0, 0, g_style_key, state->text);
      return true;
    default:
      return false;
  }
}

// An attachment in the album of an individual or a marriage (from slot 10 on) has had its
// caption searched with its owner.
bool searched_with_owner(FamilyFile* file, std::uint32_t attachment) {
  // An owner counts only when its number is in range and the record is live, since
  // SrchRpl_PassIndividuals visits no others. An attachment whose owner is gone, or which sits in
  // a slot below 10, has not been searched and gives false.
  const std::uint32_t ind = Attch_GetIndOwner(file, attachment, ATTCH_IND_OWNER);
  if (ind != 0 && ind < Ind_Limit(file) && Ind_IsLive(file, ind)) {
    const std::uint32_t count = Ind_GetAttachCount(file, ind);
    for (std::uint32_t slot = kFirstObjectSlot; slot <= count; ++slot) {
      if (Ind_GetAttach(file, ind, IND_ATTCHS, slot) == attachment) return true;
    }
  }
  const std::uint32_t mrg = Attch_GetMrgOwner(file, attachment, ATTCH_MRG_OWNER);
  // The range and the free check come before Rec_IsMarriage, so that the type is asked only of a
  // block in use. SrchRpl_PassMarriages filters by the same conditions.
  if (mrg != 0 && mrg < Block_GetCount(file) && !Block_IsFree(file, mrg) &&
      Rec_IsMarriage(file, mrg)) {
    const std::uint32_t count = Mrg_GetAttachCount(file, mrg);
    for (std::uint32_t slot = kFirstObjectSlot; slot <= count; ++slot) {
      if (Mrg_GetAttach(file, mrg, MRG_ATTCHS, slot) == attachment) return true;
    }
  }
  return false;
}

// The captions of the pictures and free captions placed on a book item (its stored placed
// items). A picture from someone's album was searched with its owner, and one placed on several
// items is searched once (`seen`): a caption offered twice would be replaced twice.
int scan_placed_captions(SrchRplState* state, const std::string& item_name,
                         std::set<std::uint32_t>* seen) {
  FamilyFile* file = state->file;
  ViewBoxList copy{};
  // The keys are copied out and the loaded list is freed before the first scan, so no replacement
  // runs while the list is held. The list is also freed after a failed load.
  std::vector<std::uint32_t> attachments;
  if (BoxPos_Load(file, &copy, state->record, kBoxPosPlacedKind, false, nullptr)) {
    const BoxPosHeader header = BoxPos_ReadHeader(copy);
    const BoxPosEntry* entries = BoxPos_Entries(copy);
    for (std::uint16_t k = 0; entries != nullptr && k < header.count; ++k)
      attachments.push_back(entries[k].key);
  }
  BoxPos_FreeCopy(&copy);
  SrchRpl_SetLocation(state, item_name.c_str(), 0);
  int result = 0;
  for (std::uint32_t a : attachments) {
    if (a == 0 || a >= Block_GetCount(file) || !Attch_IsAttch(file, a)) continue;
    // insert reports false for a number already in the set. The set belongs to the whole books
    // pass, so a picture placed in two books is offered once.
    if (!seen->insert(a).second || searched_with_owner(file, a)) continue;
    state->attachment = a;
    result = scan(state, 21, Rec_GetFieldText(file, a, kCaption), kCaptionSize);
    if (result != 0) break;
  }
  state->attachment = 0;
  return result;
}

// The book's text pages from the first of them on, searched by the text editor in their own
// views with the frame's state: its answer ends the pass when the user closed the dialog or
// changed the pattern, and a cancel in the progress box ends the run as anywhere else.
int scan_text_items(SrchRplState* state, std::uint32_t book,
                    const std::vector<BookOutlineRow>& rows) {
  // Finds the outline row to start from. A book without any text page returns 0 before the state
  // is touched.
  std::uint32_t first = 0;
  while (first < rows.size() && BookItem_ViewKind(rows[first].type) != kViewKindTextEditor) ++first;
  if (first == rows.size()) return 0;
  state->item_kind = 26;
  state->book = book;
  const bool stopped = Book_ReplaceFrom(state->parent, state->file, book, first);
  // These two answers must be tested before stopped: they go up as ordinary results, and only a
  // stop without either of them is treated as a cancel.
  if (state->action == kSrchRplClose || state->action == kSrchRplStartOver) return state->action;
  if (stopped) Error(kErrCancelled, 0);
  return 0;
}

}  // namespace

// The sizes count the terminator, as SrchRpl_ReplaceAt expects: code 63 gives 11, so 10 characters
// fit, and a code not listed gives 257, so 256 fit.
std::uint32_t SrchRpl_FieldMax(std::uint32_t code) {
  switch (code) {
    case 1:
    case 2:
      return 49;
    case 53:
    case 59:
    case 60:
    case 61:
    case 62:
    case 64:
    case 65:
    case 209:
      return 81;
    case 63:
      return 11;
    case 55:
      return 201;
    case 280:
      return 26;
    default:
      return 257;
  }
}

// Either part can be left out, the string with id 0 and the name with null. A longer line is cut
// to one less than the size of the array, so copying size() + 1 bytes brings the terminator along
// and stays inside it.
void SrchRpl_SetLocation(SrchRplState* state, const char* name, unsigned string_id) {
  std::string line = string_id != 0 ? String_Load(string_id) : "";
  if (name != nullptr) line += name;
  const std::size_t most = state->location.size() - 1;
  if (line.size() > most) line.resize(most);
  std::memcpy(state->location.data(), line.c_str(), line.size() + 1);
}

// Splices first and stores second, because the writers read the new text from state->text. The
// result is false only when the new text does not fit the limit. A refused write gives true with
// the old text back in place, so the message about length is not shown for it.
bool SrchRpl_ApplyReplacement(SrchRplState* state, std::uint32_t* position, std::uint32_t limit) {
  std::vector<char> work(limit, 0);
  const auto match_length = static_cast<std::uint32_t>(std::strlen(state->pattern));
  // Needed when the write is refused. With "Ann" in "Ann Lee" replaced by "Josephine" the position
  // is already 9, past the end of the restored 7 characters, and has to go back to 0 + 3.
  std::vector<char> before(state->text, state->text + std::strlen(state->text) + 1);
  if (!SrchRpl_ReplaceAt(state->text, state->replacement, match_length, state->match_start,
                         position, work.data(), limit)) {
    return false;
  }
  bool written = false;
  switch (state->pass_kind) {
    case 0:
    case 4:
      written = write_field(state);
      break;
    case 1:
    case 5:
      written = write_citation(state);
      break;
    case 2:
    case 6: {
      const std::uint32_t codes[3] = {kCaption, kCategory, kDescription};
      // Items 3 to 5 and 9 to 11 both become 0 to 2, the order of the codes above: item 10 in pass
      // 6 gives 10 - 9 = 1, the category.
      const int k = (state->item_kind - (state->pass_kind == 6 ? 9 : 3)) % 3;
      written = Rec_SetFieldFromText(state->file, state->attachment, codes[k], state->text,
                                     state->dialog, replacing_all(state) ? 0 : 1) != 0;
      break;
    }
    case 3:
    case 7:
      // The notes window's own text is stored by the window.
      written = state->context == kSrchRplContextNotes &&
                        (state->pass_kind == 3 ? state->individual == state->editor_individual
                                               : state->marriage == state->editor_marriage)
                    ? true
                    : write_notes(state);
      break;
    case 8:
      written = write_source(state);
      break;
    case 9:
      written = write_book(state);
      break;
    case 10:
    case 12:
      Style_SetString(state->file, g_style_set, 0, 0, g_style_key, state->text);
      written = true;
      break;
    case 11:
      // SrchRpl_PassTodo scans the note as item 29 and the category as item 30, and each has its
      // own setter.
      if (state->item_kind == 29) {
        TodoList_SetText203(state->file, static_cast<std::uint32_t>(state->todo_number),
                            state->text);
      } else {
        TodoList_SetText204(state->file, static_cast<std::uint32_t>(state->todo_number),
                            state->text);
      }
      written = true;
      break;
    default:
      break;
  }
  if (written) {
    ++state->replacements;
    state->changed = 1;
  } else {
    // A refused text stays as stored; scanning goes on behind the match.
    std::memcpy(state->text, before.data(), before.size());
    *position = std::min<std::uint32_t>(state->match_start + match_length,
                                        static_cast<std::uint32_t>(before.size() - 1));
  }
  return true;
}

// Walks the numbers from 1 to one below the limit; 0 stands for no record in the state. Progress
// moves before the live check, so unused numbers count as well. The shares of the passes that call
// tick, 45, 35, 10, 7 and 3, add up to 100.
int SrchRpl_PassIndividuals(SrchRplState* state) {
  FamilyFile* file = state->file;
  const TypeList fields(file, false);
  const ClearOnExit clear{&state->individual};
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t id = 1; id < limit; ++id) {
    tick(state, id - 1, limit - 1, 45);
    if (!Ind_IsLive(file, id)) continue;
    state->individual = static_cast<std::int32_t>(id);
    const int result =
        pass_record(state, ind_name(file, id), false, fields.codes(), fields.count());
    if (result != 0) return result;
  }
  return 0;
}

// Marriages are looked for among all blocks of the file, so the progress counts blocks, and free
// blocks and other records are passed over. The fact types are listed once for the whole pass.
int SrchRpl_PassMarriages(SrchRplState* state) {
  FamilyFile* file = state->file;
  const TypeList fields(file, true);
  const ClearOnExit clear{&state->marriage};
  const std::uint32_t blocks = Block_GetCount(file);
  for (std::uint32_t id = 1; id < blocks; ++id) {
    tick(state, id - 1, blocks - 1, 35);
    if (Block_IsFree(file, id) || !Rec_IsMarriage(file, id)) continue;
    state->marriage = static_cast<std::int32_t>(id);
    std::string name;
    if (std::uint32_t husband = Mrg_GetHusband(file, id)) name = ind_name(file, husband);
    if (std::uint32_t wife = Mrg_GetWife(file, id)) {
      // The joining string is added only behind a husband's name; with one partner missing, the
      // location shows the other name alone.
      if (!name.empty()) name += String_Load(kStringAnd);
      name += ind_name(file, wife);
    }
    const int result = pass_record(state, name, true, fields.codes(), fields.count());
    if (result != 0) return result;
  }
  return 0;
}

int SrchRpl_PassSources(SrchRplState* state) {
  FamilyFile* file = state->file;
  const std::uint32_t count = MasterSource_Count(file);
  // The source numbers are copied before the first scan, so a write during the loop cannot change
  // which sources are visited or in what order.
  std::vector<std::uint32_t> sources;
  sources.reserve(count);
  for (std::uint32_t k = 0; k < count; ++k) sources.push_back(MasterSource_At(file, k));
  state->pass_kind = 8;
  for (std::uint32_t k = 0; k < sources.size(); ++k) {
    tick(state, k, count, 10);
    SourceItem item;
    item.source = sources[k];
    // The outer vector may grow and move its elements, but each inner vector keeps its own storage
    // when moved, so the pointers collected in texts stay valid.
    std::vector<std::vector<char16_t>> buffers;
    char16_t* texts[kMasterSourceTexts];
    for (int i = 0; i < kMasterSourceTexts; ++i) {
      buffers.emplace_back(kMasterSourceTextUnits[i], 0);
      texts[i] = buffers.back().data();
    }
    MasterSource_GetFields(file, item.source, texts, &item.images);
    for (int i = 0; i < kMasterSourceTexts; ++i) item.texts[i] = texts[i];
    state->citation_entry = static_cast<std::int32_t>(item.source);
    SrchRpl_SetLocation(state, nullptr, kLocSource);
    g_source = &item;
    int result = 0;
    for (int i = 0; i < kMasterSourceTexts && result == 0; ++i) {
      if (i == kSourceMedium) continue;
      // Leaves no gap for the medium at position 3: text 2 is item 14 and text 4 is item 12 + 3 =
      // 15. write_source turns this back, 15 - 12 = 3 and then field 4.
      const int item_kind = 12 + (i < kSourceMedium ? i : i - 1);
      result = scan(state, item_kind, narrow_whole(item.texts[i], kMasterSourceTextUnits[i]),
                    static_cast<std::uint32_t>(kMasterSourceTextUnits[i]));
    }
    g_source = nullptr;
    if (result != 0) return result;
  }
  return 0;
}

// The first book of the list is treated apart: its title and second text are not offered, its
// items are located by their own names instead of the book's title, and those names are scanned as
// item 22 rather than 24, which makes write_book trim them.
int SrchRpl_PassBooks(SrchRplState* state) {
  FamilyFile* file = state->file;
  const std::vector<std::uint32_t> books = Book_All(file);
  std::set<std::uint32_t> seen;
  state->pass_kind = 9;
  for (std::uint32_t j = 0; j < books.size(); ++j) {
    tick(state, j, static_cast<std::uint32_t>(books.size()), 7);
    char title[kBookTitleSize] = "";
    Book_GetTitle(file, books[j], title, sizeof title);
    state->book = books[j];
    const std::string book_location = std::string(String_Load(kLocBook)) + title;
    int result = 0;
    if (j > 0) {
      // Looked up before the title can change, so that write_book can tell this book from another
      // one that already has the new title.
      state->book_index = static_cast<std::uint16_t>(Book_FindByTitle(file, title));
      SrchRpl_SetLocation(state, book_location.c_str(), 0);
      result = scan(state, 19, title, kBookTitleSize);
      if (result == 0) {
        char text2[kBookTitleSize] = "";
        Book_GetText2(file, books[j], text2, sizeof text2);
        result = scan(state, 20, text2, kBookTitleSize);
      }
    }
    if (result != 0) return result;
    const std::vector<BookOutlineRow> rows = Book_ReadOutline(file, books[j]);
    for (const BookOutlineRow& row : rows) {
      state->book = books[j];
      state->book_item = row.slot;
      // With a record of 0 only the item's name is scanned; the placed captions, the title and the
      // footnote are all read through the record.
      state->record = Book_GetItemRecord(file, books[j], row.slot);
      SrchRpl_SetLocation(state, j > 0 ? book_location.c_str() : row.name.c_str(), 0);
      result = scan(state, j > 0 ? 24 : 22, row.name, kBookTitleSize);
      if (result == 0 && state->record != 0) result = scan_placed_captions(state, row.name, &seen);
      std::vector<char> text(kWholeTextRead, 0);
      if (result == 0 && state->record != 0) {
        // The key must be set before the scan, because write_book reads it while the scan is still
        // running. The limit of 101 used below leaves 100 characters for the title.
        g_style_key = kViewTitleKey;
        Style_GetString(file, state->record, 0, 0, kViewTitleKey, text.data(), text.size());
        result = scan(state, 25, whole(text), 101);
      }
      if (result == 0 && state->record != 0) {
        g_style_key = kViewFootnoteKey;
        Style_GetString(file, state->record, 0, 0, kViewFootnoteKey, text.data(), text.size());
        result = scan(state, 23, whole(text), 255);
      }
      if (result != 0) return result;
    }
    // Called once for each book, after all its rows, since Book_ReplaceFrom is given the first
    // text page and goes on from there.
    const int result_text = scan_text_items(state, books[j], rows);
    if (result_text != 0) return result_text;
  }
  return 0;
}

int SrchRpl_PassTodo(SrchRplState* state) {
  FamilyFile* file = state->file;
  const std::uint32_t count = TodoList_Count(file);
  state->pass_kind = 11;
  SrchRpl_SetLocation(state, nullptr, kLocTodo);
  for (std::uint32_t n = 1; n <= count; ++n) {
    std::vector<char> note(kWholeTextRead, 0);
    std::vector<char> category(kWholeTextRead, 0);
    if (TodoList_GetTexts(file, n, note.data(), note.size(), category.data(), category.size()) ==
        0) {
      continue;
    }
    state->todo_number = static_cast<std::int32_t>(n);
    int result = scan(state, 29, whole(note), kTodoNoteLimit);
    if (result == 0) result = scan(state, 30, whole(category), kTodoCategoryLimit);
    if (result != 0) return result;
  }
  return 0;
}

// Goes through the sets 1 to 54 and offers the title and then the footnote of each; a number
// without a set is skipped. Location, set and key must all be in place before the scan, as the box
// and the write use them during it.
int SrchRpl_PassViewTexts(SrchRplState* state) {
  FamilyFile* file = state->file;
  state->pass_kind = 10;
  for (int n = 1; n <= kViewStyleSets; ++n) {
    tick(state, static_cast<std::uint32_t>(n - 1), kViewStyleSets, 3);
    const StyleSet set = Style_GetSet(file, n);
    if (set == 0) continue;
    g_style_set = set;
    SrchRpl_SetLocation(state, nullptr, kLocViewTitle);
    g_style_key = kViewTitleKey;
    // An inherited text comes back empty from own_view_text, and scan then answers 0, so the
    // footnote is still tried.
    int result = scan(state, 27, own_view_text(file, n, kViewTitleKey), 101);
    if (result == 0) {
      SrchRpl_SetLocation(state, nullptr, kLocViewFootnote);
      g_style_key = kViewFootnoteKey;
      result = scan(state, 28, own_view_text(file, n, kViewFootnoteKey), 255);
    }
    if (result != 0) return result;
  }
  return 0;
}

// Offers six texts of one style set. SrchRpl_PassViewTexts visits set 4 as well, but with the
// title and footnote keys, which are not among these six, so no text is offered twice.
int SrchRpl_PassFamGroupTexts(SrchRplState* state) {
  FamilyFile* file = state->file;
  state->pass_kind = 12;
  const StyleSet set = Style_GetSet(file, kFamGroupSet);
  if (set == 0) return 0;
  g_style_set = set;
  SrchRpl_SetLocation(state, nullptr, kLocFamGroup);
  for (int k = 0; k < 6; ++k) {
    std::vector<char> text(kWholeTextRead, 0);
    // Set before the scan, since a replacement is written under g_style_key. A limit of 102 leaves
    // 101 characters.
    g_style_key = kFamGroupKeys[k];
    Style_GetString(file, set, 0, 0, kFamGroupKeys[k], text.data(), text.size());
    const int result = scan(state, 31 + k, whole(text), 102);
    if (result != 0) return result;
  }
  return 0;
}
