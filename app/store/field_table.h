// The field codes and the field table. The store owns them because its block and chain layers
// read them first: a block's type byte is the low 8 bits of a field code, a block type's record
// class decides where a block is allocated, and a multi-part text field's part decides which
// chain holds it (block_types.h, text_chain.h). The record layer names the codes and looks up
// user-defined ones (app/records/field_codes.h).
//
// Field codes are the 16-bit numbers that name every datum of a family file (record id, field
// code, value index), type the blocks of AUX.DB and key the entry fields, report columns, chart
// items, search criteria and exchange mappings of the whole program. Codes 0-337 are built in
// (their properties are the field table below); codes from 2048 up are the parts of
// user-defined facts: part p (0 date, 1 line, 2 citations, 3-5 unused) of fact number F is
// 2048 + 6 * (F - 2048) + p. Codes 338-2047 are not used.
//
// The numbers are stored in every block and every fact definition: a code never changes meaning
// and is never reused. This list is the one place they are written down; the constants, their
// names (FieldCode_Name) and the rows of the field table all come from it.
//
// The field table is one row of properties for each built-in code, compiled into the program as
// a constant expression. Row of code c (FieldCodeInfo):
//   record_class   the kind of record the field lives in (FieldRecordClass)
//   value_type     the kind of value it holds (FieldValueType)
//   citation       the code of the citation list of the field's fact, 0 when none
//   storage_class  the record class the value is stored in, 15 when it is derived from other
//                  data; nothing consults it, but it is part of the table
//   gap, part      a multi-part text field is part `part` (from 0) of the chain typed
//                  c - part - gap (the line layer, text_chain.h); 0 and 0 for a chain of its own
//
// The rows are written below as the groups of codes that share (record class, value type,
// storage class), then the citation fields and the multi-part fields. Building the table checks
// at compile time that every built-in code belongs to exactly one group.
#pragma once

#include <array>
#include <cstdint>

using FIELDCODE = std::uint16_t;

