/*
 * Opens the viewer's index from the CD folder in the record and moves the viewer from one CD to
 * another. ArchCD_OpenLoop does the opening, and ArchCD_IndexOpenFailed decides after a failure
 * whether the loop goes round again or the action unwinds. Changing a CD, following a reference
 * and stepping along the folder stack close the old index first and then enter that loop again.
 * State is shared through the KsViewRecord: `db` and `dbOpen`, the folders, the tab positions and
 * the flag bits. ArchCD_RestorePosition needs the index open and the CD number and edition filled
 * in, because the saved position is looked up under those two numbers.
 */
#include "app/kithseekcd/engine/cd_open.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/archivedb/archive_db.h"
#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/cd_registry.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/engine/ks_dialog_calls.h"
#include "app/kithseekcd/engine/ks_hits.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/bars/tool_bar_sets.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "platform/win/drives.h"
#include "platform/win/focus.h"
#include "platform/win/ini_file.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/wait_box.h"

namespace {

constexpr int kOpenLabelRegistry = 459;  // KithseekCD
constexpr int kOpenNumberText = 256;

// The CDs whose index is opened without the combined-name key, in the order they are looked
// up: (CD number, edition).
constexpr struct {
  std::uint32_t cd;
  std::uint32_t edition;
} kOpenSpecialCds[] = {{255, 1}, {401, 1}, {224, 1}, {225, 1}};

void open_copy(char* out, std::size_t size, const char* text) {
  std::snprintf(out, size, "%s", text != nullptr ? text : "");
}

// The leading decimal digits of a text as a number; a text that is no number counts as 0.
std::uint32_t open_number(const char* text) {
  std::uint64_t n = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + static_cast<unsigned>(*p - '0');
    // The check comes after every digit, so the 64-bit sum cannot wrap: "4294967295" is kept,
    // "4294967296" gives 0, and "12AB" stops at the letter and gives 12.
    if (n > 0xFFFFFFFFu) return 0;
  }
  return static_cast<std::uint32_t>(n);
}

// A record without an owner has no family file, and the index is then opened with a null one.
FamilyFile* open_family(const KsViewRecord* record) {
  return record->owner != nullptr ? record->owner->file : nullptr;
}

// Hit mode goes together with the index, since the hits were found in the index being closed. The
// null check lets error paths call this when no index was opened.
void open_close(KsViewRecord* record) {
  if (record->db != nullptr) AdbIndex_Close(&record->db);
  record->dbOpen = 0;
  record->flags &= ~kKsFlagHitMode;
}

bool open_viewed_before() {
  // With a null key name the call lists the section's key names, so a result above 0 means that at
  // least one CD has an entry. A list cut at 64 bytes still answers that question.
  char names[64] = {};
  return GetPrivateProfileString(Label(kOpenLabelRegistry), nullptr, "", names, sizeof names,
                                 Ini_GetIniName()) > 0;
}

std::uint64_t open_program_drive_free() {
  char program[kKsPathSize] = {};
  File_ModulePath(program, 1);
  std::uint64_t free_bytes = 0;
  // A failed query counts as 0 bytes free, which ArchCD_OpenFailureError then reports as a full
  // drive when the index is missing.
  if (!GetDiskFreeSpaceEx(program, &free_bytes, nullptr, nullptr)) return 0;
  return free_bytes;
}

// An information item of the open database as text (cut at the buffer); a missing item is the
// empty text. A failed read ends the action when the CD changed, else offers Retry (457).
void open_item_text(KsViewRecord* record, int item, char* buffer, int size) {
  KsDb_Retry(record->hwnd, [&] {
    const int code = Adb_GetFieldString(record->db, item, buffer, size);
    if (code == kAdbNoItem) buffer[0] = 0;
    // A missing item and a cut text are turned into success here, so that the retry helper reacts
    // to real read failures and not to an item the database simply lacks.
    return code == kAdbNoItem || code == kAdbBufferSmall ? kAdbOk : code;
  });
}

std::uint32_t open_item_number(KsViewRecord* record, int item) {
  char text[kOpenNumberText] = {};
  open_item_text(record, item, text, sizeof text);
  return open_number(text);
}

