// The tests' family and the services that answer from it.
#include "gvxmfc/dataentry/tests/support/family_model.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "platform/win/window.h"

// Answers the data-entry dialog's service requests from a small family held in memory. Each
// service function switches on a request code, and its cases read or change the Model that this
// pointer names, so the pointer must be set before a service is called. Many of the changing cases
// also append a line to model->log, which lets a test compare what was written and in which order.
// The fact-list cases share one more piece of state: FactSvc_BuildRows records whose facts are
// listed, and the row requests after it work on that list. A code without a case is answered with
// 0.
Model* model = nullptr;
// No object lies behind this address, so it must not be dereferenced. The services ignore the file
// they are given, apart from Source_Box, which logs whether it equals this pointer.
FamilyFile* const kFile = reinterpret_cast<FamilyFile*>(std::intptr_t{0x5151});

// Decides where a person's field lives, for reading and writing alike. A true answer means the
// `fields` map under its own number; any other number goes to title, aka, ref or, failing those,
// the name. So 61 is kept in the map, while a number such as 66 would read and overwrite the name
// until it is added here.
bool Model_KeepsField(int field) {
  return field == 8 || field == 9 || field == 23 || field == 24 || field == 53 || field == 55 ||
         (field >= 59 && field <= 65) || field == 209 || (field >= 134 && field <= 137);
}

// Positions count from 1, and 0 asks for the last entry. With the list {10, 20}, 1 gives 10, 2 and
// 0 give 20, and 3 gives 0. An empty list gives 0 too, so 0 cannot be used as a real id.
std::uint32_t Model_Numbered(const std::vector<std::uint32_t>& list, std::uint32_t i) {
  if (list.empty() || i > list.size()) return 0;
  return i == 0 ? list.back() : list[i - 1];
}

