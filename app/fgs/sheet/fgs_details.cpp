// The detail sections that follow the standard page for every person of the family: the person
// header, lineage, address, medical section and the marriage facts header. Each section is a
// framed list of labelled values: a thin rule above and below, and (but for the medical section)
// a vertical rule at the right edge of the label column between them.
//
// Only the lineage is cut across pages; the address, medical and marriage header sections are
// moved whole to the next page by the splitter when they do not fit below other items.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "app/fgs/sheet/fgs_blocks.h"
#include "app/fgs/sheet/fgs_rows.h"
#include "app/fgs/sheet/fgs_sheet.h"
#include "app/records/family_links.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/store/field_table.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kStrNeitherSpouse = 16034;
constexpr unsigned kStrMarriageHeading = 16039;
constexpr unsigned kStrAddressHeading = 16040;
constexpr unsigned kStrMedicalHeading = 16041;
constexpr unsigned kStrMedicalNotesHeading = 16042;
constexpr unsigned kStrUnionHeading = 16080;
// Columns of the detail sections: labels and values, and the medical section's own pairs.
constexpr int kLabelColumn = 0;
constexpr int kValueColumn = 1;
constexpr int kMedHeadingColumn = 2;
constexpr int kMedSizeLabelColumn = 3;
constexpr int kMedSizeColumn = 4;
constexpr int kMedCauseLabelColumn = 5;
constexpr int kMedCauseColumn = 6;
constexpr int kMedNotesColumn = 7;
constexpr int kNameMeasureColumn = 10;

// The rows' context of a detail section: labels of empty fields (forced on for a print-empty
// sheet) and sources from the item's own options.
FgsRowContext detail_context(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                             std::uint32_t index, int pass) {
  FgsBlockOptions o;
  o.lds = view->ldsLayout != 0;
  FgsRowContext c = FgsBlock_RowContext(view, ctx, box, text, index, pass, o);
  const std::uint32_t options = view->items[index].options;
  c.emptyLabels = (options & kFgsDetailEmptyLabels) != 0 || FGSheet_PrintEmpty(view);
  c.sources = (options & kFgsDetailSources) != 0;
  c.preferredOnly = (options & kFgsDetailPreferredOnly) != 0;
  return c;
}

bool is_union(FamilyFile* file, std::uint32_t marriage) {
  if (file == nullptr || marriage == 0) return false;
  const int kind = Mrg_GetKind(file, marriage, MRG_KIND);
  return kind == 3 || kind == 4;
}

// One labelled row: the value in the value column, its label beside it when the value is not
// empty or labels of empty fields are on. True when the value had a text.
bool labelled_row(const FgsRowContext& c, FgsRowWriter& w, std::uint32_t code, std::uint32_t record,
                  std::uint32_t marriage, std::uint32_t format) {
  w.Begin();
  const bool shown = w.Value(code, record, marriage, format, kValueColumn);
  if (shown || c.emptyLabels) w.Label(code, record, marriage, kLabelColumn);
  return shown;
}

// A top rule at the section's entry y (at the page header when it enters at 0 or above the
// page); the frame top below it.
std::int32_t top_rule(const FgsRowContext& c, FgsRowState& s) {
  if (c.pass != kFgsMeasure && s.y <= 0) s.y = c.view->headerHeight;
  FGSheet_DrawRule(c.view, c.ctx, kFgsThinRule, &s.y, c.pass);
  s.lastY = s.y;
  return s.y;
}

// The section's bottom rule and, unless it has none, the vertical rule beside its labels.
void close_frame(const FgsRowContext& c, FgsRowState& s, std::int32_t frame_top, bool column_rule) {
  FGSheet_DrawRule(c.view, c.ctx, kFgsThinRule, &s.y, c.pass);
  if (!column_rule) return;
  std::int32_t top = frame_top;
  std::int32_t bottom = s.y;
  FGSheet_DrawColumnRule(c.view, c.ctx, kFgsThinRule, c.index, kLabelColumn, &top, &bottom, c.pass);
}

