/*
 * Drives a scrapbook view through seeded random edits and logs them. RandomEdit_Scrapbook checks
 * that the run is allowed, opens the log, seeds the generator and hands RandomEdit_Steps a
 * callback; each call draws an operation, which run_step carries out on the view. Insertions call
 * the scrapbook functions directly, while the other edits go through window messages, as from a
 * user's keys and menus. Because every choice comes from the one generator, adding, removing or
 * reordering a draw changes all that follows for a given seed.
 */
#include "app/scrapbook/view/scrap_random_edit.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/familypage/random_edit.h"
#include "app/scrapbook/clip_board.h"
#include "app/scrapbook/pic_insert.h"
#include "app/scrapbook/view/scrap_view.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/image.h"
#include "platform/win/files.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr int kLabelSection = 449;
constexpr int kLabelAttchMax = 454;
constexpr unsigned kStrInserted = 6208;
constexpr unsigned kStrDeleted = 6209;
constexpr unsigned kStrCut = 6210;
constexpr unsigned kStrCopied = 6211;
constexpr unsigned kStrPasted = 6212;
constexpr unsigned kStrFull = 6213;
// The values matter: operations are drawn as numbers from 6 up, and delete to paste must stay
// consecutive because they index the tables in run_step.
enum Op { kOpInsert = 6, kOpNothing, kOpDelete, kOpCut, kOpCopy, kOpPaste, kOpUndo };

// Replaces only the last extension and keeps the folder: "data/smith.old.fam" with ".SBS" gives
// "data/smith.old.SBS".
std::string companion(const std::string& path, const char* extension) {
  const std::filesystem::path p(path);
  return (p.parent_path() / p.stem()).string() + extension;
}

// The four test pictures: small patterns of their own colours, written once a run into the
// private temporary folder (the program folder is read-only), so that each insertion reads a
// real picture file as a user's would.
std::string test_picture(int which) {
  static const std::uint32_t kColours[4][3] = {
      {200, 40, 40}, {40, 160, 60}, {40, 70, 200}, {220, 180, 40}};
  char folder[kMaxPath] = {};
  File_TempDirPath(folder, 1);
  // The name is joined directly to the folder, which must therefore already end in a separator.
  const std::string path = std::string(folder) + "randomedit" + std::to_string(which) + ".png";
  // A file already there is used as it stands, so a changed pattern shows only once the old file
  // is gone or the name differs.
  if (std::filesystem::exists(path)) return path;
  namespace img = gvx::imaging;
  img::Image image;
  // The pictures differ in width as well as colour: 48, 56, 64 and 72 pixels.
  const std::uint32_t width = 48 + 8 * static_cast<std::uint32_t>(which), height = 36;
  if (img::Image_Allocate(image, width, height) != img::Status::kOk) return {};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // Diagonal bands six pixels wide: x + y from 0 to 5 is coloured, 6 to 11 white, and so on.
      const bool stripe = ((x + y) / 6) % 2 == 0;
      const std::uint32_t* c = kColours[which];
      image.at(x, y) = stripe ? img::Argb(255, c[0], c[1], c[2]) : img::Argb(255, 255, 255, 255);
    }
  }
  const std::vector<unsigned char> bytes = gvx::imaging::EncodePng(image);
  HFILE out = _lcreat(path.c_str(), 0);
  if (out == HFILE_ERROR) return {};
  _lwrite(out, reinterpret_cast<const char*>(bytes.data()), static_cast<UINT>(bytes.size()));
  _lclose(out);
  return path;
}

void run_step(ScrapbookView* v, RandomEditStep* record, std::uint32_t i, int op,
              std::uint32_t max_entries) {
  const ScrapOwner owner = Scrapbook_Owner(v);
  const std::uint32_t n = owner.Count();
  HWND window = v->window;
  switch (op) {
    case kOpInsert: {
      // The limit is compared with the whole list's count, which includes the positions before 10.
      if (n >= max_entries) {
        RandomEdit_Log(record, kStrFull, i);
        return;
      }
      const std::uint32_t made = RandomEdit_InsertPicture(v);
      if (made == 0) return;
      // The view is refilled before the log entry and the repaint, so that it shows the new item
      // at its place.
      Scrapbook_FillItems(v, 0, true);
      RandomEdit_Log(record, kStrInserted, i, static_cast<unsigned long>(Scrap_Find(owner, made)));
      UpdateWindow(window);
      return;
    }
    case kOpNothing:
      return;
    case kOpDelete:
    case kOpCut:
    case kOpCopy:
    case kOpPaste: {
      // With fewer than 10 positions in the list both bounds are 10, so the edit falls on the
      // first album cell.
      const std::uint32_t p =
          static_cast<std::uint32_t>(RandomEdit_Next(10, static_cast<int>(std::max(n, 10u))));
      Scrapbook_GoToItem(v, p);
      static constexpr unsigned kLogs[] = {kStrDeleted, kStrCut, kStrCopied, kStrPasted};
      // The 0 is a placeholder for delete, which is sent as a key press and not as a command.
      static constexpr int kCommands[] = {0, 121, 122, 123};
      std::string offered;
      if (op == kOpDelete) {
        // SendMessage returns only when the view has handled the message, so the log line follows
        // the finished edit.
        SendMessage(window, WM_KEYDOWN, VK_DELETE, 0);
      } else if (op == kOpPaste && Ole_GetPasteName(&offered) == 0) {
        // Nothing to paste: a paste would only stop the run with its message.
        return;
      } else {
        SendMessage(window, WM_COMMAND, kCommands[op - kOpDelete], 0);
      }
      RandomEdit_Log(record, kLogs[op - kOpDelete], i, static_cast<unsigned long>(p));
      UpdateWindow(window);
      return;
    }
    default:
      // Undo, the one operation without a case of its own, ends up here.
      SendMessage(window, WM_COMMAND, 120, 0);
      RandomEdit_Log(record, kStringReUndo, i);
      return;
  }
}

}  // namespace

