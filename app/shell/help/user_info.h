// The user of the program (the researcher who keeps the family file): name, postal address,
// phone, e-mail and date, and the individual of the file who is the user. They live per family
// file in its submitter property set and serve as submitter data for exchange and as the
// preparer of the family group sheet. The Help menu shows them read-only ("GVXDlgUserStatic");
// its Update button leads to the editable dialog ("GVXDlgUserInfo") with its field checks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/types.h"

struct FamilyFile;
struct FrameState;

// Controls of both dialogs (the read-only one shows the whole name in kUserFirst).
constexpr int kUserFirst = 1012;
constexpr int kUserMiddle = 1022;
constexpr int kUserLast = 1024;
constexpr int kUserAddress1 = 1014;
constexpr int kUserAddress2 = 1015;
constexpr int kUserCity = 1026;
constexpr int kUserState = 1028;
constexpr int kUserZip = 1030;
constexpr int kUserCountry = 1032;
constexpr int kUserPhone = 1018;
constexpr int kUserEmail = 1034;
constexpr int kUserDate = 1020;

// A state of the home country, by name or postal abbreviation, in its one normal form (the
// two-letter abbreviation); empty when the text names none.
std::string LocApprox_StateName(const std::string& text);
// Zips of 5 or 10 characters must be digits, with a "-" allowed at position 5; other lengths
// are accepted as typed.
bool UserInfo_ZipValid(const std::string& zip);
// 10 or 12 characters, all digits except that positions 3 and 7 may hold a "-".
bool UserInfo_PhoneValid(const std::string& phone);
// Text, one "@", and a domain of dot-separated labels ending in two or more letters.
bool UserInfo_EmailValid(const std::string& email);
// The read-only dialog's name: first, a blank when it is not empty, middle, a blank when that
// is not empty, and last.
std::string UserInfo_JoinName(const std::string& first, const std::string& middle,
                              const std::string& last);

// Reads and writes of the submitter set (texts by their property key).
std::string UserInfo_Get(FamilyFile* file, std::uint32_t key);
void UserInfo_Set(FamilyFile* file, std::uint32_t key, const std::string& text);
std::uint32_t UserInfo_GetIndividual(FamilyFile* file);
void UserInfo_SetIndividual(FamilyFile* file, std::uint32_t individual);
// True when all eleven texts (all but the date) are empty.
bool UserInfo_IsEmpty(FamilyFile* file);
// Stores the individual's first, middle and last names as the user's name.
void UserInfo_SetFromIndividual(FamilyFile* file, std::uint32_t individual);
// When the individual is the user: empties the user's name and forgets the individual.
void UserInfo_ClearIfIndividual(FamilyFile* file, std::uint32_t individual);

// Command 360: the read-only dialog over the frame's current document; Update leads on to the
// editable dialog.
void UserInfoStatic_Box(HWND main_window, FrameState& state);
// The editable dialog; 1 when OK stored the texts.
int UserInfo_Box(HWND main_window, FrameState& state);

// Writes "<none>", the text shown for an empty field (the buffer holds at least 7 characters).
void Text_SetNone(char* buffer);
