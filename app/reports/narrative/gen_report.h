// The narrative report document: the base of every report written as rich text (the genealogy
// reports, documented events, a report table saved as rich text, a book's contents and index).
// A report writes its RTF in numbered steps into one growing text buffer, hands the text to the
// rich-text engine, which imports it into the report's own paginated document, and then shows,
// prints, copies or saves it.
//
// The text buffer is the one memory pool of all narrative reports (the translator made at
// start-up, GenRpt_InitMemory); each report object owns its engine document, so that a report a
// view shows survives another report being built for a book or a publishing run.
//
// Writing text: every writer here reserves the bytes it writes (GenRpt_Reserve) before it writes
// them, so a step that would overrun the buffer raises 305 first; the generator then grows the
// buffer and writes the step again. A subclass that writes bytes of its own reserves them the
// same way. Between steps no style group is open.
//
// Invariants of a build: (1) the text produced never exceeds the pool size; (2) a step's text is
// present once, however often it was retried; (3) a cut report (the pool exhausted) ends after
// the last step that fitted, is closed by a notice and the document's brace, and says so through
// GenRpt_WasCut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

class XlatContext;
struct DrawCtx;
struct ViewState;

// A step's text did not fit the space left; handled inside the generator.
constexpr ErrorCode kErrReportBufferFull = 305;
// The text buffer cannot grow, or the engine cannot import the text.
constexpr ErrorCode kErrReportImport = 493;

constexpr std::uint32_t kGenRptBlock = 262144;  // the text grows in blocks of 256 KiB
constexpr std::uint32_t kGenRptMargin = 1280;   // kept free beyond every reservation
// A new block is added before a step when this much or less is left.
constexpr std::uint32_t kGenRptGrowAt = 204800;
// [Options] GenReportsMemSize: its default, its floor and the most it is taken as.
constexpr std::uint32_t kGenRptDefaultPool = 16777216;
constexpr std::uint32_t kGenRptMinPool = 262144;
constexpr std::uint32_t kGenRptMaxPool = 268435456;

// Progress labels of a build and of a layout's page count.
constexpr int kStrReportBuilding = 6145;
constexpr int kStrReportPaging = 6146;
// The notice that closes a report cut short, and the message that tells the user.
constexpr unsigned kStrReportCutNotice = 6149;
constexpr unsigned kStrReportCutMessage = 6150;

// Text kinds of the style operations (ParaStyle, OpenParaStyle, OpenCharStyle).
constexpr int kTextTitle = 0;
constexpr int kTextBody = 1;

// One mention of an individual in the imported document.
struct ReportIndexEntry {
  std::uint32_t individual;
  std::uint32_t position;  // characters before it in the document
};

class GenRpt {
 public:
  // GenRpt_Construct: the view gives the device, the page size, the items and the title; none
  // gives a screen page of 6.5 by 9 inches and the default font. `columns` asks for the book
  // index's column pages.
  explicit GenRpt(ViewState* view, int columns = 0);
  GenRpt(const GenRpt&) = delete;
  GenRpt& operator=(const GenRpt&) = delete;

  // The operations, in slot order.
  virtual ~GenRpt();                                                   // 0
  virtual std::uint32_t WriteStep(std::uint32_t step, char* out) = 0;  // 1
  virtual std::uint32_t WriteHeader(char* out);                        // 2
  virtual std::uint32_t WriteTrailer(char* out, bool truncated);       // 3
  virtual void Prepare() = 0;                                          // 4
  virtual void ResetAfterOverflow() = 0;                               // 5
  virtual std::uint32_t ClosingSize() = 0;                             // 6
  virtual std::uint32_t WriteClosing(char* out) = 0;                   // 7
  virtual std::uint32_t Checkpoint() { return 1; }                     // 8
  virtual void Restore(std::uint32_t) {}                               // 9
  virtual void BeginOutput() {}                                        // 10
  virtual void EndOutput() {}                                          // 11
  virtual std::uint32_t StepCount() = 0;                               // 12
  virtual void Hook(std::uint32_t, std::uint32_t, std::uint32_t) {}    // 13, never called
  virtual void WriteTitle(char* out, std::uint32_t* length);           // 14
  virtual std::uint32_t ParaStyle(int kind, char* out);                // 15
  virtual std::uint32_t OpenParaStyle(int kind, char* out);            // 16
  virtual std::uint32_t OpenCharStyle(int kind, char* out);            // 17
  virtual std::uint32_t CloseGroup(char* out);                         // 18

