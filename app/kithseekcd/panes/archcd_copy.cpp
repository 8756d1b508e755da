// Copying a CD record into the family file: the record's GEDCOM text, written by the engine from
// the entry's template, imported and merged with the individual or marriage the user chose, all
// in one undo step.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/archivedb/adb_template.h"
#include "app/exchange/gedcom/ged_import.h"
#include "app/exchange/merge/compare_dialogs.h"
#include "app/kithseekcd/dialogs/search_expert.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/kithseekcd/panes/archcd_panes.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/error.h"

namespace archcd_copy {

constexpr int kTemplateLinesMost = 16;
constexpr int kTagIndividual = 21;
constexpr int kTagIndividual2 = 4;
constexpr int kTagMarriage = 22;
constexpr int kTagMarriage2 = 9;
constexpr int kNoGedcomForm = 93;
constexpr std::uint32_t kSexUnknown = 0;
constexpr std::uint32_t kSexMale = 1;
constexpr std::uint32_t kSexFemale = 2;

FamilyFile* file_of(const KsViewRecord* record) {
  return record->owner != nullptr ? record->owner->file : nullptr;
}

// The record's GEDCOM text, cut at the last whole line within the engine's text size.
bool gedcom_text(KsViewRecord* record, int field, std::int32_t entry, std::string* text) {
  AdbText out{};
  if (AdbText_Init(&out, kKsCopyTextMost) != 0) Error(kKsErrCopyMemory, 1);
  int code = 0;
  ErrorFrame frame;
  const ErrorCode error = frame.Run([&] {
    KsDb_Retry(record->hwnd, [&] {
      code = AdbFmt_RecordGedcom(record->db, field, &entry, 1, &out);
      return code == kNoGedcomForm ? kAdbOk : code;
    });
    const char* c = AdbText_CStr(&out);
    *text = c != nullptr ? c : "";
  });
  AdbText_Free(&out);
  if (error != 0) ErrorLongJmp(error);
  if (code == kNoGedcomForm) return false;
  if (text->size() >= kKsCopyTextMost) {
    // The importer reports what the cut left out; nothing past the limit is read.
    const std::size_t end = text->rfind('\n', kKsCopyTextMost - 1);
    text->resize(end == std::string::npos ? kKsCopyTextMost - 1 : end + 1);
  }
  return true;
}

std::uint32_t spouse_of(FamilyFile* file, std::uint32_t marriage, unsigned code) {
  return marriage != 0 ? Mrg_GetLink(file, marriage, code, 1) : 0;
}

// The comparison of an imported individual with one of the file: false when the user cancelled.
bool compare(KsViewRecord* record, std::uint32_t imported, std::uint32_t existing) {
  if (imported == 0 || existing == 0 || imported == existing) return true;
  return MergeDlg_CompareIndividuals(record->hwnd, record->owner, file_of(record), imported,
                                     existing, kCompareButtonsAll, nullptr, 1) !=
         kCompareCancelled;
}

// The import and the comparisons; sets bit 9 of the flags when the user cancelled any of it.
void import_and_merge(KsViewRecord* record, int field, std::int32_t entry, int marriage,
                      int onto_existing) {
  FamilyFile* file = file_of(record);
  std::string text;
  if (!gedcom_text(record, field, entry, &text) ||
      (record->flags & kKsFlagCopyCancelled) != 0) {
    // A record without a GEDCOM form gives nothing to copy.
    if ((record->flags & kKsFlagCopyCancelled) == 0) MessageBeep(0);
    record->flags |= kKsFlagCopyCancelled;
    return;
  }
  std::uint32_t imported = 0;
  char program[kGedProgramChars + 1] = {};
  const std::int32_t answer = Ged_ImportFile(file, record->hwnd, file, &imported, DB_GetPath(file),
                                             text.c_str(), 1, program, nullptr);
  if (answer == -1 || imported == 0) {
    record->flags |= kKsFlagCopyCancelled;
    return;
  }
  const auto chosen = static_cast<std::uint32_t>(record->advSearchPerson > 0
                                                     ? record->advSearchPerson
                                                     : 0);
  std::uint32_t shown = imported;
  if (marriage != 0) {
    const std::uint32_t husband = spouse_of(file, imported, MRG_HUSBAND);
    const std::uint32_t wife = spouse_of(file, imported, MRG_WIFE);
    shown = husband != 0 ? husband : wife;
    if (onto_existing != 0) {
      bool kept = true;
      if (record->copyMarriage != 0) {
        kept = compare(record, husband, spouse_of(file, record->copyMarriage, MRG_HUSBAND)) &&
               compare(record, wife, spouse_of(file, record->copyMarriage, MRG_WIFE));
      } else if (chosen != 0) {
        const unsigned sex = Ind_GetSex(file, chosen, IND_SEX);
        kept = sex == kSexFemale ? compare(record, wife, chosen) : compare(record, husband, chosen);
      }
      if (!kept) {
        record->flags |= kKsFlagCopyCancelled;
        return;
      }
    }
  } else if (onto_existing != 0 && chosen != 0 && !compare(record, imported, chosen)) {
    record->flags |= kKsFlagCopyCancelled;
    return;
  }
  if (FrameDoc* owner = record->owner) {
    const std::uint32_t ind = onto_existing != 0 && chosen != 0 ? chosen : shown;
    // The marriage shown with him: the one copied or chosen, else his own. A marriage of the
    // selection before would make the Family Page show its couple instead.
    std::uint32_t mrg = 0;
    if (marriage != 0 && onto_existing == 0) {
      mrg = imported;
    } else if (marriage != 0 && record->copyMarriage != 0) {
      mrg = record->copyMarriage;
    } else {
      mrg = Ind_GetPreferredMarriage(file, ind);
    }
    record->copyOtherInd = owner->current_ind;
    record->copyOtherMrg = owner->current_mrg;
    owner->current_ind = ind;
    owner->current_mrg = mrg;
    owner->changed = true;
  }
}

}  // namespace archcd_copy


