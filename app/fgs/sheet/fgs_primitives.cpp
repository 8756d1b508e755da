// The primitives every block lays its texts out with, alike in the three passes: pass 0 stores a
// text's natural width in its column, pass 1 lays it out at the column's width and reports its
// height, and only pass 2 reaches the drawing context.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/fgs/sheet/fgs_rows.h"
#include "app/fgs/sheet/fgs_sheet.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/keywords.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/field_table.h"
#include "app/views/boxes/chart_box.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/connectors.h"
#include "app/views/draw/draw_text.h"
#include "app/views/draw/titled_border.h"
#include "app/views/print/print_job.h"
#include "platform/win/code_page.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"

static_assert(kFgsNotesChars == kNoteTextMax, "the sheet shows the longest note a record keeps");

namespace {

constexpr unsigned kLayoutFlags = kBoxGrow | kBoxOneLine | kBoxCut;  // 13
constexpr unsigned kMeasureFlags = kLayoutFlags | kBoxWiden;         // 15
constexpr int kMaxLines = 100;
constexpr unsigned kLdsLineLabel = 16058;

// Codes the file may hold: built-in codes below the table's end, and user facts it defines.
bool field_known(FamilyFile* file, std::uint32_t code) {
  if (code == 0) return false;
  if (code < static_cast<std::uint32_t>(FIELDCODE_LAST)) return true;
  return code >= static_cast<std::uint32_t>(kFirstCustomFieldCode) && file != nullptr &&
         Field_IsCustom(file, code);
}

struct ColumnText {
  FgsView* view;
  DrawCtx* ctx;
  BoxFormat* box;
  TextRun* run;
  std::uint32_t index;
  int column;
};

// A text in a column of the item in a pass, with the font rule; pass 0 widens the column to it.
void column_text(const ColumnText& c, const char* chars, int maximum_length,
                 std::uint32_t justification, std::int32_t y, int bold, int pass,
                 bool single_line) {
  FgsItem& item = c.view->items[c.index];
  FgsColumn& column = item.columns[std::clamp(c.column, 0, kFgsColumns - 1)];
  const std::uint16_t font = c.run->font;
  if (bold) {
    c.run->font = static_cast<std::uint16_t>(FGSheet_ItemFont(c.view, item.fieldPosition, true));
  }
  const bool measure = pass == kFgsMeasure;
  FGSheet_TextLine(c.ctx, c.box, c.run, chars, maximum_length, measure ? 0 : column.width,
                   justification, column.x, y, item.limit - kFgsTextMargin, measure ? 1 : 0,
                   single_line ? 1 : 0, pass == kFgsDraw ? 1 : 0);
  if (measure) column.width = std::max(column.width, c.box->width);
  c.run->font = font;
}

// A straight line between two free points, with a pen of the thickness.
void draw_line(DrawCtx* ctx, std::int32_t thickness, std::int32_t x1, std::int32_t y1,
               std::int32_t x2, std::int32_t y2) {
  const LinePen pen{thickness, 0, 0};
  ConnectorAnchor ends[2] = {};
  ends[0].x = x1;
  ends[0].y = y1;
  ends[1].x = x2;
  ends[1].y = y2;
  Chart_DrawConnector(ctx, &pen, ends, 2);
}

bool single_line_rule(const FgsView* view, std::uint32_t index) {
  return view->ldsLayout && FGSheet_IsStandardKind(view->items[index].kind);
}

}  // namespace

void FGSheet_TextLine(DrawCtx* ctx, BoxFormat* box, TextRun* text, const char* chars,
                      int maximum_length, std::int32_t width, std::uint32_t justification,
                      std::int32_t x, std::int32_t y, std::int32_t limit, int measure,
                      int single_line, int draw) {
  if (!measure && y > limit) {
    box->height = 0;
    return;
  }
  BoxLineSet* work = BoxText_GetWork();
  BoxText_Reset(ctx, work);
  box->width = std::max(0, width);
  box->height = 0;
  BoxFmt_Init(box);
  const std::size_t length = chars != nullptr ? std::strlen(chars) : 0;
  std::size_t used = length;
  if (maximum_length > 0 && static_cast<std::size_t>(maximum_length) < used) {
    used = static_cast<std::size_t>(maximum_length);
  }
  text->text = chars != nullptr ? chars : "";
  text->length = static_cast<std::uint16_t>(std::min<std::size_t>(used, 0xFFFF));
  text->align = justification;
  BoxText_Layout(ctx, box, work, text, &kBoxTextBreaks, 0, single_line ? 1 : kMaxLines,
                 measure ? kMeasureFlags : kLayoutFlags, 0);
  if (draw && y + box->height <= limit && y >= 0) {
    BoxText_Draw(ctx, work, box, POINT{x, y}, 0, 0);
  }
}

