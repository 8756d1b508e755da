// The master-source editor: every master source in title order (position p of n, n + 1 a new
// one not stored yet), or in single-source mode the one source the citation dialog hands it,
// whose title the citation dialog owns. Every save writes at once, inside the one undo step the
// editor opens.
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/familypage/fast_field.h"
#include "app/names/master_source.h"
#include "app/shell/frame/frame_state.h"
#include "app/sources/citations/source_dialogs.h"
#include "app/sources/citations/source_work.h"
#include "app/sources/src_images.h"
#include "app/store/undo_steps.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr const char* kEditTemplate = "GVXDlgEditSource";
constexpr unsigned kStringEditCaption = 4264;
constexpr unsigned kStringEditPosition = 4568;
constexpr unsigned kStringEditNew = 4569;
constexpr unsigned kMsgExists = 4551;
constexpr unsigned kMsgRenameSource = 4559;
constexpr unsigned kMsgNeedsTitle = 4560;
constexpr unsigned kMsgSameTitle = 4563;
constexpr unsigned kMsgDeleteUncited = 4566;
constexpr unsigned kMsgDeleteCited = 4567;
constexpr UINT kMsgViewRebuild = 2025;
// These limits are applied twice: to typing, through EM_LIMITTEXT, and again when ed_save or the
// title check reads the box back.
constexpr int kLongLimit = 256;
constexpr int kTitleChars = 150;
constexpr int kMediaChars = 50;
constexpr int kCommentsLimit = 2000;

// One instance serves the dialog. ed_show_position sets p and n together, so n is the count at the
// last display and a save does not refresh it; code that needs the count after a save asks
// MasterSource_Count.
struct EditorState {
  std::uint32_t p = 0;
  std::uint32_t n = 0;
  // Set only by the user's own choice in the list. It keeps ed_save from storing the default name
  // that the list shows for a source without a medium.
  bool media_touched = false;
};
EditorState editor;

// The 23 media names, loaded once a run into 51-byte slots.
const char (&media_names())[kMediaNames][kMediaChars + 1] {
  static char names[kMediaNames][kMediaChars + 1] = {};
  static bool loaded = false;
  if (!loaded) {
    for (int i = 0; i < kMediaNames; ++i) {
      // The names must have consecutive string ids, starting at kStringFirstMedia.
      String_LoadBuffer(kStringFirstMedia + static_cast<unsigned>(i), names[i], kMediaChars + 1);
    }
    loaded = true;
  }
  return names;
}

// One row ties a box to its label, its limit and its member of SourceFields. Enabling, filling and
// saving all loop over the same table, so a new row takes part in all three. The title and the
// medium stay outside it because they follow rules of their own.
struct EditField {
  int id;
  int label;
  int limit;
  std::string SourceFields::*field;
};
constexpr EditField kEditFields[] = {
    {kSrcAuthor, 1029, kLongLimit, &SourceFields::author},
    {kSrcPubFacts, 1030, kLongLimit, &SourceFields::pubfacts},
    {kSrcCallNum, 1040, kLongLimit, &SourceFields::callnum},
    {kSrcLocation, 1041, kLongLimit, &SourceFields::location},
    {kSrcComments, 1042, kCommentsLimit, &SourceFields::comments},
    {kSrcQuality, 1043, kLongLimit, &SourceFields::quality},
};
constexpr int kMediaLabel = 1031;

// shown says whether there is a source to hold the fields: a stored one, a typed title, or
// single-source mode. Until then a new source offers only its title. Read-only overrides shown.
void ed_field_states(HWND dialog, const SourceDlgRequest* r, bool shown) {
  const bool ro = r->readOnly != 0;
  const bool single = r->singleSource != 0;
  Source_Enable(dialog, kSrcTitle, !ro && !single);
  Source_Enable(dialog, kSrcTitleLabel, !ro && !single);
  for (const EditField& f : kEditFields) {
    Source_Enable(dialog, f.id, shown && !ro);
    Source_Enable(dialog, f.label, shown && !ro);
  }
  Source_Enable(dialog, kSrcMedia, shown && !ro);
  Source_Enable(dialog, kMediaLabel, shown && !ro);
  Source_Enable(dialog, kSrcAddImage, shown && !ro);
  Source_Enable(dialog, kSrcFind, !single && editor.p <= editor.n);
}

