// The standards checker of the MUNGE stage.
#include "app/production/zkr_standards.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/names/name_format.h"
#include "app/names/name_key.h"
#include "app/names/prefs.h"
#include "app/names/prefs_locale.h"
#include "app/names/stored_name.h"
#include "app/names/style_copy.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_volume_file.h"
#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/reports/field_search.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/check_tables.h"
#include "app/store/family_file.h"
#include "app/store/wide_string.h"
#include "platform/le_bytes.h"
#include "platform/win/folders.h"
#include "wrapper/date_compare.h"
#include "wrapper/string_res.h"

namespace {

// The name checks of the three passes: the full list, and the short one that leaves out the
// surname's full stops and trailing blanks and the given names' full stops.
constexpr std::uint16_t kFullChecks[] = {513, 514, 516, 517, 519, 520, 521, 522, 523,
                                         524, 769, 771, 773, 775, 776, 777, 778};
// Lacks 519, 520 and 773 of the full list. Only the third pass of standardise_name uses it, so a
// name that the full list turns down over one of those three alone still has a last chance.
constexpr std::uint16_t kShortChecks[] = {513, 514, 516, 517, 521, 522, 523,
                                          524, 769, 771, 775, 776, 777, 778};
constexpr int kFullCount = sizeof kFullChecks / sizeof kFullChecks[0];
constexpr int kShortCount = sizeof kShortChecks / sizeof kShortChecks[0];

// Problems the checks correct without a word in the log: underscores, asterisks, question marks
// and invalid characters.
bool silent_problem(std::uint16_t problem) {
  // log_problem is skipped for these four only while the check left the name uncorrected; a
  // problem with result.changed set is not logged whatever its code.
  return problem == kCheckUnderscore || problem == kCheckAsterisk ||
         problem == kCheckQuestionMarks || problem == kCheckInvalid;
}

// Label slots 0-13 are kept with their texts through the reset; every chain of the record is
// freed before it, so that the reset leaves no chain without an owner.
constexpr int kKeptLabels = 14;
// Each pair gives the offset of the first chain reference in the preferences record and the number
// of 4-byte references that follow one another from there. A new group of chains belongs in this
// table, or the reset would overwrite its references while the chains stay allocated.
constexpr std::uint32_t kPrefChainOffsets[][2] = {
    {kPrefLabelChains, kPrefLabelSlots},
    {kPrefSalutations, kPrefSalutationSlots},
    {kPrefAffixChains, kPrefAffixSlots},
};
// Mask for the low three bits of kPrefFlagsA, which come from the submitted tree; the upper five
// take the values of the reset.
constexpr std::uint8_t kKeptFlagBits = 0x07;

std::string text_of(unsigned id) { return Zkr_String(id); }

// A text of the pack used as the format of the arguments.
template <typename... Args>
std::string format(unsigned id, Args... args) {
  // The pattern comes from the string pack at run time, so the compiler cannot check the arguments
  // against it: their number and types must agree with the conversions in the text. Strings are
  // therefore passed as c_str() and numbers are cast by the caller. A result longer than the
  // buffer is cut, not refused.
  const std::string pattern = text_of(id);
  char out[kZkrTextSize * 2];
  std::snprintf(out, sizeof out, pattern.c_str(), args...);
  return out;
}

// Opens an existing file for writing and creates a missing one, so that lines of an earlier
// opening are kept. A failed open goes to Zkr_Error with the class that Zkr_DosErrorClass gives,
// which is why the callers use the descriptor without testing it.
int open_append(const char* path) {
  struct stat st {};
  const int mode = stat(path, &st) == 0 ? kZkrOpenWrite : kZkrOpenCreate;
  const int fd = Zkr_OpenRetry(path, mode, kZkrRetryPause);
  if (fd < 0) Zkr_Error(Zkr_DosErrorClass(kZkrStandardsInit), __FILE__, __LINE__);
  return fd;
}

// The line is taken by value so that CR LF can be joined to it and both go out in a single append.
void write_line(int* fd, std::string line) {
  line += "\r\n";
  ZkrVolume_Append(fd, line.data(), line.size(), kZkrStandardsWrite, kZkrStandardsWrite);
}

void close_quietly(int* fd) { ZkrVolume_Drop(fd); }

StoredName read_name(FamilyFile* file, std::uint32_t individual, unsigned code) {
  StoredName name{};
  Ind_GetName(file, individual, code, name.bytes);
  return name;
}

std::string name_text(const StoredName& name, std::int32_t name_format) {
  char out[kNameWorkLength + 1] = {};
  Name_Format(&name, nullptr, out, sizeof out, name_format, 0);
  return out;
}

std::string title_text(FamilyFile* file, std::uint32_t individual) {
  char16_t title[kTitleCells] = {};
  Ind_GetTitle(file, individual, IND_TITLE, title);
  char narrow[kTitleCells] = {};
  WStr_ToNarrow(title, narrow);
  return narrow;
}

// What the change report shows of one individual.
struct NameState {
  StoredName name{};
  StoredName aka{};
  std::string title;
};

NameState read_state(FamilyFile* file, std::uint32_t individual) {
  return {read_name(file, individual, IND_NAME), read_name(file, individual, IND_AKA),
          title_text(file, individual)};
}

// Adds seven columns, each with its tab in front: the formatted name, its four parts, the
// alternate name and the title. An empty part still gets its tab, so the columns stay aligned. A
// report line calls this twice, which makes 14 columns after the submission number.
void append_state(std::string* line, const NameState& state) {
  char parts[4][kNamePartSize] = {};
  Name_GetParts(&state.name, parts[0], parts[1], parts[2], parts[3]);
  *line += "\t" + name_text(state.name, 1);
  for (const char* part : parts) *line += std::string("\t") + part;
  *line += "\t" + name_text(state.aka, 1) + "\t" + state.title;
}

// Looks at the name, the alternate name and the title only; a cleared date does not make an
// individual count as changed.
bool state_changed(const NameState& before, const NameState& after) {
  return Name_Compare(&before.name, &after.name) != 0 ||
         Name_Compare(&before.aka, &after.aka) != 0 || before.title != after.title;
}

std::string submission_text(std::uint32_t submission) { return std::to_string(submission); }

// The problem's line: the individual's name (or the missing-name text) and what the check found.
void log_problem(ZkrStandards* context, FamilyFile* file, std::uint32_t individual,
                 const CheckResult& result) {
  // Without a problem log nothing is counted either: context->problems is the number of lines
  // written, not of problems met.
  if (context->problemLogPath[0] == '\0') return;
  if (context->problemLog < 0) context->problemLog = open_append(context->problemLogPath);
  // Individual 0 stands for no record, so there is no name to read and the missing-name text takes
  // its place.
  const std::string who = individual != 0 ? name_text(read_name(file, individual, IND_NAME), 1)
                                          : std::string(String_Load(kStringMissingName));
  char problem[kZkrTextSize] = {};
  FieldSearch_ValueText(result.code, result.problem, file, individual, 0, 0, problem,
                        sizeof problem);
  const std::string kind = text_of(kZkrTextStandardsName);
  const std::string body = format(kZkrTextStandardsProblem, who.c_str(), problem);
  write_line(&context->problemLog, format(kZkrTextStandardsLine, kind.c_str(), body.c_str()));
  ++context->problems;
}

// The corrected name as the move line shows it: surname, a comma and the given names.
std::string corrected_name(const CheckResult& result) {
  // With surname "Smith" and given names "John" the result is "Smith, John"; when one of them is
  // empty, the other stands alone without a comma.
  std::string surname = result.surname, given = result.givenNames;
  if (surname.empty()) return given;
  if (given.empty()) return surname;
  return surname + ", " + given;
}

void move_words(ZkrStandards* context, FamilyFile* file, std::uint32_t individual,
                const CheckResult& result) {
  // The title problem adds the words to the title field; any other problem that gets here adds
  // them to the alternate name.
  const bool title = result.problem == kCheckTitlePlace;
  const unsigned target = title ? IND_TITLE : IND_AKA;
  const std::string words = result.extra;
  const std::string current =
      title ? title_text(file, individual)
            : name_text(read_name(file, individual, IND_AKA), kNameFormatAsTyped);
  // A title field holds fewer characters than an alternate name: a move that would not fit
  // is left out rather than failing the individual.
  const std::size_t room =
      title ? std::min<std::size_t>(kZkrStandardsMoveMax, kTitleCells - 1) : kZkrStandardsMoveMax;
  // The 2 is the ", " between old and new text. "Jack" and "Johnny" need 4 + 6 + 2 = 12
  // characters. It is counted for an empty field too, so under a limit of 48 the words alone may
  // have 46 characters.
  if (current.size() + words.size() + 2 > room) return;
  const std::string updated = current.empty() ? words : current + ", " + words;
  // Written before the field is stored. The old name is read from the file, while the corrected
  // one is put together from the check's result.
  if (context->changeReport >= 0) {
    const std::string name_label = Fact_NameForm(IND_NAME, kNameFormTyped);
    const std::string field_label = Fact_NameForm(target, kNameFormTyped);
    const std::string name = Ind_FormatName(file, individual, 0, kNameFormatSurnameFirst, 0, 0);
    const std::string body =
        format(kZkrTextStandardsMove, name_label.c_str(), name.c_str(), field_label.c_str(),
               current.c_str(), name_label.c_str(), corrected_name(result).c_str(),
               field_label.c_str(), updated.c_str());
    const std::string kind = text_of(kZkrTextStandardsChanged);
    write_line(&context->changeReport, format(kZkrTextStandardsLine, kind.c_str(), body.c_str()));
  }
  if (title) {
    // The room test above kept the text to kTitleCells - 1 characters at most, which leaves a cell
    // for the terminating NUL.
    char16_t wide[kTitleCells] = {};
    WStr_FromNarrow(updated.c_str(), wide);
    Ind_SetTitle(file, individual, IND_TITLE, wide);
  } else {
    StoredName aka{};
    Name_Parse(&aka, updated.c_str());
    Ind_SetName(file, individual, IND_AKA, aka.bytes);
  }
}

// Cleans the stored name for a pass: false when the pass cannot go on (too long; in the star
// pass, no star to remove). An empty name is left as it is.
bool clean_name(FamilyFile* file, std::uint32_t individual, bool remove_stars) {
  // The true for an empty name in passes 1 and 3 lets the checks themselves judge it; the star
  // pass has nothing to remove and gives up.
  const StoredName name = read_name(file, individual, IND_NAME);
  if (Name_IsEmpty(&name)) return !remove_stars;
  char first[kNameWorkLength + 1] = {}, text[kNameWorkLength + 1] = {};
  Name_Format(&name, nullptr, first, sizeof first, kNameFormatAsTyped, 1);
  Name_Format(&name, nullptr, text, sizeof text, kNameFormatAsTyped, 0);
  // Both renderings must fit, though only the second is stored: 49 characters pass, 50 end the
  // pass with the record untouched.
  if (std::strlen(first) > kZkrStandardsNameMax || std::strlen(text) > kZkrStandardsNameMax)
    return false;
  Name_CleanHyphens(text);
  if (remove_stars) {
    // std::remove moves the kept characters to the left and returns their new end. Without a star
    // that is the old end, where the NUL stands. With "Jo*hn" the kept text is "John" and the end
    // points at the left-over "n", so a character other than NUL there proves that something was
    // removed.
    char* end = std::remove(text, text + std::strlen(text), '*');
    if (*end == '\0') return false;
    *end = '\0';
  }
  StoredName cleaned{};
  Name_Parse(&cleaned, text);
  // The cleaned text is stored before the checks run on it, so a later pass starts from it: stars
  // removed in pass 2 are gone in pass 3 as well.
  Ind_SetName(file, individual, IND_NAME, cleaned.bytes);
  return true;
}

bool has_star(FamilyFile* file, std::uint32_t individual) {
  const StoredName name = read_name(file, individual, IND_NAME);
  return name_text(name, kNameFormatAsTyped).find('*') != std::string::npos;
}

bool standardise_name(ZkrStandards* context, FamilyFile* file, std::uint32_t individual) {
  // Pass 1 tries the full list on the name as typed, pass 2 the full list with the stars removed,
  // pass 3 the short list. The first pass whose match answers non-zero ends the loop. A pass that
  // cannot be prepared is skipped, so a name that is too long falls through all three and gives
  // false.
  for (int pass = 1; pass <= 3; ++pass) {
    if (pass == 2 && !has_star(file, individual)) continue;
    if (!clean_name(file, individual, pass == 2)) continue;
    const bool full = pass != 3;
    // The context travels through FieldSearch_Match as the callback's data pointer;
    // ZkrStnds_NameProblem casts it back, so both must keep to the same type.
    if (FieldSearch_Match(file, individual, context->nameKeys, full ? kFullChecks : kShortChecks,
                          full ? kFullCount : kShortCount, kCheckFix, ZkrStnds_NameProblem, context,
                          0) != 0)
      return true;
  }
  return false;
}

void clear_ind_date(ZkrStandards* context, FamilyFile* file, std::uint32_t individual,
                    unsigned code) {
  if (!ZkrStnds_ClearsDate(context, Ind_GetFactDateEx(file, individual, code, 0))) return;
  const PackedDate empty = DateEmpty();
  Ind_SetFactDateEx(file, individual, code, date_low(empty), date_high(empty), 0);
}

// A year that tells how the tree writes its years: dates with one year of their own.
std::uint16_t counted_year(PackedDate date) {
  // Empty dates and ranges answer 0, which the caller takes as no evidence.
  if (date == DateEmpty() || DateIsRange(date)) return 0;
  return DateGetYear(date);
}

bool short_years(FamilyFile* file) {
  // 0xFFFF means that no year was seen. The first value tracks the smallest year of any length,
  // the second the smallest year above 999.
  std::uint32_t smallest = 0xFFFF, smallest_long = 0xFFFF;
  auto count = [&](PackedDate date) {
    const std::uint16_t year = counted_year(date);
    if (year == 0) return;
    if (year < smallest) smallest = year;
    if (year > 999 && year < smallest_long) smallest_long = year;
  };
  for (std::uint32_t i = 1, n = Ind_Limit(file); i < n; ++i) {
    // Deleted individuals must not sway the decision for the whole tree.
    if (Ind_GetFlag(file, i, IND_DELETED)) continue;
    count(Ind_GetFactDateEx(file, i, IND_DATE_0, 0));
    count(Ind_GetFactDateEx(file, i, IND_DATE_1, 0));
  }
  for (std::uint32_t m = 1, n = Block_GetCount(file); m < n; ++m) {
    if (Rec_IsMarriage(file, m)) count(Mrg_GetFactDate(file, m, MRG_DATE_0));
  }
  // True when short years stand beside long ones and the earliest long one is after 1500. Years
  // 85, 1720 and 1850 give 85 and 1720: true. With 1066 added the second value becomes 1066 and
  // the answer is false, since the tree reaches back far enough for 85 to be a real year. A tree
  // with short years alone also gives false.
  return smallest < 1000 && smallest_long != 0xFFFF && smallest_long > 1500;
}

void reset_preferences(FamilyFile* file) {
  // Everything that must outlive Prefs_InitFromIntl is read up to the chain loop, while the record
  // still holds the submitted values.
  const std::uint16_t cutoff = Prefs_GetDoubleDateYear(file);
  const std::uint32_t locale = Prefs_GetSortLocale(file);
  const std::uint16_t lds = Prefs_GetLdsFormats(file);
  unsigned char* prefs = DB_GetPrefs(file);
  const std::uint32_t collation_high = Le_Get32(prefs, kPrefCollationHigh);
  const std::uint32_t collation_low = Le_Get32(prefs, kPrefCollationLow);
  const std::uint8_t kept_flags = Le_Get8(prefs, kPrefFlagsA) & kKeptFlagBits;
  // A label slot holds 50 bytes with its NUL: a longer chain text is kept cut to 49 characters.
  char labels[kKeptLabels][kPrefLabelBytes] = {};
  for (int n = 0; n < kKeptLabels; ++n)
    Prefs_GetLabelText(file, n, kPrefKindLabel, labels[n], sizeof labels[n]);

  // The label texts were copied out above because this loop frees their chains too. Each reference
  // is set to 0 once its chain is gone, so the record never points at a freed chain; slot k lies
  // at first + 4 * k.
  for (const auto& [first, slots] : kPrefChainOffsets) {
    for (std::uint32_t k = 0; k < slots; ++k) {
      std::uint32_t reference = Le_Get32(DB_GetPrefs(file), first + 4 * k);
      if (reference == 0) continue;
      Chain_Free(file, &reference);
      Le_Put32(DB_GetPrefs(file), first + 4 * k, 0);
    }
  }
  DB_SetChanged(file);
  // The fast-fill lists are not in the chain table and so were not freed. Their reference is
  // carried across the reset, or the lists would lose their owner.
  const std::uint32_t fast_fill = Le_Get32(DB_GetPrefs(file), kPrefFastFillLists);
  Prefs_InitFromIntl(file);
  Le_Put32(DB_GetPrefs(file), kPrefFastFillLists, fast_fill);

  Prefs_SetLdsFormats(file, lds);
  for (int n = 0; n < kKeptLabels; ++n) {
    unsigned char* slot = Prefs_LabelChainSlot(file, kPrefKindLabel, n);
    std::uint32_t reference = Le_Get32(slot, 0);
    // A label without text is skipped only if the reset gave its slot no chain. If it did, the
    // empty text is written over it, so that the tree's own state wins over the default.
    if (labels[n][0] == '\0' && reference == 0) continue;
    // The length includes the NUL: "Birth" is stored as 6 bytes.
    const auto length = static_cast<std::uint32_t>(std::strlen(labels[n]) + 1);
    Chain_Write(file, &reference, labels[n], 0, length, length, kPrefsChainCode, 0);
    // Chain_Write gets the reference by address, so the slot is filled only afterwards; it is
    // looked up again instead of using the pointer from before the write.
    Le_Put32(Prefs_LabelChainSlot(file, kPrefKindLabel, n), 0, reference);
  }
  prefs = DB_GetPrefs(file);
  // The collation and the kept flag bits go back directly into the record. If the reset left 0xF8
  // in the flags and 0x05 was kept, the byte becomes 0xFD.
  Le_Put32(prefs, kPrefCollationHigh, collation_high);
  Le_Put32(prefs, kPrefCollationLow, collation_low);
  Le_Put8(prefs, kPrefFlagsA,
          static_cast<std::uint8_t>((Le_Get8(prefs, kPrefFlagsA) & ~kKeptFlagBits) | kept_flags));
  DB_SetChanged(file);
  Prefs_SetDoubleDateYear(file, cutoff);
  Prefs_SetSortLocale(file, locale);
  // Comes after the locale is restored: the tree keeps its sorting locale on record, but sorting
  // by it is switched off.
  Prefs_DisableLocaleSort(file);
}

// Callers may pass null when they do not want the count.
void set_count(int* count, int value) {
  if (count != nullptr) *count = value;
}

}  // namespace

