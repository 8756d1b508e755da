#include "tools/adbmake/adb_manifest.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "app/archivedb/adb_template.h"
#include "platform/le_bytes.h"

namespace {

// One reader of one text file: its lines split at tabs, with the place for messages.
class Lines {
 public:
  Lines(std::string path, std::string* error) : path_(std::move(path)), error_(error) {}

  bool Open() {
    in_.open(path_, std::ios::binary);
    if (!in_) return Fail("cannot be read");
    return true;
  }
  // The next line that is not empty and not a comment ('#' first), split at tabs.
  bool Next(std::vector<std::string>* cols) {
    std::string line;
    while (std::getline(in_, line)) {
      ++number_;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      cols->clear();
      std::size_t at = 0;
      for (;;) {
        const std::size_t tab = line.find('\t', at);
        cols->push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
      }
      return true;
    }
    return false;
  }
  bool Fail(const std::string& why) {
    *error_ = path_ + (number_ > 0 ? ":" + std::to_string(number_) : "") + ": " + why;
    return false;
  }
  // A whole decimal number within [lo, hi].
  bool Number(const std::string& text, long long lo, long long hi, long long* out) {
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
      return Fail("\"" + text + "\" is not a number from " + std::to_string(lo) + " to " +
                  std::to_string(hi));
    *out = v;
    return true;
  }
  const std::string& path() const { return path_; }
  std::string* error() const { return error_; }

