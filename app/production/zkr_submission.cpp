/*
 * Keeps a submission's record and converts it to and from the text of its data file, one key and
 * value to a line. Reading runs from sub_read_whole through sub_parse_data to sub_store_value,
 * writing from sub_data_text to ZkrData_Write, and both sides follow the order of kSubKeys. Other
 * routines reserve submission numbers from a locked sequence file, turn error classes into status
 * bits and back, and make and check disk labels. Failures are raised inside Zkr_Run and come back
 * as an error class, or as -2 or null.
 */
#include "app/production/zkr_submission.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "app/names/ansi_chars.h"
#include "app/production/zkr_files.h"
#include "app/production/zkr_folders.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_text.h"
#include "platform/win/global_memory.h"
#include "platform/win/nls.h"
#include "wrapper/date_format.h"
#include "wrapper/date_parse.h"

namespace {

// Seconds between two attempts to lock the sequence file; one value for the whole process.
double sub_sequence_pause = 1.0;

// The largest data or submitter file read whole; the real ones are a few hundred bytes, so a
// bigger one is no submission file at all.
constexpr std::size_t kSubMaxFileBytes = 1 << 20;
constexpr std::size_t kSubMaxInfoBytes = 65535;

// The text needs no NUL, so a piece of a longer line can be passed with its length. Whatever goes
// beyond N - 1 characters is cut.
template <std::size_t N>
void sub_set(char (&field)[N], const char* text, std::size_t length) {
  if (length > N - 1) length = N - 1;
  std::memcpy(field, text, length);
  field[length] = '\0';
}

template <std::size_t N>
void sub_set(char (&field)[N], const char* text) {
  sub_set(field, text, std::strlen(text));
}

[[noreturn]] void sub_raise(ZkrError error_class) { Zkr_Error(error_class, __FILE__, __LINE__); }

// The class depends on the error of the last file call, so errno must still be the one that call
// left. That is why the callers save it around close.
[[noreturn]] void sub_raise_file(ZkrError default_class) {
  sub_raise(Zkr_DosErrorClass(default_class));
}

// Letters of the status bits in bit order; 0 where a bit has none.
constexpr char kSubLetters[kSubStatusBits + 1] = "BRWAVZTEFOICMG\0\0NPX";

// The class each bit stands for when a result is reported back.
constexpr ZkrError kSubBitClass[kSubStatusBits] = {
    kZkrDiskBad,           kZkrDiskRead,          kZkrDiskWriteProtected,
    kZkrUnknown,           kZkrDiskCantVolume,    kZkrDiskEmpty,
    kZkrDiskTooMany,       kZkrFileNonSubmission, kZkrFileBad,
    kZkrOmnicheckFailed,   kZkrUnknown,           kZkrUnknown,
    kZkrMfbcProblem,       kZkrFailGedcom,        kZkrVolumeCantCreat,
    kZkrFileZipped,        kZkrFileTooNew,        kZkrPafTooNew,
    kZkrOmnifixIndremoved,
};

// The kind decides how sub_store_value reads a value and what it does with an empty one.
enum SubKeyKind {
  kKeyVersion,
  kKeyMailing,
  kKeySequence,
  kKeyPrimary,
  kKeyDate,
  kKeyText,
  kKeyNumber,
  kKeyStatus
};

struct SubKey {
  const char* key;
  SubKeyKind kind;
};

// The longest key: only that much of a line can decide which key it holds.
constexpr std::size_t kSubLongestKey = 17;

// The index in this table is the key number used everywhere else: ZkrData_KeyText knows 4 to 20
// and 24, sub_number_field knows 21 to 23, and sub_data_text fills 0 to 3 and 25 by hand. The
// order is also the order of the lines written, so a new or moved key means changing all of these.
constexpr SubKey kSubKeys[kSubDataKeyCount] = {
    {"VERSION:", kKeyVersion},
    {"MAILING #:", kKeyMailing},
    {"SEQUENCE:", kKeySequence},
    {"PRIMARY:", kKeyPrimary},
    {"RECEIVED:", kKeyDate},
    {"SUBMITTED:", kKeyDate},
    {"LAST NAME:", kKeyText},
    {"FIRST NAME:", kKeyText},
    {"MIDDLE NAME:", kKeyText},
    {"ADDRESS 1:", kKeyText},
    {"ADDRESS 2:", kKeyText},
    {"CITY:", kKeyText},
    {"STATE:", kKeyText},
    {"ZIP CODE:", kKeyText},
    {"COUNTRY:", kKeyText},
    {"PHONE:", kKeyText},
    {"E-MAIL ADDRESS:", kKeyText},
    {"ORIGINAL ID:", kKeyText},
    {"ORIGINAL FILE:", kKeyText},
    {"ORIGINAL FORMAT:", kKeyText},
    {"ORIGINAL CREATOR:", kKeyText},
    {"ORIGINAL SIZE:", kKeyNumber},
    {"GVX FILE SIZE:", kKeyNumber},
    {"GVX INDIVIDUALS:", kKeyNumber},
    {"WARNINGS:", kKeyText},
    {"STATUS:", kKeyStatus},
};
// The position of "ORIGINAL ID:" in kSubKeys; it has to follow when the table changes.
constexpr int kSubKeyOrigId = 17;

// Checked while compiling: sub_parse_data compares no more than kSubLongestKey characters, so a
// longer key could never match. "ORIGINAL CREATOR:" uses all 17.
constexpr bool sub_keys_fit() {
  for (const SubKey& k : kSubKeys) {
    if (std::char_traits<char>::length(k.key) > kSubLongestKey) return false;
  }
  return true;
}
static_assert(sub_keys_fit(),
              "a key longer than the part of a line that is compared");  // the one key a data file
                                                                         // may leave out

}  // namespace

