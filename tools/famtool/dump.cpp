#include "tools/famtool/dump.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_list.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_todo.h"
#include "app/kithseek/ks_volume.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/name_format.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_map.h"
#include "app/records/fact_values.h"
#include "app/records/family_links.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/sources/footnote.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/field_table.h"
#include "app/store/text_chain.h"
#include "platform/win/code_page.h"
#include "wrapper/date_format.h"
#include "wrapper/error.h"

namespace {

// The fields the I and M lines show; --all adds every other one.
constexpr FIELDCODE kIndLineFields[] = {IND_NAME,   IND_SEX,    IND_DATE_0,
                                        IND_LINE_0, IND_DATE_1, IND_LINE_1};
constexpr FIELDCODE kMrgLineFields[] = {MRG_DATE_0};

std::string Escaped(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The program's 8-bit texts are in its code page; the dump is UTF-8.
std::string Text8(const char* text) { return Escaped(ansi_to_utf8(text != nullptr ? text : "")); }

std::string Text16(const char16_t* text) {
  const std::u16string_view wide(text != nullptr ? text : u"");
  if (wide.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(std::size_t(std::max(size, 0)), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), size, nullptr,
                        nullptr);
  }
  return Escaped(utf8);
}

char SexLetter(unsigned sex) {
  switch (sex) {
    case 1:
      return 'M';
    case 2:
      return 'F';
    default:
      return 'U';
  }
}

std::string IndValue(FamilyFile* file, std::uint32_t id, unsigned code, std::uint32_t number,
                     std::uint32_t value_index) {
  return Text8(Fact_IndValueText(file, id, code, 0, 0, 0, 0, 0, number, value_index));
}

std::string Name(FamilyFile* file, std::uint32_t id) {
  unsigned char stored[kStoredNameSize] = {};
  Ind_GetName(file, id, IND_NAME, stored);
  const StoredName name = Name_OfBytes(stored);
  char text[kNameWorkLength + 1] = {};
  Name_Format(&name, nullptr, text, sizeof text, kNameFormatExchange, 0);
  return Text8(text);
}

struct Marriage {
  std::uint32_t id;  // block number: orders nothing and is never written
  std::uint32_t husband;
  std::uint32_t wife;
  std::string date;
  std::vector<std::uint32_t> children;

  auto Key() const { return std::tie(husband, wife, date, children); }
};

std::vector<Marriage> Marriages(FamilyFile* file) {
  std::vector<Marriage> marriages;
  const std::uint32_t blocks = Block_GetCount(file);
  for (std::uint32_t n = 1; n < blocks; ++n) {
    if (Block_IsFree(file, n) || !Rec_IsMarriage(file, n)) continue;
    Marriage m{n,
               Mrg_GetHusband(file, n),
               Mrg_GetWife(file, n),
               Text8(Fact_MrgValueText(file, n, MRG_DATE_0, 0, 1, 0)),
               {}};
    const std::uint32_t children = Mrg_GetChildCount(file, n);
    for (std::uint32_t i = 1; i <= children; ++i) m.children.push_back(Mrg_GetChild(file, n, i));
    marriages.push_back(std::move(m));
  }
  std::stable_sort(marriages.begin(), marriages.end(),
                   [](const Marriage& a, const Marriage& b) { return a.Key() < b.Key(); });
  return marriages;
}

// The value types whose values the --all lines show as text. Fields stored nowhere (storage
// class "none": a relative's name, an address put together from its parts) are left out: they
// repeat what other lines show.
bool Printable(const FieldCodeInfo& row) {
  if (row.storage_class == kRecordClassNone) return false;
  switch (row.value_type) {
    case kValueDate:
    case kValueTextLine:
    case kValuePersonalName:
    case kValueRefNumber:
    case kValueTitle:
    case kValueMeasure:
    case kValueParentRelation:
    case kValueMarriageKind:
    case kValueMarriageStatus:
    case kValueCitationList:
      return true;
    default:
      return false;
  }
}

// Fields whose values lie in the record's fact list as well as in its fixed slot.
bool HasFactValues(int type) {
  return type == kValueDate || type == kValueTextLine || type == kValueCitationList ||
         type == kValuePersonalName;
}

// The record whose further values are written: an individual or a marriage, and how its lines
// name it.
struct Owner {
  FamilyFile* file;
  bool marriage;
  std::uint32_t record;
  std::string label;  // "id" or "husband<TAB>wife"

