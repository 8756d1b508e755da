/*
 * Runs engine calls as lambdas under the retry and check policies and turns their codes into plain
 * values. A lambda reports kAdbOk for codes that are really answers, such as a cut text, a missing
 * entry or a stopped query, so that only genuine failures lead to the Retry box. Results come back
 * through locals captured by reference, and entry numbers are normalised before they are returned.
 * The lookups at the end build on these wrappers to find a template line by its tag, and they
 * share the record's two text buffers, so each result must be used before the next lookup.
 */
#include "app/kithseekcd/engine/ks_db.h"

#include <cstdio>
#include <cstring>

#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/ks_hits.h"
#include "app/shell/progress/stepped_progress.h"
#include "app/views/window/view_kinds.h"

namespace {


// Null for a null window, and callers also allow for a window whose state yields no record.
KsViewRecord* ksdb_record_of(HWND window) {
  return window != nullptr ? KsView_FromState(View_GetState(window)) : nullptr;
}

// An entry number as the engine may hand it back: below -1 is none.
std::int32_t ksdb_entry(std::int32_t entry) { return entry < -1 ? -1 : entry; }

// The answers that carry a text: a text cut at the caller's buffer is what the viewer's fixed
// fields hold, and an item the record lacks reads as the empty text, not as a failed read.
bool ksdb_text_answer(int code) {
  return code == kAdbOk || code == kAdbBufferSmall || code == kAdbNoItem;
}

// Another CD in the drive: the check starts the reopen. A reopen already pending means the CD
// changed before, so that read ends silently as well.
bool ksdb_cd_changed(HWND window) {
  const KsViewRecord* record = ksdb_record_of(window);
  if (ArchCD_CheckCdWnd(window)) return true;
  return record != nullptr && (record->flags & kKsFlagReopen) != 0;
}

}  // namespace

// The silent error has to leave the action by itself, or the 457 box would follow for a changed CD
// too. When the second Error returns, KsDb_Retry makes the engine call again.
void KsDb_ReadFailed(HWND window) {
  if (ksdb_cd_changed(window)) Error(kErrSilent, 0);
  Error(kKsErrEngineRead, 1);
}

// The engine call has already run when its code arrives here, so it is made once and not repeated,
// unlike under KsDb_Retry.
int KsDb_Checked(HWND window, int code) {
  if (code != kAdbOk && ksdb_cd_changed(window)) Error(kErrSilent, 0);
  return code;
}

std::int32_t KsDb_EntryRecordNo(HWND window, AdbIndex* index, int volume_field, int field,
                                std::int32_t entry) {
  std::int32_t record = -1;
  KsDb_Retry(window,
             [&] { return AdbIndex_EntryRecordNo(index, volume_field, field, entry, &record); });
  // Every negative result becomes -1, so callers need to test for one value only: an engine answer
  // of -5 is returned as -1.
  return ksdb_entry(record);
}

// The 0 returned carries no information: the retry loop is left normally only after an accepted
// answer, so the result is the buffer alone.
int KsDb_RecordItemText(HWND window, AdbIndex* index, int field, std::int32_t record, int item,
                        char* buffer, int size) {
  KsDb_Retry(window, [&] {
    const int code = AdbIndex_RecordItemText(index, field, record, item, buffer, size);
    return ksdb_text_answer(code) ? kAdbOk : code;
  });
  return 0;
}

std::int32_t KsDb_TrFirst(HWND window, AdbIndex* index, int field, std::int32_t record, int mode,
                          std::int32_t offset) {
  std::int32_t value = -1;
  KsDb_Retry(window, [&] { return AdbIndex_TrFirst(index, field, record, mode, offset, &value); });
  return ksdb_entry(value);
}

std::int32_t KsDb_FieldGroup(HWND window, AdbIndex* index, int field, int value) {
  std::int32_t group = 0;
  KsDb_Retry(window, [&] { return AdbIndex_FieldGroup(index, field, value, &group); });
  return group;
}

std::int32_t KsDb_TrCount(HWND window, AdbIndex* index, int field, std::int32_t record) {
  std::int32_t count = 0;
  KsDb_Retry(window, [&] { return AdbIndex_TrCount(index, field, record, &count); });
  // A negative count becomes 0, which keeps the result usable as a loop bound.
  return count < 0 ? 0 : count;
}

