// Dialog templates in the standard binary resource form, read into one record and written back.
// Private to platform/win: callers hand templates to the calls of dialog.h.
//
// Layout (all fields little-endian; texts NUL-terminated UTF-16; "name or ordinal" is 0x0000
// for none, 0xFFFF and a u16 ordinal, or a text). Offsets are from the template's start.
//
//   DLGTEMPLATE (DIALOG):                  DLGTEMPLATEEX (DIALOGEX):
//     u32 style                              u16 version 1, u16 signature 0xFFFF
//     u32 extended style                     u32 help id
//     u16 item count                         u32 extended style, u32 style
//     i16 x, y, cx, cy                       u16 item count, i16 x, y, cx, cy
//     menu, class: name or ordinal           menu, class: name or ordinal
//     title: text                            title: text
//     with DS_SETFONT: u16 points, face      with DS_SETFONT: u16 points, u16 weight,
//                                            u8 italic, u8 charset, face
//   each item on a 4-byte boundary:        each item on a 4-byte boundary:
//     u32 style, u32 extended style          u32 help id, u32 extended style, u32 style
//     i16 x, y, cx, cy, u16 id               i16 x, y, cx, cy, u32 id
//     class, title: name or ordinal          class, title: name or ordinal
//     u16 creation data size, the data       u16 creation data size, the data
//
// Class ordinals 0x80-0x85 name the predefined control classes button, edit, static, listbox,
// scrollbar and combobox.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win/types.h"

// A menu, class or title field: absent, an ordinal, or a text (Windows-1252 here).
struct TemplateName {
  enum Kind { kNone, kOrdinal, kText } kind = kNone;
  WORD ordinal = 0;
  std::string text;

  static TemplateName none() { return {}; }
  static TemplateName of(WORD ordinal) { return {kOrdinal, ordinal, {}}; }
  static TemplateName of(std::string text) { return {kText, 0, std::move(text)}; }
  // A name argument as the resource calls take it: MAKEINTRESOURCE(n) or a text.
  LPCSTR as_name() const;
};

struct DialogItemTemplate {
  DWORD help_id = 0;
  DWORD style = 0;
  DWORD ex_style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  TemplateName class_name;
  TemplateName title;
  std::vector<BYTE> creation_data;
};

struct DialogTemplate {
  bool extended = false;
  DWORD help_id = 0;
  DWORD style = 0;
  DWORD ex_style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  TemplateName menu;
  TemplateName class_name;
  std::string title;
  // Set by DS_SETFONT.
  WORD point_size = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::string face;
  std::vector<DialogItemTemplate> items;
};

// The name of a predefined control class for its ordinal (0x80-0x85), or null.
LPCSTR predefined_control_class(WORD ordinal);

// Reads a template of at most `size` bytes. False for a template that runs past its end, has an
// unterminated text, or is otherwise malformed; nothing is read beyond `size`.
bool parse_dialog_template(const void* bytes, std::size_t size, DialogTemplate* out);

// Writes the template in the extended form (DIALOGEX) when `extended` is set, else the plain
// form; DS_SETFONT in the style says whether the font fields are written.
std::vector<BYTE> write_dialog_template(const DialogTemplate& t);
