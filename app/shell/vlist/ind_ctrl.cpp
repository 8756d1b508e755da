/*
 * Shows individuals, taken from a group or from the file's name index, in an inner virtual list
 * wrapped by an outer control window. The outer window keeps its state in one IndCtrlRecord,
 * reached through its extra window bytes. The inner list asks for rows by VLN_ notifications, and
 * the answers are built from that record one row at a time. A caller registers the class, creates
 * the control, then calls IndCtrl_Setup and IndCtrl_Refresh before it uses the other operations.
 * The cached rowCount bounds every row lookup, so code that changes the membership must recount
 * before it moves or redraws the list.
 */
#include "app/shell/vlist/ind_ctrl.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/names/name_format.h"
#include "app/names/prefs_locale.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_group.h"
#include "app/records/index_tree.h"
#include "app/records/name_index.h"
#include "app/shell/controls/gvx_window.h"
#include "app/store/field_table.h"
#include "app/store/page_pool.h"
#include "platform/win/cursor.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/date_format.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/memory.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelIndCtrlClass = 763;
constexpr int kLabelVListClass = 762;
constexpr int kLabelEmptyTitle = 511;
// Property fields of a group's sort order.
constexpr std::uint32_t kSortFieldNone = 0;
constexpr std::uint32_t kSortFieldName = 1;
constexpr std::uint32_t kSortFieldBirth = 8;

// Nonzero while the class is registered; a repeated registration returns this atom.
ATOM registered_atom = 0;

// Gives 0 without an inner list, which is the case while on_create is still making it.
LRESULT to_list(const IndCtrlRecord* rec, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  return rec->list != nullptr ? SendMessage(rec->list, message, wparam, lparam) : 0;
}

// The individual at a position of the list, and whether the entry is its alternate name.
std::uint32_t individual_at(const IndCtrlRecord* rec, std::int32_t p, int* alternate) {
  *alternate = 0;
  // An id of 0 means no individual. The position is checked against the cached rowCount, not
  // against a fresh count.
  if (rec->file == nullptr || p < 0 || p >= rec->rowCount) return 0;
  if (rec->group != kGroupNone) {
    return Group_GetAt(rec->file, rec->group, static_cast<std::uint32_t>(p), alternate);
  }
  return NameIndex_GetAt(rec->file, static_cast<std::uint32_t>(p), rec->indexView, alternate);
}

// A group takes precedence: the name index and its view count only when the record has no group.
std::int32_t member_count(const IndCtrlRecord* rec) {
  if (rec->file == nullptr) return 0;
  const std::uint32_t n = rec->group != kGroupNone ? Group_GetCount(rec->file, rec->group)
                                                   : NameIndex_GetCount(rec->file, rec->indexView);
  return static_cast<std::int32_t>(n);
}

// The formatted name of an individual's name field.
void format_name(FamilyFile* file, std::uint32_t id, unsigned field, std::int32_t format,
                 char* out) {
  StoredName name{};
  // When no name is found, the buffer is zeroed so that Name_Format works on an empty name and not
  // on leftovers.
  if (Ind_GetName(file, id, field, name.bytes) == nullptr) std::memset(&name, 0, sizeof name);
  Name_Format(&name, nullptr, out, kVListTextMax, format, 1);
}

// Appends text to the row, cut to the row's room.
void append(char* row, const char* text) {
  const std::size_t used = std::strlen(row);
  // The row must already be terminated within kVListTextMax, because the subtraction is unsigned.
  // One place is held back for the terminator.
  const std::size_t room = kVListTextMax - 1 - used;
  const std::size_t n = strnlen(text, room);
  std::memcpy(row + used, text, n);
  row[used + n] = '\0';
}

// The seek that keeps the current row inside the list after its count went down: the last row
// when the current position lies past the new end, no row in an empty list.
void keep_current_inside(IndCtrlRecord* rec) {
  // rowCount must be up to date before this call. With 5 rows and the current row at 4, removing
  // one leaves rowCount 4, so the list moves to row 3. A current position of -1 is left alone.
  const auto current = static_cast<std::int32_t>(to_list(rec, VLM_GETCURRENT));
  if (current < rec->rowCount) return;
  to_list(rec, VLM_GOTO, VLN_SEEK, rec->rowCount > 0 ? rec->rowCount - 1 : -1);
}

