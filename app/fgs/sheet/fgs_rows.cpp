// The row groups the spouse block and the child rows share, and the row writer under them.
#include "app/fgs/sheet/fgs_rows.h"

#include <algorithm>
#include <string>

#include "app/fgs/sheet/fgs_sheet.h"
#include "app/names/prefs_locale.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_text.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/relationship/relation_text.h"
#include "app/store/field_table.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// Lays out facts, names and spouses as rows of labels and values, running the same code to measure
// and to draw. FgsBlock_Options turns an item's option bits into flags, FgsBlock_RowContext joins
// them with the drawing objects, and FgsBlock_RowState holds the moving y and its limit. Within a
// row, FgsRowWriter::Begin comes first, then values, labels and text at one y, then Advance moves
// below the tallest of them. Row groups that return bool give false when a source does not fit,
// and the caller must then stop laying rows.
constexpr std::uint32_t kFixedPictureItem = 143;
// Preferred-picture positions of a record's attachment list: the sheet's own, then the first
// and second choice.
constexpr std::uint32_t kSheetPicture = 2;
constexpr int kLdsPlaceChars = 9;

// The columns of a row by role in one of the two column sets.
struct RowColumns {
  int label, value, placeLabel, place;
};
constexpr RowColumns kSpouseColumns{0, 1, 2, 3};
// Child rows keep the same four roles, each one column further right than in the spouse block.
constexpr RowColumns kChildColumns{1, 2, 3, 4};

// One fact row of three fields: the value (a date or description), its place and its source.
struct FactRow {
  std::uint32_t value;
  std::uint32_t place;
  // A source code of 0 means the fact has no source row; a place code of 0 draws no place, though
  // its label may still appear in a questionnaire.
  std::uint32_t source;
  std::uint32_t placeLabel;  // the field whose label names the place
};

// Decides whether a missing source still gets its label: the first choice leaves it out, the
// second prints it when empty labels are on.
enum class SourceLabel { kWhenPresent, kWhenPresentOrEmptyLabels };

// Steps 1 to 5 of a fact row for value i of count; numbered labels when count is above 1.
bool lay_fact_row(const FgsRowContext& c, FgsRowState& s, std::uint32_t record,
                  std::uint32_t marriage, const FactRow& f, int i, int count, const RowColumns& col,
                  SourceLabel source_label, bool numbered_source) {
  FgsRowWriter w(c, s);
  w.Begin();
  const int label_count = count > 1 ? count : 1;
  // The value is drawn before its label because the result decides whether the label is wanted at
  // all.
  const bool value = w.Value(f.value, record, marriage, c.dateFormat, col.value, i, false);
  if (value || c.emptyLabels) w.Label(f.value, record, marriage, col.label, i, label_count);
  // Read before the place is drawn, so a place that runs taller does not enter rowHeight.
  if (value && w.Height() != 0) s.rowHeight = w.Height();
  const bool place = w.Value(f.place, record, marriage, 0, col.place, i, false);
  // A place without a date still needs the fact's name beside it. With empty labels on, the label
  // has already been drawn above, and a second one would overprint it.
  if (!value && place && !c.emptyLabels) {
    w.Label(f.value, record, marriage, col.label, i, label_count);
  }
  // The place label is passed a count of 1, so it stays unnumbered even when the fact has several
  // values.
  if (place || c.emptyLabels) w.Label(f.placeLabel, record, marriage, col.placeLabel, i, 1);
  w.Advance();
  if (!c.sources || f.source == 0) return true;
  // The source gets a row of its own, in the same column as the value.
  w.Begin();
  const bool source = w.Value(f.source, record, marriage, 0, col.value, i, false);
  if (source || (source_label == SourceLabel::kWhenPresentOrEmptyLabels && c.emptyLabels)) {
    w.Label(f.source, record, marriage, col.label, i, numbered_source ? label_count : 1);
  }
  // Checked before Advance, so on failure y still stands at the source's row.
  if (!w.SourceFits()) return false;
  w.Advance();
  return true;
}

// A row of labels alone, for a fact the record has no value of, in the questionnaire.
void lay_empty_labels(const FgsRowContext& c, FgsRowState& s, std::uint32_t date_code,
                      std::uint32_t place_code, const RowColumns& col) {
  FgsRowWriter w(c, s);
  w.Begin();
  // Record and marriage are 0 because the labels belong to the field and not to stored data.
  w.Label(date_code, 0, 0, col.label);
  w.Label(place_code, 0, 0, col.placeLabel);
  w.Advance();
}

