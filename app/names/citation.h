// Citation lists: every fact value of an individual or a marriage carries a list of source
// citations, kept as one chain of 16-bit units. A citation is six fields, each a run of units
// ended by a 0 unit, stored in this order:
//   1 footnote            the printed footnote (callers pass at most 3200 characters)
//   2 citation text       quotation or summary (2000)
//   3 citation page       where in the source (256)
//   4 include-text flag   empty, or the single unit 1: the text goes into the footnote
//   5 master source       the MasterSource record number in reference form, always 4 units
//   6 images              the citation's source-image chain in reference form, empty for none
// Every operation takes and returns the four texts in the order text, page, footnote, flag.
//
// Reference form: a 32-bit number as four units, lowest byte first; byte b becomes
// ((0x10 | (b & 0x0F)) << 8) | (0x10 | (b >> 4)), so no unit is ever 0. 4779 (0x12AB) is
// 0x1B1A 0x1211 0x1010 0x1010. An empty field reads as 0.
//
// A list is its citations one after another. The last citation may lack terminators (the end
// of the list closes it); readers accept that and an append first completes it with empty
// fields. Counting: (0 units + 5) / 6, and one more when units follow the last whole citation
// (so 1 for a list without a 0 unit). A list holds at most 32767 units, so that its byte
// length fits in 16 bits; an append or replace that would pass that changes nothing.
//
// Where a list lives: the first value of a built-in fact keeps its chain reference in a fixed
// slot of a sub-record (chains typed by the citation code, owned by the record):
//   IND_SOURCE_0, IND_SOURCE_1            IND_GROUP_D bytes 0, 4
//   IND_SOURCE_2 ... IND_SOURCE_14        IND_GROUP_C bytes 0 ... 48
//   IND_DEATH_CAUSE_SOURCE, IND_MEDICAL_SOURCE   IND_GROUP_D bytes 12, 20
//   IND_NAME_SOURCE                       IND_GROUP_B byte 52
//   MRG_SOURCE_0 ... MRG_SOURCE_2         the marriage's MRG_GROUP_M bytes 4, 8, 12
// Every other value (index above 0, user-defined facts) keeps it in its FACTREF (fact_values.h),
// chains typed FACTREF_OTHER. Operations name the fact by any code of it and a value index.
//
// Work lists: each open file carries two 65534-byte work lists (0 for everyone, 1 for the
// citation dialog) in its run-time part; every operation loads the value's chain into one
// before it reads or changes it, and writes it back over the chain. Loading always reads the
// chain afresh, so nothing goes stale when the record layer, undo or redo rewrite a chain.
//
// Use counts: every citation that names a master source counts as one use of it
// (master_source.h). Appending or replacing adds a use, deleting or freeing gives it up.
// A family file may hold master sources marked deleted that citations still name (a count of
// them is kept in the header): while that count is not 0, counting, reading and the "any"
// test drop the citations that name such a source.
//
// Source images (the image chains, their attachments and owners) and the footnote format are
// the source tools' (CitationHooks); the defaults work on the chain alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/records/field_codes.h"

struct FamilyFile;

constexpr int kCitationFields = 6;
constexpr std::uint32_t kCitationMaxUnits = 32767;
constexpr std::uint32_t kCitationListBytes = 2 * kCitationMaxUnits;  // a work list's room
constexpr std::uint32_t kCitationRefUnits = 4;
constexpr std::uint16_t kCitationIncludeText = 1;  // the flag field's one unit when on

// Stored field order.
constexpr int kFieldFootnote = 0;
constexpr int kFieldText = 1;
constexpr int kFieldPage = 2;
constexpr int kFieldFlag = 3;
constexpr int kFieldSource = 4;
constexpr int kFieldImages = 5;

// Capacities in units, terminator included, of the buffers callers read fields into.
constexpr std::size_t kCitationTextUnits = 2001;
constexpr std::size_t kCitationPageUnits = 257;
constexpr std::size_t kCitationFootnoteUnits = 3201;
constexpr std::size_t kCitationFlagUnits = 3;
constexpr std::size_t kSourceTitleUnits = 151;
constexpr std::size_t kSourceAuthorUnits = 257;
constexpr std::size_t kSourcePubFactsUnits = 257;
constexpr std::size_t kSourceMediumUnits = 51;
constexpr std::size_t kSourceCallNumUnits = 257;
constexpr std::size_t kSourceLocationUnits = 257;
constexpr std::size_t kSourceCommentsUnits = 2001;
constexpr std::size_t kSourceQualityUnits = 257;
constexpr std::size_t kImagesFieldUnits = 11;

// The work lists.
constexpr int kCitationListGeneral = 0;
constexpr int kCitationListDialog = 1;

// Footnote format flag: the citation text is included.
constexpr unsigned kFootnoteWithText = 0x200;

