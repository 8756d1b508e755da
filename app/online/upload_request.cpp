#include "app/online/upload_request.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/store/style_keys.h"
#include "platform/win/folders.h"
#include "platform/win/message_box.h"
#include "wrapper/browser.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/message_boxes.h"
#include "wrapper/online_ids.h"
#include "wrapper/program_start.h"
#include "wrapper/string_res.h"
#include "wrapper/upload_kinds.h"

namespace {

constexpr const char* kBoundaryBase = "GVXupload101Break101uploadGVX";
constexpr const char* kSectionOnline = "Online";
constexpr const char* kKeyTerms = "TermsOfService";
constexpr int kUserInfoSet = 15;
// Texts read from the user information are cut to this, as the form always had them.
constexpr std::size_t kFieldRoom = 512;
// The file is scanned and copied in pieces of this size: memory stays flat in the file's size.
constexpr std::size_t kCopyPiece = 64 * 1024;

std::string program_folder_override;
std::string hand_off_request;

using TagFn = const char* (*)();
struct KindRow {
  int kind;
  TagFn tag;
  TagFn path;
};
#define GVX_UPLOAD_ROW(n, k) \
  { n, Online_FileType_##k, Online_UploadCGI_##k }
const KindRow kKindRows[] = {
    GVX_UPLOAD_ROW(0, OMS),
    GVX_UPLOAD_ROW(1, VARNO),
    GVX_UPLOAD_ROW(2, OMS),
    GVX_UPLOAD_ROW(3, REPORT),
    GVX_UPLOAD_ROW(4, ODT),
    GVX_UPLOAD_ROW(5, REPORT),
    GVX_UPLOAD_ROW(6, RTF),
    GVX_UPLOAD_ROW(7, RTF),
    GVX_UPLOAD_ROW(8, BOOK),
    GVX_UPLOAD_ROW(9, BOOKOMS),
    GVX_UPLOAD_ROW(10, HP),
    GVX_UPLOAD_ROW(11, PIC),
    GVX_UPLOAD_ROW(12, PARENTREP),
    GVX_UPLOAD_ROW(13, ADDRESSREP),
    GVX_UPLOAD_ROW(14, MEDICALREP),
    GVX_UPLOAD_ROW(15, ALTFACTSREP),
    GVX_UPLOAD_ROW(16, KINSHIPREP),
    GVX_UPLOAD_ROW(17, KINSHIP_RO_REP),
    GVX_UPLOAD_ROW(18, DATAERRORSREP),
    GVX_UPLOAD_ROW(19, BIRTHDAYREP),
    GVX_UPLOAD_ROW(20, MARRIAGEREP),
    GVX_UPLOAD_ROW(21, LDSINDORDREP),
    GVX_UPLOAD_ROW(22, LDSMRGSEALREP),
    GVX_UPLOAD_ROW(23, VARNO_PDF),
    GVX_UPLOAD_ROW(24, REPORT_PDF),
    GVX_UPLOAD_ROW(25, ODT_PDF),
    GVX_UPLOAD_ROW(26, RTF_PDF),
    GVX_UPLOAD_ROW(27, RTF_PDF),
    GVX_UPLOAD_ROW(28, PARENTREP_PDF),
    GVX_UPLOAD_ROW(29, ADDRESSREP_PDF),
    GVX_UPLOAD_ROW(30, MEDICALREP_PDF),
    GVX_UPLOAD_ROW(31, KINSHIPREP_PDF),
    GVX_UPLOAD_ROW(32, KINSHIP_RO_REP_PDF),
    GVX_UPLOAD_ROW(33, DATAERRORSREP_PDF),
    GVX_UPLOAD_ROW(34, BIRTHDAYREP_PDF),
    GVX_UPLOAD_ROW(35, MARRIAGEREP_PDF),
    GVX_UPLOAD_ROW(36, LDSINDORDREP_PDF),
    GVX_UPLOAD_ROW(37, LDSMRGSEALREP_PDF),
    GVX_UPLOAD_ROW(38, FGS_PDF),
    GVX_UPLOAD_ROW(39, NAMES_OFFR),
    GVX_UPLOAD_ROW(40, BOOK_PDF),
    GVX_UPLOAD_ROW(41, BOOK_OMS),
    GVX_UPLOAD_ROW(42, BOOK_11),
    GVX_UPLOAD_ROW(43, BOOKOMS_11),
};
#undef GVX_UPLOAD_ROW

struct SubmitterField {
  const char* name;
  StyleKey key;
  bool number;
};
const SubmitterField kSubmitterFields[] = {
    {"FNAME", kStyleKeyUserFirst, false},         {"MNAME", kStyleKeyUserMiddle, false},
    {"LNAME", kStyleKeyUserLast, false},          {"ADDR_1", kStyleKeyUserAddress1, false},
    {"ADDR_2", kStyleKeyUserAddress2, false},     {"CITY", kStyleKeyUserCity, false},
    {"STATE", kStyleKeyUserState, false},         {"ZIP", kStyleKeyUserZip, false},
    {"COUNTRY", kStyleKeyUserCountry, false},     {"PHONE", kStyleKeyUserPhone, false},
    {"EMAIL", kStyleKeyUserEmail, false},         {"EMAIL_OPTIN", kStyleKeyUserEmailOptIn, true},
    {"MAIL_OPTIN", kStyleKeyUserMailOptIn, true},
};

using Field = std::pair<std::string, std::string>;

// A value goes into its part as one line: the part's end is found by the boundary, but a bare CR
// or LF in a value has broken forms at the service before.
std::string one_line(const char* text) {
  std::string value;
  for (const char* c = text; c != nullptr && *c != 0; ++c) {
    if (*c != '\r' && *c != '\n') value += *c;
  }
  return value;
}

// The file's name alone, quoted as browsers quote it in a form.
std::string quoted_file_name(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  std::string quoted;
  for (char c : name) {
    if (c == '"') {
      quoted += "%22";
    } else if (c == '\r') {
      quoted += "%0D";
    } else if (c == '\n') {
      quoted += "%0A";
    } else {
      quoted += c;
    }
  }
  return quoted;
}

std::vector<Field> form_fields(const UploadRequest& request) {
  std::vector<Field> fields;
  fields.emplace_back("uid", one_line(Online_UniqueID()));
  fields.emplace_back("ver", one_line(Online_Version()));
  fields.emplace_back("FILE_TYPE", one_line(request.type_tag.c_str()));
  if (request.family != nullptr) {
    const StyleSet set = Style_GetSet(request.family, kUserInfoSet);
    for (const SubmitterField& field : kSubmitterFields) {
      if (field.number) {
        const std::uint32_t value = Style_GetValue(request.family, set, 0, 0, field.key);
        fields.emplace_back(field.name, std::to_string(value));
      } else {
        char text[kFieldRoom] = {};
        Style_GetString(request.family, set, 0, 0, field.key, text, sizeof text);
        fields.emplace_back(field.name, one_line(text));
      }
    }
    fields.emplace_back("PRODUCTID", std::to_string(Online_ProductID()));
  }
  if (request.title != nullptr) fields.emplace_back("title", one_line(request.title));
  if (request.description != nullptr) fields.emplace_back("desc", one_line(request.description));
  if (request.show_pdf_message) fields.emplace_back("bShowPdfMsgBox", "1");
  if (request.no_tree_message) fields.emplace_back("bNotShowTreeMsg", "1");
  return fields;
}

// Whether the open file's first size bytes hold the text; the file is read from its start in
// pieces and left at its start. False too when it cannot be read (the copy finds that).
bool file_holds(std::FILE* in, std::uint64_t size, const std::string& text) {
  std::vector<char> piece(kCopyPiece + text.size());
  std::size_t kept = 0;
  std::uint64_t left = size;
  bool found = false;
  while (left > 0 && !found) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyPiece));
    const std::size_t got = std::fread(piece.data() + kept, 1, want, in);
    if (got == 0) break;
    left -= got;
    const std::size_t have = kept + got;
    found =
        std::search(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(have), text.begin(),
                    text.end()) != piece.begin() + static_cast<std::ptrdiff_t>(have);
    // The last bytes may begin the text in the next piece.
    kept = std::min(have, text.size() - 1);
    std::memmove(piece.data(), piece.data() + have - kept, kept);
  }
  std::fseek(in, 0, SEEK_SET);
  return found;
}

