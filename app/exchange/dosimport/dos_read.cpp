// The reader of the DOS-format family file: the format-tag probe, the records into the staging
// tables, and the check of the links between entries before anything is built.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/exchange/dosimport/dos_import.h"
#include "app/exchange/dosimport/dos_staging.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/store/progress.h"
#include "platform/le_bytes.h"
#include "platform/win/code_page.h"
#include "platform/win/files.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

// Turns a DOS-format family file into two in-memory tables, individuals and secondary entries,
// that the build later reads through DosStaging. DosImport_Open probes the first record, while
// DosImport_Run resets the state, reads records until the end record and then checks the links.
// ReadRecords hands each record to a handler for its type, which range-checks a reference before
// storing it, so the count record must come before any numbered record. Failures leave by
// ErrorLongJmp; Run catches those raised while reading, frees the tables and jumps on. Labels,
// settings, user texts and versions are file-wide state that outlives DosImport_FreeTables.
constexpr int kLabelReading = 257;
constexpr std::uint32_t kVersion4 = 4u << 16;
// The newest format the tag may name ("GenvoraWorkshop 4").
constexpr long kNewestTagVersion = 4;

// Record types.
enum : std::uint8_t {
  kTypeControl = 0,
  kTypeIndividual = 1,
  kTypeFamily = 2,
  kTypeOrdinance = 4,
  kTypeDetail = 5,
  kTypeText = 7,
  kTypeLabel = 11,
  kTypeExtra = 17,
  kTypeUser = 21,
  kTypeNotes = 66,
};

DosImportStaging staging;
std::array<DosLabelSlot, kDosLabelSlots + 1> labels;
DosImportSettings settings;
// Kept apart from the staging tables, so DosImport_StoreSubmitter still finds these after
// DosImport_FreeTables.
char user_texts[kDosUserTexts][256];
std::uint32_t file_version = kVersion4;
std::uint32_t secondary_version = kVersion4;

// Width and default text of each label slot.
struct SlotInfo {
  int width;
  unsigned text;  // 0: empty
};
// Slot must be 1 to kDosLabelSlots, because the last line indexes kLater without a check: slot 24
// takes its first entry and slot 29 its last. The width limits how much of a label record is kept;
// the widest, 22, just fits DosLabelSlot::text with its NUL.
SlotInfo SlotOf(int slot) {
  if (slot <= 6) return {8, unsigned(8193 + slot)};
  if (slot <= 10) return {10, unsigned(8193 + slot)};
  if (slot <= 18) return {20, 0};
  if (slot <= 20) return {9, unsigned(8204 + slot - 19)};
  if (slot == 21) return {3, 8206};
  if (slot == 22) return {6, 8207};
  if (slot == 23) return {4, 8208};
  static constexpr unsigned kLater[] = {8209, 8210, 8212, 8214, 8216, 8217};
  return {22, kLater[slot - 24]};
}

// Resets every slot, its used mark included, so labels from a file read earlier cannot show
// through where this file has no label record.
void LoadDefaultLabels() {
  for (int n = 1; n <= kDosLabelSlots; ++n) {
    DosLabelSlot& slot = labels[n];
    slot = DosLabelSlot{};
    std::snprintf(slot.text, sizeof slot.text, "%s", DosLabel_Default(n));
  }
}

// Does not return. While ReadRecords runs, the jump lands in the frame of DosImport_Run, which
// closes the file and frees the tables; elsewhere it goes to the caller's frame.
[[noreturn]] void Unreadable() {
  Error(kErrDosUnreadable, 0);
  ErrorLongJmp(kErrDosUnreadable);
}

// 106 is a quiet answer: the file is simply not of this kind.
[[noreturn]] void NotThisFormat() {
  ErrorSet(kErrDosNotDosFile);
  ErrorLongJmp(kErrDosNotDosFile);
}

