/*
 * Turns the differences between two individuals, and between their marriages to the same spouse,
 * into one ordered list of rows, and turns the user's choices back into lists of facts.
 * MergeDlg_BuildRows runs the comparisons, sorts each result and appends the individual's rows
 * first, then one group per shared marriage. MergeDlg_RowLabel and MergeDlg_RowText work out the
 * texts from a row's codes and record numbers each time they are called, so the rows store no
 * text. Once the choices are made, MergeDlg_IndChoices and MergeDlg_MrgChoices read them back,
 * using kind, active and the record numbers set while building.
 */
#include "app/exchange/merge/compare_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/exchange/merge/compare_dialogs.h"
#include "app/exchange/merge/compare_text.h"
#include "app/names/name_format.h"
#include "app/records/fact_display.h"
#include "app/records/fact_map.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_links.h"
#include "wrapper/string_res.h"

namespace {

// The list must end with an entry of code 0; the count has no other limit.
std::uint32_t count_of(const FactPair* list) {
  std::uint32_t n = 0;
  while (list[n].code != 0) ++n;
  return n;
}

// Starts with the right side chosen and the row active, so it goes into the choice lists unless
// its code is a pseudo code or the caller clears active.
MergeRow info_row(std::uint32_t code, std::uint16_t index) {
  MergeRow row;
  row.kind = kRowInfo;
  row.code = code;
  row.value_index = index;
  row.choice = 1;
  row.active = 1;
  return row;
}

// The marriages (parent families: parents true) of ind other than its preferred one, in order.
std::vector<std::uint32_t> others(FamilyFile* file, std::uint32_t ind, bool parents) {
  std::vector<std::uint32_t> out;
  if (parents) {
    // Counting from 2 rests on the preferred parents being number 1, whereas marriages are
    // compared with the preferred one by number, wherever it stands.
    const std::uint32_t n = Ind_GetParentsCount(file, ind);
    for (std::uint32_t i = 2; i <= n; ++i) out.push_back(Ind_GetParents(file, ind, i));
  } else {
    const std::uint32_t n = Ind_GetMarriageCount(file, ind);
    const std::uint32_t preferred = Ind_GetPreferredMarriage(file, ind);
    for (std::uint32_t i = 1; i <= n; ++i) {
      const std::uint32_t mrg = Ind_GetMarriage(file, ind, i);
      if (mrg != preferred) out.push_back(mrg);
    }
  }
  return out;
}

// Adds two rows for one pair of parents, husband then wife. Their kind is taken by neither choice
// list, so they are for display only. A record of 0 leaves that side empty.
void parent_rows(std::vector<MergeRow>* rows, std::uint32_t pair, std::uint32_t left,
                 std::uint32_t right) {
  for (std::uint8_t sub = 0; sub < 2; ++sub) {
    MergeRow row;
    row.kind = kRowParent;
    row.sub = sub;
    row.code = pair;
    row.left_record = left;
    row.right_record = right;
    rows->push_back(row);
  }
}

std::string value_text(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg, unsigned code,
                       std::uint32_t format, std::uint32_t index) {
  // Names in full, given names first (the stored text would show the surname's fences).
  if (ind != 0 && code == IND_NAME) {
    return Ind_FormatName(file, ind, 0, kNameFormatWhole, 0, std::uint16_t(index));
  }
  // These special cases need an individual; marriage facts come with ind 0 and go straight to
  // Fact_Text.
  if (ind != 0 && Field_GetValueType(file, code) == kValuePersonalName) {
    return Ind_GetFactText(file, ind, code, std::uint16_t(index));
  }
  return Fact_Text(file, ind, mrg, 0, 0, 0, code, format, 0, code, 0, 0, 0, 0, 0, 0, index);
}

// A fact the user defined (not the kind-of-union variants of built-in marriage facts, which
// also have codes of their own above the built-in range).
bool user_defined(FamilyFile* file, std::uint32_t code) {
  // The fact number is looked up only for codes the field table already calls custom. The test
  // then runs on the base of the variant, so a variant counts as its base fact does.
  if (Field_IsCustomCode(file, FIELDCODE(code)) == 0) return false;
  const FACTNUM number = Fact_GetNumber(file, FIELDCODE(code));
  return Fact_IsCustomFactNum(file, Fact_VariantBase(file, number)) != 0;
}

}  // namespace

