// The pictures of a text item: the list's check, drawing and the editor's picture callbacks.
#include "app/books/textitem/text_pic.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/books/book_store.h"
#include "app/books/textitem/text_view.h"
#include "app/records/fact_display.h"
#include "app/scrapbook/attach_draw.h"
#include "app/scrapbook/insert/scrap_pick.h"
#include "app/scrapbook/view/scrap_info.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/object_store.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_state.h"
#include "platform/le_bytes.h"
#include "platform/richtext/booktext/book_edit.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"
#include "wrapper/help.h"
#include "wrapper/message_boxes.h"

namespace {

// The scrapbook's picture chooser for the frame's current individual: the attachment chosen for
// the text (0 for none) and whether its caption shows.
std::uint32_t choose_picture(HWND window, FamilyFile* file, bool* caption) {
  std::uint32_t individual = 0;
  for (HWND w = window; w != nullptr && individual == 0; w = GetParent(w)) {
    if (const ViewState* v = View_GetState(w); v != nullptr && v->owner != nullptr)
      individual = v->owner->current_ind;
    else if (const FrameDoc* doc = Frame_GetDoc(w))
      individual = doc->current_ind;
  }
  int show = 0;
  const std::uint32_t chosen = Picture_InsertDialog(file, window, individual, window, 0, 0, &show);
  *caption = show != 0;
  return chosen;
}

// The margin around a picture in its frame, and twice it, in program units.
constexpr std::int32_t kPictureMargin = 240;
constexpr std::int32_t kFrameExtra = 2 * kPictureMargin;
constexpr std::int32_t kMaxInsertWidth = 9600;    // 4 inches
constexpr std::int32_t kMaxInsertHeight = 14400;  // 6 inches

std::uint32_t entry_block(const std::uint8_t* e) { return Le_Get32(e, kPicRefAttachment); }

void clear_reference(std::uint8_t* e) {
  std::memset(e + kPicRefFileIdHigh, 0, 6);
  Le_Put32(e, kPicRefOwner, 0);
  Le_Put32(e, kPicRefAttachment, 0);
}

RECT frame_of(const std::uint8_t* e) {
  return RECT{LONG(std::int32_t(Le_Get32(e, kPicRefFrame))),
              LONG(std::int32_t(Le_Get32(e, kPicRefFrame + 4))),
              LONG(std::int32_t(Le_Get32(e, kPicRefFrame + 8))),
              LONG(std::int32_t(Le_Get32(e, kPicRefFrame + 12)))};
}

void set_frame(std::uint8_t* e, const RECT& r) {
  Le_Put32(e, kPicRefFrame, std::uint32_t(r.left));
  Le_Put32(e, kPicRefFrame + 4, std::uint32_t(r.top));
  Le_Put32(e, kPicRefFrame + 8, std::uint32_t(r.right));
  Le_Put32(e, kPicRefFrame + 12, std::uint32_t(r.bottom));
}

FamilyFile* file_of(void* record) { return TextView_File(static_cast<TextViewRecord*>(record)); }

// The text page's width and height in program units.
void page_size(TextViewRecord* r, std::int32_t* width, std::int32_t* height) {
  const ViewState& v = r->head;
  *width = v.bodyWidth != 0 ? std::int32_t(v.bodyWidth) : 15600;
  *height = v.bodyHeight != 0 ? std::int32_t(v.bodyHeight) : 21600;
}

// ---- Captions: the attachment's caption text (field 104) under its picture, in the program's
// caption type, as wide as the picture, in as many lines as it takes.

constexpr unsigned kFieldCaption = 104;
constexpr int kCaptionPoints = 9;
constexpr UINT kCaptionFormat = DT_WORDBREAK | DT_CENTER | DT_NOPREFIX;

bool shows_caption(const std::uint8_t* e) { return (Le_Get16(e, kPicRefFlags) & 1) != 0; }

std::string caption_of(FamilyFile* file, const std::uint8_t* e) {
  if (!TextPic_IsValid(file, e, false)) return {};
  const char* text = Rec_GetFieldText(file, entry_block(e), kFieldCaption);
  return text != nullptr ? std::string(text) : std::string();
}

// The caption's font at `dots_per_inch` logical units an inch.
HFONT caption_font(int dots_per_inch) {
  return CreateFont(-std::max(1, kCaptionPoints * dots_per_inch / 72), 0, 0, 0, 400, 0, 0, 0, 0,
                    0, 0, 0, 0, "Arial");
}

// The height the caption takes under a picture `width` dots wide, in the editor's dots (0 for
// an entry without a shown caption or with an empty one).
std::int32_t caption_height(BookEditor* editor, FamilyFile* file, const std::uint8_t* e,
                            std::int32_t width) {
  if (!shows_caption(e) || width <= 0) return 0;
  const std::string text = caption_of(file, e);
  if (text.empty()) return 0;
  const RECT inch_units{0, 0, 2400, 2400};
  RECT inch{};
  BookEdit_GVXRectToPaigeRect(editor, &inch_units, &inch);
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = caption_font(std::max<LONG>(1, inch.bottom));
  HGDIOBJ old = SelectObject(dc, font);
  RECT box{0, 0, width, 0};
  DrawText(dc, text.c_str(), int(text.size()), &box, kCaptionFormat | DT_CALCRECT);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return std::max<std::int32_t>(0, box.bottom - box.top);
}

// The caption's height added to a frame given in program units, the frame in editor dots.
RECT with_caption(BookEditor* editor, FamilyFile* file, const std::uint8_t* e, RECT units) {
  RECT dots{};
  BookEdit_GVXRectToPaigeRect(editor, &units, &dots);
  const RECT margin_units{0, 0, kPictureMargin, kPictureMargin};
  RECT margin{};
  BookEdit_GVXRectToPaigeRect(editor, &margin_units, &margin);
  dots.bottom += caption_height(editor, file, e, dots.right - dots.left - 2 * margin.right);
  return dots;
}

// The missing picture: a grey box crossed, where an attachment is gone.
void draw_gone(HDC dc, const RECT& r) {
  FillRect(dc, &r, HBRUSH(GetStockObject(LTGRAY_BRUSH)));
  MoveToEx(dc, r.left, r.top, nullptr);
  LineTo(dc, r.right, r.bottom);
  MoveToEx(dc, r.right, r.top, nullptr);
  LineTo(dc, r.left, r.bottom);
}

}  // namespace

