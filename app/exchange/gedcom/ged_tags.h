// The GEDCOM tag vocabulary. Every tag the program reads or writes is a small number, the tag id,
// never a literal in code. This header holds the id space, the master table that describes each
// tag (its kind, the tags allowed beneath it), the tag classes and candidate lists that say
// which family-file fields a tag can feed, the texts of the tags loaded for each run, the use
// counters the import fills, the GEDCOM fact table the fact labels offer as fact kinds, and the
// stored tag-to-field mapping of a run.
//
// Tag ids 1-130 are the GEDCOM 5.5 tags in alphabetical order, with ADR1 and ADR2 right after
// ADDR and two individual events (20 BLES and 21, one of our own) before BLOB; 131-220 are the
// program's own tags, written with a leading underscore as GEDCOM asks of private tags. The
// texts come from the string pack: 11000 + id the tag as written, 11250 + id its long form,
// 11500 + id its name as a fact kind, 92500 + id (string 26964 + id: ids are 16 bits) the
// stored form the fact-label lists keep. Tag texts are written into files: they are a format
// and never change.
#pragma once

#include <cstddef>
#include <cstdint>

struct GedContext;

using GedTagId = std::uint32_t;

// The ids the exchange code names: the GEDCOM tags, then the program's own.
enum GedTag : GedTagId {
  kGedAbbr = 1,
  kGedAddr = 2,
  kGedAdr1 = 3,
  kGedAdr2 = 4,
  kGedAdop = 5,
  kGedAge = 7,
  kGedAlia = 9,
  kGedAnul = 12,
  kGedAsso = 13,
  kGedAuth = 14,
  kGedBapl = 15,
  kGedBapm = 16,
  kGedBirt = 19,
  kGedBles = 20,
  kGedBuri = 23,
  kGedCaln = 24,
  kGedCaus = 26,
  kGedChan = 28,
  kGedChar = 29,
  kGedChil = 30,
  kGedChr = 31,
  kGedCity = 33,
  kGedConc = 34,
  kGedConf = 35,
  kGedCont = 37,
  kGedCorp = 39,
  kGedCtry = 41,
  kGedData = 42,
  kGedDate = 43,
  kGedDeat = 44,
  kGedDest = 47,
  kGedDiv = 48,
  kGedEduc = 51,
  kGedEndl = 53,
  kGedEnga = 54,
  kGedEven = 55,
  kGedFam = 56,
  kGedFamc = 57,
  kGedFams = 59,
  kGedFcom = 60,
  kGedFile = 61,
  kGedForm = 62,
  kGedGedc = 63,
  kGedGivn = 64,
  kGedHead = 66,
  kGedHusb = 67,
  kGedIndi = 70,
  kGedLang = 71,
  kGedMarr = 76,
  kGedMedi = 78,
  kGedName = 79,
  kGedNick = 83,
  kGedNote = 85,
  kGedNpfx = 86,
  kGedNsfx = 87,
  kGedObje = 88,
  kGedOccu = 89,
  kGedPage = 92,
  kGedPhon = 94,
  kGedPlac = 95,
  kGedPost = 96,
  kGedPubl = 99,
  kGedQuay = 100,
  kGedRefn = 101,
  kGedRela = 102,
  kGedReli = 103,
  kGedRepo = 104,
  kGedResi = 105,
  kGedRfn = 108,
  kGedSex = 111,
  kGedSlgc = 112,
  kGedSlgs = 113,
  kGedSour = 114,
  kGedSpfx = 115,
  kGedStae = 117,
  kGedStat = 118,
  kGedSubm = 119,
  kGedSurn = 121,
  kGedTemp = 122,
  kGedText = 123,
  kGedTitl = 125,
  kGedTrlr = 126,
  kGedType = 127,
  kGedVers = 128,
  kGedWife = 129,
  // The program's own tags, named after the texts they are written as (string 11000 + id; the
  // long form beside each). Ids 203-210 are alias ids: inside one record kind a tag stands for
  // its alias (the alternatives lists of the child tables).
  kGedOwnHeig = 131,       // _HEIGHT
  kGedOwnWeig = 132,       // _WEIGHT
  kGedOwnArri = 133,       // _ARRIVAL
  kGedOwnEyes = 134,       // _EYE_COLOUR
  kGedOwnEmail = 135,      // _EMAIL_ADDRESS
  kGedOwnHair = 136,       // _HAIR_COLOUR
  kGedOwnComm = 137,       // _COMMENT
  kGedOwnChld = 138,       // _FURTHER_CHILD
  kGedOwnDepa = 139,       // _DEPARTURE
  kGedOwnPart = 140,       // _PARTNER
  kGedOwnGrup = 141,       // _GROUP
  kGedOwnFost = 142,       // _FOSTER
  kGedOwnMult = 143,       // _MULTIPLE_BIRTH
  kGedOwnInte = 144,       // _INTERESTS
  kGedOwnEvnm = 146,       // _EVENT_NAME
  kGedOwnMili = 147,       // _MILITARY_ID
  kGedOwnMark = 148,       // _MARKS
  kGedOwnAttr = 149,       // _ATTRIBUTE
  kGedOwnWitn = 150,       // _WITNESS
  kGedOwnMarn = 151,       // _MARRIED_NAME
  kGedOwnOrig = 152,       // _NATIONAL_ORIGIN
  kGedOwnUid = 153,        // _UNIQUE_ID
  kGedOwnOrdi = 154,       // _LDS_ORDINANCE
  kGedOwnUnit = 155,       // _ORDINANCE_UNIT
  kGedOwnPoli = 156,       // _POLITICS
  kGedOwnHobb = 157,       // _HOBBIES
  kGedOwnEvdf = 159,       // _EVENT_DEFINITION
  kGedOwnAssc = 160,       // _ASSOCIATE
  kGedOwnSlgi = 161,       // _SEALING
  kGedOwnStep = 162,       // _STEPCHILD
  kGedOwnStak = 163,       // _STAKE
  kGedOwnWeb = 164,        // _WEB_PAGE
  kGedOwnFa1 = 165,        // _FACT1
  kGedOwnFa2 = 166,        // _FACT2
  kGedOwnFa3 = 167,        // _FACT3
  kGedOwnFa4 = 168,        // _FACT4
  kGedOwnFa5 = 169,        // _FACT5
  kGedOwnFa6 = 170,        // _FACT6
  kGedOwnFa7 = 171,        // _FACT7
  kGedOwnFa8 = 172,        // _FACT8
  kGedOwnFa9 = 173,        // _FACT9
  kGedOwnFa10 = 174,       // _FACT10
  kGedOwnFa11 = 175,       // _FACT11
  kGedOwnFa12 = 176,       // _FACT12
  kGedOwnFa13 = 177,       // _FACT13
  kGedOwnUnl1 = 181,       // _UNIT_LINE1
  kGedOwnUnl2 = 182,       // _UNIT_LINE2
  kGedOwnMrel = 183,       // _MOTHER_RELATION
  kGedOwnFrel = 184,       // _FATHER_RELATION
  kGedOwnMknd = 185,       // _MARRIAGE_KIND
  kGedOwnMsta = 186,       // _MARRIAGE_STATUS
  kGedOwnTrib = 187,       // _TRIBE
  kGedOwnAwrd = 188,       // _AWARD
  kGedOwnRecn = 189,       // _RECORD_NUMBER
  kGedOwnOrdr = 190,       // _BIRTH_ORDER
  kGedOwnHome = 191,       // _HOME_PERSON
  kGedOwnPfmt = 192,       // _PLACE_FORMAT
  kGedOwnDfmt = 193,       // _DATE_FORMAT
  kGedOwnProg = 194,       // _PROGRAM
  kGedOwnExpt = 195,       // _EXPORTED
  kGedOwnSubid = 197,      // _SUBMITTER_ID
  kGedOwnMdcl = 198,       // _MEDICAL
  kGedIndRefnAlias = 203,  // REFN inside an individual
  kGedFamRefnAlias = 204,  // REFN inside a family
  kGedIndNoteAlias = 205,  // NOTE inside an individual
  kGedFamNoteAlias = 206,  // NOTE inside a family
  kGedIndFa1Alias = 207,   // _FA1 inside an individual
  kGedFamFa1Alias = 208,   // _FA1 inside a family
  kGedIndFa2Alias = 209,   // _FA2 inside an individual
  kGedFamFa2Alias = 210,   // _FA2 inside a family
  kGedOwnDeg = 211,        // _DEGREE
  kGedOwnElec = 212,       // _ELECTED
  kGedOwnExcm = 213,       // _EXCOMMUNICATION
  kGedOwnMilt = 214,       // _MILITARY_SERVICE
  kGedOwnMisn = 215,       // _MISSION
  kGedOwnNams = 216,       // _NAMESAKE
  kGedOwnCivu = 217,       // _CIVIL_UNION
  kGedOwnSepr = 218,       // _SEPARATION
  kGedOwnCoha = 219,       // _COHABITATION
  kGedOwnSchm = 220,       // _SCHEMA
  kGedLastTag = 220,
};

