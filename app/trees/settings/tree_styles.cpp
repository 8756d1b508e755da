// The dialog library's tree styles sheet on a view's settings: the record filled from the view's
// property set (with the two individuals of the highlighted relationship made valid), the five
// callbacks the sheet calls back with, and everything stored back in one undoable step when the
// user changed anything.
#include "app/trees/settings/tree_styles.h"

#include <cstring>
#include <string>

#include "app/familypage/ind_ndx.h"
#include "app/names/prefs.h"
#include "app/names/style_defaults.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/field_table.h"
#include "app/store/page_pool.h"
#include "app/store/style_keys.h"
#include "app/trees/relpath/relpath_allinone.h"
#include "app/trees/settings/settings_internal.h"
#include "app/views/window/view_state.h"
#include "platform/usage/usage.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr unsigned kMsgPairNotConnected = 2586;
constexpr unsigned kMsgPairNotInTree = 2587;
constexpr int kMarriageKindMarried = 2;

// One row ties a box of the record to its four property keys; usage goes only into the item names
// of the usage record. TreeStyles_Fill and store both walk this table by index, so row i must
// describe rec.boxes[i] in both directions. Moving a row without moving the box would load and
// save one kind of person's colours under another's keys.
struct BoxKeys {
  const char* usage;
  StyleKey outline, fill, shadow, style;
};
// Females, males, unknown sex, pictures, captions: the order of the record's boxes.
constexpr BoxKeys kBoxKeys[5] = {
    {"Female", 0x71800, 0x70800, 0x71000, 0x77800},
    {"Male", 0x70000, 0x6F000, 0x6F800, 0x77000},
    {"UnknownGender", 0x73000, 0x72000, 0x72800, 0x78000},
    {"Pictures", 0x97000, 0x96000, 0x96800, 0x95800},
    {"Captions", 0x99000, 0x98000, 0x98800, 0x97800},
};

// The sheet is modal: the callbacks, which get no context of their own, work for this one.
struct Session {
  FrameDoc* holder = nullptr;
  int kind = 0;
};
// TreeStyles_Run sets this just before the sheet opens and puts the former value back when it
// closes, so a run started inside another leaves the outer one its own holder. With a null holder,
// file() gives null, and the callbacks that need the file then answer 0 or an empty name.
Session session;

FamilyFile* file() { return session.holder != nullptr ? session.holder->file : nullptr; }

// The view marks every individual it shows with IND_TEMP_1.
void mark_shown() {
  FamilyFile* f = file();
  if (f == nullptr) return;
  // Old marks are cleared before the view sets new ones, so that an individual marked for an
  // earlier question does not count as shown now. Without a frame or a view window nothing is
  // marked here.
  Cache_ResetKind9(f, 0);
  HWND frame = session.holder->owner;
  if (HWND view = frame != nullptr ? Frame_GetViewWnd(frame) : nullptr) {
    // SendMessage returns only after the view has handled the message, so callers can read the
    // marks at once. A posted message would arrive too late for them.
    SendMessage(view, kMsgViewMarkShown, IND_TEMP_1, 0);
  }
}

bool usable(FamilyFile* f, std::uint32_t id) {
  // The order of the tests matters: the flag is read only for an id that is not 0 and lies below
  // the limit. The limit itself is excluded, so with a limit of 50 the highest id accepted is 49.
  // A stored -1, cast to unsigned, becomes 4294967295 and fails the range test.
  return id != 0 && id < Ind_Limit(f) && Ind_GetFlag(f, id, IND_DELETED) == 0;
}

// The Index of Individuals over the individuals the view shows (marked with IND_TEMP_1), the
// current one preselected.
int pick(HWND, std::uint32_t current, std::uint32_t* picked) {
  if (file() == nullptr) return 0;
  mark_shown();
  // The Index lists marked individuals from the indexes' marked lists, in name or birth order:
  // both are built again from the marks just made, or the Index shows whoever an earlier
  // question marked (at first nobody).
  NameIndex_BuildMarkedLists(file());
  IndNdxRequest request;
  IndNdx_InitRequest(&request, session.holder);
  request.listView = 1;
  // Choosing one end of the chain moves nobody: the chart keeps its root, and the Index offers no
  // way out to the Family Page from inside the sheet.
  request.trackCurrent = 0;
  request.allowFamilyPage = 0;
  request.individual = current;
  // Any way out other than a real choice answers 0 and leaves *picked untouched, so the caller's
  // individual stays as it was.
  if (IndNdx_Box(&request) != kIndNdxChosen || request.individual == 0) return 0;
  *picked = request.individual;
  return 1;
}