bool ZkrStnds_ClearsDate(const ZkrStandards* context, PackedDate date) {
  // Plausibility comes first, so an implausible value is cleared even if it would fall under the
  // exemptions on the next line.
  if (!Date_IsPlausible(date_low(date), date_high(date))) return true;
  if (date == DateEmpty() || DateIsUnknown(date) || DateIsLDS(date)) return false;
  // Strictly later: a date equal to the run date is kept.
  if (DateCompare(date, context->runDate) > 0) return true;
  const std::uint16_t year = DateGetYear(date);
  // With the short-years flag set, year 85 is cleared and 1085 is kept; without it both stay. Year
  // 0 is left alone in either case.
  return context->shortYears && year != 0 && year <= 999;
}

ZkrError ZkrStnds_Open(ZkrStandards* context, const char* working_folder, std::uint16_t volume,
                       const char* change_folder, bool every_individual, bool problem_log) {
  *context = ZkrStandards{};
  // The context has just been overwritten with defaults, so one that is still in use must go
  // through ZkrStnds_Close before it is opened again.
  context->volume = volume;
  context->runDate = DateSystem();
  if (problem_log) {
    const std::string name = format(kZkrTextStandardsLog, static_cast<unsigned long>(volume));
    // Folder and file name are joined as they are, so the folder must end with its separator; the
    // same holds for the change folder below.
    std::snprintf(context->problemLogPath, sizeof context->problemLogPath, "%s%s",
                  working_folder != nullptr ? working_folder : "", name.c_str());
  }
  const ZkrError result = Zkr_Run(kZkrStandardsInit, context->problemLogPath, [&] {
    const std::string titles = find_data_file(text_of(kZkrTextStandardsTitles));
    context->nameKeys =
        titles.empty() ? nullptr : NameKey_NewFromFile(kZkrStandardsKeyVersion, 0, titles.c_str());
    if (context->nameKeys == nullptr) Zkr_Error(kZkrStandardsInit, __FILE__, __LINE__);
    if (change_folder != nullptr) {
      std::snprintf(context->changeReportPath, sizeof context->changeReportPath, "%s%s",
                    change_folder, text_of(kZkrTextStandardsReport).c_str());
      // Set only along with a change folder, as it has no effect without a report.
      context->everyIndividual = every_individual;
      context->changeReport = open_append(context->changeReportPath);
    }
  });
  if (result != kZkrNone) {
    close_quietly(&context->problemLog);
    close_quietly(&context->changeReport);
  }
  return result;
}

