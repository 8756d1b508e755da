// The build of a staged DOS-format file: the kind map, the choice of whom to import, the
// individuals with their facts, details, ordinances and notes, the families, the links, and the
// file's settings and labels; through a temporary family file and the merge, or straight in.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/exchange/dosimport/dos_import.h"
#include "app/exchange/dosimport/dos_kinds.h"
#include "app/exchange/dosimport/dos_staging.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/prefs.h"
#include "app/names/prefs_locale.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/progress.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/win/code_page.h"
#include "platform/win/files.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

constexpr int kRollBackLevel = 6;
// The individuals table has no room left. DosImport_BuildFile turns this code into kErrCancelled
// when it raises the failure again.
constexpr ErrorCode kErrIndividualsFull = 303;
// Progress labels of the build's stages.
constexpr int kLabelIndividuals = 258;
constexpr int kLabelFamilies = 259;
constexpr int kLabelLinks = 260;
constexpr int kLabelFinish = 261;
// The words of the medical text: the mark of a flag of value 2, and the separator.
constexpr unsigned kStringFlagNot = 8192;
constexpr unsigned kStringFlagSeparator = 8193;
// Fact parts.
constexpr int kPartLine = 10;
constexpr int kPartCitation = 22;
// Read low byte first, so a notes block starts with the bytes 4E 54.
constexpr std::uint16_t kNotesHeaderTag = 0x544E;
// ReadNotes takes only the tag (bytes 0-1) and the text length (bytes 4-5) from the header; the
// text follows directly after these 18 bytes.
constexpr std::uint32_t kNotesHeaderSize = 18;

// Relationship code of a family to the marriage's kind and status.
constexpr std::array<std::array<int, 2>, 8> kRelationship = {
    {{1, 3}, {2, 3}, {2, 2}, {2, 0}, {2, 6}, {3, 3}, {4, 3}, {6, 3}}};

// What one build works with.
struct Build {
  FamilyFile* file = nullptr;  // the build target
  HWND window = nullptr;
  // Filled by KindMap and indexed by the DOS kind number. An entry of 0 means the kind has no
  // field, and the writers below then store nothing for it.
  std::array<std::uint32_t, 24> kinds{};  // kind → field code
  // Open only during the individuals stage, because the notes are read from the file itself and
  // not from the staging tables.
  HFILE dos = HFILE_ERROR;
  // The shared staging tables, not a copy: the build records its choices (imported, skipped) and
  // the new record numbers (new_id) in them, and its later stages read them back.
  DosImportStaging& s = DosStaging();

  // Can be called repeatedly: the handle is reset, so the second call, after a run that ended
  // well, does nothing.
  void CloseDos() {
    if (dos != HFILE_ERROR) _lclose(dos);
    dos = HFILE_ERROR;
  }

  // Notes that a value was really stored for the kind. Preferences reads the flag to decide
  // whether an unchanged label is worth storing; slot 0 stands for a kind without a label.
  void MarkUsed(std::uint32_t kind) {
    const int slot = DosKind_LabelSlot(kind);
    if (slot != 0) DosLabels()[slot].used = true;
  }

  // Unpacks the DOS date from its bit fields: bits 16 and up, 9-15, 3-8 and 0-2. For example
  // 0x076C0A62 gives 1900, 5, 12 and 2. An empty date or a code of 0 stores nothing and leaves the
  // label unmarked.
  void IndDate(std::uint32_t id, std::uint32_t code, DosDate d, std::uint32_t kind = 0) {
    if (code == 0 || DosDate_IsEmpty(d)) return;
    const PackedDate date = DateSet(std::uint16_t(d >> 16), std::uint16_t((d >> 9) & 0x7F),
                                    std::uint16_t((d >> 3) & 0x3F), std::uint16_t(d & 7));
    Ind_SetFactDate(file, id, code, date_low(date), date_high(date));
    MarkUsed(kind);
  }