// X(name, number) for every built-in code, in order; 211-257 are reserved.
#define GVX_FIELD_CODES(X)            \
  X(FIELDCODE_NONE, 0)                \
  X(IND_NAME, 1)                      \
  X(IND_AKA, 2)                       \
  X(IND_PARENTS_MARRIAGES, 3)         \
  X(IND_MARRIAGES, 4)                 \
  X(IND_SEX, 5)                       \
  X(IND_PARENTAGES_1, 6)              \
  X(IND_PARENTAGES_2, 7)              \
  X(IND_DATE_0, 8)                    \
  X(IND_DATE_1, 9)                    \
  X(IND_DATE_2, 10)                   \
  X(IND_DATE_3, 11)                   \
  X(IND_DATE_4, 12)                   \
  X(IND_DATE_5, 13)                   \
  X(IND_DATE_6, 14)                   \
  X(IND_DATE_7, 15)                   \
  X(IND_DATE_8, 16)                   \
  X(IND_DATE_9, 17)                   \
  X(IND_DATE_10, 18)                  \
  X(IND_DATE_11, 19)                  \
  X(IND_DATE_12, 20)                  \
  X(IND_DATE_13, 21)                  \
  X(IND_DATE_14, 22)                  \
  X(IND_LINE_0, 23)                   \
  X(IND_LINE_1, 24)                   \
  X(IND_LINE_2, 25)                   \
  X(IND_LINE_3, 26)                   \
  X(IND_LINE_4, 27)                   \
  X(IND_LINE_5, 28)                   \
  X(IND_LINE_6, 29)                   \
  X(IND_LINE_7, 30)                   \
  X(IND_LINE_8, 31)                   \
  X(IND_LINE_9, 32)                   \
  X(IND_LINE_10, 33)                  \
  X(IND_LINE_11, 34)                  \
  X(IND_LINE_12, 35)                  \
  X(IND_LINE_13, 36)                  \
  X(IND_LINE_14, 37)                  \
  X(IND_SOURCE_0, 38)                 \
  X(IND_SOURCE_1, 39)                 \
  X(IND_SOURCE_2, 40)                 \
  X(IND_SOURCE_3, 41)                 \
  X(IND_SOURCE_4, 42)                 \
  X(IND_SOURCE_5, 43)                 \
  X(IND_SOURCE_6, 44)                 \
  X(IND_SOURCE_7, 45)                 \
  X(IND_SOURCE_8, 46)                 \
  X(IND_SOURCE_9, 47)                 \
  X(IND_SOURCE_10, 48)                \
  X(IND_SOURCE_11, 49)                \
  X(IND_SOURCE_12, 50)                \
  X(IND_SOURCE_13, 51)                \
  X(IND_SOURCE_14, 52)                \
  X(IND_DEATH_CAUSE, 53)              \
  X(IND_DEATH_CAUSE_SOURCE, 54)       \
  X(IND_MEDICAL, 55)                  \
  X(IND_MEDICAL_SOURCE, 56)           \
  X(IND_HEIGHT, 57)                   \
  X(IND_WEIGHT, 58)                   \
  X(IND_STREET_1, 59)                 \
  X(IND_STREET_2, 60)                 \
  X(IND_CITY, 61)                     \
  X(IND_STATE, 62)                    \
  X(IND_ZIP, 63)                      \
  X(IND_COUNTRY, 64)                  \
  X(IND_PHONE, 65)                    \
  X(IND_ATTCHS, 66)                   \
  X(IND_ATTCHS_USE, 67)               \
  X(IND_REF_NUM, 68)                  \
  X(IND_IN_TREES_REPORTS_1, 69)       \
  X(IND_IN_CALENDAR, 70)              \
  X(IND_IN_BOOKS, 71)                 \
  X(IND_DONT_MAKE_SAME, 72)           \
  X(IND_GROUP_A, 73)                  \
  X(IND_GROUP_B, 74)                  \
  X(IND_GROUP_C, 75)                  \
  X(IND_GROUP_D, 76)                  \
  X(IND_GROUP_E, 77)                  \
  X(IND_GROUP_F, 78)                  \
  X(IND_GROUP_G, 79)                  \
  X(IND_DELETED, 80)                  \
  X(IND_TEMP_1, 81)                   \
  X(IND_NEXT_FREE, 82)                \
  X(MRG_HUSBAND, 83)                  \
  X(MRG_WIFE, 84)                     \
  X(MRG_CHILDREN, 85)                 \
  X(MRG_DATE_0, 86)                   \
  X(MRG_DATE_1, 87)                   \
  X(MRG_DATE_2, 88)                   \
  X(MRG_LINE_0, 89)                   \
  X(MRG_LINE_1, 90)                   \
  X(MRG_LINE_2, 91)                   \
  X(MRG_SOURCE_0, 92)                 \
  X(MRG_SOURCE_1, 93)                 \
  X(MRG_SOURCE_2, 94)                 \
  X(MRG_STATUS, 95)                   \
  X(MRG_KIND, 96)                     \
  X(MRG_REF_NUM, 97)                  \
  X(MRG_ATTCHS, 98)                   \
  X(MRG_ATTCHS_USE, 99)               \
  X(MRG_GROUP_M, 100)                 \
  X(MRG_GROUP_N, 101)                 \
  X(ATTCH_IND_OWNER, 102)             \
  X(ATTCH_MRG_OWNER, 103)             \
  X(ATTCH_CAPTION, 104)               \
  X(ATTCH_CATEGORY, 105)              \
  X(ATTCH_DESCRIPTION, 106)           \
  X(ATTCH_OBJ_TYPE, 107)              \
  X(ATTCH_DATE_ORIGIN, 108)           \
  X(ATTCH_TYPE, 109)                  \
  X(ATTCH_OBJ, 110)                   \
  X(AUX_OWNER, 111)                   \
  X(AUX_FIELDCODE, 112)               \
  X(AUX_DELETED, 113)                 \
  X(AUX_ATTCH, 114)                   \
  X(AUX_MRG, 115)                     \
  X(SRCH_DATES_ALL, 116)              \
  X(SRCH_TEXT_ALL, 117)               \
  X(SRCH_NO_CHILDREN_OR_PARENTS, 118) \
  X(SRCH_PARENTAGE, 119)              \
  X(RPT_PHOTOGRAPH, 120)              \
  X(RPT_AGEBIRTHFIRSTCHLD, 121)       \
  X(RPT_AGEBIRTHLASTCHLD, 122)        \
  X(RPT_AGEDEATH, 123)                \
  X(RPT_AGEMRG, 124)                  \
  X(RPT_NUMCHILD, 125)                \
  X(RPT_STANDARDNUM, 126)             \
  X(RPT_BLANKROW, 127)                \
  X(RPT_LINE, 128)                    \
  X(RPT_TITLE, 129)                   \
  X(RPT_SUBTITLE, 130)                \
  X(RPT_FOOTNOTE, 131)                \
  X(RPT_LABEL, 132)                   \
  X(RPT_PAGENUM, 133)                 \
  X(IND_HEIGHT_DIV, 134)              \
  X(IND_HEIGHT_MOD, 135)              \
  X(IND_WEIGHT_DIV, 136)              \
  X(IND_WEIGHT_MOD, 137)              \
  X(IND_PREF_MRG, 138)                \
  X(IND_FATHER, 139)                  \
  X(IND_FATHER_AKA, 140)              \
  X(IND_MOTHER, 141)                  \
  X(IND_MOTHER_AKA, 142)              \
  X(IND_SPOUSE, 143)                  \
  X(IND_SPOUSE_AKA, 144)              \
  X(IND_PARENTS, 145)                 \
  X(CAL_NAMES, 146)                   \
  X(CAL_DAY_NUMBERS, 147)             \
  X(CAL_DAY_NAMES, 148)               \
  X(CAL_MONTH_NAMES, 149)             \
  X(CAL_BIRTHDAYS, 150)               \
  X(CAL_ANNIVERSARIES, 151)           \
  X(FGS_FGS_PAGE, 152)                \
  X(FGS_FACTS_IND, 153)               \
  X(FGS_ADDRESS, 154)                 \
  X(FGS_MEDICAL, 155)                 \
  X(FGS_LINEAGE, 156)                 \
  X(FGS_NOTES_IND, 157)               \
  X(FGS_FACTS_MRG, 158)               \
  X(FGS_NOTES_MRG, 159)               \
  X(FGS_ADDT_PAGES, 160)              \
  X(NOTES_ALL, 161)                   \
  X(GLB_MARRIED, 162)                 \
  X(GLB_MARRIAGE, 163)                \
  X(GLB_ABOUT, 164)                   \
  X(GLB_ABT, 165)                     \
  X(GLB_OTHER, 166)                   \
  X(FGS_SUB_NAME, 167)                \
  X(FGS_SUB_ADDR_1, 168)              \
  X(FGS_SUB_ADDR_2, 169)              \
  X(FGS_SUB_ADDR_3, 170)              \
  X(FGS_SUB_PHONE, 171)               \
  X(FGS_SUB_DATE, 172)                \
  X(FGS_SUB_STAKE, 173)               \
  X(FGS_SUB_UNIT_NO, 174)             \
  X(GED_SUB_NOTE_1, 175)              \
  X(GED_SUB_NOTE_2, 176)              \
  X(GED_SUB_NOTE_3, 177)              \
  X(GEDCOM_SUBMITTER, 178)            \
  X(IND_NAMEEXT, 179)                 \
  X(FILEID_FIDFREE, 180)              \
  X(IND_IN_TREES_REPORTS_2, 181)      \
  X(IND_IMPORT_STATUS, 182)           \
  X(IND_ID, 183)                      \
  X(IND_NAME_SOURCE, 184)             \
  X(AUX_SRC, 185)                     \
  X(SRC_TITLE, 186)                   \
  X(SRC_AUTHOR, 187)                  \
  X(SRC_PUBFACTS, 188)                \
  X(SRC_CALLNUM, 189)                 \
  X(SRC_LOCATION, 190)                \
  X(SRC_COMMENTS, 191)                \
  X(SRC_QUALITY, 192)                 \
  X(SRC_MEDIUM, 193)                  \
  X(SRC_SOURCE, 194)                  \
  X(SRC_TEXT, 195)                    \
  X(SRC_PAGE, 196)                    \
  X(SRC_FOOTNOTE, 197)                \
  X(AUX_ALTCHAIN, 198)                \
  X(IND_GROUP_H, 199)                 \
  X(IND_GROUP_I, 200)                 \
  X(IND_GROUP_J, 201)                 \
  X(TODO_LIST, 202)                   \
  X(TODO_NOTE1, 203)                  \
  X(TODO_CATEGORY, 204)               \
  X(TODO_NOTE2, 205)                  \
  X(FACT_LABEL, 206)                  \
  X(MRG_GROUP_O, 207)                 \
  X(FACTREF_OTHER, 208)               \
  X(IND_EMAIL, 209)                   \
  X(SRC_ATTCHCHAIN, 210)              \
  X(FIELDCODE_RES33, 211)             \
  X(FIELDCODE_RES34, 212)             \
  X(FIELDCODE_RES35, 213)             \
  X(FIELDCODE_RES36, 214)             \
  X(FIELDCODE_RES37, 215)             \
  X(FIELDCODE_RES38, 216)             \
  X(FIELDCODE_RES39, 217)             \
  X(FIELDCODE_RES40, 218)             \
  X(FIELDCODE_RES41, 219)             \
  X(FIELDCODE_RES42, 220)             \
  X(FIELDCODE_RES43, 221)             \
  X(FIELDCODE_RES44, 222)             \
  X(FIELDCODE_RES45, 223)             \
  X(FIELDCODE_RES46, 224)             \
  X(FIELDCODE_RES47, 225)             \
  X(FIELDCODE_RES48, 226)             \
  X(FIELDCODE_RES49, 227)             \
  X(FIELDCODE_RES50, 228)             \
  X(FIELDCODE_RES51, 229)             \
  X(FIELDCODE_RES52, 230)             \
  X(FIELDCODE_RES53, 231)             \
  X(FIELDCODE_RES54, 232)             \
  X(FIELDCODE_RES55, 233)             \
  X(FIELDCODE_RES56, 234)             \
  X(FIELDCODE_RES57, 235)             \
  X(FIELDCODE_RES58, 236)             \
  X(FIELDCODE_RES59, 237)             \
  X(FIELDCODE_RES60, 238)             \
  X(FIELDCODE_RES61, 239)             \
  X(FIELDCODE_RES62, 240)             \
  X(FIELDCODE_RES63, 241)             \
  X(FIELDCODE_RES64, 242)             \
  X(FIELDCODE_RES65, 243)             \
  X(FIELDCODE_RES66, 244)             \
  X(FIELDCODE_RES67, 245)             \
  X(FIELDCODE_RES68, 246)             \
  X(FIELDCODE_RES69, 247)             \
  X(FIELDCODE_RES70, 248)             \
  X(FIELDCODE_RES71, 249)             \
  X(FIELDCODE_RES72, 250)             \
  X(FIELDCODE_RES73, 251)             \
  X(FIELDCODE_RES74, 252)             \
  X(FIELDCODE_RES75, 253)             \
  X(FIELDCODE_RES76, 254)             \
  X(FIELDCODE_RES77, 255)             \
  X(FIELDCODE_RES78, 256)             \
  X(FIELDCODE_RES79, 257)             \
  X(ATTCH_OBJ_OTHER, 258)             \
  X(ATTCH_CLIPBOARD_OWNER, 259)       \
  X(ATTCH_HEIGHT, 260)                \
  X(ATTCH_WIDTH, 261)                 \
  X(RPT_CUSTOMFLD, 262)               \
  X(IND_CITYSTZIP, 263)               \
  X(IND_PHOTO_OBJ, 264)               \
  X(ATTCH_IN_SCRAPBOOK, 265)          \
  X(ATTCH_SCRAPBOOK_NUM, 266)         \
  X(FGS_FGS_OBJ_PAGE, 267)            \
  X(IND_DEFAULT_NAME, 268)            \
  X(IND_INDGROUP_COMMON, 269)         \
  X(SRCH_PREF_TREE_1, 270)            \
  X(SRCH_PREF_TREE_2, 271)            \
  X(SRCH_PREF_TREE_3, 272)            \
  X(SRCH_PREF_LBL_CRD, 273)           \
  X(SRCH_PREF_FAM_GRP, 274)           \
  X(SRCH_ANC_TREE, 275)               \
  X(SRCH_DEC_TREE_SP, 276)            \
  X(SRCH_DEC_TREE, 277)               \
  X(MRG_PHOTO_OBJ, 278)               \
  X(ATTCH_STYLE_OWNER, 279)           \
  X(IND_TITLE, 280)                   \
  X(ATTCH_NOT_IN_SHOW, 281)           \
  X(ATTCH_CONTRAST, 282)              \
  X(IND_FROM_OMS, 283)                \
  X(IND_ADDR_MULTILINE, 284)          \
  X(IND_PARENT_MULTILINE, 285)        \
  X(IND_PRNTREL_MULTILINE, 286)       \
  X(IND_AGEATNEXTBDAY, 287)           \
  X(IND_IGNORENAMEERR, 288)           \
  X(IND_IGNOREDATEERR, 289)           \
  X(IND_ZIPCITY, 290)                 \
  X(GNRPT_CHILDREN, 291)              \
  X(RPT_HEADER, 292)                  \
  X(RPT_FOOTER, 293)                  \
  X(BOOK_SECTION, 294)                \
  X(BOOK_CHAPTER, 295)                \
  X(BOOK_NORMAL, 296)                 \
  X(BOOK_INDEX, 297)                  \
  X(PGTREE_CONT, 298)                 \
  X(RPT_ENDNOTE, 299)                 \
  X(RPT_BODY_TEXT, 300)               \
  X(TODO_DONE, 301)                   \
  X(TODO_STARS, 302)                  \
  X(TODO_KSZELMTYPE, 303)             \
  X(TODO_DATE_0, 304)                 \
  X(IND_NAME_FMT, 305)                \
  X(EXTENDED_DATE, 306)               \
  X(EXTENDED_LINE, 307)               \
  X(EXTENDED_SOURCE, 308)             \
  X(TIMELINE_LABEL, 309)              \
  X(TIMELINE_EVENT, 310)              \
  X(BOOK_LETTER, 311)                 \
  X(BOOK_SURNAME, 312)                \
  X(BOOK_FIRSTNAME, 313)              \
  X(PICTURE_CAPTION, 314)             \
  X(MAP_NATION, 315)                  \
  X(MAP_STATE, 316)                   \
  X(MAP_COUNTY, 317)                  \
  X(MAP_CITY, 318)                    \
  X(MAP_TOWN, 319)                    \
  X(MAP_SEEALSO, 320)                 \
  X(MAP_SCALE, 321)                   \
  X(MAP_SYMBOL, 322)                  \
  X(MAP_FACT, 323)                    \
  X(MAP_HEADING, 324)                 \
  X(KSZ_SECTIONHEADING, 325)          \
  X(KSZ_EXPLANATIONS, 326)            \
  X(KSZ_COLUMNHEADING, 327)           \
  X(KSZ_LARGETEXT, 328)               \
  X(VIEW_BOXDELTALIST, 329)           \
  X(VIEW_PICDELTALIST, 330)           \
  X(OTHER_CAPTIONS, 331)              \
  X(ATTCH_SHOW_CAPTION, 332)          \
  X(ATTCH_IS_PICCAPT, 333)            \
  X(SRCH_PREF_HP, 334)                \
  X(IND_PHONE_EMAIL, 335)             \
  X(ATTCH_SOURCE_OWNER, 336)          \
  X(FIELDCODE_LAST, 337)

