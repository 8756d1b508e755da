// A book item standing in for its view's settings: a model of random edits, selections, leaves
// and undos against a reference copy of the sets, and the cases the model does not reach (a
// clean file left clean, a read-only file, a settings set that is gone, a deleted individual,
// the default names).
#include "app/books/book_view.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/names/style_copy.h"
#include "app/program/frame/file_commands.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/general_db.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/le_bytes.h"
#include "platform/win/dialog.h"
#include "wrapper/error.h"

namespace {

// Checks how a book item's style set takes the place of the set a view normally reads, and how the
// file's own set comes back. A test adds items with AddItem, opens one with BookView_Begin and
// then BookView_ApplyToFrame, and leaves it through BookView_GetSavedState or BookView_SetCurrent
// with 0. Style_GetSet is the common probe: it gives the item's set while the item is open and the
// file's own set otherwise. Message boxes take their replies from answers_ and are recorded in
// boxes_, so a test sets the first and clears the second before the call it examines.
constexpr int kAncSet = 1;   // the ancestor tree's settings
constexpr int kDescSet = 2;  // the descendant tree's
// Read, Write and the model address a key by its position in this array, so its length, the size
// of Values and the pick(3) that chooses a key have to change together.
constexpr StyleKey kKeys[] = {kStyleKeyZoom, kStyleKeyPageLines, kStyleKeyJoinPages};
using Values = std::array<std::uint32_t, 3>;

// Holds the open file and the record of its saved-view book. Both belong to one opening of the
// file, so Reopen fetches them again.
class BookViewTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    // The 6 bounds the individuals the tests may use: the model selects 1 + pick(6), that is 1 to
    // 6.
    MakeFile(Path("family.gvx"), 6, 2);
    Reopen(false);
  }
  void Reopen(bool read_only) {
    // On the first call from SetUp file_ is still null and there is nothing to close. Later calls
    // must close first, after which the old pointer is no longer valid.
    if (file_ != nullptr) Frame_CloseFile(frame_, true);
    OpenFile(Path("family.gvx"), read_only);
    file_ = State().current.file;
    saved_ = Book_GetEntry(file_, kBooksRootRecord, 0);
    // A failed ASSERT returns from this helper only, not from the function that called it.
    ASSERT_NE(saved_, 0u);
  }

  // Gives the file a set of its own for this view if it has none, so there is something for the
  // item to stand in for. The commit keeps the new item out of reach of a later undo.
  std::uint16_t AddItem(std::uint16_t type, const char* name, std::uint32_t ind) {
    const int set = BookItem_StyleSet(type);
    if (Style_GetSet(file_, set) == 0) Style_PutSet(file_, set, Style_NewSet(file_, 0));
    const std::uint16_t slot = Book_AddItemOfKind(file_, saved_, type, name, ind, 0);
    DB_Commit(file_);
    return slot;
  }
  // Sets are compared by these values where two different records should hold the same settings;
  // comparing the StyleSet numbers would only tell whether they are the same record.
  Values Read(StyleSet set) {
    Values v{};
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = Style_GetValue(file_, set, 0, 0, kKeys[k]);
    return v;
  }
  // Does not commit, so the edit stays pending: Undo can take it back, and leaving the item has a
  // change to ask about.
  void Write(StyleSet set, std::size_t k, std::uint32_t value) {
    Style_SetValue(file_, set, 0, 0, kKeys[k], value, 0);
  }
  // Begin swaps the settings and ApplyToFrame then moves the window to the item. If Begin refuses,
  // the ASSERT returns before the frame is touched, but the calling test runs on.
  void Open(std::uint16_t slot) {
    ASSERT_TRUE(BookView_Begin(file_, saved_, slot));
    BookView_ApplyToFrame(frame_, file_, saved_, slot);
  }
  std::uint32_t Selected() { return State().current.current_ind; }

  FamilyFile* file_ = nullptr;
  std::uint32_t saved_ = 0;
};

