#include "bench/family_gen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_tags.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/prefs.h"
#include "app/records/data_start.h"
#include "app/records/fact_map.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/richtext/notes.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "app/store/page_pool.h"
#include "app/store/transaction.h"
#include "bench/work_files.h"
#include "platform/le_bytes.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

// Names and places are Windows-1252 texts; the accented letters are written as escapes
// (\xe9 is e acute) and all lie in the range where a 16-bit cell holds the same number.
// clang-format off
const std::vector<const char*> kMaleNames = {
    "John", "William", "James", "George", "Charles", "Thomas", "Joseph", "Henry", "Robert",
    "Edward", "Samuel", "David", "Richard", "Peter", "Daniel", "Frank", "Walter", "Arthur",
    "Albert", "Harry", "Jacob", "Johann", "Friedrich", "Karl", "Heinrich", "Hans", "Pierre",
    "Jean", "Fran\xe7ois", "Andr\xe9", "Ren\xe9", "Jos\xe9", "Jes\xfas", "Mat\xed" "as",
    "Giovanni", "Luigi", "Jan", "Lars", "S\xf8ren", "Bj\xf6rn", "Nikolaus", "Maximilian",
    "Sebastian", "Alexander", "Benjamin", "Patrick", "Sean", "Michael", "Anthony",
    "Christopher"};

const std::vector<const char*> kFemaleNames = {
    "Mary", "Elizabeth", "Sarah", "Margaret", "Anna", "Catherine", "Jane", "Emma", "Alice",
    "Ellen", "Martha", "Susan", "Hannah", "Ruth", "Rose", "Clara", "Louise", "Helen", "Dorothy",
    "Frances", "Maria", "Johanna", "Katharina", "Greta", "Marie", "Jeanne", "Ren\xe9" "e",
    "Zo\xeb", "Chlo\xe9", "H\xe9l\xe8ne", "In\xe9s", "Luc\xed" "a", "Sof\xed" "a", "Giulia",
    "Francesca", "Ingrid", "Astrid", "Bj\xf8rg", "Ma\xeflys", "No\xebl" "le", "Eleonore",
    "Wilhelmina", "Charlotte", "Victoria", "Bridget", "Kathleen", "Abigail", "Rebecca",
    "Isabella", "Genevi\xe8ve"};

const std::vector<const char*> kSurnames = {
    "Smith", "Johnson", "Williams", "Brown", "Jones", "Miller", "Davis", "Wilson", "Anderson",
    "Taylor", "Thomas", "Moore", "Martin", "Jackson", "Thompson", "White", "Harris", "Clark",
    "Lewis", "Robinson", "Walker", "Young", "Allen", "King", "Wright", "Scott", "Green", "Baker",
    "Adams", "Nelson", "Hill", "Campbell", "Mitchell", "Roberts", "Carter", "Phillips", "Evans",
    "Turner", "Parker", "Collins", "Edwards", "Stewart", "Murphy", "O'Brien", "Kelly",
    "Sullivan", "McCarthy", "Fitzgerald", "M\xfcller", "Schmidt", "Schneider", "Fischer",
    "Weber", "Meyer", "Wagner", "Becker", "Sch\xe4" "fer", "Kr\xe4mer", "Gro\xdf", "Dupont",
    "Durand", "Lef\xe8vre", "Moreau", "Fran\xe7ois", "Gar\xe7on", "Garc\xed" "a",
    "Mart\xednez", "Rodr\xedguez", "L\xf3pez", "Gonz\xe1lez", "P\xe9rez", "Nu\xf1" "ez",
    "Mu\xf1oz", "Rossi", "Russo", "Esposito", "Romano", "Colombo", "Jensen", "Nielsen",
    "Hansen", "Pedersen", "\xd8stergaard", "Andersson", "Johansson", "Karlsson", "Nilsson",
    "Bj\xf6rk", "van der Berg", "de Vries", "Janssen", "Bakker", "Visser", "Novak", "Kowalski",
    "Nowak", "Wi\xdfmann", "Featherstonehaugh", "Montgomery-Wentworth", "Vandenberghe",
    "Hollingsworth"};

