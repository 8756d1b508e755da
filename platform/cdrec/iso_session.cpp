/*
 * Reads the ISO 9660 tree of one disc session into entries, and builds a new session from such a
 * tree, whose files may keep pointing at data already on the disc. Building takes two calls in
 * order: Iso_Layout settles names, dates and sectors in the tree, then Iso_Write, given the same
 * tree, layout and options, sends everything out front to back. Both get the places of path tables
 * and folders from make_plans, so the records and the written sectors agree. Reading walks the
 * primary tree and, if wanted and present, the Joliet one, whose entries then receive their level
 * 1 names from the primary tree.
 */
#include "platform/cdrec/iso_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/le_bytes.h"

namespace {

// Offsets of a volume descriptor (ECMA-119 8.4; the Joliet descriptor has the same layout).
constexpr std::size_t kVdType = 0;
constexpr std::size_t kVdMagic = 1;  // "CD001"
constexpr std::size_t kVdVersion = 6;
constexpr std::size_t kVdSystemId = 8;
constexpr std::size_t kVdVolumeId = 40;
constexpr std::size_t kVdSpaceSize = 80;
constexpr std::size_t kVdEscapes = 88;
constexpr std::size_t kVdSetSize = 120;
constexpr std::size_t kVdSequence = 124;
constexpr std::size_t kVdBlockSize = 128;
constexpr std::size_t kVdPathTableSize = 132;
// The two path table locations are each stored in a single byte order, L little-endian and M
// big-endian, unlike the table's size, which is stored in both.
constexpr std::size_t kVdPathTableL = 140;
constexpr std::size_t kVdPathTableM = 148;
// The root's directory record is embedded here. Its one-byte identifier makes it 34 bytes long, so
// it fills 156 to 189 and ends where the volume set identifier starts.
constexpr std::size_t kVdRoot = 156;
constexpr std::size_t kVdVolumeSetId = 190;
constexpr std::size_t kVdPublisherId = 318;
constexpr std::size_t kVdPreparerId = 446;
constexpr std::size_t kVdApplicationId = 574;
constexpr std::size_t kVdCopyrightId = 702;
constexpr std::size_t kVdCreated = 813;
constexpr std::size_t kVdModified = 830;
constexpr std::size_t kVdExpires = 847;
constexpr std::size_t kVdEffective = 864;
constexpr std::size_t kVdStructureVersion = 881;

// Offsets of a directory record (ECMA-119 9.1).
constexpr std::size_t kDrLength = 0;
constexpr std::size_t kDrExtent = 2;
constexpr std::size_t kDrSize = 10;
constexpr std::size_t kDrDate = 18;
constexpr std::size_t kDrFlags = 25;
constexpr std::size_t kDrSequence = 28;
constexpr std::size_t kDrNameLength = 32;
constexpr std::size_t kDrName = 33;
constexpr std::uint8_t kDrFlagFolder = 0x02;

constexpr std::uint8_t kTypePrimary = 1;
constexpr std::uint8_t kTypeSupplementary = 2;
constexpr std::uint8_t kTypeTerminator = 255;

// What a reader takes from a session before calling it damaged: folders nested deeper than any
// writer makes, folders larger than any backup needs, and more entries than a disc can hold.
constexpr int kReadDepthMax = 32;
constexpr std::uint32_t kReadFolderBytesMax = 4u << 20;
constexpr std::size_t kReadEntriesMax = 400000;

// ISO 9660 stores such numbers twice, little-endian and then big-endian: 1 becomes the bytes 01 00
// 00 01, four bytes for a 16-bit value.
void put_both16(unsigned char* p, std::size_t at, std::uint16_t v) {
  Le_Put16(p, at, v);
  p[at + 2] = static_cast<unsigned char>(v >> 8);
  p[at + 3] = static_cast<unsigned char>(v);
}
void put_be32(unsigned char* p, std::size_t at, std::uint32_t v) {
  p[at] = static_cast<unsigned char>(v >> 24);
  p[at + 1] = static_cast<unsigned char>(v >> 16);
  p[at + 2] = static_cast<unsigned char>(v >> 8);
  p[at + 3] = static_cast<unsigned char>(v);
}
void put_both32(unsigned char* p, std::size_t at, std::uint32_t v) {
  Le_Put32(p, at, v);
  put_be32(p, at + 4, v);
}

// Rounds up to whole sectors: 0 bytes take 0 sectors, 1 to 2048 take one, 2049 take two. That
// empty input takes none matters to assign_files, where empty files must not move the next free
// sector.
std::uint32_t sectors_for(std::uint64_t bytes) {
  return static_cast<std::uint32_t>((bytes + kIsoSector - 1) / kIsoSector);
}

// ---- Names --------------------------------------------------------------------------------

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Each pass decodes one sequence by its lead byte. A byte that starts no sequence, or whose
// sequence would run past the end, keeps the preset U+FFFD and a length of 1, so decoding resumes
// at the following byte.
std::u16string utf16_from_utf8(const std::string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6 && i + 1 < text.size()) {
      cp = ((c & 0x1Fu) << 6) | (text[i + 1] & 0x3Fu);
      len = 2;
    } else if ((c >> 4) == 0xE && i + 2 < text.size()) {
      cp = ((c & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu);
      len = 3;
    } else if ((c >> 3) == 0x1E && i + 3 < text.size()) {
      cp = ((c & 0x07u) << 18) | ((text[i + 1] & 0x3Fu) << 12) | ((text[i + 2] & 0x3Fu) << 6) |
           (text[i + 3] & 0x3Fu);
      len = 4;
    }
    i += len;
    // Code points beyond 16 bits become a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
    // upper ten bits give D83D and lower ten DE00.
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp > 0xFFFF ? 0xFFFD : cp));
    }
  }
  return out;
}