// The reference: the file's own values of each set, each item's kept values and individual,
// the values the open item shows, and what the last commit held of the open and own values.
struct Model {
  // Keyed by set number, while kept and ind are keyed by the item's slot in the saved-view book.
  std::map<int, Values> own, own_committed;
  std::map<std::uint16_t, Values> kept;
  std::map<std::uint16_t, std::uint32_t> ind;
  // Meaningful only while an item is open; opening the next one overwrites it.
  Values shown{}, shown_committed{};
  // To be called after each operation that is expected to commit, or a later Undone would roll the
  // model back further than the file.
  void Committed() {
    own_committed = own;
    shown_committed = shown;
  }
  // Leaves kept and ind alone: they change only in steps that end in a commit, so no undo reaches
  // them.
  void Undone() {
    own = own_committed;
    shown = shown_committed;
  }
};

TEST_F(BookViewTest, RandomEditsLeavesAndUndosKeepTheFileSettingsAndTheItemsApart) {
  // Two items share the ancestor set, so opening one over the other is covered as well as moving
  // between different sets.
  const std::uint16_t items[] = {AddItem(kBookItemStdAncTree, "Anc A", 1),
                                 AddItem(kBookItemStdAncTree, "Anc B", 3),
                                 AddItem(kBookItemStdDesTree, "Desc", 5)};
  // Runs parallel to items: set_of[i] is the set that items[i] occupies when open.
  const int set_of[] = {kAncSet, kAncSet, kDescSet};
  Model m;
  for (int s : {kAncSet, kDescSet}) m.own[s] = Read(Style_GetSet(file_, s));
  for (int i = 0; i < 3; ++i) {
    // A new item is expected to start with the values the file's own set had when it was added.
    m.kept[items[i]] = m.own[set_of[i]];
    m.ind[items[i]] = Book_GetItemRef(file_, saved_, items[i], nullptr);
  }
  m.Committed();
  int open_index = -1;
  // The fixed seed makes a failing step repeatable. Adding, removing or reordering a pick call
  // changes every step after it.
  std::mt19937 random(12345);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto check = [&](int step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    for (int s : {kAncSet, kDescSet}) {
      // With "Anc A" open, the ancestor set must read as shown while the descendant set must still
      // read as the file's own.
      const bool occupied = open_index >= 0 && set_of[open_index] == s;
      EXPECT_EQ(Read(Style_GetSet(file_, s)), occupied ? m.shown : m.own[s]) << "set " << s;
    }
    for (int i = 0; i < 3; ++i) {
      // The open item's record holds the shown values, pending edits included, so it cannot be
      // compared with what was kept.
      if (i == open_index) continue;
      EXPECT_EQ(Read(Book_GetItemRecord(file_, saved_, items[i])), m.kept[items[i]]) << i;
      EXPECT_EQ(Book_GetItemRef(file_, saved_, items[i], nullptr), m.ind[items[i]]) << i;
    }
    EXPECT_EQ(BookView_CurrentKind(file_), open_index >= 0 ? set_of[open_index] : 0);
  };
  for (int step = 0; step < 300; ++step) {
    switch (pick(6)) {
      case 0: {  // open an item; one open before gives its set back holding what it shows
        const int i = pick(3);
        // Opening over an open item asks nothing and keeps its edits. This line has to come before
        // shown is reloaded, because i may be the item already open: with a zoom edited to 20,
        // kept becomes 20 first and shown then reads 20 back.
        if (open_index >= 0) m.kept[items[open_index]] = m.shown;
        Open(items[i]);
        open_index = i;
        m.shown = m.kept[items[i]];
        m.Committed();
        EXPECT_EQ(Selected(), m.ind[items[i]]);
        break;
      }
      case 1:
      case 2: {  // an edit of whatever the view's set holds now
        const int s = pick(2) == 0 ? kAncSet : kDescSet;
        const std::size_t k = static_cast<std::size_t>(pick(3));
        const auto value = static_cast<std::uint32_t>(1 + pick(50));
        // Goes through Style_GetSet rather than a remembered set, so the edit lands in the item
        // when one occupies s and in the file's own set otherwise. The model makes the same choice
        // between shown and own.
        Write(Style_GetSet(file_, s), k, value);
        (open_index >= 0 && set_of[open_index] == s ? m.shown : m.own[s])[k] = value;
        break;
      }
      case 3:  // the window moves to another individual
        Frame_SetSelection(frame_, static_cast<std::uint32_t>(1 + pick(6)), 0);
        break;
      case 4: {  // leave, answering keep, discard or cancel
        if (open_index < 0) break;
        const int s = set_of[open_index];
        const std::uint16_t slot = items[open_index];
        // Compares values, not whether an edit took place: writing 20 over a 20, or moving to
        // another individual and back, counts as unchanged and must not ask.
        const bool changed = m.shown != m.kept[slot] || Selected() != m.ind[slot];
        // Drawn even when no question is expected; the answer then goes unused, and answers_ is
        // cleared after the call so that it cannot reply to a later box.
        const int answer = std::array{IDYES, IDNO, IDCANCEL}[static_cast<std::size_t>(pick(3))];
        answers_ = {answer};
        boxes_.clear();
        StyleSet handed = 0;
        const int result = BookView_GetSavedState(file_, frame_, s, kBookLeaveAsk, &handed);
        // A non-zero set handed out here belongs to the caller, who has to free it.
        if (handed != 0) Style_FreeSet(file_, &handed);
        answers_.clear();
        EXPECT_EQ(boxes_.size(), changed ? 1u : 0u) << "only a changed item asks";
        if (changed && answer == IDCANCEL) {
          EXPECT_EQ(result, 0);
          EXPECT_TRUE(BookView_IsCurrent(file_, s));
          // Cancelling still commits: the pending edits stay in the open item, and a following
          // undo no longer takes them back.
          m.Committed();
          break;
        }
        EXPECT_EQ(result, 1);
        if (changed && answer == IDYES) {
          // Only keeping updates the item, and it stores the window's individual along with the
          // values. Discarding leaves kept and ind as they were.
          m.kept[slot] = m.shown;
          m.ind[slot] = Selected();
        } else if (changed) {
          EXPECT_EQ(Selected(), m.ind[slot]) << "discarding goes back to the item's individual";
        }
        open_index = -1;
        m.Committed();
        check(step);
        break;
      }
      case 5:  // Undo takes back what changed since the last commit, and keeps the item open
        Undo_Toggle(file_);
        // Starting a new step at once makes the restored state the one a following undo returns
        // to, which the model mirrors with Committed after Undone.
        Undo_Begin(file_, 0);
        m.Undone();
        m.Committed();
        check(step);
        break;
    }
  }
  // The last step may have left an item open, so it is closed here before the file's own sets are
  // compared.
  BookView_SetCurrent(file_, 0);
  EXPECT_EQ(BookView_CurrentKind(file_), 0);
  for (int s : {kAncSet, kDescSet}) EXPECT_EQ(Read(Style_GetSet(file_, s)), m.own[s]);
}