// Places of at most 24 characters: one chain block each.
const std::vector<const char*> kPlaces = {
    "Boston, MA, USA", "New York, NY, USA", "Philadelphia, PA, USA", "Chicago, IL, USA",
    "Springfield, IL, USA", "Salem, MA, USA", "Richmond, VA, USA", "Charleston, SC, USA",
    "St. Louis, MO, USA", "Ste. Genevi\xe8ve, MO", "Qu\xe9" "bec, Canada",
    "Montr\xe9" "al, Canada", "Toronto, Canada", "Halifax, Canada", "London, England",
    "York, England", "Bristol, England", "Dublin, Ireland", "Cork, Ireland",
    "Edinburgh, Scotland", "Glasgow, Scotland", "Cardiff, Wales", "Hamburg, Germany",
    "M\xfcnchen, Germany", "K\xf6ln, Germany", "Berlin, Germany", "Z\xfcrich, Switzerland",
    "Gen\xe8ve, Switzerland", "Paris, France", "Lyon, France", "Orl\xe9" "ans, France",
    "Bordeaux, France", "Sevilla, Espa\xf1" "a", "C\xf3rdoba, Espa\xf1" "a",
    "M\xe1laga, Espa\xf1" "a", "Napoli, Italia", "Torino, Italia", "Oslo, Norge",
    "Troms\xf8, Norge", "K\xf8" "benhavn, Danmark", "\xc5rhus, Danmark",
    "G\xf6teborg, Sverige", "Amsterdam, Nederland", "Krak\xf3w, Polska", "Praha, Bohemia"};
// clang-format on

constexpr unsigned kTextCells = 48;
constexpr std::uint16_t kLastDeathYear = 2024;

std::u16string Widen(const char* text) {
  std::u16string wide;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    wide.push_back(char16_t(*p));  // Windows-1252 cells, stored zero-extended
  }
  return wide;
}

// A part word: the first and last cell of the part, or both at the text's end when empty.
std::uint16_t Part(unsigned first, unsigned length) {
  if (length == 0) return 0;
  return std::uint16_t(first | (first + length - 1) << 6);
}

// A date of the year: exact with a day, a month and year, or about the year.
std::uint32_t DateOfYear(FamilyRng& rng, std::uint16_t year) {
  const std::uint32_t roll = rng.Below(100);
  const std::uint16_t month = std::uint16_t(1 + rng.Below(12));
  if (roll < 75) {
    const std::uint16_t day = std::uint16_t(1 + rng.Below(DateLastDayOfMonth(month, year)));
    return date_low(DateSet(year, month, day, kDateExact));
  }
  if (roll < 90) return date_low(DateSet(year, month, 0, kDateExact));
  return date_low(DateSet(year, 0, 0, kDateAbout));
}

// Years lived: a few children, most adults between 40 and 95.
std::uint16_t LifeSpan(FamilyRng& rng) {
  if (rng.Chance(12)) return std::uint16_t(rng.Below(15));
  return std::uint16_t(20 + rng.Below(40) + rng.Below(40));
}

// One individual as drawn, before the record is made: every draw of the random source is taken
// here, in a fixed order, so that the same seed gives the same people whatever order they are
// written in.
struct PersonPlan {
  std::uint8_t sex;
  std::uint8_t given;
  std::int16_t middle;  // -1: none
  std::uint16_t surname;
  std::uint16_t year;  // drawn for everyone; the birth date is left empty for a few
  std::uint32_t birth_date;
  std::uint32_t death_date;
  std::uint16_t death_year;
  std::int8_t birth_place;  // -1: none
  std::int8_t death_place;
  bool born;
};

