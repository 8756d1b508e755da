/*
 * Gathers the statistics of a family file and shows them in a modal dialog, and also collects what
 * the System Information dialog displays. FileStatus_Box has FileStatus_Gather fill a
 * FileStatusRecord before the dialog opens; the dialog keeps a pointer to that record and copies
 * its texts into the controls. The generations and surnames figures stay empty until their buttons
 * are pressed, when calculate runs the count and stores the result in the same record. Long counts
 * run through under_wait_box, which turns a stop by the user into an ordinary false result.
 */
#include "app/shell/help/file_status.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/names/index_lists.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/file_copy.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/ini_file.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/online_ids.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/system_info_dialog.h"
#include "wrapper/wait_box.h"

namespace {

constexpr unsigned kStringNoFile = 16122;
constexpr unsigned kStringNoSize = 16104;
constexpr unsigned kStringNone = 6713;
constexpr unsigned kStringCancelled = 6714;
constexpr unsigned kLabelMarriages = 6715;
constexpr unsigned kLabelGenerations = 6716;
constexpr unsigned kLabelSurnames = 6717;
constexpr unsigned kLabelLifespan = 6718;
// How often each count reports its progress (and lets the user stop it).
constexpr std::uint32_t kMarriageStep = 32768;
// With n % step == 1 the report comes at 1, 2049, 4097 and so on, so even a small file reports
// once at its first number.
constexpr std::uint32_t kLifespanStep = 2048;
constexpr std::uint32_t kSurnameStep = 1024;
constexpr unsigned kPatternYearsMonths = 93308;
constexpr unsigned kWordYear = 93301;
constexpr unsigned kWordMonth = 93303;
constexpr int kDisplayNameLimit = 513;
constexpr std::size_t kDateTextSize = 51;
constexpr std::size_t kPrinterTextSize = 513;
// The printer saved in a view's settings.

std::string load(unsigned id) { return String_Load(id); }

std::string count_text(std::uint32_t n) { return osprintf_string("%lu", n); }

FileStatusRecord* record_of(HWND dialog) {
  // The pointer is stored during WM_INITDIALOG, so a message that arrives earlier finds null here;
  // the magic number rejects a pointer to anything else.
  auto* record = reinterpret_cast<FileStatusRecord*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  return record != nullptr && record->magic == kFileStatusMagic ? record : nullptr;
}

// January 1 of the year for a date without month, the first of the month for one without day.
PackedDate whole_day(PackedDate date) {
  const std::uint16_t month = DateGetMonth(date_low(date), date_high(date));
  const std::uint16_t day = DateGetDay(date_low(date), date_high(date));
  // Without a month the day is dropped as well, so 1850 becomes 1 January 1850, and March 1850
  // becomes 1 March 1850.
  return DateSet(DateGetYear(date_low(date), date_high(date)), month == 0 ? 1 : month,
                 month == 0 || day == 0 ? 1 : day, 2);
}

// A date range is refused even when it holds years, because it gives no single point to measure
// from.
bool has_year(PackedDate date) {
  return !DateIsRange(date_low(date), date_high(date)) &&
         DateGetYear(date_low(date), date_high(date)) != 0;
}

PackedDate fact_date(FamilyFile* file, std::uint32_t id, unsigned code) {
  return Ind_GetFactDate(file, id, code);
}

std::string surname_of(FamilyFile* file, std::uint32_t id) {
  StoredName name{};
  Ind_GetName(file, id, IND_NAME, name.bytes);
  std::array<char, kNamePartSize> surname{};
  // Only the surname part is asked for; the null arguments skip the other parts of the name.
  Name_GetParts(&name, nullptr, nullptr, surname.data(), nullptr);
  return surname.data();
}

// A count that can take long on a large file runs under the wait box with its label, and the
// user may stop it: false then, with the count's figure left alone.
template <typename Count>
bool under_wait_box(unsigned label, Count&& count) {
  // The frame catches an error raised inside the count and returns it as a code. Cancelling is
  // cleared here and reported as false, while any other error is raised again for the caller's own
  // frame. The count must therefore leave its result in a captured variable, to be used only after
  // true.
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    WaitBox_Begin();
    WaitBox_SetLabel(static_cast<int>(label));
    count();
    WaitBox_End();
  });
  if (code == 0) return true;
  if (code != kErrCancelled) ErrorLongJmp(code);
  ErrorClear();
  return false;
}