std::string random_suffix() {
  std::random_device device;
  char text[20];
  std::snprintf(text, sizeof text, "%08x%08x", device(), device());
  return text;
}

// A boundary that occurs in no value, not in the file's name and not in the file.
std::string choose_boundary(const std::vector<Field>& fields, const std::string& file_name,
                            std::FILE* in, std::uint64_t size) {
  std::string boundary = kBoundaryBase;
  for (;;) {
    bool clash = file_name.find(boundary) != std::string::npos;
    for (const Field& field : fields)
      clash = clash || field.second.find(boundary) != std::string::npos;
    if (!clash && !file_holds(in, size, boundary)) return boundary;
    boundary = std::string(kBoundaryBase) + random_suffix();
  }
}

std::string part_head(const std::string& boundary, const std::string& disposition) {
  return "--" + boundary + "\r\nContent-Disposition: form-data; " + disposition + "\r\n\r\n";
}

bool write_all(std::FILE* out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

// Copies exactly size bytes; false when the file ends early (it shrank) or a write fails.
bool copy_bytes(std::FILE* in, std::FILE* out, std::uint64_t size) {
  std::vector<char> piece(kCopyPiece);
  std::uint64_t left = size;
  while (left > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyPiece));
    const std::size_t got = std::fread(piece.data(), 1, want, in);
    if (got == 0) return false;
    if (std::fwrite(piece.data(), 1, got, out) != got) return false;
    left -= got;
  }
  return true;
}