namespace {

const auto numbered = Model_Numbered;

// The rows the last fact list was built from.
std::vector<Fact>& shown_facts() {
  // The reference is into the live model, so edits through it are kept. It follows the three
  // values set by FactSvc_BuildRows; before that call they do not name the list the dialog is
  // showing.
  return model->individual_rows ? model->people[model->current_individual].facts
                                : model->families[model->current_marriage].facts;
}

std::string str(std::uint32_t n) { return std::to_string(n); }

std::intptr_t read_svc(std::int32_t code, const MfcArgs* a) {
  // Outlives the call because the cases below return a pointer into it. The next request that
  // fills it replaces the text, so a caller that needs two answers must copy the first.
  static std::string text;
  switch (code) {
    case mfcreq::Ind_GetFactText::code:
      return mfcreq::Ind_GetFactText::Answer(
          a, [](FamilyFile*, std::uint32_t who, std::int32_t field) {
            // The count comes first because [] would add an empty person for an unknown id. Such
            // an id gets empty text below.
            const Person* p = model->people.count(who) ? &model->people[who] : nullptr;
            if (p != nullptr && Model_KeepsField(field)) {
              const auto it = p->fields.find(field);
              // A measure that was never stored reads as "0", while an unset text reads as empty:
              // without entries, 134 answers "0" and 53 answers "".
              text = it != p->fields.end() ? it->second : field >= 134 ? "0" : "";
              return text.c_str();
            }
            // Only 280, 2 and 68 have a member of their own here; every other number that is not
            // in the map answers the name.
            text = p == nullptr   ? ""
                   : field == 280 ? p->title
                   : field == 2   ? p->aka
                   : field == 68  ? p->ref
                                  : p->name;
            return text.c_str();
          });
    case mfcreq::String_Load::code:
      return mfcreq::String_Load::Answer(a, [](std::uint32_t id) {
        // The id is echoed in the text, so a test can tell which string was asked for: 12134 gives
        // "unit 12134".
        text = "unit " + std::to_string(id);
        return text.c_str();
      });
    case mfcreq::FldValue_ParentageText::code:
      return mfcreq::FldValue_ParentageText::Answer(a, [](std::int32_t relation, std::int32_t) {
        // Indexed by the relation code that FactSvc_SetRelation stores, so the order of the texts
        // matters. Codes outside 0 to 6 give empty text instead of reading past the array.
        static const char* const kTexts[] = {"Unknown", "Natural",       "Adopted", "Foster",
                                             "Step",    "Family member", "Private"};
        return relation >= 0 && relation <= 6 ? kTexts[relation] : "";
      });
    case mfcreq::Mrg_GetFactText::code:
      return mfcreq::Mrg_GetFactText::Answer(
          a, [](FamilyFile*, std::uint32_t mrg, std::int32_t field) {
            const Family& f = model->families[mrg];
            text = field == 86 ? f.date : field == 89 ? f.place : field == 97 ? f.ref : "";
            return text.c_str();
          });
    case mfcreq::FldValue_KindText::code:
      return mfcreq::FldValue_KindText::Answer(a, [](std::int32_t kind, std::int32_t) {
        // Only codes 1 and 2 have a text. The 3 that Mrg_SetFieldFromText stores for other wording
        // reads back as empty.
        return kind == 1 ? "Married" : kind == 2 ? "Partners" : "";
      });
    case mfcreq::FldValue_StatusText::code:
      return mfcreq::FldValue_StatusText::Answer(a, [](std::int32_t status, std::int32_t) {
        return status == 1 ? "Divorce" : status == 2 ? "Separation" : "";
      });
    default:
      return 0;
  }
}

// The relation of the individual to a parent: from the last family with that parent.
int relation_to(std::uint32_t who, std::uint32_t parent) {
  // Walks the families from the last to the first and stops at the first one holding this parent.
  // A family without a recorded relation counts as 1, so John (3) is relation 1 to Ann through
  // family 10. Parent 0 is kept from matching a family that lacks a husband or wife, and no match
  // gives 0.
  Person& p = model->people[who];
  for (auto it = p.parents.rbegin(); it != p.parents.rend(); ++it) {
    const Family& f = model->families[*it];
    if (f.husband == parent && parent != 0) {
      return p.father_rel.count(*it) ? p.father_rel[*it] : 1;
    }
    if (f.wife == parent && parent != 0) return p.mother_rel.count(*it) ? p.mother_rel[*it] : 1;
  }
  return 0;
}

// The natural father (husband) or mother over every parent family, from the last.
std::uint32_t natural_parent(std::uint32_t who, bool father) {
  Person& p = model->people[who];
  for (auto it = p.parents.rbegin(); it != p.parents.rend(); ++it) {
    const Family& f = model->families[*it];
    const std::uint32_t parent = father ? f.husband : f.wife;
    const auto& rel = father ? p.father_rel : p.mother_rel;
    // Unlike relation_to, a family whose relation is not 1 is passed over and the search goes on.
    // If the last family's father is recorded as 2 and an earlier one has no entry, the earlier
    // father is returned.
    if (parent != 0 && (rel.count(*it) ? rel.at(*it) : 1) == 1) return parent;
  }
  return 0;
}

std::intptr_t write_svc(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case DB_IsChanged::code:
      return model->changed;
    case Prefs_GetMeasureSystemRaw::code:
      return model->two_part;
    case Ind_SetFieldFromText::code:
      return Ind_SetFieldFromText::Answer(a, [](FamilyFile*, std::uint32_t who, std::int32_t field,
                                                const char* text, HWND, std::int32_t check) {
        Person& p = model->people[who];
        // Tested before anything is stored, so a refused text leaves the old value in place and
        // answers 0. The match is on the whole text whatever the field: with "heavy" in the list,
        // field 136 logs "refused 136 heavy".
        for (const std::string& refused : model->refused) {
          if (refused == text) {
            model->log.push_back("refused " + std::to_string(field) + " " + text);
            return 0;
          }
        }
        if (Model_KeepsField(field)) {
          p.fields[field] = text;
          // Fields in the map are logged without the check argument, the others with it at the
          // end. Tests compare these lines literally, so the two formats must stay apart.
          model->log.push_back("set " + std::to_string(field) + " " + text);
          return 1;
        }
        (field == 280 ? p.title : field == 2 ? p.aka : field == 68 ? p.ref : p.name) = text;
        model->log.push_back("set " + std::to_string(field) + " " + text + " " +
                             std::to_string(check));
        return 1;
      });
    case Mrg_SetFieldFromText::code:
      return Mrg_SetFieldFromText::Answer(a, [](FamilyFile*, std::uint32_t mrg, std::int32_t field,
                                                const char* text, HWND, std::int32_t) {
        Family& f = model->families[mrg];
        // Copied into a string so that the comparisons below look at the characters and not at the
        // pointers.
        const std::string t = text;
        if (field == 86) f.date = t;
        if (field == 89) f.place = t;
        if (field == 97) f.ref = t;
        // Any text other than the two known ones, empty text included, becomes 3. The status below
        // is coded the same way.
        if (field == 96) f.kind = t == "Married" ? 1 : t == "Partners" ? 2 : 3;
        if (field == 95) f.status = t == "Divorce" ? 1 : t == "Separation" ? 2 : 3;
        model->log.push_back("mrg " + std::to_string(field) + " " + t);
        return 1;
      });
    case FactSvc_RowInfo::code:
      return FactSvc_RowInfo::Answer(
          a, [](FamilyFile*, std::uint32_t, std::uint32_t mrg, PagedArray*, std::uint32_t row,
                std::int32_t part, std::int32_t) {
            // Facts have dates; the first has a second value.
            (void)mrg;
            // Part 4 is 1 only for row 0 of a list that has facts; with an empty list even row 0
            // gives 0.
            return part == 1 ? 1 : part == 4 ? (row == 0 && !shown_facts().empty()) : 0;
          });
    case FactSvc_EditCell::code:
      return FactSvc_EditCell::Answer(
          a,
          [](char* text, FamilyFile*, std::uint32_t, std::uint32_t, HWND, PagedArray*,
             std::uint32_t row, std::int32_t column, std::int32_t, std::uint32_t, NameKeyContext*) {
            // Logged before the row is checked, so an edit that is then turned down with 0 still
            // shows in the log.
            model->log.push_back("cell " + str(row) + " " + std::to_string(column) + " " + text);
            // Only an individual's facts are changed here. For a family's list, or a row past the
            // end, the cell text stays as the caller passed it.
            if (!model->individual_rows || row >= shown_facts().size()) return 0;
            // An individual's dates come back as the main program writes them: in capitals.
            Fact& f = shown_facts()[row];
            // `text` is both the input and the place for the answer. The copy is changed and
            // stored first, then written back cut to kMfcCellText, so a date typed as "1 may 1900"
            // returns to the cell as "1 MAY 1900".
            std::string stored = text;
            if (column == 1) {
              for (char& ch : stored) ch = static_cast<char>(std::toupper(ch));
            }
            (column == 0 ? f.name : column == 1 ? f.date : f.comment) = stored;
            std::snprintf(text, kMfcCellText, "%s", stored.c_str());
            return 1;
          });
    case FactSvc_OfferedTypeLabel::code:
      return FactSvc_OfferedTypeLabel::Answer(
          a, [](FamilyFile*, std::uint32_t, std::uint32_t, const std::uint32_t* kinds,
                std::uint32_t index, char* out) {
            // The kinds come from the array made by FactSvc_BuildRows, {1, 2}. Index 0 is
            // therefore "Occupation" for an individual and "Engagement" for a family, and index 1
            // is "Name" or "Banns".
            const char* label = model->individual_rows ? (kinds[index] == 1 ? "Occupation" : "Name")
                                : kinds[index] == 1    ? "Engagement"
                                                       : "Banns";
            // The request passes no size, so `out` must have room for 128 characters.
            std::snprintf(out, 128, "%s", label);
            return 1;
          });
    case FactSvc_RowPreferred::code:
      return FactSvc_RowPreferred::Answer(
          a, [](PagedArray*, std::uint32_t row) { return row == 0 ? 1 : 0; });
    case FactName_CheckKind::code:
      // Only the exact name "Birth" answers 0; the comparison heeds case.
      return FactName_CheckKind::Answer(
          a, [](HWND, FamilyFile*, std::uint32_t, std::uint32_t, const char* name, std::int32_t,
                std::uint32_t) { return std::string(name) == "Birth" ? 0 : 1; });
    case Ind_GetFlag::code:
      // The person is taken straight from the second argument. The field asked for is not looked
      // at, since the model has one such flag for each person.
      return model->people[static_cast<std::uint32_t>(a->v[1])].in_calendar;
    case Ind_GetParentUseFlag::code:
      return Ind_GetParentUseFlag::Answer(
          a, [](FamilyFile*, std::uint32_t who, std::int32_t field, std::uint32_t i) {
            Person& p = model->people[who];
            const std::uint32_t family = numbered(p.parents, i);
            auto& flags = field == 69 ? p.father_excl : p.mother_excl;
            // Looks before indexing, so a question adds no entry and a family without a flag
            // answers 0.
            return flags.count(family) ? flags[family] : 0;
          });
    case Citation_CountForField::code:
      return model->citations;
    case Source_Box::code:
      return Source_Box::Answer(a, [](FamilyFile* f, std::uint32_t ind, std::uint32_t mrg,
                                      std::int32_t field, std::uint32_t index, HWND view,
                                      HWND parent, HWND ind1, HWND ind2, std::int32_t ro) {
        // One line holds all ten arguments in compact form: whether the file is kFile, the
        // numbers, the view handle, whether the parent is a live window, and whether the two ind
        // windows are the same.
        model->source_asked.push_back(
            str(f == kFile) + " " + str(ind) + " " + str(mrg) + " " + std::to_string(field) + " " +
            str(index) + " " + str(reinterpret_cast<std::uintptr_t>(view)) + " " +
            (parent != nullptr && IsWindow(parent) ? "parent" : "none") + " " +
            (ind1 == ind2 ? "same" : "differ") + " " + std::to_string(ro));
        // The citation count moves only when the box answers something other than 0, so a test can
        // tell an accepted box from a dismissed one.
        if (model->source_box_answer != 0) model->citations = model->citations_after_dialog;
        return model->source_box_answer;
      });
    default:
      return 0;
  }
}