// Answers one notification of the inner list in its record.
void answer(IndCtrlRecord* rec, UINT notification, VListRequest* r) {
  // The text handed out is the record's own buffer, so it holds only until the next row is built.
  auto give = [&](std::int32_t p) {
    r->fail = 0;
    r->index = p;
    r->key = p;
    IndCtrl_RowText(rec, p);
    r->text = rec->rowText;
  };
  switch (notification) {
    case VLN_COUNT:
      // This is the one notification that recounts the members; the others rely on the count
      // stored here.
      rec->rowCount = member_count(rec);
      r->index = rec->rowCount;
      r->fail = 0;
      break;
    case VLN_FIRST:
      if (rec->rowCount == 0) {
        r->fail = -1;
      } else {
        give(0);
      }
      break;
    case VLN_ATPOS:
      // Never asked (the count is always known); answered in proportion all the same.
      if (rec->rowCount == 0) {
        r->fail = -1;
      } else {
        // The index is a share of 10000, widened to 64 bits so the product cannot overflow. With 3
        // rows, 5000 gives row 1, and 10000 gives 3, which is cut to the last row, 2.
        const std::int64_t p =
            static_cast<std::int64_t>(std::clamp(r->index, 0, 10000)) * rec->rowCount / 10000;
        give(static_cast<std::int32_t>(std::min<std::int64_t>(p, rec->rowCount - 1)));
      }
      break;
    case VLN_LAST:
      if (rec->rowCount == 0) {
        r->fail = -1;
      } else {
        give(rec->rowCount - 1);
      }
      break;
    case VLN_PREV:
      // An index equal to rowCount is accepted, so stepping back from just past the end gives the
      // last row: with 3 rows, 3 leads to 2. Row 0 has nothing before it and fails.
      if (r->index > 0 && r->index <= rec->rowCount) {
        give(r->index - 1);
      } else {
        r->fail = -1;
      }
      break;
    case VLN_NEXT:
      // Fails from the last row and from a negative index, so -1 does not lead to row 0; VLN_FIRST
      // gives that row.
      if (r->index + 1 >= 1 && r->index + 1 < rec->rowCount) {
        give(r->index + 1);
      } else {
        r->fail = -1;
      }
      break;
    case VLN_SEEK:
    case VLN_GETTEXT:
      // Positions outside the list are no rows: the inner list stops there.
      if (r->index >= 0 && r->index < rec->rowCount) {
        give(r->index);
      } else {
        r->fail = -1;
      }
      break;
    case VLN_GETDATA:
      r->fail = 0;
      r->key = r->index;
      break;
    default:
      break;
  }
}

// Errors raised inside the frame come back as a code. Returning -1 for WM_CREATE makes Windows
// destroy the window and the creation call return null.
LRESULT on_create(HWND window, const CREATESTRUCT* cs) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    auto* rec = static_cast<IndCtrlRecord*>(Far_Alloc(sizeof(IndCtrlRecord), kErrIndCtrlMemory));
    std::memset(rec, 0, sizeof *rec);
    rec->size = static_cast<std::uint16_t>(sizeof(IndCtrlRecord));
    rec->tag = kIndCtrlTag;
    rec->window = window;
    rec->nameField = IND_NAME;
    rec->sortKind = kIndSortNone;
    // Stored before the inner list is created, so that a failure there still leaves WM_DESTROY a
    // record to free, and messages arriving meanwhile find one.
    SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(rec));
    const DWORD style =
        static_cast<DWORD>(cs->style) | WS_CHILD | WS_VISIBLE | WS_BORDER | VLS_3DFRAME;
    // Created with no size; the WM_SIZE handler gives the list its real place. The list also takes
    // over the style bits the control was created with.
    rec->list = CreateWindowEx(0, Label(kLabelVListClass), Label(kLabelEmptyTitle), style, 0, 0, 0,
                               0, window, nullptr, Instance(), nullptr);
    if (rec->list == nullptr) ErrorLongJmp(kErrCreateWindow);
    HWND parent = GetParent(window);
    if (parent != nullptr) {
      to_list(rec, WM_SETFONT, static_cast<WPARAM>(SendMessage(parent, WM_GETFONT, 0, 0)), FALSE);
    }
  });
  // A failed creation frees the record when WM_DESTROY comes.
  return code != 0 ? -1 : 0;
}