// Gives the field inside the record itself, so the caller can read or fill it. Writers rely on
// each of these fields having kSubTextSize bytes. Null means that the key is not kept as text.
char* ZkrData_KeyText(SubmissionRecord* r, int key) {
  switch (key) {
    case 4:
      return r->received;
    case 5:
      return r->submitted;
    case 6:
      return r->last_name;
    case 7:
      return r->first_name;
    case 8:
      return r->middle_name;
    case 9:
      return r->address1;
    case 10:
      return r->address2;
    case 11:
      return r->city;
    case 12:
      return r->state;
    case 13:
      return r->zip;
    case 14:
      return r->country;
    case 15:
      return r->phone;
    case 16:
      return r->email;
    case 17:
      return r->orig_id;
    case 18:
      return r->orig_file;
    case 19:
      return r->orig_format;
    case 20:
      return r->orig_creator;
    case 24:
      return r->warnings;
    default:
      return nullptr;
  }
}

namespace {

// The counterpart for the three size and count keys; for a key from 4 to 24 exactly one of the two
// lookups gives a field.
std::int32_t* sub_number_field(SubmissionRecord* r, int key) {
  switch (key) {
    case 21:
      return &r->orig_size;
    case 22:
      return &r->gvx_file_size;
    case 23:
      return &r->gvx_individuals;
    default:
      return nullptr;
  }
}

// Reads up to the first character that is no digit; a text without a leading number gives 0.
std::int32_t sub_leading_number(const char* text) {
  return static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
}

// A length of -1 compares the whole NUL-terminated texts; any other length must not reach past the
// end of either.
bool sub_equal_blind(const char* a, const char* b, int length) {
  return CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, length, b, length) == CSTR_EQUAL;
}

// The first `length` characters of a, or fewer when it is shorter.
int sub_prefix(const char* a, int length) {
  // Keeps the count given to CompareString from running past the NUL of a short text.
  const int n = static_cast<int>(std::strlen(a));
  return n < length ? n : length;
}

// Reads a whole file under exclusive sharing; failures raise the class of the last file error.
std::string sub_read_whole(const char* path, ZkrError default_class, std::size_t limit) {
  const int fd = Zkr_OpenRetry(path, kZkrOpenRead | kZkrOpenExclusive, kZkrRetryPause);
  if (fd < 0) sub_raise_file(default_class);
  std::string text;
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0) {
      // close may change errno, and sub_raise_file still needs the error of the read.
      const int error = errno;
      close(fd);
      errno = error;
      sub_raise_file(default_class);
    }
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    // No file call has failed here, so the default class is raised as it is instead of one derived
    // from errno. A file of exactly the limit still passes.
    if (text.size() > limit) {
      close(fd);
      sub_raise(default_class);
    }
  }
  if (Zkr_CloseRetry(fd, kZkrRetryPause) != 0) sub_raise_file(default_class);
  return text;
}

void sub_store_date(char* field, const char* value) {
  if (value[0] == '\0') {
    field[0] = '\0';
    return;
  }
  int code = kDateOk;
  // The record's own form (month/day/year in digits) is read first: the free-form reader takes a
  // slash for the mark of a double year.
  int month = 0, day = 0, year = 0, used = 0;
  PackedDate date{};
  // The position from %n must be the end of the text: "03/04/1996" leaves 10 and is taken as month
  // 3, day 4, while the same date with words behind it goes to the free-form reader.
  if (std::sscanf(value, "%2d/%2d/%4d%n", &month, &day, &year, &used) == 3 && value[used] == '\0') {
    date = DateCheck(nullptr, -1, year, month, day, kDateExact, 0, &code);
  } else {
    date = DateFromString(nullptr, value, 0, 0, &code);
  }
  // A two-digit year is accepted, any other complaint of the date routines makes the data file
  // bad. Whatever form was read, the field gets the one form of kSubDateFormat.
  if (code != kDateOk && code != kDateTwoDigitYear) sub_raise(kZkrDatBad);
  DateToStringFormat(nullptr, date_low(date), date_high(date), field, kSubTextSize, kSubDateFormat);
}