std::string utf8_from_utf16(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    // A high surrogate followed by a low one is joined into one code point and the extra unit is
    // skipped. A surrogate without its partner becomes U+FFFD, since UTF-8 has no form for it.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// d-characters only: capitals, digits and the underscore.
std::string d_characters(const std::string& text, std::size_t max) {
  std::string out;
  for (char c : text) {
    if (out.size() == max) break;
    const char u = ascii_upper(c);
    // This works on bytes, not characters, so a letter of two UTF-8 bytes gives two underscores:
    // "Café" becomes "CAF__".
    out.push_back((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ? u : '_');
  }
  return out;
}

// The level 1 name of an entry ("NAME.EXT" for a file, "NAME" for a folder), made unique among
// `taken` by a "~N" tail.
std::string short_name_for(const IsoEntry& entry, std::set<std::string>& taken) {
  std::string stem = entry.name, ext;
  if (!entry.folder) {
    const std::size_t dot = entry.name.rfind('.');
    // A leading dot does not start an extension: ".profile" is all stem and becomes "_PROFILE"
    // with an empty extension.
    if (dot != std::string::npos && dot > 0) {
      stem = entry.name.substr(0, dot);
      ext = d_characters(entry.name.substr(dot + 1), 3);
    }
  }
  std::string base = d_characters(stem, 8);
  if (base.empty()) base = "_";
  // A file's name has its dot even when the extension is empty ("README."); strip_version takes
  // that dot off again on reading.
  const auto compose = [&](const std::string& b) { return entry.folder ? b : b + "." + ext; };
  std::string name = compose(base);
  for (int n = 1; taken.count(name) != 0 && n < 1000000; ++n) {
    const std::string tail = "~" + std::to_string(n);
    // The stem gives up as many characters as the tail needs, so it stays within 8: if
    // "PEOPLE_B.FBK" is taken, the next try is "PEOPLE~1.FBK", and from the tenth clash on
    // "PEOPL~10.FBK".
    name = compose(base.substr(0, 8 - std::min<std::size_t>(8, tail.size())) + tail);
  }
  taken.insert(name);
  return name;
}

// The Joliet name: no character Joliet forbids, at most 64 UCS-2 characters, unique in its folder.
std::string joliet_name_for(const std::string& name, std::set<std::u16string>& taken) {
  std::u16string wide = utf16_from_utf8(name);
  for (char16_t& c : wide) {
    if (c < 0x20 || c == '*' || c == '/' || c == ':' || c == ';' || c == '?' || c == '\\') c = '_';
  }
  // Shortens to `max` units and also drops a high surrogate left at the end, because the cut would
  // have parted it from its low half.
  const auto cut = [](std::u16string text, std::size_t max) {
    if (text.size() > max) {
      text.resize(max);
      if (!text.empty() && text.back() >= 0xD800 && text.back() < 0xDC00) text.pop_back();
    }
    return text;
  };
  // Names are compared with ASCII letters in capitals, so two names that differ only in such case
  // count as a clash, in line with how Iso_NameEquals looks them up.
  const auto fold = [](std::u16string text) {
    for (char16_t& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 'a' + 'A');
    }
    return text;
  };
  std::u16string result = cut(wide, kIsoJolietNameMax);
  for (int n = 1; taken.count(fold(result)) != 0 && n < 1000000; ++n) {
    const std::u16string tail = utf16_from_utf8("~" + std::to_string(n));
    // The tail goes at the very end, after any extension: a second "a.txt" becomes "a.txt~1". The
    // original is cut again on each try, to 62 units for "~1", so tails do not pile up.
    result = cut(wide, kIsoJolietNameMax - tail.size()) + tail;
  }
  taken.insert(fold(result));
  return utf8_from_utf16(result);
}

// Cuts from the last semicolon, turning "NAME.EXT;1" into "NAME.EXT". In the primary tree a dot
// then left at the end is the one of an empty extension, so "README.;1" reads as "README".
std::string strip_version(std::string name, bool primary) {
  const std::size_t semi = name.rfind(';');
  if (semi != std::string::npos) name.resize(semi);
  if (primary && !name.empty() && name.back() == '.') name.pop_back();
  return name;
}

// ---- Layout ---------------------------------------------------------------------------------

struct FolderPlan {
  const IsoEntry* entry = nullptr;
  // The root is its own parent, index 0, which gives the root's ".." record and its path table
  // entry the values ISO 9660 asks for.
  std::size_t parent = 0;  // index in the same plan
  // Stays 0 until make_plans hands out the sectors; plan_tree fills in the size but not the place.
  std::uint32_t lba = 0;
  std::uint32_t size = 0;
  std::vector<const IsoEntry*> children;  // in the tree's order
};

using Ident = std::string;  // identifier bytes as stored

// Files carry the version ";1" unless the options leave it out; folders have none.
Ident primary_ident(const IsoEntry& e, bool no_version) {
  return e.folder || no_version ? e.short_name : e.short_name + ";1";
}
// Joliet stores UCS-2 with the high byte first. In that form a plain byte comparison of two
// identifiers also orders them by character.
Ident joliet_ident(const IsoEntry& e, bool no_version) {
  const std::u16string wide = utf16_from_utf8(e.folder || no_version ? e.name : e.name + ";1");
  Ident out;
  for (char16_t c : wide) {
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

// The fixed part of a record is 33 bytes, and a pad byte follows an identifier of even length so
// that the record's length is even: 1 gives 34, 14 gives 48.
std::size_t record_size(std::size_t ident) { return 33 + ident + (ident % 2 == 0 ? 1 : 0); }

struct TreePlan {
  std::vector<FolderPlan> folders;  // breadth first: the path table's order
  // Finds a folder's plan by the address of its entry, so the tree must not be changed or moved
  // while a plan made from it is in use.
  std::unordered_map<const IsoEntry*, std::size_t> index;
  std::uint32_t path_table_bytes = 0;
  std::uint32_t path_l = 0, path_m = 0;
};

// The vector of folders serves as its own queue: the loop appends the subfolders of folder i
// behind those already found, which yields breadth-first order and parents that come before their
// children.
TreePlan plan_tree(const IsoEntry& root, bool joliet, bool no_version) {
  TreePlan plan;
  plan.folders.push_back({&root, 0, 0, 0, {}});
  for (std::size_t i = 0; i < plan.folders.size(); ++i) {
    FolderPlan& folder = plan.folders[i];
    for (const IsoEntry& child : folder.entry->children) folder.children.push_back(&child);
    // Records are sorted by their identifiers as stored, version included. Subfolders are queued
    // in this sorted order too, so the path table gets its siblings in the same order.
    std::sort(folder.children.begin(), folder.children.end(),
              [&](const IsoEntry* a, const IsoEntry* b) {
                return joliet ? joliet_ident(*a, no_version) < joliet_ident(*b, no_version)
                              : primary_ident(*a, no_version) < primary_ident(*b, no_version);
              });
    // The size of the folder's extent: "." and "..", then the records, none across a sector.
    std::uint32_t bytes = 34 + 34;
    for (const IsoEntry* child : plan.folders[i].children) {
      const std::size_t len = record_size(
          (joliet ? joliet_ident(*child, no_version) : primary_ident(*child, no_version)).size());
      // A record that does not fit in the rest of the sector starts the next one. With 48-byte
      // records, 41 follow the first 68 bytes up to 2036; the 42nd starts at 2048, and the folder
      // takes two sectors. folder_extent repeats this step and must keep to the same rule.
      if (bytes % kIsoSector + len > kIsoSector) bytes += kIsoSector - bytes % kIsoSector;
      bytes += static_cast<std::uint32_t>(len);
    }
    plan.folders[i].size = sectors_for(bytes) * kIsoSector;
    // Appending may move the vector's storage, which would invalidate `folder` and the list being
    // walked. Hence the copy of the list and the access by index.
    for (const IsoEntry* child : std::vector<const IsoEntry*>(plan.folders[i].children)) {
      if (!child->folder) continue;
      plan.index[child] = plan.folders.size();
      plan.folders.push_back({child, i, 0, 0, {}});
    }
  }
  for (const FolderPlan& f : plan.folders) {
    const std::size_t ident =
        f.entry == &root
            ? 1
            : (joliet ? joliet_ident(*f.entry, no_version) : f.entry->short_name).size();
    // An entry is 8 fixed bytes plus the identifier, padded to even length; the root's one-byte
    // identifier makes 10. path_table fills the table with the same sums.
    plan.path_table_bytes += static_cast<std::uint32_t>(8 + ident + ident % 2);
  }
  return plan;
}

void date_now(std::uint8_t out[7]);

// Settles names for the whole tree, old entries included, with uniqueness kept per folder. The
// Joliet name comes first because the level 1 name is derived from it.
void name_tree(IsoEntry& folder) {
  std::set<std::string> short_taken;
  std::set<std::u16string> joliet_taken;
  for (IsoEntry& child : folder.children) {
    child.name = joliet_name_for(child.name, joliet_taken);
    child.short_name = short_name_for(child, short_taken);
    if (child.date[1] == 0) date_now(child.date);  // no month: never given a date
    if (child.folder) name_tree(child);
  }
}

// Gives sectors to files that have a source, which are the ones to be written now. Files without
// one keep the sector they came with, so their data is referenced where it already lies.
void assign_files(IsoEntry& folder, std::uint32_t& next, std::uint32_t& data_sectors) {
  for (IsoEntry& child : folder.children) {
    if (child.folder) {
      assign_files(child, next, data_sectors);
    } else if (!child.source.empty()) {
      // An empty file owns no data and gets sector 0. The walk is depth first in the tree's own
      // order, and collect_new_files must follow the same order, since the data is written without
      // any addresses.
      child.lba = child.size == 0 ? 0 : next;
      next += sectors_for(child.size);
      data_sectors += sectors_for(child.size);
    }
  }
}

// A Joliet plan without folders means that no Joliet tree is wanted; the code that goes through
// both plans relies on this to pass over it.
struct Plans {
  TreePlan primary, joliet;
};

// The layout is computed again when writing (it is cheap and depends only on the tree), so
// that the layout record stays a plain value.
Plans make_plans(const IsoEntry& root, const IsoLayout& layout, const IsoBuildOptions& options) {
  Plans plans{plan_tree(root, false, options.no_version), {}};
  if (options.joliet) plans.joliet = plan_tree(root, true, options.no_version);
  // The first free sector comes after the 16 of the system area, one or two volume descriptors and
  // the terminator. For a session at 0 with Joliet that is 19; with one-sector tables, the primary
  // tables take 19 and 20, the Joliet ones 21 and 22, and the primary root folder starts at 23.
  std::uint32_t next = layout.start + 16 + (options.joliet ? 2 : 1) + 1;
  for (TreePlan* plan : {&plans.primary, &plans.joliet}) {
    if (plan->folders.empty()) continue;
    plan->path_l = next;
    next += sectors_for(plan->path_table_bytes);
    plan->path_m = next;
    next += sectors_for(plan->path_table_bytes);
  }
  // All folders of the primary tree come before those of the Joliet tree, after all four tables.
  // Iso_Write sends them in this order.
  for (TreePlan* plan : {&plans.primary, &plans.joliet}) {
    for (FolderPlan& f : plan->folders) {
      f.lba = next;
      next += f.size / kIsoSector;
    }
  }
  return plans;
}

// The first sector after the last folder of the last tree, which is where new file data begins.
std::uint32_t directories_end(const Plans& plans) {
  const TreePlan& last = plans.joliet.folders.empty() ? plans.primary : plans.joliet;
  const FolderPlan& f = last.folders.back();
  return f.lba + f.size / kIsoSector;
}

// ---- Writing --------------------------------------------------------------------------------

void date_now(std::uint8_t out[7]) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  // The record date counts years from 1900, so 2024 is stored as 124. Months start at 1, which
  // lets name_tree take month 0 as the mark of a missing date.
  out[0] = static_cast<std::uint8_t>(tm.tm_year);
  out[1] = static_cast<std::uint8_t>(tm.tm_mon + 1);
  out[2] = static_cast<std::uint8_t>(tm.tm_mday);
  out[3] = static_cast<std::uint8_t>(tm.tm_hour);
  out[4] = static_cast<std::uint8_t>(tm.tm_min);
  out[5] = static_cast<std::uint8_t>(tm.tm_sec);
  // The offset from GMT, zero because the time was taken with gmtime_r.
  out[6] = 0;
}

void put_long_date(unsigned char* p, std::size_t at) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[18];
  // Sixteen digits from the year down to hundredths of a second, the latter fixed at 00. They are
  // stored without a terminating null; the byte after them is the GMT offset.
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d00", (tm.tm_year + 1900) % 10000,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::memcpy(p + at, text, 16);
  p[at + 16] = 0;
}

void put_text(unsigned char* p, std::size_t at, std::size_t size, const std::string& text,
              bool wide) {
  if (!wide) {
    std::memset(p + at, ' ', size);
    std::memcpy(p + at, text.data(), std::min(size, text.size()));
    return;
  }
  // A Joliet field is padded with two-byte spaces, high byte first. The 32-byte volume identifier
  // thus holds 16 characters, and in a field of odd size the last byte is left as it was.
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    p[at + i] = 0;
    p[at + i + 1] = ' ';
  }
  const std::u16string w = utf16_from_utf8(text);
  for (std::size_t i = 0; i < w.size() && 2 * i + 1 < size; ++i) {
    p[at + 2 * i] = static_cast<unsigned char>(w[i] >> 8);
    p[at + 2 * i + 1] = static_cast<unsigned char>(w[i] & 0xFF);
  }
}

