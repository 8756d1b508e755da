// Publish_Run and the services the wizards read and set the record through: the individuals to
// include and their count, the picture and privacy options, the home page's submission and its
// upload, and the lists of the tree-or-report wizard.
#include "app/program/internet/publish.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/book_view.h"
#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/online/submit/oms_submit.h"
#include "app/online/upload_request.h"
#include "app/program/internet/contribute.h"
#include "app/program/internet/inet_menu.h"
#include "app/records/fact_display.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/finddlg/ind_include.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/page_pool.h"
#include "app/store/style_keys.h"
#include "app/views/window/view_kinds.h"
#include "gvxmfc/gvxmfc.h"
#include "platform/win/message_box.h"
#include "wrapper/browser.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/upload_kinds.h"
#include "wrapper/upload_service.h"

namespace {

constexpr std::size_t kPublishTitleRoom = 130;  // 129 characters and the NUL
// Indexed by the mode, which Publish_Run checks against kPublishCreate and kPublishReport before
// the lookup. A new mode needs an entry here as well as a wider check there, or the lookup reads
// past the table.
constexpr int kFirstStep[] = {1, 7, 8};
// Exclusive limit: 61 is the last view kind Publish_NextViewKind reports as valid; reaching 62
// ends the walk.
constexpr std::uint16_t kLastKindLimit = 62;
// These two kinds are left out of the walk in Publish_NextViewKind when the file's preferences
// have the LDS formats off. They are adjacent, so that skip has to be a loop and not a single
// step.
constexpr std::uint16_t kLdsKindA = 31;
constexpr std::uint16_t kLdsKindB = 32;

// The texts the services hand the wizard stay valid until the next call of the same service.
char ind_name[kPublishTitleRoom];
// One byte more than a title, for the asterisk that Publish_BookItemName appends: 129 characters,
// the asterisk and the NUL make 131.
char item_name[kPublishTitleRoom + 1];
// Room for a full title and a suffix: of the 290 bytes a title takes at most 129, which leaves 159
// for the suffix and one for the NUL. A longer suffix is cut.
char item_title[kPublishTitleRoom + 160];

// The record carries a style set as an untyped pointer. It is the set's number in pointer form and
// not an address, so it must only be turned back with as_set and never dereferenced.
void* as_pointer(StyleSet set) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(set)); }
StyleSet as_set(void* pointer) {
  return static_cast<StyleSet>(reinterpret_cast<std::uintptr_t>(pointer));
}
FamilyFile* as_file(void* pointer) { return static_cast<FamilyFile*>(pointer); }

// Returns 0 both for a stored 0 and for a missing file or set, so callers can't tell these apart.
std::uint32_t get_key(FamilyFile* file, StyleSet set, StyleKey key) {
  return file != nullptr && set != 0 ? Style_GetValue(file, set, 0, 0, key) : 0;
}
// Without a file or a set the write is dropped silently; a later get_key then returns 0 and not
// the value passed here.
void set_key(FamilyFile* file, StyleSet set, StyleKey key, std::uint32_t value) {
  if (file != nullptr && set != 0) Style_SetValue(file, set, 0, 0, key, value, 0);
}

// The count of a group that may have gone since it was picked: nobody then.
std::uint32_t group_count(FamilyFile* file, std::uint32_t group) {
  std::uint32_t count = 0;
  ErrorFrame frame;
  // The count is taken inside an error frame, so that a failing group lookup comes back as a code
  // here and does not unwind through the wizard.
  const ErrorCode code = frame.Run([&] { count = Group_GetCount(file, group); });
  if (code != 0) {
    // Errors of level 6 and up are passed on to the next frame. Lower ones are cleared and count
    // as an empty group, which makes Publish_CheckCount warn and Publish_GroupOfSet start a new
    // group.
    if (ErrorLevel(code) >= 6) ErrorLongJmp(code);
    ErrorClear();
    return 0;
  }
  return count;
}

std::uint32_t current_book(FamilyFile* file) {
  return file != nullptr ? Books_GetCurrentBook(file) : 0;
}

