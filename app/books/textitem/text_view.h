// The text item view (kind 46, tag "TE"): a book's text-like items (title page, text items,
// blank pages, individual and marriage notes) shown, printed and edited through the book text
// editor library (platform/richtext/booktext/book_edit.h). This is the host side of that
// library: it starts and stops it with the program, keeps the view record and window of kind 46
// on the view framework (off screen when a book prints), opens the editing window on one item
// (TextView_Open, reached from the Books window through the frame's go-to-record), keeps that
// window's placement in [Preferences] TextEd*, moves the item's rich text and picture list
// between the family file and the editor, and answers the editor's two callback tables.
//
// Saving writes nothing in a read-only file (warning 211); the picture list checked at load is
// written back only when the file is writable; an item whose rich text is damaged opens with
// what could be read and a message and is written back only once edited.
#pragma once

#include <cstdint>

#include "app/views/window/view_state.h"
#include "platform/win/types.h"

struct BookEditor;
struct FamilyFile;
struct FrameDoc;

struct TextViewRecord {
  ViewState head;
  std::uint16_t size;  // kTextViewSize
  char tag[2];         // "TE"
  FrameDoc* owner;
  HWND window;             // null until the window exists and after it is gone
  BookEditor* editor;      // null when none
  intptr_t editor_window;  // BookEdit_DoModalWindow's value for the editing window's record
};
constexpr std::uint16_t kTextViewSize = sizeof(TextViewRecord);
constexpr std::uint16_t kStyleSetTextView = 40;

// The view's commands it declares it takes.
constexpr int kCmdTextViewCopyExport = 103;
constexpr int kCmdTextViewCopy = 122;

// Texts.
constexpr unsigned kMsgTextReadOnly = 211;
constexpr unsigned kMsgTextPicturesGone = 4828;
constexpr unsigned kMsgTextPicturesFull = 4829;
constexpr unsigned kStrTextReading = 4845;
constexpr unsigned kMsgTextDamaged = 17501;

// The default document of an item without text (166 characters).
extern const char kTextViewDefaultDocument[];

// Start-up and shutdown (the library and the two callback tables).
void TextView_Startup();
void TextView_Shutdown();
// Registers kind 46 with the view framework (program start-up).
bool TextView_Register();
void TextView_Unregister();

void TextView_InitState(TextViewRecord* record, FrameDoc* owner, int kind);
HWND TextView_Create(TextViewRecord* record);
LRESULT TextView_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The editing window on one text item; the editor window value.
intptr_t TextView_Open(HWND frame, HWND parent, FamilyFile* file, std::uint32_t book,
                       std::uint16_t item);
// Closes the editing window as its Close does (a changed text is saved): the frame's file closes.
void TextView_CloseEditor();
int TextView_SpellCheck(BookEditor* editor);
int TextView_SpellCheckOpen();
int TextView_SearchReplace(BookEditor* editor, HWND frame, std::uint32_t book, std::uint16_t item);

// The record of a text item window, else null; the modal record's open editing window.
TextViewRecord* TextView_Record(HWND window);
TextViewRecord* TextView_ModalRecord();
HWND TextView_OpenEditorWindow();
// The family file of a record.
FamilyFile* TextView_File(const TextViewRecord* record);
// Loads the item into the record's editor (a new instance when `create`).
void TextView_LoadText(TextViewRecord* record, bool create);
int TextView_SaveText(BookEditor* editor, void* record);
