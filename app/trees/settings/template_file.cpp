// Reading, listing and applying tree template files.
#include "app/trees/settings/template_file.h"

#include <strings.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/shell/view_kind_ids.h"
#include "platform/le_bytes.h"
#include "platform/win/folders.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kStrFolder = 3228;
constexpr unsigned kStrPrefix = 3229;
constexpr unsigned kStrExtension = 3230;

// A template file is small; anything larger is not one.
constexpr std::uintmax_t kLargestFile = 4u << 20;

// The static is built on first use and shared by Template_Folder and Template_UseFolder. An empty
// string means that no override is set.
std::string& folder_override() {
  static std::string folder;
  return folder;
}

// The text of a field of size bytes: false when it does not end inside the field.
bool field_text(const unsigned char* at, std::size_t size, std::string* text) {
  // The search stops at the field's size, so a 514-byte name field holds at most 513 characters.
  // Bytes after the NUL are ignored.
  const void* end = std::memchr(at, 0, size);
  if (end == nullptr) return false;
  text->assign(reinterpret_cast<const char*>(at), static_cast<const unsigned char*>(end) - at);
  return true;
}

// A picture may be named only by a plain file name of the template folder.
bool plain_file_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The colon is refused along with both slashes, so a drive prefix does not pass either. Dots
  // inside a name, as in "a..b.jpg", are allowed.
  return name.find_first_of("/\\:") == std::string::npos;
}

bool is_picture(std::uint32_t type) {
  return type == kTemplateBackground || type == kTemplatePicture;
}

bool ends_with_nocase(const std::string& text, const std::string& end) {
  // The length is compared first, because the subtraction below would otherwise point before the
  // start of the text.
  return text.size() >= end.size() &&
         strcasecmp(text.c_str() + text.size() - end.size(), end.c_str()) == 0;
}

bool read_all(const std::string& path, std::vector<unsigned char>* bytes) {
  std::error_code error;
  // The size is checked before the buffer is made, so an oversized file costs no memory. An empty
  // file passes here and is refused by Template_Parse as kTemplateShort.
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kLargestFile) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->resize(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  // A read that delivers fewer bytes than the size promised counts as a failure.
  return in.gcount() == static_cast<std::streamsize>(bytes->size());
}

}  // namespace

bool Template_ParseHeader(const unsigned char* data, std::size_t size, std::uint32_t* mask,
                          std::string* name) {
  if (data == nullptr || size < kTemplateHeaderSize) return false;
  // The name is checked before the mask is written, so a refused header leaves both outputs as
  // they were.
  if (!field_text(data + 8, kTemplateNameSize, name)) return false;
  *mask = Le_Get32(data, 4);
  return true;
}

TemplateFault Template_Parse(const unsigned char* data, std::size_t size, TemplateFile* out) {
  TemplateFile file;
  if (data == nullptr || size < kTemplateHeaderSize) return kTemplateShort;
  // The size was tested just above, so a false answer here can mean just one thing: the name does
  // not end in its field.
  if (!Template_ParseHeader(data, size, &file.mask, &file.name)) return kTemplateNameOpen;
  for (std::size_t at = kTemplateHeaderSize;; at += kTemplateRecordSize) {
    // Each step follows a whole record that was present, so at never passes size and the
    // subtraction cannot wrap. The smallest accepted file is 522 + 281 = 803 bytes; with 802, 280
    // remain and it is truncated.
    if (size - at < kTemplateRecordSize) return kTemplateTruncated;
    const unsigned char* r = data + at;
    TemplateRecord record;
    record.type = Le_Get32(r, 8);
    // The loop stops before the end record's other fields are looked at, so its text need not be
    // ended, and any bytes after the record are ignored.
    if (record.type == kTemplateEnd) break;
    record.mask = Le_Get32(r, 0);
    record.key = Le_Get32(r, 4);
    record.first = Le_Get32(r, 12);
    record.second = Le_Get32(r, 16);
    record.real = std::bit_cast<float>(Le_Get32(r, 20));
    if (!field_text(r + 24, kTemplateTextSize, &record.text)) return kTemplateTextOpen;
    // Template_Apply joins this text to the template folder, and joining an absolute path would
    // replace the folder. Texts of other types may contain slashes.
    if (is_picture(record.type) && !plain_file_name(record.text)) return kTemplateBadPicture;
    file.records.push_back(std::move(record));
  }
  *out = std::move(file);
  return kTemplateOk;
}

TemplateFault Template_Read(const std::string& path, TemplateFile* out) {
  std::vector<unsigned char> bytes;
  if (!read_all(path, &bytes)) return kTemplateUnreadable;
  return Template_Parse(bytes.data(), bytes.size(), out);
}

std::uint32_t Template_KindMask(int kind) {
  switch (kind) {
    case kViewKindAncestorTree:
      return 1;
    case kViewKindFanAncestorChart:
      return 2;
    case kViewKindVerticalAncestorTree:
      return 4;
    case kViewKindDescendantTree:
      return 8;
    case kViewKindFanDescendantChart:
      return 16;
    case kViewKindHourglassTree:
      return 32;
    // These two kinds share a bit, so a template or record for one of them serves the other as
    // well.
    case kViewKindFanHourglassChart:
    case kViewKindBoxGrid:
      return 64;
    case kViewKindAllInOneTree:
      return 128;
    default:
      return 0;
  }
}

std::string Template_Folder() {
  if (!folder_override().empty()) return folder_override();
  return find_data_file(String_Load(kStrFolder));
}

void Template_UseFolder(const std::string& folder) { folder_override() = folder; }

std::vector<TemplateEntry> Template_List(const std::string& folder, std::uint32_t mask) {
  std::vector<TemplateEntry> entries;
  // A mask of 0 shares no bit with any file, so the folder need not be read.
  if (folder.empty() || mask == 0) return entries;
  const std::string prefix = String_Load(kStrPrefix);
  const std::string extension = String_Load(kStrExtension);
  std::error_code error;
  // With the error_code form, a folder that cannot be opened gives an empty loop and so an empty
  // list.
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = item.path().filename().string();
    // The length test keeps prefix and extension from overlapping: with 3 and 4 characters, a name
    // needs at least 7.
    if (name.size() < prefix.size() + extension.size() ||
        strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) != 0 ||
        !ends_with_nocase(name, extension) || !item.is_regular_file(error)) {
      continue;
    }
    std::ifstream in(item.path(), std::ios::binary);
    unsigned char header[kTemplateHeaderSize] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    TemplateEntry entry;
    std::uint32_t file_mask = 0;
    // The count of bytes really read is passed on, so a file shorter than the header is skipped.
    // The records are not looked at here; a listed file can still be refused by Template_Read.
    if (!Template_ParseHeader(header, std::size_t(in.gcount()), &file_mask, &entry.name)) continue;
    if ((file_mask & mask) == 0) continue;
    entry.path = item.path().string();
    entries.push_back(std::move(entry));
  }
  // Names that differ just in case compare equal and may come in either order; each entry carries
  // its own path, so the choice stays unambiguous.
  std::sort(entries.begin(), entries.end(), [](const TemplateEntry& a, const TemplateEntry& b) {
    return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
  });
  return entries;
}
