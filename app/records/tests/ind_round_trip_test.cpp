// Every field code of an individual, written through its accessor, committed, closed and read
// back from the reopened file; then emptied again, which leaves no sub-record behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/ind_fixture.h"
#include "app/records/tests/support/ind_values.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/field_table.h"
#include "app/store/text_chain.h"
#include "app/store/transaction.h"
#include "wrapper/date_packed.h"

namespace {

using Snapshot = std::map<unsigned, std::string>;

// Each byte becomes two digits, and the third cell of the buffer is for the terminating zero of
// snprintf. Leading zeros are kept, so equal strings mean equal bytes.
std::string Hex(const unsigned char* bytes, std::size_t n) {
  std::string out;
  char two[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    out += two;
  }
  return out;
}

// A null pointer gives an empty string. Only the low byte of each character is kept, which is
// enough for the plain ASCII texts used here.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += char(*text);
  return out;
}

// One field: how a test value is written and how the field reads, as text.
struct Field {
  // Codes in one entry share the three functions, which receive the code as their last argument. A
  // read result has to depend on the stored value alone, since it is compared across a reopen.
  std::vector<unsigned> codes;
  std::function<void(FamilyFile*, std::uint32_t, unsigned)> write;  // a test value
  std::function<void(FamilyFile*, std::uint32_t, unsigned)> clear;  // back to empty
  std::function<std::string(FamilyFile*, std::uint32_t, unsigned)> read;
};

std::vector<unsigned> Range(unsigned first, unsigned last) {
  std::vector<unsigned> codes;
  for (unsigned c = first; c <= last; ++c) codes.push_back(c);
  return codes;
}

std::string Line(FamilyFile* file, std::uint32_t id, unsigned code) {
  char16_t text[200];
  return Narrow(Line_Get(file, Ind_GetFactLine(file, id, code), FIELDCODE(code), text, 200));
}

// The code is part of the text, so two fields that shared storage by mistake would read back the
// wrong text.
std::u16string TextFor(unsigned code) {
  const std::string text = "Place of field " + std::to_string(code);
  return std::u16string(text.begin(), text.end());
}

