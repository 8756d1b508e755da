// The conversions both importers share (names and places from pieces, titles, reference numbers,
// dates, notes, chains, the notes file beside a five-file database) and the road of an import
// through the temporary family file and the merge.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "app/exchange/paf/paf_import.h"
#include "app/exchange/paf/paf_internal.h"
#include "app/names/prefs.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRollBackLevel = 6;

bool SameNoCase(const std::string& a, const std::string& b) {
  // The lengths are compared first because std::equal, given only the start of b, would otherwise
  // read past a shorter b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Empty pieces take no separator with them: "John", "", "", "Smith" joined by a blank gives "John
// Smith".
std::string Joined(const std::string pieces[4], const char* separator) {
  std::string out;
  for (int i = 0; i < 4; ++i) {
    if (pieces[i].empty()) continue;
    if (!out.empty()) out += separator;
    out += pieces[i];
  }
  return out;
}

// Two words within the first 17 characters: a run of non-blanks, blanks, then a non-blank.
bool TwoWords(const std::string& surname) {
  const std::string head = surname.substr(0, 17);
  std::size_t i = 0;
  while (i < head.size() && head[i] != ' ') ++i;
  // An empty surname or one that starts with a blank does not count as two words.
  if (i == 0) return false;
  while (i < head.size() && head[i] == ' ') ++i;
  // Stopping before the end means a second word was found: "Van Dyke" passes, "Smith" followed by
  // blanks does not.
  return i < head.size();
}

}  // namespace

