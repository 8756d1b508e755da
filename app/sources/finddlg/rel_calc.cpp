#include "app/sources/finddlg/rel_calc.h"

#include <algorithm>
#include <cstdio>

#include "app/familypage/ind_ndx.h"
#include "app/names/prefs_locale.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/family_queries.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/relationship/number_text.h"
#include "app/relationship/relationship_code.h"
#include "app/shell/frame/frame_state.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/store/family_file.h"
#include "app/trees/pedigree/pedigree_walk.h"
#include "app/trees/pedigree/relatives.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr std::int32_t kRelCalcNameFormat = 1;
constexpr DWORD kLowerCase = 0x100;
// The shortened formats a birth date is tried in before its text is cut: each format once, as
// the date layer shortens a format only so far.
constexpr std::uint16_t kRelCalcFormatSteps = 16;

bool is_person(FamilyFile* file, std::uint32_t id) {
  return file != nullptr && id != 0 && id < Ind_Limit(file) &&
         Ind_GetFlag(file, id, IND_DELETED) == 0;
}

std::uint32_t person_or_none(FamilyFile* file, std::uint32_t id) {
  return is_person(file, id) ? id : 0;
}

// The child of the marriage born first, other than `skip` (children in their order; an earlier
// birth date replaces the candidate).
std::uint32_t eldest_child(FamilyFile* file, std::uint32_t marriage, std::uint32_t skip) {
  std::uint32_t best = 0;
  PackedDate best_date = DateEmpty();
  const std::uint32_t n = Mrg_GetChildCount(file, marriage);
  for (std::uint32_t k = 1; k <= n; ++k) {
    const std::uint32_t child = Mrg_GetLink(file, marriage, MRG_CHILDREN, k);
    if (child == 0 || child == skip || !is_person(file, child)) continue;
    const PackedDate date = Ind_GetFactDate(file, child, IND_DATE_0);
    if (best == 0 || DateCompare(date, best_date) < 0) {
      best = child;
      best_date = date;
    }
  }
  return best;
}

// The common relative of a blood path recorded from the walk's root to `described`: the root when
// the path only goes down, `described` when it only goes up, else the ancestor `down` generations
// above `described` that the walk reached `up` generations above the root.
struct CommonSearch {
  const PedVisit* path;
  std::uint32_t found;
};

int common_visit(FamilyFile* file, std::uint32_t node, std::uint16_t depth, std::uint32_t, int,
                 void* data) {
  auto* s = static_cast<CommonSearch*>(data);
  if (depth < s->path->down) return kWalkContinue;
  if (!PedWalk_IsMarriageNode(file, node)) {
    for (const PedVisit* v = PedWalk_FindVisit(file, node, nullptr); v != nullptr;
         v = PedWalk_FindVisit(file, node, v)) {
      if (Visit_Class(*v) == kVisitClassBlood && v->down == 0 && v->up == s->path->up) {
        s->found = node;
        return kWalkStop;
      }
    }
  }
  return kWalkPrune;
}

std::uint32_t common_relative(FamilyFile* file, std::uint32_t root, std::uint32_t described,
                              const PedVisit* path) {
  if (path == nullptr || Visit_Class(*path) != kVisitClassBlood) return 0;
  if (path->up == 0) return root;
  if (path->down == 0) return described;
  CommonSearch search{path, 0};
  PedWalk_Run(file, described, kWalkAllLinks, common_visit, &search);
  return search.found;
}

std::string lower(std::string text) {
  for (char& c : text) c = Char_To(c, kLowerCase);
  return text;
}

std::string relationship_line(FamilyFile* file, std::uint32_t first, std::uint32_t second,
                              const RelationPath& path) {
  std::string words = Rel_DescribePath(file, second, path);
  if (DB_GetStringsMatch(file) != 0) words = lower(words);
  return osprintf_string(String_Load(kStrRelCalcIs), RelCalc_NameText(file, first).c_str(),
                         words.c_str(), RelCalc_NameText(file, second).c_str());
}

// Frees the visit hash on every way out of the calculation.
struct HashGuard {
  FamilyFile* file;
  ~HashGuard() { PedWalk_FreeHash(file); }
};

}  // namespace

