// The five-file database: fixed-size records in INDIV2.DAT (individuals), MARR2.DAT
// (marriages), NAME2.DAT (text pieces), NOTES2.DAT (chained notes records) and NAMADD2.DAT (the
// submitter's address), read in five passes.
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/exchange/paf/paf_import.h"
#include "app/exchange/paf/paf_internal.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/field_table.h"
#include "wrapper/files.h"
#include "wrapper/label_table.h"
#include "wrapper/wait_box.h"

namespace fs = std::filesystem;

namespace {

// File names (labels 367-371).
constexpr int kLabelIndividuals = 367;
constexpr int kLabelMarriages = 368;
constexpr int kLabelPieces = 369;
constexpr int kLabelNotes = 370;
constexpr int kLabelAddress = 371;

// Layouts. Record n of a file of record size s starts at n * s; record 0 of the individuals and
// marriages files holds the count as ASCII digits in bytes 1-10.
constexpr std::size_t kIndSize = 92;
constexpr std::size_t kMrgSize = 28;
constexpr std::size_t kPieceSize = 21;
// The first two bytes of a piece record are passed over, which leaves at most 19 characters of
// text.
constexpr std::size_t kPieceText = 2;
constexpr std::size_t kNotesSize = 256;
constexpr std::size_t kAddressSize = 224;
constexpr std::size_t kCountBytes = 11;

// Individual record.
constexpr std::size_t kIndSurname = 0;
constexpr std::size_t kIndGiven = 2;  // three pieces
constexpr std::size_t kIndTitle = 8;
constexpr std::size_t kIndSex = 10;
// Each of the four events takes 12 bytes, 4 for the date and 8 for the place, so they lie back to
// back at 11, 23, 35 and 47 and end at 59, where the baptism begins.
constexpr std::size_t kIndBirth = 11;  // 4-byte date, then four place pieces
constexpr std::size_t kIndChristening = 23;
constexpr std::size_t kIndDeath = 35;
constexpr std::size_t kIndBurial = 47;
// The three ordinances take 5 bytes each: 3 for the date and 2 for the piece number, hence 59, 64
// and 69.
constexpr std::size_t kIndBaptism = 59;  // 3-byte date, then a temple piece
constexpr std::size_t kIndEndowment = 64;
constexpr std::size_t kIndSealing = 69;
constexpr std::size_t kIndParents = 78;
constexpr std::size_t kIndIdentifier = 80;
constexpr std::size_t kIndIdentifierSize = 10;
constexpr std::size_t kIndNotes = 90;

// Marriage record.
constexpr std::size_t kMrgHusband = 0;
constexpr std::size_t kMrgWife = 2;
constexpr std::size_t kMrgDate = 6;  // 4-byte date, then four place pieces
constexpr std::size_t kMrgSealing = 18;
constexpr std::size_t kMrgFlag = 27;

// Address texts and the items of property set 4 they go to.
constexpr struct {
  // Offset plus size must stay within kAddressSize, the length of the buffer in ReadAddress; the
  // last text ends exactly there, 216 + 8 = 224.
  std::size_t offset;
  std::size_t size;
  StyleKey item;
} kAddressTexts[] = {{0, 41, 73},   {41, 41, 74},  {82, 41, 75}, {123, 41, 76},
                     {164, 26, 77}, {190, 26, 79}, {216, 8, 80}};
constexpr int kAddressSet = 4;

// Progress labels of the five passes.
constexpr int kPassLabels[5] = {16290, 16291, 16292, 16293, 16294};

// Imports in two rounds: the first two passes create empty individuals and marriages and remember
// their new numbers in inds_ and mrgs_, indexed by the database's record number; the later passes
// read the same records again and fill them in. References between records can point forwards, so
// the targets have to exist before any link is made.
class MultiImport {
 public:
  MultiImport(PafBuild& b, const std::string& folder) : b_(b), folder_(folder) {}

