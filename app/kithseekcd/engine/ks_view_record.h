// The archive-CD viewer's record: the whole state of the viewer (view kind 22), allocated by the
// frame with its other view records, surviving view switches and the many re-creations of the
// viewer window. Every part of the CD index and viewer reads and writes these fields by name.
//
// The record is memory only (it holds handles and pointers) and is never written to a file; its
// order follows the viewer's own layout, with pointer-sized slots where that held pointers. The
// size word keeps the number the viewer's readers check, 7897.
#pragma once

#include <cstdint>

#include "app/archivedb/archive_db.h"
#include "app/kithseekcd/engine/ks_id_set.h"
#include "app/views/window/view_state.h"
#include "platform/imaging/otimg.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"
#include "wrapper/bitmaps.h"
#include "wrapper/help.h"

constexpr std::uint16_t kKsViewRecordSize = 7897;
constexpr std::uint16_t kKsViewRecordTag = 0x534B;  // "KS" as the word reads in memory
constexpr std::uint16_t kKsViewStyleSet = 17;

constexpr int kKsPathSize = 260;
constexpr int kKsVolumeSize = 14;  // an identity of 13 characters and its terminator
constexpr int kKsEntryTextSize = 256;
constexpr int kKsVolumeNameSize = 128;
constexpr int kKsFontCount = 6;
constexpr int kKsFrameTiles = 9;
constexpr int kKsMarkSets = 5;
// Jumps through a set's VU.INI nest this deep; `savedPath` is the folder Back returns to, the
// stack the ones below it.
constexpr int kKsPathStackDepth = 8;
constexpr int kKsMaxTabs = 4;
constexpr int kKsTabTextSize = 20;  // 19 characters and the terminator
constexpr int kKsHitButtons = 4;

// The Search button, which the viewer's layout and the CD jump both name.
constexpr int kKsSearchButton = 1001;

// Pane kinds of the tabs.
constexpr std::int32_t kKsPaneIndex = 1;
constexpr std::int32_t kKsPaneVolume = 2;
constexpr std::int32_t kKsPaneRecord = 3;
constexpr std::int32_t kKsPaneEntry = 4;

// Bits of `flags`.
constexpr std::uint32_t kKsFlagReopen = 1u << 0;  // the CD changed: a reopen is pending
constexpr std::uint32_t kKsFlagResearch = 1u << 1;
constexpr std::uint32_t kKsFlagToHitTab = 1u << 2;  // switching to the tab of a hit
constexpr std::uint32_t kKsFlagLookupInterrupted = 1u << 3;
constexpr std::uint32_t kKsFlagNoTimerCheck = 1u << 4;
constexpr std::uint32_t kKsFlagBusy = 1u << 5;
constexpr std::uint32_t kKsFlagPrinting = 1u << 6;
constexpr std::uint32_t kKsFlagJumpPositions = 1u << 7;  // a jump set the next tab's positions
constexpr std::uint32_t kKsFlagDestroying = 1u << 8;
constexpr std::uint32_t kKsFlagCopyCancelled = 1u << 9;
constexpr std::uint32_t kKsFlagGoToRequested = 1u << 10;
constexpr std::uint32_t kKsFlagTabClick = 1u << 11;
constexpr std::uint32_t kKsFlagCreating = 1u << 12;
constexpr std::uint32_t kKsFlagHitMode = 1u << 13;
constexpr std::uint32_t kKsFlagStop = 1u << 14;
constexpr std::uint32_t kKsFlagRecordPosCurrent = 1u << 15;
constexpr std::uint32_t kKsFlagEntryTextKept = 1u << 17;
constexpr std::uint32_t kKsFlagHasVuIni = 1u << 18;

// Window modes.
constexpr std::uint32_t kKsModeNoCd = 0;
constexpr std::uint32_t kKsModeNameIndex = 1;
constexpr std::uint32_t kKsModeArchive = 2;

// A request to show another CD's entry: its CD number, its title, a text, two words and the mode
// (1 or 2).
struct KsNavRequest {
  std::uint16_t cdNumber;
  const char* cdTitle;
  const char* text;
  std::uint16_t word1;
  std::uint16_t word2;
  std::uint32_t mode;
};

// One tab of the strip: its text, the top left of its picture in the viewer's coordinates and the
// kind of pane behind it.
struct KsTab {
  char text[kKsTabTextSize];
  std::int32_t x;
  std::int32_t y;
  std::int32_t kind;
};