void MergeDlg_SortDifferences(FamilyFile* file, FactPair* list) {
  const std::uint32_t n = count_of(list);
  if (n == 0) return;
  // Works on a copy of the n entries without the end mark, which stays in its place in the
  // caller's list.
  std::vector<FactPair> copy(list, list + n);
  Fact_SortTypes(file, copy.data(), n, 5, sizeof(FactPair));
  // Equal codes sit together after the sort by label; their values go in value order.
  for (std::uint32_t i = 0; i < n;) {
    std::uint32_t j = i + 1;
    while (j < n && copy[j].code == copy[i].code) ++j;
    std::stable_sort(copy.begin() + i, copy.begin() + j,
                     [](const FactPair& x, const FactPair& y) { return x.index < y.index; });
    i = j;
  }
  // The partition is stable, so both groups keep the order by label and value index. Codes 20,
  // 900, 30, with only 900 user-defined, become 20, 30, 900.
  std::stable_partition(copy.begin(), copy.end(),
                        [file](const FactPair& p) { return !user_defined(file, p.code); });
  std::copy(copy.begin(), copy.end(), list);
}

MergeRowSet MergeDlg_BuildRows(FamilyFile* file, std::uint32_t b, std::uint32_t a) {
  MergeRowSet set;
  std::vector<MergeRow>& rows = set.rows;
  FactPairList differences(file, false);
  std::uint32_t flags = 0;
  Match_CompareFacts(file, b, a, differences.address(), nullptr, differences.capacity(), &flags);
  // The comparison is given the address of the list pointer, so the pointer is read only after the
  // call.
  FactPair* diff = *differences.address();
  MergeDlg_SortDifferences(file, diff);
  const auto custom = [file](std::uint32_t code) { return user_defined(file, code); };

  // The heading rows are added whether or not anything differs, so the list is never empty.
  MergeRow name = info_row(IND_NAME, 0);
  name.highlight = 1;
  name.composite = 1;
  rows.push_back(name);
  for (const FactPair* p = diff; p->code != 0; ++p) {
    if (p->code == IND_NAME && p->index >= 1) rows.push_back(info_row(IND_NAME, p->index));
  }
  for (const FactPair* p = diff; p->code != 0; ++p) {
    if (custom(p->code)) continue;
    MergeRow row;
    row.kind = kRowChoice;
    row.code = p->code;
    row.value_index = p->index;
    row.offset = p->offset;
    row.active = 1;
    // The right value is preselected unless only the left has text: "Oslo" against nothing starts
    // at 0, while two differing texts, or two empty ones, start at 1.
    const bool left_only = !value_text(file, b, 0, p->code, 0, p->index).empty() &&
                           value_text(file, a, 0, p->code, 0, p->index).empty();
    row.choice = left_only ? 0 : 1;
    rows.push_back(row);
  }
  MergeRow birth = info_row(IND_DATE_0, 0);
  birth.composite = 1;
  rows.push_back(birth);
  for (const FactPair* p = diff; p->code != 0; ++p) {
    if (p->code == IND_DATE_0 && p->index >= 1) rows.push_back(info_row(IND_DATE_0, p->index));
  }
  MergeRow spouse = info_row(IND_SPOUSE, 0);
  // Inactive, so MergeDlg_IndChoices passes over this row, which only shows the names.
  spouse.active = 0;
  rows.push_back(spouse);
  parent_rows(&rows, 0, Ind_GetPreferredParents(file, b), Ind_GetPreferredParents(file, a));

  const std::uint32_t marriages_b = Ind_GetMarriageCount(file, b);
  const std::uint32_t marriages_a = Ind_GetMarriageCount(file, a);
  if (std::max(marriages_b, marriages_a) >= 2) {
    const std::vector<std::uint32_t> left = others(file, b, false);
    const std::vector<std::uint32_t> right = others(file, a, false);
    // The remaining marriages are paired by position, not by spouse: left 5 and 9 against right 7
    // give the rows (5, 7) and (9, 0), where 0 shows as empty. Active stays 0, so these rows reach
    // no choice list.
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
      MergeRow row;
      row.kind = kRowInfo;
      row.code = kCodeOtherMarriage;
      row.sub = std::uint8_t(i);
      row.choice = 1;
      row.left_record = i < left.size() ? left[i] : 0;
      row.right_record = i < right.size() ? right[i] : 0;
      rows.push_back(row);
    }
  }
  if (std::max(Ind_GetParentsCount(file, b), Ind_GetParentsCount(file, a)) >= 2) {
    const std::vector<std::uint32_t> left = others(file, b, true);
    const std::vector<std::uint32_t> right = others(file, a, true);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
      if (i > 0) {
        MergeRow separator;
        separator.code = kSeparatorValues;
        rows.push_back(separator);
      }
      // Pair numbers go on from 1, since 0 is the preferred pair; MergeDlg_RowLabel picks its
      // heading by this number.
      parent_rows(&rows, std::uint32_t(i + 1), i < left.size() ? left[i] : 0,
                  i < right.size() ? right[i] : 0);
    }
  }
  // A user-defined fact is shown whole (its date, place and citation), as the headings are: the
  // difference names one of its parts, and a fact kept in its place alone would otherwise read
  // "[empty]" on both sides.
  for (const FactPair* p = diff; p->code != 0; ++p) {
    if (!custom(p->code) || p->code == 1 || p->code == 8) continue;
    MergeRow row = info_row(p->code, p->index);
    row.composite = 1;
    rows.push_back(row);
  }

  // Marriages of both that lead to the same spouse.
  std::vector<std::uint32_t> shared_a(marriages_a + 1, 0);
  std::vector<std::uint32_t> shared_b(marriages_a + marriages_b + 1, 0);
  // The individuals go in as a, b, so the first array holds the marriages of a. They are swapped
  // back below, where b is the left side.
  if (Match_SharedSpouseMarriages(file, a, b, shared_a.data(), shared_b.data()) != 0) {
    for (std::size_t i = 0; i < shared_a.size() && shared_a[i] != 0; ++i) {
      const std::uint32_t left = shared_b[i];
      const std::uint32_t right = shared_a[i];
      FactPairList mrg_diff(file, true);
      Match_CompareMrgFacts(file, left, right, mrg_diff.address(), nullptr, mrg_diff.capacity());
      FactPair* list = *mrg_diff.address();
      // Marriages without differences get no rows, not even a heading, and so must be passed on
      // through set.plain.
      if (list[0].code == 0) {
        set.plain.push_back({left, right});
        continue;
      }
      MergeDlg_SortDifferences(file, list);
      if (!rows.empty()) {
        MergeRow separator;
        separator.code = kSeparatorFull;
        rows.push_back(separator);
      }
      MergeRow heading = info_row(kCodeSharedSpouse, 0);
      // The heading carries the same kind and records as the facts below it, so
      // MergeDlg_MrgChoices can start at it and take the group in one run. Its pseudo code keeps
      // it out of the list.
      heading.kind = kRowMrgInfo;
      heading.left_record = left;
      heading.right_record = right;
      rows.push_back(heading);
      for (const FactPair* p = list; p->code != 0; ++p) {
        MergeRow row = info_row(p->code, p->index);
        row.offset = p->offset;
        row.left_record = left;
        row.right_record = right;
        if (custom(p->code)) {
          row.kind = kRowMrgInfo;
          row.composite = 1;
        } else {
          row.kind = kRowMrgChoice;
          row.choice = 1;
        }
        rows.push_back(row);
      }
    }
  }
  return set;
}