  void Run() {
    ReadAddress();
    ind_.Open(Path(kLabelIndividuals));
    mrg_.Open(Path(kLabelMarriages));
    pieces_.Open(Path(kLabelPieces));
    notes_.Open(Path(kLabelNotes));
    // Piece numbers are 16 bits wide, so records beyond that range could not be named. Record 0 is
    // counted here: 210 bytes give 10 pieces, of which Piece accepts 1 to 9.
    piece_count_ = std::uint32_t(std::min<std::uint64_t>(pieces_.size() / kPieceSize, 0xFFFF));
    // Unlike piece_count_, notes_count_ is the highest valid record number, because Paf_WalkChain
    // accepts n up to and including its count: 2560 bytes hold 10 records, so the limit is 9. The
    // test for zero keeps an empty file from wrapping round on the subtraction.
    const std::uint64_t notes_records = notes_.size() / kNotesSize;
    notes_count_ =
        notes_records > 0 ? std::uint32_t(std::min<std::uint64_t>(notes_records - 1, 0xFFFF)) : 0;
    Pass(0, [&] { CreateIndividuals(); });
    Pass(1, [&] { CreateMarriages(); });
    // This pass links children to their parents' marriage through mrgs_, so both creating passes
    // must have run.
    Pass(2, [&] { IndividualDetails(); });
    Pass(3, [&] { MarriageDetails(); });
    // Ordering comes last because it compares marriage dates, which the pass before it stores, and
    // one individual may belong to several marriages.
    Pass(4, [&] { OrderMarriages(); });
  }

 private:
  std::string Path(int label) const {
    const std::string found = Paf_FindPlainFile(folder_, Label(label));
    // When the folder search finds nothing, the joined path is still returned, so that
    // PafFile::Open is the one to report the failure.
    return found.empty() ? (fs::path(folder_) / Label(label)).string() : found;
  }

  template <typename Work>
  void Pass(int n, Work work) {
    Paf_BeginPass(n, kPassLabels);
    work();
  }

  void ReadAddress() {
    PafFile address;
    address.Open(Path(kLabelAddress));
    unsigned char record[kAddressSize];
    // The address is record 1, so the read starts one whole record into the file.
    address.Read(kAddressSize, record, sizeof record);
    const StyleSet set = Style_GetSet(b_.file, kAddressSet);
    for (const auto& t : kAddressTexts) {
      const std::string text = PafField(record + t.offset, t.size);
      // Empty texts are skipped, which leaves the item's present setting in the family file as it
      // is.
      if (!text.empty()) Style_SetString(b_.file, set, 0, 0, t.item, text.c_str());
    }
  }

  // Reads the count from record 0: blanks after byte 0 are skipped and digits are taken up to the
  // first other character, so a field of blanks followed by 42 gives 42, and one with no digits
  // gives 0.
  static std::uint16_t Count(PafFile& file) {
    unsigned char head[kCountBytes] = {};
    file.Read(0, head, sizeof head);
    std::size_t i = 1;
    while (i < kCountBytes && head[i] == ' ') ++i;
    std::uint32_t n = 0;
    for (; i < kCountBytes && head[i] >= '0' && head[i] <= '9'; ++i) n = n * 10 + (head[i] - '0');
    return std::uint16_t(n);
  }

  void CreateIndividuals() {
    ind_count_ = Count(ind_);
    // One slot more than the count lets the record number serve directly as the index; slot 0
    // stays unused.
    inds_.assign(ind_count_ + 1u, 0);
    unsigned char r[kIndSize];
    for (std::uint32_t n = 1; n <= ind_count_; ++n) {
      WaitBox(n, ind_count_, 1);
      ind_.Read(std::uint64_t(n) * kIndSize, r, sizeof r);
      // A record marked 'D' gets no individual and its slot stays 0. Later passes take that 0 as
      // "skip", and a spouse reference to it is dropped without a log entry.
      if (r[kIndSex] == 'D') continue;
      inds_[n] = Fam_NewIndividual(b_.file, r[kIndSex] == 'M' ? 1 : r[kIndSex] == 'F' ? 2 : 0);
    }
  }

  void CreateMarriages() {
    mrg_count_ = Count(mrg_);
    mrgs_.assign(mrg_count_ + 1u, 0);
    unsigned char r[kMrgSize];
    for (std::uint32_t n = 1; n <= mrg_count_; ++n) {
      WaitBox(n, mrg_count_, 1);
      mrg_.Read(std::uint64_t(n) * kMrgSize, r, sizeof r);
      // As with individuals, the slot stays 0, and a child whose parents field names this marriage
      // is not linked.
      if (r[kMrgFlag] == 'D') continue;
      mrgs_[n] = Fam_NewMarriage(b_.file);
    }
  }

  // The text of piece n; a number past the pieces file is logged for the owner.
  std::string Piece(std::uint16_t n, std::uint32_t ind, std::uint32_t mrg) {
    // Number 0 means an empty piece and is not an error, so it is not logged.
    if (n == 0) return "";
    if (n >= piece_count_) {
      b_.log->BadReference(Owner(ind, mrg), kPafStrWhatPiece, n);
      return "";
    }
    unsigned char r[kPieceSize];
    pieces_.Read(std::uint64_t(n) * kPieceSize, r, sizeof r);
    return PafField(r + kPieceText, kPieceSize - kPieceText);
  }

