/*
 * Turns submission records into quoted, comma-separated lines and appends them to a database text
 * file named after the day. ZkrDb_AddRecord gathers records in one global memory block whose size
 * alone tells their number, and ZkrDb_AppendFile turns that block into lines through ZkrDb_Line,
 * each ending with the text of the submission's log. ZkrDb_ChooseFile supplies the path and, when
 * the day's file exists, asks whether to append or to start anew after a backup. ZkrDb_Line can
 * raise an error without catching it, so it must be called under a frame such as Zkr_Run.
 */
#include "app/production/zkr_database_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "app/production/zkr_files.h"
#include "app/production/zkr_folders.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_text.h"
#include "app/production/zkr_utilities.h"
#include "app/production/zkr_volume_file.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/global_memory.h"
#include "platform/win/message_box.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"

namespace {

constexpr std::uint16_t kDbExistsTag = 0x4244;  // "DB" in memory order
constexpr const char* kDbCaption = "Zorvane Database";

// The dialog's record: the file's name shown in its text.
struct DbExistsRecord {
  std::uint16_t size = sizeof(DbExistsRecord);
  std::uint16_t tag = kDbExistsTag;
  HWND window = nullptr;
  const char* name = nullptr;
};

// Status texts of field 27 in bit order; bits 0x4000 and 0x8000 have none.
struct StatusText {
  std::uint32_t bit;
  unsigned text;
};
// The table's order is the order of the texts in the output; the text numbers do not follow the
// bits, so they cannot be computed from them.
constexpr StatusText kStatusTexts[] = {
    {0x1, 9592},    {0x2, 9593},    {0x4, 9594},     {0x8, 9595},     {0x10, 9596},   {0x20, 9597},
    {0x40, 9598},   {0x80, 9599},   {0x100, 9602},   {0x200, 9603},   {0x400, 9605},  {0x800, 9606},
    {0x1000, 9600}, {0x2000, 9604}, {0x10000, 9601}, {0x20000, 9611}, {0x40000, 9612}};

[[noreturn]] void db_raise(ZkrError error_class) { Zkr_Error(error_class, __FILE__, __LINE__); }

void copy_path(char* out, const std::string& path) {
  // The size includes the NUL, hence >=. A path too long is refused rather than cut, since a cut
  // one would name another file.
  if (path.size() >= static_cast<std::size_t>(kZkrPathSize)) {
    Zkr_SetErrorText(kZkrDbWrite, path.c_str());
    db_raise(kZkrDbWrite);
  }
  std::memcpy(out, path.c_str(), path.size() + 1);
}

std::tm local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  return day;
}

// The field as the importer reads it: quoted, a quote doubled, a line break one blank.
void put_field(std::string* line, const std::string& text) {
  // An empty line marks the first field. Even an empty text adds its two quotes, so later fields
  // always get their comma. A text of a"b, CR LF, c is written as "a""b c".
  if (!line->empty()) *line += ',';
  *line += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      *line += "\"\"";
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      *line += ' ';
    } else {
      *line += c;
    }
  }
  *line += '"';
}

// The value standing for "not given" differs by field, so the caller passes it. The format must
// take a long: 42 with "%010ld" gives 0000000042.
std::string number_or_empty(std::int32_t value, const char* format, std::int32_t none) {
  if (value == none) return "";
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<long>(value));
  return text;
}

}  // namespace

// Joins the texts of the set bits: 0x5 gives texts 9592 and 9594 with a comma and a blank between.
// A status with none of the listed bits, such as 0 or 0x4000, gives the no-status text.
std::string ZkrDb_StatusTexts(std::uint32_t status) {
  std::string out;
  for (const StatusText& s : kStatusTexts) {
    if ((status & s.bit) == 0) continue;
    if (!out.empty()) out += ", ";
    out += Zkr_String(s.text);
  }
  return out.empty() ? std::string(Zkr_String(kZkrTextDbNoStatus)) : out;
}

