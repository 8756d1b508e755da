// Generation lists against a plain breadth-first reference over the test's own record of the
// families it made (not the data layer's reading of them): random families with remarriages,
// children under other parents, cousins who marry and people who are their own ancestors. Both
// lists must hold the same members in the same order, generations and first numbers as the
// reference. Named cases: descendants reached twice, pedigree collapse, missing fathers, no
// generations, and a line longer than the Ahnentafel number's 59 digits.
#include "app/reports/narrative/generation_list.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/trees/pedigree/tests/support/pedigree_fixture.h"

namespace {

std::string Decimal(unsigned __int128 v) {
  std::string text;
  do {
    text.insert(text.begin(), char('0' + int(v % 10)));
    v /= 10;
  } while (v != 0);
  return text;
}

// One entry of a reference list: record, generation (from 1) and number as text.
struct RefEntry {
  std::uint32_t record;
  std::uint32_t generation;
  std::string number;
  bool operator==(const RefEntry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RefEntry& e) {
  return out << "{" << e.record << " g" << e.generation << " #" << e.number << "}";
}

class GenerationListTest : public PedigreeTest {
 protected:
  // The families as the test made them.
  struct Family {
    std::uint32_t husband = 0, wife = 0;
    std::vector<std::uint32_t> children;
  };

  std::uint32_t MakeCouple(std::uint32_t husband, std::uint32_t wife) {
    const std::uint32_t f = Couple(husband, wife);
    families_[f] = Family{husband, wife, {}};
    return f;
  }
  void AddChild(std::uint32_t family, std::uint32_t child) {
    Child(family, child);
    families_[family].children.push_back(child);
    if (preferred_.count(child) == 0) preferred_[child] = family;
  }
  std::uint32_t NewKid(std::uint32_t family, int sex = kSexMale) {
    const std::uint32_t c = Person(sex);
    AddChild(family, c);
    return c;
  }
  std::uint32_t Pref(std::uint32_t ind) const {
    const auto it = preferred_.find(ind);
    return it == preferred_.end() ? 0 : it->second;
  }
  // Marriages of a person in the order they were made (no dates: by id).
  std::vector<std::uint32_t> MarriagesOf(std::uint32_t ind) const {
    std::vector<std::uint32_t> out;
    for (const auto& [id, f] : families_) {
      if (ind != 0 && (f.husband == ind || f.wife == ind)) out.push_back(id);
    }
    return out;
  }
  bool HasOwnChildren(std::uint32_t ind) const {
    for (std::uint32_t m : MarriagesOf(ind)) {
      for (std::uint32_t c : families_.at(m).children) {
        if (Pref(c) == m || Pref(c) == 0) return true;
      }
    }
    return false;
  }

  std::vector<RefEntry> DescReference(std::uint32_t root, std::uint32_t generations) const {
    std::vector<RefEntry> list{{root, 1, "1"}};
    std::map<std::uint32_t, bool> listed{{root, true}};
    std::vector<std::uint32_t> level{root};
    std::uint32_t last = 1;
    for (std::uint32_t g = 2; g <= generations; ++g) {
      std::vector<std::uint32_t> next;
      for (std::uint32_t p : level) {
        for (std::uint32_t m : MarriagesOf(p)) {
          for (std::uint32_t c : families_.at(m).children) {
            if (Pref(c) != m || listed[c] || !HasOwnChildren(c)) continue;
            listed[c] = true;
            list.push_back({c, g, std::to_string(++last)});
            next.push_back(c);
          }
        }
      }
      level = next;
    }
    return list;
  }

