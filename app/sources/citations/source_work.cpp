/*
 * Carries a master source's texts between the file, the work fields the two dialogs share, and
 * their controls. SourceWork_ReadSource fills the fields and keeps a second copy of them; the
 * dialogs change the first, and SourceWork_SaveSource compares the two to decide whether to write,
 * then makes them equal again. A current source of 0 means the next save creates a record. The
 * remaining functions serve the dialogs themselves: trimmed control text, navigation buttons,
 * pictures, and one dialog procedure that passes messages on to the steps each dialog supplies.
 */
#include "app/sources/citations/source_work.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/names/master_source.h"
#include "app/scrapbook/photocd/pic_origin.h"
#include "app/scrapbook/viewer/pic_viewer.h"
#include "app/shell/controls/bm_button.h"
#include "app/sources/citations/source_dialogs.h"
#include "app/sources/src_images.h"
#include "app/store/undo_steps.h"
#include "app/store/wide_string.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/message_boxes.h"

namespace {

struct NavButton {
  int id;
  const char* picture;
};
constexpr NavButton kNavButtons[] = {{kSrcNext, "GVXBmpSrcNavNext"},
                                     {kSrcPrev, "GVXBmpSrcNavPrev"},
                                     {kSrcFirst, "GVXBmpSrcNavFirst"},
                                     {kSrcFinal, "GVXBmpSrcNavFinal"}};

// Strips spaces and tabs only, so line breaks at the ends stay. Text made of blanks alone gives an
// empty string.
std::string trim(const std::string& text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

}  // namespace

// Handed out by reference: what one dialog leaves in the fields is what the other finds there.
SourceWork& Source_Work() {
  static SourceWork work;
  return work;
}

// Resets the master source's part only; the citation's fields, the counters and the last generated
// footnote keep their values. A picture still waiting for its source is forgotten too.
void SourceWork_ClearSource(SourceWork& w) {
  w.src = SourceFields{};
  w.src_loaded = SourceFields{};
  w.source = 0;
  w.source_images = 0;
  w.source_images_loaded = 0;
  w.pending_image = 0;
}

std::u16string Source_Widen(const std::string& text) {
  std::vector<char16_t> wide(text.size() + 1);
  WStr_FromNarrow(text.c_str(), wide.data());
  return std::u16string(wide.data());
}

std::string Source_Narrow(const char16_t* text) {
  if (text == nullptr) return {};
  std::vector<char> narrow(static_cast<std::size_t>(WStr_Length(text)) + 1);
  WStr_ToNarrow(text, narrow.data());
  return std::string(narrow.data());
}

// The fields are cleared first, so source 0 leaves an empty form with no current source, which
// SourceWork_SaveSource treats as a new one.
void SourceWork_ReadSource(FamilyFile* file, SourceWork& w, std::uint32_t source) {
  SourceWork_ClearSource(w);
  if (source == 0) return;
  std::u16string buffers[kMasterSourceTexts];
  char16_t* texts[kMasterSourceTexts];
  for (int i = 0; i < kMasterSourceTexts; ++i) {
    buffers[i].assign(kMasterSourceTextUnits[i], u'\0');
    texts[i] = buffers[i].data();
  }
  std::uint32_t images = 0;
  MasterSource_GetFields(file, source, texts, &images);
  SourceFields& f = w.src;
  // The order must match that of the texts array, here and in SourceWork_SaveSource, or texts
  // change places between fields.
  std::string* fields[kMasterSourceTexts] = {&f.title,   &f.author,   &f.pubfacts, &f.media,
                                             &f.callnum, &f.location, &f.comments, &f.quality};
  for (int i = 0; i < kMasterSourceTexts; ++i) *fields[i] = Source_Narrow(texts[i]);
  // The copy is taken after narrowing, so that the later comparison sets 8-bit text against 8-bit
  // text.
  w.src_loaded = w.src;
  w.source = source;
  w.source_images = images;
  w.source_images_loaded = images;
}

std::uint32_t SourceWork_SaveSource(FamilyFile* file, SourceWork& w, std::uint32_t owner) {
  if (w.src.title.empty()) return 0;
  // A form read from the file and left as it was writes nothing: a stored field longer than its
  // box stays whole.
  if (w.source != 0 && w.src == w.src_loaded && w.source_images == w.source_images_loaded) {
    return w.source;
  }
  const SourceFields& f = w.src;
  const std::string* fields[kMasterSourceTexts] = {
      &f.title, &f.author, &f.pubfacts, &f.media, &f.callnum, &f.location, &f.comments, &f.quality};
  std::u16string wide[kMasterSourceTexts];
  const char16_t* texts[kMasterSourceTexts];
  for (int i = 0; i < kMasterSourceTexts; ++i) {
    wide[i] = Source_Widen(*fields[i]);
    texts[i] = wide[i].c_str();
  }
  if (w.source != 0) {
    MasterSource_SetFields(file, w.source, owner, texts, w.source_images);
  } else {
    // Created without images, because SrcImages_AddUnique needs the new source's number. Only then
    // can the waiting picture be added and the fields written again with the resulting image list.
    w.source = MasterSource_CreateWithFields(file, owner, texts, 0);
    if (w.source != 0 && w.pending_image != 0) {
      SrcImages_AddUnique(file, w.source, &w.source_images, w.pending_image);
      MasterSource_SetFields(file, w.source, owner, texts, w.source_images);
    }
    // A title equal to another source's: the citation takes that one.
    if (w.source == 0) w.source = MasterSource_FindByTitle(file, wide[kSourceTitle].c_str());
  }
  w.pending_image = 0;
  // The saved state becomes the new baseline: saving again without a change returns at the early
  // test.
  w.src_loaded = w.src;
  w.source_images_loaded = w.source_images;
  return w.source;
}

// Works on a local copy read from the file, so that edits still open in w are not written along
// with the title. Afterwards both titles in w are set, so the title no longer counts as a change
// while the other open edits still do.
void SourceWork_Retitle(FamilyFile* file, SourceWork& w, const std::string& title,
                        std::uint32_t owner) {
  SourceWork stored;
  SourceWork_ReadSource(file, stored, w.source);
  stored.src.title = title;
  SourceWork_SaveSource(file, stored, owner);
  w.src.title = title;
  w.src_loaded.title = title;
}

std::string Source_BoxText(HWND dialog, int id, int limit) {
  // One character more than the limit, for the terminator that GetDlgItemText writes; the resize
  // then cuts it and the unused rest.
  std::string text(static_cast<std::size_t>(limit) + 1, '\0');
  const int n = GetDlgItemText(dialog, id, text.data(), limit + 1);
  text.resize(static_cast<std::size_t>(std::clamp(n, 0, limit)));
  return trim(text);
}

std::string Source_NoBlankOnly(std::string text) {
  const bool blank_only = std::all_of(text.begin(), text.end(),
                                      [](char c) { return static_cast<unsigned char>(c) <= 32; });
  if (blank_only) text.clear();
  return text;
}

void Source_MakeNavButtons(HWND dialog) {
  for (const NavButton& nav : kNavButtons) {
    HWND placeholder = GetDlgItem(dialog, nav.id);
    if (placeholder == nullptr) continue;
    // Position and style are read before the placeholder is destroyed, and the button is made
    // after it, so that the id belongs to one control at a time.
    RECT r{};
    GetWindowRect(placeholder, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    // The placeholder's own style: while the dialog opens it is not shown yet, so every child
    // counts as invisible.
    const bool visible = (GetWindowLong(placeholder, GWL_STYLE) & WS_VISIBLE) != 0;
    DestroyWindow(placeholder);
    BmButton_Create(dialog, nav.picture, r.left, r.top, r.right, r.bottom, nav.id, visible ? 1 : 0);
  }
}

void Source_Enable(HWND dialog, int id, bool on) {
  if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on ? TRUE : FALSE);
}

INT_PTR Source_DialogProc(const SourceDialogSteps& steps, HWND dialog, UINT message, WPARAM wparam,
                          LPARAM lparam) {
  auto* r = reinterpret_cast<SourceDlgRequest*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      // The window data holds no request yet, so it comes from lparam. The init step has to store
      // it under DWLP_USER; without that, commands, Close and the destroy step are skipped.
      steps.init(dialog, reinterpret_cast<SourceDlgRequest*>(lparam));
      return FALSE;
    case WM_COMMAND:
      if (r != nullptr) steps.command(dialog, r, LOWORD(wparam), HIWORD(wparam));
      return TRUE;
    case WM_CLOSE:
      if (r != nullptr) steps.command(dialog, r, IDCANCEL, BN_CLICKED);
      return TRUE;
    case WM_DESTROY:
      if (r != nullptr) {
        // Runs before the handle is cleared, so the step still finds hwndDialog set.
        steps.destroy(dialog, r);
        r->hwndDialog = nullptr;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

void Source_SetHelpText(HWND dialog, std::uint32_t context) {
  char help[16];
  std::snprintf(help, sizeof help, "%lu", static_cast<unsigned long>(context));
  SetDlgItemText(dialog, kSrcHelpText, help);
}

std::uint32_t Source_InsertImage(HWND dialog, FamilyFile* file, bool own_step) {
  // The picture's origin first (a file, another scrapbook, a scanner, a Photo CD), then that
  // road as a scrapbook's picture takes it.
  const std::uint32_t made = Picture_InsertWithOrigin(dialog, dialog, file);
  // Begun even when no picture was made, so later saves fall under source editing either way.
  if (own_step) Undo_Begin(file, kUndoOpSourceEditing);
  return made;
}

void Source_ViewImages(HWND dialog, FamilyFile* file, std::uint32_t source, std::uint32_t* chain,
                       const std::string& caption) {
  Pic_ViewSource(dialog, file, source, chain, caption.c_str());
}