// With n = 3, position 1 enables Next and Final but not Prev and First; position 4, the new
// source, does the reverse and also disables Delete. The add-image button is set here as well as
// in ed_field_states, and whichever runs last decides.
void ed_button_states(HWND dialog, const SourceDlgRequest* r) {
  const bool ro = r->readOnly != 0;
  const bool single = r->singleSource != 0;
  const std::uint32_t p = editor.p;
  const std::uint32_t n = editor.n;
  for (int id : {kSrcNext, kSrcNextLabel, kSrcFinal, kSrcFinalLabel}) {
    Source_Enable(dialog, id, p < n && !single);
  }
  for (int id : {kSrcPrev, kSrcPrevLabel, kSrcFirst, kSrcFirstLabel}) {
    Source_Enable(dialog, id, p >= 2 && !single);
  }
  Source_Enable(dialog, kSrcAddImage, p <= n && !ro);
  Source_Enable(dialog, kSrcViewImage, p <= n && Source_Work().source_images != 0);
  Source_Enable(dialog, kSrcDelete, p <= n && !single && !ro);
  Source_Enable(dialog, kSrcNew, !single && !ro);
}

void ed_fill_controls(HWND dialog, const SourceWork& w) {
  SendDlgItemMessage(dialog, kSrcTitle, EM_LIMITTEXT, kTitleChars, 0);
  SetDlgItemText(dialog, kSrcTitle, w.src.title.c_str());
  for (const EditField& f : kEditFields) {
    // The limit holds back typing only. A longer stored text still goes into the box whole, which
    // is why ed_save compares before it replaces anything.
    SendDlgItemMessage(dialog, f.id, EM_LIMITTEXT, static_cast<WPARAM>(f.limit), 0);
    SetDlgItemText(dialog, f.id, (w.src.*f.field).c_str());
  }
  const std::string media =
      w.src.media.empty() ? std::string(String_Load(kStringDefaultMedia)) : w.src.media;
  HWND combo = GetDlgItem(dialog, kSrcMedia);
  const LRESULT at = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(media.c_str()));
  // A medium that is not in the list shows as the first entry. The stored name survives that,
  // since media_touched is cleared below and CB_SETCURSEL sends no CBN_SELCHANGE.
  SendMessage(combo, CB_SETCURSEL, at == CB_ERR ? 0 : static_cast<WPARAM>(at), 0);
  editor.media_touched = false;
}

// Loads the source at position p, counted from 1, and redraws the whole dialog from it. Edits
// still in the boxes are overwritten, so callers that want to keep them run ed_save first.
// Single-source mode ignores p.
void ed_show_position(HWND dialog, SourceDlgRequest* r, std::uint32_t p) {
  SourceWork& w = Source_Work();
  FamilyFile* file = r->file;
  editor.n = MasterSource_Count(file);
  if (r->singleSource != 0) {
    // The source named in the request comes first, then the one the shared work already holds. If
    // both are 0 the work is not cleared, so a title already in it is what the editor shows.
    const std::uint32_t start = r->startSource != 0 ? r->startSource : w.source;
    if (start != 0) {
      SourceWork_ReadSource(file, w, start);
      editor.p = static_cast<std::uint32_t>(MasterSource_IndexOf(file, start) + 1);
    } else {
      editor.p = editor.n + 1;
    }
  } else {
    SourceWork_ClearSource(w);
    // Out-of-range positions are pulled into 1 to n + 1. With n = 3, p = 0 gives 1 and p = 9 gives
    // 4, the new source; in a file without sources every p gives 1, which is then the new one.
    editor.p = std::clamp<std::uint32_t>(p == 0 ? 1 : p, 1, editor.n + 1);
    if (editor.p <= editor.n) SourceWork_ReadSource(file, w, MasterSource_At(file, editor.p - 1));
  }
  ed_fill_controls(dialog, w);
  const std::uint32_t larger = std::max(editor.n, editor.p);
  const std::string position =
      editor.p > editor.n ? std::string(String_Load(kStringEditNew))
                          : osprintf_string(String_Load(kStringEditPosition), editor.p, larger);
  const std::string caption =
      osprintf_string(String_Load(kStringEditCaption), position, "") + w.src.title;
  SetWindowText(dialog, caption.c_str());
  const bool shown = r->singleSource != 0 || w.source != 0;
  ed_field_states(dialog, r, shown);
  // Runs after ed_field_states so that its rule for the add-image button wins: a new source starts
  // with the button off, and typing a title turns it on through ed_field_states alone.
  ed_button_states(dialog, r);
  // The title box has the focus, whether or not it had it already.
  SetFocus(GetDlgItem(dialog, kSrcTitle));
  // Set by hand because SetFocus sends no EN_SETFOCUS to a box that already has the focus.
  // ed_field_check tests the title only while this names the title box.
  w.editor_last_field = kSrcTitle;
}