void FGSheet_AdvanceY(BoxFormat* box, std::int32_t* y) {
  *y += box->height;
  box->height = 0;
}

int FGSheet_LabelForm(FamilyFile* file, std::uint32_t code) {
  if (file != nullptr && code >= static_cast<std::uint32_t>(kFirstCustomFieldCode) &&
      Field_IsCustom(file, code)) {
    return 3;
  }
  switch (code) {
    case IND_AKA:
    case IND_DATE_0:
    case IND_DEATH_CAUSE_SOURCE:
    case IND_MEDICAL_SOURCE:
    case MRG_DATE_0:
    case MRG_LINE_0:
    case IND_FATHER:
    case IND_MOTHER:
    case IND_NAME_SOURCE:
      return 3;
    default:
      break;
  }
  if (code >= IND_SOURCE_0 && code <= IND_SOURCE_14) return 3;
  if (code >= MRG_SOURCE_0 && code <= MRG_SOURCE_2) return 3;
  return 1;
}

void FGSheet_DrawLabel(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                       std::uint32_t index, std::uint32_t field_code, std::uint32_t record,
                       std::uint32_t marriage, int column, std::int32_t y, int bold, int pass,
                       int value_index, int value_count) {
  FamilyFile* file = FGSheet_File(view);
  if (file == nullptr || !field_known(file, field_code)) return;
  const FgsItem& item = view->items[index];
  std::string label;
  const bool lds_line =
      (field_code >= IND_LINE_0 && field_code <= IND_LINE_14) || field_code == MRG_LINE_0;
  if (view->ldsLayout && lds_line && FGSheet_IsStandardKind(item.kind)) {
    label = String_Load(kLdsLineLabel);
  } else {
    const char* t =
        Fact_LabelText(file, record, marriage, field_code, FGSheet_LabelForm(file, field_code), 1,
                       0, value_count > 1 ? 1 : 0, static_cast<std::uint32_t>(value_index));
    label = t != nullptr ? t : "";
  }
  column_text(ColumnText{view, ctx, box, text, index, column}, label.c_str(), 0, kAlignRight, y,
              bold, pass, false);
}

namespace {

// The relationship to one parent, in the family the record is shown as a child of.
std::string parentage_text(FgsView* view, std::uint32_t record, std::uint32_t code,
                           std::uint32_t format, const std::string& unchanged) {
  FamilyFile* file = FGSheet_File(view);
  std::uint32_t position = 0;
  if (view->owner != nullptr && view->owner->current_mrg != 0) {
    position = Ind_FindParents(file, view->owner->current_mrg, record);
  }
  if (position == 0) {
    const std::uint32_t preferred = Ind_GetPreferredParents(file, record);
    if (preferred != 0) position = Ind_FindParents(file, preferred, record);
  }
  if (position == 0) return unchanged;
  const ParentLink link = Ind_GetParentLink(file, record, position);
  if (link.mrg == 0) return unchanged;
  const bool father = code == IND_PARENTAGES_1;
  const std::uint32_t parent =
      father ? Mrg_GetHusband(file, link.mrg) : Mrg_GetWife(file, link.mrg);
  if (parent == 0) return "";
  const int relation = father ? (link.relation >> 1) & 0x7 : (link.relation >> 5) & 0x7;
  const char* name =
      Fact_Text(file, parent, 0, 0, 0, 0, IND_NAME, format, 0, IND_NAME, 0, 0, 0, 0, 0, 0, 0);
  const char* kind = FldValue_ParentageText(relation, 1);
  return std::string(name != nullptr ? name : "") + " - " + (kind != nullptr ? kind : "");
}

}  // namespace

