// Box text layout: texts, rules and pictures stacked in three columns of a box format, wrapped at
// hard and soft breaks, cut or grown as the flags say, measured, and later drawn clipped,
// aligned and justified from the same line set.
//
// Layout and drawing are separate passes over one BoxLineSet, so that a composer can lay a box
// out, read its size and draw it later anywhere. A text line points into the composer's text
// (it is not copied): that text must stay unchanged until the set is drawn, and every reading
// of it is bounded by the line's or the run's length, never by a terminating zero.
//
// Breaking measures a line once: one pass over the text gives the width of every prefix, and
// the break and cut positions are found on those widths (by bisection where a count is sought).
//
// Invariants of a BoxLineSet:
//   (1) count <= kBoxLinesMax.
//   (2) column_height[c] is the sum of the heights of the lines of column c plus the amounts
//       of the spanning rules; total_height is the largest column height.
//   (3) A failed layout (results 1, 2, 3) leaves the set's header and lines as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/views/boxes/box_format.h"
#include "app/views/draw/draw_ctx.h"

struct FamilyFile;
struct ViewState;

constexpr int kBoxLinesMax = 200;

enum BoxLineKind : std::uint16_t {
  kBoxLineText = 1,
  kBoxLineRule = 2,
  kBoxLinePicture = 3,
  kBoxLinePlaceholder = 4,
};
enum BoxColumn : std::uint16_t { kBoxColumnCentre = 0, kBoxColumnLeft = 1, kBoxColumnRight = 2 };
// BoxText_AddRule's column for a rule across all columns.
constexpr int kBoxRuleSpanning = 3;