PersonPlan PlanPerson(const FamilyGenOptions& options, FamilyRng& rng) {
  PersonPlan plan{};
  plan.sex = rng.Chance(50) ? 1 : 2;
  const auto& given = FamilyGen_GivenNames(plan.sex);
  plan.surname = std::uint16_t(rng.Below(std::uint32_t(kSurnames.size())));
  plan.given = std::uint8_t(rng.Below(std::uint32_t(given.size())));
  plan.middle = rng.Chance(35) ? std::int16_t(rng.Below(std::uint32_t(given.size()))) : -1;
  plan.birth_place = plan.death_place = -1;

  const std::uint32_t span = std::uint32_t(options.last_year - options.first_year) + 1;
  plan.year = std::uint16_t(options.first_year + rng.Below(span));
  if (!rng.Chance(5)) {
    plan.born = true;
    plan.birth_date = DateOfYear(rng, plan.year);
    if (rng.Chance(80)) plan.birth_place = std::int8_t(rng.Below(std::uint32_t(kPlaces.size())));
  }
  const bool long_ago = plan.year + 100 < kLastDeathYear;
  if (rng.Chance(long_ago ? 90 : 25)) {
    const std::uint16_t death = std::uint16_t(plan.year + LifeSpan(rng));
    if (death <= kLastDeathYear) {
      plan.death_year = death;
      plan.death_date = DateOfYear(rng, death);
      if (rng.Chance(60)) plan.death_place = std::int8_t(rng.Below(std::uint32_t(kPlaces.size())));
    }
  }
  return plan;
}

GeneratedPerson WritePerson(FamilyFile* file, const PersonPlan& plan) {
  GeneratedPerson person{};
  person.id = Ind_Create(file);
  person.sex = plan.sex;
  Ind_SetSex(file, person.id, IND_SEX, person.sex);
  const auto& given = FamilyGen_GivenNames(plan.sex);
  person.surname = plan.surname;
  unsigned char name[kStoredNameSize];
  FamilyGen_StoredName(given[plan.given], plan.middle >= 0 ? given[plan.middle] : nullptr,
                       kSurnames[plan.surname], name);
  Ind_SetName(file, person.id, IND_NAME, name);
  if (plan.born) {
    person.birth_year = plan.year;
    Ind_SetFactDate(file, person.id, IND_DATE_0, plan.birth_date, 0);
    if (plan.birth_place >= 0) {
      Ind_SetFactLine(file, person.id, IND_LINE_0, Widen(kPlaces[plan.birth_place]).c_str());
    }
  }
  if (plan.death_year != 0) {
    person.death_year = plan.death_year;
    Ind_SetFactDate(file, person.id, IND_DATE_1, plan.death_date, 0);
    if (plan.death_place >= 0) {
      Ind_SetFactLine(file, person.id, IND_LINE_1, Widen(kPlaces[plan.death_place]).c_str());
    }
  }
  return person;
}

}  // namespace

std::uint64_t FamilyRng::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint32_t FamilyRng::Below(std::uint32_t n) {
  return n == 0 ? 0 : std::uint32_t((Next() >> 32) * n >> 32);
}

const std::vector<const char*>& FamilyGen_Surnames() { return kSurnames; }
const std::vector<const char*>& FamilyGen_GivenNames(int sex) {
  return sex == 2 ? kFemaleNames : kMaleNames;
}

void FamilyGen_StoredName(const char* given, const char* middle, const char* surname,
                          unsigned char* name) {
  std::memset(name, 0, kStoredNameSize);
  std::string text = given;
  const unsigned given_length = unsigned(text.size());
  unsigned middle_first = 0;
  unsigned middle_length = 0;
  if (middle != nullptr) {
    text += ' ';
    middle_first = unsigned(text.size());
    text += middle;
    middle_length = unsigned(text.size()) - middle_first;
  }
  text += ' ';
  const unsigned surname_first = unsigned(text.size());
  text += surname;
  if (text.size() > kTextCells) text.resize(kTextCells);
  const unsigned length = unsigned(text.size());
  const auto clip = [&](unsigned first, unsigned n) {
    return first >= length ? 0 : std::min(n, length - first);
  };
  const std::uint16_t empty = std::uint16_t(length | length << 6);
  Le_Put16(name, 0, Part(0, given_length));
  Le_Put16(name, 2,
           middle_length != 0 ? Part(middle_first, clip(middle_first, middle_length)) : empty);
  const unsigned surname_length = clip(surname_first, length);
  Le_Put16(name, 4, surname_length != 0 ? Part(surname_first, surname_length) : empty);
  Le_Put16(name, 6, empty);
  for (unsigned i = 0; i < length; ++i) {
    Le_Put16(name, 8 + 2 * i, static_cast<unsigned char>(text[i]));
  }
}