// An entry item's text of the open index (empty when the entry lacks it).
void open_entry_item(KsViewRecord* record, int field, std::int32_t entry, int item, char* buffer,
                     int size) {
  // The buffer is emptied before the slot is looked up, so the caller gets a valid empty text on
  // the early return too.
  buffer[0] = 0;
  const int slot = AdbIndex_SubFieldSlot(record->db, field, entry, item);
  if (slot < 0) return;
  KsDb_EntryText(record->hwnd, record->db, field, entry, slot, buffer,
                 static_cast<std::uint16_t>(size));
}

bool open_same_text(const char* a, const char* b) {
  return Locale_StringCompare(Locale_Id(), 0, a, -1, b, -1) == 0;
}

// Runs work inside a frame that closes the index and clears the busy bits before the error goes
// on: an action that fails half-way leaves no half-open index behind.
template <typename Work>
void open_guarded(KsViewRecord* record, Work&& work) {
  // Run hands back the code of an error raised inside the work. After the cleanup the same code is
  // raised again, so the caller sees the original error and not a normal return.
  ErrorFrame frame;
  const ErrorCode code = frame.Run(work);
  if (code == 0) return;
  open_close(record);
  record->flags &= ~(kKsFlagNoTimerCheck | kKsFlagBusy);
  ErrorLongJmp(code);
}

}  // namespace

ErrorCode ArchCD_OpenFailureError(int code, std::uint64_t free_bytes, bool viewed_before) {
  if (code == kAdbIndexMissing) {
    // With 299,999 bytes free a missing index gives 469, with exactly 300,000 it gives 467.
    return free_bytes < kKsOpenLeastFree ? kKsErrIndexNoSpace : kKsErrIndexMissing;
  }
  if (code == kAdbIndexDamaged || code == kAdbIndexTooNew) return kKsErrIndexDamaged;
  return viewed_before ? kKsErrIndexOther : 0;
}

void ArchCD_IndexOpenFailed(KsViewRecord* record, int code) {
  KsNavRequest& request = record->navRequest;
  // A waiting navigation request has its own question, which names the CD it wants. Cancel must
  // clear the request before unwinding, or the next failed open would ask for the same CD again.
  if (request.cdNumber != 0 && request.mode == 1) {
    const int answer =
        MsgBox_StringId(record->hwnd, kKsStringRequestedCd, MB_RETRYCANCEL | MB_ICONEXCLAMATION,
                        request.cdTitle != nullptr ? request.cdTitle : "");
    if (answer == IDRETRY) return;
    request.cdNumber = 0;
    request.mode = 0;
    WaitBox_Reset();
    Error(kErrSilent, 0);
  }
  const ErrorCode error = ArchCD_OpenFailureError(
      code, code == kAdbIndexMissing ? open_program_drive_free() : 0, open_viewed_before());
  // With no CD ever viewed the user is offered to order a data CD; Retry looks again.
  if (error == 0 && KsView_DialogCalls().purchaseOffer != nullptr) {
    KsView_DialogCalls().purchaseOffer(record);
    // Returning here has the same effect as Retry: the calling loop tries to open the index again
    // once the offer is closed.
    return;
  }
  // With 1 as the second argument the user can choose Retry, in which case the call returns and so
  // does this function; otherwise it unwinds. The 0 used for unusable databases gives no such
  // choice.
  Error(error != 0 ? error : kKsErrIndexOther, 1);
}

// Leaves in one of two ways: with an open index and `dbOpen` set, or by an error raised in
// ArchCD_IndexOpenFailed. It reads `cdPath`, so a caller that changes folder must store the new
// one first. `cdVolume`, `cdNumber` and `cdEdition` are not touched here; ArchCD_OpenIndex fills
// them.
void ArchCD_OpenLoop(KsViewRecord* record) {
  for (;;) {
    const std::string folder = native_path(record->cdPath);
    const int code = AdbIndex_Open(&record->db, folder.c_str(), record->hwnd, open_family(record));
    if (code == kAdbOk) break;
    // A failed open can still leave an index object behind. It is released before the user is
    // asked, because the next pass writes a new one into the same pointer and the error may unwind
    // past this loop.
    if (record->db != nullptr) AdbIndex_Close(&record->db);
    ArchCD_IndexOpenFailed(record, code);
  }
  record->dbOpen = 1;
}

