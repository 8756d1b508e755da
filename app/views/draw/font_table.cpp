#include "app/views/draw/font_table.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "wrapper/dc_wrappers.h"

namespace {

enum FontObjectFlags : std::int16_t { kMeasured = 1, kScalabilityTested = 2, kScalable = 4 };

struct FontObject {
  G32Font* font;
  FontObject* previous;
  FontObject* next;
  std::int16_t index;
  std::int16_t flags;
  unsigned char break_char;
  std::int32_t break_width;
  std::int32_t average_width;
};

struct FontEntry {
  LOGFONT description;
  FontObject* object;
  std::uint16_t state;
};

// The font a device holds, as last selected through the caches.
struct Selection {
  G32Device* device = nullptr;
  G32Font* font = nullptr;
};

FontEntry table[kFontTableSize];
FontObject pool[kFontPoolSize];
FontObject* free_list = nullptr;
FontObject* recent_first = nullptr;  // most recently used
FontObject* recent_last = nullptr;   // least recently used
Selection ref_selection;
Selection target_selection;
Selection screen_selection;

bool valid(int index) { return index >= 1 && index < kFontTableSize; }

// The numeric fields bytewise, the face names as strings.
bool same_description(const LOGFONT& a, const LOGFONT& b) {
  constexpr std::size_t kNumeric = offsetof(LOGFONT, lfFaceName);
  return std::memcmp(&a, &b, kNumeric) == 0 &&
         std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

void unlink(FontObject* o) {
  if (o->previous) o->previous->next = o->next;
  if (o->next) o->next->previous = o->previous;
  if (recent_first == o) recent_first = o->next;
  if (recent_last == o) recent_last = o->previous;
  o->previous = o->next = nullptr;
}

void push_front(FontObject* o) {
  o->previous = nullptr;
  o->next = recent_first;
  if (recent_first) recent_first->previous = o;
  recent_first = o;
  if (!recent_last) recent_last = o;
}

void delete_font(FontObject* o) {
  if (!o->font) return;
  FontTable_ForgetSelections(o->font);
  Font32_Delete(&o->font);
}

// Returns an object in use to the free list; its entry loses it.
void return_to_pool(FontObject* o) {
  delete_font(o);
  unlink(o);
  if (valid(o->index) && table[o->index].object == o) table[o->index].object = nullptr;
  o->index = 0;
  o->flags = 0;
  o->next = free_list;
  free_list = o;
}

void rebuild_pool() {
  free_list = nullptr;
  recent_first = recent_last = nullptr;
  for (int i = kFontPoolSize - 1; i >= 0; --i) {
    pool[i] = FontObject{};
    pool[i].next = free_list;
    free_list = &pool[i];
  }
}

void drop_live_objects() {
  while (recent_first) return_to_pool(recent_first);
}

FontObject* object_of(int index) { return valid(index) ? table[index].object : nullptr; }

// First selection on a reference device: the metrics there, then the font made again at the
// measured average width, so that it keeps that width on every device.
void measure(G32Device* ref, FontObject* o) {
  DC32_SelectFont(ref, o->font);
  TEXTMETRIC tm{};
  G32_GetTextMetrics(ref, &tm);
  o->average_width = tm.tmAveCharWidth;
  o->break_char = tm.tmBreakChar;
  const char one = static_cast<char>(o->break_char);
  SIZE size{};
  G32_GetTextExtentPoint(ref, &one, 1, &size);
  o->break_width = size.cx;
  LOGFONT fixed = table[o->index].description;
  fixed.lfClipPrecision = 1;
  fixed.lfWidth = o->average_width;
  G32Font* again = Font32_CreateIndirect(&fixed);
  Draw_CountFontCreated();
  DC32_SelectFont(ref, again);
  delete_font(o);
  o->font = again;
  o->flags = static_cast<std::int16_t>(o->flags | kMeasured);
}

void test_scalability(G32Device* ref, FontObject* o) {
  if (o->flags & kScalabilityTested) return;
  TEXTMETRIC tm{};
  G32_GetTextMetrics(ref, &tm);
  std::int16_t flags = o->flags | kScalabilityTested;
  if (tm.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) flags |= kScalable;
  o->flags = flags;
}

void select_into(Selection& cache, G32Device* device, G32Font* font) {
  if (cache.device == device && cache.font == font) return;
  DC32_SelectFont(device, font);
  cache = Selection{device, font};
}

}  // namespace

void FontTable_Init() {
  for (FontEntry& e : table) e = FontEntry{};
  rebuild_pool();
  ref_selection = target_selection = screen_selection = Selection{};
}

void FontTable_Term() {
  drop_live_objects();
  for (FontEntry& e : table) e = FontEntry{};
  ref_selection = target_selection = screen_selection = Selection{};
}

void FontTable_ForgetSelections(const G32Font* font) {
  for (Selection* s : {&ref_selection, &target_selection, &screen_selection}) {
    if (!font || s->font == font) *s = Selection{};
  }
}

int Font_Register(const LOGFONT* description) {
  for (int i = 1; i < kFontTableSize; ++i) {
    if (table[i].state != kFontFree && same_description(table[i].description, *description)) {
      table[i].state = kFontInUse;
      return i;
    }
  }
  for (int i = 1; i < kFontTableSize; ++i) {
    if (table[i].state == kFontFree) {
      table[i].description = *description;
      table[i].object = nullptr;
      table[i].state = kFontInUse;
      return i;
    }
  }
  for (int i = 1; i < kFontTableSize; ++i) {
    if (table[i].state == kFontReleased) {
      if (table[i].object) return_to_pool(table[i].object);
      table[i].description = *description;
      table[i].state = kFontInUse;
      return i;
    }
  }
  return 0;
}

int Font_GetEntry(int index, LOGFONT* out) {
  if (!valid(index) || table[index].state == kFontFree) return 0;
  *out = table[index].description;
  return 1;
}

std::uint16_t Font_GetState(int index) {
  return valid(index) ? table[index].state : std::uint16_t{kFontFree};
}

void Font_Release(int index, int hard) {
  if (!valid(index)) return;
  FontEntry& e = table[index];
  if (hard) {
    if (e.object) return_to_pool(e.object);
    e.state = kFontFree;
  } else if (e.state == kFontInUse) {
    e.state = kFontReleased;
  }
}

void Font_ReleaseAll() {
  for (int i = 1; i < kFontTableSize; ++i) Font_Release(i, 0);
}

void Font_ResetObjects() {
  drop_live_objects();
  rebuild_pool();
  for (FontEntry& e : table) e.object = nullptr;
}

G32Font* Font_GetHandle(int index) {
  if (!valid(index) || table[index].state == kFontFree) return nullptr;
  FontEntry& e = table[index];
  if (FontObject* o = e.object) {
    if (recent_first != o) {
      unlink(o);
      push_front(o);
    }
    return o->font;
  }
  // A pool no view has set up yet (the first view made is off screen: it resets no objects)
  // is built now rather than taken from its empty list.
  if (free_list == nullptr && recent_last == nullptr) rebuild_pool();
  FontObject* o = free_list;
  if (o) {
    free_list = o->next;
  } else {
    o = recent_last;
    return_to_pool(o);
    free_list = o->next;
  }
  push_front(o);
  LOGFONT lf = e.description;
  lf.lfClipPrecision = 1;
  o->font = Font32_CreateIndirect(&lf);
  Draw_CountFontCreated();
  o->index = static_cast<std::int16_t>(index);
  o->flags = 0;
  o->break_char = ' ';
  o->break_width = 0;
  o->average_width = 0;
  e.object = o;
  return o->font;
}

void Draw_SelectFont(DrawCtx* ctx, int index) {
  G32Font* font = Font_GetHandle(index);
  if (!font) return;
  FontObject* o = table[index].object;
  if (ref_selection.device == ctx->ref_dc && ref_selection.font == font) return;
  if (!(o->flags & kMeasured)) {
    measure(ctx->ref_dc, o);
    font = o->font;
  }
  select_into(ref_selection, ctx->ref_dc, font);
}

void Draw_SelectFontTarget(DrawCtx* ctx, int index) {
  G32Font* font = Font_GetHandle(index);
  if (!font) return;
  FontObject* o = table[index].object;
  if (!(o->flags & kMeasured)) {
    Draw_SelectFont(ctx, index);
    font = o->font;
  }
  if (!(o->flags & kScalabilityTested)) {
    DC32_SelectFont(ctx->ref_dc, font);
    ref_selection = Selection{ctx->ref_dc, font};
    test_scalability(ctx->ref_dc, o);
  }
  if (ctx->dc == ctx->ref_dc) {
    select_into(ref_selection, ctx->dc, font);
    return;
  }
  select_into(target_selection, ctx->dc, font);
}

void Draw_SelectFontRef(DrawCtx* ctx, int index) {
  // Measuring on the screen already: its selection is the reference's own.
  if (!ctx->screen_ref_dc || ctx->screen_ref_dc == ctx->ref_dc) return;
  G32Font* font = Font_GetHandle(index);
  if (!font) return;
  if (!(table[index].object->flags & kMeasured)) {
    Draw_SelectFont(ctx, index);
    font = table[index].object->font;
  }
  select_into(screen_selection, ctx->screen_ref_dc, font);
}

std::int32_t Font_MaxCharsInWidth(int index, std::int32_t width) {
  const FontObject* o = object_of(index);
  const std::int32_t average = o && (o->flags & kMeasured) ? o->average_width : 0;
  if (average <= 0) return 65535;
  if (width < average) return 1;
  const std::int64_t n = std::int64_t{width} * 3 / average;
  return n > 65535 ? 65535 : static_cast<std::int32_t>(n);
}

unsigned char Font_GetBreakChar(int index) {
  const FontObject* o = object_of(index);
  return o ? o->break_char : ' ';
}

std::int32_t Font_GetBreakCharWidth(int index) {
  const FontObject* o = object_of(index);
  return o ? o->break_width : 0;
}

std::int32_t Font_GetAverageWidth(int index) {
  const FontObject* o = object_of(index);
  return o ? o->average_width : 0;
}

bool Font_IsScalable(int index) {
  const FontObject* o = object_of(index);
  return o && (o->flags & kScalable);
}