// The stored settings' words are signed.
std::int16_t S16(const unsigned char* data) { return static_cast<std::int16_t>(Le_Get16(data)); }

// A text of width w: the data up to its first NUL or w bytes, in the program's text.
void Text(const unsigned char* data, int width, char* out) {
  int n = 0;
  while (n < width && data[n] != 0) {
    out[n] = static_cast<char>(data[n]);
    ++n;
  }
  out[n] = '\0';
  Dos_OemToAnsi(out);
}

// The format tag of the first record.
bool TagAccepted(const unsigned char* data, int length) {
  // The length is tested before memcmp because the record's buffer is zero-filled, not NUL-limited
  // text; longer data that starts with this tag passes too.
  if (length >= 7 && std::memcmp(data, "Quorvel", 7) == 0) return true;
  if (length < 15 || std::memcmp(data, "GenvoraWorkshop", 15) != 0) return false;
  int i = 15;
  while (i < length && data[i] == ' ') ++i;
  long number = 0;
  // Stops as soon as the number passes the newest version, so a long run of digits cannot
  // overflow. "12" goes 1, then 12, and is refused; a tag with no digits leaves 0 and is accepted.
  while (i < length && data[i] >= '0' && data[i] <= '9' && number <= kNewestTagVersion) {
    number = number * 10 + (data[i++] - '0');
  }
  return number <= kNewestTagVersion;
}

// One record: its header fields and its data, zero beyond the data's length, so that a value
// read past a short record's data reads 0.
struct Record {
  std::uint8_t type = 0;
  std::uint8_t subtype = 0;
  std::uint16_t number = 0;
  std::uint8_t length = 0;
  // The length byte allows 255 at most, so a record's data always fits, and the spare bytes let
  // fixed-offset reads run past short data.
  unsigned char data[256 + 8] = {};
};

// Owns the file handle and counts the position itself, for the progress display, the notes
// positions and the bounds check in Skip.
struct Input {
  HFILE handle = HFILE_ERROR;
  std::uint32_t size = 0;
  std::uint32_t position = 0;

  ~Input() { Close(); }
  // May be called again after closing: the handle is reset, so the destructor does not close it
  // twice.
  void Close() {
    if (handle != HFILE_ERROR) _lclose(handle);
    handle = HFILE_ERROR;
  }
  // False means that the file could not be opened. A file that opens but cannot be measured or
  // rewound is an error and jumps out instead.
  bool Open(const char* path) {
    FileOpenInfo info{};
    const int h = path != nullptr ? File_Open(path, &info, 0) : -1;
    if (h < 0) return false;
    handle = HFILE(h);
    const LONG end = _llseek(handle, 0, 2);
    if (end < 0 || _llseek(handle, 0, 0) != 0) Unreadable();
    size = std::uint32_t(end);
    return true;
  }
  bool Read(void* out, std::uint32_t n) {
    if (n == 0) return true;
    // A short read counts as failure and leaves position unchanged, though the file pointer may
    // have moved; reading does not go on after it.
    if (_lread(handle, out, n) != n) return false;
    position += n;
    return true;
  }
  // The next record; false at a short header or short data.
  bool Next(Record& r) {
    // The header is type, subtype, a 16-bit little-endian number and the data length. A record
    // with 48 bytes of data therefore moves position by 53.
    unsigned char header[5];
    if (!Read(header, 5)) return false;
    r.type = header[0];
    r.subtype = header[1];
    r.number = Le_Get16(header, 2);
    r.length = header[4];
    // The Record is reused from one call to the next, so old data must be wiped or a shorter
    // record would show the tail of the one before.
    std::memset(r.data, 0, sizeof r.data);
    return Read(r.data, r.length);
  }
  void Skip(std::uint32_t n) {
    // Taking the smaller of size and position keeps the unsigned subtraction from wrapping. At
    // position 90 of 100, a skip of 10 passes and one of 11 is refused.
    if (n > size - std::min(size, position)) Unreadable();
    if (_llseek(handle, LONG(position + n), 0) != LONG(position + n)) Unreadable();
    position += n;
  }
};