  void Pieces(const unsigned char* at, std::string out[4], std::uint32_t ind, std::uint32_t mrg) {
    for (int i = 0; i < 4; ++i) out[i] = Piece(PafU16(at + 2 * i), ind, mrg);
  }

  // A 3-byte date (with the double-date byte when four) into the field.
  void Date(const unsigned char* d, bool four, std::uint32_t ind, std::uint32_t mrg,
            unsigned code) {
    if (code == 0) return;
    // The three bytes pack 12 bits of year, 5 of month, 5 of day and 2 of kind, high bits first.
    // Bytes 73 A3 90 (hex) give year 115 * 16 + 10 = 1850, month 3 * 2 + 1 = 7, day 4 and kind 0.
    const int year = d[0] * 16 + (d[1] >> 4);
    const int month = (d[1] & 0x0F) * 2 + (d[2] >> 7);
    const int day = (d[2] >> 2) & 0x1F;
    const int kind = d[2] & 3;
    int increment = 0;
    // A double date is stored under the later year: 1750 with a fourth byte of 1 becomes 1751. Any
    // other nonzero value is logged but still adds just one year.
    if (four && d[3] != 0) {
      if (d[3] != 1) b_.log->Date(b_.file, code, ind, mrg, 3);
      increment = 1;
    }
    // A month past 12 is no month at all: storing it would make a date no dialog can show.
    if (month > 12) {
      b_.log->Date(b_.file, code, ind, mrg, 1);
      return;
    }
    // Years 1 to 99 are logged and not stored. Year 0 passes on, so a date holding only a month or
    // a day is kept.
    if (year >= 1 && year <= 99) {
      b_.log->Date(b_.file, code, ind, mrg, 2);
      return;
    }
    // With no year, month or day there is no date, whatever the kind bits say, and the field is
    // left unset.
    if (year == 0 && month == 0 && day == 0) return;
    Paf_StoreDate(b_, ind, mrg, code,
                  DateSet(std::uint16_t(year + increment), std::uint16_t(month), std::uint16_t(day),
                          std::uint16_t(kind)));
  }

  void Event(const unsigned char* r, std::size_t at, std::uint32_t ind, const PafFactParts& f) {
    Date(r + at, true, ind, 0, f.date);
    std::string place[4];
    Pieces(r + at + 4, place, ind, 0);
    Paf_StorePlace(b_, ind, 0, f.line, place);
  }

  void Ordinance(const unsigned char* r, std::size_t at, std::uint32_t ind, std::uint32_t mrg,
                 const PafFactParts& f) {
    Date(r + at, false, ind, mrg, f.date);
    if (f.line != 0) Paf_StoreText(b_, ind, mrg, f.line, Piece(PafU16(r + at + 3), ind, mrg));
  }

  void IndividualDetails() {
    // The names bind by position, so their order must match the order in which Paf_IndividualFacts
    // returns the facts.
    const auto [birth, death, christening, burial, baptism, endowment, sealing] =
        Paf_IndividualFacts(b_.file);
    unsigned char r[kIndSize];
    for (std::uint32_t n = 1; n <= ind_count_; ++n) {
      WaitBox(n, ind_count_, 1);
      // Owner uses this number in log messages, so it has to be set before the first Piece call
      // for the record.
      ind_record_ = n;
      const std::uint32_t ind = inds_[n];
      if (ind == 0) continue;
      ind_.Read(std::uint64_t(n) * kIndSize, r, sizeof r);
      std::string name[4];
      for (int i = 0; i < 3; ++i) name[i] = Piece(PafU16(r + kIndGiven + 2 * i), ind, 0);
      // The surname comes first in the record but goes last in the array: Paf_AssembleText joins
      // in array order and never shortens the last piece.
      name[3] = Piece(PafU16(r + kIndSurname), ind, 0);
      Paf_StoreName(b_, ind, name);
      // The name must already be stored, because a title that is a known suffix is appended to it.
      Paf_StoreTitle(b_, ind, Piece(PafU16(r + kIndTitle), ind, 0));
      Event(r, kIndBirth, ind, birth);
      Event(r, kIndDeath, ind, death);
      Event(r, kIndChristening, ind, christening);
      Event(r, kIndBurial, ind, burial);
      Ordinance(r, kIndBaptism, ind, 0, baptism);
      Ordinance(r, kIndEndowment, ind, 0, endowment);
      Ordinance(r, kIndSealing, ind, 0, sealing);
      Paf_StoreRefNumber(b_, ind, reinterpret_cast<const char*>(r + kIndIdentifier),
                         kIndIdentifierSize);
      Notes(r, ind);
      const std::uint16_t parents = PafU16(r + kIndParents);
      // A number past the marriages file is logged; one that names a skipped marriage falls
      // through both tests silently.
      if (parents > mrg_count_) {
        b_.log->BadReference(Owner(ind, 0), kPafStrWhatMarriage, parents);
      } else if (parents != 0 && mrgs_[parents] != 0) {
        Mrg_InsertChild(b_.file, mrgs_[parents], kPafRelationBirth, ind, 0, 0);
      }
      Paf_CommitIfNeeded(b_);
    }
  }