std::string MergeDlg_RowLabel(FamilyFile* file, const MergeRow& row, bool first_of_code) {
  std::string label;
  switch (row.kind) {
    case kRowSeparator:
      return {};
    case kRowParent:
      // Only the first row of pairs 0 and 1 has a label; the second parent and all pairs from 2 on
      // stand beneath it without one.
      if (row.sub != 0 || row.code > 1) return {};
      return String_Load(row.code == 0 ? kStrCompareParents : kStrCompareOtherParents);
    default:
      break;
  }
  if (row.code == IND_SPOUSE) {
    label = String_Load(kStrCompareSpouse);
  } else if (row.code == kCodeOtherMarriage) {
    if (!first_of_code) return {};
    label = String_Load(kStrCompareOtherSpouses);
  } else if (row.code == kCodeSharedSpouse) {
    label = Fact_LabelText(file, 0, 0, IND_SPOUSE, 5, 0, 0, 0, 0);
  } else {
    // The comparison relies on the order of the enum: both marriage kinds come last, and they hand
    // over the right marriage for the label.
    label = Fact_LabelText(file, 0, row.kind >= kRowMrgChoice ? row.right_record : 0, row.code, 5,
                           0, 0, 0, 0);
  }
  MergeDlg_TrimLineEnd(&label);
  // The match is exact and in lower case. "Birth date" loses its last word and then the space,
  // leaving "Birth"; with value index 2 it becomes "Birth (alt 2):".
  if (label.size() >= 4 && label.compare(label.size() - 4, 4, "date") == 0) {
    label.erase(label.size() - 4);
    while (!label.empty() && label.back() == ' ') label.pop_back();
  }
  if (row.value_index != 0) {
    // The longest result, " (alt 65535):", takes 13 characters and the end mark, so 24 bytes are
    // enough.
    char alt[24];
    std::snprintf(alt, sizeof alt, " (alt %u):", unsigned(row.value_index));
    label += alt;
  }
  return label;
}