// The first record is the format tag; anything else is not a file of this format.
bool FirstRecordIsTag(Input& in) {
  Record r;
  if (!in.Next(r)) return false;
  return r.type == kTypeControl && r.subtype == 0 && TagAccepted(r.data, r.length);
}

// Returns v unchanged when the individuals table has it. Zero passes as "none", and the count
// itself is valid because the table holds count + 1 entries.
std::uint32_t IndRef(std::uint32_t v) {
  if (v > staging.IndCount()) Unreadable();
  return v;
}
std::uint32_t SecRef(std::uint32_t v) {
  if (v > staging.SecCount()) Unreadable();
  return v;
}

// Sizes both tables with one extra entry for number 0. It also clears the current records, so
// control records 5 and 6 count only when they follow the count record.
void Allocate(std::uint32_t individuals, std::uint32_t secondary) {
  // Larger numbers would not fit the links, and references would wrap onto other records.
  if (individuals > kDosMaxIndividuals || secondary > kDosMaxSecondary) Unreadable();
  staging.individuals.assign(individuals + 1, DosIndEntry{});
  staging.secondary.assign(secondary + 1, DosSecEntry{});
  staging.allocated = true;
  settings.current_individual = 0;
  settings.current_family = 0;
}

// A new secondary entry past the last one.
std::uint32_t AppendSecondary() {
  const std::uint32_t n = staging.SecCount() + 1;
  if (n > kDosMaxSecondary) Unreadable();
  staging.secondary.emplace_back();
  return n;
}

// A field of an extra record by its subtype (the individual's and the extra record's own
// numbering); 0 when the subtype names none, 1 for a reference or text, 2 for a date.
int ExtraField(DosExtraBody& e, int subtype, const unsigned char* data) {
  switch (subtype) {
    case 4:
    case 19:
      e.detail = SecRef(Le_Get16(data));
      return 1;
    case 5:
    case 20:
      e.ordinance = SecRef(Le_Get16(data));
      return 1;
    case 9:
    case 21:
      e.birth_source = SecRef(Le_Get16(data));
      return 1;
    case 12:
    case 22:
      e.source1 = SecRef(Le_Get16(data));
      return 1;
    case 15:
    case 23:
      e.death_source = SecRef(Le_Get16(data));
      return 1;
    case 18:
    case 24:
      e.source2 = SecRef(Le_Get16(data));
      return 1;
    case 11:
    case 25:
      e.place1 = SecRef(Le_Get16(data));
      return 1;
    case 17:
    case 26:
      e.place2 = SecRef(Le_Get16(data));
      return 1;
    case 10:
    case 27:
      e.date1 = Le_Get32(data);
      return 2;
    case 16:
    case 28:
      e.date2 = Le_Get32(data);
      return 2;
    default:
      return 0;
  }
}

// The individual's extra record, made when it has none (made: set).
std::uint32_t ExtraOf(DosIndEntry& ind, bool* made) {
  *made = false;
  if (ind.extra == 0) {
    ind.extra = AppendSecondary();
    *made = true;
  }
  return ind.extra;
}

