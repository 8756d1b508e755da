// The viewer's reads of the CD database. A data CD can be taken out or exchanged at any moment,
// and a read can fail for a passing reason (a slow drive), so every engine call the viewer makes
// goes through one of these wrappers, which tell the two apart:
//
// - the retry family (KsDb_EntryRecordNo ... KsDb_TemplateLine): on a failure, when the drive
//   now holds another CD the viewer's reopen is started and the action ends silently (161);
//   otherwise the user is offered Retry and Cancel (457; Cancel ends the action silently). They
//   never hand a failed read back to the caller. The CD is looked at only after a failure, so a
//   read that succeeds costs what the engine call costs.
// - check-only wrappers (no Retry): a changed CD ends the action (161); any other failure is the
//   caller's to read.
// - query wrappers: failures offer Retry and Cancel as 458, without a CD check; answers 0 and 2
//   (the query text was rejected) are final for RunQuery and SetWordQuery.
//
// Each member takes the viewer's window first (the window whose record the CD check reads) and
// the index second, and passes the rest to its engine call unchanged.
#pragma once

#include <cstdint>

#include "app/archivedb/adb_query.h"
#include "app/archivedb/adb_template.h"
#include "app/archivedb/archive_db.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

constexpr ErrorCode kKsErrEngineRead = 457;   // an engine read failed (Retry/Cancel)
constexpr ErrorCode kKsErrQueryFailed = 458;  // preparing a query failed (Retry/Cancel)
// The width and unit a template is laid out in when only its lines' tags and texts are wanted.
constexpr int kKsDbLookupWidth = 1000;
constexpr int kKsDbLookupUnit = 10;

// KsDb_TemplateLineCount's answer for an entry without a display template.
constexpr int kKsNoTemplate = 0xFFFF;

// Tags of template lines the viewer looks for.
constexpr int kKsTagFirstName = 2;
constexpr int kKsTagSecondName = 3;
constexpr int kKsTagOpenBook = 5;
constexpr int kKsTagFindOut = 6;
constexpr int kKsTagMoreAbout = 8;
constexpr int kKsTagCopy = 11;
constexpr int kKsTagPageNumber = 20;
constexpr int kKsTagEntryCopy = 24;

// The policies, for the wrappers below and for engine calls of other parts of the viewer.
// Called after a failed engine read: raises 161 when the drive holds another CD (the reopen is
// then started), else 457 with Retry; returns only when the user chose Retry.
void KsDb_ReadFailed(HWND window);
// The retry policy over one engine call (a callable answering an engine code): calls it until it
// answers 0.
template <typename Call>
void KsDb_Retry(HWND window, Call&& call) {
  while (call() != kAdbOk) KsDb_ReadFailed(window);
}
// The check-only policy: the code of one call, after raising 161 for a failure with another CD
// in the drive.
int KsDb_Checked(HWND window, int code);
// The error-458 policy: calls until the call answers 0, or one of `final_a`, `final_b`.
template <typename Call>
int KsDb_RetryQuery(Call&& call, int final_a = kAdbOk, int final_b = kAdbOk) {
  for (;;) {
    const int code = call();
    if (code == kAdbOk || code == final_a || code == final_b) return code;
    Error(kKsErrQueryFailed, 1);
  }
}

// The retry family.
std::int32_t KsDb_EntryRecordNo(HWND window, AdbIndex* index, int volume_field, int field,
                                std::int32_t entry);
// A text that does not fit is cut at the buffer.
int KsDb_RecordItemText(HWND window, AdbIndex* index, int field, std::int32_t record, int item,
                        char* buffer, int size);
std::int32_t KsDb_TrFirst(HWND window, AdbIndex* index, int field, std::int32_t record, int mode,
                          std::int32_t offset);
std::int32_t KsDb_FieldGroup(HWND window, AdbIndex* index, int field, int value);
std::int32_t KsDb_TrCount(HWND window, AdbIndex* index, int field, std::int32_t record);
std::int32_t KsDb_EntryPage(HWND window, AdbIndex* index, int field, std::int32_t entry);
int KsDb_RecordRange(HWND window, AdbIndex* index, int field, std::int32_t record, int* range_field,
                     std::int32_t* first, std::int32_t* last, int* flag);
int KsDb_HasDateItem(HWND window, AdbIndex* index, int* present, std::uint32_t* value);
char* KsDb_EntryNumberText(HWND window, AdbIndex* index, int field, std::int32_t entry,
                           char* buffer, int size);
std::int32_t KsDb_LastEntryNumber(HWND window, AdbIndex* index, int field);
std::int32_t KsDb_SeekEntryText(HWND window, AdbIndex* index, std::int32_t record1,
                                std::int32_t record2, const char* text, int* field);
