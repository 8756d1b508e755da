// The work fields the citation dialog and the master-source editor share (private to this
// folder): the master source's eight texts and the citation's own, as the controls show them
// (8-bit, trimmed), the counters of the citation dialog, the current master source and what was
// last read from the file, so that a save of a form nobody changed writes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/dialog.h"
#include "platform/win/types.h"

struct FamilyFile;
struct SourceDlgRequest;

struct SourceFields {
  std::string title, author, pubfacts, media, callnum, location, comments, quality;
  bool operator==(const SourceFields&) const = default;
};

struct CitationFields {
  std::string text, page, footnote;
  bool include = false;
  bool operator==(const CitationFields&) const = default;
};

struct SourceWork {
  SourceFields src;
  SourceFields src_loaded;  // the current source's fields as read
  CitationFields cit;
  CitationFields cit_loaded;  // the citation as read (its stored footnote)
  std::uint32_t cit_source_loaded = 0;
  std::uint16_t n = 0;  // citation shown, from 1; m + 1 for a new one
  std::uint16_t m = 0;
  bool is_new = false;
  std::uint32_t source = 0;  // current master source, 0 for none
  std::uint32_t source_images = 0;
  std::uint32_t source_images_loaded = 0;
  std::uint32_t citation_images = 0;
  std::uint32_t citation_images_loaded = 0;
  // A picture added to a source not stored yet: its save puts it in the new source's images.
  std::uint32_t pending_image = 0;
  std::string last_generated;  // the footnote as last made from the fields
  int last_field = 0;          // the citation dialog's last focused field
  int editor_last_field = 0;
  bool guard = false;  // a field check is running
};

// The one set of the process.
SourceWork& Source_Work();
void SourceWork_ClearSource(SourceWork& w);
// Reads the source's fields and image chain into the work fields (and their loaded copy).
void SourceWork_ReadSource(FamilyFile* file, SourceWork& w, std::uint32_t source);
// Saves the work fields as the current master source (created when there is none); 0 without a
// title. owner is the owner of new text blocks (the individual, or 0).
std::uint32_t SourceWork_SaveSource(FamilyFile* file, SourceWork& w, std::uint32_t owner);
// The current source's stored fields with a new title, sorted again: written to the record
// itself, never looked up by its old title, which a second source may share.
void SourceWork_Retitle(FamilyFile* file, SourceWork& w, const std::string& title,
                        std::uint32_t owner);

// A control's text trimmed of blanks at both ends, at most limit characters.
std::string Source_BoxText(HWND dialog, int id, int limit);
// Text of characters 32 and below only becomes empty.
std::string Source_NoBlankOnly(std::string text);
// 16-bit form of an 8-bit text.
std::u16string Source_Widen(const std::string& text);
std::string Source_Narrow(const char16_t* text);
// Replaces a navigation placeholder by its bitmap button.
void Source_MakeNavButtons(HWND dialog);
// Enables a control and, when given, its label.
void Source_Enable(HWND dialog, int id, bool on);
// What a source dialog does at its opening, its commands and its end (the request is the one in
// the dialog's window data; Close is the Cancel command).
struct SourceDialogSteps {
  void (*init)(HWND dialog, SourceDlgRequest* request);
  void (*command)(HWND dialog, SourceDlgRequest* request, int id, int code);
  void (*destroy)(HWND dialog, SourceDlgRequest* request);
};
INT_PTR Source_DialogProc(const SourceDialogSteps& steps, HWND dialog, UINT message, WPARAM wparam,
                          LPARAM lparam);
// The help context as decimal text into the hidden 7501.
void Source_SetHelpText(HWND dialog, std::uint32_t context);
// A picture of a source document chosen with the picture open dialog (and passed through the
// picture editor), stored as a new attachment; 0 when the user cancelled. The insertion is a
// step of its own; with own_step the dialog's source-editing step starts again after it, so
// that what the dialog saves next is undone as source editing.
std::uint32_t Source_InsertImage(HWND dialog, FamilyFile* file, bool own_step);
// The viewer paging through an image list (*chain follows Delete in it) under the caption.
void Source_ViewImages(HWND dialog, FamilyFile* file, std::uint32_t source, std::uint32_t* chain,
                       const std::string& caption);