// The ending of a section that is moved whole: 0 when its rows ended above the limit, else the
// y of the last row that did (the splitter then moves the section to the next page).
int whole_section_end(const FgsRowContext& c, FgsRowState& s, std::int32_t frame_top,
                      bool column_rule) {
  int result = 0;
  if (c.pass != kFgsMeasure && s.y >= s.limit) {
    s.y = s.lastY;
    result = std::max(1, s.lastY);
  }
  close_frame(c, s, frame_top, column_rule);
  return result;
}

std::string section_heading(unsigned id) { return String_Load(id); }

// A section moved whole, opened at its entry y: its rows, its top rule and its bold heading.
struct Section {
  Section(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text, std::uint32_t index, int pass,
          std::int32_t y, unsigned heading, int column, std::uint32_t justification)
      : c(detail_context(view, ctx, box, text, index, pass)),
        s(FgsBlock_RowState(view, index, y)),
        w(c, s),
        frame_top(top_rule(c, s)) {
    w.Begin();
    w.Text(section_heading(heading), column, justification, true);
    w.Advance();
  }
  // The ending of a section moved whole, written back to the caller's y.
  int End(std::int32_t* y, bool column_rule) {
    const int result = whole_section_end(c, s, frame_top, column_rule);
    *y = s.y;
    return result;
  }
  const FgsRowContext c;
  FgsRowState s;
  FgsRowWriter w;
  const std::int32_t frame_top;
};

}  // namespace

// ---- Person header ----