void ZkrStnds_Close(ZkrStandards* context) {
  NameKey_Free(context->nameKeys);
  close_quietly(&context->problemLog);
  close_quietly(&context->changeReport);
  *context = ZkrStandards{};
}

ZkrError ZkrStnds_File(ZkrStandards* context, std::uint32_t submission, FamilyFile* file,
                       int* count) {
  set_count(count, 0);
  return Zkr_Run(kZkrStandardsCant, nullptr, [&] {
    // What was logged so far reaches the disk before the next submission is worked on.
    if (context->problemLog >= 0) {
      // Closing and reopening applies only to a log that already has a line; one not yet needed
      // stays unopened.
      ZkrVolume_Close(&context->problemLog, kZkrStandardsInit);
      context->problemLog = open_append(context->problemLogPath);
    }
    context->submission = submission;
    context->problems = 0;
    // Decided once per file, before any date is cleared, since clearing would remove the evidence.
    // ZkrStnds_Individual and ZkrStnds_Marriage rely on this flag, so this call must come before
    // them for each submission.
    context->shortYears = short_years(file);
    Style_ResetAll(file, 0);
    reset_preferences(file);
  });
}

ZkrError ZkrStnds_Individual(ZkrStandards* context, std::uint32_t submission, FamilyFile* file,
                             std::uint32_t individual, int* count) {
  context->submission = submission;
  context->problems = 0;
  const ZkrError result = Zkr_Run(kZkrStandardsCant, nullptr, [&] {
    const bool report = context->changeReport >= 0;
    NameState before;
    // Must be read before standardise_name, which changes the name and may change the alternate
    // name and the title.
    if (report) before = read_state(file, individual);
    if (!standardise_name(context, file, individual)) {
      // The name is set as the reference first, then the error is reported. The dates further down
      // are meant only for individuals whose name was accepted.
      Zkr_SetErrorText(kZkrStandardsName, Ind_FormatName(file, individual, 0, 1, 0, 0));
      Zkr_Error(kZkrStandardsName, __FILE__, __LINE__);
    }
    if (report) {
      const NameState after = read_state(file, individual);
      const bool changed = state_changed(before, after);
      if (changed || context->everyIndividual) {
        std::string line = submission_text(context->submission);
        append_state(&line, before);
        append_state(&line, after);
        // The mark is needed only when unchanged individuals are listed too; otherwise the
        // presence of a line already tells of a change.
        if (context->everyIndividual && changed) line += "\t" + text_of(kZkrTextStandardsChanged);
        write_line(&context->changeReport, line);
      }
    }
    clear_ind_date(context, file, individual, IND_DATE_0);
    clear_ind_date(context, file, individual, IND_DATE_1);
  });
  // Set after the run whatever its result, so that problems logged before a failure are still
  // reported to the caller.
  set_count(count, context->problems);
  return result;
}

