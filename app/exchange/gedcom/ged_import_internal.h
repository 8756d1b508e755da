// The import's own parts: the run's state, the line reader, the cross-reference table, the
// passes and the record readers, for the import's files and its tests. Other folders call only
// the driver (ged_import.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/exchange/gedcom/ged_context.h"
#include "app/exchange/gedcom/ged_dates.h"
#include "app/exchange/gedcom/ged_file.h"
#include "app/exchange/gedcom/ged_import.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "wrapper/date_packed.h"

// The tag stack: entry n + 1 holds the tag of the last line read at level n. Levels above
// kGedMaxLevel are refused (problem 4) so that no entry past the stack is ever written.
constexpr int kGedTagStackSize = 100;
constexpr int kGedMaxLevel = kGedTagStackSize - 2;

constexpr int kGedReadBufferBytes = 32000;
constexpr int kGedRepoSlotChars = 256;
constexpr int kGedNoteChars = 30000;

// Problem codes (log message 11800 + code).
enum GedProblem : int {
  kGedProbNoLevel = 1,
  kGedProbUnknownTag = 2,
  kGedProbUnexpectedRecord = 3,
  kGedProbLevelJump = 4,
  kGedProbNoXref = 5,
  kGedProbUndefinedXref = 6,
  kGedProbUnexpectedTag = 7,
  kGedProbBadSex = 9,
  kGedProbTwoSpouses = 10,
  kGedProbParents99 = 12,
  kGedProbEmptyTag = 13,
  kGedProbSexConflict = 14,
  kGedProbCharSet = 15,
  kGedProbNameCut = 16,
  kGedProbSlashes = 17,
  kGedProbChildren99 = 18,
  kGedProbMarriages99 = 19,
  kGedProbBadDate = 20,
  kGedProbDateKept = 21,
  kGedProbTextCut = 22,
  kGedProbNotTaken = 23,
  kGedProbNoTrailer = 25,
  kGedProbTooLong = 26,
  kGedProbNoEquivalent = 27,
  kGedProbValueNotTaken = 28,
  kGedProbSecondHeader = 30,
  kGedProbPictureMissing = 31,
  kGedProbNotAPicture = 32,
  kGedProbNoteTooLong = 36,
};
// Log messages of the import besides the problems.
enum GedLogMessage : unsigned {
  kGedLogTag = 37,
  kGedLogLine = 38,
  kGedLogUndefinedInd = 40,
  kGedLogUndefinedFam = 41,
  kGedLogImporting = 50,
  kGedLogHeader = 51,
  kGedLogRecords = 52,
  kGedLogFinishing = 53,
  kGedLogSource = 55,
  kGedLogDest = 56,
  kGedLogDate = 57,
  kGedLogCharSet = 58,
  kGedLogFile = 59,
};

// Cross-reference kinds.
enum GedXrefKind : std::uint32_t {
  kXrefIndividual = 0,
  kXrefFamily = 1,
  kXrefIndNote = 2,  // a note record pointed to by an individual (owner kind 0)
  kXrefFamNote = 3,  // by a family (owner kind 1)
  kXrefSource = 4,
  kXrefSourceNote = 6,  // by a master source (owner kind 4)
  kXrefRepository = 7,  // target: the repository's text slot
  kXrefRepoNote = 8,    // by a repository line inside a source (owner kind 4)
};

struct GedXref {
  std::uint32_t index = 0;
  std::uint32_t text = 0;  // offset in the pool
  std::uint32_t kind = 0;
  std::uint32_t target = 0;  // record id, text slot, or the owner entry's index
  std::uint32_t defined = 0;
};

// Entries are collected in file order; the order by (text, kind) is made once, when it is
// first needed after a change, instead of by moving entries at every insertion.
struct GedXrefTable {
  std::vector<GedXref> entries;
  std::vector<std::uint32_t> order;
  std::string pool = std::string(1, '\0');  // NUL-ended texts; offset 0 is never used
  // Open addressing by (text, kind): a slot holds the key's hash in its high half and the
  // entry's index + 1 in its low half (0: free), so that most probes decide without reading an
  // entry; a large file's ids are looked up millions of times.
  std::vector<std::uint64_t> slots;
  bool sorted = true;
};

// One piece of a fact's text line, waiting for the fact's other pieces.
struct GedTextPiece {
  std::uint32_t field = 0;
  GedTagId tag = 0;
  bool used = false;
  std::string text;
};

