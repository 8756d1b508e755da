#include "app/sources/spell/spell_sweep.h"

#include <memory>

#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/sources/spell/spell.h"
#include "app/store/block.h"
#include "wrapper/error.h"

namespace {

// Clears the busy mark however the sweep ends.
class BusyMark {
 public:
  explicit BusyMark(int* busy) : busy_(busy) {
    if (busy_ != nullptr) *busy_ = 1;
  }
  ~BusyMark() {
    if (busy_ != nullptr) *busy_ = 0;
  }
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;

 private:
  int* busy_;
};

// Shows the record's notes page and checks them there: the check's result. The view is read
// after the page is shown, since showing it may change the frame's view window.
int check_shown(HWND* view, int kind, const SpellSweepShow& show) {
  HWND edit = show(kind);
  if (edit == nullptr) return kSpellCancel;
  return Spell_CheckControl(view != nullptr ? *view : nullptr, edit, 0);
}

bool questioned(char* notes) {
  if (notes[0] == 0) return false;
  return Spell_CheckBlock(notes, kSpellNotesBuffer, nullptr, nullptr) != kSpellNothingQuestioned;
}

}  // namespace

bool RecPass_AllRecords(HWND frame, HWND* view, FamilyFile* file, std::uint32_t* individual,
                        std::uint32_t* marriage, int* busy, const SpellSweepShow& show) {
  (void)frame;
  if (file == nullptr) return true;
  const BusyMark mark(busy);
  // One buffer serves every record's notes.
  std::unique_ptr<char[]> notes(new char[std::size_t(kSpellNotesBuffer)]);
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t id = 1; id < limit; ++id) {
    if (!Ind_IsLive(file, id)) continue;
    Notes_GetIndText(file, id, notes.get());
    if (!questioned(notes.get())) continue;
    *individual = id;
    if (check_shown(view, kSpellSweepIndividualNotes, show) == kSpellCancel) return false;
  }
  const std::uint32_t blocks = Block_GetCount(file);
  for (std::uint32_t id = 1; id < blocks; ++id) {
    if (Block_IsFree(file, id) || !Rec_IsMarriage(file, id)) continue;
    Notes_GetMrgText(file, id, notes.get());
    if (!questioned(notes.get())) continue;
    *marriage = id;
    if (check_shown(view, kSpellSweepMarriageNotes, show) == kSpellCancel) return false;
  }
  return true;
}
