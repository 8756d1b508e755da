// The settings dialogs of every chart and report view: the format (view command 309), box, line
// and border styles (310), options (294) and generations (293) commands. Each dispatcher picks
// the dialog by the view's style set: the program's own dialogs here, the dialog library's tree
// dialogs with their records filled from the view's property set, or a dialog that another
// subsystem registered for its sets. Every OK that changes something is one undoable step, and a
// non-zero answer makes the view build itself again.
//
// The program's own templates are resources/gvx/view_settings.rc. ViewSettings_Start puts the
// four dispatchers into the view framework's command handler.
#pragma once

#include <cstdint>

#include "app/names/style_set.h"
#include "platform/win/types.h"

struct FrameDoc;
struct ViewState;

// The style sets the dialogs dispatch on (the number of the property set a view kind uses).
constexpr int kSetAncestorTree = 1;
constexpr int kSetDescendantTree = 2;
constexpr int kSetCalendar = 3;
constexpr int kSetFamGroupSheet = 4;
constexpr int kSetKinship = 5;
constexpr int kSetList = 8;
constexpr int kSetOutlineTree = 9;
constexpr int kSetLabels = 12;
constexpr int kSetScrapbook = 13;
constexpr int kSetAllInOne = 16;
constexpr int kSetArchiveIndex = 17;
constexpr int kSetKinshipRelOnly = 18;
constexpr int kSetDataErrors = 19;
constexpr int kSetRegister = 32;
constexpr int kSetAhnentafel = 34;
constexpr int kSetBookIndex = 36;
constexpr int kSetDocEvents = 38;
constexpr int kSetBibliography = 39;
constexpr int kSetVerticalAncestor = 42;
constexpr int kSetFanAncestor = 43;
constexpr int kSetFanDescendant = 44;
constexpr int kSetFanHourglass = 45;
constexpr int kSetHourglass = 46;
constexpr int kSetTimeline = 47;
constexpr int kSetAlternateFacts = 49;
constexpr int kSetMap = 50;
constexpr int kSetResearchJournal = 52;
constexpr int kSetStandardPedigree = 54;

// Tags of the record in a dialog's window data.
constexpr std::uint16_t kViewDlgTag = 0x4443;
constexpr std::uint16_t kViewDlgTagEvents = 0x4554;

// The record every view settings dialog receives as its initialisation parameter and keeps in
// its window data. Every read and write goes to props in the holder's family file.
struct ViewDlgRec {
  std::uint16_t tag;
  HWND dialog;
  FrameDoc* holder;
  StyleSet props;
  std::uint16_t styleSet;
  // The format dialogs: the view, for its box positions and current box (null when the dialog
  // was not opened from a view window).
  ViewState* view;
  // The generations dialog: the largest number, the digits of the field plus one, the number
  // shown as the dialog opened, and whether the field was edited.
  std::int32_t maximum;
  std::int32_t digits;
  std::int32_t opened;
  std::int32_t edited;
  // The timeline style dialog: the historical events mask the events dialog hands back.
  std::uint32_t eventMask;
  // The box formats: the archive index's handler object, which picks the caption.
  void* archiveHandler;
  // The title dialog: the subject (the view's current individual, or a scrapbook's marriage),
  // whether it is an individual, the template's sections, and set once the controls are filled.
  std::uint32_t subject;
  std::int32_t subjectIsIndividual;
  std::uint32_t sections;
  std::int32_t ready;
  // The background dialog: the view's picture and the one chosen in this dialog (0: none).
  std::uint32_t currentPicture;
  std::uint32_t chosenPicture;
  // The template dialog: the view kind, its mask and the list position chosen (-1: none).
  std::int32_t kind;
  std::uint32_t kindMask;
  std::int32_t selected;
};

// ---- The dispatchers (parent: the view window) ----

int ViewFormat_Dialog(HWND parent, StyleSet props, int style_set, FrameDoc* holder, int kind);
// archive_handler: the archive index's handler object, which only changes the caption.
int ViewStyles_Dialog(HWND parent, StyleSet props, int style_set, FrameDoc* holder, int kind,
                      void* archive_handler);
int ViewOptions_Dialog(HWND parent, StyleSet props, int style_set, FrameDoc* holder);
// 1 when the number changed, else 0 (the library dialogs: their answer).
int ViewGenerations_Dialog(HWND parent, StyleSet props, int style_set, FrameDoc* holder, int kind);

// The title and footnote dialog (view command 292): subject is the view's current individual,
// or the marriage a scrapbook shows (subject_is_individual 0). 1 when OK stored the settings.
int ViewTitle_Dialog(HWND parent, StyleSet props, int style_set, FrameDoc* holder, int kind,
                     std::uint32_t subject, int subject_is_individual, void* archive_handler);
// The background picture dialog (view command 276): 1 when OK stored the settings.
int BgPicture_Dialog(HWND parent, ViewState* view, StyleSet props, FrameDoc* holder);
// The tree templates (view command 308): 1 when a template was applied.
int TreeTemplate_Dialog(HWND parent, StyleSet props, int kind, FrameDoc* holder);

// Installs the dispatchers into the view framework's command handler.
void ViewSettings_Start();

// ---- Dialogs other subsystems own ----
//
// A subsystem registers the dialog of each of its style sets as it starts; a set that the table
// routes to another subsystem and that has no registered dialog answers 0. The dialog gets the
// record (tag, holder, props, style set and view filled) and the view kind.
enum class ViewSettingsCommand { kFormat, kOptions, kGenerations };
using ViewSettingsHandler = int (*)(HWND parent, ViewDlgRec* record, int kind);
void ViewSettings_Register(ViewSettingsCommand command, int style_set, ViewSettingsHandler dialog);
void ViewSettings_UnregisterAll();

// What the dispatch table gives a style set: the template or export it opens, "registered" for
// a set another subsystem owns, "not implemented" for the message of that name, or "" for none.
const char* ViewSettings_Route(ViewSettingsCommand command, int style_set);
const char* ViewSettings_StylesRoute(int style_set);