void sub_store_value(SubmissionRecord* r, int key, const char* value) {
  switch (kSubKeys[key].kind) {
    case kKeyVersion: {
      const char* ours = Zkr_String(kZkrTextDataVersion);
      // Only the first four characters count, compared as text. An older or equal version passes
      // and is not kept in the record.
      const int n = CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, value, sub_prefix(value, 4),
                                  ours, sub_prefix(ours, 4));
      if (n == CSTR_GREATER_THAN) sub_raise(kZkrDatBad);  // written by a newer line
      break;
    }
    case kKeyMailing: {
      const char* unsolicited = Zkr_String(kZkrTextUnsolicited);
      // Empty means not chosen (-1). The unsolicited text, or just its first two letters in either
      // case, means 0. Anything else is read as a number, so "0000000012" as sub_data_text writes
      // it comes back as 12.
      if (value[0] == '\0') {
        r->mailing = -1;
      } else if (sub_equal_blind(value, unsolicited, -1) ||
                 (std::strlen(value) >= 2 && std::strlen(unsolicited) >= 2 &&
                  sub_equal_blind(value, unsolicited, 2))) {
        r->mailing = 0;
      } else {
        r->mailing = sub_leading_number(value);
      }
      break;
    }
    case kKeySequence:
      r->sequence = sub_leading_number(value);
      break;
    case kKeyPrimary:
      // An empty value, one that starts with U, and "?" all stand for not known and are stored as
      // 0, which is written back as an empty value.
      if (value[0] == '\0' || value[0] == 'U' || value[0] == 'u' || std::strcmp(value, "?") == 0) {
        r->primary = 0;
      } else if (sub_equal_blind(value, "Yes", -1) || sub_equal_blind(value, "True", -1)) {
        r->primary = 'Y';
      } else if (sub_equal_blind(value, "No", -1) || sub_equal_blind(value, "False", -1)) {
        r->primary = 'N';
      } else {
        sub_raise(kZkrDatBad);
      }
      break;
    case kKeyDate:
      sub_store_date(ZkrData_KeyText(r, key), value);
      break;
    case kKeyText:
      std::snprintf(ZkrData_KeyText(r, key), kSubTextSize, "%s", value);
      break;
    case kKeyNumber:
      *sub_number_field(r, key) = value[0] == '\0' ? -1 : sub_leading_number(value);
      break;
    case kKeyStatus:
      if (!ZkrData_StatusFromLetters(value, &r->status)) sub_raise(kZkrDatBad);
      break;
  }
}

// The lines may come in any order, but each key may appear once only and all except the original
// id must be there. Values go into the record as they are met, so a raise leaves it partly filled.
void sub_parse_data(const std::string& text, SubmissionRecord* r) {
  bool seen[kSubDataKeyCount] = {};
  const char* p = text.c_str();
  for (;;) {
    while (*p == '\r' || *p == '\n') ++p;
    if (*p == '\0') break;
    const char* end = p + std::strcspn(p, "\r\n");
    // The line's start upper-cased, as far as a key can reach.
    char head[kSubLongestKey + 1];
    std::size_t n = static_cast<std::size_t>(end - p);
    // A blank line cannot get here, so there is at least one character to compare.
    if (n > kSubLongestKey) n = kSubLongestKey;
    for (std::size_t i = 0; i < n; ++i) {
      head[i] = static_cast<char>(names::Ansi_Upper(static_cast<unsigned char>(p[i])));
    }
    head[n] = '\0';
    int key = -1;
    // Each key ends with its only colon, so no key is the beginning of another and the first match
    // is the right one.
    for (int k = 0; k < kSubDataKeyCount && key < 0; ++k) {
      const char* name = kSubKeys[k].key;
      if (name[0] != head[0]) continue;
      const std::size_t length = std::strlen(name);
      if (length <= n && std::memcmp(head, name, length) == 0) key = k;
    }
    // An unknown line is as bad as a repeated key: nothing in the file is passed over silently.
    if (key < 0 || seen[key]) sub_raise(kZkrDatBad);
    seen[key] = true;
    const char* value = p + std::strlen(kSubKeys[key].key);
    while (value < end && (*value == ' ' || *value == '\t')) ++value;
    char cut[kSubTextSize];
    // The line is not NUL-terminated at its end, so the value is copied out first. It is cut to
    // kSubTextSize - 1 characters, the most a field holds.
    sub_set(cut, value, static_cast<std::size_t>(end - value));
    sub_store_value(r, key, cut);
    p = end;
  }
  for (int k = 0; k < kSubDataKeyCount; ++k) {
    // Found only after the last line, when it is certain which keys the file lacks.
    if (!seen[k] && k != kSubKeyOrigId) sub_raise(kZkrDatBad);
  }
}

// A value as one line: a line break inside a text would end the line and make the rest of the
// text an unknown key.
std::string sub_one_line(const char* text) {
  std::string value(text);
  for (char& c : value) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return value;
}