TEST_F(BookViewTest, ShowingAndLeavingAnUnchangedItemLeavesACleanFileClean) {
  const std::uint16_t slot = AddItem(kBookItemStdAncTree, "Anc", 1);
  Open(slot);
  // AddItem has already committed, so a change reported here could only come from showing the
  // item.
  EXPECT_FALSE(DB_IsChanged(file_));
  // The occupation is in the committed context: the store's checker sees the snapshot.
  EXPECT_NE(Le_Get32(DB_Image(file_), kGdBookViewSnapshot.offset), 0u);
  boxes_.clear();
  // Null is accepted for the handed-out set when the caller has no use for it.
  EXPECT_EQ(BookView_GetSavedState(file_, frame_, kAncSet, kBookLeaveAsk, nullptr), 1);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(DB_IsChanged(file_));
  EXPECT_EQ(Le_Get32(DB_Image(file_), kGdBookViewSnapshot.offset), 0u);
  // A second showing writes nothing: its keys are stored already.
  ASSERT_TRUE(BookView_Begin(file_, saved_, slot));
  EXPECT_FALSE(DB_IsChanged(file_));
}

TEST_F(BookViewTest, BeginningAnOccupiedSetFirstGivesTheFileItsSetBack) {
  const StyleSet own = Style_GetSet(file_, kAncSet);
  const std::uint16_t a = AddItem(kBookItemStdAncTree, "A", 1);
  const std::uint16_t b = AddItem(kBookItemStdAncTree, "B", 2);
  Open(a);
  EXPECT_EQ(Style_GetSet(file_, kAncSet), Book_GetItemRecord(file_, saved_, a));
  Open(b);
  EXPECT_EQ(Style_GetSet(file_, kAncSet), Book_GetItemRecord(file_, saved_, b));
  // The record to go back to must be the file's own set. Had opening B noted the set it found in
  // place, this would be A's, and closing B would leave A's settings in the view.
  EXPECT_EQ(Le_Get32(DB_Image(file_), kGdStyleRevertRecord.offset), own);
  std::uint32_t book = 0;
  std::uint16_t slot = 0;
  ASSERT_TRUE(BookView_GetItemRef(file_, kAncSet, &book, &slot));
  EXPECT_EQ(book, saved_);
  EXPECT_EQ(slot, b);
  BookView_SetCurrent(file_, 0);
  EXPECT_EQ(Style_GetSet(file_, kAncSet), own);
  EXPECT_FALSE(BookView_GetItemRef(file_, kAncSet, &book, &slot));
  // A failed lookup also resets the slot, so the B left from the earlier call does not linger.
  EXPECT_EQ(slot, kNoSlot);
}