std::int32_t KsDb_EntryPage(HWND window, AdbIndex* index, int field, std::int32_t entry) {
  std::int32_t page = -1;
  KsDb_Retry(window, [&] { return AdbIndex_EntryPage(index, field, entry, &page); });
  return ksdb_entry(page);
}

int KsDb_RecordRange(HWND window, AdbIndex* index, int field, std::int32_t record, int* range_field,
                     std::int32_t* first, std::int32_t* last, int* flag) {
  KsDb_Retry(window, [&] {
    return AdbIndex_RecordRange(index, field, record, range_field, first, last, flag);
  });
  return 0;
}

int KsDb_HasDateItem(HWND window, AdbIndex* index, int* present, std::uint32_t* value) {
  KsDb_Retry(window, [&] { return AdbIndex_HasDateItem(index, present, value); });
  return 0;
}

char* KsDb_EntryNumberText(HWND window, AdbIndex* index, int field, std::int32_t entry,
                           char* buffer, int size) {
  KsDb_Retry(window, [&] {
    const int code = AdbIndex_EntryNumberText(index, field, entry, buffer, size);
    return ksdb_text_answer(code) ? kAdbOk : code;
  });
  // Hands back the caller's own buffer, so the call can stand directly where a text is expected.
  return buffer;
}

std::int32_t KsDb_LastEntryNumber(HWND window, AdbIndex* index, int field) {
  std::int32_t number = 0;
  KsDb_Retry(window, [&] { return AdbIndex_LastEntryNumber(index, field, &number); });
  return number;
}

std::int32_t KsDb_SeekEntryText(HWND window, AdbIndex* index, std::int32_t record1,
                                std::int32_t record2, const char* text, int* field) {
  std::int32_t entry = -1;
  KsDb_Retry(window,
             [&] { return AdbIndex_SeekEntryText(index, record1, record2, text, field, &entry); });
  return ksdb_entry(entry);
}

int KsDb_IsHit(HWND window, AdbIndex* index, int field, std::int32_t entry) {
  int answer = 0;
  bool stopped = false;
  KsDb_Retry(window, [&] {
    // The stop is looked at only after a failing code, and `stopped` is worked out anew on each
    // attempt, so a retry that succeeds is not taken for a stopped query.
    const int code = AdbIndex_IsHit(index, field, entry, &answer);
    // A query the user stopped has no hits left to tell: that is an answer, not a failed read.
    stopped = code != kAdbOk && AdbQuery_Stopped(index);
    return stopped ? kAdbOk : code;
  });
  return stopped ? 0 : answer != 0;
}

std::int32_t KsDb_NextHit(HWND window, AdbIndex* index, int field, std::int32_t entry,
                          int direction, int* stop) {
  std::int32_t hit = -1;
  int stopped = 0;
  KsDb_Retry(window, [&] {
    const int code = AdbIndex_NextHit(index, field, entry, direction, &hit, &stopped);
    // A stop overrides whatever code came with it, so a user who stopped the query is not offered
    // Retry.
    return stopped != 0 ? kAdbOk : code;
  });
  // *stop is written only when the query was stopped, so the caller must set it to 0 beforehand,
  // as KsDb_NoHitBeyond does with its own variable.
  if (stop != nullptr && stopped != 0) *stop = stopped;
  return stopped != 0 ? -1 : ksdb_entry(hit);
}

