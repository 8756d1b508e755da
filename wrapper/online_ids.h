// The installation's identifiers that accompany requests to the program's web service: the
// unique id of the installation, the product number and the version parameter.
//
// Unique id: 24 characters. The first 18 are a fixed two-character prefix, two hexadecimal
// digits of bits 7-14 of a millisecond clock, eight of the time in seconds, the free space of
// the current folder's file system in KB, then random hexadecimal digits, cut to 18. The last 6
// are check digits: digit i (0-5) is the exclusive or of hexadecimal digits i and i + 6 of the
// id and digit i of the six-digit constant [Online] IDCheck. The id is kept in [Online]
// UniqueID and in the registry (HKEY_LOCAL_MACHINE, key string 7000006, value string 1651).
//
// Version parameter: 8 hexadecimal digits; digit i is the exclusive or of digit i of the unique
// id and digit i of the product number times [Online] VersionMultiplier, written as 8 digits.
//
// The check digits and the multiplier only keep the form the service expects: they are no
// secret and protect nothing, and nothing here relies on them. Digits are lower case; a
// character that is no hexadecimal digit counts as 0.
#pragma once

#include <cstdint>
#include <string>

// The unique id and the version parameter prepared by Online_PrepareIdentifiers (the version
// is computed then when it was not).
const char* Online_UniqueID();
const char* Online_Version();
// 1100 plus the number PRD.BIN of the program folder (INI form) gives in section Table for the
// product code; computed at each call. The product code is [Online] ProductCode (default "0"),
// unless TSPRD.BIN of the program folder names another one that is not "0": that one is taken
// and written to the INI file.
int Online_ProductID();

// Prepares the unique id: the registry's when set (also written to the INI file), else the INI
// file's, else (the INI value "0", the default) a new one written to the INI file; an id found
// or made is written to the registry. Then computes the version parameter. 0 when no id could
// be had.
int Online_PrepareIdentifiers();

// The parts of the computation.
std::string Online_NewUniqueID();
std::string Online_CheckDigits(const std::string& id);  // from the id's first 12 characters
std::string Online_VersionOf(const std::string& unique_id, int product);

// Test seam: reads PRD.BIN and TSPRD.BIN from this folder instead of the program folder (null:
// the program folder again).
void online_ids_use_product_folder(const char* folder);