// The order of the entries is the order of writing and clearing. An entry should write something
// that reads differently from a new individual, and its clear must bring back exactly what a new
// one reads, not simply zero.
std::vector<Field> Fields() {
  const auto date_of = [](unsigned code) {
    // The year, in the upper 16 bits, is 1800 plus the field code, so each date field gets a date
    // of its own.
    return (1800u + code) << 16 | 3u << 9 | 1u << 3 | kDateExact;
  };
  const auto flag = [](std::vector<unsigned> codes) {
    return Field{codes,
                 [](FamilyFile* f, std::uint32_t id, unsigned c) {
                   // Toggling makes the written value differ from the new one whatever the default
                   // is. A second write would undo the first.
                   Ind_SetFlag(f, id, c, Ind_GetFlag(f, id, c) ^ 1);
                 },
                 [](FamilyFile* f, std::uint32_t id, unsigned c) {
                   // These three flags are set in a new individual, so going back to empty means 1
                   // for them and 0 for the others.
                   const bool set_when_new =
                       c == IND_IN_CALENDAR || c == IND_IN_BOOKS || c == IND_DEFAULT_NAME;
                   Ind_SetFlag(f, id, c, set_when_new ? 1 : 0);
                 },
                 [](FamilyFile* f, std::uint32_t id, unsigned c) {
                   return std::to_string(Ind_GetFlag(f, id, c));
                 }};
  };
  return {
      {{IND_NAME, IND_AKA},
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         Ind_SetName(
             f, id, c,
             StoredNameOf(c == IND_NAME ? "Wilhelmina Josephine Featherstonehaugh" : "Mina Haugh")
                 .data());
       },
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         Ind_SetName(f, id, c, StoredNameOf("").data());
       },
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         unsigned char name[kStoredNameSize];
         // The whole stored name is compared, including the bytes after the text, so remains of a
         // longer name would show after clearing.
         return Hex(Ind_GetName(f, id, c, name), kStoredNameSize);
       }},
      {{IND_PARENTS_MARRIAGES, IND_MARRIAGES},
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         // Six links with different numbers go in at position 0: for code c they are c * 100 + 1
         // to c * 100 + 6. Reading seven positions also covers the one after the last.
         for (std::uint32_t m = 1; m <= 6; ++m) Ind_SetLink(f, id, c, 0, c * 100 + m);
       },
       [](FamilyFile* f, std::uint32_t id, unsigned c) { Ind_SetLink(f, id, c, 1, 0); },
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         std::string links;
         for (std::uint32_t p = 1; p <= 7; ++p)
           links += std::to_string(Ind_GetLink(f, id, c, p)) + ",";
         return links;
       }},
      {{IND_PARENTAGES_1, IND_PARENTAGES_2},
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         for (std::uint32_t p = 1; p <= 3; ++p) Ind_SetParentage(f, id, c, p, c + p);
       },
       [](FamilyFile* f, std::uint32_t id, unsigned c) { Ind_SetParentage(f, id, c, 1, 1); },
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         std::string values;
         for (std::uint32_t p = 1; p <= 3; ++p)
           values += std::to_string(Ind_GetParentage(f, id, c, p));
         return values;
       }},
      {{IND_IN_TREES_REPORTS_1, IND_IN_TREES_REPORTS_2},
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         // Positions 1 and 3 are set and 2 is left alone, so a flag stored at the wrong position
         // changes the string that is read.
         Ind_SetParentUseFlag(f, id, c, 1, 1);
         Ind_SetParentUseFlag(f, id, c, 3, 1);
       },
       [](FamilyFile* f, std::uint32_t id, unsigned c) { Ind_SetParentUseFlag(f, id, c, 1, 0); },
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         std::string values;
         for (std::uint32_t p = 1; p <= 3; ++p)
           values += std::to_string(Ind_GetParentUseFlag(f, id, c, p));
         return values;
       }},
      {{IND_SEX},
       [](FamilyFile* f, std::uint32_t id, unsigned c) { Ind_SetSex(f, id, c, 2); },
       [](FamilyFile* f, std::uint32_t id, unsigned c) { Ind_SetSex(f, id, c, 0); },
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         return std::to_string(Ind_GetSex(f, id, c));
       }},
      {Range(IND_DATE_0, IND_DATE_14),
       [date_of](FamilyFile* f, std::uint32_t id, unsigned c) {
         if (c == IND_DATE_3) {
           // One field gets a two-part date, so the second half of the stored value, here with the
           // year 1905, is tested as well. The other date fields pass 0 for it.
           Ind_SetFactDate(f, id, c, 1900u << 16 | kDateTwoPart, 1905u << 16 | 1);
         } else {
           Ind_SetFactDate(f, id, c, date_of(c), 0);
         }
       },
       [](FamilyFile* f, std::uint32_t id, unsigned c) { Ind_SetFactDate(f, id, c, 2, 0); },
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         const std::uint64_t date = Ind_GetFactDate(f, id, c);
         // The bytes are taken in the order of the machine. That is harmless here, because both
         // strings compared are made in the same run.
         return Hex(reinterpret_cast<const unsigned char*>(&date), sizeof date);
       }},
      {[] {
         // The list is built by a lambda called on the spot. The last loop relies on the codes
         // from IND_STREET_1 to IND_PHONE being consecutive.
         std::vector<unsigned> codes = Range(IND_LINE_0, IND_LINE_14);
         for (unsigned c : {IND_DEATH_CAUSE, IND_MEDICAL, IND_EMAIL}) codes.push_back(c);
         for (unsigned c = IND_STREET_1; c <= IND_PHONE; ++c) codes.push_back(c);
         return codes;
       }(),
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         Ind_SetFactLine(f, id, c, TextFor(c).c_str());
       },
       [](FamilyFile* f, std::uint32_t id, unsigned c) { Ind_SetFactLine(f, id, c, u""); }, Line},
      {{IND_HEIGHT, IND_WEIGHT},
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         Ind_SetHeightWeight(f, id, c, c == IND_HEIGHT ? 181.0f : 76500.0f);
       },
       [](FamilyFile* f, std::uint32_t id, unsigned c) { Ind_SetHeightWeight(f, id, c, 0.0f); },
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         return std::to_string(Ind_GetHeightWeight(f, id, c));
       }},
      {{IND_HEIGHT_DIV, IND_HEIGHT_MOD, IND_WEIGHT_DIV, IND_WEIGHT_MOD, IND_PREF_MRG, IND_NAME_FMT},
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         // The measure parts are set through their whole measures above.
         if (c == IND_PREF_MRG || c == IND_NAME_FMT) Ind_SetNumber(f, id, c, 3);
       },
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         if (c == IND_PREF_MRG || c == IND_NAME_FMT) Ind_SetNumber(f, id, c, 0);
       },
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         return std::to_string(Ind_GetNumber(f, id, c));
       }},
      {{IND_ATTCHS},
       [](FamilyFile* f, std::uint32_t id, unsigned c) { Ind_SetAttach(f, id, c, 11, 9001); },
       [](FamilyFile* f, std::uint32_t id, unsigned) { Ind_TruncateAttach(f, id, 0); },
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         return std::to_string(Ind_GetAttachCount(f, id)) + "/" +
                std::to_string(Ind_GetAttach(f, id, c, 0));
       }},
      {{IND_REF_NUM},
       [](FamilyFile* f, std::uint32_t id, unsigned c) { Ind_SetRefNum(f, id, c, u"R-0042"); },
       [](FamilyFile* f, std::uint32_t id, unsigned c) { Ind_SetRefNum(f, id, c, u""); },
       [](FamilyFile* f, std::uint32_t id, unsigned c) { return Narrow(Ind_GetRefNum(f, id, c)); }},
      flag({IND_IN_CALENDAR, IND_IN_BOOKS, IND_DONT_MAKE_SAME, IND_INDGROUP_COMMON,
            IND_IGNORENAMEERR, IND_IGNOREDATEERR, IND_DEFAULT_NAME}),
      {{IND_IMPORT_STATUS},
       [](FamilyFile* f, std::uint32_t id, unsigned c) { Ind_SetImportStatus(f, id, c, 2); },
       [](FamilyFile* f, std::uint32_t id, unsigned c) { Ind_SetImportStatus(f, id, c, 0); },
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         return std::to_string(Ind_GetImportStatus(f, id, c));
       }},
      {{IND_ID},
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         // The two entries differ only in their second byte. Bytes not named in the initializer
         // are zero, so the hexadecimal text does not depend on the stack.
         unsigned char entry[kIdEntrySize] = {4, 7, 0, 'A', 'F', 'N'};
         Ind_SetId(f, id, c, 0, entry);
         entry[1] = 8;
         Ind_SetId(f, id, c, 0, entry);
       },
       [](FamilyFile* f, std::uint32_t id, unsigned) {
         // Identifiers are not removed by this layer: the list and its sub-record go by hand.
         std::uint32_t chain = Ind_GroupWord(f, id, IND_GROUP_C, kGroupCIds);
         Chain_Free(f, &chain);
         Block_Free(f, Ind_GetGroupRef(f, id, IND_GROUP_C));
         Ind_SetGroupRef(f, id, IND_GROUP_C, 0);
       },
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         unsigned char entry[kIdEntrySize] = {};
         Ind_GetIdEntry(f, id, c, 0, entry);
         return std::to_string(Ind_CountIds(f, id)) + ":" + Hex(entry, kIdEntrySize);
       }},
      {{IND_TITLE, IND_NAMEEXT},
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         // IND_NAMEEXT is only read. Its bytes are still compared before and after the reopen and
         // after clearing.
         if (c == IND_TITLE) Ind_SetTitle(f, id, c, u"Countess");
       },
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         if (c == IND_TITLE) Ind_SetTitle(f, id, c, u"");
       },
       [](FamilyFile* f, std::uint32_t id, unsigned c) {
         if (c == IND_TITLE) {
           char16_t title[kTitleCells];
           return Narrow(Ind_GetTitle(f, id, c, title));
         }
         unsigned char record[kNameExtSize];
         return Hex(Ind_GetNameExt(f, id, c, record), kNameExtSize);
       }},
  };
}