  // The notes chain, then the file named by the identifier beside the database.
  void Notes(const unsigned char* r, std::uint32_t ind) {
    const std::uint16_t first = PafU16(r + kIndNotes);
    // Without a chain nothing is attached, and the file named by the identifier is not looked for
    // either.
    if (first == 0) return;
    PafNotes notes;
    // State 0 is the start of a line, 1 is inside text and 2 is after one zero byte that followed
    // text. It lives outside the walk because a line may run on from one record into the next.
    int state = 0;
    bool ended = false;
    unsigned char record[kNotesSize];
    Paf_WalkChain(
        first, notes_count_,
        [&](std::uint32_t n) {
          notes_.Read(std::uint64_t(n) * kNotesSize, record, sizeof record);
          // Bytes 0 and 1 hold the number of the next record. Text starts at byte 2, or at byte 3
          // in the first record of the chain.
          for (std::size_t i = n == first ? 3 : 2; i < kNotesSize && !ended; ++i) {
            const unsigned char c = record[i];
            if (c == 0) {
              // Text, 0, 0 ends a line, while text, 0, 1 ends a line and adds a blank one. A zero
              // at the start of a line ends this record's text; the walk then goes on to the next
              // record.
              if (state == 1) {
                state = 2;
              } else if (state == 2) {
                ended = !notes.Add(u"\r\n", true);
                state = 0;
              } else {
                break;
              }
            } else if (c == 1) {
              if (state != 2) break;
              ended = !notes.Add(u"\r\n\r\n", true);
              state = 0;
            } else {
              if (state == 2) break;
              ended = !notes.AddChar(char16_t(c));
              state = 1;
            }
          }
          // Once the notes are full, returning false stops the walk without reporting a problem.
          return !ended;
        },
        [&](std::uint32_t) { return std::uint32_t(PafU16(record)); },
        [&](bool loop, std::uint32_t bad) {
          const std::string who = Owner(ind, 0);
          if (loop || bad <= notes_count_) {
            b_.log->ChainBroken(who, kPafStrWhatNotes, loop);
          } else {
            b_.log->BadReference(who, kPafStrWhatNotes, bad);
          }
        });
    // Notes already cut have no room left, so the further file is not opened.
    if (!notes.cut()) AppendIdentifierFile(r, ind, notes);
    Paf_AttachNotes(b_, ind, 0, notes);
  }

  // The identifier's first 9 characters may name a text file of further notes. Only a plain
  // file name inside the database's folder is read: a name with a folder part, a drive, ".." or
  // a device would read any file on the machine into notes that may later be exported.
  void AppendIdentifierFile(const unsigned char* r, std::uint32_t ind, PafNotes& notes) {
    std::string name = PafField(r + kIndIdentifier, 9);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) return;
    bool refused = false;
    const std::string path = Paf_FindPlainFile(folder_, name, &refused);
    if (refused) {
      b_.log->Second(PafFormat(kPafStrNotesFileRefused, name, Owner(ind, 0)));
      return;
    }
    // A missing file is normal, since most identifiers need not name one; only a refused name is
    // logged.
    if (path.empty()) return;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return;
    for (int c; (c = std::fgetc(f)) != EOF;) {
      // Bytes are added unchanged, without the 0 and 1 line codes of the chained records, until
      // the notes are full.
      if (!notes.AddChar(char16_t(c))) break;
    }
    std::fclose(f);
  }

  // Turns a spouse's record number into the new individual's number. 0 tells MarriageDetails to
  // attach nobody, whether the field is empty, out of range or names a skipped record.
  std::uint32_t Spouse(std::uint16_t n, std::uint32_t mrg) {
    if (n == 0) return 0;
    if (n > ind_count_) {
      b_.log->BadReference(Owner(0, mrg), kPafStrWhatIndividual, n);
      return 0;
    }
    return inds_[n];
  }