std::intptr_t edit_svc(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case FactSvc_Title::code:
      return FactSvc_Title::Answer(a, [](FamilyFile*, std::int32_t created, std::int32_t kind,
                                         std::uint32_t who, char* out, std::uint32_t size) {
        const std::string c = std::to_string(created) + " " + std::to_string(kind) + " " + str(who);
        // The numbers behind each caption are kept as well as shown, so asking for created 1, kind
        // 2 and person 7 records "1 2 7" and gives "Card 1 2 7".
        model->captions.push_back(c);
        snprintf(out, size, "Card %s", c.c_str());
        return 1;
      });
    case Fam_AttachSpouse::code:
      return Fam_AttachSpouse::Answer(a, [](FamilyFile*, std::uint32_t who, std::uint32_t mrg,
                                            std::int32_t husband, std::int32_t) {
        model->log.push_back("attach " + str(who) + " " + str(mrg) + " " + str(husband));
        (husband ? model->families[mrg].husband : model->families[mrg].wife) = who;
        // The link is stored on both sides. With only the family changed, Ind_GetMarriage would
        // not find the marriage from the person.
        model->people[who].marriages.push_back(mrg);
        return 0;
      });
    case DB_SetNoUndo::code:
      return DB_SetNoUndo::Answer(a, [](FamilyFile*, std::int32_t on) {
        model->log.push_back("54 " + std::to_string(on));
        return 0;
      });
    case Undo_Begin::code:
      return Undo_Begin::Answer(a, [](FamilyFile*, std::int32_t op) {
        model->log.push_back("55 " + std::to_string(op));
        return 0;
      });
    case FactSvc_SetName::code:
      return FactSvc_SetName::Answer(
          a, [](HWND, FamilyFile*, std::uint32_t who, std::uint32_t, std::int32_t, std::uint32_t,
                char* text, NameKeyContext*) {
            // The main program keeps 48 characters.
            model->people[who].name = std::string(text).substr(0, 48);
            // The log gets the text as it was passed: a name of 60 characters is logged whole
            // although 48 are stored.
            model->log.push_back("name " + str(who) + " " + text);
            return 1;
          });
    case FactSvc_CheckCouple::code:
      return FactSvc_CheckCouple::Answer(a, [](HWND, FamilyFile*, std::uint32_t mrg) {
        model->log.push_back("check couple " + str(mrg));
        return 0;
      });
    case PagedArray_Init::code: {
      // Only the address is used, as a list handle that is not null. Every list shares it, because
      // the rows themselves come from shown_facts.
      static int rows;
      ++model->fact_lists;
      return reinterpret_cast<std::intptr_t>(&rows);
    }
    case PagedArray_Free::code:
      // Pairs with the increment in PagedArray_Init, so the counter returns to its starting value
      // only if each list made is also freed.
      --model->fact_lists;
      return 0;
    case FactSvc_BuildRows::code:
      return FactSvc_BuildRows::Answer(
          a, [](FamilyFile*, std::uint32_t who, std::uint32_t mrg, std::uint32_t** kinds,
                std::uint32_t* kind_count, PagedArray*, std::uint32_t* row_count,
                std::int32_t ind_page) {
            // These three must be set before the row count is taken, because shown_facts chooses
            // its list by them. The kinds array handed out below belongs to the caller, who
            // returns it through Huge_Free.
            model->individual_rows = ind_page != 0;
            model->current_individual = who;
            model->current_marriage = mrg;
            *kinds = new std::uint32_t[2]{1, 2};
            *kind_count = 2;
            *row_count = static_cast<std::uint32_t>(shown_facts().size());
            return 0;
          });
    case Huge_Free::code:
      return Huge_Free::Answer(a, [](void* block) {
        // Must match the new[] in FactSvc_BuildRows, in form and element type. Deleting a null
        // block does nothing.
        delete[] static_cast<std::uint32_t*>(block);
        return 0;
      });
    case FactSvc_RowText::code:
      return FactSvc_RowText::Answer(a, [](char* out, std::uint32_t size, FamilyFile*, PagedArray*,
                                           std::uint32_t row, std::int32_t column) {
        // at() throws for a row past the end, where FactSvc_EditCell answers 0, so a stale row
        // number shows up at once.
        const Fact& f = shown_facts().at(row);
        std::snprintf(out, size, "%s",
                      (column == 0   ? f.name
                       : column == 1 ? f.date
                                     : f.comment)
                          .c_str());
        return 1;
      });
    // The list is chosen by the ind_page argument and not by the last FactSvc_BuildRows. The row
    // count a caller already holds does not grow until the rows are built again.
    case FactSvc_AddFact::code:
      return FactSvc_AddFact::Answer(
          a, [](HWND, FamilyFile*, std::uint32_t who, std::uint32_t mrg, const char* name,
                const char* date, const char* comment, std::int32_t ind_page, NameKeyContext*) {
            (ind_page != 0 ? model->people[who].facts : model->families[mrg].facts)
                .push_back(Fact{name, date, comment});
            model->log.push_back(std::string("add ") + name + "|" + date + "|" + comment);
            return 1;
          });
    case Notes_GetIndText::code:
      return Notes_GetIndText::Answer(
          a, [](FamilyFile*, std::uint32_t who, char* out, std::uint32_t size) {
            const std::string& notes = model->people[who].notes;
            std::snprintf(out, size, "%s", notes.c_str());
            // snprintf needs one place for the terminator, so notes as long as `size` are already
            // cut: with size 10, 9 characters are whole and 10 are not. The caller relies on this
            // answer to know that a tail is missing.
            return notes.size() < size ? kMfcCopyWhole : kMfcCopyCut;
          });
    case Notes_SetIndText::code:
      return Notes_SetIndText::Answer(
          a, [](FamilyFile*, std::uint32_t who, const char* text, std::int32_t) {
            model->people[who].notes = text;
            // Only the first 20 characters are logged, while the record gets the whole text.
            // Marriage notes further down are logged in full.
            model->log.push_back("ind notes " + std::string(text).substr(0, 20));
            return 0;
          });
    case Notes_GetMrgText::code:
      return Notes_GetMrgText::Answer(
          a, [](FamilyFile*, std::uint32_t mrg, char* out, std::uint32_t size) {
            const std::string& notes = model->families[mrg].notes;
            std::snprintf(out, size, "%s", notes.c_str());
            return notes.size() < size ? kMfcCopyWhole : kMfcCopyCut;
          });
    case Notes_SetMrgText::code:
      return Notes_SetMrgText::Answer(
          a, [](FamilyFile*, std::uint32_t, std::uint32_t mrg, const char* text, std::int32_t) {
            model->families[mrg].notes = text;
            model->log.push_back("notes " + std::string(text));
            return 0;
          });
    case Ind_SetSex::code:
      return Ind_SetSex::Answer(a, [](FamilyFile*, std::uint32_t who, std::int32_t sex) {
        model->people[who].sex = sex;
        model->log.push_back("sex " + str(who) + " " + std::to_string(sex));
        return 0;
      });
    case Ind_FixSpouseOrderAll::code:
      return Ind_FixSpouseOrderAll::Answer(a, [](FamilyFile*, std::uint32_t who) {
        // Only the call is logged; husbands and wives stay where they are in the families, even
        // after a change of sex.
        model->log.push_back("spouse order " + str(who));
        return 0;
      });
    case FactSvc_CheckIndividual::code:
      return FactSvc_CheckIndividual::Answer(a, [](HWND, FamilyFile*, std::uint32_t who) {
        model->log.push_back("check " + str(who));
        return 0;
      });
    case FactSvc_MakePreferred::code:
      return FactSvc_MakePreferred::Answer(
          a, [](HWND, FamilyFile*, std::uint32_t, std::uint32_t, PagedArray*, std::uint32_t row,
                std::int32_t ind_page) {
            model->log.push_back("preferred " + str(row) + " " + std::to_string(ind_page));
            return 0;
          });
    case DateCalc_Run::code:
      return DateCalc_Run::Answer(
          a, [](HWND, std::uint32_t record, std::int32_t marriage, std::int32_t birth,
                std::int32_t event, std::uint32_t birth_value, std::uint32_t event_value) {
            // Nothing is calculated. The arguments are logged in the order they arrive, so a test
            // checks what the dialog passed on.
            model->log.push_back("date calc " + str(record) + " " + std::to_string(marriage) + " " +
                                 std::to_string(birth) + " " + std::to_string(event) + " " +
                                 str(birth_value) + " " + str(event_value));
            return 0;
          });
    case FactSvc_SetRelation::code:
      return FactSvc_SetRelation::Answer(a, [](FamilyFile*, std::uint32_t who, std::int32_t field,
                                               std::uint32_t i, std::int32_t index) {
        // Turns a position in the dialog's list into the stored relation code: position 0 is code
        // 1 (natural) and position 3 is code 0 (unknown). The index must lie between 0 and 6, as
        // it is not checked.
        static const int kCodes[] = {1, 2, 3, 0, 4, 5, 6};
        Person& p = model->people[who];
        // Relations are keyed by family id, not by position, so they stay with their family when
        // the list of parents grows. Here too, position 0 means the last family.
        const std::uint32_t family = numbered(p.parents, i);
        (field == 6 ? p.father_rel : p.mother_rel)[family] = kCodes[index];
        model->log.push_back("relation " + std::to_string(field) + " " + str(i) + " " +
                             std::to_string(kCodes[index]));
        return 0;
      });
    case Ind_CopyParentRelation::code:
      return Ind_CopyParentRelation::Answer(
          a, [](FamilyFile*, std::uint32_t, std::uint32_t i, std::int32_t father) {
            // Logged only: the relations in the model are unchanged afterwards.
            model->log.push_back("copy relation " + str(i) + " " + std::to_string(father));
            return 0;
          });
    case Ind_SetParentUseFlag::code:
      return Ind_SetParentUseFlag::Answer(a, [](FamilyFile*, std::uint32_t who, std::int32_t field,
                                                std::uint32_t i, std::int32_t value) {
        // Stored under the family's id, just as Ind_GetParentUseFlag looks it up; field 69 is the
        // father's flag and any other field the mother's.
        Person& p = model->people[who];
        (field == 69 ? p.father_excl : p.mother_excl)[numbered(p.parents, i)] = value;
        model->log.push_back("exclude " + std::to_string(field) + " " + str(i) + " " +
                             std::to_string(value));
        return 0;
      });
    case Ind_SetFlag::code:
      return Ind_SetFlag::Answer(
          a, [](FamilyFile*, std::uint32_t who, std::int32_t field, std::int32_t value) {
            // One value serves whatever field is passed, so the field number can be checked only
            // in the log.
            model->people[who].in_calendar = value;
            model->log.push_back("flag " + std::to_string(field) + " " + std::to_string(value));
            return 0;
          });
    case Ind_SetNumber::code:
      return Ind_SetNumber::Answer(
          a, [](FamilyFile*, std::uint32_t who, std::int32_t field, std::int32_t value) {
            model->people[who].name_format = value;
            model->log.push_back("number " + std::to_string(field) + " " + std::to_string(value));
            return 0;
          });
    case Mrg_InsertChild::code:
      return Mrg_InsertChild::Answer(a, [](FamilyFile*, std::uint32_t mrg, std::uint32_t rel,
                                           std::uint32_t child, std::uint32_t, std::uint32_t) {
        model->log.push_back("child " + str(mrg) + " " + str(rel) + " " + str(child));
        model->families[mrg].children.push_back(child);
        // Child and family each get the link, at the end of their lists, so position 0 now finds
        // this family among the child's parents. The relation is logged but not stored, and with
        // no entry it counts as 1.
        model->people[child].parents.push_back(mrg);
        return 0;
      });
    default:
      return 0;
  }
}

