// The fit-to-page step machines of the single fans and of the hourglass fan.
#include "app/charts/fans/fan_fit.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "app/charts/fans/fan_hourglass.h"
#include "app/charts/fans/fan_layout.h"
#include "app/charts/fans/fan_shape.h"
#include "app/names/style_access.h"
#include "app/names/style_defaults.h"
#include "app/names/style_set.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "platform/le_bytes.h"
#include "wrapper/message_boxes.h"

namespace {

std::uint32_t get(FanFitView* v, StyleKey key) {
  return Style_GetValue(v->file, v->set, 0, 0, key);
}
void put(FanFitView* v, StyleKey key, std::uint32_t value) {
  Style_SetValue(v->file, v->set, 0, 0, key, value, 0);
}

// Already fitting, or a custom chart: accepted as it is.
bool accepted(ShapeBase* shape, FanFitView* v) {
  if (get(v, kStyleKeyTreeType) == 0 && v->pagesAcross * v->pagesDown != 1) return false;
  shape->fits = 1;
  return true;
}

// Step 0: the question (or, for a chart that must fit, the warning) and the sequence's own
// undoable step. False when the user keeps the chart as it is.
bool begin(ShapeBase* shape, FanFitView* v, FitAttempt* a) {
  shape->fits = 1;
  if (!a->stepOpened && !a->kept) {
    a->stepOpened = Fan_BeginChartChanges(v->file);
    if (!a->stepOpened) {
      Fan_KeepSettings(v->file, v->set, &a->keptEntries);
      a->kept = true;
    }
  }
  if (get(v, kStyleKeyBookItem) != 0) {
    MsgBox_StringId(v->owner, kStringFanMustFit, MB_OK | MB_ICONEXCLAMATION);
  } else if (MsgBox_StringId(v->owner, kStringFanFitQuestion, MB_YESNO | MB_ICONQUESTION) == IDNO) {
    put(v, kStyleKeyTreeType, 1);
    v->fitToPage = 0;
    return false;
  }
  put(v, kStyleKeyFanRotate, 0);
  return true;
}

// The sub-index of the view's item n (from 0): the stored items start at sub-index 1, as the view
// reads them; sub-index 0 holds the chart's own settings.
std::uint32_t item_sub(int n) { return std::uint32_t(n) + 1; }

void clear_item_values(FanFitView* v) {
  for (int n = 0; n < v->itemCount; ++n) {
    Style_SetValue(v->file, v->set, 0, 0, kStyleKeyItemValue + item_sub(n), 0, 0);
  }
}

// Removes one box item: from the last backward, the first whose field value is not 1, else the
// last. False when fewer than two items are left.
bool remove_item(FanFitView* v) {
  if (v->itemCount < 2) return false;
  int victim = v->itemCount - 1;
  for (int n = v->itemCount - 1; n >= 0; --n) {
    if (get(v, kStyleKeyItemField + item_sub(n)) != 1) {
      victim = n;
      break;
    }
  }
  Style_DeleteIndex(v->file, v->set, 0, 0, item_sub(victim));
  --v->itemCount;
  return true;
}

// Nothing more can be given up: the settings become what they were before the sequence. Its own
// step is taken back and a new step begins; changes that joined the user's step are put back
// one by one, and the user's step stays as it was, undoable.
int give_up(ShapeBase* shape, FanFitView* v, FitAttempt* a) {
  MsgBox_StringId(v->owner, kStringFanCannotFit, MB_OK | MB_ICONEXCLAMATION);
  if (a->stepOpened) {
    if (Undo_GetOp(v->file) == kUndoOpFanFormat && DB_IsChanged(v->file)) Undo_Toggle(v->file);
    Undo_Begin(v->file, 0);
  } else if (a->kept) {
    Fan_RestoreSettings(v->file, v->set, a->keptEntries);
  }
  a->stepOpened = false;
  a->kept = false;
  a->keptEntries.clear();
  shape->fits = 0;
  return kFitStop;
}

using EntryKey = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

EntryKey key_of(const FitAttempt::KeptEntry& e) { return {e.kind, e.id, e.key}; }

// A blob's whole contents.
std::vector<unsigned char> blob_bytes(FamilyFile* file, std::uint32_t blob) {
  std::vector<unsigned char> bytes(Style_BlobLength(file, blob));
  if (!bytes.empty() && !Style_BlobRead(file, blob, bytes.data(), 0, std::uint32_t(bytes.size()))) {
    bytes.clear();
  }
  return bytes;
}

int not_kept(std::uint32_t kind, std::uint32_t id, std::uint32_t key_word, void* context) {
  const auto* kept = static_cast<const std::set<EntryKey>*>(context);
  return kept->count(EntryKey{kind, id, key_word & ~kStyleEndMark}) == 0 ? 1 : 0;
}

// The next density: "Generous" to "Condensed" to "Squished". False when there is none.
bool denser(int* density) {
  if (*density != kFanGenerous && *density != kFanCondensed) return false;
  ++*density;
  return true;
}

// What both machines do first: accept a chart that fits, ask (step 0) and clear the box items'
// values (step 1), and give up the shared box width (step 3). -1 for the other steps.
int shared_step(ShapeBase* shape, FanFitView* v, FitAttempt* a) {
  if (accepted(shape, v)) return kFitAccept;
  switch (a->Step()) {
    case 0:
      if (!begin(shape, v, a)) return kFitStop;
      a->SetStep(1);
      [[fallthrough]];
    case 1:
      clear_item_values(v);
      a->SetStep(2);
      return kFitLayOutAgain;
    case 3:
      put(v, kStyleKeyVariableSize, 1);
      a->SetStep(4);
      return kFitLayOutAgain;
    default:
      return -1;
  }
}

}  // namespace