void FamilyGen_Init() {
  static const bool started = [] {
    Error_Initialize();
    // The data layer as the program starts it, with the texts of its string library and the
    // GEDCOM facts: a generated file has the fact labels of a new file and checks clean.
    Ini_Initialize(nullptr);
    String_Initialize();
    Data_Start();
    Locale_Initialize();
    Cache_AllocPool(kPoolMaxFrames);
    return true;
  }();
  (void)started;
  // The layers' hook tables again at every call: a test fixture may have emptied them since.
  Data_Start();
  Ged_InitModule();
}

std::vector<GeneratedPerson> FillFamilyFile(FamilyFile* file, const FamilyGenOptions& options) {
  FamilyRng rng(options.seed);
  FamilyGenContext context{file, options, rng, {}, {}};
  context.people.reserve(options.individuals);
  if (options.bulk_index) Index_PauseUpkeep(file);
  // Everyone is drawn first and numbered in order of birth year, as a file entered generation
  // by generation is: the families' pass then finds spouses and children near each other in the
  // file, and a large file is not read and written all over for every family.
  std::vector<PersonPlan> plans;
  plans.reserve(options.individuals);
  for (std::uint32_t i = 0; i < options.individuals; ++i) plans.push_back(PlanPerson(options, rng));
  std::stable_sort(plans.begin(), plans.end(),
                   [](const PersonPlan& a, const PersonPlan& b) { return a.year < b.year; });
  for (std::uint32_t i = 0; i < options.individuals; ++i) {
    context.people.push_back(WritePerson(file, plans[i]));
    if (options.commit_every != 0 && (i + 1) % options.commit_every == 0) {
      DB_CommitGuarded(file);
    }
  }
  if (options.families) options.families(context);
  if (options.bulk_index) Index_ResumeUpkeep(file);
  return std::move(context.people);
}

std::vector<GeneratedPerson> MakeFamilyFile(const std::string& path,
                                            const FamilyGenOptions& options) {
  FamilyGen_Init();
  std::remove(path.c_str());
  FamilyFile* file = DB_CreateDefault(path.c_str());
  std::vector<GeneratedPerson> people = FillFamilyFile(file, options);
  DB_Commit(file);
  DB_Close(file);
  return people;
}

std::vector<GeneratedPerson> MakeFamilyFile(const std::string& path, std::uint32_t n,
                                            std::uint64_t seed) {
  FamilyGenOptions options;
  options.individuals = n;
  options.seed = seed;
  return MakeFamilyFile(path, options);
}

std::string FamilyGen_SharedFile(std::uint32_t n) {
  FamilyGen_Init();
  const std::string dir = Bench_Folder("gvx_bench_names");
  const std::string path = dir + "/people" + std::to_string(n) + ".gvx";
  if (std::filesystem::exists(path)) return path;
  // Made under another name first, so that an interrupted run leaves no half-made file.
  const std::string part = path + ".part";
  MakeFamilyFile(part, n, 1);
  std::filesystem::rename(part, path);
  return path;
}

std::string FamilyGen_SourcesAndNotesFile(std::uint32_t n) {
  FamilyGen_Init();
  const std::string dir = Bench_Folder("gvx_bench_export");
  const std::string path = dir + "/people" + std::to_string(n) + ".gvx";
  if (std::filesystem::exists(path)) return path;
  FamilyGenOptions options;
  options.individuals = n;
  options.families = [](FamilyGenContext& context) {
    FamilyGen_LinkFamilies(context);
    FamilyGen_AddSourcesAndNotes(context);
  };
  // Made under another name first, so that an interrupted run leaves no half-made file.
  const std::string part = path + ".part";
  MakeFamilyFile(part, options);
  std::filesystem::rename(part, path);
  return path;
}

// Marriages and children.

