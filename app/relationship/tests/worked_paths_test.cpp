// The wording of real paths: a small family marked from one individual with the pedigree walk,
// each relative described from its best path as the kinship report and the relationship
// calculator do.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/records/marriage.h"
#include "app/relationship/relation_text.h"
#include "app/relationship/relationship_code.h"
#include "app/trees/pedigree/relatives.h"
#include "app/trees/pedigree/tests/support/pedigree_fixture.h"
#include "wrapper/ini.h"

namespace {

// The reference R, male. Blood: parents F and M, brother B, half-brother HB (F's son by M2),
// aunt A and her son C (1st cousin) with C's son CS and grandson CG, great-grandfather GGF's
// daughter GA whose grandson SC is a 2nd cousin and whose great-great-grandson SC3 is a 2nd
// cousin twice removed, and R's descendants K, KK, KKK, KKKK. By marriage: R's wife W (current)
// and ex-wife X (divorced), W's father WF and sister WS, B's wife BW, HB's ex-wife HX, A's
// husband H, and CP, the friend (not a marriage) of C.
class WorkedPathsTest : public PedigreeTest {
 protected:
  void SetUp() override {
    PedigreeTest::SetUp();
    GGF = Person(kSexMale);
    const std::uint32_t ggm = Person(kSexFemale);
    const std::uint32_t gg = Couple(GGF, ggm);
    const std::uint32_t gf = NewChild(gg, kSexMale);
    GA = NewChild(gg, kSexFemale);
    const std::uint32_t g = Couple(gf, Person(kSexFemale));
    F = NewChild(g, kSexMale);
    A = NewChild(g, kSexFemale);
    M = Person(kSexFemale);
    const std::uint32_t p = Couple(F, M);
    R = NewChild(p, kSexMale);
    B = NewChild(p, kSexMale);
    HB = NewChild(Couple(F, Person(kSexFemale)), kSexMale);
    H = Person(kSexMale);
    C = NewChild(Couple(H, A), kSexMale);
    CS = NewChild(Couple(C, Person(kSexFemale)), kSexMale);
    CG = NewChild(Couple(CS, Person(kSexFemale)), kSexFemale);
    CP = Person(kSexFemale);
    Mrg_SetKind(file_, Couple(C, CP), MRG_KIND, 3);
    const std::uint32_t line = NewChild(Couple(Person(kSexMale), GA), kSexMale);
    SC = NewChild(Couple(line, Person(kSexFemale)), kSexMale);
    const std::uint32_t sc1 = NewChild(Couple(SC, Person(kSexFemale)), kSexMale);
    SC3 = NewChild(Couple(sc1, Person(kSexFemale)), kSexFemale);
    W = Person(kSexFemale);
    const std::uint32_t wp = Couple(WF = Person(kSexMale), Person(kSexFemale));
    Child(wp, W);
    WS = NewChild(wp, kSexFemale);
    const std::uint32_t rw = Couple(R, W);
    X = Person(kSexFemale);
    Mrg_SetStatus(file_, Couple(R, X), MRG_STATUS, 2);
    K = NewChild(rw, kSexMale);
    KK = NewChild(Couple(K, Person(kSexFemale)), kSexFemale);
    KKK = NewChild(Couple(Person(kSexMale), KK), kSexMale);
    KKKK = NewChild(Couple(KKK, Person(kSexFemale)), kSexFemale);
    BW = Person(kSexFemale);
    Couple(B, BW);
    HX = Person(kSexFemale);
    Mrg_SetStatus(file_, Couple(HB, HX), MRG_STATUS, 2);
    PedWalk_Mark(file_, R, 0, 0, 0, false, true);
  }

  // The wording of the best path to id.
  std::string Describe(std::uint32_t id) {
    const PedVisit* v = PedWalk_FindVisit(file_, id, nullptr);
    if (v == nullptr) return "(not related)";
    const RelationPath path{v->id, v->up, v->down, v->flags};
    return Rel_DescribePath(file_, R, path);
  }

  std::uint32_t GGF, GA, F, A, M, R, B, HB, H, C, CS, CG, CP, SC, SC3, W, WF, WS, X, K, KK, KKK,
      KKKK, BW, HX;
};

TEST_F(WorkedPathsTest, EveryRelativeIsNamed) {
  const struct {
    const char* who;
    std::uint32_t id;
    const char* phrase;
  } cases[] = {
      {"R", R, "Self"},
      {"F", F, "Father"},
      {"M", M, "Mother"},
      {"GGF", GGF, "Great-grandfather"},
      {"B", B, "Brother"},
      {"HB", HB, "Half brother"},
      {"A", A, "Aunt"},
      {"GA", GA, "Grandaunt"},
      {"C", C, "1st cousin"},
      {"CS", CS, "1st cousin once removed"},
      {"CG", CG, "1st cousin twice removed"},
      {"SC", SC, "2nd cousin"},
      {"SC3", SC3, "2nd cousin twice removed"},
      {"K", K, "Son"},
      {"KK", KK, "Granddaughter"},
      {"KKK", KKK, "Great-grandson"},
      {"KKKK", KKKK, "2nd great-granddaughter"},
      {"W", W, "Wife"},
      {"X", X, "Ex-wife"},
      {"WF", WF, "Father-in-law"},
      {"WS", WS, "Sister-in-law"},
      {"BW", BW, "Sister-in-law"},
      {"HX", HX, "Ex-wife of the half brother"},
      {"H", H, "Husband of the aunt"},
      {"CP", CP, "Friend of the 1st cousin"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(c.id), c.phrase) << c.who;
}

TEST_F(WorkedPathsTest, TheDegreeFollowsThePhraseWhenAsked) {
  ini_reset();
  ASSERT_EQ(Ini_Initialize(nullptr), 1);
  Ini_PutBool("OPTIONS", "SHOWDEGREE", 1);
  Relation_ReadOptions();
  EXPECT_EQ(Describe(C), "1st cousin  Degree 3");
  EXPECT_EQ(Describe(KKK), "Great-grandson  Degree 3");
  EXPECT_EQ(Describe(SC3), "2nd cousin twice removed  Degree 7");
  Ini_PutString("OPTIONS", "SHOWDEGREE", nullptr);
  Relation_ReadOptions();
  EXPECT_EQ(Describe(C), "1st cousin");
}

}  // namespace