// The unknown mark -1 becomes an empty value, which sub_store_value turns back into -1.
std::string sub_number_value(std::int32_t n) { return n == -1 ? std::string() : std::to_string(n); }

// Builds the whole text in memory and raises kZkrDatBad for a record that cannot be expressed,
// before any file is involved.
std::string sub_data_text(const SubmissionRecord* r) {
  std::string values[kSubDataKeyCount];
  // The version is the one of this program's string pack, whatever version the record was read
  // from.
  values[0] = Zkr_String(kZkrTextDataVersion);
  if (r->mailing == 0) {
    values[1] = Zkr_String(kZkrTextUnsolicited);
  } else if (r->mailing != -1) {
    char text[16];
    // Ten digits with leading zeros, so 12 is written as "0000000012". The value stays empty when
    // the mailing is -1.
    std::snprintf(text, sizeof text, "%010ld", static_cast<long>(r->mailing));
    values[1] = text;
  }
  char number[kZkrShortTextSize];
  values[2] = Zkr_ErrorNumberText(r->sequence, number);
  switch (names::Ansi_Upper(static_cast<unsigned char>(r->primary))) {
    case 0:
      break;
    case 'Y':
      values[3] = "Yes";
      break;
    case 'N':
      values[3] = "No";
      break;
    default:
      sub_raise(kZkrDatBad);
  }
  // The field lookups hand out writable pointers and so need a record that is not const.
  SubmissionRecord copy = *r;
  // Each key in this range is either a text or a number, so one of the two lines fills its value.
  for (int k = 4; k <= 24; ++k) {
    if (const char* text = ZkrData_KeyText(&copy, k)) values[k] = sub_one_line(text);
    if (const std::int32_t* n = sub_number_field(&copy, k)) values[k] = sub_number_value(*n);
  }
  char letters[kSubStatusLettersSize];
  values[25] = ZkrData_StatusLetters(r->status, letters);
  std::string text;
  for (int k = 0; k < kSubDataKeyCount; ++k) {
    char key[kSubKeyWidth + 1];
    // The blanks that pad the key line the values up; sub_parse_data skips them, so they do not
    // become part of the value.
    std::snprintf(key, sizeof key, "%-20s", kSubKeys[k].key);
    text += key;
    text += values[k];
    text += "\r\n";
  }
  return text;
}

// Removes a half-written file unless the write got through.
struct SubPartialFile {
  const char* path;
  bool keep = false;
  // Runs on every way out of the writing block, so keep may be set only once the file has been
  // closed without an error.
  ~SubPartialFile() {
    if (!keep) unlink(path);
  }
};

// The extension comes with its dot, unlike the one from AutoLoad_Extension, and is appended to the
// number as it is.
std::string sub_info_extension() {
  const char* name = Zkr_String(kZkrTextInfoFile);
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr ? std::string(dot) : std::string();
}

// Takes digits and capital letters: '0' is 0, 'A' is 10, 'Z' is 35. Small letters give -1, which
// makes ZkrLabel_Parse refuse the label.
int sub_base36(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

// The value must lie between 0 and 35; there is no check.
char sub_digit36(long value) {
  return static_cast<char>(value < 10 ? '0' + value : 'A' + (value - 10));
}

// Ties the stage letter in a label to the name that callers use for the stage.
struct SubStage {
  char letter;
  const char* name;
};
constexpr SubStage kSubStages[] = {{'L', "ZKRLOAD"}, {'I', "ZKRIN"}, {'M', "MFBC"}};

}  // namespace

void zkr_submission_set_sequence_pause(double seconds) { sub_sequence_pause = seconds; }

// Sets the unknown marks that the rest depends on: -1 for the mailing, the sizes and the count of
// individuals. The number -2, which means none, is stored as 0. The received date is today's local
// date, until a data file that is read replaces it.
void ZkrData_Init(SubmissionRecord* record, long number) {
  std::memset(record, 0, sizeof *record);
  record->mailing = -1;
  record->sequence = number == -2 ? 0 : static_cast<std::int32_t>(number);
  record->orig_size = -1;
  record->gvx_file_size = -1;
  record->gvx_individuals = -1;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The C library counts years from 1900 and months from 0, hence the two additions.
  const PackedDate today = DateSet(static_cast<std::uint16_t>(local.tm_year + 1900),
                                   static_cast<std::uint16_t>(local.tm_mon + 1),
                                   static_cast<std::uint16_t>(local.tm_mday), kDateExact);
  DateToStringFormat(nullptr, date_low(today), date_high(today), record->received, kSubTextSize,
                     kSubDateFormat);
}

