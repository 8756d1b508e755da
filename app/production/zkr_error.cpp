/*
 * Turns error codes into the production's error classes, raises them and words them for the
 * operator. A raise jumps to the enclosing error frame instead of returning; Zkr_Failed translates
 * a code that was caught into a class, remembers what it concerned and clears the pending error.
 * The message is built later from the class's text and the remembered reference. Only one class
 * and reference are remembered for the whole process, so a reference has to be set for the same
 * class before its text is asked for.
 */
#include "app/production/zkr_error.h"

#include <cstdio>
#include <cstring>

#include "app/names/ansi_chars.h"
#include "app/production/zkr_stage_log.h"
#include "app/production/zkr_strings.h"
#include "platform/win/message_box.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"

namespace {

// A row carries no number of its own: its position in the table is the class. Inserting or moving
// a row would shift the names and severities of the classes after it, and break their match with
// the message texts, which are numbered by class as well.
struct ZkrClassRow {
  const char* name;
  // From 0 to 4 in the table; 4 is also the answer for a class past its end.
  int severity;
};

// The names are spelled as the result records have always carried them, misspellings included.
constexpr ZkrClassRow kZkrClasses[kZkrClassCount] = {
    {"NONE", 0},                       // 0
    {"KILLED", 4},                     // 1
    {"UNKNOWN", 1},                    // 2
    {"DRIVE_EMPTY", 2},                // 3
    {"DISK_BAD", 3},                   // 4
    {"DISK_READ", 2},                  // 5
    {"DISK_WRITE_PROTECTED", 3},       // 6
    {"DISK_CANT_VOLUME", 3},           // 7
    {"DISK_EMPTY", 2},                 // 8
    {"DISK_TOO_MANY", 3},              // 9
    {"DIR_CREATE", 4},                 // 10
    {"ARCHIVE_CREATE", 4},             // 11
    {"FILE_CREATE", 4},                // 12
    {"FILE_READ", 1},                  // 13
    {"FILE_WRITE", 4},                 // 14
    {"FILE_DELETE", 4},                // 15
    {"FILE_RENAME", 4},                // 16
    {"FILE_NOT_FOUND", 1},             // 17
    {"FILE_DUPLICATE", 0},             // 18
    {"FILE_NON_SUBMISSION", 3},        // 19
    {"FILE_ZIPPED", 3},                // 20
    {"FILE_BAD", 2},                   // 21
    {"OUT_OF_SPACE", 4},               // 22
    {"OUT_OF_MEMORY", 4},              // 23
    {"LOADING", 1},                    // 24
    {"OMNICHECK_FAILED", 2},           // 25
    {"INDEXCHECK_FAILED", 2},          // 26
    {"CACHECHECK_FAILED", 2},          // 27
    {"ANCESTOR_LOOP", 2},              // 28
    {"PROCESSED_ALREADY", 2},          // 29
    {"PROCESSED_NOT", 2},              // 30
    {"SEQ_BAD", 4},                    // 31
    {"SEQ_SYNC", 4},                   // 32
    {"FILE_TOO_NEW", 2},               // 33
    {"STACK_INTERNAL", 4},             // 34
    {"STACK_OFFLINE", 4},              // 35
    {"STACK_SEQUENCE", 4},             // 36
    {"STACK_JAMMED", 4},               // 37
    {"STACK_EMPTY", 4},                // 38
    {"STACK_MANY_REJECTS", 4},         // 39
    {"STACK_SUB_ILLEGAL", 4},          // 40
    {"MFBC_STOPPED", 4},               // 41
    {"MFBC_PROBLEM", 2},               // 42
    {"MFBC_DISK", 3},                  // 43
    {"MFBC_FILE", 2},                  // 44
    {"MFBC_FILE_CRC", 2},              // 45
    {"MFBC_FILE_ORDER", 2},            // 46
    {"MFBC_FIRST_NOT_END", 4},         // 47
    {"MFBC_MISMATCH", 4},              // 48
    {"MFBC_INCOMPLETE", 4},            // 49
    {"ORIG_MISSING", 4},               // 50
    {"OUT_MISSING", 4},                // 51
    {"DAT_MISSING", 4},                // 52
    {"DAT_READ", 4},                   // 53
    {"DAT_WRITE", 4},                  // 54
    {"DAT_BAD", 4},                    // 55
    {"SUBMIT_MISSING", 1},             // 56
    {"SUBMIT_CREATE", 4},              // 57
    {"SUBMIT_READ", 4},                // 58
    {"SUBMIT_WRITE", 4},               // 59
    {"SUBMIT_DELETE", 4},              // 60
    {"SUBMIT_BAD", 4},                 // 61
    {"SUBMIT_PROCCESSED", 2},          // 62
    {"DB_WRITE", 4},                   // 63
    {"LOG_WRITE", 4},                  // 64
    {"CD_INPUT", 4},                   // 65
    {"CD_OUTPUT", 4},                  // 66
    {"CD_PROCESSING", 1},              // 67
    {"CD_CHECKING", 1},                // 68
    {"CD_SAVING", 4},                  // 69
    {"CD_CLEANUP", 4},                 // 70
    {"TREE_PROCESSED", 1},             // 71
    {"TREE_DUPLICATE", 1},             // 72
    {"TREE_REMOVED", 1},               // 73
    {"TREE_BOGON_DATA", 1},            // 74
    {"TREE_BOGON_TRIGGER", 1},         // 75
    {"TREE_BOGON_FICTIONAL", 1},       // 76
    {"TREE_BOGON_ANIMAL", 1},          // 77
    {"TREE_SANITY_LARGE", 1},          // 78
    {"TREE_SANITY_SMALL", 1},          // 79
    {"TREE_SANITY_SEQUENCE", 1},       // 80
    {"TREE_SANITY_NOT_PROCESSED", 1},  // 81
    {"TREE_SANITY_STATUS", 1},         // 82
    {"TREE_SANITY_MISSING", 0},        // 83
    {"TREE_SANITY_PASS2", 1},          // 84
    {"TREE_COMPRESSION", 1},           // 85
    {"TREE_INDEXING", 4},              // 86
    {"TREE_INDEX_BAD", 4},             // 87
    {"TREE_SEQ_BAD", 4},               // 88
    {"TREE_DATA_BAD", 1},              // 89
    {"TREE_INFO_BAD", 4},              // 90
    {"TREE_INFO_READ", 4},             // 91
    {"TREE_INFO_WRITE", 4},            // 92
    {"TREE_INFO_CORRUPT", 4},          // 93
    {"TREE_DB_WRITE", 4},              // 94
    {"TREE_DB_CORRUPT", 4},            // 95
    {"INDIV_EMPTY", 0},                // 96
    {"INDIV_INFO_BAD", 4},             // 97
    {"INDIV_INFO_READ", 4},            // 98
    {"INDIV_INFO_WRITE", 4},           // 99
    {"INDIV_INFO_CORRUPT", 4},         // 100
    {"COMMON_TYPE_INVALID", 4},        // 101
    {"COMMON_DATA_INVALID", 1},        // 102
    {"COMMON_CANT_MOST", 4},           // 103
    {"COMMON_TOO_FEW_MOST", 0},        // 104
    {"APPROX_INIT", 4},                // 105
    {"APPROX_INVALID", 4},             // 106
    {"APPROX_CANT", 4},                // 107
    {"ESTIMATE_INIT", 4},              // 108
    {"ESTIMATE_CANT", 4},              // 109
    {"ESTIMATE_REMOVING", 1},          // 110
    {"BOGON_INIT", 4},                 // 111
    {"BOGON_INVALID", 4},              // 112
    {"BOGON_CANT", 4},                 // 113
    {"BOGON_SYNC", 4},                 // 114
    {"BOGON_WRITE", 4},                // 115
    {"STANDARDS_INIT", 4},             // 116
    {"STANDARDS_CANT", 4},             // 117
    {"STANDARDS_WRITE", 4},            // 118
    {"STANDARDS_NAME", 1},             // 119
    {"STANDARDS_EMPTY", 0},            // 120
    {"DIDIT_BAD", 4},                  // 121
    {"DIDIT_ADD", 4},                  // 122
    {"DIDIT_CHECK", 4},                // 123
    {"DIDIT_DUPLICATE", 2},            // 124
    {"OMS_CANT_COMPRESS", 4},          // 125
    {"OMS_CANT_DECOMPRESS", 4},        // 126
    {"OMS_INVALID", 4},                // 127
    {"BACKUP_MISSING", 4},             // 128
    {"BACKUP_EXISTS", 1},              // 129
    {"CUSTOMER_ID_BAD", 4},            // 130
    {"CUSTOMER_ORD_BAD", 0},           // 131
    {"CUSTOMER_UNSORTED", 4},          // 132
    {"CUSTOMER_DUPLICATE", 0},         // 133
    {"CUSTOMER_LARGE_GAP", 4},         // 134
    {"CUSTOMER_OUTDATED", 4},          // 135
    {"VOLUME_CANT_CREAT", 3},          // 136
    {"MAY_ADL_FAULT", 3},              // 137
    {"STACK_NO_DISK", 2},              // 138
    {"FAIL_GEDCOM", 2},                // 139
    {"PAF_TOO_NEW", 2},                // 140
    {"BOOKS_INFO_WRITE", 4},           // 141
    {"BOOKS_INFO_CORRUPT", 4},         // 142
    {"CD_40BOOKS_DIR", 4},             // 143
    {"CD_40PROCESSING", 1},            // 144
    {"CD_50PROCESSING", 1},            // 145
    {"OMNIFIX_FAILED", 2},             // 146
    {"NOTE_OVERFLOW", 1},              // 147
    {"OMNIFIX_INDREMOVED", 2},         // 148
};

// The last failure: one process-wide pair, changed only by Zkr_SetErrorText and Zkr_ErrorText.
std::int32_t zkr_remembered_class = 0;
// Belongs to the class above and is changed together with it. A reference longer than
// kZkrReferenceMax is cut.
char zkr_remembered_reference[kZkrReferenceMax + 1] = "";

// A null reference is kept as an empty one. The reference must not be the remembered buffer
// itself, which Zkr_ErrorReference hands out, since the copy would then overlap its source.
void zkr_remember(std::int32_t error_class, const char* reference) {
  std::snprintf(zkr_remembered_reference, sizeof zkr_remembered_reference, "%s",
                reference != nullptr ? reference : "");
  zkr_remembered_class = error_class;
}

}  // namespace