int Fan_FitStep(ChartShape* shape, FanFitView* v, FitAttempt* a) {
  if (const int shared = shared_step(shape, v, a); shared >= 0) return shared;
  switch (a->Step()) {
    case 2: {
      int density = shape->GetDensity(v->file, v->set);
      if (denser(&density)) {
        shape->SetDensity(v->file, v->set, density);
      } else {
        shape->SetDensity(v->file, v->set, kFanSquished);
        a->SetStep(3);
      }
      return kFitLayOutAgain;
    }
    case 4:
      put(v, kStyleKeyFanAngle, 180);
      a->SetStep(5);
      return kFitLayOutAgain;
    case 5:
      a->across = std::uint16_t(v->pagesAcross);
      a->down = std::uint16_t(v->pagesDown);
      a->SetStep(6);
      return kFitLayOutAgain;
    case 6:
      a->SetStep(7);
      return kFitLayOutAgain;
    case 7:
      if (!remove_item(v)) a->SetStep(8);
      return kFitLayOutAgain;
    default: {
      const int generations = FanLayout_ClampGenerations(get(v, kStyleKeyGenerations));
      if (generations <= 1) return give_up(shape, v, a);
      put(v, kStyleKeyGenerations, std::uint32_t(generations - 1));
      return kFitLayOutAgain;
    }
  }
}