int FgsBlock_PersonHeader(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                          std::uint32_t index, std::uint32_t person, std::uint32_t marriage,
                          std::int32_t* y, int close, int pass, int* break_request) {
  FamilyFile* file = FGSheet_File(view);
  const FgsRowContext c = detail_context(view, ctx, box, text, index, pass);
  FgsRowState s = FgsBlock_RowState(view, index, *y);
  FgsRowWriter w(c, s);
  const std::int32_t h = FgsBlock_NameHeight(c, person, kNameMeasureColumn, 0, false);
  if (pass != kFgsMeasure && break_request != nullptr && s.limit < s.y + 2 * h + 336) {
    // The header and the first line of what follows it stand together on one page.
    *break_request = 1;
    *y = s.limit;
    return 1;
  }
  if (pass != kFgsMeasure && s.y <= 0) s.y = view->headerHeight;
  const int mode = view->mode;
  const bool print_empty = FGSheet_PrintEmpty(view);
  if (mode == kFgsIndDetails || mode == kFgsIndNotes) {
    FGSheet_DrawRule(view, ctx, kFgsHeavyRule, &s.y, pass);
    w.Begin();
    w.Value(IND_NAME, person, 0, c.nameFormat, kValueColumn, 0, true);
    w.Advance();
    labelled_row(c, w, IND_AKA, person, 0, c.nameFormat);
    w.Advance();
    FGSheet_DrawRule(view, ctx, kFgsHeavyRule, &s.y, pass);
    *y = s.y;
    return 1;
  }
  if (mode == kFgsMrgFacts || mode == kFgsMrgNotes) {
    FGSheet_DrawRule(view, ctx, kFgsHeavyRule, &s.y, pass);
    if (print_empty) {
      for (const std::uint32_t code : {MRG_HUSBAND, MRG_WIFE}) {
        w.Begin();
        w.Label(code, 0, 0, kLabelColumn, 0, 1, true);
        w.Advance();
      }
    } else {
      std::uint32_t m = marriage;
      const bool spouse =
          view->personCount > 0 &&
          (person == view->persons[0] || (view->personCount > 1 && person == view->persons[1]));
      if (!spouse && file != nullptr && person != 0) m = Ind_GetPreferredParents(file, person);
      for (int role = 0; role < 2; ++role) {
        std::uint32_t partner = 0;
        if (m != 0 && file != nullptr) {
          partner = role == 0 ? Mrg_GetHusband(file, m) : Mrg_GetWife(file, m);
        }
        for (int k = 0; partner == 0 && m == 0 && k < 2 && k < view->personCount; ++k) {
          if (view->roles[k] == role) partner = view->persons[k];
        }
        const std::uint32_t label = role == 0 ? MRG_HUSBAND : MRG_WIFE;
        w.Begin();
        const bool shown = w.Value(IND_NAME, partner, 0, c.nameFormat, kValueColumn, 0, true);
        if (shown || c.emptyLabels) w.Label(label, 0, m, kLabelColumn, 0, 1, true);
        w.Advance();
      }
    }
    FGSheet_DrawRule(view, ctx, kFgsHeavyRule, &s.y, pass);
    *y = s.y;
    return 1;
  }
  // The sheet: the person's name framed like the sections below it.
  FGSheet_DrawRule(view, ctx, kFgsThinRule, &s.y, pass);
  const std::int32_t frame_top = s.y;
  const FgsItem& item = view->items[index];
  w.Begin();
  if (print_empty) {
    if (item.part == 0 || item.part == 1) {
      w.Label(item.part == 0 ? MRG_HUSBAND : MRG_WIFE, 0, 0, kLabelColumn, 0, 1, true);
    } else {
      w.Text(section_heading(kStrNeitherSpouse), kLabelColumn, kAlignRight, true);
    }
  } else {
    const bool shown = w.Value(IND_NAME, person, 0, c.nameFormat, kValueColumn, 0, true);
    int role = 2;
    for (int k = 0; k < 2 && k < view->personCount; ++k) {
      if (view->persons[k] == person && person != 0) role = view->roles[k];
    }
    if (role == 0 || role == 1) {
      if (shown || c.emptyLabels) {
        w.Label(role == 0 ? MRG_HUSBAND : MRG_WIFE, person, marriage, kLabelColumn, 0, 1, true);
      }
    } else {
      w.Text(section_heading(kStrNeitherSpouse), kLabelColumn, kAlignRight, true);
    }
  }
  w.Advance();
  // A header followed by a section of the same person is closed by that section's top rule.
  const bool next_other = index + 1 < view->itemCount && view->items[index + 1].record != person;
  std::int32_t closing = s.y;
  if (((close && pass != kFgsPaginate) || next_other) && s.y + kFgsThinRuleStep <= s.limit) {
    FGSheet_DrawRule(view, ctx, kFgsThinRule, &s.y, pass);
    closing = s.y;
  } else {
    s.y += kFgsThinRuleStep;
  }
  std::int32_t top = frame_top;
  std::int32_t bottom = s.y;
  FGSheet_DrawColumnRule(view, ctx, kFgsThinRule, index, kLabelColumn, &top, &bottom, pass);
  *y = closing;
  return 1;
}

// ---- Lineage ----