void set_texts(HWND dialog, const FileStatusRecord& r) {
  // Generations and surnames are left out because they have no value when the dialog opens;
  // calculate sets those two controls itself.
  const std::pair<int, const std::string*> texts[] = {{kStatusName, &r.name},
                                                      {kStatusSize, &r.size},
                                                      {kStatusIndividuals, &r.individuals},
                                                      {kStatusTextRecords, &r.text_records},
                                                      {kStatusEarliestDate, &r.earliest_date},
                                                      {kStatusEarliestName, &r.earliest_name},
                                                      {kStatusMarriages, &r.marriages},
                                                      {kStatusLifespan, &r.lifespan}};
  for (const auto& [control, text] : texts) SetDlgItemText(dialog, control, text->c_str());
}

void calculate(HWND dialog, FileStatusRecord& record, int button) {
  if (record.file == nullptr) return;
  const bool generations = button == kStatusCalcGenerations;
  if (generations && record.count_generations == nullptr) return;
  const HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  std::uint32_t figure = 0;
  const bool done =
      generations
          ? under_wait_box(kLabelGenerations,
                           [&] { figure = record.count_generations(record.file); })
          : under_wait_box(kLabelSurnames, [&] { figure = FileStatus_CountSurnames(record.file); });
  // The cursor is put back before the result is tested, so a stopped count restores it too.
  SetCursor(before);
  // Stopped: the button stays for another try and the figure stays empty.
  if (!done) return;
  std::string& text = generations ? record.generations : record.surnames;
  text = count_text(figure);
  SetDlgItemText(dialog, generations ? kStatusGenerations : kStatusSurnames, text.c_str());
  // Disabling the button after success means each figure is computed at most once while the dialog
  // is open.
  EnableWindow(GetDlgItem(dialog, button), FALSE);
}

}  // namespace

std::string FileStatus_SizeText(std::uint64_t bytes) {
  // The division drops the remainder: 1535 bytes give 1 KB, and anything below 1024 gives 0 KB.
  return osprintf_string("%lu KB", static_cast<unsigned long>(bytes / 1024));
}

int FileStatus_LifespanMonths(PackedDate birth, PackedDate death) {
  if (!has_year(birth) || !has_year(death)) return -1;
  // The order is tested on the dates as recorded, before missing parts are filled in.
  if (DateCompare(birth, death) > 0) return -1;
  const int months = DateDeltaMonths(whole_day(birth), whole_day(death));
  // Filling in can move a death before the birth: a birth on 15 March 1850 with a death in plain
  // 1850 is measured to 1 January 1850. Such a negative difference does not count either.
  return months < 0 ? -1 : months;
}

// For example 785 months are 65 years and 5 months. Only exactly 1 takes the singular word, so 0
// uses the plural. Callers must handle the -1 of "no average" before coming here.
std::string FileStatus_LifespanText(long months) {
  const long years = months / 12;
  const long rest = months % 12;
  // The unit words come in pairs, singular then plural.
  const std::string year_word = load(kWordYear + (years == 1 ? 0 : 1));
  const std::string month_word = load(kWordMonth + (rest == 1 ? 0 : 1));
  return osprintf_string(load(kPatternYearsMonths).c_str(), static_cast<unsigned long>(years),
                         year_word, static_cast<unsigned long>(rest), month_word);
}

std::uint32_t FileStatus_EarliestBirth(FamilyFile* file) {
  std::uint32_t earliest = 0;
  PackedDate earliest_date = 0;
  const std::uint32_t limit = Ind_Limit(file);
  // Individual numbers start at 1, which leaves 0 free to mean that nobody was found; the limit
  // itself is not a valid number.
  for (std::uint32_t id = 1; id < limit; ++id) {
    if (!Ind_IsLive(file, id)) continue;
    const PackedDate birth = fact_date(file, id, IND_DATE_0);
    if (!has_year(birth)) continue;
    // The test for 0 comes first because earliest_date means nothing until one birth has been
    // taken. The strict comparison keeps the lowest-numbered individual when several births
    // compare equal.
    if (earliest == 0 || DateCompare(birth, earliest_date) < 0) {
      earliest = id;
      earliest_date = birth;
    }
  }
  return earliest;
}

std::uint32_t FileStatus_CountMarriages(FamilyFile* file) {
  std::uint32_t count = 0;
  const std::uint32_t blocks = Block_GetCount(file);
  // Marriages have no number range of their own here, so every block from 1 up is examined. The
  // free test comes first so that a released block is not looked at as a record.
  for (std::uint32_t n = 1; n < blocks; ++n) {
    if (n % kMarriageStep == 1) WaitBox(n, blocks, 1);
    // A marriage record with only one spouse is not counted.
    if (!Block_IsFree(file, n) && Rec_IsMarriage(file, n) && Mrg_HasBothSpouses(file, n)) ++count;
  }
  return count;
}