// Markers inside the child tables and lists; never tags.
constexpr GedTagId kGedListEnd = 0xFFFF;
constexpr GedTagId kGedNested = 0xFFFE;
constexpr GedTagId kGedAlternatives = 0xFFFD;
// GedTag_DefaultForField on import when the file used none of the field's candidates.
constexpr GedTagId kGedNoCandidate = 0xFFFF;

// Flag bits of a master-table row.
enum GedTagFlag : std::uint32_t {
  kGedNameLike = 0x1,
  kGedSexValue = 0x2,
  kGedPlainValue = 0x4,
  kGedPointer = 0x8,
  kGedFamilyLink = 0x10,  // FAMC and FAMS
  kGedSubmitter = 0x20,
  kGedEvent = 0x40,  // has a date and a place
  kGedPlace = 0x80,
  kGedNoteLike = 0x100,
  kGedEvenTag = 0x200,
  kGedAddressLine = 0x400,
  kGedPhone = 0x800,
  kGedMedical = 0x1000,
  kGedReferenceLike = 0x2000,
};

// One entry of a child table: a tag allowed beneath the parent; {kGedNested, list} a nested
// table whose tags count as children too; {kGedAlternatives, list} a list of {tag, alias}:
// inside this parent the tag stands for its alias id. Tables end with {kGedListEnd}.
struct GedChild {
  GedTagId tag;
  const GedChild* list;
  GedTagId alias;
};