// The fact being filled: its type, which value of it, and the pieces of its text line.
struct GedPendingFact {
  std::vector<GedTextPiece> queue;
  std::string name;
  std::uint32_t individual = 0;
  std::uint32_t marriage = 0;
  GedTagId tag = 0;
  std::uint32_t code = 0xFFFE;  // none
  std::uint16_t valueIndex = 0;
  bool firstValue = false;
};

// The import's members of the run context (GedContext::import), owned by the driver.
struct GedImport {
  // The input.
  const char* text = nullptr;  // the text of an in-memory import (read in place)
  std::int64_t inputLength = 0;
  std::vector<unsigned char> readBuffer;
  int commitWhileReading = 0;
  int tempFile = 0;  // filling a temporary file: the header's fact labels are not written
  // The current line. The texts point into `line` and last until the next read.
  std::int32_t level = 0;
  std::int32_t baseLevel = 0;
  GedTagId tag = 0;
  GedTagId recordTag = 0;
  GedTagId lastTag = 0;  // the tag of the last line parsed
  const char* tagText = "";
  const char* xref = nullptr;
  const char* value = "";
  std::int32_t trailingBlanks = 0;  // blanks taken off the end of the value
  std::int32_t lineNumber = 0;
  std::int32_t pass = 0;
  std::int32_t problemCount = 0;
  bool ended = true;  // no current line: the input is exhausted
  GedTagId tagStack[kGedTagStackSize] = {};
  char raw[kGedLineLimit + 1] = {};
  char line[2 * kGedLineLimit + 8] = {};
  // Header results.
  char sourceProgram[kGedProgramChars + 1] = {};
  bool headerSeen = false;
  // The records.
  GedXrefTable xrefs;
  std::uint32_t lastIndividual = 0, lastMarriage = 0, lastSource = 0;
  std::uint32_t familyChildLines = 0;  // the current family's children placed by its lines
  // The options of set 10.
  int noUnderscore = 0, placeSpacing = 0, keepEnd = 0;
  GedPendingFact pending;
  bool denied = false;  // the event line being read said it did not happen ("DIV N")
  // The repository texts of pass 1, slot n at n - 1.
  std::vector<std::array<char16_t, kGedRepoSlotChars + 1>> repoTexts;
  // What a run looks up again and again, found once: the texts of the string library it names,
  // and the fact type of each name (by the owner's kind and the user-defined-only flag). The
  // fact labels do not change during a run but through the run itself, which these follow.
  std::unordered_map<unsigned, std::string> texts;
  std::unordered_map<std::string, std::uint32_t> factCodes;
  // The readings of the DATE values met so far: a file says the same few thousand dates again and
  // again, and reading one (parsed, then written back and compared) is a tenth of an import.
  // The reading depends on the value and the file's date preferences alone, which an import does
  // not change. Bounded, so that a file of ever new dates does not grow it without end.
  std::unordered_map<std::string, GedDateReading> dates;
  // Pictures in files of their own (OBJE) and associations (ASSO): what a pointer names is
  // placed when the third pass has read every record.
  struct Picture {
    std::u16string file, form, title;
    std::int32_t fileLine = 0;  // the FILE line's number, for the log
  };
  std::unordered_map<std::string, Picture> pictureRecords;
  struct PictureLink {
    std::uint32_t individual = 0, marriage = 0;
    std::string xref;
  };
  std::vector<PictureLink> pictureLinks;
  struct Association {
    std::uint32_t individual = 0, code = 0, target = 0;
    std::uint16_t valueIndex = 0;
    std::string relation;
  };
  std::vector<Association> associations;
  // The note an individual or family gathers (kNoteBufferUnits), kept for the whole run: made
  // afresh for each of thousands of notes, clearing it was most of a note's cost.
  std::vector<char16_t> noteText;
};

// The import's state of a context (its driver made it).
inline GedImport& GedImp(GedContext* context) { return *context->import; }
// A text of the string library, loaded once a run.
const std::string& GedImp_Text(GedContext* context, unsigned id);

