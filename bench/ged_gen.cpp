/*
 * Builds a GEDCOM text in memory in two phases that share one random generator. The first draws
 * the people and couples into vectors whose indexes become the record numbers; the second walks
 * those vectors and appends lines through Writer, drawing dates, places and optional details as it
 * goes. Since both phases advance the same generator, adding, removing or reordering a draw shifts
 * the ones after it and so changes the text a seed gives. Names are held as indexes into the
 * family generator's lists and looked up only when written.
 */
#include "bench/ged_gen.h"

#include <cstdio>
#include <deque>
#include <vector>

#include "bench/family_gen.h"

namespace {

// Windows-1252 texts, as the names of the family generator.
const std::vector<const char*> kPlaces = {"Boston, Suffolk, Massachusetts, USA",
                                          "Salem, Essex, Massachusetts, USA",
                                          "Leeds, Yorkshire, England",
                                          "York, Yorkshire, England",
                                          "Bristol, Gloucestershire, England",
                                          "Cork, Munster, Ireland",
                                          "Edinburgh, Midlothian, Scotland",
                                          "K\xf6ln, Rheinland, Germany",
                                          "M\xfcnchen, Bayern, Germany",
                                          "Gen\xe8ve, Switzerland",
                                          "Orl\xe9"
                                          "ans, Loiret, France",
                                          "Qu\xe9"
                                          "bec, Canada",
                                          "Bergen, Hordaland, Norway",
                                          "Uppsala, Sweden",
                                          "Krak\xf3w, Poland",
                                          "Sevilla, Andaluc\xed"
                                          "a, Spain"};
// A hex escape takes in every hex digit that follows it, so a literal is split where the next
// letter is one, as before the "e" here and the "ans" of Orléans in kPlaces.
const std::vector<const char*> kStreets = {"High Street",
                                           "Church Lane",
                                           "Mill Road",
                                           "Station Road",
                                           "Hauptstra\xdf"
                                           "e",
                                           "Rue Neuve"};
const std::vector<const char*> kCities = {"Leeds", "York", "K\xf6ln", "Gen\xe8ve", "Uppsala"};
const std::vector<const char*> kOccupations = {"Farmer",    "Weaver", "Blacksmith", "Teacher",
                                               "Carpenter", "Clerk",  "Miner",      "Seamstress"};
// GedGen_Text draws the cause with a literal 4, which has to stay in step with this list.
const std::vector<const char*> kCauses = {"Consumption", "Fever", "Old age", "Smallpox"};
const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr int kSources = 40;
constexpr int kRepositories = 5;

// Refers to other records by number, with 0 in famc for no parent family. given, middle and
// surname are list indexes, and a middle of -1 means a single given name.
struct Person {
  std::uint8_t sex = 1;
  std::uint16_t given = 0;
  std::int16_t middle = -1;
  std::uint16_t surname = 0;
  std::uint16_t birth = 0;
  std::uint32_t famc = 0;
  std::vector<std::uint32_t> fams;
};

struct Family {
  std::uint32_t husband = 0, wife = 0;
  std::uint16_t year = 0;
  std::vector<std::uint32_t> children;
};

class Writer {
 public:
  explicit Writer(FamilyRng& rng) : rng_(rng) {}
  // The level is written as one character, so it must be 0 to 9.
  void Line(int level, const std::string& rest) {
    text_ += char('0' + level);
    text_ += ' ';
    text_ += rest;
    text_ += '\n';
  }
  // The arguments go through C varargs, so text must be passed as a char pointer, not a
  // std::string. Anything beyond 255 characters is cut off.
  template <class... T>
  std::string F(const char* format, T... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
  }
  // Six in ten dates are exact, two have month and year, one is "ABT" and one is the bare year.
  // The forms use different numbers of draws, so changing these shares also changes what is drawn
  // later.
  void Date(int level, std::uint16_t year) {
    const std::uint32_t kind = rng_.Below(10);
    if (kind < 6) {
      // One draw a statement, so that every compiler writes the same file (here and below: last
      // argument first, as the files written so far were drawn).
      const char* month = kMonths[rng_.Below(12)];
      // Stopping at 28 keeps the day valid in every month, February included.
      const std::uint32_t day = rng_.Below(28) + 1;
      Line(level, F("DATE %u %s %u", day, month, year));
    } else if (kind < 8) {
      Line(level, F("DATE %s %u", kMonths[rng_.Below(12)], year));
    } else if (kind < 9) {
      Line(level, F("DATE ABT %u", year));
    } else {
      Line(level, F("DATE %u", year));
    }
  }
  void Place(int level) {
    Line(level, std::string("PLAC ") + kPlaces[rng_.Below(std::uint32_t(kPlaces.size()))]);
  }
  // Points at one of the kSources master sources, which are written only with details on, so
  // callers must check that option first.
  void Citation(int level) {
    Line(level, F("SOUR @S%u@", rng_.Below(kSources) + 1));
    Line(level + 1, F("PAGE p. %u", rng_.Below(900) + 1));
    if (rng_.Chance(20)) Line(level + 1, "QUAY 2");
  }
  std::string& Text() { return text_; }