std::uint32_t ArchCD_DbVersion(KsViewRecord* record) {
  return open_item_number(record, kAdbItemVersion);
}

std::uint32_t ArchCD_IndexMode(AdbIndex* index) {
  const int kind = AdbIndex_Kind(index);
  return kind == 1 || kind == 2 ? static_cast<std::uint32_t>(kind) : 0;
}

bool ArchCD_IsSpecialCd(std::uint32_t cd, std::uint32_t edition) {
  for (const auto& special : kOpenSpecialCds) {
    if (special.cd == cd && special.edition == edition) return true;
  }
  return false;
}

void ArchCD_OpenIndex(KsViewRecord* record) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // The label is read into a local buffer and copied to `cdVolume` after the index has opened
    // and passed the version check. A failed open therefore leaves the label of the last good CD
    // in the record.
    char identity[kKsVolumeSize] = {};
    while (!KsCd_VolumeName(record->cdPath, identity)) {
      ArchCD_IndexOpenFailed(record, kKsOpenNoDisc);
    }
    ArchCD_OpenLoop(record);
    if (ArchCD_DbVersion(record) > kAdbNewestVersion) {
      // The index is closed already and no retry can open a newer database: OK only.
      open_close(record);
      Error(kKsErrCdUnusable, 0);
    }
    open_copy(record->cdVolume, sizeof record->cdVolume, identity);
    record->windowMode = ArchCD_IndexMode(record->db);
    record->cdNumber = open_item_number(record, kKsItemCdNumber);
    record->cdEdition = open_item_number(record, kKsItemEdition);
    // The special CDs (ArchCD_IsSpecialCd) are meant to switch off the index's combined-name
    // key; the engine's queries never build a key from two name parts, so there is none to
    // switch off and those CDs search as every other CD does.
  });
  if (code == 0) return;
  // The items are read from an index that is already open, so an error in any of those reads must
  // close it before it is passed on.
  open_close(record);
  ErrorLongJmp(code);
}

// The newest folder left behind is in `savedPath`, the older ones in `pathStack` from slot 0 up.
// Going from A to B and then to C gives first savedPath A with depth 1, then pathStack[0] A,
// savedPath B and depth 2, with C in `cdPath`. `folder` must not point into the record's own path
// fields, since `savedPath` and `cdPath` are handled before or while it is copied.
int ArchCD_PushPath(KsViewRecord* record, const char* folder) {
  if (record->pathDepth >= kKsPathStackDepth) {
    // The deepest jump forgets the oldest folder, so that Back still steps through the rest.
    std::memmove(record->pathStack[0], record->pathStack[1],
                 sizeof record->pathStack - sizeof record->pathStack[0]);
    record->pathDepth = kKsPathStackDepth - 1;
  }
  if (record->pathDepth >= 1) {
    open_copy(record->pathStack[record->pathDepth - 1], kKsPathSize, record->savedPath);
  }
  open_copy(record->savedPath, sizeof record->savedPath, record->cdPath);
  ++record->pathDepth;
  open_copy(record->cdPath, sizeof record->cdPath, folder);
  if (record->dbOpen != 0 && record->db != nullptr) {
    // The current entry's text has to be taken while the old index is still open.
    // ArchCD_RestorePosition looks the text up in the new index, where the same entry may have
    // another number.
    if (record->curTab == record->tabOfIndirect && record->indirectPos2 != -1) {
      const auto entry = static_cast<std::int32_t>(
          SendDlgItemMessage(record->hwnd, kKsIndexList, kKsMsgCurrentEntry, 0, 0));
      AdbText first{};
      AdbText second{};
      if (AdbIndex_EntryRange(record->db, record->idxIndirect, entry, &second, &first) == kAdbOk) {
        const char* a = AdbText_CStr(&first);
        const char* b = AdbText_CStr(&second);
        // The two parts are joined the way the later key lookup expects them: "Smith" and "John"
        // become "Smith, John", and an empty second part leaves "Smith" without a comma.
        std::snprintf(record->entryText, sizeof record->entryText, "%s%s%s", a,
                      b[0] != 0 ? ", " : "", b);
        record->flags |= kKsFlagEntryTextKept;
      }
      // Both texts are freed whether or not the range was read; they start zeroed, so the failure
      // path has defined values to free.
      AdbText_Free(&first);
      AdbText_Free(&second);
    }
    open_close(record);
  }
  ArchCD_OpenLoop(record);
  record->cdMissing = 0;
  record->flags |= kKsFlagReopen;
  ArchCD_ReloadToolbar(record);
  // The message is posted, not sent, so the rest of the opening runs after this call and its
  // callers have returned to the message loop.
  PostMessage(record->hwnd, kKsMsgOpenCd, 0, 0);
  return 1;
}

