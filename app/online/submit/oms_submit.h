// The collection submission file OMS.FBC: a single-volume compressed backup of a family file,
// written beside it for the caller to upload and delete. Three writers make it: the frame's
// contribute command (after the agreement and the contact dialog), the publishing wizards and
// book publishing (the whole file), and the contribution of the individuals marked IND_TEMP_1
// (a backup of a temporary family file holding only them). Beside them the two small dialogs of
// the contribution road.
#pragma once

#include <string>

#include "platform/win/types.h"

struct FamilyFile;

constexpr const char* kSubmissionFileName = "OMS.FBC";
constexpr const char* kSubmissionTempExtension = "FCT";

// Messages and texts of the contribution road.
constexpr unsigned kStringAgreementCaption = 1615;
constexpr unsigned kResAgreementText = 100;
constexpr unsigned kMsgSubmissionKept = 1618;
constexpr unsigned kMsgSubmissionReplace = 4212;
constexpr unsigned kMsgSubmissionUndeletable = 4221;
constexpr unsigned kStringHintCount = 1946;

// The error with which a writer stops after the user declined or the backup failed.
constexpr int kErrSubmissionStopped = 101;

// "OMS.FBC" in the folder of the family file at path.
std::string OmsSubmit_SubmissionPath(const char* family_path);
// The temporary family file of a marked-individuals submission: the target's path with the
// extension FCT.
std::string OmsSubmit_TempPath(const std::string& target);

// The frame's contribution of *file (at path): the agreement, the contact dialog, then OMS.FBC
// beside the family file. True when it was written. *file may be reopened by the backup.
bool OmsSubmit_Run(HWND window, FamilyFile** file, const char* path);
// The whole file's backup to target; raises 101 when it stops.
void OmsSubmit_Upload(HWND window, const char* path, const char* target, FamilyFile** file);
// The backup of the individuals marked IND_TEMP_1 to target; raises 101 when it stops.
void OmsSubmit_Contribute(HWND window, const char* path, const char* target, FamilyFile* file);
// True when the path is free for a new file: nothing there, or the user let it be deleted and it
// was.
bool OmsSubmit_ConfirmTarget(HWND window, const char* path);
// 1 Online, 0 Diskette, 2 Cancel.
int OmsSubmit_MethodDialog(HWND parent);