// ---- The line reader.
// Reads lines until one that is not blank was parsed, or the input ends (then level and tag
// are 0 unless the last tag read was TRLR, and GedLine_AtEnd answers true).
void GedLine_Next(GedContext* context, int validate);
bool GedLine_AtEnd(GedContext* context);
// Splits the translated line into level, id, tag and value; false for a blank line or a line
// refused for its level.
bool GedLine_Parse(GedContext* context, int validate);
// An id between @ signs at the start of text: *out the id (none when text does not start with
// @); answers the rest.
char* GedLine_TakeXref(char* text, const char** out);
// The id between @ signs at the start of the value, the value left as it is; empty when the
// value starts with no @.
std::string GedLine_PointerOf(const char* value);
// Cuts the current line's value to its first length characters.
void GedLine_CutValue(GedContext* context, std::size_t length);
char* GedLine_SkipBlanks(char* text);
void GedLine_SetTag(GedContext* context, char* text, int validate);
void GedLine_SetValue(GedContext* context, char* text);
// Skips the current line and every line below it; the next line at its level or above is then
// current.
void GedLine_SkipSubtree(GedContext* context);
// The current value with its CONT and CONC lines, appended at position 0.
void GedLine_ReadText(GedContext* context, char16_t* buffer, int capacity);
// The current line's value and every line below it as text lines, appended to the buffer.
void GedLine_ReadStructureText(GedContext* context, char16_t* buffer, int capacity);
// Appends text at *position (the buffer holds capacity characters and a terminator); false when
// it was cut.
bool GedText_Append(char16_t* buffer, int capacity, int* position, const char* text);
bool GedText_AppendNote(char16_t* buffer, int* position, const char* text);
// Appends that many blanks (the blanks a value ended with, before its CONC piece).
bool GedText_AppendBlanks(char16_t* buffer, int capacity, int* position, int blanks);
// Counts and logs a problem of the current line (problems are reported in pass 3 only).
void GedImp_Problem(GedContext* context, int code);
void GedImp_ProblemSkip(GedContext* context, int code);

// The grammar's level loop. Every line one level below `level`, from the current line on, is
// handed to `line` with its tag while it is current; `line` reads past it and what stands below
// it. A line more than one level below is a problem and skipped. Ends with the next line at
// `level` or above current.
template <typename Line>
void GedImp_ChildrenBelow(GedContext* context, std::int32_t level, Line&& line);
// The lines below the current one, which is read past first.
template <typename Line>
void GedImp_Children(GedContext* context, Line&& line);

// ---- Grammar tables. A context of the GEDCOM grammar (a record, a structure) is read from a
// table of the tags it holds, each with the routine that reads its line, and each entry
// commented with the grammar line it implements. The routine is called with its line current
// and reads past it and everything below it. Lines whose tag the table does not hold go to the
// context's routine for other lines: the facts of a record, or a problem in the import log
// with the line's number. Reading is the context's own state (the record being filled, what it
// has read so far).
template <typename Reading>
struct GedRule {
  GedTagId tag;
  void (*read)(Reading& reading, GedTagId tag);
};

template <typename Reading, std::size_t N>
class GedGrammar {
 public:
  using Read = void (*)(Reading& reading, GedTagId tag);
  // The first entry of a tag wins.
  constexpr GedGrammar(const GedRule<Reading> (&rules)[N], Read other) : other_(other) {
    for (std::size_t i = N; i-- > 0;) reads_[rules[i].tag] = rules[i].read;
  }
  // Reads the current line by its tag.
  void Line(Reading& reading, GedTagId tag) const {
    const Read read = tag <= kGedLastTag ? reads_[tag] : nullptr;
    (read != nullptr ? read : other_)(reading, tag);
  }

 private:
  // By tag id, so that a line finds its entry without a search (most lines of a file are read
  // through these tables).
  Read reads_[kGedLastTag + 1] = {};
  Read other_;
};

// The lines one level below `level` read by the grammar (the level loop of GedImp_ChildrenBelow).
template <typename Reading, std::size_t N>
void GedImp_ReadBelow(GedContext* context, std::int32_t level,
                      const GedGrammar<Reading, N>& grammar, Reading& reading) {
  GedImp_ChildrenBelow(context, level, [&](GedTagId tag) { grammar.Line(reading, tag); });
}
// The lines below the current one, which is read past first.
template <typename Reading, std::size_t N>
void GedImp_ReadChildren(GedContext* context, const GedGrammar<Reading, N>& grammar,
                         Reading& reading) {
  GedImp_Children(context, [&](GedTagId tag) { grammar.Line(reading, tag); });
}
// Reading routines every context uses.
template <typename Reading>
void GedRead_Skip(Reading& reading, GedTagId /*tag*/) {
  GedLine_SkipSubtree(reading.context);
}
template <typename Reading>
void GedRead_Unexpected(Reading& reading, GedTagId /*tag*/) {
  GedImp_ProblemSkip(reading.context, kGedProbUnexpectedTag);
}
// The repository text pool.
int GedRepo_NewSlot(GedContext* context);
const char16_t* GedRepo_Text(GedContext* context, int slot);
void GedRepo_CollectText(GedContext* context, int* slot);