// The buffer must hold kSubStatusLettersSize characters. Bits 1 and 7 together give "RE", in bit
// order.
char* ZkrData_StatusLetters(std::uint32_t flags, char* buffer) {
  char* out = buffer;
  for (int bit = 0; bit < kSubStatusBits; ++bit) {
    // Bits 14 and 15 have no letter and are left out, so they do not survive being written to a
    // data file and read again.
    if ((flags & (1u << bit)) != 0 && kSubLetters[bit] != '\0') *out++ = kSubLetters[bit];
  }
  // The line in the data file then still shows a value, and ZkrData_StatusFromLetters reads '0' as
  // no bit.
  if (out == buffer) *out++ = '0';
  *out = '\0';
  return buffer;
}

// Reads "RE", "r e" and "E,R" alike as bits 1 and 7. An unknown letter or a digit other than 0
// returns false and leaves flags untouched; an empty text gives no bits.
bool ZkrData_StatusFromLetters(const char* text, std::uint32_t* flags) {
  std::uint32_t bits = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!names::Ansi_IsAlnum(c)) continue;
    if (c == '0') continue;
    const char letter = static_cast<char>(names::Ansi_Upper(c));
    int bit = -1;
    for (int b = 0; b < kSubStatusBits && bit < 0; ++b) {
      if (kSubLetters[b] != '\0' && kSubLetters[b] == letter) bit = b;
    }
    if (bit < 0) return false;
    bits |= 1u << bit;
  }
  *flags = bits;
  return true;
}

// Not an exact inverse of ZkrData_WorstError: several classes share a bit, and kZkrMayAdlFault
// sets two. A class without a bit gives 0, so callers can join the result to a status without
// testing it.
std::uint32_t ZkrData_StatusFromError(std::int32_t error_class) {
  switch (error_class) {
    case kZkrDiskBad:
      return kSubStatusDiskBad;
    case kZkrMayAdlFault:
      return kSubStatusDiskBad | kSubStatusDiskRead;
    case kZkrDiskRead:
    case kZkrFileRead:
      return kSubStatusDiskRead;
    case kZkrDiskWriteProtected:
      return kSubStatusWriteProtected;
    case kZkrDiskCantVolume:
      return kSubStatusCantVolume;
    case kZkrDiskEmpty:
      return kSubStatusDiskEmpty;
    case kZkrDiskTooMany:
      return kSubStatusTooMany;
    case kZkrFileNonSubmission:
      return kSubStatusNonSubmission;
    case kZkrFileBad:
    case kZkrLoading:
      return kSubStatusFileBad;
    case kZkrOmnicheckFailed:
      return kSubStatusOmnicheck;
    case kZkrFailGedcom:
      return kSubStatusGedcom;
    case kZkrVolumeCantCreat:
      return kSubStatusVolumeCantCreate;
    case kZkrFileZipped:
      return kSubStatusZipped;
    case kZkrFileTooNew:
      return kSubStatusTooNew;
    case kZkrPafTooNew:
      return kSubStatusPafTooNew;
    case kZkrOmnifixIndremoved:
      return kSubStatusIndRemoved;
    default:
      // The whole run of classes from kZkrMfbcStopped to kZkrMfbcIncomplete shares one bit, so
      // their numbers must stay together.
      if (error_class >= kZkrMfbcStopped && error_class <= kZkrMfbcIncomplete) {
        return kSubStatusMfbc;
      }
      return 0;
  }
}

ZkrError ZkrData_WorstError(std::uint32_t flags) {
  ZkrError worst = kZkrNone;
  // Starts below 0 so that a set bit whose class has severity 0 is still reported; kZkrNone comes
  // back when no known bit is set.
  int worst_severity = -1;
  for (int bit = 0; bit < kSubStatusBits; ++bit) {
    if ((flags & (1u << bit)) == 0) continue;
    const int severity = Zkr_ErrorSeverity(kSubBitClass[bit]);
    // On equal severity the lower bit keeps its place.
    if (severity > worst_severity) {
      worst = kSubBitClass[bit];
      worst_severity = severity;
    }
  }
  return worst;
}

bool ZkrData_IsUnusable(std::uint32_t flags) {
  return (flags & (kSubStatusGedcom | kSubStatusNonSubmission)) != 0;
}

// The text must not be the shared buffer of Zkr_String, because fetching the separator overwrites
// that buffer. A text already found anywhere in the list is not added again.
void ZkrData_AddWarning(SubmissionRecord* record, const char* text) {
  if (text == nullptr || text[0] == '\0' || std::strstr(record->warnings, text) != nullptr) return;
  const char* separator = record->warnings[0] != '\0' ? Zkr_String(kZkrTextWarningSeparator) : "";
  const std::size_t length =
      std::strlen(record->warnings) + std::strlen(separator) + std::strlen(text);
  // A warning that does not fit together with its separator is left out whole, so the list is
  // never cut in the middle of one.
  if (length > kSubTextSize - 1) return;
  std::strcat(record->warnings, separator);
  std::strcat(record->warnings, text);
}

