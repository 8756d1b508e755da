/*
 * Chooses the buttons each tool bar shows for a view kind and keeps the user's own selection for
 * the horizontal bar in the registry. Tbar_SetView drives it: Tbar_SelectSet hands it a set ended
 * by a 0 command, it filters that by width class and save permission into the bar's record, and
 * then gives the dialog's buttons their pictures and visibility. One process-wide record holds the
 * custom list, whether it is in force and the last view kind, so both bars share them. Tbar_Init
 * fills that record from the registry; Tbar_Customize lets a dialog edit a copy, stores the result
 * and refills the bar.
 */
#include "app/shell/bars/tool_bar_sets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/names/prefs.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/feature_switches.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "platform/usage/usage.h"
#include "platform/win/button.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/bitmaps.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/memory.h"
#include "wrapper/message_boxes.h"
#include "wrapper/registry.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelOptions = 401;
constexpr int kLabelToolBar = 409;

constexpr unsigned kStringRegistryKey = 7000000;
// Position i of the custom list is stored under this number plus i, so 7000100 to 7000124 are
// taken for the 25 positions.
constexpr unsigned kStringFirstValue = 7000100;
constexpr unsigned kStringMissingButton = 91017;
constexpr ErrorCode kErrCustomizeMemory = 406;

constexpr int kSaveView = 233;
constexpr int kGenealogyReport = 211;
constexpr int kMap = 420;

// Picture labels (wrapper/label_table.cpp).
enum Picture : std::int32_t {
  kBmpIndex = 107,
  kBmpFamilyPage = 108,
  kBmpScrapbook = 109,
  kBmpAncestors = 110,
  kBmpDescendants = 111,
  kBmpHourglass = 112,
  kBmpAllInOne = 113,
  kBmpGenealogyReport = 114,
  kBmpOutline = 115,
  kBmpCalendar = 117,
  kBmpFamilyGroup = 118,
  kBmpReport = 119,
  kBmpBooks = 120,
  kBmpTimeline = 121,
  kBmpKithseek = 123,
  kBmpZoomIn = 124,
  kBmpZoomOut = 125,
  kBmpForward = 126,
  kBmpBack = 127,
  kBmpPrint = 128,
  kBmpPrintSetup = 129,
  kBmpKithseekReport = 135,
  kBmpMap = 136,
  kBmpResearchCenter = 137,
  kBmpResearchJournal = 138,
  kBmpPublishing = 139,
  kBmpOnline = 140,
  kBmpTreeTemplate = 141,
  kBmpFormat = 142,
  kBmpReportFormat = 143,
  kBmpItems = 144,
  kBmpGenerations = 145,
  kBmpBoxStyle = 146,
  kBmpTextFont = 147,
  kBmpOptions = 148,
  kBmpIndividuals = 149,
  kBmpMax = 150,
  kBmpMin = 151,
  kBmpMapFormat = 168,
  kBmpMapSize = 169,
  kBmpChangeMap = 170,
  kBmpLocationCheck = 171,
  kBmpSaveView = 172,
  kBmpKithseekTips = 173,
  kBmpCdTree = 187,
};

// The catalogue: every button a customised horizontal bar may hold, in the dialog's order.
constexpr ToolbarButton kCatalogue[] = {
    {200, kBmpIndex, 1200, 0, 0},          {437, kBmpBack, 1229, 0, 0},
    {436, kBmpForward, 1230, 0, 0},        {201, kBmpFamilyPage, 1201, 0, 0},
    {238, kBmpKithseekReport, 1218, 0, 1}, {218, kBmpScrapbook, 1202, 0, 1},
    {202, kBmpAncestors, 1203, 1, 0},      {203, kBmpDescendants, 1204, 2, 0},
    {247, kBmpHourglass, 1219, 3, 0},      {419, kBmpAllInOne, 1231, 0, 0},
    {204, kBmpOutline, 1205, 0, 1},        {211, kBmpGenealogyReport, 1216, 0, 0},
    {207, kBmpFamilyGroup, 1208, 0, 0},    {208, kBmpReport, 1209, 0, 0},
    {210, kBmpBooks, 1217, 0, 0},          {246, kBmpTimeline, 1220, 0, 1},
    {206, kBmpCalendar, 1207, 0, 1},       {229, kBmpOnline, 1213, 0, 0},
    {219, kBmpKithseek, 1211, 0, 0},       {420, kBmpMap, 1236, 0, 0},
    {421, kBmpResearchCenter, 1237, 0, 0}, {422, kBmpResearchJournal, 1238, 0, 0},
    {361, kBmpKithseekTips, 1253, 0, 0},   {423, kBmpPublishing, 1239, 0, 0},
};

