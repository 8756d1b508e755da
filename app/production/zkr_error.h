// Production error classes: the failures of the data-CD production line and of place matching,
// as small numbers with a fixed name (written into result records), a severity from 0 (no
// failure) to 4 and a message text of the production string pack (text 9104 + class).
//
// A raised class is a wrapper error code below 149 and unwinds to the innermost error frame like
// any other. A production routine runs its work through Zkr_Run: a failure comes back as a class
// (0: success), with the file or object concerned remembered as the reference text of the
// class's message; callers raise a returned class of severity 1 or more, or compare the severity
// with a threshold of their own.
#pragma once

#include <cstdint>

#include "wrapper/error.h"

enum ZkrError : std::int32_t {
  kZkrNone = 0,
  kZkrKilled = 1,
  kZkrUnknown = 2,
  kZkrDriveEmpty = 3,
  kZkrDiskBad = 4,
  kZkrDiskRead = 5,
  kZkrDiskWriteProtected = 6,
  kZkrDiskCantVolume = 7,
  kZkrDiskEmpty = 8,
  kZkrDiskTooMany = 9,
  kZkrDirCreate = 10,
  kZkrArchiveCreate = 11,
  kZkrFileCreate = 12,
  kZkrFileRead = 13,
  kZkrFileWrite = 14,
  kZkrFileDelete = 15,
  kZkrFileRename = 16,
  kZkrFileNotFound = 17,
  kZkrFileDuplicate = 18,
  kZkrFileNonSubmission = 19,
  kZkrFileZipped = 20,
  kZkrFileBad = 21,
  kZkrOutOfSpace = 22,
  kZkrOutOfMemory = 23,
  kZkrLoading = 24,
  kZkrOmnicheckFailed = 25,
  kZkrIndexcheckFailed = 26,
  kZkrCachecheckFailed = 27,
  kZkrAncestorLoop = 28,
  kZkrProcessedAlready = 29,
  kZkrProcessedNot = 30,
  kZkrSeqBad = 31,
  kZkrSeqSync = 32,
  kZkrFileTooNew = 33,
  kZkrStackInternal = 34,
  kZkrStackOffline = 35,
  kZkrStackSequence = 36,
  kZkrStackJammed = 37,
  kZkrStackEmpty = 38,
  kZkrStackManyRejects = 39,
  kZkrStackSubIllegal = 40,
  kZkrMfbcStopped = 41,
  kZkrMfbcProblem = 42,
  kZkrMfbcDisk = 43,
  kZkrMfbcFile = 44,
  kZkrMfbcFileCrc = 45,
  kZkrMfbcFileOrder = 46,
  kZkrMfbcFirstNotEnd = 47,
  kZkrMfbcMismatch = 48,
  kZkrMfbcIncomplete = 49,
  kZkrOrigMissing = 50,
  kZkrOutMissing = 51,
  kZkrDatMissing = 52,
  kZkrDatRead = 53,
  kZkrDatWrite = 54,
  kZkrDatBad = 55,
  kZkrSubmitMissing = 56,
  kZkrSubmitCreate = 57,
  kZkrSubmitRead = 58,
  kZkrSubmitWrite = 59,
  kZkrSubmitDelete = 60,
  kZkrSubmitBad = 61,
  kZkrSubmitProccessed = 62,
  kZkrDbWrite = 63,
  kZkrLogWrite = 64,
  kZkrCdInput = 65,
  kZkrCdOutput = 66,
  kZkrCdProcessing = 67,
  kZkrCdChecking = 68,
  kZkrCdSaving = 69,
  kZkrCdCleanup = 70,
  kZkrTreeProcessed = 71,
  kZkrTreeDuplicate = 72,
  kZkrTreeRemoved = 73,
  kZkrTreeBogonData = 74,
  kZkrTreeBogonTrigger = 75,
  kZkrTreeBogonFictional = 76,
  kZkrTreeBogonAnimal = 77,
  kZkrTreeSanityLarge = 78,
  kZkrTreeSanitySmall = 79,
  kZkrTreeSanitySequence = 80,
  kZkrTreeSanityNotProcessed = 81,
  kZkrTreeSanityStatus = 82,
  kZkrTreeSanityMissing = 83,
  kZkrTreeSanityPass2 = 84,
  kZkrTreeCompression = 85,
  kZkrTreeIndexing = 86,
  kZkrTreeIndexBad = 87,
  kZkrTreeSeqBad = 88,
  kZkrTreeDataBad = 89,
  kZkrTreeInfoBad = 90,
  kZkrTreeInfoRead = 91,
  kZkrTreeInfoWrite = 92,
  kZkrTreeInfoCorrupt = 93,
  kZkrTreeDbWrite = 94,
  kZkrTreeDbCorrupt = 95,
  kZkrIndivEmpty = 96,
  kZkrIndivInfoBad = 97,
  kZkrIndivInfoRead = 98,
  kZkrIndivInfoWrite = 99,
  kZkrIndivInfoCorrupt = 100,
  kZkrCommonTypeInvalid = 101,
  kZkrCommonDataInvalid = 102,
  kZkrCommonCantMost = 103,
  kZkrCommonTooFewMost = 104,
  kZkrApproxInit = 105,
  kZkrApproxInvalid = 106,
  kZkrApproxCant = 107,
  kZkrEstimateInit = 108,
  kZkrEstimateCant = 109,
  kZkrEstimateRemoving = 110,
  kZkrBogonInit = 111,
  kZkrBogonInvalid = 112,
  kZkrBogonCant = 113,
  kZkrBogonSync = 114,
  kZkrBogonWrite = 115,
  kZkrStandardsInit = 116,
  kZkrStandardsCant = 117,
  kZkrStandardsWrite = 118,
  kZkrStandardsName = 119,
  kZkrStandardsEmpty = 120,
  kZkrDiditBad = 121,
  kZkrDiditAdd = 122,
  kZkrDiditCheck = 123,
  kZkrDiditDuplicate = 124,
  kZkrOmsCantCompress = 125,
  kZkrOmsCantDecompress = 126,
  kZkrOmsInvalid = 127,
  kZkrBackupMissing = 128,
  kZkrBackupExists = 129,
  kZkrCustomerIdBad = 130,
  kZkrCustomerOrdBad = 131,
  kZkrCustomerUnsorted = 132,
  kZkrCustomerDuplicate = 133,
  kZkrCustomerLargeGap = 134,
  kZkrCustomerOutdated = 135,
  kZkrVolumeCantCreat = 136,
  kZkrMayAdlFault = 137,
  kZkrStackNoDisk = 138,
  kZkrFailGedcom = 139,
  kZkrPafTooNew = 140,
  kZkrBooksInfoWrite = 141,
  kZkrBooksInfoCorrupt = 142,
  kZkrCd40booksDir = 143,
  kZkrCd40processing = 144,
  kZkrCd50processing = 145,
  kZkrOmnifixFailed = 146,
  kZkrNoteOverflow = 147,
  kZkrOmnifixIndremoved = 148,
};