const char* Zkr_ErrorName(std::int32_t error_class) {
  // Unlike the severity, a name has no fallback: callers must expect null for a number outside the
  // table.
  if (error_class < 0 || error_class >= kZkrClassCount) return nullptr;
  return kZkrClasses[error_class].name;
}

int Zkr_ErrorSeverity(std::int32_t error_class) {
  // The two ends differ: a negative class counts as harmless, 0, while one past the table gets the
  // highest severity, 4, so an unknown class isn't taken lightly.
  if (error_class < 0) return 0;
  if (error_class >= kZkrClassCount) return 4;
  return kZkrClasses[error_class].severity;
}

ZkrError Zkr_ErrorCode(ErrorCode code, ZkrError default_class) {
  // A code that is already a class passes unchanged, so a class raised by Zkr_Error comes out of a
  // frame as itself. This holds for 0 too: no error stays NONE whatever the default is.
  if (code >= 0 && code < kZkrClassCount) return static_cast<ZkrError>(code);
  switch (code) {
    // Twelve wrapper codes share this class, so the code itself can't be recovered from the
    // result.
    case 406:
    case 407:
    case 541:
    case 542:
    case 609:
    case 610:
    case 611:
    case 612:
    case 613:
    case 614:
    case 615:
    case 701:
      return kZkrOutOfMemory;
    case 514:
      return kZkrDirCreate;
    case 515:
      return kZkrDiskWriteProtected;
    case 516:
    case 530:
      return kZkrOutOfSpace;
    case 517:
      return kZkrDriveEmpty;
    case 518:
      return kZkrFileRead;
    case 519:
      return kZkrFileWrite;
    case 525:
      return kZkrFileTooNew;
    case 528:
      return kZkrFileBad;
    default:
      // Negative codes and wrapper codes without a case take the caller's default, so the default
      // should say what the caller was doing when it failed.
      return default_class;
  }
}