// Every value of a basic fact's row (value 0 only when preferred), with its labels alone when
// there is none and the questionnaire is on.
bool lay_basic(const FgsRowContext& c, FgsRowState& s, std::uint32_t record, std::uint32_t marriage,
               const FactRow& f, int count, const RowColumns& col, SourceLabel source_label,
               bool numbered_source) {
  // The count is not consulted here: value 0 is tried even for a fact with no values, and
  // lay_fact_row prints the bare labels if the questionnaire is on. A count of 1 keeps the label
  // unnumbered.
  if (c.preferredOnly) {
    return lay_fact_row(c, s, record, marriage, f, 0, 1, col, SourceLabel::kWhenPresent, false);
  }
  if (count <= 0) {
    if (c.emptyLabels) lay_empty_labels(c, s, f.value, f.placeLabel, col);
    // Nothing to lay counts as success; false is kept for rows that do not fit.
    return true;
  }
  for (int i = 0; i < count; ++i) {
    if (!lay_fact_row(c, s, record, marriage, f, i, count, col, source_label, numbered_source)) {
      return false;
    }
  }
  return true;
}

// Copies the text into a string of its own, with no person or no text giving an empty string.
std::string name_of(FamilyFile* file, std::uint32_t individual, std::uint32_t format) {
  if (individual == 0) return "";
  const char* t =
      Fact_Text(file, individual, 0, 0, 0, 0, IND_NAME, format, 0, IND_NAME, 0, 0, 0, 0, 0, 0, 0);
  return t != nullptr ? t : "";
}

// The kind flags after one more union of the list (the list form's rule).
void note_kind(int kind, int* all_kind3, int* all_kind4) {
  // Both flags must start at 1, and each union can just clear them. Kinds 4 and 4 leave all_kind4
  // set, while 3 followed by 4 clears both, which leads to the general spouse label.
  if (kind == 3) {
    *all_kind4 = 0;
  } else {
    *all_kind3 = 0;
    if (kind != 4) *all_kind4 = 0;
  }
}

// No marriage gives kind 0, which matches neither 3 nor 4.
int kind_of(FamilyFile* file, std::uint32_t marriage) {
  return marriage != 0 ? Mrg_GetKind(file, marriage, MRG_KIND) : 0;
}

}  // namespace

// ---- The row writer ----

void FgsRowWriter::Begin() {
  // A y of 0 means nothing has been placed yet, so drawing starts below the header. Measuring
  // keeps 0, so that the header is not counted into the height.
  if (s_.y == 0 && c_.pass != kFgsMeasure) s_.y = c_.view->headerHeight;
  c_.box->height = 0;
}

// Draws one value at the current y and tells whether there was anything to draw. Just a drawn
// value is kept for the row height, and the shared box is cleared before and after so that one
// field's height does not leak into the next. Code 0 draws nothing and returns false.
bool FgsRowWriter::Value(std::uint32_t code, std::uint32_t record, std::uint32_t marriage,
                         std::uint32_t format, int column, int value_index, bool bold) {
  if (code == 0) return false;
  c_.box->height = 0;
  const int r =
      FGSheet_DrawFactValue(c_.view, c_.ctx, c_.box, c_.text, 0, c_.index, code, record, marriage,
                            format, column, s_.y, bold ? 1 : 0, c_.pass, value_index);
  if (r != 0) Keep();
  c_.box->height = 0;
  return r != 0;
}

// Unlike Value, this keeps the height whatever happens, since a label does not depend on the
// record holding data.
void FgsRowWriter::Label(std::uint32_t code, std::uint32_t record, std::uint32_t marriage,
                         int column, int value_index, int value_count, bool bold) {
  if (code == 0) return;
  c_.box->height = 0;
  FGSheet_DrawLabel(c_.view, c_.ctx, c_.box, c_.text, c_.index, code, record, marriage, column,
                    s_.y, bold ? 1 : 0, c_.pass, value_index, value_count);
  Keep();
  c_.box->height = 0;
}

