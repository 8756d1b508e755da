// Online publishing: a family home page, a tree or a report put on the web service through the
// dialog library's three wizards (create, update, add a tree or report).
//
// Publish_Run fills the wizards' record (HomePageWizardRec of gvxmfc/gvxmfc.h) with the family
// file, the caller's view and the 23 services below, in the record's order, and runs the wizard
// of the mode on the caller's stack; the wizard pages reach the family file, files and the
// network only through those services. Nothing the wizard allocates outlives the call.
//
// Keys of the view's settings set (set 53 for the publishing center, the published view's own
// set from the Internet menu): kStyleKeyGroup (1 everybody, else an individual group),
// kStyleKeyGroup61 (the multi group of the individuals picked for publishing),
// kStyleKeyPublishPrivacy and kStyleKeyPublishPictures.
//
// Every upload goes through Upload_Send or Upload_SendFile (app/online/upload_request.h), to the
// service over HTTPS, or plain HTTP only for a host set explicitly as http://. The temporary,
// PDF and name-list files of one call live in the program's private temporary folder and are
// gone when the call returns.
#pragma once

#include <cstdint>
#include <string>

#include "app/names/style_set.h"
#include "platform/win/types.h"

struct FamilyFile;
struct ViewState;

// Modes of Publish_Run.
constexpr int kPublishCreate = 0;
constexpr int kPublishUpdate = 1;
constexpr int kPublishReport = 2;

// Tree modes (what a tree view uploads).
constexpr int kPublishTreeGedcomOnly = 0;
constexpr int kPublishTreePdfOnly = 1;
constexpr int kPublishTreeBoth = 2;

// Most individuals a home page takes.
constexpr std::uint32_t kPublishMostIndividuals = 2000;

// Upload kinds of the home page, the name list, and of the family group sheet's PDF.
constexpr int kUploadKindHomePage = 10;
constexpr int kUploadKindNameList = 39;
constexpr int kUploadKindSheetPdf = 38;

// Messages and strings.
constexpr unsigned kMsgPublishNobody = 2386;
constexpr unsigned kMsgPublishPrivatized = 3156;
constexpr unsigned kMsgPublishTooMany = 3183;
constexpr unsigned kStrPublishHomeAddress = 3188;
constexpr unsigned kStrPublishTitleSuffix5 = 6446;
constexpr unsigned kStrPublishTitleSuffix18 = 6447;
constexpr unsigned kStrPublishNameListCut = 93451;
constexpr unsigned kStrPublishPdfExtension = 93452;
constexpr unsigned kStrPublishNameListEnd = 93453;
constexpr unsigned kStrPublishBothParents = 93456;
constexpr unsigned kStrPublishOneParent = 93457;
constexpr unsigned kStrPublishNoParents = 93458;
constexpr unsigned kStrPublishTempPrefix = 93459;
constexpr unsigned kStrPublishEmptyReport = 93460;

// Fills the record and runs the wizard of the mode (0 create, 1 update, 2 add a tree or report)
// over owner; own_view is 1 when the caller's own view is published (the Internet menu), 0 when
// the item is chosen in the wizard (the publishing center). The wizard's result: true when it was
// closed without Finish. Modes 0 and 1 are refused with warning 3156 over a privatized copy, and
// any other mode does nothing: 0 then.
int Publish_Run(HWND owner, ViewState* view, int mode, int own_view);

// ---- The services, in the record's order ----

// 1. True when the individuals to include number 1 to 2,000; else warning 2386 (none, or a group
// that is gone) or message 3183 and false.
int Publish_CheckCount(HWND window, FamilyFile* file, StyleSet settings);
// 2. The individuals-to-include dialog on the picked group; its answer.
int Publish_ChooseIndividuals(HWND window, ViewState* view);
// 3. Key 0x45800 becomes 1 (everybody) or the picked group.
void Publish_SetEveryone(FamilyFile* file, StyleSet settings, std::uint32_t everybody);
// 4-7. The picture and privacy options.
int Publish_GetPictures(FamilyFile* file, StyleSet settings);
void Publish_SetPictures(FamilyFile* file, StyleSet settings, int value);
int Publish_GetPrivacy(FamilyFile* file, StyleSet settings);
void Publish_SetPrivacy(FamilyFile* file, StyleSet settings, int value);
// 8. OMS.FBC of the home page beside the family file, from a privatized state when the privacy
// option is set; the privatized flag never stays behind.
int Publish_MakeSubmission(HWND window, FamilyFile* file, StyleSet settings);
// 9. Deletes the window's OMS.FBC.
void Publish_DeleteSubmission(HWND window);
// 10. Uploads OMS.FBC as the home page and deletes it: false when there is none or the terms
// were declined, else [Online] TermsOfService (default true).
int Publish_UploadSubmission(HWND window);
// 11. Opens the home page (string 3188 with the host) in the browser.
int Publish_OpenHomePage(HWND window);
// 12. The individual's display name (a buffer of the module).
const char* Publish_IndName(FamilyFile* file, std::uint32_t individual);
// 13-15. The current book's items: count, name followed by "*", view kind.
std::uint16_t Publish_BookItemCount(FamilyFile* file);
const char* Publish_BookItemName(FamilyFile* file, int index);
std::uint16_t Publish_BookItemViewKind(FamilyFile* file, int index);
// 16.
int Publish_IsDocumentKind(int view_kind);
// 17. Restart sets the kind to 1; the kind goes up by one, skipping 31 and 32 unless the file
// uses the LDS formats; false at 62.
int Publish_NextViewKind(FamilyFile* file, int restart, std::uint16_t* view_kind);
// 18. The default book-item title of the kind for the individual (a buffer of the module).
const char* Publish_ItemTitle(FamilyFile* file, std::uint32_t individual, int view_kind);
// 19. Builds the files of the view and uploads them; true when something was uploaded.
int Publish_BuildAndUpload(HWND window, FamilyFile* file, ViewState* view, int view_kind,
                           int tree_mode);
// 20. Opens the item's view off screen and runs 19 on it.
int Publish_ItemAndUpload(HWND window, FamilyFile* file, int item, int view_kind, int from_book,
                          int tree_mode);
// 21-23.
int Publish_KindToStyleSet(int view_kind);
StyleSet Publish_GetStyleSet(FamilyFile* file, int set);
int Publish_IsTreeStyleSet(int set);

// ---- Helpers the services share, open for their tests ----

// The picked group of key 0x61000; a new multi group copied from the common group when it holds
// none.
std::uint32_t Publish_GroupOfSet(FamilyFile* file, StyleSet settings);
// The name-list file: one line per individual marked IND_TEMP_1 (see publish_names.cpp). A
// family group sheet passes its primary individual (0 for none). False when the file could not
// be made (the stop box was shown).
bool Publish_WriteNameContext(const char* path, FamilyFile* file, const char* title,
                              std::uint32_t sheet_primary);
// The name list's path for a temporary file's path.
std::string Publish_NameListPath(const std::string& temp_path);
// The upload kinds of a view kind: first (the content; 0 none) and second (the PDF; 0 none).
struct PublishKinds {
  int first = 0;
  int second = 0;
};
PublishKinds Publish_KindsOf(int view_kind);
bool Publish_IsTreeKind(int view_kind);
