// The engine against a model: random small families (names and aliases, dates, places with
// carriage returns, notes, citations, pictures, marriages with children, deleted people), and
// for every field and operator the individuals the scan marks must be exactly those a plain
// predicate over the generated data selects.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/sources/find/tests/support/find_fixture.h"

namespace {

// A marriage as it was entered in the file. Husband and wife are record ids with 0 for no spouse,
// and the children are ids too, unlike the lists in ModelPerson, which hold positions in
// marriages_.
struct ModelMarriage {
  std::uint32_t id = 0;
  std::uint32_t husband = 0, wife = 0;
  int year = 0;  // 0: no date
  std::string place;
  std::vector<std::uint32_t> children;
};

// The plain copy of what was written to the file for one person; the predicates read only this,
// never the file. A year of 0 stands for no date.
struct ModelPerson {
  std::uint32_t id = 0;
  int sex = 1;
  std::string name, aka;  // empty: none
  int birth = 0, death = 0;
  std::string birth_place, note, caption, citation;
  bool deleted = false;
  std::vector<std::size_t> marriages;  // indexes into the marriages
  std::vector<std::size_t> parents;
};

// What the engine compares: lower case, carriage return as a blank, line feeds passed over in
// notes.
std::string Folded(std::string text, bool note = false) {
  std::string out;
  for (char c : text) {
    // In a note "farm\r\nmill" the carriage return becomes the blank and the line feed disappears,
    // so the text compares as "farm mill" and not with two blanks.
    if (note && c == '\n') continue;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    out += c == '\r' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}
// Only the text is folded, so the word must already be lower case. An empty text contains nothing.
bool Has(const std::string& text, const std::string& word, bool note = false) {
  return !text.empty() && Folded(text, note).find(word) != std::string::npos;
}
// Names: every blank-separated word of the query somewhere in the name.
bool HasWords(const std::string& name, const std::string& query) {
  std::size_t at = 0;
  while (at < query.size()) {
    // The minimum turns npos into the query length for the last word. For "john smith" the first
    // word ends at 4 and the next starts at 5; the second ends at 10, and at becomes 11, which
    // ends the loop.
    const std::size_t end = std::min(query.find(' ', at), query.size());
    if (!Has(name, query.substr(at, end - at))) return false;
    at = end + 1;
  }
  return true;
}
// Widens char by char, which is right only for ASCII, and the generated texts are all ASCII.
std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

// Generate enters each fact twice, in the family file and in people_ and marriages_. A query is
// then checked by comparing Marked, the engine's answer, with Expected, the model's. A new kind of
// fact must be added on both sides or the two sets drift apart.
class SearchModelTest : public FindTest, public testing::WithParamInterface<unsigned> {
 protected:
  // Every random choice draws from this one generator, so adding, removing or moving a draw
  // changes all the data that follows it for the same seed.
  void Generate(unsigned seed) {
    std::mt19937 rng(seed);
    const auto pick = [&](const std::vector<std::string>& list) {
      return list[rng() % list.size()];
    };
    const auto chance = [&](unsigned percent) { return rng() % 100 < percent; };
    const std::vector<std::string> given = {"Anna", "Hanna", "John", "Johan", "Mary", "Maria"};
    const std::vector<std::string> surnames = {"Smith", "Goldsmith", "Smithson", "Berg", "Bergman"};
    const std::vector<std::string> words = {"old", "york", "new", "farm", "mill", "bridge"};
    // One to three words with the same joint between them; a word may occur twice.
    const auto phrase = [&](const char* joint) {
      std::string text = pick(words);
      for (unsigned n = rng() % 3; n > 0; --n) text += joint + pick(words);
      return text;
    };
    // Both lists are cleared together because the people hold indexes into the marriages.
    people_.clear();
    marriages_.clear();
    for (int i = 0; i < 40; ++i) {
      ModelPerson p;
      p.sex = 1 + int(rng() % 2);
      // Entered directly and not through Person(), so names_ knows nothing of these people. The
      // checks compare ids, since generated names can repeat.
      p.id = Fam_NewIndividual(file_, p.sex);
      if (chance(90)) {
        p.name = pick(given) + " " + pick(surnames);
        SetName(p.id, IND_NAME, p.name.c_str());
      }
      if (chance(25)) {
        p.aka = pick(given) + " " + pick(surnames);
        SetName(p.id, IND_AKA, p.aka.c_str());
      }
      if (chance(70)) {
        p.birth = 1800 + int(rng() % 60);
        // The model keeps only the year of "3 Mar 1830". That is enough because every date query
        // uses whole years: the day overlaps 1830, and it is neither before nor after that year.
        const std::string text =
            chance(50) ? std::to_string(p.birth) : "3 Mar " + std::to_string(p.birth);
        SetDate(p.id, IND_DATE_0, text.c_str());
      }
      if (chance(30)) {
        // Deaths fall in 1860 to 1899, later than every birth (1800 to 1859). Of the date fields
        // tested, only SRCH_DATES_ALL reaches them.
        p.death = 1860 + int(rng() % 40);
        SetDate(p.id, IND_DATE_1, std::to_string(p.death).c_str());
      }
      if (chance(60)) {
        // With the carriage return as joint, "old\ryork" must still be found by the query "old
        // york".
        p.birth_place = phrase(chance(50) ? " " : "\r");
        Ind_SetFactLine(file_, p.id, IND_LINE_0, Wide(p.birth_place).c_str());
      }
      if (chance(30)) {
        // The line break lies between two phrases, so a query such as "farm mill" can match across
        // it.
        p.note = phrase(" ") + "\r\n" + phrase(" ");
        Notes_SetIndText(file_, p.id, Wide(p.note).c_str());
      }
      if (chance(30)) {
        // The citation is attached to the birth date and searched through IND_SOURCE_0. The page
        // text is not modelled, which does no harm as no query occurs in "p. 3".
        p.citation = "Register of " + pick(words);
        Cite(p.id, IND_DATE_0, Wide(p.citation).c_str(), u"p. 3");
      }
      if (chance(20)) {
        p.caption = phrase(" ");
        Picture(p.id, Wide(p.caption).c_str(), u"");
      }
      people_.push_back(p);
    }
    // Some are deleted, with everything they hold; the families are made among the others.
    for (ModelPerson& p : people_) {
      if (!chance(10)) continue;
      // The person stays in the model, so Expected can leave them out and Marked can still check
      // their flag.
      p.deleted = true;
      Ind_Delete(file_, p.id);
    }
    for (int k = 0; k < 14; ++k) {
      ModelMarriage m;
      const std::size_t h = rng() % people_.size(), w = rng() % people_.size();
      // A skipped round makes no marriage, so a seed yields at most 14. Deleted people must not be
      // linked, as the model would then count marriages of records the scan passes over.
      if (h == w || people_[h].deleted || people_[w].deleted) continue;
      m.husband = people_[h].id;
      m.wife = chance(85) ? people_[w].id : 0;
      m.id = Marry(m.husband, m.wife);
      if (chance(70)) {
        m.year = 1820 + int(rng() % 60);
        const PackedDate d = Date(std::to_string(m.year).c_str());
        Mrg_SetFactDate(file_, m.id, MRG_DATE_0, date_low(d), date_high(d));
      }
      if (chance(50)) {
        m.place = phrase(" ");
        Mrg_SetFactLine(file_, m.id, MRG_LINE_0, Wide(m.place).c_str());
      }
      // The size is the index this marriage gets when it is pushed at the end of the round, so
      // nothing may be pushed to marriages_ in between.
      people_[h].marriages.push_back(marriages_.size());
      if (m.wife != 0) people_[w].marriages.push_back(marriages_.size());
      for (unsigned n = rng() % 3; n > 0; --n) {
        const std::size_t c = rng() % people_.size();
        // A child has at most one parents' marriage and is never one of the two people drawn for
        // it, even when the wife was left out.
        if (c == h || c == w || people_[c].deleted || !people_[c].parents.empty()) continue;
        Ind_AddToParents(file_, people_[c].id, m.id, kParentLinkNatural, 0, 0);
        m.children.push_back(people_[c].id);
        people_[c].parents.push_back(marriages_.size());
      }
      // This stores a copy, so the children must be complete by now.
      marriages_.push_back(m);
    }
  }

  // The ids the model selects, and those the scan marks.
  std::set<std::uint32_t> Expected(const std::function<bool(const ModelPerson&)>& predicate) {
    std::set<std::uint32_t> ids;
    for (const ModelPerson& p : people_) {
      if (!p.deleted && predicate(p)) ids.insert(p.id);
    }
    return ids;
  }
  // Runs the scan to its end, then checks that the temporary flag is set on exactly the ids
  // returned. Found people stay marked until the next Search_Begin, so each query needs its own
  // Search_Begin before this call.
  std::set<std::uint32_t> Marked() {
    std::set<std::uint32_t> ids;
    for (std::uint32_t id; (id = Search_FindNext()) != 0;) ids.insert(id);
    for (const ModelPerson& p : people_) {
      EXPECT_EQ(Ind_GetFlag(file_, p.id, IND_TEMP_1) != 0, ids.count(p.id) != 0) << p.id;
    }
    return ids;
  }
  // False for a person without marriages, so predicates for an empty marriage field must test for
  // that case themselves.
  bool AnyMarriage(const ModelPerson& p, const std::function<bool(const ModelMarriage&)>& test) {
    return std::any_of(p.marriages.begin(), p.marriages.end(),
                       [&](std::size_t m) { return test(marriages_[m]); });
  }

  std::vector<ModelPerson> people_;
  std::vector<ModelMarriage> marriages_;
};

// Every check has the same three steps: Search_Begin, one criterion, then Marked against Expected.
// Leaving out Search_Begin would let the marks of the previous query hide matches.
TEST_P(SearchModelTest, EveryFieldAndOperatorSelectsWhatTheModelSays) {
  using Pred = std::function<bool(const ModelPerson&)>;
  {
    const unsigned seed = GetParam();
    Generate(seed);
    // Text fields: op 8 for each word, then 6 and 7.
    struct TextField {
      unsigned field;
      // Receives the whole query. Name fields split it into words in any order, while the other
      // fields look for it as one phrase: "mill farm" does not match "farm mill".
      std::function<bool(const ModelPerson&, const std::string&)> contains;
      // A null predicate skips the empty and not-empty checks for that field.
      Pred empty;
    };
    const std::vector<TextField> texts = {
        {IND_NAME, [](const ModelPerson& p, const std::string& q) { return HasWords(p.name, q); },
         [](const ModelPerson& p) { return p.name.empty(); }},
        {IND_AKA, [](const ModelPerson& p, const std::string& q) { return HasWords(p.aka, q); },
         [](const ModelPerson& p) { return p.aka.empty(); }},
        {IND_LINE_0,
         [](const ModelPerson& p, const std::string& w) { return Has(p.birth_place, w); },
         [](const ModelPerson& p) { return p.birth_place.empty(); }},
        {IND_SOURCE_0,
         [](const ModelPerson& p, const std::string& w) { return Has(p.citation, w); },
         [](const ModelPerson& p) { return p.citation.empty(); }},
        {ATTCH_OBJ, [](const ModelPerson& p, const std::string& w) { return Has(p.note, w, true); },
         [&](const ModelPerson& p) {
           return p.note.empty() && p.caption.empty();  // no attachment at all
         }},
        {ATTCH_CAPTION,
         [](const ModelPerson& p, const std::string& w) { return Has(p.caption, w); }, nullptr},
        {MRG_LINE_0,
         [&](const ModelPerson& p, const std::string& w) {
           return AnyMarriage(p, [&](const ModelMarriage& m) { return Has(m.place, w); });
         },
         [&](const ModelPerson& p) {
           // One marriage without a place is enough. Someone with one marriage at "york" and
           // another without a place is therefore selected by both the empty and the not-empty
           // operator.
           return p.marriages.empty() ||
                  AnyMarriage(p, [](const ModelMarriage& m) { return m.place.empty(); });
         }},
        {SRCH_TEXT_ALL,
         [&](const ModelPerson& p, const std::string& w) {
           // The query must match within a single field: "old" in the birth place and "york" in
           // the note do not make "old york".
           return HasWords(p.name, w) || HasWords(p.aka, w) || Has(p.birth_place, w) ||
                  Has(p.note, w, true) || Has(p.citation, w) || Has(p.caption, w) ||
                  AnyMarriage(p, [&](const ModelMarriage& m) { return Has(m.place, w); });
         },
         nullptr},
    };
    // All lower case, as Has requires. Several are parts of longer names: "ann" is in Hanna and
    // "berg" in Bergman.
    const std::vector<std::string> queries = {"smith",     "ann",  "john smith",  "old york",
                                              "farm mill", "berg", "register of", "new"};
    for (const TextField& t : texts) {
      for (const std::string& q : queries) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " field " + std::to_string(t.field) + " \"" +
                     q + "\"");
        Search_Begin(file_);
        Search_SetText(file_, t.field, kSearchOpContains, q.c_str());
        EXPECT_EQ(Marked(), Expected([&](const ModelPerson& p) { return t.contains(p, q); }));
      }
      if (t.empty == nullptr) continue;
      for (unsigned op : {kSearchOpEmpty, kSearchOpNotEmpty}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " field " + std::to_string(t.field) + " op " +
                     std::to_string(op));
        Search_Begin(file_);
        Search_SetText(file_, t.field, op, "");
        EXPECT_EQ(Marked(), Expected([&](const ModelPerson& p) {
                    const bool empty = t.empty(p);
                    if (op == kSearchOpEmpty) return empty;
                    // Not empty: the field has a value (for a marriage field, some marriage).
                    if (t.field == MRG_LINE_0) {
                      return AnyMarriage(p,
                                         [](const ModelMarriage& m) { return !m.place.empty(); });
                    }
                    // Someone with a picture but no note is selected by neither operator: the
                    // attachment makes the field not empty, yet there is no note text.
                    if (t.field == ATTCH_OBJ) return !p.note.empty();
                    return !empty;
                  }));
      }
    }

