#include "app/views/draw/draw_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/names/name_format.h"
#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/store/attachment.h"
#include "app/views/boxes/box_format.h"
#include "app/views/boxes/box_text.h"
#include "app/views/draw/font_table.h"
#include "platform/win/code_page.h"
#include "wrapper/date_format.h"
#include "wrapper/dc_wrappers.h"

namespace {

// A paragraph wraps over as many lines as the set holds, without empty lines added after it
// (flag 4), and is cut where the box ends (flag 8).
constexpr int kFittedLines = 200;
constexpr unsigned kFittedFlags = kBoxOneLine | kBoxCut;

NotesLoadFn notes_loader = nullptr;
DibRecord empty_object{};
bool empty_object_loaded = false;

// The value type of a field: the field table's for a built-in code, the fact numbering's for a
// user-defined one.
int value_type_of(FamilyFile* file, unsigned field) {
  if (Field_IsCustom(file, field)) return Field_GetValueType(file, field);
  const FieldCodeInfo* row = FieldTable_Row(field);
  return row ? int{row->value_type} : int{kValueNone};
}

void format_date(FamilyFile* file, std::uint64_t date, DateFormatWord word, char* out,
                 std::size_t size) {
  const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(size, 0xFFFF));
  DateToStringFormat(file, date_low(date), date_high(date), out, n, word);
}

// Full widths: a rectangle wider than 65,535 units is wide, not narrow.
bool wider_than(HDC ref_dc, const char* text, std::int32_t width) {
  SIZE size{};
  DC_GetTextExtentPoint(ref_dc, text, static_cast<int>(std::strlen(text)), &size);
  return std::int64_t{size.cx} > std::int64_t{width};
}

void draw_clipped(HDC dc, const RECT* rect, const char* text, bool ellipsis) {
  const int length = static_cast<int>(std::strlen(text));
  if (ellipsis) {
    DC_ExtTextOutClipWithEllipsis(dc, rect->left, rect->top, ETO_CLIPPED, rect, text, length,
                                  nullptr);
  } else {
    DC_ExtTextOut(dc, rect->left, rect->top, ETO_CLIPPED, rect, text, static_cast<UINT>(length),
                  nullptr);
  }
}

}  // namespace

int Draw_FitDateText(FamilyFile* file, std::uint64_t date, std::uint32_t format_word, HDC ref_dc,
                     std::int32_t width, int fit, char* out, std::size_t size) {
  DateFormatWord word = format_word;
  format_date(file, date, word, out, size);
  int times = 1;
  while (fit && wider_than(ref_dc, out, width)) {
    if (!(word & kDateFitShort)) {
      word |= kDateFitShort;
    } else if (word & (kDateFitStop | kDateFitShorter)) {
      break;
    } else {
      word |= kDateFitShorter;
    }
    format_date(file, date, word, out, size);
    ++times;
  }
  return times;
}

void Draw_FieldText(FamilyFile* file, std::uint32_t individual, unsigned field,
                    std::uint32_t format_word, std::int32_t name_arg, HDC dc, HDC ref_dc,
                    const RECT* rect, int fit) {
  if (individual == 0) return;
  char text[kFieldTextSize] = "";
  const std::int32_t width = rect->right - rect->left;
  switch (value_type_of(file, field)) {
    case kValueDate:
      Draw_FitDateText(file, Ind_GetFactDate(file, individual, field), format_word, ref_dc, width,
                       fit, text, sizeof text);
      break;
    case kValuePersonalName:
      if (field == IND_NAME || field == IND_SPOUSE) {
        const std::uint32_t marriage = Ind_GetPreferredMarriage(file, individual);
        const char* name =
            Mrg_FormatCoupleName(file, marriage, individual, name_arg == 1, name_arg,
                                 static_cast<std::int32_t>(format_word), field == IND_SPOUSE, 1);
        std::snprintf(text, sizeof text, "%s", name ? name : "");
      } else if (field == IND_AKA) {
        StoredName stored{};
        Ind_GetName(file, individual, IND_AKA, stored.bytes);
        Name_Format(&stored, nullptr, text, sizeof text, static_cast<std::int32_t>(format_word), 0);
      }
      break;
    default:
      break;
  }
  draw_clipped(dc, rect, text, true);
}

void Draw_MrgFieldText(FamilyFile* file, std::uint32_t marriage, unsigned field,
                       std::uint32_t format_word, HDC dc, HDC ref_dc, const RECT* rect, int fit) {
  char text[kFieldTextSize] = "";
  if (marriage != 0 && value_type_of(file, field) == kValueDate) {
    Draw_FitDateText(file, Mrg_GetFactDate(file, marriage, field), format_word, ref_dc,
                     rect->right - rect->left, fit, text, sizeof text);
  }
  draw_clipped(dc, rect, text, false);
}

NotesLoadFn Draw_SetNotesLoader(NotesLoadFn loader) {
  NotesLoadFn old = notes_loader;
  notes_loader = loader;
  return old;
}

int Draw_LoadNoteText(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                      char16_t* buffer, std::size_t capacity, int of_individual) {
  if (!buffer || capacity == 0) return 0;
  buffer[0] = 0;
  const std::uint32_t attachment = of_individual ? Ind_GetAttach(file, individual, IND_ATTCHS, 1)
                                                 : Mrg_GetAttach(file, marriage, MRG_ATTCHS, 1);
  if (attachment == 0 || !notes_loader) return 0;
  const FileId object = Attch_GetObj(file, attachment, ATTCH_OBJ);
  if (object == 0) return 0;
  std::size_t length = notes_loader(file, static_cast<std::uint32_t>(object),
                                    static_cast<std::uint32_t>(object >> 32), buffer, capacity);
  // A loader that answers more than it may have written is held to the capacity.
  length = std::min(length, capacity - 1);
  buffer[length] = 0;
  return length != 0;
}