void ed_put_back_title(HWND dialog, const SourceWork& w) {
  SendDlgItemMessage(dialog, kSrcTitle, EM_LIMITTEXT, kTitleChars, 0);
  SetDlgItemText(dialog, kSrcTitle, w.src.title.c_str());
  SetFocus(GetDlgItem(dialog, kSrcTitle));
}

// Compares the typed title with the source on display. False means the title was refused and put
// back, and the caller must stop; true lets it go on, possibly with another source on display than
// before.
bool ed_title_check(HWND dialog, SourceDlgRequest* r) {
  SourceWork& w = Source_Work();
  FamilyFile* file = r->file;
  const std::string typed = Source_BoxText(dialog, kSrcTitle, kTitleChars);
  if (w.source != 0) {
    const std::string old = w.src.title;
    if (typed.empty()) {
      MsgBox_StringId(dialog, kMsgNeedsTitle, MB_OK | MB_ICONEXCLAMATION);
      ed_put_back_title(dialog, w);
      return false;
    }
    // Titles that compare as equal need no question. The typed spelling goes into the work, and
    // the next save stores it.
    if (MasterSource_CompareTitles(file, typed.c_str(), old.c_str()) == 0) {
      w.src.title = typed;
    } else {
      bool renamed = false;
      if (MsgBox_StringId(dialog, kMsgRenameSource, MB_YESNO | MB_ICONQUESTION, typed, old) ==
          IDYES) {
        const std::u16string wide = Source_Widen(typed);
        // The second question comes up only when another source already has the title. Refusing
        // either question leaves renamed false, and the old title returns.
        if (MasterSource_FindByTitle(file, wide.c_str()) == 0 ||
            MsgBox_StringId(dialog, kMsgSameTitle, MB_OKCANCEL | MB_ICONQUESTION, typed) == IDOK) {
          SourceWork_Retitle(file, w, typed, 0);
          renamed = true;
          // The list is in title order, so a rename can move the source. Renaming the first of
          // three so that it sorts last makes IndexOf give 2 and p become 3.
          editor.p = static_cast<std::uint32_t>(MasterSource_IndexOf(file, w.source) + 1);
        }
      }
      if (!renamed) {
        ed_put_back_title(dialog, w);
        return false;
      }
    }
  } else {
    // An empty title passes for a new source, whose other fields then stay disabled.
    w.src.title = typed;
    if (!typed.empty()) {
      const std::u16string wide = Source_Widen(typed);
      if (const std::uint32_t found = MasterSource_FindByTitle(file, wide.c_str()); found != 0) {
        MsgBox_StringId(dialog, kMsgExists, MB_OK | MB_ICONEXCLAMATION, typed);
        // The title belongs to a stored source, so the editor moves to that one instead of making
        // a second. It returns true, and the caller's next steps work on the source found.
        ed_show_position(dialog, r,
                         static_cast<std::uint32_t>(MasterSource_IndexOf(file, found) + 1));
        return true;
      }
    }
  }
  ed_field_states(dialog, r, r->singleSource != 0 || !typed.empty());
  return true;
}

