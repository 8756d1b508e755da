// The search-and-replace dialog (SRCHRPLDLG): the compact form to type the texts and options,
// and the found form that shows a match and asks what to do with it.
#include <cstring>
#include <string>

#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/shell/frame/frame_state.h"
#include "app/sources/replace/srch_rpl.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/help.h"
#include "wrapper/string_res.h"

namespace {

// A byte offset into the extra bytes of the dialog window, so its window class has to reserve at
// least this many plus the size of a pointer.
constexpr int kStateSlot = 30;
constexpr const char* kHelpCompact = "20120000";
constexpr const char* kHelpFound = "20130000";
// The whole-words bit goes with a pattern that holds a space; the mask clears the bits
// beside it that no form uses.
constexpr std::int32_t kSpaceOptionsMask = ~(2 | 4 | 8 | 32 | 64 | 128 | 256 | 512);

// Null until on_init has stored the pointer; srchrpl_proc relies on that to ignore messages that
// come earlier.
SrchRplState* state_of(HWND dialog) {
  return reinterpret_cast<SrchRplState*>(GetWindowLongPtr(dialog, kStateSlot));
}

void enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? 1 : 0); }

void show(HWND dialog, int id, bool on) {
  ShowWindow(GetDlgItem(dialog, id), on ? SW_SHOW : SW_HIDE);
}

// A text in the state means there is a match to show; without one the dialog stays compact.
bool found_form(const SrchRplState* state) { return state->text != nullptr; }

// Fills the controls from the state. The pointer is stored first, since setting the text of an
// edit control can send EN_CHANGE back to srchrpl_proc while this function still runs.
void on_init(HWND dialog, SrchRplState* state) {
  SetWindowLongPtr(dialog, kStateSlot, reinterpret_cast<LONG_PTR>(state));
  state->dialog = dialog;
  FamilyFile* file = state->file;
  if ((state->context != kSrchRplContextEditor && state->parent != nullptr &&
       Frame_GetCaptionMode(state->parent)) ||
      (file != nullptr && DB_IsReadOnly(file))) {
    // Replacing is only ever withdrawn here, never granted: whoever sets up the state decides
    // whether it is allowed at all. A read-only file withdraws it in the editor context too.
    state->replace_allowed = 0;
  }
  // The editor brings its own options and gets them back through SrchRpl_BoxForEditor, so the
  // stored ones must not overwrite them.
  if (state->context != kSrchRplContextEditor && file != nullptr) {
    state->options = SrchRpl_LoadOptions(file);
  }
  CheckDlgButton(dialog, kSrchRplMatchCaseBox, (state->options & kSrchRplMatchCase) != 0);
  if (SrchRpl_HasSpace(state->pattern)) {
    enable(dialog, kSrchRplWholeWordsBox, false);
    CheckDlgButton(dialog, kSrchRplWholeWordsBox, 1);
    // The box is shown ticked but disabled, while the bit itself is dropped: options 3 become 1.
    // on_button agrees with this, as it ignores the tick of a disabled box.
    state->options &= kSpaceOptionsMask;
  } else {
    CheckDlgButton(dialog, kSrchRplWholeWordsBox, (state->options & kSrchRplWholeWords) != 0);
  }
  // Matches the kSrchRplTextMost + 1 bytes that the text handlers read, so typed text is not cut
  // there.
  SendDlgItemMessage(dialog, kSrchRplFindEdit, EM_LIMITTEXT, kSrchRplTextMost, 0);
  SendDlgItemMessage(dialog, kSrchRplReplaceEdit, EM_LIMITTEXT, kSrchRplTextMost, 0);
  SetDlgItemText(dialog, kSrchRplFindEdit, state->pattern);
  const bool allowed = state->replace_allowed != 0;
  if (allowed) {
    SetDlgItemText(dialog, kSrchRplReplaceEdit, state->replacement);
  } else {
    enable(dialog, kSrchRplReplaceEdit, false);
    enable(dialog, kSrchRplReplaceOne, false);
    enable(dialog, kSrchRplReplaceAllButton, false);
  }
  const bool has_pattern = state->pattern[0] != 0;
  enable(dialog, kSrchRplFind, has_pattern);
  if (allowed) enable(dialog, kSrchRplReplaceAllButton, has_pattern);
  // The find box now shows the state's own pattern, so Find means find next until the user edits
  // it.
  state->pattern_changed = 0;
  if (!found_form(state)) {
    // The compact form begins a new search and counts from zero; the found form keeps the count of
    // the search under way.
    state->replacements = 0;
    return;
  }
  RECT box{};
  GetWindowRect(dialog, &box);
  // Doubles the height and keeps the width, so a dialog 150 high becomes 300; SWP_NOMOVE makes the
  // zero position count for nothing.
  SetWindowPos(dialog, nullptr, 0, 0, box.right - box.left, 2 * (box.bottom - box.top),
               SWP_NOMOVE | SWP_NOZORDER);
  show(dialog, kSrchRplClose1, false);
  show(dialog, kSrchRplHelp1, false);
  enable(dialog, kSrchRplFoundLabel, true);
  enable(dialog, kSrchRplLocationLabel, true);
  enable(dialog, kSrchRplContext, true);
  enable(dialog, kSrchRplReplaceOne, allowed);
  enable(dialog, kSrchRplReplaceAllButton, allowed);
  enable(dialog, kSrchRplClose2, true);
  enable(dialog, kSrchRplHelp2, true);
  SetDlgItemText(dialog, kSrchRplHelpContext, kHelpFound);
  SetDlgItemText(dialog, kSrchRplLocationLabel, state->location.data());
  SetDlgItemText(dialog, kSrchRplFind, String_Load(kStringSrchRplFindNext));
  SendMessage(dialog, DM_SETDEFID, kSrchRplReplaceOne, 0);
  SetFocus(GetDlgItem(dialog, allowed ? kSrchRplReplaceOne : kSrchRplFind));
  std::uint32_t offset = 0;
  const std::string snippet =
      SrchRpl_ContextSnippet(state->text, state->match_start,
                             static_cast<std::uint32_t>(std::strlen(state->pattern)), &offset);
  SetDlgItemText(dialog, kSrchRplContext, snippet.c_str());
  // The selection uses the offset within the snippet, not match_start, which counts from the
  // beginning of the whole text. Offset 40 and a pattern of 5 characters select 40 to 45.
  SendDlgItemMessage(dialog, kSrchRplContext, EM_SETSEL, offset,
                     offset + std::strlen(state->pattern));
}

