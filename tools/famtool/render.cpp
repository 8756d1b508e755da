// famtool render: the program's main frame made on the headless display as gvx makes it, the
// family file opened in it read-only, the view switched to for the individual asked, and the
// frame's own File > Export View command run on it. Only the file dialog, where the user would
// name the output, answers with OUT; every other step is the program's, so what famtool writes
// is what a user gets from the menu.
//
// Nothing the user has is changed: the family file is handed to the store through a file system
// that refuses to write it (read_only_files.h), so settings such as --generations live in memory
// only; the program's settings file is read from a private copy, so the recent files and the
// window placement the frame keeps never reach the user's own; and a failed render removes what
// it began of OUT.
#include "tools/famtool/render.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/books/book_print.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/book_view.h"
#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/program/frame/file_commands.h"
#include "app/program/frame/frame_window.h"
#include "app/program/frame/menu_state.h"
#include "app/program/frame/view_switch.h"
#include "app/program/program_start.h"
#include "app/program/winmain.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/reports/narrative/gen_report.h"
#include "app/scrapbook/viewer/pic_print.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/controls/spin.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/views/boxes/box_text.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_frame.h"
#include "app/views/window/view_kinds.h"
#include "platform/storage/file_system.h"
#include "platform/win/code_page.h"
#include "platform/win/common_dialog.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "tools/famtool/command.h"
#include "tools/famtool/read_only_files.h"
#include "tools/famtool/render_sheet.h"
#include "wrapper/bitmaps.h"
#include "wrapper/help.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace famtool {
namespace {

namespace fs = std::filesystem;

// The view names of the View menu and of Export View's file names, one string a kind.
constexpr unsigned kStrViewNames = 1248;
// The generations a view shows, in its settings set; the generations dialog takes 1 to 99.
constexpr std::uint32_t kMostGenerations = 99;

// The Export View commands of the File menu, and the names and extensions famtool knows them by.
struct ExportFormat {
  const char* name;
  const char* extension;
  int command;
};
constexpr ExportFormat kFormats[] = {
    {"pdf", ".pdf", 658},
    {"text", ".txt", 659},
    {"rtf", ".rtf", 660},
    {"csv", ".csv", 661},
    {"html", ".htm", 662},
    {"html", ".html", 662},
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string ViewName(int kind) {
  return ansi_to_utf8(String_Load(kStrViewNames + static_cast<unsigned>(kind)));
}

// The name a kind is asked for by on the command line: its view name in lower case, words
// joined by hyphens ("ancestor-tree").
std::string KindKey(int kind) {
  std::string key;
  for (const char c : Lower(ViewName(kind))) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      key += c;
    } else if (!key.empty() && key.back() != '-') {
      key += '-';
    }
  }
  while (!key.empty() && key.back() == '-') key.pop_back();
  return key;
}

// The kinds this build renders: those a subsystem registered with the view framework at
// start-up, which the frame's view switch opens in the common view window. The box-grid test
// kind is never a user's; the Books window assembles a book and prints none of its own (its
// books render with --book); the publishing center is a picture of publishing's commands, which
// the frame offers no export of; the slide show plays and prints nothing. The archive-CD viewer
// shows a data CD in the drive, not the family file: its index, volume, entry and record tabs are
// pages of that one window, it greys Print Preview and Export View, and its Print is of the
// entries or page images marked on the CD, not of a view of the file; its page print view (23)
// prints that CD's page images, never the family file. The text item editor
// edits one of a book's text pages, which print with their book (--book).
std::vector<int> RenderableKinds() {
  std::vector<int> kinds;
  for (int kind = 0; kind < kViewKindLimit; ++kind) {
    if (kind == kViewKindBoxGrid || kind == kViewKindBooksWindow) continue;
    if (kind == kViewKindPublishingCenter) continue;
    if (kind == kViewKindArchiveCdViewer || kind == kViewKindArchiveRecordView) continue;
    if (kind == kViewKindTextEditor) continue;
    // The slide show plays on the screen and prints nothing.
    if (kind == kViewKindSlideShow) continue;
    // The picture view exists only off screen, made by its own road (RenderPicture).
    if (View_KindRoutines(kind) != nullptr || kind == kViewKindPictureView) kinds.push_back(kind);
  }
  return kinds;
}