int FGSheet_DrawFactValue(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                          int maximum_length, std::uint32_t index, std::uint32_t field_code,
                          std::uint32_t record, std::uint32_t marriage, std::uint32_t format,
                          int column, std::int32_t y, int bold, int pass, int value_index) {
  FamilyFile* file = FGSheet_File(view);
  if (file == nullptr || !field_known(file, field_code)) return 0;
  const char* t = Fact_Text(file, record, marriage, 0, 0, 0, field_code, format, 0, field_code, 0,
                            0, 0, 0, 0, 0, static_cast<std::uint32_t>(std::max(value_index, 0)));
  std::string value = t != nullptr ? t : "";
  if (value.empty()) return 0;
  if ((field_code == IND_PARENTAGES_1 || field_code == IND_PARENTAGES_2) && record != 0) {
    value = parentage_text(view, record, field_code, format, value);
    if (value.empty()) return 0;
  }
  column_text(ColumnText{view, ctx, box, text, index, column}, value.c_str(), maximum_length,
              kAlignLeft, y, bold, pass, single_line_rule(view, index));
  return 1;
}

void FGSheet_DrawText(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                      std::uint32_t index, const char* chars, int column,
                      std::uint32_t justification, std::int32_t y, int bold, int pass) {
  column_text(ColumnText{view, ctx, box, text, index, column}, chars, 0, justification, y, bold,
              pass, single_line_rule(view, index));
}

void FGSheet_DrawRule(FgsView* view, DrawCtx* ctx, std::int32_t thickness, std::int32_t* y,
                      int pass) {
  if (pass == kFgsDraw) {
    const std::int32_t W = FGSheet_PageWidth(view);
    const std::int32_t at = *y + thickness / 2 + 72;
    draw_line(ctx, thickness, thickness / 2, at, W - thickness / 2 - 1, at);
  }
  *y += thickness + 144;
}

void FGSheet_DrawColumnRule(FgsView* view, DrawCtx* ctx, std::int32_t thickness,
                            std::uint32_t index, int column, std::int32_t* y1, std::int32_t* y2,
                            int pass) {
  if (pass != kFgsDraw) return;
  const FgsColumn& c = view->items[index].columns[std::clamp(column, 0, kFgsColumns - 1)];
  const std::int32_t x = c.x + c.width + thickness / 2 + 120;
  *y1 -= thickness / 2 + 72;
  *y2 -= thickness / 2 + 73;
  draw_line(ctx, thickness, x, *y1, x, *y2);
}

void FGSheet_DrawRecordBox(FgsView* view, DrawCtx* ctx, BoxFormat* box, std::uint32_t index,
                           std::uint32_t record, std::int32_t size, int picture_selector,
                           std::uint32_t composition_flags, std::int32_t e, std::int32_t* y,
                           int pass) {
  const FgsItem& item = view->items[index];
  if (pass == kFgsMeasure || e > item.limit - kFgsTextMargin) return;
  BoxLineSet* work = BoxText_GetWork();
  BoxText_Reset(ctx, work);
  box->width = FGSheet_PageWidth(view);
  box->height = std::max(0, *y - e);
  BoxFmt_Init(box);
  // A box without a record is the couple's picture only in the marriage picture block; the
  // blank rows of a form have none.
  const std::uint32_t attachment = record != 0 || item.kind == kFgsMarriagePicture
                                       ? FgsBlock_PictureOf(view, index, record, picture_selector)
                                       : 0;
  // The first missing-picture choice shows nothing, and takes no room, for a missing picture.
  if (attachment == 0 && picture_selector == 1) {
    box->height = 0;
    return;
  }
  // With a record, or with the first missing-picture choice, the box is as tall as the
  // fitted picture and shows nothing when there is none; otherwise the missing picture's
  // image fills the whole square.
  const unsigned box_flags =
      kBoxGrow | kBoxWiden | (record != 0 || picture_selector == 1 ? kPictureFitHeight : 0u);
  // The missing picture's image always fills its box; a picture keeps its size unless the
  // view stretches pictures.
  std::uint16_t draw = view->head.stretchObjects != 0 || attachment == 0 ? 0 : kPictureNoEnlarge;
  if ((composition_flags & kPictureRight) != 0) draw |= kPictureRight;
  std::int32_t fitted_width = 0;
  std::int32_t fitted_height = 0;
  BoxText_AddPictureLine(ctx, box, work, FGSheet_File(view), attachment, size, size, draw,
                         box_flags, &fitted_width, &fitted_height,
                         static_cast<std::uint16_t>(std::clamp(picture_selector, 0, 0xFFFF)), 0);
  if (pass == kFgsDraw && e + box->height <= item.limit && e >= 0) {
    BoxText_Draw(ctx, work, box, POINT{0, e}, 1, 0);
  }
  e += box->height;
  if (*y < e && e < item.limit) *y = e;
  box->height = 0;
}