// Hands out count numbers in a row and returns the first, or -2 when it fails. The file holds the
// next free number: with 1200 in it and a count of 5, the caller gets 1200 to 1204 and the file
// then holds 1205.
long ZkrData_ReserveNumbers(unsigned count) {
  long first = -2;
  std::string path;
  const ZkrError result = Zkr_Run(kZkrSeqBad, nullptr, [&] {
    path = ZkrFolder_Root() + Zkr_String(kZkrTextSequenceFile);
    Zkr_SetErrorText(kZkrSeqBad, path.c_str());
    if (!Zkr_Exists(path.c_str())) sub_raise(kZkrSeqBad);
    int fd = -1;
    for (int tries = 0;;) {
      fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0) sub_raise_file(kZkrSeqBad);
      // The lock is asked for without waiting, so the number of tries and the pause between them
      // are set here and a stuck holder ends in kZkrSeqSync.
      if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error != EWOULDBLOCK && error != EINTR) {
          errno = error;
          sub_raise_file(kZkrSeqBad);
        }
        if (++tries >= kSubSequenceTries) sub_raise(kZkrSeqSync);
        Zkr_Wait(sub_sequence_pause);
        continue;
      }
      // The holder before us may have put a new file in place of the one we opened.
      struct stat held {
      }, named{};
      if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
          held.st_dev == named.st_dev) {
        break;
      }
      // The lock was on a file that no longer has the name. The new one is opened at once, without
      // a pause and without counting a try.
      close(fd);
    }
    char text[256];
    const ssize_t got = pread(fd, text, sizeof text - 1, 0);
    text[got > 0 ? got : 0] = '\0';
    const long next = std::strtol(text, nullptr, 10);
    // An unreadable, empty or non-numeric file gives no positive number and is refused, so
    // numbering cannot start over from 0.
    if (got < 0 || next <= 0) {
      close(fd);
      sub_raise(kZkrSeqBad);
    }
    char number[kZkrShortTextSize];
    // Only the low 16 bits of the count are used, so one call reserves at most 65,535 numbers.
    Zkr_ErrorNumberText(next + static_cast<long>(count & 0xFFFF), number);
    // The new number goes into a file beside the old one and reaches the disk before rename puts
    // it in place. A crash on the way leaves either the old number or the new one, not half of
    // one.
    const std::string temp = path + ".new";
    const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::size_t length = std::strlen(number);
    const bool written =
        out >= 0 && write(out, number, length) == static_cast<ssize_t>(length) && fsync(out) == 0;
    if (out >= 0) close(out);
    if (!written || rename(temp.c_str(), path.c_str()) != 0) {
      unlink(temp.c_str());
      close(fd);
      sub_raise(kZkrSeqBad);
    }
    // Closing gives up the lock, so it must come after the rename; otherwise another process could
    // read the old number and hand it out again.
    close(fd);
    // Set as the last step, so the caller sees a number only when the file has already moved past
    // it.
    first = next;
  });
  if (result == kZkrNone) return first;
  if (!path.empty()) Zkr_SetErrorText(result, path.c_str());
  return -2;
}

// Takes the number at the start of the name, after the last slash of either kind and without the
// last extension: "IN/00123.GED" gives 123, "README.TXT" gives -2.
long ZkrData_NumberFromFileName(const char* path) {
  if (path == nullptr || path[0] == '\0') return -2;
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') base = p + 1;
  }
  std::string name(base);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  const long n = std::strtol(name.c_str(), nullptr, 10);
  if (n != 0) return n;
  // strtol gives 0 both for a real zero and for a name without a number; "000.GED" passes this
  // test as 0, while a name with any other character is no number.
  for (char c : name) {
    if (c != '0') return -2;
  }
  return 0;
}

// The path buffer must hold kZkrPathSize characters and is emptied first, so it holds no old path
// after a failure. The numbers 0 and -2 stand for a record without a number and have no data file.
ZkrError ZkrData_DefaultPath(const SubmissionRecord* record, char* path) {
  path[0] = '\0';
  if (record->sequence == 0 || record->sequence == -2) return kZkrDatWrite;
  return Zkr_Run(kZkrDatWrite, nullptr, [&] {
    char number[kZkrShortTextSize];
    const std::string full = ZkrFolder_Sub1() + Zkr_ErrorNumberText(record->sequence, number) +
                             Zkr_String(kZkrTextDataExtension);
    // A path that is too long is refused, since a cut one could name another file.
    if (full.size() >= static_cast<std::size_t>(kZkrPathSize)) {
      Zkr_SetErrorText(kZkrDatWrite, full.c_str());
      sub_raise(kZkrDatWrite);
    }
    std::snprintf(path, kZkrPathSize, "%s", full.c_str());
  });
}