int KindOf(const std::string& text) {
  const std::vector<int> kinds = RenderableKinds();
  const bool digits =
      !text.empty() && text.size() <= 3 && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      });
  for (const int kind : kinds) {
    if ((digits && std::stoi(text) == kind) || Lower(text) == KindKey(kind)) return kind;
  }
  std::string known;
  for (const int kind : kinds) known += (known.empty() ? "" : ", ") + KindKey(kind);
  Fail("render: unknown view kind '" + text + "' (famtool render --list names them: " + known +
       ")");
}

const ExportFormat& FormatOf(const std::string& name, const std::string& out) {
  if (!name.empty()) {
    for (const ExportFormat& format : kFormats) {
      if (Lower(name) == format.name) return format;
    }
    Fail("render: unknown format '" + name + "' (pdf, text, rtf, csv or html)");
  }
  const std::string extension = Lower(fs::path(out).extension().string());
  for (const ExportFormat& format : kFormats) {
    if (extension == format.extension) return format;
  }
  Fail("render: " + out + ": no format for its extension; name one with --format");
}

std::uint32_t NumberOf(const std::string& option, const std::string& text, std::uint32_t most) {
  const bool digits =
      !text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      });
  const std::uint32_t value = digits ? static_cast<std::uint32_t>(std::stoul(text)) : 0;
  if (value == 0 || value > most) {
    Fail("render: " + option + " takes a number from 1 to " + std::to_string(most) + ", not '" +
         text + "'");
  }
  return value;
}

struct RenderRequest {
  std::string in;
  std::string out;  // absolute
  int kind = 0;
  std::uint32_t individual = 0;   // 0: the file's current one
  std::uint32_t generations = 0;  // 0: as the view's settings say
  const ExportFormat* format = nullptr;
  std::string book;    // a book item's name: the item shown in its view instead of --view
  bool sheet = false;  // the family group sheet, printed to a PDF file
};

// ---- The program's settings, from a private copy ----

// The settings file of this run: a copy of the user's, removed when the run ends, so that what
// the frame writes into it (the recent files, the window's placement, the PDF reader note shown)
// stays out of the user's own.
class PrivateSettings {
 public:
  PrivateSettings() {
    const fs::path user = Ini_GetIniName();
    name_ = ".famtool-render-" + std::to_string(::getpid()) + ".ini";
    copy_ = user.parent_path() / name_;
    std::error_code error;
    fs::remove(copy_, error);
    if (fs::exists(user, error)) fs::copy_file(user, copy_, error);
    Ini_Initialize(name_.c_str());
  }
  ~PrivateSettings() {
    std::error_code error;
    fs::remove(copy_, error);
  }
  PrivateSettings(const PrivateSettings&) = delete;
  PrivateSettings& operator=(const PrivateSettings&) = delete;

 private:
  std::string name_;
  fs::path copy_;
};

// ---- The user the frame's dialogs and boxes meet ----