int FgsBlock_Lineage(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                     std::uint32_t index, std::uint32_t person, std::uint32_t marriage,
                     std::int32_t* y, int pass) {
  const FgsRowContext c = detail_context(view, ctx, box, text, index, pass);
  struct Row {
    std::uint32_t code;
    std::uint32_t format;
    bool source;
  };
  std::vector<Row> rows;
  if (view->mode != kFgsIndDetails) rows.push_back({IND_AKA, c.nameFormat, false});
  if (c.sources) rows.push_back({IND_NAME_SOURCE, 0, true});
  for (const auto& [date, line, source] : {std::tuple{IND_DATE_0, IND_LINE_0, IND_SOURCE_0},
                                           std::tuple{IND_DATE_1, IND_LINE_1, IND_SOURCE_1}}) {
    rows.push_back({static_cast<std::uint32_t>(date), c.dateFormat, false});
    rows.push_back({static_cast<std::uint32_t>(line), 0, false});
    if (c.sources) rows.push_back({static_cast<std::uint32_t>(source), 0, true});
  }
  for (const std::uint32_t code : {IND_PARENTAGES_1, IND_PARENTAGES_2, IND_REF_NUM}) {
    rows.push_back({code, 0, false});
  }
  // The measuring pass widens the columns to every row.
  FgsRowState s = FgsBlock_RowState(view, index, pass == kFgsMeasure ? 0 : *y);
  FgsRowWriter w(c, s);
  if (pass == kFgsMeasure) {
    for (const Row& r : rows) {
      labelled_row(c, w, r.code, person, marriage, r.format);
      w.Advance();
    }
    return 0;
  }
  // Entered above the page, the section continues: its rows as tall as the part placed on the
  // earlier pages were drawn there.
  const std::int32_t already = *y < 0 ? -*y : 0;
  const std::int32_t entry = *y < 0 ? 0 : *y;
  s.y = entry;
  const std::int32_t frame_top = top_rule(c, s);
  std::int32_t consumed = 0;
  std::int32_t placed = 0;
  bool cut = false;
  for (const Row& r : rows) {
    // Each row is laid out once to learn its height, and drawn only where it stands.
    FgsRowContext probe = c;
    probe.pass = kFgsPaginate;
    FgsRowState ps = s;
    FgsRowWriter pw(probe, ps);
    labelled_row(probe, pw, r.code, person, marriage, r.format);
    const std::int32_t h = pw.Height();
    if (r.source && h > s.limit) {
      if (pass == kFgsPaginate && view->itemCount > 0) view->items[0].fits = 0;
      *y = s.y;
      return 0;
    }
    if (consumed + h <= already) {
      consumed += h;
      continue;
    }
    if (s.y + h > s.limit) {
      cut = true;
      break;
    }
    labelled_row(c, w, r.code, person, marriage, r.format);
    w.Advance();
    consumed += h;
    placed += h;
  }
  const bool began_page = already > 0 || entry <= view->headerHeight;
  if (cut && placed == 0 && began_page) {
    // Not one row fits on a page of its own: the sheet cannot be laid out on this paper.
    if (pass == kFgsPaginate && view->itemCount > 0) view->items[0].fits = 0;
  }
  close_frame(c, s, frame_top, true);
  *y = s.y;
  if (!cut) return 0;
  // The dispatcher turns this into the height placed so far: from the page top when the
  // section began the page, else from where it entered (nothing placed: the section begins the
  // next page).
  return began_page ? placed : entry + placed;
}

// ---- Address ----

int FgsBlock_Address(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                     std::uint32_t index, std::uint32_t person, std::uint32_t marriage,
                     std::int32_t* y, int pass) {
  Section a(view, ctx, box, text, index, pass, *y, kStrAddressHeading, kLabelColumn, kAlignRight);
  a.s.lastY = std::min(a.s.y, a.s.limit);
  for (const std::uint32_t code : {IND_STREET_1, IND_STREET_2, IND_CITY, IND_STATE, IND_ZIP,
                                   IND_COUNTRY, IND_PHONE, IND_EMAIL}) {
    labelled_row(a.c, a.w, code, person, marriage, 0);
    a.w.Advance();
  }
  return a.End(y, true);
}

// ---- Medical ----

std::vector<std::string> FgsBlock_MedicalLines(const std::string& text) {
  // A CR ends a line, together with an LF or a second CR right after it; a lone LF ends one too.
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\r') {
      if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r')) ++i;
    } else if (ch != '\n') {
      line += ch;
      continue;
    }
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