// Individual codes with no value of their own in these accessors, and why.
const std::map<unsigned, const char*>& NotValues() {
  static const std::map<unsigned, const char*> codes = [] {
    std::map<unsigned, const char*> m;
    for (unsigned c = IND_SOURCE_0; c <= IND_SOURCE_14; ++c) m[c] = "a citation list";
    for (unsigned c : {IND_DEATH_CAUSE_SOURCE, IND_MEDICAL_SOURCE, IND_NAME_SOURCE}) {
      m[c] = "a citation list";
    }
    for (unsigned c = IND_GROUP_A; c <= IND_GROUP_G; ++c) m[c] = "a sub-record";
    for (unsigned c : {IND_GROUP_H, IND_GROUP_I, IND_GROUP_J}) m[c] = "a sub-record";
    m[IND_DELETED] = "the record's state (ind_record_test)";
    m[IND_TEMP_1] = "memory only: gone at reopen (below)";
    m[IND_NEXT_FREE] = "the free and deleted lists' link";
    m[IND_ATTCHS_USE] = "no storage of its own";
    m[IND_FROM_OMS] = "no storage: reads 0";
    for (unsigned c = IND_FATHER; c <= IND_PARENTS; ++c) m[c] = "a relative's name";
    for (unsigned c = GLB_MARRIED; c <= GLB_OTHER; ++c) m[c] = "no value";
    for (unsigned c : {IND_PHOTO_OBJ, IND_CITYSTZIP, IND_ZIPCITY, IND_PHONE_EMAIL}) {
      m[c] = "composed for display";
    }
    for (unsigned c = IND_ADDR_MULTILINE; c <= IND_AGEATNEXTBDAY; ++c)
      m[c] = "composed for display";
    return m;
  }();
  return codes;
}