// Control records: true at the end record.
bool Control(const Record& r) {
  const unsigned char* d = r.data;
  switch (r.subtype) {
    case 1:
      return true;
    case 2: {
      const int v = S16(d);
      // A stored word of 1024 gives major 4 and minor 0, the same value as kVersion4. Majors above
      // 4 end the import.
      const int major = v / 256, minor = v % 256;
      if (major > 4) Unreadable();
      file_version = std::uint32_t(std::uint16_t(major)) << 16 | std::uint16_t(minor);
      // A file version record sets both versions, so control record 100 has to come after it to
      // give the secondary entries a version of their own.
      secondary_version = file_version;
      break;
    }
    case 4:
      // The secondary count is read at offset 4, not directly after the individuals' count at
      // offset 0.
      Allocate(Le_Get16(d), Le_Get16(d, 4));
      break;
    case 5:
      settings.current_family = Le_Get16(d);
      break;
    case 6:
      settings.current_individual = Le_Get16(d);
      break;
    case 7:
      // A value outside 1 to 8 is ignored and the earlier setting stays; the flag of subtype 9 is
      // treated the same way.
      if (S16(d) >= 1 && S16(d) <= 8) settings.date_format = S16(d);
      break;
    case 8:
      settings.double_date_year = S16(d);
      break;
    case 9:
      if (S16(d) == 0 || S16(d) == 1) settings.lds_formats = S16(d);
      break;
    case 100: {
      const int v = S16(d);
      secondary_version = std::uint32_t(std::uint16_t(v / 256)) << 16 | std::uint16_t(v % 256);
      break;
    }
    default:
      break;  // 0 (only the first record), 102, 243 and others: nothing kept
  }
  return false;
}

void Individual(const Record& r) {
  // The number was checked against the table in Numbered, and ExtraOf below grows only the
  // secondary table, so this reference stays valid throughout.
  DosIndEntry& ind = staging.individuals[r.number];
  const unsigned char* d = r.data;
  switch (r.subtype) {
    case 0:
      Text(d, 48, ind.name);
      return;
    case 1:
      ind.parents = SecRef(Le_Get16(d));
      return;
    case 2:
      ind.next_sibling = IndRef(Le_Get16(d));
      return;
    case 3:
      ind.first_family = SecRef(Le_Get16(d));
      return;
    case 6:
      ind.reference = Le_Get16(d);
      return;
    case 7:
      ind.birth = Le_Get32(d);
      return;
    case 8:
      ind.birth_place = SecRef(Le_Get16(d));
      return;
    case 13:
      ind.death = Le_Get32(d);
      return;
    case 14:
      ind.death_place = SecRef(Le_Get16(d));
      return;
    case 19:
      ind.sex = Le_Get16(d) & 3;
      return;
    case 20:
      ind.relation = Le_Get16(d) & 7;
      return;
    case 23:
      ind.extra = SecRef(Le_Get16(d));
      return;
    case 4:
    case 5:
    case 9:
    case 10:
    case 11:
    case 12:
    case 15:
    case 16:
    case 17:
    case 18: {
      bool made = false;
      const std::uint32_t extra = ExtraOf(ind, &made);
      const int kind = ExtraField(staging.secondary[extra].extra, r.subtype, d);
      // An extra record made for an empty date alone is given back.
      if (made && kind == 2 && DosDate_IsEmpty(Le_Get32(d))) ind.extra = 0;
      return;
    }
    default:
      return;
  }
}

void Family(const Record& r) {
  DosSecEntry& e = staging.secondary[r.number];
  DosFamilyBody& f = e.family;
  const unsigned char* d = r.data;
  switch (r.subtype) {
    case 0:
      f.husband = IndRef(Le_Get16(d));
      break;
    case 1:
      f.wife = IndRef(Le_Get16(d));
      break;
    case 2:
      f.first_child = IndRef(Le_Get16(d));
      break;
    case 3:
      f.husband_next = SecRef(Le_Get16(d));
      break;
    case 4:
      f.wife_next = SecRef(Le_Get16(d));
      break;
    case 5:
      f.relationship = Le_Get16(d) & 7;
      break;
    case 6:
      f.reference = Le_Get16(d);
      break;
    case 7:
      f.date = Le_Get32(d);
      break;
    case 8:
      f.place = SecRef(Le_Get16(d));
      break;
    case 9:
      f.source = SecRef(Le_Get16(d));
      break;
    case 10:
      f.date2 = Le_Get32(d);
      break;
    case 11:
      Text(d, 9, f.text2);
      break;
    default:
      // Returns before the kind is set, so an unknown subtype does not turn the entry into a
      // family.
      return;
  }
  // Set whatever the entry was before. With the refusals in Ordinance, Detail and TextRecord this
  // ranks the kinds family, detail, ordinance, text, so the final kind does not depend on the
  // order of the records.
  e.kind = kDosFamily;
}