std::uint32_t RelCalc_PickSecond(FamilyFile* file, std::uint32_t first, std::uint32_t current_mrg) {
  if (!is_person(file, first)) return 0;
  const std::uint32_t mrg = current_mrg;
  if (mrg != 0 && Mrg_GetKind(file, mrg, MRG_KIND) == 2) {
    if (const std::uint32_t spouse = person_or_none(file, Ind_GetSpouse(file, first, IND_SPOUSE))) {
      return spouse;
    }
  }
  if (const std::uint32_t father = person_or_none(file, Ind_GetFather(file, first, 1)))
    return father;
  if (const std::uint32_t mother = person_or_none(file, Ind_GetMother(file, first, 1)))
    return mother;
  if (mrg != 0) {
    const bool partner = Mrg_GetLink(file, mrg, MRG_HUSBAND, 1) == first ||
                         Mrg_GetLink(file, mrg, MRG_WIFE, 1) == first;
    if (partner) {
      if (const std::uint32_t child = eldest_child(file, mrg, 0)) return child;
    } else {
      const std::uint32_t n = Ind_CountMarriages(file, first);
      for (std::uint32_t k = 1; k <= n; ++k) {
        const std::uint32_t m = Ind_GetLink(file, first, IND_MARRIAGES, k);
        if (m != 0 && Mrg_GetChildCount(file, m) > 0) {
          if (const std::uint32_t child = eldest_child(file, m, 0)) return child;
          break;
        }
      }
    }
  }
  if (Ind_HasSiblings(file, first)) {
    if (const std::uint32_t parents = Ind_GetPreferredParents(file, first)) {
      if (const std::uint32_t sibling = eldest_child(file, parents, first)) return sibling;
    }
  }
  return first;
}

std::string RelCalc_NameText(FamilyFile* file, std::uint32_t individual) {
  if (!is_person(file, individual)) return {};
  const char* name = Ind_FormatName(file, individual, 0, kRelCalcNameFormat, 0, 0);
  std::string text = name != nullptr ? name : "";
  if (text.size() > static_cast<std::size_t>(kRelCalcNameChars)) text.resize(kRelCalcNameChars);
  return text;
}

std::string RelCalc_BirthText(FamilyFile* file, std::uint32_t individual) {
  if (!is_person(file, individual)) return {};
  const PackedDate birth = Ind_GetFactDate(file, individual, IND_DATE_0);
  if (birth == DateEmpty()) return {};
  const DateFormatWord base = Prefs_GetDateFormat(file);
  char text[kRelCalcBirthChars + 1] = "";
  DateFormatWord tried = base;
  for (std::uint16_t steps = 0; steps <= kRelCalcFormatSteps && text[0] == 0; ++steps) {
    const DateFormatWord format = steps == 0 ? base : DateNewFormat(base, steps, 0, nullptr);
    if (steps > 0 && format == tried) break;
    tried = format;
    DateToStringFormat(file, date_low(birth), date_high(birth), text, sizeof text, format);
  }
  if (text[0] == 0) {
    // No format fits: the full text, cut.
    char full[256] = "";
    DateToStringFormat(file, date_low(birth), date_high(birth), full, sizeof full, base);
    std::snprintf(text, sizeof text, "%s", full);
  }
  if (text[0] == 0) return {};
  return osprintf_string(String_Load(kStrRelCalcBorn), text);
}

RelCalcResult RelCalc_Calculate(FamilyFile* file, std::uint32_t first, std::uint32_t second) {
  RelCalcResult out;
  first = person_or_none(file, first);
  second = person_or_none(file, second);
  if (first == 0 || second == 0) return out;
  if (first == second) {
    const std::string name = RelCalc_NameText(file, first);
    out.relationship = osprintf_string(String_Load(kStrRelCalcSame), name.c_str(), name.c_str());
    return out;
  }
  HashGuard guard{file};
  PedWalk_Mark(file, second, 0, 0, 0, false, true);
  const PedVisit* found = PedWalk_FindVisit(file, first, nullptr);
  bool have_path = found != nullptr;
  RelationPath path{};
  std::uint32_t common = 0;
  if (found != nullptr) {
    path = {first, found->up, found->down, found->flags};
    common = common_relative(file, second, first, found);
    out.relationship = relationship_line(file, first, second, path);
  }
  if (common == 0) {
    // The other way round: the walk from the first individual may name the relative.
    PedWalk_FreeHash(file);
    PedWalk_Mark(file, first, 0, 0, 0, false, true);
    if (const PedVisit* back = PedWalk_FindVisit(file, second, nullptr); back != nullptr) {
      common = common_relative(file, first, second, back);
      if (!have_path) {
        path = {first, back->down, back->up, back->flags};
        out.relationship = relationship_line(file, first, second, path);
        have_path = true;
      } else {
        path.up = back->down;
        path.down = back->up;
      }
    }
  }
  if (!have_path) {
    out.relationship =
        osprintf_string(String_Load(kStrRelCalcNone), RelCalc_NameText(file, first).c_str(),
                        RelCalc_NameText(file, second).c_str());
    return out;
  }
  if ((path.flags & kPathLinkMask) == kLinkBlood) {
    char civil[kRomanTextSize] = "";
    Number_ToRoman(civil, std::uint32_t{path.up} + path.down);
    char canon[16] = "";
    std::snprintf(canon, sizeof canon, "%d", static_cast<int>(std::max(path.up, path.down)));
    out.degrees = osprintf_string(String_Load(kStrRelCalcDegrees), civil, canon);
  }
  if (common != 0 && common != first && common != second) {
    out.commonLabel = String_Load(kStrRelCalcCommon);
    out.commonName = RelCalc_NameText(file, common);
    out.commonBirth = RelCalc_BirthText(file, common);
  }
  return out;
}