void Zkr_Error(ZkrError error_class, const char* source_file, int line) {
  // Read before ErrorSet below replaces it. With 518 pending, raising class 4 jumps with 518 at
  // once, with no log line and no box; a pending error of the same level gives way to the new
  // class.
  const ErrorCode pending = ErrorGet();
  // A pending error of a higher level (a wrapper error of 200 and up, or a class of 100 and up
  // over one below 100) is the one that must reach the frame.
  if (pending != 0 && ErrorLevel(error_class) < ErrorLevel(pending)) ErrorLongJmp(pending);
  ErrorSet(error_class);
  ZkrStageLog* log = ZkrStageLog_Global();
  // The source position is logged for UNKNOWN alone, and only when the log has a path.
  if (error_class == kZkrUnknown && log->path[0] != '\0') {
    ZkrStageLog_SourceError(log, source_file, line, "ZKRerrors");
  }
  // Off unless the setting turns it on, so normally the raise is silent and the message is left to
  // whoever catches the error.
  if (Ini_GetBool("Options", "ZKRerrors", 0)) {
    char text[kZkrTextSize];
    // This keeps a reference only if it was remembered for this class before the raise; otherwise
    // the remembered pair is replaced here, before the frame is reached.
    Zkr_ErrorText(error_class, text);
    char caption[128];
    std::snprintf(caption, sizeof caption, "%s -- ZKRerrors", Gvx_GetAppName());
    MessageBox(nullptr, text, caption, MB_TASKMODAL | MB_ICONSTOP);
  }
  ErrorSet(error_class);  // the box and the log line may have run frames of their own
  // Control never comes back from here. Callers rely on that: done_info goes on to use its block
  // right after the test that calls this function.
  ErrorLongJmp(error_class);
}