// Whether the entry is a hit; 0 once the user stopped the query.
int KsDb_IsHit(HWND window, AdbIndex* index, int field, std::int32_t entry);
// The next hit in the direction, -1 when none or when the user stopped the query (*stop set).
std::int32_t KsDb_NextHit(HWND window, AdbIndex* index, int field, std::int32_t entry,
                          int direction, int* stop);
// 1 when no hit lies beyond the entry in the direction, 0 when one does; 0 at once for entry -1.
// On the page-image record pane only hits on other pages than the entry's count.
int KsDb_NoHitBeyond(HWND window, AdbIndex* index, int field, std::int32_t entry, int direction,
                     int* stop);
// The entry reached from an entry by a direction code, in entries (-1 when there is none).
std::int32_t KsDb_Seek(HWND window, AdbIndex* index, int field, std::int32_t entry, int direction,
                       int group_flag);
// The same in the caller's unit, for a viewer record.
std::int32_t KsDb_SeekFrom(KsViewRecord* record, AdbIndex* index, int field, std::int32_t entry,
                           int unit, int direction, int group_flag);
// 0; the entry's text in the buffer, cut at the buffer when it does not fit.
int KsDb_EntryText(HWND window, AdbIndex* index, int field, std::int32_t entry, int slot,
                   char* buffer, std::uint16_t size);
// Lines of the entry's display template; kKsNoTemplate when it has none (or does not exist).
int KsDb_TemplateLineCount(HWND window, AdbIndex* index, int field, std::int32_t entry);
// 1 with the entry's rectangle; 0 when the entry does not exist.
int KsDb_LayoutTemplate(HWND window, AdbIndex* index, int field, std::int32_t entry, int width,
                        int unit, RECT* rect);
// 1 with the line's value and label texts; 0 when the entry does not exist.
int KsDb_FormatTemplateLine(HWND window, AdbIndex* index, int field, std::int32_t entry, int line,
                            int width, int unit, AdbText* value, int* value_font, AdbText* label,
                            int* label_font);
// 1 with the line's rectangle, font and tag; 0 when the entry does not exist.
int KsDb_TemplateLine(HWND window, AdbIndex* index, int field, std::int32_t entry, int line,
                      int width, int unit, RECT* rect, int* font, int* tag);

// Check-only wrappers.
int KsDb_FinishQueryAll(HWND window, AdbIndex* index);
int KsDb_SetAdvRowText(HWND window, AdbIndex* index, int row, const char* text);
int KsDb_CheckAdvEmpty(HWND window, AdbIndex* index);
int KsDb_RunFieldQuery(KsViewRecord* record, AdbIndex* index, int field, std::int32_t* entry);
// Completes the query; a field search with every row empty instead makes every page of the
// current pane's field a hit and shows the progress display's one step.
int KsDb_FinishQuery(KsViewRecord* record, AdbIndex* index);
// Whether the word query joined with " & " stays within 126 characters: 0 (the query becomes
// complete), or 2.
int KsDb_CheckWordQuery(HWND window, AdbIndex* index);

// Query wrappers.
int KsDb_BeginQuery(HWND window, AdbIndex* index);
void KsDb_ClearAdvTexts(HWND window, AdbIndex* index);
// For an individual of the family file, or the text as a one-row query when individual is 0.
int KsDb_RunQuery(HWND window, AdbIndex* index, const char* text, std::uint32_t individual,
                  FamilyFile* family, int a, int b);
int KsDb_SetWordQuery(HWND window, AdbIndex* index, const char* text, int span);
// The engine's default search options with the Soundex choice replaced by `value`.
int KsDb_SetSearchOptions(HWND window, AdbIndex* index, int value);

// Lookups by template line tag, on the record's window and index.
// 1 when the field's display template (as its first entry is shown) has a line with the tag.
int KsDb_IndexHasLineTag(KsViewRecord* record, int field, int tag);
// The formatted text of the entry's first line with the tag (in fmtText1), or null.
const char* KsDb_TemplateLineText(KsViewRecord* record, int tag, int field, std::int32_t entry);
// The texts of the entry's lines with tags 2 and 3, each into its buffer of kKsEntryTextSize
// bytes (cut there); a buffer without its line stays as it was.
void KsView_EntryNameParts(KsViewRecord* record, int field, std::int32_t entry, char* text2,
                           char* text3);
// Item `item` of the volume record behind an entry of entry_field (or of that record's parent),
// into the buffer of `size` bytes.
void KsView_EntryItemText(KsViewRecord* record, int volume_field, int entry_field,
                          std::int32_t entry, int item, char* buffer, int size, int via_parent);