// The record is null when creation failed before it was stored. Otherwise the list is destroyed
// first, while the record it asks for rows is still there.
void on_destroy(HWND window) {
  auto* rec = reinterpret_cast<IndCtrlRecord*>(GetWindowLongPtr(window, 0));
  if (rec == nullptr) return;
  if (rec->list != nullptr && IsWindow(rec->list)) DestroyWindow(rec->list);
  // Cleared before the block is freed, so that later messages such as WM_NCDESTROY find no record
  // and go to DefWindowProc.
  SetWindowLongPtr(window, 0, 0);
  void* block = rec;
  Far_Free(&block);
}

}  // namespace

// ---- The class ----

ATOM IndCtrl_RegisterClass() {
  // The inner list's class has to exist before any control is created, since on_create makes a
  // window of it.
  VList_Register(Instance());
  if (registered_atom != 0) return registered_atom;
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = IndCtrl_WndProc;
  // Room for the record pointer at offset 0, which on_create fills and IndCtrl_Record reads.
  wc.cbWndExtra = static_cast<int>(sizeof(void*));
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = Label(kLabelIndCtrlClass);
  registered_atom = RegisterClass(&wc);
  return registered_atom;
}

// Call this after the last control is destroyed, as Windows does not unregister a class that still
// has windows. Clearing the atom lets the class be registered again later.
void IndCtrl_UnregisterClass() {
  if (registered_atom != 0) UnregisterClass(Label(kLabelIndCtrlClass), Instance());
  registered_atom = 0;
  VList_Unregister();
}

// Gives null for a dead window, for one whose record is not stored yet or already released, and
// for a record without the right tag. The operations below test for it and return early.
IndCtrlRecord* IndCtrl_Record(HWND control) {
  if (control == nullptr || !IsWindow(control)) return nullptr;
  auto* rec = reinterpret_cast<IndCtrlRecord*>(GetWindowLongPtr(control, 0));
  return rec != nullptr && rec->tag == kIndCtrlTag ? rec : nullptr;
}