// The gate that focus changes and most commands pass before going on. It tests the title only if
// the title box was the last field entered, and gives true at once otherwise.
bool ed_field_check(HWND dialog, SourceDlgRequest* r) {
  SourceWork& w = Source_Work();
  if (w.editor_last_field != kSrcTitle || w.guard) return true;
  // The check can open message boxes and move the focus, and both send focus notifications that
  // lead back here. The guard lets those nested calls through without a second round of questions.
  w.guard = true;
  const bool ok = r->readOnly != 0 || r->singleSource != 0 || ed_title_check(dialog, r);
  // Cleared so that one departure is checked once: a click on a button first takes the focus from
  // the title and then runs the command, and both call this method.
  w.editor_last_field = 0;
  w.guard = false;
  return ok;
}

// Copies the boxes into the shared work and stores it. In single-source mode the title is left as
// the work holds it.
void ed_save(HWND dialog, SourceDlgRequest* r) {
  if (r->readOnly != 0) return;
  SourceWork& w = Source_Work();
  if (r->singleSource == 0) w.src.title = Source_BoxText(dialog, kSrcTitle, kTitleChars);
  for (const EditField& f : kEditFields) {
    std::string text = Source_BoxText(dialog, f.id, f.limit);
    if (f.id == kSrcComments) text = Source_NoBlankOnly(text);
    // A field the user left alone keeps what it held, however long.
    if (SendDlgItemMessage(dialog, f.id, EM_GETMODIFY, 0, 0) != 0 ||
        text != (w.src_loaded.*f.field).substr(0, static_cast<std::size_t>(f.limit))) {
      w.src.*f.field = text;
    }
  }
  if (editor.media_touched) {
    char media[kMediaChars + 1] = {};
    GetDlgItemText(dialog, kSrcMedia, media, sizeof media);
    w.src.media = media;
  }
  const bool had = w.source != 0;
  SourceWork_SaveSource(r->file, w, 0);
  // A source stored for the first time now has an id. Keeping it in the request makes the next
  // ed_show_position in single-source mode load this source.
  if (!had && w.source != 0 && r->singleSource != 0) r->startSource = w.source;
  r->changed = 1;
}

// Climbs from the window itself through its parents to the first that has a frame state; null when
// none has.
HWND ed_frame_of(HWND window) {
  for (HWND w = window; w != nullptr; w = GetParent(w)) {
    if (Frame_GetState(w) != nullptr) return w;
  }
  return nullptr;
}

void ed_on_init(HWND dialog, SourceDlgRequest* r) {
  r->hwndDialog = dialog;
  r->changed = 0;
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(r));
  FastField_Attach(r->file, GetDlgItem(dialog, kSrcAuthor), SRC_AUTHOR);
  FastField_Attach(r->file, GetDlgItem(dialog, kSrcPubFacts), SRC_PUBFACTS);
  FastField_Attach(r->file, GetDlgItem(dialog, kSrcLocation), SRC_LOCATION);
  HWND combo = GetDlgItem(dialog, kSrcMedia);
  for (const auto& name : media_names()) {
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  if (r->singleSource != 0) {
    for (int id : {kSrcNew, kSrcDelete, kSrcFirst, kSrcPrev, kSrcNext, kSrcFinal, kSrcFirstLabel,
                   kSrcPrevLabel, kSrcNextLabel, kSrcFinalLabel}) {
      ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
    }
  } else {
    Source_MakeNavButtons(dialog);
  }
  Undo_Begin(r->file, kUndoOpSourceEditing);
  std::uint32_t p = 1;
  if (r->startSource != 0) {
    p = static_cast<std::uint32_t>(MasterSource_IndexOf(r->file, r->startSource) + 1);
  }
  SourceWork& w = Source_Work();
  // The work is shared with the citation dialog, so values left there are reset. This has to come
  // before ed_show_position, which records the title box as the current field.
  w.guard = false;
  w.editor_last_field = 0;
  ed_show_position(dialog, r, p);
  Source_SetHelpText(dialog, r->helpContext != 0 ? r->helpContext : kEditSourceHelpContext);
}

