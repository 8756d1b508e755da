// The upload road: request files read back by Python's own e-mail parser (field names, values,
// order, the file's bytes and an exact Content-Length) for a table of kinds, hostile values and a
// file that holds the usual boundary; the terms asked once; the uploader started by argument
// vector (a stand-in that logs what it was given); the service's host setting checked.
#include "app/online/upload_request.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "platform/win/message_box.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"
#include "wrapper/online_ids.h"
#include "wrapper/string_res.h"
#include "wrapper/tests/support/program_fixture.h"
#include "wrapper/tests/support/test_files.h"
#include "wrapper/upload_kinds.h"

namespace fs = std::filesystem;

namespace {

// Decodes one hex field of the parser's output, two digits to a byte, so "0d0a" gives CR LF. A
// lone "-" stands for an empty field: the fields are split at white space, where an empty one
// would vanish and shift those after it. Digits that are not hex make std::stoi throw, and a last
// odd digit is dropped.
std::string unhex(const std::string& text) {
  if (text == "-") return {};
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  }
  return out;
}

// One form field in the order the parser met it. The name arrives as a plain word; filename and
// value arrive in hex and are stored here decoded, so they can hold line ends, quotes and zero
// bytes.
struct Part {
  std::string name;
  std::string filename;
  std::string value;
};

// What the independent parser read from a request file.
struct Parsed {
  // Stays false until the parser has run and exited with status 0, so a pipe that could not be
  // opened also reads as a failure.
  bool ok = false;
  std::string request_line;
  // The two lengths start out different, -1 and -2, so output without a LENGTH line cannot pass
  // the test that they are equal.
  long content_length = -1;
  long body_length = -2;
  std::string boundary;
  // One value per header name; a repeated header would keep only its last value.
  std::map<std::string, std::string> headers;
  std::vector<Part> parts;
  // The names with their order and repeats kept, so comparing the list also catches a field sent
  // twice or in the wrong place.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Part& part : parts) names.push_back(part.name);
    return names;
  }
  // Gives the first part of that name. The marker for a missing part differs from an empty string,
  // so a field that was sent empty, such as MNAME, can be told from one that was not sent.
  std::string Value(const std::string& name) const {
    for (const Part& part : parts) {
      if (part.name == name) return part.value;
    }
    return "<absent>";
  }
};

// Runs the Python parser on a request file and turns its line-by-line report into a Parsed. The
// first word of each line says what the rest holds; a line with an unknown first word is passed
// over.
Parsed parse_request(const std::string& path) {
  Parsed parsed;
  // The path goes to a shell between single quotes, so it must not hold a single quote itself.
  const std::string command = std::string("/usr/bin/python3 ") + ONLINE_TEST_DIR +
                              "/servers/parse_request.py '" + path + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return parsed;
  std::string output;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  // The output is read to its end before pclose, which then waits for the script and gives its
  // exit status; closing earlier could break the script's pipe while it still writes.
  parsed.ok = ::pclose(pipe) == 0;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "REQUEST") {
      // Cut from the line rather than read as words, because a request line has spaces of its own;
      // 8 is the length of "REQUEST" and one space.
      parsed.request_line = line.substr(8);
    } else if (word == "LENGTH") {
      words >> parsed.content_length >> parsed.body_length;
    } else if (word == "BOUNDARY") {
      words >> parsed.boundary;
    } else if (word == "HEADER") {
      const std::string rest = line.substr(7);
      // Splits at the first colon and space only, so a value that holds another such pair stays
      // whole.
      const std::size_t colon = rest.find(": ");
      parsed.headers[rest.substr(0, colon)] = rest.substr(colon + 2);
    } else if (word == "PART") {
      Part part;
      std::string filename;
      std::string value;
      words >> part.name >> filename >> value;
      part.filename = unhex(filename);
      part.value = unhex(value);
      parsed.parts.push_back(part);
    }
  }
  return parsed;
}