void name_of(std::uint32_t individual, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  // The buffer is emptied before anything can fail, so a missing file, an unusable individual or a
  // null name leaves a valid empty string.
  buffer[0] = '\0';
  FamilyFile* f = file();
  if (f == nullptr || individual == 0 || !usable(f, individual)) return;
  const char* name = Ind_FormatName(f, individual, 0, 0, 0, 0);
  if (name == nullptr) return;
  // strncpy writes no terminator when the name fills the space, hence the explicit one below. A
  // size of 10 keeps at most 9 bytes of the name.
  std::strncpy(buffer, name, static_cast<std::size_t>(size) - 1);
  buffer[size - 1] = '\0';
}

// The all-in-one tree keeps its built chart in its record's kind object: the two must be joined
// in it by a chain of more than one box (asked without marking it).
int pair_check(HWND owner, void* context, std::uint32_t first, std::uint32_t second,
               int tell_user) {
  // An answer of 1 means there is no objection. Other kinds of tree pass without a test, and so
  // does a pair made of the same individual twice.
  if (session.kind != kViewKindAllInOneTree || first == second) return 1;
  const auto* view = static_cast<const ViewState*>(context);
  // kindObject is an untyped pointer, so the kind is compared before the cast; in a view of
  // another kind it need not point to a chart. With no chart to ask, the pair passes as well.
  auto* chart = view != nullptr && view->kind == kViewKindAllInOneTree
                    ? static_cast<FanChartBase*>(view->kindObject)
                    : nullptr;
  if (chart == nullptr || RelPath_AllInOne(first, second, chart, false)) return 1;
  if (tell_user != 0) MsgBox_StringId(owner, kMsgPairNotConnected, MB_OK | MB_ICONEXCLAMATION);
  return 0;
}

int pair_in_tree(HWND owner, std::uint32_t first, std::uint32_t second, int tell_user) {
  FamilyFile* f = file();
  if (f == nullptr) return 0;
  mark_shown();
  // Both ids are proved usable before their marks are read, and the marks are fresh from
  // mark_shown just above. One individual outside the view is enough to refuse the pair.
  const bool shown = usable(f, first) && usable(f, second) &&
                     Ind_GetFlag(f, first, IND_TEMP_1) != 0 &&
                     Ind_GetFlag(f, second, IND_TEMP_1) != 0;
  if (!shown && tell_user != 0)
    MsgBox_StringId(owner, kMsgPairNotInTree, MB_OK | MB_ICONEXCLAMATION);
  return shown ? 1 : 0;
}

// Gives 0 both for no marriage and for a marriage without children, so callers can use the result
// as "nobody" without testing further.
std::uint32_t first_child(FamilyFile* f, std::uint32_t mrg) {
  return mrg != 0 && Mrg_GetChildCount(f, mrg) > 0 ? Mrg_GetChild(f, mrg, 0) : 0;
}

}  // namespace

std::uint32_t TreeStyles_DefaultSecond(FamilyFile* f, std::uint32_t ind, std::uint32_t mrg,
                                       int tree_type) {
  if (f == nullptr || ind == 0) return 0;
  // A marriage record of another kind counts as not married here: spouse then stays 0, though the
  // record can still supply a child in cases 1 and 5.
  const bool married = mrg != 0 && Mrg_GetKind(f, mrg, MRG_KIND) == kMarriageKindMarried;
  const std::uint32_t spouse = married ? Mrg_GetSpouseOf(f, ind, mrg) : 0;
  const std::uint32_t father = Ind_GetFather(f, ind, 0);
  const std::uint32_t mother = Ind_GetMother(f, ind, 0);
  switch (tree_type) {
    case 0:
    case 4:
    case 8:
      return father != 0 ? father : mother;
    case 1:
    case 5:
      // The child is looked up only when the marriage is not of the married kind; for a married
      // couple the spouse is the answer.
      return married ? spouse : first_child(f, mrg);
    case 2:
    case 3:
    case 6: {
      // The nearest relative wins in a fixed order: spouse, father, mother, then the first child
      // of a married couple. Only tree type 3 goes on to look for a brother or sister.
      if (spouse != 0) return spouse;
      if (father != 0) return father;
      if (mother != 0) return mother;
      if (married && first_child(f, mrg) != 0) return first_child(f, mrg);
      if (tree_type == 3) {
        // The first child of the preferred parents who is not the individual is taken. With
        // children 12 and 15, individual 12 gets 15 and individual 15 gets 12; an only child falls
        // through to 0.
        const std::uint32_t parents = Ind_GetPreferredParents(f, ind);
        for (std::uint32_t i = 0; parents != 0 && i < Mrg_GetChildCount(f, parents); ++i) {
          const std::uint32_t child = Mrg_GetChild(f, parents, i);
          if (child != ind) return child;
        }
      }
      return 0;
    }
    default:
      return 0;
  }
}