  std::vector<RefEntry> AncReference(std::uint32_t root, std::uint32_t generations) const {
    struct Item {
      std::uint32_t record;
      unsigned __int128 number;
    };
    std::vector<Item> items{{root, 1}};
    std::vector<RefEntry> list{{root, 1, "1"}};
    auto first = [&](std::uint32_t record) -> int {
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].record == record) return int(i);
      }
      return -1;
    };
    std::size_t begin = 0;
    for (std::uint32_t g = 2; g <= generations; ++g) {
      const std::size_t end = items.size();
      for (std::size_t i = begin; i < end; ++i) {
        const Item child = items[i];
        const std::uint32_t f = child.record == 0 ? 0 : Pref(child.record);
        if (f == 0) continue;
        const Family& fam = families_.at(f);
        if (fam.husband == 0 && fam.wife == 0) continue;
        const int fi = first(fam.husband), mi = first(fam.wife);
        if (fi >= 0 && mi >= 0) continue;
        const unsigned __int128 fn = fi >= 0 ? items[std::size_t(fi)].number : child.number * 2;
        const unsigned __int128 mn = mi >= 0 ? items[std::size_t(mi)].number : child.number * 2 + 1;
        items.push_back({fam.husband, fn});
        items.push_back({fam.wife, mn});
        list.push_back({fam.husband, g, Decimal(fn)});
        list.push_back({fam.wife, g, Decimal(mn)});
      }
      begin = end;
    }
    return list;
  }

  // The list as RefEntries, with the generation its ranges give and IsGenerationStart checked
  // against them.
  static std::vector<RefEntry> Read(GenerationList* list, bool ahnentafel) {
    std::vector<RefEntry> out;
    for (std::uint32_t n = 0; n < list->Count(); ++n) {
      std::uint32_t g = 0;
      const bool start = list->IsGenerationStart(n, &g);
      std::uint32_t in = 0;
      for (std::uint32_t k = 1; k <= list->Generations(); ++k) {
        const GenerationRange r = list->RangeOf(k);
        if (n >= r.first && n < r.end) {
          in = k;
          break;
        }
      }
      EXPECT_EQ(g, in) << "entry " << n;
      EXPECT_EQ(start, n == list->RangeOf(in).first) << "entry " << n;
      const std::uint32_t record = list->RecordAt(n);
      if (record != 0) {
        EXPECT_EQ(list->IndexInGeneration(record, in) >= 0, true) << "entry " << n;
      }
      out.push_back(
          {record, in,
           ahnentafel ? Ahnen_Text(list->AhnenAt(n)) : std::to_string(list->NumberAt(n))});
    }
    return out;
  }

  // A random file: people, couples of random people (a spouse may be missing), and children
  // drawn from everyone, so that lines loop and cousins marry.
  void RandomFamilies(std::mt19937& rng, int people, int couples, int links) {
    std::vector<std::uint32_t> all;
    for (int i = 0; i < people; ++i) all.push_back(Person(i % 2 == 0 ? kSexMale : kSexFemale));
    std::vector<std::uint32_t> fams;
    for (int i = 0; i < couples; ++i) {
      const std::uint32_t h = rng() % 8 == 0 ? 0 : all[rng() % all.size()];
      const std::uint32_t w = rng() % 8 == 0 ? 0 : all[rng() % all.size()];
      if (h == w) continue;
      fams.push_back(MakeCouple(h, w));
    }
    for (int i = 0; i < links && !fams.empty(); ++i) {
      const std::uint32_t f = fams[rng() % fams.size()];
      const std::uint32_t c = all[rng() % all.size()];
      if (c == families_[f].husband || c == families_[f].wife) continue;
      bool there = false;
      for (std::uint32_t k : families_[f].children) there |= k == c;
      if (!there) AddChild(f, c);
    }
    people_ = all;
  }

  std::map<std::uint32_t, Family> families_;
  std::map<std::uint32_t, std::uint32_t> preferred_;
  std::vector<std::uint32_t> people_;
};

TEST_F(GenerationListTest, RandomFamiliesMatchTheBreadthFirstReference) {
  std::mt19937 rng(143);
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE(trial);
    families_.clear();
    preferred_.clear();
    RandomFamilies(rng, 40, 30, 70);
    for (int k = 0; k < 4; ++k) {
      const std::uint32_t root = people_[rng() % people_.size()];
      const std::uint16_t generations = std::uint16_t(1 + rng() % 12);
      DescGenerationList desc(file_, root, generations);
      EXPECT_EQ(Read(&desc, false), DescReference(root, generations))
          << "descendants of " << root << ", " << generations << " generations";
      AncGenerationList anc(file_, root, generations);
      EXPECT_EQ(Read(&anc, true), AncReference(root, generations))
          << "ancestors of " << root << ", " << generations << " generations";
      EXPECT_FALSE(anc.NumbersRanOut());
    }
  }
}

TEST_F(GenerationListTest, ADescendantReachedTwiceKeepsItsFirstPlaceAndNumber) {
  // Two grandchildren of the root (cousins) marry; their child is reached through both.
  const std::uint32_t root = Person(), wife = Person(kSexFemale);
  const std::uint32_t f0 = MakeCouple(root, wife);
  const std::uint32_t son = NewKid(f0), daughter = NewKid(f0, kSexFemale);
  const std::uint32_t sw = Person(kSexFemale), dh = Person();
  const std::uint32_t f1 = MakeCouple(son, sw), f2 = MakeCouple(dh, daughter);
  const std::uint32_t cousin_m = NewKid(f1), cousin_f = NewKid(f2, kSexFemale);
  const std::uint32_t f3 = MakeCouple(cousin_m, cousin_f);
  const std::uint32_t kid = NewKid(f3);
  NewKid(MakeCouple(kid, Person(kSexFemale)));
  // A child whose preferred family is another marriage is not entered under this one.
  const std::uint32_t stepchild = Person();
  AddChild(f2, stepchild);
  AddChild(f0, stepchild);
  NewKid(MakeCouple(stepchild, Person(kSexFemale)));

  DescGenerationList list(file_, root, 6);
  const std::vector<RefEntry> got = Read(&list, false);
  EXPECT_EQ(got, DescReference(root, 6));
  int seen = 0;
  for (const RefEntry& e : got) seen += e.record == kid;
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(list.IndexInGeneration(kid, 4), list.IndexOf(kid));
  EXPECT_EQ(list.IndexInGeneration(kid, 5), -1);
  EXPECT_EQ(list.IndexInGeneration(stepchild, 2), -1);
  EXPECT_EQ(list.IndexInGeneration(stepchild, 3), list.IndexOf(stepchild));
}