 private:
  FamilyRng& rng_;
  std::string text_;
};

// Takes the wide sum and caps it before narrowing to 16 bits.
std::uint16_t Clamp(std::uint32_t year) { return std::uint16_t(year > 2020 ? 2020 : year); }

}  // namespace

std::string GedGen_Text(const GedGenOptions& options) {
  FamilyRng rng(options.seed);
  const std::uint32_t n = options.individuals;
  // Slot 0 is a placeholder, so that an index is the id and 0 can mean none; families starts the
  // same way.
  std::vector<Person> people(1);  // ids from 1
  people.reserve(std::size_t(n) + 1);
  std::vector<Family> families(1);
  // The unmarried, in the order made. A person leaves the queue when paired, whether or not the
  // marriage happens, and so is in one couple at most.
  std::deque<std::uint32_t> men, women;
  const auto make = [&](std::uint8_t sex, std::uint16_t birth, std::uint16_t surname) {
    Person p;
    p.sex = sex;
    const auto& given = FamilyGen_GivenNames(sex);
    p.given = std::uint16_t(rng.Below(std::uint32_t(given.size())));
    if (rng.Chance(35)) p.middle = std::int16_t(rng.Below(std::uint32_t(given.size())));
    p.surname = surname;
    p.birth = birth;
    people.push_back(std::move(p));
    const std::uint32_t id = std::uint32_t(people.size() - 1);
    (sex == 1 ? men : women).push_back(id);
    return id;
  };
  const auto surnames = std::uint32_t(FamilyGen_Surnames().size());
  const auto founder = [&](std::uint8_t sex) {
    const auto surname = std::uint16_t(rng.Below(surnames));
    const auto year = std::uint16_t(1650 + rng.Below(60));
    return make(sex, year, surname);
  };
  // The placeholder counts in size(), so the loop runs while fewer than n people exist. With n = 0
  // nobody is made.
  while (people.size() <= n) {
    if (men.empty()) founder(1);
    // The man just made may have been the last one allowed: with n = 1 the size is now 2, and a
    // wife would be one person too many.
    if (people.size() > n) break;
    if (women.empty()) founder(2);
    if (people.size() > n) break;
    const std::uint32_t husband = men.front();
    const std::uint32_t wife = women.front();
    men.pop_front();
    women.pop_front();
    if (!rng.Chance(85)) continue;  // stays single
    Family f;
    f.husband = husband;
    f.wife = wife;
    const std::uint16_t mother = people[wife].birth;
    // The marriage falls 18 to 27 years after the wife's birth and children 1 to 20 years after
    // the marriage, both capped at 2020. A wife born in 1650 marries in 1668 to 1677 and has
    // children from 1669 to 1697.
    f.year = Clamp(std::uint32_t(mother) + 18 + rng.Below(10));
    const std::uint32_t children = rng.Below(7);
    // The number this family gets when it is pushed below; the children need it before that.
    const std::uint32_t id = std::uint32_t(families.size());
    // Checks the head count before each child, so a family drawn larger is cut short once n people
    // exist.
    for (std::uint32_t c = 0; c < children && people.size() <= n; ++c) {
      const std::uint16_t born = Clamp(std::uint32_t(f.year) + 1 + rng.Below(20));
      const std::uint8_t sex = rng.Chance(50) ? 1 : 2;
      const std::uint32_t child = make(sex, born, people[husband].surname);
      people[child].famc = id;
      f.children.push_back(child);
    }
    people[husband].fams.push_back(id);
    people[wife].fams.push_back(id);
    families.push_back(std::move(f));
  }

  Writer w(rng);
  w.Line(0, "HEAD");
  w.Line(1, "SOUR GedGen");
  w.Line(2, "VERS 1.0");
  w.Line(1, "GEDC");
  w.Line(2, "VERS 5.5");
  w.Line(2, "FORM LINEAGE-LINKED");
  w.Line(1, "CHAR ANSI");
  // Repositories and master sources use no random draws, so they are the same for every seed.
  for (int r = 1; options.details && r <= kRepositories; ++r) {
    w.Line(0, w.F("@R%d@ REPO", r));
    w.Line(1, w.F("NAME County Record Office %d", r));
    w.Line(1, w.F("ADDR %d %s", r * 3, kStreets[std::size_t(r) % kStreets.size()]));
  }
  for (int s = 1; options.details && s <= kSources; ++s) {
    w.Line(0, w.F("@S%d@ SOUR", s));
    w.Line(1, w.F("TITL Parish register of %s, volume %d", kPlaces[std::size_t(s) % kPlaces.size()],
                  s));
    w.Line(1, w.F("AUTH Church of %s", kPlaces[std::size_t(s * 7) % kPlaces.size()]));
    w.Line(1, w.F("PUBL Transcribed %d", 1950 + s));
    // Gives 1 to kRepositories, so the link always has a record: source 3 goes to R4, source 5 to
    // R1.
    w.Line(1, w.F("REPO @R%d@", s % kRepositories + 1));
    w.Line(2, w.F("CALN MS %d/%d", s, s * 11));
    w.Line(3, "MEDI Book");
  }
  const auto& surname_list = FamilyGen_Surnames();
  for (std::uint32_t id = 1; id <= n; ++id) {
    const Person& p = people[id];
    const auto& given = FamilyGen_GivenNames(p.sex);
    w.Line(0, w.F("@I%u@ INDI", id));
    std::string name = given[p.given];
    if (p.middle >= 0) name += std::string(" ") + given[std::size_t(p.middle)];
    w.Line(1, "NAME " + name + " /" + surname_list[p.surname] + "/");
    const bool details = options.details;
    // Here and below, details is tested first, so no draw is made when it is off. The same seed
    // then still gives the same people and families, but other dates and places.
    if (details && rng.Chance(30))
      w.Line(2, "SOUR @S" + std::to_string(rng.Below(kSources) + 1) + "@");
    w.Line(1, p.sex == 1 ? "SEX M" : "SEX F");
    w.Line(1, "BIRT");
    if (!rng.Chance(5)) w.Date(2, p.birth);
    if (rng.Chance(80)) w.Place(2);
    if (details && rng.Chance(40)) w.Citation(2);
    // Tests the year drawn for the person, which is known even when the birth was written without
    // a date.
    if (p.birth < 1930 && rng.Chance(85)) {
      w.Line(1, "DEAT");
      // Death comes 1 to 90 years after birth; the latest, 1929 + 90 = 2019, stays under the cap.
      w.Date(2, Clamp(std::uint32_t(p.birth) + 1 + rng.Below(90)));
      if (rng.Chance(60)) w.Place(2);
      if (details && rng.Chance(15)) w.Line(2, std::string("CAUS ") + kCauses[rng.Below(4)]);
      if (details && rng.Chance(25)) w.Citation(2);
    }
    if (details && rng.Chance(30)) {
      w.Line(1, std::string("OCCU ") + kOccupations[rng.Below(std::uint32_t(kOccupations.size()))]);
    }
    if (details && rng.Chance(15)) {
      w.Line(1, "RESI");
      w.Date(2, Clamp(std::uint32_t(p.birth) + 20 + rng.Below(30)));
      w.Place(2);
      const char* street = kStreets[rng.Below(std::uint32_t(kStreets.size()))];
      const std::uint32_t number = rng.Below(200) + 1;
      w.Line(1, w.F("ADDR %u %s", number, street));
      w.Line(2, std::string("CITY ") + kCities[rng.Below(std::uint32_t(kCities.size()))]);
    }
    if (details && rng.Chance(20)) {
      // CONC joins its text on without a space, so the second space in the next line is part of
      // the note, and "vill" and "age." become one word. CONT starts a new line instead.
      w.Line(1, w.F("NOTE Remembered by the family as %s; the register gives", given[p.given]));
      w.Line(2, "CONC  more about the farm at the edge of the vill");
      w.Line(2, "CONC age.");
      if (rng.Chance(50)) w.Line(2, "CONT A second paragraph of the note.");
    }
    // These links mirror the HUSB, WIFE and CHIL lines of the family records below; both sides
    // come from the same first phase, so they agree.
    if (p.famc != 0) w.Line(1, w.F("FAMC @F%u@", p.famc));
    for (const std::uint32_t f : p.fams) w.Line(1, w.F("FAMS @F%u@", f));
  }
  for (std::uint32_t id = 1; id < families.size(); ++id) {
    const Family& f = families[id];
    w.Line(0, w.F("@F%u@ FAM", id));
    w.Line(1, w.F("HUSB @I%u@", f.husband));
    w.Line(1, w.F("WIFE @I%u@", f.wife));
    for (const std::uint32_t child : f.children) w.Line(1, w.F("CHIL @I%u@", child));
    w.Line(1, "MARR");
    if (!rng.Chance(10)) w.Date(2, f.year);
    if (rng.Chance(70)) w.Place(2);
    if (options.details && rng.Chance(20)) w.Citation(2);
  }
  w.Line(0, "TRLR");
  // Text() returns a reference, so without the move the whole text would be copied.
  return std::move(w.Text());
}

// Binary mode keeps the line ends and Windows-1252 bytes as built. The file is closed before the
// write result is looked at, so it is closed after a short write too, and a failure to flush at
// closing also gives false. A failed write can leave a partial file behind.
bool GedGen_WriteFile(const std::string& path, const GedGenOptions& options) {
  const std::string text = GedGen_Text(options);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fclose(out) == 0 && written;
}