constexpr std::int32_t kZkrClassCount = 149;
// The message of class n is text kZkrTextNoReference + n; that text itself is the reference of a
// class that has none.
constexpr unsigned kZkrTextNoReference = 9104;
constexpr int kZkrReferenceMax = 511;  // characters of a remembered reference
constexpr int kZkrTextSize = 512;      // a message buffer, its NUL included

// The class's name as result records spell it; null outside 0..148.
const char* Zkr_ErrorName(std::int32_t error_class);
// 0 to 4: negative numbers 0, numbers above 148 4.
int Zkr_ErrorSeverity(std::int32_t error_class);
// A class for any number: a class stays itself, the wrapper's memory, disk and file codes map to
// their classes, anything else (negative numbers too) gives the default.
ZkrError Zkr_ErrorCode(ErrorCode code, ZkrError default_class);

// Raises the class, unless a pending error of a higher level wins and is raised again. Class
// UNKNOWN also writes a source-error line to the stage log when it has a file; with [Options]
// ZKRerrors set the message is shown first.
[[noreturn]] void Zkr_Error(ZkrError error_class, const char* source_file, int line);

// The class's message with the remembered reference, into buffer (kZkrTextSize bytes); a class
// other than the remembered one takes text 9104 as its reference from now on. Classes outside
// 1..148 give the empty text. Null buffer: null, and nothing changes.
char* Zkr_ErrorText(std::int32_t error_class, char* buffer);
// Remembers the class with its reference (none: empty), cut to 511 characters and upper-cased.
void Zkr_SetErrorText(std::int32_t error_class, const char* reference);
// The remembered reference for class 0, or for the remembered class while it is not empty; else
// null. Valid until the next Zkr_SetErrorText or Zkr_ErrorText.
const char* Zkr_ErrorReference(std::int32_t error_class);

// Where a routine's failure ends: the code mapped with the routine's default class, remembered
// with the reference (null: the reference the failure itself left stays), the wrapper's pending
// error cleared; returns the class.
ZkrError Zkr_Failed(ErrorCode code, ZkrError default_class, const char* reference);

// The production routine: runs work under its own error frame; 0 when it finished, else the
// class of its failure (Zkr_Failed). What the work holds is released by its own destructors on
// the way out.
template <typename Work>
ZkrError Zkr_Run(ZkrError default_class, const char* reference, Work&& work) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run(work);
  if (code == 0) return kZkrNone;
  return Zkr_Failed(code, default_class, reference);
}