namespace {

// The notes of one record into the view's buffer, unless they are there already; the length.
std::size_t load_notes(FgsView* view, std::uint32_t individual, std::uint32_t marriage,
                       int individual_flag) {
  const int kind = individual_flag ? 1 : 0;
  if (view->notesText != nullptr && view->notesKind == kind &&
      view->notesIndividual == (individual_flag ? individual : 0) &&
      view->notesMarriage == (individual_flag ? 0 : marriage)) {
    return std::char_traits<char16_t>::length(view->notesText);
  }
  if (view->notesText == nullptr) {
    view->notesText = static_cast<char16_t*>(Huge_Alloc(kFgsNotesBytes, kFgsErrFirstAlloc));
  }
  view->notesKind = kind;
  view->notesIndividual = individual_flag ? individual : 0;
  view->notesMarriage = individual_flag ? 0 : marriage;
  view->notesText[0] = 0;
  const bool given_mode = view->mode == kFgsIndNotes || view->mode == kFgsMrgNotes;
  // The notes window's own text is the note of its record alone: the other members of a batch
  // print their stored notes.
  const PrintBatchRecord* batch = Print_Batch(&view->head);
  const bool own_record = batch == nullptr || (individual_flag ? batch->savedInd == individual
                                                               : batch->savedMrg == marriage);
  if (given_mode && view->givenText != nullptr && own_record) {
    const std::size_t narrow = std::min(std::strlen(view->givenText), kFgsNotesChars);
    const int n = MultiByteToWideChar(CP_ACP, 0, view->givenText, static_cast<int>(narrow),
                                      reinterpret_cast<WCHAR*>(view->notesText),
                                      static_cast<int>(kFgsNotesChars));
    view->notesText[std::max(n, 0)] = 0;
  } else if (FGSheet_File(view) != nullptr && (individual_flag ? individual : marriage) != 0) {
    // A child without a family of its own has no marriage notes to read.
    Draw_LoadNoteText(FGSheet_File(view), individual, marriage, view->notesText, kFgsNotesChars + 1,
                      individual_flag);
  }
  // A notes text ends at its first NUL whatever the store held past it.
  return std::char_traits<char16_t>::length(view->notesText);
}

}  // namespace

std::uint32_t FGSheet_DrawNotes(FgsView* view, DrawCtx* ctx, TextRun* text,
                                std::uint32_t individual, std::uint32_t marriage, std::int32_t* y,
                                std::int32_t limit, std::uint32_t start, int individual_flag,
                                int pass, int* break_request) {
  *break_request = 0;
  if (*y > limit) {
    *break_request = 1;
    return 0;
  }
  text->align = kAlignLeft;
  const std::size_t length = load_notes(view, individual, marriage, individual_flag);
  if (length == 0) {
    if (view->mode == kFgsIndNotes || view->mode == kFgsMrgNotes) view->nothingToPrint = 1;
    return 0;
  }
  char* work = ViewText_Reserve(&view->head, kFgsNotesWork);
  std::size_t from = std::min<std::size_t>(start, length);
  if (from != 0 && from < length && view->notesText[from] == u' ') ++from;
  const RECT area{0, *y, FGSheet_PageWidth(view), limit};
  RECT used = area;
  const std::size_t stopped =
      Draw_FittedText(ctx, view->notesText + from, length - from, work, kFgsNotesWork, &area, &used,
                      text, pass == kFgsDraw ? 1 : 0);
  const std::size_t next = from + std::min(stopped, length - from);
  if (from == 0 && next == 0) *break_request = 1;
  *y = used.bottom;
  return next >= length ? 0 : static_cast<std::uint32_t>(next);
}