// A row of the master table. The counter and the texts are the only parts that change.
struct GedTagEntry {
  GedTagId id;
  std::uint32_t flags;
  const GedChild* children;
  std::uint32_t count;   // how often the import met the tag
  const char* fullText;  // text 11250 + id, loaded for each run
  const char* abbrText;  // text 11000 + id, loaded for each run
};

constexpr unsigned kGedAbbrTextBase = 11000;
constexpr unsigned kGedFullTextBase = 11250;
constexpr unsigned kGedNameTextBase = 11500;
constexpr unsigned kGedStoredTextBase = 92500 & 0xFFFF;  // string ids are 16 bits

// ---- Child tables.
// The tag itself when it is a child of the table (nested tables included), its alias when an
// alternatives list names it, else 0. Alternatives lists that stand before a plain entry win.
GedTagId GedTag_InTreeOf(GedTagId id, const GedChild* table);
GedTagId GedTag_InTree(GedTagId id);     // inside an individual record
GedTagId GedTag_InFamTree(GedTagId id);  // inside a family record
GedTagId GedTag_InChildTree(GedTagId id, GedTagId parent);

// ---- Classes: which tags the import may map onto which kind of family-file field.
int GedTag_InList(GedTagId id, const GedTagId* list);  // list ended by kGedListEnd
int GedTag_InClass1(GedTagId id);                      // tags that can feed an individual field
int GedTag_InClass2(GedTagId id);
int GedTag_InClass3(GedTagId id);
int GedTag_InClass4(GedTagId id);
int GedTag_InClass5(GedTagId id);
int GedTag_InClass6(GedTagId id);
int GedTag_InClass7(GedTagId id);
int GedTag_InClass8(GedTagId id);
int GedTag_InClass9(GedTagId id);  // tags that can feed a marriage field
int GedTag_InClass10(GedTagId id);
int GedTag_InClass11(GedTagId id);
int GedTag_InClass12(GedTagId id);
int GedTag_InClass13(GedTagId id);  // the ordinances
int GedTag_InClass14(GedTagId id);  // the tags the ordinance wording treats apart
// The five record tags (NAME, SEX, BIRT, DEAT, MARR), which pair one to one with built-in
// fields, and the tags that carry a field value of their own rather than a fact.
int GedTag_IsRecordTag(GedTagId id);
int GedTag_IsDirectValue(GedTagId id);
GedTagId GedTag_ToField(GedTagId id);       // the record tag's field; 0 for any other tag
GedTagId GedTag_FromField(unsigned field);  // the field's record tag; 0 for any other field

