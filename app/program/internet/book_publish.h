// Publishing a book (command 112, which the frame sends the Books window after Select Book to
// Upload): the upload format, the confirmation with the contents and index added when missing,
// the book's references collected, the PDF and the list of its index's names written in the
// user's private temporary folder and handed to the uploader (and deleted after), and the family
// tree contributed to the shared online collection when the user wants that too.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;

constexpr unsigned kMsgBookContributeOnly = 4876;
constexpr unsigned kMsgBookContribute = 4854;
constexpr unsigned kStrBookContributeCaption = 4853;
constexpr unsigned kMsgBookPublishSent = 4879;
constexpr unsigned kMsgBookPdfKept = 4877;
constexpr unsigned kStrContributionTerms = 1615;
constexpr unsigned kResContributionTerms = 100;
constexpr int kTermsColumns = 74;

// Upload kinds of a published book.
constexpr int kUploadKindBook = 8;
constexpr int kUploadKindBookOms = 9;
constexpr int kUploadKindNames = 39;
constexpr int kUploadKindBookPdf = 40;
constexpr int kUploadKindBookPdfOms = 41;
constexpr int kUploadKindBookBoth = 42;
constexpr int kUploadKindBookBothOms = 43;

// The names of the two files publishing writes, in the user's private temporary folder.
constexpr const char* kBookPublishPdf = "BKUP.PDF";
constexpr const char* kBookPublishNames = "BKUP.PDF.NAME";

void Books_Publish(HWND frame, HWND window, FamilyFile* file, std::uint32_t book);
// The contribution question, the terms and the contact dialog: 1 when the tree is to be
// contributed.
int Books_AskContribute(HWND frame, const char* submission, FamilyFile* file, bool book_only);