  // Stores a text through the field's own text entry. The text is copied into a fixed buffer
  // first, so anything beyond kFactEntryTextSize - 1 bytes is cut off.
  void IndText(std::uint32_t id, std::uint32_t code, const char* text, std::uint32_t kind = 0) {
    if (code == 0 || text == nullptr || text[0] == '\0') return;
    char buffer[kFactEntryTextSize] = {};
    std::snprintf(buffer, sizeof buffer, "%s", text);
    Ind_SetFieldFromText(file, id, code, 0, buffer, window, 0);
    MarkUsed(kind);
  }

  // The same for a text held in the staging tables by reference, where 0 means there is none.
  void IndTextRef(std::uint32_t id, std::uint32_t code, std::uint32_t ref, std::uint32_t kind = 0) {
    if (ref != 0) IndText(id, code, DosText(ref), kind);
  }

  // A source text of the DOS file: the master source of that title (made when the file has
  // none) cited on the field.
  void Cite(std::uint32_t individual, std::uint32_t marriage, std::uint32_t code,
            std::uint32_t ref) {
    const char* text = DosText(ref);
    if (code == 0 || ref == 0 || text[0] == '\0') return;
    const std::u16string title = ansi_to_wide(text);
    // Looking up the title first lets all facts that quote the same source text share one master
    // source instead of making a duplicate for each.
    std::uint32_t source = MasterSource_FindByTitle(file, title.c_str());
    if (source == 0) {
      const char16_t* texts[kMasterSourceTexts] = {title.c_str()};
      source = MasterSource_CreateWithFields(file, 0, texts, 0);
    }
    if (source == 0) return;
    const char16_t empty[1] = {u'\0'};
    // Callers pass either an individual or a marriage and 0 for the other; the one that is not 0
    // decides which kind of record gets the citation.
    if (individual != 0) {
      Citation_SetInd(file, individual, FIELDCODE(code), source, empty, empty, empty, empty, 0, 0,
                      kCitationListGeneral);
    } else {
      Citation_SetMrg(file, marriage, FIELDCODE(code), source, empty, empty, empty, empty, 0, 0,
                      kCitationListGeneral);
    }
  }

  // Turns a fact's field code into the code of one of its parts. A code of 0 stays 0, so an
  // unmapped kind passes through and is dropped by the writer that receives it.
  std::uint32_t Part(std::uint32_t code, int part) {
    return code != 0 ? Field_FactPart(file, FIELDCODE(code), part) : 0;
  }

  // Decides which field receives each DOS kind. Each starts from its row's default code, and a
  // fact the target already has under the same name takes precedence. It must run before the first
  // record is built, since all entries are 0 until then and mapped values would be lost without an
  // error.
  void KindMap() {
    const bool lds = DosStagedSettings().lds_formats != 0;
    for (int r = 0; r < kDosKindRows; ++r) {
      const DosKindRow& row = DosKind_Rows()[r];
      std::uint32_t code = row.code;
      const std::string name = lds ? DosKind_LdsName(code) : DosKind_Label(row.kind);
      if (!name.empty()) {
        // Only the kind whose default is MRG_DATE_2 is looked up among the marriage facts; the
        // others are looked up among those of individuals.
        const FIELDCODE found = code == MRG_DATE_2
                                    ? Fact_FindCustomMrg(file, name.c_str(), kValueDate)
                                    : Fact_FindCustomInd(file, name.c_str(), kValueDate);
        if (found != kNoSuchFact && found != 0) {
          code = found;
        } else if (((code >= 10 && code <= 22) || code == MRG_DATE_2) &&
                   Fact_CustomIsDefined(file, FIELDCODE(code))) {
          // The file's names of its extra facts become the labels of the facts receiving them.
          Fact_CustomSetLabel(file, FIELDCODE(code), name.substr(0, 25).c_str());
        }
      }
      kinds[row.kind] = code;
    }
  }

