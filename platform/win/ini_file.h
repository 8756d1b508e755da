// Settings files in the INI format: "[section]" lines, then "key=value" lines. Sections and keys
// are found without regard to case; values are read with surrounding blanks removed and one pair
// of matching quotes taken off. Lines that are neither are kept as they stand when the file is
// written. A file name without '/' names a file of the config folder (folders.h).
//
// Writes replace the file whole (a new file renamed over the old one), under a lock on the
// folder, so a reader never sees half a file and two programs do not lose each other's changes.
// Texts are 8-bit and stored as they are.
#pragma once

#include "platform/win/types.h"

// The value of key in section, or the default (trailing blanks removed; null is the empty
// text), cut to size − 1 characters. A null section lists the section names, a null key the keys
// of the section: each NUL-terminated, the list ended by a second NUL. Returns the characters
// copied without the final NUL (size − 1, or size − 2 for a list, when cut).
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR default_text, LPSTR buffer,
                              DWORD size, LPCSTR file);
// The value read as a decimal number (an optional sign, then the leading digits; 0 when there
// are none); the default when the key is missing or empty.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int default_value, LPCSTR file);
// The "key=value" lines of a section, each NUL-terminated, ended by a second NUL.
DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file);
// Writes key=value; a null value deletes the key, a null key deletes the section (and its
// lines). The file is created when missing. Texts holding a line break, and keys holding "=" or
// starting with "[", are refused (FALSE), so that no value can add lines of its own.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
// Replaces the lines of a section by the block ("key=value" texts each ended by a NUL, the
// block by a second NUL), adding the section when missing.
BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR block, LPCSTR file);

// The system profile. Section "intl" answers the user locale's settings (sDecimal, sThousand,
// sList, sShortDate, sLongDate, sDate, sTime, iDate, sCountry, iCountry, sLanguage, s1159,
// s2359, iMeasure, iFirstDayOfWeek); other sections come from WIN.INI of the config folder.
DWORD GetProfileString(LPCSTR section, LPCSTR key, LPCSTR default_text, LPSTR buffer, DWORD size);
UINT GetProfileInt(LPCSTR section, LPCSTR key, int default_value);