namespace {

// The request of the dialog that is open (the calculator is modal: one at a time).
RelCalcRequest* g_relcalc = nullptr;

FamilyFile* file_of(const RelCalcRequest* r) {
  return r != nullptr && r->document != nullptr ? r->document->file : nullptr;
}

void show_person(HWND dialog, FamilyFile* file, std::uint32_t individual, int name, int birth) {
  SetDlgItemText(dialog, name, RelCalc_NameText(file, individual).c_str());
  SetDlgItemText(dialog, birth, RelCalc_BirthText(file, individual).c_str());
}

void calculate(HWND dialog, RelCalcRequest* r) {
  for (int id : {kRelCalcRelationship, kRelCalcDegrees, kRelCalcCommonLabel, kRelCalcCommonName,
                 kRelCalcCommonBirth}) {
    SetDlgItemText(dialog, id, "");
  }
  RelCalcResult result;
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { result = RelCalc_Calculate(file_of(r), r->first, r->second); });
  if (code != 0) {
    if (ErrorLevel(code) >= 5) ErrorLongJmp(code);
    ErrorClear();
    EndDialog(dialog, 0);
    return;
  }
  SetDlgItemText(dialog, kRelCalcRelationship, result.relationship.c_str());
  SetDlgItemText(dialog, kRelCalcDegrees, result.degrees.c_str());
  SetDlgItemText(dialog, kRelCalcCommonLabel, result.commonLabel.c_str());
  SetDlgItemText(dialog, kRelCalcCommonName, result.commonName.c_str());
  SetDlgItemText(dialog, kRelCalcCommonBirth, result.commonBirth.c_str());
}

void change(HWND dialog, RelCalcRequest* r, bool first) {
  if (r->document == nullptr || file_of(r) == nullptr) return;
  IndNdxRequest index;
  IndNdx_InitRequest(&index, r->document);
  index.hwndParent = dialog;
  std::uint32_t& who = first ? r->first : r->second;
  index.individual = who;
  if (IndNdx_Box(&index) == kIndNdxChosen) {
    who = index.individual;
    show_person(dialog, file_of(r), who, first ? kRelCalcName1 : kRelCalcName2,
                first ? kRelCalcBirth1 : kRelCalcBirth2);
    calculate(dialog, r);
  }
}

INT_PTR relcalc_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  RelCalcRequest* r = g_relcalc;
  if (r == nullptr) return FALSE;
  if (message == WM_INITDIALOG) {
    r->dialog = dialog;
    show_person(dialog, file_of(r), r->first, kRelCalcName1, kRelCalcBirth1);
    show_person(dialog, file_of(r), r->second, kRelCalcName2, kRelCalcBirth2);
    calculate(dialog, r);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK:
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
    case kRelCalcChange1:
      change(dialog, r, true);
      return TRUE;
    case kRelCalcChange2:
      change(dialog, r, false);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int RelCalc_Command(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  if (state == nullptr || state->current.file == nullptr) return 0;
  RelCalcRequest request;
  request.document = &state->current;
  FamilyFile* file = state->current.file;
  request.first = person_or_none(file, state->current.current_ind);
  request.second = RelCalc_PickSecond(file, request.first, state->current.current_mrg);
  // The walk marks relatives with the search's own mark: the search ends first.
  FindDlg_Open(&state->search, state->view_window, file, kFindClose, kFindKindNone);
  struct Open {
    RelCalcRequest* outer = g_relcalc;
    ~Open() { g_relcalc = outer; }
  } open;
  g_relcalc = &request;
  return static_cast<int>(
      GvxDlg_Box("GVXDlgRelationshipCalculator", frame, nullptr, relcalc_proc, 0));
}