constexpr ToolbarButton kSeparator{kTbarSeparator, 0, 0, 0, 0};
constexpr ToolbarButton kEnd{0, 0, 0, 0, 0};

// An unknown command gives kEnd, whose command is 0; Tbar_BuildCustomSet relies on that to tell a
// button that does not exist from one that is switched off. The reference points to static data,
// so it stays valid.
const ToolbarButton& catalogue_row(int command) {
  for (const ToolbarButton& b : kCatalogue) {
    if (b.command == command) return b;
  }
  return kEnd;
}

// A set of catalogue rows by command.
ToolbarSet rows(std::initializer_list<int> commands) {
  ToolbarSet set;
  // A command absent from the catalogue would enter as kEnd and so end the set early at that
  // place. Each command listed by a caller must therefore have a catalogue row.
  for (int c : commands) set.push_back(c == kTbarSeparator ? kSeparator : catalogue_row(c));
  return set;
}

// Tools of the vertical bar; the format tool's picture and the items tool's text vary by view.
constexpr ToolbarButton kFormatTree{309, kBmpFormat, 1222, 0, 0};
constexpr ToolbarButton kFormatReport{309, kBmpReportFormat, 1222, 0, 0};
constexpr ToolbarButton kFormatMap{309, kBmpMapFormat, 1240, 0, 0};
constexpr ToolbarButton kItems{290, kBmpItems, 1223, 0, 0};
constexpr ToolbarButton kItemsVP{290, kBmpItems, 1235, 0, 0};
constexpr ToolbarButton kIndividuals{295, kBmpIndividuals, 1228, 0, 0};
constexpr ToolbarButton kGenerations{293, kBmpGenerations, 1224, 0, 0};
constexpr ToolbarButton kTemplates{308, kBmpTreeTemplate, 1254, 0, 0};
constexpr ToolbarButton kBoxStyle{310, kBmpBoxStyle, 1225, 0, 0};
constexpr ToolbarButton kTextFont{311, kBmpTextFont, 1226, 0, 0};
constexpr ToolbarButton kOptions{294, kBmpOptions, 1227, 0, 0};
constexpr ToolbarButton kSaveViewTool{kSaveView, kBmpSaveView, 1252, 0, 0};
constexpr ToolbarButton kZoomIn{611, kBmpZoomIn, 1214, 0, 0};
constexpr ToolbarButton kZoomOut{610, kBmpZoomOut, 1215, 0, 0};
constexpr ToolbarButton kMapSize{312, kBmpMapSize, 1241, 0, 0};
constexpr ToolbarButton kChangeMap{315, kBmpChangeMap, 1242, 0, 0};
constexpr ToolbarButton kLocationCheck{139, kBmpLocationCheck, 1243, 0, 0};
// The archive-CD viewer's Back: to the folder of the data CD a jump came from.
constexpr ToolbarButton kCdBack{723, kBmpBack, 1255, 0, 0};

struct Customised {
  // One slot more than a bar has buttons, so that even a full list of 25 has room for the closing
  // -1.
  std::int32_t list[kTbarMaxButtons + 1] = {-1};
  // Set only when a stored or newly saved list is to replace the default sets; the list alone does
  // not say so.
  bool in_force = false;
  bool loaded = false;
  int remembered_kind = 2;
  CustomTlbrDialogProc dialog = nullptr;
};

// A function-local static, built at first use, so every function here works on the same state.
Customised& customised() {
  static Customised c;
  return c;
}

bool no_genealogy_report() { return Feature_IsOff(kSwitchGenealogyReport); }
bool no_map() { return Feature_IsOff(kSwitchMap); }
bool any_switch() { return no_genealogy_report() || no_map(); }