  void MarriageDetails() {
    const auto [marriage, sealing] = Paf_MarriageFacts(b_.file);
    unsigned char r[kMrgSize];
    for (std::uint32_t n = 1; n <= mrg_count_; ++n) {
      WaitBox(n, mrg_count_, 1);
      mrg_record_ = n;
      const std::uint32_t mrg = mrgs_[n];
      if (mrg == 0) continue;
      mrg_.Read(std::uint64_t(n) * kMrgSize, r, sizeof r);
      if (const std::uint32_t husband = Spouse(PafU16(r + kMrgHusband), mrg)) {
        Fam_AttachSpouse(b_.file, husband, mrg, 1, 1);
      }
      if (const std::uint32_t wife = Spouse(PafU16(r + kMrgWife), mrg)) {
        Fam_AttachSpouse(b_.file, wife, mrg, 0, 1);
      }
      Date(r + kMrgDate, true, 0, mrg, marriage.date);
      std::string place[4];
      Pieces(r + kMrgDate + 4, place, 0, mrg);
      Paf_StorePlace(b_, 0, mrg, marriage.line, place);
      Ordinance(r, kMrgSealing, 0, mrg, sealing);
      if (r[kMrgFlag] == 'Y') Mrg_SetStatus(b_.file, mrg, MRG_STATUS, kPafStatusYes);
      // The children were linked in the individuals pass, which also stored their birth dates, so
      // they can be ordered here.
      Mrg_SortChildrenByBirth(b_.file, mrg);
      Paf_CommitIfNeeded(b_);
    }
  }

  void OrderMarriages() {
    for (std::uint32_t n = 1; n <= ind_count_; ++n) {
      WaitBox(n, ind_count_, 1);
      if (inds_[n] == 0) continue;
      Ind_SortMarriagesByDate(b_.file, inds_[n]);
      Paf_CommitIfNeeded(b_);
    }
  }

  // Names the record for a log message. The record number follows the same choice as the owner:
  // the individual's if ind is given, otherwise the marriage's.
  std::string Owner(std::uint32_t ind, std::uint32_t mrg) const {
    return PafOwner(b_.file, ind, mrg, ind != 0 ? ind_record_ : mrg_record_);
  }

  PafBuild& b_;
  std::uint32_t ind_record_ = 0, mrg_record_ = 0;  // the records being read
  std::string folder_;
  PafFile ind_, mrg_, pieces_, notes_;
  std::uint32_t ind_count_ = 0, mrg_count_ = 0, piece_count_ = 0, notes_count_ = 0;
  std::vector<std::uint32_t> inds_, mrgs_;
};

bool SameNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

// True only when the chosen file is the individuals file, in upper or lower case, and the other
// four stand in the same folder as plain files. A bare file name is looked up in the current
// folder.
bool Paf_IsMultiFile(const char* path) {
  if (path == nullptr) return false;
  const fs::path p(path);
  if (!SameNoCase(p.filename().string(), Label(kLabelIndividuals))) return false;
  const std::string folder = p.has_parent_path() ? p.parent_path().string() : ".";
  for (int label : {kLabelMarriages, kLabelPieces, kLabelNotes, kLabelAddress}) {
    if (Paf_FindPlainFile(folder, Label(label)).empty()) return false;
  }
  return true;
}

void Paf_SplitPath(char* out, const char* path) {
  const fs::path p(path != nullptr ? path : "");
  const fs::path folder = p.parent_path();
  std::string result;
  if (folder.empty() || folder == folder.root_path() || folder.filename().empty()) {
    result = p.string();
  } else {
    result = (folder / folder.filename()).string();
  }
  std::snprintf(out, kMaxPath, "%s", result.c_str());
}

void Paf_ImportMulti(FamilyFile* holder, HWND owner, FamilyFile* target, char* path,
                     const char* family_path, int via_temp, std::int32_t* first,
                     std::int32_t* second) {
  // The path is copied before the buffer is overwritten below with the individuals file's path, so
  // the caller's path changes and must have room for kMaxPath bytes.
  const fs::path chosen(path);
  const std::string folder =
      chosen.has_parent_path() ? chosen.parent_path().string() : std::string(".");
  const std::string individuals = (fs::path(folder) / Label(kLabelIndividuals)).string();
  std::snprintf(path, kMaxPath, "%s", individuals.c_str());
  Paf_RunImport(holder, owner, target, path, family_path, via_temp, first, second,
                [&](PafBuild& b) { MultiImport(b, folder).Run(); });
}
