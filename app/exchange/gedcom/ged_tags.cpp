#include "app/exchange/ged_tags.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "app/records/data_hooks.h"
#include "wrapper/string_res.h"

namespace {

// The tag ids these tables name.
enum Tag : unsigned {
  kAddr = 2,
  kAdop = 5,
  kAfn = 6,
  kAnci = 11,
  kAnul = 12,
  kAsso = 13,
  kBapl = 15,
  kBapm = 16,
  kBarm = 17,
  kBasm = 18,
  kBirt = 19,
  kBles = 20,
  kEvent21 = 21,
  kBuri = 23,
  kCast = 25,
  kCens = 27,
  kChan = 28,
  kChr = 31,
  kChra = 32,
  kCity = 33,
  kConf = 35,
  kConl = 36,
  kCrem = 40,
  kCtry = 41,
  kDeat = 44,
  kDesi = 46,
  kDiv = 48,
  kDivf = 49,
  kDscr = 50,
  kEduc = 51,
  kEmig = 52,
  kEndl = 53,
  kEnga = 54,
  kEven = 55,
  kFamc = 57,
  kFams = 59,
  kFcom = 60,
  kGrad = 65,
  kIdno = 68,
  kImmi = 69,
  kLang = 71,
  kMarb = 73,
  kMarc = 74,
  kMarl = 75,
  kMarr = 76,
  kMars = 77,
  kName = 79,
  kNati = 80,
  kNatu = 81,
  kNchi = 82,
  kNote = 85,
  kOccu = 89,
  kOrdn = 91,
  kPhon = 94,
  kPost = 96,
  kProb = 97,
  kProp = 98,
  kReli = 103,
  kRefn = 101,
  kResi = 105,
  kReti = 107,
  kRfn = 108,
  kSex = 111,
  kSlgc = 112,
  kSlgs = 113,
  kSsn = 116,
  kStae = 117,
  kTemp = 122,
  kText = 123,
  kTitl = 125,
  kWill = 130,
  kAlia = 9,
};

// Row order of the fact table, ended by 0.
constexpr unsigned kFacts[kGedFactRows + 1] = {
    kAdop, 213,   kBapm, kFcom, kBapl, kGrad, kBarm, kImmi, kBasm, 214,   kBles,
    215,   kBirt, 216,   kBuri, kNati, kCast, kNatu, kCens, kOccu, kChr,  kOrdn,
    kConf, kProb, kConl, kProp, kCrem, kReli, 211,   kResi, kDeat, kReti, kEduc,
    161,   212,   kSsn,  kEmig, kTemp, kEndl, kWill, kAnul, 217,   kDiv,  kDivf,
    kEnga, kMarr, kMarb, kMarc, kMarl, kMars, kSlgs, 218,   0};

constexpr unsigned kNameText = 11500;
constexpr unsigned kStoredText = 92500 & 0xFFFF;  // string ids are 16 bits

constexpr unsigned kClass1[] = {
    kAdop, kAfn,  kAnci, 133,   kAsso, 132,   kBapl, kBapm, kBarm, kBasm, kBirt, kBles, kEvent21,
    kBuri, kCast, 134,   kCens, kChan, kChr,  kChra, kCity, 136,   137,   kConf, kConl, 135,
    kCrem, kCtry, kDeat, kDesi, 139,   kDscr, 187,   kEduc, kEmig, kEndl, kFcom, kGrad, 188,
    kIdno, 143,   kImmi, 144,   kLang, 131,   147,   149,   151,   kNati, kNatu, kNchi, 152,
    kOccu, 154,   kOrdn, kPost, kProb, kProp, 156,   kReli, 157,   kResi, kReti, kSlgc, 161,
    kSsn,  kStae, 190,   164,   kWill, 207,   209,   167,   168,   169,   170,   171,   172,
    173,   174,   175,   176,   177,   211,   212,   213,   214,   215,   216};
static_assert(std::size(kClass1) == 89);
constexpr unsigned kClass9[] = {kAnul, kChan, kCity, 137,   135,   kCtry, 217, kDiv,  kDivf,
                                kEnga, kMarb, kMarc, kMarl, kMarr, kMars, 149, kPhon, kPost,
                                kResi, 218,   kSlgs, kText, 164,   208,   210};
static_assert(std::size(kClass9) == 25);
constexpr unsigned kClass14[] = {kBapl, kEvent21, kConl, kEndl, 215, 154, kSlgc, 161, kSlgs, kSsn};

// The individual record's child table: its own children, then the nested tables of individual
// events and of child statuses. Its list of alternatives stands before every plain child that it
// names, so such a tag answers its alias.
constexpr unsigned kIndiChildren[] = {
    kName, 151,   kSex,  kTitl, kReli, kOccu, kAddr, kAfn,  kAsso, kCast, kPhon,
    kFamc, kFams, kAlia, 141,   134,   kCity, 135,   136,   137,   kCtry, kEduc,
    189,   kIdno, 144,   kLang, 131,   147,   149,   kNati, 153,   kPost, kProp,
    156,   kRefn, 198,   157,   kResi, kStae, kSsn,  kText, 164,   132,   kTemp,
    kDesi, kAnci, kWill, kDscr, 188,   190,   143,   216,   152,   kNchi, 187};
constexpr unsigned kIndiEvents[] = {
    133,   kBapl, kBapm, kBarm, kBasm, kBirt, kBles, kEvent21, kBuri, kChan, kChr,  kChra,
    kConf, kConl, kCrem, kDeat, 211,   139,   212,   213,      kEmig, kEndl, kEven, 167,
    168,   169,   170,   171,   172,   173,   174,   175,      176,   177,   kFcom, kGrad,
    kImmi, kNatu, kOrdn, 154,   kProb, kReti, kCens, 214,      215};
constexpr unsigned kChildStatus[] = {kAdop, 161, kSlgc, 142};
struct Alternative {
  unsigned tag;
  unsigned alias;
};
constexpr Alternative kIndiAlternatives[] = {{kNote, 205}, {kRefn, 203}, {165, 207}, {166, 209},
                                             {189, 203},   {153, 203},   {kRfn, 203}};

template <std::size_t N>
bool Listed(const unsigned (&list)[N], unsigned tag) {
  return std::find(std::begin(list), std::end(list), tag) != std::end(list);
}

int CopyText(int row, unsigned base, char* buffer, std::size_t size) {
  if (row < 0 || row >= kGedFactRows) return 0;
  if (buffer == nullptr || size == 0) return 1;
  const char* text = String_Load(base + kFacts[row]);
  const std::size_t n = std::min(std::strlen(text), size - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return 1;
}

}  // namespace

unsigned GedFact_TagId(int row) { return row < 0 || row >= kGedFactRows ? 0 : kFacts[row]; }

int GedFact_Name(int row, char* buffer, std::size_t size) {
  return CopyText(row, kNameText, buffer, size);
}

int GedFact_DisplayName(int row, char* buffer, std::size_t size) {
  return CopyText(row, kStoredText, buffer, size);
}

unsigned GedTag_InTree(unsigned tag) {
  for (const Alternative& a : kIndiAlternatives) {
    if (a.tag == tag) return a.alias;
  }
  if (Listed(kIndiChildren, tag) || Listed(kIndiEvents, tag) || Listed(kChildStatus, tag)) {
    return tag;
  }
  return 0;
}

int GedTag_InClass1(unsigned tag) { return Listed(kClass1, tag); }
int GedTag_InClass9(unsigned tag) { return Listed(kClass9, tag); }
int GedTag_InClass14(unsigned tag) { return Listed(kClass14, tag); }

void Ged_InitModule() {
  DataHooks& labels = Data_Hooks();
  labels.GedFact_TagId = GedFact_TagId;
  labels.GedFact_Name = GedFact_Name;
  labels.GedFact_DisplayName = GedFact_DisplayName;
  labels.GedTag_InTree = GedTag_InTree;
  labels.GedTag_InClass1 = GedTag_InClass1;
  labels.GedTag_InClass9 = GedTag_InClass9;
  labels.GedTag_InClass14 = GedTag_InClass14;
}