void Ordinance(const Record& r) {
  DosSecEntry& e = staging.secondary[r.number];
  if (r.subtype < 3 || r.subtype > 8) return;
  if (e.kind == kDosFamily || e.kind == kDosDetail) return;
  if (r.subtype <= 5) {
    // Subtypes 3 to 5 fill dates 0 to 2 and subtypes 6 to 8 fill texts 0 to 2, so subtype 7 lands
    // in texts[1].
    e.ordinance.dates[r.subtype - 3] = Le_Get32(r.data);
  } else {
    Text(r.data, 9, e.ordinance.texts[r.subtype - 6]);
  }
  e.kind = kDosOrdinance;
}

void Detail(const Record& r) {
  DosSecEntry& e = staging.secondary[r.number];
  // The bound of 18 also protects the arrays below: subtypes 2 to 9 map to texts 0 to 7, and 11 to
  // 18 map to flags 0 to 7.
  if (r.subtype > 18 || e.kind == kDosFamily) return;
  DosDetailBody& b = e.detail;
  const unsigned char* d = r.data;
  if (r.subtype == 0) {
    b.height = Le_Get16(d);
  } else if (r.subtype == 1) {
    b.weight = Le_Get16(d);
  } else if (r.subtype <= 9) {
    b.texts[r.subtype - 2] = SecRef(Le_Get16(d));
  } else if (r.subtype == 10) {
    Text(d, 20, b.cause);
  } else {
    b.flags[r.subtype - 11] = Le_Get16(d) & 3;
  }
  e.kind = kDosDetail;
}

void TextRecord(const Record& r) {
  DosSecEntry& e = staging.secondary[r.number];
  // The first text record for a number wins, and a number that already has any kind keeps it.
  if (e.kind != kDosUntyped) return;
  Text(r.data, 42, e.text);
  e.kind = kDosText;
}

// Leaves the kind untyped, which is the state in which the link check can claim the entry as an
// extra record.
void Extra(const Record& r) {
  (void)ExtraField(staging.secondary[r.number].extra, r.subtype, r.data);
}

// Keeps only where the notes block starts, not its text. The individual gets an extra record if it
// has none, since the position is stored there.
void Notes(const Record& r, std::uint32_t block_at) {
  if (r.subtype != 0) return;
  bool made = false;
  const std::uint32_t extra = ExtraOf(staging.individuals[r.number], &made);
  staging.secondary[extra].extra.notes_position = block_at;
}

void Numbered(const Record& r, std::uint32_t position) {
  // Without the count record there are no tables to check against or write to, so a numbered
  // record that comes first ends the import.
  if (!staging.allocated) Unreadable();
  const bool of_individual = r.type == kTypeIndividual || r.type == kTypeNotes;
  // Individual and notes records are numbered by individual, the other types by secondary entry.
  // The handlers index their table with this number unchecked, so the test must come first.
  if (r.number > (of_individual ? staging.IndCount() : staging.SecCount())) Unreadable();
  switch (r.type) {
    case kTypeIndividual:
      Individual(r);
      break;
    case kTypeFamily:
      Family(r);
      break;
    case kTypeOrdinance:
      Ordinance(r);
      break;
    case kTypeDetail:
      Detail(r);
      break;
    case kTypeText:
      TextRecord(r);
      break;
    case kTypeExtra:
      Extra(r);
      break;
    case kTypeNotes:
      Notes(r, position);
      break;
    default:
      break;
  }
}

