// The advanced search of an archive CD: up to five rows, each a searchable field of the CD's index
// (a name, a date, a number, a code) and the text to look for in it. Two forms share one start:
//
// - "GVXDlgAdvSrchVU", for an index with fewer than six searchable fields: each row shows its
//   field's name beside its edit, as many rows as the index has;
// - "GVXDlgAdvSrchDropDownVU", for six or more: row 0 is the index's first field, rows 1 to 4 each
//   choose their field in a combo box.
//
// Start Search checks every row (srch_entry.h) and hands the texts to the engine; the dialog ends
// with 1 when a search is set up in the engine, 0 on Cancel. The rows' fields and texts are
// remembered in the INI section ADVSRCH between searches (written only when a search starts).
// The dialogs keep the viewer record in the dialog's window long 8 (DWL_USER).
#pragma once

#include <cstdint>

#include "app/kithseekcd/engine/ks_view_record.h"
#include "platform/win/types.h"

// Controls.
constexpr int kAdvSrchCdLabel = 3000;
constexpr int kAdvSrchCdTitle = 3001;
constexpr int kAdvSrchFirstLabel = 3002;  // row r: label or combo box 3002 + 2r, edit 3003 + 2r
constexpr int kAdvSrchFirstEdit = 3003;
constexpr int kAdvSrchRows = 5;
// Edit limits: name fields (types 0x10000 to 0x1FFFF) and the others.
constexpr int kAdvSrchNameLimit = 48;
constexpr int kAdvSrchTextLimit = 63;
// From six searchable fields on, the drop-down form.
constexpr int kAdvSrchDropDownFrom = 6;
// Messages: the CD is not in its drive; every row empty; search every field?
constexpr unsigned kAdvSrchCdGone = 8069;
constexpr unsigned kAdvSrchAllEmpty = 10459;
constexpr unsigned kAdvSrchAllFields = 10492;

extern const char kAdvSrchTemplate[];          // "GVXDlgAdvSrchVU"
extern const char kAdvSrchDropDownTemplate[];  // "GVXDlgAdvSrchDropDownVU"

// The count of the index's searchable fields.
int AdvSrch_FieldCount(const KsViewRecord* record);
// The advanced search in the form the index's field count chooses, over the parent: 1 when a
// search is set up, 0 on Cancel. Errors the engine wrappers raise (458, 161) end it and pass on.
int AdvSrch_Box(KsViewRecord* record, HWND parent);
// The dialog procedures of the two templates (the viewer record as the initial value).
LRESULT AdvSrch_PlainProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT AdvSrch_DropDownProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The field descriptor places of the drop-down form's five rows, from the types the rows last
// searched (-1 none) and the descriptors' types: descriptor d found for row r moves to place r,
// the places between it and r one back (a d at or before r is written at r again, so it may stand
// twice; a d outside the five pushes the fifth out).
void AdvSrch_OrderRows(const std::uint32_t* remembered, int rows, const std::uint32_t* types,
                       int count, int order[kAdvSrchRows]);