#define GVX_FIELD_CODE_CONSTANT(name, number) constexpr FIELDCODE name = number;
GVX_FIELD_CODES(GVX_FIELD_CODE_CONSTANT)
#undef GVX_FIELD_CODE_CONSTANT

constexpr int kBuiltInFieldCodes = FIELDCODE_LAST + 1;
constexpr FIELDCODE kFirstCustomFieldCode = 2048;
// The kind of record a field lives in (FieldRecordClass). Stored in nothing, but the numbers are
// those the block allocator is given as an owner's kind.
enum FieldRecordClass : int {
  kRecordClassIndividual = 0,
  kRecordClassMarriage = 9,
  kRecordClassAttachment = 12,
  kRecordClassSource = 14,
  kRecordClassNone = 15,  // block types, search, report, calendar, sheet, book, map and view items
  kRecordClassToDo = 19,
  kRecordClassFactLabel = 20,
};

// The kind of value a field holds (FieldValueType).
enum FieldValueType : int {
  kValueAttachList = 0,
  kValueAttachType = 1,
  kValueYesNo = 2,
  kValueDate = 3,  // a PackedDate
  kValueNumber = 4,
  kValueObject = 5,   // an embedded object
  kValueMeasure = 6,  // height or weight with its unit
  kValueGroup = 7,    // a group sub-record
  kValueRecordId = 8,
  kValueParentRelation = 9,
  kValueTextLine = 10,
  kValueMarriageList = 11,
  kValueMarriageKind = 12,
  kValueMarriageStatus = 13,
  kValuePersonalName = 14,
  kValueNameExtension = 15,
  kValueNone = 16,  // no value of its own
  kValueObjectType = 18,
  kValueRefNumber = 19,
  kValueSex = 20,
  kValueCitationList = 22,
  kValueTitle = 23,
  kValueImportStatus = 24,
  kValueIndividualId = 25,
};

