#include "app/names/style_check.h"

#include <algorithm>
#include <cstdio>

#include "app/names/style_access.h"
#include "app/names/style_copy.h"
#include "app/names/style_defaults.h"
#include "app/records/data_hooks.h"
#include "app/records/field_codes.h"
#include "app/records/record_check.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/check_blocks.h"
#include "app/store/check_context.h"
#include "app/store/family_file.h"
#include "app/store/general_db.h"
#include "app/store/module_hooks.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"

namespace {

// A damaged block is the set's damage: its 523 is taken quietly by the pass.
int QuietDamage(ErrorCode* code, int*, std::intptr_t) { return *code == kErrDbBadRecord ? 0 : 1; }

void Log(StyleCheck* check, std::uint32_t code, const std::string& text) {
  ++check->errors;
  Check_Log(check->checker, code, "%s", text.c_str());
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// The checker's chain check with its messages from base; 1 when the chain is sound.
int ChainCheck(StyleCheck* check, std::uint32_t first, unsigned code, std::uint32_t base) {
  CheckContext* context = check->checker;
  // Property-set chains belong to no record.
  const std::uint32_t record = context->current_record;
  context->current_record = 0;
  const std::uint32_t errors = context->errors;
  const int sound = Chain_Check(context, first, code, base, nullptr, 1);
  check->errors += context->errors - errors;
  context->current_record = record;
  return sound;
}

// True when the picture has problems (which were logged).
bool PictureProblems(StyleCheck* check, std::uint32_t picture) {
  CheckContext* context = check->checker;
  const std::uint32_t errors = context->errors;
  const CheckNamer namer = context->record_namer;
  const std::uint32_t record = context->current_record;
  if (!Attch_IsAttch(check->file, picture)) {
    if (Aux_Check(context, picture, AUX_ATTCH, kStyleCheckPictureBase)) {
      Check_Log(context, kStyleCheckPictureBase + 3,
                "ATTCH referencing an AUX (%lu) of a different type", picture);
    }
  } else {
    Attch_CheckRing(context, picture);
  }
  context->record_namer = namer;
  context->current_record = record;
  check->errors += context->errors - errors;
  return context->errors != errors;
}

bool ValidSlot(int n) { return n >= 0 && n < kStyleSetCount; }

// Runs the check of one set and gives its 523 back as the code (other errors go on).
ErrorCode CheckQuietly(StyleCheck* check, int n, int saved, StyleSet set) {
  ErrorFrame frame(QuietDamage);
  const ErrorCode code = frame.Run([&] { Style_CheckSet(check, n, saved, set); });
  if (code == 0) return 0;
  if (code != kErrDbBadRecord) ErrorLongJmp(code);
  ErrorClear();
  return code;
}

// Replaces the damaged set of slot n by a new set of its defaults; the new handle.
StyleSet Replace(StyleCheck* check, int n, StyleSet damaged, std::uint32_t code) {
  FamilyFile* file = check->file;
  // A set whose chain passed the chain check goes with its chain (a chain that failed it, or
  // that another record now owns, is left to the block pass).
  if (code != kStyleCheckLoad) {
    ErrorFrame frame(QuietDamage);
    if (frame.Run([&] { Style_FreeSet(file, &damaged); }) != 0) ErrorClear();
  }
  Style_ForgetSet(file, damaged);
  Style_PutSet(file, n, 0);
  // Without forcing: only the missing set is made, every other set keeps its settings.
  Style_InitDefaults(file, DB_GetVersion(file), 0, 0);
  return Style_GetSet(file, n);
}

}  // namespace

void Style_CheckAllEntry(StyleCheck* check) {
  check->errors = 0;
  Style_CheckAll(check);
}

void Style_CheckAll(StyleCheck* check) {
  FamilyFile* file = check->file;
  for (int n = 1; n < kStyleSetCount; ++n) {
    // A set that could not be read is examined once more when it was rebuilt.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const StyleSet permanent = Style_BookPermanentSet(file, n);
      const int slot = permanent != 0 ? -1 : n;
      const int saved = permanent != 0 ? n : -1;
      const StyleSet set = permanent != 0 ? permanent : Style_GetSet(file, n);
      if (set == 0 || CheckQuietly(check, slot, saved, set) == 0) break;
      Style_ReportProblem(check, kStyleCheckLoad, slot, saved, set, "Can't access style");
      if (check->repair == 0) break;
    }
  }
  const StyleSet working = Le_Get32(DB_Image(file), kGdBookViewSnapshot.offset);
  if (working != 0) CheckQuietly(check, -1, -1, working);
  if (Data_Hooks().Book_CheckIntegrity != nullptr) Data_Hooks().Book_CheckIntegrity(check);
}