namespace {

// People by birth year, each pool a bag that entries are drawn from at random.
class YearPools {
 public:
  YearPools(std::uint16_t first, std::uint16_t last) : first_(first), pools_(last - first + 1u) {}
  void Add(std::uint16_t year, std::uint32_t index) { pools_[year - first_].push_back(index); }
  // Someone born in year + low ... year + high, tried at a few years of that range; npos when
  // none is left there.
  std::size_t Take(FamilyRng& rng, int year, int low, int high) {
    for (int attempt = 0; attempt < 6; ++attempt) {
      const int y = year + low + int(rng.Below(std::uint32_t(high - low + 1)));
      if (y < first_ || y >= first_ + int(pools_.size())) continue;
      std::vector<std::uint32_t>& pool = pools_[std::size_t(y - first_)];
      if (pool.empty()) continue;
      const std::uint32_t at = rng.Below(std::uint32_t(pool.size()));
      const std::uint32_t index = pool[at];
      pool[at] = pool.back();
      pool.pop_back();
      return index;
    }
    return kNone;
  }
  static constexpr std::size_t kNone = ~std::size_t{0};

 private:
  int first_;
  std::vector<std::vector<std::uint32_t>> pools_;
};

// Children asked of a family, by percent: none 15, one 18, two 24, three 17, four 10, five 6,
// six 4, seven 2, eight 2, nine to fourteen 2 (about 2.6 on average, which the people born in
// a generation can mostly supply).
std::uint32_t FamilySize(FamilyRng& rng) {
  static constexpr std::uint32_t kUpTo[] = {15, 33, 57, 74, 84, 90, 94, 96, 98};
  const std::uint32_t roll = rng.Below(100);
  for (std::uint32_t n = 0; n < 9; ++n) {
    if (roll < kUpTo[n]) return n;
  }
  return 9 + rng.Below(6);
}

// A family as drawn: its spouses (npos for none), its marriage date and place, its children.
struct FamilyPlan {
  std::size_t husband;
  std::size_t wife;
  std::uint32_t date;  // 0: none
  std::int8_t place;   // -1: none
};

struct ChildPlan {
  std::uint32_t family;  // index in the family plans
  std::size_t child;     // index in the people
  std::uint8_t relation;
};

struct LinkState {
  FamilyGenContext& context;
  std::vector<std::uint16_t> year;  // everyone's birth year, drawn for those without one
  YearPools children;               // people not yet placed as a child
  YearPools brides;                 // women free to marry
  std::vector<FamilyPlan> families;
  std::vector<ChildPlan> placed;
  std::vector<bool> married;  // women who are a wife in some family
};

// Draws a family of husband and wife (either may be npos) married in `married`, with its
// children; nothing is written yet.
void PlanFamily(LinkState& state, std::size_t husband, std::size_t wife, int married) {
  FamilyGenContext& c = state.context;
  FamilyRng& rng = c.rng;
  FamilyPlan family{husband, wife, 0, -1};
  if (!rng.Chance(8) && married <= c.options.last_year) {
    family.date = DateOfYear(rng, std::uint16_t(married));
    if (rng.Chance(60)) family.place = std::int8_t(rng.Below(std::uint32_t(kPlaces.size())));
  }
  const std::uint32_t index = std::uint32_t(state.families.size());
  state.families.push_back(family);
  if (wife != YearPools::kNone) state.married[wife] = true;

  // Children are born in the 25 years after the marriage, and while the mother is under 46.
  const int mother = wife != YearPools::kNone ? state.year[wife] : married - 20;
  const int last = std::min(married + 25, mother + 45);
  if (last <= married) return;
  std::vector<std::pair<std::uint16_t, std::size_t>> born;  // (year, person)
  for (std::uint32_t n = FamilySize(rng); n > 0; --n) {
    const std::size_t child = state.children.Take(rng, married, 1, last - married);
    if (child != YearPools::kNone) born.emplace_back(state.year[child], child);
  }
  std::stable_sort(born.begin(), born.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [y, child] : born) {
    const std::uint8_t relation = rng.Chance(3) ? ParentLink_Make(2, 2, 0, 0) : kParentLinkNatural;
    state.placed.push_back({index, child, relation});
  }
}

// Commits as long operations do, every commit_every families: each of the three passes over the
// families (marriages, spouses, children) takes its share of the steps, in proportion to the
// items it handles.
class PassCommits {
 public:
  PassCommits(FamilyGenContext& c, std::size_t items, std::size_t families)
      : c_(c),
        every_(c.options.commit_every == 0 || families == 0
                   ? 0
                   : std::max<std::uint64_t>(
                         1, std::uint64_t(3) * c.options.commit_every * items / families)) {}
  void Step() {
    if (every_ != 0 && ++done_ % every_ == 0) DB_CommitGuarded(c_.file);
  }

