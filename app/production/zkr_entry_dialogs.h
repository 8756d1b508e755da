// The data entry's dialogs: the operator checks one loaded submission against the paper or disk
// that came with it (ZKRDlgEntryData: the submitter's name, address, mailing number and customer
// id, the disk's submitter information, whether the disk or its comment makes the submission
// unusable), and is asked for the next floppy disk (ZKRDlgEntryRequestDisk). Both run modally on
// the program's dialog class with the stage's main window as owner; the templates are the host
// program's (resources/zkrstage/entry.rc).
//
// A domestic address (no country, or one of the home country's names of text 9059) is kept with
// the standard name of text 9058, and its state (text 9060's abbreviations), ZIP code (5 digits,
// or 5, "-" and 4) and phone (three digit groups, rewritten in format 9057) are checked: a field
// that fails a rule is left as it is and, on Done, the operator is asked whether to correct it.
#pragma once

#include <cstdint>

#include "app/production/zkr_customer_map.h"
#include "app/production/zkr_submission.h"
#include "platform/win/types.h"

// ZKRDlgEntryData's controls.
constexpr int kEntrySubmissionText = 100;
constexpr int kEntryCustomerId = 101;
constexpr int kEntryBadDisk = 102;
constexpr int kEntryCommentUnusable = 103;
constexpr int kEntryMailingRadio = 110;
constexpr int kEntryUnsolicitedRadio = 111;
constexpr int kEntryMailing = 112;
constexpr int kEntryLastName = 120;
constexpr int kEntryFirstName = 121;
constexpr int kEntryMiddleName = 122;
constexpr int kEntryAddress1 = 130;
constexpr int kEntryAddress2 = 131;
constexpr int kEntryCity = 132;
constexpr int kEntryState = 133;
constexpr int kEntryZip = 134;
constexpr int kEntryCountry = 135;
constexpr int kEntryPhone = 136;
constexpr int kEntryInfoText = 140;
constexpr int kEntryInfoFrom = 141;
constexpr int kEntryInfoReload = 142;
constexpr int kEntryInfoGroup = 143;
constexpr int kEntryEmail = 144;
constexpr int kEntryMisc1 = 145;  // to 148
constexpr int kEntrySkipVerification = 149;

// ZKRDlgEntryRequestDisk's buttons (each ends the dialog with its id) and version label.
constexpr int kEntryDiskOk = 1;
constexpr int kEntryDiskExit = 2;
constexpr int kEntryDiskBad = 102;
constexpr int kEntryDiskVersion = 150;

// Texts of the production string pack.
constexpr unsigned kZkrTextPhoneFormat = 9057;
constexpr unsigned kZkrTextHomeCountry = 9058;
constexpr unsigned kZkrTextHomeCountryNames = 9059;
constexpr unsigned kZkrTextHomeStates = 9060;
constexpr unsigned kZkrTextToolsVersionMinor = 9513;  // the major part is text 9512
constexpr unsigned kZkrTextMailingInvalid = 9521;
constexpr unsigned kZkrTextExitProgram = 9535;
constexpr unsigned kZkrTextCorrectField = 9545;  // with a field's name, 9546-9552
constexpr unsigned kZkrTextCustomerUnknown = 9570;
constexpr unsigned kZkrTextCustomerMismatch = 9571;

// Runs ZKRDlgEntryData on a copy of *record. 1 when the operator finished with Done: the edited
// record is copied back (entered 1). 0 when the operator chose Exit Program, or when an error
// ended the dialog (the class remembered, SUBMIT_MISSING by default): *record is unchanged.
// *info_text is the disk's submitter information file (null: none), kept under the disk's first
// submission number; the dialog may reload it and, on Done, keeps the operator's edits in it.
// The map is the stage's open customer map.
int ZkrEntry_RunDialog(HWND owner, SubmissionRecord* record, HGLOBAL* info_text, long disk_first,
                       const CustomerMap* map);

// Runs ZKRDlgEntryRequestDisk: 1 (OK), 2 (Exit) or 102 (Bad Disk), the button pressed.
int ZkrEntry_RequestDisk(HWND owner);

// The domestic address rules, as the dialog applies them. IsDomestic: an empty country, or one
// whose upper-cased text is among text 9059's names. The Standard* rules rewrite a field that
// passes (a state upper-cased, a phone in format 9057) and answer whether it did; a field that
// fails is left unchanged.
bool ZkrEntry_IsDomestic(const char* country);
bool ZkrEntry_StandardState(char* state);  // kSubTextSize bytes
bool ZkrEntry_ValidZip(const char* zip);
bool ZkrEntry_StandardPhone(char* phone);  // kSubTextSize bytes
