// The web service as the publishing tests see it: the upload road's local test server (Python's
// http.server, with the test authority's certificate, or plain http for a host set as http://),
// the real uploader zklsub of the build sending to it, and each request it received read back by
// an independent parser (tests/readers/upload_parts.py): the form's fields and the uploaded
// file, saved for the independent readers of its format.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class LocalServer;

struct ReceivedUpload {
  std::string path;                           // the request's path
  std::map<std::string, std::string> fields;  // FILE_TYPE, title, bShowPdfMsgBox, ...
  std::string file_name;                      // as the form names it
  std::string saved;                          // the uploaded bytes, saved under the test's folder
  std::vector<std::string> rows;              // with tables: the cells of each row joined by |
};

class UploadReceiver {
 public:
  // Starts the server in the test's folder and points [Online] HostName (and CAFile) at it; the
  // uploader comes from the build.
  UploadReceiver(const std::string& folder, bool tls);
  ~UploadReceiver();
  // The requests received, in arrival order, once `count` have come; then waits a moment to see
  // that no other follows (a later one fails the test).
  std::vector<ReceivedUpload> Receive(std::size_t count, bool tables = false);
  // True when nothing arrived within the time.
  bool NothingCame(int wait_ms = 1500) const;

 private:
  std::unique_ptr<LocalServer> server_;
  std::string folder_;
  std::size_t seen_ = 0;
};

// Three generations the publishing tests show: 1 the child, 2 and 3 its parents, 4 to 7 the
// grandparents (FrameFixture::AddThreeGenerations).
extern const char* const kPublishFamily[7];

// The output of a command (argument words quoted for the shell), with its exit code.
std::string Publish_RunCommand(const std::string& command, int* status = nullptr);
// The upload kind's type tag, as the form's FILE_TYPE carries it.
std::string Publish_TypeTag(int kind);

// The family group sheet's two uploads among those received: its PDF's text as pdftotext reads it
// and its name list; each empty when that upload is missing.
struct SheetUploads {
  std::string pdf_text;
  std::string names;
};
SheetUploads Publish_SheetUploads(const std::vector<ReceivedUpload>& got);