// A scratch set: the buffers through which callers pass a citation and its master source's
// fields in and out. Two process-wide sets: the general one (reports, export, import, merge,
// record copy) and the dialog one (the citation dialog), which leaves the last three unused.
struct CitationScratch {
  char16_t text[kCitationTextUnits];
  char16_t page[kCitationPageUnits];
  char16_t footnote[kCitationFootnoteUnits];
  char16_t flag[kCitationFlagUnits];
  char16_t title[kSourceTitleUnits];
  char16_t author[kSourceAuthorUnits];
  char16_t pubfacts[kSourcePubFactsUnits];
  char16_t medium[kSourceMediumUnits];
  char16_t callnum[kSourceCallNumUnits];
  char16_t location[kSourceLocationUnits];
  char16_t comments[kSourceCommentsUnits];
  char16_t quality[kSourceQualityUnits];
  char16_t images_field[kImagesFieldUnits];
  std::uint32_t source;
  std::uint32_t images;
};
constexpr int kScratchGeneral = 0;
constexpr int kScratchDialog = 1;

// Start-up and shutdown: allocate and free both scratch sets (406 when memory is short).
void Citation_AllocBuffers();
void Citation_FreeBuffers();
// A scratch set; null before Citation_AllocBuffers.
CitationScratch* Citation_Scratch(int set);
// Empties every buffer of the general set and zeroes its two words.
void Citation_ClearBuffers();
// Empties every field of a scratch set.
void CitationScratch_Clear(CitationScratch* scratch);

// What the citations ask of the source tools is in the data layer's table of seams
// (Data_Hooks(), app/records/data_hooks.h): the image chains' count, freeing, owner and copy,
// and the footnote; until the source tools fill them, the built-in forms below serve.

// Start-up: gives the store the purge of unused master sources.
void Citation_InitModule();

// The images hooks with their defaults.
std::uint32_t SrcImages_Count(FamilyFile* file, std::uint32_t chain);
void SrcImages_Free(FamilyFile* file, std::uint32_t* chain);
void SrcImages_Put(FamilyFile* file, std::uint32_t* chain, std::uint32_t old_source,
                   std::uint32_t new_source);
void SrcImages_Copy(FamilyFile* file, FamilyFile* target, std::uint32_t* chain,
                    std::uint32_t* new_chain, std::uint32_t* new_owner);
void Citation_FormatFootnote(const CitationScratch& fields, unsigned flags, char16_t* out,
                             std::size_t capacity);
// Citation n (from 1) of value value_index of the field of an individual (marriage 0) or a
// marriage (marriage 1) as its footnote: the citation and its master source through the
// footnote builder, with the citation text whenever the citation has one; format passes its
// footnote mode and options on. out holds capacity units with the terminator; empty when there
// is no such citation. Composed in one scratch set of its own (the user-interface thread's).
void Citation_ComposeText(FamilyFile* file, std::uint32_t record, int marriage, FIELDCODE code,
                          std::uint32_t n, std::uint32_t value_index, unsigned format,
                          char16_t* out, std::size_t capacity);

// Reference form. EncodeRef writes four units (none for 0 when empty_for_zero) and answers how
// many; DecodeRef reads at most four units of a field of length units.
int Citation_EncodeRef(std::uint32_t value, char16_t* units, bool empty_for_zero);
std::uint32_t Citation_DecodeRef(const char16_t* units, std::size_t length);

// The header's count of master sources marked deleted but still cited.
std::uint32_t Citation_DeletedSourceCount(FamilyFile* file);

// ---- Work lists.

// Loads a chain into work list `list` (0 empties it). 523 for a chain longer than a list.
void Citation_LoadChain(FamilyFile* file, std::uint32_t chain, int list);
// The loaded list's units (little-endian bytes) and its length in units.
const unsigned char* Citation_ListBytes(FamilyFile* file, int list);
std::uint32_t Citation_ListUnits(FamilyFile* file, int list);
std::uint32_t Citation_CountInList(FamilyFile* file, int list);
// Master source of citation n (from 1) of the loaded list; 0 when there is none.
std::uint32_t Citation_NthInList(FamilyFile* file, std::uint32_t n, int list);
// The fields of citation n of the loaded list. Each output may be null; each is first set to
// empty or 0. Texts are cut to the capacities above (text, page, footnote, flag).
void Citation_ParseNth(FamilyFile* file, std::uint32_t n, std::uint32_t* source, char16_t* text,
                       char16_t* page, char16_t* footnote, char16_t* flag, std::uint32_t* images,
                       int list);
bool Citation_HasAttachment(FamilyFile* file, std::uint32_t n, int list);

// ---- Where a value's list lives.