  // Who is imported: the families of every chain are candidates, and empty individuals without
  // imported parents are skipped until nothing changes.
  void ChooseIndividuals() {
    // Marks the families as candidates only; Family withdraws the mark from those with too few
    // members.
    for (std::uint32_t i = 1; i <= s.IndCount(); ++i) {
      DosWalkFamilies(i, [&](std::uint32_t f) { s.secondary[f].family.imported = true; });
    }
    // Only the name and the dates and places of birth and death count here. Someone with none of
    // these is empty even when a reference number or an extra record exists.
    auto empty = [&](const DosIndEntry& ind) {
      return ind.name[0] == '\0' && DosDate_IsEmpty(ind.birth) && DosDate_IsEmpty(ind.death) &&
             DosText(ind.birth_place)[0] == '\0' && DosText(ind.death_place)[0] == '\0';
    };
    auto skipped = [&](std::uint32_t i) { return i != 0 && s.individuals[i].skipped; };
    // Skipping a parent can make an empty child skippable too, so passes repeat. If 5 is the empty
    // child of 9 and 10, both empty and without parents, the first pass keeps 5 and skips 9 and
    // 10, the second skips 5, and the third changes nothing. The flag is only ever set, so the
    // loop must end.
    for (bool changed = true; changed;) {
      changed = false;
      for (std::uint32_t i = 1; i <= s.IndCount(); ++i) {
        DosIndEntry& ind = s.individuals[i];
        if (ind.skipped || !empty(ind)) continue;
        // The reference is formed before parents is compared with 0, so the secondary table must
        // have an entry 0.
        const DosFamilyBody& parents = s.secondary[ind.parents].family;
        if (ind.parents == 0 || (skipped(parents.husband) && skipped(parents.wife))) {
          ind.skipped = true;
          changed = true;
        }
      }
    }
    // Set only once the skipping has settled; the later stages test imported and not skipped.
    for (std::uint32_t i = 1; i <= s.IndCount(); ++i) {
      s.individuals[i].imported = !s.individuals[i].skipped;
    }
  }

  // The notes block at position, as 8-bit text with CR LF line ends.
  std::string ReadNotes(std::uint32_t position) {
    unsigned char header[kNotesHeaderSize];
    // A seek or read that falls short raises the damaged-file error, which ends the build through
    // the error frame in DosImport_BuildFile.
    if (_llseek(dos, LONG(position), 0) != LONG(position) ||
        _lread(dos, header, kNotesHeaderSize) != kNotesHeaderSize) {
      Error(kErrDosUnreadable, 0);
    }
    const std::uint32_t tag = header[0] | header[1] << 8;
    const std::uint32_t length = header[4] | header[5] << 8;
    // The length is checked before it sizes the buffer, so a damaged header cannot ask for more
    // than kDosNotesMax bytes.
    if (tag != kNotesHeaderTag || length > kDosNotesMax) Error(kErrDosUnreadable, 0);
    std::vector<unsigned char> raw(length + 1, 0);
    if (_lread(dos, raw.data(), length) != length) Error(kErrDosUnreadable, 0);
    // A CR at the very end becomes CR LF: the text may grow by one, plus its terminator.
    std::string text;
    text.reserve(length + 2);
    for (std::uint32_t i = 0; i < length; ++i) {
      const unsigned char c = raw[i];
      if (c == '\r') {
        // A CR is a real line end only at the end of the text or before a code 28; elsewhere it is
        // a wrapped line and becomes a blank. So "AB", CR, "CD" gives "AB CD", while "AB", CR, 28,
        // x, "CD" gives "AB", CR LF, "CD", the 28 and x being dropped on the next turn.
        if (i + 1 == length || raw[i + 1] == 28) {
          text += "\r\n";
        } else {
          text += ' ';
        }
      } else if (c == 27 || c == 28) {
        // When the code is the last byte, this steps past the length and the loop simply ends.
        ++i;  // a two-byte code: dropped with the byte after it
      } else {
        text += static_cast<char>(c);
      }
    }
    // The character set conversion works in place on a terminated buffer, so the text is copied
    // out of the string first.
    std::vector<char> converted(text.begin(), text.end());
    converted.push_back('\0');
    Dos_OemToAnsi(converted.data());
    // Returned through a plain char pointer, so the text ends at the first zero byte if the block
    // contains one.
    return converted.data();
  }