void TextPic_Fit(std::int32_t max_width, std::int32_t max_height, std::int32_t* width,
                 std::int32_t* height) {
  if (*width > 0 && max_width < *width) {
    *height = std::int32_t(float(max_width) * (float(*height) / float(*width)));
    *width = max_width;
  }
  if (*height > 0 && max_height < *height) {
    *width = std::int32_t(float(max_height) * (float(*width) / float(*height)));
    *height = max_height;
  }
}

bool TextPic_IsValid(FamilyFile* file, const std::uint8_t* entry, bool for_drawing) {
  const std::uint32_t block = entry_block(entry);
  if (file == nullptr || block == 0) return false;
  if (for_drawing && block >= Block_GetCount(file)) return false;
  if (!Attch_IsAttch(file, block)) return false;
  return Attch_GetObj(file, block, ATTCH_OBJ) == FileId_Load(entry + kPicRefFileIdHigh);
}

bool TextPic_CheckList(HWND window, FamilyFile* file, std::vector<unsigned char>* list) {
  // A list is taken only when it holds every entry its count says: a short one would be read
  // past its end.
  const std::uint32_t count = BookItem_PictureRefsUsable(list->data(), std::uint32_t(list->size()));
  if (list->size() < kPicRefEntries || (count == 0 && Le_Get32(list->data(), 0) != 0)) return false;
  bool warned = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t* e = list->data() + kPicRefEntries + i * kPicRefEntrySize;
    if (TextPic_IsValid(file, e, false)) continue;
    if (entry_block(e) == 0 && Le_Get32(e, kPicRefOwner) == 0) continue;  // cleared before
    clear_reference(e);
    if (!warned) MsgBox_StringId(window, kMsgTextPicturesGone, MB_OK | MB_ICONEXCLAMATION);
    warned = true;
  }
  list->resize(kPicRefEntries + count * kPicRefEntrySize);
  return true;
}

void TextPic_WriteList(TextViewRecord* r, FamilyFile* file) {
  if (r->editor == nullptr || file == nullptr || DB_IsReadOnly(file)) return;
  const long length = BookEdit_GetScrapbookDataLength(r->editor);
  std::vector<unsigned char> list(std::size_t(std::max(length, 0L)) + 1, 0);
  BookEdit_GetScrapbookData(r->editor, list.data(), long(list.size()));
  list.resize(std::size_t(std::max(length, 0L)));
  // A text without pictures keeps no list.
  if (list.size() >= kPicRefEntries && Le_Get32(list.data(), 0) == 0) list.clear();
  const StyleSet set = Book_GetItemRecord(file, r->head.book, std::uint16_t(r->head.bookItemIndex));
  if (set != 0) BookSet_SetPictureRefs(file, set, list);
}