// The fields expected at the head of every request, in this order.
const std::vector<std::string> kIdentification = {"uid", "ver", "FILE_TYPE"};
// The submitter's fields, expected only when the request has a family file. Their order matters,
// since the tests compare whole name lists.
const std::vector<std::string> kSubmitter = {
    "FNAME", "MNAME",   "LNAME", "ADDR_1", "ADDR_2",      "CITY",       "STATE",
    "ZIP",   "COUNTRY", "PHONE", "EMAIL",  "EMAIL_OPTIN", "MAIL_OPTIN", "PRODUCTID"};

// Strings the groups together in the order given, which is the order the request must have.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> lists) {
  std::vector<std::string> all;
  for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
  return all;
}

class UploadRequestTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    StartDataLayer();
    // The process id keeps test processes running side by side apart; the folder is emptied first
    // in case an earlier run with the same id left one.
    dir_ = fs::temp_directory_path() / ("gvx_upload_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "programs");
    log_ = (dir_ / "uploader.log").string();
    write_stand_in_program((dir_ / "programs" / "zklsub").string(), log_, 0);
    upload_use_program_folder((dir_ / "programs").string());
    Ini_PutString("Online", "HostName", "upload.genvora.example");
    // No answer to the terms is stored at the start, so a test that does not want the question
    // must write TRUE itself.
    Ini_PutString("Online", "TermsOfService", nullptr);
    Ini_PutString("Online", "UniqueID", "5a0123456789abcdef21fdfb");
    Online_PrepareIdentifiers();
    // Request files go to a shared temporary folder. Those already there are noted so that tests
    // neither count them nor delete them.
    requests_before_ = Requests();
  }
  void TearDown() override {
    upload_use_program_folder("");
    Ini_PutString("Online", "HostName", nullptr);
    Ini_PutString("Online", "TermsOfService", nullptr);
    for (const std::string& request : Requests()) {
      if (std::find(requests_before_.begin(), requests_before_.end(), request) ==
          requests_before_.end()) {
        // Deletes only what appeared since SetUp, including requests left behind by a test that
        // stopped at a failed ASSERT.
        fs::remove(request);
      }
    }
    fs::remove_all(dir_);
    ProgramTest::TearDown();
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The request files of the temporary folder.
  static std::vector<std::string> Requests() {
    char folder[kMaxPath] = {};
    File_TempDirPath(folder, 0);
    std::vector<std::string> found;
    // With an error code the iterator does not throw: a folder that cannot be opened simply gives
    // an empty list.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      const std::string name = entry.path().filename().string();
      // Matches the start of the name, with case. The fixture's own folder begins with small
      // letters and is not taken for a request, and files inside it are not seen because the walk
      // does not go into subfolders.
      if (name.rfind("GVX", 0) == 0) found.push_back(entry.path().string());
    }
    // Directory order is unspecified; sorting makes the list repeatable.
    std::sort(found.begin(), found.end());
    return found;
  }
  std::vector<std::string> NewRequests() const {
    std::vector<std::string> fresh;
    for (const std::string& request : Requests()) {
      if (std::find(requests_before_.begin(), requests_before_.end(), request) ==
          requests_before_.end()) {
        fresh.push_back(request);
      }
    }
    return fresh;
  }
  // The stand-in uploader's arguments once it ran (empty when it did not within two seconds).
  std::vector<std::string> UploaderArgs(int wait_ms = 2000) {
    // Looks every 10 ms and stops as soon as the log exists. A test that expects no start uses up
    // the whole wait, which is why such calls pass 200 or 300 rather than the default.
    for (int waited = 0; waited < wait_ms && !fs::exists(log_); waited += 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(log_);
    std::vector<std::string> args;
    std::string line;
    std::getline(in, line);  // the count
    while (std::getline(in, line)) args.push_back(line);
    // Without this the next call would find the old log at once and return the arguments of the
    // earlier start.
    fs::remove(log_);
    return args;
  }
  // Makes a family file whose submitter data tests the field writer: a line break in the first
  // name, a quote in the last name. The middle name and the mail opt-in are left unset to show
  // what is sent for them. The caller closes the file with DB_Close.
  FamilyFile* MakeFamily() {
    FamilyFile* file = DB_CreateDefault((dir_ / "Kin.gvx").string().c_str());
    const StyleSet set = Style_GetSet(file, 15);
    Style_SetString(file, set, 0, 0, kStyleKeyUserFirst, "Ann\r\nBoundary");
    Style_SetString(file, set, 0, 0, kStyleKeyUserLast, "O\"Neil");
    Style_SetString(file, set, 0, 0, kStyleKeyUserCity, "Lund");
    Style_SetValue(file, set, 0, 0, kStyleKeyUserEmailOptIn, 1, 0);
    return file;
  }

  fs::path dir_;
  std::string log_;
  std::vector<std::string> requests_before_;
};