// Runs on every edit of the find box and compares with the last text taken over, not with the one
// the dialog opened with: going from Smith to Smit and back to Smith counts as two changes.
void find_changed(HWND dialog, SrchRplState* state) {
  char text[kSrchRplTextMost + 1] = "";
  GetDlgItemText(dialog, kSrchRplFindEdit, text, sizeof text);
  const bool has = text[0] != 0;
  enable(dialog, kSrchRplFind, has);
  if (state->replace_allowed != 0) {
    enable(dialog, kSrchRplReplaceOne, has && found_form(state));
    enable(dialog, kSrchRplReplaceAllButton, has);
  }
  if (std::strcmp(text, state->pattern) == 0) {
    state->pattern_changed = 0;
    return;
  }
  // Must come after the general enabling above, which would otherwise leave both buttons on. Find
  // stays usable and will start the search over.
  if (found_form(state)) {
    // The match shown no longer fits the pattern.
    enable(dialog, kSrchRplReplaceOne, false);
    enable(dialog, kSrchRplReplaceAllButton, false);
  }
  enable(dialog, kSrchRplWholeWordsBox, !SrchRpl_HasSpace(text));
  // Copies the whole local array, so the pattern buffer in the state must hold kSrchRplTextMost +
  // 1 bytes.
  std::memcpy(state->pattern, text, sizeof text);
  state->pattern_changed = 1;
  // The old match and count belong to the old pattern, so both are dropped with it.
  state->found = 0;
  state->replacements = 0;
}

// Keeps the options in the file for the next time, only when they changed, and never in a
// file open read-only: storing them is an undo step of its own, which would push the user's
// last edit out of Undo.
void store_options(SrchRplState* state) {
  FamilyFile* file = state->file;
  if (file == nullptr || state->context == kSrchRplContextEditor || DB_IsReadOnly(file)) return;
  // Compares with the effective value, so an absent entry equals whole words alone and leaving
  // that default as it is writes nothing and opens no undo step.
  if (SrchRpl_LoadOptions(file) == state->options) return;
  Undo_Begin(file, kUndoOpSearchOptions);
  // A stored 0 reads as absent, so "no options" is kept as the bit above the ones in use.
  const std::uint32_t value = state->options == 0 ? 0x10000u : std::uint32_t(state->options);
  Style_SetValue(file, Style_GetRootSet(file), 0, 0, kSrchRplOptionsKey, value, 0);
}