TEST_F(GenerationListTest, AncestorListsCollapseAndKeepMissingParentsAsRecordZero) {
  // The root's parents are cousins: the father's father b1 and the mother's father b2 are
  // half-brothers, and the mother's mother mm is b1's full sister.
  const std::uint32_t gg = Person(), ggw = Person(kSexFemale), ow = Person(kSexFemale);
  const std::uint32_t top = MakeCouple(gg, ggw);
  const std::uint32_t b1 = NewKid(top), mm = NewKid(top, kSexFemale);
  const std::uint32_t b2 = NewKid(MakeCouple(gg, ow));
  const std::uint32_t fa = NewKid(MakeCouple(b1, 0));  // b1's wife is unknown
  const std::uint32_t mo = NewKid(MakeCouple(b2, mm), kSexFemale);
  const std::uint32_t root = NewKid(MakeCouple(fa, mo));
  AncGenerationList list(file_, root, 6);
  const std::vector<RefEntry> got = Read(&list, true);
  ASSERT_EQ(got, AncReference(root, 6));
  // fa's missing wife is record 0 under 5, after b1 under 4. b2's father is listed already: he
  // is entered again under his first number beside b2's mother. Both of mm's parents are listed:
  // nothing follows her.
  const std::vector<RefEntry> expected = {{root, 1, "1"}, {fa, 2, "2"}, {mo, 2, "3"}, {b1, 3, "4"},
                                          {0, 3, "5"},    {b2, 3, "6"}, {mm, 3, "7"}, {gg, 4, "8"},
                                          {ggw, 4, "9"},  {gg, 4, "8"}, {ow, 4, "13"}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(list.IndexInGeneration(gg, 4), 7);
  EXPECT_EQ(list.IndexOf(0), 4);
}

TEST_F(GenerationListTest, ZeroAndOneGenerations) {
  const std::uint32_t root = Person();
  NewKid(MakeCouple(NewKid(MakeCouple(root, Person(kSexFemale))), Person(kSexFemale)));
  const std::uint32_t father = Person();
  AddChild(MakeCouple(father, 0), root);
  for (std::uint16_t generations : {0, 1}) {
    DescGenerationList desc(file_, root, generations);
    AncGenerationList anc(file_, root, generations);
    for (GenerationList* list :
         {static_cast<GenerationList*>(&desc), static_cast<GenerationList*>(&anc)}) {
      EXPECT_EQ(list->Count(), 1u);
      EXPECT_EQ(list->RecordAt(0), root);
      EXPECT_EQ(list->IndexInGeneration(root, 1), generations == 0 ? -1 : 0);
      std::uint32_t g = 99;
      EXPECT_EQ(list->IsGenerationStart(0, &g), generations == 1);
      EXPECT_EQ(g, generations == 1 ? 1u : 0u);
    }
  }
}

TEST_F(GenerationListTest, OwnAncestorsAndChildrenListedTwiceStayFinite) {
  // a is b's father and b is a's father; c is listed twice among the children of one family.
  const std::uint32_t a = Person(), b = Person();
  AddChild(MakeCouple(a, 0), b);
  AddChild(MakeCouple(b, 0), a);
  const std::uint32_t fam = MakeCouple(a, Person(kSexFemale));
  const std::uint32_t c = NewKid(fam);
  Mrg_InsertChild(file_, fam, kParentLinkNatural, c, 0, 0);
  NewKid(MakeCouple(c, Person(kSexFemale)));
  DescGenerationList desc(file_, a, 200);
  EXPECT_LE(desc.Count(), 4u);
  int seen = 0;
  for (std::uint32_t n = 0; n < desc.Count(); ++n) seen += desc.RecordAt(n) == c;
  EXPECT_EQ(seen, 1);
  AncGenerationList anc(file_, a, 200);
  EXPECT_LE(anc.Count(), 7u);
  EXPECT_FALSE(anc.NumbersRanOut());
}

TEST_F(GenerationListTest, ALineBeyondFiftyNineDigitsStopsAtTheLastNumberThatFits) {
  // 200 fathers: the father of generation 196 is 2^195, the last power of two of 59 digits.
  std::uint32_t at = Person();
  const std::uint32_t root = at;
  for (int g = 0; g < 200; ++g) {
    const std::uint32_t father = Person();
    AddChild(MakeCouple(father, 0), at);
    at = father;
  }
  AncGenerationList list(file_, root, 250);
  EXPECT_TRUE(list.NumbersRanOut());
  ASSERT_EQ(list.Count(), 1u + 2u * 195u);
  EXPECT_EQ(Ahnen_Text(list.AhnenAt(list.Count() - 2)),
            "50216813883093446110686315385661331328818843555712276103168");
  EXPECT_EQ(list.RecordAt(list.Count() - 1), 0u);
}

}  // namespace