// Undoes one step of ArchCD_PushPath. With C open, savedPath B and pathStack[0] A, the first call
// opens B and moves A into `savedPath`; the second opens A and leaves `savedPath` empty. With
// nothing left behind it returns 1 without touching the index. No entry text is carried back,
// unlike on the way out.
int ArchCD_PopPath(KsViewRecord* record) {
  if (record->pathDepth == 0) return 1;
  --record->pathDepth;
  open_copy(record->cdPath, sizeof record->cdPath, record->savedPath);
  if (record->pathDepth >= 1) {
    open_copy(record->savedPath, sizeof record->savedPath,
              record->pathStack[record->pathDepth - 1]);
    record->pathStack[record->pathDepth - 1][0] = 0;
  } else {
    record->savedPath[0] = 0;
  }
  open_close(record);
  ArchCD_OpenLoop(record);
  record->flags &= ~kKsFlagGoToRequested;
  record->cdMissing = 0;
  record->flags |= kKsFlagReopen;
  ArchCD_ReloadToolbar(record);
  PostMessage(record->hwnd, kKsMsgOpenCd, 0, 0);
  return 1;
}

int ArchCD_PathDepth(const KsViewRecord* record) { return record->pathDepth; }

// `cdPath` stays as it is, so the viewer remains on the CD it shows and merely loses the way back.
void ArchCD_ClearPath(KsViewRecord* record) {
  if (record->pathDepth == 0) return;
  record->pathDepth = 0;
  record->savedPath[0] = 0;
  std::memset(record->pathStack, 0, sizeof record->pathStack);
  ArchCD_ReloadToolbar(record);
}

void ArchCD_ReloadToolbar(KsViewRecord* record) {
  HWND bar = record->owner != nullptr ? record->owner->tool_bar : nullptr;
  // The bar's window can be gone while the owner still holds its handle, hence the IsWindow test.
  if (bar == nullptr || !IsWindow(bar)) return;
  Tbar_SetView(bar, kViewKindArchiveCdViewer);
  Tbar_ShowButton(bar, kKsCmdBack, record->pathDepth > 0);
}

void ArchCD_ChangeCd(KsViewRecord* record) {
  open_guarded(record, [&] {
    record->flags |= kKsFlagBusy;
    // During the question the busy bit alone is set, which is why Cancel has just that bit to
    // clear.
    record->flags &= ~kKsFlagNoTimerCheck;
    if (MsgBox_StringId(record->hwnd, kKsStringChangeCd, MB_OKCANCEL | MB_ICONEXCLAMATION) !=
        IDOK) {
      record->flags &= ~kKsFlagBusy;
      return;
    }
    // The old index stays open until a readable disc with a different label is found. An
    // unreadable drive and an unchanged disc both come back here after Retry, and the label is
    // read afresh each time.
    for (;;) {
      char identity[kKsVolumeSize] = {};
      if (!KsCd_VolumeName(record->cdPath, identity)) {
        ArchCD_IndexOpenFailed(record, kKsOpenNoDisc);
      } else if (open_same_text(identity, record->cdVolume)) {
        Error(kKsErrCdNotChanged, 1);
      } else {
        break;
      }
    }
    open_close(record);
    ArchCD_OpenLoop(record);
    // The new disc must also carry an index of kind 1. Any other kind is closed again before the
    // next open, so that no index is left behind in `db`.
    while (AdbIndex_Kind(record->db) != 1) {
      Error(kKsErrCdNotChanged, 1);
      open_close(record);
      ArchCD_OpenLoop(record);
    }
    ArchCD_CheckCd(record);
    // This has the form of a click on the search button: its identifier in the low word,
    // notification code 0 in the high word and the button's window as the last parameter.
    PostMessage(record->hwnd, WM_COMMAND, kKsSearchButton,
                reinterpret_cast<LPARAM>(GetDlgItem(record->hwnd, kKsSearchButton)));
    record->flags &= ~(kKsFlagNoTimerCheck | kKsFlagBusy);
  });
}

