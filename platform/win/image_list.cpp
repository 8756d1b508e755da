/*
 * Keeps lists of equally sized pictures, each list as one wide colour bitmap and, with ILC_MASK, a
 * monochrome bitmap of the same layout. Picture i starts at x = i * cx in both. Adding makes room
 * first, then copies the pictures and their mask into the places after the last one. Drawing takes
 * a copy of one picture, blends it if asked, blackens its transparent pixels and combines it with
 * the destination through the mask. The public functions turn a handle into its list through one
 * map and fail on a handle that is not there.
 */
#include "platform/win/image_list.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"

struct ImageListData {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  // Pictures in use; places from count up to capacity hold nothing meaningful.
  int count = 0;
  int capacity = 0;
  // Must be at least 1, or the loop in make_room would not end; ImageList_Create sees to that.
  int grow = 1;
  HBITMAP image = nullptr;  // capacity pictures side by side
  HBITMAP mask = nullptr;   // with ILC_MASK: white where the picture is transparent
  // CLR_NONE means that nothing is filled behind a masked picture.
  COLORREF background = CLR_NONE;
};

namespace {

// Dest AND NOT source: clears the destination where a monochrome source is white.
constexpr DWORD kDestAndNotSource = 0x00220326;

// Lists by handle. A handle is a number never given out twice, not the list's address: a stale
// handle (a list view destroying a list its owner destroyed already) can never reach a list made
// since at the same address.
std::map<HIMAGELIST, std::unique_ptr<ImageListData>>& live() {
  static std::map<HIMAGELIST, std::unique_ptr<ImageListData>> lists;
  return lists;
}

ImageListData* find(HIMAGELIST handle) {
  auto it = live().find(handle);
  return it == live().end() ? nullptr : it->second.get();
}

HIMAGELIST next_handle() {
  static std::uintptr_t last = 0x1000;
  // The first handle is 0x1010, so a handle is not null.
  last += 0x10;
  return reinterpret_cast<HIMAGELIST>(last);
}

bool has_mask(const ImageListData& l) { return (l.flags & ILC_MASK) != 0; }

// A memory context holding a bitmap for the length of a scope.
class MemoryDc {
 public:
  // dc_ is declared before old_ and so is set first, which the second initialiser relies on.
  explicit MemoryDc(HBITMAP bitmap)
      : dc_(CreateCompatibleDC(nullptr)), old_(SelectObject(dc_, bitmap)) {}
  ~MemoryDc() {
    // The old bitmap goes back first, so the list's bitmap is no longer selected when the context
    // is deleted and can be used or deleted elsewhere.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

HBITMAP make_colour(int width, int height) { return CreateBitmap(width, height, 1, 32, nullptr); }
HBITMAP make_mono(int width, int height) { return CreateBitmap(width, height, 1, 1, nullptr); }

// Room for `needed` pictures, growing by the list's step; the pictures kept so far are copied.
bool make_room(ImageListData* l, int needed) {
  // The image test lets a new list through to have its bitmaps made. Growth goes by whole steps:
  // with capacity 4, a step of 4 and 9 needed, it goes to 8 and then 12.
  if (needed <= l->capacity && l->image != nullptr) return true;
  // A new list is made with room for exactly what was asked; a full one grows by its step.
  int capacity = l->image == nullptr ? needed : l->capacity;
  while (capacity < needed) capacity += l->grow;
  HBITMAP image = make_colour(capacity * l->cx, l->cy);
  HBITMAP mask = has_mask(*l) ? make_mono(capacity * l->cx, l->cy) : nullptr;
  // Both bitmaps must exist before the list is touched, so a failure leaves it as it was. It also
  // means that a list with ILC_MASK has a mask bitmap once it is made.
  if (image == nullptr || (has_mask(*l) && mask == nullptr)) {
    if (image) DeleteObject(image);
    if (mask) DeleteObject(mask);
    return false;
  }
  if (l->image != nullptr && l->count > 0) {
    MemoryDc from(l->image), to(image);
    BitBlt(to.dc(), 0, 0, l->count * l->cx, l->cy, from.dc(), 0, 0, SRCCOPY);
  }
  if (mask != nullptr && l->mask != nullptr && l->count > 0) {
    MemoryDc from(l->mask), to(mask);
    BitBlt(to.dc(), 0, 0, l->count * l->cx, l->cy, from.dc(), 0, 0, SRCCOPY);
  }
  // The old strips go only after their pictures are copied. Bitmap handles given out by
  // ImageList_GetImageInfo stop being valid here.
  if (l->image) DeleteObject(l->image);
  if (l->mask) DeleteObject(l->mask);
  l->image = image;
  l->mask = mask;
  l->capacity = capacity;
  return true;
}

// Whole pictures in a strip: 50 pixels at cx 16 give 3, and the rest is ignored. A bitmap narrower
// than cx still counts as one; 0 means that there is no usable bitmap.
int pictures_in(HBITMAP bitmap, int cx) {
  BITMAP info{};
  if (bitmap == nullptr || GetObject(bitmap, sizeof info, &info) == 0) return 0;
  return std::max(1, info.bmWidth / cx);
}

// Copies `n` pictures of `image` into places at..at+n-1; the mask comes from `mask` (white
// transparent), or from the pixels of `mask_color`, or makes every pixel opaque.
void put_pictures(ImageListData* l, int at, int n, HBITMAP image, HBITMAP mask, bool by_color,
                  COLORREF mask_color) {
  MemoryDc source(image), target(l->image);
  BitBlt(target.dc(), at * l->cx, 0, n * l->cx, l->cy, source.dc(), 0, 0, SRCCOPY);
  if (!has_mask(*l)) return;
  MemoryDc target_mask(l->mask);
  if (mask != nullptr) {
    MemoryDc source_mask(mask);
    BitBlt(target_mask.dc(), at * l->cx, 0, n * l->cx, l->cy, source_mask.dc(), 0, 0, SRCCOPY);
  } else if (by_color) {
    // The top-left pixel of the bitmap names the transparent colour, for all the pictures being
    // added.
    if (mask_color == CLR_DEFAULT) mask_color = GetPixel(source.dc(), 0, 0);
    // Copying colour to monochrome turns pixels equal to the source's background colour white and
    // the others black, which is just the mask wanted here.
    const COLORREF old = SetBkColor(source.dc(), mask_color);
    BitBlt(target_mask.dc(), at * l->cx, 0, n * l->cx, l->cy, source.dc(), 0, 0, SRCCOPY);
    SetBkColor(source.dc(), old);
  } else {
    PatBlt(target_mask.dc(), at * l->cx, 0, n * l->cx, l->cy, BLACKNESS);
  }
}

// Returns the index of the first new picture, or -1. The count rises only after the pictures are
// in place, so a failure to make room adds nothing.
int add(HIMAGELIST handle, HBITMAP image, HBITMAP mask, bool by_color, COLORREF mask_color) {
  ImageListData* list = find(handle);
  if (list == nullptr) return -1;
  const int n = pictures_in(image, list->cx);
  if (n == 0 || !make_room(list, list->count + n)) return -1;
  put_pictures(list, list->count, n, image, mask, by_color, mask_color);
  const int first = list->count;
  list->count += n;
  return first;
}

// Weighted mean in whole percent: 200 and 100 at 25 give (15000 + 2500) / 100 = 175. The products
// are computed as int, so they do not overflow a byte.
std::uint8_t mix(std::uint8_t a, std::uint8_t b, int percent_b) {
  return static_cast<std::uint8_t>((a * (100 - percent_b) + b * percent_b) / 100);
}

// Picture `index` in a new bitmap of its own: blended with `blend_color` when the style asks,
// and black where it is transparent (ready to be ORed over a destination cleared through the
// mask).
HBITMAP picture_copy(const ImageListData& l, int index, UINT style, COLORREF blend_color,
                     bool transparent) {
  HBITMAP copy = make_colour(l.cx, l.cy);
  if (copy == nullptr) return nullptr;
  MemoryDc to(copy);
  {
    MemoryDc from(l.image);
    BitBlt(to.dc(), 0, 0, l.cx, l.cy, from.dc(), index * l.cx, 0, SRCCOPY);
  }
  // If both blend bits are set, the 50 percent one wins.
  const int percent = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
  if (percent != 0) {
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(l.cx) * l.cy * 4);
    GetBitmapBits(copy, static_cast<LONG>(bits.size()), bits.data());
    // Four bytes a pixel, in the order blue, green, red; the fourth is left as it is.
    for (std::size_t p = 0; p + 3 < bits.size(); p += 4) {
      bits[p] = mix(bits[p], GetBValue(blend_color), percent);
      bits[p + 1] = mix(bits[p + 1], GetGValue(blend_color), percent);
      bits[p + 2] = mix(bits[p + 2], GetRValue(blend_color), percent);
    }
    SetBitmapBits(copy, static_cast<DWORD>(bits.size()), bits.data());
  }
  // This must come after blending, which would tint the blackened pixels and spoil the OR. The
  // caller asks for it only when the list has a mask.
  if (transparent) {
    MemoryDc mask(l.mask);
    // A monochrome source takes its colours from the destination context: white bits become white
    // and clear what is there, black bits leave it.
    SetBkColor(to.dc(), RGB(255, 255, 255));
    SetTextColor(to.dc(), RGB(0, 0, 0));
    BitBlt(to.dc(), 0, 0, l.cx, l.cy, mask.dc(), index * l.cx, 0, kDestAndNotSource);
  }
  return copy;
}

BOOL draw(const ImageListData& l, int index, HDC dc, int x, int y, COLORREF background,
          COLORREF foreground, UINT style) {
  if (index < 0 || index >= l.count || dc == nullptr) return FALSE;
  // Black and white make the mask copies below come out as plain black and white on a colour
  // context. The caller's colours are put back at the end.
  const COLORREF old_text = SetTextColor(dc, RGB(0, 0, 0));
  const COLORREF old_back = SetBkColor(dc, RGB(255, 255, 255));
  if (style & ILD_MASK) {
    if (has_mask(l)) {
      MemoryDc mask(l.mask);
      BitBlt(dc, x, y, l.cx, l.cy, mask.dc(), index * l.cx, 0, SRCCOPY);
    } else {
      PatBlt(dc, x, y, l.cx, l.cy, BLACKNESS);
    }
  } else {
    // ILD_IMAGE draws a masked list's picture as a plain opaque rectangle.
    const bool masked = has_mask(l) && !(style & ILD_IMAGE);
    // Only a masked picture needs the fill, since an unmasked one covers the whole rectangle
    // anyway.
    if (masked && !(style & ILD_TRANSPARENT) && background != CLR_NONE) {
      RECT r{x, y, x + l.cx, y + l.cy};
      HBRUSH brush = CreateSolidBrush(background);
      FillRect(dc, &r, brush);
      DeleteObject(brush);
    }
    if (foreground == CLR_DEFAULT || foreground == CLR_NONE) {
      foreground = GetSysColor(COLOR_HIGHLIGHT);
    }
    HBITMAP copy = picture_copy(l, index, style, foreground, masked);
    if (copy != nullptr) {
      MemoryDc picture(copy);
      if (masked) {
        MemoryDc mask(l.mask);
        // The AND keeps the destination where the mask is white and blackens it elsewhere; the OR
        // then adds the picture. A destination byte of 0x80 stays 0x80 under a transparent pixel,
        // because the copy is 0 there, and becomes the picture's byte under an opaque one.
        BitBlt(dc, x, y, l.cx, l.cy, mask.dc(), index * l.cx, 0, SRCAND);
        BitBlt(dc, x, y, l.cx, l.cy, picture.dc(), 0, 0, SRCPAINT);
      } else {
        BitBlt(dc, x, y, l.cx, l.cy, picture.dc(), 0, 0, SRCCOPY);
      }
    }
    // Deleted only here, after the context that held it has gone out of scope.
    if (copy != nullptr) DeleteObject(copy);
  }
  SetTextColor(dc, old_text);
  SetBkColor(dc, old_back);
  return TRUE;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
  if (cx < 1 || cy < 1 || initial < 0) return nullptr;
  auto l = std::make_unique<ImageListData>();
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  l->grow = std::max(grow, 1);
  // Room for at least one picture, so the bitmaps exist from the start. The list gets a handle
  // only once this has succeeded.
  if (!make_room(l.get(), std::max(initial, 1))) return nullptr;
  HIMAGELIST handle = next_handle();
  live()[handle] = std::move(l);
  return handle;
}

BOOL ImageList_Destroy(HIMAGELIST handle) {
  auto it = live().find(handle);
  if (it == live().end()) return FALSE;
  ImageListData* list = it->second.get();
  // The list's struct has no destructor, so its bitmaps must be deleted before the entry is
  // erased.
  if (list->image) DeleteObject(list->image);
  if (list->mask) DeleteObject(list->mask);
  live().erase(it);
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST handle) {
  const ImageListData* list = find(handle);
  return list != nullptr ? list->count : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy) {
  ImageListData* list = find(handle);
  if (list == nullptr || cx == nullptr || cy == nullptr) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

int ImageList_Add(HIMAGELIST handle, HBITMAP image, HBITMAP mask) {
  return add(handle, image, mask, false, CLR_NONE);
}

int ImageList_AddMasked(HIMAGELIST handle, HBITMAP image, COLORREF mask_color) {
  return add(handle, image, nullptr, true, mask_color);
}

// Takes only the first picture of the image, even if it holds more. With no mask given, the
// replaced picture becomes opaque in a masked list.
BOOL ImageList_Replace(HIMAGELIST handle, int index, HBITMAP image, HBITMAP mask) {
  ImageListData* list = find(handle);
  if (list == nullptr || index < 0 || index >= list->count || pictures_in(image, list->cx) == 0) {
    return FALSE;
  }
  put_pictures(list, index, 1, image, mask, false, CLR_NONE);
  return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST handle, int index) {
  ImageListData* list = find(handle);
  if (list == nullptr || index < -1 || index >= list->count) return FALSE;
  // Index -1 empties the list but keeps its bitmaps and capacity for later additions.
  if (index == -1) {
    list->count = 0;
    return TRUE;
  }
  // Each later picture moves one place down, one at a time so that no copy overlaps itself.
  MemoryDc image(list->image);
  // Removing 1 of 4 copies place 2 to 1 and then 3 to 2. Going upwards matters, as each place is
  // read before it is overwritten.
  for (int i = index; i + 1 < list->count; ++i) {
    BitBlt(image.dc(), i * list->cx, 0, list->cx, list->cy, image.dc(), (i + 1) * list->cx, 0,
           SRCCOPY);
  }
  // The mask must shift in step with the colours, or the pictures would be drawn with their
  // neighbours' masks.
  if (list->mask != nullptr) {
    MemoryDc mask(list->mask);
    for (int i = index; i + 1 < list->count; ++i) {
      BitBlt(mask.dc(), i * list->cx, 0, list->cx, list->cy, mask.dc(), (i + 1) * list->cx, 0,
             SRCCOPY);
    }
  }
  --list->count;
  return TRUE;
}

// Returns the colour before the change; CLR_NONE comes back both for an unknown handle and for a
// list that had no background.
COLORREF ImageList_SetBkColor(HIMAGELIST handle, COLORREF color) {
  ImageListData* list = find(handle);
  if (list == nullptr) return CLR_NONE;
  const COLORREF old = list->background;
  list->background = color;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST handle) {
  const ImageListData* list = find(handle);
  return list != nullptr ? list->background : CLR_NONE;
}

BOOL ImageList_Draw(HIMAGELIST handle, int index, HDC dc, int x, int y, UINT style) {
  ImageListData* list = find(handle);
  if (list == nullptr) return FALSE;
  return draw(*list, index, dc, x, y, list->background, CLR_DEFAULT, style);
}

BOOL ImageList_DrawEx(HIMAGELIST handle, int index, HDC dc, int x, int y, int, int,
                      COLORREF background, COLORREF foreground, UINT style) {
  ImageListData* list = find(handle);
  if (list == nullptr) return FALSE;
  // CLR_DEFAULT takes the list's own background, while CLR_NONE stays and asks for no fill.
  if (background == CLR_DEFAULT) background = list->background;
  return draw(*list, index, dc, x, y, background, foreground, style);
}

BOOL ImageList_GetImageInfo(HIMAGELIST handle, int index, IMAGEINFO* info) {
  ImageListData* list = find(handle);
  if (list == nullptr || info == nullptr || index < 0 || index >= list->count) return FALSE;
  // These are the list's own bitmaps, not copies, so the list goes on owning them. The rectangle
  // finds the picture in both: index 2 at cx 16 spans x 32 to 48.
  info->hbmImage = list->image;
  info->hbmMask = list->mask;
  info->Unused1 = 0;
  info->Unused2 = 0;
  info->rcImage = RECT{index * list->cx, 0, (index + 1) * list->cx, list->cy};
  return TRUE;
}