namespace {

// The whole log of the submission; "None" when it does not open.
std::string log_text(const SubmissionRecord* record) {
  char path[kZkrPathSize];
  // A record without a number has no log to name: the line cannot be written.
  if (ZkrDb_LogPath(record, path) != kZkrNone) db_raise(kZkrDbWrite);
  std::ifstream in(path, std::ios::binary);
  if (!in) return "None";
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end is normal; a real read error is raised so that a partial log never enters the
  // line.
  if (in.bad()) {
    Zkr_SetErrorText(kZkrDatRead, path);
    db_raise(kZkrDatRead);
  }
  return text;
}

// The first backup name of the day that no file has; empty when 1 to 99 are all taken.
std::string free_backup(const std::string& folder, const std::tm& day) {
  for (int n = 1; n <= kZkrDbBackupMax; ++n) {
    char name[kZkrPathSize];
    std::snprintf(name, sizeof name, Zkr_String(kZkrTextDbBackup), day.tm_mon + 1, day.tm_mday,
                  day.tm_year, n);
    const std::string path = folder + name;
    if (!Zkr_Exists(path.c_str())) return path;
  }
  return "";
}

INT_PTR db_exists_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* record = GvxDlg_BindRecord<DbExistsRecord>(dialog, lparam, kDbExistsTag);
      // The control's own text is the format for the file name, and the filled-in text then
      // replaces it, so this can be done only once for a dialog.
      char format[kZkrStringSize] = "";
      GetDlgItemText(dialog, kZkrDbFileText, format, sizeof format);
      char text[kZkrStringSize + kZkrPathSize];
      std::snprintf(text, sizeof text, format, record->name != nullptr ? record->name : "");
      SetDlgItemText(dialog, kZkrDbFileText, text);
      // Overwriting can be chosen only when the ini option turns it on; without the option the
      // button is disabled.
      EnableWindow(GetDlgItem(dialog, kZkrDbOverwrite),
                   Ini_GetBool("Options", "ZKRin_Overwrite", 0) != 0);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id == kZkrDbAppend || id == IDCANCEL) {
        EndDialog(dialog, id);
        return TRUE;
      }
      if (id == kZkrDbOverwrite) {
        // Overwriting needs a second consent. Declining it ends the whole dialog as cancelled and
        // does not return to the choice.
        const int answer = MessageBox(dialog, Zkr_String(kZkrTextDbOverwrite), kDbCaption,
                                      MB_OKCANCEL | MB_ICONEXCLAMATION);
        EndDialog(dialog, answer == IDOK ? kZkrDbOverwrite : IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

ZkrError ZkrDb_LogPath(const SubmissionRecord* record, char* path) {
  path[0] = '\0';
  return Zkr_Run(kZkrDbWrite, nullptr, [&] {
    // These two sequence values mean that no number was given, so no log file name can be formed;
    // path stays empty.
    if (record->sequence == 0 || record->sequence == kZkrNoGroup) db_raise(kZkrDatWrite);
    char number[kZkrShortTextSize];
    Zkr_ErrorNumberText(record->sequence, number);
    copy_path(path, ZkrFolder_Sub4() + number + ".LOG");
  });
}

// Builds the 51 fields of one line without its line end. Position is all that identifies a field,
// so unused ones are written empty and must keep their place.
std::string ZkrDb_Line(const SubmissionRecord* r) {
  std::string line;
  char number[kZkrShortTextSize];
  put_field(&line, Zkr_ErrorNumberText(r->sequence, number));
  put_field(&line, "");
  // A mailing number of -1 counts as missing, while a customer number does so at 0; the sizes
  // below use -1, so a size of 0 is written as "0".
  put_field(&line, number_or_empty(r->mailing, "%010ld", -1));
  put_field(&line, number_or_empty(r->customer_id, "%7ld", 0));
  for (const char* text :
       {r->customer_key, r->received, r->last_name, r->first_name, r->middle_name, r->address1,
        r->address2, r->city, r->state, r->zip, r->country, r->phone, r->email, r->orig_file}) {
    put_field(&line, text);
  }
  // The cast keeps a character above 127 from reaching toupper as a negative number, which the C
  // library does not allow.
  const int primary = std::toupper(static_cast<unsigned char>(r->primary));
  put_field(&line, primary == 'Y' ? "Yes" : primary == 'N' ? "No" : "");
  put_field(&line, r->orig_format);
  put_field(&line, r->orig_creator);
  put_field(&line, number_or_empty(r->orig_size, "%ld", -1));
  put_field(&line, number_or_empty(r->gvx_file_size, "%ld", -1));
  put_field(&line, number_or_empty(r->gvx_individuals, "%ld", -1));
  put_field(&line, r->submitted);
  const std::tm today = local_today();
  char date[kZkrShortTextSize];
  put_field(&line, Zkr_DateText(&today, date));
  put_field(&line, ZkrDb_StatusTexts(r->status));
  put_field(&line, r->status == 0 ? "Yes" : "No");
  put_field(&line, "");
  put_field(&line, r->status == 0 ? "" : "No");
  put_field(&line, r->customer_id == 0 ? "Yes" : "No");
  put_field(&line, "No");
  put_field(&line, r->warnings);
  // Fields 34 to 46, held empty so that the four misc texts land in 47 to 50 and the log in 51.
  for (int i = 0; i < 13; ++i) put_field(&line, "");
  for (const char* text : {r->misc1, r->misc2, r->misc3, r->misc4}) put_field(&line, text);
  put_field(&line, log_text(r));
  return line;
}

ZkrError ZkrDb_AddRecord(HGLOBAL* list, const SubmissionRecord* record) {
  const ZkrError result = Zkr_Run(kZkrDbWrite, nullptr, [&] {
    // GlobalSize may report a little more than was asked for; the division drops a surplus smaller
    // than one record.
    const std::size_t count = *list != nullptr ? GlobalSize(*list) / sizeof(SubmissionRecord) : 0;
    const std::size_t bytes = (count + 1) * sizeof(SubmissionRecord);
    HGLOBAL grown = *list == nullptr ? GlobalAlloc(GMEM_MOVEABLE, bytes)
                                     : GlobalReAlloc(*list, bytes, GMEM_MOVEABLE);
    if (grown == nullptr) db_raise(kZkrOutOfMemory);
    *list = grown;
    auto* records = static_cast<SubmissionRecord*>(GlobalLock(grown));
    if (records == nullptr) db_raise(kZkrOutOfMemory);
    records[count] = *record;
    GlobalUnlock(grown);
  });
  // A failure gives up the whole list, earlier records included, and leaves the handle null. When
  // growing fails the old block is still valid and *list still names it, so it can be freed here.
  if (result != kZkrNone && *list != nullptr) {
    GlobalFree(*list);
    *list = nullptr;
  }
  return result;
}

ZkrError ZkrDb_AppendFile(const char* path, HGLOBAL list) {
  int fd = -1;
  const ZkrError result = Zkr_Run(kZkrDbWrite, path, [&] {
    // Without a list the call succeeds and the file is neither opened nor created.
    if (list == nullptr) return;
    const std::size_t count = GlobalSize(list) / sizeof(SubmissionRecord);
    // Every line is made before the file is opened, so that a log that cannot be read leaves
    // the file as it was.
    std::string lines;
    const auto* records = static_cast<const SubmissionRecord*>(GlobalLock(list));
    if (records == nullptr) db_raise(kZkrOutOfMemory);
    // An error raised while a line is built would jump past GlobalUnlock. This inner frame catches
    // it, the block is unlocked, and the error is then raised again for Zkr_Run.
    ErrorFrame frame;
    const ErrorCode built = frame.Run([&] {
      for (std::size_t i = 0; i < count; ++i) lines += ZkrDb_Line(&records[i]) + "\r\n";
    });
    GlobalUnlock(list);
    if (built != 0) ErrorLongJmp(built);
    fd = ZkrVolume_OpenWrite(path, kZkrDbWrite);
    ZkrVolume_Append(&fd, lines.data(), lines.size(), kZkrDbWrite, kZkrDbWrite);
    ZkrVolume_Close(&fd, kZkrDbWrite);
  });
  if (result != kZkrNone) ZkrVolume_Drop(&fd);
  return result;
}

// Callers must go by the result, not by path: after a cancelled dialog path still holds the day's
// file name.
ZkrError ZkrDb_ChooseFile(char* path, HWND owner) {
  path[0] = '\0';
  return Zkr_Run(kZkrDbWrite, nullptr, [&] {
    const std::tm day = local_today();
    const std::string folder = ZkrFolder_Group2(kZkrNoGroup);
    char name[kZkrPathSize];
    std::snprintf(name, sizeof name, Zkr_String(kZkrTextDbFile), day.tm_mon + 1, day.tm_mday,
                  day.tm_year);
    const std::string day_path = folder + name;
    copy_path(path, day_path);
    if (!Zkr_Exists(path)) return;
    DbExistsRecord record;
    record.name = name;
    const INT_PTR answer = GvxDlg_Box("ZKRDlgDBExists", owner, nullptr, db_exists_proc,
                                      reinterpret_cast<LPARAM>(&record));
    if (answer == kZkrDbAppend) return;
    // Cancelling, or any other answer than the two choices, stops the export with this class.
    if (answer != kZkrDbOverwrite) db_raise(kZkrStackEmpty);
    const std::string backup = free_backup(folder, day);
    // The order matters: the old file is deleted only after a free backup name was found and the
    // copy succeeded.
    if (backup.empty() || Zkr_CopyFile(backup.c_str(), path) != kZkrNone ||
        Zkr_DeleteFile(path) != kZkrNone) {
      Zkr_SetErrorText(kZkrStackEmpty, path);
      db_raise(kZkrStackEmpty);
    }
  });
}