// The wizard's service slots, adapted from the record's types to the services'.
void fill_services(HomePageWizardRec& r) {
  // The slots are plain function pointers, so these lambdas must stay without captures; whatever a
  // service needs has to come in through its parameters.
  r.CheckIncluded = [](HWND page, void* file, void* settings) {
    return Publish_CheckCount(page, as_file(file), as_set(settings));
  };
  r.PickIncluded = [](HWND page, void* view) {
    return Publish_ChooseIndividuals(page, static_cast<ViewState*>(view));
  };
  r.SetIncludeAll = [](void* file, void* settings, std::uint32_t all) {
    Publish_SetEveryone(as_file(file), as_set(settings), all);
  };
  r.GetPictures = [](void* file, void* settings) {
    return Publish_GetPictures(as_file(file), as_set(settings));
  };
  r.SetPictures = [](void* file, void* settings, int value) {
    Publish_SetPictures(as_file(file), as_set(settings), value);
  };
  r.GetHidePrivate = [](void* file, void* settings) {
    return Publish_GetPrivacy(as_file(file), as_set(settings));
  };
  r.SetHidePrivate = [](void* file, void* settings, int value) {
    Publish_SetPrivacy(as_file(file), as_set(settings), value);
  };
  r.BuildHomePage = [](HWND owner, void* file, void* settings) {
    return Publish_MakeSubmission(owner, as_file(file), as_set(settings));
  };
  // Slots 9 and 22 are offered in the record's order and called by no wizard page: they are kept
  // under the record's untyped slot type and must be cast back before a call.
  r.reserved1 = reinterpret_cast<void (*)()>(&Publish_DeleteSubmission);
  // Assigned without an adapter, because the function's own parameters already fit the slot; a
  // change to its signature must be matched in the record.
  r.UploadHomePage = Publish_UploadSubmission;
  r.ShowHomePage = Publish_OpenHomePage;
  r.GetIndName = [](void* file, std::uint32_t individual) {
    return Publish_IndName(as_file(file), individual);
  };
  r.CountSavedItems = [](void* file) { return Publish_BookItemCount(as_file(file)); };
  r.GetSavedItemName = [](void* file, int index) {
    return Publish_BookItemName(as_file(file), index);
  };
  r.GetSavedItemKind = [](void* file, int index) {
    return Publish_BookItemViewKind(as_file(file), index);
  };
  r.IsPublishableKind = Publish_IsDocumentKind;
  r.NextViewKind = [](void* file, int restart, std::uint16_t* kind) {
    return Publish_NextViewKind(as_file(file), restart, kind);
  };
  r.GetViewTitle = [](void* file, std::uint32_t individual, int kind) {
    return Publish_ItemTitle(as_file(file), individual, kind);
  };
  r.PostCurrentView = [](HWND owner, void* file, void* view, int kind, int form) {
    return Publish_BuildAndUpload(owner, as_file(file), static_cast<ViewState*>(view), kind, form);
  };
  r.PostListedView = [](HWND owner, void* file, int index, int kind, int from_book, int form) {
    return Publish_ItemAndUpload(owner, as_file(file), index, kind, from_book, form);
  };
  r.KindToSettingsSet = Publish_KindToStyleSet;
  r.reserved2 = reinterpret_cast<void (*)()>(&Publish_GetStyleSet);
  r.IsTreeSettingsSet = Publish_IsTreeStyleSet;
}

// Clears the privatized flag that the submission set, on every road out of it: also when an
// error unwinds past the submission to a frame further up. The backup may reopen the file, so the
// flag is cleared on the file as it is then.
class TemporaryPrivacy {
 public:
  // With on false neither the constructor nor the destructor touches the flag, so a file that
  // already carries it keeps it.
  TemporaryPrivacy(FamilyFile** file, bool on) : file_(file), on_(on) {
    if (on_) apply(1);
  }
  ~TemporaryPrivacy() {
    if (on_) apply(0);
  }
  TemporaryPrivacy(const TemporaryPrivacy&) = delete;
  TemporaryPrivacy& operator=(const TemporaryPrivacy&) = delete;

 private:
  void apply(int value) {
    // Read afresh at each call: the pointer seen by the constructor may have been replaced by the
    // time the destructor runs. A null one means there is no file left to reset.
    FamilyFile* file = *file_;
    if (file == nullptr) return;
    Prefs_SetFlag4000(file, value);
    // A clean file is marked changed, so that the flag's change reaches the backup and, when it is
    // cleared, the file on disk again.
    if (DB_GetMode(file) == 0) DB_SetChanged(file);
  }
  // Points at the caller's file pointer and does not own it; that variable must outlive this
  // object.
  FamilyFile** file_;
  bool on_;
};

std::string submission_path(HWND window) { return Frame_SubmissionPath(window); }

bool submission_exists(const std::string& path) {
  // The error code overload keeps file system errors from being thrown: a path that can't be
  // examined counts as absent, and so does a folder.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

void remove_submission_file(const std::string& path) {
  std::error_code ec;
  // Failure is ignored, so the file may still be there afterwards; a file already gone is no
  // error.
  std::filesystem::remove(path, ec);
}

}  // namespace