struct FieldCodeInfo {
  std::int8_t record_class;
  std::int8_t value_type;
  FIELDCODE citation;
  std::int8_t storage_class;
  std::uint16_t gap;
  std::uint8_t part;
};

namespace field_table_detail {

struct Group {
  std::int8_t record_class;
  std::int8_t value_type;
  std::int8_t storage_class;
  const char* codes;  // "a-b, c, ..." in ascending order
};

// (record class, value type, storage class): codes.
inline constexpr Group kGroups[] = {
    {0, 0, 0, "66-67"},
    {0, 2, 0, "69-72, 80-81, 181, 268-269, 283, 288-289"},
    {0, 3, 0, "8-22"},
    {0, 4, 0, "134-138, 305"},
    {0, 6, 0, "57-58"},
    {0, 7, 0, "73-79, 199-201"},
    {0, 8, 0, "82"},
    {0, 9, 0, "6-7"},
    {0, 10, 0, "23-37, 53, 55, 59-65, 209, 284-287, 335"},
    {0, 10, 15, "263, 290"},
    {0, 11, 0, "3-4"},
    {0, 14, 0, "1-2"},
    {0, 14, 15, "139-145"},
    {0, 15, 15, "179"},
    {0, 16, 15, "162-166, 264"},
    {0, 19, 0, "68"},
    {0, 20, 0, "5"},
    {0, 22, 0, "38-52, 54, 56, 184"},
    {0, 23, 0, "280"},
    {0, 24, 0, "182"},
    {0, 25, 0, "183"},
    {9, 0, 9, "98-99"},
    {9, 3, 9, "86-88"},
    {9, 7, 9, "100-101, 207"},
    {9, 8, 9, "83-85"},
    {9, 10, 9, "89-91"},
    {9, 12, 9, "96"},
    {9, 13, 9, "95"},
    {9, 16, 15, "278"},
    {9, 19, 9, "97"},
    {9, 22, 9, "92-94"},
    {12, 0, 12, "258"},
    {12, 1, 12, "109"},
    {12, 2, 12, "259, 265, 279, 281, 332-333, 336"},
    {12, 3, 12, "108"},
    {12, 4, 12, "260-261, 282"},
    {12, 5, 12, "110"},
    {12, 8, 12, "102"},
    {12, 10, 12, "104-106, 266"},
    {12, 11, 12, "103"},
    {12, 18, 12, "107"},
    {14, 4, 14, "194, 210"},
    {14, 10, 14, "186-193, 195-197"},
    {15, 2, 15, "270-274, 334"},
    {15, 3, 15, "116"},
    {15, 9, 15, "119"},
    {15, 10, 15, "117, 167-178"},
    {15, 16, 15,
     "0, 111-115, 118, 120-133, 146-161, 180, 185, 198, 202, 208, 211-257, 262, 267, 275-277, "
     "291-300, 306-331, 337"},
    {19, 2, 19, "301"},
    {19, 3, 19, "304"},
    {19, 4, 19, "302-303"},
    {19, 10, 19, "203-205"},
    {20, 16, 20, "206"},
};

// Multi-part text fields: codes first..last are parts first_part.. of one chain, gap as given.
struct TextParts {
  FIELDCODE first;
  FIELDCODE last;
  std::uint8_t first_part;
  std::uint16_t gap;
};
inline constexpr TextParts kTextParts[] = {
    {IND_STREET_1, IND_PHONE, 0, 0},          {IND_EMAIL, IND_EMAIL, 7, 143},
    {ATTCH_CAPTION, ATTCH_DESCRIPTION, 0, 0}, {SRC_TITLE, SRC_MEDIUM, 0, 0},
    {SRC_ATTCHCHAIN, SRC_ATTCHCHAIN, 8, 16},  {TODO_NOTE1, TODO_NOTE2, 0, 0},
};

constexpr int ParseNumber(const char*& p) {
  int n = 0;
  while (*p >= '0' && *p <= '9') n = n * 10 + (*p++ - '0');
  return n;
}

constexpr std::array<FieldCodeInfo, kBuiltInFieldCodes> Build() {
  std::array<FieldCodeInfo, kBuiltInFieldCodes> rows{};
  std::array<bool, kBuiltInFieldCodes> seen{};
  for (const Group& group : kGroups) {
    const char* p = group.codes;
    while (*p != 0) {
      const int low = ParseNumber(p);
      int high = low;
      if (*p == '-') high = ParseNumber(++p);
      if (high < low || high >= kBuiltInFieldCodes) throw "field table: bad range";
      for (int c = low; c <= high; ++c) {
        if (seen[c]) throw "field table: a code in two groups";
        seen[c] = true;
        rows[c].record_class = group.record_class;
        rows[c].value_type = group.value_type;
        rows[c].storage_class = group.storage_class;
      }
      while (*p == ',' || *p == ' ') ++p;
    }
  }
  for (bool s : seen) {
    if (!s) throw "field table: a code in no group";
  }
  rows[IND_NAME].citation = IND_NAME_SOURCE;
  for (int n = 0; n <= 14; ++n) {
    rows[IND_DATE_0 + n].citation = FIELDCODE(IND_SOURCE_0 + n);
    rows[IND_LINE_0 + n].citation = FIELDCODE(IND_SOURCE_0 + n);
  }
  rows[IND_DEATH_CAUSE].citation = IND_DEATH_CAUSE_SOURCE;
  rows[IND_MEDICAL].citation = IND_MEDICAL_SOURCE;
  for (int n = 0; n <= 2; ++n) {
    rows[MRG_DATE_0 + n].citation = FIELDCODE(MRG_SOURCE_0 + n);
    rows[MRG_LINE_0 + n].citation = FIELDCODE(MRG_SOURCE_0 + n);
  }
  for (const TextParts& parts : kTextParts) {
    for (int c = parts.first; c <= parts.last; ++c) {
      rows[c].part = std::uint8_t(parts.first_part + (c - parts.first));
      rows[c].gap = parts.gap;
    }
  }
  return rows;
}

}  // namespace field_table_detail

inline constexpr std::array<FieldCodeInfo, kBuiltInFieldCodes> kFieldTable =
    field_table_detail::Build();

// The row of a built-in code; null for any other code.
constexpr const FieldCodeInfo* FieldTable_Row(unsigned code) {
  return code < unsigned(kBuiltInFieldCodes) ? &kFieldTable[code] : nullptr;
}

// The chain a multi-part text field lives in is the one typed code - part - gap.
static_assert(IND_EMAIL - kFieldTable[IND_EMAIL].part - kFieldTable[IND_EMAIL].gap == IND_STREET_1);
static_assert(SRC_ATTCHCHAIN - kFieldTable[SRC_ATTCHCHAIN].part - kFieldTable[SRC_ATTCHCHAIN].gap ==
              SRC_TITLE);