 private:
  FamilyGenContext& c_;
  std::uint64_t every_;
  std::uint64_t done_ = 0;
};

}  // namespace

void FamilyGen_LinkFamilies(FamilyGenContext& c) {
  FamilyRng& rng = c.rng;
  const std::uint16_t first = c.options.first_year;
  const std::uint16_t last = c.options.last_year;
  LinkState state{c,
                  std::vector<std::uint16_t>(c.people.size()),
                  YearPools(first, last),
                  YearPools(first, last),
                  {},
                  {},
                  std::vector<bool>(c.people.size())};
  std::vector<std::size_t> grooms;  // men who will marry, in order of birth
  for (std::size_t i = 0; i < c.people.size(); ++i) {
    const GeneratedPerson& p = c.people[i];
    const std::uint16_t y =
        p.birth_year != 0 ? p.birth_year : std::uint16_t(first + rng.Below(last - first + 1u));
    state.year[i] = y;
    if (rng.Chance(5)) continue;  // unlinked: in no family at all
    state.children.Add(y, std::uint32_t(i));
    const bool dies_young = p.death_year != 0 && p.death_year < y + 16;
    if (dies_young || !rng.Chance(85)) continue;
    if (p.sex == 1) {
      grooms.push_back(i);
    } else {
      state.brides.Add(y, std::uint32_t(i));
    }
  }
  std::stable_sort(grooms.begin(), grooms.end(),
                   [&](std::size_t a, std::size_t b) { return state.year[a] < state.year[b]; });

  for (const std::size_t man : grooms) {
    const int born = state.year[man];
    // One marriage mostly; a tenth marry twice, a few three times.
    const std::uint32_t roll = rng.Below(100);
    const int marriages = roll < 88 ? 1 : roll < 98 ? 2 : 3;
    int married = 0;
    for (int k = 0; k < marriages; ++k) {
      const std::size_t wife = state.brides.Take(rng, born, -2, k == 0 ? 8 : 15);
      if (wife == YearPools::kNone && !rng.Chance(5)) break;
      const int wife_born = wife != YearPools::kNone ? state.year[wife] : born;
      married = k == 0 ? std::max(born, wife_born) + 18 + int(rng.Below(15))
                       : std::max(married + 3 + int(rng.Below(15)), wife_born + 18);
      PlanFamily(state, man, wife, married);
      // A widow or a divorced wife may marry again, some years on.
      if (wife != YearPools::kNone && rng.Chance(8)) {
        const int again = std::min(int(last), wife_born + 8 + int(rng.Below(10)));
        state.brides.Add(std::uint16_t(again), std::uint32_t(wife));
      }
    }
  }
  // A few mothers on their own.
  for (std::size_t i = 0; i < c.people.size(); ++i) {
    if (c.people[i].sex != 2 || !rng.Chance(2)) continue;
    if (state.married[i]) continue;
    PlanFamily(state, YearPools::kNone, i, state.year[i] + 20 + int(rng.Below(10)));
  }

  // The marriages in the order drawn, each with its date in place before its spouses, so that a
  // spouse's marriages stand in date order.
  const std::size_t families = state.families.size();
  PassCommits marriage_commits(c, families, families);
  c.marriages.reserve(families);
  for (const FamilyPlan& f : state.families) {
    const std::uint32_t mrg = Fam_NewMarriage(c.file);
    c.marriages.push_back(mrg);
    if (f.date != 0) {
      Mrg_SetFactDate(c.file, mrg, MRG_DATE_0, f.date, 0);
      if (f.place >= 0) Mrg_SetFactLine(c.file, mrg, MRG_LINE_0, Widen(kPlaces[f.place]).c_str());
    }
    marriage_commits.Step();
  }
  // Then the spouses in the order of their numbers, each one's marriages in the order drawn: the
  // marriages a stretch of years reaches stay few, and every record is written in turn.
  struct Spouse {
    std::size_t person;
    std::uint32_t family;
    int husband;
  };
  std::vector<Spouse> spouses;
  for (std::uint32_t f = 0; f < state.families.size(); ++f) {
    const FamilyPlan& family = state.families[f];
    if (family.husband != YearPools::kNone) spouses.push_back({family.husband, f, 1});
    if (family.wife != YearPools::kNone) spouses.push_back({family.wife, f, 0});
    if (family.husband != YearPools::kNone && family.wife != YearPools::kNone) ++c.couples;
  }
  std::stable_sort(spouses.begin(), spouses.end(),
                   [](const Spouse& a, const Spouse& b) { return a.person < b.person; });
  PassCommits spouse_commits(c, spouses.size(), families);
  for (const Spouse& sp : spouses) {
    Fam_AttachSpouse(c.file, c.people[sp.person].id, c.marriages[sp.family], sp.husband, 1);
    spouse_commits.Step();
  }
  // The children in the order of their own numbers (their birth years): each family gets its
  // children oldest first, and the marriages a stretch of years reaches stay few.
  std::stable_sort(state.placed.begin(), state.placed.end(),
                   [](const ChildPlan& a, const ChildPlan& b) { return a.child < b.child; });
  PassCommits child_commits(c, state.placed.size(), families);
  for (const ChildPlan& p : state.placed) {
    Mrg_InsertChild(c.file, c.marriages[p.family], p.relation, c.people[p.child].id, 0, 0);
    child_commits.Step();
  }
}