// Removes both commands together whichever switch is off, while Tbar_Catalogue tests each switch
// separately. The set is taken by value, so the caller's copy keeps its rows.
ToolbarSet without_switched(ToolbarSet set) {
  std::erase_if(set, [](const ToolbarButton& b) {
    return b.command == kGenealogyReport || b.command == kMap;
  });
  return set;
}

// Readers of a set stop at the 0 command, so this must be the last step: a row added after it
// would not be reached.
ToolbarSet terminated(ToolbarSet set) {
  set.push_back(kEnd);
  return set;
}

ToolbarSet cd_set(bool with_timeline) {
  // A copy of the 219 row, since the catalogue is constant; the command stays the same and only
  // picture and tooltip change for a data CD. It is left out of the list below because it goes
  // last, after a gap.
  ToolbarButton cd = catalogue_row(219);
  cd.bitmap = kBmpCdTree;
  cd.tooltip = with_timeline ? 1212 : 1211;
  ToolbarSet set = rows({200, 201, 218, 202, 203, 247, 419, 204, 211, 207, 208, 420});
  if (with_timeline) {
    set.push_back(catalogue_row(246));
    set.push_back(catalogue_row(206));
  }
  set.push_back(kSeparator);
  set.push_back(cd);
  return set;
}

// The ranges depend on the numeric order of the kind ids: a new id placed inside one of them joins
// this group. The answer matters mainly for a data CD, where it selects set 3 instead of set 2,
// and it keeps the archive viewer's Back from being considered.
bool is_tree_or_report_kind(int kind) {
  if (kind >= kViewKindAncestorTree && kind <= kViewKindLabelsAndCards) return true;
  if (kind >= kViewKindKinshipRelationshipsOnly && kind <= kViewKindAlternateFactsReport)
    return true;
  if (kind >= kViewKindRegisterReport && kind <= kViewKindBookContents) return true;
  if (kind >= kViewKindHourglassTree && kind <= kViewKindMap) return true;
  return kind == kViewKindFanAncestorChart || kind == kViewKindFanDescendantChart ||
         kind == kViewKindFanHourglassChart || kind == kViewKindResearchJournal ||
         kind == kViewKindStandardPedigree;
}