namespace {

// What a jump needs to know about the entry it starts from. It is gathered before the old index is
// closed, because the title and number can no longer be read afterwards. `hit` says that the entry
// was a search hit, which makes the jump set the go-to flag on arrival.
struct JumpSource {
  bool entry_tab = false;
  bool hit = false;
  char title[kKsEntryTextSize] = {};
  std::uint32_t wanted = 0;
};

// The reference of the current entry: the entry tab's current entry of the list, or the volume
// tab's selected volume. False when neither tab is shown or nothing is chosen.
bool jump_source(KsViewRecord* record, JumpSource* source) {
  std::int32_t entry = -1;
  int field = -1;
  // The field index is tested along with the tab, so an index without that field is not asked for
  // an entry.
  if (record->curTab == record->tabOfIndirect && record->idxIndirect != -1) {
    source->entry_tab = true;
    field = record->idxIndirect;
    entry = static_cast<std::int32_t>(
        SendDlgItemMessage(record->hwnd, kKsIndexList, kKsMsgCurrentEntry, 0, 0));
    if ((record->flags & kKsFlagHitMode) && entry != -1) {
      source->hit = KsDb_IsHit(record->hwnd, record->db, field, entry) != 0;
    }
  } else if (record->curTab == record->tabOfSearch && record->idxSearch != -1) {
    field = record->idxSearch;
    HWND list = GetDlgItem(record->hwnd, kKsVolumeList);
    const LRESULT selected = list != nullptr ? SendMessage(list, LB_GETCURSEL, 0, 0) : LB_ERR;
    if (selected != LB_ERR) {
      // The entry number is stored as the row's item data; the row number itself would not do as
      // an entry.
      entry = static_cast<std::int32_t>(SendMessage(list, LB_GETITEMDATA, selected, 0));
    }
  }
  // A negative entry covers an empty list, no selection and a failed item query alike. A reference
  // without a CD number still passes and gives `wanted` 0.
  if (field == -1 || entry < 0) return false;
  open_entry_item(record, field, entry, kKsItemRefTitle, source->title, sizeof source->title);
  char number[kOpenNumberText] = {};
  open_entry_item(record, field, entry, kKsItemRefCd, number, sizeof number);
  source->wanted = open_number(number);
  return true;
}

void jump_refocus(KsViewRecord* record, const JumpSource& source) {
  if (source.entry_tab || (record->curTab == record->tabOfRecord && record->recordStyle != 2)) {
    HWND list = GetDlgItem(record->hwnd, kKsIndexList);
    if (list != nullptr) SetFocus(list);
  }
}

// The CD now open answers the reference: it is the wanted one (on the volume tab CD 111 or 112
// stands for 110), or its VU.INI leads to the wanted one's folder. False when the user gave up.
bool jump_accept(KsViewRecord* record, JumpSource* source) {
  for (;;) {
    char title[kKsEntryTextSize] = {};
    open_item_text(record, kKsItemCdTitle, title, sizeof title);
    const std::uint32_t number = open_item_number(record, kKsItemCdNumber);
    if (!source->entry_tab && source->wanted == kKsCdPairRef && (number == 111 || number == 112)) {
      // From here on the disc's own number stands for the pair: with 110 wanted on the volume tab
      // and disc 111 in the drive, both the VU.INI lookup and the comparison below use 111. On the
      // entry tab 110 is taken literally.
      source->wanted = number;
    }
    char ini[kKsPathSize] = {};
    char folder[kKsPathSize] = {};
    // The set's VU.INI is asked before the number is compared, so a listed folder is preferred to
    // the disc itself. ArchCD_PushPath closes this index and opens the one in the folder.
    if (ArchCD_FindVuIni(record, ini) && ArchCD_VuPath(record, ini, source->wanted, folder)) {
      ArchCD_PushPath(record, folder);
      return true;
    }
    if (number == source->wanted) return true;
    if (MsgBox_StringId(record->hwnd, kKsStringWrongCd, MB_RETRYCANCEL | MB_ICONEXCLAMATION,
                        source->title) != IDRETRY) {
      open_close(record);
      // The next check reopens whatever is in the drive.
      record->cdVolume[0] = 0;
      return false;
    }
    // The disc may have been exchanged while the question was shown, so the index is reopened and
    // the number read again on the next pass.
    open_close(record);
    ArchCD_OpenLoop(record);
  }
}

}  // namespace