void FamilyGen_AddSourcesAndNotes(FamilyGenContext& context) {
  FamilyFile* file = context.file;
  FamilyRng& rng = context.rng;
  const std::uint32_t count =
      std::max<std::uint32_t>(10, std::uint32_t(context.people.size() / 100));
  static const char16_t* const kMedia[] = {u"Book", u"Microfilm", u"Census", u"Letter", u""};
  std::vector<std::uint32_t> sources;
  sources.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::u16string title =
        u"Register of the parish, volume " + Widen(std::to_string(i + 1).c_str());
    const std::u16string author = u"Clerk " + Widen(std::to_string(rng.Below(50)).c_str());
    const char16_t* texts[kMasterSourceTexts] = {title.c_str(), author.c_str(), u"1850-1900",
                                                 kMedia[rng.Below(5)]};
    sources.push_back(MasterSource_CreateWithFields(file, 0, texts, 0));
  }
  static const char16_t* const kParagraphs[] = {
      u"Born at the family farm, the third of the children.",
      u"Moved to the town with the parents; worked as a clerk and later as a baker.",
      u"Letters from the family tell of a long illness in the winter.",
      u"Buried beside the parents in the old churchyard; the stone reads the same dates."};
  std::uint32_t done = 0;
  for (const GeneratedPerson& person : context.people) {
    if (person.birth_year != 0 && rng.Chance(50)) {
      const std::u16string page = u"p. " + Widen(std::to_string(rng.Below(400) + 1).c_str());
      const bool with_source = !rng.Chance(5);
      const char16_t* text = rng.Chance(20) ? u"Entry in the clerk's hand." : u"";
      Citation_SetInd(file, person.id, IND_DATE_0, with_source ? sources[rng.Below(count)] : 0,
                      text, page.c_str(), nullptr, nullptr, 0, 0, 0);
    }
    if (rng.Chance(33)) {
      std::u16string note;
      const std::uint32_t paragraphs = rng.Below(3) + 1;
      for (std::uint32_t k = 0; k < paragraphs; ++k) {
        if (k != 0) note += u"\r\n";
        note += kParagraphs[rng.Below(4)];
        if (rng.Chance(20)) {
          // One draw a statement, so that every compiler makes the same file; last first, the
          // order the files made so far (and the results expected of them) were drawn in.
          const std::uint32_t last = rng.Below(4);
          const std::uint32_t middle = rng.Below(4);
          const std::uint32_t first = rng.Below(4);
          note += std::u16string(u" ") + kParagraphs[first] + u" " + kParagraphs[middle] + u" " +
                  kParagraphs[last];
        }
      }
      Notes_SetIndText(file, person.id, note.c_str());
    }
    if (context.options.commit_every != 0 && ++done % context.options.commit_every == 0) {
      DB_CommitGuarded(file);
    }
  }
  for (const std::uint32_t marriage : context.marriages) {
    if (rng.Chance(10)) Notes_SetMrgText(file, marriage, kParagraphs[rng.Below(4)]);
  }
}

