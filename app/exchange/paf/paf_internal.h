// What the two importers share: the import log with its two counters, the build context, the
// assembly of names and places from pieces, titles, reference numbers, notes and the road
// through the temporary family file. Not for other folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/win/types.h"
#include "wrapper/date_packed.h"

struct FamilyFile;

// ---- Strings of the importers (resources/gvxstr32/paf_import.rc).
enum PafString : unsigned {
  kPafStrPhraseUnknown = 16124,  // a phrase date read as unknown
  kPafStrLinkOther = 16125,      // a parents link of another letter
  kPafStrLinkSecondBirth = 16126,
  kPafStrSuffixFirst = 16128,  // name suffixes 16128-16139
  kPafStrSuffixLast = 16139,
  kPafStrNotesCutInd = 16140,
  kPafStrNotesCutMrg = 16141,
  kPafStrSourceShortened = 16142,
  kPafStrLogHeader = 16144,
  kPafStrShortenedTo = 16145,
  kPafStrSecondKind = 16146,
  kPafStrFirstKind = 16147,
  kPafStrDateOf = 16148,
  kPafStrFactChristening = 16149,  // fact names of codes 10-14
  kPafStrReasonYear = 16154,
  kPafStrReasonMonth = 16155,
  kPafStrNotKept = 16156,
  kPafStrFactSealingSpouse = 16157,
  kPafStrReasonDouble = 16158,
  kPafStrReadAsDouble = 16159,
  // Problems of a damaged database (numbers and chains).
  kPafStrBadReference = 16860,   // %s1 names %s2 %s3, which the database does not hold
  kPafStrChainLoop = 16861,      // a chain of %s1 of %s2 comes back on itself
  kPafStrChainLong = 16862,      // a chain longer than its records
  kPafStrRecordMissing = 16863,  // %s1 record %d2 is not placed by the database's block maps
  kPafStrCountTooHigh = 16864,   // the header counts more %s1 than the blocks hold
  kPafStrNotesFileRefused = 16865,
  kPafStrWhatIndividual = 16866,  // names of what a reference points at, 16866-16872
  kPafStrWhatMarriage = 16867,
  kPafStrWhatSource = 16868,
  kPafStrWhatNotes = 16869,
  kPafStrWhatCitation = 16870,
  kPafStrWhatLink = 16871,
  kPafStrWhatText = 16872,
  kPafStrWhatRepository = 16873,
  kPafStrWhatPiece = 16874,
  kPafStrSubmitterAfn = 16875,
  kPafStrTheDatabase = 16876,
  kPafStrPhraseFirst = 16563,  // phrase words 16563-16581
};

// The limits of the texts the importers store.
constexpr std::size_t kPafNameChars = 48;
constexpr std::size_t kPafPlaceChars = 256;
constexpr std::size_t kPafNotesChars = 29999;

// ---- The import log.

class PafLog {
 public:
  PafLog() = default;
  ~PafLog();
  PafLog(const PafLog&) = delete;
  PafLog& operator=(const PafLog&) = delete;

  // Zeroes the counters and creates the log beside family_path (its name, extension LST); a log
  // that cannot be created is silent, and entries are still counted. Writes the header.
  void Open(const char* db_path, const char* family_path);
  void Close();
  const std::string& Path() const { return path_; }

  void First(const std::string& text);
  void Second(const std::string& text);
  // The wrapped text, as the entries write it.
  void Wrapped(const std::string& text);

  // A date that could not be kept as it was (reason 1 month, 2 year, 3 double-date mark, 4 not
  // read), of the fact code of an individual or a marriage.
  void Date(FamilyFile* file, unsigned code, std::uint32_t ind, std::uint32_t mrg, int reason);
  void Abbreviated(const std::string& before, const std::string& after);
  void NotesCut(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg);
  void SourceShortened(const std::string& title);
  // A reference that names a record the database does not hold.
  void BadReference(const std::string& owner, unsigned what, std::uint32_t number);
  void ChainBroken(const std::string& owner, unsigned what, bool loop);

  std::int32_t first() const { return first_; }
  std::int32_t second() const { return second_; }

 private:
  void WriteLine(const std::string& piece);

  int handle_ = -1;
  std::string path_;
  std::string buffer_;
  std::int32_t first_ = 0;
  std::int32_t second_ = 0;
};

// The text of a string with the positional arguments filled in.
std::string PafText(unsigned id);
std::string PafFormat(unsigned id, const std::string& a, const std::string& b = "",
                      const std::string& c = "");
// The individual's name, or the couple's names, as the log shows them.
std::string PafPerson(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg);

// Who a problem belongs to: the individual's name, or "individual n" while it has none; for a
// marriage "marriage n" and the couple's names. record is the number in the database.
std::string PafOwner(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg, std::uint32_t record);

// The closing message (owner not null) and the outputs.
void PafLog_Finish(PafLog& log, HWND owner, const char* db_path, const char* family_path);

// ---- The kind table.

struct PafKindRow {
  int kind;
  unsigned code;
  unsigned label;
};
// Rows 1 to 15 (the five-file import uses 1 to 14).
extern const PafKindRow kPafKinds[15];

// ---- Building.

struct PafBuild {
  FamilyFile* file = nullptr;  // the build target
  PafLog* log = nullptr;
  // Commits while building keep a large import's changed pages out of memory, but a commit
  // cannot be rolled back: only a file the caller does not roll back is committed half-way.
  bool commit = false;
};
// Commits the build target when changes have spilled and it may be committed.
void Paf_CommitIfNeeded(PafBuild& b);