void ArchCD_CopyListEntry(KsViewRecord* record) {
  using namespace archcd_copy;
  HWND list = GetDlgItem(record->hwnd, kKsIndexList);
  if (list == nullptr) return;
  const auto entry = static_cast<std::int32_t>(SendMessage(list, kKsMsgListCurrent, 0, 0));
  const auto field = static_cast<int>(SendMessage(list, kKsMsgListField, 0, 0));
  ArchCD_CopyRecord(record, field, entry);
}

int ArchCD_CopyLine(KsViewRecord* record, int field, std::int32_t entry, int* marriage) {
  using namespace archcd_copy;
  *marriage = 0;
  const int lines = KsDb_TemplateLineCount(record->hwnd, record->db, field, entry);
  int found = -1;
  for (int line = 0; line < lines && line < kTemplateLinesMost; ++line) {
    RECT rect{};
    int font = 0;
    int tag = 0;
    if (!KsDb_TemplateLine(record->hwnd, record->db, field, entry, line, kKsDbLookupWidth,
                           kKsDbLookupUnit, &rect, &font, &tag)) {
      break;
    }
    if (tag == kTagIndividual || tag == kTagIndividual2) {
      found = line;
      *marriage = 0;
    } else if (tag == kTagMarriage || tag == kTagMarriage2) {
      found = line;
      *marriage = 1;
    }
  }
  return found;
}

int ArchCD_CopyToFamilyFile(KsViewRecord* record, int field, std::int32_t entry, int line,
                            int marriage, int onto_existing) {
  using namespace archcd_copy;
  FamilyFile* file = file_of(record);
  // The engine writes the whole record the line marks.
  if (file == nullptr || line < 0) return 0;
  Paint_Disallow();
  Undo_Begin(file, kKsUndoOpCopyRecord);
  // Everything the import and the merges write is one step: the import's and the merge's own
  // steps are held back until the copy is done.
  DB_SetNoUndo(file, 1);
  record->flags &= ~kKsFlagCopyCancelled;
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { import_and_merge(record, field, entry, marriage, onto_existing); });
  DB_SetNoUndo(file, 0);
  const bool cancelled = code != 0 || (record->flags & kKsFlagCopyCancelled) != 0;
  // A cancelled or failed copy leaves the file as it was before it; a finished one stays the
  // open step that Edit > Undo takes back.
  if (cancelled) {
    Txn_RollBack(file);
    Undo_Begin(file, 0);
    record->flags |= kKsFlagCopyCancelled;
  }
  Paint_Allow();
  if (code != 0) ErrorLongJmp(code);
  return cancelled ? 0 : 1;
}

int ArchCD_CopyAnswered(KsViewRecord* record, int field, std::int32_t entry, int line,
                        int marriage, int answer) {
  using namespace archcd_copy;
  record->copyMode = static_cast<std::uint32_t>(answer);
  if (answer != kKsExpertFromFile && answer != kKsExpertNew) return 0;
  FamilyFile* file = file_of(record);
  const bool had_people = file != nullptr && Ind_InUseCount(file) != 0;
  const int copied = ArchCD_CopyToFamilyFile(record, field, entry, line, marriage,
                                             answer == kKsExpertFromFile ? 1 : 0);
  if (!had_people && file != nullptr && Ind_InUseCount(file) != 0 && record->owner != nullptr &&
      record->owner->tool_bar != nullptr) {
    Tbar_EnableAll(record->owner->tool_bar, 1);
  }
  return copied;
}

void ArchCD_CopyRecord(KsViewRecord* record, int field, std::int32_t entry) {
  using namespace archcd_copy;
  const bool entry_tab = record->curTab == record->tabOfIndirect;
  if (record->recordStyle != 1 && !(record->recordStyle == 2 && entry_tab)) return;
  if (field < 0 || entry < 0) return;
  int marriage = 0;
  const int line = ArchCD_CopyLine(record, field, entry, &marriage);
  if (line < 0) {
    MessageBeep(0);
    return;
  }
  record->copyMarriage = 0;
  const int answer =
      KsCopyDlg_Run(record->hwnd, record, marriage != 0 ? kKsCopyMarriage : kKsCopyInformation);
  ArchCD_CopyAnswered(record, field, entry, line, marriage, answer);
  if (HWND list = GetDlgItem(record->hwnd, kKsIndexList)) {
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
  }
}