bool in(int kind, std::initializer_list<int> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The tools of the vertical bar by view kind; empty for kinds that hide it.
ToolbarSet vertical_tools(int kind) {
  // The plain numbers here and below are view kind ids and must follow any renumbering. The first
  // match wins, so a kind added to two lists gets the tools of the earlier one.
  if (in(kind, {3, 4, 47, 48, 49, 51, 54, 61})) {  // trees
    return {kFormatTree, kItems,   kGenerations,  kTemplates, kBoxStyle,
            kTextFont,   kOptions, kSaveViewTool, kZoomIn,    kZoomOut};
  }
  if (kind == kViewKindAllInOneTree) {  // the all-in-one tree
    return {kItems, kGenerations, kTemplates, kBoxStyle, kTextFont, kOptions, kZoomIn, kZoomOut};
  }
  if (in(kind, {6, 24, 29, 31, 32})) {
    return {kFormatReport, kTextFont, kSaveViewTool, kZoomIn, kZoomOut};
  }
  if (in(kind, {25, 33, 34})) {
    return {kFormatReport, kIndividuals, kTextFont, kOptions, kSaveViewTool, kZoomIn, kZoomOut};
  }
  if (kind == kViewKindOutlineDescendantTree) {  // the outline, a tree
    return {kFormatTree, kItems,        kIndividuals, kGenerations, kTextFont,
            kOptions,    kSaveViewTool, kZoomIn,      kZoomOut};
  }
  if (kind == kViewKindCustomListReport) {
    return {kFormatReport, kItems, kIndividuals, kTextFont, kSaveViewTool, kZoomIn, kZoomOut};
  }
  if (in(kind, {26, 27, 28, 30, 35})) {
    return {kFormatReport, kIndividuals, kTextFont, kSaveViewTool, kZoomIn, kZoomOut};
  }
  if (in(kind, {41, 42, 43})) {
    return {kFormatReport, kGenerations, kTextFont, kOptions, kSaveViewTool, kZoomIn, kZoomOut};
  }
  if (kind == kViewKindFamilyGroupSheet)
    return {kItems, kTextFont, kSaveViewTool, kZoomIn, kZoomOut};
  if (kind == kViewKindCalendar)
    return {kItems, kIndividuals, kBoxStyle, kTextFont, kSaveViewTool, kZoomIn, kZoomOut};
  if (kind == kViewKindLabelsAndCards) {
    return {kItems, kIndividuals, kBoxStyle, kTextFont, kOptions, kSaveViewTool, kZoomIn, kZoomOut};
  }
  if (kind == kViewKindMap) {  // the map
    return {kFormatMap, kMapSize,       kChangeMap,    kItems,  kIndividuals,
            kTextFont,  kLocationCheck, kSaveViewTool, kZoomIn, kZoomOut};
  }
  if (kind == kViewKindTimeline) {  // the timeline
    return {kItems,    kIndividuals,  kFormatTree, kBoxStyle,
            kTextFont, kSaveViewTool, kZoomIn,     kZoomOut};
  }
  // The kinds from here on get no save-view tool at all, so save_view_allowed makes no difference
  // to them.
  if (kind == kViewKindBookContents) return {kTextFont, kZoomIn, kZoomOut};
  if (kind == kViewKindBookIndex) return {kOptions, kTextFont, kZoomIn, kZoomOut};
  if (kind == kViewKindKithseekReport || kind == kViewKindResearchJournal)
    return {kItemsVP, kTextFont, kZoomIn, kZoomOut};
  if (kind == kViewKindPicturePage) return {kZoomIn, kZoomOut};
  // An empty set is the signal to hide the vertical bar: Tbar_HasVerticalSet turns it into false
  // and Tbar_SetView then hides the window.
  return {};
}

// The save-view tool is left out where a view cannot be saved: a tree from a data CD, a file
// opened read-only, a privatized copy.
bool save_view_allowed(const ToolbarRec* rec) {
  const FrameDoc* doc = rec->doc;
  // Without a document or a file nothing forbids saving, so the answer is yes. The CD test comes
  // before the file test, so a CD tree is refused even when no file is attached.
  if (!doc) return true;
  if (doc->cd_tree_mode) return false;
  if (!doc->file) return true;
  return !DB_IsReadOnly(doc->file) && Prefs_GetFlag4000(doc->file) == 0;
}

void show_min_max(HWND bar, const ToolbarRec* rec) {
  if (HWND button = GetDlgItem(bar, kTbarMinMaxId)) {
    // The picture shows what a press would do, not the present state: a minimised bar gets the Max
    // picture.
    BmButton_SetText(button, Label(rec->minimised ? kBmpMax : kBmpMin));
  }
}

void usage_event(const char* group, const char* event) {
  // The event is added only when the group could be started.
  if (Aq_record_group_start(group)) Aq_record_group_add("Event", event);
}

}  // namespace

// The limits belong to the upper class: 799 gives 0, 800 and 1023 give 1, 1024 gives 2.
int Tbar_WidthClass(int width) { return width < 800 ? 0 : width < 1024 ? 1 : 2; }

void Tbar_Init() {
  // The bars start as a program does, remembering the Family Page: a frame made later in the
  // same process (the tests make many) must not show the tools of a view an earlier one had.
  customised().remembered_kind = kViewKindFamilyPage;
  // The bars are on when the setting is absent, as the default is 1. The custom list is loaded
  // even when they are off.
  Tbar_SetOn(Ini_GetBool(Label(kLabelOptions), Label(kLabelToolBar), 1) != 0);
  Tbar_LoadCustomization();
}

int Tbar_RememberedKind() { return customised().remembered_kind; }
bool Tbar_CustomInForce() { return customised().in_force; }
const std::int32_t* Tbar_CustomList() { return customised().list; }

ToolbarSet Tbar_DefaultSet(int type) {
  const bool switched = any_switch();
  // Types 2 and 3 are the data-CD sets. Any other number takes the default branch, so the 0 and 1
  // passed by Tbar_SelectSet give the same buttons.
  switch (type) {
    case 2: {
      ToolbarSet set = cd_set(true);
      return terminated(switched ? without_switched(set) : set);
    }
    case 3:
      return terminated(switched ? without_switched(cd_set(true)) : cd_set(false));
    default: {
      ToolbarSet set = rows({200, 437, 201, 218, 202, 203, 247, 419, 204, 211, 207, 208, 420, 421,
                             423, 229, 219, 361});
      return terminated(switched ? without_switched(set) : set);
    }
  }
}