int KsDb_NoHitBeyond(HWND window, AdbIndex* index, int field, std::int32_t entry, int direction,
                     int* stop) {
  if (entry == -1) return 0;
  const KsViewRecord* record = ksdb_record_of(window);
  if (record != nullptr && record->recordStyle == kAdbStylePageImages &&
      field == record->idxRecord) {
    // Hits on the page shown are the page itself: only a hit on another page lies beyond.
    const std::int32_t page = KsDb_EntryPage(window, index, field, entry);
    // Moves the entry along the hits that share its page. With entry 10 on page 4 and hits 11 and
    // 12 on page 4 and 15 on page 5, the entry ends at 12, and the search below starts there. With
    // no further hit the entry also stays at the last one on the page, and the engine is still
    // asked.
    for (;;) {
      int stopped = 0;
      const std::int32_t hit = KsDb_NextHit(window, index, field, entry, direction, &stopped);
      if (stopped != 0) {
        if (stop != nullptr) *stop = stopped;
        // A stopped query gives the same 1 as finding nothing; only *stop tells the two apart.
        return 1;
      }
      if (hit == -1 || KsDb_EntryPage(window, index, field, hit) != page) break;
      entry = hit;
    }
  }
  // The engine's answer is passed on without being inverted: nonzero means that no hit was found,
  // and the starting value of 1 agrees with that.
  int answer = 1;
  int stopped = 0;
  KsDb_Retry(window, [&] {
    const int code = AdbIndex_HitFind(index, field, entry, direction, &answer, &stopped);
    return stopped != 0 ? kAdbOk : code;
  });
  if (stopped != 0) {
    if (stop != nullptr) *stop = stopped;
    return 1;
  }
  return answer != 0;
}

std::int32_t KsDb_Seek(HWND window, AdbIndex* index, int field, std::int32_t entry, int direction,
                       int group_flag) {
  std::int32_t out = -1;
  KsDb_Retry(window, [&] {
    return AdbIndex_Seek(index, field, entry, kAdbUnitEntry, direction, group_flag, &out);
  });
  return ksdb_entry(out);
}

std::int32_t KsDb_SeekFrom(KsViewRecord* record, AdbIndex* index, int field, std::int32_t entry,
                           int unit, int direction, int group_flag) {
  std::int32_t out = -1;
  KsDb_Retry(record->hwnd,
             [&] { return AdbIndex_Seek(index, field, entry, unit, direction, group_flag, &out); });
  return ksdb_entry(out);
}

int KsDb_EntryText(HWND window, AdbIndex* index, int field, std::int32_t entry, int slot,
                   char* buffer, std::uint16_t size) {
  KsDb_Retry(window, [&] {
    const int code = AdbIndex_EntryText(index, field, entry, slot, buffer, size);
    return ksdb_text_answer(code) ? kAdbOk : code;
  });
  return 0;
}

// The answer for no template is 65535, not 0 or a negative number, so it must be compared with
// kKsNoTemplate before the result is used as a loop bound.
int KsDb_TemplateLineCount(HWND window, AdbIndex* index, int field, std::int32_t entry) {
  int count = 0;
  bool none = false;
  KsDb_Retry(window, [&] {
    const int code = AdbIndex_TemplateNumber(index, field, entry, &count);
    none = code == kAdbNoTemplate || code == kAdbNoSuchEntry;
    return none ? kAdbOk : code;
  });
  return none ? kKsNoTemplate : count;
}

int KsDb_LayoutTemplate(HWND window, AdbIndex* index, int field, std::int32_t entry, int width,
                        int unit, RECT* rect) {
  bool missing = false;
  KsDb_Retry(window, [&] {
    const int code = AdbFmt_Layout(index, field, entry, width, unit, rect);
    // Only kAdbNoSuchEntry is taken as an answer here. Any other failing code, kAdbNoTemplate
    // included, goes to the Retry box, unlike in KsDb_TemplateLineCount.
    missing = code == kAdbNoSuchEntry;
    return missing ? kAdbOk : code;
  });
  return missing ? 0 : 1;
}

int KsDb_FormatTemplateLine(HWND window, AdbIndex* index, int field, std::int32_t entry, int line,
                            int width, int unit, AdbText* value, int* value_font, AdbText* label,
                            int* label_font) {
  // When the entry is missing the function returns 0, and the texts and fonts should not be read,
  // since nothing here gives them a value.
  bool missing = false;
  KsDb_Retry(window, [&] {
    const int code = AdbFmt_RecordTexts(index, field, entry, line, width, unit, value, value_font,
                                        label, label_font);
    missing = code == kAdbNoSuchEntry;
    return missing ? kAdbOk : code;
  });
  return missing ? 0 : 1;
}