LRESULT IndCtrl_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) return on_create(window, reinterpret_cast<const CREATESTRUCT*>(lparam));
  if (message == WM_DESTROY) {
    on_destroy(window);
    return 0;
  }
  IndCtrlRecord* rec = IndCtrl_Record(window);
  if (rec == nullptr) return DefWindowProc(window, message, wparam, lparam);
  switch (message) {
    case WM_SIZE:
      // The list sits 2 pixels inside each edge: a client area of 200 by 100 gives a list of 196
      // by 96. The lower bound of 0 keeps a tiny window from producing a negative size.
      MoveWindow(rec->list, 2, 2, std::max(LOWORD(lparam) - 4, 0), std::max(HIWORD(lparam) - 4, 0),
                 TRUE);
      return 0;
    case WM_SETFOCUS:
      SetFocus(rec->list);
      return 0;
    case WM_COMMAND:
      // Passed on as if this control had sent it: the notification code stays, while the id and
      // handle become the outer window's. The parent therefore never deals with the inner list.
      if (reinterpret_cast<HWND>(lparam) == rec->list) {
        const int id = GetDlgCtrlID(window);
        return SendMessage(GetParent(window), WM_COMMAND,
                           MAKEWPARAM(static_cast<WORD>(id), HIWORD(wparam)),
                           reinterpret_cast<LPARAM>(window));
      }
      return DefWindowProc(window, message, wparam, lparam);
    case WM_VSCROLL:
      // The low word of lparam moves into the high word of wparam, and its high word becomes the
      // new lparam. A code of 4 with 7 in the low word of lparam reaches the list as wparam words
      // 4 and 7.
      return to_list(rec, WM_VSCROLL, MAKEWPARAM(LOWORD(wparam), LOWORD(lparam)),
                     static_cast<LPARAM>(HIWORD(lparam)));
    case VLM_GOTO:
      // The caller's wparam is dropped; lparam is always taken as a row position.
      return to_list(rec, VLM_GOTO, VLN_SEEK, lparam);
    case VLM_GETCURRENT:
    case VLM_REFRESH:
      return to_list(rec, message);
    case VLM_GETTEXT: {
      // The row text goes into the caller's buffer, cut to the row's room.
      auto* r = reinterpret_cast<VListRequest*>(lparam);
      // Unlike the VLN_ answers, which lend the record's buffer, this copies, so the caller must
      // supply a buffer of kVListTextMax characters. The result is the text length, or -1 on
      // failure.
      if (r == nullptr || r->text == nullptr) return -1;
      if (r->index < 0 || r->index >= rec->rowCount) {
        r->fail = -1;
        return -1;
      }
      r->fail = 0;
      r->key = r->index;
      IndCtrl_RowText(rec, r->index);
      const std::size_t n = strnlen(rec->rowText, kVListTextMax - 1);
      std::memcpy(r->text, rec->rowText, n);
      r->text[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case VLM_GETITEMDATA: {
      auto* r = reinterpret_cast<VListRequest*>(lparam);
      if (r == nullptr) return -1;
      r->fail = 0;
      r->key = r->index;
      return r->index;
    }
    case VLN_COUNT:
    case VLN_FIRST:
    case VLN_LAST:
    case VLN_PREV:
    case VLN_NEXT:
    case VLN_SEEK:
    case VLN_GETTEXT:
    case VLN_GETDATA:
    case VLN_ATPOS:
      // The result is 1 even when no such row exists; the list learns that from the fail field.
      answer(rec, message, reinterpret_cast<VListRequest*>(lparam));
      return 1;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

// ---- Rows ----

std::uint32_t IndCtrl_RowText(IndCtrlRecord* rec, std::int32_t p) {
  char* row = rec->rowText;
  row[0] = '\0';
  int alternate = 0;
  const std::uint32_t id = individual_at(rec, p, &alternate);
  if (id == 0) return 0;
  FamilyFile* file = rec->file;
  unsigned field = static_cast<unsigned>(rec->nameField);
  // The index can list a person a second time under the alternate name. Such an entry shows that
  // name, but only if the control displays the main name field.
  if (field == IND_NAME && alternate != 0) field = IND_AKA;
  format_name(file, id, field, kNameFormatSurnameFirst, row);
  if (rec->option == kIndCtrlShowAlternate) {
    // An individual without an alternate name shows the placeholder there: the row stays plain.
    char other[kVListTextMax];
    format_name(file, id, IND_AKA, 1, other);
    if (Locale_StringCompare(Locale_Id(), 0, other, -1, String_Load(kStringMissingName), -1) != 0) {
      // The copy is needed because row is both an input and the output of the formatting.
      const std::string name = row;
      osprintf(row, kVListTextMax, String_Load(kStringRowWithAlternate), name.c_str(), other);
    }
  }
  if (rec->showDates != 0) {
    char date[kVListTextMax];
    const PackedDate birth = Ind_GetFactDate(file, id, IND_DATE_0);
    DateToStringFormat(file, date_low(birth), date_high(birth), date, sizeof date,
                       Prefs_GetDateFormat(file) & 0xFFFF);
    // A tabbed row is name, tab, date, tab, matching the two tab stops set in IndCtrl_Refresh; an
    // untabbed one puts the separator string between name and date.
    append(row, rec->tabbed != 0 ? "\t" : String_Load(kStringDateSeparator));
    append(row, date);
    if (rec->tabbed != 0) append(row, "\t");
  }
  return id;
}

// ---- Operations ----

void IndCtrl_Setup(HWND control, std::int32_t nameField, std::int32_t indexView,
                   std::int32_t option, FamilyFile* file, std::int16_t value16, std::uint32_t group,
                   StyleSet styleSet, std::int32_t showDates, std::int32_t tabbed) {
  IndCtrlRecord* rec = IndCtrl_Record(control);
  if (rec == nullptr) return;
  // This only stores the settings. The sort, the row count and the list itself follow in
  // IndCtrl_Refresh, so call that next.
  rec->nameField = nameField;
  rec->indexView = indexView;
  rec->option = option;
  rec->file = file;
  rec->value16 = value16;
  rec->group = group;
  rec->styleSet = styleSet;
  rec->showDates = showDates;
  rec->tabbed = tabbed;
}

void IndCtrl_Refresh(HWND control, int alternateKeys) {
  IndCtrlRecord* rec = IndCtrl_Record(control);
  if (rec == nullptr || rec->file == nullptr) return;
  // A limited index view reads a list built from marks, which must be rebuilt before the members
  // are counted below. A group does not use it.
  if (rec->indexView != kIndexViewAll && rec->group == kGroupNone) {
    NameIndex_BuildMarkedList(rec->file);
  }
  if (rec->group != kGroupNone) {
    const std::uint32_t field = Style_GetValue(
        rec->file, rec->styleSet, 0, 0, alternateKeys ? kStyleKeySortFieldAlt : kStyleKeySortField);
    const std::uint32_t direction =
        Style_GetValue(rec->file, rec->styleSet, 0, 0,
                       alternateKeys ? kStyleKeySortDirectionAlt : kStyleKeySortDirection);
    // A sort field other than these three leaves the previous sortKind in force, and that is what
    // Group_SetSort then gets.
    if (field == kSortFieldNone) {
      rec->sortKind = kIndSortNone;
    } else if (field == kSortFieldName) {
      rec->sortKind = direction != 0 ? kIndSortNameUp : kIndSortNameDown;
    } else if (field == kSortFieldBirth) {
      rec->sortKind = direction != 0 ? kIndSortBirthUp : kIndSortBirthDown;
    }
    Group_SetSort(rec->file, rec->group, rec->sortKind);
  }
  // Counted after the marked list or sort order is in place and before the list reloads, because
  // row requests are checked against this number.
  rec->rowCount = member_count(rec);
  if (rec->showDates != 0 && rec->tabbed != 0) {
    const int stops[2] = {kIndCtrlTabName, kIndCtrlTabDate};
    to_list(rec, VLM_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
  }
  to_list(rec, VLM_INIT);
  to_list(rec, VLM_RELOAD);
}

std::int32_t IndCtrl_GetCount(HWND control) {
  const IndCtrlRecord* rec = IndCtrl_Record(control);
  return rec != nullptr ? rec->rowCount : 0;
}

std::uint32_t IndCtrl_GetSelected(HWND control) {
  const IndCtrlRecord* rec = IndCtrl_Record(control);
  if (rec == nullptr) return 0;
  // With no current row the list gives -1, which individual_at turns into 0.
  const auto position = static_cast<std::int32_t>(to_list(rec, VLM_GETCURRENT));
  int alternate = 0;
  return individual_at(rec, position, &alternate);
}

std::int32_t IndCtrl_GetSortKind(HWND control) {
  const IndCtrlRecord* rec = IndCtrl_Record(control);
  return rec != nullptr ? rec->sortKind : kIndSortNone;
}

void IndCtrl_SetSortKind(HWND control, std::int32_t kind) {
  IndCtrlRecord* rec = IndCtrl_Record(control);
  if (rec == nullptr || rec->file == nullptr) return;
  Group_SetSort(rec->file, rec->group, kind);
  rec->sortKind = kind;
  // Only the unsorted kind redraws here. After choosing a real order, the caller uses
  // IndCtrl_Resort to sort and redraw.
  if (kind == kIndSortNone) to_list(rec, VLM_REFRESH);
}

std::int32_t IndCtrl_Resort(HWND control, std::uint32_t individual) {
  IndCtrlRecord* rec = IndCtrl_Record(control);
  if (rec == nullptr || rec->file == nullptr) return -1;
  // Group_Sort is told neither group nor order; both were last given through Group_SetSort. It
  // returns where the individual now stands, and the caller gets that position.
  const auto position = static_cast<std::int32_t>(Group_Sort(rec->file, individual));
  to_list(rec, VLM_REFRESH);
  return position;
}

void IndCtrl_MarkMembers(HWND control) {
  IndCtrlRecord* rec = IndCtrl_Record(control);
  if (rec == nullptr || rec->file == nullptr) return;
  // Old marks go first, so that afterwards only the group's members carry IND_TEMP_1.
  if (DB_GetSlotValue(rec->file) != 0) Ind_ClearAllMarks(rec->file);
  Group_SetFlagOnMembers(rec->file, rec->group, IND_TEMP_1, rec->file);
}

// Adds or removes one individual and returns 1 only when an add found the person already in the
// group. The position is -1 unless the add or the sort supplies one.
int IndCtrl_ToggleMember(HWND control, std::uint32_t individual, int add, std::int32_t* position,
                         int noRefresh) {
  IndCtrlRecord* rec = IndCtrl_Record(control);
  if (rec == nullptr || rec->file == nullptr) return 0;
  FamilyFile* file = rec->file;
  int already = 0;
  std::int32_t at = -1;
  if (rec->indexView != kIndexViewAll && rec->group == kGroupNone) {
    // In a limited index view without a group, membership is a flag, and nameField holds that
    // flag's number.
    Ind_SetFlag(file, individual, static_cast<unsigned>(rec->nameField), add != 0 ? 1 : 0);
  } else if (add != 0) {
    at = Group_Add(file, rec->group, individual);
    already = at == -1 ? 1 : 0;
    Ind_SetFlag(file, individual, IND_TEMP_1, 1);
  } else {
    // Removal takes out everyone who is marked, so leftover marks must be cleared first or those
    // individuals would leave the group too.
    if (DB_GetSlotValue(file) != 0) Ind_ClearAllMarks(file);
    Ind_SetFlag(file, individual, IND_TEMP_1, 1);
    Group_RemoveMarked(file, rec->group, IND_TEMP_1);
  }
  // In a sorted group the place given by Group_Add is not final, so the position after sorting
  // replaces it.
  if (rec->group != kGroupNone && rec->sortKind != kIndSortNone) {
    at = static_cast<std::int32_t>(Group_Sort(file, individual));
  }
  if (position != nullptr) *position = at;
  rec->rowCount = member_count(rec);
  keep_current_inside(rec);
  // A caller making several changes can hold back the redraw; the count and current row are
  // corrected either way.
  if (noRefresh == 0) to_list(rec, VLM_REFRESH);
  return already;
}

// Adds the marked individuals to the group or removes them from it. Returns 0 only after warning
// of an incomplete add; a control without record or file gives 1.
int IndCtrl_CommitMarks(HWND control, int add, std::uint32_t, std::int32_t* result) {
  IndCtrlRecord* rec = IndCtrl_Record(control);
  if (rec == nullptr || rec->file == nullptr) return 1;
  FamilyFile* file = rec->file;
  bool short_of_marks = false;
  std::int32_t answer = -1;
  if (add != 0) {
    const std::int32_t before = member_count(rec);
    const auto marked = static_cast<std::int32_t>(DB_GetSlotValue(file));
    answer = Group_AddMarked(file, rec->group, IND_TEMP_1);
    const std::int32_t after = member_count(rec);
    // Every mark should have made one new member. With 10 before, 3 marked and 12 after, 13
    // differs from 12 and the warning follows. A group that is still empty gives no warning.
    short_of_marks = after != 0 && (answer == -1 || before + marked != after);
  } else {
    Group_RemoveMarked(file, rec->group, IND_TEMP_1);
  }
  if (result != nullptr) *result = answer;
  // The list shows the group as it now is, also when not every marked individual was added.
  rec->rowCount = member_count(rec);
  // The last row becomes current, or none in an empty group. This and the redraw come before the
  // warning, so the list is up to date while the box is open.
  to_list(rec, VLM_GOTO, VLN_SEEK, rec->rowCount > 0 ? rec->rowCount - 1 : -1);
  to_list(rec, VLM_REFRESH);
  if (short_of_marks) {
    MsgBox_Warning(GetParent(control), kStringCommitShortfall);
    return 0;
  }
  return 1;
}