char* Zkr_ErrorText(std::int32_t error_class, char* buffer) {
  if (buffer == nullptr) return nullptr;
  // A reference left by another class must not appear in this message: a file name remembered for
  // class 17 would be misleading in the text for class 23. Asking for a text can therefore change
  // the remembered pair.
  if (error_class != zkr_remembered_class) {
    zkr_remember(error_class, Zkr_String(kZkrTextNoReference));
  }
  // Class 0 and numbers outside the table give an empty text, not a null pointer.
  buffer[0] = '\0';
  if (error_class >= 1 && error_class < kZkrClassCount) {
    char format[kZkrTextSize];
    // A class's text lies at its own number past kZkrTextNoReference, so class 23 uses the text 23
    // places on. Offset 0 is the wording for a missing reference, which is why class 0 has no
    // message.
    Zkr_LoadString(kZkrTextNoReference + static_cast<unsigned>(error_class), format, sizeof format);
    // The pack's formats take one text (its tests check every one of them).
    std::snprintf(buffer, kZkrTextSize, format, zkr_remembered_reference);
  }
  return buffer;
}

void Zkr_SetErrorText(std::int32_t error_class, const char* reference) {
  // Copied first and upper-cased in the copy, so the caller's string is left alone. The wording
  // for a missing reference goes through zkr_remember directly and keeps its case.
  zkr_remember(error_class, reference);
  for (char* p = zkr_remembered_reference; *p != '\0'; ++p) {
    *p = static_cast<char>(names::Ansi_Upper(static_cast<unsigned char>(*p)));
  }
}

const char* Zkr_ErrorReference(std::int32_t error_class) {
  // Class 0 asks for whatever is remembered; the result may be empty but is never null. The
  // pointer leads to the shared buffer, so a caller that needs the text beyond the next error must
  // copy it.
  if (error_class == 0) return zkr_remembered_reference;
  // For a given class an empty reference counts as none and gives null.
  if (error_class == zkr_remembered_class && zkr_remembered_reference[0] != '\0') {
    return zkr_remembered_reference;
  }
  return nullptr;
}

ZkrError Zkr_Failed(ErrorCode code, ZkrError default_class, const char* reference) {
  const ZkrError error_class = Zkr_ErrorCode(code, default_class);
  // Remembered under the translated class, not the raw code, so that Zkr_ErrorText finds it when
  // called with the result. Code 517 with "a:" is remembered as DRIVE_EMPTY with "A:". A null
  // reference leaves the earlier pair in place.
  if (reference != nullptr) Zkr_SetErrorText(error_class, reference);
  // Without this the handled error would stay pending, and a later Zkr_Error with a class of a
  // lower level would jump with the old code instead of its own.
  ErrorClear();
  return error_class;
}
