/*
 * Directs the program's uploads to a local server and turns each request that arrives into a
 * ReceivedUpload. The server starts first, since its port becomes part of the HostName setting;
 * the receiver must then outlive the uploads, as its destructor withdraws the settings. Receive
 * and NothingCame share seen_, the number of requests already read, which gives the next file to
 * wait for. A script splits each request, and Receive parses the lines it prints.
 */
#include "app/program/tests/support/upload_receiver.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/online/upload_request.h"
#include "app/program/internet/publish.h"
#include "platform/net/tests/support/local_server.h"
#include "wrapper/ini.h"

namespace fs = std::filesystem;

namespace {

// The quotes keep the shell from splitting a path at its blanks or expanding a dollar sign in it.
std::string shell_word(const std::string& text) { return "'" + text + "'"; }

}  // namespace

const char* const kPublishFamily[7] = {"Ida Hale",  "Tom Hale",  "Ruth Moss", "Abel Hale",
                                       "Cora Dunn", "Hugo Moss", "Lena Pike"};

std::string Publish_RunCommand(const std::string& command, int* status) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  if (pipe == nullptr) return out;
  char buffer[4096];
  // Reads to the end before pclose, so a command with much output is not held up by a full pipe.
  for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, got);
  }
  const int code = ::pclose(pipe);
  // A command ended by a signal has no exit code and is reported as -1.
  if (status != nullptr) *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
  return out;
}

std::string Publish_TypeTag(int kind) { return Upload_KindPair(kind).type_tag; }

// Uploads without a FILE_TYPE are passed over; if a kind came twice, the later one is kept.
SheetUploads Publish_SheetUploads(const std::vector<ReceivedUpload>& got) {
  SheetUploads out;
  for (const ReceivedUpload& u : got) {
    const auto type = u.fields.find("FILE_TYPE");
    if (type == u.fields.end()) continue;
    if (type->second == Publish_TypeTag(kUploadKindSheetPdf)) {
      out.pdf_text = Publish_RunCommand("pdftotext '" + u.saved + "' -");
    } else if (type->second == Publish_TypeTag(kUploadKindNameList)) {
      std::ifstream in(u.saved, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      out.names = text.str();
    }
  }
  return out;
}

UploadReceiver::UploadReceiver(const std::string& folder, bool tls) : folder_(folder) {
  const std::string certs = TestCertificates();
  std::vector<std::string> args;
  if (tls) args = {"--cert", certs + "/server.pem", "--key", certs + "/server.key"};
  server_ = std::make_unique<LocalServer>(ZKLSUB_UPLOAD_SERVER, args);
  const std::string host =
      (tls ? "127.0.0.1:" : "http://127.0.0.1:") + std::to_string(server_->port());
  Ini_PutString("Online", "HostName", host.c_str());
  Ini_PutString("Online", "CAFile", (certs + "/ca.pem").c_str());
  Ini_PutString("Online", "TermsOfService", "TRUE");
  upload_use_program_folder(fs::path(ZKLSUB_PROGRAM).parent_path().string());
}

UploadReceiver::~UploadReceiver() {
  upload_use_program_folder("");
  Ini_PutString("Online", "HostName", nullptr);
  Ini_PutString("Online", "CAFile", nullptr);
  Ini_PutString("Online", "TermsOfService", nullptr);
}

std::vector<ReceivedUpload> UploadReceiver::Receive(std::size_t count, bool tables) {
  std::vector<ReceivedUpload> out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = "request-" + std::to_string(seen_ + 1);
    // Each request has up to 20 seconds. On a timeout the result is shorter than count, so callers
    // check its size before indexing.
    if (server_->WaitForFile(name, 20000).empty()) break;
    ++seen_;
    ReceivedUpload upload;
    upload.saved =
        folder_ + "/received-" + std::to_string(server_->port()) + "-" + std::to_string(seen_);
    std::istringstream lines(
        Publish_RunCommand("/usr/bin/python3 " + shell_word(PUBLISH_UPLOAD_PARTS) + " " +
                           shell_word(server_->out_dir() + "/" + name) + " " +
                           shell_word(upload.saved) + (tables ? " --table" : "")));
    for (std::string line; std::getline(lines, line);) {
      const std::size_t blank = line.find(' ');
      const std::string word = line.substr(0, blank);
      const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
      if (word == "PATH") upload.path = rest;
      if (word == "ROW") upload.rows.push_back(rest);
      // Cuts off the last word only, so blanks in the name survive: "my sheet.pdf 1234" gives "my
      // sheet.pdf".
      if (word == "FILE") upload.file_name = rest.substr(0, rest.rfind(' '));
      if (word == "FIELD") {
        const std::size_t at = rest.find(' ');
        // Splits at the first blank, so "title My tree" stores "My tree" under "title".
        upload.fields[rest.substr(0, at)] = at == std::string::npos ? "" : rest.substr(at + 1);
      }
    }
    out.push_back(upload);
  }
  return out;
}

// Takes the full time when nothing comes. seen_ stays as it is, so a request that did arrive is
// still returned by the next Receive.
bool UploadReceiver::NothingCame(int wait_ms) const {
  return server_->WaitForFile("request-" + std::to_string(seen_ + 1), wait_ms).empty();
}
