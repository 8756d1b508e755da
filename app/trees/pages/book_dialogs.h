// The dialogs the book drivers open when a chart cannot be made to fit its page: the view's
// too-big dialog, and the two it leads to, the field selection of the view's boxes and the text
// format of the view. The field selection is reached through this table so that the settings
// dialogs, which live above the trees, can fill it; tests can answer all three.
#pragma once

#include <cstdint>

#include "app/names/style_set.h"
#include "platform/win/types.h"

struct FamilyFile;

// What a box dialog works on: the view's window, property set, kind and family file.
struct BookDialogView {
  HWND window = nullptr;
  StyleSet settings = 0;
  int kind = 0;
  FamilyFile* file = nullptr;
};

struct BookDialogHooks {
  // The view's too-big dialog (ViewTooBig_Dialog unless set): the remedy chosen, one of the
  // kTooBig* answers; Cancel raises 101.
  int (*too_big)(HWND window, int remedies, int kind) = nullptr;
  // FieldSel_Box, the field selection of the view's boxes (set by the program's start-up); true
  // when the user confirmed it. While it is not set the choice counts as cancelled.
  bool (*field_selection)(const BookDialogView& view) = nullptr;
  // The view's text format (TextFormat_Dialog unless set); true when the user changed it.
  bool (*text_format)(const BookDialogView& view) = nullptr;
};

void Book_SetDialogHooks(const BookDialogHooks& hooks);
const BookDialogHooks& Book_DialogHooks();

// The too-big dialog through the table.
int Book_TooBigDialog(HWND window, int remedies, int kind);

// What the user's choice in the too-big dialog asks of a book layout.
enum class BookChoice {
  kStop,        // nothing changed: the layout stops with what it has
  kBuildAgain,  // a setting changed: lay the book out again
  kUndo,        // the user chose Undo: the view undoes its last step
  kCustomTree,  // lay the tree out as a custom tree (the caller switches it)
};
// Runs the too-big dialog with Reduce items and Change font, Undo when can_undo and Custom tree
// when custom_tree, and the dialog the answer leads to.
BookChoice Book_TooBigChoice(const BookDialogView& view, bool can_undo, bool custom_tree);