  std::uint32_t bufferBlocks = 0;  // the buffer's size in blocks
  std::uint32_t openGroups = 0;
  std::uint16_t fontSize = 0;  // half-points, of the last style written
  std::uint32_t spaceLeft = 0;
  std::uint32_t copying = 0;  // the text is built for the clipboard
  ViewState* view = nullptr;
  RECT pageRect{};  // document dots
  std::uint32_t pageCount = 0;
  std::uint32_t textLength = 0;
  std::uint32_t resolution = 1200;  // document dots per inch

  // Ours: the report's own document, the mentions recorded by its last layout, whether the last
  // build was cut short, and the buffer's exact size (the trailer may grow it by less than a
  // block).
  XlatContext* document = nullptr;
  std::vector<ReportIndexEntry> indexEntries;
  bool recording = false;
  bool columnPages = false;
  bool cut = false;
  std::uint32_t bufferSize = 0;
  char* buffer = nullptr;  // the pool's block while a build runs
};

// ---- The pool (start-up and shutdown) ----

// Reads [Options] GenReportsMemSize and makes the translator whose block is the pool.
void GenRpt_InitMemory();
void GenRpt_FreeMemory();
// The pool size in force (0 before start-up), and the setting's rule on its own.
std::uint32_t GenRpt_PoolSize();
std::uint32_t GenRpt_BoundPoolSize(std::int64_t setting);

// ---- Space in the text buffer ----

// Takes n bytes: raises 305 when n and the margin do not fit; else answers what is left beyond
// the margin.
std::uint32_t GenRpt_Reserve(GenRpt* report, std::uint32_t n);
// The same test without taking the bytes.
std::uint32_t GenRpt_CheckSpace(GenRpt* report, std::uint32_t n);

// ---- Building ----

void GenRpt_SetColumns(GenRpt* report, std::int32_t count, float topFraction);
// Produces the whole text and imports it into the report's document; 493 when the import
// fails, and the document is then empty.
void GenRpt_BuildDocument(GenRpt* report);
// Produces the whole text into the pool's block without importing it and answers it; the
// import is ended. What the clipboard copy and the rich-text save write.
std::string GenRpt_BuildText(GenRpt* report);
// The last build ran out of pool and was cut after its last whole step.
inline bool GenRpt_WasCut(const GenRpt* report) { return report->cut; }
// Tells the user that a report was cut (message box of `owner`); nothing when it was not.
void GenRpt_WarnIfCut(const GenRpt* report, HWND owner);

// ---- Layout, printing, saving and copying ----

void GenRpt_Layout(GenRpt* report, DrawCtx* ctx);
inline std::uint32_t GenRpt_PageCount(const GenRpt* report) { return report->pageCount; }
// Draws page `index` (from 0) on the context's output device, mapped from the view's device.
void GenRpt_Print(GenRpt* report, DrawCtx* ctx, std::uint32_t index);
// Maps the drawing context's device so that `dots` units are one view inch, with the page's
// top left at 0, 0 (a display one dot further right and down, as the views draw theirs), for a
// document laid out in dots. Answers the SaveDC state to restore, 0 when the device has no
// usable mapping.
int GenRpt_MapToDots(DrawCtx* ctx, std::int64_t dots);
// The book's page references (the report view hands them to its book). Every recorded mention
// goes to `add` with the page (from 1) that holds it, in recorded order.
using GenRptBookRefAdd = void (*)(void* data, ViewState* view, std::uint32_t page,
                                  std::uint32_t individual);
void GenRpt_CollectBookRefs(GenRpt* report, GenRptBookRefAdd add, void* data);
// Copies the rich text to the clipboard under "Rich Text Format"; with ownClipboard the report
// opens, empties and closes the clipboard itself. False when nothing was put there.
bool GenRpt_CopyRtf(GenRpt* report, bool ownClipboard);
bool GenRpt_Copy(GenRpt* report);
// Saves the report: kind 2 the laid-out document as plain text, any other kind the report's rich
// text. A file that cannot be made or written raises its numbered error.
constexpr int kGenRptSaveRtf = 1;
constexpr int kGenRptSaveText = 2;
constexpr int kGenRptSaveHtml = 3;
void GenRpt_WriteFile(GenRpt* report, const char* path, int kind);
void GenRpt_SaveAs(GenRpt* report, const char* path, int kind);