// The texts of the boxes shown during the render, and the question dialogs answered. A box
// that only tells something is acknowledged; one that asks is answered with its cancelling
// button. A dialog that waits for the user (the export's choice of one large page or the
// printer's pages) is accepted as it opens, with the choice it proposes, as a user pressing
// Enter would; one that stays open after that is cancelled. Export View's file dialog is told
// OUT first; a name it refuses (no such folder) is said by its box.
class HeadlessUser {
 public:
  HeadlessUser() {
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT type) {
      // On one line: the file dialog's refusal of a name spans several.
      std::string said = ansi_to_utf8(text != nullptr ? text : "");
      std::replace(said.begin(), said.end(), '\n', ' ');
      boxes_.push_back(said);
      return message_box_cancel_answer(type);
    });
    headless_set_idle_handler([this] {
      HWND dialog = GetActiveWindow();
      // Nothing waits for an answer: the display's own stop ends a wait no user could end.
      if (dialog == nullptr || dialog == GlobalWnd()) return;
      // The file dialog of Export View is told OUT, as the user would type it.
      if (dialog != last_ && !out_.empty() && GetDlgItem(dialog, edt1) != nullptr) {
        SetDlgItemText(dialog, edt1, out_.c_str());
      }
      PostMessage(dialog, WM_COMMAND, dialog == last_ ? IDCANCEL : IDOK, 0);
      last_ = dialog;
    });
  }
  ~HeadlessUser() {
    headless_set_idle_handler(nullptr);
    set_message_box_answerer(nullptr);
  }
  HeadlessUser(const HeadlessUser&) = delete;
  HeadlessUser& operator=(const HeadlessUser&) = delete;

  // The boxes shown until now were answered and the steps after them went on: none of them is
  // the reason a later step fails.
  void Settle() { settled_ = boxes_.size(); }
  // The last box shown since the steps went on, or null.
  const std::string* Said() const { return boxes_.size() > settled_ ? &boxes_.back() : nullptr; }
  // The path the next file dialog is answered with (empty: none is expected).
  void set_out(const std::string& out) { out_ = out; }

 private:
  std::vector<std::string> boxes_;
  std::size_t settled_ = 0;
  HWND last_ = nullptr;
  std::string out_;
};

// ---- The program ----