// Takes the text up to the first zero byte or the full size, so a field that fills its width needs
// no terminator.
std::string PafField(const unsigned char* p, std::size_t size) {
  std::size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Joins the non-empty pieces and, while the result is too long, shortens them from the third back
// to the first. With a limit of 12, "John Paul Smith" (15) becomes "John P. Smith" (13) and then
// "J. P. Smith" (11). The last piece is never shortened, and an empty result means that nothing
// fitted or nothing was given.
std::string Paf_AssembleText(PafBuild& b, const std::string pieces_in[4], const char* separator,
                             std::size_t max, bool name) {
  std::string pieces[4] = {pieces_in[0], pieces_in[1], pieces_in[2], pieces_in[3]};
  int count = 0;
  for (const std::string& p : pieces) count += p.empty() ? 0 : 1;
  if (count == 0) return "";
  // The fence keeps a surname of several words whole when the name is parsed.
  if (name && TwoWords(pieces[3])) pieces[3] = "\\" + pieces[3] + "\\";
  auto total = [&] {
    // The count taken at the start stays right, since shortening leaves two characters and never
    // empties a piece. The fence's backslashes count towards the length.
    std::size_t n = std::size_t(count - 1) * std::strlen(separator);
    for (const std::string& p : pieces) n += p.size();
    return n;
  };
  for (int i = 2; i >= 0 && total() > max; --i) {
    // The short form is itself two characters, so shortening such a piece gains nothing; this also
    // passes over empty ones.
    if (pieces[i].size() <= 2) continue;
    const std::string before = Joined(pieces, separator);
    pieces[i] = pieces[i].substr(0, 1) + ".";
    if (b.log != nullptr) b.log->Abbreviated(before, Joined(pieces, separator));
  }
  if (total() > max) return "";
  return Joined(pieces, separator);
}

void Paf_StoreText(PafBuild& b, std::uint32_t ind, std::uint32_t mrg, unsigned code,
                   const std::string& text) {
  // Code 0 and kNoSuchFact both mean the fact has no such field, so callers may pass a part they
  // did not find.
  if (code == 0 || code == kNoSuchFact || text.empty()) return;
  // The setters take a writable buffer, hence the copy of the caller's text.
  std::string copy = text;
  if (ind != 0) {
    Ind_SetFieldFromText(b.file, ind, code, 0, copy.data(), nullptr, 0);
  } else if (mrg != 0) {
    Mrg_SetFieldFromText(b.file, mrg, code, 0, copy.data(), nullptr, 0);
  }
}

void Paf_StoreName(PafBuild& b, std::uint32_t ind, const std::string pieces[4]) {
  Paf_StoreText(b, ind, 0, IND_NAME, Paf_AssembleText(b, pieces, " ", kPafNameChars, true));
}

void Paf_StorePlace(PafBuild& b, std::uint32_t ind, std::uint32_t mrg, unsigned code,
                    const std::string pieces[4]) {
  // Checked before assembling, so that no abbreviation is logged for a place that has nowhere to
  // go.
  if (code == 0 || code == kNoSuchFact) return;
  Paf_StoreText(b, ind, mrg, code, Paf_AssembleText(b, pieces, ", ", kPafPlaceChars, false));
}

// A title found among the suffix strings, in any case, is added to the stored name: "John Smith"
// with a listed "JR" becomes "John Smith, JR". Anything else goes to the title field.
void Paf_StoreTitle(PafBuild& b, std::uint32_t ind, const std::string& title) {
  if (title.empty()) return;
  for (unsigned id = kPafStrSuffixFirst; id <= kPafStrSuffixLast; ++id) {
    const std::string suffix = PafText(id);
    if (suffix.empty() || !SameNoCase(suffix, title)) continue;
    const char* current = Ind_GetFactText(b.file, ind, IND_NAME, 0);
    const std::string name = std::string(current != nullptr ? current : "") + ", " + title;
    // A suffix that would make the name too long is dropped, and the name stays as it was; it does
    // not become a title instead.
    if (name.size() <= kPafNameChars) Paf_StoreText(b, ind, 0, IND_NAME, name);
    return;
  }
  Paf_StoreText(b, ind, 0, IND_TITLE, title);
}

void Paf_StoreRefNumber(PafBuild& b, std::uint32_t ind, const char* field, std::size_t size) {
  // The field may fill its width without a zero byte, so the length is bounded by its size and by
  // 10 characters.
  std::string id(field, strnlen(field, std::min<std::size_t>(size, 10)));
  if (id.find_first_not_of(' ') == std::string::npos) return;
  Paf_StoreText(b, ind, 0, IND_REF_NUM, id);
}

void Paf_StoreDate(PafBuild& b, std::uint32_t ind, std::uint32_t mrg, unsigned code,
                   PackedDate date) {
  if (code == 0 || code == kNoSuchFact) return;
  if (ind != 0) {
    Ind_SetFactDate(b.file, ind, code, date_low(date), date_high(date));
  } else if (mrg != 0) {
    Mrg_SetFactDate(b.file, mrg, code, date_low(date), date_high(date));
  }
}

// Finds the text line and citation list that belong to the fact with this date code. An answer of
// kNoSuchFact, or the date code itself, counts as no such part and becomes 0, which the storing
// functions skip.
PafFactParts Paf_BuiltInParts(FamilyFile* file, unsigned date_code) {
  PafFactParts parts;
  if (date_code == 0 || date_code == kNoSuchFact) return parts;
  parts.date = date_code;
  const FIELDCODE line = Field_FactPart(file, FIELDCODE(date_code), kValueTextLine);
  const FIELDCODE cites = Field_FactPart(file, FIELDCODE(date_code), kValueCitationList);
  parts.line = line != kNoSuchFact && line != date_code ? line : 0;
  parts.citations = cites != kNoSuchFact && cites != date_code ? cites : 0;
  return parts;
}

PafFactParts Paf_IndFact(FamilyFile* file, unsigned label) {
  const FIELDCODE date = Fact_FindCustomInd(file, String_Load(label), kValueDate);
  return Paf_BuiltInParts(file, date);
}

PafFactParts Paf_MrgFact(FamilyFile* file, unsigned label) {
  const FIELDCODE date = Fact_FindCustomMrg(file, String_Load(label), kValueDate);
  return Paf_BuiltInParts(file, date);
}

// Labels of the ordinances and events the databases store as facts of their own.
constexpr unsigned kLabelChristening = 11531;
constexpr unsigned kLabelBurial = 11523;
constexpr unsigned kLabelBaptism = 11515;
constexpr unsigned kLabelEndowment = 11553;
constexpr unsigned kLabelSealingParents = 11661;
constexpr unsigned kLabelSealingSpouse = 11613;

PafIndFacts Paf_IndividualFacts(FamilyFile* file) {
  // The order is part of the contract: IndividualDetails unpacks these by position.
  return {Paf_BuiltInParts(file, IND_DATE_0),     Paf_BuiltInParts(file, IND_DATE_1),
          Paf_IndFact(file, kLabelChristening),   Paf_IndFact(file, kLabelBurial),
          Paf_IndFact(file, kLabelBaptism),       Paf_IndFact(file, kLabelEndowment),
          Paf_IndFact(file, kLabelSealingParents)};
}

PafMrgFacts Paf_MarriageFacts(FamilyFile* file) {
  return {Paf_BuiltInParts(file, MRG_DATE_0), Paf_MrgFact(file, kLabelSealingSpouse)};
}

void Paf_BeginPass(int n, const int (&labels)[5]) {
  // Five passes share a scale of 100, so pass 2 runs from 40 to 60.
  WaitBox_SetRange(n * 20, n * 20 + 20);
  WaitBox_SetLabel(labels[n]);
}

// Once cut_ is set, nothing more is accepted, so no later text can land after a gap. With
// whole_or_nothing a line break is never split: with one character of room left, "\r\n" adds
// nothing and marks the notes as cut.
bool PafNotes::Add(const std::u16string& text, bool whole_or_nothing) {
  if (cut_) return false;
  // Both adding methods keep text_ within limit_, so this subtraction cannot wrap.
  const std::size_t room = limit_ - text_.size();
  if (text.size() <= room) {
    text_ += text;
    return true;
  }
  if (!whole_or_nothing) text_ += text.substr(0, room);
  cut_ = true;
  return false;
}

bool PafNotes::AddChar(char16_t c) {
  if (cut_) return false;
  // Text that fills the limit exactly is not cut; the first character beyond it is what sets the
  // mark.
  if (text_.size() >= limit_) {
    cut_ = true;
    return false;
  }
  text_ += c;
  return true;
}

std::string PafNotes::Narrow() const {
  std::string out(text_.size(), '\0');
  // Keeps the low byte of each unit, which undoes the widening of single bytes; a unit above 0xFF
  // loses its high part.
  for (std::size_t i = 0; i < text_.size(); ++i) out[i] = char(text_[i] & 0xFF);
  return out;
}

void Paf_AttachNotes(PafBuild& b, std::uint32_t ind, std::uint32_t mrg, const PafNotes& notes) {
  // Cut notes are logged, and the part that fitted is still stored below.
  if (notes.cut() && b.log != nullptr) b.log->NotesCut(b.file, ind, mrg);
  if (ind != 0) {
    Notes_SetIndText(b.file, ind, notes.text().c_str());
  } else if (mrg != 0) {
    Notes_SetMrgText(b.file, mrg, notes.text().c_str());
  }
}

// Follows a chain of record numbers until 0, a false from visit, or a problem. With count 5 and
// links 3, 4, 3 it visits 3 and 4, then reports a loop at 3. What was visited before a problem
// stays done.
void Paf_WalkChain(std::uint32_t first, std::uint32_t count,
                   const std::function<bool(std::uint32_t)>& visit,
                   const std::function<std::uint32_t(std::uint32_t)>& next,
                   const std::function<void(bool loop, std::uint32_t bad)>& on_problem) {
  std::set<std::uint32_t> seen;
  std::uint32_t n = first;
  for (std::uint32_t steps = 0; n != 0; ++steps) {
    // The range is tested before visit, so a bad number is never used to read a record.
    if (n > count) {
      on_problem(false, n);
      return;
    }
    if (!seen.insert(n).second) {
      on_problem(true, n);
      return;
    }
    if (steps >= count) {
      on_problem(false, n);
      return;
    }
    if (!visit(n)) return;
    // Asked for only after visit has returned, because the caller's next may read the link from
    // the buffer that visit filled.
    n = next(n);
  }
}

std::string Paf_FindPlainFile(const std::string& folder, const std::string& name,
                              bool* refused_out) {
  bool ignored = false;
  bool& refused = refused_out != nullptr ? *refused_out : ignored;
  // Set in advance so that each early return below reports a refusal; it is cleared once the name
  // passes, which lets a caller tell a refused name from a missing file.
  refused = true;
  if (name.empty() || name == "." || name == "..") return "";
  for (unsigned char c : name) {
    if (c < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
        c == '<' || c == '>' || c == '|') {
      return "";
    }
  }
  // Device names, with or without an extension, never name a file.
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = char(std::toupper(static_cast<unsigned char>(c)));
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
  for (const char* device : kDevices) {
    // The stem is compared whole: "nul.txt" is refused, while "COMMON.TXT" is an ordinary name.
    if (stem == device) return "";
  }
  if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
      stem[3] >= '0' && stem[3] <= '9') {
    return "";
  }
  refused = false;
  std::error_code error;
  // The folder is scanned rather than the path opened, so that case does not matter, and the name
  // is returned as it is spelled on disk. A folder that cannot be read gives an empty result.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!SameNoCase(it->path().filename().string(), name)) continue;
    // A link could lead out of the folder: only a regular file itself is read.
    const fs::file_status status = fs::symlink_status(it->path(), error);
    // The first entry with a matching name decides: if it is a folder or a link, the search ends
    // with nothing.
    if (error || !fs::is_regular_file(status)) return "";
    return it->path().string();
  }
  return "";
}