// Writes one record at `p` and returns its length, by which the caller advances. The identifier
// must already be in its stored form, because its size alone decides the record's length.
std::size_t put_record(unsigned char* p, std::uint32_t lba, std::uint32_t size, bool folder,
                       const std::uint8_t date[7], const Ident& ident) {
  const std::size_t len = record_size(ident.size());
  std::memset(p, 0, len);
  p[kDrLength] = static_cast<unsigned char>(len);
  put_both32(p, kDrExtent, lba);
  put_both32(p, kDrSize, size);
  std::memcpy(p + kDrDate, date, 7);
  p[kDrFlags] = folder ? kDrFlagFolder : 0;
  put_both16(p, kDrSequence, 1);
  p[kDrNameLength] = static_cast<unsigned char>(ident.size());
  std::memcpy(p + kDrName, ident.data(), ident.size());
  return len;
}

void put_descriptor(unsigned char* s, const Plans& plans, const TreePlan& plan, bool joliet,
                    const IsoLayout& layout, const IsoBuildOptions& options,
                    const std::uint8_t date[7]) {
  std::memset(s, 0, kIsoSector);
  s[kVdType] = joliet ? kTypeSupplementary : kTypePrimary;
  std::memcpy(s + kVdMagic, "CD001", 5);
  s[kVdVersion] = 1;
  put_text(s, kVdSystemId, 32, "LINUX", joliet);
  put_text(s, kVdVolumeId, 32, joliet ? options.volume_id : d_characters(options.volume_id, 32),
           joliet);
  // The volume's size is counted either from the start of the disc or from the start of this
  // session, as the option says; the sectors inside the records are absolute in both cases.
  put_both32(s, kVdSpaceSize,
             options.volume_space_absolute ? layout.start + layout.sectors : layout.sectors);
  // This escape sequence marks the supplementary descriptor as Joliet with UCS-2 level 3;
  // Iso_ReadSession looks for it there.
  if (joliet) std::memcpy(s + kVdEscapes, "%/E", 3);
  put_both16(s, kVdSetSize, 1);
  put_both16(s, kVdSequence, 1);
  put_both16(s, kVdBlockSize, kIsoSector);
  put_both32(s, kVdPathTableSize, plan.path_table_bytes);
  Le_Put32(s, kVdPathTableL, plan.path_l);
  put_be32(s, kVdPathTableM, plan.path_m);
  put_record(s + kVdRoot, plan.folders[0].lba, plan.folders[0].size, true, date, Ident(1, '\0'));
  put_text(s, kVdVolumeSetId, 128, joliet ? options.volume_id : d_characters(options.volume_id, 32),
           joliet);
  put_text(s, kVdPublisherId, 128, "", joliet);
  put_text(s, kVdPreparerId, 128, "", joliet);
  put_text(s, kVdApplicationId, 128, "GENVORA BACKUP", joliet);
  put_text(s, kVdCopyrightId, 37 + 37 + 37, "", joliet);
  put_long_date(s, kVdCreated);
  put_long_date(s, kVdModified);
  // Sixteen '0' digits with a zero offset byte, left from the memset, mean that the date is not
  // specified.
  std::memcpy(s + kVdExpires, "0000000000000000", 16);
  std::memcpy(s + kVdEffective, "0000000000000000", 16);
  s[kVdStructureVersion] = 1;
  (void)plans;
}