std::size_t Draw_FittedText(DrawCtx* ctx, const char16_t* text, std::size_t length, char* work,
                            std::size_t work_size, const RECT* rect, RECT* out_rect, TextRun* run,
                            int draw) {
  BoxLineSet* set = BoxText_GetWork();
  const BreakSet& breaks = kBoxTextBreaks;
  Draw_SelectFont(ctx, run->font);
  const std::int32_t width = rect->right - rect->left;
  const std::size_t max_chars = static_cast<std::size_t>(Font_MaxCharsInWidth(run->font, width));
  BoxFormat format{};
  format.border_kind = kBorderPlain;
  format.fill = kNoBrushColor;
  format.width = width;
  format.height = rect->bottom - rect->top;
  BoxFmt_Init(&format);
  BoxText_Reset(ctx, set);

  std::size_t at = 0;         // the paragraph's start in the 16-bit text
  std::size_t work_used = 0;  // the laid lines point into work[0, work_used)
  while (at < length) {
    // One paragraph: up to a carriage return, the end or the most characters a line can hold.
    char* paragraph = work + work_used;
    const std::size_t room = work_size > work_used ? work_size - work_used - 1 : 0;
    const std::size_t limit = std::min(max_chars, room);
    std::size_t n = 0;
    while (at + n < length && n < limit && text[at + n] != u'\r') {
      const WCHAR unit = text[at + n] == u'\t' ? u' ' : text[at + n];
      char byte = '?';
      WideCharToMultiByte(CP_ACP, 0, &unit, 1, &byte, 1, "?", nullptr);
      paragraph[n++] = byte;
    }
    if (n == 0 && room == 0 && at < length) break;  // no room left in work
    const bool cut_by_count = at + n < length && text[at + n] != u'\r';
    std::size_t next = at + n;
    if (!cut_by_count && next < length) {
      // A carriage return ends the paragraph; with a line feed behind it both go. A second
      // carriage return right behind the first stays, for an empty paragraph next.
      ++next;
      if (next < length && text[next] == u'\n') ++next;
    }
    if (room > 0) paragraph[n] = 0;
    run->text = paragraph;
    run->length = static_cast<std::uint16_t>(n);
    const std::uint16_t before = set->count;
    BoxTextMeasure laid{};
    if (n > 0) {
      BoxText_LayoutMeasure(ctx, &format, set, run, &breaks, 0, kFittedLines, kFittedFlags, 0,
                            &laid);
    } else {
      BoxText_LayoutMeasure(ctx, &format, set, run, &breaks, 0, 1, kBoxCut, 0, &laid);
    }
    if (set->count == before) break;  // nothing of this paragraph could be laid
    std::size_t consumed = laid.consumed;
    while (consumed < n && paragraph[consumed] == ' ') ++consumed;  // the dropped breaks
    if (consumed < n) {
      at += consumed;  // the box is full: the rest begins at the first character not laid
      break;
    }
    if (cut_by_count && set->count - before > 1) {
      // The paragraph was cut by the count, so its last line may be a word cut in two: that
      // line is taken back and the paragraph continues from its start.
      --set->count;
      const BoxLine& last = set->lines[set->count];
      set->column_height[0] -= last.height;
      set->total_height =
          std::max({set->column_height[0], set->column_height[1], set->column_height[2]});
      const auto start = static_cast<std::size_t>(last.text - paragraph);
      work_used += start;
      at += start;
      continue;
    }
    work_used += n + 1;
    at = next;
  }
  if (draw) {
    BoxText_Draw(ctx, set, &format, POINT{rect->left, rect->top}, 0, 0);
  }
  if (out_rect) {
    *out_rect = *rect;
    out_rect->bottom = rect->top + set->total_height;
  }
  return std::min(at, length);
}

std::int32_t Draw_FitCharCount(DrawCtx* ctx, int font, std::int32_t width, char ch) {
  Draw_SelectFont(ctx, font);
  SIZE one{};
  G32_GetTextExtentPoint(ctx->ref_dc, &ch, 1, &one);
  const std::int32_t each = std::max<std::int32_t>(1, one.cx);
  const std::int64_t n = std::max<std::int64_t>(0, width / each);
  const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(n + n / 3, 65535));
  if (count == 0) return 0;
  const std::string repeated(count, ch);
  std::int32_t fitted_width = 0;
  return BoxText_FitChars(ctx, repeated.data(), static_cast<std::uint16_t>(count), width,
                          &fitted_width);
}

bool Draw_GetEmptyObjBitmap(DibRecord* out) {
  if (!empty_object_loaded) {
    empty_object = DibRecord{};
    DIB_Load(nullptr, "BmpEmptyObj3", &empty_object);
    empty_object_loaded = true;
  }
  if (out) *out = empty_object;
  return empty_object.dib != nullptr;
}

void Draw_FreeEmptyObjBitmap() {
  if (empty_object_loaded) DIB_Delete(&empty_object);
  empty_object = DibRecord{};
  empty_object_loaded = false;
}