// ---- The master table.
// The row of the tag (its first row when it has two); the end row (id 0, flags 0) for an id
// without one. Never fails.
const GedTagEntry& GedTag_Entry(GedTagId id);
std::uint32_t GedTag_Flags(GedTagId id);
int GedTag_IsKnown(GedTagId id);  // flags non-zero
int GedTag_IsEvent(GedTagId id);  // an event or EVEN
// The rows in table order, the end row last (for tests and the mapping dialog).
const GedTagEntry* GedTag_Rows();
constexpr int kGedTagRows = 201;

// ---- Texts of a run. Loaded at the start of every export and import, freed at its end; the
// texts and GedTag_ByText are meaningful only in between.
void GedTag_LoadTexts(GedContext* context);
void GedTag_FreeTexts(GedContext* context);
const char* GedTag_FullText(GedTagId id);  // null without a row or while not loaded
const char* GedTag_AbbrText(GedTagId id);
// The id whose abbreviated or long text equals the text exactly (the first row in table
// order), 0 when none. While the texts are not loaded only HEAD is known.
GedTagId GedTag_ByText(const GedContext* context, const char* text);
// The same for a text that is not NUL-ended.
GedTagId GedTag_ByTextN(const GedContext* context, const char* text, std::size_t length);
// The first row whose name as a fact kind (11500 + id) equals the text exactly; 0 when none.
GedTagId GedTag_ByDisplayName(const char* text);

// ---- Use counters (the import's), zeroed at the start of an import.
void GedTag_ClearCounts();
void GedTag_Count(GedTagId id);
std::uint32_t GedTag_GetCount(GedTagId id);
int GedTag_Seen(GedTagId id);
// Counts what GedTag_InChildTree answers for the tag under the parent, when that is not 0.
void GedTag_CountChild(GedTagId id, GedTagId parent);

// ---- Candidates: the tags that may be mapped onto a field.
// With previous 0 the first candidate, else the one after previous; 0 after the last, for an
// empty list and when previous is not a candidate.
GedTagId GedTag_NextCandidate(GedContext* context, unsigned field, GedTagId previous);
// Export: the first candidate. Import: the first candidate the file used, else
// kGedNoCandidate.
GedTagId GedTag_DefaultForField(GedContext* context, unsigned field);
// The import mapping dialog's walk over the master table: the next tag, in table order, that the
// file used and that is a record tag or in one of classes 1 to 11; 0 at the end, which rewinds.
GedTagId GedTag_NextFound(GedContext* context, int restart);

// ---- The GEDCOM fact table: rows 0-39 individual events, 40-51 family events.
constexpr int kGedFactRows = 52;
// The tag of fact row n; 0 past the last row.
GedTagId GedFact_TagId(int row);
// The name shown (string 11500 + tag) of fact row n into buffer, cut to size; 0 past the last
// row (the buffer is left as it was), else 1.
int GedFact_Name(int row, char* buffer, std::size_t size);
// The same with the stored form (string 92500 + tag).
int GedFact_DisplayName(int row, char* buffer, std::size_t size);

// ---- The stored mapping: in the context's style set, key n (n = 1, 2, ...) the tag id and key
// 0x30000 + n the field code.
// Fills the context's mapping from its style set, until an entry without a tag or 200 entries.
void GedMap_Load(GedContext* context);
// Import with importAll: always true. Otherwise true when the value stands in the used part of
// the first array (and, on import, the entry maps the tag onto a field).
int GedMap_Has(const GedContext* context, std::uint32_t value);

// Start-up: gives the fact labels and the preferences what they ask of the GEDCOM vocabulary.
void Ged_InitModule();