// Builds one of a tree's two tables, which differ only in the byte order of the sector and the
// parent number. The vector is filled with zeros, which serves for the extended attribute length,
// the pad bytes and the rest of the last sector.
std::vector<unsigned char> path_table(const TreePlan& plan, bool joliet, bool no_version,
                                      bool msb) {
  std::vector<unsigned char> out(sectors_for(plan.path_table_bytes) * kIsoSector, 0);
  std::size_t at = 0;
  for (std::size_t i = 0; i < plan.folders.size(); ++i) {
    const FolderPlan& f = plan.folders[i];
    const Ident ident = i == 0
                            ? Ident(1, '\0')
                            : (joliet ? joliet_ident(*f.entry, no_version) : f.entry->short_name);
    out[at] = static_cast<unsigned char>(ident.size());
    // Parents are numbered from 1 in the order of the table, hence index plus one; the root names
    // itself as 1.
    const std::uint16_t parent = static_cast<std::uint16_t>(f.parent + 1);
    if (msb) {
      put_be32(out.data(), at + 2, f.lba);
      out[at + 6] = static_cast<unsigned char>(parent >> 8);
      out[at + 7] = static_cast<unsigned char>(parent);
    } else {
      Le_Put32(out.data(), at + 2, f.lba);
      Le_Put16(out.data(), at + 6, parent);
    }
    std::memcpy(out.data() + at + 8, ident.data(), ident.size());
    at += 8 + ident.size() + ident.size() % 2;
  }
  return out;
}