// ---- The cross-reference table.
void GedXref_Add(GedContext* context, const char* id, const char* owner, std::uint32_t kind,
                 std::uint32_t defined, std::uint32_t target);
const GedXref* GedXref_Find(GedContext* context, const char* id, std::uint32_t kind);
std::uint32_t GedXref_CountKind(GedContext* context, std::uint32_t kind);
const char* GedXref_Text(GedContext* context, const GedXref& entry);
// The entries in the order of (text, kind).
const std::vector<std::uint32_t>& GedXref_Order(GedContext* context);
void GedXref_CreateRecords(GedContext* context);
std::uint32_t GedXref_Individual(GedContext* context, const char* id);
std::uint32_t GedXref_Family(GedContext* context, const char* id);
std::uint32_t GedXref_Source(GedContext* context, const char* id);
std::uint32_t GedXref_Kind7(GedContext* context, const char* id);
std::uint32_t GedXref_NoteOwnerInd(GedContext* context, const char* id);
std::uint32_t GedXref_NoteOwnerFam(GedContext* context, const char* id);
std::uint32_t GedXref_NoteOwnerSrc(GedContext* context, const char* id);
std::uint32_t GedXref_Kind8Owner(GedContext* context, const char* id);
std::uint32_t GedXref_FirstIndividual(GedContext* context);
void GedXref_ReportUndefined(GedContext* context);
void GedXref_Free(GedContext* context);

// ---- Pictures and associations (ged_import_objects.cpp).
// An OBJE line of an individual or family (inline, or a pointer to an OBJE record): a picture
// record in the owner's scrapbook naming the file, its form and its title. An object without a
// file (held in the GEDCOM file itself) is left out; its BLOB line is logged as not taken.
void GedImp_Picture(GedContext* context, std::uint32_t individual, std::uint32_t marriage);
// 0 @X@ OBJE: what the pictures that point to it name.
void GedImp_PictureRecord(GedContext* context);
// An ASSO line of an individual: a fact "Associates" whose text names the relation and the
// associate ("Godmother: Ann Lee [12]", the associate's record number last).
void GedImp_Association(GedContext* context, std::uint32_t individual);
// At the end of the third pass: the pictures that point to records, after the owner's others,
// and the associations' texts from their associates' names.
void GedImp_PlaceObjects(GedContext* context);
// The associate's record number at the end of an association's text, 0 when there is none; the
// relation before it ("" when the text names none).
std::uint32_t GedAssociation_Parse(const std::string& text, std::string* relation);

// ---- The passes.
// Before pass 1: the character set from the byte-order mark or the header's CHAR line, so that
// the first pass reads the file's texts in the set they are written in.
void GedImp_SettleCharSet(GedContext* context);
void GedImp_Prescan(GedContext* context);
void GedImp_Pass(GedContext* context, int pass);
void GedImp_Header(GedContext* context);
void GedImp_SourceVersion(GedContext* context);
void GedImp_SchemaBlock(GedContext* context);
void GedImp_HeaderSchema(GedContext* context);
void GedImp_SchemaRecordType(GedContext* context, int individual, int pass1);
void GedImp_SchemaLabel(GedContext* context, int fact_index, int individual, int pass1);
void GedImp_FreeSchema(GedContext* context);

// ---- Facts, names, dates and places (ged_import_facts.cpp).
void GedImp_Fact(GedContext* context, std::uint32_t individual, std::uint32_t marriage);
void GedImp_FindFact(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
                     const char* name, std::uint32_t* code, std::uint16_t* value_index,
                     bool* first_value, int user_only);
void GedImp_BeginFact(GedContext* context, std::uint32_t code, std::uint16_t value_index,
                      std::uint32_t individual, std::uint32_t marriage, bool first_value,
                      GedTagId tag, const char* name);
void GedImp_SetPendingFact(GedContext* context, std::uint32_t code, std::uint16_t value_index,
                           std::uint32_t individual, std::uint32_t marriage, bool first_value,
                           GedTagId tag, const char* name);
// The next value of the individual's fact that the tag's display name names.
void GedImp_BeginTagFact(GedContext* context, std::uint32_t individual, GedTagId tag);
void GedImp_DefineFact(GedContext* context, std::uint32_t individual, std::uint32_t marriage);
void GedImp_TextField(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
                      std::uint32_t field, int max_length, int skip, int keep_empty, int direct);
