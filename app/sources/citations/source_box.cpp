// The source citation dialog: the citations of one fact value, one at a time (n of m, m + 1 a
// new one not stored yet). The citation's master source follows the title typed: an existing
// source is found, a new one made with the title alone, or the current one renamed. The
// footnote counts as generated while it equals the text made from the fields; a generated
// footnote is stored empty, so that it follows later changes of the source.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/familypage/fast_field.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_state.h"
#include "app/sources/citations/source_dialogs.h"
#include "app/sources/citations/source_work.h"
#include "app/sources/footnote.h"
#include "app/sources/src_images.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/nls.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

// Source_Box checks its arguments, packs them into a SourceDlgRequest and runs the dialog, whose
// messages reach on_init, on_command and cit_on_destroy. The state between messages lives in the
// single SourceWork that Source_Work() returns: fields shown, fields as loaded, the number and
// count, and the edit box last entered. show_citation fills it from the file. Leaving a box runs
// field_check, which brings source and footnote into line, and save_citation writes the result
// back. Commands that move to another citation must run field_check, then save_citation, then
// show_citation, since the last one clears the work fields.
constexpr const char* kSourceTemplate = "GVXDlgSource";
constexpr unsigned kStringCaption = 4270;
constexpr unsigned kStringPosition = 4568;
constexpr unsigned kStringAnd = 16452;
constexpr unsigned kMsgRename = 4550;
constexpr unsigned kMsgDetach = 4552;
constexpr unsigned kMsgDelete = 4553;
constexpr unsigned kMsgDoesNotFit = 4555;
constexpr unsigned kMsgEmpty = 4561;
constexpr unsigned kMsgOtherSource = 4562;
constexpr unsigned kMsgTitleTaken = 4564;
constexpr unsigned kMsgRestore = 4565;
// These limits serve twice: on_init sets them on the edit boxes, and the reads of those boxes pass
// the same values.
constexpr int kTitleLimit = 150;
constexpr int kPageLimit = 256;
constexpr int kTextLimit = 2000;
constexpr int kFootnoteLimit = 3200;

bool is_marriage_field(FamilyFile* file, unsigned field) {
  return Field_GetRecordClass(file, field) == kRecordClassMarriage;
}

// A nonzero marriage selects the marriage record, otherwise the individual is counted. The number
// n given to the get, replace and delete calls counts within this same list, so record, field
// code, value and list id must agree among them.
std::uint32_t cit_count(const SourceDlgRequest* r) {
  const auto code = static_cast<FIELDCODE>(r->citationField);
  return r->marriage != 0
             ? Citation_CountMrg(r->file, r->marriage, code, r->value, kCitationListDialog)
             : Citation_CountInd(r->file, r->individual, code, r->value, kCitationListDialog);
}

// Source_Box sets the individual to 0 for a marriage fact, so the result is 0 there.
std::uint32_t owner_of_texts(const SourceDlgRequest* r) { return r->individual; }

