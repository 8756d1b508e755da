/*
 * Registers the program with the desktop by writing a desktop entry and a MIME package file for
 * the current user. AppReg_Cleanup finds the running program and the data folder and passes both
 * to AppReg_Register, which builds the two texts in memory. Each text is then compared with the
 * file on disk and written only when they differ, so a repeated start normally writes nothing.
 */
#include "app/shell/help/app_registration.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/win/folders.h"

namespace {

constexpr std::size_t kAppPathSize = 260;
constexpr const char* kDesktopFile = "/applications/genvora.desktop";
constexpr const char* kMimeFile = "/mime/packages/genvora.xml";

struct OwnKind {
  const char* type;
  const char* comment;
  const char* pattern;
};
// Both generated files take their types from this table, which keeps them in agreement. The texts
// go into the XML unescaped, so an entry must not hold characters such as & or <.
constexpr OwnKind kOwnKinds[] = {
    {"application/x-genvora-family", "Genvora family file", "*.gvx"},
    {"application/x-genvora-backup", "Genvora backup file", "*.fbk"},
    {"application/x-genvora-compact-backup", "Genvora compact backup file", "*.fbc"},
    {"application/x-genvora-gvq", "GVQ family file", "*.gvq"}};
// Opened, never claimed: the desktop keeps whatever default the user chose for it.
constexpr const char* kGedcomType = "text/x-gedcom";

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The program's path as one argument of a desktop entry's Exec key: quoted, with the characters
// that quoting leaves special escaped, and every backslash doubled again for the key's value.
std::string exec_argument(const std::string& program) {
  // For example /opt/a$b is first quoted as "/opt/a\$b" and then stored as "/opt/a\\$b"; a single
  // backslash in the path ends up as four.
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

std::string desktop_entry(const std::string& program) {
  std::ostringstream out;
  out << "[Desktop Entry]\n"
      << "Type=Application\n"
      << "Name=Genvora\n"
      << "Comment=Family history\n"
      << "Exec=" << exec_argument(program) << " %f\n"
      << "Terminal=false\n"
      << "Categories=Office;\n"
      << "MimeType=";
  for (const OwnKind& kind : kOwnKinds) out << kind.type << ';';
  out << kGedcomType << ";\n";
  return out.str();
}

std::string mime_packages() {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const OwnKind& kind : kOwnKinds) {
    out << "  <mime-type type=\"" << kind.type << "\">\n"
        << "    <comment>" << kind.comment << "</comment>\n"
        << "    <glob pattern=\"" << kind.pattern << "\"/>\n"
        << "  </mime-type>\n";
  }
  out << "</mime-info>\n";
  return out.str();
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file reads as empty, which never equals a generated text, so it gets written.
  if (!in) return "";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 1 when written, 0 when already in place, -1 on failure. The text goes to a temporary file
// first so that a reader never sees half of it.
int write_if_changed(const std::string& path, const std::string& text) {
  if (read_all(path) == text) return 0;
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || !make_folders(path.substr(0, slash), 0755)) return -1;
  const std::string temporary = path + ".new";
  {
    // The inner block closes the stream before the rename, and the flush brings out write errors
    // while the old file is still in place.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return -1;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0 ? 1 : -1;
}

}  // namespace

std::string AppReg_DataHome() {
  const std::string xdg = env("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask, and HOME is tried
  // instead.
  if (!xdg.empty() && xdg.front() == '/') return xdg;
  const std::string home = env("HOME");
  if (home.empty() || home.front() != '/') return "";
  return home + "/.local/share";
}

int AppReg_Register(const std::string& data_home, const std::string& program) {
  if (data_home.empty() || program.empty()) return -1;
  // Both files are attempted before either result is tested, so a failed desktop entry does not
  // hold back the MIME file.
  const int desktop = write_if_changed(data_home + kDesktopFile, desktop_entry(program));
  const int mime = write_if_changed(data_home + kMimeFile, mime_packages());
  if (desktop < 0 || mime < 0) return -1;
  return desktop + mime;
}

int AppReg_Cleanup() {
  const std::string program = executable_path();
  if (program.empty()) return 3;
  return AppReg_Register(AppReg_DataHome(), program) < 0 ? 1 : 0;
}

int AppReg_GetAppPath(char* buffer) {
  const std::string program = executable_path();
  // The limit counts the terminator, so the longest path that fits has 259 characters.
  if (program.empty() || program.size() >= kAppPathSize) return 0;
  std::memcpy(buffer, program.c_str(), program.size() + 1);
  return 1;
}