void GedImp_PlaceText(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
                      std::uint32_t field, int max_length, int keep_empty, int direct);
void GedImp_QueueText(GedContext* context, std::uint32_t field, const std::string& text,
                      GedTagId tag);
void GedImp_FlushFactText(GedContext* context);
// Normalises the commas of a place (when the option asks) and cuts it to max characters.
std::string GedImp_FitPlace(GedContext* context, std::string text, int max_length, int normalise);
void GedImp_Event(GedContext* context, std::uint32_t individual, std::uint32_t marriage);
void GedImp_EventDetails(GedContext* context, std::uint32_t individual, std::uint32_t marriage);
PackedDate GedImp_Date(GedContext* context);
void GedImp_Address(GedContext* context, std::uint32_t individual);
void GedImp_Name(GedContext* context, std::uint32_t individual, int mode);
void GedImp_SetName(GedContext* context, std::uint32_t individual, const char* text,
                    std::uint32_t field, std::uint16_t value_index);
// A GEDCOM name (the surname between slashes) as the stored name text; *slashes the slashes it
// held, *cut set when it was shortened to fit.
std::string GedImp_ConvertName(GedContext* context, std::string text, int* slashes, bool* cut);
// Shortens a stored name text word by word to the limit; true when it was cut.
bool GedImp_CutName(std::string* text, std::size_t limit);
// Adds the current NOTE line (and its continuation) to the notes of the individual, or of the
// marriage when the individual is 0.
void GedImp_Notes(GedContext* context, std::uint32_t individual, std::uint32_t marriage);
// A citation read from a SOUR line below a name, fact or family.
struct GedCitation {
  std::uint32_t source = 0;  // the master source it names, 0 for none
  std::u16string text, page, comment;
  // A citation is kept only when it names a source or holds a text.
  bool HoldsAnything() const {
    return source != 0 || !text.empty() || !page.empty() || !comment.empty();
  }
};
// Reads the SOUR line and its sub-structure into *citation.
void GedImp_Citation(GedContext* context, GedCitation* citation);
// Attaches the citation, when it holds anything, to value value_index of the field of the
// individual (or of the marriage when the individual is 0).
void GedImp_AttachCitation(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
                           std::uint32_t field, std::uint16_t value_index,
                           const GedCitation& citation);

// ---- The record parsers of pass 3 (ged_import_records.cpp). Each starts on its level-0 line
// and returns with the next level-0 line (or the end) current.
// marriage: 0 for an INDI record; the family whose child line is being read otherwise.
void GedImp_Individual(GedContext* context, std::uint32_t marriage = 0);
bool GedImp_SetSex(GedContext* context, std::uint32_t individual, int sex);
void GedImp_ChildRelation(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
                          GedTagId tag);
void GedImp_Link(GedContext* context, std::uint32_t individual, std::uint32_t marriage);
void GedImp_LinkSpouse(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
                       GedTagId tag);
void GedImp_FamilyChild(GedContext* context, std::uint32_t marriage);
bool GedImp_TakeYesNo(GedContext* context, std::string* value);
void GedImp_Family(GedContext* context);
void GedImp_MasterSource(GedContext* context);
// A NOTE record (its level-0 line current) added to the notes of its owner.
void GedImp_NoteToIndividual(GedContext* context, std::uint32_t individual);
void GedImp_NoteToMarriage(GedContext* context, std::uint32_t marriage);
void GedImp_NoteToSource(GedContext* context, std::uint32_t source);
void GedImp_NoteToSourceLocation(GedContext* context, std::uint32_t source);

// For tests: a routine run at every level-0 line of pass 3 before it is dispatched, so that a
// test can fail a run after it has begun to write. None in the program.
using GedImpRecordHook = void (*)(GedContext* context);
void GedImp_SetRecordHook(GedImpRecordHook hook);

template <typename Line>
void GedImp_ChildrenBelow(GedContext* context, std::int32_t level, Line&& line) {
  GedImport& g = GedImp(context);
  while (!g.ended && g.level > level) {
    if (g.level > level + 1) {
      GedImp_ProblemSkip(context, kGedProbLevelJump);
      continue;
    }
    line(g.tag);
  }
}

template <typename Line>
void GedImp_Children(GedContext* context, Line&& line) {
  const std::int32_t level = GedImp(context).level;
  GedLine_Next(context, 1);
  GedImp_ChildrenBelow(context, level, line);
}