std::uint32_t FamilyGen_NearRelative(FamilyFile* file, std::uint32_t start, FamilyRng& rng) {
  std::uint32_t at = start;
  for (std::uint32_t up = rng.Below(5); up > 0; --up) {
    const std::uint32_t parent =
        rng.Chance(50) ? Ind_GetFather(file, at, 0) : Ind_GetMother(file, at, 0);
    if (parent != 0) at = parent;
  }
  for (std::uint32_t down = rng.Below(5); down > 0; --down) {
    const std::uint32_t marriages = Ind_CountMarriages(file, at);
    if (marriages == 0) break;
    const std::uint32_t family = Ind_GetLink(file, at, IND_MARRIAGES, 1 + rng.Below(marriages));
    const std::uint32_t children = family != 0 ? Mrg_GetChildCount(file, family) : 0;
    if (children == 0) break;
    at = Mrg_GetLink(file, family, MRG_CHILDREN, 1 + rng.Below(children));
  }
  return at != 0 ? at : start;
}

std::uint32_t FamilyGen_DeepestPedigree(FamilyFile* file, int* depth) {
  const std::uint32_t limit = Ind_Limit(file);
  // 0: not measured yet.
  std::vector<int> memo(limit, 0);
  const auto measure = [&](const auto& self, std::uint32_t ind) -> int {
    if (ind == 0 || ind >= limit) return 0;
    if (memo[ind] != 0) return memo[ind];
    const ParentLink link = Ind_GetFirstParentLink(file, ind);
    int above = 0;
    if (link.mrg != 0) {
      above = std::max(self(self, Mrg_GetHusband(file, link.mrg)),
                       self(self, Mrg_GetWife(file, link.mrg)));
    }
    return memo[ind] = above + 1;
  };
  std::uint32_t deepest = 0;
  int most = 0;
  for (std::uint32_t id = 1; id < limit; ++id) {
    if (!Ind_IsLive(file, id)) continue;
    const int d = measure(measure, id);
    if (d > most) {
      most = d;
      deepest = id;
    }
  }
  if (depth != nullptr) *depth = most;
  return deepest;
}

namespace {

std::uint64_t Descendants(FamilyFile* file, std::uint32_t ind, std::vector<std::uint64_t>& memo,
                          int depth) {
  if (memo[ind] != 0 || depth > 200) return memo[ind];
  std::uint64_t count = 1;
  for (std::uint32_t m = 1; m <= Ind_GetMarriageCount(file, ind); ++m) {
    const std::uint32_t mrg = Ind_GetMarriage(file, ind, m);
    for (std::uint32_t c = 1; c <= Mrg_GetChildCount(file, mrg); ++c) {
      const std::uint32_t child = Mrg_GetChild(file, mrg, c);
      if (child != 0 && child < memo.size()) count += Descendants(file, child, memo, depth + 1);
    }
  }
  return memo[ind] = count;
}

}  // namespace

std::uint32_t FamilyGen_MostDescendants(FamilyFile* file) {
  std::vector<std::uint64_t> memo(Ind_Limit(file), 0);
  std::uint32_t most = 1;
  for (std::uint32_t id = 1; id < memo.size(); ++id) {
    if (Descendants(file, id, memo, 0) > memo[most]) most = id;
  }
  return most;
}

std::string FamilyGen_ProgramFile(const std::string& folder, std::uint32_t n) {
  const std::string dir = Bench_Folder(folder);
  std::filesystem::create_directories(dir + "/home/run");
  ::setenv("GENVORA_HOME", (dir + "/home").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (dir + "/home/run").c_str(), 1);
  ::setenv("GENVORA_DISPLAY", "headless", 1);
  const std::string path = dir + "/family_" + std::to_string(n) + ".gvx";
  if (!std::filesystem::exists(path)) MakeFamilyFile(path, n, 36);
  return path;
}