// No title check or save comes first: edits still in the boxes go with the source.
void ed_on_delete(HWND dialog, SourceDlgRequest* r) {
  SourceWork& w = Source_Work();
  if (w.source == 0 || r->readOnly != 0 || r->singleSource != 0) return;
  const std::uint32_t uses = MasterSource_UseCount(r->file, w.source);
  const bool yes =
      uses != 0
          ? MsgBox_StringId(dialog, kMsgDeleteCited, MB_OKCANCEL | MB_ICONQUESTION, uses) == IDOK
          : MsgBox_StringId(dialog, kMsgDeleteUncited, MB_YESNO | MB_ICONQUESTION) == IDYES;
  if (!yes) return;
  MasterSource_Remove(r->file, w.source);
  r->changed = 1;
  // editor.n is still the count from before the removal. Deleting 5 of 5 shows 4, and deleting 2
  // of 5 shows 2, the source that moved up. Deleting the only one passes 0, which ed_show_position
  // turns into position 1, the new source.
  ed_show_position(dialog, r, std::min(editor.n - 1, editor.p));
}

void ed_on_find(HWND dialog, SourceDlgRequest* r) {
  if (!ed_field_check(dialog, r)) return;
  ed_save(dialog, r);
  // Read only after the check, which may have brought up a different source with its own title.
  // The index opens at the place where this title sorts.
  const std::u16string typed = Source_Widen(Source_BoxText(dialog, kSrcTitle, kTitleChars));
  std::uint32_t start = 0;
  const std::int32_t position = MasterSource_InsertPos(r->file, typed.c_str());
  if (position >= 0) start = MasterSource_At(r->file, static_cast<std::uint32_t>(position));
  SrcNdxRequest index;
  SrcNdx_InitRequest(&index, dialog, r->file, start);
  if (SrcNdx_Box(&index) == 1 && index.selected != 0) {
    ed_show_position(dialog, r,
                     static_cast<std::uint32_t>(MasterSource_IndexOf(r->file, index.selected) + 1));
  }
}

// After a picture command the editor shows the source it worked on, wherever the save sorted
// a new one.
void ed_show_current(HWND dialog, SourceDlgRequest* r) {
  const std::uint32_t source = Source_Work().source;
  const std::uint32_t p =
      source != 0 ? static_cast<std::uint32_t>(MasterSource_IndexOf(r->file, source) + 1)
                  : editor.p;
  ed_show_position(dialog, r, p);
}

void ed_on_add_image(HWND dialog, SourceDlgRequest* r) {
  SourceWork& w = Source_Work();
  if (!ed_field_check(dialog, r)) return;
  // A new source needs its title before it can hold pictures.
  if (w.source == 0 && Source_BoxText(dialog, kSrcTitle, kTitleChars).empty()) return;
  // 0 means there is no picture to add; the save and the redisplay below still run.
  const std::uint32_t picture = Source_InsertImage(dialog, r->file, true);
  if (picture != 0) {
    if (w.source != 0) {
      SrcImages_AddUnique(r->file, w.source, &w.source_images, picture);
    } else {
      // A new source has no id yet to attach a picture to, so the picture waits in the work that
      // ed_save hands on to be stored.
      w.pending_image = picture;
    }
  }
  ed_save(dialog, r);
  ed_show_current(dialog, r);
}

void ed_on_view_image(HWND dialog, SourceDlgRequest* r) {
  SourceWork& w = Source_Work();
  // The order matters: the title check can switch to another source, and the picture list tested
  // must be that source's.
  if (!ed_field_check(dialog, r) || w.source_images == 0) return;
  Source_ViewImages(dialog, r->file, w.source, &w.source_images, w.src.title);
  // Delete in the viewer may have changed the list (or freed it): the source stores it.
  ed_save(dialog, r);
  ed_show_current(dialog, r);
}