TEST_F(BookViewTest, AnItemWhoseSettingsAreGoneIsRefusedAndTheViewKeepsTheFilesOwn) {
  const StyleSet own = Style_GetSet(file_, kAncSet);
  const std::uint16_t gone = AddItem(kBookItemStdAncTree, "Gone", 1);
  // Field 0 leaves the item without a settings set.
  Book_SetItemField(file_, saved_, gone, 0);
  const std::uint16_t shared = AddItem(kBookItemStdAncTree, "Shared", 1);
  // An item naming the file's own set would lose it on leaving.
  Book_SetItemField(file_, saved_, shared, own);
  for (std::uint16_t slot : {gone, shared}) {
    boxes_.clear();
    // The refusal comes before anything is swapped, hence the file's own set is still in place and
    // no item is current.
    EXPECT_FALSE(BookView_Begin(file_, saved_, slot));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(Says(boxes_[0], kMsgBookItemSetBad)) << boxes_[0];
    EXPECT_EQ(Style_GetSet(file_, kAncSet), own);
    EXPECT_EQ(BookView_CurrentKind(file_), 0);
  }
}

TEST_F(BookViewTest, AChangedItemInAProtectedFileAsksOkCancelAndOkDiscards) {
  const std::uint16_t slot = AddItem(kBookItemStdAncTree, "Anc", 1);
  const Values stored = Read(Book_GetItemRecord(file_, saved_, slot));
  Open(slot);
  // Index 0 is the zoom key, the one read back as 77 from the handed-out set below.
  Write(Style_GetSet(file_, kAncSet), 0, 77);
  Prefs_SetFlag4000(file_, 1);
  answers_ = {IDCANCEL};
  boxes_.clear();
  // Cancel returns 0 and keeps both the item and its pending change, which the second call below
  // needs in order to ask again.
  EXPECT_EQ(BookView_GetSavedState(file_, frame_, kAncSet, kBookLeaveAsk, nullptr), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kMsgBookCannotKeep)) << boxes_[0];
  EXPECT_TRUE(BookView_IsCurrent(file_, kAncSet));
  answers_ = {IDOK};
  StyleSet handed = 0;
  EXPECT_EQ(BookView_GetSavedState(file_, frame_, kAncSet, kBookLeaveAsk, &handed), 1);
  ASSERT_NE(handed, 0u);
  EXPECT_EQ(Style_GetValue(file_, handed, 0, 0, kStyleKeyZoom), 77u) << "the changed set";
  Style_FreeSet(file_, &handed);
  // The 77 went out with the handed set; the item itself still holds what it held before it was
  // opened.
  EXPECT_EQ(Read(Book_GetItemRecord(file_, saved_, slot)), stored);
  Prefs_SetFlag4000(file_, 0);
}