  // Usable only while the DOS file is open, that is, during the individuals stage.
  void StoreNotes(std::uint32_t id, std::uint32_t position) {
    const std::string text = ReadNotes(position);
    if (text.empty()) return;
    std::vector<char16_t> wide(text.size() + 2, u'\0');
    Text_NarrowToWide(text.c_str(), wide.data());
    Notes_SetIndText(file, id, wide.data());
  }

  // Joins the labels of slots 11-18 into one text. Flag 1 gives the label alone, flag 2 puts the
  // "not" word before it, and other values are left out. Flags 1, 0, 2 give label 11, the
  // separator, the "not" word and label 13.
  std::string MedicalText(const DosDetailBody& detail) {
    std::string text;
    for (int k = 0; k < 8; ++k) {
      const int flag = detail.flags[k];
      if (flag != 1 && flag != 2) continue;
      if (!text.empty()) text += String_Load(kStringFlagSeparator);
      if (flag == 2) text += String_Load(kStringFlagNot);
      text += DosLabels()[11 + k].text;
    }
    return text;
  }

  // Creates the record and follows the chain of staged records: the individual, its extra record,
  // and from there the detail, notes and ordinance records. Each link is 0 when there is nothing
  // further. Birth and death have fixed fields; the other facts go where KindMap sent their kinds.
  void Individual(std::uint32_t i) {
    DosIndEntry& ind = s.individuals[i];
    const std::uint32_t id = Fam_NewIndividual(file, ind.sex == 1 ? kSexMale : kSexFemale);
    // Links and CurrentRecords find the new record through this number.
    ind.new_id = id;
    IndText(id, IND_NAME, ind.name);
    IndDate(id, IND_DATE_0, ind.birth);
    IndTextRef(id, IND_LINE_0, ind.birth_place);
    IndDate(id, IND_DATE_1, ind.death);
    IndTextRef(id, IND_LINE_1, ind.death_place);
    if (ind.reference != 0) IndText(id, kinds[3], std::to_string(ind.reference).c_str());
    if (ind.extra == 0) return;
    const DosExtraBody& x = s.secondary[ind.extra].extra;
    IndDate(id, kinds[7], x.date1, 7);
    IndTextRef(id, Part(kinds[7], kPartLine), x.place1, 7);
    IndDate(id, kinds[8], x.date2, 8);
    IndTextRef(id, Part(kinds[8], kPartLine), x.place2, 8);
    Cite(id, 0, IND_SOURCE_0, x.birth_source);
    Cite(id, 0, IND_SOURCE_1, x.death_source);
    Cite(id, 0, Part(kinds[7], kPartCitation), x.source1);
    Cite(id, 0, Part(kinds[8], kPartCitation), x.source2);
    if (x.detail != 0) {
      const DosDetailBody& d = s.secondary[x.detail].detail;
      for (std::uint32_t k = 0; k < 8; ++k) {
        IndTextRef(id, Part(kinds[12 + k], kPartLine), d.texts[k], 12 + k);
      }
      // The quotient is cut to a whole number, not rounded: 1700 gives 66. A height or weight of 0
      // means none was given and is not stored.
      if (d.height != 0) Ind_SetNumber(file, id, IND_HEIGHT_MOD, std::uint32_t(d.height / 25.4));
      if (d.weight != 0) Ind_SetNumber(file, id, IND_WEIGHT_DIV, d.weight);
      IndText(id, IND_DEATH_CAUSE, d.cause);
      IndText(id, IND_MEDICAL, MedicalText(d).c_str());
    }
    if (x.notes_position != 0) StoreNotes(id, x.notes_position);
    if (x.ordinance != 0) {
      const DosOrdinanceBody& o = s.secondary[x.ordinance].ordinance;
      for (std::uint32_t k = 0; k < 3; ++k) {
        IndDate(id, kinds[9 + k], o.dates[k], 9 + k);
        IndText(id, Part(kinds[9 + k], kPartLine), o.texts[k], 9 + k);
      }
    }
  }