// A name (given names 1-3, surname) or a place (levels 1-4) from its four pieces: shortened
// when too long (each shortening logged), nothing when it still does not fit. The stored text.
std::string Paf_AssembleText(PafBuild& b, const std::string pieces[4], const char* separator,
                             std::size_t max, bool name);
void Paf_StoreName(PafBuild& b, std::uint32_t ind, const std::string pieces[4]);
void Paf_StorePlace(PafBuild& b, std::uint32_t ind, std::uint32_t mrg, unsigned code,
                    const std::string pieces[4]);
// A text into a line (or other text) field of an individual or a marriage; empty: nothing.
void Paf_StoreText(PafBuild& b, std::uint32_t ind, std::uint32_t mrg, unsigned code,
                   const std::string& text);
void Paf_StoreTitle(PafBuild& b, std::uint32_t ind, const std::string& title);
// The identifier's first 10 characters as the reference number unless it is all blanks.
void Paf_StoreRefNumber(PafBuild& b, std::uint32_t ind, const char* field, std::size_t size);
void Paf_StoreDate(PafBuild& b, std::uint32_t ind, std::uint32_t mrg, unsigned code,
                   PackedDate date);
// The date, line and citation parts of the individual's (marriage's) fact labelled with the
// string; 0 each when the file has no such fact.
struct PafFactParts {
  unsigned date = 0;
  unsigned line = 0;
  unsigned citations = 0;
};
PafFactParts Paf_IndFact(FamilyFile* file, unsigned label);
PafFactParts Paf_MrgFact(FamilyFile* file, unsigned label);
PafFactParts Paf_BuiltInParts(FamilyFile* file, unsigned date_code);
// The facts both databases give an individual, and a marriage, looked up once per import.
struct PafIndFacts {
  PafFactParts birth, death, christening, burial, baptism, endowment, sealing;
};
PafIndFacts Paf_IndividualFacts(FamilyFile* file);
struct PafMrgFacts {
  PafFactParts marriage, sealing;
};
PafMrgFacts Paf_MarriageFacts(FamilyFile* file);

// A child's birth relation to its parents, and the marriage status a flagged marriage gets.
constexpr std::uint8_t kPafRelationBirth = 0x22;
constexpr int kPafStatusYes = 2;

// Starts pass `n` of an import's five: its fifth of the wait box and its label.
void Paf_BeginPass(int n, const int (&labels)[5]);

// Notes text gathered up to kPafNotesChars (or a smaller limit).
class PafNotes {
 public:
  explicit PafNotes(std::size_t limit = kPafNotesChars) : limit_(limit) {}
  // Appends; false (and the notes count as cut) when the text does not fit whole. A break (more
  // than one character) that does not fit is not put in part.
  bool Add(const std::u16string& text, bool whole_or_nothing);
  bool AddChar(char16_t c);
  bool full() const { return cut_; }
  bool cut() const { return cut_; }
  void MarkCut() { cut_ = true; }
  const std::u16string& text() const { return text_; }
  std::string Narrow() const;

 private:
  std::size_t limit_;
  std::u16string text_;
  bool cut_ = false;
};
// Attaches the notes to the individual (mrg 0) or the marriage, logging a cut.
void Paf_AttachNotes(PafBuild& b, std::uint32_t ind, std::uint32_t mrg, const PafNotes& notes);

// Walks a chain of records from first: next(n) answers the following number (0 ends). Stops at
// a number outside 1..count, at a number met before, or after count steps; each logged through
// on_problem (true: loop). visit(n) answers false to stop early.
void Paf_WalkChain(std::uint32_t first, std::uint32_t count,
                   const std::function<bool(std::uint32_t)>& visit,
                   const std::function<std::uint32_t(std::uint32_t)>& next,
                   const std::function<void(bool loop, std::uint32_t bad)>& on_problem);

// A plain file name (no folder part, drive, "." or "..", device name or control character)
// found in the folder, in any case, as a regular file (not a link): its path, else empty.
// refused (may be null) is set when the name is not a plain file name.
std::string Paf_FindPlainFile(const std::string& folder, const std::string& name,
                              bool* refused = nullptr);

// ---- The road of an import.

// Runs build into the target or a temporary family file merged into it afterwards, with the
// undo step, the rollback on failure, the log and the closing message. build gets the build
// target.
void Paf_RunImport(FamilyFile* holder, HWND owner, FamilyFile* target, const char* db_path,
                   const char* family_path, int via_temp, std::int32_t* first, std::int32_t* second,
                   const std::function<void(PafBuild&)>& build);

// A database file read at offsets. Open raises the retryable 453 until it opens or the user
// gives up; Read raises 454 when the file ends before the bytes asked for.
class PafFile {
 public:
  PafFile() = default;
  ~PafFile() { Close(); }
  PafFile(const PafFile&) = delete;
  PafFile& operator=(const PafFile&) = delete;
  void Open(const std::string& path);
  void Close();
  std::uint64_t size() const { return size_; }
  void Read(std::uint64_t offset, void* buffer, std::size_t count);
  // Whether count bytes lie at offset.
  bool Holds(std::uint64_t offset, std::size_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }

 private:
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
};

// Little-endian reads from a record held in memory.
inline std::uint16_t PafU16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t PafU32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
// A NUL-ended text inside a field of size bytes.
std::string PafField(const unsigned char* p, std::size_t size);