std::string folder_of_program() {
  if (!program_folder_override.empty()) return program_folder_override;
  const std::string exe = executable_path();
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

// The terms, asked until the user accepts them once; true when accepted.
bool terms_accepted(HWND owner) {
  const std::string stored = Ini_GetString(kSectionOnline, kKeyTerms, "FALSE");
  if (strcasecmp(stored.c_str(), "FALSE") != 0) return true;
  std::string text;
  DWORD size = 0;
  HGLOBAL handle = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    const void* data = Text_ResourceLoad(MAKEINTRESOURCE(kResUploadTerms), &size, &handle);
    if (data != nullptr) text.assign(static_cast<const char*>(data), size);
    Resource_Delete(&size, &handle);
  });
  if (code != 0) ErrorClear();
  // Without the terms' text nothing can be agreed to.
  bool yes = false;
  if (!text.empty()) {
    const std::string title = String_Load(kStrUploadTermsTitle);
    yes = MessageBox(owner, text.c_str(), title.c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL | MB_DEFBUTTON2) == IDYES;
  }
  Ini_PutString(kSectionOnline, kKeyTerms, yes ? "TRUE" : "FALSE");
  return yes;
}

}  // namespace

UploadKindPair Upload_KindPair(int kind) {
  if (kind == kUploadKindMenuQuery) return {"", Online_CGI_MenuQuery()};
  for (const KindRow& row : kKindRows) {
    if (row.kind == kind) return {row.tag(), row.path()};
  }
  return {Online_FileType_REPORT(), Online_UploadCGI_REPORT()};
}

int Upload_BuildRequest(const UploadRequest& request, std::string* request_file) {
  request_file->clear();
  std::FILE* in = std::fopen(request.file.c_str(), "rb");
  if (in == nullptr) return kUploadFileError;
  // Only a plain file is sent: a folder opens for reading too, and where its size cannot be
  // measured it would go as an empty file.
  struct stat about {};
  if (::fstat(::fileno(in), &about) != 0 || !S_ISREG(about.st_mode)) {
    std::fclose(in);
    return kUploadFileError;
  }
  std::uint64_t size = 0;
  if (std::fseek(in, 0, SEEK_END) == 0) {
    const long end = std::ftell(in);
    size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
  }
  std::fseek(in, 0, SEEK_SET);

  std::string body_head;
  std::string closing;
  std::string header;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    const std::vector<Field> fields = form_fields(request);
    const std::string file_name = quoted_file_name(request.file);
    const std::string boundary = choose_boundary(fields, file_name, in, size);
    for (const Field& field : fields) {
      body_head += part_head(boundary, "name=\"" + field.first + "\"");
      body_head += field.second + "\r\n";
    }
    body_head += part_head(boundary, "name=\"uploaded_file\"; filename=\"" + file_name + "\"");
    closing = "\r\n--" + boundary + "--\r\n";
    const std::uint64_t length = body_head.size() + size + closing.size();
    header = "POST " + one_line(request.path.c_str()) + " HTTP/1.0\r\n";
    header += "Host: " + request.service.HostHeader() + "\r\n";
    header += "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n";
    header += "Content-Length: " + std::to_string(length) + "\r\n\r\n";
  });
  if (code != 0) {
    std::fclose(in);
    ErrorClear();
    return kUploadFailed;
  }

  char name[kMaxPath] = {};
  if (File_GetTempFileName(0, "GVX", 0, name) == 0 || name[0] == 0) {
    std::fclose(in);
    return kUploadFileError;
  }
  std::FILE* out = std::fopen(name, "wb");
  bool written = out != nullptr && write_all(out, header) && write_all(out, body_head) &&
                 copy_bytes(in, out, size) && write_all(out, closing);
  if (out != nullptr && std::fclose(out) != 0) written = false;
  std::fclose(in);
  if (!written) {
    ::unlink(name);
    return kUploadFileError;
  }
  *request_file = name;
  return kUploadDone;
}

