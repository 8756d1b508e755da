// Texts and pictures drawn through the drawing context: one field of an individual or a marriage
// fitted to a rectangle, the note text of a record, a 16-bit text wrapped into a rectangle with
// the box-text engine, and the picture of an empty object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/views/draw/draw_ctx.h"
#include "wrapper/bitmaps.h"

struct FamilyFile;
struct TextRun;

// The longest date or name text drawn for a field (characters, with the terminator).
constexpr std::size_t kFieldTextSize = 257;
// The longest note text a record holds (characters, without the terminator).
constexpr std::size_t kNoteTextMax = 128000;

// Date-format bits the fitting steps add: the shorter month form, then the shortest.
constexpr std::uint32_t kDateFitShort = 0x100;
constexpr std::uint32_t kDateFitShorter = 0x40;
constexpr std::uint32_t kDateFitStop = 0x8;

// Draws one field of an individual (a date, IND_NAME, IND_SPOUSE or IND_AKA; any other field
// draws an empty text) clipped to rect at its top-left corner, with "..." where it is cut. With
// fit, a date wider than the rectangle is formatted again in shorter forms. Nothing is drawn for
// a missing individual. dc and ref_dc are plain device contexts (MM_TEXT): the Family Page's.
void Draw_FieldText(FamilyFile* file, std::uint32_t individual, unsigned field,
                    std::uint32_t format_word, std::int32_t name_arg, HDC dc, HDC ref_dc,
                    const RECT* rect, int fit);
// The same for a date field of a marriage, clipped without "...".
void Draw_MrgFieldText(FamilyFile* file, std::uint32_t marriage, unsigned field,
                       std::uint32_t format_word, HDC dc, HDC ref_dc, const RECT* rect, int fit);
// The date text a field shows in `width` on ref_dc after the fitting steps, into out (size
// characters); the number of times it was formatted. For the tests of the steps.
int Draw_FitDateText(FamilyFile* file, std::uint64_t date, std::uint32_t format_word, HDC ref_dc,
                     std::int32_t width, int fit, char* out, std::size_t size);

// The note text of an individual (of_individual) or a marriage, into buffer (capacity 16-bit
// characters, terminator included; never more are written). Non-zero when a text was found;
// otherwise the buffer holds the empty text.
int Draw_LoadNoteText(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                      char16_t* buffer, std::size_t capacity, int of_individual);

// The rich-text module's note loader: the note of a stored object into buffer, at most capacity
// characters with the terminator; returns the text's length in characters. The program's
// start-up (Program_Start) sets it to the rich-text storage's Notes_Load; until then no record
// has a note.
using NotesLoadFn = std::size_t (*)(FamilyFile* file, std::uint32_t object_low,
                                    std::uint32_t object_high, char16_t* buffer,
                                    std::size_t capacity);
NotesLoadFn Draw_SetNotesLoader(NotesLoadFn loader);

// Wraps a 16-bit text (length units) into rect in the run's font and colour, one paragraph at a
// time into the shared line set, copying the lines into work (work_size bytes, which the laid
// lines point into). Draws the lines when `draw` is set; out_rect is rect with its bottom at the
// laid lines' bottom. Returns where the text that did not fit begins (length when all fitted).
std::size_t Draw_FittedText(DrawCtx* ctx, const char16_t* text, std::size_t length, char* work,
                            std::size_t work_size, const RECT* rect, RECT* out_rect, TextRun* run,
                            int draw);
// How many repetitions of ch fit width in the font.
std::int32_t Draw_FitCharCount(DrawCtx* ctx, int font, std::int32_t width, char ch);

// The empty-object picture ("BmpEmptyObj3" of the bitmap pack), loaded on first use; false when
// the pack has none.
bool Draw_GetEmptyObjBitmap(DibRecord* out);
void Draw_FreeEmptyObjBitmap();