ToolbarSet Tbar_VerticalSet(int view_kind) { return terminated(vertical_tools(view_kind)); }

bool Tbar_HasVerticalSet(int view_kind) { return !vertical_tools(view_kind).empty(); }

// Unlike the other sets this one has no closing 0 row; callers go by its size. It holds only
// buttons that are not switched off, so the customize dialog cannot offer the others.
ToolbarSet Tbar_Catalogue() {
  ToolbarSet set;
  const bool no_report = no_genealogy_report();
  const bool no_map_button = no_map();
  for (const ToolbarButton& b : kCatalogue) {
    if (no_report && b.command == kGenealogyReport) continue;
    if (no_map_button && b.command == kMap) continue;
    set.push_back(b);
  }
  return set;
}

ToolbarSet Tbar_BuildCustomSet() {
  Customised& c = customised();
  const ToolbarSet catalogue = Tbar_Catalogue();
  ToolbarSet set;
  bool missing = false;
  std::int32_t kept[kTbarMaxButtons + 1];
  int n = 0;
  // Each stored command has one of three outcomes. With the map switched off, the list 200, 9999,
  // 420 yields a set of just 200: 9999 is unknown and dropped for good, while 420 is hidden but
  // kept, so that it returns when the switch does.
  for (int i = 0; i < kTbarMaxButtons && c.list[i] != -1; ++i) {
    const std::int32_t command = c.list[i];
    auto row = std::find_if(catalogue.begin(), catalogue.end(),
                            [&](const ToolbarButton& b) { return b.command == command; });
    if (row != catalogue.end()) {
      set.push_back(*row);
      kept[n++] = command;
    } else if (catalogue_row(command).command == 0) {
      missing = true;  // no such button at all (a switched-off one is only left out)
    } else {
      kept[n++] = command;
    }
  }
  if (missing) {
    // Said once: the unknown commands leave the list, so the next view switch is quiet.
    kept[n] = -1;
    // Only the list in memory is shortened; the registry keeps the unknown commands, so a later
    // start reads them again. At most 25 commands plus the -1 are copied, which fits the 26 slots.
    std::copy(kept, kept + n + 1, c.list);
    MsgBox_StringId(GlobalWnd(), kStringMissingButton, MB_OK | MB_ICONEXCLAMATION);
  }
  return terminated(set);
}

ToolbarSet Tbar_SelectSet(HWND bar, int view_kind) {
  Customised& c = customised();
  // kViewKindNone means the view shown last. Any other kind is remembered here, before the bar is
  // checked, so a call for either bar changes what the next kViewKindNone means for both.
  if (view_kind == kViewKindNone) {
    view_kind = c.remembered_kind;
  } else {
    c.remembered_kind = view_kind;
  }
  const ToolbarRec* rec = Tbar_Record(bar);
  if (!rec) return terminated({});
  if (rec->vertical) {
    // A kind without vertical tools still gets a filled set, but the bar stays unseen because
    // Tbar_SetView hides it for such kinds.
    return Tbar_HasVerticalSet(view_kind) ? Tbar_VerticalSet(view_kind) : Tbar_DefaultSet(0);
  }
  const bool cd = rec->doc && rec->doc->cd_tree_mode;
  // Tested before the data-CD and custom cases, so a picture page has these four buttons whatever
  // else applies.
  if (view_kind == kViewKindPicturePage)
    return terminated(ToolbarSet{catalogue_row(437),
                                 {432, kBmpScrapbook, 1232, 0, 0},
                                 {106, kBmpPrint, 1233, 0, 0},
                                 {108, kBmpPrintSetup, 1234, 0, 0}});
  if (is_tree_or_report_kind(view_kind)) {
    if (cd) return Tbar_DefaultSet(3);
    return c.in_force ? Tbar_BuildCustomSet() : Tbar_DefaultSet(1);
  }
  if (cd) return Tbar_DefaultSet(2);
  ToolbarSet set = c.in_force ? Tbar_BuildCustomSet() : Tbar_DefaultSet(0);
  if (view_kind == kViewKindArchiveCdViewer) {
    // The viewer's own Back (to the data CD a jump left), which the viewer shows when it applies.
    set.pop_back();
    set.push_back(kSeparator);
    set.push_back(kCdBack);
    set = terminated(set);
  }
  return set;
}

