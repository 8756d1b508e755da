// Citing sources: the source citation dialog (GVXDlgSource), the master-source editor
// (GVXDlgEditSource) and the source index (GVXDlgSrcNdx) with its virtual list GVXClassSrcNdx.
//
// The citation dialog edits the citation list of one fact value, one citation at a time; the
// editor walks every master source in title order, or shows the one the citation dialog hands
// it (single-source mode); the source index picks one master source from the sorted list. The
// citation dialog and the editor share one set of work fields (the master source's eight texts
// and the citation's four, as 8-bit texts), which the editor leaves behind for the citation
// dialog that opened it. One of them runs its logic at a time; all run modally.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;

// ---- The source index.

constexpr std::uint16_t kSrcNdxRequestSize = 223;
constexpr std::uint16_t kSrcNdxRequestTag = 0x4953;
constexpr std::uint32_t kSrcNdxHelpContext = 9122000;
constexpr int kSrcNdxTitleChars = 150;
// The scroll bar's fixed range.
constexpr int kSrcNdxScrollUnits = 10000;

// Control ids of GVXDlgSrcNdx.
constexpr int kSrcNdxLabel = 100;
constexpr int kSrcNdxTitleBox = 101;
constexpr int kSrcNdxList = 102;
constexpr int kSrcNdxHeader = 103;
constexpr int kSrcNdxScroll = 109;
constexpr int kSrcNdxFrame = 110;
constexpr int kSrcNdxHelpText = 7501;
// Private messages: repaint the list at once; take the selected source without closing.
constexpr UINT kMsgSrcNdxRepaint = 2025;
constexpr UINT kMsgSrcNdxTakeSelection = 2026;

struct SrcNdxRequest {
  std::uint16_t size;
  std::uint16_t tag;
  FamilyFile* file;
  // The caption: a string id, or with id 0 a text (null keeps the template's caption).
  std::uint16_t captionId;
  const char* captionText;
  HWND parent;
  // On entry the source to start on (0 for none); on return the chosen one.
  std::uint32_t selected;
  std::uint32_t helpContext;  // 0: kSrcNdxHelpContext
  HWND hwndDialog;
  HWND hwndList;
  HWND hwndScroll;
  int rowHeight;
  std::uint32_t top;      // position of the first visible row
  std::uint32_t count;    // master sources when the dialog opened
  std::uint32_t selRow;   // selected row among the visible rows
  std::uint32_t visible;  // rows in view, at most count
  char lastText[kSrcNdxTitleChars];
};

// The moves of the list's selection.
enum SrcNdxStep {
  kSrcNdxPageUp,
  kSrcNdxPageDown,
  kSrcNdxEnd,
  kSrcNdxHome,
  kSrcNdxUp,
  kSrcNdxDown,
  kSrcNdxGoTo,   // to a position of the whole list
  kSrcNdxThumb,  // the top to a position (the scroll bar's thumb)
};

// Where the list stands: the top row, the selected row in view, the rows in view and the count.
struct SrcNdxView {
  std::uint32_t top;
  std::uint32_t sel;
  std::uint32_t visible;
  std::uint32_t count;
};

void SrcNdx_InitRequest(SrcNdxRequest* req, HWND parent, FamilyFile* file, std::uint32_t start);
// 1 for OK (req->selected is the chosen source), 0 otherwise; 0 at once when the file has no
// master sources.
int SrcNdx_Box(SrcNdxRequest* req);
// One move of the selection over a view; true when the top changed.
bool SrcNdx_Move(SrcNdxView& view, SrcNdxStep step, std::uint32_t position);
// The scroll bar's position of a top row, and the top row of a thumb position, over 10000 units
// (64-bit products: a list may hold millions of sources).
int SrcNdx_ScrollPosition(std::uint32_t top, std::uint32_t count, std::uint32_t visible);
std::uint32_t SrcNdx_ThumbTop(int position, std::uint32_t count, std::uint32_t visible);
// Registers GVXClassSrcNdx (again before each run of the dialog).
void SrcNdx_Register();

// ---- The citation dialog.