// A null pointer is drawn as an empty string.
void FgsRowWriter::Text(const char* chars, int column, std::uint32_t justification, bool bold) {
  c_.box->height = 0;
  FGSheet_DrawText(c_.view, c_.ctx, c_.box, c_.text, c_.index, chars != nullptr ? chars : "",
                   column, justification, s_.y, bold ? 1 : 0, c_.pass);
  Keep();
  c_.box->height = 0;
}

void FgsRowWriter::Advance() {
  // FGSheet_AdvanceY takes its step from the box, so the row's tallest height is put there first.
  c_.box->height = tallest_;
  FGSheet_AdvanceY(c_.box, &s_.y);
  tallest_ = 0;
  // lastY follows y while it stays within the limit. With a limit of 1000, a y of 1100 leaves
  // lastY at the end of the last row that fitted.
  if (s_.y <= s_.limit) s_.lastY = s_.y;
}

bool FgsRowWriter::SourceFits() {
  // Measuring has no page end to respect, so it passes in every case.
  if (c_.pass == kFgsMeasure || tallest_ <= s_.limit) return true;
  // The failure is marked on the first item, not on the item being laid; the false result tells
  // the row group to stop.
  if (c_.view->itemCount > 0) c_.view->items[0].fits = 0;
  return false;
}

// ---- Row groups ----

bool FgsRows_Fact(const FgsRowContext& c, FgsRowState& s, std::uint32_t record,
                  std::uint32_t marriage, int value_count, std::uint32_t fact_code,
                  bool spouse_columns) {
  FamilyFile* file = FGSheet_File(c.view);
  // A fact without values or without a code lays no rows and still succeeds.
  if (file == nullptr || value_count <= 0 || fact_code == 0) return true;
  const auto code = static_cast<FIELDCODE>(fact_code);
  // The place label comes from IND_LINE_0 whichever fact is shown, so these facts share one
  // wording for the place.
  const FactRow f{fact_code, static_cast<std::uint32_t>(Field_FactPart(file, code, kFgsPartPlace)),
                  static_cast<std::uint32_t>(Field_FactPart(file, code, kFgsPartSource)),
                  IND_LINE_0};
  // A part the fact does not have comes back as the code itself: no such line.
  FactRow row = f;
  if (row.place == fact_code) row.place = 0;
  if (row.source == fact_code) row.source = 0;
  const RowColumns& col = spouse_columns ? kSpouseColumns : kChildColumns;
  // With preferredOnly one row is laid for value 0, and the count of 1 passed along keeps its
  // label unnumbered.
  const int count = c.preferredOnly ? 1 : value_count;
  for (int i = 0; i < count; ++i) {
    if (!lay_fact_row(c, s, record, marriage, row, i, c.preferredOnly ? 1 : value_count, col,
                      SourceLabel::kWhenPresent, false)) {
      return false;
    }
  }
  return true;
}