// The buffer has exactly the size that plan_tree worked out, and the records are placed by the
// same order and sector rule, so a change to either function needs the same change in the other.
std::vector<unsigned char> folder_extent(const TreePlan& plan, std::size_t i, bool joliet,
                                         bool no_version, const std::uint8_t date[7]) {
  const FolderPlan& f = plan.folders[i];
  const FolderPlan& parent = plan.folders[f.parent];
  std::vector<unsigned char> out(f.size, 0);
  std::size_t at = put_record(out.data(), f.lba, f.size, true, date, Ident(1, '\0'));
  at += put_record(out.data() + at, parent.lba, parent.size, true, date, Ident(1, '\1'));
  for (const IsoEntry* child : f.children) {
    const Ident ident =
        joliet ? joliet_ident(*child, no_version) : primary_ident(*child, no_version);
    const std::size_t len = record_size(ident.size());
    if (at % kIsoSector + len > kIsoSector) at += kIsoSector - at % kIsoSector;
    std::uint32_t lba = child->lba, size = child->size;
    // A folder has one extent per tree, so its place and size come from the plan; the entry itself
    // can hold only the values of the session it was read from.
    if (child->folder) {
      const FolderPlan& sub = plan.folders[plan.index.at(child)];
      lba = sub.lba;
      size = sub.size;
    }
    at += put_record(out.data() + at, lba, size, child->folder, child->date, ident);
  }
  return out;
}