void TreeStyles_Fill(const ViewDlgRec* r, int tree_type, TreeStyleRec* rec) {
  *rec = TreeStyleRec{};
  for (int i = 0; i < 5; ++i) {
    rec->boxes[i].outline_color = std::int32_t(Settings_Get(r, kBoxKeys[i].outline));
    rec->boxes[i].fill_color = std::int32_t(Settings_Get(r, kBoxKeys[i].fill));
    rec->boxes[i].shadow_color = std::int32_t(Settings_Get(r, kBoxKeys[i].shadow));
    rec->boxes[i].box_style = std::uint16_t(Settings_Get(r, kBoxKeys[i].style));
  }
  rec->color_by_generation = std::int32_t(Settings_Get(r, kStyleKeyColorByGeneration));
  rec->border_style = std::uint16_t(Settings_Get(r, kStyleKeyBorderStyle));
  rec->border_color = std::int32_t(Settings_Get(r, kStyleKeyBorderColor));
  rec->background_color = std::int32_t(Settings_Get(r, kStyleKeyBackground));
  rec->line_style = std::uint16_t(Settings_Get(r, kStyleKeyLineStyle));
  rec->line_color = std::int32_t(Settings_Get(r, kStyleKeyLineColor));
  rec->highlight = std::int32_t(Settings_Get(r, kStyleKeyHighlight));
  rec->highlight_first = std::int32_t(Settings_Get(r, kStyleKeyHighlightFirst));
  rec->highlight_second = std::int32_t(Settings_Get(r, kStyleKeyHighlightSecond));
  rec->highlight_color = std::int32_t(Settings_Get(r, kStyleKeyHighlightColor));
  rec->dashed_non_natural = std::int32_t(Settings_Get(r, kStyleKeyNonNatural));
  FamilyFile* f = Settings_File(r);
  // This flag comes from the preferences of the family file, not from the property set like the
  // values above, and is 0 when there is no file.
  rec->dashed_unavailable = f != nullptr ? Prefs_GetFlag4000(f) : 0;
  rec->view_context = r->view;
  rec->pick_first = pick;
  rec->pick_second = pick;
  rec->name_of = name_of;
  rec->pair_check = pair_check;
  rec->pair_in_tree = pair_in_tree;
  // Individuals deleted since, or beyond the file, are forgotten.
  if (f == nullptr) return;
  // The two ends are tested separately. If only the second is unusable it becomes 0 and the first
  // is kept, because a new second is derived only together with a new first.
  if (!usable(f, std::uint32_t(rec->highlight_first))) rec->highlight_first = 0;
  if (!usable(f, std::uint32_t(rec->highlight_second))) rec->highlight_second = 0;
  // A missing first end replaces the pair as a whole: a second end that was still valid is
  // overwritten, since it belonged to a chain from somebody else. If the current individual is
  // unusable too, the first end stays 0.
  if (rec->highlight_first == 0 && r->holder != nullptr) {
    const std::uint32_t current = r->holder->current_ind;
    if (usable(f, current)) {
      rec->highlight_first = std::int32_t(current);
      rec->highlight_second =
          std::int32_t(TreeStyles_DefaultSecond(f, current, r->holder->current_mrg, tree_type));
    }
  }
}