// Ends the dialog with a choice. The options are rebuilt from the two boxes, which drops every
// other bit, and must be in the state before store_options reads them.
void on_button(HWND dialog, SrchRplState* state, int id) {
  std::int32_t options = 0;
  if (IsDlgButtonChecked(dialog, kSrchRplMatchCaseBox) != 0) options |= kSrchRplMatchCase;
  if (IsWindowEnabled(GetDlgItem(dialog, kSrchRplWholeWordsBox)) &&
      IsDlgButtonChecked(dialog, kSrchRplWholeWordsBox) != 0) {
    options |= kSrchRplWholeWords;
  }
  state->options = options;
  if (id == kSrchRplFind) {
    // An edited pattern has no current match to go on from, so the search begins again; otherwise
    // it continues.
    state->action = state->pattern_changed != 0 ? kSrchRplStartOver : kSrchRplFindNext;
    state->pattern_changed = 0;
  } else if (id == kSrchRplReplaceOne) {
    state->action = kSrchRplReplace;
  } else {
    state->action = kSrchRplReplaceAll;
  }
  store_options(state);
  EndDialog(dialog, 1);
}

INT_PTR srchrpl_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    on_init(dialog, reinterpret_cast<SrchRplState*>(lparam));
    return TRUE;
  }
  SrchRplState* state = state_of(dialog);
  if (state == nullptr || message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wparam);
  const int code = HIWORD(wparam);
  switch (id) {
    case kSrchRplFindEdit:
      if (code == EN_CHANGE) find_changed(dialog, state);
      return TRUE;
    case kSrchRplReplaceEdit:
      if (code == EN_CHANGE) {
        // The texts go into the state as they are typed, so on_button need not read them and
        // closing the dialog does not undo them. The options, by contrast, wait for a button.
        GetDlgItemText(dialog, kSrchRplReplaceEdit, state->replacement, kSrchRplTextMost + 1);
      }
      return TRUE;
    case kSrchRplFind:
    case kSrchRplReplaceOne:
    case kSrchRplReplaceAllButton:
      // A command for a disabled button is swallowed, so the enabling done in on_init and
      // find_changed also decides what can be run.
      if (IsWindowEnabled(GetDlgItem(dialog, id))) on_button(dialog, state, id);
      return TRUE;
    case IDCANCEL:
    case kSrchRplClose1:
    case kSrchRplClose2:
      // Leaves without store_options, so changed boxes are forgotten.
      state->action = kSrchRplClose;
      EndDialog(dialog, 1);
      return TRUE;
    case kSrchRplHelp1:
    case kSrchRplHelp2:
      if (code == BN_CLICKED) DlgBoxPostHelpMsg(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Nothing stored gives 2, whole words. The mask turns the marker 0x10000 that store_options writes
// for no options back into 0.
std::int32_t SrchRpl_LoadOptions(FamilyFile* file) {
  const std::uint32_t stored =
      Style_GetValue(file, Style_GetRootSet(file), 0, 0, kSrchRplOptionsKey);
  if (stored == 0) return kSrchRplWholeWords;
  return static_cast<std::int32_t>(stored & (kSrchRplMatchCase | kSrchRplWholeWords));
}

// Parent and file must be set before the dialog opens, because on_init reads both. The dialog's
// own exits all return 1, so the choice is found in state->action.
int SrchRpl_Box(SrchRplState* state, HWND parent, FamilyFile* file) {
  state->parent = parent;
  state->file = file;
  const INT_PTR result =
      GvxDlg_Box("SRCHRPLDLG", parent, nullptr, srchrpl_proc, reinterpret_cast<LPARAM>(state));
  state->dialog = nullptr;
  return static_cast<int>(result);
}

std::int32_t SrchRpl_BoxForEditor(HWND window, char* text, std::uint32_t match_start, char* pattern,
                                  char* replacement, const char* location, std::int32_t* options) {
  SrchRplState state;
  SrchRpl_InitStateFor(&state, pattern, replacement);
  state.context = kSrchRplContextEditor;
  state.text = text;
  state.match_start = match_start;
  // Writes at most size - 1 characters and not the last element, which has to be zero already from
  // the state's set-up.
  std::strncpy(state.location.data(), location != nullptr ? location : "",
               state.location.size() - 1);
  state.options = *options;
  HWND frame = GetParent(window) != nullptr ? GetParent(window) : window;
  FamilyFile* file = Frame_GetFile(frame);
  SrchRpl_Box(&state, frame, file);
  // Opens the undo step before the caller changes its text. The no-undo flag set with it makes
  // later replacements join that step, since they find it non-zero; it is not cleared here.
  if ((state.action == kSrchRplReplace || state.action == kSrchRplReplaceAll) && file != nullptr &&
      DB_GetNoUndo(file) == 0) {
    Undo_Begin(file, kUndoOpSearchReplace);
    DB_SetNoUndo(file, 1);
  }
  *options = state.options;
  return state.action;
}