std::intptr_t query_svc(std::int32_t code, const MfcArgs* a) {
  switch (code) {
    case mfcreq::Ind_GetSex::code:
      return mfcreq::Ind_GetSex::Answer(
          a, [](FamilyFile*, std::uint32_t who) { return model->people[who].sex; });
    case mfcreq::Mrg_GetKind::code:
      return mfcreq::Mrg_GetKind::Answer(a, [](FamilyFile*, std::uint32_t mrg, std::int32_t) {
        return model->families[mrg].kind;
      });
    case mfcreq::Mrg_GetStatus::code:
      return mfcreq::Mrg_GetStatus::Answer(a, [](FamilyFile*, std::uint32_t mrg, std::int32_t) {
        return model->families[mrg].status;
      });
    default:
      return 0;
  }
}

std::intptr_t navigate_svc(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  // Taken before the switch, so `model` must not be null even for a code that has no case.
  Model& m = *model;
  switch (code) {
    case Ind_GetFatherIn::code:
      return Ind_GetFatherIn::Answer(
          a, [&](FamilyFile*, std::uint32_t who, std::int32_t, std::uint32_t i) {
            // A position past the end gives family 0; [] then creates an empty record under that
            // id, and the answer is its husband.
            return m.families[numbered(m.people[who].parents, i)].husband;
          });
    case Ind_GetMotherIn::code:
      return Ind_GetMotherIn::Answer(
          a, [&](FamilyFile*, std::uint32_t who, std::int32_t, std::uint32_t i) {
            return m.families[numbered(m.people[who].parents, i)].wife;
          });
    case Mrg_GetSpouseOf::code:
      return Mrg_GetSpouseOf::Answer(a, [&](FamilyFile*, std::uint32_t who, std::uint32_t mrg) {
        const Family& f = m.families[mrg];
        // Anyone who is not the husband gets the husband, without a check that they are the wife.
        // In family 20, person 2 gets 1 and person 1 gets 2.
        return f.husband == who ? f.wife : f.husband;
      });
    case Ind_GetMarriage::code:
      return Ind_GetMarriage::Answer(a, [&](FamilyFile*, std::uint32_t who, std::uint32_t i) {
        return numbered(m.people[who].marriages, i);
      });
    case Ind_GetPreferredMarriage::code:
      return Ind_GetPreferredMarriage::Answer(
          a, [&](FamilyFile*, std::uint32_t who) { return numbered(m.people[who].marriages, 1); });
    // The preferred marriage is simply the first in the list; preferred parents are chosen the
    // same way below.
    case Fam_NewIndividual::code:
      return Fam_NewIndividual::Answer(a, [&](FamilyFile*, std::int32_t sex) {
        // The counter must start above the ids in use, or the new individual would take over an
        // existing record.
        const std::uint32_t id = m.next_person++;
        m.people[id].sex = sex;
        m.log.push_back("new ind " + std::to_string(sex) + " -> " + str(id));
        return id;
      });
    case Fam_NewMarriage::code:
      return Fam_NewMarriage::Answer(a, [&](FamilyFile*) {
        const std::uint32_t id = m.next_family++;
        // The lookup alone creates the empty family, so the id already names a record when it is
        // returned.
        m.families[id];
        m.log.push_back("new mrg -> " + str(id));
        return id;
      });
    case Ind_GetPreferredParents::code:
      return Ind_GetPreferredParents::Answer(
          a, [&](FamilyFile*, std::uint32_t who) { return numbered(m.people[who].parents, 1); });
    case Mrg_GetChild::code:
      return Mrg_GetChild::Answer(a, [&](FamilyFile*, std::uint32_t mrg, std::uint32_t i) {
        return numbered(m.families[mrg].children, i);
      });
    case FactSvc_RowType::code:
      return FactSvc_RowType::Answer(a, [](PagedArray*, std::uint32_t row) {
        // An individual's birth and name rows carry their own field codes.
        if (model->individual_rows && row < shown_facts().size()) {
          if (shown_facts()[row].name == "Birth") return 8;
          if (shown_facts()[row].name == "Name") return 1;
        }
        // Other facts get a code from their position, for instance 102 for row 2, which keeps the
        // rows apart.
        return static_cast<std::int32_t>(100 + row);
      });
    case FactSvc_RowValue::code:
      return 0;
    case Ind_GetNumber::code:
      return model->people[static_cast<std::uint32_t>(a->v[1])].name_format;
    case Ind_GetFather::code:
      return natural_parent(static_cast<std::uint32_t>(a->v[1]), true);
    case Ind_GetMother::code:
      return natural_parent(static_cast<std::uint32_t>(a->v[1]), false);
    case Mrg_GetLink::code:
      return Mrg_GetLink::Answer(
          a, [&](FamilyFile*, std::uint32_t mrg, std::int32_t field, std::uint32_t) {
            // Field 83 asks for the husband; any other field answers the wife.
            return field == 83 ? m.families[mrg].husband : m.families[mrg].wife;
          });
    case Ind_GetParents::code:
      return Ind_GetParents::Answer(a, [&](FamilyFile*, std::uint32_t who, std::uint32_t i) {
        return numbered(m.people[who].parents, i);
      });
    default:
      return 0;
  }
}