std::string MergeDlg_RowText(FamilyFile* file, std::uint32_t b, std::uint32_t a,
                             const MergeRow& row, int side) {
  if (row.kind == kRowSeparator) return {};
  std::uint32_t ind = side == 0 ? b : a;
  const std::uint32_t record = side == 0 ? row.left_record : row.right_record;
  std::uint32_t code = row.code;
  std::uint32_t mrg = 0;
  std::string text;
  if (row.kind == kRowParent) {
    if (record == 0) return {};
    // From here on the parent is treated as an individual whose name is wanted; the same change of
    // ind and code serves the spouse rows below.
    ind = row.sub == 0 ? Mrg_GetHusband(file, record) : Mrg_GetWife(file, record);
    code = IND_NAME;
  } else if (code == kCodeOtherMarriage || code == kCodeSharedSpouse) {
    ind = record != 0 ? Mrg_GetSpouseOf(file, ind, record) : 0;
    code = IND_NAME;
  } else if (code == IND_SPOUSE) {
    // The spouse of the preferred marriage, by name.
    ind = Ind_GetSpouse(file, ind, IND_SPOUSE);
    code = IND_NAME;
  } else if (row.kind == kRowMrgChoice || row.kind == kRowMrgInfo) {
    mrg = record;
    // Clearing ind makes value_text read the marriage and skip its branches for individuals.
    ind = 0;
  }
  // Catches a missing parent or spouse and a marriage row without a record, so that side stays
  // empty.
  if (ind == 0 && mrg == 0) return {};
  if ((code >= IND_STREET_1 && code <= IND_PHONE) || code == IND_CITYSTZIP ||
      code == IND_ADDR_MULTILINE || code == IND_ZIPCITY) {
    text = Ind_GetFactText(file, ind, code, row.value_index);
  } else if (row.composite != 0) {
    // A composite row joins up to three parts of the fact. A code from kNoSuchPart up means that
    // the fact lacks the part, and a part with the same code as an earlier one is not shown twice.
    const FIELDCODE date = Field_FactPart(file, FIELDCODE(code), kValueDate);
    const FIELDCODE place = Field_FactPart(file, FIELDCODE(code), kValueTextLine);
    const FIELDCODE source = Field_FactPart(file, FIELDCODE(code), kValueCitationList);
    text = value_text(file, ind, mrg, date, MergeDlg_FieldStyle(file, date), row.value_index);
    if (date == IND_NAME && text.empty()) text = String_Load(kStrCompareUnknownName);
    if (place != date && place < kNoSuchPart) {
      const std::string more = value_text(file, ind, mrg, place, 0, row.value_index);
      // The comma is added only between two texts: "1850" and "Oslo" give "1850, Oslo", while a
      // missing date gives just "Oslo".
      if (!text.empty() && !more.empty()) text += ", ";
      text += more;
    }
    if (source != date && source != place && source < kNoSuchPart) {
      const std::string more =
          value_text(file, ind, mrg, source, MergeDlg_FieldStyle(file, source), row.value_index);
      if (!text.empty() && !more.empty()) text += ",\r\n";
      text += more;
    }
  } else {
    text = value_text(file, ind, mrg, code, MergeDlg_FieldStyle(file, code), row.value_index);
    if ((code == IND_REF_NUM || code == MRG_REF_NUM) && text.empty()) {
      text = String_Load(kStrCompareNoRefNum);
    }
  }
  MergeDlg_TrimLineEnd(&text);
  return MergeDlg_TextWindow(std::move(text), row.offset);
}

std::vector<FactPair> MergeDlg_IndChoices(const std::vector<MergeRow>& rows) {
  std::vector<FactPair> out;
  for (const MergeRow& row : rows) {
    if (row.active == 0) continue;
    // A choice left on the right value is not listed. Active rows (20, choice 0), (21, choice 1)
    // and an information row 900 give 20, 900 and the end mark.
    if ((row.kind == kRowChoice && row.choice == 0) ||
        (row.kind == kRowInfo && !MergeRow_IsPseudo(row.code))) {
      out.push_back(FactPair{row.code, row.value_index, 0});
    }
  }
  out.push_back(FactPair{});
  return out;
}

std::vector<FactPair> MergeDlg_MrgChoices(const std::vector<MergeRow>& rows, std::size_t begin,
                                          std::size_t* end) {
  std::vector<FactPair> out;
  std::size_t i = begin;
  for (; i < rows.size(); ++i) {
    const MergeRow& row = rows[i];
    // If the row at begin is not a marriage row, the loop stops at once and *end equals begin, so
    // a caller walking the rows has to step past it itself.
    if (row.kind != kRowMrgChoice && row.kind != kRowMrgInfo) break;
    // Two shared marriages can be told apart by their records alone, so a group ends here even
    // without a separator between them.
    if (row.left_record != rows[begin].left_record ||
        row.right_record != rows[begin].right_record) {
      break;
    }
    // Inactive rows give no entry but still belong to the group, so *end moves past them.
    if (row.active == 0) continue;
    if ((row.kind == kRowMrgChoice && row.choice == 0) ||
        (row.kind == kRowMrgInfo && !MergeRow_IsPseudo(row.code))) {
      out.push_back(FactPair{row.code, row.value_index, 0});
    }
  }
  *end = i;
  out.push_back(FactPair{});
  return out;
}