// Empty files are left out as they own no sectors. The order matches that in which assign_files
// gave out the sectors.
void collect_new_files(const IsoEntry& folder, std::vector<const IsoEntry*>& out) {
  for (const IsoEntry& child : folder.children) {
    if (child.folder) {
      collect_new_files(child, out);
    } else if (!child.source.empty() && child.size > 0) {
      out.push_back(&child);
    }
  }
}

// ---- Reading --------------------------------------------------------------------------------

struct Reader {
  const IsoSectorReader& read;
  bool joliet;
  bool damaged = false;
  std::size_t entries = 0;
  // The folder sectors entered so far in this tree. Meeting one again means that folders form a
  // loop or share an extent, and the walk does not enter it a second time.
  std::set<std::uint32_t> visited;

  // Reads one folder and, depth first, those below it. Damage sets the flag but keeps the entries
  // gathered so far, so the caller can still get a partial tree.
  void folder(IsoEntry& into, std::uint32_t lba, std::uint32_t size, int depth) {
    if (depth > kReadDepthMax || !visited.insert(lba).second || size > kReadFolderBytesMax) {
      damaged = true;
      return;
    }
    std::vector<unsigned char> buf(static_cast<std::size_t>(sectors_for(size)) * kIsoSector);
    // A folder of size 0 counts as damaged too, since even an empty one has its "." and ".."
    // records.
    if (buf.empty() || !read(lba, sectors_for(size), buf.data())) {
      damaged = true;
      return;
    }
    std::size_t at = 0;
    while (at < size) {
      const std::size_t len = buf[at + kDrLength];
      // Records do not cross sectors, so a zero length means that the rest of this sector is
      // padding and the next record, if there is one, starts with the next sector.
      if (len == 0) {
        at += kIsoSector - at % kIsoSector;
        continue;
      }
      const std::size_t name_len = len > kDrNameLength ? buf[at + kDrNameLength] : 0;
      if (len < 34 || at + len > size || at % kIsoSector + len > kIsoSector ||
          kDrName + name_len > len || name_len == 0) {
        damaged = true;
        return;
      }
      const unsigned char* r = buf.data() + at;
      at += len;
      // The one-byte identifiers 0 and 1 are "." and "..". They are no children, and following
      // them would lead back into folders already visited.
      if (name_len == 1 && (r[kDrName] == 0 || r[kDrName] == 1)) continue;
      // The count runs over the whole tree, not a single folder.
      if (++entries > kReadEntriesMax) {
        damaged = true;
        return;
      }
      IsoEntry e;
      e.folder = (r[kDrFlags] & kDrFlagFolder) != 0;
      e.lba = Le_Get32(r, kDrExtent);
      e.size = Le_Get32(r, kDrSize);
      std::memcpy(e.date, r + kDrDate, 7);
      if (joliet) {
        // The limit is 66 characters, 64 for the name and two for ";1". As `at` has already moved
        // on, only this entry is dropped and the folder is read further.
        if (name_len % 2 != 0 || name_len / 2 > kIsoJolietNameMax + 2) {
          damaged = true;  // longer than Joliet allows (the version may follow the 64)
          continue;
        }
        std::u16string wide;
        for (std::size_t i = 0; i < name_len; i += 2) {
          wide.push_back(static_cast<char16_t>((r[kDrName + i] << 8) | r[kDrName + i + 1]));
        }
        e.name = strip_version(utf8_from_utf16(wide), false);
      } else {
        e.name =
            strip_version(std::string(reinterpret_cast<const char*>(r + kDrName), name_len), true);
      }
      if (e.name.empty()) {
        damaged = true;
        continue;
      }
      // The subtree is read into the local entry before that is moved into its parent; once moved,
      // `e` no longer holds it.
      if (e.folder) folder(e, e.lba, e.size, depth + 1);
      into.children.push_back(std::move(e));
    }
  }
};

// Files of the two trees share their extents; folders have an extent in each tree, so a folder
// is paired with the other tree's folder that shares most of its files' extents, its name's
// level 1 form counting as one more.
int folder_likeness(const IsoEntry& l, const IsoEntry& s) {
  std::set<std::uint32_t> extents;
  for (const IsoEntry& c : s.children) {
    if (!c.folder) extents.insert(c.lba);
  }
  int score = 0;
  for (const IsoEntry& c : l.children) {
    if (!c.folder && extents.count(c.lba) != 0) ++score;
  }
  const std::string base = d_characters(l.name, 8);
  // The name adds one point if the level 1 name equals the shortened long name or shares its first
  // 6 characters, the part that a "~1" tail leaves standing: "PEOPLE~1" matches the base
  // "PEOPLE_B".
  return score + (s.name == base ||
                          s.name.compare(0, std::min<std::size_t>(base.size(), 6), base, 0, 6) == 0
                      ? 1
                      : 0);
}