constexpr std::uint16_t kSourceDlgRequestSize = 70;
constexpr std::uint16_t kSourceDlgTagCitation = 0x5253;
constexpr std::uint16_t kSourceDlgTagEditor = 0x534D;
constexpr std::uint32_t kSourceDlgHelpContext = 9120000;
constexpr std::uint32_t kEditSourceHelpContext = 9121000;
constexpr int kUndoOpSourceEditing = 17;
// The marker text of a field with citations.
constexpr unsigned kStringCitationMark = 4263;
// The caption of an "Individual Facts Card - " window, whose markers are its own.
constexpr const char* kFactsCardCaption = "Individual Facts Card - ";

// Control ids shared by GVXDlgSource and GVXDlgEditSource.
constexpr int kSrcNew = 1003;
constexpr int kSrcDelete = 1004;
constexpr int kSrcFind = 1005;
constexpr int kSrcPrev = 1006;
constexpr int kSrcNext = 1007;
constexpr int kSrcFirst = 1008;
constexpr int kSrcFinal = 1009;
constexpr int kSrcTitle = 1011;
constexpr int kSrcAuthor = 1012;
constexpr int kSrcPubFacts = 1013;
constexpr int kSrcCitationText = 1014;
constexpr int kSrcPage = 1015;
constexpr int kSrcFootnote = 1016;
constexpr int kSrcRestore = 1018;
constexpr int kSrcMedia = 1019;
constexpr int kSrcCallNum = 1020;
constexpr int kSrcLocation = 1021;
constexpr int kSrcComments = 1022;
constexpr int kSrcQuality = 1023;
constexpr int kSrcInclude = 1024;
constexpr int kSrcEditMaster = 1026;
constexpr int kSrcTitleLabel = 1028;
constexpr int kSrcNextLabel = 1032;
constexpr int kSrcPrevLabel = 1033;
constexpr int kSrcFirstLabel = 1034;
constexpr int kSrcFinalLabel = 1035;
constexpr int kSrcTextLabel = 1036;
constexpr int kSrcPageLabel = 1037;
constexpr int kSrcFootnoteLabel = 1038;
constexpr int kSrcFootnoteLabel2 = 1039;
constexpr int kSrcAddImage = 1049;
constexpr int kSrcViewImage = 1050;
constexpr int kSrcImagesLabel = 1051;
constexpr int kSrcHelpText = 7501;

// The request of the citation dialog and of the editor.
struct SourceDlgRequest {
  std::uint16_t size;
  std::uint16_t tag;
  HWND hwndDialog;
  FamilyFile* file;
  std::uint32_t individual;
  std::uint32_t marriage;
  unsigned field;
  std::uint16_t value;
  std::int32_t callerOwnsUndo;
  std::uint32_t startSource;  // editor
  std::int32_t singleSource;  // editor
  std::int32_t readOnly;
  std::int32_t changed;  // editor: set by every save
  HWND owner;
  HWND edit;  // the field's edit control (citation dialog) or the parent (editor)
  HWND marker;
  std::uint32_t helpContext;
  void* viewSettings;
  unsigned citationField;
};

// Runs the citation dialog on the value's citations: 1 when it ran; a field without citations
// or a missing record beeps and answers 0.
int Source_Box(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage, unsigned field,
               std::uint16_t value, HWND owner, HWND parent, HWND edit, HWND marker, int read_only,
               int caller_owns_undo);
// The citations of the value of the field; 0 when the field has none or the record is missing.
std::uint16_t Citation_CountForField(FamilyFile* file, std::uint32_t individual,
                                     std::uint32_t marriage, unsigned field, std::uint16_t value);
// Sets the marker control to string 4263 when the value has citations, else empties it; the
// markers of an "Individual Facts Card - " window are left alone.
void FactsCard_UpdateSourceMark(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                                unsigned field, std::uint16_t value, HWND owner, HWND marker);
// The citation part of a field (itself for a citation field), 0 when it has none.
unsigned Source_CitationField(FamilyFile* file, unsigned field);

// ---- The master-source editor.

// The frame's Edit Master Sources (133): every source, from the first.
void EditSource_Command(HWND owner, HWND parent, FamilyFile* file, int read_only);
// 1 for OK, 0 for Cancel.
int EditSource_Box(FamilyFile* file, HWND owner, HWND parent, std::uint32_t start,
                   int single_source, int read_only);

// The media names (strings 4587-4609) in id order.
constexpr unsigned kStringFirstMedia = 4587;
constexpr int kMediaNames = 23;
constexpr unsigned kStringDefaultMedia = 4588;