void ReadRecords(Input& in) {
  if (!FirstRecordIsTag(in)) NotThisFormat();
  Record r;
  for (;;) {
    // Running out of data is an error here, because a complete file leaves the loop through its
    // end record.
    if (!in.Next(r)) Unreadable();
    WaitBox(in.position, in.size, 1);
    switch (r.type) {
      case kTypeControl:
        if (Control(r)) return;
        break;
      case kTypeLabel:
        if (r.subtype >= 1 && r.subtype <= kDosLabelSlots) {
          Text(r.data, SlotOf(r.subtype).width, labels[r.subtype].text);
        }
        break;
      case kTypeUser:
        if (r.subtype < kDosUserTexts) {
          // Copies all the data a record can hold; the record's zero fill ends shorter texts, and
          // the last byte is set for a full one.
          std::memcpy(user_texts[r.subtype], r.data, 255);
          user_texts[r.subtype][255] = '\0';
        }
        break;
      case kTypeIndividual:
      case kTypeFamily:
      case kTypeOrdinance:
      case kTypeDetail:
      case kTypeText:
      case kTypeExtra:
      case kTypeNotes:
        // Number 0 means "none", and skipping it keeps entry 0 of both tables empty. The position
        // passed is just past the record's data, which is where a notes block begins.
        if (r.number != 0) Numbered(r, in.position);
        break;
      default:
        break;
    }
    // A notes record is followed by its block, whatever its number and subtype.
    if (r.type == kTypeNotes) in.Skip(Le_Get16(r.data));
  }
}

// ---- The link check.

struct LinkCheck {
  bool failed = false;

  // Claims entry n as kind k: untyped or of kind k becomes claimed; any other kind (a claimed
  // one too) fails, so each entry other than a family is referenced once at most.
  bool Claim(std::uint32_t n, std::uint8_t k) {
    // Zero succeeds without touching entry 0, so callers that go on to read the entry must test
    // for 0 themselves. Failures are only remembered, and the check runs on to its end.
    if (n == 0) return true;
    DosSecEntry& e = staging.secondary[n];
    if (e.kind == kDosUntyped || e.kind == k) {
      // This overwrites the kind the reader set, so after the check a text or detail can no longer
      // be recognised by its kind.
      e.kind = kDosClaimed;
      return true;
    }
    failed = true;
    return false;
  }

  void Families() {
    // Holds the last family whose chain reached each child. Families count from 1, so the initial
    // 0 never matches and nothing needs resetting between families. If family 2 has children 3, 5
    // and 3 again, the second visit to 3 finds 2 and fails.
    std::vector<std::uint32_t> seen(staging.individuals.size(), 0);
    for (std::uint32_t f = 1; f <= staging.SecCount(); ++f) {
      DosSecEntry& e = staging.secondary[f];
      if (e.kind != kDosFamily) continue;
      const DosFamilyBody& b = e.family;
      if (b.husband == b.wife && b.husband != 0) failed = true;
      if (b.first_child != 0 && staging.individuals[b.first_child].parents != f) failed = true;
      // A chain of children that comes back on itself.
      for (std::uint32_t c = b.first_child; c != 0; c = staging.individuals[c].next_sibling) {
        if (seen[c] == f) {
          failed = true;
          break;
        }
        seen[c] = f;
      }
      Claim(b.place, kDosText);
      Claim(b.source, kDosText);
    }
  }

  // Follows the links on the side given by the individual's sex and requires each family to name j
  // on that side. An entry that no family record filled has 0 on both sides, so it fails as well.
  // A family reached twice for the same j ends the walk.
  void SpouseChain(std::uint32_t j, std::vector<std::uint32_t>& seen) {
    const DosIndEntry& ind = staging.individuals[j];
    const bool wife_side = ind.sex == 2;
    for (std::uint32_t f = ind.first_family; f != 0;) {
      const DosFamilyBody& b = staging.secondary[f].family;
      if ((wife_side ? b.wife : b.husband) != j || seen[f] == j) {
        failed = true;
        return;
      }
      seen[f] = j;
      f = wife_side ? b.wife_next : b.husband_next;
    }
  }