// Individuals whose pair of dates gives -1 are left out of both the sum and the divisor, while a
// lifespan of 0 months counts. The average is truncated: 700 and 701 months give 1401 / 2 = 700.
long FileStatus_AverageLifespan(FamilyFile* file) {
  long long total = 0;
  long long counted = 0;
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t id = 1; id < limit; ++id) {
    if (id % kLifespanStep == 1) WaitBox(id, limit, 1);
    if (!Ind_IsLive(file, id)) continue;
    const int months =
        FileStatus_LifespanMonths(fact_date(file, id, IND_DATE_0), fact_date(file, id, IND_DATE_1));
    if (months < 0) continue;
    total += months;
    ++counted;
  }
  return counted == 0 ? -1 : static_cast<long>(total / counted);
}

std::uint32_t FileStatus_CountSurnames(FamilyFile* file) {
  // Files hold many people and few surnames: the texts are gathered once each, and only the
  // different texts are ordered and compared under the name lists' rules (which may still make
  // two texts one surname).
  std::unordered_set<std::string> seen;
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t id = 1; id < limit; ++id) {
    if (id % kSurnameStep == 1) WaitBox(id, limit, 1);
    if (!Ind_IsLive(file, id)) continue;
    std::string surname = surname_of(file, id);
    // People without a surname add nothing, so they do not show up as one more surname.
    if (!surname.empty()) seen.insert(std::move(surname));
  }
  std::vector<std::string> surnames(seen.begin(), seen.end());
  std::sort(surnames.begin(), surnames.end(), [](const std::string& a, const std::string& b) {
    // The sort must use the same comparison as the count below. That places texts which compare as
    // equal next to each other, and the count looks only at neighbours.
    return NameList_CompareNames(a.c_str(), b.c_str()) < 0;
  });
  std::uint32_t count = 0;
  std::string last;
  for (const std::string& surname : surnames) {
    // last starts empty, so a text that the name lists treat as equal to the empty one is skipped.
    // After that, each run of equal surnames adds one, whatever their spelling.
    if (NameList_CompareNames(surname.c_str(), last.c_str()) == 0) continue;
    last = surname;
    ++count;
  }
  return count;
}

void FileStatus_Gather(FamilyFile* file, const char* path, const char* display_name,
                       FileStatusRecord& r) {
  // The file is stored even when null, because the dialog reads it later to decide which buttons
  // to enable.
  r.file = file;
  if (file == nullptr) {
    const std::string none = load(kStringNoFile);
    r.name = r.size = r.individuals = r.text_records = none;
    r.earliest_date = r.marriages = r.lifespan = none;
    r.earliest_name.clear();
    r.generations.clear();
    r.surnames.clear();
    return;
  }
  // A new step commits what is pending, so that the size and counts are those on disk.
  Undo_Begin(file, 0);
  int busy = 0;
  const std::uint64_t bytes = DB_GetFileSize(file, path, 1, &busy);
  // A size of 0 is taken as "could not be determined" and shows a message instead of 0 KB.
  r.size = bytes == 0 ? load(kStringNoSize) : FileStatus_SizeText(bytes);
  std::string name = display_name != nullptr ? display_name : "";
  if (name.size() > kDisplayNameLimit) name.resize(kDisplayNameLimit);
  // File_RemoveExt edits the text in place, so it gets a writable, terminated copy; the name is
  // then read back up to its new end.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back(0);
  File_RemoveExt(buffer.data());
  r.name = buffer.data();
  r.individuals = count_text(Ind_InUseCount(file));
  r.text_records = count_text(Block_GetUsed(file));
  // Individual 0 means no birth with a year was found, which leads to the "none" text and an empty
  // name.
  if (const std::uint32_t earliest = FileStatus_EarliestBirth(file)) {
    const PackedDate birth = fact_date(file, earliest, IND_DATE_0);
    std::array<char, kDateTextSize> date{};
    DateToString(file, date_low(birth), date_high(birth), date.data(), date.size());
    r.earliest_date = date.data();
    StoredName stored{};
    Ind_GetName(file, earliest, IND_NAME, stored.bytes);
    std::array<char, kNamePartSize> text{};
    r.earliest_name = Name_GetText(&stored, text.data());
  } else {
    r.earliest_date = load(kStringNone);
    r.earliest_name.clear();
  }
  std::uint32_t marriages = 0;
  // Each of the two slow counts has its own wait box, so stopping the marriages still lets the
  // lifespan run.
  r.marriages =
      under_wait_box(kLabelMarriages, [&] { marriages = FileStatus_CountMarriages(file); })
          ? count_text(marriages)
          : load(kStringCancelled);
  long average = -1;
  if (!under_wait_box(kLabelLifespan, [&] { average = FileStatus_AverageLifespan(file); })) {
    r.lifespan = load(kStringCancelled);
  } else {
    // A stopped count and a file without usable dates show different texts: the first is handled
    // above, the second arrives here as -1.
    r.lifespan = average < 0 ? load(kStringNone) : FileStatus_LifespanText(average);
  }
  // Clearing these keeps a reused record from carrying over the figures of an earlier file.
  r.generations.clear();
  r.surnames.clear();
}