  // The marriage counterpart of IndText. It has no null test, so text must point to a string, and
  // it marks no label as used.
  void MrgText(std::uint32_t m, std::uint32_t code, const char* text) {
    if (code == 0 || text[0] == '\0') return;
    char buffer[kFactEntryTextSize] = {};
    std::snprintf(buffer, sizeof buffer, "%s", text);
    Mrg_SetFieldFromText(file, m, code, 0, buffer, window, 0);
  }

  void MrgDate(std::uint32_t m, std::uint32_t code, DosDate d) {
    if (code == 0 || DosDate_IsEmpty(d)) return;
    const PackedDate date = DateSet(std::uint16_t(d >> 16), std::uint16_t((d >> 9) & 0x7F),
                                    std::uint16_t((d >> 3) & 0x3F), std::uint16_t(d & 7));
    Mrg_SetFactDate(file, m, code, date_low(date), date_high(date));
  }

  void Family(std::uint32_t f) {
    DosFamilyBody& fam = s.secondary[f].family;
    std::uint32_t members = 0;
    DosWalkChildren(f, [&](std::uint32_t) { ++members; });
    if (fam.husband != 0 && s.individuals[fam.husband].imported) ++members;
    if (fam.wife != 0 && s.individuals[fam.wife].imported) ++members;
    if (members < 2) fam.imported = false;
    // The walks of both husband and wife reach the same family; a new_id already set keeps it from
    // being created twice.
    if (!fam.imported || fam.new_id != 0) return;
    const std::uint32_t m = Fam_NewMarriage(file);
    fam.new_id = m;
    // The mask keeps the index within the eight rows. A relationship of 4 gives kind 2 and status
    // 6.
    Mrg_SetKind(file, m, MRG_KIND, kRelationship[fam.relationship & 7][0]);
    Mrg_SetStatus(file, m, MRG_STATUS, kRelationship[fam.relationship & 7][1]);
    MrgDate(m, MRG_DATE_0, fam.date);
    if (fam.place != 0) MrgText(m, MRG_LINE_0, DosText(fam.place));
    Cite(0, m, MRG_SOURCE_0, fam.source);
    MrgDate(m, kinds[21], fam.date2);
    MrgText(m, Part(kinds[21], kPartLine), fam.text2);
    if (fam.reference != 0) MrgText(m, kinds[4], std::to_string(fam.reference).c_str());
  }

  // Splits the child's relation code: the low two bits are the parentage, and the bit of value 4
  // turns off use in trees and reports. Code 2 gives use 1 and parentage 2, code 6 gives use 0 and
  // parentage 2, and code 1 gives use 0 whatever the third bit. Both parents get the same values.
  void Relation(std::uint32_t id, int relation) {
    const unsigned use = (relation & 4) == 0 && (relation & 3) != 1 ? 1 : 0;
    Ind_SetParentUseFlag(file, id, IND_IN_TREES_REPORTS_1, 1, use);
    Ind_SetParentUseFlag(file, id, IND_IN_TREES_REPORTS_2, 1, use);
    Ind_SetParentage(file, id, IND_PARENTAGES_1, 1, unsigned(relation & 3));
    Ind_SetParentage(file, id, IND_PARENTAGES_2, 1, unsigned(relation & 3));
  }