int Upload_SendFile(FamilyFile* family, HWND owner, const char* path, int kind) {
  return Upload_Send(family, owner, path, kind, nullptr, nullptr, false, true, false);
}

int Upload_Send(FamilyFile* family, HWND owner, const char* path, int kind, const char* title,
                const char* description, bool show_pdf_message, bool quick_start,
                bool no_tree_message) {
  hand_off_request.clear();
  UploadRequest request;
  int status = kUploadDone;
  if (!Upload_ParseService(Online_HostName(), &request.service)) status = kUploadFailed;
  std::vector<std::string> argv;
  std::string request_file;
  if (status == kUploadDone && kind == kUploadKindMenuQuery) {
    argv = {Path_UploaderProgram(), "--menu-query", request.service.Origin()};
  } else if (status == kUploadDone) {
    const UploadKindPair pair = Upload_KindPair(kind);
    request.family = family;
    request.file = path != nullptr ? path : "";
    request.type_tag = pair.type_tag;
    request.path = pair.path;
    request.title = title;
    request.description = description;
    request.show_pdf_message = show_pdf_message;
    request.no_tree_message = no_tree_message;
    status = Upload_BuildRequest(request, &request_file);
    argv = {Path_UploaderProgram(), "--upload", request.service.Origin(), std::to_string(kind),
            request_file};
  }
  if (status == kUploadDone) {
    Online_IsValidConnection(true);
    const bool ask = kind != kUploadKindCollection && kind != kUploadKindMenuQuery;
    if (kind == kUploadKindHandOff) {
      status = !ask || terms_accepted(owner) ? kUploadDone : kUploadTermsDeclined;
    } else {
      status = Upload_StartHelper(owner, argv, quick_start, ask);
    }
    // A request nobody will send is the program's to delete.
    if (status != kUploadDone && !request_file.empty()) ::unlink(request_file.c_str());
  }
  if (status == kUploadDone) {
    if (kind == kUploadKindHandOff) hand_off_request = request_file;
    if (Ini_GetBool("Options", "OnlineUploadVerifyFile", 0) != 0 && path != nullptr) {
      MsgBox_String(owner, "Debug with INI switch message.  Created file: %s", MB_OK, path);
    }
  }
  if (status != kUploadDone && status != kUploadTermsDeclined && kind != kUploadKindMenuQuery) {
    Upload_ShowResult(status);
  }
  return status;
}

int Upload_StartHelper(HWND owner, const std::vector<std::string>& argv, bool quick_start,
                       bool ask_terms) {
  (void)quick_start;
  if (ask_terms && !terms_accepted(owner)) return kUploadTermsDeclined;
  if (argv.empty()) return kUploadFailed;
  const ProgramStart started = start_program(argv.front(), argv, 0);
  return started.outcome == ProgramStart::kNotStarted ? kUploadFailed : kUploadDone;
}

int Upload_ShowResult(int code) {
  if (code == kUploadNoMessage) return 0;
  if (code < kUploadDone || code > 6583) code = kUploadFailed;
  return MsgBox_StringId(nullptr, static_cast<unsigned>(code), MB_OK);
}

int Upload_StartDelete(HWND owner, const std::vector<std::string>& program,
                       const char* delete_file) {
  if (program.empty()) return kUploadFailed;
  std::vector<std::string> argv = {Path_UploaderProgram(), "--run"};
  argv.insert(argv.end(), program.begin(), program.end());
  if (delete_file != nullptr && delete_file[0] != 0) {
    if (File_Exists(delete_file) == 0) {
      MsgBox_Warning(owner, kUploadDeleteMissing);
      return kUploadDeleteMissing;
    }
    argv.push_back("--delete");
    argv.push_back(delete_file);
  }
  const int status = Upload_StartHelper(owner, argv, false, true);
  // A user who declined the terms knows why nothing happens.
  if (status != kUploadDone && status != kUploadTermsDeclined) Upload_ShowResult(status);
  return status;
}

const std::string& Upload_HandOffRequest() { return hand_off_request; }

std::string Path_UploaderProgram() { return folder_of_program() + "/zklsub"; }

std::string Path_CdWriterProgram() { return folder_of_program() + "/gvxr"; }

void upload_use_program_folder(const std::string& folder) { program_folder_override = folder; }