void Tbar_SetView(HWND bar, int view_kind) {
  ToolbarRec* rec = Tbar_Record(bar);
  if (!rec) return;
  // Resolved separately because Tbar_SelectSet returns only the set, while the visibility of the
  // vertical bar further down needs the kind itself.
  const int kind = view_kind == kViewKindNone ? customised().remembered_kind : view_kind;
  const ToolbarSet set = Tbar_SelectSet(bar, view_kind);
  const int width_class = Tbar_WidthClass(rec->width);
  const bool custom = customised().in_force;
  const bool save_view = save_view_allowed(rec);
  std::memset(rec->buttons, 0, sizeof rec->buttons);
  rec->count = 0;
  for (const ToolbarButton& entry : set) {
    if (entry.command == 0 || rec->count == kTbarMaxButtons) break;
    // A custom bar shows all its buttons at any width. Otherwise, at width 799 the class is 0 and
    // the default set loses 218 and 204, whose least class is 1, so 18 buttons become 16.
    if (!custom && entry.min_class > width_class) continue;
    if (entry.command == kSaveView && !save_view) continue;
    // Skipped entries take no slot, so record index i and dialog id first_id + i always mean the
    // same button. Code that looks a button up by index relies on this match.
    rec->buttons[rec->count++] = entry;
  }
  for (int i = 0; i < kTbarMaxButtons; ++i) {
    HWND button = GetDlgItem(bar, rec->first_id + i);
    // The ids are consecutive, so the first one missing is the end of the row of buttons.
    if (!button) break;
    // Every check mark is cleared, including that of the current view; a caller that wants it
    // shown must set it again afterwards, as Tbar_Customize does.
    SendMessage(button, BM_SETCHECK, 0, 0);
    // A gap uses up a button of its own: hiding it leaves its place empty between its neighbours.
    if (i >= rec->count || rec->buttons[i].command == kTbarSeparator) {
      ShowWindow(button, SW_HIDE);
      continue;
    }
    BmButton_SetText(button, Label(rec->buttons[i].bitmap));
    ShowWindow(button, SW_SHOW);
  }
  if (rec->vertical) {
    ShowWindow(bar, Tbar_HasVerticalSet(kind) ? SW_SHOW : SW_HIDE);
    Tbar_PlaceVertical(bar);
    show_min_max(bar, rec);
  }
}

ToolbarCustomizeRec* Tbar_BuildCustomizeRec(HWND bar) {
  auto* rec = static_cast<ToolbarCustomizeRec*>(
      Far_Alloc(sizeof(ToolbarCustomizeRec), kErrCustomizeMemory));
  // The zeroes also end each name, since the copy below leaves the last byte alone, and they give
  // unused entries an empty bitmap handle for Tbar_FreeCustomizeRec.
  std::memset(rec, 0, sizeof *rec);
  const ToolbarSet catalogue = Tbar_Catalogue();
  std::size_t i = 0;
  for (; i < catalogue.size() && i < kTbarMaxButtons; ++i) {
    ToolbarButtonDef& e = rec->buttons[i];
    e.command = catalogue[i].command;
    // A text longer than the field keeps its first 49 characters.
    std::strncpy(e.name, Tbar_BalloonText(catalogue[i].tooltip), sizeof e.name - 1);
    e.bitmap = Bitmap_Load(Instance(), Label(catalogue[i].bitmap));
  }
  // The end mark is written only when there is room; a reader must also stop at kTbarMaxButtons.
  // The full catalogue has 24 rows, so the mark lands at index 24.
  if (i < kTbarMaxButtons) rec->buttons[i].command = -1;
  int n = 0;
  if (const ToolbarRec* bar_rec = Tbar_Record(bar)) {
    for (int b = 0; b < bar_rec->count && n < kTbarMaxButtons; ++b) {
      // Only real commands are passed on: a gap is -1, which would end the dialog's list early.
      // The list reflects what the bar now holds, so buttons left out for its width are missing
      // from it.
      if (bar_rec->buttons[b].command > 0) rec->toolbar[n++] = bar_rec->buttons[b].command;
    }
  }
  if (n < kTbarMaxButtons) rec->toolbar[n] = -1;
  rec->use_defaults = 0;
  return rec;
}