void ed_on_command(HWND dialog, SourceDlgRequest* r, int id, int code) {
  SourceWork& w = Source_Work();
  if (id == kSrcTitle) {
    if (code == EN_SETFOCUS) {
      ed_field_check(dialog, r);
      w.editor_last_field = id;
    } else if (code == EN_KILLFOCUS) {
      ed_field_check(dialog, r);
    } else if (code == EN_CHANGE) {
      // Each change of the title switches the other fields, so they open with its first character
      // and close again when the box is emptied.
      ed_field_states(dialog, r,
                      r->singleSource != 0 || GetWindowTextLength(GetDlgItem(dialog, id)) > 0);
    }
    return;
  }
  if (id == kSrcMedia) {
    if (code == CBN_SELCHANGE) editor.media_touched = true;
    return;
  }
  if (code == EN_SETFOCUS) {
    // Another edit field: the title's check runs as the title box is left.
    ed_field_check(dialog, r);
    // Recorded only after the check, which needs to see the field that had the focus before this
    // one.
    w.editor_last_field = id;
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case IDOK:
      if (!ed_field_check(dialog, r)) return;
      ed_save(dialog, r);
      EndDialog(dialog, 1);
      return;
    case IDCANCEL:
      // Cancel skips only the final save. Whatever moving about, New, Find, Delete or the picture
      // commands stored earlier stays in the file, though the result is 0.
      if (!ed_field_check(dialog, r)) return;
      EndDialog(dialog, 0);
      return;
    case kSrcNew:
      if (r->singleSource != 0 || r->readOnly != 0 || !ed_field_check(dialog, r)) return;
      ed_save(dialog, r);
      // Counted again after the save, which may have added a source; one past the end is the new
      // position.
      ed_show_position(dialog, r, MasterSource_Count(r->file) + 1);
      return;
    case kSrcDelete:
      ed_on_delete(dialog, r);
      return;
    case kSrcFind:
      if (r->singleSource == 0) ed_on_find(dialog, r);
      return;
    case kSrcFirst:
    case kSrcPrev:
    case kSrcNext:
    case kSrcFinal: {
      if (r->singleSource != 0 || !ed_field_check(dialog, r)) return;
      ed_save(dialog, r);
      // Both the count and the position are read after the check and the save, since either may
      // have changed. With n = 3, Next from 3 stays at 3, Prev from 1 stays at 1, and Prev from
      // the new position 4 gives 3.
      const std::uint32_t n = MasterSource_Count(r->file);
      std::uint32_t p = editor.p;
      if (id == kSrcFirst) p = 1;
      if (id == kSrcPrev) p = std::max<std::uint32_t>(p - 1, 1);
      if (id == kSrcNext) p = std::min(p + 1, n);
      if (id == kSrcFinal) p = n;
      ed_show_position(dialog, r, p);
      return;
    }
    case kSrcAddImage:
      if (r->readOnly == 0) ed_on_add_image(dialog, r);
      return;
    case kSrcViewImage:
      ed_on_view_image(dialog, r);
      return;
    default:
      return;
  }
}

// The view shows sources' texts: it rebuilds after a change.
void ed_on_destroy(HWND, SourceDlgRequest* r) {
  // The flag is set by saves and deletions, so a dialog left with Cancel after one of them still
  // rebuilds the view.
  if (r->changed == 0) return;
  if (HWND view = Frame_GetViewWnd(ed_frame_of(r->owner))) PostMessage(view, kMsgViewRebuild, 0, 0);
}

INT_PTR edit_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  static const SourceDialogSteps steps{ed_on_init, ed_on_command, ed_on_destroy};
  return Source_DialogProc(steps, dialog, message, wparam, lparam);
}

}  // namespace

// Runs the editor as a modal dialog, so the request can live on the stack. The result is 1 after
// OK and 0 after Cancel or without a file.
int EditSource_Box(FamilyFile* file, HWND owner, HWND parent, std::uint32_t start,
                   int single_source, int read_only) {
  if (file == nullptr) return 0;
  SourceDlgRequest request{};
  request.size = kSourceDlgRequestSize;
  request.tag = kSourceDlgTagEditor;
  request.file = file;
  request.startSource = start;
  request.singleSource = single_source;
  request.readOnly = read_only != 0 ? 1 : 0;
  request.owner = owner;
  request.edit = parent;
  // The editor on top of the citation dialog takes the focus and field state from it; its
  // own are kept apart and given back.
  SourceWork& w = Source_Work();
  const int last = w.editor_last_field;
  const INT_PTR result =
      GvxDlg_Box(kEditTemplate, parent, nullptr, edit_proc, reinterpret_cast<LPARAM>(&request));
  w.editor_last_field = last;
  return static_cast<int>(result);
}

void EditSource_Command(HWND owner, HWND parent, FamilyFile* file, int read_only) {
  // Start 0 outside single-source mode opens the full list at its first source, or at a new one if
  // the file has none.
  EditSource_Box(file, owner, parent, 0, 0, read_only);
}