void attach_short_names(IsoEntry& longs, const IsoEntry& shorts) {
  std::map<std::uint32_t, const IsoEntry*> files;
  std::vector<const IsoEntry*> folders;
  for (const IsoEntry& s : shorts.children) {
    if (s.folder) {
      folders.push_back(&s);
    } else {
      // Files are paired by their start sector alone, as both trees point at the same data
      // whatever the names.
      files.emplace(s.lba, &s);
    }
  }
  for (IsoEntry& l : longs.children) {
    if (!l.folder) {
      const auto it = files.find(l.lba);
      if (it != files.end()) l.short_name = it->second->name;
      continue;
    }
    // A folder needs at least one point to be paired, and on a tie the earlier candidate stays.
    // Without a partner it gets no level 1 name, and neither does anything below it.
    int best = 0;
    std::size_t at = folders.size();
    for (std::size_t i = 0; i < folders.size(); ++i) {
      const int score = folders[i] != nullptr ? folder_likeness(l, *folders[i]) : 0;
      if (score > best) {
        best = score;
        at = i;
      }
    }
    if (at == folders.size()) continue;
    l.short_name = folders[at]->name;
    attach_short_names(l, *folders[at]);
    // A partner that has been used is taken out, so that no two long-named folders receive the
    // same level 1 folder.
    folders[at] = nullptr;
  }
}

}  // namespace

// Only ASCII letters are matched regardless of case; other bytes, such as those of accented
// letters in UTF-8, must be equal.
bool Iso_NameEquals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

// Takes the first child whose long or level 1 name matches. The pointer leads into the folder's
// own children, so it is good only as long as that list is not changed; the result is null if
// nothing matches.
const IsoEntry* Iso_FindChild(const IsoEntry& folder, const std::string& name) {
  for (const IsoEntry& child : folder.children) {
    if (Iso_NameEquals(child.name, name) ||
        (!child.short_name.empty() && Iso_NameEquals(child.short_name, name))) {
      return &child;
    }
  }
  return nullptr;
}

// Casting away const is valid here because the caller passed a folder that it may change.
IsoEntry* Iso_FindChild(IsoEntry& folder, const std::string& name) {
  return const_cast<IsoEntry*>(Iso_FindChild(static_cast<const IsoEntry&>(folder), name));
}

// Counts files and folders at every depth, but not the given root itself.
std::size_t Iso_CountEntries(const IsoEntry& root) {
  std::size_t n = 0;
  for (const IsoEntry& child : root.children) n += 1 + Iso_CountEntries(child);
  return n;
}

// `found` depends on a primary descriptor alone; without one the rest of the result keeps its
// defaults. Damage in a tree is reported in `damaged` beside whatever could be read.
IsoSessionInfo Iso_ReadSession(const IsoSectorReader& read, std::uint32_t descriptors_lba,
                               bool use_joliet) {
  IsoSessionInfo info;
  info.root.folder = true;
  unsigned char s[kIsoSector];
  unsigned char primary[kIsoSector], joliet[kIsoSector];
  bool have_joliet = false;
  // Descriptors start 16 sectors into the session. The scan ends at the terminator, at a sector
  // that cannot be read or lacks the mark, or after 32 sectors, and the first descriptor of each
  // kind is the one used.
  for (std::uint32_t i = 0; i < 32; ++i) {
    if (!read(descriptors_lba + 16 + i, 1, s) || std::memcmp(s + kVdMagic, "CD001", 5) != 0) break;
    if (s[kVdType] == kTypeTerminator) break;
    if (s[kVdType] == kTypePrimary && !info.found) {
      std::memcpy(primary, s, kIsoSector);
      info.found = true;
    } else if (s[kVdType] == kTypeSupplementary && !have_joliet && s[kVdEscapes] == '%' &&
               s[kVdEscapes + 1] == '/' &&
               (s[kVdEscapes + 2] == '@' || s[kVdEscapes + 2] == 'C' || s[kVdEscapes + 2] == 'E')) {
      std::memcpy(joliet, s, kIsoSector);
      have_joliet = true;
    }
  }
  if (!info.found) return info;
  info.volume_space = Le_Get32(primary, kVdSpaceSize);
  info.volume_id =
      strip_version(std::string(reinterpret_cast<const char*>(primary + kVdVolumeId), 32), false);
  while (!info.volume_id.empty() && info.volume_id.back() == ' ') info.volume_id.pop_back();

  // Each tree gets a Reader of its own, so folder sectors visited and entries counted in one do
  // not weigh on the other. Damage in either tree marks the session.
  const auto read_tree = [&](const unsigned char* vd, bool wide, IsoEntry& into) {
    Reader reader{read, wide, false, 0, {}};
    const unsigned char* root = vd + kVdRoot;
    if (root[kDrLength] < 34) {
      info.damaged = true;
      return;
    }
    reader.folder(into, Le_Get32(root, kDrExtent), Le_Get32(root, kDrSize), 0);
    info.damaged = info.damaged || reader.damaged;
  };
  IsoEntry shorts;
  shorts.folder = true;
  // The primary tree is read even when the Joliet tree is the one returned, because the level 1
  // names come from it.
  read_tree(primary, false, shorts);
  if (use_joliet && have_joliet) {
    info.joliet = true;
    read_tree(joliet, true, info.root);
    attach_short_names(info.root, shorts);
  } else {
    info.root = std::move(shorts);
  }
  return info;
}