int KsDb_TemplateLine(HWND window, AdbIndex* index, int field, std::int32_t entry, int line,
                      int width, int unit, RECT* rect, int* font, int* tag) {
  bool missing = false;
  KsDb_Retry(window, [&] {
    const int code = AdbFmt_LineRect(index, field, entry, line, width, unit, rect, font, tag);
    missing = code == kAdbNoSuchEntry;
    return missing ? kAdbOk : code;
  });
  return missing ? 0 : 1;
}

int KsDb_FinishQueryAll(HWND window, AdbIndex* index) {
  return KsDb_Checked(window, AdbIndex_FinishQueryAll(index));
}

int KsDb_SetAdvRowText(HWND window, AdbIndex* index, int row, const char* text) {
  return KsDb_Checked(window, AdvSearch_SetRowText(index, row, text));
}

int KsDb_CheckAdvEmpty(HWND window, AdbIndex* index) {
  return KsDb_Checked(window, AdvSearch_CheckEmpty(index));
}

int KsDb_RunFieldQuery(KsViewRecord* record, AdbIndex* index, int field, std::int32_t* entry) {
  return KsDb_Checked(record->hwnd, AdbIndex_RunFieldQuery(index, field, entry));
}

int KsDb_FinishQuery(KsViewRecord* record, AdbIndex* index) {
  // The page selection applies only when both hold: field mode and no text in any row. Every other
  // query is finished by the engine in the normal way.
  if (AdbQuery_Mode(index) != kAdbModeField || AdvSearch_HasText(index)) {
    return KsDb_Checked(record->hwnd, AdbIndex_FinishQuery(index));
  }
  // A field search with nothing typed: the user asked for every page of the pane.
  const int code = KsDb_Checked(record->hwnd, AdbIndex_SelectPages(index, KsHits_Field(record)));
  // The step is also made when selecting the pages failed, because KsDb_Checked leaves the action
  // only for a changed CD; other codes reach the caller after it.
  Progress_SetTotal(1);
  Progress_Step();
  return code;
}

int KsDb_CheckWordQuery(HWND window, AdbIndex* index) {
  // The stop is cleared before the names are joined, and the query is marked complete only once
  // the join has succeeded, so a rejected or failed join leaves the state as it was.
  AdbQuery_ClearStop(index);
  const int code = AdbQuery_JoinNames(index, 0);
  if (code == kAdbOk) {
    AdbQuery_SetState(index, kAdbQueryComplete);
    return code;
  }
  // A rejection concerns the text and not the disc, so it skips the CD check that other failures
  // get.
  return code == kAdbQueryRejected ? code : KsDb_Checked(window, code);
}

int KsDb_BeginQuery(HWND, AdbIndex* index) {
  // No extra final code is passed, so only 0 ends the loop normally; every other code brings up
  // the 458 box.
  return KsDb_RetryQuery([&] { return AdbIndex_BeginQuery(index); });
}

void KsDb_ClearAdvTexts(HWND, AdbIndex* index) { AdvSearch_ClearTexts(index); }

int KsDb_RunQuery(HWND, AdbIndex* index, const char* text, std::uint32_t individual,
                  FamilyFile* family, int a, int b) {
  return KsDb_RetryQuery(
      [&] {
        // With individual 0 the text is run as row 0 of the advanced search, and family, a and b
        // are not used. A rejected text ends the loop in both cases, since repeating the same text
        // would not help the user.
        return individual != 0 ? AdbIndex_RunQuery(index, text, individual, family, a, b)
                               : AdvSearch_RunRow(index, 0, text);
      },
      kAdbQueryRejected);
}

int KsDb_SetWordQuery(HWND, AdbIndex* index, const char* text, int span) {
  return KsDb_RetryQuery([&] { return AdbIndex_SetWordQuery(index, text, span); },
                         kAdbQueryRejected);
}

int KsDb_SetSearchOptions(HWND, AdbIndex* index, int value) {
  AdbSearchOptions options;
  // The options start from the defaults on each call, so nothing set in an earlier call is carried
  // over except what the engine itself puts in the defaults. The engine's code is returned as it
  // is, with neither a retry nor a CD check.
  AdbSearch_InitOptions(&options);
  options.soundex = value;
  return AdbIndex_SetSearchOptions(index, &options);
}