    // Dates by year: equal (overlap), after, before, at least, a range, empty, not empty.
    struct DateField {
      unsigned field;
      std::function<bool(const ModelPerson&, const std::function<bool(int)>&)> any_year;
      Pred empty;
    };
    const std::vector<DateField> dates = {
        {IND_DATE_0, [](const ModelPerson& p, const auto& f) { return p.birth != 0 && f(p.birth); },
         [](const ModelPerson& p) { return p.birth == 0; }},
        {MRG_DATE_0,
         [&](const ModelPerson& p, const auto& f) {
           return AnyMarriage(p, [&](const ModelMarriage& m) { return m.year != 0 && f(m.year); });
         },
         [&](const ModelPerson& p) {
           return p.marriages.empty() ||
                  AnyMarriage(p, [](const ModelMarriage& m) { return m.year == 0; });
         }},
        {SRCH_DATES_ALL,
         [&](const ModelPerson& p, const auto& f) {
           // Each date must meet both bounds by itself. A birth in 1810 and a death in 1870 do not
           // together satisfy a range from 1820 to 1835.
           return (p.birth != 0 && f(p.birth)) || (p.death != 0 && f(p.death)) ||
                  AnyMarriage(p, [&](const ModelMarriage& m) { return m.year != 0 && f(m.year); });
         },
         nullptr},
    };
    struct DateOp {
      unsigned op;
      int year;
      // An op2 of 0 means there is no second bound, and year2 is then passed as an empty date.
      unsigned op2;
      int year2;
      std::function<bool(int)> holds;
    };
    // The bounds cover whole years: 3 Mar 1835 is outside "before 1835" but inside "at most 1835",
    // and 3 Mar 1820 is not "after 1820".
    const std::vector<DateOp> ops = {
        {kSearchOpEqual, 1830, 0, 0, [](int y) { return y == 1830; }},
        {kSearchOpAfter, 1840, 0, 0, [](int y) { return y > 1840; }},
        {kSearchOpBefore, 1840, 0, 0, [](int y) { return y < 1840; }},
        {kSearchOpAtLeast, 1850, 0, 0, [](int y) { return y >= 1850; }},
        {kSearchOpAtLeast, 1820, kSearchOpBefore, 1835,
         [](int y) { return y >= 1820 && y < 1835; }},
        {kSearchOpAfter, 1820, kSearchOpAtMost, 1835, [](int y) { return y > 1820 && y <= 1835; }},
    };
    for (const DateField& d : dates) {
      for (const DateOp& o : ops) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " field " + std::to_string(d.field) + " op " +
                     std::to_string(o.op) + " " + std::to_string(o.year));
        Search_Begin(file_);
        Search_SetDate(file_, d.field, o.op, Date(std::to_string(o.year).c_str()), o.op2,
                       o.year2 != 0 ? Date(std::to_string(o.year2).c_str()) : DateEmpty());
        EXPECT_EQ(Marked(), Expected([&](const ModelPerson& p) { return d.any_year(p, o.holds); }));
      }
      if (d.empty == nullptr) continue;
      Search_Begin(file_);
      Search_SetDate(file_, d.field, kSearchOpEmpty, DateEmpty(), 0, DateEmpty());
      EXPECT_EQ(Marked(), Expected(d.empty));
    }

    // Choices and the family pseudo field.
    for (unsigned op : {kSearchOpEqual, kSearchOpNot}) {
      Search_Begin(file_);
      Search_SetSex(IND_SEX, op, 2);
      // Comparing with op == 1 inverts the choice for that operator: it selects everyone whose sex
      // is not 2, and the other operator selects those whose sex is 2.
      EXPECT_EQ(Marked(),
                Expected([&](const ModelPerson& p) { return (p.sex == 2) != (op == 1); }));
    }
    Search_Begin(file_);
    Search_SetNoValue(SRCH_NO_CHILDREN_OR_PARENTS);
    EXPECT_EQ(Marked(), Expected([&](const ModelPerson& p) {
                for (std::size_t m : p.parents) {
                  // Every generated marriage has a husband, so here any parents' link rules the
                  // person out.
                  if (marriages_[m].husband != 0 || marriages_[m].wife != 0) return false;
                }
                // A marriage without children does not count, so a childless spouse without
                // parents is still selected.
                return !AnyMarriage(p, [](const ModelMarriage& m) { return !m.children.empty(); });
              }));
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SearchModelTest, testing::Values(1u, 2u, 3u, 4u, 5u));

}  // namespace