enum BoxTextAlign : std::uint32_t { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

// BoxText_Layout's results.
enum BoxTextResult : int {
  kBoxTextOk = 0,
  kBoxTextMoreLines = 1,    // the text needs more than the lines allowed
  kBoxTextNoRoom = 2,       // the box's height or the set's 200 lines
  kBoxTextUnbreakable = 3,  // a piece of the text cannot be broken
};
// BoxText_Layout's flags.
enum BoxTextFlags : unsigned {
  kBoxGrow = 1,     // grow the box's height instead of failing
  kBoxWiden = 2,    // widen the column instead of wrapping
  kBoxOneLine = 4,  // one line only (an empty text adds nothing)
  kBoxCut = 8,      // cut the text where it stops fitting, and succeed
};
// Picture draw flags.
constexpr std::uint16_t kPictureLeft = 0x2;
constexpr std::uint16_t kPictureRight = 0x4;
constexpr std::uint16_t kPictureNoEnlarge = 0x40;
// BoxText_AddPictureLine's flag: the line is as tall as the fitted picture.
constexpr unsigned kPictureFitHeight = 0x4;

struct BoxLine {
  std::uint16_t kind : 4;
  std::uint16_t column : 2;
  std::uint16_t continuation : 1;  // a text line after a wrap
  std::uint16_t spanning : 1;      // a rule across all columns
  // Text.
  const char* text;
  std::uint16_t length;
  COLORREF color;  // of a text or a rule
  std::uint32_t align;
  std::uint16_t font;
  std::uint16_t item;
  std::int32_t width;
  std::int32_t height;  // of a text, a picture or a placeholder
  // Rule.
  std::int32_t space_above;
  std::int32_t thickness;
  std::int32_t space_below;
  std::int32_t top;  // a spanning rule's distance from the top of the text area
  // Picture and placeholder.
  std::int32_t box_width;
  std::int32_t box_height;
  std::uint16_t draw_flags;
  FamilyFile* file;
  std::uint32_t attachment;
  std::uint16_t placeholder;
};

struct BoxLineSet {
  BoxLine lines[kBoxLinesMax];
  std::uint16_t count;
  std::int32_t column_height[3];
  std::int32_t total_height;
  std::int32_t indent;  // hanging indent of continuation lines, from the last wrap
  std::int32_t cut;     // text was cut to fit
  std::int32_t spanning;
};

struct TextRun {
  const char* text;
  std::uint16_t length;
  COLORREF color;
  std::uint32_t align;
  std::uint16_t font;
  std::uint16_t item;
};

// A line may end after a hard-break character (it stays on the line) or before a soft-break
// character (it is dropped); continuation lines hang by indent.
struct BreakSet {
  const char* hard;  // zero-terminated sets of characters
  const char* soft;
  std::int32_t indent;
};
// The break set of every composer: hard "-", soft " ", no indent.
extern const BreakSet kBoxTextBreaks;

struct BoxTextCell {
  BoxFormat format;
  TextRun run;
  BoxLineSet lines;
  std::int32_t start_x;
  std::int32_t end_x;
};

// BoxText_LayoutMeasure's answer.
struct BoxTextMeasure {
  std::int32_t width;      // the box width the widest new line needs
  std::int32_t lines;      // new lines with text
  std::uint16_t consumed;  // characters of the run laid (cut text and dropped breaks count)
};

// The one line set shared by every composer: reset, lay out one box, draw it, then the next.
BoxLineSet* BoxText_GetWork();
// Reads the two start-up numbers (strings 15750 and 15754); the TAB rule applies when equal.
void BoxText_InitMetrics();
// Whether the TAB rule applies (for the tests).
bool BoxText_TabRuleApplies();
void BoxText_Reset(DrawCtx* ctx, BoxLineSet* set);

// Lays a run out into column 0 (`column` has no effect). equal_split shares the text evenly over
// the n lines. Returns a BoxTextResult; a failure leaves the set as it was.
int BoxText_Layout(DrawCtx* ctx, BoxFormat* fmt, BoxLineSet* set, const TextRun* run,
                   const BreakSet* breaks, int equal_split, int n, unsigned flags, int column);
int BoxText_LayoutMeasure(DrawCtx* ctx, BoxFormat* fmt, BoxLineSet* set, const TextRun* run,
                          const BreakSet* breaks, int equal_split, int n, unsigned flags,
                          int column, BoxTextMeasure* result);
// Texts laid out one after another, each alone into an empty set of one format, font, break set,
// line limit and flags (a calendar's cells): for each, BoxText_Layout's result with the number
// and column height of the lines it would lay, found the way it finds them, but without
// recording the lines, and with what the texts share found once: the break table, the width's
// limits and the font's width of every character. The context's mapping, character extra and
// justification must stay as they are while it is in use; no equal split.
class BoxTextFitter {
 public:
  BoxTextFitter(DrawCtx* ctx, const BoxFormat& format, std::uint16_t font,
                const BreakSet* breaks, int n, unsigned flags);
  ~BoxTextFitter();
  BoxTextFitter(const BoxTextFitter&) = delete;
  BoxTextFitter& operator=(const BoxTextFitter&) = delete;
  // On a failure (a non-zero result) no lines and no height.
  int Fit(const char* text, std::uint16_t length, std::uint16_t* lines, std::int32_t* height);

  struct Setup;