// Lays birth, marriage and death in that order, and stops at the first group that does not fit.
// Spouse blocks show the couple's marriage in one block, while child rows show the marriage passed
// in.
bool FgsRows_BasicFacts(const FgsRowContext& c, FgsRowState& s, std::uint32_t record,
                        std::uint32_t marriage, bool spouse_layout) {
  FamilyFile* file = FGSheet_File(c.view);
  if (file == nullptr) return true;
  const RowColumns& col = spouse_layout ? kSpouseColumns : kChildColumns;
  const FactRow birth{IND_DATE_0, IND_LINE_0, IND_SOURCE_0, IND_LINE_0};
  const FactRow wedding{MRG_DATE_0, MRG_LINE_0, MRG_SOURCE_0, MRG_LINE_0};
  const FactRow death{IND_DATE_1, IND_LINE_1, IND_SOURCE_1, IND_LINE_1};
  // Without a record the count is 0, so the questionnaire gets the labels alone.
  const int births = record != 0 ? Fact_ValueCount(file, record, 0, IND_DATE_0) : 0;
  if (!lay_basic(c, s, record, 0, birth, births, col, SourceLabel::kWhenPresent, false)) {
    return false;
  }
  if (spouse_layout) {
    const std::uint32_t husband = marriage != 0 ? Mrg_GetHusband(file, marriage) : 0;
    const std::uint32_t wife = marriage != 0 ? Mrg_GetWife(file, marriage) : 0;
    // The couple's marriage stands once, in the husband's block; a marriage without a husband
    // shows it in the empty husband block of the questionnaire.
    const bool couple = marriage != 0 && (record == husband || (husband == 0 && record != wife));
    // With husband 4 and wife 7 this holds for record 4 and not for 7. With no husband it holds
    // for record 0, the empty block, and still not for the wife.
    if (couple) {
      FIELDCODE variant = Field_MrgFactVariant(file, marriage, MRG_DATE_0);
      // A zero variant falls back to the plain marriage date, so the count has a real field code.
      if (variant == 0) variant = MRG_DATE_0;
      const int weddings = Fact_ValueCount(file, 0, marriage, variant);
      if (!lay_basic(c, s, 0, marriage, wedding, weddings, col, SourceLabel::kWhenPresent, false)) {
        return false;
      }
    } else if (marriage == 0 && c.emptyLabels && c.view->items[c.index].subIndex == 0) {
      // Limited to sub-index 0 so that blocks with other sub-indexes do not repeat the empty
      // marriage labels.
      lay_empty_labels(c, s, MRG_DATE_0, MRG_LINE_0, col);
    }
  } else if ((marriage == 0 && c.emptyLabels) || !c.allSpouses) {
    // One unnumbered marriage row, laid when the child's other spouses are not listed, or as empty
    // labels in a questionnaire for a child without a marriage.
    if (!lay_fact_row(c, s, 0, marriage, wedding, 0, 1, col, SourceLabel::kWhenPresent, false)) {
      return false;
    }
  }
  const int deaths = record != 0 ? Fact_ValueCount(file, record, 0, IND_DATE_1) : 0;
  // Death differs from birth and marriage: its source label also appears empty in the
  // questionnaire, and is numbered like its values.
  return lay_basic(c, s, record, 0, death, deaths, col, SourceLabel::kWhenPresentOrEmptyLabels,
                   true);
}

// Returns the spouses' names joined by commas, or the one spouse of the given marriage, and
// reports through the two flags whether the unions are all of kind 3 or all of kind 4.
// FgsRows_SpouseLabel takes those flags to pick the matching word.
std::string FgsRows_SpouseList(FgsView* view, bool exclude, std::uint32_t individual,
                               std::uint32_t marriage, bool all_spouses, int* all_kind3,
                               int* all_kind4, std::uint32_t name_format) {
  FamilyFile* file = FGSheet_File(view);
  std::string text;
  if (file == nullptr) return text;
  const std::uint32_t n = individual != 0 ? Ind_GetMarriageCount(file, individual) : 0;
  if (all_spouses) {
    // The flags are raised here just for more than one marriage. With a single one the loop can do
    // no more than clear them, so the caller must give them starting values.
    if (n > 1) *all_kind3 = *all_kind4 = 1;
    for (std::uint32_t i = 1; i <= n; ++i) {
      const std::uint32_t m = Ind_GetMarriage(file, individual, i);
      // Skipped before its kind is noted, so the excluded marriage does not influence the label.
      if (m == 0 || (exclude && m == marriage)) continue;
      note_kind(kind_of(file, m), all_kind3, all_kind4);
      const std::string name = name_of(file, Mrg_GetSpouseOf(file, individual, m), name_format);
      if (!text.empty()) text += ", ";
      text += name;
    }
    return text;
  }
  // Without a marriage both flags keep the caller's values.
  if (marriage == 0) return text;
  const int kind = kind_of(file, marriage);
  *all_kind3 = kind == 3 ? 1 : 0;
  *all_kind4 = kind == 3 ? 0 : (kind == 4 ? 1 : 0);
  // The kind flags above are set even when exclude leaves the name out, so the label can still be
  // chosen.
  if (!exclude) text = name_of(file, Mrg_GetSpouseOf(file, individual, marriage), name_format);
  return text;
}