// The footnote the fields make: full form, with the citation text when the box is ticked.
std::string generate(const SourceWork& w, int* cut) {
  // The formatter writes into a zero-filled buffer of fixed size, and the string is then cut back
  // to its terminator. Without that step its length would stay kFootnoteUnits, with trailing
  // nulls.
  std::string out(kFootnoteUnits, '\0');
  const int result =
      Citation_FormatFootnoteText(out.data(), w.src.author.c_str(), w.src.title.c_str(),
                                  w.src.pubfacts.c_str(), w.cit.page.c_str(), w.cit.text.c_str(),
                                  w.src.media.c_str(), w.cit.include ? kFootnoteWithText : 0u);
  // The formatter's result goes out unchanged; regenerate treats any nonzero value as a text that
  // did not fit. Callers that just compare texts pass null and show no message.
  if (cut != nullptr) *cut = result;
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Equality is decided by the locale's comparison and not byte by byte; this wrapper's 0 means
// equal.
bool same_text(const std::string& a, const std::string& b) {
  return Locale_StringCompare(Locale_Id(), 0, a.c_str(), -1, b.c_str(), -1) == 0;
}

// The citation's own controls into the work fields (the title only moves through its check).
void read_citation(HWND dialog, SourceWork& w) {
  w.cit.text = Source_NoBlankOnly(Source_BoxText(dialog, kSrcCitationText, kTextLimit));
  w.cit.page = Source_BoxText(dialog, kSrcPage, kPageLimit);
  w.cit.footnote = Source_NoBlankOnly(Source_BoxText(dialog, kSrcFootnote, kFootnoteLimit));
  w.cit.include = IsDlgButtonChecked(dialog, kSrcInclude) == BST_CHECKED;
}

// The footnote shown is the generated one: made from the fields as they are, or as they were
// when it was last made (a field changed since has not been taken yet).
bool footnote_is_generated(HWND dialog, SourceWork& w) {
  // The boxes are read into w.cit as a side effect. Callers that are about to change the source
  // ask this first and keep the answer, because afterwards the fields would make a different text
  // than the one on screen.
  read_citation(dialog, w);
  return same_text(w.cit.footnote, generate(w, nullptr)) ||
         same_text(w.cit.footnote, w.last_generated);
}

void show_footnote(HWND dialog, SourceWork& w) {
  SetDlgItemText(dialog, kSrcFootnote, w.cit.footnote.c_str());
}

// The view button is just switched off here, when there is no footnote. Switching it on is left to
// button_states, which knows whether the citation has pictures.
void image_buttons(HWND dialog, const SourceDlgRequest* r, const SourceWork& w) {
  Source_Enable(dialog, kSrcAddImage, !w.cit.footnote.empty() && r->readOnly == 0);
  if (w.cit.footnote.empty()) Source_Enable(dialog, kSrcViewImage, false);
}

void regenerate(HWND dialog, const SourceDlgRequest* r, SourceWork& w) {
  // The controls are read again first, so they must already show the current citation; values held
  // just in w.cit are overwritten here.
  read_citation(dialog, w);
  int cut = 0;
  w.cit.footnote = generate(w, &cut);
  // Remembering the text made is what lets refresh recognise it later, after a field has changed
  // and the fields no longer produce it.
  w.last_generated = w.cit.footnote;
  show_footnote(dialog, w);
  Source_Enable(dialog, kSrcRestore, false);
  image_buttons(dialog, r, w);
  if (cut != 0) MsgBox_StringId(dialog, kMsgDoesNotFit, MB_OK | MB_ICONEXCLAMATION);
}

// After a field changed: a generated footnote follows the fields, one written by hand stays and
// Restore footnote is offered.
void refresh(HWND dialog, const SourceDlgRequest* r, SourceWork& w) {
  // w.cit must hold the current fields and footnote before this call, so handlers run
  // read_citation first.
  const std::string made = generate(w, nullptr);
  // Two comparisons are needed. Say the footnote was made with page 5 and the page is now 6: the
  // new text differs from the one shown, but the one shown still equals last_generated, so it is
  // made again. A footnote changed by hand matches neither and is kept.
  if (same_text(w.cit.footnote, made) || same_text(w.cit.footnote, w.last_generated)) {
    regenerate(dialog, r, w);
  } else {
    Source_Enable(dialog, kSrcRestore, r->readOnly == 0);
  }
  image_buttons(dialog, r, w);
}

void source_buttons(HWND dialog, const SourceDlgRequest* r, const SourceWork& w) {
  // A title typed but not stored yet is a source too: the editor makes it.
  const bool has_source = w.source != 0 || !w.src.title.empty();
  Source_Enable(dialog, kSrcEditMaster, has_source);
  // For a read-only file the Find button is left alone, as button_states switches it off
  // afterwards.
  if (r->readOnly != 0) return;
  Source_Enable(dialog, kSrcFind, MasterSource_Count(r->file) != 0);
}

void button_states(HWND dialog, const SourceDlgRequest* r, const SourceWork& w) {
  // With m = 3 and n = 4, the new citation, back is true and more is false. With an empty list, m
  // = 0 and n = 1, both are false.
  const bool more = w.n < w.m;
  const bool back = w.n > 1;
  for (int id : {kSrcNext, kSrcNextLabel, kSrcFinal, kSrcFinalLabel}) {
    Source_Enable(dialog, id, more);
  }
  for (int id : {kSrcPrev, kSrcPrevLabel, kSrcFirst, kSrcFirstLabel}) {
    Source_Enable(dialog, id, back);
  }
  const bool stored = w.n <= w.m;
  const bool writable = r->readOnly == 0;
  Source_Enable(dialog, kSrcAddImage, stored && writable);
  Source_Enable(dialog, kSrcViewImage,
                stored && Citation_HasAttachment(r->file, w.n, kCitationListDialog));
  Source_Enable(dialog, kSrcDelete, stored && writable);
  source_buttons(dialog, r, w);
  // This must come last, because the calls above may have enabled some of the same buttons. The
  // master source button and the view button are not in the list, so both can still be used for
  // reading.
  if (!writable) {
    for (int id : {kSrcNew, kSrcDelete, kSrcFind, kSrcTitle, kSrcTitleLabel, kSrcPage,
                   kSrcPageLabel, kSrcTextLabel, kSrcCitationText, kSrcInclude, kSrcRestore,
                   kSrcFootnoteLabel, kSrcFootnoteLabel2, kSrcFootnote, kSrcAddImage}) {
      Source_Enable(dialog, id, false);
    }
  }
}

std::string person_name(FamilyFile* file, std::uint32_t person) {
  return person != 0 ? std::string(Ind_GetFactText(file, person, IND_NAME, 0)) : std::string();
}

void set_caption(HWND dialog, const SourceDlgRequest* r, const SourceWork& w) {
  // The larger of the two numbers is the total, so a new citation after two stored ones reads as 3
  // of 3 and not 3 of 2.
  const std::string position =
      osprintf_string(String_Load(kStringPosition), unsigned{w.n}, unsigned{std::max(w.m, w.n)});
  // The value number shows from the second value on.
  const std::string label = Fact_LabelText(r->file, r->individual, r->marriage, r->field, 1, 0, 0,
                                           r->value > 0 ? 1 : 0, r->value);
  std::string caption = osprintf_string(String_Load(kStringCaption), position, label);
  if (r->marriage == 0) {
    caption += person_name(r->file, r->individual);
  } else {
    const std::string husband =
        person_name(r->file, Mrg_GetLink(r->file, r->marriage, MRG_HUSBAND, 1));
    const std::string wife = person_name(r->file, Mrg_GetLink(r->file, r->marriage, MRG_WIFE, 1));
    caption += husband;
    // The joining word appears just when both names are there; a marriage with one partner known
    // shows that name alone.
    if (!husband.empty() && !wife.empty()) caption += String_Load(kStringAnd);
    caption += wife;
  }
  SetWindowText(dialog, caption.c_str());
}

void show_citation(HWND dialog, SourceDlgRequest* r, std::uint32_t n) {
  SourceWork& w = Source_Work();
  // 1. Everything cleared.
  SourceWork_ClearSource(w);
  w.cit = CitationFields{};
  w.cit_loaded = CitationFields{};
  w.cit_source_loaded = 0;
  w.citation_images = 0;
  w.citation_images_loaded = 0;
  w.last_generated.clear();
  // 2. The count and the number shown.
  const std::uint32_t m = std::min<std::uint32_t>(cit_count(r), 0xFFFE);
  // Callers may pass a number out of range. With m = 3, a 0 becomes 1 and a 9 becomes 4, the new
  // citation.
  n = std::clamp<std::uint32_t>(n == 0 ? 1 : n, 1, m + 1);
  w.m = static_cast<std::uint16_t>(m);
  w.n = static_cast<std::uint16_t>(n);
  // 3. The citation and its master source.
  if (n <= m) {
    std::u16string text(kCitationTextUnits, u'\0');
    std::u16string page(kCitationPageUnits, u'\0');
    std::u16string footnote(kCitationFootnoteUnits, u'\0');
    std::u16string flag(kCitationFlagUnits, u'\0');
    std::uint32_t source = 0;
    std::uint32_t images = 0;
    const auto code = static_cast<FIELDCODE>(r->citationField);
    if (r->marriage != 0) {
      Citation_GetNthMrg(r->file, r->marriage, code, n, &source, text.data(), page.data(),
                         footnote.data(), flag.data(), r->value, &images, kCitationListDialog);
    } else {
      Citation_GetNthInd(r->file, r->individual, code, n, &source, text.data(), page.data(),
                         footnote.data(), flag.data(), r->value, &images, kCitationListDialog);
    }
    w.cit.text = Source_Narrow(text.c_str());
    w.cit.page = Source_Narrow(page.c_str());
    w.cit.footnote = Source_Narrow(footnote.c_str());
    w.cit.include = flag[0] == kCitationIncludeText;
    w.citation_images = images;
    w.citation_images_loaded = images;
    // The copy is taken before step 7 fills in a generated footnote. A footnote stored empty thus
    // stays empty here, and matches the emptied one that save_citation compares with it.
    w.cit_loaded = w.cit;
    w.cit_source_loaded = source;
    if (source != 0) SourceWork_ReadSource(r->file, w, source);
  }
  // 5. The controls.
  w.is_new = m < n;
  // The controls are filled before step 7, since regenerate reads them back; in the other order it
  // would take the texts of the citation shown before.
  SetDlgItemText(dialog, kSrcTitle, w.src.title.c_str());
  SetDlgItemText(dialog, kSrcCitationText, w.cit.text.c_str());
  SetDlgItemText(dialog, kSrcPage, w.cit.page.c_str());
  show_footnote(dialog, w);
  // A new citation starts with the box ticked; a stored one shows its own flag.
  CheckDlgButton(dialog, kSrcInclude, w.is_new || w.cit.include ? BST_CHECKED : BST_UNCHECKED);
  w.cit.include = w.is_new || w.cit.include;
  if (w.is_new) w.cit_loaded.include = true;
  // 6. The caption.
  set_caption(dialog, r, w);
  // 7. An empty footnote shows the generated one.
  if (w.cit.footnote.empty()) {
    regenerate(dialog, r, w);
  } else {
    // The fields' own text becomes the reference for later changes. If the stored footnote equals
    // it, refresh treats it as generated; if not, it is kept and Restore is offered.
    w.last_generated = generate(w, nullptr);
    refresh(dialog, r, w);
  }
  // 8. The buttons and the focus.
  button_states(dialog, r, w);
  SetFocus(GetDlgItem(dialog, kSrcTitle));
  // Set by hand because no focus notification arrives when the title box already has the focus.
  // The title is then checked at the next field_check.
  w.last_field = kSrcTitle;
}

void put_back_title(HWND dialog, const SourceWork& w) {
  // w.src.title still holds the title from before the edit, as title_check calls this before it
  // changes the source fields.
  SendDlgItemMessage(dialog, kSrcTitle, EM_LIMITTEXT, kTitleLimit, 0);
  SetDlgItemText(dialog, kSrcTitle, w.src.title.c_str());
  SetFocus(GetDlgItem(dialog, kSrcTitle));
}

// The citation's master source follows its title. False when the title must be typed again.
bool title_check(HWND dialog, SourceDlgRequest* r) {
  SourceWork& w = Source_Work();
  FamilyFile* file = r->file;
  // Asked before anything below touches the source, and used at the end to decide whether the
  // footnote is made again.
  const bool generated = footnote_is_generated(dialog, w);
  const std::string typed = Source_BoxText(dialog, kSrcTitle, kTitleLimit);
  // take means that the typed title picks the source anew. It is true at once when no source is
  // bound; otherwise the answers below decide.
  bool take = w.source == 0;
  if (w.source != 0) {
    const std::string old = w.src.title;
    if (!typed.empty() && MasterSource_CompareTitles(file, typed.c_str(), old.c_str()) == 0) {
      // The same title: nothing to decide.
    } else if (!typed.empty()) {
      // Yes renames the bound source, No leaves that source as it is and looks up the typed title
      // instead, and Cancel puts the old title back and reports failure.
      const int answer =
          MsgBox_StringId(dialog, kMsgRename, MB_YESNOCANCEL | MB_ICONQUESTION, typed, old);
      if (answer == IDYES) {
        const std::u16string wide_new = Source_Widen(typed);
        // A rename to a title that another lookup already finds is refused, so a rename does not
        // give two sources one title.
        if (MasterSource_FindByTitle(file, wide_new.c_str()) != 0) {
          MsgBox_StringId(dialog, kMsgTitleTaken, MB_OK | MB_ICONEXCLAMATION, typed);
          put_back_title(dialog, w);
          return false;
        }
        SourceWork_Retitle(file, w, typed, owner_of_texts(r));
      } else if (answer == IDNO) {
        take = true;
      } else {
        put_back_title(dialog, w);
        return false;
      }
    } else {
      if (MsgBox_StringId(dialog, kMsgDetach, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        put_back_title(dialog, w);
        return false;
      }
      take = true;
    }
  }
  // 3. No title: no master source.
  if (typed.empty()) {
    // This is reached with an empty box either because no source was bound or because the user
    // agreed to detach it.
    SourceWork_ClearSource(w);
    source_buttons(dialog, r, w);
    if (generated) regenerate(dialog, r, w);
    return true;
  }
  // 4. The source named by the title, found or made.
  FastField_AddCurrentText(GetDlgItem(dialog, kSrcTitle));
  if (take) {
    // The old source's author, publication facts and other texts must go first; a title not found
    // below would otherwise carry them into the new source.
    SourceWork_ClearSource(w);
    const std::u16string wide = Source_Widen(typed);
    const std::uint32_t found = MasterSource_FindByTitle(file, wide.c_str());
    if (found != 0) {
      SourceWork_ReadSource(file, w, found);
    } else {
      // The new source is made by the save of the citation, so that a dialog cancelled after
      // the title was typed leaves no source behind.
      w.src.title = typed;
    }
  }
  source_buttons(dialog, r, w);
  Source_Enable(dialog, kSrcEditMaster, true);
  if (generated) regenerate(dialog, r, w);
  return true;
}

void leave_footnote(HWND dialog, SourceDlgRequest* r) {
  SourceWork& w = Source_Work();
  const std::string typed =
      Source_NoBlankOnly(Source_BoxText(dialog, kSrcFootnote, kFootnoteLimit));
  // Emptying the box is a second way back to the generated footnote, besides the Restore button.
  if (typed.empty()) {
    regenerate(dialog, r, w);
    return;
  }
  read_citation(dialog, w);
  w.cit.footnote = typed;
  refresh(dialog, r, w);
}

bool field_check(HWND dialog, SourceDlgRequest* r) {
  SourceWork& w = Source_Work();
  // The checks show message boxes and move the focus, which sends focus notifications back to
  // on_command and from there to here. The guard makes such a nested call return at once, so that
  // no question is asked twice.
  if (w.guard) return true;
  w.guard = true;
  bool ok = true;
  switch (w.last_field) {
    case kSrcTitle:
      // The title of a read-only citation is not checked, so no rename or detach question can come
      // up.
      ok = r->readOnly != 0 || title_check(dialog, r);
      break;
    case kSrcPage:
    case kSrcCitationText:
      read_citation(dialog, w);
      refresh(dialog, r, w);
      break;
    case kSrcFootnote:
      leave_footnote(dialog, r);
      break;
    default:
      break;
  }
  // Once checked, the box is forgotten. A button pressed after the box lost the focus finds 0 here
  // and goes straight on with its own work.
  w.last_field = 0;
  w.guard = false;
  return ok;
}

// Stores the citation shown; false when it could not be stored (the user was told).
bool save_citation(HWND dialog, SourceDlgRequest* r) {
  SourceWork& w = Source_Work();
  // Read-only counts as success, so that paging and closing go on without writing.
  if (r->readOnly != 0) return true;
  read_citation(dialog, w);
  CitationFields stored = w.cit;
  // stored is the copy meant for the file, while w.cit keeps the text on screen. The comparison
  // uses the fields as they are now.
  if (same_text(stored.footnote, generate(w, nullptr))) stored.footnote.clear();
  const bool empty = w.src.title.empty() && w.src.author.empty() && w.src.pubfacts.empty() &&
                     w.cit.text.empty() && w.cit.page.empty() && w.cit.footnote.empty();
  // A stored citation cannot be emptied by saving; false keeps the dialog on it. An empty new one
  // falls through, nothing is written, and is_new stays true, which the picture commands test
  // afterwards.
  if (empty && !w.is_new) {
    MsgBox_StringId(dialog, kMsgEmpty, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  FamilyFile* file = r->file;
  bool ok = true;
  if (!empty) {
    // The source is saved before the citation because its id is part of the citation and of the
    // comparison below. A title not yet stored gets its id here.
    const std::uint32_t source =
        SourceWork_SaveSource(file, w, r->marriage != 0 ? 0 : owner_of_texts(r));
    // Paging through citations saves each one it leaves, so this test avoids rewriting those that
    // did not change. A new citation is written in any case.
    const bool unchanged = !w.is_new && stored == w.cit_loaded && source == w.cit_source_loaded &&
                           w.citation_images == w.citation_images_loaded;
    if (!unchanged) {
      const std::u16string text = Source_Widen(stored.text);
      const std::u16string page = Source_Widen(stored.page);
      const std::u16string footnote = Source_Widen(stored.footnote);
      const char16_t flag[2] = {
          stored.include ? static_cast<char16_t>(kCitationIncludeText) : u'\0', u'\0'};
      const auto code = static_cast<FIELDCODE>(r->citationField);
      const bool mrg = r->marriage != 0;
      const std::uint32_t id = mrg ? r->marriage : r->individual;
      if (w.is_new) {
        // The fit is asked before the write, and a no skips the write. Either call can set ok to
        // false, which leads to the same message at the end.
        ok = mrg ? Citation_FitsMrg(file, id, code, source, text.c_str(), page.c_str(),
                                    footnote.c_str(), flag, r->value, w.citation_images,
                                    kCitationListDialog)
                 : Citation_FitsInd(file, id, code, source, text.c_str(), page.c_str(),
                                    footnote.c_str(), flag, r->value, w.citation_images,
                                    kCitationListDialog);
        if (ok) {
          ok = mrg ? Citation_SetMrg(file, id, code, source, text.c_str(), page.c_str(),
                                     footnote.c_str(), flag, r->value, w.citation_images,
                                     kCitationListDialog)
                   : Citation_SetInd(file, id, code, source, text.c_str(), page.c_str(),
                                     footnote.c_str(), flag, r->value, w.citation_images,
                                     kCitationListDialog);
        }
        if (!ok) {
          // No citation took over the picture list of a failed new one, so it is freed here. A
          // failed replacement leaves its list alone.
          SrcImages_Free(file, &w.citation_images);
        } else {
          // The number shown now counts as stored: with m = 2 and n = 3, m becomes 3. A second
          // save, such as the one after adding a picture, then replaces number 3 and adds no
          // further one.
          ++w.m;
          w.is_new = false;
        }
      } else {
        ok = mrg ? Citation_FitsReplaceMrg(file, id, code, w.n, source, text.c_str(), page.c_str(),
                                           footnote.c_str(), flag, r->value, w.citation_images,
                                           kCitationListDialog)
                 : Citation_FitsReplaceInd(file, id, code, w.n, source, text.c_str(), page.c_str(),
                                           footnote.c_str(), flag, r->value, w.citation_images,
                                           kCitationListDialog);
        if (ok) {
          ok = mrg ? Citation_ReplaceMrg(file, id, code, w.n, source, text.c_str(), page.c_str(),
                                         footnote.c_str(), flag, r->value, w.citation_images,
                                         kCitationListDialog)
                   : Citation_ReplaceInd(file, id, code, w.n, source, text.c_str(), page.c_str(),
                                         footnote.c_str(), flag, r->value, w.citation_images,
                                         kCitationListDialog);
        }
      }
      if (ok) {
        // The loaded copies move on to what was just written, so that the next save compares with
        // the file's present state.
        w.cit_loaded = stored;
        w.cit_source_loaded = source;
        w.citation_images_loaded = w.citation_images;
      }
    }
  }
  FactsCard_UpdateSourceMark(file, r->individual, r->marriage, r->field, r->value, r->owner,
                             r->marker);
  if (!ok) MsgBox_StringId(dialog, kMsgDoesNotFit, MB_OK | MB_ICONEXCLAMATION);
  return ok;
}

void on_find(HWND dialog, SourceDlgRequest* r) {
  SourceWork& w = Source_Work();
  const bool generated = footnote_is_generated(dialog, w);
  const std::string typed = Source_BoxText(dialog, kSrcTitle, kTitleLimit);
  std::uint32_t start = 0;
  if (!typed.empty()) {
    const std::u16string wide = Source_Widen(typed);
    // The list opens where the typed title would stand among the sources. A negative position, or
    // an empty box, leaves start at 0.
    const std::int32_t position = MasterSource_InsertPos(r->file, wide.c_str());
    if (position >= 0) start = MasterSource_At(r->file, static_cast<std::uint32_t>(position));
  }
  SrcNdxRequest index;
  SrcNdx_InitRequest(&index, dialog, r->file, start);
  if (SrcNdx_Box(&index) != 1 || index.selected == 0) return;
  std::uint32_t chosen = index.selected;
  if (start != 0 && chosen != start &&
      MsgBox_StringId(dialog, kMsgOtherSource, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
    chosen = start;
  }
  SourceWork_ReadSource(r->file, w, chosen);
  // The box must show the chosen source's title. Were the old text left there, the next
  // title_check would see a difference and ask about renaming.
  SetDlgItemText(dialog, kSrcTitle, w.src.title.c_str());
  if (generated) regenerate(dialog, r, w);
  Source_Enable(dialog, kSrcEditMaster, true);
  Source_Enable(dialog, kSrcFind, true);
  SetFocus(GetDlgItem(dialog, kSrcPage));
}

void on_edit_master(HWND dialog, SourceDlgRequest* r) {
  SourceWork& w = Source_Work();
  const bool generated = footnote_is_generated(dialog, w);
  // Opening another window moves the focus, and the notifications can change last_field; it is put
  // back after the editor closes.
  const int last = w.last_field;
  EditSource_Box(r->file, r->owner, dialog, w.source, 1, r->readOnly);
  w.last_field = last;
  // The title is taken again from the work fields, as it may have changed while the editor was
  // open.
  SetDlgItemText(dialog, kSrcTitle, w.src.title.c_str());
  source_buttons(dialog, r, w);
  if (generated) regenerate(dialog, r, w);
  SetFocus(GetDlgItem(dialog, kSrcTitle));
}

// A picture of the source document for this citation: the citation is stored first, so that
// the picture has a citation to belong to, and again with the picture in its list.
void on_add_image(HWND dialog, SourceDlgRequest* r) {
  SourceWork& w = Source_Work();
  if (!field_check(dialog, r) || !save_citation(dialog, r)) return;
  // An empty new citation was dropped by the save: nothing to add a picture to.
  if (w.is_new) return;
  const std::uint32_t picture = Source_InsertImage(dialog, r->file, r->callerOwnsUndo == 0);
  if (picture != 0) {
    SrcImages_AddUnique(r->file, w.source, &w.citation_images, picture);
    save_citation(dialog, r);
  }
  // Reloading from the file brings the buttons, the caption and the loaded copies into line with
  // what was stored.
  show_citation(dialog, r, w.n);
}

void on_view_image(HWND dialog, SourceDlgRequest* r) {
  SourceWork& w = Source_Work();
  // The citation is stored before the viewer opens, so changes made in the boxes are kept when
  // show_citation reloads it below.
  if (!field_check(dialog, r) || !save_citation(dialog, r)) return;
  if (w.is_new || w.citation_images == 0) return;
  // The caption names the source and the page.
  std::string caption(kFootnoteUnits, '\0');
  Citation_FormatFootnoteText(caption.data(), w.src.author.c_str(), w.src.title.c_str(),
                              w.src.pubfacts.c_str(), w.cit.page.c_str(), w.cit.text.c_str(),
                              w.src.media.c_str(), kFootnoteModeTitlePage);
  caption.resize(std::strlen(caption.c_str()));
  // The viewer's status line follows the caption with its own punctuation.
  if (!caption.empty() && caption.back() == '.') caption.pop_back();
  // Delete in the viewer takes pictures out of the list (and frees it after the last one); the
  // citation then stores the list as it was left.
  Source_ViewImages(dialog, r->file, w.source, &w.citation_images, caption);
  save_citation(dialog, r);
  show_citation(dialog, r, w.n);
}

void on_init(HWND dialog, SourceDlgRequest* r) {
  r->hwndDialog = dialog;
  // The pointer refers to a local variable of Source_Box. It stays valid because that function
  // waits in GvxDlg_Box until the dialog ends.
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(r));
  HWND title = GetDlgItem(dialog, kSrcTitle);
  FastField_Attach(r->file, title, SRC_TITLE);
  SendMessage(title, EM_LIMITTEXT, kTitleLimit, 0);
  SendDlgItemMessage(dialog, kSrcPage, EM_LIMITTEXT, kPageLimit, 0);
  SendDlgItemMessage(dialog, kSrcCitationText, EM_LIMITTEXT, kTextLimit, 0);
  SendDlgItemMessage(dialog, kSrcFootnote, EM_LIMITTEXT, kFootnoteLimit, 0);
  Source_MakeNavButtons(dialog);
  // The undo step must begin before the first save. A caller that already has one open says so,
  // and no second one is begun.
  if (r->callerOwnsUndo == 0) Undo_Begin(r->file, kUndoOpSourceEditing);
  // The work state outlives a single dialog, so the guard is reset before show_citation sets the
  // focus and field_check can be called.
  Source_Work().guard = false;
  show_citation(dialog, r, 1);
  Source_SetHelpText(dialog, r->helpContext != 0 ? r->helpContext : kSourceDlgHelpContext);
}

bool is_edit_field(int id) {
  return id == kSrcTitle || id == kSrcPage || id == kSrcCitationText || id == kSrcFootnote;
}

void on_command(HWND dialog, SourceDlgRequest* r, int id, int code) {
  SourceWork& w = Source_Work();
  if (is_edit_field(id)) {
    if (code == EN_SETFOCUS) {
      // The box entered before is checked first, and just then is the new one recorded; the other
      // order would check the wrong box.
      field_check(dialog, r);
      w.last_field = id;
    } else if (code == EN_KILLFOCUS) {
      if (w.last_field == id) field_check(dialog, r);
    } else if (code == EN_CHANGE && id == kSrcTitle && r->readOnly == 0) {
      // While typing, w.src.title is not yet updated, so the length of the box decides whether the
      // editor is offered.
      Source_Enable(dialog, kSrcEditMaster,
                    w.source != 0 || GetWindowTextLength(GetDlgItem(dialog, kSrcTitle)) > 0);
    }
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case IDOK:
      if (!field_check(dialog, r) || !save_citation(dialog, r)) return;
      EndDialog(dialog, 1);
      return;
    case IDCANCEL:
      // Cancel also checks the box being left, so a title that has to be typed again keeps the
      // dialog open.
      if (!field_check(dialog, r)) return;
      FactsCard_UpdateSourceMark(r->file, r->individual, r->marriage, r->field, r->value, r->owner,
                                 r->marker);
      EndDialog(dialog, 0);
      return;
    case kSrcNew:
      // The title typed is bound first, as leaving its box would, so that a save never
      // renames a source unasked.
      if (r->readOnly != 0 || !field_check(dialog, r) || !save_citation(dialog, r)) return;
      // w.m is read after the save, which may have raised it. From a new citation 3 with m = 2,
      // the save makes m 3 and the next new one is number 4.
      show_citation(dialog, r, static_cast<std::uint32_t>(w.m) + 1);
      return;
    case kSrcDelete: {
      if (r->readOnly != 0 || w.n > w.m) return;
      if (MsgBox_StringId(dialog, kMsgDelete, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
      const auto field = static_cast<FIELDCODE>(r->citationField);
      if (r->marriage != 0) {
        Citation_DeleteNthMrg(r->file, r->marriage, field, w.n, r->value, kCitationListDialog);
      } else {
        Citation_DeleteNthInd(r->file, r->individual, field, w.n, r->value, kCitationListDialog);
      }
      FactsCard_UpdateSourceMark(r->file, r->individual, r->marriage, r->field, r->value, r->owner,
                                 r->marker);
      // w.m is still the count before the deletion and is at least 1 here. Deleting 2 of 3 shows
      // 2, the former third; deleting 3 of 3 shows 2; deleting the single one passes 0, which
      // show_citation turns into 1, a new citation.
      show_citation(dialog, r, std::min<std::uint32_t>(w.n, w.m - 1u));
      return;
    }
    case kSrcFirst:
    case kSrcPrev:
    case kSrcNext:
    case kSrcFinal: {
      if (!field_check(dialog, r) || !save_citation(dialog, r)) return;
      // Both numbers are taken after the save. Going back from a new citation 3 with m = 2 stores
      // it, and number 2 is shown.
      std::uint32_t n = w.n;
      if (id == kSrcFirst) n = 1;
      if (id == kSrcPrev) n = std::max<std::uint32_t>(n - 1, 1);
      if (id == kSrcNext) n = std::min<std::uint32_t>(n + 1, w.m);
      if (id == kSrcFinal) n = w.m;
      show_citation(dialog, r, n);
      return;
    }
    case kSrcFind:
      if (r->readOnly == 0) on_find(dialog, r);
      return;
    case kSrcEditMaster:
      on_edit_master(dialog, r);
      return;
    case kSrcInclude:
      read_citation(dialog, w);
      refresh(dialog, r, w);
      return;
    case kSrcRestore:
      // The question comes first because regenerate overwrites the footnote in the box, including
      // one written by hand.
      if (MsgBox_StringId(dialog, kMsgRestore, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        regenerate(dialog, r, w);
      }
      SetFocus(GetDlgItem(dialog, kSrcFootnote));
      return;
    case kSrcAddImage:
      if (r->readOnly == 0) on_add_image(dialog, r);
      return;
    case kSrcViewImage:
      on_view_image(dialog, r);
      return;
    default:
      return;
  }
}

void cit_on_destroy(HWND dialog, SourceDlgRequest*) {
  for (int id : {kSrcFirst, kSrcPrev, kSrcNext, kSrcFinal}) {
    if (HWND button = GetDlgItem(dialog, id)) DestroyWindow(button);
  }
}

INT_PTR source_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  static const SourceDialogSteps steps{on_init, on_command, cit_on_destroy};
  return Source_DialogProc(steps, dialog, message, wparam, lparam);
}

}  // namespace

unsigned Source_CitationField(FamilyFile* file, unsigned field) {
  // The result 0 means that the field has no citation list, and callers test for it. The range is
  // checked before the number is cast to FIELDCODE.
  if (file == nullptr || field == 0 || field > 0xFFFF) return 0;
  if (field >= kFirstCustomFieldCode) {
    const FIELDCODE part = Field_FactPart(file, static_cast<FIELDCODE>(field), kValueCitationList);
    return part == kNoSuchFact ? 0 : part;
  }
  const FieldCodeInfo* row = FieldTable_Row(field);
  if (row == nullptr) return 0;
  // A field that is itself a citation list is returned as it is; for others the table row names
  // the list, if there is one.
  return row->value_type == kValueCitationList ? field : row->citation;
}

std::uint16_t Citation_CountForField(FamilyFile* file, std::uint32_t individual,
                                     std::uint32_t marriage, unsigned field, std::uint16_t value) {
  const unsigned list = Source_CitationField(file, field);
  // This also covers a null file, for which the list is 0, so is_marriage_field is not reached
  // without a file.
  if (list == 0) return 0;
  std::uint32_t count = 0;
  if (is_marriage_field(file, field)) {
    if (marriage != 0) {
      count = Citation_CountMrg(file, marriage, static_cast<FIELDCODE>(list), value,
                                kCitationListGeneral);
    }
  } else if (individual != 0) {
    count = Citation_CountInd(file, individual, static_cast<FIELDCODE>(list), value,
                              kCitationListGeneral);
  }
  // Capped before the cast: 70000 citations give 65535, where a plain cast would give 4464.
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(count, 0xFFFF));
}

void FactsCard_UpdateSourceMark(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                                unsigned field, std::uint16_t value, HWND owner, HWND marker) {
  // The marker belongs to another window, which may be gone by the time a save or Cancel gets
  // here.
  if (marker == nullptr || !IsWindow(marker)) return;
  if (HWND parent = GetParent(marker)) {
    char caption[64] = {};
    GetWindowText(parent, caption, sizeof caption);
    // Only the start of the caption is compared, so text after the prefix does not matter. A
    // marker on such a window keeps its text.
    if (std::strncmp(caption, kFactsCardCaption, std::strlen(kFactsCardCaption)) == 0) return;
  }
  const std::uint16_t count = Citation_CountForField(file, individual, marriage, field, value);
  Window_InvalidateRel(owner != nullptr ? owner : GetParent(marker), marker, TRUE, FALSE);
  SetWindowText(marker, count != 0 ? String_Load(kStringCitationMark) : "");
}

int Source_Box(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage, unsigned field,
               std::uint16_t value, HWND owner, HWND parent, HWND edit, HWND marker, int read_only,
               int caller_owns_undo) {
  const unsigned list = Source_CitationField(file, field);
  const bool mrg = file != nullptr && is_marriage_field(file, field);
  // A marriage fact needs a marriage and any other fact an individual. If the needed id is 0, or
  // the field cannot have citations, there is a beep and no dialog.
  if (list == 0 || (mrg ? marriage == 0 : individual == 0)) {
    MessageBeep(0);
    return 0;
  }
  SourceDlgRequest request{};
  request.size = kSourceDlgRequestSize;
  request.tag = kSourceDlgTagCitation;
  request.file = file;
  // Exactly one of the two ids is nonzero from here on. The dialog's code relies on this wherever
  // it tests r->marriage to choose between the two sets of citation calls.
  request.individual = mrg ? 0 : individual;
  request.marriage = mrg ? marriage : 0;
  request.field = field;
  request.value = value;
  request.callerOwnsUndo = caller_owns_undo;
  // Either the caller or the file itself can make the dialog read-only.
  request.readOnly = read_only != 0 || DB_IsReadOnly(file) ? 1 : 0;
  request.owner = owner;
  request.edit = edit;
  request.marker = marker;
  request.viewSettings = owner != nullptr ? Frame_GetViewSettings(owner) : nullptr;
  request.citationField = list;
  GvxDlg_Box(kSourceTemplate, parent, nullptr, source_proc, reinterpret_cast<LPARAM>(&request));
  // 1 says that the dialog was run, not that it ended with OK; the value given to EndDialog is not
  // passed on.
  return 1;
}
