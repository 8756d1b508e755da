// Merge Two Specific Individuals (264) and the merge question both roads ask.
#include "app/familypage/merge_two.h"

#include <cstdint>
#include <string>

#include "app/familypage/fpage_edit.h"
#include "app/familypage/fpage_people.h"
#include "app/familypage/ind_ndx.h"
#include "app/familypage/source_calls.h"
#include "app/names/prefs.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/family_queries.h"
#include "app/records/ind_flags.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/field_table.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr std::int32_t kNameFormatDefault = 0;
constexpr std::int32_t kNameFormatTitle = 31;
constexpr std::uint32_t kCompareMergeOnly = 1;
constexpr std::uint32_t kCompareWithinFile = 0;

// Null until MergeInd_SetCompare is called; while it is null, MergeInd_OfferMerge treats a Yes as
// not merged.
MergeIndCompare compare_individuals = nullptr;

std::string name_of(FamilyFile* file, std::uint32_t person, std::int32_t format) {
  return person != 0 ? Ind_FormatName(file, person, 0, format, 1, 0) : "";
}

SearchContext* search_of(const FamPageState* r) {
  return r->owner != nullptr ? static_cast<SearchContext*>(r->owner->search_context) : nullptr;
}

// The search ends (its window closed, its marks cleared), so that no result names a person the
// merge removes.
void reset_search(FamPageState* r) {
  // Either the search or the close call can be missing; there is then nothing to end and the merge
  // goes on.
  SearchContext* search = search_of(r);
  if (const auto close = FamPage_SourceCalls().FindDlg_Close;
      search != nullptr && close != nullptr) {
    close(search);
  }
}

// Label and person are both 0 when nobody was found; label_text and name_of turn these into empty
// strings, so the question can still be filled in.
struct Relative {
  unsigned label = 0;
  std::uint32_t person = 0;
};

// One relative that lets the user recognise x: a spouse, else a parent, else a child.
Relative describe(FamPageState* r, std::uint32_t x, bool page_first) {
  FamilyFile* file = FamPage_File(r);
  // MergeInd_OfferMerge sets page_first for the from person only. The spouse shown on the page is
  // then named even when another marriage of that person comes first in the file.
  if (page_first && r->marriage != 0 && (x == r->husband || x == r->wife)) {
    const std::uint32_t spouse = x == r->husband ? r->wife : r->husband;
    // A couple shown with one partner only has no spouse to name: the other rules decide.
    if (spouse != 0) return {kStringRelativeSpouse, spouse};
  }
  std::uint32_t child = 0;
  // Marriages count from 1. The first one with a spouse ends the search at once; a child met on
  // the way is only remembered, because parents rank above it.
  for (std::uint32_t i = 1, n = Ind_GetMarriageCount(file, x); i <= n; ++i) {
    const std::uint32_t m = Ind_GetMarriage(file, x, i);
    if (m == 0) continue;
    if (const std::uint32_t spouse = Mrg_GetSpouseOf(file, x, m); spouse != 0) {
      return {kStringRelativeSpouse, spouse};
    }
    if (child == 0 && Mrg_GetChildCount(file, m) != 0) child = Mrg_GetChild(file, m, 1);
  }
  if (const std::uint32_t father = Ind_GetFather(file, x, 0); father != 0) {
    return {kStringRelativeParent, father};
  }
  if (const std::uint32_t mother = Ind_GetMother(file, x, 0); mother != 0) {
    return {kStringRelativeParent, mother};
  }
  if (child != 0) return {kStringRelativeChild, child};
  return {};
}

std::string label_text(unsigned label) { return label != 0 ? String_Load(label) : ""; }

}  // namespace

void MergeInd_SetCompare(MergeIndCompare compare) { compare_individuals = compare; }