 private:
  DrawCtx* ctx_;
  BoxFormat format_;
  std::uint16_t font_;
  const BreakSet* breaks_;
  int n_;
  unsigned flags_;
  std::unique_ptr<Setup> setup_;
};

// Each cell in its own set, its run left-aligned, up to the first non-zero result.
int BoxText_LayoutItems(DrawCtx* ctx, BoxTextCell* cells, int count, const BreakSet* breaks,
                        int equal_split, int n, unsigned flags);
// A rule in column 0, or across all columns for kBoxRuleSpanning; 0 or kBoxTextNoRoom.
int BoxText_AddRule(DrawCtx* ctx, BoxFormat* fmt, BoxLineSet* set, unsigned flags,
                    std::int32_t space_above, std::int32_t thickness, std::int32_t space_below,
                    COLORREF color, int column);
// 0, 1 (the column is too narrow and kBoxWiden is not set) or 2 (no room).
int BoxText_AddPictureLine(DrawCtx* ctx, BoxFormat* fmt, BoxLineSet* set, FamilyFile* file,
                           std::uint32_t attachment, std::int32_t box_width,
                           std::int32_t box_height, std::uint16_t draw_flags, unsigned flags,
                           std::int32_t* fitted_width, std::int32_t* fitted_height,
                           std::uint16_t placeholder, int column);

void BoxText_Draw(DrawCtx* ctx, const BoxLineSet* set, const BoxFormat* fmt, POINT origin,
                  int centre, int clip);
void BoxText_DrawCellRow(DrawCtx* ctx, BoxTextCell* cells, int count, std::uint32_t align,
                         POINT origin, int centre, int clip);
// The picture under a point: 1 with its file, attachment, line number (from 1) and drawn
// rectangle; 0 with zeros.
int BoxText_PictureAt(DrawCtx* ctx, const BoxLineSet* set, const BoxFormat* fmt, POINT origin,
                      int centre, POINT point, FamilyFile** file, std::uint32_t* attachment,
                      int* line, RECT* rect);

// A run's extent as one line (0 and 0 for an empty text).
void BoxText_LineExtent(DrawCtx* ctx, const TextRun* run, std::int32_t* height,
                        std::int32_t* width);
// The most leading characters whose extent fits width, with that extent; 0 when none fits.
int BoxText_FitChars(DrawCtx* ctx, const char* text, std::uint16_t length, std::int32_t width,
                     std::int32_t* fitted_width);
// Text output with width compensation over the font's break characters (displays and
// metafiles); plain on printers.
void BoxText_TextOut(DrawCtx* ctx, std::int32_t x, std::int32_t y, UINT options, const RECT* clip,
                     const char* text, std::uint16_t length, std::int32_t laid_width,
                     std::int32_t column_width, int font);

// The scrapbook's part of picture lines: a picture's natural size and its drawing. Until the
// scrapbook module sets them, every attachment counts as having no picture.
struct BoxPictureHooks {
  // The natural size of an attachment's picture; false when it has none.
  bool (*get_extent)(FamilyFile* file, std::uint32_t attachment, SIZE* size) = nullptr;
  void (*draw)(DrawCtx* ctx, FamilyFile* file, std::uint32_t attachment, const RECT* rect,
               std::uint16_t draw_flags) = nullptr;
  // Opens the attachment by a verb (a placed object double-clicked); true when the verb ran.
  bool (*open)(FamilyFile* file, std::uint32_t attachment, HWND window, int verb) = nullptr;
  // The verb of a menu command of the selected object (140-145, 160-199); false for none.
  bool (*verb_of_command)(unsigned command, int* verb) = nullptr;
  // A selected placed object goes on the clipboard by itself (Copy): 1 when it is there.
  int (*copy)(FamilyFile* file, std::uint32_t attachment) = nullptr;
  // The Edit and Picture/Object popups for the selected object (the scrapbook's menu builder).
  void (*build_menu)(int view_kind, FamilyFile* file, std::uint32_t attachment, bool enabled,
                     HMENU popup) = nullptr;
  // The right-button menu of a view at (x, y) of its window, for its selected object or none.
  void (*track_menu)(const ViewState* view, FamilyFile* file, std::uint32_t attachment, HWND window,
                     int x, int y) = nullptr;
  // Edit > Paste names what the clipboard offers, or is grey with Paste Special when it offers
  // nothing a scrapbook takes.
  void (*paste_items)(HMENU popup, bool enabled) = nullptr;
  // Edit > Paste (special: Paste Special) into the individual's scrapbook.
  void (*paste)(FamilyFile* file, std::uint32_t individual, bool special, HWND window) = nullptr;
  // A placed item's caption (277) and properties (278: a picture's scale and fade, a free
  // caption's widest line) in the picture insertion's dialogs; true on OK. Filled by the
  // program's start, not the scrapbook's.
  bool (*caption)(HWND owner, ViewState* view, FamilyFile* file,
                  std::uint32_t attachment) = nullptr;
  bool (*properties)(HWND owner, ViewState* view, FamilyFile* file,
                     std::uint32_t attachment) = nullptr;
  // A new picture for a box tree by the Picture/Object command (270 a file, 271 Photo CD, 272 a
  // scanner, 274 a copy of a scrapbook's picture): the new attachment, 0 when none was chosen.
  // Filled by the program's start. The caption entry with attachment 0 makes a new free caption.
  std::uint32_t (*insert)(HWND owner, ViewState* view, FamilyFile* file, int command) = nullptr;
};
BoxPictureHooks BoxText_SetPictureHooks(const BoxPictureHooks& hooks);
