// The one road by which the program sends anything to its web service: a feature with a file to
// submit or publish calls Upload_SendFile (or Upload_Send) with the file and an upload kind. The
// whole HTTP request is written into a request file of the program's temporary folder, the user
// is asked once to accept the service's terms, and the uploader program (zklsub, beside gvx) is
// started with an argument vector that names the service, the kind and the request file. The
// uploader sends the request and deletes the file; nobody waits for it, and the caller may
// delete its own file as soon as the call returns, since the request holds a copy of the bytes.
//
// Request file: "POST <path> HTTP/1.0", the Host, Content-Type (multipart/form-data with the
// request's boundary) and Content-Length headers, then the form parts uid, ver, FILE_TYPE, the
// fourteen submitter fields of the family file's user information (when a family file is given),
// title, desc, bShowPdfMsgBox and bNotShowTreeMsg (when given), the file part uploaded_file, and
// the closing boundary line. The boundary is "GVXupload101Break101uploadGVX" unless that text
// occurs in a value or in the file: then a random suffix is added until it occurs nowhere. Values
// lose their CR and LF; the file part names the file alone (not the folders it is in), with a
// double quote, CR and LF written as %22, %0D and %0A. Content-Length is exact.
//
// The service is [Online] HostName as wrapper/upload_service.h reads it; a setting it refuses
// gives 6582 and nothing is sent.
//
// Results are the ids of their message texts: 6573 done, 6574 the file could not be read or the
// request not written, 6582 general failure, 6584 terms declined (no message), 6586 warning: the
// file a run-and-delete start names does not exist; Upload_ShowResult shows 6573-6583 but 6581,
// and any other code as 6582.
//
// Kind 2 (the submission the uploader itself asked the frame for) starts nothing: the request
// path is kept for the frame to hand back over the uploader's private channel
// (Upload_HandOffRequest, app/program/internet/contribute.h).
#pragma once

#include <string>
#include <vector>

#include "platform/win/types.h"
#include "wrapper/upload_service.h"

struct FamilyFile;

constexpr int kUploadDone = 6573;
constexpr int kUploadFileError = 6574;
constexpr int kUploadNoMessage = 6581;
constexpr int kUploadFailed = 6582;
constexpr int kUploadTermsDeclined = 6584;
constexpr int kUploadDeleteMissing = 6586;

constexpr int kUploadKindCollection = 0;
constexpr int kUploadKindGedcom = 1;
constexpr int kUploadKindHandOff = 2;
constexpr int kUploadKindMenuQuery = 999;

// The terms' title (string 93250) and text (raw data resource 110 of the string library).
constexpr unsigned kStrUploadTermsTitle = 93250;
constexpr unsigned kResUploadTerms = 110;

// The file-type tag and server path of a kind; a kind the table does not name takes the
// column report's pair. Kind 999 has no tag and the menu query's path.
struct UploadKindPair {
  std::string type_tag;
  std::string path;
};
UploadKindPair Upload_KindPair(int kind);

// The request of Upload_BuildRequest, its fields as given (tests and the benchmark build one
// without the wrapper's settings).
struct UploadRequest {
  FamilyFile* family = nullptr;  // the submitter fields come from it when set
  std::string file;              // the file to send
  std::string type_tag;
  std::string path;  // the server path
  UploadService service;
  const char* title = nullptr;
  const char* description = nullptr;
  bool show_pdf_message = false;
  bool no_tree_message = false;
};
// Writes the request file (a new GVX*.TMP of the program's temporary folder) into *request_file.
// 6573, 6574 (the file cannot be read, vanished or shrank while copied, or a write failed: no
// request file is left) or 6582 (an error was raised).
int Upload_BuildRequest(const UploadRequest& request, std::string* request_file);

int Upload_SendFile(FamilyFile* family, HWND owner, const char* path, int kind);
// The result: 6573, 6584, or the failure already shown (kind 999 shows nothing). with_title and
// the flags go into the request as above; quick_start starts the uploader without watching it
// (all starts here are detached either way).
int Upload_Send(FamilyFile* family, HWND owner, const char* path, int kind, const char* title,
                const char* description, bool show_pdf_message, bool quick_start,
                bool no_tree_message);
// Asks the terms when asked to (and not accepted before), then starts argv detached. 6573, 6582
// or 6584.
int Upload_StartHelper(HWND owner, const std::vector<std::string>& argv, bool quick_start,
                       bool ask_terms);
// Shows the code's message (ownerless, the application's name as caption, OK); 0 for 6581.
int Upload_ShowResult(int code);
// Lets the uploader run a program of the user's (program[0] its full path, then its arguments),
// wait for it and delete delete_file afterwards (null or empty: nothing to delete). 6573 when
// the uploader was started (the file is its to delete from then on); otherwise the file stays
// the caller's: 6586 (warning shown) when the file to delete does not exist and nothing was
// started, 6584 when the terms were declined (no message), or the failure shown.
int Upload_StartDelete(HWND owner, const std::vector<std::string>& program,
                       const char* delete_file);
// The request file of the last successful kind-2 upload; cleared by every Upload_Send.
const std::string& Upload_HandOffRequest();

// The companion programs beside the main program.
std::string Path_UploaderProgram();
std::string Path_CdWriterProgram();

// Test seam: the folder the companion programs are taken from (empty: the running program's).
void upload_use_program_folder(const std::string& folder);