// The value's chain, 0 when it has none (or the code names no citation field).
std::uint32_t Citation_ChainOfIndFact(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                                      std::uint32_t index);
std::uint32_t Citation_ChainOfMrgFact(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                                      std::uint32_t index);
// The fixed slot of the fact's first value, its sub-record made when missing; null when the
// code has no fixed slot. The address is valid until the next store call.
unsigned char* Citation_SlotOfIndFact(FamilyFile* file, std::uint32_t id, FIELDCODE code);
unsigned char* Citation_SlotOfMrgFact(FamilyFile* file, std::uint32_t mrg, FIELDCODE code);
// Loads the value's list into a work list, and writes the work list back over the value's
// chain (nothing when both are empty; an empty list frees the chain).
void Citation_LoadIndList(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t index,
                          int list);
void Citation_LoadMrgList(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t index,
                          int list);
void Citation_StoreIndList(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t index,
                           int list);
void Citation_StoreMrgList(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t index,
                           int list);

// ---- A value's citations.

// The number of citations, after dropping those whose master source is marked deleted
// (individuals: only while the file is clean or changed; marriages: in any mode).
std::uint32_t Citation_CountInd(FamilyFile* file, std::uint32_t id, FIELDCODE code,
                                std::uint32_t index, int list);
std::uint32_t Citation_CountMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code,
                                std::uint32_t index, int list);
// True when the value has a citation worth keeping: one with a live master source or a text.
bool Citation_AnyInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t index);
bool Citation_AnyMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t index);
// Citation n (from 1) of the value; outputs as Citation_ParseNth. A citation naming a master
// source marked deleted is dropped and reads as empty.
void Citation_GetNthInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n,
                        std::uint32_t* source, char16_t* text, char16_t* page, char16_t* footnote,
                        char16_t* flag, std::uint32_t index, std::uint32_t* images, int list);
void Citation_GetNthMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t n,
                        std::uint32_t* source, char16_t* text, char16_t* page, char16_t* footnote,
                        char16_t* flag, std::uint32_t index, std::uint32_t* images, int list);
// Appends a citation (null texts read as empty) and adds a use to its master source. False,
// with nothing stored and no use added, when the list would pass 32767 units or the value has
// nowhere to keep a list.
bool Citation_SetInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t source,
                     const char16_t* text, const char16_t* page, const char16_t* footnote,
                     const char16_t* flag, std::uint32_t index, std::uint32_t images, int list);
bool Citation_SetMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t source,
                     const char16_t* text, const char16_t* page, const char16_t* footnote,
                     const char16_t* flag, std::uint32_t index, std::uint32_t images, int list);
// Whether an append is allowed: the list is shorter than 32767 minus twice the new citation
// plus 12 (the dialog asks this before every append; stricter than the append).
bool Citation_FitsInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t source,
                      const char16_t* text, const char16_t* page, const char16_t* footnote,
                      const char16_t* flag, std::uint32_t index, std::uint32_t images, int list);
bool Citation_FitsMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t source,
                      const char16_t* text, const char16_t* page, const char16_t* footnote,
                      const char16_t* flag, std::uint32_t index, std::uint32_t images, int list);
// Whether citation n may be replaced by these fields.
bool Citation_FitsReplaceInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n,
                             std::uint32_t source, const char16_t* text, const char16_t* page,
                             const char16_t* footnote, const char16_t* flag, std::uint32_t index,
                             std::uint32_t images, int list);
bool Citation_FitsReplaceMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t n,
                             std::uint32_t source, const char16_t* text, const char16_t* page,
                             const char16_t* footnote, const char16_t* flag, std::uint32_t index,
                             std::uint32_t images, int list);
// Replaces citation n in place; a changed master source moves its use (and becomes the owner
// of the new image chain). False, changing nothing, when citation n does not exist or the list
// would pass 32767 units.
bool Citation_ReplaceInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n,
                         std::uint32_t source, const char16_t* text, const char16_t* page,
                         const char16_t* footnote, const char16_t* flag, std::uint32_t index,
                         std::uint32_t images, int list);
bool Citation_ReplaceMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t n,
                         std::uint32_t source, const char16_t* text, const char16_t* page,
                         const char16_t* footnote, const char16_t* flag, std::uint32_t index,
                         std::uint32_t images, int list);
// Deletes citation n with its images and gives up its use. The only citation of a name, birth
// or death value (of a marriage fact) with neither line nor date takes the value with it.
void Citation_DeleteNthInd(FamilyFile* file, std::uint32_t id, FIELDCODE code, std::uint32_t n,
                           std::uint32_t index, int list);
void Citation_DeleteNthMrg(FamilyFile* file, std::uint32_t mrg, FIELDCODE code, std::uint32_t n,
                           std::uint32_t index, int list);
// Frees a list whose fact or record goes: every citation gives up its use and loses its images,
// the chain is freed and *reference becomes 0.
void Citation_FreeChain(FamilyFile* file, std::uint32_t* reference);