// ---- Text pieces (report_rtf.cpp) ----
// Each writes its piece at `out`, after reserving it, and answers its length.

std::uint32_t GenRpt_PutHeader(GenRpt* report, char* out);
std::uint32_t GenRpt_PutFontTable(GenRpt* report, char* out);
std::uint32_t GenRpt_PutFontEntry(GenRpt* report, char* out, int fontNumber);
std::uint32_t GenRpt_PutTrailer(GenRpt* report, char* out, bool truncated);
std::uint32_t GenRpt_ParaStyleBase(GenRpt* report, int kind, char* out);
std::uint32_t GenRpt_OpenParaStyleBase(GenRpt* report, int kind, char* out);
std::uint32_t GenRpt_OpenCharStyleBase(GenRpt* report, int kind, char* out);
std::uint32_t GenRpt_CloseGroupBase(GenRpt* report, char* out);
void GenRpt_PutTitle(GenRpt* report, char* out, std::uint32_t* position);
std::uint32_t GenRpt_PutPhrase(GenRpt* report, char* out, unsigned id);
std::uint32_t GenRpt_PutPhraseLine(GenRpt* report, char* out);  // paragraph end and CR LF
std::uint32_t GenRpt_PutNewline(GenRpt* report, char* out);
std::uint32_t GenRpt_PutTabStop(GenRpt* report, char* out, std::int32_t position);
std::uint32_t GenRpt_PutRightTab(GenRpt* report, char* out);
std::uint32_t GenRpt_FormatPhrase16359(GenRpt* report, char* out, std::string_view text);
// A phrase of the string library as loaded, and one formatted with numbers or texts.
const std::string& GenRpt_Phrase(unsigned id);
std::string GenRpt_PhraseOf(unsigned id, std::int64_t a, std::int64_t b = 0);
std::string GenRpt_PhraseOfText(unsigned id, std::string_view text);
// The RTF GenRpt_PutText writes for a data text, as a text of its own.
std::string GenRpt_Escaped(std::string_view text);
// The font of a built-in item of the report's view: its font number and its description.
LOGFONT GenRpt_ItemFont(GenRpt* report, std::uint32_t item, int* fontNumber);
// Half-points of a font height in 1/2400 inch.
std::uint16_t GenRpt_HalfPoints(const LOGFONT& font);
// RTF the program itself composed, written as it stands.
std::uint32_t GenRpt_PutString(GenRpt* report, char* out, std::string_view rtf);

// A data text in the code page: the italic markers become groups, "\", "{" and "}" are escaped,
// tabs and line breaks become their words, other control bytes and bytes above 127 are written
// as hexadecimal escapes; a 0x01 that begins no marker is such a byte. Nothing in a data text
// can open a group or write a control word of its own.
std::uint32_t GenRpt_PutText(GenRpt* report, char* out, std::string_view text);
// The length GenRpt_PutText writes for a text.
std::uint32_t GenRpt_TextSize(std::string_view text);
// A stored 16-bit text: what the code page holds as GenRpt_PutText, the rest as Unicode words.
std::uint32_t GenRpt_PutWideText(GenRpt* report, char* out, std::u16string_view text);
// Removes every backslash and brace, in place; the new length.
std::size_t GenRpt_StripRtf(char* text);

// The index group of an individual: "\gvxindhi" with the number / 32768 and "\gvxindlo" with
// the rest, inside a three-point group that shows nothing.
std::uint32_t GenRpt_PutIndexEntry(GenRpt* report, char* out, std::uint32_t individual);
// A name wrapped in the name-part words; `single` adds the begin and end words of one person.
struct GenRptNameParts {
  std::string_view first, middle, last, suffix;
};
std::uint32_t GenRpt_PutName(GenRpt* report, char* out, const GenRptNameParts& name, bool single);
// The italic markers handed to the citation formatter.
void GenRpt_SetCitationMarkers();
// Called by the engine's reader for each completed index word pair.
void GenRpt_RecordIndexEntry(GenRpt* report, std::uint32_t individual, std::uint32_t position);

// The italic markers of data texts.
constexpr std::string_view kItalicOn = "\x01i\x01";
constexpr std::string_view kItalicOff = "\x01-i\x01";