namespace {

std::string color_name(std::int32_t value) { return Settings_ColorName(std::uint32_t(value)); }

void add(const std::string& item, const std::string& value) {
  Aq_record_group_add(item.c_str(), value.c_str());
}

void store(const ViewDlgRec* r, const TreeStyleRec& rec) {
  // The undo step has to be opened before the first Settings_Set, so that one undo takes back all
  // the settings below together.
  Settings_BeginUndo(r, kUndoOpStyles);
  const auto flag = [](std::int32_t v) { return v != 0 ? "TRUE" : "FALSE"; };
  char name[64] = {};
  Settings_Set(r, kStyleKeyColorByGeneration, std::uint32_t(rec.color_by_generation));
  add("Boxes:ColorByGeneration", flag(rec.color_by_generation));
  for (int i = 0; i < 5; ++i) {
    const BoxKeys& k = kBoxKeys[i];
    const BoxItemStyle& b = rec.boxes[i];
    Settings_Set(r, k.outline, std::uint32_t(b.outline_color));
    Settings_Set(r, k.fill, std::uint32_t(b.fill_color));
    Settings_Set(r, k.shadow, std::uint32_t(b.shadow_color));
    Settings_Set(r, k.style, b.box_style);
    const std::string at = std::string("Boxes:") + k.usage + ":";
    add(at + "OutlineColor", color_name(b.outline_color));
    add(at + "FillColor", color_name(b.fill_color));
    add(at + "ShadowColor", color_name(b.shadow_color));
    // name is one scratch buffer for all the style names. add takes a std::string, so the text is
    // copied as the call is made and the buffer can be used again in the next round.
    add(at + "BoxStyle", Style_BorderName(b.box_style, name, sizeof name));
  }
  Settings_Set(r, kStyleKeyBorderStyle, rec.border_style);
  add("BorderStyle", Style_PageBorderName(rec.border_style, name, sizeof name));
  Settings_Set(r, kStyleKeyBorderColor, std::uint32_t(rec.border_color));
  add("BorderColor", color_name(rec.border_color));
  Settings_Set(r, kStyleKeyBackground, std::uint32_t(rec.background_color));
  add("BackgroundColor", color_name(rec.background_color));
  Settings_Set(r, kStyleKeyLineStyle, rec.line_style);
  add("LineStyle", Style_LineName(rec.line_style, name, sizeof name));
  Settings_Set(r, kStyleKeyLineColor, std::uint32_t(rec.line_color));
  add("LineColor", color_name(rec.line_color));
  Settings_Set(r, kStyleKeyHighlight, std::uint32_t(rec.highlight));
  add("HighlightRelationship", flag(rec.highlight));
  Settings_Set(r, kStyleKeyHighlightFirst, std::uint32_t(rec.highlight_first));
  add("PrimaryInd", std::to_string(rec.highlight_first));
  Settings_Set(r, kStyleKeyHighlightSecond, std::uint32_t(rec.highlight_second));
  add("SecondaryInd", std::to_string(rec.highlight_second));
  Settings_Set(r, kStyleKeyHighlightColor, std::uint32_t(rec.highlight_color));
  add("RelationshipLineColor", color_name(rec.highlight_color));
  Settings_Set(r, kStyleKeyNonNatural, std::uint32_t(rec.dashed_non_natural));
  add("ShowNonnaturalAsDashedLines", flag(rec.dashed_non_natural));
}

}  // namespace

int TreeStyles_Run(HWND parent, ViewDlgRec* r, int tree_type, int kind) {
  const Session saved = session;
  // The callbacks read the session, so it must be in place before the dialog opens.
  session = Session{r->holder, kind};
  TreeStyleRec rec;
  TreeStyles_Fill(r, tree_type, &rec);
  TreeStyleRec before;
  // The copy is made byte by byte because the comparison below is too: memcmp also sees padding
  // between the fields, which a plain assignment need not copy. It is taken after TreeStyles_Fill,
  // so an individual replaced there does not count as a change by the user and is not stored by an
  // OK alone.
  std::memcpy(&before, &rec, sizeof rec);
  const int result = Settings_Library().TreeStylesDialog(parent, tree_type, &rec);
  // Restored before the answer is looked at, so that cancelling also gives the former session
  // back. store works from r and does not need it.
  session = saved;
  if (result == 0) return 0;
  Aq_record_group_start("Box, Line, Border Style Options");
  // An OK that changed nothing answers 0 like a cancel, so no undo step is opened. The usage group
  // has already been started by then, but gets no items.
  if (std::memcmp(&before, &rec, sizeof rec) == 0) return 0;
  store(r, rec);
  return result;
}