std::intptr_t count_svc(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  Model& m = *model;
  switch (code) {
    case Ind_GetParentsCount::code:
      return Ind_GetParentsCount::Answer(a, [&](FamilyFile*, std::uint32_t who) {
        return static_cast<std::uint32_t>(m.people[who].parents.size());
      });
    case Ind_GetMarriageCount::code:
      return Ind_GetMarriageCount::Answer(a, [&](FamilyFile*, std::uint32_t who) {
        return static_cast<std::uint32_t>(m.people[who].marriages.size());
      });
    case Ind_RelationToParent::code:
      return Ind_RelationToParent::Answer(a,
                                          [](FamilyFile*, std::uint32_t who, std::uint32_t parent) {
                                            return relation_to(who, parent);
                                          });
    case Ind_FindParents::code:
      // The reverse of Ind_GetParents: family 10 is at position 1 for Ann, and 20 is not among her
      // parents, giving 0. A 0 must not be passed on as a position, where it would mean the last
      // family.
      return Ind_FindParents::Answer(a, [&](FamilyFile*, std::uint32_t mrg, std::uint32_t who) {
        const auto& list = m.people[who].parents;
        for (std::size_t i = 0; i < list.size(); ++i) {
          if (list[i] == mrg) return static_cast<std::uint32_t>(i + 1);
        }
        // Unsigned to agree with the return above; a lambda with a deduced return type does not
        // compile if its returns differ in type.
        return 0u;
      });
    case OtherParents_Dialog::code:
      return OtherParents_Dialog::Answer(
          a, [&](FamilyFile*, std::uint32_t, std::uint32_t, MfcParentLink* link, std::uint32_t*,
                 std::int32_t*, std::int32_t*, std::int32_t, HWND, std::int32_t) {
            m.log.push_back("other parents");
            // The link is filled only when the scripted answer is 1 and the caller gave one;
            // otherwise it keeps what the caller put in it.
            if (m.other_parents_answer == 1 && link != nullptr) {
              link->marriage = m.other_parents_family;
              link->relation = 34;
            }
            return m.other_parents_answer;
          });
    case Mrg_GetChildCount::code:
      return Mrg_GetChildCount::Answer(a, [&](FamilyFile*, std::uint32_t mrg) {
        return static_cast<std::uint32_t>(m.families[mrg].children.size());
      });
    default:
      return 0;
  }
}

}  // namespace