void Style_CheckSet(StyleCheck* check, int n, int saved, StyleSet set) {
  FamilyFile* file = check->file;
  // Once the set was replaced, its old record is no one's to repair.
  const auto report = [&](std::uint32_t code, const char* text) {
    Style_ReportProblem(check, code, n, saved, set, text);
  };
  const auto replaced = [&] {
    if (ValidSlot(n)) return Style_GetSet(file, n) != set;
    if (ValidSlot(saved)) return Style_BookPermanentSet(file, saved) != set;
    return false;
  };
  if (!ChainCheck(check, set, kStyleChainCode, kStyleCheckChainBase)) {
    report(kStyleCheckLoad, "Corrupted style chain");
    return;
  }
  const std::uint32_t length = Chain_GetLength(file, set);
  std::vector<unsigned char> record(length);
  if (length != 0) Chain_Read(file, set, record.data(), 0, length);
  if (length == 0 ||
      (length >= kStyleHeaderSize && Le_Get32(record.data(), kStyleOwnHandle) != set)) {
    report(kStyleCheckLoad, "Cannot load style");
    return;
  }
  if (length < kStyleHeaderSize) {
    report(kStyleCheckShortHeader, "Short style header");
    return;
  }
  if (Le_Get32(record.data(), kStyleBitmapOffset) != kStyleBitmap) {
    report(kStyleCheckBitmap, "Misplaced bitfield");
    return;
  }
  if (Le_Get32(record.data(), kStyleTableOffset) != kStyleTable) {
    report(kStyleCheckTable, "Misplaced hash table");
    return;
  }
  const std::uint32_t used = Le_Get32(record.data(), kStyleUsedSize);
  const std::uint32_t count = Le_Get32(record.data(), kStyleEntryCount);
  const std::uint32_t buckets = Le_Get32(record.data(), kStyleBucketCount);
  if (kStyleTable + 4 * std::uint64_t{buckets} + kStyleEntrySize * std::uint64_t{count} != used) {
    report(kStyleCheckSize, "Number of entries disagrees with style size");
  }
  // Only what the chain holds is walked, whatever the header claims.
  const std::uint32_t table_end =
      std::min<std::uint64_t>(kStyleTable + 4 * std::uint64_t{buckets}, length);
  std::uint32_t found = 0;
  for (std::uint32_t slot = kStyleTable; slot + 4 <= table_end; slot += 4) {
    std::uint32_t at = Le_Get32(record.data(), slot);
    if (at == 0) continue;
    for (;;) {
      if (at >= used || std::uint64_t{at} + kStyleEntrySize > length) {
        report(kStyleCheckPastEnd, "Hash table entry references past end of style");
        break;
      }
      unsigned char* entry = record.data() + at;
      const std::uint32_t word = Le_Get32(entry, kStyleEntryKey);
      const std::uint32_t blob = Style_EntryBlob(file, entry);
      const std::uint32_t picture = Style_EntryRecord(file, entry);
      bool drop = false;
      if (blob != 0) {
        drop = !ChainCheck(check, blob, 0, kStyleCheckBlobBase);
      } else if (picture != 0) {
        drop = PictureProblems(check, picture);
      }
      if (drop && check->repair != 0 && !replaced()) {
        Le_Put32(entry, kStyleEntryValue, 0);
        StyleSet first = set;
        Chain_Write(file, &first, record.data(), 0, length, length, kStyleChainCode, 0);
        Style_ForgetSet(file, set);
      }
      ++found;
      if (word & kStyleEndMark) break;
      at += kStyleEntrySize;
    }
  }
  if (found != count)
    report(kStyleCheckCount, "Number of entries found disagrees with style count");
}

void Style_ReportProblem(StyleCheck* check, std::uint32_t code, int n, int saved, StyleSet set,
                         const char* text) {
  if (code < kStyleCheckLoad || code > kStyleCheckCount) {
    Log(check, code, text);
    return;
  }
  FamilyFile* file = check->file;
  std::string line = text;
  StyleSet replacement = 0;
  if (ValidSlot(n)) {
    line += ": Perm Style ";
    line += Style_SetName(n);
    if (check->repair != 0 && Style_GetSet(file, n) == set)
      replacement = Replace(check, n, set, code);
  } else if (ValidSlot(saved)) {
    line += ": Revert Style ";
    line += Style_SetName(saved);
    // Ending the book item's view puts the damaged permanent set back into the slot.
    const auto end_view = Store_Hooks().BookView_SetCurrent;
    if (check->repair != 0 && end_view != nullptr && Style_BookPermanentSet(file, saved) == set) {
      end_view(file, saved);
      if (Style_GetSet(file, saved) == set) replacement = Replace(check, saved, set, code);
    }
  } else {
    return;  // the working copy: nothing to tell
  }
  std::uint32_t book = 0, position = 0;
  if (Data_Hooks().Book_FindItemSet != nullptr &&
      Data_Hooks().Book_FindItemSet(file, set, &book, &position)) {
    line += ", Book view";
    if (replacement != 0 && Data_Hooks().Book_SetItemSet != nullptr) {
      Data_Hooks().Book_SetItemSet(file, book, position, replacement);
    }
  }
  Log(check, code, line);
}