void ArchCD_JumpToCd(KsViewRecord* record) {
  open_guarded(record, [&] {
    record->flags |= kKsFlagNoTimerCheck | kKsFlagBusy;
    record->flags &= ~kKsFlagResearch;
    JumpSource source;
    if (jump_source(record, &source)) {
      for (;;) {
        if (MsgBox_StringId(record->hwnd, kKsStringJumpCd, MB_OKCANCEL | MB_ICONEXCLAMATION,
                            source.title) != IDOK) {
          jump_refocus(record, source);
          break;
        }
        char identity[kKsVolumeSize] = {};
        // A drive that cannot be read brings the question for the CD up again, and Cancel there is
        // the way out.
        if (!KsCd_VolumeName(record->cdPath, identity)) continue;
        // The same label means the disc was not exchanged. The index is still open at this point,
        // so giving up leaves the current CD usable.
        if (open_same_text(identity, record->cdVolume)) {
          if (MsgBox_StringId(record->hwnd, kKsStringWrongCd, MB_RETRYCANCEL | MB_ICONEXCLAMATION,
                              source.title) != IDRETRY) {
            break;
          }
          continue;
        }
        open_close(record);
        ArchCD_OpenLoop(record);
        if (jump_accept(record, &source) && source.hit) record->flags |= kKsFlagGoToRequested;
        break;
      }
    }
    // Runs after a finished jump, a cancelled one and when there was no reference to follow. The
    // two flags stay set until it is done.
    ArchCD_CheckCd(record);
    record->flags &= ~(kKsFlagNoTimerCheck | kKsFlagBusy);
  });
}

// `*cancelled` is written on cancellation and at no other time, so the caller has to set it to 0
// beforehand. A request for 110 is met by disc 111 or 112.
int ArchCD_CheckRequestedCd(KsViewRecord* record, int* cancelled) {
  KsNavRequest& request = record->navRequest;
  const std::uint32_t cd = request.cdNumber;
  if (cd == record->cdNumber ||
      (cd == kKsCdPairRef && (record->cdNumber == 111 || record->cdNumber == 112))) {
    return 1;
  }
  if (MsgBox_StringId(record->hwnd, kKsStringWrongCd, MB_RETRYCANCEL | MB_ICONEXCLAMATION,
                      request.cdTitle != nullptr ? request.cdTitle : "") == IDRETRY) {
    return 0;
  }
  request.cdNumber = 0;
  request.mode = 0;
  record->flags &= ~kKsFlagGoToRequested;
  if (cancelled != nullptr) *cancelled = 1;
  return 1;
}

namespace {

// A field's start entry from item 173, -1 when it lies outside the field.
std::int32_t open_start_entry(KsViewRecord* record, std::int32_t field) {
  const std::int32_t start = AdbIndex_ReadFieldList(record->db, field);
  // The last entry is itself valid: with 99 as the last entry a start of 99 is kept and 100
  // becomes -1.
  if (start < 0 || start > AdbIndex_LastEntry(record->db, field)) return -1;
  return start;
}

}  // namespace

// The shown position and the current one get the same start entry. A field that the index lacks
// keeps its old values.
void ArchCD_ResetPositions(KsViewRecord* record) {
  if (record->idxIndirect != -1) {
    record->indirectPos = record->indirectPos2 = open_start_entry(record, record->idxIndirect);
  }
  if (record->idxRecord != -1) {
    record->recordPos = record->recordPos2 = open_start_entry(record, record->idxRecord);
  }
}