void Paf_CommitIfNeeded(PafBuild& b) {
  if (b.commit) DB_CommitGuarded(b.file);
}

void PafFile::Open(const std::string& path) {
  Close();
  // If Error returns, opening is tried again, so Open comes back only with an open file.
  for (;;) {
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ != nullptr) break;
    Error(kErrPafOpen, 1);
  }
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  size_ = error ? 0 : std::uint64_t(size);
}

void PafFile::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  size_ = 0;
}

// Fills the whole buffer or raises an error. Callers get no result to test and use the record at
// once, so a short read must not pass as success.
void PafFile::Read(std::uint64_t offset, void* buffer, std::size_t count) {
  if (file_ == nullptr || !Holds(offset, count) || fseeko(file_, off_t(offset), SEEK_SET) != 0 ||
      std::fread(buffer, 1, count, file_) != count) {
    Error(kErrPafShort, 0);
  }
}

// Runs the build inside an error frame and puts the two log counts in first and second. They are
// -1 unless the import ends normally, and either pointer may be null.
void Paf_RunImport(FamilyFile* holder, HWND owner, FamilyFile* target, const char* db_path,
                   const char* family_path, int via_temp, std::int32_t* first, std::int32_t* second,
                   const std::function<void(PafBuild&)>& build) {
  if (first != nullptr) *first = -1;
  if (second != nullptr) *second = -1;
  PafLog log;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Undo_Begin(target, 0);
    if (!via_temp) Prefs_SetLdsFormats(target, 1);
    PafBuild b;
    b.file = target;
    b.log = &log;
    // The holder is the file rolled back on failure, so commits during the build are held back
    // when it is also the target.
    b.commit = holder == nullptr || holder != b.file;
    log.Open(db_path, family_path);
    WaitBox_Begin();
    build(b);
    WaitBox_End();
    Undo_Begin(target, 0);
    // The counts are taken before PafLog_Finish is handed the log.
    const std::int32_t counted_first = log.first();
    const std::int32_t counted_second = log.second();
    PafLog_Finish(log, owner, db_path, family_path);
    if (first != nullptr) *first = counted_first;
    if (second != nullptr) *second = counted_second;
  });
  // The log is declared outside the frame, so it can be closed here on success and failure alike,
  // before any error is passed on.
  log.Close();
  if (code == 0) return;
  // Reset again, because a failure may come after the counts were written.
  if (first != nullptr) *first = -1;
  if (second != nullptr) *second = -1;
  if (holder != nullptr) Undo_RollBack(holder, kRollBackLevel);
  // The error goes on to the caller's handler once the outputs, the log and the holder have been
  // dealt with.
  ErrorLongJmp(code);
}