TEST_F(UploadRequestTest, KindsPickTheirTagAndPathAndUnknownKindsTheReportPair) {
  // Kinds 0 and 2 share a tag and a path; they part ways only in Upload_SendFile, which starts the
  // uploader for 0 and holds the request back for 2. The menu query, 999, has a path but no tag,
  // as it uploads no file.
  const struct {
    int kind;
    std::string tag;
    std::string path;
  } cases[] = {
      {0, Online_FileType_OMS(), Online_UploadCGI_OMS()},
      {1, Online_FileType_VARNO(), Online_UploadCGI_VARNO()},
      {2, Online_FileType_OMS(), Online_UploadCGI_OMS()},
      {4, Online_FileType_ODT(), Online_UploadCGI_ODT()},
      {27, Online_FileType_RTF_PDF(), Online_UploadCGI_RTF_PDF()},
      {38, Online_FileType_FGS_PDF(), Online_UploadCGI_FGS_PDF()},
      {43, Online_FileType_BOOKOMS_11(), Online_UploadCGI_BOOKOMS_11()},
      {57, Online_FileType_REPORT(), Online_UploadCGI_REPORT()},
      {999, "", Online_CGI_MenuQuery()},
  };
  for (const auto& c : cases) {
    const UploadKindPair pair = Upload_KindPair(c.kind);
    EXPECT_EQ(pair.type_tag, c.tag) << c.kind;
    EXPECT_EQ(pair.path, c.path) << c.kind;
  }
}

