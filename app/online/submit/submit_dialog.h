// The submission's contact dialog ("GvxDlgSubmitOnline"): who contributes the family file. It
// checks the entries (submit_checks.h), refuses the countries whose contributions are not
// taken, and stores everything in the file's submitter settings (property set 15), where the
// upload request and the production line read them.
#pragma once

#include "platform/win/types.h"

struct FamilyFile;

// The dialog's controls.
constexpr int kSubmitFirst = 1012;
constexpr int kSubmitAddress1 = 1014;
constexpr int kSubmitAddress2 = 1015;
constexpr int kSubmitPhone = 1018;
constexpr int kSubmitDate = 1020;
constexpr int kSubmitMiddle = 1022;
constexpr int kSubmitLast = 1024;
constexpr int kSubmitCity = 1026;
constexpr int kSubmitState = 1028;
constexpr int kSubmitZip = 1030;
constexpr int kSubmitCountry = 1032;
constexpr int kSubmitEmail = 1034;
constexpr int kSubmitEmailNews = 1035;
constexpr int kSubmitPostalMail = 1036;

// Refusals (string ids), each shown with the stop icon.
constexpr unsigned kMsgSubmitNeedName = 2431;
constexpr unsigned kMsgSubmitNeedAddress = 2432;
constexpr unsigned kMsgSubmitBadState = 2433;
constexpr unsigned kMsgSubmitBadZip = 2434;
constexpr unsigned kMsgSubmitBadPhone = 2452;
constexpr unsigned kMsgSubmitBadEmail = 2846;
constexpr unsigned kMsgSubmitNeedEmail = 3138;
constexpr unsigned kMsgSubmitRefusedCountry = 3139;
constexpr unsigned kStringSubmitHomeCountry = 2430;

// The texts' room in the controls and the settings, the terminator included.
constexpr int kSubmitTextSize = 512;

// Runs the dialog over property set 15 of file; 1 after OK (the settings stored), 0 after
// Cancel (nothing stored).
int SubmitDlg_Run(HWND parent, FamilyFile* file, const char* family_path);