TEST_F(BookViewTest, ADeletedIndividualIsReplacedOrTheOpeningCancelled) {
  const std::uint16_t slot = AddItem(kBookItemStdAncTree, "Of three", 3);
  Ind_Delete(file_, 3);
  DB_Commit(file_);
  std::uint32_t ind = 3, mrg = 0;
  answers_ = {IDCANCEL};
  boxes_.clear();
  ErrorFrame frame;
  // Cancelling does not come back as a return value: it raises an error that ErrorFrame catches as
  // code 101. ErrorClear then removes it so that the next call starts without a pending error.
  const ErrorCode code =
      frame.Run([&] { BookView_ValidateIndividual(file_, saved_, slot, frame_, &ind, &mrg); });
  EXPECT_EQ(code, 101);
  ErrorClear();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kMsgBookIndDeleted)) << boxes_[0];
  EXPECT_NE(boxes_[0].find("Of three"), std::string::npos);
  // OK opens the Index of Individuals; its choice replaces the individual, with their
  // preferred marriage as the companion.
  answers_ = {IDOK};
  {
    DialogScript user({DialogScript::PressOk, DialogScript::Nothing});
    // Put back to the deleted individual, so that the check for a different number proves a
    // replacement.
    ind = 3;
    EXPECT_TRUE(BookView_ValidateIndividual(file_, saved_, slot, frame_, &ind, &mrg));
  }
  EXPECT_NE(ind, 3u);
  EXPECT_TRUE(Ind_IsLive(file_, ind));
  EXPECT_EQ(mrg, Ind_GetPreferredMarriage(file_, ind));
  // A live individual whose companion is none of their marriages gets the preferred one.
  ind = 1;
  mrg = 0;
  EXPECT_TRUE(BookView_ValidateIndividual(file_, saved_, slot, frame_, &ind, &mrg));
  EXPECT_EQ(mrg, Ind_GetPreferredMarriage(file_, 1));
  EXPECT_NE(mrg, 0u);
  // The pair now fits, so nothing is replaced. The result tells whether ind or mrg was changed,
  // not whether they are valid.
  EXPECT_FALSE(BookView_ValidateIndividual(file_, saved_, slot, frame_, &ind, &mrg));
}

TEST_F(BookViewTest, DefaultNamesFollowTheSetOfTheView) {
  const std::string name = Ind_FormatName(file_, 1, 0, 0, 1, 0);
  const StyleSet calendar = Style_NewSet(file_, 0);
  Style_SetValue(file_, calendar, 0, 0, kStyleKeyGenerationCount, 4, 0);
  const StyleSet timeline = Style_NewSet(file_, 0);
  Style_SetString(file_, timeline, 0, 0, kStyleKeyTitleIndividual, "Our Years");
  // A settings value of 0 stands for no set at all, and the title then falls back to the view's
  // plain wording.
  const struct {
    int set;
    StyleSet settings;
    std::uint32_t value0;
    std::string wanted;
  } cases[] = {
      {1, 0, 0, "Ancestor Tree for " + name},
      {54, 0, 0, "Standard Pedigree Tree for " + name},
      {8, 0, 0, "Custom Report"},
      {3, calendar, 0, "Calendar, 4 generations"},
      {3, calendar, 151, "Calendar of Descendants, 4 generations"},
      {47, timeline, 0, "Our Years"},
      {47, 0, 0, "Timeline"},
      {13, 0, 0, "Saved View"},
  };
  for (const auto& c : cases) {
    // Writes into the shared calendar set and is not undone, so the calendar row with value 0 has
    // to come before the one with 151.
    if (c.value0 != 0) Style_SetValue(file_, c.settings, 0, 0, 0, c.value0, 0);
    char out[kBookTextSize] = {};
    BookItem_DefaultTitle(file_, 1, c.settings, c.set, out, sizeof out);
    EXPECT_EQ(std::string(out), c.wanted) << c.set;
  }
}