  std::uint32_t ValueCount(FIELDCODE code) const {
    return marriage ? FactValue_CountMrg(file, record, code)
                    : FactValue_CountInd(file, record, code);
  }
  std::string Value(unsigned code, std::uint32_t index) const {
    return marriage ? Text8(Fact_MrgValueText(file, record, code, 0, 1, index))
                    : IndValue(file, record, code, 1, index);
  }
  std::uint32_t CitationCount(FIELDCODE code, std::uint32_t index) const {
    return marriage ? Citation_CountMrg(file, record, code, index, kCitationListGeneral)
                    : Citation_CountInd(file, record, code, index, kCitationListGeneral);
  }
};

// One citation: its master source's title, its page and text, and its footnote as the reports
// print it (the stored one when the user wrote one, else built from the source's fields).
std::string CitationText(const Owner& owner, FIELDCODE code, std::uint32_t n, std::uint32_t index) {
  std::uint32_t source = 0, images = 0;
  std::u16string text(kCitationTextUnits, u'\0'), page(kCitationPageUnits, u'\0'),
      footnote(kFootnoteUnits, u'\0'), flag(kCitationFlagUnits, u'\0');
  if (owner.marriage) {
    Citation_GetNthMrg(owner.file, owner.record, code, n, &source, text.data(), page.data(),
                       footnote.data(), flag.data(), index, &images, kCitationListGeneral);
  } else {
    Citation_GetNthInd(owner.file, owner.record, code, n, &source, text.data(), page.data(),
                       footnote.data(), flag.data(), index, &images, kCitationListGeneral);
  }
  const auto fields = std::make_unique<CitationScratch>();
  MasterSource_GetFieldsInto(owner.file, source, fields.get());
  const unsigned flags = flag[0] == kCitationIncludeText ? kFootnoteWithText : 0;
  Citation_FormatFootnote(footnote.data(), fields->author, fields->title, fields->pubfacts,
                          page.c_str(), text.c_str(), fields->medium, flags, images != 0);
  std::string line = Text16(fields->title) + '\t' + Text16(page.c_str()) + '\t' +
                     Text16(text.c_str()) + '\t' + Text16(footnote.c_str());
  return line;
}

// The values of one field from value number `first` on: one line a non-empty value, one line a
// citation.
void FieldValues(const Owner& owner, FIELDCODE code, int value_type, const std::string& field,
                 std::uint32_t first, std::ostream& out) {
  const std::uint32_t values = HasFactValues(value_type) ? owner.ValueCount(code) : 1u;
  for (std::uint32_t index = first; index < std::max<std::uint32_t>(values, 1); ++index) {
    if (value_type == kValueCitationList) {
      const std::uint32_t count = owner.CitationCount(code, index);
      for (std::uint32_t n = 1; n <= count; ++n) {
        out << (owner.marriage ? "MC" : "IC") << '\t' << owner.label << '\t' << field << '\t'
            << index << '\t' << CitationText(owner, code, n, index) << '\n';
      }
      continue;
    }
    const std::string text = owner.Value(code, index);
    if (!text.empty()) {
      out << (owner.marriage ? "MF" : "IF") << '\t' << owner.label << '\t' << field << '\t' << index
          << '\t' << text << '\n';
    }
  }
}

// The file's user-defined facts of the record's class, by label: the same facts come in the
// same order whatever order a file defined them in.
struct UserFact {
  std::string label;
  FIELDCODE date, line, citations;
};
std::vector<UserFact> UserFacts(FamilyFile* file, bool marriage) {
  std::vector<UserFact> facts;
  const int list = marriage ? kLabelListMrg : kLabelListInd;
  const unsigned count = FactLabel_Count(file, list);
  for (unsigned k = 0; k < count; ++k) {
    // The label lists also name the built-in facts and the variants of the first marriage
    // facts by kind and status, whose values the built-in fields show already.
    const FACTNUM n = FactLabel_EntryFactNum(file, k, list);
    if (n < kFirstIndCustomFact || n > kLastMrgCustomFact) continue;
    const FactMap& map = FactMap_Of(file);
    const FIELDCODE date = FactMap_FieldForFactNum(map, n, 0);
    char label[kFileLabelChars + 1] = {};
    Fact_StoredLabel(file, date, label, sizeof label);
    facts.push_back({Text8(label), date, FactMap_FieldForFactNum(map, n, 1),
                     FactMap_FieldForFactNum(map, n, 2)});
  }
  std::stable_sort(facts.begin(), facts.end(),
                   [](const UserFact& a, const UserFact& b) { return a.label < b.label; });
  return facts;
}

// Every further value of every stored field of the record's class, built-in fields in code
// order, then the user-defined facts by label. The fields the record's own line shows give
// their later values only.
void FurtherValues(const Owner& owner, const FIELDCODE* shown_begin, const FIELDCODE* shown_end,
                   std::ostream& out) {
  const int record_class = owner.marriage ? kRecordClassMarriage : kRecordClassIndividual;
  for (unsigned code = 1; code < unsigned(kBuiltInFieldCodes); ++code) {
    const FieldCodeInfo& row = kFieldTable[code];
    if (row.record_class != record_class || !Printable(row)) continue;
    const char* field = FieldCode_Name(code);
    if (field == nullptr) continue;
    const bool shown = std::find(shown_begin, shown_end, code) != shown_end;
    FieldValues(owner, FIELDCODE(code), row.value_type, field, shown ? 1 : 0, out);
  }
  for (const UserFact& fact : UserFacts(owner.file, owner.marriage)) {
    const std::string field = "fact:" + fact.label;
    if (fact.date != 0) FieldValues(owner, fact.date, kValueDate, field + ":date", 0, out);
    if (fact.line != 0) FieldValues(owner, fact.line, kValueTextLine, field + ":place", 0, out);
    if (fact.citations != 0) {
      FieldValues(owner, fact.citations, kValueCitationList, field + ":citations", 0, out);
    }
  }
}

void FurtherIndFields(FamilyFile* file, std::uint32_t id, std::ostream& out) {
  FurtherValues({file, false, id, std::to_string(id)}, std::begin(kIndLineFields),
                std::end(kIndLineFields), out);
}

void FurtherMrgFields(FamilyFile* file, const Marriage& m, std::ostream& out) {
  FurtherValues({file, true, m.id, std::to_string(m.husband) + '\t' + std::to_string(m.wife)},
                std::begin(kMrgLineFields), std::end(kMrgLineFields), out);
}

std::string Note(std::uint32_t (*get)(FamilyFile*, std::uint32_t, char16_t*, std::size_t),
                 FamilyFile* file, std::uint32_t owner) {
  std::u16string note(kNoteBufferUnits, u'\0');
  const std::uint32_t n = get(file, owner, note.data(), note.size());
  note.resize(n);
  return Text16(note.c_str());
}

// The owner's scrapbook entries (10 on): caption, category and description of each.
template <typename Entry>
void Pictures(FamilyFile* file, std::uint32_t count, const std::string& owner, std::ostream& out,
              const char* kind, Entry&& entry) {
  for (std::uint32_t k = kAttachFirstScrapbook; k <= count; ++k) {
    const std::uint32_t a = entry(k);
    if (a == 0) continue;
    out << kind << '\t' << owner;
    for (const unsigned code : {ATTCH_CAPTION, ATTCH_CATEGORY, ATTCH_DESCRIPTION}) {
      char16_t text[257] = {};
      Line_Get(file, Attch_GetTextChain(file, a, code), std::uint16_t(code), text, std::size(text));
      out << '\t' << Text16(text);
    }
    // An entry that holds its picture gives the picture's size.
    if (Attch_GetObj(file, a, ATTCH_OBJ) != 0) {
      out << '\t' << Attch_GetLong(file, a, ATTCH_WIDTH) << 'x'
          << Attch_GetLong(file, a, ATTCH_HEIGHT);
    }
    out << '\n';
  }
}

// The Kithseek report as the program opens it (the individuals deleted since its last full write
// taken out, in memory only: the file is read-only): a KR line of its header's state and counts,
// then a KM line for each match in the store's order. Nothing when the file has no report; a
// report that fails its checks gives its KR line (state 3, counts 0) and no matches.
void Report(FamilyFile* file, std::ostream& out) {
  if (!KsFile_Exists(file)) return;
  KsVolumeTable volumes;
  KsVol_Construct(&volumes);
  KsFile report;
  KsFile_Construct(&report);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    KsFile_Open(&report, file, &volumes, 0, kKsOpenAll);
    // An individual deleted since the last full write keeps an entry without matches until the
    // next one: it is no individual with matches.
    std::uint32_t individuals = 0;
    std::ostringstream lines;
    for (std::uint32_t e = 0; e < KsFile_IndCount(&report); ++e) {
      const std::uint32_t individual = KsFile_Entry(&report, e)->individual;
      const std::uint32_t first = KsFile_EntryFirstMatch(&report, e);
      const std::uint32_t matches = KsFile_EntryMatchCount(&report, e);
      if (matches != 0) ++individuals;
      for (std::uint32_t n = first; n < first + matches; ++n) {
        lines << "KM\t" << individual << '\t' << KsFile_MatchVolume(&report, n) << '\t'
              << KsFile_MatchRecord(&report, n) << '\t' << KsFile_MatchScore(&report, n) << '\t'
              << (KsFile_MatchIsNew(&report, n) ? 1 : 0) << '\t'
              << (KsFile_MatchChecked(&report, n) ? 1 : 0) << '\n';
      }
    }
    const bool sound = report.has_header && !report.damaged;
    out << "KR\t" << KsFile_HeaderState(&report) << '\t' << individuals << '\t'
        << (sound ? KsFile_MatchTotal(&report) : 0) << '\t'
        << (sound ? KsFile_RecordIdTotal(&report) : 0) << '\t'
        << (sound ? KsFile_SavedCount(&report) : 0) << '\n'
        << lines.str();
  });
  KsFile_Close(&report);
  KsVol_Clear(&volumes);
  KsVol_Destruct(&volumes);
  if (code != 0) ErrorLongJmp(code);
}

