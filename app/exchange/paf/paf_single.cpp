// The single-file database: a 1536-byte header, a directory of 93 sections at byte 2048, and in
// each 64 MiB section a block map and 8192-byte blocks of typed fixed-size records.
#include <array>
#include <cstring>
#include <vector>

#include "app/exchange/paf/paf_import.h"
#include "app/exchange/paf/paf_internal.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/field_table.h"
#include "wrapper/date_format.h"
#include "wrapper/date_parse.h"
#include "wrapper/wait_box.h"

namespace {

// Header.
constexpr std::size_t kHeaderSize = 1536;
constexpr std::size_t kHeaderIndividuals = 14;
constexpr std::size_t kHeaderMarriages = 30;
constexpr std::size_t kHeaderSources = 86;
constexpr std::size_t kSubmitter = 416;
constexpr std::size_t kSubmitterSlot = 61;
constexpr std::size_t kSubmitterLast = 427;  // 26 bytes
constexpr std::size_t kSubmitterAfn = 453;   // 13 bytes
// In step with the loop in ReadHeader: the first seven items come from consecutive 61-byte slots,
// the eighth from the 26 bytes at kSubmitterLast, which is 7 * 61 = 427 bytes into the submitter
// block.
constexpr StyleKey kSubmitterItems[8] = {73, 80, 74, 75, 76, 81, 83, 77};
constexpr StyleKey kSubmitterEmptyItem = 82;
constexpr int kUserInfoSet = 15;

// Directory and sections.
constexpr std::uint64_t kDirectory = 2048;
// The directory takes 93 * 22 = 2046 bytes, so it ends at byte 4094, just before the first
// section's block map at 4096.
constexpr int kSections = 93;
constexpr std::size_t kEntrySize = 22;
constexpr std::uint64_t kSectionSize = 67108864;
// Relative to the start of a section. Byte f of the map gives the type of the block at kBlockMap +
// f * kBlockSize, so entry 0 describes the map's own block.
constexpr std::uint64_t kBlockMap = 4096;
constexpr std::size_t kBlockSize = 8192;

// Record types and sizes.
enum RecordType { kText = 1, kInd, kMrg, kNotes, kLink, kCitation, kSource, kRepository, kOther };
// Indexed by RecordType; entry 0 is unused. Records do not straddle blocks, so a block holds the
// whole quotient: 8192 / 298 = 27 individuals or 8192 / 39 = 210 links, and the rest of the block
// is left over.
constexpr std::size_t kTypeSize[10] = {0, 269, 298, 110, 256, 39, 127, 479, 299, 316};
constexpr std::size_t kTextStart = 13;

// Event (38 bytes) and ordinance (22 bytes).
constexpr std::size_t kEventPlaces = 6;
constexpr std::size_t kEventCitation = 26;
constexpr std::size_t kOrdTemple = 6;
constexpr std::size_t kOrdCitation = 10;

// Individual.
constexpr std::size_t kIndSex = 0;
constexpr std::size_t kIndSurname = 1;
// Three consecutive 4-byte text offsets, at 5, 9 and 13; the title's offset follows at 17.
constexpr std::size_t kIndGiven = 5;
constexpr std::size_t kIndTitle = 17;
constexpr std::size_t kIndBirth = 22;
constexpr std::size_t kIndChristening = 60;
constexpr std::size_t kIndDeath = 98;
constexpr std::size_t kIndBurial = 136;
constexpr std::size_t kIndBaptism = 174;
constexpr std::size_t kIndEndowment = 196;
constexpr std::size_t kIndLinks = 222;
constexpr std::size_t kIndNotes = 226;
constexpr std::size_t kIndNameCitation = 234;
constexpr std::size_t kIndIdentifier = 270;

// Marriage.
constexpr std::size_t kMrgFlag = 0;
constexpr std::size_t kMrgHusband = 5;
constexpr std::size_t kMrgWife = 9;
constexpr std::size_t kMrgEvent = 17;
constexpr std::size_t kMrgSealing = 55;
constexpr std::size_t kMrgNotes = 89;
constexpr std::size_t kMrgCitation = 93;

// Notes piece, child-to-parents link, citation, source, repository.
constexpr std::size_t kNotesText = 12;
constexpr std::size_t kLinkLetter = 0;
constexpr std::size_t kLinkMarriage = 1;
constexpr std::size_t kLinkNext = 9;
constexpr std::size_t kLinkDate = 17;
constexpr std::size_t kLinkTemple = 23;
constexpr std::size_t kLinkCitation = 27;
constexpr std::size_t kCiteText = 1;
constexpr std::size_t kCitePage = 5;
constexpr std::size_t kCitePageSize = 92;
constexpr std::size_t kCiteDate = 97;
constexpr std::size_t kCiteFootnote = 103;
constexpr std::size_t kCiteSource = 111;
constexpr std::size_t kCiteNext = 115;
constexpr std::size_t kSrcAuthor = 1;
constexpr std::size_t kSrcTitle = 123;
constexpr std::size_t kSrcPub = 245;
constexpr std::size_t kSrcTextSize = 122;
constexpr std::size_t kSrcCallNumber = 367;
constexpr std::size_t kSrcCallNumberSize = 92;
constexpr std::size_t kSrcComments = 459;
constexpr std::size_t kSrcRepository = 475;
constexpr struct {
  std::size_t offset, size;
} kRepoTexts[6] = {{1, 92}, {93, 42}, {135, 42}, {177, 42}, {219, 42}, {261, 38}};
constexpr std::size_t kRepoFourthLimit = 251;
constexpr std::size_t kRepoFifthLimit = 293;

// Text limits.
constexpr std::size_t kCommentsChars = 2000;
constexpr std::size_t kCiteTextChars = 2000;
constexpr std::size_t kFootnoteChars = 3200;
// A text of at most 1948 characters still takes a date of up to 50 and ends at 1998, below
// kCiteTextChars.
constexpr std::size_t kCiteDateRoom = 1949;
constexpr std::size_t kDateTextChars = 50;

// Labels.
constexpr int kPassLabels[5] = {16297, 16298, 16299, 16300, 16294};
constexpr unsigned kPhraseUnknownCode = 25;

constexpr std::uint8_t kRelationAdopted = 0x44;
constexpr int kMaxYear = 4095;

// Gives each byte the UTF-16 unit of the same value. The cast through unsigned char matters where
// char is signed: 0xE9 must become 0x00E9, not 0xFFE9.
std::u16string Widen(const std::string& text) {
  std::u16string out(text.size(), u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    out[i] = char16_t(static_cast<unsigned char>(text[i]));
  return out;
}

// The word a date byte stands for; 0 for none.
unsigned PhraseString(unsigned code) {
  // The upper five bits select the word, so 104 to 111 all give n = 13, the first phrase. Month
  // bytes hold the month in the same five bits, and n from 1 to 12 gives 0 here, so a month is not
  // taken for a word. The codes below 8 all have n = 0 and are told apart by the whole byte.
  const unsigned n = code >> 3;
  if (n >= 13 && n <= 23) return kPafStrPhraseFirst + (n - 13);
  if (n == 25) return kPafStrPhraseFirst + 11;
  if (n == 26) return kPafStrPhraseFirst + 12;
  if (n == 27) return kPafStrPhraseFirst + 13;
  if (n == 29) return kPafStrPhraseFirst + 14;
  if (code == 1) return kPafStrPhraseFirst + 15;
  if (code == 2) return kPafStrPhraseFirst + 16;
  if (code == 3 || code == 4) return kPafStrPhraseFirst + 17;
  if (code == 6) return kPafStrPhraseFirst + 18;
  return 0;
}

// Imports one database into the family file of the PafBuild. ReadHeader builds the tables that
// turn record numbers into file offsets; the Create passes then make empty individuals and
// marriages and complete sources, noting the new id for each record number; the detail passes read
// the records again and fill them in. Record numbers met along the way are translated through
// inds_, mrgs_ and sources_, where 0 means that nothing was created.
class SingleImport {
 public:
  SingleImport(PafBuild& b, const std::string& path) : b_(b) { db_.Open(path); }

  // The order matters. Links need mrgs_, citations need sources_ and spouses need inds_, so all
  // three tables are complete before any details are read. The final sort of marriages by date has
  // to wait until MarriageDetails has attached the spouses and stored the dates. Sources are
  // created under the label of pass 1.
  void Run() {
    ReadHeader();
    Paf_BeginPass(0, kPassLabels);
    CreateIndividuals();
    Paf_BeginPass(1, kPassLabels);
    CreateMarriages();
    CreateSources();
    Paf_BeginPass(2, kPassLabels);
    IndividualDetails();
    Paf_BeginPass(3, kPassLabels);
    MarriageDetails();
    Paf_BeginPass(4, kPassLabels);
    for (std::uint32_t n = 1; n <= counts_[kInd]; ++n) {
      WaitBox(n, counts_[kInd], 1);
      if (inds_[n] != 0) Ind_SortMarriagesByDate(b_.file, inds_[n]);
    }
  }

 private:
  // ---- Locating records.

  void ReadHeader() {
    unsigned char header[kHeaderSize];
    db_.Read(0, header, sizeof header);
    unsigned char dir[kSections * kEntrySize];
    db_.Read(kDirectory, dir, sizeof dir);
    for (int e = 0; e < kSections; ++e) {
      // Nine 16-bit block counts, one for each type from 1 to 9, fill the first 18 of an entry's
      // 22 bytes.
      for (int t = 1; t <= 9; ++t) blocks_[e][t] = PafU16(dir + e * kEntrySize + 2 * (t - 1));
    }
    // The directory's counts bound every record number of a type; the blocks the maps place
    // bound how many records are read, so that counts no block backs cost nothing.
    for (int e = 0; e < kSections; ++e) PlaceBlocks(e);
    // Type 1 is left out because text records are reached by byte offset, not by number. For
    // individuals, 27 to a block, a directory that claims 3 blocks of which the maps place 2 gives
    // a capacity of 81 and a count of 54. The inner minimum ignores placed blocks beyond what the
    // directory claims, since Locate would not reach them.
    for (int t = 2; t <= 9; ++t) {
      std::uint64_t total = 0, placed = 0;
      for (int e = 0; e < kSections; ++e) {
        total += blocks_[e][t];
        placed += std::min<std::uint64_t>(blocks_[e][t], placed_[e][t].size());
      }
      const std::uint64_t per = kBlockSize / kTypeSize[t];
      capacity_[t] = std::uint32_t(std::min<std::uint64_t>(total * per, 0xFFFFFFFFu));
      counts_[t] = std::uint32_t(std::min<std::uint64_t>(placed * per, 0xFFFFFFFFu));
    }
    const std::pair<int, std::size_t> declared[] = {
        {kInd, kHeaderIndividuals}, {kMrg, kHeaderMarriages}, {kSource, kHeaderSources}};
    for (const auto& [type, at] : declared) {
      // The header can only lower the number of records read. A larger claim is logged and cut to
      // what the placed blocks can hold, which also bounds the size of the id tables.
      const std::uint32_t count = PafU32(header + at);
      if (count > counts_[type]) {
        b_.log->Second(PafFormat(kPafStrCountTooHigh, PafText(What(type)), std::to_string(count),
                                 std::to_string(counts_[type])));
      }
      counts_[type] = std::min(count, counts_[type]);
    }
    // The submitter.
    const StyleSet set = Style_GetSet(b_.file, kUserInfoSet);
    const unsigned char* s = header + kSubmitter;
    // All eight items are set, even when their text is empty.
    for (int i = 0; i < 8; ++i) {
      const std::string text = i < 7 ? PafField(s + i * kSubmitterSlot, kSubmitterSlot)
                                     : PafField(s + kSubmitterLast, 26);
      Style_SetString(b_.file, set, 0, 0, kSubmitterItems[i], text.c_str());
    }
    Style_SetString(b_.file, set, 0, 0, kSubmitterEmptyItem, "");
    if (!PafField(s + kSubmitterAfn, 13).empty()) b_.log->Second(PafText(kPafStrSubmitterAfn));
  }

  // The owner named in the log when a pass reads records by counting and no other record refers to
  // them.
  static std::string Database() { return PafText(kPafStrTheDatabase); }

  static unsigned What(int type) {
    switch (type) {
      case kInd:
        return kPafStrWhatIndividual;
      case kMrg:
        return kPafStrWhatMarriage;
      case kNotes:
        return kPafStrWhatNotes;
      case kLink:
        return kPafStrWhatLink;
      case kCitation:
        return kPafStrWhatCitation;
      case kSource:
        return kPafStrWhatSource;
      case kRepository:
        return kPafStrWhatRepository;
      default:
        return kPafStrWhatText;
    }
  }

  // The blocks of each type in section e, in map order. A map the file does not hold places
  // nothing: its records are missing, not read from elsewhere. A block that starts past the
  // end of the file is not placed either.
  void PlaceBlocks(int e) {
    // A section whose directory entry claims no numbered records is skipped without touching its
    // map.
    bool wanted = false;
    for (int t = 2; t <= 9; ++t) wanted = wanted || blocks_[e][t] != 0;
    const std::uint64_t start = std::uint64_t(e) * kSectionSize;
    if (!wanted || !db_.Holds(start + kBlockMap, kBlockSize)) return;
    std::vector<unsigned char> map(kBlockSize);
    db_.Read(start + kBlockMap, map.data(), kBlockSize);
    for (std::size_t f = 0; f < map.size(); ++f) {
      const int t = map[f];
      // Only the block's first byte has to lie inside the file, so a last block that is cut short
      // still counts as placed. Types outside 2 to 9 are passed over.
      if (t >= 2 && t <= 9 && db_.Holds(start + kBlockMap + f * kBlockSize, 1)) {
        placed_[e][t].push_back(std::uint16_t(f));
      }
    }
  }

  // The offset of record r of type t, 0 when the directory and the block maps do not place it.
  std::uint64_t Locate(int t, std::uint32_t r) {
    // Record numbers run through the blocks of a type, section after section. Take individual 60,
    // with 2 blocks claimed in section 0 and 3 in section 1: k = 59 / 27 = 2, section 0 is passed
    // with before = 2, and j = 0 picks the first placed block of section 1. The record is number
    // 59 - 54 = 5 in it, 5 * 298 = 1490 bytes from the block's start.
    if (r == 0 || r > capacity_[t]) return 0;
    const std::uint32_t per = std::uint32_t(kBlockSize / kTypeSize[t]);
    const std::uint32_t k = (r - 1) / per;
    std::uint64_t before = 0;
    for (int e = 0; e < kSections; ++e) {
      // Sections are passed by the directory's counts, not by the placed blocks. A missing map
      // therefore loses its own records but does not shift the numbers of the sections after it.
      if (before + blocks_[e][t] <= k) {
        before += blocks_[e][t];
        continue;
      }
      const std::uint64_t j = k - before;
      // The directory claims this block but the map does not show it. 0 can stand for failure
      // because every real offset is at least kBlockMap.
      if (j >= placed_[e][t].size()) return 0;
      return std::uint64_t(e) * kSectionSize + kBlockMap + placed_[e][t][j] * kBlockSize +
             std::uint64_t((r - 1) - k * per) * kTypeSize[t];
    }
    return 0;
  }

  // Reads record r of type t into out; false (logged for the owner) when it is not placed.
  bool Record(int t, std::uint32_t r, unsigned char* out, const std::string& owner) {
    // Two kinds of failure are logged differently: a number beyond the directory's capacity is a
    // bad reference, while one within it that has no block is a missing record. Number 0 falls
    // into the second kind, so callers test for 0 first where it means none. out must have room
    // for kTypeSize[t] bytes and is left untouched on failure.
    if (r > capacity_[t]) {
      b_.log->BadReference(owner, What(t), r);
      return false;
    }
    const std::uint64_t at = Locate(t, r);
    if (at == 0) {
      b_.log->Second(PafFormat(kPafStrRecordMissing, PafText(What(t)), std::to_string(r), owner));
      return false;
    }
    db_.Read(at, out, kTypeSize[t]);
    return true;
  }

  // A text record by its offset: the empty text for 0 or an offset past the file.
  std::string Text(std::uint32_t offset, std::uint32_t ind, std::uint32_t mrg) {
    if (offset == 0) return "";
    // The offset counts from the start of the file and does not go through the directory. The
    // whole 269-byte record must fit, because it is read in one go.
    if (!db_.Holds(offset, kTypeSize[kText])) {
      b_.log->BadReference(Owner(ind, mrg), kPafStrWhatText, offset);
      return "";
    }
    unsigned char r[kTypeSize[kText]];
    db_.Read(offset, r, sizeof r);
    return PafField(r + kTextStart, kTypeSize[kText] - kTextStart);
  }

  // A chain of notes pieces decoded into at most limit characters.
  PafNotes NotesChain(std::uint32_t first, std::size_t limit, const std::string& owner) {
    // The bytes pass through a small state machine: 0 is the start or just after a break, 1
    // follows a character, 2 follows a character and one zero byte. The bytes A, 0, 1, B give A, a
    // blank line and B. A zero in state 0, a 1 outside state 2 or a character in state 2 ends the
    // piece, but the walk goes on to the next one. The state carries over between pieces.
    PafNotes notes(limit);
    int state = 0;
    bool ended = false;
    // Shared by the callbacks below: the visitor fills it, and the number of the next piece is
    // then taken from its first four bytes.
    unsigned char piece[kTypeSize[kNotes]];
    Paf_WalkChain(
        first, capacity_[kNotes],
        [&](std::uint32_t n) {
          if (!Record(kNotes, n, piece, owner)) return false;
          for (std::size_t i = kNotesText; i < kTypeSize[kNotes] && !ended; ++i) {
            const unsigned char c = piece[i];
            if (c == 13) {
              // A false result from Add or AddChar ends both this loop and the walk. Callers that
              // care whether the text was cut ask the returned notes.
              ended = !notes.Add(u"\r\n", true);
              state = 0;
            } else if (c == 0) {
              if (state == 0) break;
              state = state == 1 ? 2 : 0;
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
          return !ended;
        },
        [&](std::uint32_t) { return PafU32(piece); },
        [&](bool loop, std::uint32_t bad) { Problem(owner, kNotes, loop, bad); });
    return notes;
  }

  void Problem(const std::string& owner, int type, bool loop, std::uint32_t bad) {
    // A number that is in range but still broke the chain is reported as a broken chain; only one
    // beyond the capacity is a bad reference.
    if (loop || bad <= capacity_[type]) {
      b_.log->ChainBroken(owner, What(type), loop);
    } else {
      b_.log->BadReference(owner, What(type), bad);
    }
  }

  // ---- Dates.

  PackedDate Parse(const std::string& text) {
    return DateFromString(b_.file, text.c_str(), 0, 1, nullptr);
  }

  // A 6-byte date. has is false when nothing is stored.
  PackedDate Date(const unsigned char* d, unsigned code, std::uint32_t ind, std::uint32_t mrg,
                  bool formatting, bool* has) {
    *has = false;
    // With code 0 there is no field to store into, so the date is not decoded and nothing about it
    // is logged. Formatting, used for the dates inside citations, needs no field and goes on.
    if (code == 0 && !formatting) return 0;
    if (d[1] == 0 && d[2] == 0 && d[3] == 0) return 0;
    bool logged = false;
    PackedDate date = 0;
    std::string phrase;
    // A date that is only a word: the month byte holds a phrase code and the other five bytes are
    // zero.
    if (d[3] == 0 && PhraseString(d[2]) != 0 && d[0] == 0 && d[1] == 0 && d[4] == 0 && d[5] == 0) {
      const std::string text = PafText(PhraseString(d[2]));
      // This word is replaced by UNKNOWN, and the note quotes the original. A byte of 200 gives
      // 200 >> 3 = 25 and comes here.
      if ((d[2] >> 3) == kPhraseUnknownCode) {
        b_.log->Second(PafFormat(kPafStrPhraseUnknown, text, Owner(ind, mrg)));
        date = Parse("UNKNOWN");
      } else {
        date = Parse(text);
      }
    } else if (d[0] & 1) {
      // Bit 0 of the first byte marks a date kept as text. Its offset has 24 bits, lowest byte
      // first, in bytes 2 to 4: the values 16, 32 and 1 give 16 + 8192 + 65536 = 73744.
      const std::uint32_t offset = d[4] * 65536u + d[2] + d[3] * 256u;
      int code_out = 0;
      date = DateFromString(b_.file, Text(offset, ind, mrg).c_str(), 0, 1, &code_out);
      if (code_out != kDateOk && code_out != kDateTwoDigitYear && !formatting) {
        b_.log->Date(b_.file, code, ind, mrg, 4);
        logged = true;
      }
    } else {
      // The year has 13 bits, the low five of them in the upper bits of byte 0. Bytes 208, 57, 48
      // and 96 give 57 * 32 + 26 = 1850, month 6 and day 12.
      int year = d[1] * 32 + (d[0] >> 3);
      const int month = d[2] >> 3;
      const int day = d[3] >> 3;
      int day2 = 0, year2 = 0;
      bool two_part = false;
      // Byte 4 is either a word put before the date or the second day of a range. With a word,
      // byte 5 is not read as a span of years.
      if (PhraseString(d[4]) != 0) {
        phrase = PafText(PhraseString(d[4]));
      } else {
        if (d[4] != 0) {
          day2 = d[4] >> 3;
          year2 = year;
          two_part = true;
        }
        // Byte 5 is a number of years to add: 1850 with 5 runs to 1855. Without a second day the
        // end of the range has day 0.
        if (d[5] != 0) {
          year2 = year + d[5];
          two_part = true;
        }
      }
      // Five bits can hold up to 31, so months 13 to 31 can occur. Such a date is logged and
      // dropped, with has left false.
      if (month > 12) {
        if (!formatting) b_.log->Date(b_.file, code, ind, mrg, 1);
        return 0;
      }
      // Year 0 means no year and passes. Years 1 to 99 are refused unless the range reaches at
      // least 100, and then the start is raised: 95 with a span of 10 becomes 100 to 105, while 90
      // with a span of 5 ends at 95 and is dropped.
      if ((year >= 1 && year <= 99) || year > kMaxYear) {
        if (d[5] != 0 && year < 100 && year2 >= 100 && year2 <= kMaxYear) {
          year = 100;
        } else {
          if (!formatting) b_.log->Date(b_.file, code, ind, mrg, 2);
          return 0;
        }
      }
      // A span may carry the end past the largest year, so 4090 with a span of 20 ends at 4095.
      if (year2 > kMaxYear) year2 = kMaxYear;
      if (two_part) {
        int check = 0;
        // Both ends get the same month, since the six bytes hold only one.
        date = DateCheck2(b_.file, -1, year, month, day, kDateYearRange, -1, year2, month, day2,
                          kDateYearRange, 0, &check);
        if (check != kDateOk && check != kDateTwoDigitYear && !formatting) {
          b_.log->Date(b_.file, code, ind, mrg, 4);
          logged = true;
        }
      } else if (year != 0 || month != 0 || day != 0) {
        date = DateSet(std::uint16_t(year), std::uint16_t(month), std::uint16_t(day), kDateExact);
      }
    }
    // The word and the date are joined as text and parsed together. With no date the word is
    // parsed alone, without a trailing blank.
    if (!phrase.empty()) {
      char text[kDateTextChars + 1] = {};
      if (date != 0) DateToString(b_.file, date, text, sizeof text);
      date = Parse(phrase + (text[0] != 0 ? " " : "") + text);
    }
    int validate = 0;
    date = DateValidate(b_.file, date_low(date), date_high(date), &validate);
    if (formatting) {
      *has = date != 0;
      return date;
    }
    // Formatting has already returned, so only dates to be stored get here. One with nothing but
    // kDateExact in its low half becomes UNKNOWN, and logged keeps the same date from being
    // entered in the log twice.
    if (date_low(date) == kDateExact) {
      date = Parse("UNKNOWN");
      if (!logged) b_.log->Date(b_.file, code, ind, mrg, 4);
    }
    *has = true;
    return date;
  }

  void StoreDate(const unsigned char* d, unsigned code, std::uint32_t ind, std::uint32_t mrg) {
    bool has = false;
    // has decides, not the value: Date clears it for empty, unmapped and refused dates, and the
    // field is then left alone.
    const PackedDate date = Date(d, code, ind, mrg, false, &has);
    if (has) Paf_StoreDate(b_, ind, mrg, code, date);
  }

  // ---- Citations.

  void Citations(std::uint32_t first, unsigned code, std::uint32_t ind, std::uint32_t mrg) {
    if (first == 0) return;
    const std::string owner = Owner(ind, mrg);
    // Holds the citation being visited; the callback for the next number reads from it too.
    // NotesChain uses a buffer of its own, so the nested walks below do not disturb it.
    unsigned char c[kTypeSize[kCitation]];
    Paf_WalkChain(
        first, capacity_[kCitation],
        [&](std::uint32_t n) {
          if (!Record(kCitation, n, c, owner)) return false;
          const std::uint32_t source_number = PafU32(c + kCiteSource);
          std::uint32_t source = 0;
          // The table has counts_ + 1 entries, so this test must come before the lookup. A
          // citation whose source is out of range, 0 or was not created is still stored, with
          // source 0.
          if (source_number > counts_[kSource]) {
            b_.log->BadReference(owner, kPafStrWhatSource, source_number);
          } else if (source_number != 0) {
            source = sources_[source_number];
          }
          // Both texts are read before the code is tested, so broken references in them are logged
          // even when the fact has no field for citations.
          std::u16string text = NotesChain(PafU32(c + kCiteText), kCiteTextChars, owner).text();
          const std::u16string page = Widen(PafField(c + kCitePage, kCitePageSize));
          const std::u16string footnote =
              NotesChain(PafU32(c + kCiteFootnote), kFootnoteChars, owner).text();
          // The date is added directly to the end of the text. When the text leaves no room for
          // it, the date is left out and the text stays whole.
          if (text.size() < kCiteDateRoom) {
            bool has = false;
            const PackedDate date = Date(c + kCiteDate, code, ind, mrg, true, &has);
            if (has) {
              char buffer[kDateTextChars + 1] = {};
              DateToString(b_.file, date, buffer, sizeof buffer);
              text += Widen(buffer);
            }
          }
          if (code != 0 && code != kNoSuchFact) {
            // Citations belong to an individual when ind is not 0, otherwise to the marriage.
            if (ind != 0) {
              Citation_SetInd(b_.file, ind, FIELDCODE(code), source, text.c_str(), page.c_str(),
                              footnote.c_str(), u"", 0, 0, kCitationListGeneral);
            } else {
              Citation_SetMrg(b_.file, mrg, FIELDCODE(code), source, text.c_str(), page.c_str(),
                              footnote.c_str(), u"", 0, 0, kCitationListGeneral);
            }
          }
          return true;
        },
        [&](std::uint32_t) { return PafU32(c + kCiteNext); },
        [&](bool loop, std::uint32_t bad) { Problem(owner, kCitation, loop, bad); });
  }

  // ---- Passes.

  void CreateIndividuals() {
    // Record numbers start at 1, hence the extra entry. Entries of unreadable or skipped records
    // stay 0, and every later use of the table takes that as no individual.
    inds_.assign(std::size_t(counts_[kInd]) + 1, 0);
    unsigned char r[kTypeSize[kInd]];
    for (std::uint32_t n = 1; n <= counts_[kInd]; ++n) {
      WaitBox(n, counts_[kInd], 1);
      if (!Record(kInd, n, r, Database())) continue;
      const unsigned char sex = r[kIndSex];
      // A record marked D gets no individual, so the detail pass skips it and references to it
      // lead nowhere.
      if (sex == 'D') continue;
      inds_[n] = Fam_NewIndividual(b_.file, sex == 'M' ? 1 : sex == 'F' ? 2 : 0);
    }
  }

  void CreateMarriages() {
    mrgs_.assign(std::size_t(counts_[kMrg]) + 1, 0);
    unsigned char r[kTypeSize[kMrg]];
    for (std::uint32_t n = 1; n <= counts_[kMrg]; ++n) {
      WaitBox(n, counts_[kMrg], 1);
      if (!Record(kMrg, n, r, Database())) continue;
      // The same byte holds Y for some marriages; MarriageDetails turns that into a status.
      if (r[kMrgFlag] == 'D') continue;
      mrgs_[n] = Fam_NewMarriage(b_.file);
    }
  }

  // The repository's texts joined with ";": the fourth kept while all six together stay within
  // 251 characters, the fifth within 293; a dropped text logs the source.
  std::string RepositoryText(std::uint32_t number, const std::string& title, bool* dropped) {
    *dropped = false;
    if (number == 0) return "";
    unsigned char r[kTypeSize[kRepository]];
    if (!Record(kRepository, number, r, title)) return "";
    if (r[0] == 'Y') return "";
    std::string texts[6];
    // The sum counts the texts without their separators and is not reduced when the fourth is
    // dropped. With 270 characters only the fourth goes; a full record of 298 loses both the
    // fourth and the fifth.
    std::size_t sum = 0;
    for (int i = 0; i < 6; ++i) {
      texts[i] = PafField(r + kRepoTexts[i].offset, kRepoTexts[i].size);
      sum += texts[i].size();
    }
    if (sum > kRepoFourthLimit && !texts[3].empty()) {
      texts[3].clear();
      *dropped = true;
    }
    if (sum > kRepoFifthLimit && !texts[4].empty()) {
      texts[4].clear();
      *dropped = true;
    }
    std::string out = texts[0];
    for (int i = 1; i < 6; ++i) {
      if (!texts[i].empty()) out += ";" + texts[i];
    }
    return out;
  }

  void CreateSources() {
    // Sources are finished here in one pass, because they refer only to notes and repositories,
    // which are read on the spot.
    sources_.assign(std::size_t(counts_[kSource]) + 1, 0);
    unsigned char r[kTypeSize[kSource]];
    for (std::uint32_t n = 1; n <= counts_[kSource]; ++n) {
      WaitBox(n, counts_[kSource], 1);
      if (!Record(kSource, n, r, Database())) continue;
      if (r[0] == 'Y') continue;
      const std::string title = PafField(r + kSrcTitle, kSrcTextSize);
      bool dropped = false;
      const std::string location = RepositoryText(PafU32(r + kSrcRepository), title, &dropped);
      const PafNotes comments = NotesChain(PafU32(r + kSrcComments), kCommentsChars, title);
      // One entry covers both causes, a dropped repository text and comments cut at their limit.
      if (dropped || comments.cut()) b_.log->SourceShortened(title);
      const std::u16string texts[kMasterSourceTexts] = {
          Widen(title),
          Widen(PafField(r + kSrcAuthor, kSrcTextSize)),
          Widen(PafField(r + kSrcPub, kSrcTextSize)),
          u"",
          Widen(PafField(r + kSrcCallNumber, kSrcCallNumberSize)),
          Widen(location),
          comments.text(),
          u""};
      // The pointers lead into texts, which must stay alive and unchanged until
      // MasterSource_SetFields returns.
      const char16_t* fields[kMasterSourceTexts];
      for (int i = 0; i < kMasterSourceTexts; ++i) fields[i] = texts[i].c_str();
      const std::uint32_t source = MasterSource_Create(b_.file, 0);
      MasterSource_SetFields(b_.file, source, 0, fields, 0);
      sources_[n] = source;
    }
  }

  void Event(const unsigned char* e, std::uint32_t ind, std::uint32_t mrg, const PafFactParts& f,
             bool citations) {
    // Called even without a date field, since Date returns at once for code 0.
    StoreDate(e, f.date, ind, mrg);
    // Without a field for the place the four texts are not read, so bad offsets among them are not
    // logged.
    if (f.line != 0) {
      std::string place[4];
      for (int i = 0; i < 4; ++i) place[i] = Text(PafU32(e + kEventPlaces + 4 * i), ind, mrg);
      Paf_StorePlace(b_, ind, mrg, f.line, place);
    }
    // Marriages pass false here: their citations hang on the marriage record itself and are read
    // by MarriageDetails.
    if (citations) Citations(PafU32(e + kEventCitation), f.citations, ind, mrg);
  }

  // Like Event, but with a single temple text in place of the four parts of a place.
  void Ordinance(const unsigned char* o, std::uint32_t ind, std::uint32_t mrg,
                 const PafFactParts& f) {
    StoreDate(o, f.date, ind, mrg);
    if (f.line != 0) Paf_StoreText(b_, ind, mrg, f.line, Text(PafU32(o + kOrdTemple), ind, mrg));
    Citations(PafU32(o + kOrdCitation), f.citations, ind, mrg);
  }

  void Links(const unsigned char* r, std::uint32_t ind, const PafFactParts& sealing) {
    const std::uint32_t first = PafU32(r + kIndLinks);
    if (first == 0) return;
    const std::string owner = Owner(ind, 0);
    // Only the first link marked b counts as the birth relation. A second one, or a letter other
    // than a and b, is noted and gets relation 0, but the child is still linked.
    bool had_birth = false;
    unsigned char l[kTypeSize[kLink]];
    Paf_WalkChain(
        first, capacity_[kLink],
        [&](std::uint32_t n) {
          if (!Record(kLink, n, l, owner)) return false;
          std::uint8_t relation = 0;
          if (l[kLinkLetter] == 'a') {
            relation = kRelationAdopted;
          } else if (l[kLinkLetter] == 'b' && !had_birth) {
            relation = kPafRelationBirth;
            had_birth = true;
          } else {
            b_.log->Second(PafFormat(
                l[kLinkLetter] == 'b' ? kPafStrLinkSecondBirth : kPafStrLinkOther, owner));
          }
          const std::uint32_t marriage = PafU32(l + kLinkMarriage);
          // A bad, empty or skipped marriage only prevents the link; the sealing stored below
          // belongs to the individual and is kept either way.
          if (marriage > counts_[kMrg]) {
            b_.log->BadReference(owner, kPafStrWhatMarriage, marriage);
          } else if (marriage != 0 && mrgs_[marriage] != 0) {
            Mrg_InsertChild(b_.file, mrgs_[marriage], relation, ind, 0, 0);
          }
          StoreDate(l + kLinkDate, sealing.date, ind, 0);
          if (sealing.line != 0) {
            Paf_StoreText(b_, ind, 0, sealing.line, Text(PafU32(l + kLinkTemple), ind, 0));
          }
          Citations(PafU32(l + kLinkCitation), sealing.citations, ind, 0);
          return true;
        },
        // The chain ends where it comes back to its first link.
        [&](std::uint32_t) {
          // Returning 0 ends the walk quietly. Links 4, 7, 4 are a normal ring, whereas 4, 7, 9, 7
          // come back to a link other than the first and are reported as a loop.
          const std::uint32_t next = PafU32(l + kLinkNext);
          return next == first ? 0 : next;
        },
        [&](bool loop, std::uint32_t bad) { Problem(owner, kLink, loop, bad); });
  }

  void IndividualDetails() {
    // The names are bound by position, so they must follow the order in which Paf_IndividualFacts
    // returns its parts. That order differs from the record's, where christening comes before
    // death.
    const auto [birth, death, christening, burial, baptism, endowment, sealing] =
        Paf_IndividualFacts(b_.file);
    unsigned char r[kTypeSize[kInd]];
    for (std::uint32_t n = 1; n <= counts_[kInd]; ++n) {
      WaitBox(n, counts_[kInd], 1);
      // Set before anything is read, because Owner puts this number into the log entries.
      ind_record_ = n;
      const std::uint32_t ind = inds_[n];
      if (ind == 0 || !Record(kInd, n, r, Database())) continue;
      std::string name[4];
      // The three given names fill the first places and the surname the last, although the record
      // stores the surname first.
      for (int i = 0; i < 3; ++i) name[i] = Text(PafU32(r + kIndGiven + 4 * i), ind, 0);
      name[3] = Text(PafU32(r + kIndSurname), ind, 0);
      // The name must be stored before the title: a title that is a suffix, such as "jr.", is
      // added to the name already there.
      Paf_StoreName(b_, ind, name);
      Paf_StoreTitle(b_, ind, Text(PafU32(r + kIndTitle), ind, 0));
      Event(r + kIndBirth, ind, 0, birth, true);
      Event(r + kIndDeath, ind, 0, death, true);
      Event(r + kIndChristening, ind, 0, christening, true);
      Event(r + kIndBurial, ind, 0, burial, true);
      Ordinance(r + kIndBaptism, ind, 0, baptism);
      Ordinance(r + kIndEndowment, ind, 0, endowment);
      // The ten bytes are passed as they stand, with an explicit length, and not through PafField.
      Paf_StoreRefNumber(b_, ind, reinterpret_cast<const char*>(r + kIndIdentifier), 10);
      if (const std::uint32_t notes = PafU32(r + kIndNotes)) {
        Paf_AttachNotes(b_, ind, 0, NotesChain(notes, kPafNotesChars, Owner(ind, 0)));
      }
      Links(r, ind, sealing);
      Citations(PafU32(r + kIndNameCitation), IND_NAME_SOURCE, ind, 0);
      // Sorting waits until the events, ordinances, links and citations of this individual are all
      // stored.
      Fact_SortIndFacts(b_.file, ind);
      Paf_CommitIfNeeded(b_);
    }
  }

  std::uint32_t Spouse(std::uint32_t n, std::uint32_t mrg) {
    if (n == 0) return 0;
    if (n > counts_[kInd]) {
      b_.log->BadReference(Owner(0, mrg), kPafStrWhatIndividual, n);
      return 0;
    }
    // This is 0 for a skipped individual, and the caller then attaches no spouse, without a log
    // entry.
    return inds_[n];
  }

  void MarriageDetails() {
    const auto [marriage, sealing] = Paf_MarriageFacts(b_.file);
    unsigned char r[kTypeSize[kMrg]];
    for (std::uint32_t n = 1; n <= counts_[kMrg]; ++n) {
      WaitBox(n, counts_[kMrg], 1);
      mrg_record_ = n;
      const std::uint32_t mrg = mrgs_[n];
      if (mrg == 0 || !Record(kMrg, n, r, Database())) continue;
      // Husband and wife are attached by the same call and differ only in the fourth argument, 1
      // for the husband and 0 for the wife.
      if (const std::uint32_t husband = Spouse(PafU32(r + kMrgHusband), mrg)) {
        Fam_AttachSpouse(b_.file, husband, mrg, 1, 1);
      }
      if (const std::uint32_t wife = Spouse(PafU32(r + kMrgWife), mrg)) {
        Fam_AttachSpouse(b_.file, wife, mrg, 0, 1);
      }
      Event(r + kMrgEvent, 0, mrg, marriage, false);
      Ordinance(r + kMrgSealing, 0, mrg, sealing);
      if (r[kMrgFlag] == 'Y') Mrg_SetStatus(b_.file, mrg, MRG_STATUS, kPafStatusYes);
      if (const std::uint32_t notes = PafU32(r + kMrgNotes)) {
        Paf_AttachNotes(b_, 0, mrg, NotesChain(notes, kPafNotesChars, Owner(0, mrg)));
      }
      // The children were inserted by Links in the pass before, together with their birth dates,
      // so they can be put in order now.
      Mrg_SortChildrenByBirth(b_.file, mrg);
      Citations(PafU32(r + kMrgCitation), MRG_SOURCE_0, 0, mrg);
      Fact_SortMrgFacts(b_.file, mrg);
      Paf_CommitIfNeeded(b_);
    }
  }

  std::string Owner(std::uint32_t ind, std::uint32_t mrg) const {
    // The record number has to match the kind of owner, so ind decides which of the two running
    // numbers is used.
    return PafOwner(b_.file, ind, mrg, ind != 0 ? ind_record_ : mrg_record_);
  }

  PafBuild& b_;
  std::uint32_t ind_record_ = 0, mrg_record_ = 0;  // the records being read
  PafFile db_;
  // Blocks claimed by the directory, by section and type; index 0 of the types is unused, here and
  // in the tables below.
  std::array<std::array<std::uint16_t, 10>, kSections> blocks_{};
  // The highest record number the directory allows for a type. Chains and Locate are checked
  // against it.
  std::uint32_t capacity_[10] = {};
  // How many records the passes read, which is never more than capacity_. The id tables are sized
  // by it, so numbers used as an index are checked against this one.
  std::uint32_t counts_[10] = {};
  // For each section and type, the map positions of the blocks found, in ascending order.
  std::array<std::array<std::vector<std::uint16_t>, 10>, kSections> placed_;
  // From record number to the id in the family file.
  std::vector<std::uint32_t> inds_, mrgs_, sources_;
};

}  // namespace

// Tells whether the file is such a database: at least a full header long and starting with the
// signature. A file that cannot be opened is simply not one.
bool Paf_IsSingleFile(const char* path) {
  if (path == nullptr) return false;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  unsigned char header[kHeaderSize] = {};
  const std::size_t got = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  // Four bytes are compared, so the zero after PAF is part of the signature. The length test keeps
  // a file of fewer than four bytes from matching.
  const bool signature = got >= 4 && std::memcmp(header, "PAF", 4) == 0;
  if (got < kHeaderSize) {
    // Only a file that announces itself as a database is said to be too short; any other short
    // file is simply not one.
    if (signature) {
      // The error is raised inside the frame and cleared afterwards, so the caller gets only
      // false. A 1000-byte file with the signature comes here; one without it does not.
      ErrorFrame frame;
      (void)frame.Run([] { Error(kErrPafShort, 0); });
      ErrorClear();
    }
    return false;
  }
  return signature;
}

// Paf_RunImport supplies the PafBuild, and the importer lives only for that one callback. The
// database is opened there, by the constructor, before Run starts.
void Paf_ImportSingle(FamilyFile* holder, HWND owner, FamilyFile* target, const char* path,
                      const char* family_path, int via_temp, std::int32_t* first,
                      std::int32_t* second) {
  Paf_RunImport(holder, owner, target, path, family_path, via_temp, first, second,
                [&](PafBuild& b) { SingleImport(b, path).Run(); });
}