// from is the record that goes and into the one that stays. Without a merge, whether by a No, a
// comparison left undecided or no comparison at all, both records are marked and from is returned.
std::uint32_t MergeInd_OfferMerge(FamPageState* r, std::uint32_t from, std::uint32_t into) {
  FamilyFile* file = FamPage_File(r);
  const Relative a = describe(r, from, true);
  const Relative b = describe(r, into, false);
  // The second button is the default, so Enter on its own answers No and nothing is merged.
  const int answer = MsgBox_StringId(
      r->hwndPage, kStringSamePerson, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
      name_of(file, from, kNameFormatDefault), label_text(a.label),
      name_of(file, a.person, kNameFormatDefault), name_of(file, into, kNameFormatDefault),
      label_text(b.label), name_of(file, b.person, kNameFormatDefault));
  if (answer == IDYES) {
    // FamPage_MergeTwo has already called FamPage_EndEdit with its own code before it comes here;
    // the test keeps an operation in progress from being replaced by kFpOpMergeOffered.
    if (Undo_GetOp(file) == 0) FamPage_EndEdit(r, kFpOpMergeOffered, false, true);
    // Read before the comparison, since the merge can remove the person who is current;
    // FamPage_AfterRemoval needs the earlier value.
    const std::uint32_t previous = Prefs_GetCurrentInd(file);
    std::uint32_t flags = 0;
    const int result = compare_individuals != nullptr
                           ? compare_individuals(r->hwndPage, r->owner, file, from, into,
                                                 kCompareMergeOnly, &flags, kCompareWithinFile)
                           : 0;
    if (result == 1) {
      FamPage_AfterRemoval(file, r, from, previous);
      // The merge moved the merged-away person's families to the survivor: the page names the
      // survivor where it named the other, so that nothing shown is a removed record.
      for (std::uint32_t* slot : {&r->husband, &r->wife, &r->loneChild}) {
        if (*slot == from) *slot = into;
      }
      // The merge can also remove the marriage shown. Its number must not stay on the page,
      // because FamPage_MergeTwo passes r->marriage on to FamPage_SetCurrent.
      if (r->marriage != 0 && !Rec_IsMarriage(file, r->marriage)) r->marriage = 0;
      return into;
    }
  }
  Ind_SetFlag(file, from, IND_DONT_MAKE_SAME, 1);
  Ind_SetFlag(file, into, IND_DONT_MAKE_SAME, 1);
  return from;
}

void FamPage_MergeTwo(FamPageState* r) {
  FamilyFile* file = FamPage_File(r);
  if (file == nullptr) return;
  ErrorFrame frame;
  // The returns inside leave only the lambda. A failure comes back as a code, which the last line
  // of the function raises again for the caller.
  const ErrorCode failed = frame.Run([&] {
    if (FamPage_PersonCount(r) == 0) {
      MsgBox_StringId(r->hwndPage, kStringMergeEmptyPage, MB_OK | MB_ICONINFORMATION);
      return;
    }
    const std::uint32_t a = FamPage_FocusedPerson(r);
    if (a == 0) {
      MsgBox_StringId(r->hwndPage, kStringMergeNoPerson, MB_OK | MB_ICONINFORMATION);
      return;
    }
    // The merge starts from a committed file, so that cancelling the picker changes nothing.
    DB_Commit(file);
    const std::string title =
        osprintf_string(String_Load(kStringMergePickTitle), name_of(file, a, kNameFormatTitle));
    std::uint32_t opens_on = a;
    std::uint32_t b = 0;
    // Runs until the pair can be one person or the picker is left without a choice. A rejected
    // pick becomes the next starting person, so the user goes on from there.
    for (;;) {
      IndNdxRequest req;
      IndNdx_InitRequest(&req, r->owner);
      req.allowFamilyPage = 0;
      req.trackCurrent = 0;
      req.allowOptions = 1;
      req.individual = opens_on;
      req.helpContext = kHelpMergeTwo;
      // The request holds a pointer into title, which is built outside the loop and so outlives
      // each box.
      req.titleText = title.c_str();
      if (IndNdx_Box(&req) != kIndNdxChosen) return;
      b = req.individual;
      // The user asked for this pair: an earlier refusal does not stand in the way.
      Ind_SetFlag(file, b, IND_DONT_MAKE_SAME, 0);
      Ind_SetFlag(file, a, IND_DONT_MAKE_SAME, 0);
      reset_search(r);
      if (Ind_CanBeDuplicates(file, search_of(r), b, a)) break;
      MsgBox_StringId(r->hwndPage, kStringCannotBeSame, MB_OK | MB_ICONEXCLAMATION);
      opens_on = b;
    }
    FamPage_EndEdit(r, kFpOpMergeTwo, false, true);
    // b is offered as the record to go, so that the person in focus, a, survives. After a refusal
    // survivor is b, the person picked.
    const std::uint32_t survivor = MergeInd_OfferMerge(r, b, a);
    FamPage_SetCurrent(r, r->marriage, survivor, 0, false, false, 0);
    if (r->hwndPage != nullptr) SendMessage(r->hwndPage, kMsgViewRebuild, 0, 0);
  });
  if (failed != 0) ErrorLongJmp(failed);
}