// Changes the tree: names may be altered to be legal and unique, missing dates are filled in, and
// new files get their sectors. Iso_Write takes these results from the tree, which must stay
// untouched between the two calls.
IsoLayout Iso_Layout(IsoEntry& root, std::uint32_t start, const IsoBuildOptions& options) {
  root.folder = true;
  name_tree(root);
  IsoLayout layout;
  layout.start = start;
  // This can run before the files have sectors, since folder sizes depend on the names alone. It
  // must run after name_tree for the same reason.
  const Plans plans = make_plans(root, layout, options);
  std::uint32_t next = directories_end(plans);
  assign_files(root, next, layout.data_sectors);
  // The total includes the 16 sectors of the system area as well as descriptors, tables, folders
  // and new data.
  layout.sectors = next - start;
  return layout;
}

// The sink is given no sector numbers, so each write must follow the last in the order that
// make_plans and assign_files laid down. A failure returns at once, with the earlier sectors
// already sent.
IsoBuildError Iso_Write(const IsoEntry& root, const IsoLayout& layout,
                        const IsoBuildOptions& options, const IsoSectorWriter& write,
                        const IsoDataProgress& progress) {
  IsoBuildError error;
  const auto fail_sink = [&] {
    error.kind = IsoBuildError::kSinkFailed;
    return error;
  };
  const Plans plans = make_plans(root, layout, options);
  std::uint8_t date[7];
  date_now(date);

  // Room for the blank system area, two descriptors and the terminator. Without Joliet the
  // terminator moves up to sector 17 and the buffer is cut to 18 sectors.
  std::vector<unsigned char> head(19 * kIsoSector, 0);
  put_descriptor(head.data() + 16 * kIsoSector, plans, plans.primary, false, layout, options, date);
  std::size_t next = 17;
  if (options.joliet) {
    put_descriptor(head.data() + 17 * kIsoSector, plans, plans.joliet, true, layout, options, date);
    next = 18;
  }
  head.resize((next + 1) * kIsoSector);
  unsigned char* term = head.data() + next * kIsoSector;
  term[kVdType] = kTypeTerminator;
  std::memcpy(term + kVdMagic, "CD001", 5);
  term[kVdVersion] = 1;
  if (!write(head.data(), static_cast<std::uint32_t>(head.size() / kIsoSector))) return fail_sink();

  for (int j = 0; j < 2; ++j) {
    const TreePlan& plan = j == 0 ? plans.primary : plans.joliet;
    if (plan.folders.empty()) continue;
    for (bool msb : {false, true}) {
      const auto table = path_table(plan, j == 1, options.no_version, msb);
      if (!write(table.data(), static_cast<std::uint32_t>(table.size() / kIsoSector))) {
        return fail_sink();
      }
    }
  }
  for (int j = 0; j < 2; ++j) {
    const TreePlan& plan = j == 0 ? plans.primary : plans.joliet;
    for (std::size_t i = 0; i < plan.folders.size(); ++i) {
      const auto extent = folder_extent(plan, i, j == 1, options.no_version, date);
      if (!write(extent.data(), static_cast<std::uint32_t>(extent.size() / kIsoSector))) {
        return fail_sink();
      }
    }
  }

  std::vector<const IsoEntry*> files;
  collect_new_files(root, files);
  // The chunk is rounded down to whole sectors but is at least one: 5000 bytes give 4096, and 1000
  // give 2048. As a result only the last piece of a file can end within a sector.
  const std::size_t chunk =
      std::max<std::size_t>(kIsoSector, options.buffer_bytes / kIsoSector * kIsoSector);
  std::vector<unsigned char> buf(chunk);
  for (const IsoEntry* file : files) {
    const int fd = ::open(file->source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = {IsoBuildError::kSourceUnreadable, file->source, errno};
      return error;
    }
    std::uint64_t left = file->size;
    while (left > 0) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk));
      std::size_t got = 0;
      // A read may return less than asked for. The chunk is filled before it is written, as a
      // short piece would be padded with zeros in the middle of the file.
      while (got < want) {
        const ssize_t n = ::read(fd, buf.data() + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          // A file that shrank since it was measured is as unreadable as a missing one: the
          // session's records already promise its size.
          error = {IsoBuildError::kSourceUnreadable, file->source, n < 0 ? errno : EIO};
          ::close(fd);
          return error;
        }
        got += static_cast<std::size_t>(n);
      }
      const std::uint32_t sectors = sectors_for(want);
      // Clears the rest of the last sector, which could still hold bytes of an earlier chunk or
      // file. Whole sectors leave nothing to clear.
      std::memset(buf.data() + want, 0, sectors * kIsoSector - want);
      if (!write(buf.data(), sectors)) {
        ::close(fd);
        return fail_sink();
      }
      // Reported after the sectors were accepted, file data only; over a complete run the numbers
      // add up to the layout's data_sectors.
      if (progress) progress(sectors);
      left -= want;
    }
    ::close(fd);
  }
  return error;
}