  void Individuals() {
    for (std::uint32_t i = 1; i <= staging.IndCount(); ++i) {
      const std::uint32_t next = staging.individuals[i].next_sibling;
      // Needs its own pass before the main loop, because an elder sibling can have the higher
      // number: if 9 names 4 as its next sibling, 4 must be marked before its turn comes.
      if (next != 0) staging.individuals[next].has_elder = true;
    }
    std::vector<std::uint32_t> seen(staging.secondary.size(), 0);
    for (std::uint32_t j = 1; j <= staging.IndCount(); ++j) {
      DosIndEntry& ind = staging.individuals[j];
      SpouseChain(j, seen);
      // Only the eldest of a chain is matched with the family, standing for the siblings linked
      // after it. A family that lists no child takes this one as its first.
      if (!ind.has_elder && ind.parents != 0) {
        DosFamilyBody& parents = staging.secondary[ind.parents].family;
        if (parents.first_child == 0) {
          parents.first_child = j;
        } else if (parents.first_child != j) {
          // Children the family does not list lose their links to it, silently.
          std::uint32_t c = j;
          for (std::uint32_t steps = 0; c != 0 && steps <= staging.IndCount(); ++steps) {
            DosIndEntry& child = staging.individuals[c];
            // The next link must be read before it is cleared two lines below, or the walk would
            // end at the first child. Clearing also ends a chain that returns to a child already
            // visited.
            c = child.next_sibling;
            child.parents = 0;
            child.next_sibling = 0;
          }
        }
      }
      // Claimed from the top down: the extra record first, then its detail, then the detail's
      // texts. If a claim fails, the entries below it are not looked at.
      if (Claim(ind.extra, kDosExtra)) {
        const DosExtraBody& x = staging.secondary[ind.extra].extra;
        if (ind.extra != 0) {
          if (Claim(x.detail, kDosDetail) && x.detail != 0) {
            for (std::uint32_t t : staging.secondary[x.detail].detail.texts) Claim(t, kDosText);
          }
          Claim(x.ordinance, kDosOrdinance);
          for (std::uint32_t t :
               {x.birth_source, x.source1, x.death_source, x.source2, x.place1, x.place2}) {
            Claim(t, kDosText);
          }
        }
      }
      Claim(ind.birth_place, kDosText);
      Claim(ind.death_place, kDosText);
    }
  }
};

}  // namespace

// The reference stays good, but entries inside may move or vanish when the tables are allocated,
// grown or freed.
DosImportStaging& DosStaging() { return staging; }
std::array<DosLabelSlot, kDosLabelSlots + 1>& DosLabels() { return labels; }
DosImportSettings& DosStagedSettings() { return settings; }

const char* DosLabel_Default(int slot) {
  if (slot < 1 || slot > kDosLabelSlots) return "";
  const unsigned id = SlotOf(slot).text;
  return id != 0 ? String_Load(id) : "";
}

// Does not look at the entry's kind, which the link check has changed to claimed for texts in use.
const char* DosText(std::uint32_t number) {
  if (number == 0 || number > staging.SecCount()) return "";
  return staging.secondary[number].text;
}

void Dos_OemToAnsi(char* text) {
  // The OEM characters 128-255 in the program's Windows text, made once.
  static const std::array<char, 128> table = [] {
    std::array<char, 128> t{};
    const UINT oem = GetOEMCP();
    for (int i = 0; i < 128; ++i) {
      const char byte = static_cast<char>(0x80 + i);
      WCHAR wide = 0;
      char out = '?';
      BOOL used_default = FALSE;
      // Each byte is converted alone and must give exactly one character both ways; otherwise it
      // becomes a question mark.
      if (MultiByteToWideChar(oem, 0, &byte, 1, &wide, 1) != 1 ||
          WideCharToMultiByte(1252, 0, &wide, 1, &out, 1, "?", &used_default) != 1) {
        out = '?';
      }
      t[i] = out;
    }
    return t;
  }();
  for (char* p = text; *p != '\0'; ++p) {
    // Plain char may be signed, so the comparison and the table index need the unsigned value.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x80) *p = table[c - 0x80];
  }
}