std::string FgsRows_SpouseLabel(FgsView* view, std::uint32_t individual, std::uint32_t marriage,
                                bool all_spouses, int all_kind3, int all_kind4) {
  FamilyFile* file = FGSheet_File(view);
  const std::uint32_t n =
      file != nullptr && individual != 0 ? Ind_GetMarriageCount(file, individual) : 0;
  // Kind 3 is tested first, so it wins if both flags are set.
  const unsigned single = all_kind3 ? kFgsStrFriend : all_kind4 ? kFgsStrPartner : kFgsStrSpouse;
  if (n <= 1) return String_Load(single);
  if (all_spouses) {
    return String_Load(all_kind3 ? kFgsStrFriends : all_kind4 ? kFgsStrPartners : kFgsStrSpouses);
  }
  // Starts one past the end, so a marriage not found in the list counts as the next one. With
  // three marriages, the second gives 2 and an unknown one gives 4.
  std::uint32_t k = n + 1;
  for (std::uint32_t i = 1; i <= n; ++i) {
    if (Ind_GetMarriage(file, individual, i) == marriage) {
      k = i;
      break;
    }
  }
  // The label is loaded apart from the format: String_Load's buffer is shared.
  const std::string label = String_Load(single);
  // Stays empty for the first marriage, which is therefore labelled without an ordinal.
  char ordinal[32] = "";
  if (k > 1)
    Relation_OrdinalText(static_cast<std::uint16_t>(std::min<std::uint32_t>(k, 0xFFFF)), ordinal);
  const std::string format = String_Load(kFgsStrOrdinalSpouse);
  return osprintf_string(format.c_str(), ordinal, label.c_str());
}

// Lays the source of the main name first and then the further names, each followed by its own
// source. The shown flag is overwritten by each row, so it ends up describing the last row laid
// and is left untouched when none is.
bool FgsRows_OtherNames(const FgsRowContext& c, FgsRowState& s, std::uint32_t record,
                        int value_index, bool all_facts, bool lds, int label_column,
                        int source_column, int name_column, bool* shown) {
  FamilyFile* file = FGSheet_File(c.view);
  FgsRowWriter w(c, s);
  if (c.sources && !lds) {
    w.Begin();
    *shown = w.Value(IND_NAME_SOURCE, record, 0, 0, source_column, value_index);
    // This source label appears just with a source, whereas those of the further names below also
    // appear empty in a questionnaire.
    if (*shown) w.Label(IND_NAME_SOURCE, record, 0, label_column);
    if (!w.SourceFits()) return false;
    w.Advance();
  }
  // Further names need the all-facts option and a real record; preferred-only and LDS sheets end
  // here.
  if (!all_facts || c.preferredOnly || lds || record == 0 || file == nullptr) return true;
  const int names = Fact_ValueCount(file, record, 0, IND_NAME);
  // Value 0 is the preferred name and is skipped. With three names, values 1 and 2 are laid and
  // their labels are given the full count of 3.
  for (int i = 1; i < names; ++i) {
    w.Begin();
    *shown = w.Value(IND_NAME, record, 0, c.nameFormat, name_column, i);
    if (*shown || c.emptyLabels) w.Label(IND_NAME, record, 0, label_column, i, names);
    w.Advance();
    if (!c.sources) continue;
    w.Begin();
    *shown = w.Value(IND_NAME_SOURCE, record, 0, 0, source_column, i);
    if (*shown || c.emptyLabels) w.Label(IND_NAME_SOURCE, record, 0, label_column);
    if (!w.SourceFits()) return false;
    w.Advance();
  }
  return true;
}

// ---- Shared by the blocks ----

FgsBlockOptions FgsBlock_Options(const FgsView* view, std::uint32_t index) {
  const FgsItem& item = view->items[index];
  const std::uint32_t o = item.options;
  FgsBlockOptions b;
  b.lds = view->ldsLayout != 0;
  // Printing an empty chart or using the LDS layout turns the questionnaire on whatever the item's
  // own bit says.
  b.questionnaire = (o & kFgsOptQuestionnaire) != 0 || FGSheet_PrintEmpty(view) || b.lds;
  b.allFacts = (o & kFgsOptAllFacts) != 0;
  b.burial = (o & kFgsOptBurialFacts) != 0 && !b.allFacts;
  // Burial facts give way to all facts, and the basic facts are the default when neither is
  // chosen. With none of the three bits set, basic comes out true.
  b.basic = (o & kFgsOptBasicFacts) != 0 || (!b.allFacts && !b.burial);
  b.refNumbers = (o & kFgsOptRefNumbers) != 0 && !b.lds;
  b.preferredOnly = (o & kFgsOptPreferredOnly) != 0;
  b.sources = (o & kFgsOptSources) != 0 && !b.lds;
  b.allSpouses = (o & kFgsOptAllSpouses) != 0;
  b.pictures = (o & kFgsOptPictures) != 0 && !b.lds;
  // The stored choice counts from 0 and the selector from 1, so a stored 5 becomes the 6 that
  // FgsBlock_PictureOf tests for.
  b.pictureSelector = static_cast<int>((o & kFgsOptMissingMask) >> kFgsOptMissingShift) + 1;
  return b;
}