  // Needs the new numbers of all individuals and marriages, so it runs after both have been
  // created.
  void Links(std::uint32_t i) {
    DosWalkFamilies(i, [&](std::uint32_t f) {
      const DosFamilyBody& fam = s.secondary[f].family;
      if (!fam.imported || fam.new_id == 0) return;
      // Only the attaching of the spouse depends on this. Run walks skipped individuals too, so a
      // family whose wife was skipped still gets its children from her walk.
      if (s.individuals[i].imported) {
        Fam_AttachSpouse(file, s.individuals[i].new_id, fam.new_id, fam.husband == i ? 1 : 0, 1);
      }
      // The children are linked once, from the wife's walk, or from the husband's when the
      // family has no wife.
      if (fam.wife != i && !(fam.wife == 0 && fam.husband == i)) return;
      DosWalkChildren(f, [&](std::uint32_t c) {
        const DosIndEntry& child = s.individuals[c];
        // The first family to claim a child keeps it. This also means the link just made is the
        // child's first, which is the one Relation sets by its number 1.
        if (!child.imported || Ind_CountParents(file, child.new_id) != 0) return;
        Mrg_InsertChild(file, fam.new_id, 0, child.new_id, 0, 0);
        Relation(child.new_id, child.relation);
      });
    });
  }

  // Must follow the building of the records, because the used flags it reads are set while values
  // are being stored.
  void Preferences() {
    const DosImportSettings& set = DosStagedSettings();
    Prefs_SetDoubleDateYear(file, std::uint16_t(set.double_date_year));
    static constexpr std::uint32_t kFormats[] = {0, 1, 320, 321};
    // Formats 1 to 4 index the table, so 3 stores 320. Any other value, 0 for "not set" included,
    // leaves the target's date format alone.
    if (set.date_format >= 1 && set.date_format <= 4) {
      Prefs_SetDateFormat(file, kFormats[set.date_format - 1]);
    }
    Prefs_SetLdsFormats(file, std::uint16_t(set.lds_formats));
    struct LabelRule {
      int slot;
      FIELDCODE label;
      // When true, a label still at its default is stored as well, provided some value was stored
      // for it.
      bool when_used;
      int cut;             // characters kept (0: all)
      unsigned used_text;  // the text stored for a used slot of unchanged text (0: its own)
    };
    static constexpr LabelRule kRules[] = {
        {1, 10, true, 0, 0},      {2, 11, true, 0, 0},      {3, 12, true, 0, 0},
        {4, 13, true, 0, 0},      {5, 14, true, 0, 0},      {6, 88, true, 0, 0},
        {7, 19, true, 0, 0},      {8, 20, true, 0, 0},      {9, 21, true, 0, 0},
        {10, 22, true, 0, 0},     {19, 83, true, 0, 0},     {20, 84, true, 0, 0},
        {21, 23, false, 0, 0},    {22, 164, false, 0, 0},   {23, 165, false, 0, 0},
        {28, 163, false, 0, 0},   {29, 162, false, 0, 0},   {24, 15, true, 12, 0},
        {25, 16, true, 12, 8211}, {26, 17, true, 12, 8213}, {27, 18, true, 12, 8215}};
    for (const LabelRule& rule : kRules) {
      const DosLabelSlot& slot = DosLabels()[rule.slot];
      // A label the user changed is stored whether or not it was used; an unchanged one only under
      // a when_used rule and with its slot marked.
      const bool differs = std::strcmp(slot.text, DosLabel_Default(rule.slot)) != 0;
      if (!differs && !(rule.when_used && slot.used)) continue;
      std::string text = slot.text;
      // The replacement text is for unchanged labels and is stored uncut. For slot 25, a used
      // default label becomes string 8211, while a label changed to "Confirmation record" is cut
      // to its first 12 characters, "Confirmation".
      if (!differs && rule.used_text != 0) {
        text = String_Load(rule.used_text);
      } else if (rule.cut != 0 && text.size() > std::size_t(rule.cut)) {
        text.resize(rule.cut);
      }
      Prefs_SetFactLabel(file, rule.label, text.c_str());
    }
  }