// The main window with the program's menu and what it draws with: the window classes, the
// drawing and the box-text metrics (the program's table of upward calls is Program_Start's).
HWND StartProgram() {
  SetInstance(GetModuleHandle(nullptr));
  Bitmap_Initialize();
  App_StartWindowClasses();
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  HMENU menu = Menu_Load(Instance(), Label(50));
  HWND frame = Wnd_Create(0, Gvx_GetAppName(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                          desktop.right - desktop.left, desktop.bottom - desktop.top, nullptr, menu,
                          Frame_WndProc, nullptr);
  if (frame == nullptr) Fail("render: the main window could not be made");
  SetGlobalWnd(frame);
  Spin_RegisterClass();
  ScrollPane_Register();
  Draw_Init();
  Help_Initialize();
  BoxText_InitMetrics();
  ShowWindow(frame, SW_SHOW);
  SetActiveWindow(frame);
  return frame;
}

void StopProgram(HWND frame) {
  if (frame != nullptr && IsWindow(frame)) {
    ErrorFrame closing(KeepFirstError, 0);
    closing.Run([&] {
      Frame_CloseFile(frame, false);
      if (IsWindow(frame)) DestroyWindow(frame);
    });
    ErrorClear();
  }
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  SetGlobalWnd(nullptr);
  Draw_Term();
  Help_Uninitialize();
  App_StopWindowClasses();
}

// Whether the File menu offers the command for the view shown, by the menu's own rules.
bool MenuOffers(HWND frame, int id) {
  const int state = Frame_MenuCommandState(frame, id);
  return state != -1 && (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

// The pages of a PDF file the export printer wrote: the page tree's count.
std::uint32_t PdfPages(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t tree = bytes.find("/Type /Pages");
  if (tree == std::string::npos) return 0;
  const std::size_t count = bytes.find("/Count", tree);
  if (count == std::string::npos) return 0;
  return static_cast<std::uint32_t>(std::strtoul(bytes.c_str() + count + 6, nullptr, 10));
}

// The individuals the view shows, as Copy All of the view finds them: the view marks them with
// the temporary mark (in memory only: the file refuses writes).
std::uint32_t ShownIndividuals(FamilyFile* file, HWND view) {
  Ind_ClearAllMarks(file);
  Window_SendMessage(view, kMsgViewMarkShown, IND_TEMP_1, 0);
  std::uint32_t count = 0;
  for (std::uint32_t id = 1, limit = Ind_Limit(file); id < limit; ++id) {
    if (Ind_IsLive(file, id) && Ind_GetFlag(file, id, IND_TEMP_1) != 0) ++count;
  }
  Ind_ClearAllMarks(file);
  return count;
}

// The book item of that name: the saved views first, then each book in order.
bool FindBookItem(FamilyFile* file, const std::string& name, std::uint32_t* book,
                  std::uint16_t* slot) {
  for (const std::uint32_t b : Book_AllSound(file)) {
    for (std::uint32_t p = 0, n = Book_GetOutlineCount(file, b); p < n; ++p) {
      const std::uint16_t s = Book_GetItemPos(file, b, p);
      char text[kBookTextSize] = {};
      Book_GetItemName(file, b, s, text, sizeof text);
      if (Book_TitlesEqual(text, name.c_str(), true)) {
        *book = b;
        *slot = s;
        return true;
      }
    }
  }
  return false;
}

RenderRequest Parse(const std::vector<std::string>& args) {
  RenderRequest request;
  std::vector<std::string> files;
  std::string view, format;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--view" || arg == "--ind" || arg == "--generations" || arg == "--format" ||
        arg == "--book") {
      if (i + 1 >= args.size()) Fail("render: " + arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "--view") view = value;
      if (arg == "--ind") request.individual = NumberOf(arg, value, 0xFFFFFFFEu);
      if (arg == "--generations") request.generations = NumberOf(arg, value, kMostGenerations);
      if (arg == "--format") format = value;
      if (arg == "--book") request.book = value;
    } else if (arg == "--sheet") {
      request.sheet = true;
    } else if (arg.rfind("--", 0) != 0) {
      files.push_back(arg);
    } else {
      Fail("render: unexpected argument '" + arg + "'");
    }
  }
  if (files.size() != 2) Fail("render: a family file and an output file are needed");
  if (view.empty() && request.book.empty() && !request.sheet) {
    Fail("render: --view names the view to render (famtool render --list)");
  }
  if (!view.empty() && !request.book.empty()) Fail("render: --view and --book name one view");
  if (request.sheet && (!view.empty() || !request.book.empty())) {
    Fail("render: --sheet names the view to render");
  }
  request.in = files[0];
  if (!view.empty()) request.kind = KindOf(view);
  request.format = &FormatOf(format, files[1]);
  if (request.sheet && request.format != &kFormats[0]) Fail("render: --sheet writes a PDF file");
  std::error_code error;
  request.out = fs::absolute(files[1], error).lexically_normal().string();
  if (error) Fail("render: " + files[1] + ": not a path");
  return request;
}

int List() {
  std::ostringstream text;
  for (const int kind : RenderableKinds()) {
    text << KindKey(kind) << '\t' << kind << '\t' << ViewName(kind) << '\t' << kFormats[0].name
         << '\n';
  }
  std::cout << text.str();
  std::cout.flush();
  return kExitClean;
}

// What a render reports, and removes OUT unless it ends well.
class Output {
 public:
  explicit Output(std::string path) : path_(std::move(path)) {}
  ~Output() {
    if (kept_) return;
    std::error_code error;
    fs::remove(path_, error);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

// The message of a step that failed: the numbered error it raised, else what a box said since
// the steps before it went on, else the fallback.
[[noreturn]] void FailStep(const std::string& path, ErrorCode code, const HeadlessUser& user,
                           const std::string& fallback) {
  if (code != 0) Fail(path + ": " + ErrorMessage(code));
  if (const std::string* said = user.Said()) Fail(path + ": " + *said);
  Fail(path + ": " + fallback);
}

// The book titled as the request's name printed whole into OUT (PDF only); *pages gets a line
// for the document and one for each item: its position, first page, page count and name.
void RenderWholeBook(HWND frame, FamilyFile* file, const RenderRequest& request,
                     const HeadlessUser& user, std::string* pages) {
  const std::uint32_t position = Book_IndexOfTitle(file, request.book.c_str());
  if (position == 0 || position >= Book_Count(file)) {
    Fail(request.in + ": no book or book item named '" + request.book + "'");
  }
  if (request.format->command != kFormats[0].command) {
    Fail("render: a whole book is written as " + std::string(kFormats[0].name) + " only");
  }
  const std::uint32_t book = Book_GetEntry(file, kBooksRootRecord, position);
  bool written = false;
  const ErrorCode code =
      FirstErrorOf([&] { written = Book_ExportFile(frame, file, book, request.out.c_str()); });
  if (code != 0 || !written) FailStep(request.out, code, user, "the book was not written");
  std::ostringstream text;
  text << "pages " << PdfPages(request.out) << '\n';
  for (std::uint32_t p = 0, n = Book_GetOutlineCount(file, book); p < n; ++p) {
    const std::uint16_t slot = Book_GetItemPos(file, book, p);
    char name[kBookTextSize] = {};
    Book_GetItemName(file, book, slot, name, sizeof name);
    text << "item " << p << '\t' << Book_GetItemFirstPage(file, book, slot) << '\t'
         << Book_GetItemPageCount(file, book, slot) << '\t' << name << '\n';
  }
  *pages = text.str();
}

// The program started headless with IN opened read-only in it, as the Open dialog's OK opens
// it, the open's own boxes settled: `work(frame, state, file, user, report)` then writes OUT and
// says what it wrote into the report, which is printed once OUT is kept. The program stops and
// the file system is given back whatever happens.
template <typename Work>
int WithOpenFile(const RenderRequest& request, Work work) {
  RequireReadableFile(request.in);
  RefuseExisting(request.out);
  PrivateSettings settings;
  HeadlessUser user;
  const std::string in = fs::absolute(request.in).lexically_normal().string();
  ReadOnlyFiles guard(DB_FileSystem(), in);
  gvx::storage::FileSystem* previous = DB_FileSystem();
  DB_SetFileSystem(&guard);
  HWND frame = nullptr;
  Output out(request.out);
  std::ostringstream report;
  const auto stop = [&] {
    StopProgram(frame);
    DB_SetFileSystem(previous == gvx::storage::PosixFileSystem() ? nullptr : previous);
  };
  try {
    ErrorCode code = FirstErrorOf([&] { frame = StartProgram(); });
    if (code != 0 || frame == nullptr)
      FailStep("start-up", code, user, "the program did not start");
    int opened = 0;
    code = FirstErrorOf([&] { opened = Frame_OpenNamed(frame, in.c_str()); });
    FrameState& state = *Frame_GetState(frame);
    FamilyFile* file = state.current.file;
    if (code != 0 || opened == 0 || file == nullptr) {
      // The program refuses a file another copy holds with a warning, which the user's settings
      // may hide; here the refusal is the reason the command fails, and is said whatever they
      // are.
      if (code == 0 && user.Said() == nullptr && File_IsInUse(in.c_str())) {
        Fail(request.in + ": " + ansi_to_utf8(String_Load(kFileInUseWarning)));
      }
      FailStep(request.in, code, user, "not opened");
    }
    // The open's own boxes (the file is read-only) are no reason for what follows.
    user.Settle();
    work(frame, state, file, user, report);
  } catch (...) {
    stop();
    throw;
  }
  stop();
  out.Keep();
  std::cout << report.str();
  std::cout.flush();
  return kExitClean;
}

// A view printed off screen for the individual asked for (or the file's current one): the file
// opened as gvx opens it, then `write` with the frame's document, answering the pages written.
template <typename Write>
int RenderOffscreen(const RenderRequest& request, int kind, Write write) {
  return WithOpenFile(request, [&](HWND frame, FrameState& state, FamilyFile* file,
                                   HeadlessUser& user, std::ostringstream& report) {
    std::uint32_t individual =
        request.individual != 0 ? request.individual : Prefs_GetCurrentInd(file);
    if (individual == 0 || individual >= Ind_Limit(file) || !Ind_IsLive(file, individual)) {
      Fail(request.in + ": no individual " + std::to_string(individual) + " to show");
    }
    std::uint32_t pages = 0;
    const ErrorCode code = FirstErrorOf([&] {
      Frame_SetSelection(frame, individual, 0);
      pages = write(&state.current, individual);
    });
    if (code != 0 || pages == 0) FailStep(request.out, code, user, "nothing was written");
    report << "view " << ViewName(kind) << '\n'
           << "pages " << PdfPages(request.out) << '\n'
           << "wrote " << request.out << '\n';
  });
}

// The family group sheet, printed to OUT page by page from the frame's document, as printing
// the sheet will.
int RenderSheet(const RenderRequest& request) {
  return RenderOffscreen(request, kViewKindFamilyGroupSheet, [&](FrameDoc* doc, std::uint32_t) {
    return PrintSheetToPdf(doc, request.out);
  });
}

// The picture view, which exists only off screen: the individual's first scrapbook picture at
// the largest size that fits the page, with its caption.
int RenderPicture(const RenderRequest& request) {
  return RenderOffscreen(
      request, kViewKindPictureView, [&](FrameDoc* doc, std::uint32_t individual) -> std::uint32_t {
        const std::uint32_t a = PicView_FirstScrapbookPicture(doc->file, individual);
        if (a == 0) {
          Fail(request.in + ": individual " + std::to_string(individual) +
               " has no picture in the scrapbook");
        }
        return PicView_ExportAttachment(doc, a, request.out.c_str()) != 0 ? 1 : 0;
      });
}

int RenderView(const RenderRequest& asked) {
  return WithOpenFile(asked, [&](HWND frame, FrameState& state, FamilyFile* file,
                                 HeadlessUser& user, std::ostringstream& report) {
    // A book item names its view kind once the file is open.
    RenderRequest request = asked;
    ErrorCode code = 0;
    // The file's current individual is the one it was closed on, which the Family Page takes
    // as gvx opens the file; famtool shows no Family Page and takes it as that page does.
    if (state.current.current_ind == 0 && state.current.current_mrg == 0) {
      state.current.current_ind = Prefs_GetCurrentInd(file);
      state.current.current_mrg = Prefs_GetCurrentMrg(file);
      if (state.current.current_ind >= Ind_Limit(file)) state.current.current_ind = 0;
    }
    // A book item (a saved view first, then the books in order) is shown in its own view,
    // its settings standing in for the view's, for its own individual.
    std::uint32_t item_book = 0;
    std::uint16_t item_slot = kNoSlot;
    std::uint32_t item_ind = 0;
    // A name that is a book's title, not an item's, renders the whole book into one PDF.
    if (!request.book.empty() && !FindBookItem(file, request.book, &item_book, &item_slot)) {
      std::string pages;
      RenderWholeBook(frame, file, request, user, &pages);
      report << "book " << request.book << '\n' << pages << "wrote " << request.out << '\n';
      return;
    }
    if (!request.book.empty()) {
      if (!FindBookItem(file, request.book, &item_book, &item_slot)) {
        Fail(request.in + ": no book item named '" + request.book + "'");
      }
      const std::uint16_t type = Book_GetItemType(file, item_book, item_slot);
      // The contents and the index show their generated documents in views of their own.
      const bool generated = type == kBookItemContents || type == kBookItemIndex;
      if ((!BookItem_HasView(type) && !generated) ||
          BookItem_ViewKind(type) == kViewKindTextEditor) {
        Fail(request.in + ": the book item '" + request.book + "' has no view to render");
      }
      request.kind = BookItem_ViewKind(type);
      item_ind = Book_GetItemRef(file, item_book, item_slot, nullptr);
    }
    const std::uint32_t individual = request.individual != 0 ? request.individual
                                     : item_ind != 0         ? item_ind
                                                             : state.current.current_ind;
    if (individual == 0) Fail(request.in + ": the file has no individual to show");
    if (individual >= Ind_Limit(file)) {
      Fail(request.in + ": no individual " + std::to_string(individual) + " (the file has " +
           std::to_string(Ind_Limit(file) - 1) + " numbers)");
    }
    if (!Ind_IsLive(file, individual)) {
      Fail(request.in + ": individual " + std::to_string(individual) + " was deleted");
    }
    code = FirstErrorOf([&] {
      Frame_SetSelection(frame, individual,
                         individual == state.current.current_ind ? state.current.current_mrg : 0);
      if (item_slot != kNoSlot) {
        if (!BookView_Begin(file, item_book, item_slot)) return;
        BookView_ApplyToFrame(frame, file, item_book, item_slot);
        if (request.individual != 0) Frame_SetSelection(frame, individual, 0);
      }
      // The scrapbook shown is the individual's own, not a marriage's.
      if (request.kind == kViewKindScrapbook) state.view_settings.scrapbook_mode = true;
      Frame_SwitchView(frame, request.kind, true, false, false, true, false);
    });
    if (item_slot != kNoSlot && !BookView_IsCurrent(file, View_KindToStyleSet(request.kind))) {
      FailStep(request.in, code, user, "the book item '" + request.book + "' could not be shown");
    }
    HWND view = state.view_window;
    ViewState* record = view != nullptr ? View_GetState(view) : nullptr;
    if (code != 0 || record == nullptr || state.view != request.kind) {
      FailStep(request.in, code, user, "the view " + ViewName(request.kind) + " did not open");
    }
    // The Family Page the file opened on hands its own person back to the frame as it goes:
    // the view is made again for the individual asked for.
    if (state.current.current_ind != individual) {
      code = FirstErrorOf([&] {
        Frame_SetSelection(frame, individual, 0);
        Window_SendMessage(view, kMsgViewReload, 0, 0);
      });
      if (code != 0) FailStep(request.in, code, user, "the individual could not be shown");
    }
    if (request.generations != 0 && record->styleSet != 0) {
      code = FirstErrorOf([&] {
        Style_SetValue(file, record->styleSet, 0, 0, kStyleKeyGenerations, request.generations, 0);
        // The hourglass fan counts its generations up and down apart.
        if (request.kind == kViewKindFanHourglassChart) {
          for (StyleKey key : {kStyleKeyAncestors, kStyleKeyDescendants}) {
            Style_SetValue(file, record->styleSet, 0, 0, key, request.generations, 0);
          }
        }
        Window_SendMessage(view, kMsgViewReload, 0, 0);
      });
      if (code != 0) FailStep(request.in, code, user, "the generations could not be set");
    }
    const ExportFormat& format = *request.format;
    if (!MenuOffers(frame, format.command)) {
      Fail("render: the view " + ViewName(request.kind) + " offers no export as " + format.name);
    }
    std::uint32_t shown = 0;
    code = FirstErrorOf([&] { shown = ShownIndividuals(file, view); });
    if (code != 0) FailStep(request.in, code, user, "the view's individuals could not be counted");
    // File > Export View, as the menu sends it.
    user.set_out(request.out);
    user.Settle();
    code = FirstErrorOf(
        [&] { SendMessage(frame, WM_COMMAND, static_cast<WPARAM>(format.command), 0); });
    user.set_out("");
    std::error_code error;
    const bool written =
        fs::is_regular_file(request.out, error) && fs::file_size(request.out, error) > 0;
    if (code != 0 || !written) FailStep(request.out, code, user, "nothing was written");
    report << "view " << ViewName(request.kind) << '\n';
    if (!request.book.empty()) report << "book item " << request.book << '\n';
    if (format.command == kFormats[0].command) report << "pages " << PdfPages(request.out) << '\n';
    report << "individuals " << shown << '\n' << "wrote " << request.out << '\n';
  });
}

}  // namespace

int Render(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "--list") {
    Program_Start();
    return List();
  }
  // The modules above the shell, started as gvx starts them; famtool's own start-up
  // (StartModules) has started the wrapper and the data layer before.
  Program_Start();
  // The narrative reports' pool, which gvx makes at start-up: rich text is written through it.
  GenRpt_InitMemory();
  struct PoolEnd {
    ~PoolEnd() { GenRpt_FreeMemory(); }
  } pool_end;
  const RenderRequest request = Parse(args);
  if (request.sheet) return RenderSheet(request);
  return request.kind == kViewKindPictureView ? RenderPicture(request) : RenderView(request);
}

}  // namespace famtool