struct KsViewRecord;
// Hooks of the pane set and of its current page.
using KsPaneHook = std::intptr_t (*)(KsViewRecord* record, UINT message, WPARAM wparam,
                                     LPARAM lparam);
using KsPagePainter = void (*)(KsViewRecord* record, HDC dc);

struct KsViewRecord {
  ViewState head;
  std::uint16_t size;  // kKsViewRecordSize
  std::uint16_t tag;   // kKsViewRecordTag
  FrameDoc* owner;
  std::uint32_t flags;
  std::uint16_t pathDepth;
  char savedPath[kKsPathSize];
  char pathStack[kKsPathStackDepth - 1][kKsPathSize];
  AdbIndex* db;
  std::uint32_t dbOpen;
  std::uint32_t cdNumber;
  std::uint32_t cdEdition;
  std::uint32_t windowMode;
  std::int16_t lookNumber;  // the design in use; -1 makes the next CD load its pictures
  std::int16_t cdMissing;   // 0 present, 1 noticed missing, 2 the user was told
  char cdPath[kKsPathSize];
  char cdVolume[kKsVolumeSize];
  std::uint16_t* knownCds;
  std::uint16_t knownCdCount;
  std::uint32_t treeFileId;
  std::uint32_t recreate;
  std::uint32_t lookupStart;
  HWND hwnd;
  HBITMAP hitIcon;
  RECT paneRect;
  std::uint16_t timerId;
  std::uint16_t goToLevels;
  std::uint16_t goToEnabled;
  HFONT fonts[kKsFontCount];
  char titleText[kKsEntryTextSize];
  RECT titleRect;
  HFONT titleFont;
  std::int32_t advSearchPerson;
  std::uint32_t copyMode;
  HWND expertWindow;
  std::int32_t advSearchKind;
  char advSearchText[kKsEntryTextSize];
  HFONT windowTitleFont;
  char windowTitleText[kKsEntryTextSize];
  AdbText fmtText1;
  AdbText fmtText2;
  HPALETTE palette;
  std::uint16_t tileWidth;
  std::uint16_t tileHeight;
  HBITMAP frameTiles[kKsFrameTiles];   // plain bitmaps, on displays below 8 bits a pixel
  DibRecord frameDibs[kKsFrameTiles];  // DIBs, with `palette`, at 8 bits a pixel or more
  HBITMAP tabImages[2];                // front tab and other tabs, without a palette
  DibRecord tabDibs[2];                // the same with a palette
  HBITMAP tabMask;
  std::int16_t tabWidth;
  std::int16_t tabHeight;
  std::int16_t curTab;
  std::int16_t tabCount;
  KsTab tabs[kKsMaxTabs];
  HFONT tabFont;
  std::int16_t hotTab;
  const unsigned char* look;  // the design in use (`lookNumber`), in the design table
  KsIdSet markSets[kKsMarkSets];
  void* pageScratch;
  // What the current page gives its tool-button labels and the bar below its list: fonts, the
  // frame pens, and the captions the index list set-up fills (list panes) of the entry field,
  // of the hit buttons' row and of each hit button.
  HFONT labelFont;
  char entryLabel[kKsEntryTextSize];
  HFONT hitCaptionFont;
  HFONT hitCaptionFontImg;
  HPEN framePen;
  HPEN framePenImg;
  char listCaption[kKsEntryTextSize];
  char listCaption2[kKsEntryTextSize];
  char hitCaptions[kKsHitButtons][kKsEntryTextSize];
  std::int32_t idxName;
  std::int32_t idxSearch;
  std::int32_t idxIndirect;
  std::int32_t idxRecord;
  std::int32_t idxVolume;
  std::int16_t tabOfIndex;
  std::int16_t tabOfSearch;
  std::int16_t tabOfIndirect;
  std::int16_t tabOfRecord;
  std::int16_t zoom;
  std::int32_t recordPos;
  std::int32_t recordPos2;
  std::int32_t recordStyle;
  std::int32_t indirectPos;
  std::int32_t indirectPos2;
  char cdProduct[kKsEntryTextSize];
  char cdTitle[kKsEntryTextSize];
  std::int16_t listSel1;
  std::int16_t listSel2;
  std::int32_t listItem2;
  std::int32_t indexPos;
  std::int16_t prevTab;
  char entryText[kKsEntryTextSize];
  std::int32_t ellipsesOpen;  // the record-text overflow dialog is open
  KsPaneHook setHandler;
  KsPaneHook setTeardown;
  KsPaneHook setRefresh;
  KsPaneHook pageLeave;
  KsPaneHook pageHandler;
  KsPagePainter pagePainter;
  KsNavRequest navRequest;
  // What the index list set-up and the current entry's header lines give the viewer: the list's
  // rectangle in the pane host's coordinates, the title controls above and below the list, the
  // labels beside the Find-out and Copy buttons, the entry's note and the two prompt texts.
  RECT listRect;
  HWND listTitleHwnd;
  HWND belowListHwnd;
  char findOutLabel[kKsEntryTextSize];
  char copyLabel[kKsEntryTextSize];
  char entryNote[kKsEntryTextSize];
  char namePrompt[kKsEntryTextSize];
  char positionPrompt[kKsEntryTextSize];
  // The page of the record index the record tab must show next, -1 none.
  std::int32_t pendingPage;
  // The frame as the pieces last painted it, kept for the next paint of the same size (made
  // again when the size or the pieces change).
  HBITMAP frameCache;
  std::int32_t frameCacheWidth;
  std::int32_t frameCacheHeight;
  // What the pages of the pane sets make for themselves: the index page's list caption and note
  // fonts and its note text; the volume and owner pages' list font, the registered-CD mark (picture
  // and mask side by side, `ownerBitmapHalf` each), the lists' shadow brush, the captions above the
  // two volume lists, the CD's names of its volume levels (items 153 to 156) and, on a name-index
  // CD, the caption of the selected volume.
  HFONT listCaptionFont;
  HFONT noteFont;
  char noteText[kKsEntryTextSize];
  HFONT ownerFont;
  HBITMAP ownerBitmap;
  std::int16_t ownerBitmapHalf;
  HBRUSH listBrush;
  HWND captionCtl1;
  HWND captionCtl2;
  char levelCaptions[4][128];
  char volumeCaption[kKsEntryTextSize];
  // The tree document last opened from the record tab: its title and text lines.
  char treeTitle[kKsEntryTextSize];
  char treeText[kKsEntryTextSize];
  // The record image page (record style 2) while it is built: the page's picture (held by the
  // page, which the image viewers only point at) and its palette, the mark drawn on marked pages
  // (picture and mask side by side), the hit shown on the page (-1 none), hit mode as the viewer
  // was last laid out, the volume's title; and the full-screen view: on, its popup viewer and
  // bottom bar, whether the page changed while it was up, the bar's button size and font.
  OTImgDesc* picture;
  HPALETTE picturePalette;
  HBITMAP markBitmap;
  std::int32_t pageHit;
  std::int32_t hitBarShown;
  char volumeName[kKsVolumeNameSize];
  std::int32_t fullScreen;
  HWND fullScreenViewer;
  HWND bottomBar;
  std::int32_t fullScreenStale;
  std::int32_t barButtonWidth;
  std::int32_t barButtonHeight;
  HFONT barFont;
  // The search of the CD: the title the viewer shows for the query (the advanced search's first
  // row, or empty), and whether a word query keeps its words within `proximitySpan` positions.
  char queryTitle[kKsEntryTextSize];
  std::int32_t proximityOn;
  std::uint16_t proximitySpan;
  // The marriage of the family file the copy dialog chose to receive a CD's marriage record, 0
  // none (the copy then goes onto `advSearchPerson`).
  std::uint32_t copyMarriage;
  // The frame's selection (individual, marriage) before the last finished copy; Edit > Undo of
  // the copy puts it back and keeps the copy's, which Redo puts back again.
  std::uint32_t copyOtherInd;
  std::uint32_t copyOtherMrg;
};

// The family file's undo operation of a CD record copied into it ("Copy from Data CD").
inline constexpr int kKsUndoOpCopyRecord = 58;

// Zeroes the record, writes its size and tag and the owner, fills the view head for kind 22 with
// that owner and the viewer's style set, and clears the navigation request.
void ArchCD_Init(KsViewRecord* record, FrameDoc* owner);
// The record of a view head that is one (kind 22 with the viewer's size and tag); else null.
KsViewRecord* KsView_FromState(ViewState* head);
// The pages the help command asks about: the tab shown, the four tabs' numbers and the record
// style as the search mode.
KsViewPages KsView_Pages(const KsViewRecord* record);
// Initialises the five mark sets with the viewer's limit.
void KsView_InitMarkSets(KsViewRecord* record);
// Whether the CD offers Go To: its item 164 set and a Go To dialog for its number of levels
// (item 163, one or two).
inline bool KsView_GoToOffered(const KsViewRecord* record) {
  return record->goToEnabled != 0 && (record->goToLevels == 1 || record->goToLevels == 2);
}