ZkrError ZkrStnds_Marriage(ZkrStandards* context, std::uint32_t submission, FamilyFile* file,
                           std::uint32_t marriage, int* count) {
  context->submission = submission;
  context->problems = 0;
  // Stays 0, because clearing a marriage date logs no problem.
  set_count(count, 0);
  return Zkr_Run(kZkrStandardsCant, nullptr, [&] {
    const PackedDate date = Mrg_GetFactDate(file, marriage, MRG_DATE_0);
    if (!ZkrStnds_ClearsDate(context, date)) return;
    const PackedDate empty = DateEmpty();
    Mrg_SetFactDate(file, marriage, MRG_DATE_0, date_low(empty), date_high(empty));
  });
}

int ZkrStnds_NameProblem(FamilyFile* file, std::uint32_t individual, std::uint32_t /*related*/,
                         const CheckResult& result, void* data) {
  auto* context = static_cast<ZkrStandards*>(data);
  // Logging comes before the move, so the problem line is made while the alternate name and the
  // title are still as they were.
  if (!result.changed && !silent_problem(result.problem))
    log_problem(context, file, individual, result);
  // A title taken from the name, or a nickname taken out of quotes or brackets.
  const bool nickname = (result.problem == kCheckInvalid || result.problem == kCheckEnclosed) &&
                        result.extra[0] != '\0';
  if ((result.problem == kCheckTitlePlace && result.extra[0] != '\0') || nickname)
    move_words(context, file, individual, result);
  // The answer is the same for every problem, including one that was only logged or whose words
  // did not fit the target field.
  return 1;
}
