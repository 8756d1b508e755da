// The texts of the GEDCOM tags are written into files, so they are a format: this table freezes
// them. A test here fails when a tag's text in the string pack changes; change the table only
// together with a reader for files written with the old text.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "app/exchange/gedcom/ged_tags.h"
#include "wrapper/string_res.h"

namespace {

// Holds a fixed copy of each tag's two written forms and compares it with the string pack and with
// the rules the tags follow. One test loads both forms of each id from the pack, then walks the
// master table to see that no row lacks an entry. The other works on the copy alone: it checks
// that the leading underscore agrees with the id ranges and that an alias id shares the
// abbreviation of its tag. Because the first test ties the copy to the pack, what the second
// proves about the copy holds for the loaded texts too.
struct Frozen {
  // The number added to both text bases to find the strings, and also the id looked up among the
  // master table's rows. Ids are unique here, and the second test's search by id relies on that.
  GedTagId id;
  const char* abbreviated;
  // The long form is frozen as well as the short one because tag lookup accepts either: "BIRT" and
  // "BIRTH" both lead to id 19. Some tags, such as DATE, have the same text in both forms.
  const char* full;
};
// The ids have gaps, for example 145, 158 and 178 to 180, so an entry's position is not its id. An
// entry may also exist without a master row: 58 (FAMF) has none, yet its texts are still checked.
constexpr Frozen kFrozen[] = {
    {1, "ABBR", "ABBREVIATION"},
    {2, "ADDR", "ADDRESS"},
    {3, "ADR1", "ADDRESS1"},
    {4, "ADR2", "ADDRESS2"},
    {5, "ADOP", "ADOPTION"},
    {6, "AFN", "AFN"},
    {7, "AGE", "AGE"},
    {8, "AGNC", "AGENCY"},
    {9, "ALIA", "ALIAS"},
    {10, "ANCE", "ANCESTORS"},
    {11, "ANCI", "ANCES_INTEREST"},
    {12, "ANUL", "ANNULMENT"},
    {13, "ASSO", "ASSOCIATES"},
    {14, "AUTH", "AUTHOR"},
    {15, "BAPL", "BAPTISM-LDS"},
    {16, "BAPM", "BAPTISM"},
    {17, "BARM", "BAR_MITZVAH"},
    {18, "BASM", "BAS_MITZVAH"},
    {19, "BIRT", "BIRTH"},
    {20, "BLES", "BLESSING"},
    {21, "_BLSL", "_LDS_BLESSING"},
    {22, "BLOB", "BINARY_OBJECT"},
    {23, "BURI", "BURIAL"},
    {24, "CALN", "CALL_NUMBER"},
    {25, "CAST", "CASTE"},
    {26, "CAUS", "CAUSE"},
    {27, "CENS", "CENSUS"},
    {28, "CHAN", "CHANGE"},
    {29, "CHAR", "CHARACTER"},
    {30, "CHIL", "CHILD"},
    {31, "CHR", "CHRISTENING"},
    {32, "CHRA", "ADULT_CHRISTENING"},
    {33, "CITY", "CITY"},
    {34, "CONC", "CONCATENATION"},
    {35, "CONF", "CONFIRMATION"},
    {36, "CONL", "CONFIRMATION_L"},
    {37, "CONT", "CONTINUED"},
    {38, "COPR", "COPYRIGHT"},
    {39, "CORP", "CORPORATE"},
    {40, "CREM", "CREMATION"},
    {41, "CTRY", "COUNTRY"},
    {42, "DATA", "DATA"},
    {43, "DATE", "DATE"},
    {44, "DEAT", "DEATH"},
    {45, "DESC", "DESCENDANTS"},
    {46, "DESI", "DESCENDANT_INT"},
    {47, "DEST", "DESTINATION"},
    {48, "DIV", "DIVORCE"},
    {49, "DIVF", "DIVORCE_FILED"},
    {50, "DSCR", "PHY_DESCRIPTION"},
    {51, "EDUC", "EDUCATION"},
    {52, "EMIG", "EMIGRATION"},
    {53, "ENDL", "ENDOWMENT"},
    {54, "ENGA", "ENGAGEMENT"},
    {55, "EVEN", "EVENT"},
    {56, "FAM", "FAMILY"},
    {57, "FAMC", "FAMILY_CHILD"},
    {58, "FAMF", "FAMILY_FILE"},
    {59, "FAMS", "FAMILY_SPOUSE"},
    {60, "FCOM", "FIRST_COMMUNION"},
    {61, "FILE", "FILE"},
    {62, "FORM", "FORMAT"},
    {63, "GEDC", "GEDCOM"},
    {64, "GIVN", "GIVEN_NAME"},
    {65, "GRAD", "GRADUATION"},
    {66, "HEAD", "HEADER"},
    {67, "HUSB", "HUSBAND"},
    {68, "IDNO", "IDENT_NUMBER"},
    {69, "IMMI", "IMMIGRATION"},
    {70, "INDI", "INDIVIDUAL"},
    {71, "LANG", "LANGUAGE"},
    {72, "LEGA", "LEGATEE"},
    {73, "MARB", "MARRIAGE_BANN"},
    {74, "MARC", "MARR_CONTRACT"},
    {75, "MARL", "MARR_LICENSE"},
    {76, "MARR", "MARRIAGE"},
    {77, "MARS", "MARR_SETTLEMENT"},
    {78, "MEDI", "MEDIA"},
    {79, "NAME", "NAME"},
    {80, "NATI", "NATIONALITY"},
    {81, "NATU", "NATURALIZATION"},
    {82, "NCHI", "CHILDREN_COUNT"},
    {83, "NICK", "NICKNAME"},
    {84, "NMR", "MARRIAGE_COUNT"},
    {85, "NOTE", "NOTE"},
    {86, "NPFX", "NAME_PREFIX"},
    {87, "NSFX", "NAME_SUFFIX"},
    {88, "OBJE", "OBJECT"},
    {89, "OCCU", "OCCUPATION"},
    {90, "ORDI", "ORDINANCE"},
    {91, "ORDN", "ORDINATION"},
    {92, "PAGE", "PAGE"},
    {93, "PEDI", "PEDIGREE"},
    {94, "PHON", "PHONE"},
    {95, "PLAC", "PLACE"},
    {96, "POST", "POSTAL_CODE"},
    {97, "PROB", "PROBATE"},
    {98, "PROP", "PROPERTY"},
    {99, "PUBL", "PUBLICATION"},
    {100, "QUAY", "QUALITY_OF_DATA"},
    {101, "REFN", "REFERENCE"},
    {102, "RELA", "RELATIONSHIP"},
    {103, "RELI", "RELIGION"},
    {104, "REPO", "REPOSITORY"},
    {105, "RESI", "RESIDENCE"},
    {106, "RESN", "RESTRICTION"},
    {107, "RETI", "RETIREMENT"},
    {108, "RFN", "REC_FILE_NUMBER"},
    {109, "RIN", "REC_ID_NUMBER"},
    {110, "ROLE", "ROLE"},
    {111, "SEX", "SEX"},
    {112, "SLGC", "SEALING_CHILD"},
    {113, "SLGS", "SEALING_SPOUSE"},
    {114, "SOUR", "SOURCE"},
    {115, "SPFX", "SURN_PREFIX"},
    {116, "SSN", "SOC_SEC_NUMBER"},
    {117, "STAE", "STATE"},
    {118, "STAT", "STATUS"},
    {119, "SUBM", "SUBMITTER"},
    {120, "SUBN", "SUBMISSION"},
    {121, "SURN", "SURNAME"},
    {122, "TEMP", "TEMPLE"},
    {123, "TEXT", "TEXT"},
    {124, "TIME", "TIME"},
    {125, "TITL", "TITLE"},
    {126, "TRLR", "TRAILER"},
    {127, "TYPE", "TYPE"},
    {128, "VERS", "VERSION"},
    {129, "WIFE", "WIFE"},
    {130, "WILL", "WILL"},
    {131, "_HEIG", "_HEIGHT"},
    {132, "_WEIG", "_WEIGHT"},
    {133, "_ARRI", "_ARRIVAL"},
    {134, "_EYES", "_EYE_COLOUR"},
    {135, "_EMAIL", "_EMAIL_ADDRESS"},
    {136, "_HAIR", "_HAIR_COLOUR"},
    {137, "_COMM", "_COMMENT"},
    {138, "_CHLD", "_FURTHER_CHILD"},
    {139, "_DEPA", "_DEPARTURE"},
    {140, "_PART", "_PARTNER"},
    {141, "_GRUP", "_GROUP"},
    {142, "_FOST", "_FOSTER"},
    {143, "_MULT", "_MULTIPLE_BIRTH"},
    {144, "_INTE", "_INTERESTS"},
    {146, "_EVNM", "_EVENT_NAME"},
    {147, "_MILI", "_MILITARY_ID"},
    {148, "_MARK", "_MARKS"},
    {149, "_ATTR", "_ATTRIBUTE"},
    {150, "_WITN", "_WITNESS"},
    {151, "_MARN", "_MARRIED_NAME"},
    {152, "_ORIG", "_NATIONAL_ORIGIN"},
    {153, "_UID", "_UNIQUE_ID"},
    {154, "_ORDI", "_LDS_ORDINANCE"},
    {155, "_UNIT", "_ORDINANCE_UNIT"},
    {156, "_POLI", "_POLITICS"},
    {157, "_HOBB", "_HOBBIES"},
    {159, "_EVDF", "_EVENT_DEFINITION"},
    {160, "_ASSC", "_ASSOCIATE"},
    {161, "_SLGI", "_SEALING"},
    {162, "_STEP", "_STEPCHILD"},
    {163, "_STAK", "_STAKE"},
    {164, "_WEB", "_WEB_PAGE"},
    {165, "_FA1", "_FACT1"},
    {166, "_FA2", "_FACT2"},
    {167, "_FA3", "_FACT3"},
    {168, "_FA4", "_FACT4"},
    {169, "_FA5", "_FACT5"},
    {170, "_FA6", "_FACT6"},
    {171, "_FA7", "_FACT7"},
    {172, "_FA8", "_FACT8"},
    {173, "_FA9", "_FACT9"},
    {174, "_FA10", "_FACT10"},
    {175, "_FA11", "_FACT11"},
    {176, "_FA12", "_FACT12"},
    {177, "_FA13", "_FACT13"},
    {181, "_UNL1", "_UNIT_LINE1"},
    {182, "_UNL2", "_UNIT_LINE2"},
    {183, "_MREL", "_MOTHER_RELATION"},
    {184, "_FREL", "_FATHER_RELATION"},
    {185, "_MKND", "_MARRIAGE_KIND"},
    {186, "_MSTA", "_MARRIAGE_STATUS"},
    {187, "_TRIB", "_TRIBE"},
    {188, "_AWRD", "_AWARD"},
    {189, "_RECN", "_RECORD_NUMBER"},
    {190, "_ORDR", "_BIRTH_ORDER"},
    {191, "_HOME", "_HOME_PERSON"},
    {192, "_PFMT", "_PLACE_FORMAT"},
    {193, "_DFMT", "_DATE_FORMAT"},
    {194, "_PROG", "_PROGRAM"},
    {195, "_EXPT", "_EXPORTED"},
    {197, "_SUBID", "_SUBMITTER_ID"},
    {198, "_MDCL", "_MEDICAL"},
    {203, "REFN", "REFERENCE"},
    {204, "REFN", "REFERENCE"},
    {205, "NOTE", "NOTE"},
    {206, "NOTE", "NOTE"},
    {207, "_FA1", "_FACT1"},
    {208, "_FA1", "_FACT1"},
    {209, "_FA2", "_FACT2"},
    {210, "_FA2", "_FACT2"},
    {211, "_DEG", "_DEGREE"},
    {212, "_ELEC", "_ELECTED"},
    {213, "_EXCM", "_EXCOMMUNICATION"},
    {214, "_MILT", "_MILITARY_SERVICE"},
    {215, "_MISN", "_MISSION"},
    {216, "_NAMS", "_NAMESAKE"},
    {217, "_CIVU", "_CIVIL_UNION"},
    {218, "_SEPR", "_SEPARATION"},
    {219, "_COHA", "_COHABITATION"},
    {220, "_SCHM", "_SCHEMA"},
};

TEST(GedTagTextsTest, TheTagTextsAreFrozen) {
  // The string pack must be ready before the first String_Load below.
  String_Initialize();
  // Collects the ids covered by the table for the walk over the master rows. As a set it needs id
  // 39 only once, although CORP has two master rows.
  std::set<GedTagId> listed;
  for (const Frozen& f : kFrozen) {
    listed.insert(f.id);
    // The string number is base plus id, so id 19 must load "BIRT" here and "BIRTH" from the full
    // base. EXPECT rather than ASSERT lets one run report every text that differs.
    EXPECT_STREQ(String_Load(kGedAbbrTextBase + f.id), f.abbreviated) << f.id;
    EXPECT_STREQ(String_Load(kGedFullTextBase + f.id), f.full) << f.id;
  }
  // Every row of the master table has its texts frozen here.
  for (const GedTagEntry* row = GedTag_Rows(); row->id != 0; ++row) {
    // The check runs from master row to table: a new row without an entry above fails here with
    // its id, while an entry without a row passes. The walk stops at the end row, whose id is 0.
    EXPECT_TRUE(listed.count(row->id)) << row->id;
  }
  // Reached even after mismatches, since the checks above are all EXPECTs that do not leave the
  // test, so the strings are released for whichever test runs next.
  String_Uninitialize();
}

// Needs no String_Initialize, as it reads only the frozen table.
TEST(GedTagTextsTest, StandardTagsAndOwnTagsApart) {
  for (const Frozen& f : kFrozen) {
    // The alias ids 203-206 are written as REFN and NOTE, 207-210 as our own 165 and 166.
    const bool own = f.id == 21 || (f.id > 130 && f.id < 203) || f.id > 206;
    // At the borders, 130 (WILL) is standard and 131 (_HEIG) is own; 203 (REFN) is standard and
    // 207 (_FA1) own again. Id 21 (_BLSL) is the one own tag among the first 130. An underscore on
    // a standard tag fails just as a missing one on an own tag does.
    EXPECT_EQ(f.abbreviated[0] == '_', own) << f.id << " " << f.abbreviated;
    // The full form must fall on the same side as the short one, as with "_HEIG" and "_HEIGHT".
    EXPECT_EQ(f.full[0] == '_', own) << f.id << " " << f.full;
  }
  // The alias ids are written as the tags they stand for.
  const std::pair<GedTagId, GedTagId> aliases[] = {
      {203, kGedRefn}, {204, kGedRefn}, {205, kGedNote}, {206, kGedNote},
      {207, 165},      {208, 165},      {209, 166},      {210, 166}};
  // Several aliases may share one tag: 207 and 208 must both read "_FA1" like 165, and 209 and 210
  // "_FA2" like 166.
  for (const auto& [alias, tag] : aliases) {
    const Frozen* a = nullptr;
    const Frozen* t = nullptr;
    // One pass finds both entries. It needs no early exit, because each id occurs once and so no
    // later entry can replace a match.
    for (const Frozen& f : kFrozen) {
      if (f.id == alias) a = &f;
      if (f.id == tag) t = &f;
    }
    // ASSERT, because the next line dereferences both pointers; an id absent from the table ends
    // the test here instead of crashing it.
    ASSERT_TRUE(a != nullptr && t != nullptr) << alias;
    EXPECT_STREQ(a->abbreviated, t->abbreviated) << alias;
  }
}

}  // namespace
