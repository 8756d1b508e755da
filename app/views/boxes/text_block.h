// The chart's own text blocks besides its record boxes: the title (split at its line breaks),
// the footnote with its continuation arrow, numbered blocks, the page-bottom block (page number,
// printing date and time), the page-one frame of book output, and the chart name line with its
// "(n of m)" count. Each block is laid out with the box-text engine in a format of box_styles.h
// and takes the colour, alignment and font of its built-in item (view_items.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/views/boxes/box_format.h"
#include "app/views/boxes/box_text.h"
#include "app/views/window/view_state.h"

// The bitmap pack's continuation arrows of footnote boxes.
constexpr const char* kLeftBoxArrow = "GVXBmpLCBoxArrow";
constexpr const char* kRightBoxArrow = "GVXBmpRCBoxArrow";
// The page number a footnote is measured with when it is not given: three digits wide.
constexpr std::uint32_t kFootnoteMeasurePage = 888;
constexpr std::int32_t kBottomBlockTop = 240;

// The title's lines: split at each CR, a CR or LF right after it skipped too.
std::vector<std::string_view> ChartTitle_SplitLines(std::string_view text);
// The view's title text (style item 21), empty for none.
std::string ChartTitle_Text(ViewState* view);

// 1 with the title block's size when the view has a title, else 0.
int ChartTitle_Measure(ViewState* view, DrawCtx* ctx, SIZE* size);
void ChartTitle_Draw(ViewState* view, DrawCtx* ctx, BoxFormat* format, POINT origin);

// The footnote block: the string `text_id` formatted with the page number (the page given when
// use_page is set, else 888). The size includes the continuation arrow.
void ChartFootnote_Measure(ViewState* view, DrawCtx* ctx, SIZE* size, unsigned text_id,
                           std::uint32_t page, int ignored, int use_page);
void ChartFootnote_Draw(ViewState* view, DrawCtx* ctx, BoxFormat* format, POINT origin,
                        unsigned text_id, std::uint32_t page, int ignored, int arrow_left,
                        const char* left_arrow);
// The arrow's width for a footnote box of a height and a picture of a size: the picture's width
// times the whole number of picture heights in the box when the box is taller, else the
// picture's width; the height is the taller of the two.
SIZE ChartFootnote_ArrowSize(SIZE picture, std::int32_t box_height);
// Draws the arrow picture inside the box, inset by half the frame lines; next: its right edge
// at the origin's height.
void ChartBox_DrawArrows(ViewState* view, DrawCtx* ctx, BoxFormat* format, POINT origin,
                         POINT* next, SIZE size, int at_left, const char* left_arrow);
// A named bitmap at the left inside the box, as tall as the box; with draw it is drawn.
void ChartBox_DrawBitmap(ViewState* view, DrawCtx* ctx, BoxFormat* format, POINT origin,
                         POINT* next, int draw, const char* name);
// The natural size of a bitmap of the pack; 1 x 1 when it is missing.
SIZE ChartBox_BitmapSize(const char* name);

// A number in a hollow block, centred.
void ChartItemBlock_Measure(ViewState* view, DrawCtx* ctx, std::uint32_t number, SIZE* size);
void ChartItemBlock_Draw(ViewState* view, DrawCtx* ctx, BoxFormat* format, POINT origin,
                         std::uint32_t number);

// A generation caption, one centred line: the heading of generation `relation` (the individual's
// own is 1), ancestors' words ("Great-Grandparents") in the ancestor tree kinds 3 and 61, else
// descendants' ("Grandchildren"); `removed` 1 or 2 asks for the shorter ancestor forms.
// Drawn colour-coded when the view asks (frame and shadow in the palette's colour of the
// relation, white fill), else in the colours of the other boxes.
std::string ChartCaption_Text(ViewState* view, std::uint32_t relation, std::uint32_t removed);
void ChartCaption_Measure(ViewState* view, DrawCtx* ctx, std::uint32_t relation, SIZE* size,
                          std::uint32_t removed);
void ChartCaption_Draw(ViewState* view, DrawCtx* ctx, BoxFormat* format, POINT origin,
                       std::uint32_t relation, std::uint32_t removed);
// The colours a caption is drawn in.
void ChartCaption_SetColors(ViewState* view, BoxFormat* format, std::uint32_t relation);

// A text in its own format inside an outer one of a given width: the outer format takes the
// width and the text format's height. 1 on success.
int ChartText_MeasurePair(ViewState* view, DrawCtx* ctx, const char* text, std::int32_t width,
                          BoxFormat* outer, BoxFormat* text_format, BoxLineSet* lines);
void ChartText_DrawPair(ViewState* view, DrawCtx* ctx, BoxFormat* outer, BoxFormat* text_format,
                        std::int32_t width, POINT outer_origin, POINT text_origin,
                        const char* text);

// The page-bottom block's texts: the page number ("" when not shown) and the printing date and
// time ("" when not shown).
std::string ChartPage_NumberText(ViewState* view);
std::string ChartPage_DateText(ViewState* view);
// The page-bottom block's height for a page width (the measure View_LoadItems asks for).
std::int32_t ChartPage_MeasureBlock(ViewState* view, int top, std::int32_t width);
// A book page printed as an item of a book: its header line at the top of the body (the height it
// took, by which the body moves down) and its footer line in the page-bottom block.
std::int32_t ChartPage_DrawTopBlock(DrawCtx* ctx, ViewState* view);
void ChartPage_DrawSecondBlock(DrawCtx* ctx, ViewState* view);
// The text of a book page's header (footer false) or footer field on a page within the item, as
// the books write it; null (the start-up default) shows none.
using ChartPageBookField = std::string (*)(const ViewState* view, std::uint32_t page, bool footer);
void ChartPage_SetBookFieldText(ChartPageBookField text);
// The number the book gives a page within a book item, in the numerals the book asks for the
// item (roman in its front matter), for the footnotes that name a page ("Continued on chart
// 3"); "" or null (the start-up default) leaves the item's own page number.
using ChartPageBookNumber = std::string (*)(const ViewState* view, std::uint32_t page);
void ChartPage_SetBookPageNumber(ChartPageBookNumber number);
// The title of the book a contents or index view (44, 45) shows, for its status line; the books
// fill it when they register those views.
using ViewBookTitleText = std::string (*)(const ViewState* view);
void View_SetBookTitleText(ViewBookTitleText text);
// Book output's page-one frame: the name line centred in a page-sized block (cut when too
// long); with size given the block's size is returned and nothing is drawn.
void ChartPage_DrawTopFrame(ViewState* view, DrawCtx* ctx, SIZE* size);

// The chart name line, written into the view's text buffer; a tree shown on several pages down
// names its page as "name (n of m)".
const char* ChartBox_CountText(ViewState* view);
// The default name: the string of the view's kind with the current individual's name.
std::string ChartBox_DefaultName(ViewState* view);
// The status text of the view's first pane.
std::string View_StatusText(ViewState* view);

// True when the view shows a page bottom: its page number or printed date is set.
bool View_HasPageBottom(ViewState* view);
// The title block, centred over the document at the top of the page.
void View_DrawTitleBlock(ViewState* view, DrawCtx* ctx);