namespace {

// The first line of the entry's template with the tag: its number, or -1 (also without one).
int ksdb_find_tag(KsViewRecord* record, int field, std::int32_t entry, int tag) {
  const int count = KsDb_TemplateLineCount(record->hwnd, record->db, field, entry);
  // Must come before the loop, which would otherwise run over 65535 line numbers.
  if (count == kKsNoTemplate) return -1;
  for (int line = 0; line < count; ++line) {
    // Both shared texts are emptied for each line tried, so a pointer returned earlier by
    // KsDb_TemplateLineText no longer gives its text after another lookup.
    AdbText_SetLength(&record->fmtText1, 0);
    AdbText_SetLength(&record->fmtText2, 0);
    RECT rect{};
    int font = 0;
    int found = 0;
    if (!KsDb_TemplateLine(record->hwnd, record->db, field, entry, line, kKsDbLookupWidth,
                           kKsDbLookupUnit, &rect, &font, &found)) {
      // The entry does not exist, so trying further lines is pointless and the tag counts as not
      // found.
      return -1;
    }
    if (found == tag) return line;
  }
  return -1;
}

void ksdb_copy_cut(char* out, int size, const char* text) {
  // A negative size would turn into a huge one in the cast below. For valid sizes snprintf ends
  // the text within the buffer: size 5 and "Example" give "Exam".
  if (out == nullptr || size <= 0) return;
  std::snprintf(out, static_cast<std::size_t>(size), "%s", text != nullptr ? text : "");
}

}  // namespace

int KsDb_IndexHasLineTag(KsViewRecord* record, int field, int tag) {
  // The field's first entry stands for the whole field: a tag that only later entries have is
  // reported as absent, and so is any tag in a field without entries.
  const std::int32_t first =
      KsDb_Seek(record->hwnd, record->db, field, -1, kAdbSeekAtOrAfter, kAdbAnyGroup);
  if (first == -1) return 0;
  return ksdb_find_tag(record, field, first, tag) != -1;
}

// Works in two steps, first finding the line number by tag and then formatting that line. The
// pointer returned belongs to the record's fmtText1, so the caller must copy the text before the
// next lookup on the same record.
const char* KsDb_TemplateLineText(KsViewRecord* record, int tag, int field, std::int32_t entry) {
  const int line = ksdb_find_tag(record, field, entry, tag);
  if (line == -1) return nullptr;
  int value_font = 0;
  int label_font = 0;
  if (!KsDb_FormatTemplateLine(record->hwnd, record->db, field, entry, line, kKsDbLookupWidth,
                               kKsDbLookupUnit, &record->fmtText1, &value_font, &record->fmtText2,
                               &label_font)) {
    return nullptr;
  }
  return AdbText_CStr(&record->fmtText1);
}

// The first text is copied out before the second lookup starts, because both lookups format into
// the same fmtText1.
void KsView_EntryNameParts(KsViewRecord* record, int field, std::int32_t entry, char* text2,
                           char* text3) {
  if (const char* text = KsDb_TemplateLineText(record, kKsTagFirstName, field, entry)) {
    ksdb_copy_cut(text2, kKsEntryTextSize, text);
  }
  if (const char* text = KsDb_TemplateLineText(record, kKsTagSecondName, field, entry)) {
    ksdb_copy_cut(text3, kKsEntryTextSize, text);
  }
}

void KsView_EntryItemText(KsViewRecord* record, int volume_field, int entry_field,
                          std::int32_t entry, int item, char* buffer, int size, int via_parent) {
  // Emptied first, so that the early return below leaves an empty text and not the buffer's old
  // content.
  ksdb_copy_cut(buffer, size, "");
  std::int32_t volume =
      KsDb_EntryRecordNo(record->hwnd, record->db, volume_field, entry_field, entry);
  // The parent replaces the record and is not a fallback for it: when KsDb_TrFirst finds none,
  // volume becomes -1 and the text stays empty.
  if (via_parent != 0 && volume != -1) {
    volume = KsDb_TrFirst(record->hwnd, record->db, record->idxVolume, volume, 1, 0);
  }
  if (volume == -1) return;
  KsDb_RecordItemText(record->hwnd, record->db, record->idxVolume, volume, item, buffer, size);
}