// The match list as the program loads it (items of individuals no longer in the file left out):
// an LI line for each item and an LP line for each (volume, record) pair, in the list's order.
void MatchList(FamilyFile* file, std::ostream& out) {
  KsList list;
  KsList_Init(&list);
  KsList_Load(&list, file);
  for (const KsListItem& item : list.items) {
    out << "LI\t" << item.id << '\t' << item.match << '\t' << item.value << '\t' << item.value2
        << '\n';
  }
  for (const KsListPair& pair : list.pairs) {
    out << "LP\t" << pair.volume << '\t' << pair.record << '\n';
  }
  KsList_Destroy(&list);
}

// The research journal as the program loads it: a TD line for each task in its slot's order,
// with its type, done (1 or 0), stars, date, category and text.
void Journal(FamilyFile* file, std::ostream& out) {
  TodoList list;
  TodoList_Construct(&list);
  TodoList_Load(&list, file);
  for (std::uint32_t n = 1; n <= TodoList_SlotCount(&list); ++n) {
    const std::uint16_t type = TodoList_Type(&list, n);
    if (type == 0) continue;
    char date[64] = {};
    DateToString(file, TodoList_Date(&list, n), date, sizeof date);
    out << "TD\t" << n << '\t' << type << '\t' << (TodoList_Flag(&list, n, TODO_DONE) ? 1 : 0)
        << '\t' << TodoList_Stars(&list, n) << '\t' << Text8(date) << '\t'
        << Text8(TodoList_GetText(&list, n, TODO_CATEGORY).c_str()) << '\t'
        << Text8(TodoList_GetText(&list, n, TODO_NOTE1).c_str()) << '\n';
  }
  TodoList_Destroy(&list);
}

}  // namespace