int Publish_Run(HWND owner, ViewState* view, int mode, int own_view) {
  if (mode < kPublishCreate || mode > kPublishReport) return 0;
  // Without a view the document comes from the owner window, and further down the view kind comes
  // from that window's frame state.
  FrameDoc* doc = view != nullptr ? view->owner : Frame_GetDoc(owner);
  FamilyFile* file = doc != nullptr ? doc->file : nullptr;
  if (file == nullptr) return 0;
  // A home page is made from the real family file, never from the copy that hides the living.
  if (mode != kPublishReport && Prefs_GetFlag4000(file) != 0) {
    MsgBox_Warning(owner, kMsgPublishPrivatized);
    return 0;
  }
  // Value-initialised, so that every field not set below starts as zero or null.
  HomePageWizardRec r{};
  r.step = static_cast<std::uint32_t>(kFirstStep[mode]);
  r.mode = static_cast<std::uint32_t>(mode);
  r.ownerWindow = owner;
  r.viewRecord = view;
  // Only the report wizard gets the current individual; the home page modes work with a group and
  // receive 0. The doc pointer is valid here because a null one would have left file null above.
  r.individual = mode == kPublishReport ? doc->current_ind : 0;
  r.fileContext = file;
  StyleSet settings = view != nullptr ? view->styleSet : 0;
  // A view without a set of its own uses the one the file holds for its index. With no view at all
  // the settings stay 0, and get_key and set_key then do nothing with them.
  if (settings == 0 && view != nullptr) settings = Style_GetSet(file, view->styleSetIndex);
  r.settings = as_pointer(settings);
  r.includeAll = get_key(file, settings, kStyleKeyGroup) == kGroupEverybody ? 1 : 0;
  std::uint16_t kind = view != nullptr ? view->kind : 0;
  if (view == nullptr) {
    const FrameState* state = Frame_GetState(owner);
    kind = state != nullptr ? static_cast<std::uint16_t>(state->view) : 0;
  }
  // The Family Page is published as its family's group sheet.
  if (kind == kViewKindFamilyPage) kind = kViewKindFamilyGroupSheet;
  r.viewKind = kind;
  r.fromView = own_view != 0 ? 1 : 0;
  r.uploadForm = kPublishTreeBoth;
  // Must come before any of the dialogs starts, as the wizards reach the file and the settings
  // through these slots.
  fill_services(r);
  if (mode == kPublishCreate) return PbHPCreateWiz_Dialog(owner, &r);
  if (mode == kPublishUpdate) return PbHPUpdateWiz_Dialog(owner, &r);
  return PbHPRptWiz_Dialog(owner, &r);
}

int Publish_CheckCount(HWND window, FamilyFile* file, StyleSet settings) {
  const std::uint32_t group = get_key(file, settings, kStyleKeyGroup);
  std::uint32_t count = 0;
  if (group == kGroupEverybody) {
    count = Ind_InUseCount(file);
  } else if (group != kGroupNone) {
    count = group_count(file, group);
  }
  if (count == 0) {
    MsgBox_Warning(window, kMsgPublishNobody);
    return 0;
  }
  // The limit itself is still allowed; only a count above it is turned down.
  if (count > kPublishMostIndividuals) {
    MsgBox_StringId(window, kMsgPublishTooMany, MB_OK | MB_ICONEXCLAMATION,
                    kPublishMostIndividuals);
    return 0;
  }
  return 1;
}

std::uint32_t Publish_GroupOfSet(FamilyFile* file, StyleSet settings) {
  // The picked group has a key of its own, kStyleKeyGroup61, apart from kStyleKeyGroup, which
  // decides what is published. The pick therefore survives a switch to everybody and back.
  const std::uint32_t picked = get_key(file, settings, kStyleKeyGroup61);
  if (Group_IsMulti(picked) && group_count(file, picked) != 0) return picked;
  // None yet, or one that is gone: the picking starts from the common group.
  const std::uint32_t made = Group_CopyTo(file, kGroupCommon, Group_New(file), 0, file);
  // Stored at once, so that the next call finds this copy, provided it has members, and does not
  // make another. Working on a copy leaves the common group as it was.
  set_key(file, settings, kStyleKeyGroup61, made);
  return made;
}

int Publish_ChooseIndividuals(HWND window, ViewState* view) {
  if (view == nullptr || view->owner == nullptr || view->owner->file == nullptr) return 0;
  FamilyFile* file = view->owner->file;
  StyleSet settings =
      view->styleSet != 0 ? view->styleSet : Style_GetSet(file, view->styleSetIndex);
  // The dialog edits the group under kStyleKeyGroup61. Where kStyleKeyGroup names another group or
  // everybody, the pick counts only after Publish_SetEveryone is called with 0, which copies the
  // number over.
  const std::uint32_t group = Publish_GroupOfSet(file, settings);
  FrameState* state = Frame_GetState(view->owner->owner);
  SearchContext* search = state != nullptr ? &state->search : nullptr;
  return IndIncDlg_Run(window, view->owner, 0, 0, search, group, 0, 1);
}