// With a null or empty path the file goes to the default place. An empty buffer then receives the
// path used, so it must have kZkrPathSize characters.
ZkrError ZkrData_Write(char* path, const SubmissionRecord* record, bool must_be_new) {
  char target[kZkrPathSize];
  if (path != nullptr && path[0] != '\0') {
    std::snprintf(target, sizeof target, "%s", path);
  } else {
    const ZkrError built = ZkrData_DefaultPath(record, target);
    if (built != kZkrNone) return built;
    if (path != nullptr) std::snprintf(path, kZkrPathSize, "%s", target);
  }
  return Zkr_Run(kZkrDatWrite, target, [&] {
    // The text is made before the file is opened, so a record that cannot be written leaves an
    // existing file as it was.
    const std::string text = sub_data_text(record);
    if (must_be_new && Zkr_Exists(target)) {
      // No file call has failed, so the error that fits the case is set by hand for sub_raise_file
      // to classify.
      errno = EEXIST;
      sub_raise_file(kZkrDatWrite);
    }
    const int fd = Zkr_OpenRetry(target, kZkrOpenCreate | kZkrOpenExclusive, kZkrRetryPause);
    if (fd < 0) sub_raise_file(kZkrDatWrite);
    // From here on a failure removes the target, since the open may have created it and its
    // contents cannot be relied on.
    SubPartialFile partial{target};
    const long written =
        Zkr_WriteRetry(fd, text.data(), static_cast<std::uint32_t>(text.size()), kZkrRetryPause);
    if (written != static_cast<long>(text.size())) {
      const int error = errno;
      close(fd);
      errno = error;
      sub_raise_file(kZkrDatWrite);
    }
    if (Zkr_CloseRetry(fd, kZkrRetryPause) != 0) sub_raise_file(kZkrDatWrite);
    partial.keep = true;
  });
}

// A file that cannot be read leaves the record alone, but one that turns out bad while it is
// parsed leaves it reset and partly filled. Callers that still need the old values keep a copy.
ZkrError ZkrData_Read(const char* path, SubmissionRecord* record) {
  return Zkr_Run(kZkrDatRead, path, [&] {
    const std::string text = sub_read_whole(path, kZkrDatRead, kSubMaxFileBytes);
    ZkrData_Init(record, 0);
    sub_parse_data(text, record);
  });
}

ZkrError ZkrData_ParseText(const char* text, std::size_t length, SubmissionRecord* record) {
  return Zkr_Run(kZkrDatRead, nullptr, [&] {
    ZkrData_Init(record, 0);
    sub_parse_data(std::string(text, length), record);
  });
}

// Reads the first line only, as fields parted by bars and counted from 0. Fields 0, 1, 3 and those
// after 14 are passed over, and a short line leaves the remaining fields empty. The record is
// reset first, its number included.
ZkrError ZkrData_ReadSubmitterLine(SubmissionRecord* record, const char* path) {
  return Zkr_Run(kZkrDatRead, path, [&] {
    const std::string text = sub_read_whole(path, kZkrDatRead, kSubMaxFileBytes);
    ZkrData_Init(record, 0);
    std::size_t end = text.find('\n');
    if (end == std::string::npos) end = text.size();
    if (end > 0 && text[end - 1] == '\r') --end;
    const std::string line = text.substr(0, end);
    std::size_t start = 0;
    // Start may equal the line's length, which is an empty last field; after that field it is one
    // past the end and the loop stops.
    for (int field = 0; start <= line.size(); ++field) {
      std::size_t bar = line.find('|', start);
      if (bar == std::string::npos) bar = line.size();
      const char* value = line.c_str() + start;
      const std::size_t length = bar - start;
      switch (field) {
        case 2:
          sub_set(record->submitted, value, length);
          break;
        case 4:
          sub_set(record->last_name, value, length);
          break;
        case 5:
          sub_set(record->first_name, value, length);
          break;
        case 6:
          sub_set(record->middle_name, value, length);
          break;
        case 7:
          sub_set(record->address1, value, length);
          break;
        case 8:
          sub_set(record->address2, value, length);
          break;
        case 9:
          sub_set(record->city, value, length);
          break;
        case 10:
          sub_set(record->state, value, length);
          break;
        case 11:
          sub_set(record->zip, value, length);
          break;
        case 12:
          // The home country is no country on the line: the address needs none.
          if (line.compare(start, length, "USA") != 0) sub_set(record->country, value, length);
          break;
        case 13:
          sub_set(record->email, value, length);
          break;
        case 14:
          sub_set(record->phone, value, length);
          break;
        default:
          break;
      }
      start = bar + 1;
    }
  });
}