 private:
  std::string path_;
  std::string* error_;
  std::ifstream in_;
  int number_ = 0;
};

std::string Beside(const std::string& manifest, const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  const std::size_t slash = manifest.rfind('/');
  return slash == std::string::npos ? path : manifest.substr(0, slash + 1) + path;
}

bool ReadBytes(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// "item=text" columns from position from on.
bool Items(Lines& lines, const std::vector<std::string>& cols, std::size_t from,
           std::vector<AdbWriteItem>* items) {
  for (std::size_t i = from; i < cols.size(); ++i) {
    const std::size_t eq = cols[i].find('=');
    long long item = 0;
    if (eq == std::string::npos) return lines.Fail("\"" + cols[i] + "\" is not item=text");
    if (!lines.Number(cols[i].substr(0, eq), 0, 65535, &item)) return false;
    items->push_back({static_cast<int>(item), cols[i].substr(eq + 1)});
  }
  return true;
}

struct Reader {
  AdbDatabase* db;
  std::string manifest;
  std::map<std::pair<long long, long long>, std::int32_t> trees;  // (volume, tree) -> record

  bool Field(Lines& lines, const std::string& text, std::size_t* field) {
    long long f = 0;
    if (!lines.Number(text, 0, static_cast<long long>(db->fields.size()) - 1, &f)) return false;
    *field = static_cast<std::size_t>(f);
    return true;
  }

  // CONTENTS field parent volume path: one tree record (a child of parent) and one entry of the
  // record field per line of the contents text (tree number, title, then further columns): the
  // record's items 1 title, 2 volume, 3 tree and 103... the further columns; the entry's key
  // "volume/tree" (four digits each) and its item 1 the title.
  bool Contents(Lines& lines, const std::vector<std::string>& c) {
    std::size_t field = 0;
    long long parent = 0, volume = 0;
    if (c.size() != 5 || !Field(lines, c[1], &field) ||
        !lines.Number(c[2], -1, static_cast<long long>(db->records.size()) - 1, &parent) ||
        !lines.Number(c[3], 0, 65535, &volume))
      return lines.Fail("CONTENTS wants a field, a parent record, a volume and a file");
    Lines text(Beside(manifest, c[4]), lines.error());
    if (!text.Open()) return false;
    std::vector<std::string> cols;
    while (text.Next(&cols)) {
      long long tree = 0;
      if (cols.size() < 2 || !text.Number(cols[0], 1, 65535, &tree))
        return text.Fail("a contents line begins with the tree number and its title");
      const auto record = static_cast<std::int32_t>(db->records.size());
      if (!trees.emplace(std::make_pair(volume, tree), record).second)
        return text.Fail("tree " + cols[0] + " is listed twice");
      AdbWriteRecord r;
      r.parent = static_cast<std::int32_t>(parent);
      r.items.push_back({1, cols[1]});
      r.items.push_back({2, std::to_string(volume)});
      r.items.push_back({3, cols[0]});
      for (std::size_t k = 2; k < cols.size(); ++k)
        r.items.push_back({static_cast<int>(100 + k + 1), cols[k]});
      db->records.push_back(std::move(r));
      // Keyed by volume and tree, so that each volume's trees stand together and the volume
      // record's range of entries holds them all.
      char key[32];
      std::snprintf(key, sizeof key, "%04lld/%04lld", volume, tree);
      AdbWriteEntry e;
      e.first = key;
      e.items.push_back({1, cols[1]});
      e.record = record;
      e.page = static_cast<std::int32_t>(tree);
      e.ordinal = static_cast<std::uint32_t>(tree);
      e.group = static_cast<std::uint16_t>(volume);
      db->fields[field].entries.push_back(std::move(e));
    }
    return true;
  }

  // TREEFILES path: "volume, tree, file" lines, or the index stage's lines of a file name alone
  // ("V0001T0002.OMS"); the packed tree file becomes the tree record's bytes (files are found
  // beside the list).
  bool TreeFiles(Lines& lines, const std::vector<std::string>& c) {
    if (c.size() != 2) return lines.Fail("TREEFILES wants a file");
    Lines list(Beside(manifest, c[1]), lines.error());
    if (!list.Open()) return false;
    std::vector<std::string> cols;
    while (list.Next(&cols)) {
      long long volume = 0, tree = 0;
      // The index stage's own list names each file alone, volume and tree in its name
      // ("V0001T0002.OMS").
      if (cols.size() == 1) {
        unsigned v = 0, t = 0;
        char tail = 0;
        if (std::sscanf(cols[0].c_str(), "%*1[Vv]%4u%*1[Tt]%4u%c", &v, &t, &tail) != 3 ||
            tail != '.')
          return list.Fail("a tree file's name holds its volume and tree: V0001T0002.OMS");
        volume = v;
        tree = t;
        cols = {std::to_string(volume), std::to_string(tree), cols[0]};
      }
      if (cols.size() != 3 || !list.Number(cols[0], 0, 65535, &volume) ||
          !list.Number(cols[1], 1, 65535, &tree))
        return list.Fail("a tree-file line holds a volume, a tree number and a file name");
      const auto found = trees.find({volume, tree});
      if (found == trees.end()) return list.Fail("no contents line for this tree");
      AdbWriteRecord& r = db->records[found->second];
      if (!ReadBytes(Beside(list.path(), cols[2]), &r.content))
        return list.Fail(cols[2] + " cannot be read");
      r.has_content = true;
    }
    return true;
  }

  // INDEXTEXT field path: one entry per line of the individual index text (first and second
  // name, volume, tree, individual, then the dates, codes and flags: column k is item k).
  bool IndexText(Lines& lines, const std::vector<std::string>& c) {
    std::size_t field = 0;
    if (c.size() != 3 || !Field(lines, c[1], &field))
      return lines.Fail("INDEXTEXT wants a field and a file");
    Lines text(Beside(manifest, c[2]), lines.error());
    if (!text.Open()) return false;
    std::vector<std::string> cols;
    auto& entries = db->fields[field].entries;
    while (text.Next(&cols)) {
      long long volume = 0, tree = 0, individual = 0;
      if (cols.size() < 5 || !text.Number(cols[2], 0, 65535, &volume) ||
          !text.Number(cols[3], 1, 65535, &tree) ||
          !text.Number(cols[4], 0, 0xFFFFFFFFll, &individual))
        return text.Fail("an index line holds two names, a volume, a tree and an individual");
      const auto found = trees.find({volume, tree});
      if (found == trees.end()) return text.Fail("no contents line for this tree");
      AdbWriteEntry e;
      e.first = std::move(cols[0]);
      e.second = std::move(cols[1]);
      e.record = found->second;
      e.ordinal = static_cast<std::uint32_t>(individual);
      e.group = static_cast<std::uint16_t>(volume);
      for (std::size_t k = 2; k < cols.size(); ++k)
        e.items.push_back({static_cast<int>(k + 1), std::move(cols[k])});
      entries.push_back(std::move(e));
    }
    return true;
  }
};

}  // namespace

bool AdbManifest_Read(const std::string& path, AdbDatabase* db, std::string* error) {
  *db = AdbDatabase{};
  Lines lines(path, error);
  if (!lines.Open()) return false;
  Reader reader{db, path, {}};
  std::vector<std::string> c;
  int templates = -1;  // the count compiled, -1 before TEMPLATES
  while (lines.Next(&c)) {
    const std::string& what = c[0];
    if (what == "INFO") {
      // INFO item u16|u32|text value
      AdbWriteInfo info;
      long long item = 0, number = 0;
      if (c.size() != 4 || !lines.Number(c[1], 0, 65535, &item))
        return lines.Fail("INFO wants an item, a type and a value");
      info.item = static_cast<int>(item);
      if (c[2] == "text") {
        info.type = 3;
        info.text = c[3];
      } else if (c[2] == "u16" || c[2] == "u32") {
        info.type = c[2] == "u16" ? 1 : 2;
        if (!lines.Number(c[3], 0, c[2] == "u16" ? 0xFFFF : 0xFFFFFFFFll, &number)) return false;
        info.number = static_cast<std::uint32_t>(number);
      } else {
        return lines.Fail("the type of an item is u16, u32 or text");
      }
      db->info.push_back(std::move(info));
    } else if (what == "FIELD") {
      // FIELD kind style link group per_block fill
      long long v[6] = {};
      const long long lo[6] = {0, 0, -1, 0, 1, 0};
      const long long hi[6] = {255, 255, 255, 0xFFFFFFFFll, 4096, 4096};
      if (c.size() != 7) return lines.Fail("FIELD wants kind, style, link, group, block, fill");
      for (int i = 0; i < 6; ++i)
        if (!lines.Number(c[i + 1], lo[i], hi[i], &v[i])) return false;
      AdbWriteField f;
      f.kind = static_cast<int>(v[0]);
      f.style = static_cast<int>(v[1]);
      f.link = static_cast<int>(v[2]);
      f.group = static_cast<std::uint32_t>(v[3]);
      f.per_block = static_cast<std::uint32_t>(v[4]);
      f.fill = static_cast<std::uint32_t>(v[5]);
      db->fields.push_back(std::move(f));
    } else if (what == "ENTRY") {
      // ENTRY field first second record page ordinal group item=text...
      std::size_t field = 0;
      long long record = 0, page = 0, ordinal = 0, group = 0;
      if (c.size() < 8)
        return lines.Fail(
            "ENTRY wants field, two key parts, record, page, "
            "ordinal and group");
      if (!reader.Field(lines, c[1], &field) || !lines.Number(c[4], -1, 0x7FFFFFFF, &record) ||
          !lines.Number(c[5], -1, 0x7FFFFFFF, &page) ||
          !lines.Number(c[6], 0, 0xFFFFFFFFll, &ordinal) || !lines.Number(c[7], 0, 65535, &group))
        return false;
      AdbWriteEntry e;
      e.first = c[2];
      e.second = c[3];
      e.record = static_cast<std::int32_t>(record);
      e.page = static_cast<std::int32_t>(page);
      e.ordinal = static_cast<std::uint32_t>(ordinal);
      e.group = static_cast<std::uint16_t>(group);
      if (!Items(lines, c, 8, &e.items)) return false;
      db->fields[field].entries.push_back(std::move(e));
    } else if (what == "RECORD") {
      // RECORD parent item=text...  (records are numbered in the order of their lines)
      long long parent = 0;
      if (c.size() < 2 || !lines.Number(c[1], -1, 0x7FFFFFFF, &parent))
        return lines.Fail("RECORD wants its parent record (-1 for none)");
      AdbWriteRecord r;
      r.parent = static_cast<std::int32_t>(parent);
      if (!Items(lines, c, 2, &r.items)) return false;
      db->records.push_back(std::move(r));
    } else if (what == "CONTENT") {
      // CONTENT record file: the file's bytes become the record's packed file or page picture.
      long long record = 0;
      if (c.size() != 3 ||
          !lines.Number(c[1], 0, static_cast<long long>(db->records.size()) - 1, &record))
        return lines.Fail("CONTENT wants a record given before it and a file");
      AdbWriteRecord& r = db->records[static_cast<std::size_t>(record)];
      if (!ReadBytes(Beside(path, c[2]), &r.content)) return lines.Fail(c[2] + " cannot be read");
      r.has_content = true;
    } else if (what == "FILE") {
      // FILE name source: a further file of the CD (DATA.TRT, VU.INI, LICENSE.DOC, idxfld.dat).
      std::string bytes;
      if (c.size() != 3) return lines.Fail("FILE wants the CD's file name and a source");
      if (!ReadBytes(Beside(path, c[2]), &bytes)) return lines.Fail(c[2] + " cannot be read");
      db->files.emplace_back(c[1], std::move(bytes));
    } else if (what == "TEMPLATES") {
      // TEMPLATES file: the display templates, compiled and checked here (numbered from 0).
      std::string source, table, why;
      if (c.size() != 2 || templates >= 0) return lines.Fail("TEMPLATES wants one file, once");
      if (!ReadBytes(Beside(path, c[1]), &source)) return lines.Fail(c[1] + " cannot be read");
      if (!AdbTemplate_Compile(source, &table, &why)) return lines.Fail(c[1] + ": " + why);
      templates =
          static_cast<int>(Le_Get32(reinterpret_cast<const unsigned char*>(table.data()), 8));
      db->files.emplace_back("TEMPLATE.TBL", std::move(table));
    } else if (what == "FIELDTEMPLATE") {
      // FIELDTEMPLATE field template: the template of the field's entries without item 48.
      std::size_t field = 0;
      long long number = 0;
      if (c.size() != 3 || !reader.Field(lines, c[1], &field) ||
          !lines.Number(c[2], 0, 65534, &number))
        return lines.Fail("FIELDTEMPLATE wants a field and a template number");
      db->fields[field].template_number = static_cast<int>(number);
    } else if (what == "RANGE") {
      long long field = 0;
      if (c.size() != 2 || !lines.Number(c[1], -1, 255, &field))
        return lines.Fail("RANGE wants a field (-1 for none)");
      db->range_field = static_cast<int>(field);
    } else if (what == "CONTENTS") {
      if (!reader.Contents(lines, c)) return false;
    } else if (what == "TREEFILES") {
      if (!reader.TreeFiles(lines, c)) return false;
    } else if (what == "INDEXTEXT") {
      if (!reader.IndexText(lines, c)) return false;
    } else {
      return lines.Fail("unknown line " + what);
    }
  }
  // With templates given, every template a field or an entry names must exist: the viewer would
  // show such an entry without lines. (A CD without TEMPLATES shows its entries as plain keys.)
  for (std::size_t f = 0; templates >= 0 && f < db->fields.size(); ++f) {
    const auto& field = db->fields[f];
    if (field.template_number >= templates)
      return lines.Fail("field " + std::to_string(f) + " names a template that does not exist");
    for (const AdbWriteEntry& e : field.entries)
      for (const AdbWriteItem& item : e.items)
        if (item.item == kAdbItemTemplate &&
            (item.text.empty() || item.text.size() > 5 ||
             item.text.find_first_not_of("0123456789") != std::string::npos ||
             std::stoi(item.text) >= templates))
          return lines.Fail("an entry of field " + std::to_string(f) + " (" + e.first +
                            ") names template " + item.text + ", which does not exist");
  }
  return true;
}