// Carries the item's index and not its address, so the context stays usable if the item array
// moves. The drawing objects are borrowed from the caller and must outlive it.
FgsRowContext FgsBlock_RowContext(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                                  std::uint32_t index, int pass, const FgsBlockOptions& o) {
  FamilyFile* file = FGSheet_File(view);
  FgsRowContext c;
  c.view = view;
  c.ctx = ctx;
  c.box = box;
  c.text = text;
  c.index = index;
  c.pass = pass;
  c.nameFormat = o.lds ? kFgsLdsNameFormat : kFgsNameFormat;
  // LDS sheets use a fixed date format; others follow the file's preference, or 0 without a file.
  c.dateFormat = o.lds ? kFgsLdsDateFormat : (file != nullptr ? Prefs_GetDateFormat(file) : 0);
  c.emptyLabels = o.questionnaire;
  c.sources = o.sources;
  c.preferredOnly = o.preferredOnly;
  c.allSpouses = o.allSpouses;
  return c;
}

FgsRowState FgsBlock_RowState(const FgsView* view, std::uint32_t index, std::int32_t y) {
  FgsRowState s;
  // lastY starts at y, so it is a valid position even when no row fits.
  s.y = s.lastY = y;
  s.limit = view->items[index].limit - kFgsTextMargin;
  return s;
}

// Measures a name's height without leaving a trace in the item or the box.
std::int32_t FgsBlock_NameHeight(const FgsRowContext& c, std::uint32_t record, int column,
                                 int value_index, bool bold) {
  FgsColumn& placed = c.view->items[c.index].columns[std::clamp(column, 0, kFgsColumns - 1)];
  // The measuring call goes through the item's own column entry, so the entry is saved here and
  // put back afterwards; otherwise the measured placement would replace the real one.
  const FgsColumn kept = placed;
  c.box->height = 0;
  FGSheet_DrawFactValue(c.view, c.ctx, c.box, c.text, 0, c.index, IND_NAME, record, 0, c.nameFormat,
                        column, 0, bold ? 1 : 0, kFgsMeasure, value_index);
  placed = kept;
  const std::int32_t h = c.box->height;
  c.box->height = 0;
  return h;
}

void FgsBlock_RuleBelow(const FgsRowContext& c, FgsRowState& s, std::int32_t thickness) {
  const std::int32_t step = thickness + 144;
  if (s.y == 0 && c.pass != kFgsMeasure) s.y = c.view->headerHeight;
  // With a limit of 1000 and a thickness of 20 the step is 164: from y 800 the rule is drawn, as
  // 964 fits, while from 850 it would reach 1014, so y moves on and no rule is drawn.
  if (s.y < 1 || s.limit < s.y + step) {
    s.y += step;
  } else {
    // Takes y by address, so the drawing call moves it itself.
    FGSheet_DrawRule(c.view, c.ctx, thickness, &s.y, c.pass);
  }
  if (s.y <= s.limit) s.lastY = s.y;
}

// Finds a custom fact by its label text and returns the field code of the part asked for. No file
// and no such fact both give 0, which the row writer treats as nothing to draw.
std::uint32_t FgsRows_CustomInd(FgsView* view, unsigned label_id, int part) {
  FamilyFile* file = FGSheet_File(view);
  if (file == nullptr) return 0;
  const std::string label = String_Load(label_id);
  const FIELDCODE code = Fact_FindCustomInd(file, label.c_str(), part);
  return code == kNoSuchFact ? 0 : static_cast<std::uint32_t>(code);
}

// The same lookup among marriage facts, with 0 again meaning none.
std::uint32_t FgsRows_CustomMrg(FgsView* view, unsigned label_id, int part) {
  FamilyFile* file = FGSheet_File(view);
  if (file == nullptr) return 0;
  const std::string label = String_Load(label_id);
  const FIELDCODE code = Fact_FindCustomMrg(file, label.c_str(), part);
  return code == kNoSuchFact ? 0 : static_cast<std::uint32_t>(code);
}