void Famtool_Dump(FamilyFile* file, bool all, std::ostream& out, bool journal) {
  std::vector<std::uint32_t> people;
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t id = 1; id < limit; ++id) {
    if (Ind_IsLive(file, id)) people.push_back(id);
  }
  for (const std::uint32_t id : people) {
    out << "I\t" << id << '\t' << Name(file, id) << '\t' << SexLetter(Ind_GetSex(file, id, IND_SEX))
        << '\t' << IndValue(file, id, IND_DATE_0, 1, 0) << '\t'
        << IndValue(file, id, IND_LINE_0, 1, 0) << '\t' << IndValue(file, id, IND_DATE_1, 1, 0)
        << '\t' << IndValue(file, id, IND_LINE_1, 1, 0) << '\n';
    if (all) FurtherIndFields(file, id, out);
  }

  const std::vector<Marriage> marriages = Marriages(file);
  for (const Marriage& m : marriages) {
    out << "M\t" << m.husband << '\t' << m.wife << '\t' << m.date << '\t';
    for (std::size_t i = 0; i < m.children.size(); ++i) {
      out << (i != 0 ? "," : "") << m.children[i];
    }
    out << '\n';
    if (all) FurtherMrgFields(file, m, out);
  }

  const std::uint32_t sources = MasterSource_Count(file);
  for (std::uint32_t position = 0; position < sources; ++position) {
    const std::uint32_t source = MasterSource_At(file, position);
    std::vector<std::u16string> texts(kMasterSourceTexts);
    char16_t* buffers[kMasterSourceTexts];
    for (int i = 0; i < kMasterSourceTexts; ++i) {
      texts[std::size_t(i)].assign(kMasterSourceTextUnits[i], u'\0');
      buffers[i] = texts[std::size_t(i)].data();
    }
    MasterSource_GetFields(file, source, buffers, nullptr);
    out << 'S';
    for (int i = 0; i < kMasterSourceTexts; ++i) out << '\t' << Text16(buffers[i]);
    out << '\n';
  }

  for (const std::uint32_t id : people) {
    Pictures(file, Ind_GetAttachCount(file, id), std::to_string(id), out, "PI",
             [&](std::uint32_t k) { return Ind_GetAttach(file, id, IND_ATTCHS, k); });
  }
  for (const Marriage& m : marriages) {
    Pictures(file, Mrg_GetAttachCount(file, m.id),
             std::to_string(m.husband) + '\t' + std::to_string(m.wife), out, "PM",
             [&](std::uint32_t k) { return Mrg_GetAttach(file, m.id, MRG_ATTCHS, k); });
  }

  for (const std::uint32_t id : people) {
    if (Notes_IndAttachment(file, id) == 0) continue;
    out << "NI\t" << id << '\t' << Note(Notes_GetIndText, file, id) << '\n';
  }
  for (const Marriage& m : marriages) {
    if (Notes_MrgAttachment(file, m.id) == 0) continue;
    out << "NM\t" << m.husband << '\t' << m.wife << '\t' << Note(Notes_GetMrgText, file, m.id)
        << '\n';
  }

  Report(file, out);
  MatchList(file, out);
  if (journal) Journal(file, out);
}
