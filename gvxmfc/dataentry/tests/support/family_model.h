// A small family kept in memory by the tests' own services: what the data-entry dialog and its
// pages ask through the context is answered from it, and what they change is written into it
// and logged in order, so that a test reads both the records and the calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gvxmfc/gvxmfc.h"

struct Fact {
  std::string name, date, comment;
};

struct Person {
  std::string name;
  int sex = 0;
  std::vector<std::uint32_t> parents;    // parent families, first to last
  std::vector<std::uint32_t> marriages;  // first to last
  std::vector<Fact> facts;               // the facts grid of the Facts page
  std::string title, aka, ref;
  int in_calendar = 1;
  int name_format = 0;
  // By parent family: the relation codes (1 natural by default) and exclusion flags.
  std::map<std::uint32_t, int> father_rel, mother_rel, father_excl, mother_excl;
  // Address, medical and measure fields by field code (a measure missing here reads "0").
  std::map<int, std::string> fields;
  std::string notes;
};
// Whether the tests' family keeps a field in Person::fields.
bool Model_KeepsField(int field);
Person Model_Person(const std::string& name, int sex, std::vector<std::uint32_t> parents,
                    std::vector<std::uint32_t> marriages);

struct Family {
  std::uint32_t husband = 0;
  std::uint32_t wife = 0;
  std::vector<std::uint32_t> children;
  std::string date, place, ref, notes;
  int kind = 0;    // MRG_KIND: 0 none, 1 Married, 2 Partners
  int status = 0;  // MRG_STATUS: 0 none, 1 Divorce, 2 Separation
  std::vector<Fact> facts;
};

struct Model {
  std::map<std::uint32_t, Person> people;
  std::map<std::uint32_t, Family> families;
  std::uint32_t next_person = 100;
  std::uint32_t next_family = 500;
  std::vector<std::string> log;  // steps, new records, links and stored values, in order
  // Texts the main program refuses when they are stored into a field (it answers 0).
  std::vector<std::string> refused;
  // The measurement preference: not 0 for two-part units.
  std::int32_t two_part = 1;
  std::vector<std::string> captions;
  int changed = 0;
  std::int32_t citations = 0;
  std::int32_t citations_after_dialog = 0;
  std::int32_t source_box_answer = 1;
  std::vector<std::string> source_asked;
  // The Other Parents dialog: its answer and the family chosen.
  std::int32_t other_parents_answer = 0;
  std::uint32_t other_parents_family = 0;
  // The fact lists the pages were given and not yet handed back.
  int fact_lists = 0;
  // The marriage whose rows the page asks for (the fact list stands for it), or the individual
  // when the rows are an individual's.
  std::uint32_t current_marriage = 0;
  std::uint32_t current_individual = 0;
  bool individual_rows = false;
};

Family Model_Family(std::uint32_t husband, std::uint32_t wife, std::vector<std::uint32_t> children);

extern Model* model;
extern FamilyFile* const kFile;

// Number i of a list numbered from 1, 0 the last.
std::uint32_t Model_Numbered(const std::vector<std::uint32_t>& list, std::uint32_t i);
// The services over *model.
MfcServiceTable Model_Services();

// Ann Smith (1) with her husband Tom Brown (2) and their daughter Lily (6); her parents John
// Smith (3) and Mary Jones (4) in family 10 with her sister Kate (5).
Model Model_SampleFamily();