TEST_F(UploadRequestTest, RequestFilesReadBackByAnIndependentParser) {
  FamilyFile* family = MakeFamily();
  std::string binary;
  // 7919 is odd, so each run of 256 steps gives every byte value once (0, 239, 222 and so on). The
  // file therefore holds zero bytes, CR and LF, which any text handling on the way would spoil.
  // The largest product, about 554 million, fits an int.
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  const struct {
    const char* label;
    bool with_family;
    std::string bytes;
    const char* title;
    const char* description;
    bool pdf;
    bool no_tree;
    // The exact list of parts expected. Optional parts appear only when their option is set, and
    // the file comes last in every row.
    std::vector<std::string> names;
  } cases[] = {
      {"bare", false, "0 HEAD\r\n0 TRLR\r\n", nullptr, nullptr, false, false,
       joined({kIdentification, {"uploaded_file"}})},
      {"empty file", false, "", nullptr, nullptr, false, false,
       joined({kIdentification, {"uploaded_file"}})},
      {"submitter", true, binary, nullptr, nullptr, false, false,
       joined({kIdentification, kSubmitter, {"uploaded_file"}})},
      {"every option", true, "x", "A \"title\"\r\nContent-Type: evil", "two\nlines", true, true,
       joined({kIdentification,
               kSubmitter,
               {"title", "desc", "bShowPdfMsgBox", "bNotShowTreeMsg", "uploaded_file"}})},
      {"boundary inside", false,
       "start\r\n--GVXupload101Break101uploadGVX--\r\nend GVXupload101Break101uploadGVX", "t",
       nullptr, false, false, joined({kIdentification, {"title", "uploaded_file"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    UploadRequest request;
    request.family = c.with_family ? family : nullptr;
    // A quote or a CR in the file's name could end the quoted filename or the header line early if
    // it were written as it stands.
    request.file = Write("odd \"name\"\r.ged", c.bytes);
    request.type_tag = "VARNO-1.0";
    request.path = "/cgi-bin/varnoupload.cgi";
    ASSERT_TRUE(Upload_ParseService("upload.genvora.example", &request.service));
    request.title = c.title;
    request.description = c.description;
    request.show_pdf_message = c.pdf;
    request.no_tree_message = c.no_tree;
    std::string request_file;
    ASSERT_EQ(Upload_BuildRequest(request, &request_file), kUploadDone);
    const Parsed parsed = parse_request(request_file);
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.request_line, "POST /cgi-bin/varnoupload.cgi HTTP/1.0");
    EXPECT_EQ(parsed.headers.at("Host"), "upload.genvora.example");
    // A Content-Length that is off by even one byte fails here.
    EXPECT_EQ(parsed.content_length, parsed.body_length);
    EXPECT_EQ(parsed.Names(), c.names);
    EXPECT_EQ(parsed.Value("uid"), Online_UniqueID());
    EXPECT_EQ(parsed.Value("ver"), Online_Version());
    EXPECT_EQ(parsed.Value("FILE_TYPE"), "VARNO-1.0");
    // Must stop the test when there are no parts, since back() on an empty vector is undefined.
    ASSERT_FALSE(parsed.parts.empty());
    EXPECT_EQ(parsed.parts.back().value, c.bytes);
    // The file's name alone, its quote and CR written as a form writes them.
    EXPECT_EQ(parsed.parts.back().filename, "odd %22name%22%0D.ged");
    if (c.with_family) {
      // The CR LF stored in the first name is gone, so its second half cannot begin a line of its
      // own. The quote in the last name stays, for a part's value is not quoted.
      EXPECT_EQ(parsed.Value("FNAME"), "AnnBoundary");
      EXPECT_EQ(parsed.Value("LNAME"), "O\"Neil");
      EXPECT_EQ(parsed.Value("CITY"), "Lund");
      // Unset fields are still sent: an unset text as an empty value, an unset opt-in as 0.
      EXPECT_EQ(parsed.Value("MNAME"), "");
      EXPECT_EQ(parsed.Value("EMAIL_OPTIN"), "1");
      EXPECT_EQ(parsed.Value("MAIL_OPTIN"), "0");
      EXPECT_EQ(parsed.Value("PRODUCTID"), std::to_string(Online_ProductID()));
    }
    // The label is tested as well because the row with the boundary inside also has a title, but a
    // different one.
    if (c.title != nullptr && std::string(c.label) == "every option") {
      // Line breaks are taken out and the text on both sides is joined, so the would-be
      // Content-Type header stays part of the title. A lone LF goes the same way in the
      // description.
      EXPECT_EQ(parsed.Value("title"), "A \"title\"Content-Type: evil");
      EXPECT_EQ(parsed.Value("desc"), "twolines");
      EXPECT_EQ(parsed.Value("bShowPdfMsgBox"), "1");
    }
    // The usual boundary unless the file holds it.
    if (c.bytes.find("GVXupload101Break101uploadGVX") == std::string::npos) {
      EXPECT_EQ(parsed.boundary, "GVXupload101Break101uploadGVX");
    } else {
      EXPECT_NE(parsed.boundary, "GVXupload101Break101uploadGVX");
      // The replacement must not occur in the file either. An empty boundary would fail too,
      // because find gives 0 for an empty string.
      EXPECT_EQ(c.bytes.find(parsed.boundary), std::string::npos);
    }
    fs::remove(request_file);
  }
  DB_Close(family);
}

TEST_F(UploadRequestTest, AFileThatCannotBeReadLeavesNoRequest) {
  UploadRequest request;
  request.file = (dir_ / "gone.ged").string();
  // Starts with text in it to show that a failed build empties the result, so that a caller cannot
  // pick up an old path.
  std::string request_file = "stale";
  EXPECT_EQ(Upload_BuildRequest(request, &request_file), kUploadFileError);
  EXPECT_EQ(request_file, "");
  // A folder opens but cannot be read as a file.
  request.file = dir_.string();
  EXPECT_EQ(Upload_BuildRequest(request, &request_file), kUploadFileError);
  EXPECT_TRUE(NewRequests().empty());
  // A file that ends before its measured size, as one that shrank while it was copied: a
  // system file that says it holds a page and reads shorter.
  const std::string shorter = "/sys/kernel/mm/transparent_hugepage/enabled";
  // The file holds a short list of modes but reports a whole page as its size. Where it is missing
  // or reports a small size it cannot play the shrinking file, and this step is left out.
  if (fs::exists(shorter) && fs::file_size(shorter) > 100) {
    request.file = shorter;
    EXPECT_EQ(Upload_BuildRequest(request, &request_file), kUploadFileError);
    EXPECT_EQ(request_file, "");
    EXPECT_TRUE(NewRequests().empty());
  }
  // Through the road: the failure is shown and nothing starts.
  EXPECT_EQ(Upload_SendFile(nullptr, nullptr, (dir_ / "gone.ged").string().c_str(), 1),
            kUploadFileError);
  // Kind 1 would ask for the terms, which have no answer yet. The only box is the file error, so
  // an unreadable file is reported before the question is put.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, String_Load(kUploadFileError));
  EXPECT_TRUE(UploaderArgs(200).empty());
  EXPECT_TRUE(NewRequests().empty());
}

TEST_F(UploadRequestTest, TheUploaderStartsWithItsArgumentsAndTheTermsAreAskedOnce) {
  // One file serves all the sends below. After each start the log has to be read through
  // UploaderArgs, or the next check would see the old arguments.
  const std::string file = Write("Kin.ged", "0 HEAD\r\n");
  // Kind 0 never asks; the request goes to the uploader.
  EXPECT_EQ(Upload_SendFile(nullptr, nullptr, file.c_str(), 0), kUploadDone);
  EXPECT_TRUE(boxes_.empty());
  std::vector<std::string> args = UploaderArgs();
  // Stops here when the uploader did not run, as the lines below index into the list.
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], "--upload");
  // The setting is a bare host name; the uploader is given the full origin, with https as the
  // default scheme.
  EXPECT_EQ(args[1], "https://upload.genvora.example");
  EXPECT_EQ(args[2], "0");
  // Exactly one new request exists, and it is the one whose path the uploader was given.
  ASSERT_EQ(NewRequests(), std::vector<std::string>{args[3]});
  EXPECT_EQ(parse_request(args[3]).Value("FILE_TYPE"), Online_FileType_OMS());
  fs::remove(args[3]);

  // Kind 1: the terms are asked; No sends nothing, shows nothing more and leaves no request.
  answers_ = {IDNO};
  EXPECT_EQ(Upload_SendFile(nullptr, nullptr, file.c_str(), 1), kUploadTermsDeclined);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, String_Load(kStrUploadTermsTitle));
  EXPECT_NE(boxes_[0].text.find("Do you accept these terms?"), std::string::npos);
  EXPECT_TRUE(UploaderArgs(200).empty());
  EXPECT_TRUE(NewRequests().empty());
  // A refusal is stored but does not settle the matter: the next send of kind 1 asks again, which
  // makes the second box.
  EXPECT_STREQ(Ini_GetString("Online", "TermsOfService", ""), "FALSE");
  // Yes once: never asked again, for any kind.
  answers_ = {IDYES};
  EXPECT_EQ(Upload_SendFile(nullptr, nullptr, file.c_str(), 1), kUploadDone);
  EXPECT_EQ(boxes_.size(), 2u);
  // at() throws when the uploader never ran, so the test fails instead of reading past the end of
  // an empty list.
  EXPECT_EQ(UploaderArgs().at(2), "1");
  EXPECT_EQ(Upload_SendFile(nullptr, nullptr, file.c_str(), 11), kUploadDone);
  // No new answer was set and the count is still 2, so the stored TRUE was enough for a different
  // kind.
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(UploaderArgs().at(2), "11");
  EXPECT_STREQ(Ini_GetString("Online", "TermsOfService", ""), "TRUE");
}