// Fills three neighbouring columns from first on: the fixed text, the date and the place. The
// caller opens and closes the row, since w is passed in with its row already running.
void FgsRows_LdsRight(const FgsRowContext& c, FgsRowWriter& w, std::uint32_t date_code,
                      std::uint32_t record, std::uint32_t marriage, unsigned text_id, int first) {
  w.Text(String_Load(text_id), first, kAlignLeft);
  // The fixed text stays on the sheet even when the fact does not exist in the file.
  if (date_code == 0) return;
  FamilyFile* file = FGSheet_File(c.view);
  w.Value(date_code, record, marriage, c.dateFormat, first + 1);
  const auto place = static_cast<std::uint32_t>(
      Field_FactPart(file, static_cast<FIELDCODE>(date_code), kFgsPartPlace));
  // A result equal to the date's own code means the fact has no place part; without this test the
  // date would be printed again as a place.
  if (place == 0 || place == date_code) return;
  const char* t =
      Fact_Text(file, record, marriage, 0, 0, 0, place, 0, 0, place, 0, 0, 0, 0, 0, 0, 0);
  std::string cut = t != nullptr ? t : "";
  // The place column takes nine characters, so a place of twelve loses its last three.
  if (cut.size() > kLdsPlaceChars) cut.resize(kLdsPlaceChars);
  if (!cut.empty()) w.Text(cut, first + 2, kAlignLeft);
}

// Prefers the LDS baptism and turns to the plain one when the first is undefined or has no value
// for this person, provided the plain one has a value. Otherwise the LDS code is returned, which
// may be 0.
std::uint32_t FgsRows_LdsBaptism(FgsView* view, std::uint32_t record) {
  FamilyFile* file = FGSheet_File(view);
  std::uint32_t right = FgsRows_CustomInd(view, kFgsFactLdsBaptism, kFgsPartDate);
  if (file != nullptr && record != 0 &&
      (right == 0 || !Fact_HasValueAt(file, record, FIELDCODE(right), 0))) {
    const std::uint32_t plain = FgsRows_CustomInd(view, kFgsFactBaptism, kFgsPartDate);
    if (plain != 0 && Fact_HasValueAt(file, record, FIELDCODE(plain), 0)) right = plain;
  }
  return right;
}

// Lays a date and place into a row the caller has begun and will advance. The result speaks for
// the date alone, so a place without a date still returns false.
bool FgsRows_DatePlace(const FgsRowContext& c, FgsRowWriter& w, std::uint32_t date,
                       std::uint32_t place, std::uint32_t record, std::uint32_t marriage,
                       bool spouse_columns) {
  const RowColumns& col = spouse_columns ? kSpouseColumns : kChildColumns;
  const bool value = w.Value(date, record, marriage, c.dateFormat, col.value);
  if (value || c.emptyLabels) w.Label(date, record, marriage, col.label);
  const bool at = w.Value(place, record, marriage, 0, col.place);
  if (at || c.emptyLabels) w.Label(place, record, marriage, col.placeLabel);
  return value;
}

std::uint32_t FgsBlock_PictureOf(FgsView* view, std::uint32_t index, std::uint32_t record,
                                 int selector) {
  FamilyFile* file = FGSheet_File(view);
  if (file == nullptr) return 0;
  std::uint32_t chosen = 0;
  if (record != 0) {
    // A person's own picture comes first; the marriage's picture is looked up just when the block
    // has no record.
    chosen = Ind_GetAttach(file, record, IND_ATTCHS, kSheetPicture);
  } else if (view->marriage != 0) {
    chosen = Mrg_GetAttach(file, view->marriage, MRG_ATTCHS, kSheetPicture);
  }
  // Selector 6 replaces a missing picture with the one stored in the style set for this item's
  // field position. With other selectors 0 is returned, and the caller must deal with the missing
  // picture.
  if (chosen == 0 && selector == 6) {
    const StyleSet set = View_ItemsSet(&view->head);
    chosen = Style_GetValue(file, set, 0, 0,
                            StyleKey_Make(kFixedPictureItem, view->items[index].fieldPosition));
  }
  return chosen;
}