int FgsBlock_Medical(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                     std::uint32_t index, std::uint32_t person, std::uint32_t marriage,
                     std::int32_t* y, int pass) {
  FamilyFile* file = FGSheet_File(view);
  Section m(view, ctx, box, text, index, pass, *y, kStrMedicalHeading, kMedHeadingColumn,
            kAlignLeft);
  const FgsRowContext& c = m.c;
  FgsRowWriter& w = m.w;
  for (const std::uint32_t code : {IND_HEIGHT, IND_WEIGHT}) {
    w.Begin();
    const bool shown = w.Value(code, person, marriage, 0, kMedSizeColumn);
    if ((shown || c.emptyLabels) && file != nullptr) {
      const char* label = Fact_LabelText(file, person, marriage, code, 1, 1, 0, 0, 0);
      w.Text(label != nullptr ? label : "", kMedSizeLabelColumn, kAlignLeft);
    }
    w.Advance();
  }
  auto cause_row = [&](std::uint32_t code) {
    w.Begin();
    const bool shown = w.Value(code, person, marriage, 0, kMedCauseColumn);
    if (shown || c.emptyLabels) w.Label(code, person, marriage, kMedCauseLabelColumn);
  };
  auto source_row = [&](std::uint32_t code) {
    if (!c.sources) return true;
    cause_row(code);
    if (!w.SourceFits()) return false;
    w.Advance();
    return true;
  };
  cause_row(IND_DEATH_CAUSE);
  w.Advance();
  if (!source_row(IND_DEATH_CAUSE_SOURCE)) return 0;
  const char* notes =
      file != nullptr && person != 0
          ? Fact_Text(file, person, 0, 0, 0, 0, IND_MEDICAL, 0, 0, IND_MEDICAL, 0, 0, 0, 0, 0, 0, 0)
          : nullptr;
  const std::string medical = notes != nullptr ? notes : "";
  if (!medical.empty() || c.emptyLabels) {
    w.Begin();
    w.Text(section_heading(kStrMedicalNotesHeading), kMedHeadingColumn, kAlignLeft, true);
    w.Advance();
    for (const std::string& line : FgsBlock_MedicalLines(medical)) {
      w.Begin();
      w.Text(line, kMedNotesColumn, kAlignLeft);
      w.Advance();
    }
  }
  if (!source_row(IND_MEDICAL_SOURCE)) return 0;
  return m.End(y, false);
}

// ---- Marriage facts header ----

int FgsBlock_MarriageHeader(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                            std::uint32_t index, std::uint32_t person, std::uint32_t marriage,
                            std::int32_t* y, int pass) {
  FamilyFile* file = FGSheet_File(view);
  Section h(view, ctx, box, text, index, pass, *y,
            is_union(file, marriage) ? kStrUnionHeading : kStrMarriageHeading, kLabelColumn,
            kAlignRight);
  const FgsRowContext& c = h.c;
  FgsRowWriter& w = h.w;
  w.Begin();
  if (marriage != 0 && file != nullptr) {
    const std::uint32_t husband = Mrg_GetHusband(file, marriage);
    const std::uint32_t spouse = husband == person ? Mrg_GetWife(file, marriage) : husband;
    if (spouse != 0) w.Value(IND_NAME, spouse, 0, c.nameFormat, kValueColumn);
    if (spouse != 0 || c.emptyLabels) {
      w.Label(husband == person ? MRG_WIFE : MRG_HUSBAND, person, marriage, kLabelColumn);
    }
  } else if (person != 0 && file != nullptr) {
    if (c.emptyLabels) {
      const bool male = Ind_GetSex(file, person, IND_SEX) == static_cast<unsigned>(kSexMale);
      w.Label(male ? MRG_WIFE : MRG_HUSBAND, person, 0, kLabelColumn);
    }
  } else if (c.emptyLabels) {
    w.Label(IND_SPOUSE, 0, 0, kLabelColumn);
  }
  w.Advance();
  struct Row {
    std::uint32_t code;
    bool date;
    bool source;
  };
  const Row rows[] = {
      {MRG_DATE_0, true, false},   {MRG_KIND, false, false},    {MRG_LINE_0, false, false},
      {MRG_SOURCE_0, false, true}, {MRG_DATE_1, true, false},   {MRG_STATUS, false, false},
      {MRG_LINE_1, false, false},  {MRG_SOURCE_1, false, true}, {MRG_REF_NUM, false, false}};
  for (const Row& r : rows) {
    if (r.source && !c.sources) continue;
    labelled_row(c, w, r.code, person, marriage, r.date ? c.dateFormat : 0);
    if (r.source && !w.SourceFits()) return 0;
    w.Advance();
  }
  return h.End(y, true);
}