MfcServiceTable Model_Services() {
  // Filled by position, so the functions must stand in the order of the table's members. The last
  // two entries have no service here and are null.
  return MfcServiceTable{read_svc,     write_svc, edit_svc, query_svc,
                         navigate_svc, count_svc, nullptr,  nullptr};
}

Person Model_Person(const std::string& name, int sex, std::vector<std::uint32_t> parents,
                    std::vector<std::uint32_t> marriages) {
  // Only the person's side of the links is filled in. Each family named here must list the person
  // as well, because nothing compares the two sides.
  Person p;
  p.name = name;
  p.sex = sex;
  p.parents = std::move(parents);
  p.marriages = std::move(marriages);
  return p;
}

Family Model_Family(std::uint32_t husband, std::uint32_t wife,
                    std::vector<std::uint32_t> children) {
  Family f;
  f.husband = husband;
  f.wife = wife;
  f.children = std::move(children);
  return f;
}

Model Model_SampleFamily() {
  // Three generations: John (3) and Mary (4) have Ann (1) and Kate (5) in family 10, and Ann and
  // Tom (2) have Lily (6) in family 20. Every link is entered twice, in the person and in the
  // family, and both must be changed together. No relations are recorded, so all the parents count
  // as natural. The model is returned by value, which gives each test a fresh family.
  Model m;
  m.people[1] = Model_Person("Ann Smith", 2, {10}, {20});
  m.people[2] = Model_Person("Tom Brown", 1, {}, {20});
  m.people[3] = Model_Person("John Smith", 1, {}, {10});
  m.people[4] = Model_Person("Mary Jones", 2, {}, {10});
  m.people[5] = Model_Person("Kate Smith", 2, {10}, {});
  m.people[6] = Model_Person("Lily Brown", 2, {20}, {});
  m.families[10] = Model_Family(3, 4, {1, 5});
  m.families[20] = Model_Family(2, 1, {6});
  return m;
}