void Tbar_FreeCustomizeRec(ToolbarCustomizeRec** rec) {
  if (!rec || !*rec) return;
  // Goes over all entries, not just the filled ones, so it needs a record that was zeroed when
  // built.
  for (ToolbarButtonDef& e : (*rec)->buttons) Bitmap_Delete(&e.bitmap);
  void* block = *rec;
  Far_Free(&block);
  *rec = nullptr;
}

void Tbar_SaveCustomization(const ToolbarCustomizeRec* rec) {
  Customised& c = customised();
  HKEY key = nullptr;
  // The whole key goes first, because loading reads values until one is missing. If three buttons
  // replaced five without this, the old fourth and fifth would come back at the next start.
  if (CreateRegKey(HKEY_LOCAL_MACHINE, kStringRegistryKey, &key)) {
    CloseRegKey(key);
    DeleteRegKey(HKEY_LOCAL_MACHINE, kStringRegistryKey);
  }
  c.in_force = false;
  c.list[0] = -1;
  // With the defaults chosen, the work ends here: the stored list is gone and the default sets
  // apply at once. The same state remains if the key cannot be made again below.
  if (!rec || rec->use_defaults) return;
  if (!CreateRegKey(HKEY_LOCAL_MACHINE, kStringRegistryKey, &key)) return;
  int i = 0;
  for (; i < kTbarMaxButtons && rec->toolbar[i] != -1; ++i) {
    c.list[i] = rec->toolbar[i];
    WriteRegDword(key, kStringFirstValue + static_cast<unsigned>(i), rec->toolbar[i]);
  }
  // The loop stops at 25 at the latest, so this index is within the 26 slots.
  c.list[i] = -1;
  c.in_force = true;
  CloseRegKey(key);
}

void Tbar_LoadCustomization() {
  Customised& c = customised();
  c.in_force = false;
  c.list[0] = -1;
  HKEY key = nullptr;
  if (!CreateRegKey(HKEY_LOCAL_MACHINE, kStringRegistryKey, &key)) return;
  int n = 0;
  for (; n < kTbarMaxButtons; ++n) {
    int value = 0;
    // The first value that cannot be read ends the list, so positions must be stored without
    // holes.
    if (!ReadRegDword(key, kStringFirstValue + static_cast<unsigned>(n), &value)) break;
    c.list[n] = value;
  }
  c.list[n] = -1;
  // Finding no values at all means nothing was customised, and the default sets stay in use.
  c.in_force = n > 0;
  CloseRegKey(key);
}

// Until a dialog is set here, Tbar_Customize changes nothing and answers 0.
void Tbar_SetCustomizeDialog(CustomTlbrDialogProc dialog) { customised().dialog = dialog; }

int Tbar_Customize(HWND frame, HWND bar, int view_kind) {
  usage_event("File->Preferences", "Toolbar");
  ToolbarCustomizeRec* rec = Tbar_BuildCustomizeRec(bar);
  // Frees the record and its bitmaps on both ways out, cancelled or accepted. It holds the address
  // of the pointer, because Tbar_FreeCustomizeRec also sets that to null.
  struct Free {
    ToolbarCustomizeRec** rec;
    ~Free() { Tbar_FreeCustomizeRec(rec); }
  } free_rec{&rec};
  const CustomTlbrDialogProc dialog = customised().dialog;
  if (!dialog || !dialog(GlobalWnd() ? GlobalWnd() : frame, rec)) return 0;
  Tbar_SaveCustomization(rec);
  // The new list must be saved before this, as Tbar_SetView reads it back through Tbar_SelectSet.
  // The check mark follows because the refill clears it.
  Tbar_SetView(bar, view_kind);
  Tbar_SetViewChecked(bar, view_kind, 1);
  if (frame) {
    if (HWND view = reinterpret_cast<HWND>(SendMessage(frame, kMsgFrameWindowOf, 0, 0))) {
      // The frame is asked for its view window directly, but the rebuild is posted, so it runs
      // only once control is back in the message loop.
      PostMessage(view, kMsgViewRebuild, 0, 0);
    }
  }
  return 1;
}