int32_t TextPic_Draw(BookEditor* editor, void* record, const std::uint8_t* entry, HDC dc,
                     const RECT*, int selected) {
  FamilyFile* file = file_of(record);
  if (file == nullptr || dc == nullptr) return 0;
  // The frame is where the picture stands on this device, in the editor's dots.
  const RECT frame = frame_of(entry);
  const RECT margin_units{0, 0, kPictureMargin, kPictureMargin};
  RECT margin{};
  BookEdit_GVXRectToPaigeRect(editor, &margin_units, &margin);
  RECT picture{frame.left + margin.right, frame.top + margin.bottom, frame.right - margin.right,
               frame.bottom - margin.bottom};
  if (picture.right <= picture.left || picture.bottom <= picture.top) return 0;
  const int saved = SaveDC(dc);
  ErrorFrame error_frame;
  error_frame.Run([&] {
    if (!TextPic_IsValid(file, entry, true)) {
      draw_gone(dc, picture);
      return;
    }
    const std::uint32_t block = entry_block(entry);
    std::int32_t w = 0, h = 0;
    Attch_GetExtent(file, block, &w, &h, true);
    if (w > 0) picture.bottom = picture.top + (picture.right - picture.left) * h / w;
    // The caption stands under the picture, inside the frame.
    const std::int32_t below =
        caption_height(editor, file, entry, picture.right - picture.left);
    picture.bottom = std::min<LONG>(picture.bottom, frame.bottom - margin.bottom - below);
    G32Device* device = G32_AllocateDC(dc);
    if (device == nullptr) return;
    DrawCtx ctx{};
    DrawCtx_Begin(&ctx, device, device, 1, nullptr, 0);
    Attch_Draw(file, block, &ctx, &picture, selected != 0 ? kDrawInvert : 0);
    DrawCtx_End(&ctx);
    G32_FreeDC(device);
    const std::string caption = below > 0 ? caption_of(file, entry) : std::string();
    if (!caption.empty()) {
      // The editor's dots are this device's logical units, on the screen and in print.
      const RECT inch_units{0, 0, 2400, 2400};
      RECT inch{};
      BookEdit_GVXRectToPaigeRect(editor, &inch_units, &inch);
      HFONT font = caption_font(std::max<LONG>(1, inch.bottom));
      HGDIOBJ old = SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0, 0, 0));
      RECT box{picture.left, picture.bottom, picture.right, picture.bottom + below};
      DrawText(dc, caption.c_str(), int(caption.size()), &box, kCaptionFormat);
      SelectObject(dc, old);
      DeleteObject(font);
    }
  });
  ErrorClear();
  RestoreDC(dc, saved);
  return 0;
}

int32_t TextPic_DrawPageBlock(BookEditor*, void*, HDC, const RECT*, int32_t, int) {
  // A text item page has no blocks of its own: the book's header and footer come from the page.
  return 0;
}