int ArchCD_RestorePosition(KsViewRecord* record, int navigation_pending) {
  // The start positions are set first and the saved position is laid over them, so tabs without a
  // saved value still begin at a defined entry.
  ArchCD_ResetPositions(record);
  const int loaded = ArchCD_LoadPosition(record, record->cdNumber, record->cdEdition);
  // A navigation request's search comes first when it finds its entry: the search makes the tab
  // of its first hit current.
  if (navigation_pending && record->recordStyle != 3 && KsHits_RunSearch(record) != 0 &&
      (record->flags & kKsFlagHitMode)) {
    return loaded;
  }
  if (!loaded) {
    // Without a saved position the first tab that exists is taken, in this order. With tabOfIndex
    // -1 and tabOfSearch 0, for example, the search tab becomes current.
    const std::int16_t order[] = {record->tabOfIndex, record->tabOfSearch, record->tabOfIndirect,
                                  record->tabOfRecord};
    std::int16_t first = -1;
    for (std::int16_t tab : order) {
      if (tab >= 0 && tab < record->tabCount) {
        first = tab;
        break;
      }
    }
    if (first == -1) Error(kErrCancelled, 0);
    record->curTab = first;
  } else if (record->windowMode == kKsModeArchive) {
    if ((record->flags & kKsFlagEntryTextKept) && record->entryText[0] != 0) {
      const bool indirect = record->idxIndirect != -1;
      const std::int32_t field = indirect ? record->idxIndirect : record->idxRecord;
      std::int32_t entry = -1;
      KsDb_Retry(record->hwnd, [&] {
        return AdbIndex_FindKey(record->db, field, record->hwnd, record->entryText, 0, 1, &entry);
      });
      // An interrupted lookup may have stopped at an entry that is not the one sought, so its
      // result is not used.
      if (entry >= 0 && !(record->flags & kKsFlagLookupInterrupted)) {
        if (indirect) {
          record->curTab = record->tabOfIndirect;
          record->indirectPos = record->indirectPos2 = entry;
        } else {
          record->curTab = record->tabOfRecord;
          record->recordPos = record->recordPos2 = entry;
        }
        // The entry found by text takes precedence: clearing the list item skips the next step,
        // which would otherwise move the position to the start of the volume item's range.
        record->listItem2 = -1;
      }
    }
    if (record->listItem2 != -1) {
      int range_field = -1;
      std::int32_t first = -1;
      std::int32_t last = -1;
      int flag = 0;
      KsDb_RecordRange(record->hwnd, record->db, record->idxVolume, record->listItem2, &range_field,
                       &first, &last, &flag);
      if (flag != 0 && first >= 0) {
        if (range_field == record->idxIndirect) {
          record->indirectPos = record->indirectPos2 = first;
        } else if (range_field == record->idxRecord) {
          record->recordPos = record->recordPos2 = first;
        }
      }
    }
  }
  // The kept entry text serves one reopening and is dropped here even when it found nothing, so
  // that it cannot steer a later one.
  record->flags &= ~(kKsFlagHitMode | kKsFlagEntryTextKept);
  return loaded;
}

// The flag marks `recordPos2` as up to date, which saves opening the record each time. Code that
// moves the entry tab's position has to clear it for this function to work the position out again.
void ArchCD_SyncRecordPos(KsViewRecord* record) {
  if (record->flags & kKsFlagRecordPosCurrent) return;
  AdbRecord* opened = nullptr;
  if (AdbRecord_Open(record->db, record->idxIndirect, record->indirectPos2, 0, &opened) != kAdbOk) {
    Error(kKsErrCdUnusable, 0);
  }
  int field = -1;
  std::int32_t entry = -1;
  const int code = AdbIndex_FindRecordField(record->db, opened, &field, &entry);
  // The record is closed before the result is tested, because the error below leaves the function
  // without returning here.
  AdbRecord_Close(record->db, opened);
  if (code != kAdbOk) Error(kKsErrCdUnusable, 0);
  record->recordPos2 = entry;
  record->flags |= kKsFlagRecordPosCurrent;
}

void ArchCD_ShowRecordTab(KsViewRecord* record) {
  if (record->curTab == record->tabOfRecord) {
    if (record->setHandler != nullptr) record->setHandler(record, WM_COMMAND, kKsCmdShowRecord, 0);
    return;
  }
  if (record->curTab != record->tabOfSearch && record->curTab != record->tabOfIndirect) return;
  // The tab being left is remembered before `curTab` changes, since the refresh callback already
  // finds the record tab as the current one.
  record->prevTab = record->curTab;
  record->curTab = record->tabOfRecord;
  if (record->setRefresh != nullptr) record->setRefresh(record, 0, 0, 0);
}