class IndRoundTripTest : public IndRecordTest {
 protected:
  void SetUp() override {
    IndRecordTest::SetUp();
    // The expected 5 and 11 for the height parts hold in imperial units only.
    UseImperialUnits(file_);
  }
  // Reads each code through its accessor into text. Because snapshots are compared with snapshots,
  // a value that an accessor rounds on writing still matches itself later.
  Snapshot Read(std::uint32_t id) {
    Snapshot values;
    for (const Field& field : Fields()) {
      for (unsigned code : field.codes) values[code] = field.read(file_, id, code);
    }
    return values;
  }
};

// Guards the two lists against a growing field table: a new individual code fails here until it
// gets an entry in Fields or a reason in NotValues.
TEST_F(IndRoundTripTest, EveryIndividualFieldCodeHasAnAccessorOrAReason) {
  std::set<unsigned> covered;
  for (const Field& field : Fields()) covered.insert(field.codes.begin(), field.codes.end());
  for (unsigned code = 0; code < unsigned(kBuiltInFieldCodes); ++code) {
    if (kFieldTable[code].record_class != kRecordClassIndividual) continue;
    // Each count is 0 or 1, so a sum of 1 means the code is in exactly one list; 0 means it was
    // forgotten and 2 that it is in both.
    EXPECT_TRUE(covered.count(code) + NotValues().count(code) == 1)
        << FieldCode_Name(code) << " is neither tested nor set aside (or both)";
  }
}

TEST_F(IndRoundTripTest, EveryFieldSurvivesACommitACloseAndAReopenAndEmptiesWithoutATrace) {
  // This neighbour is never written. Its snapshot must stay equal to the fresh one, which would
  // reveal a write that went to the wrong record.
  const std::uint32_t blank = Ind_Create(file_);
  const std::uint32_t id = Ind_Create(file_);
  // Taken when both individuals exist but own no sub-records yet, so the same count at the end
  // means that no block or chain was left behind.
  const std::uint32_t blocks = Block_GetUsed(file_);
  const Snapshot fresh = Read(id);
  for (const Field& field : Fields()) {
    for (unsigned code : field.codes) field.write(file_, id, code);
  }
  // Set outside the table, because this mark is meant to be lost at the reopen and would break the
  // comparison of the snapshots.
  Ind_SetFlag(file_, id, IND_TEMP_1, 1);
  const Snapshot written = Read(id);
  // Without this check, a field whose write did nothing would pass the rest of the test, since it
  // would read the same at every stage.
  for (const auto& [code, value] : written) {
    const bool derived = code == IND_NAMEEXT || code == IND_HEIGHT_DIV || code == IND_HEIGHT_MOD ||
                         code == IND_WEIGHT_DIV || code == IND_WEIGHT_MOD;
    if (!derived) {
      EXPECT_NE(value, fresh.at(code)) << FieldCode_Name(code) << " was not written";
    }
  }
  // 71 inches are 5 * 12 + 11, so the parts are 5 feet and 11 inches.
  EXPECT_EQ(written.at(IND_HEIGHT_DIV), "5");  // 181 cm: 71 in
  EXPECT_EQ(written.at(IND_HEIGHT_MOD), "11");
  EXPECT_EQ(Read(blank), fresh) << "a neighbour is untouched";

  DB_Commit(file_);
  Reopen();
  EXPECT_EQ(Read(id), written);
  EXPECT_EQ(Read(blank), fresh);
  EXPECT_EQ(Ind_GetFlag(file_, id, IND_TEMP_1), 0) << "marks are not kept in the file";

  // Clearing happens on the reopened file, so the accessors have to free blocks and chains found
  // through references that were read back from it.
  for (const Field& field : Fields()) {
    for (unsigned code : field.codes) field.clear(file_, id, code);
  }
  EXPECT_EQ(Read(id), fresh);
  // Group C is missing here because its entry in Fields frees the block and clears the reference
  // by hand.
  for (unsigned group :
       {IND_GROUP_A, IND_GROUP_B, IND_GROUP_D, IND_GROUP_E, IND_GROUP_G, IND_GROUP_H}) {
    EXPECT_EQ(Ind_GetGroupRef(file_, id, group), 0u) << FieldCode_Name(group);
  }
  EXPECT_EQ(Block_GetUsed(file_), blocks);
}

}  // namespace