TEST_F(UploadRequestTest, TheMenuQueryAndTheHandOffWriteWhatTheyNeedOnly) {
  Ini_PutString("Online", "TermsOfService", "TRUE");
  // Kind 999: no request file, no question, and the installation's id stays off the command
  // line, where other users could read it.
  EXPECT_EQ(Upload_SendFile(nullptr, nullptr, nullptr, kUploadKindMenuQuery), kUploadDone);
  EXPECT_EQ(UploaderArgs(),
            (std::vector<std::string>{"--menu-query", "https://upload.genvora.example"}));
  EXPECT_TRUE(NewRequests().empty());
  UploadService service;
  ASSERT_TRUE(Upload_ParseService("upload.genvora.example", &service));
  // The query is built as text, without a request file. Here the id does appear, inside the
  // request, and the blank line ends a request that has no body.
  const std::string query = Upload_MenuQueryRequest(service);
  EXPECT_EQ(query.rfind("GET /cgi-bin/gvxsendmenu.cgi?ver=", 0), 0u) << query;
  EXPECT_NE(query.find(std::string("&uid=") + Online_UniqueID()), std::string::npos);
  EXPECT_NE(query.find(" HTTP/1.0\r\nHost: upload.genvora.example\r\n\r\n"), std::string::npos);

  // Kind 2: nothing starts; the request waits for the frame to hand it to the uploader.
  const std::string file = Write("OMS.FBC", "backup");
  EXPECT_EQ(Upload_SendFile(nullptr, nullptr, file.c_str(), kUploadKindHandOff), kUploadDone);
  EXPECT_TRUE(UploaderArgs(300).empty());
  // The one new file is the one the hand-off names, so the frame can find it without searching the
  // folder.
  ASSERT_EQ(NewRequests(), std::vector<std::string>{Upload_HandOffRequest()});
  EXPECT_EQ(parse_request(Upload_HandOffRequest()).parts.back().value, "backup");
  // The next upload forgets it.
  EXPECT_EQ(Upload_SendFile(nullptr, nullptr, nullptr, kUploadKindMenuQuery), kUploadDone);
  EXPECT_EQ(Upload_HandOffRequest(), "");
  UploaderArgs();
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(UploadRequestTest, HostSettingsThatAreNoPlainHostAreRefused) {
  const struct {
    const char* setting;
    bool accepted;
    // The expected normal form: scheme in small letters, https when none is given, and a port kept
    // unless it is the scheme's default. So 8443 stays after https while 443 is dropped.
    const char* origin;
  } cases[] = {
      {"upload.genvora.example", true, "https://upload.genvora.example"},
      {"HTTPS://upload.genvora.example:8443", true, "https://upload.genvora.example:8443"},
      {"https://upload.genvora.example:443", true, "https://upload.genvora.example"},
      {"http://127.0.0.1", true, "http://127.0.0.1"},
      {"http://127.0.0.1:8080", true, "http://127.0.0.1:8080"},
      {"[::1]:9443", true, "https://[::1]:9443"},
      {"", false, ""},
      {"https://", false, ""},
      {"upload.genvora.example/cgi-bin", false, ""},
      {"upload.genvora.example?x=1", false, ""},
      {"user@upload.genvora.example", false, ""},
      {"upload genvora", false, ""},
      {"ftp://upload.genvora.example", false, ""},
      {"file:///etc/passwd", false, ""},
      {"upload.genvora.example:0", false, ""},
      {"upload.genvora.example:65536", false, ""},
      {"upload.genvora.example:", false, ""},
      {"upload.genvora.example:80a", false, ""},
      {"[::1", false, ""},
  };
  for (const auto& c : cases) {
    UploadService service;
    EXPECT_EQ(Upload_ParseService(c.setting, &service), c.accepted) << c.setting;
    // The origin is compared only for accepted settings; for a refused one only the return value
    // counts.
    if (c.accepted) {
      EXPECT_EQ(service.Origin(), c.origin) << c.setting;
    }
  }
  // Through the road: 6582 is shown and nothing is written or started.
  Ini_PutString("Online", "HostName", "evil.example/steal");
  const std::string file = Write("Kin.ged", "0 HEAD\r\n");
  EXPECT_EQ(Upload_SendFile(nullptr, nullptr, file.c_str(), 0), kUploadFailed);
  // Kind 0 asks no question, so this one box can only be the failure.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, String_Load(kUploadFailed));
  EXPECT_TRUE(UploaderArgs(200).empty());
  EXPECT_TRUE(NewRequests().empty());
}

TEST_F(UploadRequestTest, RunAndDeleteNamesTheProgramAndTheFileAndWarnsOfAMissingOne) {
  Ini_PutString("Online", "TermsOfService", "TRUE");
  const std::string exported = Write("GVX1.ged", "0 HEAD\r\n");
  // The exported file is named twice for separate ends: once among the program's own arguments,
  // and once as the file to delete, which the uploader receives after --delete.
  EXPECT_EQ(Upload_StartDelete(nullptr, {"/opt/send", "-f", exported}, exported.c_str()),
            kUploadDone);
  EXPECT_EQ(UploaderArgs(),
            (std::vector<std::string>{"--run", "/opt/send", "-f", exported, "--delete", exported}));
  // A file to delete that is gone: the warning, and nothing starts.
  Ini_PutString("Options", "Warnings", "1");
  MsgBox_Initialize();
  fs::remove(exported);
  // The missing file is noticed before any start, although the program's own arguments do not
  // mention it.
  EXPECT_EQ(Upload_StartDelete(nullptr, {"/opt/send"}, exported.c_str()), kUploadDeleteMissing);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, String_Load(kUploadDeleteMissing));
  EXPECT_TRUE(UploaderArgs(200).empty());
  // Declined terms say nothing more.
  Ini_PutString("Online", "TermsOfService", nullptr);
  answers_ = {IDNO};
  // A null file means there is nothing to delete, so the check for a missing file does not come
  // into play and the terms decide the result.
  EXPECT_EQ(Upload_StartDelete(nullptr, {"/opt/send"}, nullptr), kUploadTermsDeclined);
  // The warning from before and the question itself make two; the refusal adds no third box.
  EXPECT_EQ(boxes_.size(), 2u);
  // An uploader that cannot be started: 6582.
  Ini_PutString("Online", "TermsOfService", "TRUE");
  fs::remove(dir_ / "programs" / "zklsub");
  EXPECT_EQ(Upload_StartDelete(nullptr, {"/opt/send"}, nullptr), kUploadFailed);
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[2].text, String_Load(kUploadFailed));
}

TEST_F(UploadRequestTest, ShowResultShowsItsRangeAndEverythingElseAsTheGeneralFailure) {
  // A result code doubles as the number of the string to show. 6573 and 6574 show their own text
  // and 6581 shows nothing, while 6584 and 100 fall outside the range and are shown as 6582.
  const struct {
    int code;
    int shown;  // 0: nothing
  } cases[] = {{6573, 6573}, {6574, 6574}, {6581, 0}, {6584, 6582}, {100, 6582}};
  for (const auto& c : cases) {
    // Boxes add up over a test, so each row starts with an empty list; otherwise a silent code
    // would seem to have shown the box of the row before.
    boxes_.clear();
    Upload_ShowResult(c.code);
    if (c.shown == 0) {
      EXPECT_TRUE(boxes_.empty()) << c.code;
    } else {
      ASSERT_EQ(boxes_.size(), 1u) << c.code;
      EXPECT_EQ(boxes_[0].text, String_Load(static_cast<unsigned>(c.shown))) << c.code;
    }
  }
}

}  // namespace