LRESULT FileStatus_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* record = reinterpret_cast<FileStatusRecord*>(lparam);
    record->dialog = dialog;
    // The dialog keeps only the pointer, so the record must outlive it. FileStatus_Box can pass a
    // local variable because the dialog is modal.
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    if (record->file == nullptr || record->count_generations == nullptr) {
      EnableWindow(GetDlgItem(dialog, kStatusCalcGenerations), FALSE);
    }
    // Counting surnames needs only a file, whereas generations also needs the function passed in
    // by the caller.
    if (record->file == nullptr) EnableWindow(GetDlgItem(dialog, kStatusCalcSurnames), FALSE);
    set_texts(dialog, *record);
    SetFocus(GetDlgItem(dialog, IDOK));
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    const int id = LOWORD(wparam);
    if (id == IDOK || id == IDCANCEL) {
      Dialog_End(dialog, id);
      return 0;
    }
    if (id == kStatusCalcGenerations || id == kStatusCalcSurnames) {
      if (FileStatusRecord* record = record_of(dialog)) calculate(dialog, *record, id);
      // calculate may just have disabled the button that had the focus, so the focus moves to OK
      // to keep the keyboard working.
      SetFocus(GetDlgItem(dialog, IDOK));
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

void FileStatus_Box(HWND main_window, FamilyFile* file, const char* folder, const char* path,
                    const char* display_name,
                    std::uint32_t (*count_generations)(FamilyFile* file)) {
  (void)folder;
  FileStatusRecord record;
  record.count_generations = count_generations;
  const HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // All the opening figures are complete before the dialog exists, so WM_INITDIALOG only has to
  // copy texts.
  FileStatus_Gather(file, path, display_name, record);
  SetCursor(before);
  GvxDlg_Box("GVXDlgStatus", main_window, FileStatus_DlgProc, nullptr,
             reinterpret_cast<LPARAM>(&record));
}

void SysInfo_Box(HWND main_window, FamilyFile* file, int view_kind, const char* folder) {
  std::array<char, 1024> program{};
  File_ModulePath(program.data(), 0);
  const SysInfoPrinter printer = SysInfo_Printer(file, view_kind);
  Dlg_SysInfo(main_window, Online_Version(), program.data(), folder != nullptr ? folder : "",
              printer.device.c_str(), printer.driver.c_str(), printer.port.c_str());
}

SysInfoPrinter SysInfo_Printer(FamilyFile* file, int view_kind) {
  SysInfoPrinter printer;
  const auto set_of = Shell_Hooks().commands.View_KindToStyleSet;
  // Set number 0 stands for no settings. It results when there is no file or the shell has not
  // installed the hook, and it leads to the default printer below.
  const int n = file != nullptr && set_of != nullptr ? set_of(view_kind) : 0;
  const StyleSet set = n > 0 ? Style_GetSet(file, n) : 0;
  if (set != 0) {
    std::array<char, kPrinterTextSize> text{};
    const std::pair<StyleKey, std::string*> fields[] = {{kStyleKeyPrinterDriver, &printer.driver},
                                                        {kStyleKeyPrinterDevice, &printer.device},
                                                        {kStyleKeyPrinterPort, &printer.port}};
    for (const auto& [key, out] : fields) {
      // The buffer is shared by the three reads; emptying it first keeps one key's text from
      // appearing under the next if a read leaves it untouched.
      text[0] = 0;
      Style_GetString(file, set, 0, 0, key, text.data(), text.size());
      *out = text.data();
    }
  }
  // One saved field is enough to keep the view's printer; the default is used only when all three
  // are empty.
  if (printer.driver.empty() && printer.device.empty() && printer.port.empty()) {
    // No printer saved with the view: the default printer.
    std::array<char, kPrinterTextSize> device{};
    // Windows keeps the default printer in this entry as one text of name, driver and port
    // separated by commas. It goes whole into device, and driver and port stay empty.
    GetProfileString("windows", "device", "", device.data(), device.size());
    printer.device = device.data();
  }
  return printer;
}