std::string RandomEdit_ScrapLogPath(const std::string& family_path) {
  return companion(family_path, ".SBS");
}

std::string RandomEdit_ScrapSnapshotPath(const std::string& family_path) {
  return companion(family_path, ".GVS");
}

std::uint32_t RandomEdit_InsertPicture(ScrapbookView* v) {
  FamilyFile* file = Scrapbook_File(v);
  if (file == nullptr || v->owner_record == 0) return 0;
  const std::string path = test_picture(RandomEdit_Next(0, 3));
  if (path.empty()) return 0;
  // The attachment is made first and given its place in the owner's list afterwards by
  // Scrap_PlaceAt.
  const std::uint32_t made = Pic_InsertFromFile(file, path.c_str(), 0);
  if (made == 0) return 0;
  const ScrapOwner owner = Scrapbook_Owner(v);
  const std::uint32_t n = owner.Count();
  // A list that does not yet reach position 10 gets the picture there, without a second random
  // draw.
  const std::uint32_t p = n < kScrapFirstItem
                              ? kScrapFirstItem
                              : static_cast<std::uint32_t>(RandomEdit_Next(
                                    static_cast<int>(kScrapFirstItem), static_cast<int>(n)));
  Scrap_PlaceAt(owner, made, p);
  return made;
}

void RandomEdit_Scrapbook(ScrapbookView* v) {
  const int seed = RandomEdit_SeedSetting();
  FamilyFile* file = Scrapbook_File(v);
  if (seed == 0 || file == nullptr || v->window == nullptr || v->owner == nullptr) return;
  const std::string path = DB_GetPath(file);
  const std::string log_path = RandomEdit_ScrapLogPath(path);
  const std::string snapshot = RandomEdit_ScrapSnapshotPath(path);
  // A family file that itself ends in .SBS or .GVS would share its name with the log or the
  // snapshot. This must be tested before _lcreat, which empties an existing file.
  if (log_path == path || snapshot == path) {
    MsgBox_StringId(v->window, kStringReWouldOverwrite, MB_OK | MB_ICONEXCLAMATION, path.c_str());
    return;
  }
  // The record and the step number live outside the frame so that the code after a failure can
  // still log the step and close the file.
  RandomEditStep record;
  std::uint32_t step = 0;
  ErrorFrame frame;
  const ErrorCode failed = frame.Run([&] {
    v->test_running = 1;
    record.log = _lcreat(log_path.c_str(), 0);
    // The setting defaults to 200 and is held between 10 and the view's max_position, which must
    // be at least 10 for std::clamp to be valid.
    const auto max_entries = static_cast<std::uint32_t>(std::clamp<long>(
        Ini_GetLong(Label(kLabelSection), Label(kLabelAttchMax), 200), 10, v->max_position));
    RandomEdit_Seed(static_cast<std::uint32_t>(seed));
    RandomEdit_Steps(v->window, v->owner, &record, snapshot, &step, [&](std::uint32_t i) {
      // The first step's upper bound is 11, which leaves out undo (12), as the run has made no
      // edit yet.
      run_step(v, &record, i, RandomEdit_Next(6, i == 0 ? 11 : 12), max_entries);
    });
  });
  if (failed != 0) {
    ErrorClear();
    RandomEdit_Log(&record, kStringReError, step, static_cast<long>(failed));
  }
  // Reached after success and failure alike. The flag is cleared before the message below, so the
  // run is over by the time the user sees it.
  RandomEdit_CloseLog(&record);
  v->test_running = 0;
  if (failed != 0) MsgBox_StringId(v->window, kStringReStopped, MB_OK | MB_ICONEXCLAMATION);
}