// Returns 1 when the first record carries an accepted tag, else 0. The staging tables are not
// touched, but the labels go back to their defaults.
int DosImport_Open(const char* path) {
  LoadDefaultLabels();
  Input in;
  if (!in.Open(path)) return 0;
  return FirstRecordIsTag(in) ? 1 : 0;
}

void DosImport_Run(const char* path) {
  DosImport_FreeTables();
  LoadDefaultLabels();
  secondary_version = kVersion4;
  std::memset(user_texts, 0, sizeof user_texts);
  // Each file starts from the defaults: the settings of the file read before must not reach
  // this one's build.
  settings = DosImportSettings{};
  Input in;
  if (!in.Open(path)) NotThisFormat();
  ErrorFrame frame;
  // Run gives 0 when the reading finished, or the code of the jump that broke it off. Catching it
  // here lets the file be closed and the half-filled tables freed before the same code is passed
  // on.
  const ErrorCode code = frame.Run([&] {
    ProgressLevel progress(0, 100, kLabelReading);
    ReadRecords(in);
    // Checked only now because the value is stored as read. With 40 individuals, a current
    // individual of 57 becomes 1 with no current family.
    if (settings.current_individual > staging.IndCount()) {
      settings.current_individual = 1;
      settings.current_family = 0;
    }
  });
  in.Close();
  if (code != 0) {
    DosImport_FreeTables();
    ErrorLongJmp(code);
  }
  if (!staging.allocated) return;
  LinkCheck check;
  // Must run before Individuals, which fills in missing first children and detaches others; this
  // pass tests the links as the file gave them.
  check.Families();
  check.Individuals();
  if (check.failed) {
    DosImport_FreeTables();
    Error(kErrDosBadLinks, 0);
    ErrorLongJmp(kErrDosBadLinks);
  }
}

// Returns a packed version, not a count: 0 asks for the file's version and any other value for
// that of the secondary entries.
std::uint32_t DosImport_GetCount(int which) {
  return which == 0 ? file_version : secondary_version;
}

int DosImport_StoreSubmitter(FamilyFile* file, int set) {
  // Pairs user text n with a style item by position: text 0 goes to item 73 and text 3 to item 74.
  // Empty texts are written too.
  static constexpr std::uint32_t kItems[kDosUserTexts] = {73, 79, 80, 74, 75, 76,
                                                          81, 82, 83, 77, 78};
  const StyleSet style = Style_GetSet(file, set);
  for (int n = 0; n < kDosUserTexts; ++n) {
    Style_SetString(file, style, 0, 0, StyleKey_Make(kItems[n], 0), user_texts[n]);
  }
  return 1;
}

// Clearing the flag with the tables makes Numbered refuse records until a new count record
// arrives. References into the tables are invalid after this call.
void DosImport_FreeTables() {
  staging.individuals.clear();
  staging.individuals.shrink_to_fit();
  staging.secondary.clear();
  staging.secondary.shrink_to_fit();
  staging.allocated = false;
}

// Returns a copy, so changes to it do not reach the staged settings; DosStagedSettings gives the
// shared object.
DosImportSettings DosImport_Settings() { return settings; }

const char* DosImport_Label(int slot) {
  return slot >= 1 && slot <= kDosLabelSlots ? labels[slot].text : "";
}

const char* DosImport_UserText(int n) { return n >= 0 && n < kDosUserTexts ? user_texts[n] : ""; }