void Publish_SetEveryone(FamilyFile* file, StyleSet settings, std::uint32_t everybody) {
  // Zero puts the picked group back in force; any other value selects everybody. Only
  // kStyleKeyGroup is written, so the pick itself is not lost.
  set_key(file, settings, kStyleKeyGroup,
          everybody != 0 ? kGroupEverybody : get_key(file, settings, kStyleKeyGroup61));
}

int Publish_GetPictures(FamilyFile* file, StyleSet settings) {
  return static_cast<int>(get_key(file, settings, kStyleKeyPublishPictures));
}
void Publish_SetPictures(FamilyFile* file, StyleSet settings, int value) {
  set_key(file, settings, kStyleKeyPublishPictures, static_cast<std::uint32_t>(value));
}
int Publish_GetPrivacy(FamilyFile* file, StyleSet settings) {
  return static_cast<int>(get_key(file, settings, kStyleKeyPublishPrivacy));
}
void Publish_SetPrivacy(FamilyFile* file, StyleSet settings, int value) {
  set_key(file, settings, kStyleKeyPublishPrivacy, static_cast<std::uint32_t>(value));
}

int Publish_MakeSubmission(HWND window, FamilyFile* file, StyleSet settings) {
  if (file == nullptr) return 0;
  // Privacy and group are read before the submission starts, while the file passed in is certain
  // to be the one the settings belong to.
  const bool privacy = get_key(file, settings, kStyleKeyPublishPrivacy) != 0;
  const std::uint32_t group = get_key(file, settings, kStyleKeyGroup);
  char path[kFramePathSize] = {};
  Frame_GetFilePathOf(window, path);
  const std::string target = submission_path(window);
  // The backup may reopen the file it writes: the frame keeps whatever it reopened.
  FrameState* state = Frame_GetState(window);
  // If the frame holds this same file, its own pointer is handed on, so a reopened file lands in
  // the frame. Otherwise the local parameter is used, and a replacement is seen only within this
  // call.
  FamilyFile** held =
      state != nullptr && state->current.file == file ? &state->current.file : &file;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // Declared inside the frame's function, so that the flag is cleared again before the error
    // code is looked at below.
    TemporaryPrivacy privatized(held, privacy);
    if (group == kGroupEverybody) {
      OmsSubmit_Upload(window, path, target.c_str(), held);
    } else {
      Cache_ResetKind9(*held, 0);
      // OmsSubmit_Contribute is not given the group; the selection is passed as the IND_TEMP_1
      // flag on its members, so this has to be done before the call.
      Group_SetFlagOnMembers(*held, group, IND_TEMP_1, *held);
      OmsSubmit_Contribute(window, path, target.c_str(), *held);
    }
  });
  if (code == 0) return 1;
  // Only kErrSubmissionStopped ends here with the result 0. Every other error goes on to the
  // caller's frame, so 0 is not a general failure result.
  if (code != kErrSubmissionStopped) ErrorLongJmp(code);
  ErrorClear();
  return 0;
}

void Publish_DeleteSubmission(HWND window) {
  const std::string path = submission_path(window);
  // The check does more than save a call: std::filesystem::remove would also delete an empty
  // folder of that name, and only a regular file may go.
  if (submission_exists(path)) remove_submission_file(path);
}

int Publish_UploadSubmission(HWND window) {
  const std::string path = submission_path(window);
  if (!submission_exists(path)) return 0;
  FrameState* state = Frame_GetState(window);
  FamilyFile* file = state != nullptr ? state->current.file : nullptr;
  const int result = Upload_SendFile(file, window, path.c_str(), kUploadKindHomePage);
  // Deleted whatever the result, so another upload needs a new run of Publish_MakeSubmission
  // first; without one this function returns 0 at its check.
  remove_submission_file(path);
  if (result == kUploadTermsDeclined) return 0;
  return Ini_GetBool("Online", "TermsOfService", 1);
}

int Publish_OpenHomePage(HWND window) {
  // The host as the uploads reach it: an http:// setting opens the page over http too.
  UploadService service;
  // When the configured host can't be parsed, the address from Online_ServiceAddress is used
  // instead.
  const std::string origin = Upload_ParseService(Online_HostName(), &service)
                                 ? service.Origin()
                                 : std::string(Online_ServiceAddress());
  const std::string address = osprintf_string(String_Load(kStrPublishHomeAddress), origin);
  // The browser has to be set up before Online_Execute opens the page; false leaves a configured
  // browser as it is.
  Online_InitBrowser(window, false);
  return Online_Execute(address.c_str(), 0);
}