int Fan_HrgFitStep(HrgFanShape* shape, FanFitView* v, FitAttempt* a) {
  if (const int shared = shared_step(shape, v, a); shared >= 0) return shared;
  switch (a->Step()) {
    case 2: {
      int down = shape->Descendants().GetDensity(v->file, v->set);
      int up = shape->Ancestors().GetDensity(v->file, v->set);
      if (denser(&down)) {
        shape->Descendants().SetDensity(v->file, v->set, down);
      } else if (denser(&up)) {
        shape->Ancestors().SetDensity(v->file, v->set, up);
      } else {
        a->SetStep(3);
      }
      return kFitLayOutAgain;
    }
    case 4: {
      const std::uint32_t orientation = get(v, kStyleKeyFanShape);
      if (orientation <= 1) {
        put(v, kStyleKeyFanShape, orientation + 1);
      } else {
        a->SetStep(7);
      }
      return kFitLayOutAgain;
    }
    case 5:
    case 6:
    case 7:
      if (!remove_item(v)) a->SetStep(8);
      return kFitLayOutAgain;
    default: {
      const int up =
          FanLayout_ClampGenerations(Style_FanHourglassGenerations(get(v, kStyleKeyAncestors)));
      const int down =
          FanLayout_ClampGenerations(Style_FanHourglassGenerations(get(v, kStyleKeyDescendants)));
      if (down + 2 >= up && down > 1) {
        put(v, kStyleKeyDescendants, std::uint32_t(down - 1));
      } else if (up >= 2) {
        put(v, kStyleKeyAncestors, std::uint32_t(up - 1));
      } else {
        return give_up(shape, v, a);
      }
      return kFitLayOutAgain;
    }
  }
}

bool Fan_BeginChartChanges(FamilyFile* file) {
  if (file == nullptr || DB_IsReadOnly(file)) return false;
  const std::uint32_t mode = DB_GetMode(file);
  // The user's last step is still undoable: it takes the chart's changes too.
  if (mode == kModeChanged || mode == kModeRedone) return false;
  return Undo_Begin(file, kUndoOpFanFormat) != -1;
}

void Fan_KeepSettings(FamilyFile* file, StyleSet set, std::vector<FitAttempt::KeptEntry>* out) {
  out->clear();
  const unsigned char* record = Style_LoadSet(file, set, 1, nullptr);
  if (record == nullptr) return;
  const std::uint32_t count = Le_Get32(record, kStyleEntryCount);
  // The loaded copy may move as blobs are read: the entries are taken first.
  std::vector<unsigned char> entries(record + kStyleEntries,
                                     record + kStyleEntries + count * kStyleEntrySize);
  out->reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const unsigned char* e = entries.data() + i * kStyleEntrySize;
    FitAttempt::KeptEntry k;
    k.kind = Le_Get32(e, kStyleEntryKind);
    k.id = Le_Get32(e, kStyleEntryId);
    k.key = Le_Get32(e, kStyleEntryKey) & ~kStyleEndMark;
    k.value = Le_Get32(e, kStyleEntryValue);
    if (const std::uint32_t blob = Style_EntryBlob(file, e); blob != 0) {
      k.blob = true;
      k.bytes = blob_bytes(file, blob);
    } else if (Style_EntryRecord(file, e) != 0) {
      k.picture = true;
    }
    out->push_back(std::move(k));
  }
}

void Fan_RestoreSettings(FamilyFile* file, StyleSet set,
                         const std::vector<FitAttempt::KeptEntry>& kept) {
  std::set<EntryKey> keys;
  for (const auto& e : kept) keys.insert(key_of(e));
  // Entries made since go first (with their blobs).
  Style_RemoveIf(file, set, not_kept, &keys);
  std::vector<FitAttempt::KeptEntry> now;
  Fan_KeepSettings(file, set, &now);
  std::map<EntryKey, const FitAttempt::KeptEntry*> current;
  for (const auto& e : now) current[key_of(e)] = &e;
  for (const auto& e : kept) {
    if (e.picture) continue;
    const auto found = current.find(key_of(e));
    const FitAttempt::KeptEntry* c = found != current.end() ? found->second : nullptr;
    const int replaces_blob = c != nullptr && c->blob ? 1 : 0;
    if (c != nullptr && c->picture) continue;
    if (e.blob) {
      if (c != nullptr && c->blob && c->bytes == e.bytes) continue;
      const std::uint32_t blob = Style_BlobNew(file, e.bytes.data(), std::uint32_t(e.bytes.size()));
      Style_SetValue(file, set, e.kind, e.id, e.key, blob, replaces_blob);
    } else if (c == nullptr || c->blob || c->value != e.value) {
      Style_SetValue(file, set, e.kind, e.id, e.key, e.value, replaces_blob);
    }
  }
}
