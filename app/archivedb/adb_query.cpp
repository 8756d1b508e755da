// Queries of a CD index: criteria set by the query calls, completed into sorted hit lists per
// field, and stepped through by the viewer. Name fields are searched from the key lookup when the
// surname is known, else walked whole with the program's stop poll asked as they go.
#include "app/archivedb/adb_query.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <new>

#include "app/archivedb/adb_format.h"
#include "app/archivedb/adb_index_data.h"
#include "app/archivedb/adb_words.h"
#include "app/archivedb/year_codes.h"
#include "app/names/region_table.h"
#include "app/names/soundex.h"
#include "platform/le_bytes.h"
#include "wrapper/ini.h"

struct StoredName;

namespace {

using adbfmt::FoldKey;

// Entry items of a name index (the columns of the index stage's individual index text).
constexpr int kItemBirthCode = 8;
constexpr int kItemDeathCode = 11;
constexpr int kItemRegionCode = 13;
constexpr std::uint32_t kTypeName = 0x0001;
constexpr std::uint32_t kTypeRegion = 0x0005;
constexpr int kPollEvery = 4096;
// The program's routines the individual query reads (slots 6, 7, 10, 17).
constexpr int kSlotFactDate = 6;
constexpr int kSlotNameFormat = 7;
constexpr int kSlotGetName = 10;
constexpr int kSlotDateYear = 17;
constexpr unsigned kCodeName = 1;
constexpr unsigned kCodeBirth = 8;
constexpr unsigned kCodeDeath = 9;
constexpr std::int32_t kFormatExchange = 0x7ffffffe;  // "F M /S/ X"
constexpr std::size_t kStoredNameBytes = 106;
using GetNameFn = unsigned char* (*)(FamilyFile*, std::uint32_t, unsigned, unsigned char*,
                                     std::uint32_t);
using NameFormatFn = void (*)(const StoredName*, const char*, char*, std::uint16_t, std::int32_t,
                              int);
using FactDateFn = std::uint64_t (*)(FamilyFile*, std::uint32_t, unsigned);
using DateYearFn = std::uint16_t (*)(std::uint32_t, std::uint32_t);

AdbQueryData* QueryOf(AdbIndex* index) {
  return index != nullptr && index->data != nullptr ? &index->data->query : nullptr;
}

bool IsYearType(std::uint32_t high) {
  return high == 6 || high == 7 || (high >= 0x0A && high <= 0x0C);
}

std::vector<std::string> SplitBlanks(const std::string& text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

std::string TrimBlanks(const std::string& text) {
  const std::size_t a = text.find_first_not_of(" \t,");
  if (a == std::string::npos) return {};
  return text.substr(a, text.find_last_not_of(" \t,") - a + 1);
}

// A name text: "Surname, Given", "Given /Surname/", or words of which the last is the surname.
bool ParseName(const std::string& text, std::string* surname, std::vector<std::string>* given) {
  std::string s, g;
  const std::size_t slash = text.find('/');
  const std::size_t comma = text.find(',');
  if (slash != std::string::npos) {
    const std::size_t end = text.find('/', slash + 1);
    s = text.substr(slash + 1, end == std::string::npos ? std::string::npos : end - slash - 1);
    g = text.substr(0, slash);
  } else if (comma != std::string::npos) {
    s = text.substr(0, comma);
    g = text.substr(comma + 1);
  } else {
    std::vector<std::string> w = SplitBlanks(text);
    if (w.empty()) return false;
    s = w.back();
    w.pop_back();
    for (const std::string& x : w) g += x + " ";
  }
  *surname = FoldKey(TrimBlanks(s));
  given->clear();
  for (const std::string& w : SplitBlanks(FoldKey(g))) given->push_back(w);
  return !surname->empty();
}

// The last run of digits of a text as a year (0 without one).
int YearOfText(const std::string& text) {
  int year = 0;
  std::size_t i = text.size();
  while (i > 0 && !(text[i - 1] >= '0' && text[i - 1] <= '9')) --i;
  std::size_t start = i;
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
  if (i - start > 4) return 0;
  for (std::size_t k = start; k < i; ++k) year = year * 10 + (text[k] - '0');
  return year;
}

int RegionOfText(const std::string& text) {
  const int state = Region_StateCode(text.c_str());
  if (state != 0) return state;
  std::uint32_t n = Adb_TextNumber(text);
  return n >= 1 && n <= 254 ? static_cast<int>(n) : 0;
}

int HexByte(const std::string& text) {
  int v = 0, digits = 0;
  for (char c : text) {
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                     : -1;
    if (d < 0 || ++digits > 2) return -1;
    v = v * 16 + d;
  }
  return digits > 0 ? v : -1;
}

// Whether a year code stands for a year within the window around year.
bool YearMatches(int code, int year, const AdbSearchOptions& o) {
  if (code <= kYearCodeNone || code == kYearCodePrivate) return o.unknownYears != 0;
  for (int y = year - kAdbYearWindow; y <= year + kAdbYearWindow; ++y)
    if (Period_FromYears(y, y) == code) return true;
  return false;
}

bool GivenMatches(const std::vector<std::string>& query, const std::string& entry, bool exact) {
  const std::vector<std::string> have = SplitBlanks(FoldKey(entry));
  for (const std::string& q : query) {
    const bool wild = q.find_first_of("*?") != std::string::npos;
    bool found = false;
    for (const std::string& h : have)
      if (wild ? AdbWord_Matches(q, h) : exact ? h == q : h.compare(0, q.size(), q) == 0) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  return true;
}

// One entry as the criteria read it.
struct EntryView {
  const AdbField* f;
  AdbEntryRow row;
  std::string first, second;
  // The text of item, false when the entry lacks it.
  bool Item(int item, std::string* text) const { return f->ReadItem(row, item, text) == kAdbOk; }
};

class Matcher {
 public:
  Matcher(const AdbQueryData& q, int kind) : q_(q), name_field_(kind == 2 || kind == 4) {
    if (q.has_name && q.options.soundex) Soundex_Code(code_, q.surname.c_str());
    for (int r = 0; r < q.row_count; ++r)
      if (q.rows[r].text[0] != '\0') rows_.push_back(&q.rows[r]);
  }
  // Whether anything of the query applies to a field of this kind.
  bool Applies() const {
    return !rows_.empty() || (name_field_ && (q_.has_name || q_.region > 0 || q_.birth_year > 0 ||
                                              q_.death_year > 0));
  }
  // The key prefix every hit begins with ("" when hits may lie anywhere): the surname of the
  // name criterion, or of a name row on the key (rows are matched by spelling, never by sound),
  // up to its first wildcard. Every criterion must match, so any one of them bounds the hits.
  std::string Prefix() const {
    if (!name_field_) return {};
    if (q_.has_name && !q_.options.soundex) {
      return q_.surname.substr(0, q_.surname.find_first_of("*?"));
    }
    for (const AdvSearchRow* r : rows_) {
      if ((r->field.type >> 16) != kTypeName || (r->field.type & 0xFFFF) != 0) continue;
      std::string surname;
      std::vector<std::string> given;
      if (!ParseName(r->text, &surname, &given)) continue;
      std::string prefix = surname.substr(0, surname.find_first_of("*?"));
      if (!prefix.empty()) return prefix;
    }
    return {};
  }
  bool Matches(const EntryView& e) const {
    const AdbSearchOptions& o = q_.options;
    if (name_field_ && q_.has_name) {
      const std::string s = FoldKey(e.first);
      if (o.soundex) {
        char code[5];
        Soundex_Code(code, s.c_str());
        if (std::memcmp(code, code_, 4) != 0) return false;
      } else if (!AdbWord_Matches(q_.surname, s)) {
        return false;
      }
      if (o.useGiven && !GivenMatches(q_.given, e.second, o.exactGiven != 0)) return false;
    }
    std::string text;
    if (name_field_ && o.useBirth && q_.birth_year > 0 &&
        !YearMatches(e.Item(kItemBirthCode, &text) ? HexByte(text) : 0, q_.birth_year, o))
      return false;
    if (name_field_ && o.useDeath && q_.death_year > 0 &&
        !YearMatches(e.Item(kItemDeathCode, &text) ? HexByte(text) : 0, q_.death_year, o))
      return false;
    if (name_field_ && o.useRegion && q_.region > 0 &&
        (!e.Item(kItemRegionCode, &text) || HexByte(text) != q_.region))
      return false;
    for (const AdvSearchRow* r : rows_)
      if (!RowMatches(*r, e)) return false;
    return true;
  }

 private:
  bool RowMatches(const AdvSearchRow& r, const EntryView& e) const {
    const std::uint32_t high = r.field.type >> 16;
    const int item = static_cast<int>(r.field.type & 0xFFFF);
    std::string value;
    if (item == 0)
      value = adbfmt::KeyText(e.first, e.second);
    else if (!e.Item(item, &value))
      return false;
    if (high == kTypeName) {
      std::string surname;
      std::vector<std::string> given;
      if (!ParseName(r.text, &surname, &given)) return false;
      const std::string s = FoldKey(item == 0 ? e.first : value);
      if (!AdbWord_Matches(surname, s)) return false;
      return GivenMatches(given, item == 0 ? e.second : std::string(), false);
    }
    if (high == kTypeRegion) return HexByte(value) == RegionOfText(r.text);
    if (IsYearType(high)) return YearMatches(HexByte(value), YearOfText(r.text), q_.options);
    std::string pattern = FoldKey(r.text);
    if (pattern.find_first_of("*?") == std::string::npos) pattern += "*";
    return AdbWord_Matches(pattern, FoldKey(value));
  }

  const AdbQueryData& q_;
  bool name_field_;
  char code_[5] = {};
  std::vector<const AdvSearchRow*> rows_;
};

// The hits of a keyed field: kAdbOk, kAdbStopped or a read failure.
int SearchKeyed(AdbIndex* index, int field, const AdbField& f, const Matcher& m,
                std::vector<std::int32_t>* hits) {
  std::int32_t at = -1;
  const std::string prefix = m.Prefix();
  if (!prefix.empty()) {
    const int code = AdbIndex_FindKey(index, field, nullptr, prefix.c_str(), 0, 1, &at);
    if (code != kAdbOk) return code;
    if (at < 0) return kAdbOk;
  } else {
    at = f.Next(-1);
  }
  EntryView e{&f, {}, {}, {}};
  for (int n = 0; at >= 0; at = f.Next(at), ++n) {
    if (n % kPollEvery == kPollEvery - 1 && Adb_PollSearchStop()) return kAdbStopped;
    int code = f.ReadEntry(at, &e.row);
    if (code == kAdbOk) code = f.ReadKey(e.row, &e.first, &e.second);
    if (code != kAdbOk) return code;
    if (!prefix.empty() && FoldKey(e.first).compare(0, prefix.size(), prefix) != 0) break;
    if (m.Matches(e)) hits->push_back(at);
  }
  return kAdbOk;
}

const AdbWordIndex* WordsOf(AdbIndexData* d, int field) {
  auto found = d->words.find(field);
  if (found == d->words.end()) {
    auto w = std::make_shared<AdbWordIndex>();
    found = d->words.emplace(field, w->Open(d->folder, field) == kAdbOk ? w : nullptr).first;
  }
  return found->second.get();
}

// The entries of a full-text field holding every word, within the span of each other.
int SearchWords(AdbIndexData* d, int field, std::vector<std::int32_t>* hits) {
  const AdbQueryData& q = d->query;
  const AdbWordIndex* w = WordsOf(d, field);
  if (w == nullptr) return kAdbReadFailed;
  std::vector<std::vector<AdbWordIndex::Posting>> lists(q.words.size());
  for (std::size_t k = 0; k < q.words.size(); ++k) {
    std::string pattern = q.words[k];
    if (!q.options.wholeWords && pattern.find_first_of("*?") == std::string::npos) {
      // Without whole-word matching a word also finds its longer forms ("farm" "farmer").
      pattern += "*";
    }
    const int code = w->Find(pattern, &lists[k]);
    if (code != kAdbOk) return code;
    if (Adb_PollSearchStop()) return kAdbStopped;
  }
  std::vector<std::size_t> at(lists.size(), 0);
  std::vector<std::vector<std::uint32_t>> positions(lists.size());
  while (true) {
    // The highest entry the lists stand at; every list moves up to it.
    std::int32_t entry = -1;
    for (std::size_t k = 0; k < lists.size(); ++k) {
      if (at[k] >= lists[k].size()) return kAdbOk;
      entry = std::max(entry, lists[k][at[k]].entry);
    }
    bool all = true;
    for (std::size_t k = 0; k < lists.size(); ++k) {
      while (at[k] < lists[k].size() && lists[k][at[k]].entry < entry) ++at[k];
      if (at[k] >= lists[k].size()) return kAdbOk;
      if (lists[k][at[k]].entry != entry) all = false;
    }
    if (!all) continue;
    for (std::size_t k = 0; k < lists.size(); ++k) {
      positions[k].clear();
      while (at[k] < lists[k].size() && lists[k][at[k]].entry == entry)
        positions[k].push_back(lists[k][at[k]++].position);
    }
    bool near = q.span <= 0;
    // Each position of the first word opens a window; the others need a position inside it.
    for (std::size_t i = 0; !near && i < positions[0].size(); ++i) {
      const std::int64_t p = positions[0][i];
      near = true;
      for (std::size_t k = 1; near && k < positions.size(); ++k)
        near = std::any_of(positions[k].begin(), positions[k].end(), [&](std::uint32_t x) {
          return std::abs(static_cast<std::int64_t>(x) - p) <= q.span;
        });
    }
    if (near) hits->push_back(entry);
  }
}

int Complete(AdbIndex* index, int field) {
  AdbIndexData* d = index->data;
  AdbQueryData& q = d->query;
  const AdbField* f = d->Field(field);
  if (f == nullptr) return kAdbNoField;
  std::vector<std::int32_t> hits;
  int code = kAdbOk;
  if (f->row.kind == kAdbFieldFullText) {
    if (!q.words.empty()) code = SearchWords(d, field, &hits);
  } else {
    const Matcher m(q, f->row.kind);
    if (m.Applies()) code = SearchKeyed(index, field, *f, m, &hits);
  }
  if (code == kAdbStopped) q.stopped = true;
  if (code != kAdbOk) return code;
  q.hits[field] = std::move(hits);
  return kAdbOk;
}

bool HasCriteria(const AdbQueryData& q) {
  if (q.has_name || q.region > 0 || q.birth_year > 0 || q.death_year > 0 || !q.words.empty())
    return true;
  for (int r = 0; r < q.row_count; ++r)
    if (q.rows[r].text[0] != '\0') return true;
  return false;
}

void ReadDescriptors(AdbIndex* index) {
  AdbQueryData& q = index->data->query;
  if (q.descriptors_read) return;
  q.descriptors_read = true;
  std::ifstream in(Adb_FindFile(index->data->folder, adbfmt::kFieldListFile), std::ios::binary);
  std::string line;
  std::vector<std::pair<int, AdbFieldDesc>> found;
  for (int lines = 0; lines < 1000 && std::getline(in, line); ++lines) {
    if (line.size() > 4096) continue;
    const std::size_t eq = line.find('=');
    const std::string key = FoldKey(TrimBlanks(line.substr(0, eq == std::string::npos ? 0 : eq)));
    if (eq == std::string::npos || key.size() < 6 || key.compare(0, 5, "FIELD") != 0) continue;
    const std::uint32_t n = Adb_TextNumber(key.substr(5));
    std::string value = line.substr(eq + 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    const std::size_t comma = value.rfind(',');
    if (n >= 64 || comma == std::string::npos) continue;
    AdbFieldDesc desc{};
    Adb_CopyText(TrimBlanks(value.substr(0, comma)), desc.name, sizeof desc.name);
    const std::string type = TrimBlanks(value.substr(comma + 1));
    desc.type = type.size() > 2 && type[0] == '0' && (type[1] == 'x' || type[1] == 'X')
                    ? static_cast<std::uint32_t>(std::strtoul(type.c_str() + 2, nullptr, 16))
                    : Adb_TextNumber(type);
    found.push_back({static_cast<int>(n), desc});
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [n, desc] : found)
    if (q.descriptors.size() < index->fieldUsed) q.descriptors.push_back(desc);
  q.row_count = std::min<int>(kAdbMaxRows, static_cast<int>(q.descriptors.size()));
  for (int r = 0; r < q.row_count; ++r) AdbField_Copy(&q.descriptors[r], &q.rows[r]);
}

AdbQueryData* RowsOf(AdbIndex* index) {
  AdbQueryData* q = QueryOf(index);
  if (q != nullptr) ReadDescriptors(index);
  return q;
}

void ClearCriteria(AdbQueryData* q) {
  q->has_name = false;
  q->surname.clear();
  q->given.clear();
  q->birth_year = q->death_year = q->region = 0;
  q->words.clear();
  q->hits.clear();
  q->last_field = -1;
}

int Year(FamilyFile* family, std::uint32_t individual, unsigned code) {
  const auto date = reinterpret_cast<FactDateFn>(Adb_Callback(kSlotFactDate));
  const auto year = reinterpret_cast<DateYearFn>(Adb_Callback(kSlotDateYear));
  if (date == nullptr || year == nullptr) return 0;
  const std::uint64_t d = date(family, individual, code);
  return year(static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(d >> 32));
}

}  // namespace

void AdbSearch_InitOptions(AdbSearchOptions* options) {
  if (options != nullptr) *options = AdbSearchOptions{0, 0, 1, 1, 1, 1, 1, 0};
}

int AdbIndex_SetSearchOptions(AdbIndex* index, const AdbSearchOptions* options) {
  AdbQueryData* q = QueryOf(index);
  if (q == nullptr) return kAdbNotOpen;
  if (options == nullptr) return kAdbBadArgument;
  q->options = *options;
  return kAdbOk;
}

const AdbFieldDesc* AdbIndex_SearchField(AdbIndex* index, int n) {
  AdbQueryData* q = RowsOf(index);
  if (q == nullptr || n < 0 || n >= static_cast<int>(q->descriptors.size())) return nullptr;
  return &q->descriptors[n];
}

void AdbField_Copy(const AdbFieldDesc* from, AdvSearchRow* row) {
  if (from != nullptr && row != nullptr) row->field = *from;
}

int AdbIndex_BeginQuery(AdbIndex* index) {
  AdbQueryData* q = QueryOf(index);
  if (q == nullptr) return kAdbNotOpen;
  ClearCriteria(q);
  q->stopped = false;
  q->state = kAdbQueryBegun;
  return kAdbOk;
}

int AdbIndex_RunQuery(AdbIndex* index, const char* text, std::uint32_t individual,
                      FamilyFile* family, int, int) {
  AdbQueryData* q = QueryOf(index);
  if (q == nullptr) return kAdbNotOpen;
  if (q->state == kAdbQueryNone) return kAdbBadArgument;
  q->hits.clear();
  q->has_name = false;
  q->birth_year = q->death_year = 0;
  if (individual != 0) {
    FamilyFile* file = family != nullptr ? family : index->data->family;
    const auto get = reinterpret_cast<GetNameFn>(Adb_Callback(kSlotGetName));
    const auto format = reinterpret_cast<NameFormatFn>(Adb_Callback(kSlotNameFormat));
    if (get != nullptr && format != nullptr && file != nullptr) {
      unsigned char stored[kStoredNameBytes] = {};
      char name[128] = {};
      // The last argument is the value index: 0 the name as shown.
      if (get(file, individual, kCodeName, stored, 0) != nullptr) {
        format(reinterpret_cast<const StoredName*>(stored), "", name, sizeof name, kFormatExchange,
               0);
        q->has_name = ParseName(name, &q->surname, &q->given);
      }
    }
    if (file != nullptr) {
      q->birth_year = Year(file, individual, kCodeBirth);
      q->death_year = Year(file, individual, kCodeDeath);
    }
  } else if (text != nullptr) {
    const std::string t(text, strnlen(text, 256));
    if (t.size() >= 256) return kAdbQueryRejected;
    q->has_name = ParseName(t, &q->surname, &q->given);
  }
  if (!HasCriteria(*q)) return kAdbQueryRejected;
  q->state = kAdbQueryRun;
  return kAdbOk;
}

int AdbIndex_RunPersonQuery(AdbIndex* index, const char* text, int birth_year, int death_year) {
  AdbQueryData* q = QueryOf(index);
  if (q == nullptr) return kAdbNotOpen;
  if (q->state == kAdbQueryNone || text == nullptr) return kAdbBadArgument;
  q->hits.clear();
  const std::string t(text, strnlen(text, 256));
  if (t.size() >= 256) return kAdbQueryRejected;
  q->has_name = ParseName(t, &q->surname, &q->given);
  q->birth_year = birth_year;
  q->death_year = death_year;
  if (!HasCriteria(*q)) return kAdbQueryRejected;
  q->state = kAdbQueryRun;
  return kAdbOk;
}

int AdvSearch_RunRow(AdbIndex* index, int, const char* text) {
  AdbQueryData* q = RowsOf(index);
  if (q == nullptr) return kAdbNotOpen;
  if (text == nullptr || strnlen(text, kAdbRowTextMax + 1) > kAdbRowTextMax)
    return kAdbQueryRejected;
  if (q->row_count == 0) {
    // A CD without searchable fields still searches its keys by name.
    q->rows[0] = AdvSearchRow{};
    Adb_CopyText("Name", q->rows[0].field.name, sizeof q->rows[0].field.name);
    q->rows[0].field.type = kTypeName << 16;
    q->row_count = 1;
  }
  AdvSearch_ClearTexts(index);
  AdvSearch_SetRowText(index, 0, text);
  if (q->state == kAdbQueryNone) q->state = kAdbQueryBegun;
  if (!HasCriteria(*q)) return kAdbQueryRejected;
  q->hits.clear();
  q->state = kAdbQueryRun;
  return kAdbOk;
}

int AdbIndex_RunFieldQuery(AdbIndex* index, int field, std::int32_t* entry) {
  if (entry == nullptr) return kAdbBadArgument;
  *entry = -1;
  AdbQueryData* q = QueryOf(index);
  if (q == nullptr) return kAdbNotOpen;
  if (index->data->Field(field) == nullptr) return kAdbNoField;
  q->last_field = field;
  const int code = Complete(index, field);
  if (code != kAdbOk) return code;
  const std::vector<std::int32_t>& hits = q->hits[field];
  if (hits.empty()) return kAdbQueryNoStart;
  *entry = hits.front();
  return kAdbOk;
}

int AdbIndex_SetWordQuery(AdbIndex* index, const char* text, int span) {
  AdbQueryData* q = QueryOf(index);
  if (q == nullptr) return kAdbNotOpen;
  if (text == nullptr || strnlen(text, 1024) >= 1024) return kAdbQueryRejected;
  std::vector<std::string> words;
  for (const std::string& w : SplitBlanks(text)) {
    // The word as the index keeps it: letters and digits folded, the wildcards kept.
    std::string folded;
    for (char c : FoldKey(w))
      if (c == '*' || c == '?' || adbwords::IsWordByte(static_cast<unsigned char>(c)))
        folded.push_back(c);
    if (folded.empty()) continue;
    if (folded.size() > adbwords::kMaxWord || words.size() == kAdbMaxWords)
      return kAdbQueryRejected;
    words.push_back(folded);
  }
  if (words.empty()) return kAdbQueryRejected;
  if (span < 0) {
    span = Ini_GetInt("Preferences", "ProximitySpan", 0);
    if (span <= 0 || span > 99) span = kAdbDefaultSpan;
  }
  q->words = std::move(words);
  q->span = span;
  q->hits.clear();
  if (q->state == kAdbQueryNone) q->state = kAdbQueryBegun;
  return kAdbOk;
}

int AdbQuery_JoinNames(AdbIndex* index, int) {
  AdbQueryData* q = QueryOf(index);
  if (q == nullptr) return kAdbNotOpen;
  std::size_t length = 0;
  for (std::size_t k = 0; k < q->words.size(); ++k) length += q->words[k].size() + (k ? 3 : 0);
  return length > kAdbJoinLimit ? kAdbQueryRejected : kAdbOk;
}

int AdbIndex_FinishQuery(AdbIndex* index) {
  AdbQueryData* q = QueryOf(index);
  if (q == nullptr) return kAdbNotOpen;
  if (q->last_field < 0) {
    const int code = AdbIndex_FinishQueryAll(index);
    return code == kAdbQueryRejected ? kAdbQueryNoStart : code;
  }
  if (q->hits.find(q->last_field) == q->hits.end()) {
    const int code = Complete(index, q->last_field);
    if (code != kAdbOk) return code;
  }
  q->state = kAdbQueryComplete;
  return q->hits[q->last_field].empty() ? kAdbQueryNoStart : kAdbOk;
}

int AdbIndex_FinishQueryAll(AdbIndex* index) {
  AdbQueryData* q = QueryOf(index);
  if (q == nullptr) return kAdbNotOpen;
  bool any = false;
  for (int field = 0; field < static_cast<int>(index->data->fields.size()); ++field) {
    if (q->hits.find(field) == q->hits.end()) {
      const int code = Complete(index, field);
      if (code != kAdbOk) return code;
    }
    any = any || !q->hits[field].empty();
  }
  q->state = kAdbQueryComplete;
  return any ? kAdbOk : kAdbQueryRejected;
}

int AdbIndex_SelectPages(AdbIndex* index, int field) {
  AdbQueryData* q = QueryOf(index);
  if (q == nullptr) return kAdbNotOpen;
  const AdbField* f = index->data->Field(field);
  if (f == nullptr) return kAdbNoField;
  std::vector<std::int32_t> hits;
  std::int32_t at = -1;
  while (true) {
    const int code = AdbIndex_Seek(index, field, at, kAdbUnitPage,
                                   at < 0 ? kAdbSeekAtOrAfter : kAdbSeekNext, kAdbAnyGroup, &at);
    if (code != kAdbOk) return code;
    if (at < 0) break;
    if (!hits.empty() && at <= hits.back()) break;  // a damaged field that does not move on
    hits.push_back(at);
  }
  q->hits[field] = std::move(hits);
  q->last_field = field;
  q->state = kAdbQueryComplete;
  return kAdbOk;
}

int AdbQuery_State(AdbIndex* index) {
  const AdbQueryData* q = QueryOf(index);
  return q != nullptr ? q->state : kAdbQueryNone;
}
void AdbQuery_SetState(AdbIndex* index, int state) {
  if (AdbQueryData* q = QueryOf(index)) q->state = state;
}
int AdbQuery_Mode(AdbIndex* index) {
  const AdbQueryData* q = QueryOf(index);
  return q != nullptr ? q->mode : 0;
}
void AdbQuery_SetMode(AdbIndex* index, int mode) {
  if (AdbQueryData* q = QueryOf(index)) q->mode = mode;
}
bool AdbQuery_Stopped(AdbIndex* index) {
  const AdbQueryData* q = QueryOf(index);
  return q != nullptr && q->stopped;
}
void AdbQuery_ClearStop(AdbIndex* index) {
  if (AdbQueryData* q = QueryOf(index)) q->stopped = false;
}

namespace {

// The hit list of a field, or the code that says why there is none (a stop answers 1).
int HitsOf(AdbIndex* index, int field, int* stop, const std::vector<std::int32_t>** out) {
  static const std::vector<std::int32_t> kNone;
  *out = &kNone;
  if (stop != nullptr) *stop = 0;
  AdbQueryData* q = QueryOf(index);
  if (q == nullptr) return kAdbNotOpen;
  if (index->data->Field(field) == nullptr) return kAdbNoField;
  if (q->stopped) {
    if (stop != nullptr) *stop = 1;
    return 1;
  }
  const auto found = q->hits.find(field);
  if (found != q->hits.end()) *out = &found->second;
  return kAdbOk;
}

// The next hit after entry in the direction (-1 from the start or the end), -1 when none.
std::int32_t Step(const std::vector<std::int32_t>& hits, std::int32_t entry, int direction) {
  if (direction >= 0) {
    const auto it = entry < 0 ? hits.begin() : std::upper_bound(hits.begin(), hits.end(), entry);
    return it != hits.end() ? *it : -1;
  }
  const auto it = entry < 0 ? hits.end() : std::lower_bound(hits.begin(), hits.end(), entry);
  return it != hits.begin() ? *(it - 1) : -1;
}

}  // namespace

int AdbIndex_IsHit(AdbIndex* index, int field, std::int32_t entry, int* answer) {
  if (answer == nullptr) return kAdbBadArgument;
  *answer = 0;
  const std::vector<std::int32_t>* hits = nullptr;
  const int code = HitsOf(index, field, nullptr, &hits);
  if (code != kAdbOk) return code;
  *answer = std::binary_search(hits->begin(), hits->end(), entry) ? 1 : 0;
  return kAdbOk;
}

int AdbIndex_NextHit(AdbIndex* index, int field, std::int32_t entry, int direction,
                     std::int32_t* hit, int* stop) {
  if (hit == nullptr) return kAdbBadArgument;
  *hit = -1;
  if (direction != 1 && direction != -1) return kAdbBadArgument;
  const std::vector<std::int32_t>* hits = nullptr;
  const int code = HitsOf(index, field, stop, &hits);
  if (code != kAdbOk) return code;
  *hit = Step(*hits, entry, direction);
  return kAdbOk;
}

int AdbIndex_HitFind(AdbIndex* index, int field, std::int32_t entry, int direction, int* answer,
                     int* stop) {
  if (answer == nullptr) return kAdbBadArgument;
  *answer = 1;
  if (direction != 1 && direction != -1) return kAdbBadArgument;
  const std::vector<std::int32_t>* hits = nullptr;
  const int code = HitsOf(index, field, stop, &hits);
  if (code != kAdbOk) return code;
  *answer = Step(*hits, entry, direction) < 0 ? 1 : 0;
  return kAdbOk;
}

std::int32_t AdbIndex_HitCount(AdbIndex* index, int field) {
  const std::vector<std::int32_t>* hits = nullptr;
  return HitsOf(index, field, nullptr, &hits) == kAdbOk ? static_cast<std::int32_t>(hits->size())
                                                        : 0;
}

int AdbFmt_CountWords(const char* text) {
  return text != nullptr ? static_cast<int>(SplitBlanks(text).size()) : 0;
}

int AdbFmt_CountWordsEx(const char* text, int length) {
  if (text == nullptr) return 0;
  const std::size_t n = length < 0 ? std::strlen(text) : strnlen(text, length);
  std::uint32_t count = 0;
  adbwords::Split(std::string(text, n), &count, [](const std::string&, std::uint32_t) {});
  return static_cast<int>(count);
}

bool AdbText_HasWildcard(const char* word) {
  for (int i = 0; word != nullptr && i < 3 && word[i] != '\0'; ++i)
    if (word[i] == '*' || word[i] == '?') return true;
  return false;
}

int AdbIndex_HasDateItem(AdbIndex* index, int* present, std::uint32_t* value) {
  if (present == nullptr || value == nullptr) return kAdbBadArgument;
  *present = 0;
  *value = 0;
  if (index == nullptr || index->data == nullptr) return kAdbNotOpen;
  *present = Adb_GetFieldNumber(index, 148, value) == kAdbOk ? 1 : 0;
  return kAdbOk;
}

int AdvSearch_RowCount(AdbIndex* index) {
  const AdbQueryData* q = RowsOf(index);
  return q != nullptr ? q->row_count : 0;
}

AdvSearchRow* AdvSearch_Row(AdbIndex* index, int row) {
  AdbQueryData* q = RowsOf(index);
  return q != nullptr && row >= 0 && row < q->row_count ? &q->rows[row] : nullptr;
}

std::uint32_t AdvSearch_RowType(AdbIndex* index, int row) {
  const AdvSearchRow* r = AdvSearch_Row(index, row);
  return r != nullptr ? r->field.type : 0xFFFFFFFFu;
}

int AdvSearch_SetRowText(AdbIndex* index, int row, const char* text) {
  AdvSearchRow* r = AdvSearch_Row(index, row);
  if (r == nullptr)
    return index != nullptr && index->data != nullptr ? kAdbBadArgument : kAdbNotOpen;
  Adb_CopyText(text != nullptr ? TrimBlanks(std::string(text, strnlen(text, kAdbRowTextMax))) : "",
               r->text, sizeof r->text);
  index->data->query.hits.clear();
  return kAdbOk;
}

void AdvSearch_ClearTexts(AdbIndex* index) {
  AdbQueryData* q = RowsOf(index);
  if (q == nullptr) return;
  for (AdvSearchRow& r : q->rows) r.text[0] = '\0';
  q->hits.clear();
}

bool AdvSearch_HasText(AdbIndex* index) {
  const AdbQueryData* q = RowsOf(index);
  if (q == nullptr) return false;
  for (int r = 0; r < q->row_count; ++r)
    if (q->rows[r].text[0] != '\0') return true;
  return false;
}

int AdvSearch_CheckEmpty(AdbIndex* index) {
  if (QueryOf(index) == nullptr) return kAdbNotOpen;
  return AdvSearch_HasText(index) ? kAdbOk : kAdbQueryRejected;
}

namespace {
constexpr const char kAdvSection[] = "ADVSRCH";
std::string RowKey(const char* stem, int n) { return stem + std::to_string(n); }
}  // namespace

bool AdvSearch_LoadField(std::uint32_t type, char* text, int size) {
  if (text == nullptr || size <= 0) return false;
  text[0] = '\0';
  for (int n = 0; n < kAdbMaxRows; ++n) {
    const std::uint32_t have = static_cast<std::uint32_t>(
        Ini_GetLong(kAdvSection, RowKey("BDBSRCHFIELDTYPE", n).c_str(), -1));
    if (have != type) continue;
    const std::string remembered =
        Ini_GetString(kAdvSection, RowKey("BDBSRCHFIELD", n).c_str(), "");
    Adb_CopyText(remembered.substr(0, kAdbRowTextMax), text, static_cast<std::size_t>(size));
    return text[0] != '\0';
  }
  return false;
}

void AdvSearch_ResetFields() {
  for (int n = 0; n < kAdbMaxRows; ++n) {
    Ini_PutLong(kAdvSection, RowKey("BDBSRCHFIELDTYPE", n).c_str(), -1);
    Ini_PutString(kAdvSection, RowKey("BDBSRCHFIELD", n).c_str(), "");
  }
}

void AdvSearch_SaveFields(AdbIndex* index) {
  const AdbQueryData* q = RowsOf(index);
  if (q == nullptr) return;
  for (int n = 0; n < q->row_count; ++n) {
    Ini_PutLong(kAdvSection, RowKey("BDBSRCHFIELDTYPE", n).c_str(),
                static_cast<std::int32_t>(q->rows[n].field.type));
    Ini_PutString(kAdvSection, RowKey("BDBSRCHFIELD", n).c_str(), q->rows[n].text);
  }
}