const char* Publish_IndName(FamilyFile* file, std::uint32_t individual) {
  ind_name[0] = 0;
  if (file == nullptr || individual == 0) return ind_name;
  const char* name = Ind_FormatName(file, individual, 0, 0, 0, 0);
  // Copied through a format of its own, so that a percent sign in a name is taken as text; a name
  // of more than 129 characters is cut.
  if (name != nullptr) std::snprintf(ind_name, sizeof ind_name, "%s", name);
  return ind_name;
}

std::uint16_t Publish_BookItemCount(FamilyFile* file) {
  const std::uint32_t book = current_book(file);
  return book != 0 ? static_cast<std::uint16_t>(Book_GetOutlineCount(file, book)) : 0;
}

const char* Publish_BookItemName(FamilyFile* file, int index) {
  item_name[0] = 0;
  const std::uint32_t book = current_book(file);
  if (book == 0 || index < 0) return item_name;
  // The index counts along the book's outline, while the item calls take a slot, so it must be
  // converted first. The check above also keeps a negative index from turning into a huge unsigned
  // one.
  const std::uint16_t slot = Book_GetItemPos(file, book, static_cast<std::uint32_t>(index));
  char name[kPublishTitleRoom] = {};
  Book_GetItemName(file, book, slot, name, sizeof name);
  std::snprintf(item_name, sizeof item_name, "%s*", name);
  return item_name;
}

std::uint16_t Publish_BookItemViewKind(FamilyFile* file, int index) {
  const std::uint32_t book = current_book(file);
  if (book == 0 || index < 0) return 0;
  const std::uint16_t slot = Book_GetItemPos(file, book, static_cast<std::uint32_t>(index));
  return static_cast<std::uint16_t>(BookItem_ViewKind(Book_GetItemType(file, book, slot)));
}

int Publish_IsDocumentKind(int view_kind) {
  return View_IsDocumentKind(static_cast<std::uint16_t>(view_kind)) ? 1 : 0;
}

int Publish_NextViewKind(FamilyFile* file, int restart, std::uint16_t* view_kind) {
  if (view_kind == nullptr) return 0;
  // The loop below steps before it tests, so a restart at 1 yields 2 as the first kind. Without a
  // restart the walk goes on from the value the caller kept.
  if (restart != 0) *view_kind = 1;
  const bool lds = file != nullptr && Prefs_GetLdsFormats(file) != 0;
  // With the LDS formats off, 30 steps to 31, then 32, and stops at 33; with them on it stops at
  // 31.
  do {
    ++*view_kind;
  } while (!lds && (*view_kind == kLdsKindA || *view_kind == kLdsKindB));
  // At the end the caller's value is left at 62 with the result 0, so it must not be used as a
  // kind then.
  return *view_kind < kLastKindLimit ? 1 : 0;
}

const char* Publish_ItemTitle(FamilyFile* file, std::uint32_t individual, int view_kind) {
  item_title[0] = 0;
  if (file == nullptr) return item_title;
  const int set = Publish_KindToStyleSet(view_kind);
  char title[kPublishTitleRoom] = {};
  BookItem_DefaultTitle(file, individual, Style_GetSet(file, set), set, title, sizeof title);
  // The suffix depends on the style set and not on the view kind, so all kinds that map to set 5
  // or 18 share it. A suffix of 0 means none, and String_Load is not called.
  const unsigned suffix = set == 5    ? kStrPublishTitleSuffix5
                          : set == 18 ? kStrPublishTitleSuffix18
                                      : 0;
  std::snprintf(item_title, sizeof item_title, "%s%s", title,
                suffix != 0 ? String_Load(suffix) : "");
  return item_title;
}

int Publish_KindToStyleSet(int view_kind) {
  return View_KindToStyleSet(static_cast<std::uint16_t>(view_kind));
}

StyleSet Publish_GetStyleSet(FamilyFile* file, int set) {
  return file != nullptr ? Style_GetSet(file, set) : 0;
}

int Publish_IsTreeStyleSet(int set) {
  // The conditional applies to the whole chain of tests, as it binds more weakly than the ors. Set
  // 44 falls within 42 to 46 and gives 1, while 47 matches nothing and gives 0.
  return set == 1 || set == 2 || set == 16 || (set >= 42 && set <= 46) || set == 54 ? 1 : 0;
}