// Returns the text in a movable global block that the caller must free, or null when the file is
// missing, empty, too long or unreadable.
HGLOBAL ZkrData_LoadInfoText(long number) {
  HGLOBAL block = nullptr;
  std::string path;
  const ZkrError result = Zkr_Run(kZkrFileRead, nullptr, [&] {
    char text[kZkrShortTextSize];
    path = ZkrFolder_Group3(number) + Zkr_ErrorNumberText(number, text) + sub_info_extension();
    Zkr_SetErrorText(kZkrFileRead, path.c_str());
    const std::int64_t size = Zkr_FileSize(path.c_str());
    if (size <= 0) sub_raise(kZkrFileRead);
    // A longer file is a short read of the 65,535 bytes a block takes.
    if (size > static_cast<std::int64_t>(kSubMaxInfoBytes)) sub_raise(kZkrFileRead);
    const std::string whole = sub_read_whole(path.c_str(), kZkrFileRead, kSubMaxInfoBytes);
    // The size was taken before the file was opened; a difference means that the file changed in
    // between.
    if (whole.size() != static_cast<std::size_t>(size)) sub_raise(kZkrFileRead);
    // Two bytes more than the file, both set to NUL below, so the text is closed by a double NUL.
    block = GlobalAlloc(GMEM_MOVEABLE, whole.size() + 2);
    if (block == nullptr) sub_raise(kZkrOutOfMemory);
    char* bytes = static_cast<char*>(GlobalLock(block));
    std::memcpy(bytes, whole.data(), whole.size());
    bytes[whole.size()] = '\0';
    bytes[whole.size() + 1] = '\0';
    GlobalUnlock(block);
  });
  if (result != kZkrNone) {
    if (!path.empty()) Zkr_SetErrorText(result, path.c_str());
    if (block != nullptr) GlobalFree(block);
    return nullptr;
  }
  return block;
}

// A label is six base-36 digits of the first number, two of the count, the stage letter, a check
// digit and '$'. "0000RS6YLN$" reads as 27 * 36 + 28 = 1000 for the number and 6 * 36 + 34 = 250
// for the count, so the disk holds 1000 to 1249 for stage L.
bool ZkrLabel_Parse(const char* label, long* first, long* last, bool* open,
                    const char** stage_name) {
  if (label == nullptr || std::strlen(label) != static_cast<std::size_t>(kSubLabelLength)) {
    return false;
  }
  long value = 0;
  int sum = 0;
  for (int i = 0; i < 8; ++i) {
    const int digit = sub_base36(label[i]);
    if (digit < 0) return false;
    // All eight digits go into the sum, but only the first six into the number.
    sum += digit;
    if (i < 6) value = value * 36 + digit;
  }
  const long count = sub_base36(label[6]) * 36L + sub_base36(label[7]);
  if (count > kSubLabelMaxCount) return false;
  // The check digit is the sum of the eight digits modulo 36: 27 + 28 + 6 + 34 = 95 leaves 23,
  // which is 'N'. The stage letter is not covered by it.
  if (sub_base36(label[9]) != sum % 36 || label[10] != '$') return false;
  const SubStage* stage = nullptr;
  for (const SubStage& s : kSubStages) {
    if (s.letter == label[8]) stage = &s;
  }
  if (stage == nullptr) return false;
  // The results are written after every check has passed, so a refused label changes nothing. Each
  // pointer may be null.
  if (first != nullptr) *first = value;
  // A count of 0 marks an open-ended disk; last is then the first number, and only open tells it
  // from a disk with one submission.
  if (last != nullptr) *last = count >= 2 ? value + count - 1 : value;
  if (open != nullptr) *open = count == 0;
  if (stage_name != nullptr) *stage_name = stage->name;
  return true;
}

// The buffer needs 12 bytes, the closing NUL included. With open set, last is ignored and the
// count is written as 0.
bool ZkrLabel_Make(char* buffer, long first, long last, bool open, const char* stage_name) {
  if (buffer == nullptr || stage_name == nullptr) return false;
  const SubStage* stage = nullptr;
  // The stage names are plain ASCII words.
  for (const SubStage& s : kSubStages) {
    if (strcasecmp(stage_name, s.name) == 0) stage = &s;
  }
  // The first number must be below 36 to the sixth power, 2,176,782,336, to fit its six digits.
  constexpr long kSixDigits = 36L * 36 * 36 * 36 * 36 * 36;
  if (stage == nullptr || first < 0 || first >= kSixDigits) return false;
  const long count = open ? 0 : last - first + 1;
  // A label Parse would refuse is no label: at most 250 submissions, and at least one unless
  // the disk is open-ended.
  if (count < 0 || count > kSubLabelMaxCount || (!open && count < 1)) return false;
  long rest = first;
  // Filled from the right: 1000 leaves 28 ('S'), then 27 ('R'), and the four places before them
  // become '0'.
  for (int i = 5; i >= 0; --i) {
    buffer[i] = sub_digit36(rest % 36);
    rest /= 36;
  }
  buffer[6] = sub_digit36(count / 36);
  buffer[7] = sub_digit36(count % 36);
  buffer[8] = stage->letter;
  int sum = 0;
  // Summed from the finished characters with the same routine that ZkrLabel_Parse uses, so both
  // sides agree on the check digit.
  for (int i = 0; i < 8; ++i) sum += sub_base36(buffer[i]);
  buffer[9] = sub_digit36(sum % 36);
  buffer[10] = '$';
  buffer[11] = '\0';
  return true;
}