  void Run(const char* path) {
    // The labels as the builds compare and store them: no trailing blanks, no trailing colon.
    for (int n = 1; n <= kDosLabelSlots; ++n) {
      DosLabelSlot& slot = DosLabels()[n];
      std::size_t len = std::strlen(slot.text);
      while (len > 0 && slot.text[len - 1] == ' ') slot.text[--len] = '\0';
      // Trailing blanks are removed first so that a colon hidden behind them is found: "Birth:  "
      // becomes "Birth".
      if (len > 0 && slot.text[len - 1] == ':') slot.text[--len] = '\0';
      slot.used = false;
    }
    KindMap();
    {
      ProgressLevel progress(0, 60, kLabelIndividuals);
      FileOpenInfo info{};
      // A null path counts as a file that cannot be opened and raises the same error.
      const int h = path != nullptr ? File_Open(path, &info, 0) : -1;
      if (h < 0) Error(kErrDosUnreadable, 0);
      dos = HFILE(h);
      // Must come before the loop, which creates records only for individuals marked as imported.
      ChooseIndividuals();
      for (std::uint32_t i = 1; i <= s.IndCount(); ++i) {
        WaitBox(i, s.IndCount(), 1);
        if (s.individuals[i].imported) Individual(i);
      }
      CloseDos();
    }
    {
      // A separate pass, since the member count in Family relies on the choice of individuals
      // being complete.
      ProgressLevel progress(60, 75, kLabelFamilies);
      for (std::uint32_t i = 1; i <= s.IndCount(); ++i) {
        WaitBox(i, s.IndCount(), 1);
        DosWalkFamilies(i, [&](std::uint32_t f) { Family(f); });
      }
    }
    {
      ProgressLevel progress(75, 80, kLabelLinks);
      for (std::uint32_t i = 1; i <= s.IndCount(); ++i) {
        WaitBox(i, s.IndCount(), 1);
        Links(i);
      }
    }
  }

  // The opening records of a file built straight from the DOS file.
  void CurrentRecords() {
    const DosImportSettings& set = DosStagedSettings();
    // The numbers come from the DOS file, so they are checked against the table sizes before use.
    // 0 means none, and a record that was not built leaves the target's current record as it is.
    if (set.current_family != 0 && set.current_family <= s.SecCount()) {
      const DosFamilyBody& fam = s.secondary[set.current_family].family;
      if (fam.imported && fam.new_id != 0) Prefs_SetCurrentMrg(file, fam.new_id);
    }
    if (set.current_individual != 0 && set.current_individual <= s.IndCount()) {
      const DosIndEntry& ind = s.individuals[set.current_individual];
      if (ind.imported) Prefs_SetCurrentInd(file, ind.new_id);
    }
  }
};

// The staging tables outlive a build, so marks from an earlier one must go. A leftover family
// new_id would make Family take the marriage as already created and leave it out.
void ClearBuildFields() {
  DosImportStaging& s = DosStaging();
  for (DosIndEntry& ind : s.individuals) {
    ind.new_id = 0;
    ind.skipped = false;
    ind.imported = false;
  }
  for (DosSecEntry& e : s.secondary) {
    e.family.new_id = 0;
    e.family.imported = false;
  }
}

}  // namespace

int DosImport_BuildFile(FrameDoc* state, HWND window, FamilyFile* target, int via_temp,
                        const char* path) {
  Build build;
  build.window = window;
  ClearBuildFields();
  ErrorFrame frame;
  // Errors raised anywhere in the build end up here as a code, with 0 for success, so that the
  // clean-up below runs before the error is passed on.
  const ErrorCode code = frame.Run([&] {
    Undo_Begin(target, 0);
    build.file = target;
    build.Run(path);
    // Only a new file takes over the DOS file's settings and labels; when data is being appended,
    // the target keeps its own.
    if (via_temp == 0) build.Preferences();
    {
      ProgressLevel progress(80, 100, kLabelFinish);
      Undo_Begin(build.file, 0);
    }
    if (via_temp == 0) build.CurrentRecords();
  });
  // An error during the individuals stage jumps past the close in Run, so the file is closed here
  // as well.
  build.CloseDos();
  if (code == 0) return 1;
  if (state != nullptr) Undo_RollBack(target, kRollBackLevel);
  // Raises the error again for the caller and does not return, which is why no return statement
  // follows.
  ErrorLongJmp(code == kErrIndividualsFull ? kErrCancelled : code);
}