TEST_F(BookViewTest, LeavingAnOrdinaryViewOffersToKeepItAsASavedView) {
  ShowView(kViewKindAncestorTree);
  const StyleSet own = Style_GetSet(file_, kAncSet);
  const std::uint32_t before = Book_GetOutlineCount(file_, saved_);
  answers_ = {IDCANCEL};
  boxes_.clear();
  EXPECT_EQ(BookView_OfferSaveView(file_, frame_, nullptr, own, false), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kMsgBookOfferSave)) << boxes_[0];
  answers_ = {IDYES};
  {
    DialogScript user({DialogScript::PressOk, DialogScript::Nothing});
    EXPECT_EQ(BookView_OfferSaveView(file_, frame_, nullptr, own, false), 1);
  }
  ASSERT_EQ(Book_GetOutlineCount(file_, saved_), before + 1);
  // Positions count from 0, so the count taken before saving is the position of the item just
  // appended; Book_GetItemPos turns it into a slot.
  const std::uint16_t made = Book_GetItemPos(file_, saved_, before);
  EXPECT_EQ(Book_GetItemType(file_, saved_, made), kBookItemStdAncTree);
  EXPECT_EQ(Book_GetItemRef(file_, saved_, made, nullptr), 1u) << "the window's individual";
  // The tree of a data CD cannot be kept: OK goes on without it.
  answers_ = {IDOK};
  boxes_.clear();
  // The last argument marks the tree as coming from a data CD, and the box becomes OK/Cancel:
  // returning 1 here means going on, not that something was saved.
  EXPECT_EQ(BookView_OfferSaveView(file_, frame_, nullptr, own, true), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kMsgBookCannotKeep)) << boxes_[0];
  EXPECT_EQ(Book_GetOutlineCount(file_, saved_), before + 1);
}

class BookViewReadOnlyTest : public BookViewTest {
 protected:
  void SetUp() override {
    BookViewTest::SetUp();
    // The item has to be added and committed while the file is still writable. Its slot is stored
    // in the file and stays valid after the read-only reopening.
    slot_ = AddItem(kBookItemStdAncTree, "Anc", 1);
    Reopen(true);
  }
  std::uint16_t slot_ = 0;
};

TEST_F(BookViewReadOnlyTest, AReadOnlyFileShowsItsItemsWithoutWritingAndAsksOnlyOkCancel) {
  ASSERT_TRUE(DB_IsReadOnly(file_));
  const auto bytes = [&] {
    // Reads the file on disk rather than the store's image, so a change held only in memory does
    // not show.
    std::ifstream in(Path("family.gvx"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes();
  Open(slot_);
  EXPECT_TRUE(BookView_IsCurrent(file_, kAncSet));
  // In a writable file this field is non-zero while an item is open. Here it stays 0, yet
  // BookView_GetItemRef below still finds the item, so the occupation is tracked outside the
  // image.
  EXPECT_EQ(Le_Get32(DB_Image(file_), kGdBookViewSnapshot.offset), 0u);
  std::uint32_t book = 0;
  std::uint16_t slot = 0;
  ASSERT_TRUE(BookView_GetItemRef(file_, kAncSet, &book, &slot));
  EXPECT_EQ(slot, slot_);
  // Only the selection can change; leaving asks OK/Cancel and goes back to the item's individual.
  Frame_SetSelection(frame_, 4, 0);
  boxes_.clear();
  EXPECT_EQ(BookView_GetSavedState(file_, frame_, kAncSet, kBookLeaveAsk, nullptr), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kMsgBookCannotKeep)) << boxes_[0];
  EXPECT_EQ(State().current.current_ind, 1u);
  EXPECT_EQ(BookView_CurrentKind(file_), 0);
  // What the item's view was told of its book stays in memory: the file keeps every byte.
  Frame_CloseFile(frame_, true);
  file_ = nullptr;
  // Compared after the close, so anything written while closing would show as well.
  EXPECT_EQ(bytes(), before);
}

}  // namespace