int32_t TextPic_Insert(BookEditor* editor, HWND, void* record, std::uint8_t* entry) {
  auto* r = static_cast<TextViewRecord*>(record);
  FamilyFile* file = file_of(record);
  if (file == nullptr || editor == nullptr) return 0;
  if (BookEdit_GetScrapbookDataLength(editor) >=
      long(kPicRefEntries + kMaxPicRefs * kPicRefEntrySize)) {
    MsgBox_StringId(nullptr, kMsgTextPicturesFull, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  bool caption = true;
  const std::uint32_t attachment = choose_picture(r->window, file, &caption);
  if (attachment == 0 || !Attch_IsAttch(file, attachment)) return 0;
  std::memset(entry, 0, kPicRefEntrySize);
  FileId_Store(entry + kPicRefFileIdHigh, Attch_GetObj(file, attachment, ATTCH_OBJ));
  Le_Put16(entry, kPicRefFlags, caption ? 1 : 0);
  std::uint32_t owner = Attch_GetIndOwner(file, attachment, ATTCH_IND_OWNER);
  if (owner == 0) owner = Attch_GetMrgOwner(file, attachment, ATTCH_MRG_OWNER);
  Le_Put32(entry, kPicRefOwner, owner);
  Le_Put32(entry, kPicRefAttachment, attachment);
  std::int32_t w = 0, h = 0;
  Attch_GetExtent(file, attachment, &w, &h, true);
  std::int32_t page_w = 0, page_h = 0;
  page_size(r, &page_w, &page_h);
  TextPic_Fit(std::min(page_w - kFrameExtra, kMaxInsertWidth),
              std::min(page_h - kFrameExtra, kMaxInsertHeight), &w, &h);
  set_frame(entry, with_caption(editor, file, entry, RECT{0, 0, w + kFrameExtra, h + kFrameExtra}));
  return 1;
}

int32_t TextPic_Refit(BookEditor* editor, HWND, void* record, std::uint8_t* entry) {
  auto* r = static_cast<TextViewRecord*>(record);
  FamilyFile* file = file_of(record);
  if (file == nullptr || editor == nullptr) return 1;
  const RECT dots = frame_of(entry);
  RECT units{};
  BookEdit_PaigeRectToGVXRect(editor, &dots, &units);
  std::int32_t width = units.right - units.left - kFrameExtra;
  std::int32_t w = 0, h = 0;
  if (TextPic_IsValid(file, entry, false)) Attch_GetExtent(file, entry_block(entry), &w, &h, true);
  const float aspect = w > 0 ? float(h) / float(w) : 1.0f;
  // A frame that no longer fits the page is brought back inside it.
  std::int32_t page_w = 0, page_h = 0;
  page_size(r, &page_w, &page_h);
  std::int32_t height = std::int32_t(float(width) * aspect);
  width = std::max(width, 1);
  TextPic_Fit(page_w - kFrameExtra, page_h - kFrameExtra, &width, &height);
  units.right = units.left + width + kFrameExtra;
  units.bottom = units.top + height + kFrameExtra;
  set_frame(entry, with_caption(editor, file, entry, units));
  return 1;
}

void TextPic_SizeTo(BookEditor* editor, std::uint8_t* entry, FamilyFile* file, float inches) {
  const RECT dots = frame_of(entry);
  RECT units{};
  BookEdit_PaigeRectToGVXRect(editor, &dots, &units);
  std::int32_t w = 0, h = 0;
  if (TextPic_IsValid(file, entry, false)) Attch_GetExtent(file, entry_block(entry), &w, &h, true);
  const float aspect = w > 0 ? float(h) / float(w) : 1.0f;
  units.right = units.left + std::int32_t(inches * 2400.0f) + kFrameExtra;
  units.bottom = units.top + std::int32_t(inches * aspect * 2400.0f) + kFrameExtra;
  set_frame(entry, with_caption(editor, file, entry, units));
}

int32_t TextPic_Size(BookEditor* editor, HWND window, void* record, std::uint8_t* entry) {
  auto* r = static_cast<TextViewRecord*>(record);
  FamilyFile* file = file_of(record);
  if (file == nullptr || editor == nullptr) return 0;
  const RECT dots = frame_of(entry);
  RECT units{};
  BookEdit_PaigeRectToGVXRect(editor, &dots, &units);
  float width = float(units.right - units.left - kFrameExtra) / 2400.0f;
  // The widest the picture may be: the page's width less the margins, its height kept inside.
  std::int32_t page_w = 0, page_h = 0;
  page_size(r, &page_w, &page_h);
  std::int32_t w = 0, h = 0;
  if (TextPic_IsValid(file, entry, false)) Attch_GetExtent(file, entry_block(entry), &w, &h, true);
  std::int32_t max_w = page_w - kFrameExtra;
  std::int32_t max_h = w > 0 ? std::int32_t(float(max_w) * float(h) / float(w)) : max_w;
  TextPic_Fit(page_w - kFrameExtra, page_h - kFrameExtra, &max_w, &max_h);
  float minimum = 0.2f, maximum = float(max_w) / 2400.0f;
  Help_PushContext(0);
  const int answer = BookDlg_FormatPicture(file, window, &width, &minimum, &maximum);
  Help_PopContext();
  if (answer == 0) return 0;
  TextPic_SizeTo(editor, entry, file, width);
  return 1;
}

int32_t TextPic_Properties(BookEditor* editor, HWND window, void* record, std::uint8_t* entry) {
  FamilyFile* file = file_of(record);
  if (file == nullptr || !TextPic_IsValid(file, entry, false)) return 0;
  // The picture's item information, for the individual or the marriage the entry names as the
  // attachment's owner.
  const std::uint32_t block = entry_block(entry);
  const std::uint32_t owner = Le_Get32(entry, kPicRefOwner);
  bool individual = false;
  if (owner != 0 && owner == Attch_GetIndOwner(file, block, ATTCH_IND_OWNER)) {
    individual = true;
  } else if (owner == 0 || owner != Attch_GetMrgOwner(file, block, ATTCH_MRG_OWNER)) {
    return 0;
  }
  Help_PushContext(0);
  const std::uint32_t chosen =
      ScrapInfo_Dialog(file, block, window, individual, owner, DB_IsReadOnly(file) != 0);
  Help_PopContext();
  if (chosen == 0 || !Attch_IsAttch(file, chosen)) return 0;
  // The entry names the attachment the dialog ended with; its caption choice stays.
  FileId_Store(entry + kPicRefFileIdHigh, Attch_GetObj(file, chosen, ATTCH_OBJ));
  std::uint32_t new_owner = Attch_GetIndOwner(file, chosen, ATTCH_IND_OWNER);
  if (new_owner == 0) new_owner = Attch_GetMrgOwner(file, chosen, ATTCH_MRG_OWNER);
  Le_Put32(entry, kPicRefOwner, new_owner);
  Le_Put32(entry, kPicRefAttachment, chosen);
  return TextPic_Refit(editor, window, record, entry);
}
